/*
 * Hashes and checks secrets with libsodium's Argon2 password hashing. Every computation runs under
 * one turn of a single process-wide TurnsByAddress, so at most kConcurrentHashes run at once. The
 * thread that serves a connection sets a HashCaller, and take() polls HashCaller::gone while a
 * request waits. verifySecret takes the stored string apart itself, recomputes the hash with
 * crypto_pwhash and compares the two bytes apart, so a failed computation throws HashNotRun rather
 * than reading as a mismatch. Both the hash and the check call refuseUnderWriter before they wait
 * for a turn.
 */
#include "Passwords.h"
#include "WriteQueue.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace belq::server {

namespace {

// The user's text for what(); Gone breaks out to the text after the switch, which is also what any
// other value gets.
const char* notRunText(HashNotRun::Why why) {
    switch (why) {
        case HashNotRun::Why::NoMemory:
            return "服务器内存不足，暂时无法验证密码，请稍后再试！";
        case HashNotRun::Why::Busy:
            return "服务器忙：本机等待验证的密码过多，请稍后再试！";
        case HashNotRun::Why::Gone:
            break;
    }
    return "连接已断开";
}

// Set only by HashCaller; when it is empty, HashCaller::gone() answers false.
thread_local std::function<bool()> tCallerGone;

}  // namespace

HashNotRun::HashNotRun(Why why) : std::runtime_error(notRunText(why)), why_(why) {}

const char* HashNotRun::reason() const {
    switch (why_) {
        case Why::NoMemory:
            return "the system refused the memory of the password hash";
        case Why::Busy:
            return "the address has its most password checks waiting";
        case Why::Gone:
            break;
    }
    return "its connection has gone";
}

// Swaps in this thread's test and keeps the one before, which the destructor puts back, so nested
// HashCallers on one thread unwind in order.
HashCaller::HashCaller(std::function<bool()> gone) : previous_(std::exchange(tCallerGone, std::move(gone))) {}

HashCaller::~HashCaller() { tCallerGone = std::move(previous_); }

bool HashCaller::gone() { return tCallerGone && tCallerGone(); }

TurnsByAddress::Turn TurnsByAddress::take(const QString& address, const std::function<bool()>& gone) {
    std::unique_lock<std::mutex> g(m_);
    // A free place is taken at once only when nobody waits in the round, so a newcomer never
    // overtakes a queued request.
    if (free_ > 0 && round_.empty()) {
        --free_;
    } else {
        auto& mine = queued_[address];
        // Only a named address is capped: with maxQueued_ 8, its ninth waiting request throws
        // Busy. The lookup above inserted an empty queue, which is removed again so that no empty
        // entry stays.
        if (maxQueued_ > 0 && !address.isEmpty() && int(mine.size()) >= maxQueued_) {
            if (mine.empty()) queued_.remove(address);
            throw HashNotRun(HashNotRun::Why::Busy);
        }
        // Tickets are unique per request; a turn is handed to a ticket, not to an address.
        const std::uint64_t ticket = ++nextTicket_;
        if (mine.empty()) round_.push_back(address);
        mine.push_back(ticket);
        ++waiting_;
        // A caller that has gone is looked for every quarter of a second; its request leaves the queue
        // (a turn handed to it meanwhile goes on to the next).
        while (!cv_.wait_for(g, std::chrono::milliseconds(250), [&] { return handed_.contains(ticket); })) {
            // Reached only when a wait times out without this ticket handed, so it is still queued
            // and must be unlinked from its address, and the address from the round when nothing
            // of it is left.
            if (!gone || !gone()) continue;
            auto it = queued_.find(address);
            it->erase(std::find(it->begin(), it->end(), ticket));
            if (it->empty()) {
                queued_.erase(it);
                round_.erase(std::remove(round_.begin(), round_.end(), address), round_.end());
            }
            --waiting_;
            throw HashNotRun(HashNotRun::Why::Gone);
        }
        // The turn came straight from handOnLocked without going through free_. A caller that has
        // gone meanwhile passes it on at once rather than holding it.
        handed_.remove(ticket);
        --waiting_;
        if (gone && gone()) {
            handOnLocked();
            throw HashNotRun(HashNotRun::Why::Gone);
        }
    }
    // held_ counts the turns held; peak_ keeps its high-water mark for peakConcurrentHashes.
    peak_ = std::max(peak_, ++held_);
    return Turn(*this);
}

// Called by Turn's destructor.
void TurnsByAddress::release() {
    std::lock_guard<std::mutex> g(m_);
    --held_;
    handOnLocked();
}

// The caller holds m_. With round A, B and two requests of A's waiting, A's oldest request gets
// the turn and the round becomes B, A.
void TurnsByAddress::handOnLocked() {
    if (round_.empty()) {
        ++free_;
        return;
    }
    // The turn goes to the oldest request of the next address in the round; an address with more
    // waiting goes to the round's end.
    const QString address = round_.front();
    round_.pop_front();
    auto it = queued_.find(address);
    handed_.insert(it->front());
    it->pop_front();
    if (it->empty())
        queued_.erase(it);
    else
        round_.push_back(address);
    // Every waiter wakes and checks its own ticket.
    cv_.notify_all();
}

int TurnsByAddress::waiting() const {
    std::lock_guard<std::mutex> g(m_);
    return waiting_;
}

int TurnsByAddress::peak() const {
    std::lock_guard<std::mutex> g(m_);
    return peak_;
}

namespace {

// One instance for all threads, built on first use.
TurnsByAddress& hashTurns() {
    static TurnsByAddress turns(kConcurrentHashes, kQueuedPerAddress);
    return turns;
}

// When sodium_init fails, hashSecret returns empty and verifySecret false.
bool ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// A stored hash taken apart: "$argon2id$v=19$m=<KiB>,t=<passes>,p=1$<salt>$<hash>" (or argon2i), the
// salt and the hash in unpadded base64, as crypto_pwhash_str writes them.
struct StoredHash {
    int alg = 0;
    unsigned long long ops = 0;
    size_t mem = 0;
    QByteArray salt, hash;
};

// "m=65536,t=2" gives mem 64 MiB and ops 2. kib is bounded before it is multiplied, and every
// limit is libsodium's own, so crypto_pwhash is never handed parameters it would refuse.
bool takeApart(const QByteArray& text, StoredHash* out) {
    const QList<QByteArray> parts = text.split('$');
    if (parts.size() != 6 || !parts[0].isEmpty()) return false;
    unsigned long long fewestPasses = 0;
    if (parts[1] == "argon2id") {
        out->alg = crypto_pwhash_ALG_ARGON2ID13;
        fewestPasses = crypto_pwhash_argon2id_OPSLIMIT_MIN;
    } else if (parts[1] == "argon2i") {
        out->alg = crypto_pwhash_ALG_ARGON2I13;
        fewestPasses = crypto_pwhash_argon2i_OPSLIMIT_MIN;
    } else {
        return false;
    }
    if (parts[2] != "v=19") return false;
    const QList<QByteArray> params = parts[3].split(',');
    if (params.size() != 3 || !params[0].startsWith("m=") || !params[1].startsWith("t=") || params[2] != "p=1") return false;
    bool mOk = false, tOk = false;
    const qulonglong kib = params[0].mid(2).toULongLong(&mOk);
    const qulonglong passes = params[1].mid(2).toULongLong(&tOk);
    if (!mOk || !tOk || kib == 0 || kib > crypto_pwhash_MEMLIMIT_MAX / 1024 || passes < fewestPasses || passes > crypto_pwhash_OPSLIMIT_MAX) return false;
    out->mem = size_t(kib) * 1024;
    out->ops = passes;
    if (out->mem < crypto_pwhash_MEMLIMIT_MIN) return false;
    auto decode = [](const QByteArray& b64, size_t maxLen, QByteArray* bin) {
        bin->resize(qsizetype(maxLen));
        size_t len = 0;
        if (sodium_base642bin(reinterpret_cast<unsigned char*>(bin->data()), maxLen, b64.constData(), size_t(b64.size()), nullptr, &len, nullptr,
                              sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0)
            return false;
        bin->resize(qsizetype(len));
        return true;
    };
    if (!decode(parts[4], 64, &out->salt) || out->salt.size() != crypto_pwhash_SALTBYTES) return false;
    if (!decode(parts[5], 256, &out->hash) || size_t(out->hash.size()) < crypto_pwhash_BYTES_MIN) return false;
    return true;
}

}  // namespace

// The turn lives until the function returns, so it covers crypto_pwhash_str; take() may throw
// HashNotRun.
QString hashSecret(const QString& secret, const QString& address) {
    refuseUnderWriter("a password hash under a writer");
    if (!ready()) return {};
    const QByteArray pw = secret.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const auto turn = hashTurns().take(address, &HashCaller::gone);
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) return {};
    return QString::fromLatin1(out);
}

bool verifySecret(const QString& hash, const QString& secret, const QString& address) {
    refuseUnderWriter("a password check under a writer");
    StoredHash stored;
    if (!ready() || !takeApart(hash.toLatin1(), &stored)) return false;
    const QByteArray pw = secret.toUtf8();
    // Sized as the stored hash, so the recomputation yields exactly as many bytes as are compared.
    QByteArray computed(stored.hash.size(), '\0');
    {
        const auto turn = hashTurns().take(address, &HashCaller::gone);
        // With the parameters checked above, the computation fails only when its memory cannot be had.
        if (crypto_pwhash(reinterpret_cast<unsigned char*>(computed.data()), quint64(computed.size()), pw.constData(), quint64(pw.size()),
                          reinterpret_cast<const unsigned char*>(stored.salt.constData()), stored.ops, stored.mem, stored.alg) != 0)
            throw HashNotRun(HashNotRun::Why::NoMemory);
    }
    // The turn is released before this comparison, which takes the same time wherever the bytes
    // differ.
    return sodium_memcmp(computed.constData(), stored.hash.constData(), size_t(computed.size())) == 0;
}

// An empty digest never takes a turn.
QString hashUserDigest(const QString& digest, const QString& address) { return digest.isEmpty() ? QString() : hashSecret(digest, address); }

// The stored form is trimmed first. An empty digest never matches a stored hash, and that case is
// answered without hashing.
bool verifyUserDigest(const QString& stored, const QString& digest, const QString& address) {
    const QString s = stored.trimmed();
    if (s.isEmpty()) return digest.isEmpty();
    return !digest.isEmpty() && verifySecret(s, digest, address);
}

// Reads the shared turns' peak under their lock.
int peakConcurrentHashes() { return hashTurns().peak(); }

}  // namespace belq::server
