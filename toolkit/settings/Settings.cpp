/*
 * Keeps the client's string settings in an INI file under the user's generic configuration folder,
 * where a registry-style key path becomes a slash-separated group path that ends in the value
 * name. ReadRegStrDef, ReadRegStr and WriteRegStr each open a fresh QSettings on that file. The
 * defaulting reader and the writer first check that the file, or else its folder, can be written,
 * and they create the folder when it is missing. Two getters keep a process-wide string that the
 * first read fills and only ClearCaches empties. config.ini holds the last company account.
 */
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace belq::settings {

namespace {

// For example, key "SOFTWARE\Kolvex\Client" with name "UserList" gives
// "SOFTWARE/Kolvex/Client/UserList", which QSettings stores as nested groups.
QString settingsKey(const QString& key, const QString& name) {
    QString k = key;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return k + QLatin1Char('/') + name;
}

// An existing file answers by its own write permission. Otherwise the parent folder is created
// here, even on a read path, and that folder's permission decides. mkpath fails when a component
// is a regular file.
bool storeWritable(const QString& path) {
    QFileInfo fi(path);
    if (fi.exists()) return fi.isWritable();
    QDir dir = fi.absoluteDir();
    if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) return false;
    return QFileInfo(dir.absolutePath()).isWritable();
}

// An empty cache means "not read yet", so a value stored as empty is read again on every call.
QString& appServerCache() {
    static QString s;
    return s;
}
QString& sytsCache() {
    static QString s;
    return s;
}

}  // namespace

QString registryFilePath() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Belquarin/registry.ini"); }

QString programFolderFile(const QString& fileName) {
    const QString own = qEnvironmentVariable("BELQ_PROGRAM_DIR");
    // Without the variable, the path points beside the executable and no folder is created.
    if (own.isEmpty()) return QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
    QDir().mkpath(own);
    return QDir(own).filePath(fileName);
}

QString configIniPath() { return programFolderFile(QStringLiteral("config.ini")); }
QString programIniPath() { return programFolderFile(QStringLiteral("program.ini")); }

bool ReadRegStrDef(const QString& key, const QString& name, const QString& def, QString& result) {
    const QString path = registryFilePath();
    // An existing but read-only file also yields the default here; its stored value is not read.
    if (!storeWritable(path)) {
        result = def;
        return true;
    }
    QSettings s(path, QSettings::IniFormat);
    const QString k = settingsKey(key, name);
    // Only a missing value is written, so an existing one is kept, even an empty one.
    if (!s.contains(k)) {
        s.setValue(k, def);
        s.sync();
    }
    result = s.value(k, def).toString();
    return true;
}

QString ReadRegStr(const QString& key, const QString& name) {
    // No writability check and no default: a missing file or value gives an empty string.
    QSettings s(registryFilePath(), QSettings::IniFormat);
    return s.value(settingsKey(key, name)).toString();
}

int WriteRegStr(const QString& key, const QString& name, const QString& text) {
    const QString path = registryFilePath();
    if (!storeWritable(path)) return 0;
    QSettings s(path, QSettings::IniFormat);
    s.setValue(settingsKey(key, name), text);
    s.sync();
    // Answers 1 only when sync reported no error, for example when the file could be written.
    return s.status() == QSettings::NoError ? 1 : 0;
}

QString GetAppServerName() {
    QString& c = appServerCache();
    // ReadRegStrDef writes straight into the cached string, so the first call fills the cache for
    // the run.
    if (c.isEmpty()) ReadRegStrDef(kClientKey, QStringLiteral("AppServerName"), QStringLiteral("localhost"), c);
    return c;
}

QString GetSytsText() {
    QString& c = sytsCache();
    if (c.isEmpty()) ReadRegStrDef(kServerKey, QStringLiteral("Syts"), QStringLiteral("TiShi"), c);
    return c;
}

QString GetUserList() {
    QString v;
    // Not cached: each call reads the file again.
    ReadRegStrDef(kClientKey, QStringLiteral("UserList"), QStringLiteral("1,"), v);
    return v;
}

void SetAppServerName(const QString& text) { WriteRegStr(kClientKey, QStringLiteral("AppServerName"), text); }
void SetPortCode(const QString& text) { WriteRegStr(kClientKey, QStringLiteral("PortCode"), text); }
void SetConnectType(const QString& text) { WriteRegStr(kClientKey, QStringLiteral("ConnectType"), text); }
void SetCorpCode(const QString& text) { WriteRegStr(kClientKey, QStringLiteral("CorpCode"), text); }
void SetUserList(const QString& text) { WriteRegStr(kClientKey, QStringLiteral("UserList"), text); }
void SetDataBaseName(const QString& text) { WriteRegStr(kServerKey, QStringLiteral("DataBaseName"), text); }
void SetSytsText(const QString& text) { WriteRegStr(kServerKey, QStringLiteral("Syts"), text); }

// The address itself is the value name under the ServerCertificates group. Surrounding whitespace
// is dropped.
QString GetServerCertificatePin(const QString& address) { return ReadRegStr(kServerCertificatesKey, address).trimmed(); }

bool SetServerCertificatePin(const QString& address, const QString& fingerprint) { return WriteRegStr(kServerCertificatesKey, address, fingerprint) == 1; }

QString GetServerCaBundle() { return ReadRegStr(kClientKey, QStringLiteral("ServerCABundle")).trimmed(); }

// The next GetAppServerName or GetSytsText reads the file again.
void ClearCaches() {
    appServerCache().clear();
    sytsCache().clear();
}

QString ReadLastCompanyAccount() {
    // The key "User/Name" is the Name entry of the [User] section.
    QSettings s(configIniPath(), QSettings::IniFormat);
    return s.value(QStringLiteral("User/Name")).toString();
}

void WriteLastCompanyAccount(const QString& account) {
    QSettings s(configIniPath(), QSettings::IniFormat);
    s.setValue(QStringLiteral("User/Name"), account);
    s.sync();
}

}  // namespace belq::settings
