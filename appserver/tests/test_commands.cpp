// Commands of the running client: bill loading by moves over every bill table, void and unvoid with
// their state rules and rights, code checks that exclude the record itself, the rights and price
// columns of the session's user, and the small look-ups.
#include "LiveAppServer.h"
#include "ServerSession.h"

#include <QTest>

#include <algorithm>

using namespace belq;
using namespace belq::test;

namespace {

// Database name handed to the query-interface calls; GetRealStorNum refuses another name, as
// smallLookups checks.
const QString kDb = QStringLiteral("Quorvel_demo");

// Fixtures: the server's own statements on the session's database (the test hook), since rights, users
// and bills are not tables a client may write with its own SQL.
bool execSql(Client& c, const QString& sql) {
    // Failures come back as RemoteException; they are logged and turned into false so that the
    // callers' QVERIFY fails with the server's message in the log.
    try {
        call(c.main, "TestExecSQL", {Variant(sql)});
        return true;
    } catch (const RemoteException& e) {
        qWarning("%s", e.what());
        return false;
    }
}
int scalar(Client& c, const QString& sql) {
    const VariantList r = call(c.query, "QuerySQL", {Variant(kDb), Variant(sql), Variant(), Variant(false)});
    // Reads only the first column of the first row; -1 stands for both a failed call and an empty
    // result, so a fixture value of -1 could not be told apart.
    return r[3].toBool() && !r[2].packet()->rows.empty() ? r[2].packet()->rows[0][0].toInt() : -1;
}
// GetBillData: (bill type, move, IDX) -> header IDX (0 when the flag is false) and the line count.
std::pair<int, int> move(Client& c, int type, int mv, int idx, int user = 1) {
    // Argument order: bill type, move, IDX, empty string, account set 1, user, command, flag. In
    // the reply, slot 7 is the success flag, slot 4 the header packet and slot 5 the lines packet.
    const VariantList r = call(c.main, "QTwoDataByThreeIntAndStr",
                               {Variant(int32_t(type)), Variant(int32_t(mv)), Variant(int32_t(idx)), Variant(""), Variant(int32_t(1)), Variant(int32_t(user)),
                                Variant("QSYSTGetDataByBtAndId"), Variant(false)});
    // A refused or empty move yields {0, 0}, which the case tables use for "no bill".
    if (!r[7].toBool()) return {0, 0};
    const DataPacket* h = r[4].packet();
    return {h->rows.at(0)[size_t(h->fieldIndex(QStringLiteral("IDX")))].toInt(), int(r[5].packet()->rows.size())};
}
// VoidBill: UTwoDeltaData(type, IDX, user, action, account set, flag, error, command).
std::pair<bool, QString> voidBill(Client& c, int type, int idx, int action) {
    // Action 1 voids, 2 unvoids; any other value is refused. The user name passed here is not the
    // one recorded: voidRules expects UPDATEPSN to be 'admin', the bound session's user.
    const VariantList r = call(c.main, "UTwoDeltaData",
                               {Variant(int32_t(type)), Variant(int32_t(idx)), Variant("mallory"), Variant(int32_t(action)), Variant(int32_t(1)),
                                Variant(false), Variant(), Variant("USYSTUpdateCancleBill")});
    return {r[5].toBool(), r[6].toString()};
}
int codeExists(Client& c, const QString& code, int kind) {
    const VariantList r =
        call(c.main, "QDataByStr", {Variant(int32_t(1)), Variant(code), Variant(int32_t(kind)), Variant("QBSCEIfExistByCode"), Variant(false)});
    // The count of matching records comes back in slot 2 and the success flag in slot 4; a refused
    // call, for example an unknown kind such as 9, gives -1.
    return r[4].toBool() ? r[2].toInt() : -1;
}

}  // namespace

// One server serves every slot, and the slots share its database: QtTest runs them in declaration
// order. Goods 101 from codeChecksExcludeTheRecord feed smallLookups, and the right on type 14
// granted in voidRules shows up among user2's rights in rightsAndPrices.
class CommandsTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    // IDX of user 'u2', created in initTestCase with LOOKOTHERBILL = 0, so its moves see only its
    // own bills.
    int user2 = 0;

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), "AppServer did not start");
        Client c(server.port());
        c.bind();
        // Sales bills 10, 20, 30 (20 by user 2, 30 audited); fund adjustments of types 51 and 52 share a table.
        // The demo's own sales go first, so that the moves meet only these.
        QVERIFY(execSql(c, QStringLiteral("delete from DEIM_SALEBILLSUB")));
        QVERIFY(execSql(c, QStringLiteral("delete from DEIM_SALEBILLMTB")));
        QVERIFY(execSql(c, QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKOTHERBILL) values ('u2', '二号', '', 0, 0, 0)")));
        user2 = scalar(c, QStringLiteral("select IDX from STM_USR where USRCOD = 'u2'"));
        // Only the bills below move: the demo's own sales go first.
        QVERIFY(execSql(c, QStringLiteral("delete from DEIM_SALEBILLSUB; delete from DEIM_SALEBILLMTB")));
        // Fixed IDX values make the moves predictable: bill 20 belongs to user2, and bill 30 is
        // audited, which voidRules uses for the audited-bill refusal. Bill 30 has no lines, hence
        // a line count of 0 wherever it is the answer.
        QVERIFY(execSql(c, QStringLiteral("insert into DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLTYPEIDX, AUDIT, ISCANCLE, BillManID) values "
                                          "(10, 'XSKD1', 14, 0, 0, 1), (20, 'XSKD2', 14, 0, 0, %1), (30, 'XSKD3', 14, 1, 0, 1)")
                               .arg(user2)));
        // Bill 10's lines go in with SNO 2 before SNO 1, so that billMoves can check that lines
        // are returned sorted by SNO rather than in insertion order.
        QVERIFY(execSql(c, QStringLiteral("insert into DEIM_SALEBILLSUB (MAINTABLEIDX, SNO, GoodID) values (10, 2, 1), (10, 1, 2), (20, 1, 1)")));
        // Types 51 and 52 interleave in one table. A move among type 51 must therefore step from 1
        // to 3, skipping bill 2.
        QVERIFY(execSql(c, QStringLiteral("insert into DEIM_ADJUSTACCOUNTMTB (IDX, BILLTYPEIDX) values (1, 51), (2, 52), (3, 51)")));
    }

    void billMoves() {
        Client c(server.port());
        c.bind();
        const struct {
            // Move 0 is the bill itself, 1 the previous, 2 the next, 3 the first and 4 the last.
            // From IDX -1, "previous" gives the last bill and "next" gives the first. In the
            // table, move 9 returns the bill itself and move 7 returns nothing.
            int type, move, idx, header, lines;
        } cases[] = {
            {14, 0, 10, 10, 2}, {14, 9, 20, 20, 1}, {14, 0, 11, 0, 0}, {14, 1, 20, 10, 2}, {14, 1, 10, 0, 0},  {14, 2, 20, 30, 0},
            {14, 2, 30, 0, 0},  {14, 3, 0, 10, 2},  {14, 4, 0, 30, 0}, {14, 1, -1, 30, 0}, {14, 2, -1, 10, 2}, {14, 7, 10, 0, 0},
            {51, 2, 1, 3, 0},   {52, 3, 0, 2, 0},   {52, 2, 2, 0, 0},  {21, 3, 0, 0, 0},   {3, 0, 1, 0, 0},
        };
        // Example: {14, 1, 20, 10, 2} goes back from bill 20 to bill 10, which has two lines.
        for (const auto& k : cases) {
            const auto got = move(c, k.type, k.move, k.idx);
            QVERIFY2(got == std::make_pair(k.header, k.lines),
                     qPrintable(QStringLiteral("type %1 move %2 from %3: got %4/%5").arg(k.type).arg(k.move).arg(k.idx).arg(got.first).arg(got.second)));
        }
        // Lines come in SNO order; the account set and user going in must be the session's.
        const VariantList r = call(c.main, "QTwoDataByThreeIntAndStr",
                                   {Variant(int32_t(14)), Variant(int32_t(0)), Variant(int32_t(10)), Variant(""), Variant(int32_t(1)), Variant(int32_t(1)),
                                    Variant("QSYSTGetDataByBtAndId"), Variant(false)});
        const DataPacket* l = r[5].packet();
        // Bill 10's first returned line carries SNO 1 even though it was inserted second.
        QCOMPARE(l->rows[0][size_t(l->fieldIndex(QStringLiteral("SNO")))].toInt(), 1);
        // The user argument names user2 while the session is admin's, so the load is refused.
        QCOMPARE(move(c, 14, 0, 10, user2), std::make_pair(0, 0));
        // A user who may not look at other users' bills moves among their own.
        Client u(server.port());
        u.bind(user2);
        // For user2, the first sales bill is 20, its own; bill 10 belongs to another user and is
        // not returned.
        QCOMPARE(move(u, 14, 3, 0, user2).first, 20);
        QCOMPARE(move(u, 14, 0, 10, user2).first, 0);
    }

    void voidRules() {
        Client c(server.port());
        c.bind();
        const struct {
            int idx, action;
            bool ok;
            const char* text;
        } steps[] = {
            {30, 1, false, "单据已审核，不能作废！"},
            {10, 2, false, "单据未作废，不能反作废！"},
            {10, 1, true, ""},
            {10, 1, false, "单据已作废！"},
            {10, 2, true, ""},
            {999, 1, false, "单据不存在"},
            {10, 3, false, "无效的作废操作"},
        };
        // The steps depend on their order. Bill 10 is voided, refused a second void, then
        // unvoided, so it ends up not voided.
        for (const auto& s : steps) {
            const auto [ok, text] = voidBill(c, 14, s.idx, s.action);
            QCOMPARE(ok, s.ok);
            if (!s.ok) QCOMPARE(text, QString::fromUtf8(s.text));
        }
        QCOMPARE(scalar(c, QStringLiteral("select ISCANCLE from DEIM_SALEBILLMTB where IDX = 10")), 0);
        // Two successful actions on bill 10, one void and one unvoid, leave UPDATEDEGREE at 2.
        QCOMPARE(scalar(c, QStringLiteral("select UPDATEDEGREE from DEIM_SALEBILLMTB where IDX = 10")), 2);
        QCOMPARE(scalar(c, QStringLiteral("select count(*) from DEIM_SALEBILLMTB where IDX = 10 and UPDATEPSN = 'admin'")), 1);
        // Void needs the bill type's void right (256), unvoid its unvoid right (512).
        Client u(server.port());
        u.bind(user2);
        QCOMPARE(voidBill(u, 14, 20, 1).second, QStringLiteral("您没有作废该单据的权限！"));
        // PURVIEWIDX 257 is 256 + 1: the void bit and the bit of value 1, without 512, so the
        // unvoid is still refused. Bill 20 stays voided after this slot.
        QVERIFY(execSql(c, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (14, %1, 257)").arg(user2)));
        QVERIFY(voidBill(u, 14, 20, 1).first);
        QCOMPARE(voidBill(u, 14, 20, 2).second, QStringLiteral("您没有反作废该单据的权限！"));
    }

    void codeChecksExcludeTheRecord() {
        Client c(server.port());
        c.bind();
        QVERIFY(execSql(c, QStringLiteral("insert into BEIM_GOODS (IDX, GOODCODE, GOODNAME) values (101, 'G001', 'a'), (102, 'G002', 'b')")));
        const struct {
            const char* text;
            int kind, count;
        } cases[] = {{"G001", 1, 1},   {"g001", 1, 1},  {"101|G001", 1, 0}, {"102|G001", 1, 1}, {"G009", 1, 0},
                     {"x|G001", 1, 0}, {"admin", 4, 1}, {"1|admin", 4, 0},  {"G001", 9, -1}};
        // Matching ignores case ("g001" finds G001). An "IDX|code" argument leaves that record
        // out: "101|G001" finds nothing because 101 is G001 itself, while "102|G001" finds it.
        // Kind 4 checks user codes.
        for (const auto& k : cases) QVERIFY2(codeExists(c, QString::fromUtf8(k.text), k.kind) == k.count, k.text);
    }

    void rightsAndPrices() {
        Client c(server.port());
        c.bind();
        auto limits = [&](Client& cl, int user) {
            // Slot 3 of the reply holds the user's rights, slot 4 the price-column flags and slot
            // 5 the success flag. Asking about any user other than the session's is refused.
            return call(cl.query, "GetLimitPrice", {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(user)), Variant(), Variant(), Variant(false)});
        };
        VariantList r = limits(c, 1);
        QVERIFY(r[5].toBool());
        QCOMPARE(r[3].packet()->rows.size(), size_t(0));
        QCOMPARE(r[4].packet()->fields.size(), 15);
        QVERIFY(!limits(c, user2)[5].toBool());  // another user than the session's

        QVERIFY(execSql(c, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (2, %1, 3)").arg(user2)));
        QVERIFY(execSql(c, QStringLiteral("insert into STM_USRPRICE (USERIDX, SALEPRICE, CHAIXIEPRICE) values (%1, 1, 1)").arg(user2)));
        Client u(server.port());
        u.bind(user2);
        r = limits(u, user2);
        QVERIFY(r[5].toBool());
        const DataPacket* rights = r[3].packet();
        // Two rights rows: (2, 3) granted just above and (14, 257) from voidRules, in object
        // order.
        QCOMPARE(rights->rows.size(), size_t(2));
        QCOMPARE(rights->rows[0][0].toInt(), 2);
        QCOMPARE(rights->rows[0][1].toInt(), 3);
        QCOMPARE(rights->rows[1][0].toInt(), 14);
        const DataPacket* prices = r[4].packet();
        QCOMPARE(prices->rows.size(), size_t(1));
        // Price columns come back as booleans. Columns set to 1 read as true; STOCKPRICE, never
        // set, reads as false.
        QCOMPARE(prices->fields[prices->fieldIndex(QStringLiteral("SALEPRICE"))].type, FieldType::Boolean);
        QCOMPARE(prices->rows[0][size_t(prices->fieldIndex(QStringLiteral("SALEPRICE")))], Variant(true));
        QCOMPARE(prices->rows[0][size_t(prices->fieldIndex(QStringLiteral("STOCKPRICE")))], Variant(false));
        QCOMPARE(prices->rows[0][size_t(prices->fieldIndex(QStringLiteral("CHAIXIEPRICE")))], Variant(true));
        QVERIFY(!limits(u, 1)[5].toBool());
    }

    void smallLookups() {
        Client c(server.port());
        c.bind();
        QVERIFY(execSql(c, QStringLiteral("insert into DEIM_STM (IDX, STMCOD, STMNAM) values (1, 'A1', 'A'), (2, 'B1', 'B')")));
        QVERIFY(execSql(c, QStringLiteral("insert into BEIM_STOINFOR (GOODSIDX, STMIDX, COSTPRICE, STORAGENUMBER) values (101, 1, 2, 10), (101, 2, 5, 30)")));
        QVERIFY(execSql(c, QStringLiteral("update BEIM_GOODS set SORTIDX = 7 where IDX = 101")));
        VariantList r = call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(101)), Variant(), Variant("QBSCEGetGoodCostPrice"), Variant(false)});
        QVERIFY(r[4].toBool());
        // Weighted average over warehouses: goods 101 hold 10 at cost 2 and 30 at cost 5, so (20 +
        // 150) / 40 = 4.25.
        QCOMPARE(r[2].toDouble(), 4.25);
        {
            // A user who may not see costs gets no cost price.
            QVERIFY(execSql(c, QStringLiteral("update STM_USR set LOOKPRICE = 0, SYS = 0 where IDX = 2")));
            Client clerk(server.port());
            clerk.bind(2);
            const VariantList refused =
                call(clerk.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(101)), Variant(), Variant("QBSCEGetGoodCostPrice"), Variant(false)});
            QVERIFY(!refused[4].toBool());
            QVERIFY(refused[2].isNull() || refused[2].toDouble() == 0.0);
            QVERIFY(execSql(c, QStringLiteral("update STM_USR set LOOKPRICE = 1 where IDX = 2")));
        }
        r = call(c.query, "GetRealStorNum", {Variant(kDb), Variant(int32_t(101)), Variant(int32_t(2)), Variant(), Variant(false)});
        QCOMPARE(r[3].toDouble(), 30.0);
        r = call(c.query, "GetRealStorNum", {Variant(kDb), Variant(int32_t(101)), Variant(int32_t(0)), Variant(), Variant(false)});
        // Warehouse 0 sums every warehouse: 10 + 30 = 40, against 30 for warehouse 2 alone.
        QCOMPARE(r[3].toDouble(), 40.0);
        QVERIFY(
            !call(c.query, "GetRealStorNum", {Variant("Quorvel_other"), Variant(int32_t(101)), Variant(int32_t(0)), Variant(), Variant(false)})[4].toBool());
        auto sortHas = [&](int sort, int kind) {
            return call(c.query, "CheckSortHaveSub",
                        {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(int32_t(sort)), Variant(int32_t(kind)), Variant(false)})[5]
                .toBool();
        };
        // Category 7 holds goods 101 because of the SORTIDX update above; the same category under
        // kind 2 reports nothing.
        QVERIFY(sortHas(7, 1));
        QVERIFY(!sortHas(998, 1));  // a category that holds no goods
        QVERIFY(!sortHas(7, 2));
        // A department and an employee of its own beside the demo's (which the demo's bills name): every
        // department and every employee, the new ones among them.
        QVERIFY(execSql(c, QStringLiteral("insert into BEIM_DEPARTMENT (DepartmentCode, DepartmentName) values ('D-NEW', '新销售部')")));
        QVERIFY(execSql(
            c, QStringLiteral("insert into BEIM_EMPLOYEE (EMPLOYEENAME, EMPLOYEENUMBER, DEPARTMENTIDX) select '张三', 'E1', max(IDX) from BEIM_DEPARTMENT")));
        r = call(c.query, "GetDepartOper", {Variant(kDb), Variant(), Variant(), Variant(false)});
        QVERIFY(r[3].toBool());
        // The department and employee lists must match the table counts, so the demo's rows and
        // the new ones all come back.
        QCOMPARE(r[1].packet()->rows.size(), size_t(queryScalar(c, QStringLiteral("select count(*) from BEIM_DEPARTMENT")).toInt()));
        QCOMPARE(r[2].packet()->rows.size(), size_t(queryScalar(c, QStringLiteral("select count(*) from BEIM_EMPLOYEE")).toInt()));
        const DataPacket& people = *r[2].packet();
        const int name = people.fieldIndex(QStringLiteral("EMPLOYEENAME")), dept = people.fieldIndex(QStringLiteral("DEPARTMENTIDX"));
        QCOMPARE(std::count_if(people.rows.begin(), people.rows.end(),
                               [&](const VariantList& row) {
                                   return row[size_t(name)].toString() == QStringLiteral("张三") &&
                                          row[size_t(dept)].toInt() == queryScalar(c, QStringLiteral("select max(IDX) from BEIM_DEPARTMENT")).toInt();
                               }),
                 std::ptrdiff_t(1));
        // Kind 3 checks employee codes; the code E1 was just added.
        QCOMPARE(codeExists(c, QStringLiteral("E1"), 3), 1);
        r = call(c.main, "QTwoDataByIntAndDate",
                 {Variant(int32_t(2)), Variant(int32_t(1)), Variant(QDate::currentDate()), Variant(0.0), Variant(), Variant(), Variant("QSYSTGetUpdateIdValue"),
                  Variant(false)});
        // For type 2, account set 1 and today's date, the call succeeds and slot 4 holds 0.
        QVERIFY(r[7].toBool());
        QCOMPARE(r[4].toInt(), 0);
        QVERIFY(execSql(c, QStringLiteral("insert into STM_GRIDECONFIG (TYPEIDX, ITEMNAME, ISVISIBLE) values (-1, 'Batch', 0), (14, 'GoodCode', 1)")));
        r = call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(-1)), Variant(), Variant("QSYSTGetGrideByType"), Variant(false)});
        // Only the grid rows of the requested type -1 come back; the row of type 14 is left out.
        QCOMPARE(r[2].packet()->rows.size(), size_t(1));
        // The own company's row in place of the demo's.
        QVERIFY(execSql(c, QStringLiteral("delete from BEIM_TRADEUNITBEN")));
        QVERIFY(execSql(c, QStringLiteral("insert into BEIM_TRADEUNITBEN (unitname, dianhua) values ('本公司', '123')")));
        r = call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(-1)), Variant(), Variant("QBSCEGetTradeunitben"), Variant(false)});
        QVERIFY(r[4].toBool());
        // The company list now holds only the row inserted above; its second column carries the
        // unit name.
        QCOMPARE(r[2].packet()->rows[0][1].toString(), QStringLiteral("本公司"));
    }
};

QTEST_GUILESS_MAIN(CommandsTest)
#include "test_commands.moc"
