// How an answer's columns are typed, against a live server: a price, cost, amount or quantity column is
// a float column whatever its first rows hold, and the client decodes every value with its fraction.
// The books hold goods whose stock rows carry whole costs stored as integers (listed first) beside
// goods bought at 3.5 and at 12.0771 and partly sold at 20.5; every read command of the report shapes,
// every numbered report, the stock, trade-list and quote query methods and free SQL are asked.
#include "BillCalls.h"
#include "FigureKind.h"
#include "LiveBooks.h"
#include "ReportCalls.h"

#include "core/Command.h"
#include "query/ReportRunner.h"

#include "Rounding.h"

#include <QTest>

#include <cmath>
#include <functional>

using namespace belq;
using namespace belq::test;

namespace {

bool isNumber(const Variant& v) { return v.kind() == VariantKind::Int32 || v.kind() == VariantKind::Int64 || v.kind() == VariantKind::Double; }

// The figure columns of a packet that carry numbers but are not declared float or currency.
QStringList narrowFigureColumns(const DataPacket& p) {
    QStringList out;
    for (int c = 0; c < p.fields.size(); ++c) {
        const FieldDef& f = p.fields[c];
        if (figureKindOfField(f.name) == FigureKind::None || f.type == FieldType::Float || f.type == FieldType::Currency) continue;
        for (const VariantList& row : p.rows)
            if (isNumber(row[size_t(c)])) {
                out << QStringLiteral("%1 (type %2)").arg(f.name).arg(int(f.type));
                break;
            }
    }
    return out;
}

// The value of `field` in the first row whose `key` is `keyValue`; null when there is none.
Variant valueAt(const DataPacket& p, const char* key, int64_t keyValue, const char* field) {
    const int k = p.fieldIndex(QString::fromLatin1(key)), f = p.fieldIndex(QString::fromLatin1(field));
    if (k < 0 || f < 0) return {};
    for (const VariantList& row : p.rows)
        if (row[size_t(k)].toInt64() == keyValue) return row[size_t(f)];
    return {};
}

// Whether a figure column of the packet carries a value with a fraction.
bool carriesFraction(const DataPacket& p) {
    for (int c = 0; c < p.fields.size(); ++c) {
        if (figureKindOfField(p.fields[c].name) == FigureKind::None) continue;
        for (const VariantList& row : p.rows) {
            const Variant& v = row[size_t(c)];
            if (isNumber(v) && std::fabs(v.toDouble() - std::round(v.toDouble())) > 1e-6) return true;
        }
    }
    return false;
}

}  // namespace

class FiguresTest : public LiveBooks {
    Q_OBJECT
    int64_t wh = 0, partner = 0, whole = 0, half = 0, odd = 0;
    int purchase = 0;
    double oddCost = 0;

    static void audit(Client& c, int type, int idx) {
        const server::posting::BillType& t = typeOf(type);
        const BillAnswer a = postBillAnswer(c.main, t.audit, t.auditMethod, idx);
        QVERIFY2(a.ok, qPrintable(a.error));
    }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), "AppServer did not start");
        wh = newWarehouse(QStringLiteral("小数仓"));
        partner = newPartner(QStringLiteral("F1"), QStringLiteral("小数客户"));
        // Codes that sort first: a goods with no stock (its cost 0 an integer) and one whose stock row
        // holds a whole cost stored as an integer, as the demo seeds them.
        nextGoods(QStringLiteral("0000A"), QStringLiteral("无库存"));
        whole = nextGoods(QStringLiteral("0000B"), QStringLiteral("整数成本"));
        f->exec(QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT) VALUES (%1, %2, 5, 10, 50)").arg(whole).arg(wh));
        QCOMPARE(f->num(QStringLiteral("SELECT typeof(COSTPRICE) = 'integer' FROM BEIM_STOINFOR WHERE GOODSIDX = %1").arg(whole)), 1.0);
        half = nextGoods(QStringLiteral("ZZ"), QStringLiteral("半元"));
        odd = nextGoods(QStringLiteral("ZZ"), QStringLiteral("零头"));
        Client c(server.port());
        c.bind();
        // 20 at 3.5 (value 70) and 7 at 12.0771 in; 3 of the second out at 20.5.
        const server::posting::BillType& buy = typeOf(2);
        const BillAnswer p = saveNewBill(c.main, 2, todaysHeader(buy, partner, wh, wh), {billLine(buy, 1, half, 20, 3.5), billLine(buy, 2, odd, 7, 12.0771)});
        QVERIFY2(p.ok, qPrintable(p.error));
        purchase = p.idx;
        audit(c, 2, p.idx);
        const server::posting::BillType& sell = typeOf(14);
        const BillAnswer s = saveNewBill(c.main, 14, todaysHeader(sell, partner, wh, wh), {billLine(sell, 1, odd, 3, 20.5)});
        QVERIFY2(s.ok, qPrintable(s.error));
        audit(c, 14, s.idx);
        oddCost = f->num(QStringLiteral("SELECT COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(odd).arg(wh));
        QVERIFY2(std::fabs(oddCost - std::round(oddCost)) > 0.01, qPrintable(QString::number(oddCost, 'g', 15)));
        QCOMPARE(f->num(QStringLiteral("SELECT COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = %1").arg(half)), 3.5);
    }

    // Every figure column of every answer is a float column, and the costs come back with their fractions.
    void everyAnswerKeepsItsFractions() {
        Client c(server.port());
        c.bind();
        const QDateTime from(QDate::currentDate().addDays(-1), QTime(0, 0)), to(QDate::currentDate().addDays(1), QTime(0, 0));
        struct Expect {
            const char* key;
            int64_t keyValue;
            const char* field;
            double value;
        };
        struct Case {
            QString what;
            std::function<VariantList()> ask;
            size_t okAt, rowsAt;
            std::vector<Expect> expect;  // values the answer must carry
            bool fraction = false;       // a figure column must carry a fraction
        };
        std::vector<Case> cases = {
            {QStringLiteral("QQURYGetStorgeSelect"),
             [&] {
                 return call(c.main, "QTwoDataByIntAndDate",
                             {Variant(int32_t(1)), Variant(int32_t(1)), Variant(from), Variant(to), Variant(QString()), Variant(QString()),
                              Variant("QQURYGetStorgeSelect"), Variant(false)});
             },
             7,
             4,
             {{"GoodIDX", half, "MovePrice", 3.5},
              {"GoodIDX", half, "Amount", 70},
              {"GoodIDX", odd, "MovePrice", oddCost},
              {"GoodIDX", whole, "MovePrice", 10}},
             true},
            {QStringLiteral("QQURYGetStoInforX"),
             [&] {
                 return call(c.main, "QTwoDataByTwoInt",
                             {Variant(int32_t(1)), Variant(int32_t(1)), Variant(QString()), Variant(QString()), Variant("QQURYGetStoInforX"), Variant(false)});
             },
             5,
             2,
             {{"GOODIDX", half, "MovePrice", 3.5}, {"GOODIDX", odd, "MovePrice", oddCost}, {"GOODIDX", whole, "MovePrice", 10}},
             true},
            {QStringLiteral("free SQL, a computed cost after whole ones"),
             [&] {
                 return call(c.query, "QuerySQL",
                             {Variant(kDb),
                              Variant(QStringLiteral("SELECT GOODSIDX, CASE WHEN 1 = 1 THEN COSTPRICE END AS CostPrice, STORAGENUMBER * 1 AS Num "
                                                     "FROM BEIM_STOINFOR WHERE STMIDX = %1 ORDER BY COSTPRICE")
                                          .arg(wh)),
                              Variant(), Variant(false)});
             },
             3,
             2,
             {{"GOODSIDX", whole, "CostPrice", 10}, {"GOODSIDX", half, "CostPrice", 3.5}, {"GOODSIDX", odd, "CostPrice", oddCost}},
             true},
            {QStringLiteral("the quote picker over purchases"),
             [&] {
                 return call(c.query, "GetBillGood",
                             {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(int32_t(partner)), Variant(int32_t(0)), Variant(int32_t(2)),
                              Variant(from), Variant(to), Variant(), Variant(), Variant(false)});
             },
             10,
             9,
             {},
             true},
            {QStringLiteral("the trade list"),
             [&] {
                 return call(c.query, "QueryTradeList",
                             {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(false), Variant(QString()), Variant(QString()),
                              Variant(QString()), Variant(), Variant(false)});
             },
             8,
             7,
             {},
             false},
        };
        for (int mode : {1, 2, 3})
            cases.push_back({QStringLiteral("QueryStorageGroup mode %1").arg(mode),
                             [&, mode] {
                                 return call(c.query, "QueryStorageGroup",
                                             {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(from), Variant(to), Variant(int32_t(wh)),
                                              Variant(int32_t(mode == 3 ? odd : 0)), Variant(int32_t(mode)), Variant(), Variant(false)});
                             },
                             9,
                             8,
                             {},
                             true});
        // The gross-profit reports carry the sale at 20.5 against its cost.
        for (const char* command : {"QQURYGetSaleProfitHZ", "QQURYGetProfitByGoodsMtb", "QQURYGetXiaoshouMaoliBill"})
            cases.push_back({QString::fromLatin1(command),
                             [&, command] { return twoDatesCall(c.main, command, 1, Variant(from), Variant(to), Variant(int32_t(-1))); },
                             7,
                             4,
                             {},
                             true});
        // Every other read command of the report shapes, with plain arguments: figure columns typed float.
        for (const server::CommandDef* d : server::CommandRegistry::instance().all()) {
            if (d->access != server::Access::Read) continue;
            const QString name = QString::fromLatin1(d->name);
            if (qstrcmp(d->method, "QTwoDataByIntAndDate") == 0)
                cases.push_back({name, [&, d] { return twoDatesCall(c.main, d->name, 1, Variant(from), Variant(to), Variant(int32_t(-1))); }, 7, 4, {}, false});
            else if (qstrcmp(d->method, "QDataByInt") == 0)
                cases.push_back({name,
                                 [&, d] {
                                     return call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(1)), Variant(), Variant(d->name), Variant(false)});
                                 },
                                 4,
                                 2,
                                 {},
                                 false});
            else if (qstrcmp(d->method, "QTwoDataByTwoInt") == 0)
                cases.push_back({name,
                                 [&, d] {
                                     return call(c.main, "QTwoDataByTwoInt",
                                                 {Variant(int32_t(1)), Variant(int32_t(1)), Variant(), Variant(), Variant(d->name), Variant(false)});
                                 },
                                 5,
                                 2,
                                 {},
                                 false});
        }
        // Every numbered report; those over purchases and sales carry the fractions.
        int reports = 0;
        const server::ReportDef* defs = server::reportDefs(&reports);
        for (int i = 0; i < reports; ++i) {
            const int number = defs[i].number;
            const bool trade = defs[i].billType == 2 || defs[i].billType == 14;
            cases.push_back({QStringLiteral("report %1").arg(number),
                             [&, number] {
                                 return call(c.query, "QueryReport",
                                             {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(true), Variant(true), Variant(int32_t(number)),
                                              Variant(), Variant(false)});
                             },
                             7,
                             6,
                             {},
                             trade});
        }

        QStringList faults;
        int answered = 0;
        for (const Case& k : cases) {
            const VariantList r = k.ask();
            const DataPacket* p = r[k.rowsAt].packet();
            if (!r[k.okAt].toBool() || !p) {
                // A call the plain arguments do not suit; the named ones must answer.
                if (!k.expect.empty() || k.fraction) faults << k.what + QStringLiteral(": no answer: ") + r[k.rowsAt].toString();
                continue;
            }
            ++answered;
            if (const QStringList narrow = narrowFigureColumns(*p); !narrow.isEmpty())
                faults << k.what + QStringLiteral(": figure columns not float: ") + narrow.join(QStringLiteral(", "));
            for (const Expect& e : k.expect) {
                const Variant v = valueAt(*p, e.key, e.keyValue, e.field);
                const int fi = p->fieldIndex(QString::fromLatin1(e.field));
                if (!isNumber(v) || std::fabs(v.toDouble() - e.value) > 1e-9 ||
                    (p->fields[fi].type != FieldType::Float && p->fields[fi].type != FieldType::Currency))
                    faults << QStringLiteral("%1: %2 of %3 %4 is %5 (type %6), not %7")
                                  .arg(k.what, QLatin1String(e.field), QLatin1String(e.key))
                                  .arg(e.keyValue)
                                  .arg(v.toString())
                                  .arg(fi < 0 ? -1 : int(p->fields[fi].type))
                                  .arg(e.value, 0, 'g', 15);
            }
            if (k.fraction && !carriesFraction(*p)) faults << k.what + QStringLiteral(": no figure carries a fraction");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY2(answered > 60, qPrintable(QString::number(answered)));
    }

    // A bill's header keeps as its total what the bill books: 90 lines of 10.00005 and 10 of 10 come to
    // 1000.0045, which the payable takes as 1000.00 (carried line by line to four places they would make
    // 1000.009). The header, the payable, the journal and the totals by bill agree; with a rebate the
    // header's total less the rebate is what the payable takes.
    void headerTotalIsWhatTheBillBooks() {
        Client c(server.port());
        c.bind();
        const server::posting::BillType& buy = typeOf(2);
        const int64_t supplier = newPartner(QStringLiteral("F2"), QStringLiteral("五位小数供应商"));
        struct Case {
            double rebate, total, booked;
        };
        for (const Case& k : {Case{0, 1000.0, 1000.0}, Case{0.35, 1000.0, 999.65}}) {
            std::vector<Fields> lines;
            for (int i = 1; i <= 100; ++i) lines.push_back(billLine(buy, i, half, 1, i <= 90 ? 10.00005 : 10.0));
            Fields header = todaysHeader(buy, supplier, wh, wh);
            header << std::pair{QStringLiteral("FAVOURMONEY"), Variant(k.rebate)};
            const BillAnswer p = saveNewBill(c.main, 2, header, lines);
            QVERIFY2(p.ok, qPrintable(p.error));
            audit(c, 2, p.idx);
            const double total = f->num(QStringLiteral("SELECT AFDISCOUNTMONEY FROM DEIM_STOCKMTB WHERE IDX = %1").arg(p.idx));
            const double booked = f->num(QStringLiteral("SELECT PayMoney FROM RecePayLog WHERE BillType = 2 AND BillID = %1").arg(p.idx));
            QCOMPARE(total, k.total);
            QCOMPARE(booked, k.booked);
            QCOMPARE(roundMoney(total - k.rebate), booked);
            const QString number = f->billNumber(buy.header, p.idx);
            for (const int report : {193, 26}) {
                const VariantList r = call(c.query, "QueryReport",
                                           {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(true), Variant(true), Variant(int32_t(report)),
                                            Variant(), Variant(false)});
                const DataPacket* rows = r[6].packet();
                QVERIFY(r[7].toBool() && rows);
                const int fNumber = rows->fieldIndex(QStringLiteral("BillNumber")), fAmount = rows->fieldIndex(QStringLiteral("SUMMONEY"));
                int found = 0;
                for (const VariantList& row : rows->rows)
                    if (row[size_t(fNumber)].toString() == number) {
                        ++found;
                        QCOMPARE(row[size_t(fAmount)].toDouble(), booked);
                    }
                QCOMPARE(found, 1);
            }
        }
    }

    // A figure column is a float column even when every row holds a whole number, and a computed
    // column that holds no figure stays an integer column; a later real widens any column.
    void computedColumnsByNameAndValue() {
        Client c(server.port());
        c.bind();
        auto ask = [&](const QString& sql) {
            const VariantList r = call(c.query, "QuerySQL", {Variant(kDb), Variant(sql), Variant(), Variant(false)});
            return r[3].toBool() && r[2].packet() ? *r[2].packet() : DataPacket();
        };
        const DataPacket whole = ask(QStringLiteral("SELECT 1 + 1 AS SumMoney, 2 * 3 AS Qty, 4 AS RowCount UNION ALL SELECT 5, 6, 7"));
        QCOMPARE(whole.fields.size(), 3);
        QCOMPARE(whole.fields[0].type, FieldType::Float);
        QCOMPARE(whole.fields[1].type, FieldType::Float);
        QCOMPARE(whole.fields[2].type, FieldType::Integer);
        QCOMPARE(whole.rows[1][0].kind(), VariantKind::Double);
        const DataPacket later = ask(QStringLiteral("SELECT 1 AS k UNION ALL SELECT 2.25 ORDER BY 1"));
        QCOMPARE(later.fields[0].type, FieldType::Float);
        QCOMPARE(later.rows[0][0].toDouble(), 1.0);
        QCOMPARE(later.rows[0][0].kind(), VariantKind::Double);  // written again as a real
        QCOMPARE(later.rows[1][0].toDouble(), 2.25);
        QCOMPARE(later.rows[1][0].kind(), VariantKind::Double);
    }
};

QTEST_MAIN(FiguresTest)
#include "test_figures.moc"
