#include "core/SheetReader.h"

#include "core/Log.h"
#include "store/WriteQueue.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace belq::server {

namespace {

// How long a child may take to read a sheet (a workbook is at most 16 MB, 20,000 rows).
std::atomic<int> readMs{120000};
std::atomic<bool> testHooks{false};
// The child's last argument when it is to hang (test hooks only).
constexpr const char* kHangArgument = "--hang";
// The answer's first bytes: the child's, not a library's message on the same stream.
constexpr quint32 kMagic = 0x42534854;  // "BSHT"

QString readerStoppingText() { return QStringLiteral("服务器正在停止，EXCEL文件没有读取，请稍后再试！"); }

// A descriptor closed when this goes.
struct ReaderFd {
    explicit ReaderFd(int f) : fd(f) {}
    ~ReaderFd() { close(); }
    ReaderFd(const ReaderFd&) = delete;
    ReaderFd& operator=(const ReaderFd&) = delete;
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fd;
};

// The reader children running. Only the thread that started a child waits for its end, after taking it
// out of this list: a number in the list is always that child's.
std::mutex readerChildrenMutex;
std::set<pid_t> readerChildren;
bool readersStopped = false;

QString unreadableText(const QString& shownName) {
    return QStringLiteral("无法读取EXCEL文件“%1”：它不是有效的EXCEL 97-2003 工作簿（.xls），或已损坏。请在EXCEL中打开它，另存为“Excel 97-2003 工作簿”后再导入")
        .arg(shownName);
}

}  // namespace

void setSheetReadDeadline(int ms) { readMs = ms; }
int sheetReadDeadline() { return readMs; }
void setSheetReaderTestHooks(bool on) { testHooks = on; }

void stopSheetReaders() {
    const std::lock_guard<std::mutex> g(readerChildrenMutex);
    readersStopped = true;
    for (pid_t pid : readerChildren) ::kill(pid, SIGKILL);
}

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
    // Everything the child needs is made before it exists: between its start and the program it runs, it
    // only calls what is safe there.
    QList<QByteArray> arguments{QFile::encodeName(QCoreApplication::applicationFilePath()), QByteArray(kReadSheetArgument), QFile::encodeName(path),
                                sheet.toUtf8(), shown.toUtf8()};
    if (testHooks && shown == QLatin1String(kHangingSheetName)) arguments << QByteArray(kHangArgument);
    std::vector<char*> argv;
    for (QByteArray& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto notStarted = [&](const char* what) {
        logLine(QStringLiteral("workbook reader not started: %1 (%2)").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno))));
        return *error = QStringLiteral("服务器暂时无法读取EXCEL文件，请稍后再试！"), false;
    };
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return notStarted("no pipe");
    const ReaderFd answerEnd(pipeFds[0]);
    ReaderFd childEnd(pipeFds[1]);
    const ReaderFd nothing(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (nothing.fd < 0) return notStarted("no /dev/null");
    const pid_t server = ::getpid();
    pid_t pid = -1;
    {
        const std::lock_guard<std::mutex> g(readerChildrenMutex);
        if (readersStopped) return *error = readerStoppingText(), false;
        pid = ::fork();
        if (pid == 0) {
            // The child: it ends when the thread that started it ends (the server dies, or the read is
            // abandoned), and at once when that happened before this line.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != server) ::_exit(126);
            if (::dup2(nothing.fd, 0) < 0 || ::dup2(childEnd.fd, 1) < 0 || ::dup2(nothing.fd, 2) < 0) ::_exit(126);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (pid < 0) return notStarted("fork failed");
        readerChildren.insert(pid);
    }
    childEnd.close();
    logLine(QStringLiteral("workbook reader %1 started").arg(pid));
    QByteArray answer;
    // Read as it comes, so that a long answer never fills the pipe the child writes to; the whole read
    // has one deadline. The output ends when the child does (or is ended).
    const int limitMs = readMs;
    const QDeadlineTimer deadline(limitMs);
    bool late = false, ended = false;
    for (;;) {
        pollfd p{answerEnd.fd, POLLIN, 0};
        const int r = ::poll(&p, 1, int(std::min<qint64>(std::max<qint64>(0, deadline.remainingTime()), INT_MAX)));
        if (r < 0 && errno == EINTR) continue;
        late = r == 0;
        if (r <= 0) break;
        char block[65536];
        const ssize_t n = ::read(answerEnd.fd, block, sizeof block);
        if (n > 0) {
            answer.append(block, n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            ended = n == 0;
            break;
        }
    }
    bool stopped = false;
    {
        // Out of the list before it is waited for: a stop never signals a number the system gave again.
        const std::lock_guard<std::mutex> g(readerChildrenMutex);
        readerChildren.erase(pid);
        stopped = readersStopped;
    }
    // A child whose output has not ended is not waited for: it is ended first.
    if (!ended || stopped) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool answered = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (late) {
        logLine(QStringLiteral("workbook reader %1 stopped: it took longer than %2 ms").arg(pid).arg(limitMs));
        return *error = unreadableText(shown), false;
    }
    if (stopped && !answered) {
        logLine(QStringLiteral("workbook reader %1 ended: the server stops").arg(pid));
        return *error = readerStoppingText(), false;
    }
    if (!answered) {
        logLine(QStringLiteral("workbook reader %1 ended without an answer (%2 %3)")
                    .arg(pid)
                    .arg(WIFSIGNALED(status) ? QStringLiteral("crashed, signal") : QStringLiteral("exit code"))
                    .arg(WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status)));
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
