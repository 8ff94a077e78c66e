// Loading and sorting a client data set, each measured side by side with a plain baseline:
//   load = CBOR bytes -> value -> ClientDataSet   vs   CBOR bytes -> QCborValue   (target <= 1.5)
//   sort = IndexFieldNames on two fields          vs   std::sort of the same keys  (target <= 2)
// Prints medians of several runs and their ratios.

#include "ClientDataSet.h"
#include "Wire.h"

#include <QCborValue>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

using namespace belq;

namespace {

// Rows in the packet, each with the 20 fields listed in makePacket.
constexpr int kRows = 100000;
// Seven runs per measurement, so median returns the fourth fastest (v[3] after sorting).
constexpr int kRuns = 7;

// Every value in a row comes from one draw r of an mt19937 with the fixed seed 12345, so each run
// of the benchmark encodes the same packet.
DataPacket makePacket() {
    DataPacket p;
    p.fields = {{"ID", FieldType::Integer},
                {"CODE", FieldType::String, 20},
                {"NAME", FieldType::WideString, 40},
                {"SPEC", FieldType::WideString, 40},
                {"UNIT", FieldType::WideString, 8},
                {"QTY", FieldType::Float},
                {"PRICE", FieldType::Float},
                {"AMOUNT", FieldType::Currency},
                {"BILLDATE", FieldType::Date},
                {"UPDATED", FieldType::DateTime},
                {"STORE", FieldType::Integer},
                {"CLIENT", FieldType::WideString, 40},
                {"NOTE", FieldType::WideString, 100},
                {"FLAG", FieldType::Boolean},
                {"CNT", FieldType::Integer},
                {"TAX", FieldType::Float},
                {"DUE", FieldType::Date},
                {"PERSON", FieldType::WideString, 20},
                {"SERIAL", FieldType::LargeInt},
                {"REMARK", FieldType::String, 40}};
    // The names include case pairs ("Cola" and "cola") and get the suffix r % 97, so "Cola5" and
    // "cola5" compare equal without case. The NAME;CNT sort then has to fall back to CNT.
    const QStringList names = {QStringLiteral("苹果"),
                               QStringLiteral("香蕉"),
                               QStringLiteral("橙子"),
                               QStringLiteral("葡萄酒"),
                               QStringLiteral("大米"),
                               QStringLiteral("面粉"),
                               QStringLiteral("酱油"),
                               QStringLiteral("食用油"),
                               "Cola",
                               "cola",
                               "Pepper",
                               QStringLiteral("白糖"),
                               QStringLiteral("茶叶"),
                               QStringLiteral("螺丝钉"),
                               "bolt",
                               "Nut"};
    const QStringList units = {QStringLiteral("个"), QStringLiteral("箱"), QStringLiteral("千克"), "pcs"};
    const QStringList clients = {QStringLiteral("东方贸易有限公司"), QStringLiteral("华北商行"), QStringLiteral("长江物流"), "ACME Ltd"};
    const QStringList people = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};
    std::mt19937 rng(12345);
    const QDate base(2023, 1, 1);
    p.rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // Example: r = 123456 gives qty = (123456 % 500) / 4 = 456 / 4 = 114.0 and price = (123456
        // % 9973) / 100 = 3780 / 100 = 37.80. AMOUNT is then round(114 × 37.8 × 100) / 100 =
        // 4309.2.
        const int r = int(rng() % 1000000);
        const double qty = double(r % 500) / 4.0;
        const double price = double(r % 9973) / 100.0;
        // The values must follow the order of p.fields. fill later reads them by position: row[2]
        // is NAME, row[6] is PRICE, row[8] is BILLDATE and row[14] is CNT. In one row out of five
        // (r % 5 == 0), REMARK is left as an empty Variant.
        p.rows.push_back({
            i + 1,
            QStringLiteral("SP%1").arg(r % 20000, 6, 10, QLatin1Char('0')),
            names[r % names.size()] + QString::number(r % 97),
            QStringLiteral("%1×%2 毫米").arg(r % 50).arg(r % 70),
            units[r % units.size()],
            qty,
            price,
            std::round(qty * price * 100) / 100,
            Variant(base.addDays(r % 700)),
            Variant(QDateTime(base.addDays(r % 700), QTime(r % 24, r % 60, r % 59))),
            int32_t(r % 12),
            clients[r % clients.size()],
            QStringLiteral("备注：第%1批次，请核对数量").arg(r % 300),
            (r & 1) != 0,
            int32_t(r % 1000),
            price * 0.13,
            Variant(base.addDays(r % 700 + 30)),
            people[r % people.size()],
            int64_t(5000000000LL + r),
            (r % 5 == 0) ? Variant() : Variant(QStringLiteral("R%1").arg(r % 1000)),
        });
    }
    return p;
}

// Takes the vector by value, so the caller's order of run times is left as it was. For an even
// size it returns the upper of the two middle values.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// setup runs before each run but outside the timer, so refilling or resetting state is not
// counted. A null setup is skipped.
double timeIt(const std::function<void()>& setup, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int k = 0; k < kRuns; ++k) {
        if (setup) setup();
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

template <class T>
void keep(const T& v) {
    // The empty asm takes v's address as an input and clobbers memory, so the compiler must assume
    // v is read. The decoding or loading that produced v therefore cannot be optimized away.
    asm volatile("" : : "g"(&v) : "memory");
}

}  // namespace

int main() {
    // The packet is encoded once. Every load run then decodes these same bytes.
    const QByteArray bytes = wire::encodeValue(Variant(makePacket()));
    std::printf("packet: %d rows x 20 fields, %.1f MB of CBOR; medians of %d runs\n\n", kRows, double(bytes.size()) / 1e6, kRuns);

    // ---- Load
    const double cbor = timeIt(nullptr, [&] {
        QCborValue v = QCborValue::fromCbor(bytes);
        keep(v);
    });
    // Timing the decode alone splits the load time into the decode and setData's share. Only load
    // / cbor is checked against the target.
    const double decodeOnly = timeIt(nullptr, [&] {
        Variant v;
        // Aborting on a failed decode keeps a quick failure from showing up as a fast load.
        if (!wire::decodeValue(bytes, &v, nullptr)) std::abort();
        keep(v);
    });
    const double load = timeIt(nullptr, [&] {
        Variant v;
        if (!wire::decodeValue(bytes, &v, nullptr)) std::abort();
        ClientDataSet ds;
        ds.setData(v);
        keep(ds);
    });
    std::printf("load   decode+ClientDataSet %8.1f ms   (decode alone %.1f ms)\n", load, decodeOnly);
    std::printf("       QCborValue::fromCbor %8.1f ms   ratio %.2f (target <= 1.5)\n\n", cbor, load / cbor);

    // ---- Sort
    Variant packet;
    // This decode is not timed. p is a reference into packet's data, so packet must stay alive
    // while the key vectors are filled.
    wire::decodeValue(bytes, &packet, nullptr);
    ClientDataSet ds;
    ds.setData(packet);
    const DataPacket& p = *packet.packet();

    // The two structs hold only the key pair each index sorts by. The baseline therefore sorts
    // keys, not whole rows.
    struct TextInt {
        QString text;
        int n;
    };
    struct DateDouble {
        int64_t date;
        double d;
    };
    std::vector<TextInt> ti;
    std::vector<DateDouble> dd;
    // fill is the setup of each plain run. std::sort leaves the vectors sorted, so rebuilding them
    // from p restores the packet's order before every run.
    const auto fill = [&] {
        ti.clear();
        dd.clear();
        ti.reserve(p.rows.size());
        dd.reserve(p.rows.size());
        for (const VariantList& row : p.rows) {
            ti.push_back({row[2].toString(), row[14].toInt()});
            // The date key is BILLDATE's msecs, so comparing dates is comparing integers.
            dd.push_back({row[8].toDateTime().msecs, row[6].toDouble()});
        }
    };
    const double plainTi = timeIt(fill, [&] {
        std::sort(ti.begin(), ti.end(), [](const TextInt& a, const TextInt& b) {
            // Text is compared first, without case, and an equal text falls back to the integer.
            // This matches the order asked of the data set by "NAME;CNT".
            const int c = QString::compare(a.text, b.text, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a.n < b.n;
        });
    });
    const double plainDd = timeIt(fill, [&] {
        std::sort(dd.begin(), dd.end(), [](const DateDouble& a, const DateDouble& b) { return a.date != b.date ? a.date < b.date : a.d < b.d; });
    });
    // Clearing the index field names before every run means each timed setIndexFieldNames starts
    // from a data set with no index field names.
    const auto unsort = [&] { ds.setIndexFieldNames(QString()); };
    const double dsTi = timeIt(unsort, [&] { ds.setIndexFieldNames("NAME;CNT"); });
    const double dsDd = timeIt(unsort, [&] { ds.setIndexFieldNames("BILLDATE;PRICE"); });
    std::printf("sort   NAME;CNT (text, case ignored + integer)\n");
    // A ratio above 2 misses the target printed for the sort.
    std::printf("       ClientDataSet %8.1f ms   std::sort of the keys %8.1f ms   ratio %.2f (target <= 2)\n", dsTi, plainTi, dsTi / plainTi);
    std::printf("sort   BILLDATE;PRICE (date + double)\n");
    std::printf("       ClientDataSet %8.1f ms   std::sort of the keys %8.1f ms   ratio %.2f (target <= 2)\n", dsDd, plainDd, dsDd / plainDd);
    return 0;
}
