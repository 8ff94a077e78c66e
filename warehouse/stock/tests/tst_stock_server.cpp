// The stock queries and the bills of materials against a live server: a small fixture of bills saved
// and audited through the real commands (purchases, a sale and its red reversal, a transfer, an other
// receipt, a stock count, an assembly and a disassembly), then the in/out query in its three levels,
// the stock summary and the stock by warehouse against BEIM_STOINFOR, the month snapshot, price
// visibility, and the BOM commands' rules and rights.
#include "DemoFiles.h"
#include "LiveAppServer.h"
#include "ReportCalls.h"
#include "ServerSession.h"

#include "store/Store.h"

#include <QTest>

#include <cmath>

using namespace belq;
using namespace belq::test;

namespace {

// The database name the queries are sent with; Files opens the same name under the server's data
// directory, so the SQL run here reads the tables the server writes.
const QString kDb = QStringLiteral("Quorvel_demo");
using Fields = FixtureFields;

// Direct SQLite access next to the running server. The fixture seeds its master rows through it
// and reads BEIM_STOINFOR as the reference for every check. store is declared before db, so it is
// built first and db can be opened from it in the initializer list. Reordering the two members
// would open from a store that does not exist yet.
struct Files {
    explicit Files(const QString& dir) : store(dir), db(store.open(kDb)) {}
    ~Files() { sqlite3_close(db); }
    server::Store store;
    sqlite3* db;
    // Gives back the first column of the first row. The -99999 marker appears only when there is
    // no row at all; the total() queries always return one row (0.0 on an empty match), so for
    // them the marker never shows.
    double num(const QString& sql) {
        server::Stmt st(db, sql);
        return st.step() ? sqlite3_column_double(st.get(), 0) : -99999;
    }
    void exec(const QString& sql) { server::exec(db, sql); }
    // Returns SQLite's rowid of the new row, which the fixture keeps as that record's key for
    // later bills and queries.
    int64_t insert(const QString& sql) {
        exec(sql);
        return sqlite3_last_insert_rowid(db);
    }
};

// One packet row as name -> value.
QHash<QString, Variant> rowOf(const DataPacket& p, size_t r) {
    // r must be below p.rows.size(). If two fields share a name, QHash::insert keeps the value of
    // the later one.
    QHash<QString, Variant> out;
    for (int i = 0; i < p.fields.size(); ++i) out.insert(p.fields[i].name, p.rows[r][size_t(i)]);
    return out;
}

// Absolute tolerance of 1e-6, used for sums of doubles where exact comparison could fail on
// rounding.
bool near(double a, double b) { return std::fabs(a - b) < 1e-6; }

}  // namespace

// initTestCase runs once before the other slots and posts every bill; the slots then only read the
// resulting stock. monthSnapshot deletes its own rows before it returns, so the slots after it see
// the plain ledger again.
class StockServerTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    // Created in initTestCase, because it needs the data directory of the server that has just
    // started.
    std::unique_ptr<Files> f;
    // Keys filled by initTestCase. top has the children catA and catB, and catA has the child
    // catA1. g1 is filed in catA1, g2 directly in catA, and g3 in catB.
    int64_t w1 = 0, w2 = 0, g1 = 0, g2 = 0, g3 = 0, top = 0, catA = 0, catA1 = 0, catB = 0;
    int64_t partner = 0;  // the supplier and customer of the purchases and the sale
    // d0 lies before the query range [begin, end], so what d0's bills post becomes opening stock.
    QDate d0, begin, end;

    // The lines with the amounts their figures come to, in the columns of their bill type (a kit line
    // carries no discount or bill-unit price).
    static std::vector<Fields> withAmounts(int type, std::vector<Fields> lines) {
        // For the kit types (assembly and disassembly) the lines lose AGIO and UNITPRICEBILL
        // before test::withAmounts fills in the amounts for that type's columns.
        const server::posting::BillType& t = *server::posting::goodsBillType(type);
        for (Fields& l : lines) {
            if (t.kit.goods) l.removeIf([](const auto& f) { return f.first == QLatin1String("AGIO") || f.first == QLatin1String("UNITPRICEBILL"); });
            l = test::withAmounts(t, l);
        }
        return lines;
    }
    int save(Client& c, int type, const Fields& header, const std::vector<Fields>& lines, const QDate& day) {
        // Saves a header and its lines as a new bill of the given type. Slot 7 of the reply is the
        // success flag, slot 6 the new bill's key and slot 8 the message. The function returns -1
        // on failure, which is why every caller checks b > 0.
        const VariantList r = call(
            c.main, "UTwoDeltaDataAndOutInt",
            {Variant(int32_t(1)), Variant(int32_t(0)), Variant(day), Variant("admin"), Variant(insertRows({header})),
             Variant(insertRows(withAmounts(type, lines))), Variant(int32_t(-1)), Variant(false), Variant(int32_t(type)), Variant("USTOGUpdateProductInSto")});
        if (!r[7].toBool()) qWarning() << "save" << type << r[8].toString();
        return r[7].toBool() ? r[6].toInt() : -1;
    }
    bool post(Client& c, const char* command, int idx) {
        // Runs a named audit command on a saved bill. Slot 3 is success and slot 5 the message.
        const VariantList r = call(c.main, "UDeltaDataAudit",
                                   {Variant(int32_t(idx)), Variant("admin"), Variant("1|1"), Variant(false), Variant(), Variant(""), Variant(command)});
        if (!r[3].toBool()) qWarning() << command << r[5].toString();
        return r[3].toBool();
    }
    bool postData(Client& c, const char* command, int idx) {
        // The same as post through UDeltaData, where the message sits in slot 4 instead. Each
        // bill's command is sent through whichever of the two calls it is registered under.
        const VariantList r =
            call(c.main, "UDeltaData", {Variant(int32_t(idx)), Variant("admin"), Variant("1|1"), Variant(false), Variant(), Variant(command)});
        if (!r[3].toBool()) qWarning() << command << r[4].toString();
        return r[3].toBool();
    }
    static Fields line(const char* goodsCol, const char* qtyCol, const char* priceCol, int sno, int64_t goods, double q, double price) {
        // IDX is -sno, a negative key marking the line as new. numbill equals q and unitrate is 1,
        // so bill units and stock units match. Example: line(..., 1, g1, 10, 5) gives IDX -1 and
        // SUMMONEY 50.
        return {{QStringLiteral("IDX"), Variant(int64_t(-sno))}, {QStringLiteral("SNO"), Variant(int64_t(sno))},
                {QString::fromLatin1(goodsCol), Variant(goods)}, {QString::fromLatin1(qtyCol), Variant(q)},
                {QStringLiteral("numbill"), Variant(q)},         {QStringLiteral("unitrate"), Variant(1.0)},
                {QString::fromLatin1(priceCol), Variant(price)}, {QStringLiteral("SUMMONEY"), Variant(q * price)},
                {QStringLiteral("AGIO"), Variant(1.0)},          {QStringLiteral("UNITPRICEBILL"), Variant(price)}};
    }
    Fields head(const QDate& day, const Fields& more) {
        // Department 1 and operator 1 come from the demo data; the type-specific fields in more
        // are appended after the date.
        Fields h{
            {QStringLiteral("BILLDATE"), Variant(day)}, {QStringLiteral("DepartID"), Variant(int64_t(1))}, {QStringLiteral("OperID"), Variant(int64_t(1))}};
        return h + more;
    }
    DataPacket group(Client& c, int mode, int64_t stm, int64_t key, const QDate& from, const QDate& to, bool* ok = nullptr) {
        // mode 1 lists categories, mode 2 goods and mode 3 one goods' moves. stm 0 covers every
        // warehouse, and key is a category or a goods. Slot 9 of the reply is success and slot 8
        // carries the packet. A reply without a packet yields an empty DataPacket, so the callers'
        // row loops simply do not run.
        const VariantList r =
            call(c.query, "QueryStorageGroup",
                 {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(QDateTime(from, QTime(0, 0))), Variant(QDateTime(to, QTime(0, 0))),
                  Variant(int32_t(stm)), Variant(int32_t(key)), Variant(int32_t(mode)), Variant(), Variant(false)});
        if (ok) *ok = r[9].toBool();
        if (!r[9].toBool()) qWarning() << "QueryStorageGroup" << r[8].toString();
        return r[8].packet() ? *r[8].packet() : DataPacket();
    }
    double stock(int64_t goods, int64_t stm) {
        // Closing stock straight from the ledger. stm 0 sums every warehouse, a positive stm sums
        // that warehouse alone.
        return f->num(QStringLiteral("SELECT total(STORAGENUMBER) FROM BEIM_STOINFOR WHERE GOODSIDX = %1%2")
                          .arg(goods)
                          .arg(stm > 0 ? QStringLiteral(" AND STMIDX = %1").arg(stm) : QString()));
    }

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), "AppServer did not start");
        f = std::make_unique<Files>(server.dataDir());
        // Two warehouses, one trading partner and a category tree three levels deep, all with
        // fresh keys.
        w1 = f->insert(QStringLiteral("INSERT INTO DEIM_STM (STMCOD, STMNAM) VALUES ('S91', '进出一仓')"));
        w2 = f->insert(QStringLiteral("INSERT INTO DEIM_STM (STMCOD, STMNAM) VALUES ('S92', '进出二仓')"));
        partner = f->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UNITCODE, UNITNAME) VALUES ('S93', '进出单位')"));
        top = f->insert(QStringLiteral("INSERT INTO BEIM_GOODSORT (PareantIDX, SortCode, SortName) VALUES (0, '901', '测试大类')"));
        catA = f->insert(QStringLiteral("INSERT INTO BEIM_GOODSORT (PareantIDX, SortCode, SortName) VALUES (%1, '901001', '甲类')").arg(top));
        catA1 = f->insert(QStringLiteral("INSERT INTO BEIM_GOODSORT (PareantIDX, SortCode, SortName) VALUES (%1, '901001001', '甲一类')").arg(catA));
        catB = f->insert(QStringLiteral("INSERT INTO BEIM_GOODSORT (PareantIDX, SortCode, SortName) VALUES (%1, '901002', '乙类')").arg(top));
        auto goods = [&](const char* code, const char* name, int64_t sort) {
            // PINYINCODE is "py" followed by the code, which the search "2pySTQ2" relies on later.
            // Every goods gets the same COSTCHECKIDX.
            return f->insert(QStringLiteral("INSERT INTO BEIM_GOODS (GOODCODE, GOODNAME, GOODSPEC, GoodUnit, SORTIDX, COSTCHECKIDX, PINYINCODE) "
                                            "VALUES ('%1', '%2', '', '个', %3, 10002, 'py%1')")
                                 .arg(QLatin1String(code), QString::fromUtf8(name))
                                 .arg(sort));
        };
        g1 = goods("STQ1", "零件一", catA1);
        g2 = goods("STQ2", "成品二", catA);
        g3 = goods("STQ3", "零件三", catB);

        // Books open on 1 January: one purchase before the range, every other bill inside it.
        const QDate open(QDate::currentDate().year(), 1, 1);
        // d0 is 6 January, before the range.
        d0 = open.addDays(5);
        // begin is 10 February. It falls after d0 but within the first two months, so every later
        // bill lands inside the range.
        begin = open.addMonths(1).addDays(9);
        // The red reversal is dated today: the range reaches it.
        end = std::max(open.addMonths(2).addDays(-1), QDate::currentDate());
        // A client bound without a user id, used for every bill below.
        Client c(server.port());
        c.bind();
        // d1 and d2 follow begin, so their bills count as in and out rather than opening.
        const QDate d1 = begin.addDays(1), d2 = begin.addDays(2);
        // 10 of g1 at 5 into w1 on d0: an opening of 10 worth 50.
        int b = save(c, 2, head(d0, {{QStringLiteral("STORAGEIDX"), Variant(w1)}, {QStringLiteral("PROVIDERIDX"), Variant(partner)}}),
                     {line("GoodID", "NUMBER", "UNITPRICE", 1, g1, 10, 5)}, d0);
        QVERIFY(b > 0 && postData(c, "USTOCUpdateAuditStoc", b));
        // 4 of g3 at 2.5 into w2, also opening stock.
        b = save(c, 2, head(d0, {{QStringLiteral("STORAGEIDX"), Variant(w2)}, {QStringLiteral("PROVIDERIDX"), Variant(partner)}}),
                 {line("GoodID", "NUMBER", "UNITPRICE", 1, g3, 4, 2.5)}, d0);
        QVERIFY(b > 0 && postData(c, "USTOCUpdateAuditStoc", b));
        // 5 more @ 8: cost (50 + 40) / 15 = 6.
        b = save(c, 2, head(d1, {{QStringLiteral("STORAGEIDX"), Variant(w1)}, {QStringLiteral("PROVIDERIDX"), Variant(partner)}}),
                 {line("GoodID", "NUMBER", "UNITPRICE", 1, g1, 5, 8)}, d1);
        QVERIFY(b > 0 && postData(c, "USTOCUpdateAuditStoc", b));
        // A sale of 3 at cost 6, then its red reversal.
        b = save(c, 14, head(d1, {{QStringLiteral("STMIDX"), Variant(w1)}, {QStringLiteral("TRADEUNITIDX"), Variant(partner)}}),
                 {line("GoodID", "NUMBER", "UNITPRICE", 1, g1, 3, 20)}, d1);
        // The sale is audited and then sent USALEUpdateUnAuditBill; the movement checks below
        // expect both the sale and its reversing row.
        QVERIFY(b > 0 && post(c, "USALEUpdateAuditBill", b));
        QVERIFY(postData(c, "USALEUpdateUnAuditBill", b));
        // 2 moved from the first warehouse to the second.
        b = save(c, 12, head(d2, {{QStringLiteral("OUTSTOIDX"), Variant(w1)}, {QStringLiteral("INSTOIDX"), Variant(w2)}}),
                 {line("GoodID", "NUMBER", "UNITPRICE", 1, g1, 2, 6)}, d2);
        // The transfer's line price of 6 equals g1's cost by then, so the 2 leave w1 worth 12 and
        // enter w2 worth 12.
        QVERIFY(b > 0 && post(c, "USTOGUpdateAdjustAudit", b));
        // 6 of the finished goods received @ 1.5.
        b = save(c, 7, head(d2, {{QStringLiteral("STORAGEIDX"), Variant(w1)}}), {line("GoodID", "Num", "UnitPrice", 1, g2, 6, 1.5)}, d2);
        // g2 now has stock in w1, which the assembly and disassembly below build on.
        QVERIFY(b > 0 && postData(c, "USTORUpdateBscInAudit", b));
        // Counted 3 of the 4 in the second warehouse.
        b = save(c, 13, head(d2, {{QStringLiteral("STORAGEIDX"), Variant(w2)}}), {line("GoodID", "ACTUALNUMBER", "UNITPRICE", 1, g3, 3, 2.5)}, d2);
        // The count of 3 against a book stock of 4 takes one g3 out of w2.
        QVERIFY(b > 0 && post(c, "USTOGUpdateStoChkAudit", b));
        // One finished good assembled from 2 of g1 (cost 12), one taken apart into 2 of g3 at 3; both
        // in the demo's first workshop.
        b = save(c, 208,
                 head(d2, {{QStringLiteral("WORKSHOPIDX"), Variant(int64_t(1))},
                           {QStringLiteral("OUTSTMIDX"), Variant(w1)},
                           {QStringLiteral("STMIDX"), Variant(w1)},
                           {QStringLiteral("GOODIDX"), Variant(g2)},
                           {QStringLiteral("NUM"), Variant(1.0)}}),
                 {line("GOODIDX", "NUM", "UPRICE", 1, g1, 2, 6)}, d2);
        QVERIFY(b > 0 && post(c, "USTOCUpdateAuditZZD", b));
        // Disassembly: one g2 leaves w1 and its components, 2 of g3, go into w2.
        b = save(c, 209,
                 head(d2, {{QStringLiteral("WORKSHOPIDX"), Variant(int64_t(1))},
                           {QStringLiteral("STMIDX"), Variant(w1)},
                           {QStringLiteral("INSTMIDX"), Variant(w2)},
                           {QStringLiteral("GOODIDX"), Variant(g2)},
                           {QStringLiteral("NUM"), Variant(1.0)},
                           {QStringLiteral("UPRICE"), Variant(3.0)},
                           {QStringLiteral("SUMMONEY"), Variant(3.0)}}),
                 {line("GOODIDX", "NUM", "UPRICE", 1, g3, 2, 1.5)}, d2);
        QVERIFY(b > 0 && post(c, "USTOCUpdateAuditCXD", b));
    }

    // Per warehouse and over all of them: opening + in - out = closing for quantity and amount, the
    // closing quantity is the stock of BEIM_STOINFOR, and g1's figures are what the bills say.
    void goodsLevel() {
        Client c(server.port());
        c.bind();
        // 0 checks the totals over every warehouse, then each warehouse is checked alone.
        for (int64_t stm : {int64_t(0), w1, w2}) {
            const DataPacket p = group(c, 2, stm, top, begin, end);
            QVERIFY(!p.rows.empty());
            for (size_t r = 0; r < p.rows.size(); ++r) {
                const auto row = rowOf(p, r);
                const int64_t goods = row.value(QStringLiteral("IDX")).toInt64();
                QVERIFY(goods == g1 || goods == g2 || goods == g3);
                auto v = [&](const char* n) { return row.value(QString::fromLatin1(n)).toDouble(); };
                // The same identity is then checked for amounts, and the closing quantity is
                // compared with the ledger.
                QVERIFY(near(v("BeginNum") + v("InNum") - v("OutNum"), v("EndNum")));
                QVERIFY(near(v("BeginAmount") + v("InAmount") - v("OutAmount"), v("EndAmount")));
                QVERIFY2(near(v("EndNum"), stock(goods, stm)), qPrintable(QStringLiteral("goods %1 warehouse %2").arg(goods).arg(stm)));
            }
        }
        const DataPacket all = group(c, 2, 0, top, begin, end);
        for (size_t r = 0; r < all.rows.size(); ++r) {
            const auto row = rowOf(all, r);
            // The exact figures are checked only once today has reached begin. Before that, the
            // reversal dated today falls before the range and moves into the opening.
            if (row.value(QStringLiteral("IDX")).toInt64() != g1 || QDate::currentDate() < begin) continue;
            // Opening 10 (50); in 5 (40) + transfer 2 (12); out: sale 3 and its reversal -3, transfer 2, assembly 2.
            QCOMPARE(row.value(QStringLiteral("BeginNum")).toDouble(), 10.0);
            QCOMPARE(row.value(QStringLiteral("BeginAmount")).toDouble(), 50.0);
            // In 5 + 2 = 7, worth 40 + 12 = 52.
            QCOMPARE(row.value(QStringLiteral("InNum")).toDouble(), 7.0);
            QCOMPARE(row.value(QStringLiteral("InAmount")).toDouble(), 52.0);
            // Out 3 - 3 + 2 + 2 = 4, worth 4 × 6 = 24.
            QCOMPARE(row.value(QStringLiteral("OutNum")).toDouble(), 4.0);
            QCOMPARE(row.value(QStringLiteral("OutAmount")).toDouble(), 24.0);
            // 10 + 7 - 4 = 13, and 50 + 52 - 24 = 78.
            QCOMPARE(row.value(QStringLiteral("EndNum")).toDouble(), 13.0);
            QCOMPARE(row.value(QStringLiteral("EndAmount")).toDouble(), 78.0);
        }
        // A range after every bill: all opening, nothing moves.
        const DataPacket later = group(c, 2, w1, top, end.addDays(1), end.addDays(3));
        for (size_t r = 0; r < later.rows.size(); ++r) {
            const auto row = rowOf(later, r);
            // After the last bill, in and out are both zero, so the opening already equals the
            // ledger.
            QCOMPARE(row.value(QStringLiteral("InNum")).toDouble() + row.value(QStringLiteral("OutNum")).toDouble(), 0.0);
            QVERIFY(near(row.value(QStringLiteral("BeginNum")).toDouble(), stock(row.value(QStringLiteral("IDX")).toInt64(), w1)));
        }
    }

    // Categories: the top category's rows are its two sub-categories; the first one's rows are its own
    // goods (filed directly in it) and its sub-category. Each level adds up to the goods level.
    void categoryLevel() {
        Client c(server.port());
        c.bind();
        bool balanced = true;
        // Keyed by row IDX, holding each row's closing quantity. As a side effect, balanced stays
        // true only while every row keeps opening + in - out = closing.
        auto rowsById = [&](int64_t key) {
            QHash<int64_t, double> out;
            const DataPacket p = group(c, 1, 0, key, begin, end);
            for (size_t r = 0; r < p.rows.size(); ++r) {
                const auto row = rowOf(p, r);
                out.insert(row.value(QStringLiteral("IDX")).toInt64(), row.value(QStringLiteral("EndNum")).toDouble());
                balanced = balanced && near(row.value(QStringLiteral("BeginNum")).toDouble() + row.value(QStringLiteral("InNum")).toDouble() -
                                                row.value(QStringLiteral("OutNum")).toDouble(),
                                            row.value(QStringLiteral("EndNum")).toDouble());
            }
            return out;
        };
        const auto topRows = rowsById(top);
        // catA1 does not appear at the top: its goods roll up into catA's row.
        QCOMPARE(QSet<int64_t>(topRows.keyBegin(), topRows.keyEnd()), (QSet<int64_t>{catA, catB}));
        // catA's closing is g1 (through catA1) plus g2.
        QVERIFY(near(topRows.value(catA), stock(g1, 0) + stock(g2, 0)));
        QVERIFY(near(topRows.value(catB), stock(g3, 0)));
        const auto aRows = rowsById(catA);
        // At catA the row keyed catA holds the goods filed directly in it (g2), beside catA1's
        // row.
        QCOMPARE(QSet<int64_t>(aRows.keyBegin(), aRows.keyEnd()), (QSet<int64_t>{catA, catA1}));
        QVERIFY(near(aRows.value(catA), stock(g2, 0)));
        QVERIFY(near(aRows.value(catA1), stock(g1, 0)));
        QVERIFY(balanced);
        bool ok = true;
        // A category key that does not exist makes the server report failure.
        group(c, 1, 0, 999999, begin, end, &ok);
        QVERIFY(!ok);
    }

    // One goods' moves: the opening row, then each move with its running quantity; the reversed sale
    // and its reversing bill are marked.
    void movementLevel() {
        Client c(server.port());
        c.bind();
        // All warehouses, the moves of g1 only.
        const DataPacket p = group(c, 3, 0, g1, begin, end);
        QVERIFY(p.rows.size() >= 2);
        double running = 0;
        QSet<int> marks;
        for (size_t r = 0; r < p.rows.size(); ++r) {
            const auto row = rowOf(p, r);
            // ListIndex numbers the rows from 0 in order, with row 0 being the opening.
            QCOMPARE(row.value(QStringLiteral("ListIndex")).toInt(), int(r));
            if (r == 0) {
                // Row 0 carries the opening of 10 from the d0 purchase.
                QCOMPARE(row.value(QStringLiteral("BalanceNum")).toDouble(), 10.0);
                running = 10;
                continue;
            }
            // Each move row's BalanceNum is the previous balance plus in minus out.
            running += row.value(QStringLiteral("InNum")).toDouble() - row.value(QStringLiteral("OutNum")).toDouble();
            QVERIFY(near(row.value(QStringLiteral("BalanceNum")).toDouble(), running));
            QVERIFY(row.value(QStringLiteral("IDX")).toInt() > 0 && row.value(QStringLiteral("BillTypeIDX")).toInt() > 0);
            // Collected from every move row and checked as a set, since the order of the moves is
            // not asserted.
            marks.insert(row.value(QStringLiteral("ishongchong")).toInt());
        }
        // The final balance matches the goods level's closing of 13, worth 78.
        QCOMPARE(running, 13.0);
        QCOMPARE(rowOf(p, p.rows.size() - 1).value(QStringLiteral("NowAmount")).toDouble(), 78.0);
        // Values 0, 1 and 2 all appear once the sale and its reversal lie inside the range.
        if (QDate::currentDate() >= begin) QCOMPARE(marks, (QSet<int>{0, 1, 2}));
        // One warehouse: the second one holds only the transferred 2.
        const DataPacket second = group(c, 3, w2, g1, begin, end);
        // w2 received no g1 except the transfer, so its last balance is 2.
        QCOMPARE(rowOf(second, second.rows.size() - 1).value(QStringLiteral("BalanceNum")).toDouble(), 2.0);
        bool ok = true;
        // Goods key 0 is refused, in the same way the windows refuse to run the goods level
        // without goods.
        group(c, 3, 0, 0, begin, end, &ok);
        QVERIFY(!ok);
    }

    // With a snapshot of a closed month before the range, the opening starts from it: ledger rows of
    // that month and before are not read again.
    void monthSnapshot() {
        Client c(server.port());
        c.bind();
        // Year and month as one number, for example 202X01 for a January d0.
        const int ym = d0.year() * 100 + d0.month();
        // Marks d0's month as closed, from its first day to its last.
        f->exec(
            QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE) VALUES (%1, '%2', '%3')")
                .arg(ym)
                .arg(QDate(d0.year(), d0.month(), 1).toString(Qt::ISODate), QDate(d0.year(), d0.month(), 1).addMonths(1).addDays(-1).toString(Qt::ISODate)));
        // A snapshot of 100 at 4 (400) for g1 in w1. It differs from the ledger's 10 (50), so the
        // result shows which source was read.
        f->exec(QStringLiteral("INSERT INTO StorMonth (YEARMONTH, GoodID, StmID, Number, CostPrice, Amount) VALUES (%1, %2, %3, 100, 4, 400)")
                    .arg(ym)
                    .arg(g1)
                    .arg(w1));
        // catA1 holds only g1, so exactly one row comes back.
        const DataPacket p = group(c, 2, w1, catA1, begin, end);
        QCOMPARE(p.rows.size(), size_t(1));
        QCOMPARE(rowOf(p, 0).value(QStringLiteral("BeginNum")).toDouble(), 100.0);
        QCOMPARE(rowOf(p, 0).value(QStringLiteral("BeginAmount")).toDouble(), 400.0);
        // The movement level starts from the same snapshot.
        QCOMPARE(rowOf(group(c, 3, w1, g1, begin, end), 0).value(QStringLiteral("BalanceNum")).toDouble(), 100.0);
        // Both rows are removed so that later slots read the ledger again, as the check on the
        // next line confirms with 10.
        f->exec(QStringLiteral("DELETE FROM StorMonth WHERE YEARMONTH = %1").arg(ym));
        f->exec(QStringLiteral("DELETE FROM MonthClose WHERE YEARMONTH = %1").arg(ym));
        QCOMPARE(rowOf(group(c, 2, w1, catA1, begin, end), 0).value(QStringLiteral("BeginNum")).toDouble(), 10.0);
    }

    // The stock summary equals BEIM_STOINFOR; the search is a field and a bound text; a category
    // narrows it; the stock by warehouse has a row per warehouse.
    void summaryAndWarehouses() {
        Client c(server.port());
        c.bind();
        // The first character of search picks the field, judging by the fixture: 0 is the code, 1
        // the name, 2 the pinyin. code narrows the result to a category code.
        auto select = [&](const QString& search, const QString& code) {
            const VariantList r = twoDatesCall(c.main, "QQURYGetStorgeSelect", 1, Variant(QDateTime::currentDateTime()), Variant(QDateTime::currentDateTime()),
                                               Variant(search), Variant(code));
            return r[4].packet() ? *r[4].packet() : DataPacket();
        };
        const DataPacket p = select(QStringLiteral("0STQ"), QString());
        // The codes STQ1 to STQ3 match the three fixture goods.
        QCOMPARE(p.rows.size(), size_t(3));
        for (size_t r = 0; r < p.rows.size(); ++r) {
            const auto row = rowOf(p, r);
            const int64_t goods = row.value(QStringLiteral("GoodIDX")).toInt64();
            QVERIFY(near(row.value(QStringLiteral("Number")).toDouble(), stock(goods, 0)));
            // Stock value rounded to two places, the same rounding the summary's Amount is
            // compared against exactly.
            const double value = f->num(QStringLiteral("SELECT round(total(STORAGENUMBER * COSTPRICE), 2) FROM BEIM_STOINFOR WHERE GOODSIDX = %1").arg(goods));
            QCOMPARE(row.value(QStringLiteral("Amount")).toDouble(), value);
        }
        // The in/out query's closing amount over all warehouses is the same stock value.
        const DataPacket g = group(c, 2, 0, top, begin, end);
        for (size_t r = 0; r < g.rows.size(); ++r) {
            const auto row = rowOf(g, r);
            QVERIFY(near(row.value(QStringLiteral("EndAmount")).toDouble(),
                         f->num(QStringLiteral("SELECT round(total(STORAGENUMBER * COSTPRICE), 2) FROM BEIM_STOINFOR WHERE GOODSIDX = %1")
                                    .arg(row.value(QStringLiteral("IDX")).toInt64()))));
        }
        // Within category 901 the name search matches g1 and g3, whose names share that prefix.
        QCOMPARE(select(QStringLiteral("1零件"), QStringLiteral("901")).rows.size(), size_t(2));
        // 901002 is catB, which holds only g3.
        QCOMPARE(select(QStringLiteral("0STQ"), QStringLiteral("901002")).rows.size(), size_t(1));
        QCOMPARE(select(QStringLiteral("2pySTQ2"), QString()).rows.size(), size_t(1));
        // Quotes and wildcards are only ever searched for.
        QCOMPARE(select(QStringLiteral("0STQ' OR '1'='1"), QString()).rows.size(), size_t(0));
        // No code contains a literal percent sign, so the wildcard matches nothing.
        QCOMPARE(select(QStringLiteral("0%"), QStringLiteral("901")).rows.size(), size_t(0));

        const VariantList r = call(
            c.main, "QTwoDataByTwoInt",
            {Variant(int32_t(1)), Variant(int32_t(1)), Variant(QStringLiteral("0STQ1")), Variant(QString()), Variant("QQURYGetStoInforX"), Variant(false)});
        QVERIFY(r[5].toBool());
        const DataPacket x = *r[2].packet();
        // g1 lies in w1 and, through the transfer, in w2: one row each.
        QCOMPARE(x.rows.size(), size_t(2));
        for (size_t i = 0; i < x.rows.size(); ++i) {
            const auto row = rowOf(x, i);
            QVERIFY(near(row.value(QStringLiteral("Number")).toDouble(), stock(g1, row.value(QStringLiteral("STORAGEIDX")).toInt64())));
        }
    }

    // A user without price visibility gets no prices or amounts from any of the three.
    void priceVisibility() {
        // LOOKPRICE 0 marks this user as not seeing prices. LOOKOTHERBILL 1 is set as well.
        const int64_t user =
            f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL) VALUES ('np', '无价', '', 1, 0, 0, 1)"));
        Client c(server.port());
        // Binding as the new user makes the server apply that user's rights to the following
        // calls.
        c.bind(int(user));
        const VariantList r =
            call(c.query, "QueryStorageGroup",
                 {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(user)), Variant(QDateTime(begin, QTime(0, 0))), Variant(QDateTime(end, QTime(0, 0))),
                  Variant(int32_t(0)), Variant(int32_t(g1)), Variant(int32_t(3)), Variant(), Variant(false)});
        QVERIFY(r[9].toBool());
        const DataPacket p = *r[8].packet();
        for (size_t i = 0; i < p.rows.size(); ++i) {
            const auto row = rowOf(p, i);
            // Price and amount fields are null rather than zero, while the quantities stay.
            QVERIFY(row.value(QStringLiteral("NowAmount")).isNull() && row.value(QStringLiteral("InAmount")).isNull() &&
                    row.value(QStringLiteral("NowPrice")).isNull());
            QVERIFY(!row.value(QStringLiteral("BalanceNum")).isNull());
        }
        const VariantList s = call(
            c.main, "QTwoDataByTwoInt",
            {Variant(int32_t(1)), Variant(int32_t(user)), Variant(QStringLiteral("0STQ1")), Variant(QString()), Variant("QQURYGetStoInforX"), Variant(false)});
        const auto row = rowOf(*s[2].packet(), 0);
        // The stock by warehouse hides Amount and MovePrice for the same user.
        QVERIFY(row.value(QStringLiteral("Amount")).isNull() && row.value(QStringLiteral("MovePrice")).isNull());
    }

    // The print header of the two stock lists.
    void printHeader() {
        Client c(server.port());
        c.bind();
        const VariantList r =
            call(c.main, "GetDataBySqlStr",
                 {Variant(QStringLiteral("  DEIM_STM")), Variant(QStringLiteral(" distinct begindate = '2026-03-01', enddate = '2026-03-02'")),
                  Variant(QString()), Variant(QString()), Variant(int32_t(1)), Variant(int32_t(-1)), Variant(), Variant(), Variant(false)});
        QVERIFY2(r[8].toBool(), qPrintable(r[6].toString()));
        const DataPacket p = *r[6].packet();
        // distinct over constant expressions gives one row however many warehouses exist, and the
        // aliased values come back as given.
        QCOMPARE(p.rows.size(), size_t(1));
        QCOMPARE(rowOf(p, 0).value(QStringLiteral("begindate")).toString(), QStringLiteral("2026-03-01"));
    }
};

// Runs the tests with a QCoreApplication only, as no window is created here.
QTEST_GUILESS_MAIN(StockServerTest)
#include "tst_stock_server.moc"
