#pragma once
// Secrets at rest. The company password and every user's password digest (the client's MD5Text of the
// typed password; the digest is what the client sends, so it is the credential) are stored as
// libsodium's salted Argon2id strings ("$argon2id$..."), never as they came. A user whose stored PWD is
// empty has no password: only the empty digest matches it, and the empty digest is stored as empty.
//
// Each hash costs about 64 MiB for a moment: at most kConcurrentHashes run at once; further requests
// wait their turn (a queue, never a refusal).
//
// Nothing here is ever answered to a client: neither the hash nor the digest leaves the server.

#include <QString>

namespace belq::server {

constexpr int kConcurrentHashes = 2;

// The stored form of a secret; empty when hashing failed.
QString hashSecret(const QString& secret);
// Whether `secret` matches the stored form `hash` (false for anything that is not a hash).
bool verifySecret(const QString& hash, const QString& secret);

// A user's password digest: empty stays empty (no password), anything else is hashed.
QString hashUserDigest(const QString& digest);
// Whether the digest the client sent matches the user's stored PWD.
bool verifyUserDigest(const QString& stored, const QString& digest);

// The largest number of hashes that ran at the same time since the process started.
int peakConcurrentHashes();

// Company passwords (the earlier names of the two routines).
inline QString hashPassword(const QString& password) { return hashSecret(password); }
inline bool verifyPassword(const QString& hash, const QString& password) { return verifySecret(hash, password); }

}  // namespace belq::server
