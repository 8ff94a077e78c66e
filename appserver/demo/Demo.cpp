/*
 * Finds or creates the demo company and its single account set. ensureDemo first looks the demo up
 * in the system database. A registered demo is returned as it is. A registered demo whose file is
 * missing, or a demo file with no registration, is reported as an error. Otherwise the account set
 * is built in a pending database by fillDemo (the script, then the seeders), registered inside a
 * system-database transaction, and moved into place by finishDatabase before that transaction
 * commits. The Handle and Abandon guards release the connection and the pending file on every
 * early return or DbError.
 */
#include "Demo.h"

#include "store/Accounts.h"

#include <QDate>

namespace belq::server {

namespace {

// Closes the connection when the scope ends, so each early return and each thrown DbError releases
// it; sqlite3_close on a null pointer does nothing, which is why a handle that was closed by hand
// is set to nullptr.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close(db); }
};

// The initial script and the business data of the new demo account set, on its pending database.
bool fillDemo(sqlite3* db, const QString& script, const Store& store, QString* error) {
    // The script runs before the transaction opens. The seeders then run in the listed order
    // inside tx; the first one that returns false stops the rest and returns before tx.commit().
    if (!store.runScript(db, script, error)) return false;
    Transaction tx(db);
    for (auto seed : {seedDemoLists, seedDemoGoods, seedDemoPartners, seedDemoAdmin, seedDemoPostings})
        if (!seed(db, error)) return false;
    tx.commit();
    return true;
}

}  // namespace

bool ensureDemo(const Store& store, const QString& script, const QString& password, DemoInfo* out, QString* error) {
    const QString dbName = QStringLiteral("Quorvel_demo");
    try {
        Handle sys{store.open(QString::fromLatin1(Store::kSystemName))};
        {
            Stmt st(sys.db, QStringLiteral("SELECT C.IDX, A.IDX, A.DATABASENAME FROM DEIM_CORP C LEFT JOIN DEIM_SYSACT A ON A.CORPIDX = C.IDX "
                                           "WHERE C.CORPCODE = 'demo' ORDER BY A.IDX LIMIT 1"));
            if (st.step() && !st.isNull(1)) {
                // A registered demo is kept as it is; its missing file is reported, never made again empty.
                if (!store.databaseExists(st.text(2)))
                    return *error = QStringLiteral(
                                        "the demo account set is registered but its file %1.db is missing from the data folder: "
                                        "restore it from a backup, or start without --demo")
                                        .arg(st.text(2)),
                           false;
                out->companyIdx = int(st.int64(0));
                out->accountIdx = int(st.int64(1));
                out->databaseName = st.text(2);
                out->created = false;
                return true;
            }
        }
        // The file check runs only when no account set is registered, so an unregistered demo file
        // is never opened or overwritten.
        if (store.databaseExists(dbName))
            return *error = QStringLiteral(
                                "%1.db is in the data folder but no account set names it: start once with --rebuild-registry to "
                                "register it again, or move it away")
                                .arg(dbName),
                   false;
        // The whole demo is made in its pending database and moved into place together with its
        // registration: a failure at any step leaves neither a file nor a row.
        if (!store.beginDatabase(dbName, error)) return false;
        // Until armed is cleared after the system commit, any exit from here on, whether a false
        // return or an exception, abandons the pending database by name.
        struct Abandon {
            const Store& store;
            const QString& name;
            bool armed = true;
            ~Abandon() {
                if (armed) store.abandonDatabase(name);
            }
        } abandon{store, dbName};
        Handle db{store.openPending(dbName)};
        if (!fillDemo(db.db, script, store, error)) return false;

        // The system transaction opens only after the demo file is fully seeded, so a seeding
        // failure writes nothing to the system database.
        Transaction tx(sys.db);
        int64_t corp = 0;
        {
            Stmt st(sys.db, QStringLiteral("SELECT IDX FROM DEIM_CORP WHERE CORPCODE = 'demo'"));
            if (st.step()) corp = st.int64(0);
        }
        // A zero here means no demo company exists yet. It is created with the given password
        // hashed with an empty salt argument, and its rowid becomes CORPIDX.
        if (corp == 0) {
            const QString hash = hashPassword(password, QString());
            if (hash.isEmpty()) return *error = QStringLiteral("cannot hash the demo password"), false;
            exec(sys.db, QStringLiteral("INSERT INTO DEIM_CORP (CORPCODE, CORPNAME, PWDHASH, EDITION, BUILDATE) VALUES ('demo', ?1, ?2, 1, ?3)"),
                 QStringLiteral("演示公司"), hash, nowText());
            corp = sqlite3_last_insert_rowid(sys.db);
        }
        // The placeholders are not in column order: ?5 is BUILDATE and ?6 is OPENTIME. YEARD is
        // the current calendar year.
        Stmt act(sys.db, QStringLiteral("INSERT INTO DEIM_SYSACT (CORPIDX, ACTNAME, DATABASENAME, YEARD, HASOPEN, OPENTIME, isFenCang, "
                                        "BillStyle, BUILDATE, isDOWNZROE) VALUES (?1, ?2, ?3, ?4, 1, ?6, 0, 0, ?5, 0)"));
        act.bind(1, corp).bind(2, QStringLiteral("演示帐套")).bind(3, dbName).bind(4, int64_t(QDate::currentDate().year())).bind(5, nowText());
        act.bind(6, demoOpeningDay().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
        act.step();
        const int64_t accountIdx = sqlite3_last_insert_rowid(sys.db);
        {
            // The registration is written into the demo database in its own transaction and
            // committed before the file is closed and moved.
            Transaction record(db.db);
            writeRegistration(sys.db, int(accountIdx), db.db);
            record.commit();
        }
        // The file has to be closed before finishDatabase moves it into place; clearing db.db
        // keeps Handle from closing it a second time.
        sqlite3_close(db.db);
        db.db = nullptr;
        // The move happens before the system commit, so a failed move still leaves the
        // registration uncommitted.
        if (!store.finishDatabase(dbName, error)) return false;
        try {
            tx.commit();
        } catch (const DbError&) {
            // Not registered: the file just moved into place is this start's own and goes again.
            removeDatabaseFiles(store, dbName);
            throw;
        }
        // From here the file and its registration are both committed, so the guard must not
        // abandon the name.
        abandon.armed = false;
        out->companyIdx = int(corp);
        out->accountIdx = int(accountIdx);
        out->databaseName = dbName;
        out->created = true;
        return true;
    } catch (const DbError& e) {
        *error = e.text();
        return false;
    }
}

}  // namespace belq::server
