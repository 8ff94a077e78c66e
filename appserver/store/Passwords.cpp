#include "Passwords.h"

#include <sodium.h>

#include <atomic>

namespace belq::server {

TurnsByAddress::Turn TurnsByAddress::take(const QString& address) {
    std::unique_lock<std::mutex> g(m_);
    if (free_ > 0 && round_.empty()) {
        --free_;
    } else {
        const std::uint64_t ticket = ++nextTicket_;
        auto& mine = queued_[address];
        if (mine.empty()) round_.push_back(address);
        mine.push_back(ticket);
        ++waiting_;
        cv_.wait(g, [&] { return handed_.contains(ticket); });
        handed_.remove(ticket);
        --waiting_;
    }
    peak_ = std::max(peak_, ++held_);
    return Turn(*this);
}

void TurnsByAddress::release() {
    std::lock_guard<std::mutex> g(m_);
    --held_;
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

TurnsByAddress& hashTurns() {
    static TurnsByAddress turns(kConcurrentHashes);
    return turns;
}

bool ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

}  // namespace

QString hashSecret(const QString& secret, const QString& address) {
    if (!ready()) return {};
    const QByteArray pw = secret.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const auto turn = hashTurns().take(address);
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) return {};
    return QString::fromLatin1(out);
}

bool verifySecret(const QString& hash, const QString& secret, const QString& address) {
    if (!ready() || !hash.startsWith(QLatin1String("$argon2"))) return false;
    const QByteArray h = hash.toLatin1(), pw = secret.toUtf8();
    const auto turn = hashTurns().take(address);
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
}

QString hashUserDigest(const QString& digest, const QString& address) { return digest.isEmpty() ? QString() : hashSecret(digest, address); }

bool verifyUserDigest(const QString& stored, const QString& digest, const QString& address) {
    const QString s = stored.trimmed();
    if (s.isEmpty()) return digest.isEmpty();
    return !digest.isEmpty() && verifySecret(s, digest, address);
}

int peakConcurrentHashes() { return hashTurns().peak(); }

}  // namespace belq::server
