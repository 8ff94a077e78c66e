/*
 * Provides the demo company once. ensureDemo looks the company up in the system database and
 * reuses it when it has an account set whose database exists. Otherwise it builds the database
 * from the script if it is missing, registers the company and the account set in one system
 * transaction, and then seeds the business data. Any DbError thrown on the way becomes the error
 * text and a false result.
 */
#include "Demo.h"

#include <QDate>


namespace belq::server {

// The business data of a new demo account set, all or nothing.
static bool seedDemoBusiness(const Store& store, const QString& dbName, QString* error) {
    sqlite3* db = store.open(dbName);
    // Closes the account-set connection on every exit, including a failed seed and a thrown error.
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};
    Transaction tx(db);
    // The seeds run in this order inside one transaction; the first failure returns before the
    // commit.
    for (auto seed : {seedDemoLists, seedDemoGoods, seedDemoPartners, seedDemoAdmin, seedDemoPostings})
        if (!seed(db, error)) return false;
    tx.commit();
    return true;
}

bool ensureDemo(const Store& store, const QString& script, const QString& password, DemoInfo* out, QString* error) {
    const QString dbName = QStringLiteral("Quorvel_demo");
    sqlite3* sys = nullptr;
    try {
        sys = store.open(QString::fromLatin1(Store::kSystemName));
        struct Closer {
            sqlite3* db;
            ~Closer() { sqlite3_close(db); }
        } closer{sys};
        {
            Stmt st(sys, QStringLiteral("SELECT C.IDX, A.IDX, A.DATABASENAME FROM DEIM_CORP C LEFT JOIN DEIM_SYSACT A ON A.CORPIDX = C.IDX "
                                        "WHERE C.CORPCODE = 'demo' ORDER BY A.IDX LIMIT 1"));
            // Reuse needs both an account-set row and its database; a company that lacks either
            // falls through and gets a new account set.
            if (st.step() && !st.isNull(1) && store.databaseExists(st.text(2))) {
                out->companyIdx = int(st.int64(0));
                out->accountIdx = int(st.int64(1));
                out->databaseName = st.text(2);
                out->created = false;
                return true;
            }
        }
        // The account-set database first: a failed script leaves no registered account set.
        if (!store.databaseExists(dbName)) {
            if (!store.createDatabase(dbName, error)) return false;
            if (!store.runScript(dbName, script, error)) return false;
        }
        Transaction tx(sys);
        int64_t corp = 0;
        {
            Stmt st(sys, QStringLiteral("SELECT IDX FROM DEIM_CORP WHERE CORPCODE = 'demo'"));
            if (st.step()) corp = st.int64(0);
        }
        if (corp == 0) {
            const QString hash = hashPassword(password);
            // Sets the error text and returns false in one expression.
            if (hash.isEmpty()) return *error = QStringLiteral("cannot hash the demo password"), false;
            Stmt ins(sys, QStringLiteral("INSERT INTO DEIM_CORP (CORPCODE, CORPNAME, PWDHASH, EDITION, BUILDATE) VALUES ('demo', ?1, ?2, 1, ?3)"));
            ins.bind(1, QStringLiteral("演示公司")).bind(2, hash).bind(3, nowText());
            ins.step();
            corp = sqlite3_last_insert_rowid(sys);
        }
        Stmt act(sys, QStringLiteral("INSERT INTO DEIM_SYSACT (CORPIDX, ACTNAME, DATABASENAME, YEARD, HASOPEN, OPENTIME, isFenCang, "
                                     "BillStyle, BUILDATE, isDOWNZROE) VALUES (?1, ?2, ?3, ?4, 1, ?6, 0, 0, ?5, 0)"));
        // Parameter 6 (OPENTIME) is bound on the next line to the demo opening day at midnight;
        // YEARD takes the current year.
        act.bind(1, corp).bind(2, QStringLiteral("演示帐套")).bind(3, dbName).bind(4, int64_t(QDate::currentDate().year())).bind(5, nowText());
        act.bind(6, demoOpeningDay().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
        act.step();
        const int64_t accountIdx = sqlite3_last_insert_rowid(sys);
        tx.commit();
        // Seeding starts only after the system transaction commits, and it uses its own connection
        // to the account-set database.
        if (!seedDemoBusiness(store, dbName, error)) return false;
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
