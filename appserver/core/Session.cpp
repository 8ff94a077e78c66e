/*
 * Keeps each session's identity, the registry of sessions, and the per-account-set gates that let
 * a restore shut out calls. A call's AccountSetPass enters its set's gate with the log-in's
 * generation. A restore marks the gate restoring, waits for the running calls to drop, bumps the
 * generation through replaced(), and ends. A pass with an older generation then ends that log-in
 * instead of entering. bindSession reads the company, account-set and user rows and takes the
 * set's generation before it reads anything of the set. SessionRegistry holds sessions weakly and
 * keeps a session with a company alive for a grace period after its last connection.
 */
#include "Session.h"

#include "core/ServerContext.h"
#include "store/Store.h"

#include <QDateTime>

#include <sodium.h>

namespace belq::server {

void Session::touch() { lastActivity_ = QDateTime::currentMSecsSinceEpoch(); }

bool Session::endLoginReplaced(const QString& database, quint64 generation) {
    std::lock_guard<std::mutex> g(m_);
    // The log-in is ended only when it is still the one bound to this set at this generation. A
    // later log-in, or one to another set, is left alone.
    if (!identity_.hasAccount() || identity_.generation != generation || identity_.databaseName.compare(database, Qt::CaseInsensitive) != 0) return false;
    Identity out;
    out.companyIdx = identity_.companyIdx;
    // Only the company is kept, so the session stays logged in to its company. endedByRestore_
    // lets failNotLoggedIn answer with the restore's message.
    out.companyCode = identity_.companyCode;
    identity_ = out;
    endedByRestore_ = true;
    return true;
}

bool AccountSetGates::enter(const QString& database, quint64 generation) {
    std::unique_lock<std::mutex> lock(m_);
    // operator[] creates a default gate on first use. Keys are upper-cased, so names that differ
    // only in case share one gate.
    Gate* gate = &gates_[database.toUpper()];
    if (gate->restoring) {
        ++gate->waiting;
        // waiting counts the callers blocked behind a restore; waiting() reports it.
        changed_.wait(lock, [&] { return !gates_[database.toUpper()].restoring; });
        gate = &gates_[database.toUpper()];  // the hash may have grown meanwhile
        --gate->waiting;
    }
    // A generation mismatch means the set was replaced since the log-in. running is not raised in
    // that case, so the caller must not call leave().
    if (gate->generation != generation) return false;
    ++gate->running;
    return true;
}

void AccountSetGates::leave(const QString& database) {
    std::lock_guard<std::mutex> g(m_);
    --gates_[database.toUpper()].running;
    changed_.notify_all();
}

bool AccountSetGates::current(const QString& database, quint64* generation) const {
    std::lock_guard<std::mutex> g(m_);
    // value() returns a default Gate for an unknown set without inserting it.
    const Gate gate = gates_.value(database.toUpper());
    *generation = gate.generation;
    return !gate.restoring;
}

bool AccountSetGates::beginRestore(const QString& database, int own, int waitMs) {
    const QString key = database.toUpper();
    std::unique_lock<std::mutex> lock(m_);
    // Only one restore per set runs at a time.
    if (gates_[key].restoring) return false;
    gates_[key].restoring = true;
    // own is the number of running calls that belong to the restore itself. With own = 1 and
    // running = 3, the restore waits for two other calls to leave. On timeout, the restoring flag
    // is cleared and the blocked callers are woken to go on.
    if (!changed_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return gates_[key].running <= own; })) {
        gates_[key].restoring = false;
        changed_.notify_all();
        return false;
    }
    return true;
}

void AccountSetGates::replaced(const QString& database) {
    std::lock_guard<std::mutex> g(m_);
    // Callers woken later compare against this new generation, so passes taken for the old file
    // fail.
    ++gates_[database.toUpper()].generation;
}

void AccountSetGates::endRestore(const QString& database) {
    std::lock_guard<std::mutex> g(m_);
    gates_[database.toUpper()].restoring = false;
    changed_.notify_all();
}

int AccountSetGates::waiting(const QString& database) const {
    std::lock_guard<std::mutex> g(m_);
    return gates_.value(database.toUpper()).waiting;
}

AccountSetPass::AccountSetPass(SessionRegistry& sessions, Session& session) : gates_(sessions.gates) {
    // After endLoginReplaced the identity has no account set, so the next turn returns without
    // entering. If another thread changed the identity meanwhile, the loop reads it again.
    for (;;) {
        who_ = session.identity();
        if (!who_.hasAccount()) return;
        if (gates_.enter(who_.databaseName, who_.generation)) {
            entered_ = true;
            return;
        }
        // A restore replaced the set since this log-in: it ends here, and the call runs without it.
        session.endLoginReplaced(who_.databaseName, who_.generation);
    }
}

AccountSetPass::~AccountSetPass() {
    if (entered_) gates_.leave(who_.databaseName);
}

std::shared_ptr<Session> SessionRegistry::attach(const QString& id) {
    std::lock_guard<std::mutex> g(m_);
    purgeLocked();
    // The weak entry locks only while some connection or the retained map still owns the session.
    if (auto s = sessions_.value(id).lock()) {
        ++s->connections_;
        s->touch();
        return s;
    }
    return nullptr;
}

std::shared_ptr<Session> SessionRegistry::create() {
    // sodium_init runs once, through the static's thread-safe initialisation. The 16 random bytes
    // give a 32-character hex id.
    static const bool sodiumReady = sodium_init() >= 0;
    Q_UNUSED(sodiumReady);
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    const QString id = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), sizeof raw).toHex());
    std::lock_guard<std::mutex> g(m_);
    purgeLocked();
    auto s = std::make_shared<Session>(id);
    ++s->connections_;
    s->touch();
    sessions_.insert(id, s);
    // Forget sessions whose connections are all gone.
    if (sessions_.size() > 64 && sessions_.size() % 64 == 0) {
        for (auto it = sessions_.begin(); it != sessions_.end();) it = it.value().expired() ? sessions_.erase(it) : std::next(it);
    }
    return s;
}

void SessionRegistry::release(std::shared_ptr<Session>& session) {
    if (!session) return;
    --session->connections_;
    // A session with a company and no pending database is kept for kGraceSeconds, so a reconnect
    // within that time can attach to it.
    if (session->identity().hasCompany() && !session->hasPendingDatabase()) {
        std::lock_guard<std::mutex> g(m_);
        retained_.insert(session->id(), {session, QDateTime::currentMSecsSinceEpoch() + qint64(kGraceSeconds) * 1000});
    }
    session.reset();
}

void SessionRegistry::purgeLocked() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Retained entries past their deadline are dropped; a session with no other owner then ends.
    for (auto it = retained_.begin(); it != retained_.end();) it = it.value().until < now ? retained_.erase(it) : std::next(it);
}

int SessionRegistry::count() {
    std::lock_guard<std::mutex> g(m_);
    int n = 0;
    for (const auto& w : std::as_const(sessions_)) n += w.expired() ? 0 : 1;
    return n;
}

int SessionRegistry::unbindDatabase(const QString& database) const {
    std::lock_guard<std::mutex> g(m_);
    int n = 0;
    auto unbind = [&](const std::shared_ptr<Session>& s) {
        if (!s) return;
        const Identity who = s->identity();
        // Both maps are walked. A session found in both is counted once, because the second
        // endLoginReplaced finds no account set.
        if (who.hasAccount() && s->endLoginReplaced(database, who.generation)) ++n;
    };
    for (const auto& w : std::as_const(sessions_)) unbind(w.lock());
    for (const auto& r : std::as_const(retained_)) unbind(r.session);
    return n;
}

bool SessionRegistry::anyBoundTo(const QString& database) const {
    std::lock_guard<std::mutex> g(m_);
    for (const auto& w : std::as_const(sessions_)) {
        const auto s = w.lock();
        // Sessions with no open connection are skipped, even while they are retained.
        if (!s || s->connections() == 0) continue;
        const Identity who = s->identity();
        if (who.hasAccount() && who.databaseName.compare(database, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool bindSession(const ServerContext& ctx, DbPool& pool, Session& session, int company, int accountSet, int user, QString* error) {
    try {
        Identity id;
        sqlite3* sys = pool.system();
        {
            Stmt st(sys, QStringLiteral("SELECT CORPCODE FROM DEIM_CORP WHERE IDX = ?1"));
            st.bind(1, int64_t(company));
            // The comma expression sets the error text and returns false.
            if (!st.step()) return *error = QStringLiteral("no such company"), false;
            id.companyIdx = company;
            id.companyCode = st.text(0);
        }
        if (accountSet > 0) {
            Stmt st(sys, QStringLiteral("SELECT DATABASENAME FROM DEIM_SYSACT WHERE IDX = ?1 AND CORPIDX = ?2"));
            st.bind(1, int64_t(accountSet)).bind(2, int64_t(company));
            if (!st.step()) return *error = QStringLiteral("no such account set of the company"), false;
            id.accountIdx = accountSet;
            id.databaseName = st.text(0);
            if (!Store::validName(id.databaseName)) return *error = QStringLiteral("bad database name"), false;
            // Taken before anything of the set is read: a restore after this point ends the log-in again.
            if (!ctx.sessions.gates.current(id.databaseName, &id.generation)) return *error = QStringLiteral("帐套正在恢复，请稍后再登录"), false;
        }
        if (user > 0) {
            // A user exists only within an account set, so a user index without one is refused.
            if (!id.hasAccount()) return *error = QStringLiteral("a user needs an account set"), false;
            sqlite3* db = pool.get(id.databaseName);
            Stmt st(db, QStringLiteral("SELECT USRNAM, SYS, LOOKOTHERBILL, LOOKPRICE FROM STM_USR WHERE IDX = ?1"));
            st.bind(1, int64_t(user));
            if (!st.step()) return *error = QStringLiteral("no such user"), false;
            id.userIdx = user;
            id.userName = st.text(0).trimmed();
            id.sysUser = st.int64(1) != 0;
            id.lookOtherBill = st.int64(2) != 0;
            id.lookPrice = st.int64(3) != 0;
            // The user's sessions together hold a bounded share of the places.
            if (!ctx.room.logIn(session.id(), id.userKey(), error)) return false;
        }
        session.setIdentity(id);
        // The restore flag is cleared only when a log-in binds an account set.
        if (id.hasAccount()) session.setLoginEndedByRestore(false);
        return true;
    } catch (const DbError& e) {
        *error = e.text();
        return false;
    }
}

}  // namespace belq::server
