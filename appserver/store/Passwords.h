#pragma once
// Secrets at rest. The company password and every user's password digest (the client's MD5Text of the
// typed password; the digest is what the client sends, so it is the credential) are stored as
// libsodium's salted Argon2id strings ("$argon2id$..."), never as they came. A user whose stored PWD is
// empty has no password: only the empty digest matches it, and the empty digest is stored as empty.
//
// Each hash costs about 64 MiB for a moment: at most kConcurrentHashes run at once. Further requests
// wait their turn (a queue, never a refusal), taken in turn across the addresses that asked
// (`TurnsByAddress`): one address that sends check after check (the company password is known to
// every clerk) waits behind itself, and a log-in from elsewhere has the next free turn but one.
// `address` is the client's address; the server's own hashes (the demo company, a rebuild) name none.
//
// Nothing here is ever answered to a client: neither the hash nor the digest leaves the server.

#include <QHash>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace belq::server {

constexpr int kConcurrentHashes = 2;

// Turns at a resource that `places` may use at once, handed out in turn across the addresses waiting:
// each address queues its own requests in the order they came, and a freed turn goes to the next
// address in the round (one that had to wait joins the round at its end), so that an address with
// many requests waiting holds one turn of the round, not all of them.
class TurnsByAddress {
public:
    explicit TurnsByAddress(int places) : free_(places) {}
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
    // Waits for a turn of `address`'s.
    [[nodiscard]] Turn take(const QString& address);

    int waiting() const;  // requests waiting for their turn
    int peak() const;     // the most turns held at once so far

private:
    void release();

    mutable std::mutex m_;
    std::condition_variable cv_;
    int free_;
    int held_ = 0;
    int peak_ = 0;
    int waiting_ = 0;
    std::deque<QString> round_;                         // addresses with requests waiting, in turn order
    QHash<QString, std::deque<std::uint64_t>> queued_;  // each address's requests, oldest first
    QSet<std::uint64_t> handed_;                        // requests handed a freed turn, not yet awake
    std::uint64_t nextTicket_ = 0;
};

// The stored form of a secret; empty when hashing failed.
QString hashSecret(const QString& secret, const QString& address);
// Whether `secret` matches the stored form `hash` (false for anything that is not a hash).
bool verifySecret(const QString& hash, const QString& secret, const QString& address);

// A user's password digest: empty stays empty (no password), anything else is hashed.
QString hashUserDigest(const QString& digest, const QString& address);
// Whether the digest the client sent matches the user's stored PWD.
bool verifyUserDigest(const QString& stored, const QString& digest, const QString& address);

// The largest number of hashes that ran at the same time since the process started.
int peakConcurrentHashes();

// Company passwords (the earlier names of the two routines).
inline QString hashPassword(const QString& password, const QString& address) { return hashSecret(password, address); }
inline bool verifyPassword(const QString& hash, const QString& password, const QString& address) { return verifySecret(hash, password, address); }

}  // namespace belq::server
