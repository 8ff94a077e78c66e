#pragma once
// What runs before the updater's window: the launch marker the client wrote into "program.ini", and the
// download address and settings read from "Update.ini" (both in the program folder).
//
// "Update.ini" (installed with the programs):
//   [IP]     I         = address of the FTP server
//   [Remark] R         = the server's port in scrambled form; empty: the default port 2121
//   [FTP]    User, Password = the log-in used when the address names none (defaults: the built-in one)
//   [Sign]   PublicKey = 64 hex digits, the release's Ed25519 public key (see Package.h)
//
// The port: port = (R + kPortAddend) / kPortDivisor, written back in the shortest floating-point text.
// Whoever writes "Update.ini" uses the inverse, R = port * 13 - 7919 (port 2121 -> R 19654,
// port 21 -> R -7646); RemarkForPort() computes it.

#include <QString>

namespace belq::updater {

inline constexpr double kPortAddend = 7919.0;
inline constexpr double kPortDivisor = 13.0;

QString ProgramFolder();  // the folder of the running program file
QString ProgramFile(const QString& folder, const QString& name);

// Launch marker ("program.ini" [Ps] A..G; the marker itself is shared with the client).
bool CheckLaunchMarker(const QString& folder);
QString RandomDigits();  // 20 random decimal digits 0 to 9
// Overwrites the seven values with fresh random digits; false when the file cannot be written.
bool ScrambleLaunchMarker(const QString& folder);

struct UpdaterSettings {
    QString server;       // [IP] I, trimmed
    QString remark;       // [Remark] R
    QString ftpUser;      // [FTP] User
    QString ftpPassword;  // [FTP] Password
    QString publicKey;    // [Sign] PublicKey
};
UpdaterSettings ReadUpdaterSettings(const QString& folder);

// The port text of R; false when R is no decimal number.
bool PortFromRemark(const QString& remark, QString* port);
QString RemarkForPort(int port);

// "ftp://" + server[:port] + "/Update.zip"; false with a text when R is no number.
bool UpdateUrl(const QString& folder, QString* url, QString* error);

}  // namespace belq::updater
