#pragma once
// The updater's window. On creation it asks the running clients of this folder to close, builds the
// download address from "Update.ini" and starts the update from a one-shot timer. The update first ends
// an apply that a killed run left unfinished (Release.h: finished, and the client started, or rolled
// back), then downloads "Update.zip", showing speed, percentage and sizes while the transfer runs.
// When the package is complete it fetches "Update.zip.sig" from the same server, checks the
// signature, puts the release in place whole (Release.h), deletes the package, starts the client
// again and closes. A refused signature, a package that cannot be unpacked and a release that could
// not be put in place (every file already replaced put back) are shown and leave the program files as
// they were; the client is then not restarted, so a bad package never makes the client and the
// updater start each other in a loop. A refused package is deleted; one that is good but could not be
// put in place (a file in use, a full disk) stays for the next start. A signature that cannot be
// fetched (the connection lost, the server gone, a refusal that may pass such as 421 "try later") is
// reported as a failed download and leaves the complete package where it is; only a server that says
// it has no signature file (550) refuses it. The next start fetches the signature first and, when it
// matches a kept package, puts that package in place without fetching it again (one that does not
// match is removed and the package fetched in full). Every box belongs to this window and shows above
// it.

#include "Release.h"
#include "VemrakFtp.h"

#include <QWidget>

#include <functional>

class QFontMetrics;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QPanel;

namespace belq::updater {

inline const QString kClientProgram = QStringLiteral("Belquarin");
inline const QString kPackageName = QStringLiteral("Update.zip");
inline const QString kSignatureName = QStringLiteral("Update.zip.sig");

// The retry question of the updater: always yes (the manager still gives up after its bounded retries).
void AlwaysRetry(bool& retry);

// The window's caption.
inline const QString kCaption = QStringLiteral("系统正在更新，请耐心等待，不要关闭......");
// The caption as a title bar `width` pixels wide holds it whole, beside its icon and buttons (the
// allowance the boxes keep, msgbox::kCaptionAllowance): the caption itself when it fits; else without
// its trailing dots, then without its middle clauses (the first, what happens, and the last, what the
// user must not do, stay); cut at the end only when even that does not fit.
QString FittedCaption(const QString& caption, const QFontMetrics& metrics, int width);

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // `folder`: the program folder (the folder of the running program file by default).
    explicit TForm2(const QString& folder = QString(), QWidget* parent = nullptr);
    ~TForm2() override;

    QString folder() const { return folder_; }

    QLabel* Label1 = nullptr;  // speed
    QLabel* Label2 = nullptr;  // percentage
    QLabel* Label7 = nullptr;  // sizes
    QProgressBar* ProgressBar1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // download address
    QLineEdit* Edit2 = nullptr;  // local target
    QLineEdit* Edit3 = nullptr;  // upload address
    QLineEdit* Edit4 = nullptr;  // upload file
    QTimer* tmr1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr, *Button6 = nullptr, *Button7 = nullptr,
                *Button8 = nullptr, *Button9 = nullptr, *Button10 = nullptr, *Button11 = nullptr, *Button12 = nullptr, *Button13 = nullptr, *Button14 = nullptr;
    TVemrakFtp* Ftp() const { return FFtp; }
    TVemrakFtp* SignatureFtp() const { return FSigFtp; }

    void ShowProgress(float speed, float fraction, qint64 total, qint64 done);
    void DownloadFinished(TTransferStatus status, qint64 total, qint64 bytes);
    void Button1Click();
    void Button14Click();
    void Button12Click();
    void Button13Click();
    // Puts the release in the archive in place in the folder, whole or not at all (Release.h);
    // packing is not offered.
    bool ZipFolder(bool extract, int blockSize, const QString& folder, const QString& archive, ApplyOutcome* outcome);

    // How the client is started again (absolute path, no arguments, no wait); tests replace it.
    std::function<void(const QString& program)> startProgram;
    // Milliseconds the running clients get to close when asked (0: do not wait).
    static int clientCloseGraceMs;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    void tmr1Timer();
    void SignatureFinished(TTransferStatus status);
    void fetchSignature();
    // "Update.zip" lies in the folder whole: no resume file, no trailer (an earlier run received it and
    // then lost its signature's step).
    bool keptPackageWhole() const;
    void refusePackage(const QString& reason);
    void startClientUnlessRunning();
    void showPlain(const QString& text);
    void showError(const QString& text);
    void reportFailure(TTransferStatus status, const QString& why);
    void removeSignature();

    QString folder_;
    TVemrakFtp* FFtp = nullptr;
    TVemrakFtp* FSigFtp = nullptr;
    QString publicKey_;
    bool checkingKept_ = false;  // the signature being fetched is for a kept package
};

}  // namespace belq::updater
