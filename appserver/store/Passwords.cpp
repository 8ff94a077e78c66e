#include "Passwords.h"

#include <sodium.h>

#include <atomic>
#include <semaphore>

namespace belq::server {

namespace {

std::counting_semaphore<kConcurrentHashes> gSlots(kConcurrentHashes);
std::atomic<int> gRunning{0};
std::atomic<int> gPeak{0};

// Holds one of the few hashing slots for the life of the object.
struct Slot {
    Slot() {
        gSlots.acquire();
        const int now = ++gRunning;
        int peak = gPeak.load();
        while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
        }
    }
    ~Slot() {
        --gRunning;
        gSlots.release();
    }
};

bool ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

}  // namespace

QString hashSecret(const QString& secret) {
    if (!ready()) return {};
    const QByteArray pw = secret.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    Slot slot;
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) return {};
    return QString::fromLatin1(out);
}

bool verifySecret(const QString& hash, const QString& secret) {
    if (!ready() || !hash.startsWith(QLatin1String("$argon2"))) return false;
    const QByteArray h = hash.toLatin1(), pw = secret.toUtf8();
    Slot slot;
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
}

QString hashUserDigest(const QString& digest) { return digest.isEmpty() ? QString() : hashSecret(digest); }

bool verifyUserDigest(const QString& stored, const QString& digest) {
    const QString s = stored.trimmed();
    if (s.isEmpty()) return digest.isEmpty();
    return !digest.isEmpty() && verifySecret(s, digest);
}

int peakConcurrentHashes() { return gPeak.load(); }

}  // namespace belq::server
