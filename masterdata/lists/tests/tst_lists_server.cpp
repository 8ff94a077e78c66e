// The master-list commands against a real AppServer: warehouses refused for deletion or stopping while
// used or holding stock, money-account protections, user links only for system users, the user list
// without secrets, the quotable lines with their open quantities, the bill finder's list, and the
// income and expense category codes.
#include "LiveAppServer.h"
#include "ServerSession.h"

#include <QDate>
#include <QTest>

using namespace belq;
using namespace belq::test;

namespace {

// Every write through update() and every quote through GetBillGood passes this database name as
// its parameter.
const QString kDb = kDemoDatabase;
using Row = ChangeFields;

// Reads one list through QDataByInt for account set 1. The reply's element 2 holds the packet and
// element 4 the success flag. A failed call or a reply without a packet yields an empty
// DataPacket, so callers see an empty column rather than a crash.
DataPacket readList(Client& c, const char* command, int intArg = 0, Variant data = Variant(int32_t(0)), bool flag = false) {
    const VariantList r = call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(intArg)), data, Variant(command), Variant(flag)});
    if (!r[4].toBool() || !r[2].packet()) return {};
    return *r[2].packet();
}
// Returns one trimmed string per row of the packet. If the field is absent, each row still
// contributes an empty string, so the list length always equals the row count: three rows and no
// such field give three empty strings.
QStringList column(const DataPacket& p, const char* field) {
    QStringList out;
    const int i = p.fieldIndex(QString::fromLatin1(field));
    for (const VariantList& r : p.rows) out << (i >= 0 ? r[size_t(i)].toString().trimmed() : QString());
    return out;
}

// UDeltaData(account set, user, var delta, var flag, var parameter, command): the flag and the text.
std::pair<bool, QString> update(Client& c, const char* command, DeltaPacket d) {
    // Sends the delta as user "1" in account set 1 with the flag argument false. The reply's
    // element 3 is the accepted flag and element 4 the server's message, which the cases search
    // for their expected refusal text.
    const VariantList r =
        call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("1"), Variant(std::move(d)), Variant(false), Variant(kDb), Variant(command)});
    return {r[3].toBool(), r[4].toString()};
}

}  // namespace

// One AppServer serves every slot. QtTest runs the private slots in declaration order, so rows
// written by initTestCase and by earlier slots stay in place for later ones. Warehouse 801 is
// seeded here and then linked in userLinks and used as a stock warehouse in quotableLines and
// batches.
class ListsServerTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    // Key of the non-system user inserted in initTestCase; 0 until that runs.
    int clerk = 0;

private slots:
    void initTestCase() {
        // If the server fails to start, every later slot would fail too, so this check stops the
        // run at its cause.
        QVERIFY2(server.start(), "AppServer did not start");
        Client c(server.port());
        c.bind();
        // SYS 0 makes the clerk a non-system user. userLinks and rightsOnLists depend on that to
        // see the server's refusals.
        QVERIFY(execFixture(c, QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL) values ('clerk', '店员', 'secret', 0, 0)")));
        // The insert leaves IDX to the database, so the key is read back by the user code.
        clerk = queryScalar(c, QStringLiteral("select IDX from STM_USR where USRCOD = 'clerk'")).toInt();
        // Four active warehouses, one per scenario in warehouseDeleteAndStop: 801 is used by a
        // transfer, 802 holds negative stock, 803 holds only zero stock, and 804 is the target of
        // a disassembly bill.
        QVERIFY(execFixture(c, QStringLiteral("insert into DEIM_STM (IDX, STMCOD, STMNAM, isstop) values (801, 'T1', '调入仓', 0), (802, 'T2', '负库存仓', 0), "
                                              "(803, 'T3', '空仓', 0), (804, 'T4', '组装仓', 0)")));
    }

    // The schema carries the warehouse columns the shared routines read.
    void warehouseColumns() {
        Client c(server.port());
        c.bind();
        // Default arguments: integer 0, data 0, flag false, which is the unfiltered warehouse
        // list.
        const DataPacket p = readList(c, "QBSCEGetStorageInfo");
        for (const char* f : {"IDX", "STMCOD", "STMNAM", "isstop", "SPLSHT", "FVESHT"}) QVERIFY2(p.fieldIndex(QString::fromLatin1(f)) >= 0, f);
        // The stop flag must reach clients as a boolean field, not as an integer.
        QCOMPARE(p.fields[p.fieldIndex(QStringLiteral("isstop"))].type, FieldType::Boolean);
        // SQLite matches column names without regard to case, so IsStop reads the isstop column. A
        // count of 4 shows all seeded warehouses start active.
        QCOMPARE(queryScalar(c, QStringLiteral("SELECT count(*) FROM DEIM_STM WHERE IsStop = 0 and IDX between 801 and 804")).toInt(), 4);
    }

    void warehouseDeleteAndStop() {
        Client c(server.port());
        c.bind();
        // A transfer from the demo's main warehouse 11 into 801.
        QVERIFY(execFixture(
            c, QStringLiteral("insert into DEIM_STOADJUSTMTB (IDX, BILLNUMBER, BILLTYPEIDX, OUTSTOIDX, INSTOIDX) values (901, 'DB-1', 12, 11, 801)")));
        // A disassembly bill whose incoming warehouse is 804 makes 804 refuse deletion with the
        // disassembly-bill wording.
        QVERIFY(execFixture(c, QStringLiteral("insert into DEIM_CHAIXIEMTB (IDX, BILLNUMBER, BILLTYPEIDX, INSTMIDX) values (901, 'CX-1', 209, 804)")));
        // Goods 1 holds -3 in 802 and exactly 0 in 803. Only 803 ends up deletable, so a zero
        // quantity does not block it while a negative one does.
        QVERIFY(execFixture(c, QStringLiteral("insert into BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER) values (1, 802, -3), (1, 803, 0)")));
        const struct {
            int idx;
            bool stop;
            const char* expect;  // text the refusal contains; "" for accepted
        } cases[] = {
            {801, false, "DB-1"},  {801, true, "不能停用"}, {804, false, "拆卸单"}, {802, false, "有库存"},
            {802, true, "有库存"}, {803, true, ""},         {803, false, ""},
        };
        // The cases run in order. 803 is stopped before it is deleted, so its delete must carry
        // the stop flag as it now stands.
        for (const auto& k : cases) {
            // The row as the list holds it: stopped or not as stored.
            const bool stopped = queryScalar(c, QStringLiteral("select isstop from DEIM_STM where IDX = %1").arg(k.idx)).toBool();
            const Row key{{QStringLiteral("IDX"), Variant(int32_t(k.idx))}, {QStringLiteral("isstop"), Variant(stopped)}};
            // A stop is a Modify that sets isstop to true on the keyed row. A delete is a Delete
            // carrying the key only.
            const auto [ok, text] = k.stop
                                        ? update(c, "UBSCEUpdateStorageInfo", oneRowDelta(ChangeKind::Modify, key, {{QStringLiteral("isstop"), Variant(true)}}))
                                        : update(c, "UBSCEUpdateStorageInfo", oneRowDelta(ChangeKind::Delete, key));
            const QString what = QStringLiteral("%1 %2: %3").arg(k.idx).arg(k.stop ? "stop" : "delete").arg(text);
            // An empty expectation means the change must be accepted, and any other text means it
            // must be refused. *k.expect == 0 is the empty-string test.
            QVERIFY2(ok == (*k.expect == 0), qPrintable(what));
            // Only refusals are checked for wording; an accepted change's message is not
            // inspected.
            if (*k.expect) QVERIFY2(text.contains(QString::fromUtf8(k.expect)), qPrintable(what));
        }
        // All three refused deletes left their rows in place.
        QCOMPARE(queryScalar(c, QStringLiteral("select count(*) from DEIM_STM where IDX in (801, 802, 804)")).toInt(), 3);
        // 803's stop and delete were both accepted, so the row is gone.
        QCOMPARE(queryScalar(c, QStringLiteral("select count(*) from DEIM_STM where IDX = 803")).toInt(), 0);
        // The refused stop of 801 left it active.
        QCOMPARE(queryScalar(c, QStringLiteral("select isstop from DEIM_STM where IDX = 801")).toInt(), 0);
        // The stock figure counts negative stock.
        const VariantList r = call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(802)), Variant(), Variant("QBSCEGetcknumber"), Variant(false)});
        QVERIFY(r[4].toBool());
        // 802's only stock row is -3, and the answer is 3.0.
        QCOMPARE(r[2].toDouble(), 3.0);
    }

    void moneyAccounts() {
        Client c(server.port());
        c.bind();
        // The demo set's first three payment accounts come back with codes 001, 002 and 003 in
        // that order. mid(0, 3) ignores any further accounts.
        QCOMPARE(column(readList(c, "QBSCEGetPaymentAccount"), "ACCOUNTCODE").mid(0, 3), (QStringList{"001", "002", "003"}));
        // IDX 11 will be used by a receipt and IDX 12 stays unused; both start active.
        QVERIFY(execFixture(c, QStringLiteral("insert into BEIM_PAYMENTACCOUNT (IDX, ACCOUNTCODE, GATHERINGPAYMENTACCOUNT, isstop) values "
                                              "(11, '011', '已用帐户', 0), (12, '012', '空帐户', 0)")));
        // The receipt is audited and not cancelled, so its line counts as a reference to account
        // 11.
        QVERIFY(execFixture(c, QStringLiteral("insert into DEIM_GATHERMTB (IDX, BILLNUMBER, BILLTYPEIDX, AUDIT, ISCANCLE) values (901, 'SK-1', 19, 1, 0)")));
        // Links the receipt to account 11 with 250.5, which later shows up as the account's
        // balance.
        QVERIFY(execFixture(c, QStringLiteral("insert into DEIM_GATHERSUB (MAINTABLEIDX, ACCOUNTIDX, SUMMONEY) values (901, 11, 250.5)")));
        // The audited receipt's row in the money ledger, as its posting writes it.
        QVERIFY(execFixture(c, QStringLiteral("insert into AccountLog (BillType, BillID, BillNo, BillDate, AccountID, InMoney, OutMoney) values (19, 901, "
                                              "'SK-1', getdate(), 11, 250.5, 0)")));
        // Builds the key as the list holds a row: IDX, code and stop flag. stopped defaults to
        // false for rows not yet stopped.
        auto key = [](int idx, const char* code, bool stopped = false) {
            return Row{
                {QStringLiteral("IDX"), Variant(int32_t(idx))}, {QStringLiteral("ACCOUNTCODE"), Variant(code)}, {QStringLiteral("isstop"), Variant(stopped)}};
        };
        // Order matters here. Account 12 is stopped before its delete, and that delete's key
        // therefore carries isstop true.
        const struct {
            DeltaPacket d;
            const char* expect;
        } cases[] = {
            {oneRowDelta(ChangeKind::Delete, key(2, "002")), "无法删除"},
            {oneRowDelta(ChangeKind::Modify, key(1, "001"), {{QStringLiteral("ACCOUNTCODE"), Variant("901")}}), "编码不能修改"},
            {oneRowDelta(ChangeKind::Delete, key(11, "011")), "已被单据引用"},
            {oneRowDelta(ChangeKind::Modify, key(11, "011"), {{QStringLiteral("isstop"), Variant(true)}}), "尚有余额"},
            {oneRowDelta(ChangeKind::Modify, key(12, "012"), {{QStringLiteral("isstop"), Variant(true)}}), ""},
            {oneRowDelta(ChangeKind::Delete, key(12, "012", true)), ""},  // as the list holds it after the stop
        };
        // Same acceptance rule as for warehouses: an empty expectation must succeed and any other
        // must fail with that wording.
        for (const auto& k : cases) {
            const auto [ok, text] = update(c, "UBSCEUpdatePaymentAccount", k.d);
            QVERIFY2(ok == (*k.expect == 0), qPrintable(text));
            if (*k.expect) QVERIFY2(text.contains(QString::fromUtf8(k.expect)), qPrintable(text));
        }
        // Reference count and balances as the list window asks for them.
        const VariantList r =
            call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(11)), Variant(int16_t(-999)), Variant("QBSCEGetcknumber"), Variant(false)});
        QCOMPARE(r[2].toDouble(), 1.0);
        // QTwoDataByIntAndDate puts its packet in element 4 and its flag in element 7. Both dates
        // are the same fixed value here.
        const VariantList b = call(c.main, "QTwoDataByIntAndDate",
                                   {Variant(int32_t(1)), Variant(int32_t(0)), Variant(QDate(1899, 12, 30)), Variant(QDate(1899, 12, 30)), Variant(), Variant(),
                                    Variant("QQURYGetMoneyAccMtb"), Variant(false)});
        QVERIFY(b[7].toBool());
        const DataPacket* p = b[4].packet();
        // The account's row is located by its name rather than by position, so extra demo accounts
        // do not shift the check.
        const QStringList names = column(*p, "GATHERINGPAYMENTACCOUNT");
        // The 250.5 figure matches both the receipt line and the ledger's InMoney for account 11.
        QCOMPARE(p->rows[size_t(names.indexOf(QStringLiteral("已用帐户")))][size_t(p->fieldIndex(QStringLiteral("SUMMONEY")))].toDouble(), 250.5);
    }

    // Only a system user changes the user links; keys must name real rows, and a pair only once.
    void userLinks() {
        // A plain bind() and bind(clerk) give two sessions, and the link rules tell them apart.
        Client admin(server.port());
        admin.bind();
        Client me(server.port());
        me.bind(clerk);
        // Links the clerk to warehouse 801. The same row is reused for the refused, accepted and
        // duplicate inserts below.
        const Row link{{QStringLiteral("USERIDX"), Variant(int32_t(clerk))}, {QStringLiteral("STORAGEIDX"), Variant(int32_t(801))}};
        // An Insert has no original key, so it passes an empty key and puts the row's values in
        // the change.
        auto [ok, text] = update(me, "UBSCEUpdateUserStm", oneRowDelta(ChangeKind::Insert, {}, link));
        // Refused because the clerk was created with SYS 0.
        QVERIFY(!ok);
        QVERIFY2(text.contains(QStringLiteral("系统用户")), qPrintable(text));
        // Without any link and without the "all warehouses" flag the clerk sees no warehouse.
        QVERIFY(column(readList(me, "QBSCEGetStorInfByUsr"), "STMNAM").isEmpty());
        // The admin's first insert of the pair succeeds.
        QVERIFY(update(admin, "UBSCEUpdateUserStm", oneRowDelta(ChangeKind::Insert, {}, link)).first);
        // std::tie reassigns the structured-binding variables declared above, which works because
        // they were declared non-const.
        std::tie(ok, text) = update(admin, "UBSCEUpdateUserStm", oneRowDelta(ChangeKind::Insert, {}, link));
        // The same user and warehouse pair a second time is refused with duplicate-key wording.
        QVERIFY(!ok && text.contains(QStringLiteral("重复键")));
        // STORAGEIDX 0 names no warehouse, and the refusal asks the user to choose one.
        std::tie(ok, text) = update(
            admin, "UBSCEUpdateUserStm",
            oneRowDelta(ChangeKind::Insert, {}, {{QStringLiteral("USERIDX"), Variant(int32_t(clerk))}, {QStringLiteral("STORAGEIDX"), Variant(int32_t(0))}}));
        QVERIFY(!ok && text.contains(QStringLiteral("请选择")));
        // Trade-unit links follow the same system-user rule, so the clerk is refused again.
        std::tie(ok, text) = update(
            me, "UBSCEUpdateUserTradeUnt",
            oneRowDelta(ChangeKind::Insert, {}, {{QStringLiteral("USERIDX"), Variant(int32_t(clerk))}, {QStringLiteral("TRADEUNITIDX"), Variant(int32_t(1))}}));
        QVERIFY(!ok);
        // The clerk now sees the linked warehouse, in the list and in the narrowed picker list.
        QCOMPARE(column(readList(me, "QBSCEGetStorInfByUsr"), "STMNAM"), QStringList{QStringLiteral("调入仓")});
        // With the clerk's key as the integer and the flag true, the full warehouse list narrows
        // to the clerk's links.
        QCOMPARE(column(readList(me, "QBSCEGetStorageInfo", clerk, Variant(int32_t(0)), true), "STMNAM"), QStringList{QStringLiteral("调入仓")});
        // The clerk's opened-warehouse list with data 10 lists exactly the one linked warehouse by
        // key.
        QCOMPARE(column(readList(me, "QUSEROpenUsrCangku", clerk, Variant(int32_t(10))), "STMIDX"), QStringList{QStringLiteral("801")});
        // The add dialog's every warehouse (-1) only for the warehouse list's viewers: the clerk gets his own.
        QCOMPARE(column(readList(me, "QBSCEGetStorageInfo", -1, Variant(int32_t(0)), true), "STMNAM"), QStringList{QStringLiteral("调入仓")});
        // The admin's -1 request returns more than the one linked warehouse, which sets the two
        // answers apart.
        QVERIFY(readList(admin, "QBSCEGetStorageInfo", -1, Variant(int32_t(0)), true).rows.size() > 1);
        // Users come with key and name only.
        const DataPacket users = readList(me, "QUSERGetUser");
        // Exactly two fields, so no password or other column travels with the list. toUpper
        // accepts either letter case in the names.
        QCOMPARE(users.fields.size(), 2);
        QCOMPARE(users.fields[0].name.toUpper(), QStringLiteral("IDX"));
        QCOMPARE(users.fields[1].name.toUpper(), QStringLiteral("USRNAM"));
    }

    void rightsOnLists() {
        Client me(server.port());
        me.bind(clerk);
        // Department changes are guarded by rights, so the clerk's insert is refused with wording
        // about adding.
        const auto [ok, text] = update(
            me, "UBSCEUpdateDepartmentInfo",
            oneRowDelta(ChangeKind::Insert, {}, {{QStringLiteral("DepartmentCode"), Variant("D9")}, {QStringLiteral("DepartmentName"), Variant("九部")}}));
        QVERIFY(!ok);
        QVERIFY(text.contains(QStringLiteral("添加")));
        // Lists without a rights object take anybody's rows.
        QVERIFY(update(me, "UBSCEUpdateAreaInfo",
                       oneRowDelta(ChangeKind::Insert, {}, {{QStringLiteral("AreaCode"), Variant("A1")}, {QStringLiteral("AreaName"), Variant("华东")}}))
                    .first);
        // A second session bound without a user key performs what the clerk may not.
        Client admin(server.port());
        admin.bind();
        QVERIFY(update(admin, "UBSCEUpdateDepartmentInfo",
                       oneRowDelta(ChangeKind::Insert, {},
                                   {{QStringLiteral("DepartmentCode"), Variant("D9")}, {QStringLiteral("DepartmentName"), Variant("九部")}}))
                    .first);
        // The department's key is assigned by the database and read back by its code.
        const int dep = queryScalar(admin, QStringLiteral("select IDX from BEIM_DEPARTMENT where DepartmentCode = 'D9'")).toInt();
        // A sale bill naming the new department keeps it from being deleted.
        QVERIFY(
            execFixture(admin, QStringLiteral("insert into DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLTYPEIDX, DepartID) values (950, 'XS-9', 14, %1)").arg(dep)));
        // A Delete with only IDX in the key.
        const auto [ok2, text2] = update(admin, "UBSCEUpdateDepartmentInfo", oneRowDelta(ChangeKind::Delete, {{QStringLiteral("IDX"), Variant(int32_t(dep))}}));
        QVERIFY(!ok2);
        // The refusal text carries the word DELETE; the check matches that fragment only.
        QVERIFY2(text2.contains(QStringLiteral("DELETE")), qPrintable(text2));
        // The three lists the partner windows read.
        QCOMPARE(column(readList(admin, "QBSCEGetInvoiceType"), "INVOICETYPE").size(), 3);
        // The first balance mode listed is the cash entry.
        QCOMPARE(column(readList(admin, "QBSCEGetBalanceMode"), "BALANCEMODE").first(), QStringLiteral("现金"));
        // The department inserted above is visible in the list.
        QVERIFY(column(readList(admin, "QBSCEGetDepartmentInfo"), "DepartmentName").contains(QStringLiteral("九部")));
    }

    // Quotable lines: ordered less already received, received less returned (the open quantity the line keeps).
    void quotableLines() {
        Client c(server.port());
        c.bind();
        // ISO text so the fixture dates compare with the current date passed to the quote.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // 701 and 702 are audited orders from partner 5, 703 is not audited, and 704 comes from
        // partner 6. Only 701 and 702 are expected to be quotable for partner 5.
        QVERIFY(execFixture(
            c, QStringLiteral("insert into DEIM_STOCKORDERMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, PRIVIDERIDX, AUDIT, ISCANCLE, REMARK) values "
                              "(701, 'CD-1', '%1', 1, 5, 1, 0, '第一单'), (702, 'CD-2', '%1', 1, 5, 1, 0, '第二单'), (703, 'CD-3', '%1', 1, 5, 0, 0, ''), "
                              "(704, 'CD-4', '%1', 1, 6, 1, 0, '')")
                   .arg(today)));
        // Open quantities: 7011 has 4 of 10 left, 7012 has none of 5, 7021 has all 8, and 7031 and
        // 7041 sit under excluded orders.
        QVERIFY(execFixture(c, QStringLiteral("insert into DEIM_STOCKORDERSUB (IDX, MAINTABLEIDX, SNO, GoodID, NUMBER, LEAVENUM, numbill, LEAVENUMbill) values "
                                              "(7011, 701, 1, 1, 10, 4, 10, 4), (7012, 701, 2, 2, 5, 0, 5, 0), (7021, 702, 1, 1, 8, 8, 8, 8), (7031, 703, 1, "
                                              "1, 3, 3, 3, 3), (7041, 704, 1, 1, 2, 2, 2, 2)")));
        // Arguments are account set 1, database, 1, partner, warehouse, kind, a from and to date
        // of today, a bill filter (0 for all), and two false flags. The reply's element 10 is the
        // flag and elements 8 and 9 the bill and line packets.
        auto quote = [&](int partner, int warehouse, int kind, Variant bills = Variant(int32_t(0))) {
            const VariantList r =
                call(c.query, "GetBillGood",
                     {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(int32_t(partner)), Variant(int32_t(warehouse)), Variant(int32_t(kind)),
                      Variant(QDate::currentDate()), Variant(QDate::currentDate()), bills, Variant(false), Variant(false)});
            return r;
        };
        VariantList r = quote(5, 0, 1);
        // On failure the message in element 8 is printed with the check.
        QVERIFY2(r[10].toBool(), qPrintable(r[8].toString()));
        QCOMPARE(column(*r[8].packet(), "BILLNUMBER"), (QStringList{"CD-1", "CD-2"}));
        // 7012 is left out because nothing of it remains open.
        QCOMPARE(column(*r[9].packet(), "IDX"), (QStringList{"7011", "7021"}));
        QCOMPARE(column(*r[9].packet(), "LEAVENUM"), (QStringList{"4", "8"}));
        // The quoted amount is ordered less open: 10 - 4 = 6 for 7011 and 8 - 8 = 0 for 7021.
        QCOMPARE(column(*r[9].packet(), "QUOTENUM"), (QStringList{"6", "0"}));
        // SEL is the boolean selection column the picker ticks.
        QCOMPARE(r[9].packet()->fields[r[9].packet()->fieldIndex(QStringLiteral("SEL"))].type, FieldType::Boolean);
        // Passing a bill key as the filter keeps only that bill's lines.
        r = quote(5, 0, 1, Variant(int32_t(702)));
        QCOMPARE(column(*r[9].packet(), "IDX"), QStringList{QStringLiteral("7021")});
        // A purchase bill of 6, of which an audited return took 2 and an unaudited one 1: its line keeps 4
        // open, as the audits leave it.
        QVERIFY(
            execFixture(c, QStringLiteral("insert into DEIM_STOCKMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, PROVIDERIDX, STORAGEIDX, AUDIT, ISCANCLE) values "
                                          "(711, 'CG-1', '%1', 2, 5, 801, 1, 0)")
                               .arg(today)));
        // The purchase line stores 4 still open out of 6.
        QVERIFY(execFixture(
            c, QStringLiteral("insert into DEIM_STOCKSUB (IDX, MAINTABLEIDX, SNO, GoodID, NUMBER, numbill, LEAVENUMbill) values (7111, 711, 1, 1, 6, 6, 4)")));
        // TH-1 is audited and TH-2 is not.
        QVERIFY(execFixture(
            c, QStringLiteral(
                   "insert into DEIM_RESTOCKMTB (IDX, BILLNUMBER, BILLTYPEIDX, AUDIT, ISCANCLE) values (721, 'TH-1', 10, 1, 0), (722, 'TH-2', 10, 0, 0)")));
        QVERIFY(execFixture(
            c, QStringLiteral("insert into DEIM_RESTOCKSUB (MAINTABLEIDX, GoodID, NUMBER, STOCKSUBIDX) values (721, 1, 2, 7111), (722, 1, 1, 7111)")));
        // Kind 2 in warehouse 801 lists the purchase line with LEAVENUM 4, which is 6 - 2. The
        // unaudited return's 1 is not taken off.
        r = quote(5, 801, 2);
        QCOMPARE(column(*r[9].packet(), "LEAVENUM"), QStringList{QStringLiteral("4")});
        // The purchase was stored in 801, so asking for warehouse 802 gives an empty line packet.
        QCOMPARE(quote(5, 802, 2)[9].packet()->rows.size(), size_t(0));
        // The lead must be the session's.
        const VariantList bad = call(c.query, "GetBillGood",
                                     {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(2)), Variant(int32_t(5)), Variant(int32_t(0)), Variant(int32_t(1)),
                                      Variant(QDate::currentDate()), Variant(QDate::currentDate()), Variant(int32_t(0)), Variant(false), Variant(false)});
        // The same call with 2 in the third argument instead of 1 is refused.
        QVERIFY(!bad[10].toBool());
    }

    // Batches of a goods in a warehouse, with or without those whose usable stock is gone.
    void batches() {
        Client c(server.port());
        c.bind();
        // Builds the batch table only when the SQLite schema lacks it, and skips the test if even
        // that fails.
        if (queryScalar(c, QStringLiteral("select count(*) from sqlite_master where name = 'DEIM_INPRICETAB'")).toInt() == 0 &&
            !execFixture(c,
                         QStringLiteral(
                             "CREATE TABLE DEIM_INPRICETAB (IDX int NOT NULL PRIMARY KEY, GOODSIDX int NOT NULL, STMIDX int NOT NULL, BATCHCODE nvarchar(50), "
                             "STOCKPRICE decimal(28,12) DEFAULT 0, USABLENUMBER decimal(18,6) DEFAULT 0, INDATE datetime, BILLNUMBER nvarchar(50))")))
            QSKIP("the account set has no batch table");
        // Goods 5 has P-1 with 4 usable and P-2 with 0 in 801, and P-3 with 1 in 802. X-1 belongs
        // to goods 6 and must never appear.
        QVERIFY(
            execFixture(c, QStringLiteral("insert into DEIM_INPRICETAB (IDX, GOODSIDX, STMIDX, BATCHCODE, STOCKPRICE, USABLENUMBER, INDATE, BILLNUMBER) values "
                                          "(71, 5, 801, 'P-1', 2.5, 4, '2026-01-02', 'CG-1'), (72, 5, 801, 'P-2', 3, 0, '2026-01-03', 'CG-2'), "
                                          "(73, 5, 802, 'P-3', 3, 1, '2026-01-04', 'CG-3'), (74, 6, 801, 'X-1', 1, 9, '2026-01-04', 'CG-4')")));
        // Lists goods 5's batch codes. A failed call returns the single entry "failed", so a
        // mismatch prints something readable instead of dereferencing a missing packet.
        auto list = [&](int warehouse, bool hideEmpty) {
            const VariantList r =
                call(c.main, "QTwoDataByTwoInt",
                     {Variant(int32_t(warehouse)), Variant(int32_t(5)), Variant(), Variant(int32_t(1)), Variant("QSALEGetBatchData"), Variant(hideEmpty)});
            return r[5].toBool() ? column(*r[2].packet(), "BATCHCODE") : QStringList{QStringLiteral("failed")};
        };
        // Hiding empty batches drops P-2 with its 0 usable.
        QCOMPARE(list(801, true), QStringList{QStringLiteral("P-1")});
        QCOMPARE(list(801, false), (QStringList{"P-1", "P-2"}));
        // Warehouse 0 spans all warehouses, giving P-1 and P-3 while P-2 stays hidden.
        QCOMPARE(list(0, true), (QStringList{"P-1", "P-3"}));
        const VariantList r = call(c.main, "QTwoDataByTwoInt",
                                   {Variant(int32_t(801)), Variant(int32_t(5)), Variant(), Variant(int32_t(1)), Variant("QSALEGetBatchData"), Variant(true)});
        const DataPacket* p = r[2].packet();
        // The reply renames stored columns: STMIDX arrives as STORAGEIDX and INDATE as STOCKTIME.
        for (const char* f : {"Sel", "IDX", "STORAGEIDX", "BATCHCODE", "BILLNUMBER", "USABLENUMBER", "STOCKTIME", "STOCKPRICE"})
            QVERIFY2(p->fieldIndex(QString::fromLatin1(f)) >= 0, f);
        QCOMPARE(p->fields[p->fieldIndex(QStringLiteral("Sel"))].type, FieldType::Boolean);
        // The first row is P-1, whose stored price is 2.5.
        QCOMPARE(p->rows[0][size_t(p->fieldIndex(QStringLiteral("STOCKPRICE")))].toDouble(), 2.5);
    }

    void billFinderList() {
        Client c(server.port());
        c.bind();
        const QDate today = QDate::currentDate();
        // CQ-1 is today's and not audited; CQ-2 is eight days old and audited.
        QVERIFY(execFixture(c, QStringLiteral("insert into DEIM_BANKINOUT (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, REMARK) values "
                                              "(61, 'CQ-1', '%1', 21, 0, 0, '存款'), (62, 'CQ-2', '%2', 21, 1, 0, '旧')")
                                   .arg(today.toString(Qt::ISODate), today.addDays(-8).toString(Qt::ISODate))));
        // Bill type, from-date and today as the to-date. As with the batch list, failure returns
        // the entry "failed".
        auto find = [&](int type, QDate from) {
            const VariantList r = call(c.main, "QTwoDataByIntAndDate",
                                       {Variant(int32_t(type)), Variant(int32_t(1)), Variant(from), Variant(today), Variant(int32_t(1)), Variant(),
                                        Variant("QSTOCGetBillByDate"), Variant(false)});
            return r[7].toBool() ? column(*r[4].packet(), "BILLNUMBER") : QStringList{QStringLiteral("failed")};
        };
        // A seven-day window holds only CQ-1, so an unaudited bill is listed too.
        QCOMPARE(find(21, today.addDays(-7)), QStringList{QStringLiteral("CQ-1")});
        // Widening to eight days adds CQ-2, listed before CQ-1.
        QCOMPARE(find(21, today.addDays(-8)), (QStringList{"CQ-2", "CQ-1"}));
        // A type with no such bills succeeds with an empty list.
        QCOMPARE(find(12, today.addDays(-7)), QStringList{});
        // Type 3 makes the call fail rather than return an empty list.
        QCOMPARE(find(3, today), QStringList{QStringLiteral("failed")});
    }

    // The bill picker's list of audited bills: each bill's lines as the picker's line conditions read
    // them (remarks and models a line each, goods IDX and prices between commas), a bill without lines
    // with none.
    void billPickerLines() {
        Client c(server.port());
        c.bind();
        const QString day = QDate::currentDate().toString(Qt::ISODate);
        // PK-1 is audited with two lines, PK-2 is audited with none, and PK-3 is not audited and
        // must be absent.
        QVERIFY(execFixture(c, QStringLiteral("insert into DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, REMARK) values "
                                              "(9101, 'PK-1', '%1', 14, 1, 0, '两行'), (9102, 'PK-2', '%1', 14, 1, 0, '无行'), "
                                              "(9103, 'PK-3', '%1', 14, 0, 0, '未审')")
                                   .arg(day)));
        // PK-1's second line has NULL spec and remark, so it adds nothing to those columns while
        // still adding its goods and price.
        QVERIFY(execFixture(c, QStringLiteral("insert into DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, SNO, GoodID, GoodSpec, NUMBER, UNITPRICE, REMARK) values "
                                              "(9101, 9101, 1, 5, '红', 1, 2.5, '加急'), (9102, 9101, 2, 7, NULL, 1, 3, NULL), "
                                              "(9103, 9103, 1, 5, '蓝', 1, 4, '')")));
        // The window runs from yesterday to tomorrow with bill type 14 in argument 4; flag and
        // packet are in elements 7 and 4.
        const VariantList r = call(c.main, "QTwoDataByIntAndDate",
                                   {Variant(int32_t(1)), Variant(int32_t(0)), Variant(QDate::currentDate().addDays(-1)),
                                    Variant(QDate::currentDate().addDays(1)), Variant(int32_t(14)), Variant(), Variant("QQURYGetBillByDate"), Variant(false)});
        QVERIFY(r[7].toBool());
        const DataPacket& p = *r[4].packet();
        const QStringList numbers = column(p, "BILLNUMBER");
        QVERIFY(!numbers.contains(QStringLiteral("PK-3")));
        // Looks up one cell by bill number and field. It returns "missing" when either is absent,
        // so the comparison fails with a visible value.
        const auto cell = [&](const char* number, const char* field) {
            const int row = int(numbers.indexOf(QLatin1String(number)));
            const int f = p.fieldIndex(QString::fromLatin1(field));
            return row < 0 || f < 0 ? QStringLiteral("missing") : p.rows[size_t(row)][size_t(f)].toString();
        };
        QCOMPARE(cell("PK-1", "SUBREMARK"), QStringLiteral("加急\n"));
        QCOMPARE(cell("PK-1", "SUBSPEC"), QStringLiteral("红\n"));
        // Every IDX sits between commas, so ',5,' marks the whole value 5.
        QCOMPARE(cell("PK-1", "SUBGOODS"), QStringLiteral(",5,7,"));
        // The price 3 is written as 3.0 in the joined text.
        QCOMPARE(cell("PK-1", "SUBPRICE"), QStringLiteral(",2.5,3.0,"));
        // A bill without lines gets empty strings, not "missing", so the fields exist for every
        // row.
        for (const char* f : {"SUBREMARK", "SUBSPEC", "SUBGOODS", "SUBPRICE"}) QCOMPARE(cell("PK-2", f), QString());
        // Lines are removed before their bills, so these sale bills do not reach other slots.
        QVERIFY(execFixture(c, QStringLiteral("delete from DEIM_SALEBILLSUB where IDX between 9101 and 9103")));
        QVERIFY(execFixture(c, QStringLiteral("delete from DEIM_SALEBILLMTB where IDX between 9101 and 9103")));
    }

    // Child categories only under 0203, two digits a level; fixed categories and items stay.
    void accountCategories() {
        Client c(server.port());
        c.bind();
        // Inserts a category with the given code and a name built from that code, and returns the
        // flag and message pair.
        auto addSort = [&](const char* code) {
            return update(c, "UBSCEUpdateAccountSort",
                          oneRowDelta(ChangeKind::Insert, {},
                                      {{QStringLiteral("ITEMSORTCODE"), Variant(code)},
                                       {QStringLiteral("SORTNAME"), Variant(QStringLiteral("类%1").arg(QLatin1String(code)))}}));
        };
        // These run in order. 02030101 succeeds only because 020301 was added first, and 02039801
        // fails because no 020398 exists.
        const struct {
            const char* code;
            bool ok;
        } cases[] = {{"020301", true},  {"020399", true},   {"0203100", false},  {"020300", false},
                     {"010301", false}, {"02030101", true}, {"02039801", false}, {"0204", false}};
        for (const auto& k : cases) QVERIFY2(addSort(k.code).first == k.ok, k.code);
        // The stored level and parent show 02030101 as level 4 under 020301. The columns are
        // queried under their stored names LEVLE and PAREANTIDX.
        QCOMPARE(queryScalar(c, QStringLiteral("select LEVLE || '/' || (select ITEMSORTCODE from BEIM_ACCOUNTNSORT p where p.IDX = s.PAREANTIDX) "
                                               "from BEIM_ACCOUNTNSORT s where ITEMSORTCODE = '02030101'"))
                     .toString(),
                 QStringLiteral("4/020301"));
        // Levels as the "add child" step reads them.
        const VariantList b = call(c.main, "QDataByIntAndStr",
                                   {Variant(int32_t(1)), Variant(int32_t(3)), Variant("0203"), Variant(), Variant("QBSCEGetBrotherItem"), Variant(false)});
        QCOMPARE(column(*b[3].packet(), "ITEMSORTCODE"), (QStringList{"020301", "020399"}));
        const int fixed = queryScalar(c, QStringLiteral("select IDX from BEIM_ACCOUNTNSORT where ITEMSORTCODE = '0203'")).toInt();
        // The fixed category 0203 cannot be deleted.
        QVERIFY(!update(c, "UBSCEUpdateAccountSort", oneRowDelta(ChangeKind::Delete, {{QStringLiteral("IDX"), Variant(int32_t(fixed))}})).first);
        // Items: never into a category with children; 59 to 74 never deleted.
        const auto [ok, text] = update(c, "UBSCEUpdateAccountItem",
                                       oneRowDelta(ChangeKind::Insert, {},
                                                   {{QStringLiteral("ITEMNAME"), Variant("房租")},
                                                    {QStringLiteral("SORTIDX"), Variant(int32_t(fixed))},
                                                    {QStringLiteral("ITEMCODE"), Variant("R1")}}));
        // 0203 has child categories, so an item is refused with wording that asks for the last
        // level.
        QVERIFY(!ok && text.contains(QStringLiteral("最末级")));
        // Item 60 lies in the protected 59 to 74 range.
        QVERIFY(!update(c, "UBSCEUpdateAccountItem", oneRowDelta(ChangeKind::Delete, {{QStringLiteral("IDX"), Variant(int32_t(60))}})).first);
        // All 16 protected items are still present.
        QCOMPARE(queryScalar(c, QStringLiteral("select count(*) from BEIM_ACCOUNTITEM where IDX between 59 and 74")).toInt(), 16);
        const VariantList items =
            call(c.main, "QDataByStr", {Variant(int32_t(1)), Variant("0103"), Variant(), Variant("QBSCEGetAccountBySortCode"), Variant(false)});
        // The items under category 0103 come back in this order.
        QCOMPARE(column(*items[2].packet(), "ITEMNAME"), (QStringList{"利息收入", "其他收入"}));
        // The count answers items only; a category holding items gets no sub-category.
        const int leaf = queryScalar(c, QStringLiteral("select IDX from BEIM_ACCOUNTNSORT where ITEMSORTCODE = '020399'")).toInt();
        const int parent = queryScalar(c, QStringLiteral("select IDX from BEIM_ACCOUNTNSORT where ITEMSORTCODE = '020301'")).toInt();
        // An item may go into the leaf.
        QVERIFY(update(c, "UBSCEUpdateAccountItem",
                       oneRowDelta(ChangeKind::Insert, {},
                                   {{QStringLiteral("ITEMNAME"), Variant("车票")},
                                    {QStringLiteral("SORTIDX"), Variant(int32_t(leaf))},
                                    {QStringLiteral("ITEMCODE"), Variant("C1")}}))
                    .first);
        // Reads the item count of one category from element 2 of the reply.
        const auto count = [&](int sort) {
            return call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(sort)), Variant(), Variant("QBSCEGetAccQtyBySortID"), Variant(false)})[2]
                .toInt();
        };
        QCOMPARE(count(leaf), 1);
        // 020301 holds a sub-category but no items, and its count is 0.
        QCOMPARE(count(parent), 0);
        // 020399 now holds an item, so adding a child under it is refused.
        const auto refused = addSort("02039901");
        QVERIFY2(!refused.first && refused.second.contains(QStringLiteral("上一级结点已被其它表引用")), qPrintable(refused.second));
    }
};

// Runs the tests without a GUI application object, since only server calls are made.
QTEST_GUILESS_MAIN(ListsServerTest)
#include "tst_lists_server.moc"
