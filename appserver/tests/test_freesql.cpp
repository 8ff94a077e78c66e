// Client-composed SQL on a server connection: password digests never leave the database, a statement
// that would run for ever is stopped, and a result too big for one answer is refused before it
// exhausts memory. The administrator's SQL executor changes rows and nothing else: not what the posting
// owns, and it reads no password digest in any shape. Against a live server: a narrow user reads the ledgers, settlements, snapshots,
// stock rows and goods units of his scope only, whatever schema name he writes, and no predicate of
// his is evaluated on a row outside it (no error tells him a hidden row exists); shared grid layouts,
// keys, goods prices and category names stay sound whoever writes them; and no call grows the server
// past its memory bound, nor works for long in one function call.
#include "BillCalls.h"
#include "DemoFiles.h"
#include "LiveAppServer.h"
#include "ServerSession.h"
#include "TestThread.h"
#include "Wire.h"
#include "posting/BillTypes.h"
#include "store/FreeSqlPolicy.h"
#include "store/Packet.h"
#include "store/SqlText.h"
#include "store/Store.h"
#include "store/WriteScope.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <cmath>
#include <limits>

using namespace belq;
using namespace belq::server;
using namespace belq::test;

namespace {

const QString kDb = QStringLiteral("Quorvel_demo");

QString scalar(Client& c, const QString& sql) { return freeSqlAnswer(c, true, sql).firstText(); }

// A delta of one modified row of `key` of `table` as a client that loaded it (through `c`) sends it:
// the fields as sent, each marked changed.
DeltaPacket modifyRow(Client& c, const char* table, const char* keyField, int64_t key, const QList<std::pair<QString, Variant>>& fields) {
    ChangeFields changes;
    for (const auto& [name, value] : fields) changes.append({name, value});
    return storedRowChange(c, QString::fromLatin1(table), QString::fromLatin1(keyField), key, changes);
}
// UDeltaData(account set, user, delta, var flag, var parameter / error, command): the flag and the text.
std::pair<bool, QString> deltaCommand(Client& c, const char* command, const DeltaPacket& d, const Variant& param = Variant()) {
    const VariantList r = call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("x"), Variant(d), Variant(false), param, Variant(command)});
    return {r[3].toBool(), r[4].toString()};
}

// The server's memory where it bounds it (bytes, all connections together), from its test hook: SQLite's
// in use now and the most at once since the last ask, the same of the free-SQL answers' budget. Each
// ask starts the next high-water marks from what is in use then.
struct MemoryMarks {
    qint64 sqliteNow = -1, sqlitePeak = -1, answersNow = -1, answersPeak = -1;
};
MemoryMarks memoryMarks(Client& c) {
    const VariantList r = call(c.main, "TestMemoryPeaks", {Variant(int64_t(0)), Variant(int64_t(0)), Variant(int64_t(0)), Variant(int64_t(0))});
    return {r[0].toInt64(), r[1].toInt64(), r[2].toInt64(), r[3].toInt64()};
}

// The server's resident and peak resident memory (kB), from /proc.
std::pair<qint64, qint64> residentKb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {-1, -1};
    qint64 rss = -1, peak = -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) rss = line.mid(6).trimmed().split(' ').front().toLongLong();
        if (line.startsWith("VmHWM:")) peak = line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return {rss, peak};
}

}  // namespace

class FreeSqlTest : public QObject {
    Q_OBJECT
    sqlite3* db = nullptr;
    LiveAppServer server;
    // narrow: sales rights, one partner, one warehouse, one goods and one account granted, neither
    // price visibility nor other users' bills; clerk: no rights and no grants at all; own: every partner,
    // warehouse, goods and account, his own bills only; deputy: everything in sight and the rights window
    // (214: look, add, modify) without being an administrator.
    int narrow = 0, clerk = 0, own = 0, deputy = 0;
    int p1 = 0, p2 = 0, w1 = 0, w2 = 0, g1 = 0, g2 = 0, a1 = 0, a2 = 0;

    int key(Client& c, const QString& sql) { return scalar(c, sql).toInt(); }

    // The administrator's SQL executor: empty when the batch ran, else the refusal the window shows.
    static QString executor(Client& c, const QString& sql) {
        const VariantList r =
            call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("admin"), Variant(sql), Variant(false), Variant(), Variant("UUSERExecSQL")});
        return r[3].toBool() ? QString() : r[4].toString();
    }

    // The first column of the first row of `sql`, as text ("<null>" for NULL).
    QString first(const char* sql) {
        Stmt st(db, QString::fromLatin1(sql));
        if (!st.step()) return QStringLiteral("<none>");
        return st.isNull(0) ? QStringLiteral("<null>") : st.text(0);
    }

private slots:
    void initTestCase() {
        // The SQL executor's bound, small: a statement that never ends alone is stopped at it.
        QVERIFY2(server.start({QStringLiteral("--sql-executor-bound"), QStringLiteral("300")}), "AppServer did not start");
        Client c(server.port());
        c.bind();
        narrow = addUser(c, "narrow", QStringLiteral("窄"));
        clerk = addUser(c, "clerk", QStringLiteral("店员"));
        p1 = key(c, QStringLiteral("select min(IDX) from BEIM_TRADEUNIT"));
        p2 = key(c, QStringLiteral("select max(IDX) from BEIM_TRADEUNIT"));
        w1 = key(c, QStringLiteral("select min(IDX) from DEIM_STM"));
        w2 = key(c, QStringLiteral("select max(IDX) from DEIM_STM"));
        g1 = key(c, QStringLiteral("select min(IDX) from BEIM_GOODS"));
        g2 = key(c, QStringLiteral("select max(IDX) from BEIM_GOODS"));
        a1 = key(c, QStringLiteral("select min(IDX) from BEIM_PAYMENTACCOUNT"));
        a2 = key(c, QStringLiteral("select max(IDX) from BEIM_PAYMENTACCOUNT"));
        own = addUser(c, "own", QStringLiteral("本人单据"), false, true, false);
        deputy = addUser(c, "deputy", QStringLiteral("副手"), false, true, true);
        QVERIFY(narrow > 1 && clerk > 1 && own > 1 && deputy > 1);
        QVERIFY(execFixture(c, QStringLiteral("update STM_USR set LOOKDanwei = 1, LOOKCangku = 1, LOOKGoods = 1, LOOKZhanghu = 1 where IDX in (%1, %2); "
                                              "insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (214, %2, 7)")
                                   .arg(own)
                                   .arg(deputy)));
        QVERIFY(p1 < p2 && w1 < w2 && g1 < g2 && a1 < a2);
        QVERIFY(execFixture(c, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (14, %1, 255); "
                                              "insert into BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) values (%1, %2); "
                                              "insert into STM_USRSTM (UserIDX, STMIDX) values (%1, %3); "
                                              "insert into STM_USRGOODS (USERIDX, GOODSIDX) values (%1, %4); "
                                              "insert into STM_USRACCOUNT (USRIDX, ACCOUNTIDX) values (%1, %5)")
                                   .arg(narrow)
                                   .arg(p1)
                                   .arg(w1)
                                   .arg(g1)
                                   .arg(a1)));
    }

    void init() {
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        exec(db,
             "CREATE TABLE STM_USR (IDX INTEGER PRIMARY KEY, USRCOD VARCHAR(50), PWD VARCHAR(64));"
             "INSERT INTO STM_USR VALUES (1, 'admin', 'ABCDEF0123456789');");
    }
    void cleanup() {
        sqlite3_close(db);
        db = nullptr;
    }

    // A narrow user reads, through free SQL, only the rows of his scope in the ledgers, settled rows,
    // month snapshots, stock rows, batches, goods units and goods totals; a clerk with no grant none.
    // Each row compares his count with the administrator's count of the rows in scope.
    void ledgersAndStockReadWithinTheScope() {
        Client c(server.port());
        c.bind();
        const QString fixture =
            QStringLiteral(
                "insert into DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLTYPEIDX, AUDIT, ISCANCLE, BillManID, TRADEUNITIDX, STMIDX) values "
                "(80001, 'FS1', 14, 1, 0, %1, %2, %4), (80002, 'FS2', 14, 1, 0, 1, %2, %4), (80003, 'FS3', 14, 1, 0, %1, %3, %4);"
                "insert into DEIM_SALEBILLSUB (MAINTABLEIDX, SNO, GoodID, NUMBER) values (80001, 1, %6, 1), (80001, 2, %7, 1), (80002, 1, %6, 1), (80003, 1, "
                "%6, 1);"
                "insert into DEIM_GATHERMTB (IDX, BILLNUMBER, BILLTYPEIDX, AUDIT, ISCANCLE, BillManID, PAYUNITIDX) values "
                "(80011, 'FR1', 19, 1, 0, %1, %2), (80012, 'FR2', 19, 1, 0, 1, %2);"
                "insert into DEIM_PAYMENTMTB (IDX, BILLNUMBER, BILLTYPEIDX, AUDIT, ISCANCLE, BillManID, GATHERUNITIDX) values "
                "(80021, 'FP1', 20, 1, 0, %1, %2), (80022, 'FP2', 20, 1, 0, 1, %2);"
                "insert into DEIM_RECEMONEYBILL (MAINTABLEIDX, REMARK, tradeunitidx, RECEMONEY) values (80011, 'fs', %2, 1), (80012, 'fs', %2, 1);"
                "insert into DEIM_PAYMENMONEYBILL (MAINTABLEIDX, REMARK, tradeunitidx, BALANCEMONEY) values (80021, 'fs', %2, 1), (80022, 'fs', %2, 1);"
                "insert into RecePayLog (BillType, BillID, TradeID, ReceMoney, REMARK) values (14, 80001, %2, 1, 'fs'), (14, 80002, %2, 1, 'fs'), "
                "(-2, 0, %2, 1, 'fs'), (-2, 0, %3, 1, 'fs'), (14, 80003, %3, 1, 'fs');"
                "insert into AccountLog (BillType, BillID, AccountID, TradeID, InMoney, REMARK) values (19, 80011, %8, %2, 1, 'fs'), "
                "(19, 80012, %8, %2, 1, 'fs'), (-1, 0, %9, 0, 1, 'fs'), (-1, 0, %8, 0, 1, 'fs');"
                "insert into RecePayMonth (YEARMONTH, TradeID, ReceBalance) values (209901, %2, 1), (209901, %3, 1);"
                "insert into AccountMonth (YEARMONTH, AccountID, Balance) values (209901, %8, 1), (209901, %9, 1);"
                "insert into StorLog (BillNo, BillID, BillType, GoodID, StmID, TradeID, Number) values ('FS', 80001, 14, %6, %4, %2, 1), "
                "('FS', 80002, 14, %6, %4, %2, 1), ('FS', 80001, 14, %7, %4, %2, 1), ('FS', 80001, 14, %6, %5, %2, 1);"
                "insert into StorMonth (YEARMONTH, GoodID, StmID, Number) values (209901, %6, %4, 1), (209901, %7, %4, 1), (209901, %6, %5, 1);"
                "delete from BEIM_STOINFOR where GOODSIDX in (%6, %7) and STMIDX in (%4, %5);"
                "insert into BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER) values (%6, %4, 1), (%7, %4, 1), (%6, %5, 1);"
                "insert into DEIM_INPRICETAB (GOODSIDX, STMIDX, BATCHCODE, TRADEUNITIDX) values (%6, %4, 'FS', %3), (%7, %4, 'FS', %2), (%6, %5, 'FS', %2);")
                .arg(narrow)
                .arg(p1)
                .arg(p2)
                .arg(w1)
                .arg(w2)
                .arg(g1)
                .arg(g2)
                .arg(a1)
                .arg(a2);
        QVERIFY(execFixture(c, fixture));
        Client u(server.port());
        u.bind(narrow);
        Client k(server.port());
        k.bind(clerk);
        const struct {
            const char* rows;  // "TABLE where ...": the rows the case counts
            QString inScope;   // the narrow user's rows among them
        } cases[] = {
            {"RecePayLog where REMARK = 'fs'", QStringLiteral("TradeID = %1 and BillID <> 80002").arg(p1)},
            {"AccountLog where REMARK = 'fs'", QStringLiteral("AccountID = %1 and BillID <> 80012").arg(a1)},
            {"DEIM_RECEMONEYBILL where REMARK = 'fs'", QStringLiteral("MAINTABLEIDX = 80011")},
            {"DEIM_PAYMENMONEYBILL where REMARK = 'fs'", QStringLiteral("MAINTABLEIDX = 80021")},
            {"RecePayMonth where YEARMONTH = 209901", QStringLiteral("TradeID = %1").arg(p1)},
            {"AccountMonth where YEARMONTH = 209901", QStringLiteral("AccountID = %1").arg(a1)},
            {"StorLog where BillNo = 'FS'", QStringLiteral("BillID = 80001 and GoodID = %1 and StmID = %2").arg(g1).arg(w1)},
            {"StorMonth where YEARMONTH = 209901", QStringLiteral("GoodID = %1 and StmID = %2").arg(g1).arg(w1)},
            {"BEIM_STOINFOR where 1 = 1", QStringLiteral("GOODSIDX = %1 and STMIDX = %2").arg(g1).arg(w1)},
            // a batch is stock of its goods and warehouse, whoever supplied it
            {"DEIM_INPRICETAB where BATCHCODE = 'FS'", QStringLiteral("GOODSIDX = %1 and STMIDX = %2").arg(g1).arg(w1)},
            {"BEIM_GOODSUB where 1 = 1", QStringLiteral("MAINTABLEIDX = %1").arg(g1)},
            {"GoodsTotals where 1 = 1", QStringLiteral("0 = 1")},
            {"DEIM_SALEBILLMTB where IDX in (80001, 80002, 80003)", QStringLiteral("IDX = 80001")},
            {"DEIM_SALEBILLSUB where MAINTABLEIDX in (80001, 80002, 80003)", QStringLiteral("MAINTABLEIDX = 80001 and GoodID = %1").arg(g1)},
            {"DEIM_GATHERMTB where IDX in (80011, 80012)", QStringLiteral("IDX = 80011")},
            {"BEIM_TRADEUNIT where 1 = 1", QStringLiteral("IDX = %1").arg(p1)},
            {"DEIM_STM where 1 = 1", QStringLiteral("IDX = %1").arg(w1)},
            {"BEIM_GOODS where 1 = 1", QStringLiteral("IDX = %1").arg(g1)},
            {"BEIM_PAYMENTACCOUNT where 1 = 1", QStringLiteral("IDX = %1").arg(a1)},
        };
        for (const auto& t : cases) {
            const QString all = QStringLiteral("select count(*) from ") + QLatin1String(t.rows);
            const QString within = all + QStringLiteral(" and (%1)").arg(t.inScope);
            const int everyRow = scalar(c, all).toInt(), expected = scalar(c, within).toInt();
            QVERIFY2(everyRow > expected, t.rows);  // the fixture holds rows out of scope
            const FreeSqlAnswer narrowed = freeSqlAnswer(u, true, all), none = freeSqlAnswer(k, true, all);
            QVERIFY2(narrowed.firstText() == QString::number(expected), qPrintable(QStringLiteral("%1: %2 %3").arg(all, narrowed.firstText(), narrowed.error)));
            QVERIFY2(none.firstText() == QLatin1String("0"), qPrintable(QStringLiteral("%1 as the clerk: %2 %3").arg(all, none.firstText(), none.error)));
        }
        // Values, not only counts: the other user's receipt does not show through a join either.
        QCOMPARE(scalar(u, QStringLiteral("select group_concat(M.BILLNUMBER) from DEIM_RECEMONEYBILL R join DEIM_GATHERMTB M on M.IDX = R.MAINTABLEIDX "
                                          "where R.REMARK = 'fs'")),
                 QStringLiteral("FR1"));
        // Nothing of the call's views is left behind (the connection keeps only its write triggers).
        QCOMPARE(scalar(u, QStringLiteral("select count(*) from sqlite_temp_master where not (type = 'trigger' and (name like 'belq_scope_%' or "
                                          "name like 'belq_key_%'))")),
                 QStringLiteral("0"));
    }

    // The caller's predicates never run on a row outside his scope: an expression that fails on one
    // value answers the same whether a hidden row holds that value or no row does, on bill headers,
    // bill lines and the stock ledger, for every function or operator that can raise an error from a
    // value. Each oracle is live: on a row of the caller's own it fails.
    void predicatesNeverSeeHiddenRows() {
        Client c(server.port());
        c.bind();
        // The narrow user's sale 81001 (a line of his granted goods and one of goods he was not granted)
        // and the administrator's sale 81002 to the same customer, with the stock ledger rows of both.
        QVERIFY(execFixture(
            c,
            QStringLiteral("insert into DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLTYPEIDX, AUDIT, ISCANCLE, BillManID, TRADEUNITIDX, STMIDX, BILLDATE) values "
                           "(81001, 'BV1', 14, 1, 0, %1, %2, %3, '2026-01-05'), (81002, 'BH1', 14, 1, 0, 1, %2, %3, '2026-01-07');"
                           "insert into DEIM_SALEBILLSUB (IDX, MAINTABLEIDX, SNO, GoodID, NUMBER) values (81011, 81001, 1, %4, 3), (81012, 81001, 2, %5, 41), "
                           "(81013, 81002, 1, %4, 37);"
                           "insert into StorLog (BillNo, BillID, BillType, BillDate, GoodID, StmID, TradeID, Number) values "
                           "('BAR', 81001, 14, '2026-01-05', %4, %3, %2, 3), ('BAR', 81001, 14, '2026-01-05', %5, %3, %2, 41), "
                           "('BAR', 81002, 14, '2026-01-07', %4, %3, %2, 37)")
                .arg(narrow)
                .arg(p1)
                .arg(w1)
                .arg(g1)
                .arg(g2)));
        Client u(server.port());
        u.bind(narrow);
        // {P}: a condition true on exactly one row.
        const struct {
            const char* what;
            const char* term;
            bool refused = false;  // the call is refused whatever row the condition names
        } oracles[] = {
            {"integer overflow", "abs(CASE WHEN {P} THEN -9223372036854775808 ELSE 0 END) = 0"},
            {"escape of two characters", "'x' LIKE 'x' ESCAPE (CASE WHEN {P} THEN 'ab' ELSE '!' END)"},
            {"pattern too long", "'x' NOT LIKE (CASE WHEN {P} THEN printf('%.*c', 60000, 'y') ELSE 'y' END)"},
            {"conversion", "convert(int, CASE WHEN {P} THEN 'abc' ELSE '1' END) = 1"},
            {"cast", "cast(CASE WHEN {P} THEN 'abc' ELSE '1' END AS int) = 1"},
            {"date", "datediff(day, CASE WHEN {P} THEN 'no date' ELSE '2026-01-01' END, '2026-01-02') = 1"},
            {"date part", "year(CASE WHEN {P} THEN 'no date' ELSE '2026-01-01' END) = 2026"},
            {"length", "left('abc', CASE WHEN {P} THEN -1 ELSE 1 END) = 'a'"},
            {"text plus number", "(CASE WHEN {P} THEN 'x' ELSE '1' END) + 1 = 2"},
            {"long text", "len(replicate('x', CASE WHEN {P} THEN 100000 ELSE 1 END)) = 1"},
            {"date added", "dateadd(day, CASE WHEN {P} THEN 'x' ELSE '1' END, '2026-01-01') > '2000-01-01'"},
            {"part of a text", "substring('abc', 1, CASE WHEN {P} THEN -1 ELSE 1 END) = 'a'"},
            {"right of a text", "right('abc', CASE WHEN {P} THEN -1 ELSE 1 END) = 'c'"},
            // not on the allow-list: refused whichever row the condition names
            {"malformed json", "json_valid(json(CASE WHEN {P} THEN '{' ELSE '{}' END))", true},
            {"json path", "json_extract('{}', CASE WHEN {P} THEN 'no path' ELSE '$' END) IS NULL", true},
        };
        const struct {
            QString from;  // the table and the caller's own condition
            const char* visible;
            const char* hidden;
        } rows[] = {
            // the caller's condition is read from an index that also holds the columns of the probe
            {QStringLiteral("DEIM_SALEBILLMTB where TRADEUNITIDX = %1").arg(p1), "BILLDATE = '2026-01-05'", "BILLDATE = '2026-01-07'"},
            {QStringLiteral("DEIM_SALEBILLMTB where TRADEUNITIDX = %1").arg(p1), "BILLNUMBER = 'BV1'", "BILLNUMBER = 'BH1'"},
            {QStringLiteral("DEIM_SALEBILLSUB where GoodID = %1").arg(g1), "MAINTABLEIDX = 81001", "MAINTABLEIDX = 81002"},
            {QStringLiteral("DEIM_SALEBILLSUB where MAINTABLEIDX in (81001, 81002)"), "IDX = 81011", "IDX = 81012"},
            {QStringLiteral("DEIM_SALEBILLSUB where MAINTABLEIDX in (81001, 81002)"), "IDX = 81011", "IDX = 81013"},
            {QStringLiteral("DEIM_SALEBILLSUB where MAINTABLEIDX in (81001, 81002)"), "NUMBER = 3", "NUMBER = 37"},  // another user's bill
            {QStringLiteral("DEIM_SALEBILLSUB where MAINTABLEIDX in (81001, 81002)"), "NUMBER = 3", "NUMBER = 41"},  // ungranted goods
            {QStringLiteral("StorLog where BillDate between '2026-01-01' and '2026-01-31'"), "Number = 3", "Number = 37"},
            {QStringLiteral("StorLog where BillDate between '2026-01-01' and '2026-01-31'"), "Number = 3", "Number = 41"},
            {QStringLiteral("StorLog where BillNo = 'BAR'"), "Number = 3", "Number = 37"},
        };
        const char* none = "1 = 0";
        auto ask = [&](const QString& from, const char* term, const char* p) {
            const QString sql =
                QStringLiteral("select count(*) from %1 and %2").arg(from, QString::fromLatin1(term).replace(QStringLiteral("{P}"), QLatin1String(p)));
            const FreeSqlAnswer a = freeSqlAnswer(u, true, sql);
            return a.ok ? QStringLiteral("rows %1").arg(a.firstText()) : QStringLiteral("error %1").arg(a.error);
        };
        QStringList leaks;
        for (const auto& o : oracles)
            for (const auto& r : rows) {
                const QString tag = QStringLiteral("%1 on %2, %3").arg(QLatin1String(o.what), r.from, QLatin1String(r.hidden));
                QVERIFY2(ask(r.from, o.term, r.visible).startsWith(QLatin1String("error")), qPrintable(tag + QStringLiteral(": no error on a visible row")));
                const QString unmatched = ask(r.from, o.term, none);
                QVERIFY2(unmatched.startsWith(QLatin1String(o.refused ? "error" : "rows")), qPrintable(tag + QStringLiteral(": ") + unmatched));
                if (const QString matched = ask(r.from, o.term, r.hidden); matched != unmatched) leaks << tag + QStringLiteral(": ") + matched;
            }
        for (const QString& l : leaks) qWarning("%s", qPrintable(l));
        QVERIFY2(leaks.isEmpty(), qPrintable(QStringLiteral("%1 answers tell a hidden row (above)").arg(leaks.size())));
    }

    // No spelling of the schema name reaches the rows behind the views; a text that only contains
    // the word is not refused.
    void schemaNameInAnyQuotingIsRefused() {
        Client u(server.port());
        u.bind(narrow);
        for (const char* from : {"main.RecePayLog", "'main'.RecePayLog", "\"main\".RecePayLog", "[main].RecePayLog", "`main`.RecePayLog", "MAIN.RecePayLog",
                                 "Main /* x */ . RecePayLog", "main\n.RecePayLog", "main -- x\n.RecePayLog", "main..RecePayLog", "'main'.'RecePayLog'",
                                 "(select * from 'main'.StorLog)", "(select * from \"MAIN\".BEIM_STOINFOR)"}) {
            const FreeSqlAnswer a = freeSqlAnswer(u, true, QStringLiteral("select count(*) from %1").arg(QLatin1String(from)));
            QVERIFY2(!a.ok, from);
        }
        QVERIFY(!freeSqlAnswer(u, true, QStringLiteral("with x as (select * from 'main'.AccountLog) select count(*) from x")).ok);
        QVERIFY(!freeSqlAnswer(u, true, QStringLiteral("select count(*) from RecePayLog where exists (select 1 from 'main'.RecePayLog)")).ok);
        const FreeSqlAnswer plain = freeSqlAnswer(u, true, QStringLiteral("select count(*) from RecePayLog where REMARK <> 'main.' and REMARK <> \"domain\""));
        QVERIFY2(plain.ok, qPrintable(plain.error));
    }

    // Shared grid layouts: with the grid configuration's right (216) a user changes captions, widths,
    // visibility, order and colour; the field a column shows and its type stay as seeded, by free SQL
    // and by "UpdateGridData"; the bill-type columns change by free SQL only in their visibility. The
    // clerk changes neither.
    void gridLayoutsKeepTheirFields() {
        Client c(server.port());
        c.bind();
        const int configurer = addUser(c, "gridcfg", QStringLiteral("单据配置"));
        QVERIFY(configurer > 1);
        QVERIFY(execFixture(
            c, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (216, %1, 1); "
                              "insert into STM_GRIDECONFIG (TYPEIDX, ITEMNAME, XIANSHINAME, NAMECAPTION, ISVISIBLE) values (1, 'Batch', '批号', '批号', 0)")
                   .arg(configurer)));
        Client u(server.port());
        u.bind(clerk);
        for (const char* sql : {"UPDATE GridItem SET Width = 77", "UPDATE STM_GRIDECONFIG SET ISVISIBLE = 1 WHERE XIANSHINAME LIKE '批号%' "}) {
            const FreeSqlAnswer a = freeSqlAnswer(u, false, QString::fromUtf8(sql));
            QVERIFY2(!a.ok && a.error.contains(QStringLiteral("您没有修改单据配置的权限！")), qPrintable(a.error));
        }
        Client k(server.port());
        k.bind(configurer);
        const int item = key(c, QStringLiteral("select min(ID) from GridItem where FieldType = 0"));
        const int list = key(c, QStringLiteral("select ListID from GridItem where ID = %1").arg(item));
        const QString field = scalar(c, QStringLiteral("select FieldName from GridItem where ID = %1").arg(item));
        QVERIFY(item > 0 && !field.isEmpty());
        const struct {
            const char* sql;
            bool ok;
        } cases[] = {
            {"UPDATE GridItem SET FieldName = 'CostPrice' WHERE ID = %1", false},
            {"UPDATE GridItem SET FieldType = 1 WHERE ID = %1", false},
            {"UPDATE GridItem SET SumType = 1 WHERE ID = %1", false},
            {"UPDATE GridItem SET ItemName = 'x', ShowName = 'x' WHERE ID = %1", false},
            {"UPDATE GridItem SET ListID = 1 WHERE ID = %1", false},
            {"UPDATE GridItem SET ShowName = '标题', Width = 77, Visible = 0, ItemIndex = ItemIndex, Color = 'clRed' WHERE ID = %1", true},
            {"UPDATE GridItem SET Visible = 1 WHERE ItemName = '批号' ", true},
            {"UPDATE STM_GRIDECONFIG SET ISVISIBLE = 1 WHERE XIANSHINAME LIKE '批号%' ", true},
        };
        for (const auto& t : cases) {
            QString sql = QString::fromUtf8(t.sql);
            if (sql.contains(QLatin1String("%1"))) sql = sql.arg(item);
            const FreeSqlAnswer a = freeSqlAnswer(k, false, sql);
            QVERIFY2(a.ok == t.ok, qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(t.sql), a.error)));
        }
        // Even with every right, the bill-type columns change only in their visibility.
        QVERIFY(freeSqlAnswer(c, false, QStringLiteral("UPDATE STM_GRIDECONFIG SET ISVISIBLE = 1 WHERE XIANSHINAME LIKE '批号%' ")).ok);
        for (const char* column : {"ITEMNAME", "XIANSHINAME", "NAMECAPTION", "TYPEIDX"})
            QVERIFY2(!freeSqlAnswer(c, false, QStringLiteral("UPDATE STM_GRIDECONFIG SET %1 = 'CostPrice' WHERE 0 = 1").arg(QLatin1String(column))).ok, column);
        // The layout editor's save: the caption goes in, the field and type stay.
        const VariantList frame = call(c.query, "GetGridData",
                                       {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(int32_t(list)), Variant(int32_t(0)),
                                        Variant(int32_t(0)), Variant(), Variant(false)});
        const DeltaPacket d = modifyRow(c, "GridItem", "ID", item,
                                        {{QStringLiteral("FieldName"), Variant(QStringLiteral("CostPrice"))},
                                         {QStringLiteral("FieldType"), Variant(QStringLiteral("1"))},
                                         {QStringLiteral("ShowName"), Variant(QStringLiteral("新标题"))}});
        const VariantList r =
            call(k.query, "UpdateGridData",
                 {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(configurer)), Variant(int32_t(list)), frame[4], frame[5], Variant(d), Variant(false)});
        QVERIFY2(r[7].toBool(), qPrintable(r[6].toString()));
        QCOMPARE(scalar(c, QStringLiteral("select FieldName || '|' || FieldType || '|' || ShowName || '|' || Width from GridItem where ID = %1").arg(item)),
                 field + QStringLiteral("|0|新标题|77"));
    }

    // Keys are the server's: no insert names one, and an answer never cuts one to 32 bits.
    void insertsNeverNameAKey() {
        Client c(server.port());
        c.bind();
        Client k(server.port());
        k.bind(clerk);
        QVERIFY(execFixture(c, QStringLiteral("insert into UserCustom (OPERID, TableFlag, OperFlag1) values (1, 9, 'admin')")));
        const int others = key(c, QStringLiteral("select max(IDX) from UserCustom where OPERID = 1"));
        for (const QString& sql :
             {QStringLiteral("INSERT INTO UserCustom (IDX, OPERID, TableFlag) VALUES (1099511627776, %1, 1)"),
              QStringLiteral("INSERT INTO UserCustom (IDX, OPERID, TableFlag) VALUES (-1, %1, 1)"),
              QStringLiteral("INSERT INTO UserCustom (OPERID, IDX, TableFlag) SELECT %1, 2147483647, 1"),
              QStringLiteral("REPLACE INTO UserCustom (IDX, OPERID, TableFlag) VALUES (%2, %1, 1)").arg(QString::number(others)),
              QStringLiteral("INSERT INTO UserCustom VALUES (NULL, %1, 1, '', '', '', '', ''), (5000000000, %1, 1, '', '', '', '', '')")}) {
            const FreeSqlAnswer a = freeSqlAnswer(k, false, sql.arg(clerk));
            QVERIFY2(!a.ok, qPrintable(sql));
        }
        QCOMPARE(scalar(c, QStringLiteral("select OperFlag1 from UserCustom where IDX = %1").arg(others)), QStringLiteral("admin"));
        const FreeSqlAnswer layout = freeSqlAnswer(c, false, QStringLiteral("INSERT INTO Report (ID, GroupID, ReportName) VALUES (2147483647, 14, 'k')"));
        QVERIFY(!layout.ok);
        QVERIFY2(layout.error.contains(QStringLiteral("键值由服务器分配")), qPrintable(layout.error));
        // Left to the server (also as NULL), a key is the next one.
        for (const char* sql :
             {"INSERT INTO UserCustom (OPERID, TableFlag) VALUES (%1, 7)", "INSERT INTO UserCustom (IDX, OPERID, TableFlag) VALUES (NULL, %1, 7)"}) {
            const FreeSqlAnswer a = freeSqlAnswer(k, false, QString::fromLatin1(sql).arg(clerk));
            QVERIFY2(a.ok, qPrintable(a.error));
        }
        QVERIFY(scalar(c, QStringLiteral("select max(IDX) from UserCustom")).toLongLong() < 100000);
        // A key beyond 32 bits that got into the table (here through the server's own statement) is
        // refused in a 4-byte answer, and new rows refuse the keys after it.
        QVERIFY(execFixture(c, QStringLiteral("insert into UserCustom (IDX, OPERID, TableFlag, OperFlag1) values (1099511627777, %1, 9, 'wide')").arg(clerk)));
        const FreeSqlAnswer wide = freeSqlAnswer(k, true, QStringLiteral("select IDX from UserCustom where OperFlag1 = 'wide'"));
        QVERIFY(!wide.ok);
        QVERIFY2(wide.error.contains(QStringLiteral("超出 4 字节整数")), qPrintable(wide.error));
        QCOMPARE(scalar(k, QStringLiteral("select max(IDX) + 0 from UserCustom")), QStringLiteral("1099511627777"));  // a computed column is 64-bit
        const FreeSqlAnswer after = freeSqlAnswer(k, false, QStringLiteral("INSERT INTO UserCustom (OPERID, TableFlag) VALUES (%1, 7)").arg(clerk));
        QVERIFY(!after.ok);
        QVERIFY2(after.error.contains(QStringLiteral("键值已用完")), qPrintable(after.error));
        QVERIFY(execFixture(c, QStringLiteral("delete from UserCustom where IDX > 2147483647")));
    }

    // The administrator's SQL executor writes on a connection of the session's own, and its writes keep
    // the books' keys as every command's do: a supplier a purchase bill names is not deleted, nor is a
    // bill pointed at a supplier, settlement kind or department that is not there; a supplier no bill
    // names goes.
    void executorKeepsTheBooksKeys() {
        Client c(server.port());
        c.bind();
        QVERIFY(execFixture(c, QStringLiteral("insert into BEIM_TRADEUNIT (IDX, UNITCODE, UNITNAME) values (70001, 'EXS1', '执行器供应商'), "
                                              "(70002, 'EXS2', '无单据供应商'); "
                                              "insert into DEIM_STOCKMTB (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, PROVIDERIDX, STORAGEIDX, BillManID) "
                                              "values (70011, 'EX-CG-1', '2026-12-01 00:00:00', 2, 70001, %1, 1)")
                                   .arg(w1)));
        struct Case {
            QString sql;
            QString refusal;
        };
        const Case refused[] = {
            {QStringLiteral("DELETE FROM BEIM_TRADEUNIT WHERE IDX = 70001"), keyInUseText(kScopePartner)},
            {QStringLiteral("UPDATE DEIM_STOCKMTB SET PROVIDERIDX = 99999 WHERE IDX = 70011"), missingKeyText(kScopePartner)},
            {QStringLiteral("UPDATE DEIM_STOCKMTB SET PROVIDERIDX = -1 WHERE IDX = 70011"), missingKeyText(kScopePartner)},
            {QStringLiteral("UPDATE DEIM_STOCKMTB SET BALANCETYPEIDX = 99999 WHERE IDX = 70011"), missingRowText(QStringLiteral("DEIM_BALANCEMODE"))},
            {QStringLiteral("UPDATE DEIM_STOCKMTB SET DepartID = -5 WHERE IDX = 70011"), missingRowText(QStringLiteral("BEIM_DEPARTMENT"))},
            // A key a bill names keeps its number, as it cannot be deleted.
            {QStringLiteral("UPDATE BEIM_TRADEUNIT SET IDX = 70003 WHERE IDX = 70001"), QStringLiteral("往来单位已在单据中使用，不能修改其编号！")},
            {QStringLiteral("UPDATE DEIM_STM SET IDX = 70203 WHERE IDX = %1").arg(w1), QStringLiteral("仓库已在单据中使用，不能修改其编号！")},
            // A warehouse keeps its code and its name.
            {QStringLiteral("UPDATE DEIM_STM SET STMCOD = '  ' WHERE IDX = %1").arg(w2), QStringLiteral("请填写完整的信息！")},
            {QStringLiteral("UPDATE DEIM_STM SET STMNAM = NULL WHERE IDX = %1").arg(w2), QStringLiteral("仓库名称不能为空！")},
            {QStringLiteral("INSERT INTO DEIM_STM (IDX, STMNAM) VALUES (70204, '无编码仓库')"), QStringLiteral("请填写完整的信息！")},
        };
        for (const Case& k : refused) {
            const QString got = executor(c, k.sql);
            QVERIFY2(got.contains(k.refusal), qPrintable(k.sql + QLatin1Char(' ') + got));
        }
        QCOMPARE(scalar(c, QStringLiteral("select PROVIDERIDX || '/' || ifnull(BALANCETYPEIDX, '-') || '/' || ifnull(DepartID, '-') from DEIM_STOCKMTB "
                                          "where IDX = 70011")),
                 QStringLiteral("70001/-/-"));
        QCOMPARE(scalar(c, QStringLiteral("select count(*) from BEIM_TRADEUNIT where IDX = 70001")), QStringLiteral("1"));
        QCOMPARE(scalar(c, QStringLiteral("select count(*) from DEIM_STM where IDX = %1 and trim(STMCOD) <> '' and STMNAM is not null").arg(w2)),
                 QStringLiteral("1"));
        // A row no bill names may be renumbered, then deleted.
        QCOMPARE(executor(c, QStringLiteral("UPDATE BEIM_TRADEUNIT SET IDX = 70003 WHERE IDX = 70002")), QString());
        QCOMPARE(executor(c, QStringLiteral("DELETE FROM BEIM_TRADEUNIT WHERE IDX = 70003")), QString());
        QCOMPARE(scalar(c, QStringLiteral("select count(*) from BEIM_TRADEUNIT where IDX in (70002, 70003)")), QStringLiteral("0"));
    }

    // A goods row changes and goes through the executor like any other row (the goods' text index
    // follows it through its triggers).
    void executorChangesAndDeletesGoods() {
        Client c(server.port());
        c.bind();
        QVERIFY(execFixture(c, QStringLiteral("insert into BEIM_GOODS (IDX, GOODCODE, GOODNAME) values (70101, 'EXG1', '执行器货品')")));
        QCOMPARE(executor(c, QStringLiteral("UPDATE BEIM_GOODS SET GOODNAME = '改名货品', GOODSPEC = '规格' WHERE IDX = 70101")), QString());
        QCOMPARE(scalar(c, QStringLiteral("select GOODNAME || '/' || GOODSPEC from BEIM_GOODS where IDX = 70101")), QStringLiteral("改名货品/规格"));
        QCOMPARE(executor(c, QStringLiteral("DELETE FROM BEIM_GOODS WHERE IDX = 70101")), QString());
        QCOMPARE(scalar(c, QStringLiteral("select count(*) from BEIM_GOODS where IDX = 70101")), QStringLiteral("0"));
    }

    // The executor reads and changes rows and nothing else: a statement of any other kind is refused
    // whole, in the server's words, and leaves the tables, their rows and the rules of the set as they
    // were for the next user (the writer's TEMP triggers: a deputy still hands on no bit he lacks; no
    // TEMP view stands for a table: a rights change of another user still finds him).
    void executorChangesOnlyRows() {
        Client c(server.port());
        c.bind();
        const QString refusal = QStringLiteral("拒绝执行：SQL执行器只能查询和增删改帐套业务表中的数据");
        QVERIFY(execFixture(c, QStringLiteral("create view EXEC_VIEW as select IDX from BEIM_GOODS; "
                                              "insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (14, %1, 0)")
                                   .arg(clerk)));
        const QString schema = QStringLiteral(
            "select group_concat(type || ':' || name || ':' || ifnull(sql, ''), '|') from "
            "(select type, name, sql from sqlite_master order by type, name)");
        const QString rows = QStringLiteral(
                                 "select (select count(*) from BEIM_TRADEUNIT) || '/' || (select count(*) from DEIM_STM) || '/' || "
                                 "(select count(*) from DEIM_SALEBILLSUB) || '/' || (select count(*) from StorLog) || '/' || "
                                 "(select count(*) from GoodsTotals) || '/' || (select count(*) from STM_SQLLOG where SUCCEEDED = 1) || '/' || "
                                 "(select ifnull(GOODSPEC, '-') from BEIM_GOODS where IDX = %1)")
                                 .arg(g2);
        const QString schemaBefore = scalar(c, schema), rowsBefore = scalar(c, rows);
        QVERIFY2(schemaBefore.size() > 1000 && rowsBefore.count(u'/') == 6, qPrintable(rowsBefore));
        const QStringList refused = {
            // the books' tables, main triggers, indexes and views
            QStringLiteral("DROP TABLE BEIM_TRADEUNIT"),
            QStringLiteral("DROP TABLE DEIM_STM"),
            QStringLiteral("DROP TABLE DEIM_SALEBILLSUB"),
            QStringLiteral("drop table [dbo].[StorLog]"),
            QStringLiteral("DROP TRIGGER GoodsText_ins"),
            QStringLiteral("DROP INDEX IX_stm_idx_TBLNAM"),
            QStringLiteral("DROP VIEW EXEC_VIEW"),
            QStringLiteral("CREATE TABLE EXEC_NEW (A int)"),
            QStringLiteral("CREATE INDEX IX_EXEC_NEW ON BEIM_GOODS (GOODNAME)"),
            QStringLiteral("CREATE VIEW EXEC_VIEW2 AS SELECT 1 AS A"),
            QStringLiteral("ALTER TABLE BEIM_GOODS ADD EXECX int"),
            QStringLiteral("SELECT IDX INTO EXEC_COPY FROM BEIM_GOODS"),
            QStringLiteral("UPDATE sqlite_master SET sql = NULL WHERE name = 'EXEC_VIEW'"),
            QStringLiteral("DELETE FROM sqlite_master WHERE name = 'EXEC_VIEW'"),
            // the rules and the TEMP schema of the connection it runs on
            QStringLiteral("DROP TRIGGER temp.\"belq_scope_handon_mask_upd\""),
            QStringLiteral("CREATE VIEW temp.STM_USR AS SELECT * FROM main.STM_USR WHERE 0"),
            QStringLiteral("CREATE TABLE #EXEC_T (A int)"),
            // pragmas, read and written, also as tables
            QStringLiteral("PRAGMA user_version"),
            QStringLiteral("PRAGMA table_info(STM_USR)"),
            QStringLiteral("SELECT count(*) FROM pragma_table_info('STM_USR')"),
            QStringLiteral("PRAGMA user_version = 99"),
            QStringLiteral("PRAGMA foreign_keys = OFF"),
            QStringLiteral("PRAGMA writable_schema = ON"),
            QStringLiteral("PRAGMA recursive_triggers = ON"),
            // files, the file's upkeep, transactions
            QStringLiteral("ATTACH DATABASE ':memory:' AS EXEC_X"),
            QStringLiteral("DETACH DATABASE EXEC_X"),
            QStringLiteral("VACUUM"),
            QStringLiteral("/* x */ vacuum INTO '/tmp/belq_exec_copy.db'"),
            QStringLiteral("REINDEX"),
            QStringLiteral("ANALYZE"),
            QStringLiteral("COMMIT"),
            QStringLiteral("SAVEPOINT EXEC_S"),
            // the server's own tables and functions
            QStringLiteral("UPDATE GoodsTotals SET GOODS = GOODS + 1"),
            QStringLiteral("DELETE FROM GoodsText_data"),
            QStringLiteral("DELETE FROM STM_SQLLOG"),
            QStringLiteral("SELECT belq_money(1.005)"),
            QStringLiteral("SELECT load_extension('x')"),
            // a batch that changes a row first is refused whole and undone
            QStringLiteral("UPDATE BEIM_GOODS SET GOODSPEC = 'half done' WHERE IDX = %1;\nDROP TABLE StorLog").arg(g2),
        };
        QStringList wrong;
        for (const QString& sql : refused) {
            const QString got = executor(c, sql);
            if (!got.contains(refusal)) wrong << sql + QLatin1String(": ") + (got.isEmpty() ? QStringLiteral("accepted") : got);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("\n"))));
        QCOMPARE(scalar(c, schema), schemaBefore);
        QCOMPARE(scalar(c, rows), rowsBefore);
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/belq_exec_copy.db")));
        // The rules stand for the next user: the deputy gives the clerk no bit he lacks himself, and the
        // administrator's change of the clerk's rights finds the clerk.
        const QString clerkSales = QStringLiteral("select PURVIEWIDX from STM_OPRATORPURVIEW where OPRATORIDX = %1 and OBJECTIDX = 14").arg(clerk);
        const int row = key(c, QStringLiteral("select IDX from STM_OPRATORPURVIEW where OPRATORIDX = %1 and OBJECTIDX = 14").arg(clerk));
        const auto changeMask = [&](Client& who, int mask) {
            DataPacket p;
            p.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("LimitVal"), FieldType::Integer, 0, false}};
            p.rows.push_back({Variant(int32_t(row)), Variant(int32_t(mask))});
            const VariantList r = call(who.main, "UTwoDeltaData",
                                       {Variant(int32_t(0)), Variant(int32_t(0)), Variant(""), Variant(std::move(p)), Variant(int32_t(1)), Variant(false),
                                        Variant(), Variant("USYSTUpdateOpraPruview")});
            return std::pair<bool, QString>{r[5].toBool(), r[6].toString()};
        };
        Client dep(server.port());
        dep.bind(deputy);
        const auto [handedOn, handOnText] = changeMask(dep, 1023);
        QVERIFY2(!handedOn && handOnText.contains(QStringLiteral("不能授予或取消自己没有的权限")), qPrintable(handOnText));
        QCOMPARE(scalar(c, clerkSales), QStringLiteral("0"));
        const auto [changed, changeText] = changeMask(c, 1);
        QVERIFY2(changed, qPrintable(changeText));
        QCOMPARE(scalar(c, clerkSales), QStringLiteral("1"));
        // Rows still change, a read still runs.
        QCOMPARE(executor(c, QStringLiteral("UPDATE BEIM_GOODS SET GOODSPEC = 'exec' WHERE IDX = %1").arg(g2)), QString());
        QCOMPARE(scalar(c, QStringLiteral("select GOODSPEC from BEIM_GOODS where IDX = %1").arg(g2)), QStringLiteral("exec"));
        QCOMPARE(executor(c, QStringLiteral("SELECT count(*) FROM STM_USR WHERE USRNAM IS NOT NULL")), QString());
        QVERIFY(execFixture(
            c, QStringLiteral("update BEIM_GOODS set GOODSPEC = %1 where IDX = %2; drop view EXEC_VIEW; delete from STM_OPRATORPURVIEW where IDX = %3")
                   .arg(rowsBefore.section(u'/', 6) == QLatin1String("-") ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(rowsBefore.section(u'/', 6)))
                   .arg(g2)
                   .arg(row)));
    }

    // What the posting owns changes only through the posting, whatever the administrator's SQL window
    // does: a sale audited once stays posted once (its audit flag cleared by the window would let the
    // next audit post it again) and a reversed sale is reversed once. The bills' audit, void and reversal
    // state, the costs an audit booked, the stock rows, the stock log, the batches, the ledgers and the
    // closings are refused in the posting's words, and so are deleting, renumbering and adding to an
    // audited bill or moving its lines; the whole batch is undone, and the client's own SQL writes none
    // of them either. A bill's remark, a partner's phone, a goods' name, a stock row's limit and an
    // unaudited bill's lines still change.
    void executorLeavesWhatPostingOwns() {
        Client c(server.port());
        c.bind();
        const posting::BillType& sale = *posting::goodsBillType(14);
        const int goods = 70401, partner = 70402;
        QVERIFY(execFixture(c, QStringLiteral("insert into BEIM_GOODS (IDX, GOODCODE, GOODNAME) values (%1, 'EXPOST1', '过帐货品'); "
                                              "insert into BEIM_TRADEUNIT (IDX, UNITCODE, UNITNAME) values (%2, 'EXPOST2', '过帐客户'); "
                                              "insert into BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT) values (%1, %3, 100, 10, 1000)")
                                   .arg(goods)
                                   .arg(partner)
                                   .arg(w1)));
        const auto saveSale = [&] {
            const FixtureFields header{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                                       {QStringLiteral("DepartID"), Variant(int64_t(1))},
                                       {QStringLiteral("OperID"), Variant(int64_t(1))},
                                       {QStringLiteral("TRADEUNITIDX"), Variant(int64_t(partner))},
                                       {QStringLiteral("STMIDX"), Variant(int64_t(w1))}};
            const FixtureFields line{{QStringLiteral("IDX"), Variant(int64_t(-1))},
                                     {QStringLiteral("SNO"), Variant(int64_t(1))},
                                     {QStringLiteral("GoodID"), Variant(int64_t(goods))},
                                     {QStringLiteral("NUMBER"), Variant(1.0)},
                                     {QStringLiteral("numbill"), Variant(1.0)},
                                     {QStringLiteral("unitrate"), Variant(1.0)},
                                     {QStringLiteral("UNITPRICE"), Variant(20.0)},
                                     {QStringLiteral("AFDISCOUNTMONEY"), Variant(20.0)},
                                     {QStringLiteral("AGIO"), Variant(1.0)}};
            const BillAnswer a = saveNewBill(c.main, 14, header, {line});
            if (!a.ok) qWarning("%s", qPrintable(a.error));
            return a.ok ? a.idx : 0;
        };
        const int sold = saveSale(), open = saveSale();
        QVERIFY(sold > 0 && open > 0);
        const auto audit = [&] { return postBillAnswer(c.main, sale.audit, sale.auditMethod, sold); };
        const auto reverse = [&] { return postBillAnswer(c.main, sale.unaudit, sale.unauditMethod, sold); };
        QVERIFY(audit().ok);
        // The books of the goods and of the sale with its reversal: stock, stock moves, receivable rows
        // and their sum.
        const QString books = QStringLiteral(
                                  "select (select STORAGENUMBER from BEIM_STOINFOR where GOODSIDX = %1 and STMIDX = %2) || '/' || "
                                  "(select count(*) from StorLog where GoodID = %1) || '/' || "
                                  "(select count(*) || '/' || ifnull(sum(ReceMoney), 0) from RecePayLog where BillType = 14 and BillID in "
                                  "(select IDX from DEIM_SALEBILLMTB where IDX = %3 or hcidx = %3))")
                                  .arg(goods)
                                  .arg(w1)
                                  .arg(sold);
        QCOMPARE(scalar(c, books), QStringLiteral("99/1/1/20"));
        const QString owned = QStringLiteral("由单据审核、红冲和结帐维护");
        const QString posted = QStringLiteral("已审核的单据或期初数据由审核和红冲维护");
        // The audit flag cleared, the sale is not audited again.
        QVERIFY2(executor(c, QStringLiteral("UPDATE DEIM_SALEBILLMTB SET AUDIT = 0 WHERE IDX = %1").arg(sold)).contains(owned), "AUDIT = 0 ran");
        QCOMPARE(audit().error, QStringLiteral("单据已审核，不能重复审核！"));
        QCOMPARE(scalar(c, books), QStringLiteral("99/1/1/20"));
        // Reversed once, the pairing cleared, it is not reversed again.
        QVERIFY(reverse().ok);
        QCOMPARE(scalar(c, books), QStringLiteral("100/2/2/0"));
        QVERIFY2(executor(c, QStringLiteral("UPDATE DEIM_SALEBILLMTB SET ISHONGCHONG = 0, HCIDX = 0 WHERE IDX = %1").arg(sold)).contains(owned),
                 "ISHONGCHONG = 0 ran");
        QVERIFY2(executor(c, QStringLiteral("UPDATE DEIM_SALEBILLMTB SET HCIDX = NULL WHERE IDX = %1").arg(sold)).contains(owned), "HCIDX = NULL ran");
        QCOMPARE(reverse().error, QStringLiteral("单据已红冲，不能再次红冲！"));
        QCOMPARE(scalar(c, books), QStringLiteral("100/2/2/0"));

        struct Case {
            QString sql;
            QString refusal;
        };
        const Case refused[] = {
            // a bill's state, what pairs a reversal, what its audit booked
            {QStringLiteral("UPDATE DEIM_SALEBILLMTB SET ISCANCLE = 1 WHERE IDX = %1").arg(open), owned},
            {QStringLiteral("UPDATE DEIM_SALEBILLMTB SET AuditManID = NULL, AuditDate = NULL WHERE IDX = %1").arg(sold), owned},
            {QStringLiteral("UPDATE DEIM_SALEBILLMTB SET memo = '' WHERE IDX = %1").arg(sold), owned},
            {QStringLiteral("UPDATE DEIM_SALEBILLMTB SET GROSSPROFIT = 0 WHERE IDX = %1").arg(sold), owned},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET CostPrice = 0 WHERE MAINTABLEIDX = %1").arg(sold), owned},
            {QStringLiteral("UPDATE DEIM_SALEORDERSUB SET LEAVENUMbill = 5"), owned},
            {QStringLiteral("UPDATE DEIM_GATHERMTB SET AUDIT = 0"), owned},
            {QStringLiteral("UPDATE DEIM_OUGHTPAYINI SET AUDITING = 0"), owned},
            {QStringLiteral("INSERT INTO DEIM_SALEBILLMTB (BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT) VALUES ('EXPOST-X', '2026-01-01', 14, 1)"), owned},
            // the stock rows, the stock log, the batches, the ledgers, the closings
            {QStringLiteral("UPDATE BEIM_STOINFOR SET STORAGENUMBER = 1000 WHERE GOODSIDX = %1").arg(goods), owned},
            {QStringLiteral("UPDATE BEIM_STOINFOR SET COSTPRICE = 0 WHERE GOODSIDX = %1").arg(goods), owned},
            {QStringLiteral("UPDATE BEIM_STOINFOR SET GOODSIDX = %1 WHERE GOODSIDX = %2").arg(g1).arg(goods), owned},
            {QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX) VALUES (%1, %2)").arg(goods).arg(w2), owned},
            {QStringLiteral("DELETE FROM BEIM_STOINFOR WHERE GOODSIDX = %1").arg(goods), owned},
            {QStringLiteral("DELETE FROM StorLog WHERE GoodID = %1").arg(goods), owned},
            {QStringLiteral("UPDATE StorLog SET Number = 0 WHERE GoodID = %1").arg(goods), owned},
            {QStringLiteral("UPDATE DEIM_INPRICETAB SET STOCKPRICE = 0"), owned},
            {QStringLiteral("INSERT INTO RecePayLog (BillType, BillID, TradeID, ReceMoney) VALUES (14, 1, %1, 5)").arg(partner), owned},
            {QStringLiteral("DELETE FROM AccountLog"), owned},
            {QStringLiteral("DELETE FROM MonthClose"), owned},
            {QStringLiteral("INSERT INTO StorMonth (YEARMONTH, GoodID, StmID, Number) VALUES (202601, %1, %2, 5)").arg(goods).arg(w1), owned},
            {QStringLiteral("UPDATE RecePayMonth SET ReceBalance = 0"), owned},
            {QStringLiteral("DELETE FROM AccountMonth"), owned},
            {QStringLiteral("DELETE FROM YearClose"), owned},
            // the rows of an audited bill: its lines deleted, moved out or in, added to; the bill deleted
            // or renumbered
            {QStringLiteral("DELETE FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(sold), posted},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET MAINTABLEIDX = %1 WHERE MAINTABLEIDX = %2").arg(open).arg(sold), posted},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET MAINTABLEIDX = %1 WHERE MAINTABLEIDX = %2").arg(sold).arg(open), posted},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET IDX = IDX + 100000 WHERE MAINTABLEIDX = %1").arg(sold), posted},
            {QStringLiteral("INSERT INTO DEIM_SALEBILLSUB (MAINTABLEIDX, GoodID, NUMBER) VALUES (%1, %2, 1)").arg(sold).arg(goods), posted},
            {QStringLiteral("DELETE FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(sold), posted},
            {QStringLiteral("UPDATE DEIM_SALEBILLMTB SET IDX = 79999 WHERE IDX = %1").arg(sold), posted},
            // a batch that changes a row first is refused whole and undone
            {QStringLiteral("UPDATE DEIM_SALEBILLMTB SET REMARK = 'half done' WHERE IDX = %1;\nUPDATE DEIM_SALEBILLMTB SET AUDIT = 0 WHERE IDX = %1").arg(sold),
             owned},
            {QStringLiteral("UPDATE BEIM_GOODS SET GOODNAME = 'half done' WHERE IDX = %1;\nDELETE FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %2")
                 .arg(goods)
                 .arg(sold),
             posted},
        };
        const QString rows =
            QStringLiteral(
                "select (select ifnull(REMARK, '-') || AUDIT || ifnull(ishongchong, '-') || ifnull(hcidx, '-') from DEIM_SALEBILLMTB where IDX = %1) "
                "|| '/' || (select count(*) from DEIM_SALEBILLSUB where MAINTABLEIDX in (%1, %2)) || '/' || "
                "(select GOODNAME from BEIM_GOODS where IDX = %3) || '/' || (select count(*) from StorLog) || '/' || "
                "(select count(*) from RecePayLog) || '/' || (select count(*) from BEIM_STOINFOR)")
                .arg(sold)
                .arg(open)
                .arg(goods);
        const QString rowsBefore = scalar(c, rows);
        QStringList wrong;
        for (const Case& k : refused) {
            const QString got = executor(c, k.sql);
            if (!got.contains(k.refusal)) wrong << k.sql + QLatin1String(": ") + (got.isEmpty() ? QStringLiteral("accepted") : got);
            // The client's own SQL writes none of it either.
            if (freeSqlAnswer(c, false, k.sql).ok) wrong << k.sql + QLatin1String(": accepted as the client's SQL");
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("\n"))));
        QCOMPARE(scalar(c, rows), rowsBefore);
        QCOMPARE(scalar(c, books), QStringLiteral("100/2/2/0"));

        struct Allowed {
            QString sql, check, value;
        };
        const Allowed allowed[] = {
            {QStringLiteral("UPDATE DEIM_SALEBILLMTB SET REMARK = '执行器备注' WHERE IDX = %1").arg(sold),
             QStringLiteral("select REMARK from DEIM_SALEBILLMTB where IDX = %1").arg(sold), QStringLiteral("执行器备注")},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET REMARK = '明细备注' WHERE MAINTABLEIDX = %1").arg(sold),
             QStringLiteral("select REMARK from DEIM_SALEBILLSUB where MAINTABLEIDX = %1").arg(sold), QStringLiteral("明细备注")},
            {QStringLiteral("UPDATE BEIM_TRADEUNIT SET TELEPHONE = '0571-88886666' WHERE IDX = %1").arg(partner),
             QStringLiteral("select TELEPHONE from BEIM_TRADEUNIT where IDX = %1").arg(partner), QStringLiteral("0571-88886666")},
            {QStringLiteral("UPDATE BEIM_GOODS SET GOODNAME = '改名的过帐货品' WHERE IDX = %1").arg(goods),
             QStringLiteral("select GOODNAME from BEIM_GOODS where IDX = %1").arg(goods), QStringLiteral("改名的过帐货品")},
            {QStringLiteral("UPDATE BEIM_STOINFOR SET STOUP = 500 WHERE GOODSIDX = %1").arg(goods),
             QStringLiteral("select STOUP from BEIM_STOINFOR where GOODSIDX = %1").arg(goods), QStringLiteral("500")},
            {QStringLiteral("DELETE FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(open),
             QStringLiteral("select count(*) from DEIM_SALEBILLSUB where MAINTABLEIDX = %1").arg(open), QStringLiteral("0")},
        };
        for (const Allowed& a : allowed) {
            QCOMPARE(executor(c, a.sql), QString());
            QCOMPARE(scalar(c, a.check), a.value);
        }
        QCOMPARE(scalar(c, books), QStringLiteral("100/2/2/0"));
    }

    // An audited bill is the posting's, whole: through the executor no column of its header or lines
    // changes but its free texts (remarks, the contract number, the contact, the custom fields), in any
    // shape of statement (a join, a subquery, UPDATE ... FROM, an upsert, a trigger's side effect), and
    // a reversed bill and its reversing bill likewise; the refusal names the table and the column and the
    // whole batch is undone. (The dialect refuses WITH, REPLACE and INSERT OR REPLACE itself; a REPLACE
    // would meet the posted row's delete trigger, a common table expression the update trigger.) A
    // quantity raised to 99 on a sale of 5 would stand beside a stock log of 5, and a return quoting a
    // line whose goods were changed would bring the new goods back at the old goods' cost. An unaudited
    // bill stays free to edit.
    void executorKeepsAuditedBillsWhole() {
        Client c(server.port());
        c.bind();
        const posting::BillType& sale = *posting::goodsBillType(14);
        const posting::BillType& giveBack = *posting::goodsBillType(16);
        const int goods = 70501, other = 70502, partner = 70503, partner2 = 70504;
        QVERIFY(
            execFixture(c, QStringLiteral("insert into BEIM_GOODS (IDX, GOODCODE, GOODNAME) values (%1, 'EXWH1', '整单货品'), (%2, 'EXWH2', '另一货品'); "
                                          "insert into BEIM_TRADEUNIT (IDX, UNITCODE, UNITNAME) values (%3, 'EXWH3', '整单客户'), (%4, 'EXWH4', '另一客户'); "
                                          "insert into BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT) values "
                                          "(%1, %5, 100, 10, 1000), (%2, %5, 100, 1000, 100000)")
                               .arg(goods)
                               .arg(other)
                               .arg(partner)
                               .arg(partner2)
                               .arg(w1)));
        const auto save = [&](const posting::BillType& t, double q, int64_t quoted) {
            FixtureFields header{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                                 {QStringLiteral("DepartID"), Variant(int64_t(1))},
                                 {QStringLiteral("OperID"), Variant(int64_t(1))},
                                 {QString::fromLatin1(t.counterpart), Variant(int64_t(partner))}};
            header.append({QString::fromLatin1(t.whOut ? t.whOut : t.whIn), Variant(int64_t(w1))});
            FixtureFields line{{QStringLiteral("IDX"), Variant(int64_t(-1))},
                               {QStringLiteral("SNO"), Variant(int64_t(1))},
                               {QString::fromLatin1(t.goods), Variant(int64_t(goods))},
                               {QString::fromLatin1(t.qty), Variant(q)},
                               {QStringLiteral("numbill"), Variant(q)},
                               {QStringLiteral("unitrate"), Variant(1.0)},
                               {QString::fromLatin1(t.price), Variant(20.0)},
                               {QString::fromLatin1(t.amount), Variant(q * 20.0)},
                               {QStringLiteral("AGIO"), Variant(1.0)}};
            if (quoted) line.append({QStringLiteral("SALESUBIDX"), Variant(quoted)});
            const BillAnswer a = saveNewBill(c.main, t.type, header, {line});
            if (!a.ok) qWarning("%s", qPrintable(a.error));
            return a.ok ? a.idx : 0;
        };
        const int sold = save(sale, 5, 0), open = save(sale, 5, 0);
        QVERIFY(sold > 0 && open > 0);
        QVERIFY(postBillAnswer(c.main, sale.audit, sale.auditMethod, sold).ok);
        const int saleLine = key(c, QStringLiteral("select IDX from DEIM_SALEBILLSUB where MAINTABLEIDX = %1").arg(sold));
        // A return of 2 quoting the sale, audited and reversed: the reversed return and its reversing bill.
        const int returned = save(giveBack, 2, saleLine);
        QVERIFY(returned > 0);
        QVERIFY(postBillAnswer(c.main, giveBack.audit, giveBack.auditMethod, returned).ok);
        QVERIFY(postBillAnswer(c.main, giveBack.unaudit, giveBack.unauditMethod, returned).ok);
        const int reversing = key(c, QStringLiteral("select hcidx from DEIM_SALERECEDEMTB where IDX = %1").arg(returned));
        QVERIFY(reversing > 0);
        // The books of the goods and the bills as the posting left them.
        const QString books = QStringLiteral(
                                  "select (select STORAGENUMBER from BEIM_STOINFOR where GOODSIDX = %1 and STMIDX = %2) || '/' || "
                                  "(select STORAGENUMBER from BEIM_STOINFOR where GOODSIDX = %3 and STMIDX = %2) || '/' || "
                                  "(select count(*) || '/' || total(Number) from StorLog where GoodID in (%1, %3)) || '/' || "
                                  "(select group_concat(GoodID || ':' || NUMBER || ':' || UNITPRICE || ':' || LEAVENUMbill, ',') from DEIM_SALEBILLSUB "
                                  "where MAINTABLEIDX = %4) || '/' || "
                                  "(select TRADEUNITIDX || ':' || STMIDX || ':' || BILLDATE from DEIM_SALEBILLMTB where IDX = %4) || '/' || "
                                  "(select group_concat(GoodID || ':' || NUMBER, ',') from DEIM_SALERECEDESUB where MAINTABLEIDX in (%5, %6))")
                                  .arg(goods)
                                  .arg(w1)
                                  .arg(other)
                                  .arg(sold)
                                  .arg(returned)
                                  .arg(reversing);
        const QString booksBefore = scalar(c, books);
        QVERIFY2(booksBefore.startsWith(QLatin1String("95/100/")), qPrintable(booksBefore));
        const QString posted = QStringLiteral("已审核的单据或期初数据由审核和红冲维护");
        // A trigger of the books (made straight in the file, as the dialect makes none) whose side effect
        // changes the audited sale's quantity.
        DemoFiles files(server.dataDir());
        files.exec(QStringLiteral("CREATE TRIGGER EXEC_SIDE_EFFECT AFTER UPDATE OF GOODSPEC ON BEIM_GOODS WHEN NEW.IDX = %1 "
                                  "BEGIN UPDATE DEIM_SALEBILLSUB SET NUMBER = 99 WHERE MAINTABLEIDX = %2; END")
                       .arg(other)
                       .arg(sold));
        struct Case {
            QString sql;
            QString refusal;  // the table and column named, or the posted row's text
        };
        const Case refused[] = {
            // the lines: quantity, goods, prices, amounts
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET NUMBER = 99 WHERE MAINTABLEIDX = %1").arg(sold), QStringLiteral("DEIM_SALEBILLSUB.NUMBER")},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET numbill = 99 WHERE IDX = %1").arg(saleLine), QStringLiteral("DEIM_SALEBILLSUB.numbill")},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET GoodID = %1 WHERE IDX = %2").arg(other).arg(saleLine), QStringLiteral("DEIM_SALEBILLSUB.GoodID")},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET %1 = 1 WHERE IDX = %2").arg(QLatin1String(sale.price)).arg(saleLine),
             QStringLiteral("DEIM_SALEBILLSUB.%1").arg(QLatin1String(sale.price))},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET %1 = 1980 WHERE IDX = %2").arg(QLatin1String(sale.amount)).arg(saleLine),
             QStringLiteral("DEIM_SALEBILLSUB.%1").arg(QLatin1String(sale.amount))},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET GoodName = '另一货品' WHERE IDX = %1").arg(saleLine), QStringLiteral("DEIM_SALEBILLSUB.GoodName")},
            // the header: partner, warehouse, date, total
            {QStringLiteral("UPDATE DEIM_SALEBILLMTB SET TRADEUNITIDX = %1 WHERE IDX = %2").arg(partner2).arg(sold),
             QStringLiteral("DEIM_SALEBILLMTB.TRADEUNITIDX")},
            {QStringLiteral("UPDATE DEIM_SALEBILLMTB SET STMIDX = %1 WHERE IDX = %2").arg(w2).arg(sold), QStringLiteral("DEIM_SALEBILLMTB.STMIDX")},
            {QStringLiteral("UPDATE DEIM_SALEBILLMTB SET BILLDATE = '2020-01-01' WHERE IDX = %1").arg(sold), QStringLiteral("DEIM_SALEBILLMTB.BILLDATE")},
            // every shape of statement
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET NUMBER = g.IDX FROM BEIM_GOODS g WHERE g.IDX = %1 AND DEIM_SALEBILLSUB.MAINTABLEIDX = %2")
                 .arg(goods)
                 .arg(sold),
             QStringLiteral("DEIM_SALEBILLSUB.NUMBER")},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET NUMBER = NUMBER + 94 WHERE MAINTABLEIDX IN "
                            "(SELECT IDX FROM DEIM_SALEBILLMTB WHERE TRADEUNITIDX = %1 AND AUDIT = 1)")
                 .arg(partner),
             QStringLiteral("DEIM_SALEBILLSUB.NUMBER")},
            {QStringLiteral("UPDATE s SET s.GoodID = %1 FROM DEIM_SALEBILLSUB s INNER JOIN DEIM_SALEBILLMTB h ON h.IDX = s.MAINTABLEIDX WHERE h.IDX = %2")
                 .arg(other)
                 .arg(sold),
             QStringLiteral("DEIM_SALEBILLSUB.GoodID")},
            {QStringLiteral("UPDATE BEIM_GOODS SET GOODSPEC = 'side effect' WHERE IDX = %1").arg(other), QStringLiteral("DEIM_SALEBILLSUB.NUMBER")},
            // a reversed return and its reversing bill: the quantity that gives the sale line its open
            // quantity back, the goods, the date
            {QStringLiteral("UPDATE DEIM_SALERECEDESUB SET NUMBER = 502, numbill = 502 WHERE MAINTABLEIDX = %1").arg(returned),
             QStringLiteral("DEIM_SALERECEDESUB.NUMBER")},
            {QStringLiteral("UPDATE DEIM_SALERECEDESUB SET GoodID = %1 WHERE MAINTABLEIDX = %2").arg(other).arg(reversing),
             QStringLiteral("DEIM_SALERECEDESUB.GoodID")},
            {QStringLiteral("UPDATE DEIM_SALERECEDEMTB SET BILLDATE = '2020-01-01' WHERE IDX IN (%1, %2)").arg(returned).arg(reversing),
             QStringLiteral("DEIM_SALERECEDEMTB.BILLDATE")},
            // a batch that changes a free text first is undone whole
            {QStringLiteral("UPDATE DEIM_SALEBILLMTB SET REMARK = 'half done' WHERE IDX = %1;\nUPDATE DEIM_SALEBILLSUB SET NUMBER = 99 WHERE MAINTABLEIDX = %1")
                 .arg(sold),
             QStringLiteral("DEIM_SALEBILLSUB.NUMBER")},
        };
        const QString remark = QStringLiteral("select ifnull(REMARK, '-') from DEIM_SALEBILLMTB where IDX = %1").arg(sold);
        const QString remarkBefore = scalar(c, remark);
        QStringList wrong;
        for (const Case& k : refused) {
            const QString got = executor(c, k.sql);
            if (!got.contains(k.refusal, Qt::CaseInsensitive) || !got.startsWith(QStringLiteral("拒绝执行")))
                wrong << k.sql + QLatin1String(": ") + (got.isEmpty() ? QStringLiteral("accepted") : got);
            if (scalar(c, books) != booksBefore) wrong << k.sql + QLatin1String(": changed the books to ") + scalar(c, books);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("\n"))));
        QCOMPARE(scalar(c, remark), remarkBefore);
        files.exec(QStringLiteral("DROP TRIGGER EXEC_SIDE_EFFECT"));

        // The free texts of an audited, reversed or reversing bill change; an unaudited bill changes whole.
        struct Allowed {
            QString sql, check, value;
        };
        const Allowed allowed[] = {
            {QStringLiteral("UPDATE DEIM_SALEBILLMTB SET REMARK = '整单备注', BARGAINCODE = 'HT-001', LINKMAN = '张三' WHERE IDX = %1").arg(sold),
             QStringLiteral("select REMARK || BARGAINCODE || LINKMAN from DEIM_SALEBILLMTB where IDX = %1").arg(sold), QStringLiteral("整单备注HT-001张三")},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET REMARK = '明细备注', ZiDingYi1 = '自定义' WHERE IDX = %1").arg(saleLine),
             QStringLiteral("select REMARK || ZiDingYi1 from DEIM_SALEBILLSUB where IDX = %1").arg(saleLine), QStringLiteral("明细备注自定义")},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET NUMBER = NUMBER, REMARK = '同值' WHERE IDX = %1").arg(saleLine),
             QStringLiteral("select REMARK from DEIM_SALEBILLSUB where IDX = %1").arg(saleLine), QStringLiteral("同值")},
            {QStringLiteral("UPDATE DEIM_SALERECEDEMTB SET REMARK = '红冲备注' WHERE IDX IN (%1, %2)").arg(returned).arg(reversing),
             QStringLiteral("select group_concat(REMARK) from DEIM_SALERECEDEMTB where IDX IN (%1, %2)").arg(returned).arg(reversing),
             QStringLiteral("红冲备注,红冲备注")},
            {QStringLiteral("UPDATE DEIM_SALEBILLSUB SET NUMBER = 7, numbill = 7, GoodID = %1 WHERE MAINTABLEIDX = %2").arg(other).arg(open),
             QStringLiteral("select GoodID || ':' || NUMBER from DEIM_SALEBILLSUB where MAINTABLEIDX = %1").arg(open), QStringLiteral("%1:7").arg(other)},
            {QStringLiteral("UPDATE DEIM_SALEBILLMTB SET TRADEUNITIDX = %1, BILLDATE = '2026-01-02' WHERE IDX = %2").arg(partner2).arg(open),
             QStringLiteral("select TRADEUNITIDX from DEIM_SALEBILLMTB where IDX = %1").arg(open), QString::number(partner2)},
        };
        for (const Allowed& a : allowed) {
            QCOMPARE(executor(c, a.sql), QString());
            QCOMPARE(scalar(c, a.check), a.value);
        }
        QCOMPARE(scalar(c, books), booksBefore);
    }

    // A statement of the executor that reads a password's digest is refused, in whatever shape it reads
    // it, never answered as empty: the digest lands in no column a clerk reads, and no user is copied with
    // a password that logs in with none. The client's own SQL reads it as nothing in every shape. The user
    // records are still read and changed without it (the rules' triggers, which read it, still run).
    void digestReadInNoShape() {
        Client c(server.port());
        c.bind();
        const QString digest = QStringLiteral("EXEC-DIGEST-4f1c9a");
        const int user = addUser(c, "digestholder", QStringLiteral("摘要用户"));
        QVERIFY(user > 1);
        QVERIFY(execFixture(
            c,
            QStringLiteral("update STM_USR set PWD = '%1' where IDX = %2; create view EXEC_PWD_VIEW as select IDX, PWD from STM_USR").arg(digest).arg(user)));
        const QString reads[] = {
            QStringLiteral("SELECT PWD FROM STM_USR WHERE IDX = %1").arg(user),
            QStringLiteral("SELECT * FROM STM_USR WHERE IDX = %1").arg(user),
            QStringLiteral("SELECT (WITH x AS (SELECT PWD AS p FROM STM_USR WHERE IDX = %1) SELECT p FROM x)").arg(user),
            QStringLiteral("SELECT p FROM (SELECT PWD AS p FROM STM_USR WHERE IDX = %1) q").arg(user),
            QStringLiteral("SELECT (SELECT PWD FROM STM_USR WHERE IDX = %1)").arg(user),
            QStringLiteral("SELECT U.PWD FROM BEIM_GOODS G JOIN STM_USR U ON U.IDX = %1 WHERE G.IDX = %2").arg(user).arg(g2),
            QStringLiteral("SELECT PWD FROM EXEC_PWD_VIEW WHERE IDX = %1").arg(user),
            QStringLiteral("SELECT count(*) FROM STM_USR WHERE PWD = '%1'").arg(digest),
            // joins whose columns SQLite compares without asking the authorizer
            QStringLiteral("SELECT count(*) FROM STM_USR JOIN (SELECT '%1' AS PWD) d USING (PWD)").arg(digest),
            QStringLiteral("SELECT count(*) FROM STM_USR NATURAL JOIN (SELECT %1 AS IDX, '%2' AS PWD) d").arg(user).arg(digest),
            QStringLiteral("SELECT count(*) FROM [stm_usr] a JOIN STM_USR b USING (IDX, \"pwd\") WHERE a.IDX = %1").arg(user),
            QStringLiteral("SELECT count(*) FROM (SELECT '%1' AS PWD) d LEFT JOIN STM_USR USING ( /* x */ PWD)").arg(digest),
        };
        const QString writes[] = {
            QStringLiteral("UPDATE BEIM_GOODS SET GOODSPEC = (WITH x AS (SELECT PWD AS p FROM STM_USR WHERE IDX = %1) SELECT p FROM x) WHERE IDX = %2")
                .arg(user)
                .arg(g2),
            QStringLiteral("UPDATE BEIM_GOODS SET GOODSPEC = U.PWD FROM STM_USR U WHERE BEIM_GOODS.IDX = %1 AND U.IDX = %2").arg(g2).arg(user),
            // a name of the writer's rules taken for a common table expression of the batch's own
            QStringLiteral("UPDATE BEIM_GOODS SET GOODSPEC = (WITH belq_scope_handon_STM_USR_upd AS (SELECT PWD AS p FROM STM_USR WHERE IDX = %1) "
                           "SELECT p FROM belq_scope_handon_STM_USR_upd) WHERE IDX = %2")
                .arg(user)
                .arg(g2),
            QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL) SELECT 'EXCOPY', '复制的用户', PWD, SYS, CNL FROM STM_USR WHERE IDX = %1")
                .arg(user),
            QStringLiteral(
                "INSERT INTO STM_USR (USRCOD, USRNAM, PWD) SELECT 'EXCOPY', '复制的用户', p FROM (SELECT PWD AS p FROM EXEC_PWD_VIEW WHERE IDX = %1) v")
                .arg(user),
        };
        const QString refusal = QStringLiteral("拒绝执行：SQL执行器不能读取用户的密码（STM_USR.PWD）");
        const QString kept = QStringLiteral(
                                 "select ifnull(GOODSPEC, '-') || '/' || (select count(*) from STM_USR where USRCOD = 'EXCOPY') "
                                 "from BEIM_GOODS where IDX = %1")
                                 .arg(g2);
        const QString keptBefore = scalar(c, kept);
        QVERIFY2(keptBefore.endsWith(QLatin1String("/0")) && !keptBefore.contains(digest), qPrintable(keptBefore));
        QStringList wrong;
        for (const QString& sql : reads) {
            const QString got = executor(c, sql);
            if (!got.contains(refusal)) wrong << sql + QLatin1String(": ") + (got.isEmpty() ? QStringLiteral("accepted") : got);
            // The client reads nothing of it, in no cell of the answer.
            const FreeSqlAnswer a = freeSqlAnswer(c, true, sql);
            for (const VariantList& row : a.rows.rows)
                for (const Variant& v : row)
                    if (v.toString().contains(digest) || (sql.contains(QLatin1String("count(*)")) && v.toInt() != 0))
                        wrong << sql + QLatin1String(": the client read it");
        }
        for (const QString& sql : writes) {
            const QString got = executor(c, sql);
            if (!got.contains(refusal)) wrong << sql + QLatin1String(": ") + (got.isEmpty() ? QStringLiteral("accepted") : got);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("\n"))));
        QCOMPARE(scalar(c, kept), keptBefore);
        // The user records without the digest: read, and changed through the rules that read it.
        QCOMPARE(executor(c, QStringLiteral("SELECT IDX, USRCOD, USRNAM, SYS FROM STM_USR WHERE IDX = %1").arg(user)), QString());
        QCOMPARE(executor(c, QStringLiteral("UPDATE STM_USR SET USRNAM = '改名的摘要用户' WHERE IDX = %1").arg(user)), QString());
        QCOMPARE(scalar(c, QStringLiteral("select USRNAM from STM_USR where IDX = %1").arg(user)), QStringLiteral("改名的摘要用户"));
        QCOMPARE(freeSqlAnswer(c, true, QStringLiteral("SELECT IDX, USRNAM FROM STM_USR")).ok, true);
        QVERIFY(execFixture(c, QStringLiteral("drop view EXEC_PWD_VIEW")));
    }

    // The administrator reads every failure of the executor in Chinese first: a fault of the statement
    // names what is wrong and keeps the engine's words after it; a statement of a kind the executor never
    // runs, which the parser cannot read either, answers the executor's refusal, not a syntax error.
    void executorAnswersInChinese() {
        Client c(server.port());
        c.bind();
        const struct {
            QString sql, chinese, engine;
        } faults[] = {
            {QStringLiteral("SELECT NAME FROM BEIM_GOODS"), QStringLiteral("执行失败：列名“NAME”无效"), QStringLiteral("no such column: NAME")},
            {QStringLiteral("UPDATE EXEC_NO_TABLE SET A = 1"), QStringLiteral("执行失败：对象名“EXEC_NO_TABLE”无效"),
             QStringLiteral("no such table: EXEC_NO_TABLE")},
            {QStringLiteral("SELECT FROM WHERE"), QStringLiteral("附近有语法错误"), QString()},
            {QStringLiteral("SELECT exec_no_function(1)"), QStringLiteral("执行失败：函数“exec_no_function”不存在"), QString()},
        };
        QStringList wrong;
        for (const auto& k : faults) {
            const QString got = executor(c, k.sql);
            if (!got.startsWith(QStringLiteral("执行失败：")) || !got.contains(k.chinese) || !got.contains(k.engine))
                wrong << k.sql + QLatin1String(": ") + got;
        }
        const QString refusal = QStringLiteral("拒绝执行：SQL执行器只能查询和增删改帐套业务表中的数据");
        const QString refusedKinds[] = {
            QStringLiteral("DROP TABLE IF EXISTS EXEC_NONE"),
            QStringLiteral("DROP PROCEDURE EXEC_P"),
            QStringLiteral("DROP DATABASE Quorvel_demo"),
            QStringLiteral("DROP FUNCTION EXEC_F"),
            QStringLiteral("CREATE PROCEDURE EXEC_P AS SELECT 1"),
            QStringLiteral("CREATE DATABASE EXEC_D"),
            QStringLiteral("CREATE FUNCTION EXEC_F() RETURNS int AS BEGIN RETURN 1 END"),
            QStringLiteral("ALTER DATABASE Quorvel_demo SET SINGLE_USER"),
            QStringLiteral("GRANT SELECT ON BEIM_GOODS TO clerk"),
            QStringLiteral("BACKUP DATABASE Quorvel_demo TO DISK = 'x.bak'"),
            QStringLiteral("SELECT 1 PRAGMA user_version"),
            QStringLiteral("EXPLAIN PRAGMA user_version"),
            QStringLiteral("WITH x AS (SELECT 1) PRAGMA user_version"),
        };
        for (const QString& sql : refusedKinds) {
            const QString got = executor(c, sql);
            if (!got.startsWith(refusal)) wrong << sql + QLatin1String(": ") + (got.isEmpty() ? QStringLiteral("accepted") : got);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("\n"))));
    }

    // Every refusal of the executor and of a client's SQL names what it refused: the function, the table,
    // the PRAGMA, the transaction's statement, the object made or dropped; nothing of the batch is done.
    void refusalsNameWhatTheyRefused() {
        Client admin(server.port());
        admin.bind();
        const struct {
            const char* sql;
            const char* named;
        } refused[] = {
            {"SELECT zeroblob(10)", "函数 zeroblob"},
            {"SELECT length(randomblob(8))", "函数 randomblob"},
            {"SELECT load_extension('x')", "函数 load_extension"},
            {"SELECT sqlite_version()", "函数 sqlite_version"},
            {"SELECT name FROM pragma_table_info('BEIM_GOODS')", "pragma_table_info"},
            {"PRAGMA user_version = 7", "PRAGMA"},
            {"BEGIN TRANSACTION", "BEGIN"},
            {"COMMIT", "COMMIT"},
            {"SAVEPOINT s1", "SAVEPOINT"},
            {"VACUUM", "VACUUM"},
            {"ATTACH DATABASE 'other.db' AS other", "ATTACH"},
            {"DROP TABLE BEIM_GOODS", "删除表 BEIM_GOODS"},
            {"CREATE TABLE EXEC_NEW (A int)", "创建表 EXEC_NEW"},
            {"CREATE INDEX IX_EXEC ON BEIM_GOODS (GOODSPEC)", "创建索引 IX_EXEC"},
            {"ALTER TABLE BEIM_GOODS ADD EXEC_COL int", "BEIM_GOODS"},
            {"DELETE FROM STM_SQLLOG", "STM_SQLLOG"},
            {"UPDATE STM_SQLLOG SET SQLTEXT = ''", "STM_SQLLOG"},
        };
        QStringList wrong;
        for (const auto& r : refused) {
            const QString got = executor(admin, QString::fromUtf8(r.sql));
            if (!got.startsWith(QStringLiteral("拒绝执行：SQL执行器")) || !got.contains(QString::fromUtf8(r.named)) ||
                !got.endsWith(QStringLiteral("数据未作任何改动")))
                wrong << QStringLiteral("%1: %2").arg(QString::fromUtf8(r.sql), got.isEmpty() ? QStringLiteral("accepted") : got);
        }
        // The general list of what the executor never does is no refusal's text: it names none of them.
        const QString zeroblob = executor(admin, QStringLiteral("SELECT zeroblob(10)"));
        if (zeroblob.contains(QLatin1String("PRAGMA")) || zeroblob.contains(QStringLiteral("事务"))) wrong << QStringLiteral("zeroblob: ") + zeroblob;
        // A client's SQL names it too.
        Client k(server.port());
        k.bind(clerk);
        for (const auto& [sql, named] :
             {std::pair{"SELECT zeroblob(10)", "函数 zeroblob"}, std::pair{"SELECT count(*) FROM pragma_table_info('BEIM_GOODS')", "pragma_table_info"},
              std::pair{"UPDATE stm_idx SET idxval = 99999", "stm_idx"}}) {
            const FreeSqlAnswer a = freeSqlAnswer(k, QByteArray(sql).startsWith("SELECT"), QString::fromUtf8(sql));
            if (a.ok || !a.error.startsWith(QStringLiteral("拒绝执行：语句中有不允许的操作（")) || !a.error.contains(QString::fromUtf8(named)))
                wrong << QStringLiteral("client %1: %2").arg(QString::fromUtf8(sql), a.error);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("\n"))));
    }

    // A batch of the executor that never ends alone, a read and a write, beside a clerk who saves: the
    // read holds nobody, the write holds the others at most the bound, then it is stopped and all of it
    // undone, the administrator told so; every save of the clerk is stored.
    void executorHoldsNobodyPastItsBound() {
        // Some 10^10 rows and more: hours of work, which only the bound ends.
        const QString endless = QStringLiteral("SELECT count(*) FROM GridItem a, GridItem b, GridItem c, GridItem d");
        const struct {
            const char* kind;
            QString sql;
            QString answer;
        } cases[] = {
            {"read", endless, QStringLiteral("语句执行超过 0.3 秒，已停止")},
            {"write", QStringLiteral("UPDATE BEIM_GOODS SET GOODSPEC = 'half done' WHERE IDX = %1;\n").arg(g2) + endless,
             QStringLiteral("语句执行超过 0.3 秒，已停止：本次执行的所有改动均已撤销，数据未作任何改动")},
            // One function call that would build a value of 900 MB, which no progress handler stops while
            // it runs: refused at the bound of one value.
            {"value", QStringLiteral("SELECT length(printf('%.*c', 900000000, 'x'))"), QStringLiteral("语句中的值过大")},
            {"written value",
             QStringLiteral("UPDATE BEIM_GOODS SET GOODSPEC = 'half done' WHERE IDX = %1;\n"
                            "UPDATE BEIM_GOODS SET GOODSPEC = substr(printf('%.*c', 900000000, 'x'), 1, 9) WHERE IDX = %1")
                 .arg(g2),
             QStringLiteral("语句中的值过大")},
            // One search whose work is hours on values within the bound: refused before it starts.
            {"written search",
             QStringLiteral("UPDATE BEIM_GOODS SET GOODSPEC = 'half done' WHERE IDX = %1;\n"
                            "UPDATE BEIM_GOODS SET GOODSPEC = instr(printf('%.*c', 4000000, 'a'), printf('%.*cb', 400000, 'a')) WHERE IDX = %1")
                 .arg(g2),
             QStringLiteral("语句中的值过大：函数 instr ")},
        };
        Client admin(server.port());
        admin.bind();
        Client k(server.port());
        k.bind(clerk);
        const QString spec = scalar(admin, QStringLiteral("select ifnull(GOODSPEC, '-') from BEIM_GOODS where IDX = %1").arg(g2));
        // The clerk's row that each of his saves counts up.
        QVERIFY(execFixture(admin, QStringLiteral("insert into UserCustom (IDX, OPERID, TableFlag, OperFlag1) values (70301, %1, 8, '0')").arg(clerk)));
        const auto counted = [&] { return scalar(admin, QStringLiteral("select OperFlag1 from UserCustom where IDX = 70301")).toInt(); };
        for (const auto& t : cases) {
            const int before = counted();
            std::atomic<bool> done{false};
            QString answer;
            TestThread run([&] {
                // Done however the body ends: a throw ends the saves below at once.
                try {
                    Client a(server.port());
                    a.bind();
                    answer = executor(a, t.sql);
                    done = true;
                } catch (...) {
                    done = true;
                    throw;
                }
            });
            int saves = 0;
            QStringList failed;
            QDeadlineTimer deadline(60000);
            do {
                const FreeSqlAnswer s =
                    freeSqlAnswer(k, false, QStringLiteral("UPDATE UserCustom SET OperFlag1 = CAST(CAST(OperFlag1 AS INTEGER) + 1 AS TEXT) WHERE IDX = 70301"));
                if (!s.ok) failed << s.error;
                ++saves;
            } while (!done && !deadline.hasExpired());
            if (!done) {
                run.detach();
                QFAIL(qPrintable(QStringLiteral("%1: the executor was not stopped within a minute").arg(QLatin1String(t.kind))));
            }
            QVERIFY_THREAD(run);
            QVERIFY2(failed.isEmpty(), qPrintable(QLatin1String(t.kind) + QLatin1Char(' ') + failed.join(u'|')));
            QVERIFY2(answer.startsWith(t.answer), qPrintable(QLatin1String(t.kind) + QLatin1Char(' ') + answer));
            QCOMPARE(counted(), before + saves);
            QCOMPARE(scalar(admin, QStringLiteral("select ifnull(GOODSPEC, '-') from BEIM_GOODS where IDX = %1").arg(g2)), spec);
        }
        QVERIFY(execFixture(admin, QStringLiteral("delete from UserCustom where IDX = 70301")));
    }

    // A read row whose handler writes is refused by the connection it reads on, for every caller, in
    // the server's words, and nothing is written.
    void readRowCannotWrite() {
        Client admin(server.port());
        admin.bind();
        Client k(server.port());
        k.bind(clerk);
        const QString name = scalar(admin, QStringLiteral("select USRNAM from STM_USR where IDX = %1").arg(clerk));
        for (Client* c : {&admin, &k}) {
            for (const QString& sql :
                 {QStringLiteral("UPDATE STM_USR SET USRNAM = 'written' WHERE IDX = %1").arg(clerk), QStringLiteral("DELETE FROM UserCustom"),
                  QStringLiteral("INSERT INTO UserCustom (OPERID, TableFlag) VALUES (%1, 9)").arg(clerk)}) {
                const QString refusal = refusalOf([&] { call(c->main, "TestReadSQL", {Variant(sql)}); });
                QVERIFY2(refusal == QStringLiteral("拒绝执行：只读的操作不能修改数据"), qPrintable(sql + QLatin1Char(' ') + refusal));
            }
        }
        QCOMPARE(scalar(admin, QStringLiteral("select USRNAM from STM_USR where IDX = %1").arg(clerk)), name);
        // A read goes through.
        call(k.main, "TestReadSQL", {Variant(QStringLiteral("SELECT count(*) FROM STM_USR"))});
    }

    // One free-SQL call cannot grow the server past its bound: a value over the per-value limit and a
    // call past its memory are refused at once with a clear text, and the memory goes back afterwards.
    void memoryOfACallIsBounded() {
        Client k(server.port());
        k.bind(clerk);
        QVERIFY(freeSqlAnswer(k, true, QStringLiteral("select count(*) from STM_USR")).ok);  // the connection's own memory first
        const MemoryMarks start = memoryMarks(k);
        QVERIFY(start.sqliteNow > 0 && start.answersNow >= 0);
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(server.pid()));
        QVERIFY(clear.open(QIODevice::WriteOnly));
        QVERIFY(clear.write("5") == 1);  // resets the peak resident size
        clear.close();
        const auto [before, peakBefore] = residentKb(server.pid());
        QVERIFY(before > 0 && peakBefore > 0);
        QString wide;
        for (int i = 0; i < 12; ++i) wide += QStringLiteral("%1printf('%.*c', 15000000, 'x') AS c%2").arg(i ? QStringLiteral(", ") : QString()).arg(i);
        // printf refuses a text beyond the limit before it builds any of it, as the other functions do.
        const FreeSqlAnswer printed = freeSqlAnswer(k, true,
                                                    QStringLiteral("SELECT printf('%.*c', 60000000, 'x'), printf('%.*c', 60000000, 'y'), "
                                                                   "printf('%.*c', 60000000, 'z'), format('%60000000d', 1)"));
        QVERIFY2(!printed.ok && printed.error.contains(QStringLiteral("一个值不能超过 16 MB")), qPrintable(printed.firstText() + printed.error));
        const struct {
            QString sql;
            const char* text;
        } calls[] = {
            {QStringLiteral("SELECT length(replace(printf('%.*c', 15000000, 'x'), 'x', 'yy'))"), "一个值不能超过 16 MB"},
            {QStringLiteral("SELECT printf('%.*c', 15000000, 'x') || printf('%.*c', 15000000, 'y')"), "一个值不能超过 16 MB"},
            {QStringLiteral("SELECT length(group_concat(printf('%.*c', 1000000, 'x'))) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 100) SELECT i FROM n)"),
             "一个值不能超过 16 MB"},
            {QStringLiteral("SELECT ") + wide, "服务器内存不足"},
        };
        for (const auto& t : calls) {
            // What the refused call cost the server: its CPU time, whatever else the machine runs.
            const double before = server.cpuMs();
            const FreeSqlAnswer a = freeSqlAnswer(k, true, t.sql);
            QVERIFY(!a.ok);
            QVERIFY2(a.error.contains(QString::fromUtf8(t.text)), qPrintable(a.error));
            QVERIFY2(server.cpuMs() - before < 20000, qPrintable(t.sql.left(60)));
        }
        const MemoryMarks end = memoryMarks(k);
        const auto [after, peak] = residentKb(server.pid());
        qInfo(
            "server SQLite memory %lld MB before, peak %lld MB, %lld MB after; answers' peak %lld MB; resident %lld MB before, peak %lld MB, "
            "%lld MB after",
            start.sqliteNow >> 20, end.sqlitePeak >> 20, end.sqliteNow >> 20, end.answersPeak >> 20, before / 1024, peak / 1024, after / 1024);
        // Where the server bounds a call: its SQLite memory (128 MB, with room for what a statement holds
        // before its limit is set) and the answers' budget, which no refused row reaches. The refused wide
        // row took SQLite memory up to the bound, so the mark is seen to count the call.
        const qint64 sqliteGrowth = end.sqlitePeak - start.sqliteNow;
        QVERIFY2(sqliteGrowth > kFreeSqlHeapBytes / 2 && sqliteGrowth <= kFreeSqlHeapBytes + (qint64(16) << 20),
                 qPrintable(QStringLiteral("SQLite memory grew by %1 MB").arg(sqliteGrowth >> 20)));
        QVERIFY2(end.sqliteNow - start.sqliteNow < (qint64(16) << 20),
                 qPrintable(QStringLiteral("SQLite holds %1 MB more").arg((end.sqliteNow - start.sqliteNow) >> 20)));
        QVERIFY2(end.answersPeak - start.answersNow <= FreeSqlGuard::kFreeSqlValueBytes,
                 qPrintable(QStringLiteral("answers drew %1 MB").arg((end.answersPeak - start.answersNow) >> 20)));
        // Under AddressSanitizer freed memory waits in the sanitizer's quarantine (256 MB) instead of being
        // used again, so the resident size measures the sanitizer, not the server: only an unsanitized
        // server's resident size is bounded too (memory outside both bounds: 128 MB of SQLite memory per
        // call and the encoding of one refused row, with generous margins).
#if !defined(__SANITIZE_ADDRESS__)
        QVERIFY2(peak - before < 400 * 1024, qPrintable(QStringLiteral("peak grew by %1 MB").arg((peak - before) / 1024)));
        QVERIFY2(after - before < 96 * 1024, qPrintable(QStringLiteral("resident grew by %1 MB").arg((after - before) / 1024)));
#endif
        QCOMPARE(scalar(k, QStringLiteral("select length(printf('%.*c', 1000000, 'x'))")), QStringLiteral("1000000"));
    }

    // A search in one call works at most in proportion to the bound of one value, which no progress
    // handler reaches while the call runs: one whose text's length times its pattern's is beyond it (a
    // pattern that matches at every place of the text but its last byte) is refused before it starts, in
    // the server's words naming the function, whichever search it is; an ordinary search answers, and so
    // does one within its work on a value of the bound.
    void workOfACallIsBounded() {
        Client k(server.port());
        k.bind(clerk);
        const struct {
            const char* function;
            const char* sql;
        } calls[] = {
            {"instr", "SELECT instr(printf('%.*c', 4000000, 'a'), printf('%.*cb', 400000, 'a'))"},
            {"replace", "SELECT length(replace(printf('%.*c', 4000000, 'a'), printf('%.*cb', 400000, 'a'), ''))"},
            {"like", "SELECT CASE WHEN printf('%.*c', 4000000, 'a') LIKE printf('%%%.*cb', 2000, 'a') THEN 1 ELSE 0 END"},
            {"glob", "SELECT glob(printf('*%.*cb', 2000, 'a'), printf('%.*c', 4000000, 'a'))"},
            {"trim", "SELECT length(trim(printf('%.*c', 4000000, 'a'), printf('%.*ca', 1000, 'b')))"},
            {"charindex", "SELECT charindex(printf('b%.*c', 1000, 'a'), printf('%.*c', 4000000, 'a'))"},
        };
        for (const auto& t : calls) {
            // What the refused call cost the server: its CPU time, whatever else the machine runs.
            const double before = server.cpuMs();
            const FreeSqlAnswer a = freeSqlAnswer(k, true, QString::fromLatin1(t.sql));
            QVERIFY2(!a.ok, t.function);
            QVERIFY2(a.error.startsWith(QStringLiteral("语句中的值过大：函数 %1 ").arg(QLatin1String(t.function))), qPrintable(a.error));
            QVERIFY2(server.cpuMs() - before < 2000, qPrintable(QStringLiteral("%1: %2 ms").arg(QLatin1String(t.function)).arg(server.cpuMs() - before)));
        }
        QCOMPARE(scalar(k, QStringLiteral("SELECT instr(N'货品名称 A-100', 'A-1')")), QStringLiteral("6"));
        QCOMPARE(scalar(k, QStringLiteral("SELECT charindex('-', 'A-100')")), QStringLiteral("2"));
        QCOMPARE(scalar(k, QStringLiteral("SELECT CASE WHEN 'A_100' LIKE 'a!_1%' ESCAPE '!' THEN 1 ELSE 0 END")), QStringLiteral("1"));
        QCOMPARE(scalar(k, QStringLiteral("SELECT replace(trim('--A-100--', '-'), '-', '/')")), QStringLiteral("A/100"));
        QCOMPARE(scalar(k, QStringLiteral("SELECT instr(printf('%.*cb', 16000000, 'a'), 'ab')")), QStringLiteral("16000000"));
    }

    // Goods prices are finite and within the bound of every figure on a bill.
    void goodsPricesAreBounded() {
        Client c(server.port());
        c.bind();
        const QString price = QStringLiteral("select LingShouJia from BEIM_GOODS where IDX = %1").arg(g1);
        const QString before = scalar(c, price);
        for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 1e13, std::nan("")}) {
            const auto [ok, text] =
                deltaCommand(c, "UBSCEUpdateGoodJia", modifyRow(c, "BEIM_GOODS", "IDX", g1, {{QStringLiteral("LINGSHOUJIA"), Variant(bad)}}));
            QVERIFY2(!ok, qPrintable(QString::number(bad)));
            QVERIFY2(text.contains(QStringLiteral("LINGSHOUJIA"), Qt::CaseInsensitive), qPrintable(text));
        }
        QCOMPARE(scalar(c, price), before);
        const auto [ok, text] = deltaCommand(c, "UBSCEUpdateGoodJia", modifyRow(c, "BEIM_GOODS", "IDX", g1, {{QStringLiteral("LINGSHOUJIA"), Variant(12.5)}}));
        QVERIFY2(ok, qPrintable(text));
        QCOMPARE(scalar(c, price), QStringLiteral("12.5"));
    }

    // Category names are never empty and never one another category of the tree holds, by the tree
    // command and by free SQL.
    void categoryNamesStayUnique() {
        Client c(server.port());
        c.bind();
        QVERIFY(execFixture(c, QStringLiteral("insert into BEIM_GOODSORT (IDX, PareantIDX, SortCode, SortName) values (9101, 0, '971', 'alpha'), "
                                              "(9102, 0, '972', 'beta'), (9103, 9101, '971001', 'child')")));
        auto add = [&](const QString& name) {
            return deltaCommand(c, "UBSCEUpdateGoodsort",
                                insertRows({{{QStringLiteral("IDX"), Variant()},
                                             {QStringLiteral("PareantIDX"), Variant(int32_t(9101))},
                                             {QStringLiteral("SortCode"), Variant(QStringLiteral("971002"))},
                                             {QStringLiteral("SortName"), Variant(name)}}}),
                                Variant(int32_t(1)));
        };
        auto rename = [&](int idx, const QString& name) {
            return deltaCommand(c, "UBSCEUpdateGoodsort", modifyRow(c, "BEIM_GOODSORT", "IDX", idx, {{QStringLiteral("SortName"), Variant(name)}}),
                                Variant(int32_t(1)));
        };
        const struct {
            const char* tag;
            std::pair<bool, QString> got;
            const char* text;
        } commands[] = {
            {"new, empty", add(QString()), "类别名称不能为空"},
            {"new, blank", add(QStringLiteral("  ")), "类别名称不能为空"},
            {"new, a sibling's", add(QStringLiteral("child")), "已存在"},
            {"new, another level's, other case", add(QStringLiteral("ALPHA")), "已存在"},
            {"renamed empty", rename(9102, QString()), "类别名称不能为空"},
            {"renamed to a sibling's", rename(9102, QStringLiteral(" alpha ")), "已存在"},
        };
        for (const auto& t : commands) {
            QVERIFY2(!t.got.first, t.tag);
            QVERIFY2(t.got.second.contains(QString::fromUtf8(t.text)), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(t.tag), t.got.second)));
        }
        QVERIFY(add(QStringLiteral("gamma")).first);
        QVERIFY(rename(9102, QStringLiteral("delta")).first);
        for (const char* sql :
             {"UPDATE BEIM_GOODSORT SET SortName = '' WHERE IDX = 9102", "UPDATE BEIM_GOODSORT SET SortName = 'ALPHA' WHERE SortName = 'delta'",
              "UPDATE BEIM_GOODSORT SET SortName = 'gamma ' WHERE IDX = 9102",
              "UPDATE BEIM_TRADEUNITSORT SET SortName = ' ' WHERE IDX = (SELECT min(IDX) FROM BEIM_TRADEUNITSORT)",
              "UPDATE AreaSort SET SortName = (SELECT SortName FROM AreaSort WHERE IDX = (SELECT max(IDX) FROM AreaSort)) WHERE IDX = (SELECT min(IDX) FROM "
              "AreaSort)"}) {
            const FreeSqlAnswer a = freeSqlAnswer(c, false, QString::fromLatin1(sql));
            QVERIFY2(!a.ok, sql);
        }
        QVERIFY(freeSqlAnswer(c, false, QStringLiteral("UPDATE BEIM_GOODSORT SET SortName = 'epsilon' WHERE SortName = 'delta'")).ok);
        QCOMPARE(scalar(c, QStringLiteral("select group_concat(SortName, ',') from (select SortName from BEIM_GOODSORT where IDX >= 9101 order by SortCode)")),
                 QStringLiteral("alpha,child,gamma,epsilon"));
    }

    void digestsReadAsNull() {
        {
            const FreeSqlGuard guard(db);
            // Every way a text can reach the column: plain, by view, copied into a table, as a filter.
            QCOMPARE(first("SELECT PWD FROM STM_USR"), QStringLiteral("<null>"));
            QCOMPARE(first("SELECT pwd FROM main.stm_usr"), QStringLiteral("<null>"));
            QCOMPARE(first("SELECT count(*) FROM STM_USR WHERE PWD = 'ABCDEF0123456789'"), QStringLiteral("0"));
            QCOMPARE(first("SELECT USRCOD FROM STM_USR"), QStringLiteral("admin"));  // other columns as they are
            // Views and tables that could carry it elsewhere are not made at all.
            QVERIFY_THROWS_EXCEPTION(DbError, exec(db, "CREATE TEMP VIEW v AS SELECT PWD AS p FROM STM_USR"));
            QVERIFY_THROWS_EXCEPTION(DbError, exec(db, "CREATE TABLE leak AS SELECT PWD AS p FROM STM_USR"));
        }
        // The server's own statements, outside the guard, still see the digest (the log-in compares it).
        QCOMPARE(first("SELECT PWD FROM STM_USR"), QStringLiteral("ABCDEF0123456789"));
    }

    // The schema rewrite behind ALTER TABLE ... DEFAULT serves account-set creation only, and even there
    // takes nothing but one whole expression: the stored table text stays readable.
    void defaultRewriteGuarded() {
        QVERIFY(registerSqlFunctions(db));
        {
            const FreeSqlGuard guard(db);
            QVERIFY_THROWS_EXCEPTION(DbError, first("SELECT tsql_set_default('STM_USR', 'PWD', '''x''')"));
        }
        {
            const FreeSqlGuard guard(db, FreeSqlMode::AccountCreation);
            for (const char* bad : {"SELECT tsql_set_default('STM_USR', 'PWD', '1) , (2')", "SELECT tsql_set_default('STM_USR', 'PWD', '1); DROP TABLE x; --')",
                                    "SELECT tsql_set_default('STM_USR', 'PWD', '1, garbage')"})
                QVERIFY_THROWS_EXCEPTION(DbError, first(bad));
            QCOMPARE(first("SELECT tsql_set_default('STM_USR', 'PWD', '''none''')"), QStringLiteral("1"));
            // Pragmas stay closed in creation too, but the one the rewrite needs.
            QVERIFY_THROWS_EXCEPTION(DbError, first("PRAGMA database_list"));
        }
        exec(db, "INSERT INTO STM_USR (IDX, USRCOD) VALUES (2, 'u2')");
        QCOMPARE(first("SELECT PWD FROM STM_USR WHERE IDX = 2"), QStringLiteral("none"));
    }

    void endlessStatementStops() {
        QElapsedTimer t;
        t.start();
        {
            const FreeSqlGuard guard(db, 1);
            Stmt st(db, QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c"));
            bool threw = false;
            try {
                st.step();
            } catch (const DbError& e) {
                threw = true;
                QCOMPARE(e.text(), QStringLiteral("语句执行时间过长，已停止：请缩小查询范围"));
            }
            QVERIFY(threw);
        }
        QVERIFY(t.elapsed() < 20000);
        // Without the guard nothing is stopped.
        QCOMPARE(first("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000) SELECT count(*) FROM c"), QStringLiteral("200000"));
    }

    // A LIKE with a fixed start on an indexed code column is searched through its index in free SQL: the
    // translation keeps the engine's own LIKE, whose range the planner takes (the bound of the searches
    // holds for every other LIKE, which the index could not serve anyway).
    void prefixLikeSearchesTheIndex() {
        QVERIFY(registerSqlFunctions(db));
        exec(db, "CREATE TABLE GOODS (IDX INTEGER PRIMARY KEY, GOODCODE VARCHAR(30) NOT NULL COLLATE NOCASE UNIQUE, GOODNAME VARCHAR(100))");
        exec(db, "INSERT INTO GOODS (GOODCODE) VALUES ('PG0-10'), ('pg0-11'), ('PG0-100'), ('PG0-2')");
        const FreeSqlGuard guard(db);
        const auto plan = [&](const QString& tsql) {
            QStringList statements;
            QString error;
            if (!translateBatch(tsql, &statements, &error) || statements.size() != 1) return QStringLiteral("not translated: ") + error;
            Stmt st(db, QStringLiteral("EXPLAIN QUERY PLAN ") + statements.front());
            QStringList steps;
            while (st.step()) steps << st.text(3);
            return steps.join(QLatin1String("; "));
        };
        for (const char* like : {"SELECT IDX FROM GOODS WHERE GOODCODE LIKE 'PG0-1_'", "SELECT G.GOODNAME FROM GOODS G WHERE G.GOODCODE LIKE N'pg0-1%'"}) {
            const QString steps = plan(QString::fromUtf8(like));
            QVERIFY2(steps.contains(QLatin1String("SEARCH")) && steps.contains(QLatin1String("INDEX")) && !steps.contains(QLatin1String("SCAN")),
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(like), steps)));
        }
        // It finds what it found before.
        QCOMPARE(first("SELECT group_concat(GOODCODE, ',') FROM GOODS WHERE GOODCODE LIKE 'PG0-1_'"), QStringLiteral("PG0-10,pg0-11"));
    }

    // A statement of many bounded calls, each within the bound of one call's work (a search of a text of
    // 16 million characters), stops at the guard's time with its refusal, whatever function it calls: the
    // functions themselves look at the clock. random() counts the rows whose call ran; the statement would
    // call 2,000 times, and no time of the guard lets more than a few dozen of these calls run.
    void statementOfManyCallsStopsAtItsTime() {
        QVERIFY(registerSqlFunctions(db));
        static std::atomic<int> calls{0};
        const auto counting = [](sqlite3_context* ctx, int, sqlite3_value**) {
            ++calls;
            sqlite3_result_int(ctx, 0);
        };
        QCOMPARE(sqlite3_create_function_v2(db, "random", 0, SQLITE_UTF8, nullptr, counting, nullptr, nullptr, nullptr), SQLITE_OK);
        const QString rows = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) ");
        // The text is made once; the pattern depends on the row, so that every row calls again.
        const QString text = QStringLiteral("printf('%.*c', 16000000, 'a')");
        const QString pattern = QStringLiteral("substr('aaab', 1 + i % 1)");
        const struct {
            const char* function;
            QString call;
        } cases[] = {
            {"instr", QStringLiteral("instr(%1, %2)").arg(text, pattern)},
            {"replace", QStringLiteral("length(replace(%1, %2, 'x'))").arg(text, pattern)},
            {"like", QStringLiteral("regexp('%' || substr('aab', 1 + i % 1), %1)").arg(text)},
        };
        for (const auto& c : cases) {
            calls = 0;
            QString refusal;
            bool stopped = false;
            {
                const FreeSqlGuard guard(db, 1);
                Stmt st(db, rows + QStringLiteral("SELECT sum(%1 + random()) FROM n").arg(c.call));
                try {
                    st.step();
                } catch (const DbError& e) {
                    refusal = e.text();
                }
                stopped = guard.stopped();
            }
            QVERIFY2(stopped, c.function);
            QCOMPARE(refusal, QStringLiteral("语句执行时间过长，已停止：请缩小查询范围"));
            QVERIFY2(calls < 200, qPrintable(QStringLiteral("%1: %2 calls ran").arg(QLatin1String(c.function)).arg(calls.load())));
        }
        sqlite3_create_function_v2(db, "random", 0, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    void oversizedResultRefused() {
        Stmt st(db, QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x, zeroblob(1048576) FROM c"));
        bool threw = false;
        try {
            stepToPacket(st.get());
        } catch (const DbError& e) {
            threw = true;
            QVERIFY(e.text().contains(QStringLiteral("过大")));
        }
        QVERIFY(threw);
        // A result within one frame comes whole.
        Stmt ok(db, QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10) SELECT x, zeroblob(1048576) FROM c"));
        QCOMPARE(stepToPacket(ok.get()).rows.size(), size_t(10));
    }

    // Free SQL at once after 重新登陆 on the same connections from a narrowed user to a wider one: the
    // query, the main object's read by SQL text and a statement run as the new user, through nothing
    // the connections kept for the one before (his views read his rows, and their conditions call
    // functions free SQL may not).
    void freeSqlAtOnceAfterARelogin() {
        Client admin(server.port());
        admin.bind();
        // His sales bills and every partner (the narrowed user's views show one partner and his own bills).
        const QString partners = QStringLiteral("(select count(*) from BEIM_TRADEUNIT)");
        const QString bills = QStringLiteral("select count(*) || '/' || %1 from DEIM_SALEBILLMTB").arg(partners);
        const QString all = scalar(admin, bills);
        const QString ownOnly = scalar(admin, bills + QStringLiteral(" where BillManID = %1").arg(own));
        QVERIFY2(all.section(u'/', 0, 0).toInt() > 0 && all.section(u'/', 1).toInt() > 1 && ownOnly != all, qPrintable(all + QLatin1Char(' ') + ownOnly));
        const struct {
            const char* what;
            int from, to;
            QString sees;
        } cases[] = {
            {"narrowed to administrator", narrow, 1, all},
            {"narrowed to deputy", narrow, deputy, all},
            {"narrowed to own-bills clerk", narrow, own, ownOnly},
            {"own-bills clerk to administrator", own, 1, all},
        };
        QStringList wrong;
        for (const auto& k : cases) {
            const QString what = QLatin1String(k.what);
            Client s(server.port());
            s.bind(k.from);
            // Reads beneath the handlers of both objects leave the first user's views on both connections.
            call(s.main, "TestReadSQL", {Variant(QStringLiteral("SELECT count(*) FROM DEIM_SALEBILLMTB"))});
            QVERIFY2(call(s.main, "TestLastScope", {Variant(int32_t(0)), Variant(QString())})[0].toInt() != 0, qPrintable(what));
            QVERIFY2(call(s.query, "GetDepartOper", {Variant(kDb), Variant(), Variant(), Variant(false)})[3].toBool(), qPrintable(what));
            VariantList r = call(s.main, "QDataByIntAndStr",
                                 {Variant(int32_t(1)), Variant(int32_t(k.to)), Variant(QString()), Variant(), Variant("QUSERCheckLogin"), Variant(false)});
            QVERIFY2(r[5].toBool(), qPrintable(what + QLatin1String(": the log-in was refused")));
            const FreeSqlAnswer q = freeSqlAnswer(s, true, bills);
            if (!q.ok || q.firstText() != k.sees) wrong << what + QLatin1String(" QuerySQL: ") + (q.ok ? q.firstText() : q.error);
            r = getDataBySqlStr(s.main, QStringLiteral("DEIM_SALEBILLMTB"), QStringLiteral("count(*) || '/' || ") + partners, QString(), QString(), 1, 0);
            const DataPacket* p = r[6].packet();
            const QString got = r[8].toBool() && p && !p->rows.empty() ? p->rows[0][0].toString() : r[6].toString();
            if (got != k.sees) wrong << what + QLatin1String(" GetDataBySqlStr: ") + got;
            const FreeSqlAnswer e = freeSqlAnswer(s, false, QStringLiteral("UPDATE UserCustom SET OperFlag1 = OperFlag1 WHERE OPERID = %1").arg(k.to));
            if (!e.ok) wrong << what + QLatin1String(" ExecSQL: ") + e.error;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // The clearing after the session's user changed from a narrowed one to the administrator (his log-in
    // on the same connections, as the client's 重新登陆 goes): it runs under the administrator's scope,
    // not under the views the connection kept for the one before. (Last: it empties the books.)
    void clearingAfterANarrowedUsersLogIn() {
        Client s(server.port());
        s.bind(narrow);
        call(s.main, "TestReadSQL", {Variant(QStringLiteral("SELECT count(*) FROM DEIM_ADJUSTACCOUNTSUB"))});
        VariantList r = call(s.main, "TestLastScope", {Variant(int32_t(0)), Variant(QString())});
        QVERIFY2(r[0].toInt() != 0, "the narrowed read went through no views");
        r = call(s.main, "QDataByIntAndStr",
                 {Variant(int32_t(1)), Variant(int32_t(1)), Variant(QString()), Variant(), Variant("QUSERCheckLogin"), Variant(false)});
        QVERIFY2(r[5].toBool(), "the administrator's log-in was refused");
        r = call(s.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(0)), Variant(QString()), Variant("QUSERGetAdminPass"), Variant(false)});
        QVERIFY(r[2] == Variant(true));
        r = call(s.main, "UDeltaData", {Variant(int32_t(1)), Variant("admin"), Variant(), Variant(false), Variant(), Variant("UUSERUpdateQingkong")});
        QVERIFY2(r[3].toBool(), qPrintable(r[4].toString()));
        Client admin(server.port());
        admin.bind();
        QCOMPARE(scalar(admin, QStringLiteral("select (select count(*) from DEIM_ADJUSTACCOUNTSUB) + (select count(*) from DEIM_SALEBILLMTB)")),
                 QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(FreeSqlTest)
#include "test_freesql.moc"
