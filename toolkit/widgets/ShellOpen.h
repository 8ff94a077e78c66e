#pragma once
// Opening files and web pages with the desktop's default program, and the help viewer.

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace belq::shell {

// Opens a local file (a path) or a URL ("http://...", "file://...") with the default program.
// Answers false when a local file does not exist or the desktop refuses.
bool open(const QString& pathOrUrl);
bool openUrl(const QUrl& url);

// Replaces the desktop call (tests record the URLs instead of starting programs); an empty
// function restores QDesktopServices::openUrl.
using OpenHook = std::function<bool(const QUrl&)>;
void setOpenHook(OpenHook hook);

// The help viewer of the client. It starts the viewer program as its own child process, in a process
// group of its own and with no input or output of the client's, and, when help is asked for again or
// the viewer is closed, ends only that process and what it started: never a window or a program it
// did not start. Without a viewer program the file goes to the default program through
// open() (which leaves nothing to close later).
class HelpViewer : public QObject {
    Q_OBJECT
public:
    explicit HelpViewer(QObject* parent = nullptr);
    ~HelpViewer() override;

    // The client's one help viewer.
    static HelpViewer& instance();

    // An absolute program path and the arguments put before the file; empty: the default program.
    // By default the first of the usual CHM viewers found on the PATH, if any.
    void setViewerProgram(const QString& absolutePath, const QStringList& leadingArgs = {});
    QString viewerProgram() const { return program_; }

    // Closes the viewer started before, then opens `file`. False when the file does not exist or the
    // viewer could not be started.
    bool open(const QString& file);
    // Ends the viewer this object started, if it still runs.
    void close();
    bool isRunning() const;
    qint64 processId() const;

private:
    QString program_;
    QStringList leadingArgs_;
    QProcess* process_ = nullptr;
};

}  // namespace belq::shell
