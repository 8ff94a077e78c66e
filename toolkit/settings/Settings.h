#pragma once
// The client's settings store. Values that live in the machine registry on the client's original
// platform are kept in an INI file in the user's configuration folder
// (<GenericConfigLocation>/Belquarin/registry.ini) under the same key paths and value names.
// "config.ini" and "program.ini" sit next to the program, or in the folder BELQ_PROGRAM_DIR names
// when it is set (each test program gets its own, so parallel tests never share these files).

#include <QString>

namespace belq::settings {

inline const QString kClientKey = QStringLiteral("SOFTWARE\\Kolvex\\Client");
inline const QString kServerKey = QStringLiteral("SOFTWARE\\Kolvex\\Server");

// Full path of the registry file.
QString registryFilePath();
// Files next to the program (or in BELQ_PROGRAM_DIR, made when missing).
QString programFolderFile(const QString& fileName);
QString configIniPath();   // config.ini
QString programIniPath();  // program.ini

// Reads a text value; when it does not exist it is first written with the default. When the store
// cannot be written, the result is the default and nothing is written. Always answers true.
bool ReadRegStrDef(const QString& key, const QString& name, const QString& def, QString& result);
// The stored text, or an empty text when the value does not exist (nothing is written).
QString ReadRegStr(const QString& key, const QString& name);
// 1 after writing, 0 when the store cannot be written.
int WriteRegStr(const QString& key, const QString& name, const QString& text);

// The client's values. AppServerName and Syts are read once and cached for the run; the writers do
// not refresh the caches.
QString GetAppServerName();  // default "localhost"
QString GetSytsText();       // default "TiShi"
QString GetUserList();       // default "1,"
void SetAppServerName(const QString& text);
void SetPortCode(const QString& text);
void SetConnectType(const QString& text);
void SetCorpCode(const QString& text);
void SetUserList(const QString& text);
void SetDataBaseName(const QString& text);
void SetSytsText(const QString& text);
// The certificate fingerprints of application servers, one value per "host:port", remembered on the
// first encrypted connection to each address; an administrator removes a value to accept a new one.
inline const QString kServerCertificatesKey = QStringLiteral("SOFTWARE\\Kolvex\\Client\\ServerCertificates");
QString GetServerCertificatePin(const QString& address);  // empty: none remembered
bool SetServerCertificatePin(const QString& address, const QString& fingerprint);
// The CA bundle (PEM file) that verifies servers by name instead of by remembered fingerprint; empty:
// fingerprints. Value "ServerCABundle" of the Client key.
QString GetServerCaBundle();
// Forgets the read caches (end of the process; tests).
void ClearCaches();

// config.ini [User] Name: the company account of the last successful company log-in.
QString ReadLastCompanyAccount();
void WriteLastCompanyAccount(const QString& account);

}  // namespace belq::settings
