#pragma once
// Client sessions on a live AppServer for tests: the two connections of one session, a session bound
// to the demo data through the hidden TestBindSession method (the server runs with --test-hooks), a
// call that answers the arguments as the server left them, and the client's default port.

#include "RemoteConnection.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace belq::test {

// Fixture rows for the save commands: one insert row per entry (fields named by the first entry),
// every value as given.
using FixtureFields = QList<std::pair<QString, Variant>>;
inline DeltaPacket insertRows(const std::vector<FixtureFields>& rows) {
    DeltaPacket d;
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
                if (i < 0) cells << QStringLiteral("<no %1>").arg(f);
                else if (r[size_t(i)].isNull()) cells << QStringLiteral("-");
                else if (r[size_t(i)].kind() == VariantKind::Double) cells << QString::number(r[size_t(i)].toDouble(), 'g', 12);
                else cells << r[size_t(i)].toString();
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

// Makes `port` the default port of connections made afterwards (BELQ_PORT).
inline void exportPort(int port) { qputenv("BELQ_PORT", QByteArray::number(port)); }

// The two connections of one client session: a new session the server issues to the first connection
// that opens, or the session of an id it issued earlier.
struct Client {
    explicit Client(int port, const QString& session = QString())
        : main(QString::fromLatin1(kMain), QString::fromLatin1(kMainGuid)),
          query(QString::fromLatin1(kQuery), QString::fromLatin1(kQueryGuid)) {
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

}  // namespace belq::test
