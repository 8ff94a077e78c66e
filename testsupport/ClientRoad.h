#pragma once
// The client's own road to a user's log-in on a live server, connection by connection and call by call,
// as the start-up goes it: the query object's connection, then the main object's, which presents the
// session the first one was issued (ConnectQueryServer, then ConnectAppServer); the company's key, its
// password, its key again and its edition; the start-up check; the company's account sets; the users and
// groups from the query object; the user's password digest; the user's rights from the query object.

#include "ServerSession.h"

#include <QString>

#include <exception>

namespace belq::test {

// Walks the road for `user` of the company `company`'s first account set on the client `c` (not
// connected yet), which stays logged in. Answers an empty text when the user got in, else the step where
// the road ended and why.
inline QString logInOn(Client& c, const QString& company, const QString& password, int user = 1, const QString& digest = QString()) {
    QString step = QStringLiteral("connecting the query object");
    try {
        c.query.open();
        step = QStringLiteral("connecting the main object");
        c.main.open();
        if (c.main.sessionId() != c.query.sessionId()) return QStringLiteral("the two connections hold different sessions");
        auto lookUp = [&](const Variant& data) {
            return call(c.main, "QDataByStr", {Variant(int32_t(0)), Variant(company), data, Variant("QSYSTGetPassByCode"), Variant(false)});
        };
        step = QStringLiteral("the company's key");
        VariantList r = lookUp(Variant("IDX"));
        const int corp = r[4].toBool() ? r[2].toInt() : 0;
        if (corp <= 0) return step + QStringLiteral(": none");
        step = QStringLiteral("the company password");
        r = lookUp(Variant(VariantList{Variant(password)}));
        if (!r[4].toBool() || r[2] != Variant(true)) return step + QStringLiteral(": refused");
        step = QStringLiteral("the company's edition");
        if (lookUp(Variant("IDX"))[2].toInt() != corp) return step + QStringLiteral(": the key changed");
        r = lookUp(Variant("Version"));
        const int edition = r[4].toBool() ? r[2].toInt() : 0;
        step = QStringLiteral("the start-up check");
        r = call(c.main, "QDataByInt",
                 {Variant(int32_t(0)), Variant(int32_t(edition)), Variant(QStringLiteral("111,%1").arg(edition)), Variant("QUSERGetAct"), Variant(false)});
        if (!r[4].toBool() || r[2].toInt() != 3) return step + QStringLiteral(": answered ") + r[2].toString();
        step = QStringLiteral("the account sets");
        r = call(c.main, "QDataByInt", {Variant(int32_t(0)), Variant(int32_t(edition)), Variant(int32_t(corp)), Variant("QUSERGetAct"), Variant(false)});
        const DataPacket* sets = r[2].packet();
        if (!r[4].toBool() || !sets || sets->rows.empty()) return step + QStringLiteral(": none");
        const int account = sets->rows.front()[0].toInt();
        const QString database = sets->rows.front()[size_t(sets->fieldIndex(QStringLiteral("DATABASENAME")))].toString();
        step = QStringLiteral("the users");
        r = call(c.query, "GetUserGroup", {Variant(database), Variant(), Variant(), Variant(false)});
        if (!r[3].toBool()) return step + QStringLiteral(": ") + r[1].toString();
        step = QStringLiteral("the user's password");
        r = call(c.main, "QDataByIntAndStr",
                 {Variant(int32_t(account)), Variant(int32_t(user)), Variant(digest), Variant(), Variant("QUSERCheckLogin"), Variant(false)});
        if (!r[5].toBool()) return step + QStringLiteral(": refused");
        step = QStringLiteral("the user's rights");
        r = call(c.query, "GetLimitPrice", {Variant(int32_t(account)), Variant(database), Variant(int32_t(user)), Variant(), Variant(), Variant(false)});
        if (!r[5].toBool()) return step + QStringLiteral(": ") + r[3].toString();
        return QString();
    } catch (const std::exception& e) {
        return step + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
}

// The same road on a client of its own, which goes afterwards.
inline QString logInAsTheClient(int port, const QString& company, const QString& password, int user = 1, const QString& digest = QString()) {
    Client c(port);
    return logInOn(c, company, password, user, digest);
}

// The road on the client `c` (its connections closed, its session new), which stays logged in.
inline QString logInAsTheClient(Client& c, const QString& company, const QString& password, int user = 1, const QString& digest = QString()) {
    return logInOn(c, company, password, user, digest);
}

}  // namespace belq::test
