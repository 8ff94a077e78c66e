#pragma once
// Throttling of failed password checks (the company password, the administrator's password, a user's
// password). Failures are counted per key: the company or the user of an account set from one peer
// address, and the peer address, so that one address guesses neither one account nor many accounts
// freely, while guesses from elsewhere never lock the rightful user out. With n failures on the worst
// of its keys, a further failure waits
//   0 ms for n <= 2, then base * 2^(n-3), at most kMaxDelayMs,
// before it answers (an address counts n / 4, since many people may work from one address); a key whose
// count reaches kLockAfter is locked for kLockSeconds, and a
// locked key refuses at once, without looking at the secret. A success clears the company or user key
// (the address keeps its count); keys are forgotten kForgetSeconds after their last failure. Every
// failure and every lock is logged with the keys, never with the secret.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

namespace belq::server {

struct ServerContext;

class LoginThrottle {
public:
    static constexpr int kLockAfter = 8;
    static constexpr int kLockSeconds = 300;
    static constexpr int kForgetSeconds = 900;
    static constexpr int kMaxDelayMs = 2000;

    explicit LoginThrottle(int baseDelayMs = 100) : base_(baseDelayMs) {}

    // Seconds left of the longest lock on the keys; 0 when none is locked.
    int lockedSeconds(const QStringList& keys) const;
    // Counts a failure on the keys; answers the delay to wait before answering, and whether it locked.
    int failed(const QStringList& keys, bool* nowLocked) const;
    void succeeded(const QStringList& accountKeys) const;

private:
    struct Entry {
        int failures = 0;
        qint64 last = 0;  // msecs since the epoch
        qint64 lockedUntil = 0;
    };
    void purgeLocked(qint64 now) const;

    int base_;
    mutable std::mutex m_;
    mutable QHash<QString, Entry> entries_;
};

enum class CheckResult { Match, Mismatch, Locked };

// One password check under the server's throttle: `accountKey` names the company ("company:CODE") or
// the user ("user:DATABASE:IDX"); it is counted together with the peer address, and the address alone
// is the second key. A locked key answers Locked
// without calling `verify`; a mismatch waits its delay and is logged as `what` failed. A check that did
// not run (`verify` throws HashNotRun: no memory for the hash, too many waiting from the address, the
// connection gone) counts nothing: it is logged with its reason and the exception goes on to the
// caller, whose client is answered its text.
CheckResult throttledCheck(const ServerContext& server, const QString& peerAddress, const QString& accountKey, const QString& what,
                           const std::function<bool()>& verify);

// The throttle's key of a company account (its code, in any letter case).
inline QString companyKey(const QString& code) { return QStringLiteral("company:") + code.trimmed().toUpper(); }

// The refusal text of a locked check.
QString lockedText();

// What a password check refuses with: nothing on a match, lockedText() when locked, `mismatchText`
// otherwise.
QString checkRefusal(CheckResult result, const QString& mismatchText);

}  // namespace belq::server
