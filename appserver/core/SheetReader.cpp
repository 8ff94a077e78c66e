#include "core/SheetReader.h"

#include "core/Log.h"
#include "store/WriteQueue.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace belq::server {

namespace {

// How long a child may take to start and to read a sheet (a workbook is at most 16 MB, 20,000 rows).
constexpr int kStartMs = 10000;
std::atomic<int> readMs{120000};
std::atomic<bool> testHooks{false};
// The child's last argument when it is to hang (test hooks only).
constexpr const char* kHangArgument = "--hang";
// The answer's first bytes: the child's, not a library's message on the same stream.
constexpr quint32 kMagic = 0x42534854;  // "BSHT"

QString unreadableText(const QString& shownName) {
    return QStringLiteral("无法读取EXCEL文件“%1”：它不是有效的EXCEL 97-2003 工作簿（.xls），或已损坏。请在EXCEL中打开它，另存为“Excel 97-2003 工作簿”后再导入")
        .arg(shownName);
}

}  // namespace

void setSheetReadDeadline(int ms) { readMs = ms; }
int sheetReadDeadline() { return readMs; }
void setSheetReaderTestHooks(bool on) { testHooks = on; }

int readSheetChild(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[5], kHangArgument) == 0)
        for (;;) pause();  // until the server stops it
    if (argc != 5) return 2;
    xls::SheetTable table;
    QString error;
    const bool ok = xls::readSheet(QFile::decodeName(argv[2]), QString::fromUtf8(argv[3]), &table, &error, xls::kMaxImportRows, QString::fromUtf8(argv[4]));
    QByteArray answer;
    {
        QDataStream out(&answer, QIODevice::WriteOnly);
        out << kMagic << ok << error << table.header << quint32(table.rows.size());
        for (const xls::SheetRow& r : table.rows) out << qint32(r.sheetRow) << r.cells;
    }
    return fwrite(answer.constData(), 1, size_t(answer.size()), stdout) == size_t(answer.size()) && fflush(stdout) == 0 ? 0 : 3;
}

bool readSheetApart(const QString& path, const QString& sheet, const QString& shownName, xls::SheetTable* out, QString* error) {
    refuseUnderWriter("a workbook read under a writer");
    *out = xls::SheetTable();
    const QString shown = shownName.isEmpty() ? QFileInfo(path).fileName() : shownName;
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    QStringList arguments{QString::fromLatin1(kReadSheetArgument), path, sheet, shown};
    if (testHooks && shown == QLatin1String(kHangingSheetName)) arguments << QString::fromLatin1(kHangArgument);
    child.setArguments(arguments);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QIODevice::ReadOnly);
    if (!child.waitForStarted(kStartMs)) {
        logLine(QStringLiteral("workbook reader not started: %1").arg(child.errorString()));
        return *error = QStringLiteral("服务器暂时无法读取EXCEL文件，请稍后再试！"), false;
    }
    QByteArray answer;
    // Read as it comes, so that a long answer never fills the pipe the child writes to; the whole read
    // has one deadline.
    const int limitMs = readMs;
    const QDeadlineTimer deadline(limitMs);
    while (child.state() != QProcess::NotRunning) {
        if (!child.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))) && child.state() != QProcess::NotRunning && deadline.hasExpired()) {
            child.kill();
            child.waitForFinished(kStartMs);
            logLine(QStringLiteral("workbook reader stopped: it took longer than %1 ms").arg(limitMs));
            return *error = unreadableText(shown), false;
        }
        answer += child.readAllStandardOutput();
    }
    answer += child.readAllStandardOutput();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        logLine(QStringLiteral("workbook reader ended without an answer (%1 %2)")
                    .arg(child.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed") : QStringLiteral("exit code"))
                    .arg(child.exitCode()));
        return *error = unreadableText(shown), false;
    }
    QDataStream in(answer);
    quint32 magic = 0, rows = 0;
    bool ok = false;
    in >> magic >> ok >> *error >> out->header >> rows;
    if (magic != kMagic || in.status() != QDataStream::Ok || rows > quint32(xls::kMaxImportRows)) {
        logLine(QStringLiteral("workbook reader answered what it should not"));
        *out = xls::SheetTable();
        return *error = unreadableText(shown), false;
    }
    out->rows.reserve(rows);
    for (quint32 i = 0; i < rows && in.status() == QDataStream::Ok; ++i) {
        xls::SheetRow r;
        qint32 sheetRow = 0;
        in >> sheetRow >> r.cells;
        r.sheetRow = sheetRow;
        out->rows.push_back(std::move(r));
    }
    if (in.status() != QDataStream::Ok) {
        logLine(QStringLiteral("workbook reader's answer was cut short"));
        *out = xls::SheetTable();
        return *error = unreadableText(shown), false;
    }
    return ok;
}

}  // namespace belq::server
