// Storage helpers in-process: a command's own statements that break a unique key or a reference answer
// the same texts as the delta resolver, so the client's mapping of them holds for every command; a
// creation on a full disk leaves nothing; a connection opened while its file was read-only sees the
// permission come back; an empty or damaged file is refused untouched.
#include "BillCatalogue.h"
#include "GoodsFilter.h"
#include "TestThread.h"
#include "Wire.h"
#include "core/Command.h"
#include "core/SheetReader.h"
#include "posting/BillTypes.h"
#include "posting/Posting.h"
#include "posting/UserScope.h"
#include "query/ReportKit.h"
#include "store/GoodsTotals.h"
#include "store/Packet.h"
#include "store/Passwords.h"
#include "store/Resolver.h"
#include "store/ScopeViews.h"
#include "store/Store.h"
#include "store/Upgrade.h"
#include "store/WriteQueue.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include <atomic>
#include "FaultVfs.h"

#include <functional>
#include <iterator>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace belq;
using namespace belq::server;
using belq::test::TestThread;

namespace {

// What an account set declares, one entry a table, index, trigger and view of its schema: a table's
// kind, its columns in order (declared type, NOT NULL, default, key, collation) and its keys; an index's,
// trigger's or view's statement. Blanks are normalised, nothing else.
QMap<QString, QStringList> declarationsOf(sqlite3* h) {
    QMap<QString, QStringList> out;
    Stmt st(h, QStringLiteral("SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'"));
    while (st.step()) {
        const QString name = st.text(1);
        QStringList& lines = out[st.text(0) + QLatin1Char(' ') + name];
        if (st.text(0) != QLatin1String("table")) {
            lines << st.text(2).simplified();
            continue;
        }
        Stmt kind(h, QStringLiteral("SELECT type, wr, strict FROM pragma_table_list WHERE schema = 'main' AND name = ?1"));
        kind.bind(1, name);
        if (kind.step()) lines << QStringLiteral("%1, without rowid %2, strict %3").arg(kind.text(0), kind.text(1), kind.text(2));
        if (kind.text(0) == QLatin1String("virtual")) lines << st.text(2).simplified();
        Stmt cols(h, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1)"));
        cols.bind(1, name);
        while (cols.step()) {
            const char* collation = nullptr;
            sqlite3_table_column_metadata(h, "main", name.toUtf8().constData(), cols.text(0).toUtf8().constData(), nullptr, &collation, nullptr, nullptr,
                                          nullptr);
            lines << QStringLiteral("column %1 %2, not null %3, default %4, key %5, hidden %6, collate %7")
                         .arg(cols.text(0), cols.text(1).simplified(), cols.text(2), cols.text(3), cols.text(4), cols.text(5),
                              QString::fromUtf8(collation ? collation : ""));
        }
        Stmt keys(h, QStringLiteral("SELECT L.name, L.origin, group_concat(I.name, ', ') FROM pragma_index_list(?1) L, pragma_index_info(L.name) I "
                                    "WHERE L.origin <> 'c' GROUP BY L.seq ORDER BY L.name"));
        keys.bind(1, name);
        while (keys.step()) lines << QStringLiteral("key %1 (%2): %3").arg(keys.text(0), keys.text(1), keys.text(2));
    }
    return out;
}

// Each difference between the declarations of two account sets, named.
QStringList schemaDifferences(sqlite3* upgraded, sqlite3* fresh) {
    const QMap<QString, QStringList> a = declarationsOf(upgraded), b = declarationsOf(fresh);
    QStringList out;
    for (auto it = a.begin(); it != a.end(); ++it)
        if (!b.contains(it.key())) out << it.key() + QStringLiteral(": only in the upgraded account set");
    for (auto it = b.begin(); it != b.end(); ++it) {
        if (!a.contains(it.key())) {
            out << it.key() + QStringLiteral(": only in the new account set");
            continue;
        }
        const QStringList& mine = a[it.key()];
        if (mine == *it) continue;
        const qsizetype before = out.size();
        for (const QString& line : mine)
            if (!it->contains(line)) out << QStringLiteral("%1: only the upgraded account set has \"%2\"").arg(it.key(), line);
        for (const QString& line : *it)
            if (!mine.contains(line)) out << QStringLiteral("%1: only the new account set has \"%2\"").arg(it.key(), line);
        if (out.size() == before)
            out << QStringLiteral("%1: in another order, upgraded \"%2\", new \"%3\"")
                       .arg(it.key(), mine.join(QStringLiteral("; ")), it->join(QStringLiteral("; ")));
    }
    return out;
}

// Descriptors of this process open on `path`.
int descriptorsOn(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target) ++n;
    return n;
}

}  // namespace

class StoreTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    sqlite3* db = nullptr;

    // An account set made by a script: the one a new account set is made from, unless named.
    bool makeAccountSet(const QString& name, QString scriptPath = {}) {
        if (scriptPath.isEmpty()) scriptPath = QCoreApplication::applicationDirPath() + QStringLiteral("/InitAccount.sql");
        QFile script(scriptPath);
        QString err = scriptPath + QStringLiteral(" cannot be read");
        const bool made =
            script.open(QIODevice::ReadOnly) && store->createDatabase(name, &err) && store->runScript(name, QString::fromUtf8(script.readAll()), &err);
        if (!made) qWarning("%s", qPrintable(err));
        return made;
    }

private slots:
    void initTestCase() {
        fault::install();
        QVERIFY(dir.isValid());
        store = std::make_unique<Store>(dir.path());
        QString err;
        QVERIFY2(store->createDatabase(QStringLiteral("Fixture"), &err), qPrintable(err));
        db = store->open(QStringLiteral("Fixture"));
        exec(db,
             "CREATE TABLE Parent (IDX INTEGER PRIMARY KEY, CODE VARCHAR(20) UNIQUE);"
             "CREATE TABLE Child (IDX INTEGER PRIMARY KEY, PARENTIDX INT REFERENCES Parent(IDX));"
             "INSERT INTO Parent VALUES (1, 'A'); INSERT INTO Child VALUES (1, 1);");
    }
    void cleanupTestCase() { sqlite3_close(db); }

    void constraintTexts_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("absent");
        QTest::newRow("unique key") << "INSERT INTO Parent (IDX, CODE) VALUES (2, 'A')"
                                    << "重复键"
                                    << "DELETE";
        QTest::newRow("primary key") << "INSERT INTO Parent (IDX, CODE) VALUES (1, 'B')"
                                     << "重复键"
                                     << "DELETE";
        QTest::newRow("referenced row deleted") << "DELETE FROM Parent WHERE IDX = 1"
                                                << "DELETE"
                                                << "重复键";
        QTest::newRow("reference to nothing") << "INSERT INTO Child VALUES (2, 99)"
                                              << "FOREIGN KEY"
                                              << "DELETE";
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

    // The kept schema answers follow the schema: a column another connection adds, a table dropped and
    // made again with other columns, and a handle closed whose address comes back for another file.
    void schemaLookupFollowsChanges() {
        exec(db, "CREATE TABLE Shape (IDX INTEGER PRIMARY KEY, Price DECIMAL(18,4), Name NVARCHAR(20))");
        TableInfo t = tableInfo(db, "shape");
        QCOMPARE(t.names.value(QStringLiteral("PRICE")), QStringLiteral("Price"));
        QVERIFY(t.isDecimal(QStringLiteral("PRICE")) && !t.isDecimal(QStringLiteral("NAME")) && !t.isDecimal(QStringLiteral("IDX")));
        QVERIFY(!hasColumn(db, "Shape", "Amount") && !hasColumn(db, "Shape", nullptr) && !hasColumn(db, "NoSuchTable", "IDX"));
        QVERIFY(!tableInfo(db, "NoSuchTable").exists() && !tableInfo(db, "x; DROP TABLE Shape").exists());

        sqlite3* other = store->open(QStringLiteral("Fixture"));
        exec(other, "ALTER TABLE Shape ADD COLUMN Amount MONEY");
        QVERIFY(hasColumn(db, "Shape", "amount"));
        QVERIFY(tableInfo(db, QStringLiteral("SHAPE")).isDecimal(QStringLiteral("AMOUNT")));
        exec(other, "DROP TABLE Shape; CREATE TABLE Shape (IDX INTEGER PRIMARY KEY, Code VARCHAR(10))");
        QCOMPARE(tableColumns(db, "Shape").keys().size(), 2);
        QVERIFY(!hasColumn(db, "Shape", "Price") && hasColumn(db, "Shape", "CODE"));
        sqlite3_close(other);

        // The same thread asks about another database through whatever handle it is given.
        QString err;
        QVERIFY2(store->createDatabase(QStringLiteral("Second"), &err), qPrintable(err));
        for (int i = 0; i < 3; ++i) {
            sqlite3* h = store->open(QStringLiteral("Second"));
            QCOMPARE(hasColumn(h, "Shape", "Code"), i > 0);
            if (i == 0) exec(h, "CREATE TABLE Shape (IDX INTEGER PRIMARY KEY, Code2 INT, Code INT)");
            sqlite3_close(h);
        }
    }

    // Cached statements are reset and unbound each time they are taken.
    void cachedStatementsStartClean() {
        StmtCache cache(db);
        Stmt& a = cache(QStringLiteral("SELECT ?1 IS NULL, CODE FROM Parent WHERE IDX >= coalesce(?1, 0) ORDER BY IDX"));
        a.bind(1, int64_t(5));
        QVERIFY(!a.step());
        Stmt& b = cache(QStringLiteral("SELECT ?1 IS NULL, CODE FROM Parent WHERE IDX >= coalesce(?1, 0) ORDER BY IDX"));
        QCOMPARE(&a, &b);
        QVERIFY(b.step());
        QCOMPARE(b.int64(0), int64_t(1));
        QCOMPARE(b.text(1), QStringLiteral("A"));
    }

    // A delta's inserts go several rows to a statement: runs of rows of one shape, broken by rows that
    // carry other fields and by modifies and deletes, are applied in row order, each with its key (the
    // server's, or the engine's rowid where the table has no IDX) and the audit columns; a duplicate
    // anywhere in a run refuses the delta.
    void deltaInsertsInRowOrder() {
        exec(db,
             "CREATE TABLE stm_idx (TBLNAM NVARCHAR(50) COLLATE NOCASE, pfx VARCHAR(10), DTE DATETIME, IDXVAL INT NOT NULL DEFAULT 0);"
             "CREATE TABLE Items (IDX INTEGER PRIMARY KEY AUTOINCREMENT, NAME NVARCHAR(20) NOT NULL UNIQUE, NOTE NVARCHAR(20), QTY INT,"
             "  BUILDPSN NVARCHAR(30), BUILDATE DATETIME, UPDATEPSN NVARCHAR(30), UPDATEDAY DATETIME, UPDATEDEGREE INT);"
             "CREATE TABLE Plain (NAME NVARCHAR(20));");
        const QVector<FieldDef> fields{{QStringLiteral("IDX"), FieldType::Integer, 0, false},
                                       {QStringLiteral("NAME"), FieldType::WideString, 20, false},
                                       {QStringLiteral("NOTE"), FieldType::WideString, 20, false},
                                       {QStringLiteral("QTY"), FieldType::Integer, 0, false}};
        auto insert = [](int i) {
            DeltaRow r;
            r.kind = ChangeKind::Insert;
            // Rows 20 to 29 carry no note, row 50 no quantity: other shapes inside the run.
            r.current = {Variant(int32_t(-i)), Variant(QStringLiteral("物品%1").arg(i)),
                         i >= 20 && i < 30 ? Variant() : Variant(QStringLiteral("备注%1").arg(i)), i == 50 ? Variant() : Variant(int32_t(i))};
            return r;
        };
        DeltaPacket d;
        d.table = QStringLiteral("Items");
        d.fields = fields;
        for (int i = 0; i < 75; ++i) d.rows.push_back(insert(i));
        std::vector<int64_t> keys;
        {
            Transaction tx(db);
            keys = applyDelta(db, QStringLiteral("Items"), d, QStringLiteral("张三"));
            tx.commit();
        }
        QCOMPARE(keys.size(), size_t(75));
        for (size_t i = 0; i < keys.size(); ++i) QCOMPARE(keys[i], keys[0] + int64_t(i));
        auto row = [&](int64_t key) {
            Stmt st(db,
                    QStringLiteral("SELECT NAME, ifnull(NOTE, '-'), ifnull(QTY, -1), BUILDPSN, BUILDATE IS NOT NULL, UPDATEDEGREE FROM Items WHERE IDX = ?1"));
            st.bind(1, key);
            return st.step()
                       ? QStringLiteral("%1 %2 %3 %4 %5 %6").arg(st.text(0), st.text(1)).arg(st.int64(2)).arg(st.text(3)).arg(st.int64(4)).arg(st.int64(5))
                       : QString();
        };
        for (int i : {0, 19, 20, 29, 30, 31, 32, 49, 50, 51, 63, 64, 74})
            QCOMPARE(row(keys[size_t(i)]), QStringLiteral("物品%1 %2 %3 张三 1 0")
                                               .arg(i)
                                               .arg(i >= 20 && i < 30 ? QStringLiteral("-") : QStringLiteral("备注%1").arg(i))
                                               .arg(i == 50 ? -1 : i));

        // Inserts around a modify and a delete, in row order: the modify renames a row so that a later
        // insert may take its old name, the delete frees another name for the insert after it.
        DeltaPacket mixed;
        mixed.table = QStringLiteral("Items");
        mixed.fields = fields;
        mixed.rows.push_back(insert(100));
        DeltaRow mod;
        mod.kind = ChangeKind::Modify;
        mod.original = {Variant(keys[3]), Variant(QStringLiteral("物品3")), Variant(QStringLiteral("备注3")), Variant(int32_t(3))};
        mod.current = mod.original;
        mod.current[1] = Variant(QStringLiteral("改名"));
        mod.changed = {false, true, false, false};
        mixed.rows.push_back(mod);
        mixed.rows.push_back(insert(3));
        DeltaRow del;
        del.kind = ChangeKind::Delete;
        del.original = {Variant(keys[5]), Variant(QStringLiteral("物品5")), Variant(QStringLiteral("备注5")), Variant(int32_t(5))};
        mixed.rows.push_back(del);
        mixed.rows.push_back(insert(5));
        mixed.rows.push_back(insert(101));
        {
            Transaction tx(db);
            keys = applyDelta(db, QStringLiteral("Items"), mixed, QStringLiteral("李四"));
            tx.commit();
        }
        QCOMPARE(keys.size(), size_t(4));
        QCOMPARE(row(keys[1]), QStringLiteral("物品3 备注3 3 李四 1 0"));
        QCOMPARE(row(keys[2]), QStringLiteral("物品5 备注5 5 李四 1 0"));
        QCOMPARE(row(keys[3]), QStringLiteral("物品101 备注101 101 李四 1 0"));
        QCOMPARE(keys[3], keys[0] + 3);

        // A duplicate name late in a long run refuses the whole delta.
        DeltaPacket dup;
        dup.table = QStringLiteral("Items");
        dup.fields = fields;
        for (int i = 200; i < 270; ++i) dup.rows.push_back(insert(i));
        dup.rows[40] = insert(7);
        auto count = [&] {
            Stmt st(db, QStringLiteral("SELECT count(*) FROM Items"));
            return st.step() ? st.int64(0) : -1;
        };
        const int64_t stored = count();
        try {
            Transaction tx(db);
            applyDelta(db, QStringLiteral("Items"), dup, QStringLiteral("李四"));
            QFAIL("the duplicate was not refused");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("重复键")), qPrintable(e.text()));
        }
        QCOMPARE(count(), stored);

        // A table without IDX: each row's key is the engine's rowid.
        DeltaPacket plain;
        plain.table = QStringLiteral("Plain");
        plain.fields = {fields[1]};
        for (int i = 0; i < 3; ++i) {
            DeltaRow r;
            r.kind = ChangeKind::Insert;
            r.current = {Variant(QStringLiteral("p%1").arg(i))};
            plain.rows.push_back(r);
        }
        {
            Transaction tx(db);
            keys = applyDelta(db, QStringLiteral("Plain"), plain, QStringLiteral("李四"));
            tx.commit();
        }
        QCOMPARE(keys, (std::vector<int64_t>{1, 2, 3}));
    }

    // A delta read from the wire keeps its texts in the received bytes and binds them from there: ASCII,
    // two-, three- and four-byte characters, an empty text, a leading U+FEFF and a text of the longest
    // short head read back byte for byte as sent (the bytes outlive the frame they came in); a text that
    // is not strict UTF-8 refuses the value, as before.
    void deltaTextsBoundFromTheWire() {
        exec(db,
             "CREATE TABLE IF NOT EXISTS stm_idx (TBLNAM NVARCHAR(50) COLLATE NOCASE, pfx VARCHAR(10), DTE DATETIME, IDXVAL INT NOT NULL DEFAULT 0);"
             "CREATE TABLE WireItems (IDX INTEGER PRIMARY KEY, NAME NVARCHAR(40), NOTE NVARCHAR(40))");
        const QStringList names{QStringLiteral("plain"),     QStringLiteral("é ü"),         QStringLiteral("仓库甲"),       QStringLiteral("😀表情"), QString(),
                                QStringLiteral("\uFEFFbom"), QString(23, QLatin1Char('x')), QStringLiteral("混合 text ✓ 𝄞")};
        DeltaPacket d;
        d.fields = {{QStringLiteral("IDX"), FieldType::Integer, 0, false},
                    {QStringLiteral("NAME"), FieldType::WideString, 40, false},
                    {QStringLiteral("NOTE"), FieldType::WideString, 40, false}};
        for (qsizetype i = 0; i < names.size(); ++i) {
            DeltaRow r;
            r.kind = ChangeKind::Insert;
            r.current = {Variant(), Variant(names[i].isNull() ? QStringLiteral("") : names[i]), i % 2 ? Variant(QStringLiteral("注%1").arg(i)) : Variant()};
            d.rows.push_back(r);
        }
        const QByteArray bytes = wire::encodeValue(Variant(d));
        Variant v;
        {
            QByteArray frame = bytes;
            frame.detach();
            QString err;
            QVERIFY2(wire::decodeValue(frame, &v, &err), qPrintable(err));
        }
        const DeltaPacket* got = v.delta();
        QVERIFY(got && *got == d);
        QVERIFY(got->rows[2].current[1].get_if<PacketText>());  // left in the received bytes
        std::vector<int64_t> keys;
        {
            Transaction tx(db);
            keys = applyDelta(db, QStringLiteral("WireItems"), *got, QStringLiteral("张三"));
            tx.commit();
        }
        QCOMPARE(keys.size(), size_t(names.size()));
        for (qsizetype i = 0; i < names.size(); ++i) {
            Stmt st(db, QStringLiteral("SELECT NAME, typeof(NAME), NOTE FROM WireItems WHERE IDX = ?1"));
            st.bind(1, keys[size_t(i)]);
            QVERIFY(st.step());
            const QByteArray stored(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)), sqlite3_column_bytes(st.get(), 0));
            QCOMPARE(stored, names[i].toUtf8());
            QCOMPARE(st.text(1), QStringLiteral("text"));
            QCOMPARE(st.isNull(2), i % 2 == 0);
            if (i % 2) QCOMPARE(st.text(2), QStringLiteral("注%1").arg(i));
        }

        // Each malformed sequence in place of a text of the same length.
        const QList<QByteArray> bad{"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE4\xBB", "a\xFF"};
        for (const QByteArray& b : bad) {
            const QByteArray marker = QByteArray("#$%&").left(b.size());
            DeltaPacket one = d;
            one.rows.resize(1);
            one.rows[0].current[1] = Variant(QString::fromLatin1(marker));
            QByteArray frame = wire::encodeValue(Variant(one));
            const qsizetype at = frame.indexOf(marker);
            QVERIFY(at > 0 && frame.indexOf(marker, at + 1) < 0);
            frame.replace(at, b.size(), b);
            Variant refused;
            QString err;
            QVERIFY2(!wire::decodeValue(frame, &refused, &err), b.toHex().constData());
            QVERIFY2(err.contains(QStringLiteral("UTF-8")), qPrintable(err));
        }
    }

    // A command that opens the writer's transaction and fails, by answering false or by throwing, leaves
    // none of its writes; the command after it commits its own.
    void writerUndoesAFailedFirstCommand() {
        QVERIFY(makeAccountSet(QStringLiteral("Queue")));
        const QString set = QStringLiteral("Queue");
        auto unit = [](sqlite3* w, const char* name) { exec(w, QStringLiteral("INSERT INTO BEIM_UNIT (UNIT) VALUES (?1)"), QString::fromUtf8(name)); };
        QString err;
        QVERIFY(!WriteQueue::run(
            *store, set,
            [&](sqlite3* w) {
                unit(w, "甲");
                return false;
            },
            &err));
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // The command's own reason, in the string that also takes a failed commit's, is kept.
        QVERIFY(!WriteQueue::run(
            *store, set,
            [&](sqlite3* w) {
                unit(w, "戊");
                err = QStringLiteral("own reason");
                return false;
            },
            &err));
        QCOMPARE(err, QStringLiteral("own reason"));
        QVERIFY_THROWS_EXCEPTION(DbError, WriteQueue::run(
                                              *store, set,
                                              [&](sqlite3* w) -> bool {
                                                  unit(w, "乙");
                                                  throw DbError(QStringLiteral("refused"));
                                              },
                                              &err));
        // A duplicate the engine refuses half-way through the command's own statements.
        QVERIFY_THROWS_EXCEPTION(DbError, WriteQueue::run(
                                              *store, set,
                                              [&](sqlite3* w) {
                                                  unit(w, "丁");
                                                  unit(w, "丁");
                                                  return true;
                                              },
                                              &err));
        QVERIFY2(WriteQueue::run(
                     *store, set,
                     [&](sqlite3* w) {
                         unit(w, "丙");
                         return true;
                     },
                     &err),
                 qPrintable(err));
        sqlite3* h = store->open(set);
        QStringList units;
        {
            Stmt st(h, QStringLiteral("SELECT UNIT FROM BEIM_UNIT WHERE UNIT IN ('甲', '乙', '丙', '丁')"));
            while (st.step()) units << st.text(0);
        }
        sqlite3_close(h);
        QCOMPARE(units, QStringList{QStringLiteral("丙")});
    }

    // Commands that join a transaction another opened are each whole or absent: one that answers false
    // and one that throws leave none of their writes, while the opener's and another joiner's are
    // committed together.
    void writerUndoesAFailedJoiningCommand() {
        QVERIFY(makeAccountSet(QStringLiteral("Joined")));
        const QString set = QStringLiteral("Joined");
        auto unit = [](sqlite3* w, const char* name) { exec(w, QStringLiteral("INSERT INTO BEIM_UNIT (UNIT) VALUES (?1)"), QString::fromUtf8(name)); };
        std::atomic<int> refused{0}, thrown{0}, done{0};
        std::vector<TestThread> joiners;
        QString err;
        bool allQueued = false;
        const bool opened = WriteQueue::run(
            *store, set,
            [&](sqlite3* w) {
                unit(w, "开");
                // Three commands queue behind this one while it holds the writer: they join its transaction.
                joiners.emplace_back([&] {
                    QString e;
                    if (!WriteQueue::run(
                            *store, set,
                            [&](sqlite3* j) {
                                unit(j, "否");
                                return false;
                            },
                            &e) &&
                        e.isEmpty())
                        ++refused;
                });
                joiners.emplace_back([&] {
                    QString e;
                    try {
                        WriteQueue::run(
                            *store, set,
                            [&](sqlite3* j) -> bool {
                                unit(j, "抛");
                                throw DbError(QStringLiteral("refused"));
                            },
                            &e);
                    } catch (const DbError&) {
                        ++thrown;
                    }
                });
                joiners.emplace_back([&] {
                    QString e;
                    if (WriteQueue::run(
                            *store, set,
                            [&](sqlite3* j) {
                                unit(j, "合");
                                return true;
                            },
                            &e))
                        ++done;
                });
                QDeadlineTimer bound(30000);
                while (!(allQueued = WriteQueue::waiting(*store, set) >= 3) && !bound.hasExpired()) std::this_thread::yield();
                return true;
            },
            &err);
        QVERIFY_THREADS(joiners);
        QVERIFY2(allQueued, "the three commands did not queue behind the opener within 30 s");
        QVERIFY2(opened, qPrintable(err));
        QCOMPARE(refused.load(), 1);
        QCOMPARE(thrown.load(), 1);
        QCOMPARE(done.load(), 1);
        sqlite3* h = store->open(set);
        QStringList units;
        {
            Stmt st(h, QStringLiteral("SELECT UNIT FROM BEIM_UNIT WHERE UNIT IN ('开', '否', '抛', '合') ORDER BY UNIT"));
            while (st.step()) units << st.text(0);
        }
        sqlite3_close(h);
        units.sort();
        QStringList want{QStringLiteral("开"), QStringLiteral("合")};
        want.sort();
        QCOMPARE(units, want);
    }

    // The header totals of a bill are summed by statements the writer keeps from save to save: the
    // second bill's save runs the statements the first one prepared.
    void lineTotalsKeptFromSaveToSave() {
        const QString set = QStringLiteral("LineTotals");
        QVERIFY(makeAccountSet(set));
        sqlite3* h = store->open(set);
        exec(h,
             "INSERT INTO DEIM_STM (IDX, STMNAM) VALUES (1, '总仓'); INSERT INTO BEIM_TRADEUNIT (IDX, UNITCODE, UNITNAME) VALUES (1, 'P1', '供应商'); "
             "INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, COSTCHECKIDX) VALUES (1, 'G1', '货品', 10002)");
        sqlite3_close(h);
        const posting::BillType& t = *posting::goodsBillType(2);
        Identity who;
        who.accountIdx = 1;
        who.databaseName = set;
        who.userIdx = 1;
        who.userName = QStringLiteral("admin");
        who.sysUser = true;
        auto one = [](const QList<std::pair<QString, Variant>>& fields) {
            DeltaPacket d;
            DeltaRow r;
            r.kind = ChangeKind::Insert;
            for (const auto& [name, value] : fields) {
                d.fields.push_back(FieldDef{name, value.kind() == VariantKind::Text ? FieldType::WideString : FieldType::Float, 0, false});
                r.current.push_back(value);
            }
            d.rows.push_back(r);
            return Variant(d);
        };
        const Variant header = one({{QStringLiteral("BILLDATE"), Variant(QStringLiteral("2026-01-05"))},
                                    {QLatin1String(t.counterpart), Variant(int64_t(1))},
                                    {QLatin1String(t.whIn), Variant(int64_t(1))}});
        const Variant lines = one({{QStringLiteral("IDX"), Variant(int64_t(-1))},
                                   {QLatin1String(t.goods), Variant(int64_t(1))},
                                   {QLatin1String(t.qty), Variant(2.0)},
                                   {QStringLiteral("numbill"), Variant(2.0)},
                                   {QStringLiteral("unitrate"), Variant(1.0)},
                                   {QLatin1String(t.price), Variant(5.0)},
                                   {QLatin1String(t.amount), Variant(10.0)}});
        // The kept statements that read the purchase's lines by their bill, and how often each ran.
        QStringList runs;
        for (int save = 0; save < 2; ++save) {
            QString err;
            const bool ok = WriteQueue::run(
                *store, set,
                [&](sqlite3* w) {
                    int64_t idx = -1;
                    QString e;
                    if (!posting::saveBill(w, who, t.type, header, lines, &idx, &e)) throw DbError(e);
                    runs.clear();
                    for (sqlite3_stmt* s = sqlite3_next_stmt(w, nullptr); s; s = sqlite3_next_stmt(w, s))
                        if (QString::fromUtf8(sqlite3_sql(s)).endsWith(QStringLiteral("FROM %1 WHERE MAINTABLEIDX = ?1").arg(QLatin1String(t.lines))))
                            runs << QString::number(sqlite3_stmt_status(s, SQLITE_STMTSTATUS_RUN, 0));
                    return true;
                },
                &err);
            QVERIFY2(ok, qPrintable(err));
        }
        QCOMPARE(runs, QStringList{QStringLiteral("2")});
        h = store->open(set);
        {
            Stmt st(h, QStringLiteral("SELECT group_concat(NUM, ',') FROM DEIM_STOCKMTB"));
            QVERIFY(st.step());
            QCOMPARE(st.text(0), QStringLiteral("2,2"));
        }
        sqlite3_close(h);
    }

    // The writer keeps the statements of deltas and key reservations from command to command: each
    // command finds them all reset (none holds a read of the database), a column added between two
    // deltas is written by the next one, and a table made again with its columns in another order and
    // another type takes the same delta right. Only the writer's own command sees them.
    void writerKeepsStatementsAcrossSchemaChanges() {
        QVERIFY(makeAccountSet(QStringLiteral("Kept")));
        const QString set = QStringLiteral("Kept");
        exec(db, "SELECT 1");
        QVERIFY(!WriteQueue::statements(db));
        auto delta = [](int from, int n, bool note) {
            DeltaPacket d;
            d.fields = {{QStringLiteral("IDX"), FieldType::Integer, 0, false}, {QStringLiteral("NAME"), FieldType::WideString, 20, false}};
            if (note) d.fields.append({QStringLiteral("NOTE"), FieldType::WideString, 20, false});
            for (int i = from; i < from + n; ++i) {
                DeltaRow r;
                r.kind = ChangeKind::Insert;
                r.current = {Variant(), Variant(QStringLiteral("名%1").arg(i))};
                if (note) r.current.push_back(Variant(QStringLiteral("注%1").arg(i)));
                d.rows.push_back(r);
            }
            return d;
        };
        auto apply = [&](const std::function<void(sqlite3*)>& schema, const DeltaPacket& d) {
            std::vector<int64_t> keys;
            QString err;
            const bool ok = WriteQueue::run(
                *store, set,
                [&](sqlite3* w) {
                    // What the commands before left kept is idle.
                    for (sqlite3_stmt* s = sqlite3_next_stmt(w, nullptr); s; s = sqlite3_next_stmt(w, s))
                        if (sqlite3_stmt_busy(s)) throw DbError(QStringLiteral("busy: ") + QString::fromUtf8(sqlite3_sql(s)));
                    if (!WriteQueue::statements(w)) throw DbError(QStringLiteral("no kept statements"));
                    if (schema) schema(w);
                    keys = applyDelta(w, QStringLiteral("Kept"), d, QStringLiteral("张三"));
                    return true;
                },
                &err);
            if (!ok) qWarning("%s", qPrintable(err));
            return keys;
        };
        auto rows = [&] {
            sqlite3* h = store->open(set);
            QStringList out;
            {
                Stmt st(h, QStringLiteral("SELECT IDX, NAME, ifnull(NOTE, '-'), typeof(NOTE), BUILDPSN FROM Kept ORDER BY IDX"));
                while (st.step()) out << QStringLiteral("%1 %2 %3 %4 %5").arg(st.int64(0)).arg(st.text(1), st.text(2), st.text(3), st.text(4));
            }
            sqlite3_close(h);
            return out;
        };
        const auto made = [](const char* sql) { return [sql](sqlite3* w) { exec(w, sql); }; };
        std::vector<int64_t> keys =
            apply(made("CREATE TABLE Kept (IDX INTEGER PRIMARY KEY, NAME NVARCHAR(20) UNIQUE, BUILDPSN NVARCHAR(30))"), delta(0, 40, false));
        QCOMPARE(keys.size(), size_t(40));
        keys = apply({}, delta(40, 40, false));
        QCOMPARE(keys.size(), size_t(40));
        QCOMPARE(keys.front(), int64_t(41));
        keys = apply(made("ALTER TABLE Kept ADD COLUMN NOTE NVARCHAR(20)"), delta(80, 33, true));
        QCOMPARE(keys.size(), size_t(33));
        QStringList got = rows();
        QCOMPARE(got.size(), 113);
        QCOMPARE(got[79], QStringLiteral("80 名79 - null 张三"));
        QCOMPARE(got[112], QStringLiteral("113 名112 注112 text 张三"));

        keys = apply(made("DROP TABLE Kept; CREATE TABLE Kept (NOTE INT, BUILDPSN NVARCHAR(30), NAME NVARCHAR(20) UNIQUE, IDX INTEGER PRIMARY KEY)"),
                     delta(200, 40, false));
        QCOMPARE(keys.size(), size_t(40));
        QCOMPARE(keys.front(), int64_t(114));  // the counter goes on
        got = rows();
        QCOMPARE(got.size(), 40);
        QCOMPARE(got[0], QStringLiteral("114 名200 - null 张三"));
        QCOMPARE(got[39], QStringLiteral("153 名239 - null 张三"));
        // A duplicate refuses the next delta whole; the one after it goes in.
        QVERIFY_THROWS_EXCEPTION(DbError, apply({}, delta(230, 2, false)));
        QCOMPARE(apply({}, delta(300, 1, false)), std::vector<int64_t>{154});
        QCOMPARE(rows().size(), 41);
    }

    // A column's text that repeats, changes by a byte, turns NULL, empty or a number stored in a text
    // column: each row answers its own value.
    void repeatedTextsInAPacket() {
        exec(db,
             "CREATE TABLE Texts (IDX INTEGER PRIMARY KEY, NAME NVARCHAR(20), CODE VARCHAR(10));"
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

    // Real cells filled in after they were written (a ledger's running balance read in pieces) get their
    // values wherever the writer's blocks break: each row a text and a late real, over several blocks.
    void lateRealsFilledAcrossBlocks() {
        using belq::wire::PacketWriter;
        PacketWriter w({{QStringLiteral("NOTE"), belq::FieldType::WideString, 0, false}, {QStringLiteral("BALANCE"), belq::FieldType::Float, 0, false}});
        LateReals late;
        const int rows = int(PacketWriter::kBlock * 5 / 2 / 24);
        for (int i = 0; i < rows; ++i) {
            const QByteArray note = QByteArray::number(i).rightJustified(12, '0');
            w.utf8(note.constData(), note.size());
            late.put(w, i);
            w.endRow();
        }
        std::vector<QByteArray> blocks = w.takeBlocks();
        QCOMPARE(blocks.size(), size_t(3));
        late.fill(blocks, [](int64_t held) { return double(held) / 4; });
        auto packet = std::make_shared<belq::wire::EncodedPacket>();
        packet->fields = {{QStringLiteral("NOTE"), belq::FieldType::WideString, 0, false}, {QStringLiteral("BALANCE"), belq::FieldType::Float, 0, false}};
        packet->rows = rows;
        packet->cells = blocks.front();
        packet->moreCells.assign(blocks.begin() + 1, blocks.end());
        belq::DataPacket p;
        QString error;
        QVERIFY2(belq::wire::decodePacket(*packet, &p, &error), qPrintable(error));
        QCOMPARE(int(p.rows.size()), rows);
        for (int i = 0; i < rows; ++i)
            if (p.rows[size_t(i)][1].toDouble() != i / 4.0 || p.rows[size_t(i)][0].toString().toInt() != i) QFAIL(qPrintable(QStringLiteral("row %1").arg(i)));
    }

    // A computed column (no declared type) is typed by its values, the same way in both forms of an
    // answer: the kind of its first non-null value, a text column as wide as its longest value read as
    // text (numbers and blobs too, at least 1), integers 4-byte until one does not fit. Each case: the
    // column's values, its type and size, the kinds of its values.
    void computedColumnsTyped() {
        using belq::FieldType;
        using K = belq::VariantKind;
        struct Case {
            const char* values;  // the VALUES rows of the column
            FieldType type;
            int size;
            std::vector<K> kinds;
        };
        const Case cases[] = {
            {"(1), (NULL), (-2147483648)", FieldType::Integer, 1, {K::Int32, K::Null, K::Int32}},
            {"(1), (3000000000), (2)", FieldType::LargeInt, 1, {K::Int64, K::Int64, K::Int64}},
            {"(NULL), ('ab'), ('xyz')", FieldType::WideString, 3, {K::Null, K::Text, K::Text}},
            {"('a'), (123456), (2.5), (x'414243')", FieldType::WideString, 6, {K::Text, K::Int64, K::Double, K::Bytes}},
            {"('仓库'), ('𠀀')", FieldType::WideString, 2, {K::Text, K::Text}},
            {"(1.5), (7)", FieldType::Float, 1, {K::Double, K::Double}},
            {"(7), (NULL), (1.5)", FieldType::Float, 1, {K::Double, K::Null, K::Double}},  // a real after integers: all reals
            {"(5), ('abcdef')", FieldType::Integer, 1, {K::Int32, K::Text}},
            {"(x'00ff'), (1)", FieldType::Blob, 1, {K::Bytes, K::Int64}},
            {"(NULL), (NULL)", FieldType::WideString, 1, {K::Null, K::Null}},
        };
        for (const Case& c : cases) {
            const QString sql = QStringLiteral("SELECT column1 AS C FROM (VALUES %1)").arg(QString::fromUtf8(c.values));
            Stmt values(db, sql);
            Stmt streamed(db, sql);
            belq::DataPacket back;
            QString err;
            QVERIFY(belq::wire::decodePacket(*stepToWire(streamed.get()), &back, &err));
            const belq::DataPacket held = stepToPacket(values.get());
            for (const auto& [name, got] : {std::pair<const char*, const belq::DataPacket&>{"values", held}, {"streamed", back}}) {
                const QString form = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(c.values), QLatin1String(name));
                QVERIFY2(got.fields[0].type == c.type && got.fields[0].size == c.size,
                         qPrintable(QStringLiteral("%1: type %2, size %3").arg(form).arg(int(got.fields[0].type)).arg(got.fields[0].size)));
                QCOMPARE(got.rows.size(), c.kinds.size());
                for (size_t r = 0; r < c.kinds.size(); ++r)
                    QVERIFY2(got.rows[r][0].kind() == c.kinds[r], qPrintable(QStringLiteral("%1: row %2").arg(form).arg(r)));
            }
        }
    }

    // An answer written into its wire form as the statement steps reads back as the packet built from
    // values and typed afterwards (fields, values and their kinds; texts go with their shortest heads): declared and computed columns, NULLs, numbers and dates
    // stored as text, integers beyond 32 bits (a 4-byte column refuses them: N is 8-byte), dates that do not parse; columns retyped, emptied (always or in some
    // rows) and renamed, in any order.
    void shapedAnswersMatchTypedPackets() {
        exec(db,
             "CREATE TABLE Cells (IDX INTEGER PRIMARY KEY, N BIGINT, NAME NVARCHAR(20), D DATETIME, F DECIMAL(18,6), B BIT, T VARCHAR(10));"
             "INSERT INTO Cells (N, NAME, D, F, B, T) VALUES "
             "(1, '仓库', '2024-03-05 12:34:56.789', 1.25, 1, '2024-01-02'), (NULL, NULL, NULL, NULL, NULL, NULL), "
             "(7, 12, 'not a date', 2.5, 0, 'x'), (3000000000, '', '2024-03-06', -0.005, 1, '12.5'), (2, 'B', 17, 3, 2, ' 42 ');");
        using belq::FieldType;
        namespace report = belq::server::report;
        const char* all =
            "SELECT IDX, N, NAME, D, F, B, T, N * 2 AS C, upper(NAME) AS U, max(F, 0) AS M, T AS TT, "
            "CASE WHEN IDX = 1 THEN 'ab' ELSE N END AS X FROM Cells ORDER BY IDX";
        auto column = [](const belq::DataPacket& p, const char* name) { return p.fieldIndex(QString::fromLatin1(name)); };
        struct Case {
            const char* name;
            std::function<void(AnswerShape&)> shape;
            std::function<void(belq::DataPacket&)> typed;  // the same typing on the finished packet
        };
        const Case cases[] = {
            {"as stored", [](AnswerShape&) {}, [](belq::DataPacket&) {}},
            {"retyped",
             [](AnswerShape& s) {
                 s.retype({"N", "C"}, FieldType::Float).retype("NAME", FieldType::WideString, 100).retype({"D", "TT"}, FieldType::DateTime);
                 s.retype({"F", "T", "M"}, FieldType::Integer).retype({"B", "IDX"}, FieldType::Boolean).retype("U", FieldType::String, 7);
                 s.retype("X", FieldType::Boolean, -1);
             },
             [](belq::DataPacket& p) {
                 report::retype(p, {"N", "C"}, FieldType::Float);
                 report::retype(p, "NAME", FieldType::WideString, 100);
                 report::retype(p, {"D", "TT"}, FieldType::DateTime);
                 report::retype(p, {"F", "T", "M"}, FieldType::Integer);
                 report::retype(p, {"B", "IDX"}, FieldType::Boolean);
                 report::retype(p, "U", FieldType::String, 7);
                 // A flag that keeps the width the column had.
                 const int x = p.fieldIndex(QStringLiteral("X"));
                 p.fields[x].type = FieldType::Boolean;
                 for (belq::VariantList& r : p.rows) r[size_t(x)] = belq::Variant(r[size_t(x)].toInt64() != 0);
             }},
            {"emptied and renamed",
             [](AnswerShape& s) {
                 s.blank(QStringLiteral("F")).blank(QStringLiteral("C")).rename(QStringLiteral("NAME"), QStringLiteral("GoodName"));
                 s.retype("goodname", FieldType::String, 30).blank(QStringLiteral("NAME")).retype("C", FieldType::Integer);
             },
             [](belq::DataPacket& p) {
                 report::blank(p, "F");
                 report::blank(p, "C");
                 report::rename(p, "NAME", "GoodName");
                 report::retype(p, "goodname", FieldType::String, 30);
                 report::retype(p, "C", FieldType::Integer);
             }},
            {"emptied by row",
             [](AnswerShape& s) {
                 s.retype("F", FieldType::Float).blankWhen(QStringLiteral("F"), [](sqlite3_stmt* st) { return sqlite3_column_int64(st, 5) != 0; });
                 s.blankWhen(QStringLiteral("U"), [](sqlite3_stmt* st) { return sqlite3_column_type(st, 2) == SQLITE_TEXT; });
             },
             [&](belq::DataPacket& p) {
                 report::retype(p, "F", FieldType::Float);
                 for (belq::VariantList& r : p.rows) {
                     if (r[size_t(column(p, "B"))].toBool()) r[size_t(column(p, "F"))] = belq::Variant();
                     if (r[size_t(column(p, "NAME"))].kind() == belq::VariantKind::Text) r[size_t(column(p, "U"))] = belq::Variant();
                 }
             }},
            {"wide integers kept", [](AnswerShape& s) { s.retype("C", FieldType::DateTime); },
             [](belq::DataPacket& p) { report::retype(p, "C", FieldType::DateTime); }},
        };
        for (const Case& c : cases) {
            AnswerShape shape;
            c.shape(shape);
            Stmt values(db, QString::fromLatin1(all));
            belq::DataPacket p = stepToPacket(values.get());
            c.typed(p);
            Stmt streamed(db, QString::fromLatin1(all));
            belq::DataPacket back;
            QString err;
            QVERIFY(belq::wire::decodePacket(*stepToWire(streamed.get(), false, &shape), &back, &err));
            for (qsizetype f = 0; f < p.fields.size(); ++f)
                QVERIFY2(back.fields[f] == p.fields[f], qPrintable(QStringLiteral("%1: field %2").arg(QLatin1String(c.name), p.fields[f].name)));
            QCOMPARE(back.rows.size(), p.rows.size());
            for (size_t r = 0; r < p.rows.size(); ++r)
                for (size_t f = 0; f < p.rows[r].size(); ++f)
                    QVERIFY2(back.rows[r][f] == p.rows[r][f] && back.rows[r][f].kind() == p.rows[r][f].kind(),
                             qPrintable(QStringLiteral("%1: row %2, %3: %4 / %5")
                                            .arg(QLatin1String(c.name))
                                            .arg(r)
                                            .arg(p.fields[qsizetype(f)].name, back.rows[r][f].toString(), p.rows[r][f].toString())));
            Stmt again(db, QString::fromLatin1(all));
            QVERIFY2(stepToShapedPacket(again.get(), shape) == p, c.name);
        }
    }

    // The kept goods totals: made on an account set that already holds goods (as one of an older build
    // is), then after every kind of change equal to a count over the goods and stock rows themselves.
    void goodsTotalsFollowChanges() {
        QVERIFY(makeAccountSet(QStringLiteral("Totals")));
        sqlite3* t = store->open(QStringLiteral("Totals"));
        exec(t,
             "INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, GOODSPEC, SORTIDX, STOPUSE) VALUES "
             "(1, 'A1', '螺丝钉', 'M3x10', 5, 0), (2, 'A2', '螺母', 'm3', 5, 0), (3, 'B1', 'Bolt', NULL, NULL, 1);"
             "INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER) VALUES (1, 1, 10.5), (1, 2, 3), (2, 1, -2), (3, 2, 7), (99, 1, 1000);");
        upgradeAccountSet(t);
        QCOMPARE(accountSchemaVersion(t), kAccountSchemaVersion);
        QCOMPARE(makeDeclarations(t, 0, kAccountSchemaVersion), 0);  // a second opening changes nothing
        // The text index holds the fields the goods search offers.
        QStringList indexed, searched;
        for (Stmt st(t, QStringLiteral("SELECT name FROM pragma_table_info('GoodsText')")); st.step();) indexed << st.text(0);
        for (const goodsfilter::SearchField& f : goodsfilter::kGoodsSearchFields) searched << QLatin1String(f.column);
        QCOMPARE(indexed, searched);

        auto rows = [&](const QString& sql) {
            QStringList out;
            Stmt st(t, sql);
            while (st.step())
                if (st.int64(3) != 0 || std::abs(st.real(4)) > 1e-9)
                    out << QStringLiteral("%1/%2/%3: %4 goods, %5")
                               .arg(st.int64(0))
                               .arg(st.int64(1))
                               .arg(st.int64(2))
                               .arg(st.int64(3))
                               .arg(st.real(4), 0, 'f', 6);
            return out;
        };
        auto check = [&](const char* step) {
            const QStringList kept = rows(QStringLiteral("SELECT SORTIDX, STOPUSE, STMIDX, GOODS, QTY FROM GoodsTotals ORDER BY 1, 2, 3"));
            const QStringList counted = rows(QStringLiteral(
                "SELECT s, st, w, sum(n), total(q) FROM ("
                "SELECT ifnull(SORTIDX, -1) s, STOPUSE st, 0 w, 1 n, 0 q FROM BEIM_GOODS "
                "UNION ALL SELECT ifnull(G.SORTIDX, -1), G.STOPUSE, S.STMIDX, 0, S.STORAGENUMBER FROM BEIM_STOINFOR S JOIN BEIM_GOODS G ON G.IDX = S.GOODSIDX "
                "UNION ALL SELECT ifnull(G.SORTIDX, -1), G.STOPUSE, 0, 0, S.STORAGENUMBER FROM BEIM_STOINFOR S JOIN BEIM_GOODS G ON G.IDX = S.GOODSIDX"
                ") GROUP BY 1, 2, 3 ORDER BY 1, 2, 3"));
            QVERIFY2(kept == counted, qPrintable(QStringLiteral("%1:\n kept    %2\n counted %3")
                                                     .arg(QLatin1String(step), kept.join(QStringLiteral("; ")), counted.join(QStringLiteral("; ")))));
        };
        check("filled");
        const struct {
            const char* step;
            const char* sql;
        } changes[] = {
            {"new goods", "INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, SORTIDX) VALUES (4, 'C1', '垫片', 6)"},
            {"its stock rows", "INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER) VALUES (4, 1, 0), (4, 2, 4.25)"},
            {"a posting", "UPDATE BEIM_STOINFOR SET STORAGENUMBER = STORAGENUMBER - 1.125 WHERE GOODSIDX = 1 AND STMIDX = 2"},
            {"a limit only", "UPDATE BEIM_STOINFOR SET STOUP = 50 WHERE GOODSIDX = 1"},
            {"another category", "UPDATE BEIM_GOODS SET SORTIDX = 6 WHERE IDX = 1"},
            {"stopped", "UPDATE BEIM_GOODS SET STOPUSE = 1 WHERE IDX = 2"},
            {"a row moved", "UPDATE BEIM_STOINFOR SET STMIDX = 3 WHERE GOODSIDX = 4 AND STMIDX = 2"},
            {"a row given to another goods", "UPDATE BEIM_STOINFOR SET GOODSIDX = 3 WHERE GOODSIDX = 99"},
            {"a stock row deleted", "DELETE FROM BEIM_STOINFOR WHERE GOODSIDX = 2"},
            {"goods deleted before its rows", "DELETE FROM BEIM_GOODS WHERE IDX = 4"},
            {"its rows after it", "DELETE FROM BEIM_STOINFOR WHERE GOODSIDX = 4"},
            {"goods replaced", "INSERT OR REPLACE INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, SORTIDX, STOPUSE) VALUES (3, 'B1', 'Bolt', 7, 0)"},
        };
        for (const auto& change : changes) {
            exec(t, change.sql);
            check(change.step);
        }

        // The text index finds what LIKE finds, in any letter case, and follows renames.
        auto candidates = [&](const char* column, const QString& text) {
            QStringList ids;
            Stmt st(t, QStringLiteral("SELECT rowid FROM GoodsText WHERE GoodsText MATCH ?1 ORDER BY rowid"));
            st.bind(1, goodsTextMatch(column, text));
            while (st.step()) ids << QString::number(st.int64(0));
            return ids.join(QLatin1Char(','));
        };
        QCOMPARE(candidates("GOODSPEC", QStringLiteral("M3X")), QStringLiteral("1"));
        QCOMPARE(candidates("GOODNAME", QStringLiteral("BOL")), QStringLiteral("3"));
        QCOMPARE(candidates("GOODNAME", QStringLiteral("螺丝钉")), QStringLiteral("1"));
        QCOMPARE(candidates("GOODCODE", QStringLiteral("a\"1")), QString());
        QVERIFY(goodsTextMatch("GOODNAME", QStringLiteral("螺丝")).isEmpty());  // too short for the index
        exec(t, "UPDATE BEIM_GOODS SET GOODNAME = '大螺母' WHERE IDX = 1");
        QCOMPARE(candidates("GOODNAME", QStringLiteral("螺丝钉")), QString());
        QCOMPARE(candidates("GOODNAME", QStringLiteral("大螺母")), QStringLiteral("1"));
        sqlite3_close(t);
    }

    // An account set made before stock rows kept their value gets the column when the server opens
    // it, filled from quantity × cost; opening it again changes nothing.
    void olderAccountSetGetsStockValue() {
        QString err;
        QVERIFY2(store->createDatabase(QStringLiteral("Older"), &err), qPrintable(err));
        {
            sqlite3* old = store->open(QStringLiteral("Older"));
            exec(old,
                 "CREATE TABLE BEIM_STOINFOR (IDX INTEGER PRIMARY KEY, GOODSIDX INT, STMIDX INT, COSTPRICE DECIMAL(18, 12), "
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
        QCOMPARE(accountSchemaVersion(h), 0);  // not a whole account set: the later steps wait for it
        // A database not filled yet (no stock table) is left alone.
        QVERIFY(!ensureStockValue(db));
    }

    // The workshops bills named before the key was checked: one that names no workshop (made up or
    // negative) names none (0) once the account set is upgraded, so that the bill saves and reverses
    // under the key's check; an existing one, 0 and none stay, and a second run changes nothing.
    void upgradeLeavesNoMissingWorkshop() {
        QVERIFY(makeAccountSet(QStringLiteral("Workshops")));
        {
            sqlite3* old = store->open(QStringLiteral("Workshops"));
            QCOMPARE(accountSchemaVersion(old), 0);
            exec(old,
                 "INSERT INTO BEIM_WORKSHOP (IDX, WorkShopCode, WorkShopName) VALUES (7, '07', '七车间');"
                 "INSERT INTO DEIM_DRAWSTUFFMTB (IDX, BILLNUMBER, WORKSHOPIDX) VALUES (1, 'LLD1', 99999), (2, 'LLD2', 7), (3, 'LLD3', 0), (4, 'LLD4', NULL);"
                 "INSERT INTO DEIM_RECEDESTUFFMTB (IDX, BILLNUMBER, WORKSHOPIDX) VALUES (1, 'TLD1', -1), (2, 'TLD2', 7);"
                 "INSERT INTO DEIM_ZUZHUANGMTB (IDX, BILLNUMBER, WORKSHOPIDX) VALUES (1, 'ZZD1', -3);"
                 "INSERT INTO DEIM_CHAIXIEMTB (IDX, BILLNUMBER, WORKSHOPIDX) VALUES (1, 'CXD1', 8);");
            sqlite3_close(old);
        }
        DbPool pool(*store);
        sqlite3* h = pool.get(QStringLiteral("Workshops"));
        QCOMPARE(accountSchemaVersion(h), kAccountSchemaVersion);
        const auto keys = [&](const char* table) {
            QStringList out;
            Stmt st(h, QStringLiteral("SELECT ifnull(WORKSHOPIDX, 'none') FROM %1 ORDER BY IDX").arg(QLatin1String(table)));
            while (st.step()) out << st.text(0);
            return out;
        };
        QCOMPARE(keys("DEIM_DRAWSTUFFMTB"), (QStringList{QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("0"), QStringLiteral("none")}));
        QCOMPARE(keys("DEIM_RECEDESTUFFMTB"), (QStringList{QStringLiteral("0"), QStringLiteral("7")}));
        QCOMPARE(keys("DEIM_ZUZHUANGMTB"), QStringList{QStringLiteral("0")});
        QCOMPARE(keys("DEIM_CHAIXIEMTB"), QStringList{QStringLiteral("0")});
        // Run again, on a connection that may write (the pool's only reads), the step finds nothing to mend.
        sqlite3* again = store->open(QStringLiteral("Workshops"));
        const int mended = mendWorkshopKeys(again);
        sqlite3_close(again);
        QCOMPARE(mended, 0);
    }

    // An account set made by the layout before the schema description (with a row in every table and
    // values of every kind) opens with the declared types of a new account set and keeps every value.
    void previousLayoutUpgradesKeepingEveryRow() {
        QVERIFY(makeAccountSet(QStringLiteral("Before"), qEnvironmentVariable("BELQ_BUILD_DIR") + QStringLiteral("/test-data/InitAccount.before.sql")));
        QVERIFY(makeAccountSet(QStringLiteral("Fresh")));

        auto tables = [](sqlite3* h) {
            QStringList names;
            Stmt st(h, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                      "AND sql LIKE 'CREATE TABLE%' AND sql NOT LIKE '%WITHOUT ROWID%' ORDER BY name"));
            while (st.step()) names << st.text(0);
            return names;
        };
        // Every value of every table with its storage class, in the columns the older set had (a later
        // step may add columns).
        QHash<QString, QString> columns;
        auto contents = [&](sqlite3* h, const QStringList& names) {
            QStringList out;
            for (const QString& t : names) {
                if (!columns.contains(t)) {
                    QStringList cols;
                    Stmt info(h, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(t));
                    while (info.step()) cols << QLatin1Char('[') + info.text(0) + QLatin1Char(']');
                    columns.insert(t, cols.join(u','));
                }
                Stmt st(h, QStringLiteral("SELECT %2 FROM [%1] ORDER BY rowid").arg(t, columns.value(t)));
                while (st.step()) {
                    QStringList row{t};
                    for (int c = 0; c < sqlite3_column_count(st.get()); ++c)
                        row << QString::fromUtf8(sqlite3_column_name(st.get(), c)) + QLatin1Char('=') + QString::number(sqlite3_column_type(st.get(), c)) +
                                   QLatin1Char(':') + st.text(c);
                    out << row.join(QLatin1Char('|'));
                }
            }
            return out;
        };

        QStringList names, before;            // the account set's own tables (the upgrade adds the server's)
        QHash<QString, QString> olderStyles;  // a base style's older layout -> the layout it gets
        {
            sqlite3* old = store->open(QStringLiteral("Before"));
            // One row more in every table, each column holding a value of its kind.
            for (const QString& t : tables(old)) {
                QStringList cols, values;
                Stmt st(old, QStringLiteral("SELECT name, type, pk FROM pragma_table_info('%1')").arg(t));
                while (st.step()) {
                    if (st.int64(2)) continue;  // the key comes from the table
                    const QString type = st.text(1).toLower();
                    cols << QLatin1Char('[') + st.text(0) + QLatin1Char(']');
                    values << (type.contains(QLatin1String("char"))     ? QStringLiteral("'值 %1'").arg(cols.size())
                               : type.startsWith(QLatin1String("date")) ? QStringLiteral("'2026-12-15 00:00:00'")
                               : type.startsWith(QLatin1String("decimal")) || type.startsWith(QLatin1String("float")) ? QStringLiteral("%1.25").arg(cols.size())
                                                                                                                      : QString::number(cols.size() % 2));
                }
                exec(old, QStringLiteral("INSERT OR IGNORE INTO [%1] (%2) VALUES (%3)").arg(t, cols.join(u','), values.join(u',')));
            }
            // Telephones as the old numeric column kept them: typed text, and a number.
            exec(old,
                 "INSERT INTO DEIM_SALEORDERMTB (BILLNUMBER, CONTACTTELNUMBER) VALUES ('XSDD202612150001', '0755-8888'), "
                 "('XSDD202612150002', 13800138000)");
            // The orders' and returns' layouts as older sets hold them: the price after discount titled 单价,
            // no price before discount.
            exec(old, "DELETE FROM GridItem WHERE ListID IN (1, 10, 15, 16) AND FieldName = 'beunitpricebill'");
            exec(old, "UPDATE GridItem SET ItemName = '单价', ShowName = '单价' WHERE ListID IN (1, 10, 15, 16) AND FieldName = 'UNITPRICEBILL'");
            exec(old, "UPDATE GridItem SET ItemIndex = ItemIndex - 1 WHERE ListID IN (1, 10, 15, 16) AND ItemIndex >= 8");
            // A layout as older account sets hold it, and one a user changed.
            exec(old, "UPDATE GridItem SET FieldName = 'CalMoney' WHERE ListID = 1 AND ItemIndex = 9");
            exec(old, "UPDATE GridItem SET FieldName = 'NUMBER' WHERE ListID = 5 AND ItemIndex = 9");
            // The warehouse layouts as they were: the revaluation's quantity on numbill, a stock column on
            // the other receipt, its batch column hidden.
            exec(old, "UPDATE GridItem SET FieldName = 'numbill' WHERE ListID = 11 AND ItemIndex = 6");
            exec(old, "UPDATE GridItem SET Visible = 0 WHERE ListID = 7 AND FieldName = 'Batch'");
            // The receipt's price on the locked cost proposal beside a discount column, the count's on a
            // field its lines do not fill.
            exec(old, "UPDATE GridItem SET FieldName = 'UNITPRICEBILL' WHERE ListID = 9 AND FieldName = 'beunitpricebill'");
            exec(old,
                 "INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) "
                 "VALUES (9, 8, '折扣', '折扣', 'AGIO', 50, '', 1, 0, 1)");
            exec(old, "UPDATE GridItem SET FieldName = 'UNITPRICEBILL' WHERE ListID = 13 AND FieldName = 'UNITPRICE'");
            exec(old,
                 "INSERT INTO GridItem (ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, SumType, FieldType) "
                 "VALUES (7, 10, '库存', '库存', 'MORELESSNUM', 70, '', 1, 0, 1)");
            // The money bills' rights objects under the names older sets gave them, and a clerk's
            // grants on them: the expense bill's object (17, then named 收款单) granted to view and add,
            // the receipt's (19, then named 费用开支) refused.
            exec(old,
                 "UPDATE STM_RIGHTOBJECT SET OBJECTNAME = CASE OBJECTIDX WHEN 17 THEN '收款单' WHEN 18 THEN '付款单' WHEN 19 THEN '费用开支' "
                 "ELSE '其他收入' END WHERE OBJECTIDX BETWEEN 17 AND 20");
            exec(old, "INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (17, 9, 3), (18, 9, 1), (19, 9, 0), (20, 9, 1023)");
            // Older sets had no rights objects for the by-bill summaries.
            exec(old, "DELETE FROM STM_RIGHTOBJECT WHERE OBJECTIDX IN (24, 26, 32, 36, 38, 44)");
            // The receipt's and the payment's base styles as older sets have them (no payer and no
            // settled bills: the remark under the date), and a style a user added from the receipt's.
            for (const int group : {19, 20}) {
                Stmt st(old, QStringLiteral("SELECT ReportFile FROM Report WHERE GroupID = %1 AND isBasic = 1").arg(group));
                QVERIFY(st.step());
                const QString layout = st.text(0);
                QJsonObject root = QJsonDocument::fromJson(layout.toUtf8()).object(), header = root.value(u"header").toObject();
                QJsonArray items = header.value(u"items").toArray();
                QCOMPARE(items.size(), 7);
                QJsonObject remark = items.at(6).toObject();
                remark.insert(u"y", remark.value(u"y").toDouble() - 14);
                items.removeAt(6), items.removeAt(5), items.removeAt(4);
                items.append(remark);
                header.insert(u"items", items);
                header.insert(u"height", header.value(u"height").toDouble() - 14);
                root.insert(u"header", header);
                const QString older = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
                Stmt up(old, QStringLiteral("UPDATE Report SET ReportFile = ?1 WHERE GroupID = %1 AND isBasic = 1").arg(group));
                up.bind(1, older);
                up.step();
                olderStyles.insert(older, QString::fromUtf8(QJsonDocument::fromJson(layout.toUtf8()).toJson(QJsonDocument::Compact)));
                if (group == 19)
                    exec(old, QStringLiteral("INSERT INTO Report (GroupID, ReportName, isBasic, MaxRow, ReportFile) SELECT 19, '我的收款单', 0, 2, ReportFile "
                                             "FROM Report WHERE GroupID = 19 AND isBasic = 1"));
            }
            // The expense's and the other income's base styles as older sets have them: the account
            // code and name where the lines carry an item, the other income titled "其他收入单".
            for (const int group : {17, 18}) {
                Stmt st(old, QStringLiteral("SELECT ReportFile FROM Report WHERE GroupID = %1 AND isBasic = 1").arg(group));
                QVERIFY(st.step());
                const QString layout = st.text(0);
                QJsonObject root = QJsonDocument::fromJson(layout.toUtf8()).object(), detail = root.value(u"detail").toObject();
                QJsonArray columns = detail.value(u"columns").toArray();
                QCOMPARE(columns.at(0).toObject().value(u"field").toString(), QStringLiteral("ItemName"));
                QJsonObject code = columns.at(0).toObject(), name = code;
                code.insert(u"field", QStringLiteral("ACCOUNTCODE")), code.insert(u"title", QStringLiteral("编码")), code.insert(u"width", 30);
                name.insert(u"field", QStringLiteral("ACCOUNTNAME")), name.insert(u"title", QStringLiteral("名称")), name.insert(u"width", 60);
                columns.replace(0, code);
                columns.insert(1, name);
                detail.insert(u"columns", columns);
                root.insert(u"detail", detail);
                QString older = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
                if (group == 18) older.replace(QStringLiteral("\"text\":\"其它收入单\""), QStringLiteral("\"text\":\"其他收入单\""));
                Stmt up(old, QStringLiteral("UPDATE Report SET ReportFile = ?1, ReportName = replace(ReportName, '其它收入单', '其他收入单') "
                                            "WHERE GroupID = %1 AND isBasic = 1")
                                 .arg(group));
                up.bind(1, older);
                up.step();
                olderStyles.insert(older, QString::fromUtf8(QJsonDocument::fromJson(layout.toUtf8()).toJson(QJsonDocument::Compact)));
            }
            // The purchase return's base style as older sets have it: no amount column and no total.
            {
                Stmt st(old, QStringLiteral("SELECT ReportFile FROM Report WHERE GroupID = 10 AND isBasic = 1"));
                QVERIFY(st.step());
                const QString layout = st.text(0);
                QJsonObject root = QJsonDocument::fromJson(layout.toUtf8()).object(), detail = root.value(u"detail").toObject();
                QJsonArray columns = detail.value(u"columns").toArray();
                QCOMPARE(columns.last().toObject().value(u"field").toString(), QStringLiteral("AFAGIOMOMEY"));
                columns.removeLast();
                detail.insert(u"columns", columns);
                root.insert(u"detail", detail);
                const QString older = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
                Stmt up(old, QStringLiteral("UPDATE Report SET ReportFile = ?1 WHERE GroupID = 10 AND isBasic = 1"));
                up.bind(1, older);
                up.step();
                olderStyles.insert(older, QString::fromUtf8(QJsonDocument::fromJson(layout.toUtf8()).toJson(QJsonDocument::Compact)));
            }
            names = tables(old);
            before = contents(old, names);
            QCOMPARE(accountSchemaVersion(old), 0);
            sqlite3_close(old);
        }
        QVERIFY(before.size() > 300);

        DbPool pool(*store);
        sqlite3* h = pool.get(QStringLiteral("Before"));
        QCOMPARE(accountSchemaVersion(h), kAccountSchemaVersion);
        // The same values, the telephones (a number column before) now held as text.
        for (QString& row : before)
            if (row.startsWith(QLatin1String("DEIM_SALEORDERMTB|")))
                row.replace(QRegularExpression(QStringLiteral("\\|CONTACTTELNUMBER=[12]:")), QStringLiteral("|CONTACTTELNUMBER=3:"));
        // The old layout's amount column names the bill's field; the user's choice stays.
        for (QString& row : before)
            if (row.startsWith(QLatin1String("GridItem|")) && row.contains(QLatin1String("|ListID=1:1|ItemIndex=1:9|")))
                row.replace(QStringLiteral("|FieldName=3:CalMoney|"), QStringLiteral("|FieldName=3:SUMMONEY|"));
        // The warehouse layouts as their bills' lines are.
        before.removeIf([](const QString& row) {
            return row.startsWith(QLatin1String("GridItem|")) &&
                   ((row.contains(QLatin1String("|ListID=1:7|")) && row.contains(QLatin1String("|FieldName=3:MORELESSNUM|"))) ||
                    (row.contains(QLatin1String("|ListID=1:9|")) && row.contains(QLatin1String("|FieldName=3:AGIO|"))));
        });
        for (QString& row : before) {
            if (!row.startsWith(QLatin1String("GridItem|"))) continue;
            if (row.contains(QLatin1String("|ListID=1:11|ItemIndex=1:6|")))
                row.replace(QStringLiteral("|FieldName=3:numbill|"), QStringLiteral("|FieldName=3:NUMBER|"));
            if (row.contains(QLatin1String("|ListID=1:7|")) && row.contains(QLatin1String("|FieldName=3:Batch|")))
                row.replace(QStringLiteral("|Visible=1:0|"), QStringLiteral("|Visible=1:1|"));
            if (row.contains(QLatin1String("|ListID=1:9|")))
                row.replace(QStringLiteral("|FieldName=3:UNITPRICEBILL|"), QStringLiteral("|FieldName=3:beunitpricebill|"));
            if (row.contains(QLatin1String("|ListID=1:13|")))
                row.replace(QStringLiteral("|FieldName=3:UNITPRICEBILL|"), QStringLiteral("|FieldName=3:UNITPRICE|"));
        }
        // A grid column of no width (a value the layout's writes no longer take) gets the narrowest one.
        for (QString& row : before)
            if (row.startsWith(QLatin1String("GridItem|"))) row.replace(QStringLiteral("|Width=1:0|"), QStringLiteral("|Width=1:1|"));
        // Each of the money bills' rights objects named as its bill; the grants stay on their objects.
        const QStringList moneyRights{QString(), QStringLiteral("费用开支"), QStringLiteral("其它收入"), QStringLiteral("收款单"), QStringLiteral("付款单")};
        for (QString& row : before) {
            if (!row.startsWith(QLatin1String("STM_RIGHTOBJECT|"))) continue;
            for (int object = 17; object <= 20; ++object)
                if (row.startsWith(QStringLiteral("STM_RIGHTOBJECT|OBJECTIDX=1:%1|").arg(object)))
                    row.replace(QRegularExpression(QStringLiteral("\\|OBJECTNAME=3:[^|]*\\|")),
                                QStringLiteral("|OBJECTNAME=3:%1|").arg(moneyRights[object - 16]));
        }
        // The receipt's and the payment's base styles as new sets have them; the user's own style stays.
        for (QString& row : before) {
            if (!row.startsWith(QLatin1String("Report|")) || !row.contains(QLatin1String("|isBasic=1:1|"))) continue;
            for (auto it = olderStyles.cbegin(); it != olderStyles.cend(); ++it)
                if (row.endsWith(QStringLiteral("|ReportFile=3:") + it.key())) row.replace(it.key(), it.value());
            row.replace(QStringLiteral("|ReportName=3:其他收入单基本样式|"), QStringLiteral("|ReportName=3:其它收入单基本样式|"));
        }
        // The orders' and returns' layouts as a new set has them (the added column's row is a new one).
        {
            const auto orderLayout = [](sqlite3* db) {
                QStringList rows;
                Stmt st(db,
                        QStringLiteral("SELECT ListID, ItemIndex, ShowName, FieldName, Visible FROM GridItem WHERE ListID IN (1, 10, 15, 16) AND ItemIndex > 0 "
                                       "ORDER BY ListID, ItemIndex"));
                while (st.step()) rows << QStringLiteral("%1|%2|%3|%4|%5").arg(st.int64(0)).arg(st.int64(1)).arg(st.text(2), st.text(3)).arg(st.int64(4));
                return rows;
            };
            QCOMPARE(orderLayout(h), orderLayout(pool.get(QStringLiteral("Fresh"))));
            for (const char* row : {"1|7|单价|beunitpricebill|1", "16|7|单价|beunitpricebill|1", "10|8|折后单价|UNITPRICEBILL|1"})
                QVERIFY2(orderLayout(h).contains(QString::fromUtf8(row)), row);
        }
        const auto orderRow = [](const QString& row) {
            if (!row.startsWith(QLatin1String("GridItem|"))) return false;
            for (const char* list : {"|ListID=1:1|", "|ListID=1:10|", "|ListID=1:15|", "|ListID=1:16|"})
                if (row.contains(QLatin1String(list))) return true;
            return false;
        };
        before.removeIf(orderRow);
        // The by-bill summaries' rights objects, as a new set seeds them; nothing else of the rights.
        QStringList after = contents(h, names);
        after.removeIf(orderRow);
        const auto byBill = [](const QString& row) {
            for (int object : {24, 26, 32, 36, 38, 44})
                if (row.startsWith(QStringLiteral("STM_RIGHTOBJECT|OBJECTIDX=1:%1|").arg(object))) return true;
            return false;
        };
        QStringList added = after, seeded = contents(pool.get(QStringLiteral("Fresh")), {QStringLiteral("STM_RIGHTOBJECT")});
        added.removeIf([&](const QString& row) { return !byBill(row); });
        seeded.removeIf([&](const QString& row) { return !byBill(row); });
        QCOMPARE(added.size(), 6);
        QCOMPARE(added, seeded);
        after.removeIf(byBill);
        QCOMPARE(after, before);
        // The steps again, on a connection that writes (the pool's only reads): nothing more to do.
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> own(store->open(QStringLiteral("Before")), sqlite3_close);
        {
            QCOMPARE(addByBillReportRights(own.get()), 0);
            QCOMPARE(mendMoneyPrintStyles(own.get()), 0);
            QCOMPARE(mendItemPrintStyles(own.get()), 0);
            QCOMPARE(mendReturnPrintAmount(own.get()), 0);
            QCOMPARE(mendLayoutAmounts(own.get()), 0);
            QCOMPARE(mendWarehouseLayouts(own.get()), 0);
            QCOMPARE(mendMoneyRightNames(own.get()), 0);
            QCOMPARE(mendGridLayoutBounds(own.get()), 0);
        }
        // The clerk's rights as the rights window lists them: under each bill's own name, the mask he
        // held on its object.
        {
            QStringList rights;
            Stmt st(h, QStringLiteral("SELECT o.OBJECTNAME, p.PURVIEWIDX FROM STM_OPRATORPURVIEW p JOIN STM_RIGHTOBJECT o ON o.OBJECTIDX = p.OBJECTIDX "
                                      "WHERE p.OPRATORIDX = 9 ORDER BY o.ObjectCode"));
            while (st.step()) rights << st.text(0) + QLatin1Char('=') + st.text(1);
            QCOMPARE(rights,
                     (QStringList{QStringLiteral("费用开支=3"), QStringLiteral("其它收入=1"), QStringLiteral("收款单=0"), QStringLiteral("付款单=1023")}));
        }
        QCOMPARE(mendLayoutPrices(own.get()), 0);
        QCOMPARE(mendOrderLayoutPrices(own.get()), 0);
        QCOMPARE(mendReturnLayoutPrices(own.get()), 0);
        QCOMPARE(mendOtherLayoutPrices(own.get()), 0);
        // The upgraded set declares what a new one does.
        const QStringList differences = schemaDifferences(h, pool.get(QStringLiteral("Fresh")));
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u'\n')));
        QCOMPARE(retypeColumns(own.get()), 0);  // a second opening changes nothing
        // The reversed bills are found through their own small index, on every bill header; making it
        // again changes nothing.
        for (const char* header : {"DEIM_SALEBILLMTB", "DEIM_GATHERMTB", "DEIM_STOCKMTB"}) {
            Stmt plan(h, QStringLiteral("EXPLAIN QUERY PLAN SELECT IDX, ishongchong FROM %1 WHERE ishongchong <> 0").arg(QLatin1String(header)));
            QVERIFY(plan.step());
            QVERIFY2(plan.text(3).contains(QStringLiteral("IX_%1_Reversed").arg(QLatin1String(header))), qPrintable(plan.text(3)));
        }
        // The goods picker's last prices: the bills by partner, the lines by goods and bill in place of
        // the lines' goods index.
        {
            Stmt st(h, QStringLiteral("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                      "tbl_name IN ('DEIM_SALEBILLMTB', 'DEIM_SALEBILLSUB', 'DEIM_STOCKORDERMTB') AND name NOT LIKE 'sqlite%' ORDER BY name)"));
            QVERIFY(st.step());
            QCOMPARE(st.text(0),
                     QStringLiteral("IX_DEIM_SALEBILLMTB_Partner IX_DEIM_SALEBILLMTB_Reversed IX_DEIM_SALEBILLMTB_TYPE IX_DEIM_SALEBILLSUB_GoodBill "
                                    "IX_DEIM_SALEBILLSUB_MAIN IX_DEIM_STOCKORDERMTB_Partner IX_DEIM_STOCKORDERMTB_Reversed IX_DEIM_STOCKORDERMTB_TYPE "
                                    "UX_DEIM_SALEBILLMTB_BILLNUMBER UX_DEIM_STOCKORDERMTB_BILLNUMBER"));
        }
        QCOMPARE(makeDeclarations(own.get(), 0, kAccountSchemaVersion), 0);
        {
            Stmt st(h, QStringLiteral("PRAGMA integrity_check"));
            QVERIFY(st.step());
            QCOMPARE(st.text(0), QStringLiteral("ok"));
        }
        // What the client sees: the widths of a new account set; the telephones as they were typed.
        Stmt st(h, QStringLiteral("SELECT G.BILLNUMBER, G.BUILDPSN, O.CONTACTTELNUMBER FROM DEIM_GATHERMTB G, DEIM_SALEORDERMTB O "
                                  "WHERE O.BILLNUMBER LIKE 'XSDD%' ORDER BY O.BILLNUMBER"));
        const belq::DataPacket p = stepToPacket(st.get());
        QCOMPARE((QList<int>{p.fields[0].size, p.fields[1].size, p.fields[2].size}), (QList<int>{50, 50, 30}));
        QCOMPARE(p.rows.size(), 2);
        QCOMPARE(p.rows[0][2].toString(), QStringLiteral("0755-8888"));
        QCOMPARE(p.rows[1][2].toString(), QStringLiteral("13800138000"));
    }

    // The columns the server's code takes from the schema description are those a new account set has,
    // with the same declared names, the decimal ones alike, table by table.
    // Grid layouts written out of bounds before their writes were bounded are brought within them, so
    // that every grid loads again; sound rows stay as they are.
    void damagedGridLayoutsMended() {
        QVERIFY(makeAccountSet(QStringLiteral("Grids")));
        // A connection that writes (the pool's only read).
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> own(store->open(QStringLiteral("Grids")), sqlite3_close);
        sqlite3* h = own.get();
        auto grid = [&](int list) {
            QStringList rows;
            Stmt st(h, QStringLiteral("SELECT ID, Width, ItemIndex, Visible, ShowName FROM GridItem WHERE ListID = %1 ORDER BY ID").arg(list));
            while (st.step()) rows << QStringList{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)}.join(u'|');
            return rows;
        };
        const QStringList sound = grid(2);
        QVERIFY(sound.size() > 3);
        const QString first = sound[0].section(u'|', 0, 0), second = sound[1].section(u'|', 0, 0), third = sound[2].section(u'|', 0, 0);
        exec(h, QStringLiteral("UPDATE GridItem SET Width = 1099511627776, ItemIndex = -3, ShowName = '%2' WHERE ID = %1").arg(first, QString(50, u'长')));
        exec(h, QStringLiteral("UPDATE GridItem SET Width = -5, Visible = 'abc' WHERE ID = %1").arg(second));
        exec(h, QStringLiteral("UPDATE GridItem SET Width = 'wide', ItemIndex = 99999 WHERE ID = %1").arg(third));
        exec(h, QStringLiteral("UPDATE GridItem SET Visible = 0 WHERE ListID = 14"));
        int changed = 0;
        try {
            changed = mendGridLayoutBounds(h);
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.text()));
        }
        QVERIFY(changed > 0);
        const QStringList mended = grid(2);
        QCOMPARE(mended[0], QStringList({first, QStringLiteral("4000"), QStringLiteral("0"), sound[0].section(u'|', 3, 3), QString(40, u'长')}).join(u'|'));
        QCOMPARE(mended[1].section(u'|', 1, 1), QStringLiteral("1"));
        QCOMPARE(mended[1].section(u'|', 3, 3), QStringLiteral("1"));
        QCOMPARE(mended[2].section(u'|', 1, 2), QStringLiteral("80|1000"));
        QCOMPARE(mended.mid(3), sound.mid(3));
        QVERIFY(exists(h, QStringLiteral("SELECT 1 FROM (SELECT min(Visible) AS shown FROM GridItem WHERE ListID = 14) WHERE shown = 1")));
        QCOMPARE(mendGridLayoutBounds(h), 0);
    }

    // The price column added to the orders' and returns' layouts makes room without passing the highest
    // column order a layout's writes take (1000): a user's columns at 999 and 1000 stay there. A set that
    // an earlier form of the step left with a column at 1001 is brought back within the bound, each
    // layout's columns in the order the grid showed them (by order, then by key).
    void addedPriceKeepsColumnOrdersInBounds() {
        QVERIFY(makeAccountSet(QStringLiteral("Orders")));
        DbPool pool(*store);
        sqlite3* h = pool.get(QStringLiteral("Orders"));
        // Writes on a connection of their own (the pool's only reads).
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> own(store->open(QStringLiteral("Orders")), sqlite3_close);
        sqlite3* w = own.get();
        // Each layout's fields as the grid shows them.
        const auto shown = [&](int list) {
            QStringList fields;
            Stmt st(h, QStringLiteral("SELECT FieldName FROM GridItem WHERE ListID = %1 ORDER BY ItemIndex, ID").arg(list));
            while (st.step()) fields << st.text(0);
            return fields;
        };
        const auto order = [&](const QString& sql) {
            Stmt st(h, sql);
            return st.step() ? st.int64(0) : -1;
        };
        const auto reopen = [&](int version) {
            exec(w, QStringLiteral("PRAGMA user_version = %1").arg(version));
            pool.close(QStringLiteral("Orders"));
            h = pool.get(QStringLiteral("Orders"));
        };
        const QList<int> lists{1, 10, 15, 16};

        // Older layouts (no price before discount), with a user's last columns moved to 1000 (the
        // purchase order) and to 999 and 1000 (the purchase return).
        exec(w, "DELETE FROM GridItem WHERE ListID IN (1, 10, 15, 16) AND FieldName = 'beunitpricebill'");
        exec(w, "UPDATE GridItem SET ItemName = '单价', ShowName = '单价' WHERE ListID IN (1, 10, 15, 16) AND FieldName = 'UNITPRICEBILL'");
        exec(w, "UPDATE GridItem SET ItemIndex = ItemIndex - 1 WHERE ListID IN (1, 10, 15, 16) AND ItemIndex >= 8");
        exec(w, "UPDATE GridItem SET ItemIndex = 1000 WHERE ID = (SELECT ID FROM GridItem WHERE ListID = 1 ORDER BY ItemIndex DESC, ID DESC LIMIT 1)");
        exec(w, "UPDATE GridItem SET ItemIndex = 1000 WHERE ID = (SELECT ID FROM GridItem WHERE ListID = 10 ORDER BY ItemIndex DESC, ID DESC LIMIT 1)");
        exec(w,
             "UPDATE GridItem SET ItemIndex = 999 WHERE ID = (SELECT ID FROM GridItem WHERE ListID = 10 AND ItemIndex < 1000 ORDER BY ItemIndex DESC, ID DESC "
             "LIMIT 1)");
        QMap<int, QStringList> before;
        for (int list : lists) before[list] = shown(list);
        const qint64 ahead = order("SELECT count(*) FROM GridItem WHERE ListID = 10 AND ItemIndex < 7");
        const auto users = [&] {
            QStringList v;
            Stmt st(h, QStringLiteral("SELECT ID || ':' || ItemIndex FROM GridItem WHERE ItemIndex >= 999 ORDER BY ID"));
            while (st.step()) v << st.text(0);
            return v;
        };
        const QStringList theirs = users();
        QCOMPARE(theirs.size(), 3);
        QVERIFY(mendOrderLayoutPrices(w) > 0);
        QVERIFY(mendReturnLayoutPrices(w) > 0);
        QCOMPARE(users(), theirs);
        QCOMPARE(order("SELECT max(ItemIndex) FROM GridItem"), qint64(1000));
        for (int list : lists) {
            QStringList now = shown(list);
            QCOMPARE(now.count(QStringLiteral("beunitpricebill")), 1);
            if (list == 10) QCOMPARE(now.indexOf(QStringLiteral("beunitpricebill")), ahead);
            now.removeAll(QStringLiteral("beunitpricebill"));
            QCOMPARE(now, before[list]);
        }

        // As the earlier step left them: the sales order's last column at 1001 after one at 1000 of a
        // lower key; the sales return's at 1001 after one at 1000 of a higher key and one at 999 before it.
        const auto ids = [&](int list) {
            QList<qint64> v;
            Stmt st(h, QStringLiteral("SELECT ID FROM GridItem WHERE ListID = %1 ORDER BY ID").arg(list));
            while (st.step()) v << st.int64(0);
            return v;
        };
        const QList<qint64> order15 = ids(15), sales = ids(16);
        QVERIFY(order15.size() > 3 && sales.size() > 3);
        exec(w, QStringLiteral("UPDATE GridItem SET ItemIndex = 1000 WHERE ID = %1").arg(order15[0]));
        exec(w, QStringLiteral("UPDATE GridItem SET ItemIndex = 1001 WHERE ID = %1").arg(order15[1]));
        exec(w, QStringLiteral("UPDATE GridItem SET ItemIndex = 1001 WHERE ID = %1").arg(sales[0]));
        exec(w, QStringLiteral("UPDATE GridItem SET ItemIndex = 999 WHERE ID = %1").arg(sales[1]));
        exec(w, QStringLiteral("UPDATE GridItem SET ItemIndex = 1000 WHERE ID = %1").arg(sales[2]));
        for (int list : lists) before[list] = shown(list);
        QStringList untouched;
        {
            Stmt st(h, QStringLiteral("SELECT ID || ':' || ItemIndex FROM GridItem WHERE ID NOT IN (%1, %2, %3) ORDER BY ID")
                           .arg(order15[1])
                           .arg(sales[0])
                           .arg(sales[2]));
            while (st.step()) untouched << st.text(0);
        }
        reopen(15);
        QCOMPARE(accountSchemaVersion(h), kAccountSchemaVersion);
        QCOMPARE(order("SELECT max(ItemIndex) FROM GridItem"), qint64(1000));
        for (int list : lists) QCOMPARE(shown(list), before[list]);
        const auto at = [&](qint64 id) { return order(QStringLiteral("SELECT ItemIndex FROM GridItem WHERE ID = %1").arg(id)); };
        QCOMPARE((QList<qint64>{at(order15[0]), at(order15[1])}), (QList<qint64>{1000, 1000}));
        QCOMPARE((QList<qint64>{at(sales[1]), at(sales[2]), at(sales[0])}), (QList<qint64>{999, 999, 1000}));
        QStringList still;
        {
            Stmt st(h, QStringLiteral("SELECT ID || ':' || ItemIndex FROM GridItem WHERE ID NOT IN (%1, %2, %3) ORDER BY ID")
                           .arg(order15[1])
                           .arg(sales[0])
                           .arg(sales[2]));
            while (st.step()) still << st.text(0);
        }
        QCOMPARE(still, untouched);
        QCOMPARE(mendColumnOrders(w), 0);
    }

    // The other receipt's and the other issue's layouts as older account sets hold them (no price before
    // discount, the price after it titled 单价) become those of a new set by the upgrade: 单价 the price the
    // user types, before 折后单价, every other column where it was. A second run changes nothing.
    void otherBillLayoutsGetThePrice() {
        QVERIFY(makeAccountSet(QStringLiteral("Others")));
        DbPool pool(*store);
        sqlite3* h = pool.get(QStringLiteral("Others"));
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> own(store->open(QStringLiteral("Others")), sqlite3_close);
        sqlite3* w = own.get();
        const auto layout = [&](int list) {
            QStringList columns;
            Stmt st(h,
                    QStringLiteral("SELECT FieldName || ':' || ShowName || ':' || ItemIndex FROM GridItem WHERE ListID = %1 ORDER BY ItemIndex, ID").arg(list));
            while (st.step()) columns << st.text(0);
            return columns;
        };
        const QStringList fresh7 = layout(7), fresh8 = layout(8);
        QVERIFY2(fresh7.contains(QStringLiteral("beunitpricebill:单价:7")), qPrintable(fresh7.join(u' ')));
        QVERIFY2(fresh8.contains(QStringLiteral("UNITPRICEBILL:折后单价:8")), qPrintable(fresh8.join(u' ')));
        exec(w, "DELETE FROM GridItem WHERE ListID IN (7, 8) AND FieldName = 'beunitpricebill'");
        exec(w, "UPDATE GridItem SET ItemName = '单价', ShowName = '单价' WHERE ListID IN (7, 8) AND FieldName = 'UNITPRICEBILL'");
        exec(w, "UPDATE GridItem SET ItemIndex = ItemIndex - 1 WHERE ListID IN (7, 8) AND ItemIndex >= 8");
        exec(w, "PRAGMA user_version = 21");  // the layout before the other bills' grid prices
        pool.close(QStringLiteral("Others"));
        h = pool.get(QStringLiteral("Others"));
        QCOMPARE(accountSchemaVersion(h), kAccountSchemaVersion);
        QCOMPARE(layout(7), fresh7);
        QCOMPARE(layout(8), fresh8);
        QCOMPARE(mendOtherLayoutPrices(w), 0);
    }

    void describedColumnsAreTheAccountSets() {
        QVERIFY(makeAccountSet(QStringLiteral("Described")));
        DbPool pool(*store);
        sqlite3* h = pool.get(QStringLiteral("Described"));
        int tables = 0;
        for (const QString& t : allTables(h)) {
            const TableInfo& described = describedTable(t);
            const TableInfo held = tableInfo(h, t);
            if (!described.exists()) {
                // Only the server's own tables (made in SQLite's words) are not described as the client's.
                QVERIFY2(t.startsWith(QLatin1String("GoodsT")) || t == QLatin1String("PostingMend"),
                         qPrintable(t + QStringLiteral(": not in the description")));
                continue;
            }
            ++tables;
            QCOMPARE(described.names, held.names);
            for (auto it = held.types.cbegin(); it != held.types.cend(); ++it)
                QVERIFY2(described.isDecimal(it.key()) == held.isDecimal(it.key()),
                         qPrintable(QStringLiteral("%1.%2: %3 / %4").arg(t, it.key(), described.types.value(it.key()), it.value())));
        }
        QVERIFY(tables > 100);
        QVERIFY(!describedTable(QStringLiteral("NoSuchTable")).exists());
        QVERIFY(describedTable(QStringLiteral("deim_stockmtb")).has("billmanid"));
    }

    // Once this server has opened an account set, a server that does not keep the stock value (the
    // builds before it open an account set as below: no layout version check, none of this server's
    // collations) can neither insert nor update a stock row, so its postings fail whole instead of
    // leaving the value stale; it still reads. This server writes them as before. An account set of a
    // later layout than this server knows is refused by name of the versions.
    void upgradedAccountSetShutsOutOlderServers() {
        QVERIFY(makeAccountSet(QStringLiteral("Guarded")));
        DbPool pool(*store);
        sqlite3* h = pool.get(QStringLiteral("Guarded"));
        // Writes on a connection of their own (the pool's only reads).
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> own(store->open(QStringLiteral("Guarded")), sqlite3_close);
        sqlite3* w = own.get();
        QCOMPARE(accountSchemaVersion(h), kAccountSchemaVersion);
        const QString insert = QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE) VALUES (%1, 1, 10, 2)");
        const QString post = QStringLiteral("UPDATE BEIM_STOINFOR SET STORAGENUMBER = STORAGENUMBER - 1, COSTPRICE = 2.5 WHERE GOODSIDX = 1 AND STMIDX = 1");
        exec(w, insert.arg(1));
        exec(w, post);

        sqlite3* older = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(store->pathFor(QStringLiteral("Guarded"))).constData(), &older, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 nullptr),
                 SQLITE_OK);
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON"})
            QCOMPARE(sqlite3_exec(older, pragma, nullptr, nullptr, nullptr), SQLITE_OK);
        for (const QString& sql : {insert.arg(2), post}) {
            QCOMPARE(sqlite3_exec(older, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_ERROR);
            QCOMPARE(QString::fromUtf8(sqlite3_errmsg(older)), QStringLiteral("no such collation sequence: StockValueLayout"));
        }
        QCOMPARE(sqlite3_exec(older, "SELECT count(*) FROM BEIM_STOINFOR", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(older);
        {
            Stmt st(h, QStringLiteral("SELECT count(*), sum(STORAGENUMBER) FROM BEIM_STOINFOR"));
            QVERIFY(st.step());
            QCOMPARE(st.text(0) + QLatin1Char('|') + st.text(1), QStringLiteral("1|9"));
        }
        exec(w, post);  // this server still posts

        exec(w, QStringLiteral("PRAGMA user_version = %1").arg(kAccountSchemaVersion + 1));
        pool.close(QStringLiteral("Guarded"));
        try {
            pool.get(QStringLiteral("Guarded"));
            QFAIL("an account set of a later layout was opened");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(
                         QStringLiteral("帐套数据库的版本（%1）比本服务器认识的版本（%2）新").arg(kAccountSchemaVersion + 1).arg(kAccountSchemaVersion)),
                     qPrintable(e.text()));
        }
    }

    // A grant is a user's right over an item, no use of it: a delta that deletes a partner or a warehouse
    // a user's grant names goes through on the writer, and the grant rows of its kind go with it.
    void deleteOfAGrantedRowTakesItsGrants_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("insert");  // the row, in a new account set
        QTest::addColumn<QString>("grant");   // grants naming it (%1: its IDX)
        QTest::addColumn<QString>("grants");  // counts them
        QTest::newRow("partner") << "BEIM_TRADEUNIT"
                                 << "INSERT INTO BEIM_TRADEUNIT (UNITNAME, UNITCODE) VALUES ('授权单位', 'G01')"
                                 << "INSERT INTO BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) VALUES (1, %1)"
                                 << "SELECT count(*) FROM BEIM_USERTRADEUNIT";
        QTest::newRow("warehouse") << "DEIM_STM"
                                   << "INSERT INTO DEIM_STM (STMNAM) VALUES ('授权仓库')"
                                   << "INSERT INTO STM_USRSTM (UserIDX, STMIDX) VALUES (1, %1); INSERT INTO BEIM_USERSTM (USERIDX, STORAGEIDX) VALUES (2, %1)"
                                   << "SELECT (SELECT count(*) FROM STM_USRSTM) + (SELECT count(*) FROM BEIM_USERSTM)";
    }
    void deleteOfAGrantedRowTakesItsGrants() {
        QFETCH(QString, table);
        QFETCH(QString, insert);
        QFETCH(QString, grant);
        QFETCH(QString, grants);
        const QString set = QStringLiteral("Granted") + QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(makeAccountSet(set));
        sqlite3* h = store->open(set);
        exec(h, insert);
        const int64_t key = sqlite3_last_insert_rowid(h);
        exec(h, grant.arg(key));
        DeltaPacket d;
        d.table = table;
        d.fields = {{QStringLiteral("IDX"), FieldType::Integer, 0, false}};
        DeltaRow del;
        del.kind = ChangeKind::Delete;
        del.original = {Variant(key)};
        d.rows.push_back(del);
        auto count = [&](const QString& sql) {
            Stmt st(h, sql);
            return st.step() ? st.int64(0) : -1;
        };
        QVERIFY(count(grants) > 0);
        QString err;
        QVERIFY2(WriteQueue::run(
                     *store, set,
                     [&](sqlite3* w) {
                         applyDelta(w, table, d, QStringLiteral("张三"));
                         return true;
                     },
                     &err),
                 qPrintable(err));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1 WHERE IDX = %2").arg(table).arg(key)), int64_t(0));
        QCOMPARE(count(grants), int64_t(0));
        sqlite3_close(h);
    }

    // Every table and column the bill catalogue and the posting rows name is one a new account set has.
    void billCatalogueNamesTheSchema() {
        QVERIFY(makeAccountSet(QStringLiteral("Catalogue")));
        sqlite3* h = store->open(QStringLiteral("Catalogue"));
        QStringList missing;
        auto need = [&](int type, const char* table, std::initializer_list<const char*> columns) {
            if (!table) return;
            const QHash<QString, QString> cols = tableColumns(h, QString::fromLatin1(table));
            if (cols.isEmpty()) missing << QStringLiteral("%1: %2").arg(type).arg(QLatin1String(table));
            for (const char* c : columns)
                if (c && !cols.isEmpty() && !cols.contains(QString::fromLatin1(c).toUpper()))
                    missing << QStringLiteral("%1: %2.%3").arg(type).arg(QLatin1String(table), QLatin1String(c));
        };
        int n = 0;
        const posting::BillType* types = posting::billTypes(&n);
        QCOMPARE(n, int(std::size(belq::bills::kBillKinds)));
        for (const belq::bills::BillKind& k : belq::bills::kBillKinds) {
            need(k.type, k.header,
                 {"IDX", "BILLNUMBER", "BILLDATE", "AUDIT", k.counterpart, k.whOut, k.whIn, k.stopColumn, k.partner, k.account, k.accountIn, k.advance});
            need(k.type, k.lines, {"IDX", "MAINTABLEIDX", k.goods, k.qty, k.price, k.amount, k.batchId, k.batchCode, k.lineKey});
            need(k.type, k.settled, {k.settledAmount});
            for (const belq::bills::LineTotal& total : k.totals) {
                need(k.type, total.header ? k.header : nullptr, {total.header});
                need(k.type, total.header ? k.lines : nullptr, {total.line});
            }
            const posting::BillType* t = posting::billType(k.type);
            QVERIFY(t);
            need(k.type, t->header,
                 {t->favour, t->kit.goods, t->kit.qty, t->kit.batchCode, t->kit.batchId, t->kit.price, t->kit.amount, t->profit.cost, t->profit.sold,
                  t->profit.profit, t->profit.rate});
            need(k.type, t->lines,
                 {t->costColumn, t->quote.lineColumn, t->openFrom, t->kit.price, t->kit.amount, t->costLine.price, t->costLine.billPrice, t->costLine.rate,
                  t->costLine.amount});
            need(k.type, t->quote.source, {t->quote.open, t->quote.openBase});
        }
        for (int i = 0; i < n; ++i) QVERIFY(belq::bills::billKind(types[i].type));
        // A bill type's price column is a right the schema declares: nobody hands it on beyond his own.
        QStringList rights;
        for (const HeldRight& r : heldRights())
            if (r.table.compare(QLatin1String("STM_USRPRICE"), Qt::CaseInsensitive) == 0) rights << r.column.toUpper();
        for (const belq::bills::BillKind& k : belq::bills::kBillKinds)
            if (k.priceRight && !rights.contains(QString::fromLatin1(k.priceRight).toUpper()))
                missing << QStringLiteral("%1: the price right %2 is no declared right").arg(k.type).arg(QLatin1String(k.priceRight));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        sqlite3_close(h);
    }

    // What is slow and no write never runs under a database's writer: a password hash or check and the
    // reading of an uploaded workbook refuse there (WriterHeld) and run outside it; the writer's work
    // after such a refusal leaves nothing.
    void slowStepsRefuseUnderTheWriter() {
        QVERIFY(makeAccountSet(QStringLiteral("Slow")));
        const QString set = QStringLiteral("Slow");
        QVERIFY(!holdsWriter());
        const QString hash = hashSecret(QStringLiteral("pw"), QString());
        QVERIFY(!hash.isEmpty());
        const std::function<void()> slow[] = {
            [] { hashSecret(QStringLiteral("pw"), QString()); },
            [&] { verifySecret(hash, QStringLiteral("pw"), QString()); },
            [] {
                xls::SheetTable t;
                QString error;
                readSheetApart(QStringLiteral("/nonexistent.xls"), QStringLiteral("s"), QStringLiteral("a.xls"), &t, &error);
            },
        };
        for (const auto& step : slow) {
            QString err;
            bool inside = false;
            QVERIFY_THROWS_EXCEPTION(WriterHeld, WriteQueue::run(
                                                     *store, set,
                                                     [&](sqlite3* w) {
                                                         inside = holdsWriter();
                                                         exec(w, "INSERT INTO BEIM_UNIT (UNIT) VALUES ('slow')");
                                                         step();
                                                         return true;
                                                     },
                                                     &err));
            QVERIFY(inside);
            QVERIFY(!holdsWriter());
        }
        // The dispatcher's write transaction holds the writer; its read transaction holds none.
        DbPool pool(*store);
        QVERIFY_THROWS_EXCEPTION(WriterHeld, runInTransaction(
                                                 pool, TxOn::Account, true, set,
                                                 [&] {
                                                     hashSecret(QStringLiteral("pw"), QString());
                                                     return true;
                                                 },
                                                 nullptr));
        QVERIFY(runInTransaction(
            pool, TxOn::Account, false, set, [&] { return verifySecret(hash, QStringLiteral("pw"), QString()); }, nullptr));
        sqlite3* h = store->open(set);
        {
            Stmt st(h, QStringLiteral("SELECT count(*) FROM BEIM_UNIT WHERE UNIT = 'slow'"));
            QVERIFY(st.step());
            QCOMPARE(st.int64(0), int64_t(0));
        }
        sqlite3_close(h);
    }

    // A narrowed connection (the views of a user's scope, statements kept for his next call) whose
    // rollback the engine refuses (no memory left to run it) is closed by its pool with what it keeps:
    // nothing holds the file open afterwards and the connection's scope owner is gone with it; the
    // narrowed call that ran on it ends without touching either, and the next call opens the set afresh.
    void refusedRollbackFreesANarrowedConnection() {
        QVERIFY(makeAccountSet(QStringLiteral("Narrowed")));
        const QString path = store->pathFor(QStringLiteral("Narrowed"));
        DbPool pool(*store);
        Session session(QStringLiteral("narrowed"));
        Identity clerk;
        clerk.companyIdx = 1;
        clerk.accountIdx = 1;
        clerk.databaseName = QStringLiteral("Narrowed");
        clerk.userIdx = 7;  // no "all" flag, not LOOKOTHERBILL: every kind narrowed to his grants
        const Reach reach = unscoped("the test's reads");
        const QString read = QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNIT");
        auto narrowedRead = [&] {
            Stmt st(pool.get(QStringLiteral("Narrowed")), read);
            return st.step();
        };
        sqlite3* h = nullptr;
        {
            const NarrowedReads call(pool, clerk, reach, session);
            h = pool.get(QStringLiteral("Narrowed"));
            QVERIFY(narrowedRead());  // prepared over the views, kept for the next call
        }
        QVERIFY(ConnectionScope::find(h));
        QCOMPARE(descriptorsOn(path), 1);
        bool thrown = false, began = false;
        {
            const NarrowedReads call(pool, clerk, reach, session);
            try {
                runInTransaction(
                    pool, TxOn::Account, false, QStringLiteral("Narrowed"),
                    [&]() -> bool {
                        began = narrowedRead();  // the kept statement: the read has begun
                        // Another call takes every byte: the rollback cannot even be prepared.
                        sqlite3_hard_heap_limit64(qMax<sqlite3_int64>(sqlite3_memory_used(), 1));
                        throw std::runtime_error("refused");
                    },
                    nullptr);
            } catch (const std::runtime_error&) {
                thrown = true;
            }
            sqlite3_hard_heap_limit64(0);
        }
        QVERIFY(thrown);
        QVERIFY(began);
        QVERIFY(!pool.holds(h));
        QVERIFY(ConnectionScope::find(h) == nullptr);
        QCOMPARE(descriptorsOn(path), 0);
        {
            const NarrowedReads call(pool, clerk, reach, session);
            QVERIFY(narrowedRead());
        }
        QCOMPARE(descriptorsOn(path), 1);
    }

    // A creation on a full disk answers why and leaves no file, so the name can be used once space
    // came back.
    void fullDiskCreationLeavesNothing() {
        QString err;
        fault::diskFull = true;
        const bool made = store->beginDatabase(QStringLiteral("Quorvel_full"), &err);
        fault::diskFull = false;
        QVERIFY(!made);
        QCOMPARE(err, QStringLiteral("磁盘空间不足，不能创建数据库 Quorvel_full"));
        QVERIFY(QDir(dir.path() + QStringLiteral("/creating")).entryList(QDir::Files).isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Quorvel_full.db"))));

        QVERIFY2(store->beginDatabase(QStringLiteral("Quorvel_full"), &err), qPrintable(err));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Quorvel_full.db"))));  // not in place before it is finished
        QVERIFY(!store->beginDatabase(QStringLiteral("QUORVEL_FULL"), &err));
        QCOMPARE(err, QStringLiteral("数据库 QUORVEL_FULL 正在创建中"));
        QVERIFY2(store->finishDatabase(QStringLiteral("Quorvel_full"), &err), qPrintable(err));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Quorvel_full.db"))));
        QVERIFY(!store->beginDatabase(QStringLiteral("quorvel_FULL"), &err));
        QCOMPARE(err, QStringLiteral("数据库 quorvel_FULL 已经存在"));
    }

    // A data folder this server may not write (its creating/ folder still writable, left from earlier
    // creations): the creation is refused at its first step, before the client runs the initial script
    // on the pending file, and leaves nothing; the same folder made writable takes it. As root, whom
    // permissions do not stop, it runs under the effective user nobody.
    void readOnlyDataFolderRefusesCreationAtOnce() {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QByteArray data = QFile::encodeName(base.filePath(QStringLiteral("data")));
        const QByteArray creating = data + "/creating";
        QVERIFY(QDir().mkpath(QFile::decodeName(creating)));
        const bool root = ::geteuid() == 0;
        const uid_t nobody = 65534;
        QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        if (root) {
            QCOMPARE(::chown(data.constData(), nobody, gid_t(-1)), 0);
            QCOMPARE(::chown(creating.constData(), nobody, gid_t(-1)), 0);
        }
        const Store folder(QFile::decodeName(data));
        const auto begin = [&](const QString& name, QString* err) {
            struct AsUser {
                bool switched;
                explicit AsUser(bool s, uid_t uid) : switched(s && ::seteuid(uid) == 0) {}
                ~AsUser() {
                    if (switched && ::seteuid(0) != 0) std::abort();
                }
            } as(root, nobody);
            if (root && !as.switched) return false;
            const bool made = folder.beginDatabase(name, err);
            if (made) folder.abandonDatabase(name);
            return made;
        };
        QString err;
        QVERIFY2(begin(QStringLiteral("Quorvel_rwdir"), &err), qPrintable(err));
        QCOMPARE(::chmod(data.constData(), 0555), 0);
        const bool made = begin(QStringLiteral("Quorvel_rodir"), &err);
        QCOMPARE(::chmod(data.constData(), 0755), 0);
        QVERIFY(!made);
        QCOMPARE(err, QStringLiteral("数据目录不可写，不能创建数据库 Quorvel_rodir"));
        QVERIFY(QDir(QFile::decodeName(creating)).entryList(QDir::Files).isEmpty());
        QCOMPARE(QDir(QFile::decodeName(data)).entryList(QDir::Files), QStringList());
    }

    // A pooled connection that SQLite opened read-only (the file was not writable then) is opened
    // again between calls, so that it sees a permission that came back.
    void readOnlyConnectionReopens() {
        QString err;
        QVERIFY2(store->createDatabase(QStringLiteral("Quorvel_ro"), &err), qPrintable(err));
        {
            sqlite3* h = store->open(QStringLiteral("Quorvel_ro"));
            exec(h, "CREATE TABLE T (X INT)");
            sqlite3_close(h);
        }
        DbPool pool(*store);
        fault::readOnly = true;
        sqlite3* h = pool.get(QStringLiteral("Quorvel_ro"));
        fault::readOnly = false;
        QCOMPARE(sqlite3_db_readonly(h, "main"), 1);
        try {
            exec(h, "INSERT INTO T VALUES (1)");
            QFAIL("a read-only connection wrote");
        } catch (const DbError& e) {
            QCOMPARE(e.code() & 0xff, SQLITE_READONLY);
        }
        pool.refresh();
        h = pool.get(QStringLiteral("Quorvel_ro"));
        QCOMPARE(sqlite3_db_readonly(h, "main"), 0);
        // It serves reads only all the same: its writes are refused in the server's words.
        try {
            exec(h, "INSERT INTO T VALUES (1)");
            QFAIL("a reading connection wrote");
        } catch (const DbError& e) {
            QCOMPARE(e.text(), QStringLiteral("拒绝执行：只读的操作不能修改数据"));
        }
        // A writable connection stays in the pool.
        pool.refresh();
        QCOMPARE(pool.get(QStringLiteral("Quorvel_ro")), h);
    }

    // The writer connection every client of an account set shares, opened while the file was
    // read-only: its writes fail read-only, and once the permission is back the next command writes
    // (before, it stayed read-only until the server restarted).
    void readOnlyWriterReopens() {
        const QString name = QStringLiteral("Quorvel_rowriter");
        QString err;
        QVERIFY2(store->createDatabase(name, &err), qPrintable(err));
        {
            sqlite3* h = store->open(name);
            exec(h, "CREATE TABLE T (X INT)");
            sqlite3_close(h);
        }
        const auto insert = [&](int x) {
            return WriteQueue::run(
                *store, name,
                [x](sqlite3* w) {
                    exec(w, QStringLiteral("INSERT INTO T VALUES (%1)").arg(x));
                    return true;
                },
                &err);
        };
        fault::readOnly = true;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            try {
                insert(attempt);
                QFAIL("a read-only writer wrote");
            } catch (const DbError& e) {
                QCOMPARE(e.code() & 0xff, SQLITE_READONLY);
            }
        }
        fault::readOnly = false;
        QVERIFY2(insert(3), qPrintable(err));
        QVERIFY2(insert(4), qPrintable(err));
        sqlite3* h = store->open(name);
        Stmt st(h, QStringLiteral("SELECT group_concat(X) FROM T"));
        QVERIFY(st.step());
        QCOMPARE(st.text(0), QStringLiteral("3,4"));
        st = Stmt();
        sqlite3_close(h);
    }

    // An empty file or one that is no database is refused with a text naming it, and left as it was.
    void damagedFilesRefusedUntouched_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("是空文件");
        QTest::newRow("not a database") << QByteArray("plain text, not a database file\n").repeated(200) << QStringLiteral("不是有效的数据库文件");
        QByteArray torn("SQLite format 3", 16);
        torn += QByteArray(8000, '\xff');
        QTest::newRow("torn header") << torn << QStringLiteral("数据库损坏");
    }
    void damagedFilesRefusedUntouched() {
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        const QString path = dir.filePath(QStringLiteral("Quorvel_bad.db"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        DbPool pool(*store);
        try {
            pool.get(QStringLiteral("Quorvel_bad"));
            QFAIL("a damaged file was opened");
        } catch (const DbError& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("数据库损坏：数据库 Quorvel_bad ")), qPrintable(e.text()));
            QVERIFY2(e.text().contains(why), qPrintable(e.text()));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        f.close();
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-shm"));
    }

    // A read that finds a whole file's first page naming more pages than the file holds (as one may
    // that meets the page while another process changes the file) does not make the file damaged: the
    // file reads whole, so it is opened again, and nothing is said of a damage.
    void passingMisreadIsNoDamage() {
        const QString name = QStringLiteral("Quorvel_misread");
        {
            sqlite3* h = store->open(name, true);
            exec(h, "CREATE TABLE T (X INTEGER); INSERT INTO T VALUES (1), (2)");
            sqlite3_close(h);
        }
        // The first page is read twice as the connection starts (again once its write-ahead log is open).
        fault::overstatedPageOnes = 2;
        static QStringList logged;
        logged.clear();
        setEngineLog([](const QString& line) { logged << line; });
        DbPool pool(*store);
        QString answer;
        try {
            Stmt st(pool.get(name), QStringLiteral("SELECT sum(X) FROM T"));
            answer = st.step() ? QString::number(st.int64(0)) : QStringLiteral("no row");
        } catch (const DbError& e) {
            answer = e.text();
        }
        setEngineLog(nullptr);
        QCOMPARE(answer, QStringLiteral("3"));
        QCOMPARE(fault::overstatedPageOnes.load(), 0);
        QVERIFY2(logged.join(QLatin1Char('\n')).contains(QStringLiteral("database disk image is malformed")), qPrintable(logged.join(QLatin1Char('\n'))));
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
