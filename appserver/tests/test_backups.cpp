// Automatic daily backups. The two times go through the backup window's command (the backup right, the
// session's own account set only) and come back in the account-set list; the scheduler runs under a
// clock the test controls (both times, one backup per time per day, a missed time taken at the next
// run, the setter's right, the company's hourly quota); and the server takes a time missed while it
// was down as soon as it starts.
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "commands/Backups.h"
#include "net/Server.h"
#include "store/Store.h"

#include <QDir>
#include <QTest>

using namespace belq;
using namespace belq::test;

namespace {

const QString kDb = QStringLiteral("Quorvel_demo");

QDateTime at(int day, const char* time) { return QDateTime(QDate(2090, 3, day), QTime::fromString(QString::fromLatin1(time), QStringLiteral("HH:mm"))); }

}  // namespace

class BackupsTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    int clerk = 0;

    QString folder() const { return server.dataDir() + QStringLiteral("/backup/1"); }
    QStringList backups() const {
        QStringList names = QDir(folder()).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
        for (QString& n : names) n.chop(3);
        return names;
    }
    void exec(const QString& dbName, const QString& sql) {
        server::Store store(server.dataDir());
        sqlite3* db = store.open(dbName);
        sqlite3_busy_timeout(db, 10000);
        server::exec(db, sql);
        sqlite3_close(db);
    }
    QString accountName() {
        server::Store store(server.dataDir());
        sqlite3* sys = store.open(QString::fromLatin1(server::Store::kSystemName));
        server::Stmt st(sys, QStringLiteral("SELECT ACTNAME FROM DEIM_SYSACT WHERE IDX = 1"));
        const QString name = st.step() ? st.text(0) : QString();
        sqlite3_close(sys);
        return name;
    }
    VariantList saveTimes(Client& c, int account, const Variant& first, const Variant& second) {
        return call(c.main, "QTwoDataByIntAndDate",
                    {Variant(int32_t(account)), Variant(int32_t(0)), first, second, Variant(), Variant(), Variant("QSYSTGetBackUpSelf"), Variant(false)});
    }

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        exec(kDb, QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL) VALUES ('bk01', '备份员', '', 0, 0)"));
        server::Store store(server.dataDir());
        sqlite3* db = store.open(kDb);
        server::Stmt st(db, QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'bk01'"));
        QVERIFY(st.step());
        clerk = int(st.int64(0));
        sqlite3_close(db);
    }

    // The times of the session's account set, by a user with the backup right; the list answers them.
    void timesThroughTheCommand() {
        Client admin(server.port());
        admin.bind();
        const Variant nine(QDateTime(QDate::currentDate(), QTime(9, 30))), evening(QDateTime(QDate::currentDate(), QTime(21, 15)));
        VariantList r = saveTimes(admin, 1, nine, evening);
        QVERIFY2(r[7].toBool(), qPrintable(r[5].toString()));
        VariantList list = call(admin.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(1)), Variant(int32_t(1)), Variant("QUSERGetAct"), Variant(false)});
        QVERIFY(list[4].toBool());
        const DataPacket* p = list[2].packet();
        QVERIFY(p && !p->rows.empty());
        QCOMPARE(p->rows[0][size_t(p->fieldIndex(QStringLiteral("idx")))].toInt(), 1);
        QCOMPARE(p->rows[0][size_t(p->fieldIndex(QStringLiteral("backuptimea")))].toString(), QStringLiteral("09:30:00"));
        QCOMPARE(p->rows[0][size_t(p->fieldIndex(QStringLiteral("backuptimeb")))].toString(), QStringLiteral("21:15:00"));
        // Another account set, a user without the backup right: refused.
        QVERIFY(!saveTimes(admin, 2, nine, evening)[7].toBool());
        Client c(server.port());
        c.bind(clerk);
        QVERIFY(!saveTimes(c, 1, nine, evening)[7].toBool());
        exec(kDb, QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 219, 1)").arg(clerk));
        QVERIFY(saveTimes(c, 1, nine, evening)[7].toBool());
    }

    // The scheduler under a clock the test controls, days far ahead (the live server's own clock
    // finds nothing due in them).
    void scheduler() {
        server::ServerOptions o;
        o.dataDir = server.dataDir();
        o.backupsPerHour = 2;
        server::ServerContext ctx(o);
        sqlite3* sys = ctx.store.open(QString::fromLatin1(server::Store::kSystemName));
        sqlite3_busy_timeout(sys, 10000);
        server::saveBackupTimes(sys, 1, QTime(9, 0), QTime(18, 0), clerk, at(1, "08:00"));
        const QString name = accountName();
        const struct {
            QDateTime now;
            QStringList taken;   // "day_time" of the backups this run takes
        } runs[] = {
            {at(1, "08:59"), {}},
            {at(1, "09:00"), {"20900301_0900"}},
            {at(1, "09:30"), {}},                    // one per time and day
            {at(1, "18:05"), {"20900301_1800"}},
            {at(1, "23:59"), {}},
            {at(2, "08:00"), {}},
            {at(4, "12:00"), {"20900303_1800", "20900304_0900"}},   // down two days: each time's latest missed day
            {at(4, "17:59"), {}},
            {at(5, "19:00"), {"20900305_0900", "20900305_1800"}},   // both times missed
        };
        for (const auto& run : runs) {
            const QStringList before = backups();
            const int taken = server::runDueBackups(ctx, run.now);
            QStringList expected;
            for (const QString& t : run.taken) expected << name + QLatin1Char('_') + t;
            QStringList added = backups();
            for (const QString& b : before) added.removeOne(b);
            QCOMPARE(added, expected);
            QCOMPARE(taken, int(expected.size()));
        }
        // The company's quota (two an hour here): a third backup in the hour waits for the next run
        // after the hour.
        server::saveBackupTimes(sys, 1, QTime(10, 0), QTime(10, 1), clerk, at(6, "08:00"));
        QVERIFY(server::takeBackupQuota(ctx, 1, at(6, "09:50").toMSecsSinceEpoch()));
        QCOMPARE(server::runDueBackups(ctx, at(6, "10:05")), 1);
        QCOMPARE(server::runDueBackups(ctx, at(6, "10:30")), 0);
        QCOMPARE(server::runDueBackups(ctx, at(6, "10:51")), 1);
        QVERIFY(backups().contains(name + QStringLiteral("_20900306_1001")));
        // The user who set the times lost the backup right: nothing is taken, nothing waits.
        exec(kDb, QStringLiteral("DELETE FROM STM_OPRATORPURVIEW WHERE OPRATORIDX = %1 AND OBJECTIDX = 219").arg(clerk));
        const QStringList before = backups();
        QCOMPARE(server::runDueBackups(ctx, at(7, "12:00")), 0);
        QCOMPARE(backups(), before);
        exec(kDb, QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 219, 1)").arg(clerk));
        QCOMPARE(server::runDueBackups(ctx, at(7, "12:30")), 0);
        QCOMPARE(server::runDueBackups(ctx, at(8, "12:00")), 2);
        sqlite3_close(sys);
    }

    // A time that passed while the server was down is taken when it starts again.
    void missedTimeTakenAtStart() {
        QVERIFY(server.stop());
        const QDateTime now = QDateTime::currentDateTime();
        const QTime missed = QTime(now.addSecs(-3600).time().hour(), now.addSecs(-3600).time().minute());
        {
            server::Store store(server.dataDir());
            sqlite3* sys = store.open(QString::fromLatin1(server::Store::kSystemName));
            server::saveBackupTimes(sys, 1, missed, missed, 1, now.addDays(-1));
            sqlite3_close(sys);
        }
        const QStringList before = backups();
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QDateTime due = now.addSecs(-3600).time() <= now.time() ? QDateTime(now.date(), missed) : QDateTime(now.date().addDays(-1), missed);
        const QString expected = accountName() + QLatin1Char('_') + due.toString(QStringLiteral("yyyyMMdd_HHmm"));
        QTRY_VERIFY_WITH_TIMEOUT(backups().contains(expected), 20000);
        QVERIFY(!before.contains(expected));
    }
};

QTEST_GUILESS_MAIN(BackupsTest)
#include "test_backups.moc"
