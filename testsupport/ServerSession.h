#pragma once
// Client sessions on a live AppServer for tests: the two connections of one session, a session bound
// to the demo data through the hidden TestBindSession method (the server runs with --test-hooks), a
// call that answers the arguments as the server left them, and the client's default port.

#include "RemoteConnection.h"
#include "TestThread.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

namespace belq::test {

// Fixture rows for the save commands: one insert row per entry (fields named by the first entry),
// every value as given; no entries, an empty packet.
using FixtureFields = QList<std::pair<QString, Variant>>;
inline DeltaPacket insertRows(const std::vector<FixtureFields>& rows) {
    DeltaPacket d;
    if (rows.empty()) return d;
    for (const auto& f : rows.front()) d.fields.push_back(FieldDef{f.first, FieldType::String, 0, false});
    for (const FixtureFields& r : rows) {
        DeltaRow row;
        row.kind = ChangeKind::Insert;
        for (const auto& f : r) row.current.push_back(f.second);
        d.rows.push_back(std::move(row));
    }
    return d;
}

// The rows of a report command's answer and the readers the report tests compare them with.
struct ReportAnswer {
    bool ok = false;
    QString error;
    DataPacket rows;
    int col(const char* field) const { return rows.fieldIndex(QString::fromLatin1(field)); }
    double sum(const char* field) const {
        const int i = col(field);
        double s = 0;
        for (const VariantList& r : rows.rows) s += i < 0 ? 0.0 : r[size_t(i)].toDouble();
        return s;
    }
    // The field's value of every row as text ("<no field>" when the answer lacks it).
    QStringList texts(const char* field) const {
        const int i = col(field);
        QStringList out;
        for (const VariantList& r : rows.rows) out << (i < 0 ? QStringLiteral("<no field>") : r[size_t(i)].toString());
        return out;
    }
    // Each row as "a|b|c" of the named fields (numbers in their shortest form, null as "-").
    QStringList lines(const QStringList& fields) const {
        QStringList out;
        for (const VariantList& r : rows.rows) {
            QStringList cells;
            for (const QString& f : fields) {
                const int i = rows.fieldIndex(f);
                if (i < 0)
                    cells << QStringLiteral("<no %1>").arg(f);
                else if (r[size_t(i)].isNull())
                    cells << QStringLiteral("-");
                else if (r[size_t(i)].kind() == VariantKind::Double)
                    cells << QString::number(r[size_t(i)].toDouble(), 'g', 12);
                else
                    cells << r[size_t(i)].toString();
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

inline const char* kMain = "ServerBelq.ServerRDataModule";
inline const char* kMainGuid = "{E4DB460D-1D71-48F7-9498-B2B84F404F6D}";
inline const char* kQuery = "QueryMethod.QueryMethodServer";
inline const char* kQueryGuid = "{3DDEDFD0-7612-47AA-88D7-521FC542431F}";

// Binds the session of `main` to a company, its account set and a user (the demo company 1, its
// account set 1 and the super user 1 by default). Throws RemoteException when the server refuses.
inline void bindSession(RemoteConnection& main, int company = 1, int account = 1, int user = 1) {
    VariantList a{Variant(int32_t(company)), Variant(int32_t(account)), Variant(int32_t(user))};
    main.call(QStringLiteral("TestBindSession"), a);
}

// Calls `method` on `c` and answers the arguments as the server left them.
inline VariantList call(RemoteConnection& c, const char* method, VariantList args) {
    c.call(QString::fromLatin1(method), args);
    return args;
}

// What a step on a live server raised, as text; empty when it ran through. An exception that leaves a
// test function ends the whole test program (the functions after it never run): a step that may throw
// (a connection the server turns away, one it drops, a call it refuses) runs through this, and the test
// verifies the answer (QVERIFY2(why.isEmpty(), ...)). A thread's body runs in a TestThread.
template <typename Step>
QString failureOf(Step&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The text of the exception a call answers; empty when it answers normally.
template <typename Call>
QString refusalOf(Call&& call) {
    try {
        call();
    } catch (const RemoteException& e) {
        return e.text();
    }
    return {};
}

// The main object's read by SQL text: GetDataBySqlStr(table, select list, text 3, text 4, account set,
// value). Answers the arguments as the server left them: the rows (or the refusal) at 6, success at 8.
inline VariantList getDataBySqlStr(RemoteConnection& main, const QString& table, const QString& select, const QString& text3, const QString& text4, int account,
                                   int value) {
    return call(main, "GetDataBySqlStr",
                {Variant(table), Variant(select), Variant(text3), Variant(text4), Variant(int32_t(account)), Variant(int32_t(value)), Variant(), Variant(),
                 Variant(false)});
}

// Saves a new goods bill of `type` (header and lines as inserts) through "UTwoDeltaDataAndOutInt".
// Answers the arguments as the server left them: the bill's IDX at 6, success at 7, the refusal at 8.
inline VariantList saveGoodsBill(RemoteConnection& main, int type, const QDate& day, const FixtureFields& header, const std::vector<FixtureFields>& lines,
                                 const char* user = "x") {
    return call(main, "UTwoDeltaDataAndOutInt",
                {Variant(int32_t(1)), Variant(int32_t(0)), Variant(day), Variant(user), Variant(insertRows({header})), Variant(insertRows(lines)),
                 Variant(int32_t(-1)), Variant(false), Variant(int32_t(type)), Variant("USTOGUpdateProductInSto")});
}

// Saves a money bill with the save command `command` (no lines: none sent). `extra` is what the
// command takes beside the lines (the settled bills of a receipt or payment), `idx` -1 for a new bill.
// Answers as saveGoodsBill.
inline VariantList saveMoneyBill(RemoteConnection& main, const char* command, const QDate& day, const FixtureFields& header,
                                 const std::vector<FixtureFields>& lines, const Variant& extra = Variant(), const char* user = "x", int idx = -1) {
    return call(main, "UTwoDeltaDataAndOutInt",
                {Variant(int32_t(1)), Variant(int32_t(-1)), Variant(day), Variant(user), Variant(insertRows({header})),
                 lines.empty() ? Variant() : Variant(insertRows(lines)), Variant(int32_t(idx)), Variant(false), extra, Variant(command)});
}

// Audits, reverses or otherwise posts bill `idx` with `command`, sent through `method` ("UDeltaDataAudit"
// for the goods bills that audit that way, "UDeltaData" otherwise). Answers the arguments as the server
// left them: success at 3, the refusal at 4.
// `packet` is the delta a "UDeltaData" command takes (none for most).
inline VariantList postBill(RemoteConnection& main, const char* method, const char* command, int idx, const char* user = "x", const char* account = "1|1",
                            const Variant& packet = Variant()) {
    if (qstrcmp(method, "UDeltaDataAudit") == 0)
        return call(main, "UDeltaDataAudit",
                    {Variant(int32_t(idx)), Variant(user), Variant(account), Variant(false), Variant(), Variant(""), Variant(command)});
    return call(main, "UDeltaData", {Variant(int32_t(idx)), Variant(user), Variant(account), Variant(false), packet, Variant(command)});
}

// Makes `port` the default port of connections made afterwards (BELQ_PORT).
inline void exportPort(int port) { qputenv("BELQ_PORT", QByteArray::number(port)); }

// The two connections of one client session: a new session the server issues to the first connection
// that opens, or the session of an id it issued earlier.
struct Client {
    explicit Client(int port, const QString& session = QString())
        : main(QString::fromLatin1(kMain), QString::fromLatin1(kMainGuid)), query(QString::fromLatin1(kQuery), QString::fromLatin1(kQueryGuid)) {
        main.setPort(port);
        query.setPort(port);
        main.useSession(session);
        query.shareSessionWith(main);
        main.setTimeoutMs(60000);
        query.setTimeoutMs(60000);
    }
    // Binds the session to the demo company 1, its account set 1 and the given user.
    void bind(int user = 1) { bindSession(main, 1, 1, user); }
    RemoteConnection main;
    RemoteConnection query;
};

// Posts every bill of `bills` at once, each from a session of its own bound as the super user:
// `post(client, idx)` answers whether the server took the bill. Answers how many it took, how many it
// refused, and what failed on the way (a session not bound, a call that raised), bill by bill.
struct PostedAtOnce {
    int ok = 0;
    int refused = 0;
    QStringList failed;
};
template <typename Post>
PostedAtOnce postAtOnce(int port, const std::vector<int>& bills, Post post) {
    std::vector<int> took(bills.size(), -1);
    std::vector<QString> why(bills.size());
    std::vector<TestThread> threads;
    for (size_t i = 0; i < bills.size(); ++i)
        threads.emplace_back([&, i] {
            Client c(port);
            c.bind();
            took[i] = post(c, bills[i]) ? 1 : 0;
        });
    for (size_t i = 0; i < bills.size(); ++i) why[i] = threads[i].join();
    PostedAtOnce out;
    for (size_t i = 0; i < bills.size(); ++i) {
        if (!why[i].isEmpty())
            out.failed << QStringLiteral("bill %1: %2").arg(bills[i]).arg(why[i]);
        else
            ++(took[i] ? out.ok : out.refused);
    }
    return out;
}

// A session on the server of the client's default port (BELQ_PORT), bound to the demo data as the
// super user: for checks and fixtures beside a client under test.
struct DemoSession : Client {
    DemoSession() : Client(qEnvironmentVariableIntValue("BELQ_PORT")) { bind(); }
};

// The demo company's account set.
inline const QString kDemoDatabase = QStringLiteral("Quorvel_demo");

// Test fixtures: a T-SQL batch the server runs itself on the session's account set (the hidden
// TestExecSQL method), for tables free SQL may not write. Answers whether it ran; the server's
// reason goes to the test log.
inline bool execFixture(Client& c, const QString& sql) {
    try {
        call(c.main, "TestExecSQL", {Variant(sql)});
        return true;
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
        return false;
    }
}

// The rows of a free query on account set `database`; none when the server refuses it (its reason
// goes to the test log).
inline DataPacket queryRows(Client& c, const QString& sql, const QString& database = kDemoDatabase) {
    const VariantList r = call(c.query, "QuerySQL", {Variant(database), Variant(sql), Variant(), Variant(false)});
    if (!r[3].toBool() || !r[2].packet()) {
        qWarning("%s", qPrintable(r[2].toString()));
        return {};
    }
    return *r[2].packet();
}

// The first column of the first row of a free query; null without a row.
inline Variant queryScalar(Client& c, const QString& sql, const QString& database = kDemoDatabase) {
    const DataPacket p = queryRows(c, sql, database);
    return p.rows.empty() ? Variant() : p.rows[0][0];
}

// The answer to a statement of the client's own (QuerySQL for a query, ExecSQL otherwise) on account
// set `database`: whether it ran, the server's refusal, and the rows of a query.
struct FreeSqlAnswer {
    bool ok = false;
    QString error;
    DataPacket rows;
    // The first column of the first row; null without one.
    Variant first() const { return rows.rows.empty() || rows.rows[0].empty() ? Variant() : rows.rows[0][0]; }
    // The same as text: "!" when refused, "<none>" without a row, "-" for null.
    QString firstText() const {
        if (!ok) return QStringLiteral("!");
        if (rows.rows.empty() || rows.rows[0].empty()) return QStringLiteral("<none>");
        return rows.rows[0][0].isNull() ? QStringLiteral("-") : rows.rows[0][0].toString();
    }
};
inline FreeSqlAnswer freeSqlAnswer(Client& c, bool query, const QString& sql, const QString& database = kDemoDatabase) {
    const VariantList r = call(c.query, query ? "QuerySQL" : "ExecSQL", {Variant(database), Variant(sql), Variant(), Variant(false)});
    FreeSqlAnswer a;
    a.ok = r[3].toBool();
    if (a.ok && r[2].packet())
        a.rows = *r[2].packet();
    else
        a.error = r[2].toString();
    return a;
}

// Test fixtures: a user of the session's account set with an empty password, not stopped, and the
// flags given (system user, sees prices, sees other users' bills). Answers its IDX; 0 when the server
// refused it (the reason goes to the test log).
inline int addUser(Client& c, const char* code, const QString& name, bool sys = false, bool lookPrice = false, bool lookOtherBills = false) {
    if (!execFixture(c, QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL) values ('%1', '%2', '', %3, 0, %4, %5)")
                            .arg(QLatin1String(code), name)
                            .arg(int(sys))
                            .arg(int(lookPrice))
                            .arg(int(lookOtherBills))))
        return 0;
    return queryScalar(c, QStringLiteral("select IDX from STM_USR where USRCOD = '%1'").arg(QLatin1String(code))).toInt();
}

// A change packet of one row for the save commands: the fields of `original` and `current` (typed
// by their values: text wide, flags boolean, the rest integer); an insert carries only `current`, a
// delete only `original`, a modification `original` with the fields of `current` changed.
using ChangeFields = QList<QPair<QString, Variant>>;
inline DeltaPacket oneRowDelta(ChangeKind kind, const ChangeFields& original, const ChangeFields& current = {}) {
    DeltaPacket d;
    for (const ChangeFields* row : {&original, &current})
        for (const auto& f : *row)
            if (d.fieldIndex(f.first) < 0)
                d.fields.push_back(FieldDef{f.first,
                                            f.second.kind() == VariantKind::Text   ? FieldType::WideString
                                            : f.second.kind() == VariantKind::Bool ? FieldType::Boolean
                                                                                   : FieldType::Integer,
                                            0});
    const size_t n = size_t(d.fields.size());
    DeltaRow r;
    r.kind = kind;
    auto fill = [&](const ChangeFields& row, VariantList& out) {
        out.assign(n, Variant());
        for (const auto& f : row) out[size_t(d.fieldIndex(f.first))] = f.second;
    };
    if (kind != ChangeKind::Insert) fill(original, r.original);
    if (kind != ChangeKind::Delete) {
        if (kind == ChangeKind::Modify)
            r.current = r.original;
        else
            r.current.assign(n, Variant());
        r.changed.assign(n, false);
        for (const auto& f : current) {
            r.current[size_t(d.fieldIndex(f.first))] = f.second;
            r.changed[size_t(d.fieldIndex(f.first))] = true;
        }
    }
    d.rows.push_back(r);
    return d;
}

// The change of a stored row as a client that loaded it sends it: every column of the row, its stored
// values the original ones, the fields of `current` changed (none: a delete). Empty when the row is
// not there.
inline DeltaPacket storedRowChange(Client& c, const QString& table, const QString& key, int64_t k, const ChangeFields& current,
                                   ChangeKind kind = ChangeKind::Modify, const QString& database = kDemoDatabase) {
    const DataPacket p = queryRows(c, QStringLiteral("select * from %1 where %2 = %3").arg(table, key).arg(k), database);
    DeltaPacket d;
    if (p.rows.empty()) return d;
    d.fields = p.fields;
    DeltaRow r;
    r.kind = kind;
    r.original = p.rows.front();
    if (kind == ChangeKind::Modify) {
        r.current = r.original;
        r.changed.assign(r.original.size(), false);
        for (const auto& [name, value] : current) {
            const int i = d.fieldIndex(name);
            if (i < 0) continue;
            r.current[size_t(i)] = value;
            r.changed[size_t(i)] = true;
        }
    }
    d.rows.push_back(std::move(r));
    return d;
}

// Through a DemoSession of their own: the first column of the first row of a free query on the demo
// data as text ("<none>" without a row), and a fixture batch run by the server (see execFixture).
// A session that cannot be had answers "<failed: why>", and no fixture.
inline QString demoScalarText(const QString& sql) {
    QString text;
    const QString why = failureOf([&] {
        DemoSession c;
        const DataPacket p = queryRows(c, sql);
        text = p.rows.empty() ? QStringLiteral("<none>") : p.rows[0][0].toString();
    });
    return why.isEmpty() ? text : QStringLiteral("<failed: %1>").arg(why);
}
inline bool demoFixture(const QString& sql) {
    bool ran = false;
    const QString why = failureOf([&] {
        DemoSession c;
        ran = execFixture(c, sql);
    });
    if (!why.isEmpty()) qWarning("%s", qPrintable(why));
    return ran;
}

}  // namespace belq::test
