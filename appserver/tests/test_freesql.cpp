// Client-composed SQL on a server connection: password digests never leave the database, a statement
// that would run for ever is stopped, and a result too big for one answer is refused before it
// exhausts memory.
#include "Wire.h"
#include "store/Packet.h"
#include "store/SqlText.h"
#include "store/Store.h"

#include <QElapsedTimer>
#include <QTest>

using namespace belq;
using namespace belq::server;

class FreeSqlTest : public QObject {
    Q_OBJECT
    sqlite3* db = nullptr;

    // The first column of the first row of `sql`, as text ("<null>" for NULL).
    QString first(const char* sql) {
        Stmt st(db, QString::fromLatin1(sql));
        if (!st.step()) return QStringLiteral("<none>");
        return st.isNull(0) ? QStringLiteral("<null>") : st.text(0);
    }

private slots:
    void init() {
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        exec(db, "CREATE TABLE STM_USR (IDX INTEGER PRIMARY KEY, USRCOD VARCHAR(50), PWD VARCHAR(64));"
                 "INSERT INTO STM_USR VALUES (1, 'admin', 'ABCDEF0123456789');");
    }
    void cleanup() {
        sqlite3_close(db);
        db = nullptr;
    }

    void digestsReadAsNull() {
        {
            const FreeSqlGuard guard(db);
            // Every way a text can reach the column: plain, by view, copied into a table, as a filter.
            QCOMPARE(first("SELECT PWD FROM STM_USR"), QStringLiteral("<null>"));
            QCOMPARE(first("SELECT pwd FROM main.stm_usr"), QStringLiteral("<null>"));
            QCOMPARE(first("SELECT count(*) FROM STM_USR WHERE PWD = 'ABCDEF0123456789'"), QStringLiteral("0"));
            QCOMPARE(first("SELECT USRCOD FROM STM_USR"), QStringLiteral("admin"));   // other columns as they are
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
            } catch (const DbError&) {
                threw = true;
            }
            QVERIFY(threw);
        }
        QVERIFY(t.elapsed() < 20000);
        // Without the guard nothing is stopped.
        QCOMPARE(first("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000) SELECT count(*) FROM c"),
                 QStringLiteral("200000"));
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
};

QTEST_GUILESS_MAIN(FreeSqlTest)
#include "test_freesql.moc"
