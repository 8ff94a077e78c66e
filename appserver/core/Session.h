#pragma once
// Sessions: the server issues the session id (128 random bits, as 32 hexadecimal digits) in its answer
// to a hello that names none; the client's other connection and its reconnects present that id. An id
// the server did not issue, or whose session is gone, is refused. The session carries the company, the
// account set and the user once their log-ins succeed. Handlers read the identity from here, never from
// their arguments.

#include <QHash>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace belq::server {

struct Identity {
    int companyIdx = 0;
    QString companyCode;
    int accountIdx = 0;
    QString databaseName;  // the account set's database; empty until an account set is chosen
    int userIdx = 0;       // 0 until a user logged in; 1 is the super user
    QString userName;
    bool sysUser = false;
    bool lookOtherBill = false;
    bool lookPrice = false;
    // The "all" flags: LOOKDanwei (partners), LOOKCangku (warehouses), LOOKGoods, LOOKZhanghu (money
    // accounts); a kind whose flag is off is narrowed to the user's grants.
    bool lookAll[4] = {false, false, false, false};
    quint64 generation = 0;  // the account set's generation when the session logged in to it

    bool hasCompany() const { return companyIdx > 0; }
    bool hasAccount() const { return accountIdx > 0 && !databaseName.isEmpty(); }
    bool hasUser() const { return userIdx > 0; }
    // The user's key among the places (WaitingRoom): the account set's database and the user; empty
    // without a user.
    QString userKey() const { return hasUser() ? databaseName.toUpper() + QLatin1Char(':') + QString::number(userIdx) : QString(); }
};

class Session {
public:
    explicit Session(QString id) : id_(std::move(id)) {}
    ~Session() {
        if (!pending_.isEmpty() && dropPending_) dropPending_(pending_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    const QString& id() const { return id_; }
    Identity identity() const {
        std::lock_guard<std::mutex> g(m_);
        return identity_;
    }
    void setIdentity(const Identity& i) {
        std::lock_guard<std::mutex> g(m_);
        identity_ = i;
    }

    // Account-set creation: the database made by this session and not registered yet. The script runs
    // on it; registering takes it; the session ending without that removes it through `drop`.
    QString pendingDatabase() const {
        std::lock_guard<std::mutex> g(m_);
        return pending_;
    }
    void setPendingDatabase(const QString& name, std::function<void(const QString&)> drop) {
        std::lock_guard<std::mutex> g(m_);
        pending_ = name;
        dropPending_ = std::move(drop);
    }
    bool hasPendingDatabase() const {
        std::lock_guard<std::mutex> g(m_);
        return !pending_.isEmpty();
    }
    QString takePendingDatabase() {
        std::lock_guard<std::mutex> g(m_);
        return std::exchange(pending_, QString());
    }

    // Account-set deletion: the account set whose administrator password this session confirmed last;
    // a deletion takes it (once).
    void setAdminConfirmed(int accountIdx) {
        std::lock_guard<std::mutex> g(m_);
        adminConfirmed_ = accountIdx;
    }
    int adminConfirmed() const {
        std::lock_guard<std::mutex> g(m_);
        return adminConfirmed_;
    }
    int takeAdminConfirmed() {
        std::lock_guard<std::mutex> g(m_);
        return std::exchange(adminConfirmed_, 0);
    }

    // Whether a restore of the account set ended this session's log-in to it (until it binds an account
    // set again): its calls that need the account set are answered wire::kLoginEndedByRestore.
    bool loginEndedByRestore() const { return endedByRestore_.load(); }
    void setLoginEndedByRestore(bool ended) { endedByRestore_ = ended; }
    // Ends the log-in to `database` that a restore replaced, keeping the company's log-in: only while the
    // session is still bound to that database at `generation` (a log-in made since stays). Answers
    // whether it ended one.
    bool endLoginReplaced(const QString& database, quint64 generation);

    // The scope dimensions the views of the session's last narrowed call applied (ScopeApplied bits,
    // store/ScopeViews.h); 0 after a call nothing narrowed. Read by the test hook TestLastScope.
    unsigned lastScopeApplied() const { return lastScopeApplied_.load(); }
    void setLastScopeApplied(unsigned bits) { lastScopeApplied_ = bits; }

    // Connections open on the session (its registry counts them).
    int connections() const { return connections_.load(); }

    // The last call on any of the session's connections (msecs since the epoch); the idle limit of a
    // connection counts from here, so that the heartbeat on one connection keeps the other open too.
    void touch();
    qint64 lastActivity() const { return lastActivity_.load(); }

private:
    friend class SessionRegistry;
    const QString id_;
    std::atomic<int> connections_{0};
    std::atomic<bool> endedByRestore_{false};
    std::atomic<qint64> lastActivity_{0};
    std::atomic<unsigned> lastScopeApplied_{0};
    mutable std::mutex m_;
    Identity identity_;
    QString pending_;
    std::function<void(const QString&)> dropPending_;
    int adminConfirmed_ = 0;
};

// Who uses an account set's database, and its restores. Every call of a session bound to an account set
// runs inside a pass of the set (AccountSetPass); a restore takes the set for itself (RestoreHold):
// calls that come meanwhile wait at the gate and the calls running end first, so no call of the set runs
// while its pages change. Once the database was replaced, the set's generation moves on and its sessions
// are logged out, before any call enters again; a restore that replaced nothing (a full disk, a failed
// copy) leaves every log-in as it was. A log-in to a set records the set's generation (bindSession); a
// call of a session whose generation is not the set's current one ends that log-in instead of running,
// so nothing a client was handed before a restore (a bill's key, a number) is acted on in the restored
// data.
class AccountSetGates {
public:
    // Counts a call of a session bound to `database` at `generation` in, after waiting while a restore
    // of the set runs. False, with nothing counted, when the generation is not the set's current one.
    bool enter(const QString& database, quint64 generation);
    void leave(const QString& database);
    // The set's current generation; false while a restore of the set runs.
    bool current(const QString& database, quint64* generation) const;
    // Takes the set for a restore: no call enters from now on; waits up to `waitMs` until no call runs
    // but the caller's `own` (the restore's own call). False, and the set is free again, when another
    // restore holds it or the calls running did not end in time.
    bool beginRestore(const QString& database, int own, int waitMs);
    // The restore held replaced the database: the generation moves on, so every log-in made before ends.
    void replaced(const QString& database);
    void endRestore(const QString& database);
    // The calls waiting at the set's gate.
    int waiting(const QString& database) const;

private:
    struct Gate {
        quint64 generation = 1;
        int running = 0;
        int waiting = 0;
        bool restoring = false;
    };
    mutable std::mutex m_;
    std::condition_variable changed_;
    QHash<QString, Gate> gates_;  // by upper-cased database name
};

// Sessions by id. A session lives while one of its connections does; a session whose company logged in
// and that has nothing pending also outlives its connections for a while, so that a client whose
// connections broke (or were closed while idle) reconnects into the same log-in with its issued id.
class SessionRegistry {
public:
    static constexpr int kGraceSeconds = 30 * 60;

    // A new session with a fresh id, attached to the calling connection.
    std::shared_ptr<Session> create();
    // The live (or retained) session of an id the server issued; nullptr for any other id.
    std::shared_ptr<Session> attach(const QString& id);
    // A connection ends: drops its reference, keeping the session for the grace period when it
    // carries a logged-in user.
    void release(std::shared_ptr<Session>& session);
    int count();
    // Whether a session with an open connection has the account-set database chosen.
    bool anyBoundTo(const QString& database) const;
    // Logs every session (live or retained) out of an account-set database, keeping its company log-in;
    // answers how many there were. A restore replaces the database under them.
    int unbindDatabase(const QString& database) const;

    // The account sets' gates; a restore (a command, which sees the server as const) takes one.
    mutable AccountSetGates gates;

private:
    void purgeLocked();

    mutable std::mutex m_;
    QHash<QString, std::weak_ptr<Session>> sessions_;
    struct Retained {
        std::shared_ptr<Session> session;
        qint64 until;  // msecs since the epoch
    };
    QHash<QString, Retained> retained_;
};

// One call of a session: the identity it runs under, and, when the session is bound to an account set,
// its pass of the set for the length of the call (waiting while a restore of the set runs). A session
// whose log-in a restore replaced runs the call logged out of the set (company only) with
// loginEndedByRestore set, so every call that needs the set answers wire::kLoginEndedByRestore.
class AccountSetPass {
public:
    AccountSetPass(SessionRegistry& sessions, Session& session);
    ~AccountSetPass();
    AccountSetPass(const AccountSetPass&) = delete;
    AccountSetPass& operator=(const AccountSetPass&) = delete;
    const Identity& identity() const { return who_; }

private:
    AccountSetGates& gates_;
    Identity who_;
    bool entered_ = false;
};

// A restore's hold of its account set (AccountSetGates::beginRestore), let go when it ends. replaced()
// says the database was replaced (AccountSetGates::replaced); a hold let go without it changes no log-in.
class RestoreHold {
public:
    RestoreHold(AccountSetGates& gates, const QString& database, int own, int waitMs)
        : gates_(gates), database_(database), held_(gates.beginRestore(database, own, waitMs)) {}
    ~RestoreHold() {
        if (held_) gates_.endRestore(database_);
    }
    RestoreHold(const RestoreHold&) = delete;
    RestoreHold& operator=(const RestoreHold&) = delete;
    bool held() const { return held_; }
    void replaced() const {
        if (held_) gates_.replaced(database_);
    }

private:
    AccountSetGates& gates_;
    const QString database_;
    const bool held_;
};

struct ServerContext;
class DbPool;

// Binds a session's identity from the stored company, account set and user (the test hook and the
// log-in commands), at the account set's current generation. False with a text when one of them does
// not exist, or while a restore of the account set runs; the session is then unchanged.
bool bindSession(const ServerContext& ctx, DbPool& pool, Session& session, int company, int accountSet, int user, QString* error);

}  // namespace belq::server
