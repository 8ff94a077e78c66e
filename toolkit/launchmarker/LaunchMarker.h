#pragma once
// The launch marker through which the updater recognises a start by the client, and the per-user
// instance lock that tells whether an updater is running. Linked by both programs so that the
// marker constant and its check exist exactly once.
//
// The marker lives in "program.ini" next to the programs, section [Ps], keys A to G, each a text of
// 20 random decimal digits with a fixed group of digits at a fixed position per key. Only the seven
// groups together make the marker (ten fixed digits); wiped values that would carry it by chance are
// drawn again.

#include <QLockFile>
#include <QString>

#include <memory>

namespace belq::launchmarker {

constexpr int kValueLength = 20;

struct MarkerGroup {
    char key;      // 'A'..'G'
    int position;  // 0-based position of the group within the 20 digits
    const char* digits;
};

// The marker shared by the client and the updater.
inline constexpr MarkerGroup kMarker[7] = {
    {'A', 3, "93"}, {'B', 11, "9"}, {'C', 16, "59"}, {'D', 0, "96"}, {'E', 7, "9"}, {'F', 13, "29"}, {'G', 18, "97"},
};

// 20 random decimal digits 0 to 9 (the updater's scrambling).
QString randomValue();

// The 20-digit value of one key ('A' to 'G'), its group at its place in random digits 0 to 8 (never a
// 9, which every group holds); an unknown key gets plain random digits.
QString makeValue(char key);

// Overwrites the seven values with random digits that do not carry the marker. True when written.
bool wipeMarker(const QString& iniPath);

// Writes the seven values into the INI file (other sections and keys are kept). True when written.
bool writeMarker(const QString& iniPath);

// True when the seven values of the file carry the marker.
bool markerPresent(const QString& iniPath);

// The updater's check: accepts when the marker is present; an accepted marker is then overwritten
// with fresh random digits and the file is deleted, so that one marker serves one start only.
bool checkAndConsume(const QString& iniPath);

// Per-user instance lock of the updater (stands for "a window titled Update exists").
QString updaterLockPath();
// True when an updater of this user holds its lock.
bool updaterRunning();
// Held by the updater for its whole run; null when another updater holds the lock.
std::unique_ptr<QLockFile> acquireUpdaterLock();

}  // namespace belq::launchmarker
