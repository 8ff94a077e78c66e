// The goods record and the paged goods search on a real AppServer: what the server refuses even when
// a client skips its own checks, paging over a fixture of 1,000 goods, search texts that carry SQL
// characters, cost columns left out without the cost-price visibility, the partner's last prices, the
// goods delete with its reference checks, units and the default cost method.
#include "GoodsFilter.h"
#include "LiveAppServer.h"
#include "ServerSession.h"

#include <QTest>

#include <functional>
#include <random>

using namespace belq;
using namespace belq::test;

namespace {

// Drives the goods services of a running AppServer through a bound client and checks what ends up
// in the tables. select sends the paged search and unpacks its reply slots into a Page. inserts
// and oneRow build delta packets, which updateGoods or the direct calls submit, and execFixture
// and queryScalar seed and read the tables around each call. The test class shares one server, one
// admin client and the unit and category keys that initTestCase seeds. Qt Test runs the slots in
// declaration order, and later slots rely on it: the partner bills, user 7 and goods N1 are
// reused, and goods IDX 14 is gone after the delete test. kDb is the name sent as the second
// argument of every search.
const QString kDb = QStringLiteral("Quorvel_demo");

// One search reply unpacked: when ok is false, rows stay empty and error holds the server's text;
// key is what the next call sends back to continue.
struct Page {
    bool ok = false;
    QString key;
    // total counts every matching goods, not just this page's rows, and quantity sums their stock:
    // 900 goods with 2 each in warehouse 1 give 1800 in the paging test.
    int total = 0;
    double quantity = 0;
    DataPacket rows;
    QString error;
    // One string per row, in row order; a field the packet lacks yields empty strings rather than
    // a failure, so a missing column shows up as a compare mismatch.
    QStringList column(const char* name) const {
        QStringList out;
        const int f = rows.fieldIndex(QLatin1String(name));
        for (const VariantList& r : rows.rows) out << (f >= 0 ? r[size_t(f)].toString() : QString());
        return out;
    }
    // Looks up one cell by column name; an absent column gives an empty Variant instead of an
    // index error, while row must lie within the page.
    Variant cell(int row, const char* name) const {
        const int f = rows.fieldIndex(QLatin1String(name));
        return f >= 0 ? rows.rows.at(size_t(row))[size_t(f)] : Variant();
    }
};

// Calls QuerySelectGood with fourteen arguments whose slots 7 to 11 come back as outputs, read by
// position: 7 the next key, 8 the packet or error text, 9 ok, 10 total, 11 quantity. Mode 1 is the
// picker, with partnerOrKind a partner or -1 and stm a warehouse; mode 2 is the list, with
// partnerOrKind a kind. user must match the client's bound user.
Page select(Client& c, int mode, int partnerOrKind, int stm, const QString& cond, const QString& key, int pageSize, bool flag = false, int user = 1) {
    const VariantList r =
        call(c.query, "QuerySelectGood",
             {Variant(int32_t(mode)), Variant(kDb), Variant(int32_t(user)), Variant(true), Variant(int32_t(partnerOrKind)), Variant(int32_t(stm)),
              Variant(cond), Variant(key), Variant(), Variant(false), Variant(int32_t(0)), Variant(0.0), Variant(int32_t(pageSize)), Variant(flag)});
    Page p;
    p.ok = r[9].toBool();
    p.key = r[7].toString();
    p.total = r[10].toInt();
    p.quantity = r[11].toDouble();
    // A reply with ok false, or without a packet in slot 8, keeps rows empty and takes slot 8 as
    // the error text instead.
    if (p.ok && r[8].packet())
        p.rows = *r[8].packet();
    else
        p.error = r[8].toString();
    return p;
}

// WideString fields get size 100 and every other type size 0; the last member is always false
// here.
FieldDef fd(const char* name, FieldType t = FieldType::Integer) { return FieldDef{QLatin1String(name), t, t == FieldType::WideString ? 100 : 0, false}; }

// A delta of inserted rows: fields and one value list per row.
Variant inserts(QVector<FieldDef> fields, std::vector<VariantList> rows) {
    DeltaPacket d;
    d.fields = std::move(fields);
    // Each row becomes an Insert with no original values and no changed flags.
    for (VariantList& r : rows) d.rows.push_back(DeltaRow{ChangeKind::Insert, {}, std::move(r), {}});
    return Variant(std::move(d));
}
// Wraps a single row of any change kind. For Modify it flags field i as changed when original and
// current differ: original {n1, "N1"} and current {n1, "N1X"} give {false, true}. Delete rows
// carry their key in original and an empty current, and Modify needs original at least as long as
// current.
Variant oneRow(ChangeKind kind, QVector<FieldDef> fields, VariantList original, VariantList current) {
    DeltaPacket d;
    d.fields = std::move(fields);
    std::vector<bool> changed;
    if (kind == ChangeKind::Modify)
        for (size_t i = 0; i < current.size(); ++i) changed.push_back(original[i] != current[i]);
    d.rows.push_back(DeltaRow{kind, std::move(original), std::move(current), std::move(changed)});
    return Variant(std::move(d));
}

// A goods save reply: the ok flag and the server's error text.
struct Save {
    bool ok;
    QString error;
};
// Submits the goods, unit and limit deltas together in one UTwoDeltaData call under
// UBSCEUpdateGoods. idx is the goods being edited, or 0 for a new one, and any of the three deltas
// may be an empty Variant. ok comes back in slot 5 and the error text in slot 6.
Save updateGoods(Client& c, int idx, const Variant& goods, const Variant& units, const Variant& stock) {
    const VariantList r = call(c.main, "UTwoDeltaData",
                               {Variant(int32_t(idx)), Variant(int32_t(1)), Variant("1"), goods, units, Variant(false), stock, Variant("UBSCEUpdateGoods")});
    return {r[5].toBool(), r[6].toString()};
}

// Column layouts the goods save receives, in this value order; goodsRow and baseUnit build rows
// that match kGoodsFields and kUnitFields.
const QVector<FieldDef> kGoodsFields{fd("GOODCODE", FieldType::WideString), fd("GOODNAME", FieldType::WideString), fd("SORTIDX"), fd("COSTCHECKIDX"),
                                     fd("TIAOMA", FieldType::WideString)};
const QVector<FieldDef> kUnitFields{fd("UNITIDX"), fd("BASICUNIT", FieldType::Boolean), fd("UNITRATE", FieldType::Float)};
// Limit rows: warehouse, upper limit, lower limit and stock number; the save test shows that the
// number sent is not the one stored.
const QVector<FieldDef> kStockFields{fd("STMIDX"), fd("STOUP", FieldType::Float), fd("STODOWN", FieldType::Float), fd("STORAGENUMBER", FieldType::Float)};

}  // namespace

class GoodsServerTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    // The admin session, bound once in initTestCase; other users get a Client of their own, bound
    // to their IDX.
    std::unique_ptr<Client> c;
    // Set by initTestCase to the seeded unit keys 1 to 3 and category 2 (001001); goodsRow files
    // every new goods under sort.
    int unitA = 0, unitB = 0, unitC = 0, sort = 0;

    // One-row goods insert named with a prefix plus the code. An empty barcode is sent as null,
    // and cost defaults to 10002, the value the fixture goods carry.
    Variant goodsRow(const QString& code, const QString& barcode = QString(), int cost = 10002) {
        return inserts(kGoodsFields, {{Variant(code), Variant(QStringLiteral("货品") + code), Variant(int32_t(sort)), Variant(int32_t(cost)),
                                       barcode.isEmpty() ? Variant() : Variant(barcode)}});
    }
    // A single base unit at rate 1; passing 0 means unitA.
    Variant baseUnit(int unit = 0) { return inserts(kUnitFields, {{Variant(int32_t(unit ? unit : unitA)), Variant(true), Variant(1.0)}}); }
    // Formats the code straight into the query text, so it suits only the plain codes used here.
    int goodsIdx(const QString& code) { return queryScalar(*c, QStringLiteral("select IDX from BEIM_GOODS where GOODCODE = '%1'").arg(code)).toInt(); }

private slots:
    // Empties the tables and seeds fixed keys so the tests can name goods by IDX: goods i gets IDX
    // 10 + i, so G0001 is 11 and G0010 is 20.
    void initTestCase() {
        // Every later slot needs the server and the bound client; a failed start aborts the run
        // with the server's message.
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        c = std::make_unique<Client>(server.port());
        c->bind();
        // Fixture: warehouses 1 and 2, three units, category tree 001 > 001001, 1,000 goods G0000..G0999
        // in 001001 (every tenth stopped), stock 2 in warehouse 1 and 3 in warehouse 2 for each goods.
        QVERIFY(execFixture(*c, QString::fromLatin1(kDeleteDemoBillsSql)));  // they name the demo's goods and warehouses
        QVERIFY(execFixture(*c, QStringLiteral("delete from BEIM_STOINFOR; delete from BEIM_GOODSUB; delete from BEIM_GOODS; delete from BEIM_GOODSORT; "
                                               "delete from DEIM_STM; delete from BEIM_UNIT")));
        // Fixed keys 1 and 2 are the warehouses that the stock and limit rows name.
        QVERIFY(execFixture(*c, QStringLiteral("insert into DEIM_STM (IDX, STMCOD, STMNAM) values (1, '01', '一号库'), (2, '02', '二号库')")));
        QVERIFY(execFixture(*c, QStringLiteral("insert into BEIM_UNIT (IDX, UNIT) values (1, '个'), (2, '箱'), (3, '包')")));
        // These match the literal IDX values just inserted.
        unitA = 1, unitB = 2, unitC = 3;
        QVERIFY(execFixture(
            *c, QStringLiteral("insert into BEIM_GOODSORT (IDX, PareantIDX, SortCode, SortName) values (1, 0, '001', '食品'), (2, 1, '001001', '饼干'), "
                               "(3, 0, '002', '饮料')")));
        sort = 2;
        QString values, units, stock;
        // Builds three multi-row value lists, where only the first tuple gets no leading comma.
        // For i = 7 the goods tuple reads (17, 'G0007', '饼干7', 0, 2, 10002, 1.5, 7): in use,
        // category 2, LingShouJia 1.5 and CaiGouJia 7.
        for (int i = 0; i < 1000; ++i) {
            // Zero-padded to four digits, so string order equals numeric order: 7 gives G0007.
            const QString code = QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0'));
            values +=
                QStringLiteral("%1(%2, '%3', '饼干%4', %5, 2, 10002, 1.5, %6)").arg(i ? "," : "").arg(10 + i).arg(code).arg(i).arg(i % 10 == 0 ? 1 : 0).arg(i);
            // One base unit per goods: unit 1 at rate 1.
            units += QStringLiteral("%1(%2, 1, 1, 1)").arg(i ? "," : "").arg(10 + i);
            // %2 fills both tuples: warehouse 1 holds 2 and warehouse 2 holds 3, each at cost
            // price 4, so every goods holds 5 in all.
            stock += QStringLiteral("%1(%2, 1, 2, 4), (%2, 2, 3, 4)").arg(i ? "," : "").arg(10 + i);
        }
        QVERIFY(execFixture(
            *c, QStringLiteral("insert into BEIM_GOODS (IDX, GOODCODE, GOODNAME, STOPUSE, SORTIDX, COSTCHECKIDX, LingShouJia, CaiGouJia) values ") + values));
        QVERIFY(execFixture(*c, QStringLiteral("insert into BEIM_GOODSUB (MAINTABLEIDX, UNITIDX, BASICUNIT, UNITRATE) values ") + units));
        QVERIFY(execFixture(*c, QStringLiteral("insert into BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE) values ") + stock));
    }

    void pagingWalksEveryGoodsOnce() {
        // The picker's pages of 50 over the 900 goods in use, then the list's kind 0 with every goods.
        QStringList seen;
        // Category 001 takes in its child 001001, where all the goods sit; warehouse 1 decides
        // which stock fills StmStorageNum and quantity.
        Page p = select(*c, 1, -1, 1, goodsfilter::bySortCode(QStringLiteral("001")), QString(), 50);
        QVERIFY2(p.ok, qPrintable(p.error));
        QCOMPARE(p.total, 900);
        QCOMPARE(p.quantity, 900 * 2.0);  // stock of warehouse 1
        QCOMPARE(p.rows.rows.size(), size_t(50));
        // StmStorageNum is the chosen warehouse's 2, while FACTSTORAGE is 2 + 3 over both
        // warehouses.
        QCOMPARE(p.cell(0, "StmStorageNum").toDouble(), 2.0);
        QCOMPARE(p.cell(0, "FACTSTORAGE").toDouble(), 5.0);
        seen += p.column("GOODCODE");
        // Follows the key from page to page; an empty page fails the QVERIFY below and ends the
        // loop, which would otherwise never reach 900.
        while (seen.size() < 900) {
            const QString key = p.key;
            QVERIFY(!key.isEmpty());
            p = select(*c, 1, -1, 1, goodsfilter::bySortCode(QStringLiteral("001")), key, 50);
            QVERIFY2(p.ok && !p.rows.rows.empty(), qPrintable(p.error));
            seen += p.column("GOODCODE");
        }
        QCOMPARE(seen.size(), 900);
        // No goods shows up on two pages.
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 900);
        QVERIFY(!seen.contains(QStringLiteral("G0010")));  // stopped
        QStringList sorted = seen;
        sorted.sort();
        // The pages follow GOODCODE order, each continuing where the previous key left off.
        QCOMPARE(seen, sorted);
        // After the last page: nothing more.
        QCOMPARE(select(*c, 1, -1, 1, goodsfilter::bySortCode(QStringLiteral("001")), p.key, 50).rows.rows.size(), size_t(0));

        // Page size 0 after the first page sends all the rest; kind 0 lists stopped goods too; kind 4 only them.
        Page first = select(*c, 2, 0, 0, QString(), QString(), 50);
        // 1000 goods at 5 each give 5000.
        QCOMPARE(first.total, 1000);
        QCOMPARE(first.quantity, 5000.0);
        // 1000 minus the 50 already sent leaves 950.
        Page rest = select(*c, 2, 0, 0, QString(), first.key, 0);
        QCOMPARE(rest.rows.rows.size(), size_t(950));
        Page stopped = select(*c, 2, 4, 0, QString(), QString(), 50);
        // Kind 4 counts only the 100 stopped goods.
        QCOMPARE(stopped.total, 100);
        // A category without goods, and a key that is not the server's.
        QCOMPARE(select(*c, 1, -1, -1, goodsfilter::bySortCode(QStringLiteral("002")), QString(), 50).total, 0);
        // A key carrying SQL text is refused outright rather than matching anything.
        QVERIFY(!select(*c, 1, -1, -1, QString(), QStringLiteral("' or 1=1 --"), 50).ok);
    }

    void searchTextIsOnlySearchedFor() {
        // The SQL literal 'a''b%c' stores a'b%c on G0005 (IDX 15), and G0006 gets axb, which a '_'
        // taken as a wildcard would match.
        QVERIFY(
            execFixture(*c, QStringLiteral("update BEIM_GOODS set GOODSPEC = 'a''b%c' where IDX = 15; update BEIM_GOODS set GOODSPEC = 'axb' where IDX = 16")));
        struct Case {
            const char* field;
            QString text;
            int hits;
        };
        // The expected counts take in G0990 and 饼干120, which are both stopped.
        const Case cases[] = {
            {"GOODSPEC", QStringLiteral("'b%"), 1},                                                    // the quote and the percent sign are data
            {"GOODSPEC", QStringLiteral("a_b"), 0},                                                    // '_' is no wildcard either
            {"GOODSPEC", QStringLiteral("' OR 1=1 --"), 0}, {"GOODCODE", QStringLiteral("g099"), 10},  // G0990..G0999, without regard to case
            {"GOODNAME", QStringLiteral("饼干12"), 11},                                                // 12, 120..129
        };
        for (const Case& k : cases) {
            // Each text goes through goodsfilter::byText, with the flag set.
            const Page p = select(*c, 2, 2, 0, goodsfilter::byText(QLatin1String(k.field), k.text), QString(), 50, true);
            QVERIFY2(p.ok, qPrintable(p.error));
            QVERIFY2(p.total == k.hits, qPrintable(QStringLiteral("%1 %2: %3").arg(QLatin1String(k.field), k.text).arg(p.total)));
        }
        // A search that fits one page counts itself: G0991..G0999 in use (G0990 is stopped), stock 2 + 3
        // each, 2 of it in warehouse 1.
        QCOMPARE(select(*c, 2, 2, 0, goodsfilter::byText(QStringLiteral("GOODCODE"), QStringLiteral("G099")), QString(), 50).quantity, 45.0);
        // Mode 1 with warehouse 1 counts only that warehouse: 9 × 2 = 18.
        QCOMPARE(select(*c, 1, -1, 1, goodsfilter::byText(QStringLiteral("GOODCODE"), QStringLiteral("G099")), QString(), 50).quantity, 18.0);
        // Only the fields of the list, and never a raw condition.
        QVERIFY(!select(*c, 2, 2, 0, QStringLiteral("STOPUSE:1"), QString(), 50).ok);
        QVERIFY(!select(*c, 2, 2, 0, QStringLiteral(" AND A.GoodCode LIKE '%1%' "), QString(), 50).ok);
        QVERIFY(!select(*c, 2, 1, 0, QStringLiteral("SORT:001' or '1"), QString(), 50).ok);
        // None of the texts above changed the table: it still holds the 1000 fixture goods.
        QCOMPARE(queryScalar(*c, QStringLiteral("select count(*) from BEIM_GOODS")).toInt(), 1000);
    }

    void costColumnsNeedTheVisibility() {
        // User 7 has LOOKPRICE 0 and LOOKGoods 1, so it sees every goods but no cost price; the
        // delete test reuses this user as its clerk.
        QVERIFY(execFixture(*c, QStringLiteral("insert into STM_USR (IDX, USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKGoods) values "
                                               "(7, 'np', '无价', '', 0, 0, 0, 0, 1)")));
        Client other(server.port());
        other.bind(7);
        // In both modes the blind page still has its 5 rows, only without the MOVEPRICE column.
        for (int mode : {1, 2}) {
            const Page seeing = select(*c, mode, mode == 1 ? -1 : 0, 0, QString(), QString(), 5);
            const Page blind = select(other, mode, mode == 1 ? -1 : 0, 0, QString(), QString(), 5, false, 7);
            QVERIFY2(seeing.ok && blind.ok, qPrintable(seeing.error + blind.error));
            QVERIFY(seeing.rows.fieldIndex(QStringLiteral("MOVEPRICE")) >= 0);
            QCOMPARE(blind.rows.fieldIndex(QStringLiteral("MOVEPRICE")), -1);
            QCOMPARE(blind.rows.rows.size(), size_t(5));
        }
        // MOVEPRICE shows the fixture's cost price of 4.
        QCOMPARE(select(*c, 1, -1, 0, QString(), QString(), 1).cell(0, "MOVEPRICE").toDouble(), 4.0);
        // Another user's identity is refused.
        QVERIFY(!select(other, 1, -1, 0, QString(), QString(), 5, false, 1).ok);
    }

    // Without the "all goods" flag a user finds only the goods granted to him, in both modes.
    void grantedGoodsOnly() {
        // User 8 has LOOKPRICE 1 but LOOKGoods 0, so only its STM_USRGOODS rows decide what it
        // finds.
        QVERIFY(execFixture(*c, QStringLiteral("insert into STM_USR (IDX, USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKGoods) values "
                                               "(8, 'gr', '授权', '', 0, 0, 1, 0, 0)")));
        // Grants the first two in-use goods by code, G0001 and G0002, because G0000 is stopped.
        QVERIFY(execFixture(
            *c, QStringLiteral("insert into STM_USRGOODS (USERIDX, GOODSIDX) select top 2 8, IDX from BEIM_GOODS where STOPUSE = 0 order by GOODCODE")));
        Client granted(server.port());
        granted.bind(8);
        for (int mode : {1, 2}) {
            // total counts only the granted goods as well, not just the rows returned.
            const Page p = select(granted, mode, mode == 1 ? -1 : 0, 0, QString(), QString(), 50, false, 8);
            QVERIFY2(p.ok, qPrintable(p.error));
            QCOMPARE(p.rows.rows.size(), size_t(2));
            QCOMPARE(p.total, 2);
        }
        // The report pickers' goods lists follow the same grants, whatever user the call names.
        auto lookup = [](Client& who, const char* command, int user) {
            // Runs a named query through QDataByInt with the user in slot 1 and returns the row
            // count of the packet in slot 2, or 0 when there is no packet.
            const VariantList r = call(who.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(user)), Variant(), Variant(command), Variant(false)});
            return r[2].packet() ? r[2].packet()->rows.size() : size_t(0);
        };
        // Taken from the live table rather than assumed to be 1000.
        const size_t all = size_t(queryScalar(*c, QStringLiteral("select count(*) from BEIM_GOODS")).toInt());
        QCOMPARE(lookup(*c, "QBSCEGetBscGoodLookUp", 0), all);
        QCOMPARE(lookup(granted, "QBSCEGetGoodsByUsrId", 8), size_t(2));
        // Naming user 1 from user 8's session still yields user 8's two goods: the grants follow
        // the session.
        QCOMPARE(lookup(granted, "QBSCEGetGoodsByUsrId", 1), size_t(2));
        QCOMPARE(lookup(granted, "QBSCEGetBscGoodLookUp", 0), size_t(2));
        // Once the grants are removed, user 8 finds nothing at all rather than every goods.
        QVERIFY(execFixture(*c, QStringLiteral("delete from STM_USRGOODS where USERIDX = 8")));
        QCOMPARE(select(granted, 2, 0, 0, QString(), QString(), 50, false, 8).rows.rows.size(), size_t(0));
    }

    void lastPricesOfThePartner() {
        // Partner 5 bought G0001 twice (the later one counts), partner 6 once; a void bill does not count.
        // Only these bills: the demo's own posted purchase and sale go first.
        QVERIFY(execFixture(
            *c, QStringLiteral("delete from DEIM_SALEBILLSUB; delete from DEIM_SALEBILLMTB; delete from DEIM_STOCKSUB; delete from DEIM_STOCKMTB")));
        // G0001 is IDX 11. Partner 5's sales are 7 at AGIO 1 in January, 8 at 0.9 in February and
        // 99 in April on void bill 904, so 8 and 0.9 win; partner 6's single bill gives 9. These
        // bills stay behind and are the sales lines that the save and delete tests rely on.
        QVERIFY(execFixture(
            *c,
            QStringLiteral("insert into DEIM_SALEBILLMTB (IDX, BILLDATE, TRADEUNITIDX, ISCANCLE) values (901, '2026-01-01', 5, 0), (902, '2026-02-01', 5, 0), "
                           "(903, '2026-03-01', 6, 0), (904, '2026-04-01', 5, 1); "
                           "insert into DEIM_SALEBILLSUB (MAINTABLEIDX, GoodID, UNITPRICE, AGIO) values (901, 11, 7, 1), (902, 11, 8, 0.9), (903, 11, 9, 1), "
                           "(904, 11, 99, 1); "
                           "insert into DEIM_STOCKMTB (IDX, BILLDATE, PROVIDERIDX, ISCANCLE) values (901, '2026-01-01', 5, 0); "
                           "insert into DEIM_STOCKSUB (MAINTABLEIDX, GoodID, UNITPRICE, AGIO) values (901, 11, 3, 0.8)")));
        const QString g1 = goodsfilter::byText(QStringLiteral("GOODCODE"), QStringLiteral("G0001"));
        // Mode 1 with partner 5 and warehouse 1, filtered down to the one goods.
        Page p = select(*c, 1, 5, 1, g1, QString(), 50);
        QVERIFY(p.ok);
        QCOMPARE(p.rows.rows.size(), size_t(1));
        QCOMPARE(p.cell(0, "LASTSALEPRICE").toDouble(), 8.0);
        QCOMPARE(p.cell(0, "SALEAGIO").toDouble(), 0.9);
        QCOMPARE(p.cell(0, "LASTSTOCKPRICE").toDouble(), 3.0);
        QCOMPARE(p.cell(0, "STOCKAGIO").toDouble(), 0.8);
        // Partner 5 has no sales return, and the page reads 0.
        QCOMPARE(p.cell(0, "LASTRESALEPRICE").toDouble(), 0.0);
        // LASTSPRICE echoes the fixture's LingShouJia of 1.5, and UnitName is the name of base
        // unit 1.
        QCOMPARE(p.cell(0, "LASTSPRICE").toDouble(), 1.5);
        QCOMPARE(p.cell(0, "UnitName").toString(), QStringLiteral("个"));
        QCOMPARE(select(*c, 1, 6, 1, g1, QString(), 50).cell(0, "LASTSALEPRICE").toDouble(), 9.0);
        // Partner -1 has no bills, so the price is 0.
        QCOMPARE(select(*c, 1, -1, 1, g1, QString(), 50).cell(0, "LASTSALEPRICE").toDouble(), 0.0);
    }

    void lastPricesOfEveryKindAsTheLatestLine() {
        // Each price kind: the line of the goods in the partner's latest bill that stands, by bill date,
        // then bill, then line: a void bill, a red-reversed one and its reversing bill do not count, an
        // unaudited one counts as any other.
        struct Kind {
            const char *head, *line, *partner, *price, *agio;
        };
        // One row per bill kind: the head and line tables, the head's partner column as each table
        // spells it, and the page's price and AGIO columns.
        const Kind kinds[] = {{"DEIM_STOCKMTB", "DEIM_STOCKSUB", "PROVIDERIDX", "LASTSTOCKPRICE", "STOCKAGIO"},
                              {"DEIM_RESTOCKMTB", "DEIM_RESTOCKSUB", "PROVIDERIDX", "LASTRESTOPRICE", "RESTOCKAGIO"},
                              {"DEIM_SALEBILLMTB", "DEIM_SALEBILLSUB", "TRADEUNITIDX", "LASTSALEPRICE", "SALEAGIO"},
                              {"DEIM_SALERECEDEMTB", "DEIM_SALERECEDESUB", "TRADEUNITIDX", "LASTRESALEPRICE", "RESALEAGIO"},
                              {"DEIM_STOCKORDERMTB", "DEIM_STOCKORDERSUB", "PRIVIDERIDX", "LASTSTOCKORPRRI", "STOCKORDERAGIO"},
                              {"DEIM_SALEORDERMTB", "DEIM_SALEORDERSUB", "TRADEUNITIDX", "LASTSALEORDPRI", "SALEORDERAGIO"}};
        // Bills of partners 5 and 6 on four days (many share a day), some void, unaudited or reversed;
        // one to four lines over the goods G0041..G0048 (a goods twice in a bill now and then), the
        // price of each line its own. Removed at the end: the goods delete below counts references.
        std::mt19937 rng(39);
        // The fixed seed makes the random fixture identical on every run. Bill keys from 1000 and
        // line keys from 5000 let the cleanup at the end remove everything this test adds, while
        // bills 901 to 904 stay.
        int billIdx = 1000, lineIdx = 5000;
        for (const Kind& k : kinds) {
            QString heads, lines;
            // 40 bills per kind, with keys running on across the kinds.
            for (int b = 0; b < 40; ++b, ++billIdx) {
                // Days 1 to 4 of one month, partner 5 or 6, void one time in six, AUDIT 0 or 1,
                // and one time in five a nonzero ishongchong, 1 or 2 by the parity of the key.
                heads += QStringLiteral("%1(%2, '2026-03-0%3', %4, %5, %6, %7)")
                             .arg(heads.isEmpty() ? "" : ",")
                             .arg(billIdx)
                             .arg(1 + rng() % 4)
                             .arg(5 + rng() % 2)
                             .arg(rng() % 6 == 0 ? 1 : 0)
                             .arg(rng() % 2)
                             .arg(rng() % 5 == 0 ? 1 + billIdx % 2 : 0);  // reversed or reversing
                for (int n = 1 + rng() % 4; n > 0; --n, ++lineIdx)
                    lines += QStringLiteral("%1(%2, %3, %4, %5, %6)")
                                 .arg(lines.isEmpty() ? "" : ",")
                                 .arg(lineIdx)
                                 .arg(billIdx)
                                 .arg(51 + rng() % 8)
                                 .arg(lineIdx % 50 == 0 ? QStringLiteral("null") : QString::number(lineIdx % 997))
                                 .arg(0.5 + (lineIdx % 7) / 10.0);
            }
            // Each head carries IDX, date, partner, void flag, AUDIT and ishongchong.
            QVERIFY(execFixture(*c, QStringLiteral("insert into %1 (IDX, BILLDATE, %2, ISCANCLE, AUDIT, ishongchong) values %3; "
                                                   "insert into %4 (IDX, MAINTABLEIDX, GoodID, UNITPRICE, AGIO) values %5")
                                        .arg(QLatin1String(k.head), QLatin1String(k.partner), heads, QLatin1String(k.line), lines)));
        }
        // Worked by hand, on the sales: G0021 in two lines of partner 5's bill 3002 and in bill 3001 of
        // the same day, in a later bill of partner 6 and a later void one: the later line of 3002.
        // G0022: a later unaudited bill counts; G0023: a later reversed bill does not.
        QVERIFY(execFixture(
            *c, QStringLiteral(
                    "insert into DEIM_SALEBILLMTB (IDX, BILLDATE, TRADEUNITIDX, ISCANCLE, AUDIT, ishongchong) values "
                    "(3001, '2026-05-01', 5, 0, 1, 0), (3002, '2026-05-01', 5, 0, 1, 0), (3003, '2026-06-01', 6, 0, 1, 0), (3004, '2026-07-01', 5, 1, 1, 0), "
                    "(3005, '2026-05-01', 5, 0, 1, 0), (3006, '2026-05-02', 5, 0, 0, 0), (3007, '2026-05-01', 5, 0, 1, 0), (3008, '2026-05-03', 5, 0, 1, 1); "
                    "insert into DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, GoodID, UNITPRICE, AGIO) values "
                    "(9001, 3002, 31, 10, 0.8), (9002, 3002, 31, 11, 0.9), (9003, 3001, 31, 12, 1), (9004, 3003, 31, 13, 1), (9005, 3004, 31, 14, 1), "
                    "(9006, 3005, 32, 20, 1), (9007, 3006, 32, 21, 0.7), (9008, 3007, 33, 30, 1), (9009, 3008, 33, -30, 0.6)")));
        // The first page of 50 in-use goods under 001 runs from G0001 to G0055 (IDX 11 to 65),
        // covering the hand-made 31 to 33 and the random 51 to 58.
        const QString page = goodsfilter::bySortCode(QStringLiteral("001"));
        Page p5 = select(*c, 1, 5, 1, page, QString(), 50);
        QVERIFY2(p5.ok, qPrintable(p5.error));
        const QStringList codes = p5.column("GOODCODE");
        const int g21 = int(codes.indexOf(QStringLiteral("G0021"))), g22 = int(codes.indexOf(QStringLiteral("G0022"))),
                  g23 = int(codes.indexOf(QStringLiteral("G0023")));
        QVERIFY(g21 >= 0 && g22 >= 0 && g23 >= 0);
        QCOMPARE(p5.cell(g21, "LASTSALEPRICE").toDouble(), 11.0);
        QCOMPARE(p5.cell(g21, "SALEAGIO").toDouble(), 0.9);
        // G0022: bill 3006, a day later with AUDIT 0, gives 21.
        QCOMPARE(p5.cell(g22, "LASTSALEPRICE").toDouble(), 21.0);
        // G0023: 3008 is later but has ishongchong 1, so 3007's 30 at 1.0 holds.
        QCOMPARE(p5.cell(g23, "LASTSALEPRICE").toDouble(), 30.0);
        QCOMPARE(p5.cell(g23, "SALEAGIO").toDouble(), 1.0);

        // Every cell of the page against the lookup written as one subquery per goods, for both partners
        // and one without bills.
        auto expected = [&](int partner) {
            // For each kind, picks per goods the top line among the partner's bills with ISCANCLE
            // 0 and ishongchong 0 or null, ordered by date, bill key and line key, then reads its
            // price and AGIO with null taken as 0, for goods 10 to 70.
            QHash<QString, QHash<int, double>> out;  // column -> goods -> value
            for (const Kind& k : kinds) {
                const QString latest = QStringLiteral(
                                           "(select top 1 S.IDX from %1 S join %2 M on M.IDX = S.MAINTABLEIDX where S.GoodID = G.IDX and M.%3 = %4 "
                                           "and M.ISCANCLE = 0 and ifnull(M.ishongchong, 0) = 0 order by M.BILLDATE desc, M.IDX desc, S.IDX desc)")
                                           .arg(QLatin1String(k.line), QLatin1String(k.head), QLatin1String(k.partner))
                                           .arg(partner);
                // The left join keeps goods that have no line, and these get 0.
                const DataPacket d = queryRows(*c, QStringLiteral("select G.IDX, cast(ifnull(S.UNITPRICE, 0) as real), cast(ifnull(S.AGIO, 0) as real) "
                                                                  "from BEIM_GOODS G left join %1 S on S.IDX = %2 where G.IDX between 10 and 70")
                                                       .arg(QLatin1String(k.line), latest));
                for (const VariantList& r : d.rows) {
                    out[QLatin1String(k.price)][r[0].toInt()] = r[1].toDouble();
                    out[QLatin1String(k.agio)][r[0].toInt()] = r[2].toDouble();
                }
            }
            return out;
        };
        int priced = 0;
        // Partner 7 has no bills, so every one of its cells must be 0 and still a double.
        for (int partner : {5, 6, 7}) {
            const Page p = partner == 5 ? p5 : select(*c, 1, partner, 1, page, QString(), 50);
            QVERIFY2(p.ok, qPrintable(p.error));
            const auto want = expected(partner);
            // Six kinds times price and AGIO give 12 columns.
            QCOMPARE(want.size(), qsizetype(12));
            for (int r = 0; r < int(p.rows.rows.size()); ++r) {
                const int goods = p.cell(r, "IDX").toInt();
                for (const Kind& k : kinds)
                    for (const char* column : {k.price, k.agio}) {
                        const Variant got = p.cell(r, column);
                        // Each cell must come back as a double, even when no bill matches.
                        QCOMPARE(got.kind(), VariantKind::Double);
                        QVERIFY2(want[QLatin1String(column)].contains(goods), qPrintable(p.cell(r, "GOODCODE").toString()));
                        if (got.toDouble() != want[QLatin1String(column)][goods])
                            QFAIL(qPrintable(QStringLiteral("partner %1, %2, %3: %4, the subquery %5")
                                                 .arg(partner)
                                                 .arg(p.cell(r, "GOODCODE").toString(), QLatin1String(column))
                                                 .arg(got.toDouble())
                                                 .arg(want[QLatin1String(column)][goods])));
                        // Counts the nonzero cells so that the check below shows the fixture
                        // reaches past zeros.
                        priced += got.toDouble() != 0;
                    }
            }
        }
        QVERIFY2(priced > 100, qPrintable(QString::number(priced)));  // the fixture does reach most cells

        // A partner with many later bills of other goods: G0032's one bill of partner 9 is found past
        // them (and not partner 8's later one), G0034 has lines of partner 8 only.
        QString heads, lines;
        // 120 bills of partner 9 on one later date, each with a line for G0025 (IDX 35) at price
        // 1.
        for (int b = 0; b < 120; ++b) {
            heads += QStringLiteral(", (%1, '2026-09-01', 9, 0)").arg(4000 + b);
            lines += QStringLiteral(", (%1, %2, 35, 1, 1)").arg(12000 + b).arg(4000 + b);
        }
        // The generated lists start with a comma and follow the fixed tuples. Bill 3900 (partner
        // 9, January) prices G0032 (IDX 42) at 55, and 3901 is partner 8's later bill with G0032
        // at 66 and G0034 at 77.
        QVERIFY(execFixture(*c, QStringLiteral("insert into DEIM_SALEBILLMTB (IDX, BILLDATE, TRADEUNITIDX, ISCANCLE) values "
                                               "(3900, '2026-01-01', 9, 0), (3901, '2026-02-01', 8, 0)%1; "
                                               "insert into DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, GoodID, UNITPRICE, AGIO) values "
                                               "(11900, 3900, 42, 55, 0.5), (11901, 3901, 42, 66, 1), (11902, 3901, 44, 77, 1)%2")
                                    .arg(heads, lines)));
        for (const char* code : {"G0032", "G0034"}) {
            const Page one = select(*c, 1, 9, 1, goodsfilter::byText(QStringLiteral("GOODCODE"), QLatin1String(code)), QString(), 50);
            QVERIFY2(one.ok && one.rows.rows.size() == 1, qPrintable(one.error));
            // G0032 gets 55 from partner 9's own older bill; G0034 gets 0 because partner 9 never
            // bought it.
            QCOMPARE(one.cell(0, "LASTSALEPRICE").toDouble(), code == QLatin1String("G0032") ? 55.0 : 0.0);
        }
        // The full page for partner 9 must also match the subquery.
        const Page p9 = select(*c, 1, 9, 1, page, QString(), 50);
        const auto want9 = expected(9);
        for (int r = 0; r < int(p9.rows.rows.size()); ++r)
            QCOMPARE(p9.cell(r, "LASTSALEPRICE").toDouble(), want9[QStringLiteral("LASTSALEPRICE")][p9.cell(r, "IDX").toInt()]);
        QCOMPARE(p9.cell(int(p9.column("GOODCODE").indexOf(QStringLiteral("G0032"))), "LASTSALEPRICE").toDouble(), 55.0);
        QString clear;
        // Removes this test's bills of all six kinds: lines from 5000 and heads from 1000, which
        // also takes 3001 to 3008 and 3900 to 4119 with their lines.
        for (const Kind& k : kinds)
            clear += QStringLiteral("delete from %1 where IDX >= 5000; delete from %2 where IDX >= 1000; ").arg(QLatin1String(k.line), QLatin1String(k.head));
        QVERIFY(execFixture(*c, clear));
    }

    void goodsSaveEnforcesItsRules() {
        // A new goods with two units and a limit row per warehouse: the children get the new key.
        Save s = updateGoods(
            *c, 0, goodsRow(QStringLiteral("N1"), QStringLiteral("690001")),
            inserts(kUnitFields, {{Variant(int32_t(unitA)), Variant(true), Variant(1.0)}, {Variant(int32_t(unitB)), Variant(false), Variant(10.0)}}),
            inserts(kStockFields,
                    {{Variant(int32_t(1)), Variant(10.0), Variant(2.0), Variant(50.0)}, {Variant(int32_t(2)), Variant(0.0), Variant(0.0), Variant()}}));
        // N1 gets barcode 690001, unit A as base plus unit B at rate 10, and a limit row for each
        // warehouse.
        QVERIFY2(s.ok, qPrintable(s.error));
        const int n1 = goodsIdx(QStringLiteral("N1"));
        QVERIFY(n1 > 0);
        // Both unit rows and both limit rows were stored under N1's new key.
        QCOMPARE(queryScalar(*c, QStringLiteral("select count(*) from BEIM_GOODSUB where MAINTABLEIDX = %1").arg(n1)).toInt(), 2);
        QCOMPARE(queryScalar(*c, QStringLiteral("select count(*) from BEIM_STOINFOR where GOODSIDX = %1").arg(n1)).toInt(), 2);
        // The 50 sent for warehouse 1 is dropped, so the stock sums to 0.
        QCOMPARE(queryScalar(*c, QStringLiteral("select sum(STORAGENUMBER) from BEIM_STOINFOR where GOODSIDX = %1").arg(n1)).toDouble(),
                 0.0);  // not the client's
        // GoodUnit takes the name of the base unit (unit 1), isMUnit 1 marks the second unit, and
        // SortCode follows SORTIDX 2 to 001001.
        QCOMPARE(queryScalar(*c, QStringLiteral("select GoodUnit from BEIM_GOODS where IDX = %1").arg(n1)).toString(), QStringLiteral("个"));
        QCOMPARE(queryScalar(*c, QStringLiteral("select isMUnit from BEIM_GOODS where IDX = %1").arg(n1)).toInt(), 1);
        QCOMPARE(queryScalar(*c, QStringLiteral("select SortCode from BEIM_GOODS where IDX = %1").arg(n1)).toString(), QStringLiteral("001001"));

        // Refusals, each leaving nothing behind.
        struct Case {
            const char* what;
            Variant goods, units, stock;
            const char* text;
        };
        // A barcode with a leading space still collides with N1's 690001, and the lowercase code
        // n1 still collides with N1. For N7 the first limit row (5 over 1) passes and the second
        // (1 under 5) is refused.
        const Case cases[] = {
            {"same barcode", goodsRow(QStringLiteral("N2"), QStringLiteral(" 690001")), baseUnit(), Variant(), "条码已经存在"},
            {"same code", goodsRow(QStringLiteral("n1")), baseUnit(), Variant(), "重复键"},
            {"no unit", goodsRow(QStringLiteral("N3")), Variant(), Variant(), "必须维护货品单位"},
            {"three units", goodsRow(QStringLiteral("N4")),
             inserts(kUnitFields, {{Variant(int32_t(unitA)), Variant(true), Variant(1.0)},
                                   {Variant(int32_t(unitB)), Variant(false), Variant(2.0)},
                                   {Variant(int32_t(unitC)), Variant(false), Variant(3.0)}}),
             Variant(), "两个单位"},
            {"base unit second", goodsRow(QStringLiteral("N5")),
             inserts(kUnitFields, {{Variant(int32_t(unitB)), Variant(false), Variant(10.0)}, {Variant(int32_t(unitA)), Variant(true), Variant(1.0)}}),
             Variant(), "基本单位"},
            {"one unit twice", goodsRow(QStringLiteral("N6")),
             inserts(kUnitFields, {{Variant(int32_t(unitA)), Variant(true), Variant(1.0)}, {Variant(int32_t(unitA)), Variant(false), Variant(10.0)}}),
             Variant(), "不可重复"},
            {"limits of the second row", goodsRow(QStringLiteral("N7")), baseUnit(),
             inserts(kStockFields,
                     {{Variant(int32_t(1)), Variant(5.0), Variant(1.0), Variant()}, {Variant(int32_t(2)), Variant(1.0), Variant(5.0), Variant()}}),
             "上限必须大于下限"},
        };
        for (const Case& k : cases) {
            // The count is taken before each save, so a refusal that left a goods row behind fails
            // the compare.
            const int before = queryScalar(*c, QStringLiteral("select count(*) from BEIM_GOODS")).toInt();
            const Save r = updateGoods(*c, 0, k.goods, k.units, k.stock);
            QVERIFY2(!r.ok, k.what);
            // Only part of the server's message has to match, read as UTF-8 from the literal.
            QVERIFY2(r.error.contains(QString::fromUtf8(k.text)), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), r.error)));
            QCOMPARE(queryScalar(*c, QStringLiteral("select count(*) from BEIM_GOODS")).toInt(), before);
        }

        // Units of another goods cannot be reached through this one.
        const int otherUnit = queryScalar(*c, QStringLiteral("select IDX from BEIM_GOODSUB where MAINTABLEIDX = 10")).toInt();
        // The unit row of goods IDX 10 is sent as a delete inside N1's save; the save must be
        // refused and the row must remain.
        s = updateGoods(*c, n1, Variant(), oneRow(ChangeKind::Delete, {fd("IDX")}, {Variant(int32_t(otherUnit))}, {}), Variant());
        QVERIFY(!s.ok);
        QCOMPARE(queryScalar(*c, QStringLiteral("select count(*) from BEIM_GOODSUB where IDX = %1").arg(otherUnit)).toInt(), 1);

        // The code stays; the cost method is fixed once a bill used the goods (G0001 is on sales lines).
        const QVector<FieldDef> codeFields{fd("IDX"), fd("GOODCODE", FieldType::WideString)};
        // Changing N1's code to N1X is refused.
        QVERIFY(!updateGoods(*c, n1, oneRow(ChangeKind::Modify, codeFields, {Variant(int32_t(n1)), Variant("N1")}, {Variant(int32_t(n1)), Variant("N1X")}),
                             Variant(), Variant())
                     .ok);
        const QVector<FieldDef> costFields{fd("IDX"), fd("COSTCHECKIDX")};
        // Goods 11 (G0001) sits on the sales lines left by the partner-price test, so its method
        // cannot change; N1 has never been on a bill and may go from 10002 to 10003.
        const Save used = updateGoods(
            *c, 11, oneRow(ChangeKind::Modify, costFields, {Variant(int32_t(11)), Variant(int32_t(10002))}, {Variant(int32_t(11)), Variant(int32_t(10003))}),
            Variant(), Variant());
        QVERIFY(!used.ok);
        QVERIFY(updateGoods(
                    *c, n1,
                    oneRow(ChangeKind::Modify, costFields, {Variant(int32_t(n1)), Variant(int32_t(10002))}, {Variant(int32_t(n1)), Variant(int32_t(10003))}),
                    Variant(), Variant())
                    .ok);
    }

    // The costing method changes only while the goods has not moved: refused, with nothing stored, once
    // it has a ledger row, stock or a batch, through the goods window's save and through the SQL executor
    // alike; a goods without a method may still take the moving average its moves were costed by.
    void costMethodFixedOnceMoved() {
        // Six goods made afresh for each path: none, ledger rows, stock, a batch, without a method, empty stock rows.
        const QString fixture = QStringLiteral(
            "delete from StorLog where GoodID between 5001 and 5006; delete from DEIM_INPRICETAB where GOODSIDX between 5001 and 5006; "
            "delete from BEIM_STOINFOR where GOODSIDX between 5001 and 5006; delete from BEIM_GOODSUB where MAINTABLEIDX between 5001 and 5006; "
            "delete from BEIM_GOODS where IDX between 5001 and 5006; "
            "insert into BEIM_GOODSUB (MAINTABLEIDX, UNITIDX, BASICUNIT, UNITRATE) values (5001, 1, 1, 1), (5002, 1, 1, 1), (5003, 1, 1, 1), "
            "(5004, 1, 1, 1), (5005, 1, 1, 1), (5006, 1, 1, 1); "
            "insert into BEIM_GOODS (IDX, GOODCODE, GOODNAME, SORTIDX, COSTCHECKIDX, GOODSPEC) values "
            "(5001, 'CM1', '未动', 2, 10002, 's'), (5002, 'CM2', '有流水', 2, 10002, 's'), (5003, 'CM3', '有库存', 2, 10002, 's'), "
            "(5004, 'CM4', '有批次', 2, 10003, 's'), (5005, 'CM5', '无方式', 2, NULL, 's'), (5006, 'CM6', '空库存', 2, 10002, 's'); "
            "insert into BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE) values "
            "(5001, 1, 0, 0), (5002, 1, 0, 0), (5003, 2, 4, 1.5), (5006, 1, 0, 0), (5006, 2, 0, 0); "
            "insert into StorLog (BillNo, BillDate, GoodID, StmID, Number, UnitPrice, InOutType, BillType, Amount) values "
            "(' ', '1899-12-30', 5002, 1, 0, 2, 1, 0, 0), (' ', '1899-12-30', 5005, 1, 1, 2, 1, 0, 2); "
            "insert into DEIM_INPRICETAB (GOODSIDX, STMIDX, BATCHCODE, STOCKPRICE, STOCKNUMBER, USABLENUMBER) values (5004, 1, 'B1', 3, 0, 0)");
        // The exact refusal text that both paths must return.
        const QString refusal = QStringLiteral("货品已有库存或出入库记录，不能修改成本核算方式！");
        const QVector<FieldDef> costFields{fd("IDX"), fd("COSTCHECKIDX"), fd("GOODSPEC", FieldType::WideString)};
        // Reads the method with null shown as 0, so 5005 reads 0.
        auto method = [&](int idx) {
            return queryScalar(*c, QStringLiteral("select ifnull(COSTCHECKIDX, 0) from BEIM_GOODS where IDX = %1").arg(idx)).toInt();
        };
        auto spec = [&](int idx) { return queryScalar(*c, QStringLiteral("select GOODSPEC from BEIM_GOODS where IDX = %1").arg(idx)).toString(); };
        // Through the goods window's save: the method and the goods' 规格 (GOODSPEC) in one row.
        auto bySave = [&](int idx, int to) {
            // A 0 from method() is sent as a null original, which matches what 5005 holds.
            const Variant from = method(idx) ? Variant(int32_t(method(idx))) : Variant();
            // Changes the method and GOODSPEC (from s to saved) in one Modify row, so a refusal
            // must also drop the GOODSPEC change.
            const Save s = updateGoods(*c, idx,
                                       oneRow(ChangeKind::Modify, costFields, {Variant(int32_t(idx)), from, Variant("s")},
                                              {Variant(int32_t(idx)), Variant(int32_t(to)), Variant("saved")}),
                                       Variant(), Variant());
            return s.ok ? QString() : s.error;
        };
        // Through the SQL executor: the 规格 (GOODSPEC) first, the method in a second statement of the batch.
        auto byExecutor = [&](int idx, int to) {
            // Sends both statements as one UUSERExecSQL batch as admin; ok comes back in slot 3
            // and the error in slot 4. A refused second statement must undo the first.
            const VariantList r = call(c->main, "UDeltaData",
                                       {Variant(int32_t(1)), Variant("admin"),
                                        Variant(QStringLiteral("update BEIM_GOODS set GOODSPEC = 'typed' where IDX = %1; "
                                                               "update BEIM_GOODS set COSTCHECKIDX = %2 where IDX = %1")
                                                    .arg(idx)
                                                    .arg(to)),
                                        Variant(false), Variant(), Variant("UUSERExecSQL")});
            return r[3].toBool() ? QString() : r[4].toString();
        };
        struct Case {
            int idx, to;
            bool allowed;
            const char* what;
        };
        // 5005 runs twice in this order: first refused for 10003, then allowed to 10002. 5002's
        // ledger row has Number 0 yet still blocks, while 5006's stock rows of 0 do not.
        const Case cases[] = {
            {5001, 10003, true, "no move"},
            {5006, 10003, true, "empty stock rows"},
            {5002, 10003, false, "a ledger row"},
            {5003, 10003, false, "stock"},
            {5004, 10002, false, "a batch"},
            {5005, 10003, false, "no method, a ledger row"},
            {5005, 10002, true, "no method, moving average"},
        };
        // The fixture runs again before each path, so the executor path starts from the same six
        // goods, with the first path's changes undone.
        const std::pair<const char*, std::function<QString(int, int)>> paths[] = {{"save", bySave}, {"executor", byExecutor}};
        for (const auto& [path, change] : paths) {
            QVERIFY(execFixture(*c, fixture));
            for (const Case& k : cases) {
                const QString what = QStringLiteral("%1, %2").arg(QLatin1String(path), QLatin1String(k.what));
                const int before = method(k.idx);
                const QString error = change(k.idx, k.to);
                // An allowed change stores the new method, and GOODSPEC moves off s to saved or
                // typed.
                if (k.allowed) {
                    QVERIFY2(error.isEmpty(), qPrintable(what + QStringLiteral(": ") + error));
                    QCOMPARE(method(k.idx), k.to);
                    QVERIFY2(spec(k.idx) != QStringLiteral("s"), qPrintable(what));
                } else {
                    QVERIFY2(error.contains(refusal), qPrintable(what + QStringLiteral(": ") + error));
                    // before is read just ahead of the change, so it covers 5005's null method as
                    // well.
                    QVERIFY2(method(k.idx) == before, qPrintable(what));
                    QVERIFY2(spec(k.idx) == QStringLiteral("s"), qPrintable(what));  // nothing of the save or the batch stays
                }
            }
        }
    }

    void deleteChecksEveryReference() {
        // Deletes a goods by sending its key as a single Delete row in the goods save.
        auto del = [&](int idx) { return updateGoods(*c, idx, oneRow(ChangeKind::Delete, {fd("IDX")}, {Variant(int32_t(idx))}, {}), Variant(), Variant()); };
        // G0001 (IDX 11) is on bill lines; G0002 (12) holds stock; G0003 (13) is on an assembly bill header only.
        QVERIFY(execFixture(*c, QStringLiteral("insert into DEIM_ZUZHUANGMTB (IDX, GOODIDX) values (901, 13); "
                                               "update BEIM_STOINFOR set STORAGENUMBER = 0 where GOODSIDX in (11, 13, 14)")));
        // Stock was zeroed on 11, 13 and 14 just above, so only 12 is held by stock, 11 by its
        // sales lines and 13 by assembly header 901 alone. Each refused delete keeps the unit row
        // and both limit rows.
        for (int idx : {11, 12, 13}) {
            const Save r = del(idx);
            QVERIFY(!r.ok);
            QCOMPARE(queryScalar(*c, QStringLiteral("select count(*) from BEIM_GOODSUB where MAINTABLEIDX = %1").arg(idx)).toInt(), 1);
            QCOMPARE(queryScalar(*c, QStringLiteral("select count(*) from BEIM_STOINFOR where GOODSIDX = %1").arg(idx)).toInt(), 2);
        }
        // The refusal for a referenced goods carries a DELETE text; the stock refusal carries its
        // own.
        QVERIFY(del(11).error.contains(QStringLiteral("DELETE")));
        QVERIFY(del(12).error.contains(QStringLiteral("库存")));
        // A clerk with only the add right may not remove a goods.
        QVERIFY(execFixture(*c, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (234, 7, 3)")));
        // The clerk is user 7 from the cost-visibility test, given one purview row just above.
        Client clerk(server.port());
        clerk.bind(7);
        const Save refused = updateGoods(clerk, 14, oneRow(ChangeKind::Delete, {fd("IDX")}, {Variant(int32_t(14))}, {}), Variant(), Variant());
        QVERIFY(!refused.ok);
        QCOMPARE(queryScalar(*c, QStringLiteral("select count(*) from BEIM_GOODS where IDX = 14")).toInt(), 1);
        // A goods without stock and without references goes with its units and limit rows.
        const Save ok = del(14);
        QVERIFY2(ok.ok, qPrintable(ok.error));
        QCOMPARE(queryScalar(*c, QStringLiteral("select count(*) from BEIM_GOODS where IDX = 14")).toInt(), 0);
        QCOMPARE(queryScalar(*c, QStringLiteral("select count(*) from BEIM_GOODSUB where MAINTABLEIDX = 14")).toInt(), 0);
        QCOMPARE(queryScalar(*c, QStringLiteral("select count(*) from BEIM_STOINFOR where GOODSIDX = 14")).toInt(), 0);
    }

    void unitsBarcodeAndCostMethod() {
        // A unit name twice, and a used unit, are refused by the server.
        const VariantList dup = call(c->main, "UDeltaData",
                                     {Variant(int32_t(1)), Variant("admin"), inserts({fd("UNIT", FieldType::WideString)}, {{Variant("箱")}}), Variant(false),
                                      Variant(), Variant("UBSCEUpdateUnitType")});
        // Unit 箱 is the seeded unit 2, so a second unit of that name is a duplicate key;
        // UDeltaData reports ok in slot 3 and the error in slot 4.
        QVERIFY(!dup[3].toBool());
        QVERIFY(dup[4].toString().contains(QStringLiteral("重复键")));
        const VariantList used = call(c->main, "UDeltaData",
                                      {Variant(int32_t(1)), Variant("admin"), oneRow(ChangeKind::Delete, {fd("IDX")}, {Variant(int32_t(unitA))}, {}),
                                       Variant(false), Variant(), Variant("UBSCEUpdateUnitType")});
        // Unit A is the base unit of every fixture goods, so its delete is refused with a DELETE
        // text.
        QVERIFY(!used[3].toBool());
        QVERIFY(used[4].toString().contains(QStringLiteral("DELETE")));

        // The barcode check answers true only for another goods' barcode.
        auto tiaoma = [&](int idx, const char* code) {
            // Calls QBSCEIsHaveTiaoma with the goods key in slot 1 and the barcode in slot 2; the
            // answer is read from slot 4.
            return call(c->main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(idx)), Variant(code), Variant("QBSCEIsHaveTiaoma"), Variant(false)})[4]
                .toBool();
        };
        const int n1 = goodsIdx(QStringLiteral("N1"));
        // 690001 is N1's barcode from the save test: it is found when asked for a new goods (0),
        // not when asked for N1 itself.
        QVERIFY(tiaoma(0, "690001"));
        QVERIFY(!tiaoma(n1, "690001"));
        QVERIFY(!tiaoma(0, "nothing"));

        // One default cost method at a time.
        auto costs = [&](int method) {
            // Method 0 only lists the methods; a nonzero key asks to make that method the default,
            // with ok in slot 4.
            return call(c->main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(method)), Variant(), Variant("QBSCEGetCostCompute"), Variant(false)});
        };
        // Two methods are listed.
        QCOMPARE(costs(0)[2].packet()->rows.size(), size_t(2));
        QVERIFY(costs(10003)[4].toBool());
        QCOMPARE(queryScalar(*c, QStringLiteral("select IDX from BEIM_COSTCOMPUTE where isDefault = 1")).toInt(), 10003);
        QCOMPARE(queryScalar(*c, QStringLiteral("select count(*) from BEIM_COSTCOMPUTE where isDefault = 1")).toInt(), 1);
        // An unknown key is refused, and the default stays 10003.
        QVERIFY(!costs(4711)[4].toBool());
        QCOMPARE(queryScalar(*c, QStringLiteral("select IDX from BEIM_COSTCOMPUTE where isDefault = 1")).toInt(), 10003);
    }

    void listPricesOnly() {
        const QVector<FieldDef> f{fd("IDX"), fd("LingShouJia", FieldType::Float), fd("GOODNAME", FieldType::WideString)};
        // Goods 20 is G0010, with LingShouJia 1.5 and name 饼干10 from the fixture. The delta
        // changes both, but UBSCEUpdateGoodJia stores only the price.
        const VariantList r = call(
            c->main, "UDeltaData",
            {Variant(int32_t(1)), Variant("admin"),
             oneRow(ChangeKind::Modify, f, {Variant(int32_t(20)), Variant(1.5), Variant("饼干10")}, {Variant(int32_t(20)), Variant(2.25), Variant("改名")}),
             Variant(false), Variant(), Variant("UBSCEUpdateGoodJia")});
        QVERIFY2(r[3].toBool(), qPrintable(r[4].toString()));
        QCOMPARE(queryScalar(*c, QStringLiteral("select LingShouJia from BEIM_GOODS where IDX = 20")).toDouble(), 2.25);
        QCOMPARE(queryScalar(*c, QStringLiteral("select GOODNAME from BEIM_GOODS where IDX = 20")).toString(), QStringLiteral("饼干10"));
    }
};

// Runs the slots under a core application, without a GUI.
QTEST_GUILESS_MAIN(GoodsServerTest)
#include "tst_goods_server.moc"
