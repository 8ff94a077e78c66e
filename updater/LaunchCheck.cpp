/*
 * Reads the launch marker and the update settings of a program folder and turns them into the
 * download address. The marker calls go through launchmarker on "program.ini". ReadUpdaterSettings
 * reads "Update.ini" afresh on each call, and UpdateUrl builds the address from it, decoding the
 * scrambled port with PortFromRemark.
 */
#include "LaunchCheck.h"

#include "LaunchMarker.h"
#include "VemrakFtp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QSettings>

namespace belq::updater {

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }

QString ProgramFile(const QString& folder, const QString& name) { return QDir(folder).absoluteFilePath(name); }

bool CheckLaunchMarker(const QString& folder) { return launchmarker::markerPresent(ProgramFile(folder, QStringLiteral("program.ini"))); }

QString RandomDigits() { return launchmarker::randomValue(); }

bool ScrambleLaunchMarker(const QString& folder) { return launchmarker::wipeMarker(ProgramFile(folder, QStringLiteral("program.ini"))); }

UpdaterSettings ReadUpdaterSettings(const QString& folder) {
    QSettings ini(ProgramFile(folder, QStringLiteral("Update.ini")), QSettings::IniFormat);
    UpdaterSettings s;
    s.server = ini.value(QStringLiteral("IP/I")).toString().trimmed();
    s.remark = ini.value(QStringLiteral("Remark/R")).toString().trimmed();
    // Missing keys fall back to the built-in log-in; unlike the other values, the user and
    // password are not trimmed.
    s.ftpUser = ini.value(QStringLiteral("FTP/User"), kDefaultFtpUser).toString();
    s.ftpPassword = ini.value(QStringLiteral("FTP/Password"), kDefaultFtpPassword).toString();
    s.publicKey = ini.value(QStringLiteral("Sign/PublicKey")).toString().trimmed();
    return s;
}

bool PortFromRemark(const QString& remark, QString* port) {
    bool ok = false;
    // Example: R 19654 gives (19654 + 7919) / 13 = 2121, written "2121"; an R that does not divide
    // evenly yields a fractional text.
    const double r = remark.trimmed().toDouble(&ok);
    if (!ok) return false;
    *port = QString::number((r + kPortAddend) / kPortDivisor, 'g', QLocale::FloatingPointShortest);
    return true;
}

// Computed in 64 bits, so a large port times 13 cannot overflow int: port 2121 gives 19654.
QString RemarkForPort(int port) { return QString::number(qint64(port) * qint64(kPortDivisor) - qint64(kPortAddend)); }

bool UpdateUrl(const QString& folder, QString* url, QString* error) {
    const UpdaterSettings s = ReadUpdaterSettings(folder);
    QString serverPart = s.server;
    // An empty R leaves the port out of the address.
    if (!s.remark.isEmpty()) {
        QString port;
        if (!PortFromRemark(s.remark, &port)) {
            *error = QStringLiteral("'%1' 不是有效的数字").arg(s.remark);
            return false;
        }
        serverPart = (s.server + QLatin1Char(':') + port).trimmed();
    }
    *url = (QStringLiteral("ftp://") + serverPart + QStringLiteral("/Update.zip")).trimmed();
    return true;
}

}  // namespace belq::updater
