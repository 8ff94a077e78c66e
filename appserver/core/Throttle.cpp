/*
 * Counts failed password checks per key in one hash guarded by one mutex, and runs a single check
 * through it. throttledCheck first asks lockedSeconds and calls the verifier only when no key is
 * locked. It then reports the outcome to succeeded or failed, and sleeps the delay failed answers.
 * purgeLocked runs only from failed, with the mutex held.
 */
#include "Throttle.h"

#include "Log.h"
#include "ServerContext.h"
#include "store/Passwords.h"

#include <QDateTime>

#include <thread>

namespace belq::server {

// Scans only once the hash holds 4096 entries. An entry goes once it is unlocked and its last
// failure is older than kForgetSeconds, the same age at which failed would reset it.
void LoginThrottle::purgeLocked(qint64 now) const {
    if (entries_.size() < 4096) return;
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->lockedUntil < now && it->last + qint64(kForgetSeconds) * 1000 < now ? entries_.erase(it) : std::next(it);
}

int LoginThrottle::lockedSeconds(const QStringList& keys) const {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard<std::mutex> g(m_);
    qint64 until = 0;
    for (const QString& k : keys) {
        const auto it = entries_.constFind(k);
        if (it != entries_.cend()) until = std::max(until, it->lockedUntil);
    }
    // Rounds up to whole seconds: 1500 ms left gives (1500 + 999) / 1000 = 2, so a lock never
    // shows 0 while it still holds.
    return until > now ? int((until - now + 999) / 1000) : 0;
}

int LoginThrottle::failed(const QStringList& keys, bool* nowLocked) const {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard<std::mutex> g(m_);
    purgeLocked(now);
    // An address counts a quarter as much: many people work from one address.
    int worst = 0;
    *nowLocked = false;
    for (const QString& k : keys) {
        Entry& e = entries_[k];
        // A stale count starts over, but never while a lock still holds. operator[] above makes a
        // zeroed entry for a new key.
        if (e.last + qint64(kForgetSeconds) * 1000 < now && e.lockedUntil < now) e.failures = 0;
        ++e.failures;
        e.last = now;
        // For example, 31 failures from one address weigh 7, and the 32nd weighs 8 = kLockAfter
        // and locks the address.
        const int weight = k.startsWith(QLatin1String("address:")) ? e.failures / 4 : e.failures;
        worst = std::max(worst, weight);
        if (weight >= kLockAfter) {
            e.lockedUntil = now + qint64(kLockSeconds) * 1000;
            // The count restarts under the lock, so once the lock ends another kLockAfter weighted
            // failures are needed.
            e.failures = 0;
            *nowLocked = true;
        }
    }
    if (worst <= 2) return 0;
    // With base 100: worst 3 waits 100 ms, 4 waits 200 ms, 7 waits 1600 ms, and 8 would wait 3200
    // ms but is cut to 2000. The shift is capped at 20 so a large count cannot overflow.
    return int(std::min<qint64>(kMaxDelayMs, qint64(base_) << std::min(worst - 3, 20)));
}

void LoginThrottle::succeeded(const QStringList& accountKeys) const {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard<std::mutex> g(m_);
    for (const QString& k : accountKeys) {
        const auto it = entries_.find(k);
        // A key that is still locked is kept, so a success never lifts a lock early.
        if (it != entries_.end() && it->lockedUntil < now) entries_.erase(it);
    }
}

QString lockedText() { return QStringLiteral("密码错误次数过多，已暂时锁定，请稍后再试！"); }

QString checkRefusal(CheckResult result, const QString& mismatchText) {
    switch (result) {
        case CheckResult::Locked:
            return lockedText();
        case CheckResult::Mismatch:
            return mismatchText;
        case CheckResult::Match:
            break;
    }
    return QString();
}

CheckResult throttledCheck(const ServerContext& server, const QString& peerAddress, const QString& accountKey, const QString& what,
                           const std::function<bool()>& verify) {
    // The account counts per address: guesses from one address lock that account there (and, many
    // of them against any accounts, that address), never the account's rightful user elsewhere.
    const QString here = accountKey + QStringLiteral("@") + peerAddress;
    // Both keys are checked and counted, but succeeded is given only `here`, so a success leaves
    // the address's count as it is.
    const QStringList keys{here, QStringLiteral("address:") + peerAddress};
    if (const int left = server.throttle.lockedSeconds(keys); left > 0) {
        logLine(QStringLiteral("%1 refused for %2 from %3: locked for %4 s").arg(what, accountKey, peerAddress).arg(left));
        return CheckResult::Locked;
    }
    bool match = false;
    try {
        match = verify();
    } catch (const HashNotRun& e) {
        // A check that did not run is no guess: nothing is counted, the caller answers its text.
        logLine(QStringLiteral("%1 not made for %2 from %3: %4").arg(what, accountKey, peerAddress, QString::fromLatin1(e.reason())));
        throw;
    }
    if (match) {
        server.throttle.succeeded({here});
        return CheckResult::Match;
    }
    bool locked = false;
    const int delay = server.throttle.failed(keys, &locked);
    logLine(QStringLiteral("%1 failed for %2 from %3%4")
                .arg(what, accountKey, peerAddress, locked ? QStringLiteral(": locked for %1 s").arg(LoginThrottle::kLockSeconds) : QString()));
    // Sleeps on the calling thread after failed has released the mutex, so other checks go on in
    // the meantime.
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return CheckResult::Mismatch;
}

}  // namespace belq::server
