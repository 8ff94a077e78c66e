// Storage helpers in-process: a command's own statements that break a unique key or a reference answer
// the same texts as the delta resolver, so the client's mapping of them holds for every command.
#include "store/Packet.h"
#include "store/Store.h"
#include "store/Upgrade.h"

#include <QTemporaryDir>
#include <QTest>

using namespace belq::server;

class StoreTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    sqlite3* db = nullptr;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        store = std::make_unique<Store>(dir.path());
        QString err;
        QVERIFY2(store->createDatabase(QStringLiteral("Fixture"), &err), qPrintable(err));
        db = store->open(QStringLiteral("Fixture"));
        exec(db, "CREATE TABLE Parent (IDX INTEGER PRIMARY KEY, CODE VARCHAR(20) UNIQUE);"
                 "CREATE TABLE Child (IDX INTEGER PRIMARY KEY, PARENTIDX INT REFERENCES Parent(IDX));"
                 "INSERT INTO Parent VALUES (1, 'A'); INSERT INTO Child VALUES (1, 1);");
    }
    void cleanupTestCase() { sqlite3_close(db); }

    void constraintTexts_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("absent");
        QTest::newRow("unique key") << "INSERT INTO Parent (IDX, CODE) VALUES (2, 'A')" << "重复键" << "DELETE";
        QTest::newRow("primary key") << "INSERT INTO Parent (IDX, CODE) VALUES (1, 'B')" << "重复键" << "DELETE";
        QTest::newRow("referenced row deleted") << "DELETE FROM Parent WHERE IDX = 1" << "DELETE" << "重复键";
        QTest::newRow("reference to nothing") << "INSERT INTO Child VALUES (2, 99)" << "FOREIGN KEY" << "DELETE";
    }
    void constraintTexts() {
        QFETCH(QString, sql);
        QFETCH(QString, marker);
        QFETCH(QString, absent);
        Transaction tx(db);
        try {
            Stmt st(db, sql);
            st.step();
            QFAIL("the statement was not refused");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(marker), qPrintable(e.text()));
            QVERIFY2(!e.text().contains(absent), qPrintable(e.text()));
            QCOMPARE(e.code() & 0xff, SQLITE_CONSTRAINT);
        }
    }

    // A column's text that repeats, changes by a byte, turns NULL, empty or a number stored in a text
    // column: each row answers its own value.
    void repeatedTextsInAPacket() {
        exec(db, "CREATE TABLE Texts (IDX INTEGER PRIMARY KEY, NAME NVARCHAR(20), CODE VARCHAR(10));"
                 "INSERT INTO Texts (NAME, CODE) VALUES ('仓库', 'A'), ('仓库', 'A'), ('仓库1', 'A'), (NULL, 'A'), (NULL, ''), ('', ''), "
                 "('', 12), ('仓库', 12), ('仓库', 'B');");
        Stmt st(db, QStringLiteral("SELECT NAME, CODE FROM Texts ORDER BY IDX"));
        const belq::DataPacket p = stepToPacket(st.get());
        QStringList got;
        for (const belq::VariantList& r : p.rows)
            got << (r[0].isNull() ? QStringLiteral("null") : r[0].toString()) + QLatin1Char('|') + (r[1].isNull() ? QStringLiteral("null") : r[1].toString());
        QCOMPARE(got, (QStringList{"仓库|A", "仓库|A", "仓库1|A", "null|A", "null|", "|", "|12", "仓库|12", "仓库|B"}));
        QCOMPARE(p.rows[6][1].kind(), belq::VariantKind::Text);
    }

    // An account set made before stock rows kept their value gets the column when the server opens
    // it, filled from quantity × cost; opening it again changes nothing.
    void olderAccountSetGetsStockValue() {
        QString err;
        QVERIFY2(store->createDatabase(QStringLiteral("Older"), &err), qPrintable(err));
        {
            sqlite3* old = store->open(QStringLiteral("Older"));
            exec(old, "CREATE TABLE BEIM_STOINFOR (IDX INTEGER PRIMARY KEY, GOODSIDX INT, STMIDX INT, COSTPRICE DECIMAL(18, 12), "
                      "STORAGENUMBER DECIMAL(18, 6));"
                      "INSERT INTO BEIM_STOINFOR VALUES (1, 1, 1, 1.333333333333, 3), (2, 2, 1, 0.125, 0.5), (3, 3, 1, 7, 0);");
            sqlite3_close(old);
        }
        DbPool pool(*store);
        sqlite3* h = pool.get(QStringLiteral("Older"));
        Stmt st(h, QStringLiteral("SELECT AMOUNT FROM BEIM_STOINFOR ORDER BY IDX"));
        QList<double> values;
        while (st.step()) values << st.real(0);
        QCOMPARE(values, (QList<double>{4.0, 0.06, 0.0}));
        QVERIFY(!ensureStockValue(h));
        // A database not filled yet (no stock table) is left alone.
        QVERIFY(!ensureStockValue(db));
    }

    // Other failures keep the engine's own text.
    void otherErrorsUnchanged() {
        Transaction tx(db);
        try {
            Stmt st(db, QStringLiteral("SELECT abs(-9223372036854775807 - 1)"));
            st.step();
            QFAIL("no error");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("integer overflow")), qPrintable(e.text()));
        }
    }
};

QTEST_GUILESS_MAIN(StoreTest)
#include "test_store.moc"
