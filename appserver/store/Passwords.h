#pragma once
// Secrets at rest. The company password and every user's password digest (the client's MD5Text of the
// typed password; the digest is what the client sends, so it is the credential) are stored as
// libsodium's salted Argon2id strings ("$argon2id$..."), never as they came. A user whose stored PWD is
// empty has no password: only the empty digest matches it, and the empty digest is stored as empty.
//
// Each hash costs about 64 MiB for a moment: at most kConcurrentHashes run at once. Further requests
// wait their turn, taken in turn across the addresses that asked (`TurnsByAddress`): one address that
// sends check after check (the company password is known to every clerk) waits behind itself, and a
// log-in from elsewhere has the next free turn but one. One address has at most kQueuedPerAddress
// requests waiting; a further one is answered at once (HashNotRun::Busy), and a request whose
// connection has gone (HashCaller) leaves the queue (HashNotRun::Gone). `address` is the client's
// address; the server's own hashes (the demo company, a rebuild) name none and are never refused.
//
// A check that could not run is neither a match nor a mismatch: verifySecret throws HashNotRun, which
// the throttle does not count (core/Throttle.h) and the network side answers to the client as its text.
// That includes a hash whose memory the system refused: the computation (crypto_pwhash) fails only
// then, and its result is compared with the stored one apart from it, so that a lack of memory is
// never taken for a wrong password.
//
// A hash waits for its turn and takes a moment: it never runs while the calling thread holds a database's
// writer (store/WriteQueue.h, refuseUnderWriter), where every other write of the database would wait for
// it. A command hashes in its `prepare` step, before its transaction (core/Command.h).
//
// Nothing here is ever answered to a client: neither the hash nor the digest leaves the server.

#include <QHash>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace belq::server {

constexpr int kConcurrentHashes = 2;
constexpr int kQueuedPerAddress = 8;

// A password hash that did not run: the user's text in what(), the reason for the log in reason().
class HashNotRun : public std::runtime_error {
public:
    enum class Why { NoMemory, Busy, Gone };
    explicit HashNotRun(Why why);
    Why why() const { return why_; }
    QString text() const { return QString::fromUtf8(what()); }
    const char* reason() const;

private:
    Why why_;
};

// On the thread that serves a connection, for the life of the object: how a hash request made for it
// learns that the connection has gone (while it waits for its turn).
class HashCaller {
public:
    explicit HashCaller(std::function<bool()> gone);
    ~HashCaller();
    HashCaller(const HashCaller&) = delete;
    HashCaller& operator=(const HashCaller&) = delete;
    // Whether the current thread's connection has gone (false when none is set).
    static bool gone();

private:
    std::function<bool()> previous_;
};

// Turns at a resource that `places` may use at once, handed out in turn across the addresses waiting:
// each address queues its own requests in the order they came, and a freed turn goes to the next
// address in the round (one that had to wait joins the round at its end), so that an address with
// many requests waiting holds one turn of the round, not all of them.
class TurnsByAddress {
public:
    // `maxQueued`: requests one named address may have waiting (0: any number).
    explicit TurnsByAddress(int places, int maxQueued = 0) : free_(places), maxQueued_(maxQueued) {}
    TurnsByAddress(const TurnsByAddress&) = delete;
    TurnsByAddress& operator=(const TurnsByAddress&) = delete;

    // A turn, held for the life of the object.
    class Turn {
    public:
        explicit Turn(TurnsByAddress& turns) : turns_(&turns) {}
        Turn(Turn&& o) noexcept : turns_(o.turns_) { o.turns_ = nullptr; }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (turns_) turns_->release();
        }

    private:
        TurnsByAddress* turns_;
    };
    // Waits for a turn of `address`'s. Throws HashNotRun::Busy when the address already has its most
    // requests waiting, HashNotRun::Gone when `gone` (asked while it waits) says its caller has gone.
    [[nodiscard]] Turn take(const QString& address, const std::function<bool()>& gone = {});

    int waiting() const;  // requests waiting for their turn
    int peak() const;     // the most turns held at once so far

private:
    void release();
    void handOnLocked();

    mutable std::mutex m_;
    std::condition_variable cv_;
    int free_;
    const int maxQueued_;
    int held_ = 0;
    int peak_ = 0;
    int waiting_ = 0;
    std::deque<QString> round_;                         // addresses with requests waiting, in turn order
    QHash<QString, std::deque<std::uint64_t>> queued_;  // each address's requests, oldest first
    QSet<std::uint64_t> handed_;                        // requests handed a freed turn, not yet awake
    std::uint64_t nextTicket_ = 0;
};

// The stored form of a secret; empty when hashing failed (throws HashNotRun when it waited in vain).
QString hashSecret(const QString& secret, const QString& address);
// Whether `secret` matches the stored form `hash` (false for anything that is not a hash). Throws
// HashNotRun when the check could not run.
bool verifySecret(const QString& hash, const QString& secret, const QString& address);

// A user's password digest: empty stays empty (no password), anything else is hashed.
QString hashUserDigest(const QString& digest, const QString& address);
// Whether the digest the client sent matches the user's stored PWD (throws as verifySecret).
bool verifyUserDigest(const QString& stored, const QString& digest, const QString& address);

// The largest number of hashes that ran at the same time since the process started.
int peakConcurrentHashes();

// Company passwords (the earlier names of the two routines).
inline QString hashPassword(const QString& password, const QString& address) { return hashSecret(password, address); }
inline bool verifyPassword(const QString& hash, const QString& password, const QString& address) { return verifySecret(hash, password, address); }

}  // namespace belq::server
