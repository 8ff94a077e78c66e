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

#include "BillCatalogue.h"
#include "Rounding.h"

#include <QTest>

#include <algorithm>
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

// A change of the figures of the stored row `idx` (a modification, as a window sends it): each column
// from what `before` holds for it (none: empty) to what `after` does.
DeltaPacket figuresChanged(int64_t idx, const Fields& after, const Fields& before = {}) {
    DeltaPacket d;
    d.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}};
    DeltaRow r;
    r.kind = ChangeKind::Modify;
    r.original = {Variant(idx)};
    r.current = {Variant(idx)};
    r.changed = {false};
    for (const auto& [column, value] : after) {
        d.fields.push_back(FieldDef{column, FieldType::Float, 0, false});
        const auto was = std::find_if(before.begin(), before.end(), [&](const auto& f) { return f.first == column; });
        r.original.push_back(was == before.end() ? Variant() : was->second);
        r.current.push_back(value);
        r.changed.push_back(true);
    }
    d.rows.push_back(std::move(r));
    return d;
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

    // A bill's header keeps as its total what the bill books: 90 lines of 1 at 10.00005 (each amount
    // stored at its cent, 10.00) and 10 of 10 come to 1000.00, which the payable takes (carried line by
    // line to four places the amounts as sent would make 1000.009). The header, the payable, the journal
    // and the totals by bill agree; with a rebate the header's total less the rebate is what the payable
    // takes.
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

    // Every money figure a save stores is at its cents, whatever arithmetic the window did: a clerk who may
    // see no price saves lines as his window computes them (9 at 6.80 comes to 9 x 6.80 =
    // 61.199999999999996), and each money column of the lines, the settled rows and the header, the totals
    // the server sums among them, holds the figure at the cent exactly (61.2; 7 x 12.0771 = 84.5397 is
    // 84.54; 3 x 0.335 = 1.0050000000000001 is 1.01, rounded on its decimal digits), while prices keep
    // their places (12.0771, 6.8 / 3 to twelve) and quantities theirs (0.333333).
    void savedMoneyIsAtItsCents() {
        const int clerk =
            int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, "
                                         "LOOKGoods, LOOKCangku, LOOKZhanghu) VALUES ('fig_blind', 'fig_blind', '', 0, 0, 0, 1, 1, 1, 1, 1)")));
        for (int type : {14, 2, 16, 8, 19})
            f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (%1, %2, 1023)").arg(type).arg(clerk));
        f->exec(QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX) VALUES (%1)").arg(clerk));
        const int64_t account = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('分位账户', 'FW')"));
        Client c(server.port());
        c.bind(clerk);
        QVERIFY(9 * 6.8 != 61.2 && 3 * 0.1 != 0.3);  // what the window's arithmetic sends is not at the cent

        // A goods line as the window computes it: `q` at `price`, discount `agio`; the line's amounts
        // before and after the discount as products, unrounded.
        auto goodsLine = [&](int type, int sno, double q, double price, double agio) {
            const server::posting::BillType& t = typeOf(type);
            const bills::BillKind* k = bills::billKind(type);
            Fields l{{QStringLiteral("IDX"), Variant(int64_t(-sno))},
                     {QStringLiteral("SNO"), Variant(int64_t(sno))},
                     {QString::fromLatin1(t.goods), Variant(half)},
                     {QString::fromLatin1(t.qty), Variant(q)},
                     {QStringLiteral("numbill"), Variant(q)},
                     {QStringLiteral("unitrate"), Variant(1.0)},
                     {QStringLiteral("beunitpricebill"), Variant(price)},
                     {QStringLiteral("AGIO"), Variant(agio)},
                     {QStringLiteral("UNITPRICEBILL"), Variant(price * agio)},
                     // The sales bill's base price is before the discount, the others' after it.
                     {QString::fromLatin1(t.price), Variant(t.amounts[1].agio ? price : price * agio)},
                     {QString::fromLatin1(t.amount), Variant(q * price * agio)}};
            // The columns the header's money totals sum beside the amount: before the discount, and after it.
            const char* before = k->totals[1].line;
            const char* after = k->totals[2].line;
            if (qstricmp(before, t.amount) != 0) l.append({QString::fromLatin1(before), Variant(price * q)});
            if (after && qstricmp(after, t.amount) != 0 && qstricmp(after, before) != 0) l.append({QString::fromLatin1(after), Variant(q * price * agio)});
            return l;
        };
        struct Check {
            int sno;  // 0: the header
            const char* column;
            double kept;
        };
        struct Case {
            const char* what;
            int type;
            Fields header;  // beside the type's partner and warehouses
            std::vector<Fields> lines;
            std::vector<Check> checks;
        };
        const Case cases[] = {
            {"sale of 9 at 6.80",
             14,
             {{QStringLiteral("FAVOURMONEY"), Variant(0.1 + 0.2)}},
             {goodsLine(14, 1, 9, 6.8, 1)},
             {{1, "AFAGIOPRICE", 61.2},
              {1, "AFDISCOUNTMONEY", 61.2},
              {1, "UNITPRICE", 6.8},
              {1, "NUMBER", 9},
              {0, "SUNMONEY", 61.2},
              {0, "AFDISCNTMONEY", 61.2},
              {0, "FAVOURMONEY", 0.3}}},
            {"purchase at four-place prices, a third at 6.80 and a sixth of a unit",
             2,
             {},
             {goodsLine(2, 1, 7, 12.0771, 1), goodsLine(2, 2, 3, 0.335, 1), goodsLine(2, 3, 3, 6.8 / 3, 1), goodsLine(2, 4, 0.333333, 3, 1)},
             {{1, "CalMoney", 84.54},
              {1, "AFDISCOUTPRICE", 84.54},
              {1, "UNITPRICE", 12.0771},
              {2, "AFDISCOUTPRICE", 1.01},
              {3, "AFDISCOUTPRICE", 6.8},
              {3, "UNITPRICE", 2.266666666667},
              {4, "AFDISCOUTPRICE", 1.0},
              {4, "NUMBER", 0.333333},
              {0, "SUMMONEY", 93.35},
              {0, "AFDISCOUNTMONEY", 93.35}}},
            {"sales return of 3 at 0.10 less 5%",
             16,
             {},
             {goodsLine(16, 1, 3, 0.1, 0.95)},
             {{1, "SUMONEY", 0.3}, {1, "AFDISCOUNTMONEY", 0.29}, {0, "SUMONEY", 0.3}, {0, "AFDISCOUNTMONEY", 0.29}}},
            {"other issue of 9 at 6.80",
             8,
             {},
             {goodsLine(8, 1, 9, 6.8, 1)},
             {{1, "SumMoney", 61.2}, {1, "AFDISCOUNTMONEY", 61.2}, {0, "SUMMONEY", 61.2}, {0, "AFDISCOUNTMONEY", 61.2}}},
        };
        QStringList faults;
        auto hold = [&](const QString& what, const char* table, const QString& where, const char* column, double kept) {
            const double stored = f->num(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(QLatin1String(column), QLatin1String(table), where));
            if (stored != kept)
                faults << QStringLiteral("%1: %2.%3 is %4, not %5")
                              .arg(what, QLatin1String(table), QLatin1String(column))
                              .arg(stored, 0, 'g', 17)
                              .arg(kept, 0, 'g', 17);
        };
        int64_t sale = 0, bought = 0;
        for (const Case& k : cases) {
            const server::posting::BillType& t = typeOf(k.type);
            Fields header = todaysHeader(t, partner, wh, wh);
            header << k.header;
            const BillAnswer a = saveNewBill(c.main, k.type, header, k.lines);
            if (!a.ok) {
                faults << QStringLiteral("%1: not saved: %2").arg(QLatin1String(k.what), a.error);
                continue;
            }
            if (k.type == 14) sale = a.idx;
            if (k.type == 2) bought = a.idx;
            for (const Check& ch : k.checks) {
                const QString where = ch.sno ? QStringLiteral("MAINTABLEIDX = %1 AND SNO = %2").arg(a.idx).arg(ch.sno) : QStringLiteral("IDX = %1").arg(a.idx);
                hold(QLatin1String(k.what), ch.sno ? t.lines : t.header, where, ch.column, ch.kept);
            }
        }

        // A line an older save left at four places (84.5397) and its bill saved again now: the header's
        // totals of money are the lines summed and rounded to the cent once (93.35), not carried to four
        // places (93.3497).
        QVERIFY(bought > 0);
        f->exec(QStringLiteral("UPDATE DEIM_STOCKSUB SET CalMoney = 7 * 12.0771 WHERE MAINTABLEIDX = %1 AND SNO = 1").arg(bought));
        const BillAnswer again =
            saveBill(c.main, 2,
                     Variant(oneRowDelta(ChangeKind::Modify, {{QStringLiteral("IDX"), Variant(bought)}, {QStringLiteral("REMARK"), Variant(QString())}},
                                         {{QStringLiteral("REMARK"), Variant(QStringLiteral("再存"))}})),
                     Variant(), int(bought));
        QVERIFY2(again.ok, qPrintable(again.error));
        hold(QStringLiteral("purchase saved again over an older line"), "DEIM_STOCKMTB", QStringLiteral("IDX = %1").arg(bought), "SUMMONEY", 93.35);

        // A receipt of 3 x 0.10 into the account that settles the sale: its line, settled row and header.
        QVERIFY(sale > 0);
        audit(c, 14, int(sale));
        const Variant settled(
            insertRows({{{QStringLiteral("BILLNUMBER"), Variant(f->billNumber(typeOf(14).header, sale))}, {QStringLiteral("RECEMONEY"), Variant(3 * 0.1)}}}));
        const FixtureFields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                              {QStringLiteral("PAYUNITIDX"), Variant(partner)},
                              {QStringLiteral("DepartID"), Variant(int64_t(1))},
                              {QStringLiteral("OperID"), Variant(int64_t(1))}};
        const VariantList r = saveMoneyBill(c.main, "UBANKUpdateGather", QDate::currentDate(), h,
                                            {{{QStringLiteral("ACCOUNTIDX"), Variant(account)}, {QStringLiteral("SUMMONEY"), Variant(3 * 0.1)}}}, settled);
        QVERIFY2(r[7].toBool(), qPrintable(r[8].toString()));
        const int receipt = r[6].toInt();
        hold(QStringLiteral("receipt"), "DEIM_GATHERSUB", QStringLiteral("MAINTABLEIDX = %1").arg(receipt), "SUMMONEY", 0.3);
        hold(QStringLiteral("receipt"), "DEIM_RECEMONEYBILL", QStringLiteral("MAINTABLEIDX = %1").arg(receipt), "RECEMONEY", 0.3);
        // The sale books 61.20 less its rebate of 0.30: 60.60 of it is left open.
        hold(QStringLiteral("receipt"), "DEIM_RECEMONEYBILL", QStringLiteral("MAINTABLEIDX = %1").arg(receipt), "LEAVEMONEY", 60.6);
        hold(QStringLiteral("receipt"), "DEIM_GATHERMTB", QStringLiteral("IDX = %1").arg(receipt), "SUMMONEY", 0.3);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A line's amounts are its quantity at its price and discount as the bill's window computes them. A
    // save that sends other amounts is refused naming the line by its place in the bill and writes
    // nothing, for the administrator and for a clerk who may see no price alike; an amount the price's
    // twelve places explain stands (10.00 for 3 at the price derived from it, 3.333333333333), one they
    // do not (3333.33 for 1000 at 3.3333) is refused. The kit lines' costs are columns the clerk loads
    // emptied: what his window sends for them is not his, and their amount is the stored quantity at
    // the stored cost.
    void lineAmountsFollowTheirFigures() {
        const int clerk =
            int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, "
                                         "LOOKGoods, LOOKCangku, LOOKZhanghu) VALUES ('amt_blind', 'amt_blind', '', 0, 0, 0, 1, 1, 1, 1, 1)")));
        for (int type : {14, 2, 5, 12, 11, 13, 209})
            f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (%1, %2, 1023)").arg(type).arg(clerk));
        f->exec(QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX) VALUES (%1)").arg(clerk));
        const int64_t other = newWarehouse(QStringLiteral("调入仓"));
        auto line = [&](int type, int sno, double q, double price, const Fields& set = {}) {
            return withFields(billLine(typeOf(type), sno, half, q, price), set);
        };
        const auto v = [](double d) { return Variant(d); };
        const char* mismatch = "行金额与数量、单价不符";
        struct Case {
            const char* what;
            int type;
            std::vector<Fields> lines;
            int refusedLine;  // 0: saved
        };
        const std::vector<Case> cases = {
            {"purchase of 2 at 10 for 1,000,000", 2, {line(2, 1, 2, 10, {{QStringLiteral("AFDISCOUTPRICE"), v(1e6)}})}, 1},
            {"sale of 1 at 10 for 0.01", 14, {line(14, 1, 1, 10, {{QStringLiteral("AFDISCOUNTMONEY"), v(0.01)}})}, 1},
            {"sale at 10 less 10%",
             14,
             {line(14, 1, 3, 10,
                   {{QStringLiteral("beunitpricebill"), v(10)},
                    {QStringLiteral("AGIO"), v(0.9)},
                    {QStringLiteral("UNITPRICEBILL"), v(9)},
                    {QStringLiteral("AFAGIOPRICE"), v(30)},
                    {QStringLiteral("AFDISCOUNTMONEY"), v(27)}})},
             0},
            {"sale whose second line keeps its amount before the discount after it",
             14,
             {line(14, 1, 1, 10),
              line(14, 2, 3, 10, {{QStringLiteral("beunitpricebill"), v(10)}, {QStringLiteral("AGIO"), v(0.9)}, {QStringLiteral("AFAGIOPRICE"), v(30)}})},
             2},
            {"sale whose amount before the discount is not its list price's",
             14,
             {line(14, 1, 3, 10, {{QStringLiteral("beunitpricebill"), v(10)}, {QStringLiteral("AFAGIOPRICE"), v(1)}})},
             1},
            {"purchase of 3 for 10.00 at the price derived from it", 2, {line(2, 1, 3, 3.333333333333, {{QStringLiteral("AFDISCOUTPRICE"), v(10)}})}, 0},
            {"purchase of 1000 for 3333.33 at 3.33333", 2, {line(2, 1, 1000, 3.33333, {{QStringLiteral("AFDISCOUTPRICE"), v(3333.33)}})}, 0},
            {"purchase of 1000 for 3333.33 at 3.3333", 2, {line(2, 1, 1000, 3.3333, {{QStringLiteral("AFDISCOUTPRICE"), v(3333.33)}})}, 1},
            {"requisition of 4 at 7.25", 5, {line(5, 1, 4, 7.25)}, 0},
            {"requisition of 4 at 7.25 for 2,900", 5, {line(5, 1, 4, 7.25, {{QStringLiteral("SUMMONEY"), v(2900)}})}, 1},
            {"transfer of 2 at a cost of 12.0771", 12, {line(12, 1, 2, 12.0771, {{QStringLiteral("SUMMONEY"), v(24.15)}})}, 0},
            {"transfer of 2 at a cost of 12.0771 for nothing", 12, {line(12, 1, 2, 12.0771, {{QStringLiteral("SUMMONEY"), v(0)}})}, 1},
            {"revaluation of 4 from 10 to 12.5", 11, {line(11, 1, 4, 12.5, {{QStringLiteral("BEADJUSTPRICE"), v(10)}, {QStringLiteral("SUMONEY"), v(10)}})}, 0},
            {"revaluation of 4 from 10 to 12.5 at its new cost's value",
             11,
             {line(11, 1, 4, 12.5, {{QStringLiteral("BEADJUSTPRICE"), v(10)}, {QStringLiteral("SUMONEY"), v(50)}})},
             1},
            {"count of 7 against 10 at 2.5", 13, {line(13, 1, 7, 2.5, {{QStringLiteral("ACCOUNTNUMBER"), v(10)}, {QStringLiteral("SUMMONEY"), v(-7.5)}})}, 0},
            {"count of 7 against 10 at 2.5 at the counted quantity's value",
             13,
             {line(13, 1, 7, 2.5, {{QStringLiteral("ACCOUNTNUMBER"), v(10)}, {QStringLiteral("SUMMONEY"), v(17.5)}})},
             1},
        };
        QStringList faults;
        for (const int user : {1, clerk}) {
            Client c(server.port());
            c.bind(user);
            for (const Case& k : cases) {
                const server::posting::BillType& t = typeOf(k.type);
                const QString what = QStringLiteral("user %1, %2: ").arg(user).arg(QLatin1String(k.what));
                const double bills = f->num(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t.header)));
                const BillAnswer a = saveNewBill(c.main, k.type, todaysHeader(t, partner, wh, k.type == 12 ? other : wh), k.lines);
                const QString refusal = k.refusedLine ? QStringLiteral("第%1").arg(k.refusedLine) + QString::fromUtf8(mismatch) : QString();
                if (a.ok == bool(k.refusedLine) || (!a.ok && a.error != refusal)) faults << what + (a.ok ? QStringLiteral("saved") : a.error);
                if (!a.ok && f->num(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t.header))) != bills)
                    faults << what + QStringLiteral("wrote a bill");
            }
        }

        // A stored line's quantity changed without its amounts is refused; with them it stands.
        Client admin(server.port());
        admin.bind();
        const server::posting::BillType& sell = typeOf(14);
        const BillAnswer sale = saveNewBill(admin.main, 14, todaysHeader(sell, partner, wh, wh), {line(14, 1, 1, 10), line(14, 2, 3, 10)});
        QVERIFY2(sale.ok, qPrintable(sale.error));
        const int64_t second = int64_t(f->num(QStringLiteral("SELECT IDX FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1 AND SNO = 2").arg(sale.idx)));
        const BillAnswer alone = saveBill(admin.main, 14, Variant(),
                                          Variant(figuresChanged(second, {{QStringLiteral("NUMBER"), v(5)}, {QStringLiteral("numbill"), v(5)}},
                                                                 {{QStringLiteral("NUMBER"), v(3)}, {QStringLiteral("numbill"), v(3)}})),
                                          sale.idx);
        if (alone.ok || alone.error != QStringLiteral("第2") + QString::fromUtf8(mismatch))
            faults << QStringLiteral("quantity alone: ") + (alone.ok ? QStringLiteral("saved") : alone.error);
        QCOMPARE(f->num(QStringLiteral("SELECT NUMBER FROM DEIM_SALEBILLSUB WHERE IDX = %1").arg(second)), 3.0);
        const BillAnswer both = saveBill(
            admin.main, 14, Variant(),
            Variant(figuresChanged(second, {{QStringLiteral("NUMBER"), v(5)}, {QStringLiteral("numbill"), v(5)}, {QStringLiteral("AFDISCOUNTMONEY"), v(50)}},
                                   {{QStringLiteral("NUMBER"), v(3)}, {QStringLiteral("numbill"), v(3)}, {QStringLiteral("AFDISCOUNTMONEY"), v(30)}})),
            sale.idx);
        if (!both.ok) faults << QStringLiteral("quantity with its amount: ") + both.error;

        // A disassembly's part at 4.5 a unit: the administrator's forged amount is refused; the clerk,
        // who loads the part's cost emptied, changes its quantity and sends the amount his window computes
        // from nothing, and the part keeps its cost with the amount it comes to.
        const server::posting::BillType& apart = typeOf(209);
        const Fields kit{{QStringLiteral("GOODIDX"), Variant(odd)},
                         {QStringLiteral("NUM"), v(1)},
                         {QStringLiteral("UPRICE"), v(13.5)},
                         {QStringLiteral("SUMMONEY"), v(13.5)}};
        const BillAnswer forged =
            saveNewBill(admin.main, 209, todaysHeader(apart, partner, wh, wh) + kit, {line(209, 1, 3, 4.5, {{QStringLiteral("SUMMONEY"), v(1350)}})});
        if (forged.ok || forged.error != QStringLiteral("第1") + QString::fromUtf8(mismatch))
            faults << QStringLiteral("forged part: ") + (forged.ok ? QStringLiteral("saved") : forged.error);
        const BillAnswer parts = saveNewBill(admin.main, 209, todaysHeader(apart, partner, wh, wh) + kit, {line(209, 1, 3, 4.5)});
        QVERIFY2(parts.ok, qPrintable(parts.error));
        const int64_t part = int64_t(f->num(QStringLiteral("SELECT IDX FROM DEIM_CHAIXIESUB WHERE MAINTABLEIDX = %1").arg(parts.idx)));
        Client blind(server.port());
        blind.bind(clerk);
        const BillAnswer more = saveBill(
            blind.main, 209, Variant(),
            Variant(figuresChanged(part, {{QStringLiteral("NUM"), v(4)}, {QStringLiteral("SUMMONEY"), v(0)}}, {{QStringLiteral("NUM"), v(3)}})), parts.idx);
        QVERIFY2(more.ok, qPrintable(more.error));
        QCOMPARE(f->num(QStringLiteral("SELECT UPRICE FROM DEIM_CHAIXIESUB WHERE IDX = %1").arg(part)), 4.5);
        QCOMPARE(f->num(QStringLiteral("SELECT SUMMONEY FROM DEIM_CHAIXIESUB WHERE IDX = %1").arg(part)), 18.0);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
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
