// The partner and employee commands against a live server: saving partners (codes unique without
// regard to case, leaf categories only, no stop while a balance is open, an empty delta a no-op),
// the picker's and the list's searches (a fixed field list, the text bound, quotes included),
// balance columns only with the balance right, removal refused while referenced and done with the
// partner's links when not, the grants of a user who is not a system user, and employees.
#include "ClientDataSet.h"
#include "LiveAppServer.h"
#include "ServerSession.h"
#include "store/Store.h"

#include <QTest>

using namespace belq;
using namespace belq::test;

namespace {

// The account set every query here names; QueryTradeList takes it as its second argument, and
// initTestCase opens the same set for fixtures.
const QString kDb = QStringLiteral("Quorvel_demo");

// Runs an integer-keyed query command on the main interface for account set 1; the callers read
// the result packet at index 2 of the reply.
VariantList qInt(Client& c, const char* cmd, int key) {
    return call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(key)), Variant(), Variant(cmd), Variant(false)});
}
// The same for text-keyed commands; `in` fills the third argument and stays null unless given.
// Callers read the packet at index 2 and the success flag at index 4.
VariantList qStr(Client& c, const char* cmd, const QString& text, const Variant& in = Variant()) {
    return call(c.main, "QDataByStr", {Variant(int32_t(1)), Variant(text), in, Variant(cmd), Variant(false)});
}
// Sends a delta under the named update command. Deletions send a null delta with the partner's IDX
// in `param`. The pair is the success flag from index 3 of the reply and the server's message from
// index 4, which the tests search for the expected refusal text.
std::pair<bool, QString> update(Client& c, const char* cmd, const Variant& delta, const Variant& param = Variant()) {
    const VariantList r = call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("1"), delta, Variant(false), param, Variant(cmd)});
    return {r[3].toBool(), r[4].toString()};
}
// QueryTradeList(account set, database, user, system flag, area, category, condition, var packet, var flag).
VariantList tradeList(Client& c, int user, const QString& area, const QString& sort, const QString& cond) {
    // The system flag is always passed as true, so a result limited to granted partners shows that
    // the server does not trust the client's claim.
    return call(
        c.query, "QueryTradeList",
        {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(user)), Variant(true), Variant(area), Variant(sort), Variant(cond), Variant(), Variant(false)});
}
QStringList column(const Variant& packet, const char* field) {
    QStringList out;
    const DataPacket* p = packet.packet();
    if (!p) return out;
    const int i = p->fieldIndex(QString::fromLatin1(field));
    for (const VariantList& row : p->rows) out << (i >= 0 ? row[size_t(i)].toString() : QStringLiteral("<none>"));
    return out;
}

}  // namespace

// All slots share one live server and one database, so rows that one slot writes (grants, links,
// new partners) remain for the slots that run after it.
class PartnersServerTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    sqlite3* db = nullptr;  // the demo account set, written beside the server for fixtures
    // IDX of the non-system user that initTestCase inserts. Its rights come only from the
    // STM_OPRATORPURVIEW rows written there.
    int user2 = 0;
    // IDX values of three partner categories, read by SortCode: '001' has sub-categories, while
    // '001001' and '002001' are leaves.
    int leafA = 0, leafB = 0, parent = 0;

    // Runs fixture SQL directly on the shared database. On failure it frees SQLite's message and
    // reports it together with the statement that failed.
    void sql(const QString& text) {
        char* err = nullptr;
        if (sqlite3_exec(db, text.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString e = QString::fromUtf8(err);
            sqlite3_free(err);
            QFAIL(qPrintable(e + QStringLiteral(" in ") + text));
        }
    }
    // Returns the first column of the first row as an int. It returns -1 when preparing fails or
    // no row comes back, which the callers' `> 0` checks treat as "not found".
    int scalar(const QString& text) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, text.toUtf8().constData(), -1, &st, nullptr);
        const int v = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    }
    // A new partner's delta built the way the editor builds it: the empty record, one appended row.
    Variant newPartner(Client& c, const QString& code, const QString& name, int sort, int area = 0) {
        ClientDataSet ds;
        ds.setData(qInt(c, "QBSCEGetTradutByTrdUtID", -1)[2]);
        ds.append();
        ds.fieldByName(QStringLiteral("UNITCODE")).setValue(Variant(code));
        ds.fieldByName(QStringLiteral("UNITNAME")).setValue(Variant(name));
        ds.fieldByName(QStringLiteral("SORTIDX")).setValue(Variant(int32_t(sort)));
        ds.fieldByName(QStringLiteral("AREAIDX")).setValue(Variant(int32_t(area)));
        ds.post();
        return ds.delta();
    }
    // Loads the stored partner by IDX and edits one field, so the delta holds a single modify row
    // for that record.
    Variant changePartner(Client& c, int idx, const char* field, const Variant& value) {
        ClientDataSet ds;
        ds.setData(qInt(c, "QBSCEGetTradutByTrdUtID", idx)[2]);
        ds.edit();
        ds.fieldByName(QString::fromLatin1(field)).setValue(value);
        ds.post();
        return ds.delta();
    }
    // The code is pasted into the SQL literal, so only codes without a quote can be looked up this
    // way.
    int idxOfCode(const QString& code) { return scalar(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNIT WHERE UNITCODE = '%1'").arg(code)); }

private slots:
    void initTestCase() {
        // The server must be running before any Client connects. errorString gives the reason when
        // it fails to start.
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // A store on the server's data directory opens the same SQLite file the server uses, so
        // fixture rows written here are visible to its commands.
        server::Store store(server.dataDir());
        db = store.open(kDb);
        // Waits up to 10 seconds on locks held by the server instead of failing the fixture
        // statement at once.
        sqlite3_busy_timeout(db, 10000);
        // Tables of neighbouring windows that a partner removal and the balances read, when present.
        sql(QStringLiteral("CREATE TABLE IF NOT EXISTS DEIM_SHOUDRECEVEINI (IDX integer primary key, TRADEUNITIDX int, ACCOUNTBALANCE float)"));
        sql(QStringLiteral("CREATE TABLE IF NOT EXISTS DEIM_OUGHTPAYINI (IDX integer primary key, PROVIDERIDX int, ACCOUNTSUM float)"));
        sql(QStringLiteral("CREATE TABLE IF NOT EXISTS BEIM_USERTRADEUNIT (IDX integer primary key, USERIDX int, TRADEUNITIDX int)"));
        sql(QStringLiteral("CREATE TABLE IF NOT EXISTS C_PriceTrack (IDX integer primary key, TradeUnitID int, GoodsID int)"));
        // SYS 0 makes 'u2' a user who is not a system user. The only grant it gets is the one
        // inserted below.
        sql(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS) VALUES ('u2', '二号', '', 0)"));
        user2 = scalar(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'u2'"));
        // User 2 may view and change partners (235: 1|2|4) and nothing of the balances (175).
        sql(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 235, 7)").arg(user2));
        // These categories come from the demo data. The QVERIFY below stops the suite early if any
        // of them is missing.
        parent = scalar(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNITSORT WHERE SortCode = '001'"));
        leafA = scalar(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNITSORT WHERE SortCode = '001001'"));
        leafB = scalar(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNITSORT WHERE SortCode = '002001'"));
        QVERIFY(parent > 0 && leafA > 0 && leafB > 0);
    }
    void cleanupTestCase() { sqlite3_close(db); }

    void savingPartnersKeepsTheRules() {
        Client c(server.port());
        c.bind();
        QCOMPARE(update(c, "UBSCEUpdateTradeUt", Variant()).first, true);  // empty delta: nothing to do
        // T100 is saved in a leaf category. Its IDX, read back from the table, anchors the refusal
        // cases and the change check below.
        QVERIFY(update(c, "UBSCEUpdateTradeUt", newPartner(c, QStringLiteral("T100"), QStringLiteral("测试一"), leafA)).first);
        const int t100 = idxOfCode(QStringLiteral("T100"));
        QVERIFY(t100 > 0);
        const struct {
            const char* code;
            const char* name;
            int sort;
            const char* refusal;
        } refused[] = {
            {"t100", "同码不同大小写", 0, "该编号已经存在"},
            {"T101", "非末级类别", -1, "当前类别不是最末级结点"},
            {"T102", "无类别", -2, "必须选择单位类别"},
            {"", "无编码", 0, "单位名称，编码必须不能为空"},
        };
        for (const auto& k : refused) {
            // Maps the table's markers to categories: 0 selects the leaf, -1 selects the parent
            // that has sub-categories, and -2 falls through to 0, meaning no category.
            const int sort = k.sort == 0 ? leafA : k.sort == -1 ? parent : 0;
            const auto r = update(c, "UBSCEUpdateTradeUt", newPartner(c, QString::fromLatin1(k.code), QString::fromUtf8(k.name), sort));
            // Each case must be refused, and the message must contain the expected text. The code
            // and the server's message are printed when it is not.
            QVERIFY2(!r.first && r.second.contains(QString::fromUtf8(k.refusal)), qPrintable(QString::fromLatin1(k.code) + QStringLiteral(": ") + r.second));
        }
        // SQLite's LIKE ignores ASCII case, so this count of 1 also proves that the lower-case
        // "t100" was not stored, besides T101 and T102.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNIT WHERE UNITCODE LIKE 'T10%'")), 1);
        // Its own code passes on a change of another field; code proposals are checked by IDX|code.
        QVERIFY(update(c, "UBSCEUpdateTradeUt", changePartner(c, t100, "LINKMAN", Variant(QStringLiteral("张三")))).first);
        const VariantList e =
            call(c.main, "QDataByStr",
                 {Variant(int32_t(1)), Variant(QStringLiteral("%1|t100").arg(t100)), Variant(int32_t(2)), Variant("QBSCEIfExistByCode"), Variant(false)});
        // With T100's own IDX in front of the code, the existence check reports 0, even though
        // "t100" matches T100's code when case is ignored.
        QCOMPARE(e[2].toInt(), 0);
    }

    void stopRefusedWhileABalanceIsOpen() {
        Client c(server.port());
        c.bind();
        QVERIFY(update(c, "UBSCEUpdateTradeUt", newPartner(c, QStringLiteral("S1"), QStringLiteral("欠款户"), leafA)).first);
        const int s1 = idxOfCode(QStringLiteral("S1"));
        // An audited opening balance: its row and the ledger row its audit writes.
        sql(QStringLiteral("INSERT INTO DEIM_SHOUDRECEVEINI (TRADEUNITIDX, ACCOUNTBALANCE) VALUES (%1, 120.5)").arg(s1));
        sql(QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney) "
                           "VALUES (-2, 0, '期初应收', '1900-01-01 00:00:00', %1, 120.5, 0)")
                .arg(s1));
        // The partner now has an audited opening receivable, so setting STOPUSE must be refused
        // and the stored flag must stay 0.
        auto r = update(c, "UBSCEUpdateTradeUt", changePartner(c, s1, "STOPUSE", Variant(true)));
        QVERIFY2(!r.first && r.second.contains(QStringLiteral("有往来账不能停用")), qPrintable(r.second));
        QCOMPARE(scalar(QStringLiteral("SELECT STOPUSE FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(s1)), 0);
        // The balances the windows read show the same figure.
        const VariantList b = call(c.main, "QTwoDataByIntAndDate",
                                   {Variant(int32_t(1)), Variant(int32_t(1)), Variant(0.0), Variant(0.0), Variant(int32_t(2)), Variant(QStringLiteral("S1")),
                                    Variant("QQURYGetShouldReceAndPayx"), Variant(true)});
        // The flag at index 7 reports success and the packet sits at index 4. The query by code
        // "S1" returns one row that shows the opening receivable and no payable.
        QVERIFY(b[7].toBool());
        const DataPacket* p = b[4].packet();
        QVERIFY(p);
        QCOMPARE(int(p->rows.size()), 1);
        QCOMPARE(p->rows[0][size_t(p->fieldIndex(QStringLiteral("SHOUDRECEVE")))].toDouble(), 120.5);
        QCOMPARE(p->rows[0][size_t(p->fieldIndex(QStringLiteral("SHOUDPAY")))].toDouble(), 0.0);
        // Removing both the balance row and its ledger row clears the balance. After that the same
        // stop change is accepted and STOPUSE reads 1.
        sql(QStringLiteral("DELETE FROM DEIM_SHOUDRECEVEINI WHERE TRADEUNITIDX = %1").arg(s1));
        sql(QStringLiteral("DELETE FROM RecePayLog WHERE TradeID = %1").arg(s1));
        r = update(c, "UBSCEUpdateTradeUt", changePartner(c, s1, "STOPUSE", Variant(true)));
        QVERIFY2(r.first, qPrintable(r.second));
        QCOMPARE(scalar(QStringLiteral("SELECT STOPUSE FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(s1)), 1);
    }

    void pickerSearchesByAreaCategoryAndText() {
        Client c(server.port());
        c.bind();
        // The name contains a quote and an ampersand, so the searches below show that text with
        // quotes is matched as a value and not spliced into the SQL.
        QVERIFY(update(c, "UBSCEUpdateTradeUt", newPartner(c, QStringLiteral("Q1"), QStringLiteral("O'Brien & Sons"), leafB)).first);
        const struct {
            const char* area;
            const char* sort;
            const char* cond;
            QStringList codes;
        } cases[] = {
            {"", "", "UnitName LIKE '%O'Brien%'", {QStringLiteral("Q1")}},
            {"", "", "unitname like '%o'brien & sons%'", {QStringLiteral("Q1")}},
            {"", "002001", "UnitCode LIKE '%GYS00%'", {QStringLiteral("GYS001"), QStringLiteral("GYS002"), QStringLiteral("GYS003"), QStringLiteral("GYS004")}},
            {"002001", "001", "", {QStringLiteral("KH003"), QStringLiteral("KH007")}},
            {"002", "002002", "", {QStringLiteral("GYS006")}},
            {"", "", "SPELLCODE LIKE '%zz_no_such%'", {}},
        };
        for (const auto& k : cases) {
            // Each case passes area and category codes plus a condition of one list field LIKE a
            // text. The UnitCode column must match exactly, in order. The second case, written in
            // lower case, still finds Q1.
            const VariantList r = tradeList(c, 1, QString::fromLatin1(k.area), QString::fromLatin1(k.sort), QString::fromUtf8(k.cond));
            QVERIFY2(r[8].toBool(), qPrintable(r[7].toString()));
            QCOMPARE(column(r[7], "UnitCode"), k.codes);
        }
        // Anything but one field of the list and one text is refused, not run.
        for (const char* bad : {"1=1", "UnitName LIKE '%a%' OR 1=1 --", "IDX LIKE '%1%'", "UnitName = 'x'"}) {
            // Refused cases, each with the flag at index 8 false: a condition without LIKE, a LIKE
            // followed by OR and a comment, IDX (which is not in the field list), and an equality.
            const VariantList r = tradeList(c, 1, QString(), QString(), QString::fromLatin1(bad));
            QVERIFY2(!r[8].toBool(), bad);
        }
        // The list window's ",n,text" codes: name without regard to case, phone, mobile; a bad number refused.
        QCOMPARE(column(qStr(c, "QBSCEGetTraUnitBySortCode", QStringLiteral(",2,o'brien"))[2], "UNITCODE"), QStringList{QStringLiteral("Q1")});
        QCOMPARE(column(qStr(c, "QBSCEGetTraUnitBySortCode", QStringLiteral(",5,13602600007"))[2], "UNITCODE"), QStringList{QStringLiteral("GYS007")});
        // A plain category code, rather than the ",n,text" form, returns three rows for '002002'.
        QCOMPARE(column(qStr(c, "QBSCEGetTraUnitBySortCode", QStringLiteral("002002"))[2], "SORTNAME").size(), 3);
        // An unknown search code such as 9 makes the command fail, shown by the flag at index 4.
        QVERIFY(!qStr(c, "QBSCEGetTraUnitBySortCode", QStringLiteral(",9,x"))[4].toBool());
    }

    void balanceColumnsOnlyWithTheRight() {
        Client admin(server.port());
        admin.bind();
        // The client bound without a user argument gets both balance columns in the trade list.
        const VariantList withRight = tradeList(admin, 1, QString(), QString(), QString());
        QVERIFY(withRight[7].packet()->fieldIndex(QStringLiteral("Receivable")) >= 0);
        QVERIFY(withRight[7].packet()->fieldIndex(QStringLiteral("Payable")) >= 0);
        Client c(server.port());
        c.bind(user2);
        // Grants user2 KH001 alone, so both lists below must show exactly that partner.
        sql(QStringLiteral("INSERT INTO BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) VALUES (%1, %2)").arg(user2).arg(idxOfCode(QStringLiteral("KH001"))));
        // tradeList passes the system flag as true even here, yet the server still limits user2 to
        // the granted partner and drops the balance columns.
        const VariantList r = tradeList(c, user2, QString(), QString(), QString());
        QVERIFY2(r[8].toBool(), qPrintable(r[7].toString()));
        QCOMPARE(r[7].packet()->fieldIndex(QStringLiteral("Receivable")), -1);
        QCOMPARE(r[7].packet()->fieldIndex(QStringLiteral("Payable")), -1);
        // Not a system user: only the granted partner, also when the client claims to be one.
        QCOMPARE(column(r[7], "UnitCode"), QStringList{QStringLiteral("KH001")});
        QCOMPARE(column(qStr(c, "QBSCEGetTraUnitBySortCode", QString())[2], "UNITCODE"), QStringList{QStringLiteral("KH001")});
        // And the balances query itself is refused.
        const VariantList b = call(c.main, "QTwoDataByIntAndDate",
                                   {Variant(int32_t(1)), Variant(int32_t(user2)), Variant(0.0), Variant(0.0), Variant(int32_t(1)), Variant(QString()),
                                    Variant("QQURYGetShouldReceAndPayx"), Variant(true)});
        // The flag at index 7 is false: user2 has no right on the balances, so the query is
        // refused rather than returning empty.
        QVERIFY(!b[7].toBool());
    }

    void deleteRefusedWhenReferencedDoneWithLinksWhenNot() {
        Client c(server.port());
        c.bind();
        // KH002 is referenced by a sale order and KH004 has an opening payable with its ledger
        // row. KH003 has only a user link and a price-track row, which a removal should take with
        // it.
        const int used = idxOfCode(QStringLiteral("KH002"));
        const int owing = idxOfCode(QStringLiteral("KH004"));
        const int free = idxOfCode(QStringLiteral("KH003"));
        sql(QStringLiteral("INSERT INTO DEIM_SALEORDERMTB (IDX, BILLNUMBER, TRADEUNITIDX) VALUES (901, 'XSDD901', %1)").arg(used));
        sql(QStringLiteral("INSERT INTO DEIM_OUGHTPAYINI (PROVIDERIDX, ACCOUNTSUM) VALUES (%1, -3)").arg(owing));
        sql(QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney) "
                           "VALUES (-3, 0, '期初应付', '1900-01-01 00:00:00', %1, 0, -3)")
                .arg(owing));
        sql(QStringLiteral("INSERT INTO BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) VALUES (%1, %2)").arg(user2).arg(free));
        sql(QStringLiteral("INSERT INTO C_PriceTrack (TradeUnitID, GoodsID) VALUES (%1, 1)").arg(free));
        const struct {
            int idx;
            const char* refusal;
        } refused[] = {{used, "往来单位已再单据中使用，无法删除！"}, {owing, "有往来账不能删除！"}, {99999, "往来单位不存在"}};
        for (const auto& k : refused) {
            // A deletion sends no delta and passes the IDX as the parameter. 99999 names no
            // partner, so it is refused as missing.
            const auto r = update(c, "UBSCEDeleteTradeUnit", Variant(), Variant(int32_t(k.idx)));
            QVERIFY2(!r.first && r.second.contains(QString::fromUtf8(k.refusal)), qPrintable(r.second));
        }
        // Both refused partners must still exist after the attempts.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNIT WHERE IDX IN (%1, %2)").arg(used).arg(owing)), 2);
        // Without the right to change partners nothing is removed.
        Client u(server.port());
        u.bind(user2);
        // Leaves user2 with only bit 1 on object 235, so the removal fails. The grant is then set
        // back to 7 so the later steps are not affected.
        sql(QStringLiteral("UPDATE STM_OPRATORPURVIEW SET PURVIEWIDX = 1 WHERE OPRATORIDX = %1 AND OBJECTIDX = 235").arg(user2));
        QVERIFY(!update(u, "UBSCEDeleteTradeUnit", Variant(), Variant(int32_t(free))).first);
        sql(QStringLiteral("UPDATE STM_OPRATORPURVIEW SET PURVIEWIDX = 7 WHERE OPRATORIDX = %1 AND OBJECTIDX = 235").arg(user2));
        // The client bound without a user argument removes KH003. The removal also deletes its
        // BEIM_USERTRADEUNIT and C_PriceTrack rows, as the counts below check.
        const auto r = update(c, "UBSCEDeleteTradeUnit", Variant(), Variant(int32_t(free)));
        QVERIFY2(r.first, qPrintable(r.second));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(free)), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM BEIM_USERTRADEUNIT WHERE TRADEUNITIDX = %1").arg(free)), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM C_PriceTrack WHERE TradeUnitID = %1").arg(free)), 0);
        // A delete row in the partner delta takes the same checks.
        ClientDataSet ds;
        // Loads KH002 and deletes it in the data set, so the delta carries a delete row. The
        // update command must refuse it as the direct removal did.
        ds.setData(qInt(c, "QBSCEGetTradutByTrdUtID", used)[2]);
        ds.deleteRecord();
        QVERIFY(!update(c, "UBSCEUpdateTradeUt", ds.delta()).first);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(used)), 1);
    }

    void pinyinCodesFilledByTheServer() {
        Client c(server.port());
        c.bind();
        // Clearing every SPELLCODE makes the count below cover all partners, not only the ones
        // created in this run.
        sql(QStringLiteral("UPDATE BEIM_TRADEUNIT SET SPELLCODE = NULL"));
        // The command takes no delta and fills every missing code on the server.
        QVERIFY(update(c, "UBSCEUpdateGoodsPinyin", Variant()).first);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNIT WHERE SPELLCODE IS NULL OR SPELLCODE = ''")), 0);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT SPELLCODE FROM BEIM_TRADEUNIT WHERE UNITCODE = 'GYS006'", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        // The comparison lower-cases the stored code, so the letter case the server writes does
        // not matter.
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower(), QStringLiteral("bjzkyq"));
        sqlite3_finalize(st);
    }

    void employeesAndTheirCategories() {
        Client c(server.port());
        c.bind();
        // Categories 01, 02, 0201, 0202, 03: the last sibling per level and parent, the count per category.
        const VariantList level1 =
            call(c.main, "QDataByIntAndStr",
                 {Variant(int32_t(1)), Variant(int32_t(1)), Variant(QString()), Variant(), Variant("QBSCEGetBrotherEmploy"), Variant(false)});
        // The integer argument is 1 for the top level and 2 for the level under the code '02'
        // given as text. They return 01, 02, 03 and then 0201, 0202.
        QCOMPARE(column(level1[3], "EmployeeSortCode"), (QStringList{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")}));
        const VariantList under02 =
            call(c.main, "QDataByIntAndStr",
                 {Variant(int32_t(1)), Variant(int32_t(2)), Variant(QStringLiteral("02")), Variant(), Variant("QBSCEGetBrotherEmploy"), Variant(false)});
        QCOMPARE(column(under02[3], "EmployeeSortCode"), (QStringList{QStringLiteral("0201"), QStringLiteral("0202")}));
        const int sales = scalar(QStringLiteral("SELECT IDX FROM BEIM_EMPLOYEESORT WHERE EmployeeSortCode = '0201'"));
        const int business = scalar(QStringLiteral("SELECT IDX FROM BEIM_EMPLOYEESORT WHERE EmployeeSortCode = '02'"));
        // Category 0201 counts two employees.
        QCOMPARE(qInt(c, "QBSCEGetEplQtyBySortId", sales)[2].toInt(), 2);
        // The employees listed for category code '02' come back as these three numbers, in this
        // order.
        QCOMPARE(column(qStr(c, "QBSCEGetEmployeeBySort", QStringLiteral("02"))[2], "EMPLOYEENUMBER"),
                 (QStringList{QStringLiteral("E002"), QStringLiteral("E003"), QStringLiteral("E004")}));
        // Key -1 gives an empty packet that still carries the employee columns. The lambda below
        // appends its new row to it.
        QCOMPARE(qInt(c, "QBSCEGetEmployee", -1)[2].packet()->rows.size(), size_t(0));
        QVERIFY(qInt(c, "QBSCEGetEmployee", -1)[2].packet()->fieldIndex(QStringLiteral("EMPLOYEENUMBER")) >= 0);
        // The salesman picker asks with 0: all employees, as with -2.
        QCOMPARE(qInt(c, "QBSCEGetEmployee", 0)[2].packet()->rows.size(), qInt(c, "QBSCEGetEmployee", -2)[2].packet()->rows.size());
        // At least three rows, so the equality above cannot hold between two empty lists.
        QVERIFY(qInt(c, "QBSCEGetEmployee", 0)[2].packet()->rows.size() >= 3);

        // Builds and sends an insert delta for one employee in department 1. The caller chooses
        // the number and the category.
        auto employee = [&](const QString& number, int sort) {
            ClientDataSet ds;
            ds.setData(qInt(c, "QBSCEGetEmployee", -1)[2]);
            ds.append();
            ds.fieldByName(QStringLiteral("EMPLOYEENAME")).setValue(Variant(QStringLiteral("新人")));
            ds.fieldByName(QStringLiteral("EMPLOYEENUMBER")).setValue(Variant(number));
            ds.fieldByName(QStringLiteral("PERSONSORTIDX")).setValue(Variant(int32_t(sort)));
            ds.fieldByName(QStringLiteral("DEPARTMENTIDX")).setValue(Variant(int32_t(1)));
            ds.post();
            return update(c, "UBSCEUpdateEmployee", ds.delta());
        };
        QVERIFY(employee(QStringLiteral("E100"), sales).first);
        // "e100" differs from the stored E100 only in case and is refused as a duplicate key. E101
        // in '02', which has sub-categories, is refused as not a leaf.
        auto r = employee(QStringLiteral("e100"), sales);
        QVERIFY2(!r.first && r.second.contains(QStringLiteral("重复键")), qPrintable(r.second));
        r = employee(QStringLiteral("E101"), business);
        QVERIFY2(!r.first && r.second.contains(QStringLiteral("当前类别不是最末级结点")), qPrintable(r.second));
        // A category with employees or sub-categories stays.
        for (int key : {sales, business}) {
            // Deleting category 0201 (which has employees) or category 02 (which has
            // sub-categories) is refused, and both rows remain.
            ClientDataSet ds;
            ds.setData(qInt(c, "QBSCEGetEmployeeSortInfo", key)[2]);
            ds.deleteRecord();
            QVERIFY(!update(c, "UBSCEUpdateEmployeeSortInfo", ds.delta()).first);
        }
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM BEIM_EMPLOYEESORT WHERE IDX IN (%1, %2)").arg(sales).arg(business)), 2);
    }
};

QTEST_GUILESS_MAIN(PartnersServerTest)
#include "tst_partners_server.moc"
