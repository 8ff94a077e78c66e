#pragma once
// Direct reads and writes of a live test server's databases (the demo account set and the system
// database), for checks and fixtures beside the server (WAL lets both work at once). Header-only:
// for tests that link the server's core.

#include "store/Store.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>

namespace belq::test {

struct DemoFiles {
    explicit DemoFiles(const QString& dir, const QString& database = QStringLiteral("Quorvel_demo"))
        : store(dir), db(store.open(database)), sys(store.open(QString::fromLatin1(server::Store::kSystemName))) {}
    ~DemoFiles() {
        sqlite3_close(db);
        sqlite3_close(sys);
    }
    DemoFiles(const DemoFiles&) = delete;
    DemoFiles& operator=(const DemoFiles&) = delete;

    server::Store store;
    sqlite3* db;
    sqlite3* sys;

    // The first column of the first row as a number (-99999 without a row).
    double num(const QString& sql, sqlite3* on = nullptr) {
        server::Stmt st(on ? on : db, sql);
        return st.step() ? sqlite3_column_double(st.get(), 0) : -99999;
    }
    QString text(const QString& sql) {
        server::Stmt st(db, sql);
        return st.step() ? st.text(0) : QString();
    }
    void exec(const QString& sql, sqlite3* on = nullptr) { server::exec(on ? on : db, sql); }
    int64_t insert(const QString& sql) {
        exec(sql);
        return sqlite3_last_insert_rowid(db);
    }
    // A digest of every row of the tables: equal digests, equal figures of every report over them.
    QByteArray digest(const QStringList& tables) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const QString& t : tables) {
            server::Stmt st(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(t));
            while (st.step())
                for (int i = 0; i < sqlite3_column_count(st.get()); ++i) h.addData(st.text(i).toUtf8() + '|');
        }
        return h.result();
    }
};

}  // namespace belq::test
