/*
 * Qt Test cases for the settings store. Before each case, the user configuration folder is pointed
 * at a temporary folder shared by all cases, the registry file is removed and the static caches
 * are cleared, so every case starts with no store and unread caches. The cases cover where the
 * files live, defaults written on first read, writers that leave the caches alone, and a store
 * that cannot be created.
 */
#include "Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace belq::settings;

class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir home_;

    // Reads the INI key directly, with slashes, bypassing the caches and the defaulting.
    QString rawValue(const QString& key) {
        QSettings s(registryFilePath(), QSettings::IniFormat);
        return s.value(key).toString();
    }

private slots:
    // The environment is set before registryFilePath is asked for, because the path is derived
    // from XDG_CONFIG_HOME.
    void init() {
        QVERIFY(home_.isValid());
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        // Only the file is removed, so values from an earlier case do not leak into this one.
        QFile::remove(registryFilePath());
        // The caches are process-wide statics and would otherwise keep values from an earlier
        // case.
        ClearCaches();
    }

    void storeLivesInUserConfigFolder() {
        QCOMPARE(registryFilePath(), home_.path() + QStringLiteral("/Belquarin/registry.ini"));
        // The prior value is saved so it can be restored at the end, because later cases may rely
        // on it.
        const QByteArray own = qgetenv("BELQ_PROGRAM_DIR");
        qunsetenv("BELQ_PROGRAM_DIR");
        QCOMPARE(configIniPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini"));
        QCOMPARE(programIniPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/program.ini"));
        // A folder of its own (each test program's) is made when first asked for.
        const QString folder = home_.path() + QStringLiteral("/program");
        qputenv("BELQ_PROGRAM_DIR", folder.toUtf8());
        QCOMPARE(configIniPath(), folder + QStringLiteral("/config.ini"));
        // The folder exists only because programFolderFile created it.
        QVERIFY(QFileInfo(folder).isDir());
        if (own.isEmpty())
            qunsetenv("BELQ_PROGRAM_DIR");
        else
            qputenv("BELQ_PROGRAM_DIR", own);
    }

    // The three values read with a default are written on the first read; an existing value is kept.
    void defaultsWrittenOnFirstRead() {
        QVERIFY(!QFile::exists(registryFilePath()));
        QCOMPARE(GetAppServerName(), QStringLiteral("localhost"));
        QCOMPARE(GetUserList(), QStringLiteral("1,"));
        QCOMPARE(GetSytsText(), QStringLiteral("TiShi"));
        // The raw keys show the mapping from backslashes to slashes.
        QCOMPARE(rawValue(QStringLiteral("SOFTWARE/Kolvex/Client/AppServerName")), QStringLiteral("localhost"));
        QCOMPARE(rawValue(QStringLiteral("SOFTWARE/Kolvex/Client/UserList")), QStringLiteral("1,"));
        QCOMPARE(rawValue(QStringLiteral("SOFTWARE/Kolvex/Server/Syts")), QStringLiteral("TiShi"));

        // The stored "5,1," must survive a read that carries the default "1,".
        SetUserList(QStringLiteral("5,1,"));
        QString v;
        QVERIFY(ReadRegStrDef(kClientKey, QStringLiteral("UserList"), QStringLiteral("1,"), v));
        QCOMPARE(v, QStringLiteral("5,1,"));
    }

    // Writers store only; the read caches keep answering what was read first in this run.
    void writersDoNotRefreshCaches() {
        // The cache is empty after init, so this read fills it with the default.
        QCOMPARE(GetSytsText(), QStringLiteral("TiShi"));
        SetSytsText(QStringLiteral("NotTiShi"));
        QCOMPARE(GetSytsText(), QStringLiteral("TiShi"));
        QCOMPARE(rawValue(QStringLiteral("SOFTWARE/Kolvex/Server/Syts")), QStringLiteral("NotTiShi"));

        // AppServerName has not been read yet in this case, so this write is what the first read
        // caches.
        SetAppServerName(QStringLiteral("10.0.0.1;10.0.0.2"));
        QCOMPARE(GetAppServerName(), QStringLiteral("10.0.0.1;10.0.0.2"));  // first read in this run
        SetAppServerName(QStringLiteral("other"));
        QCOMPARE(GetAppServerName(), QStringLiteral("10.0.0.1;10.0.0.2"));

        SetPortCode(QStringLiteral("211"));
        SetConnectType(QStringLiteral("SOCKET"));
        SetCorpCode(QStringLiteral("corp1"));
        SetDataBaseName(QStringLiteral("ab_2024"));
        QCOMPARE(rawValue(QStringLiteral("SOFTWARE/Kolvex/Client/PortCode")), QStringLiteral("211"));
        QCOMPARE(rawValue(QStringLiteral("SOFTWARE/Kolvex/Client/ConnectType")), QStringLiteral("SOCKET"));
        QCOMPARE(rawValue(QStringLiteral("SOFTWARE/Kolvex/Client/CorpCode")), QStringLiteral("corp1"));
        QCOMPARE(rawValue(QStringLiteral("SOFTWARE/Kolvex/Server/DataBaseName")), QStringLiteral("ab_2024"));
    }

    // A store that cannot be created reads the defaults and writes nothing.
    void unwritableStoreReadsDefaults() {
        const QString blocker = home_.filePath(QStringLiteral("not-a-dir"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
        // "junk" proves that the result is overwritten with the default.
        QString v = QStringLiteral("junk");
        QVERIFY(ReadRegStrDef(kClientKey, QStringLiteral("UserList"), QStringLiteral("1,"), v));
        QCOMPARE(v, QStringLiteral("1,"));
        QCOMPARE(WriteRegStr(kClientKey, QStringLiteral("CorpCode"), QStringLiteral("x")), 0);
        QVERIFY(!QFile::exists(registryFilePath()));
    }
};

// Runs with a QCoreApplication, which applicationDirPath needs.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
