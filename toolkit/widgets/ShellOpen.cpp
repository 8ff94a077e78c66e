#include "ShellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

namespace belq::shell {

namespace {
OpenHook& hook() {
    static OpenHook h;
    return h;
}
}  // namespace

void setOpenHook(OpenHook h) { hook() = std::move(h); }

bool openUrl(const QUrl& url) {
    if (!url.isValid() || url.isEmpty()) return false;
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return false;
    if (hook()) return hook()(url);
    return QDesktopServices::openUrl(url);
}

bool open(const QString& pathOrUrl) {
    if (pathOrUrl.trimmed().isEmpty()) return false;
    const QUrl asUrl(pathOrUrl, QUrl::StrictMode);
    // A scheme of two letters or more names a URL; a path (also "C:\...") is a local file.
    if (asUrl.isValid() && asUrl.scheme().size() > 1) return openUrl(asUrl);
    return openUrl(QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath()));
}

HelpViewer::HelpViewer(QObject* parent) : QObject(parent) {
    for (const char* name : {"xchm", "kchmviewer"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) {
            program_ = found;
            break;
        }
    }
}

HelpViewer::~HelpViewer() { close(); }

HelpViewer& HelpViewer::instance() {
    static HelpViewer* viewer = new HelpViewer;  // lives for the whole run
    return *viewer;
}

void HelpViewer::setViewerProgram(const QString& absolutePath, const QStringList& leadingArgs) {
    program_ = absolutePath;
    leadingArgs_ = leadingArgs;
}

bool HelpViewer::open(const QString& file) {
    close();
    if (!QFileInfo(file).isFile()) return false;
    if (program_.isEmpty()) return shell::open(file);
    if (!QFileInfo(program_).isAbsolute()) return false;
    process_ = new QProcess(this);
    process_->setProgram(program_);
    process_->setArguments(leadingArgs_ + QStringList{QFileInfo(file).absoluteFilePath()});
    // The viewer is a window of its own: it reads and writes nothing of the client's, so neither it nor
    // a program it starts keeps the client's input or output open.
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    // A process group of its own, so that closing the viewer ends what it started as well.
    process_->setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process_->start();
    if (!process_->waitForStarted(5000)) {
        delete process_;
        process_ = nullptr;
        return false;
    }
    return true;
}

void HelpViewer::close() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
#ifdef Q_OS_UNIX
        // The viewer's group: the viewer and the programs it started. The viewer is not yet waited for,
        // so its number still names that group and no other.
        const pid_t group = pid_t(process_->processId());
        ::kill(-group, SIGTERM);
        if (!process_->waitForFinished(3000)) {
            ::kill(-group, SIGKILL);
            process_->waitForFinished(3000);
        }
#else
        process_->terminate();
        if (!process_->waitForFinished(3000)) {
            process_->kill();
            process_->waitForFinished(3000);
        }
#endif
    }
    delete process_;
    process_ = nullptr;
}

bool HelpViewer::isRunning() const { return process_ && process_->state() != QProcess::NotRunning; }

qint64 HelpViewer::processId() const { return process_ ? process_->processId() : 0; }

}  // namespace belq::shell
