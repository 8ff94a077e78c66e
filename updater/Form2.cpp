#include "Form2.h"

#include "LaunchCheck.h"
#include "Notice.h"
#include "Package.h"
#include "Processes.h"
#include "Release.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace belq::updater {

int TForm2::clientCloseGraceMs = 10000;

void AlwaysRetry(bool& retry) { retry = true; }

namespace {
QLabel* label(QWidget* parent, const QString& text, int l, int t, int w, int h) {
    auto* x = new QLabel(text, parent);
    x->setGeometry(l, t, w, h);
    return x;
}
QPushButton* button(QWidget* parent, const QString& text, int l, int t) {
    auto* b = new QPushButton(text, parent);
    b->setGeometry(l, t, 75, 25);
    b->setVisible(false);
    return b;
}
}  // namespace

QString FittedCaption(const QString& caption, const QFontMetrics& metrics, int width) {
    const int room = width - msgbox::kCaptionAllowance;
    auto fits = [&](const QString& t) { return metrics.horizontalAdvance(t) <= room; };
    if (fits(caption)) return caption;
    // The trailing dots only say that something goes on.
    QString text = caption;
    while (text.endsWith(QLatin1Char('.')) || text.endsWith(QChar(0x2026))) text.chop(1);
    // Then whole clauses from the middle, the one before the last first: the first clause says what
    // happens, the last what the user must (not) do.
    const QChar comma(0xFF0C);  // "，"
    QStringList clauses = text.split(comma);
    text = clauses.join(comma);
    while (!fits(text) && clauses.size() > 2) {
        clauses.removeAt(clauses.size() - 2);
        text = clauses.join(comma);
    }
    return fits(text) ? text : metrics.elidedText(text, Qt::ElideRight, qMax(room, 0));
}

// A dialog border: the caption and the close box, not resizable, no minimise or maximise box.
TForm2::TForm2(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      folder_(folder.isEmpty() ? ProgramFolder() : folder) {
    setObjectName(QStringLiteral("Form2"));
    setFixedSize(353, 78);
    // The caption's title bar is drawn with the desktop's font, as the boxes' (Notice.h) are.
    setWindowTitle(FittedCaption(kCaption, QFontMetrics(QApplication::font()), width()));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto* Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 353, 78);
    Label1 = label(Panel1, QStringLiteral("下载速度"), 24, 12, 152, 13);
    Label2 = label(Panel1, QStringLiteral("百分率"), 178, 13, 47, 13);
    Label7 = label(Panel1, QStringLiteral("百分率"), 221, 13, 108, 13);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setGeometry(24, 39, 305, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Edit1 = new QLineEdit(QStringLiteral("ftp://"), Panel1);
    Edit2 = new QLineEdit(QStringLiteral("Update.zip"), Panel1);
    Edit3 = new QLineEdit(QStringLiteral("ftp://"), this);
    Edit4 = new QLineEdit(QString(), this);
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4}) e->setVisible(false);
    for (QLabel* l : {label(Panel1, QStringLiteral("FTP地址"), 0, 0, 60, 13), label(Panel1, QStringLiteral("保存地址"), 0, 0, 60, 13),
                      label(this, QStringLiteral("FTP地址"), 0, 0, 60, 13), label(this, QStringLiteral("文件地址"), 0, 0, 60, 13)})
        l->setVisible(false);
    Button1 = button(Panel1, QStringLiteral("下载"), 0, 0);
    Button2 = button(Panel1, QStringLiteral("暂停"), 0, 0);
    Button3 = button(Panel1, QStringLiteral("继续"), 0, 0);
    Button4 = button(Panel1, QStringLiteral("终止"), 0, 0);
    Button5 = button(this, QStringLiteral("上传"), 0, 0);
    Button6 = button(this, QStringLiteral("暂停"), 0, 0);
    Button7 = button(this, QStringLiteral("继续"), 0, 0);
    Button8 = button(this, QStringLiteral("终止上传"), 0, 0);
    Button9 = button(this, QStringLiteral("…"), 0, 0);
    Button10 = button(this, QStringLiteral("退出"), 0, 0);
    Button11 = button(Panel1, QStringLiteral("..."), 0, 0);
    Button12 = button(this, QStringLiteral("解压"), 0, 0);
    Button13 = button(this, QStringLiteral("压缩"), 0, 0);
    Button14 = button(this, QStringLiteral("解压all"), 24, 90);  // below the client area
    Button14->setVisible(true);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    for (QPushButton* b : {Button2, Button6}) connect(b, &QPushButton::clicked, this, [this] { FFtp->PauseAll(); });
    for (QPushButton* b : {Button3, Button7}) connect(b, &QPushButton::clicked, this, [this] { FFtp->ResumeAll(); });
    for (QPushButton* b : {Button4, Button8}) connect(b, &QPushButton::clicked, this, [this] { FFtp->StopAll(); });
    connect(Button5, &QPushButton::clicked, this, [this] { FFtp->Upload(Edit4->text(), Edit3->text()); });
    connect(Button9, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this);
        if (!f.isEmpty()) Edit4->setText(f);
    });
    connect(Button11, &QPushButton::clicked, this, [this] {
        QString f = QFileDialog::getOpenFileName(this);
        if (f.isEmpty()) return;
        if (!f.contains(QLatin1String(".exe"))) f += QStringLiteral(".exe");
        Edit2->setText(f);
    });
    connect(Button10, &QPushButton::clicked, this, &QWidget::close);
    connect(Button12, &QPushButton::clicked, this, &TForm2::Button12Click);
    connect(Button13, &QPushButton::clicked, this, &TForm2::Button13Click);
    connect(Button14, &QPushButton::clicked, this, &TForm2::Button14Click);
    tmr1 = new QTimer(this);
    tmr1->setInterval(10);
    connect(tmr1, &QTimer::timeout, this, &TForm2::tmr1Timer);
    startProgram = [this](const QString& program) { QProcess::startDetached(program, {}, folder_); };
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    FormCreate();
    tmr1->start();
}

TForm2::~TForm2() = default;

void TForm2::FormCreate() {
    if (ProcessRunning(folder_, kClientProgram)) KillProcess(folder_, kClientProgram, clientCloseGraceMs);
    FFtp = new TVemrakFtp(this);
    FFtp->SetConnectionCount(1);
    FFtp->OnProgress = [this](float s, float f, qint64 t, qint64 d) { ShowProgress(s, f, t, d); };
    FFtp->OnComplete = [this](TTransferStatus st, qint64 t, qint64 b) { DownloadFinished(st, t, b); };
    FFtp->OnRetryQuery = AlwaysRetry;
    const UpdaterSettings s = ReadUpdaterSettings(folder_);
    FFtp->setDefaultLogin(s.ftpUser, s.ftpPassword);
    publicKey_ = s.publicKey;
    FSigFtp = new TVemrakFtp(this);
    FSigFtp->SetConnectionCount(1);
    FSigFtp->setDefaultLogin(s.ftpUser, s.ftpPassword);
    FSigFtp->OnRetryQuery = AlwaysRetry;
    FSigFtp->OnComplete = [this](TTransferStatus st, qint64, qint64) { SignatureFinished(st); };
    QString url, error;
    if (!UpdateUrl(folder_, &url, &error)) {
        showError(error);
        return;
    }
    Edit1->setText(url);
    Edit2->setText(ProgramFile(folder_, kPackageName));
}

void TForm2::tmr1Timer() {
    tmr1->stop();
    // A run killed while it replaced the program files is ended first: finished (the release is then
    // in place, the client starts) or rolled back (this run then updates as usual).
    QString error;
    switch (RecoverRelease(folder_, &error)) {
        case RecoverResult::Finished:
            QFile::remove(ProgramFile(folder_, kPackageName));
            removeSignature();
            startClientUnlessRunning();
            close();
            return;
        case RecoverResult::Failed:
            showPlain(QStringLiteral("上次中断的升级既无法完成也无法还原，程序文件可能不完整。\n") + error);
            return;
        case RecoverResult::Interrupted:
            return;
        case RecoverResult::Nothing:
        case RecoverResult::Undone:
            break;
    }
    Button1Click();
}

void TForm2::Button1Click() {
    if (keptPackageWhole()) {
        // The package came whole on an earlier run, which lost its signature's step: the signature
        // decides whether it is used as it is or fetched again.
        checkingKept_ = true;
        fetchSignature();
        return;
    }
    FFtp->Download(Edit1->text(), Edit2->text(), true);
}

bool TForm2::keptPackageWhole() const {
    const QString package = ProgramFile(folder_, kPackageName);
    // A download that ran (or was killed) midway lies in the resume file, or under the package's name
    // with its trailer: the transfer continues it.
    if (Edit2->text() != package || QFile::exists(package + kResumeSuffix)) return false;
    QFile f(package);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= 0) return false;
    QByteArray settings;
    return !readTrailer(f.handle(), f.size(), &settings);
}

void TForm2::fetchSignature() {
    QFile::remove(ProgramFile(folder_, kSignatureName));
    FSigFtp->Download(Edit1->text() + QStringLiteral(".sig"), ProgramFile(folder_, kSignatureName), true);
    if (!FSigFtp->Busy()) SignatureFinished(tsFailed);
}

void TForm2::ShowProgress(float speed, float fraction, qint64 total, qint64 done) {
    ProgressBar1->setValue(qBound(0, int(double(fraction) * 100.0), 100));
    Label1->setText(QString::number(double(speed), 'f', 2) + QStringLiteral("KB/s"));
    Label2->setText(QString::number(ProgressBar1->value()) + QStringLiteral("%"));
    Label7->setText(QStringLiteral("%1/%2 MB").arg(double(total) / 1048576.0, 0, 'f', 2).arg(double(done) / 1048576.0, 0, 'f', 2));
}

void TForm2::showPlain(const QString& text) { ShowNotice(this, text, QCoreApplication::applicationName(), msgbox::Icon::None, "ShowMessage"); }

void TForm2::showError(const QString& text) { ShowNotice(this, text, QCoreApplication::applicationName(), msgbox::Icon::Error, "ShowException"); }

void TForm2::DownloadFinished(TTransferStatus status, qint64, qint64) {
    if (status == tsCompleted) {
        // The package is complete: its signature comes from the same place, beside it.
        fetchSignature();
        return;
    }
    reportFailure(status, FFtp->LastError());
}

void TForm2::reportFailure(TTransferStatus status, const QString& why) {
    if (status == tsStoppedByUser)
        showPlain(QStringLiteral("被用户正常中止"));
    else
        showPlain(QStringLiteral("操作数据错误中止") + (why.isEmpty() ? QString() : QStringLiteral("：") + why));
}

void TForm2::SignatureFinished(TTransferStatus status) {
    const bool kept = std::exchange(checkingKept_, false);
    if (status == tsCompleted) {
        QString error;
        if (kept && !VerifyPackage(ProgramFile(folder_, kPackageName), ProgramFile(folder_, kSignatureName), publicKey_, &error)) {
            // The kept package is not the one the server signs now (a newer release, or damaged): it
            // goes, and the package is fetched again in full and checked as any other.
            QFile::remove(ProgramFile(folder_, kPackageName));
            removeSignature();
            FFtp->Download(Edit1->text(), Edit2->text(), true);
            return;
        }
        return Button14Click();
    }
    // The server says it has no signature for the package: the package is refused. Otherwise the
    // signature could not be fetched (the connection lost, a refusal that may pass such as 421 "try
    // later"): the complete package stays where it is, nothing is unpacked.
    if (FSigFtp->FileMissingOnServer()) return refusePackage(FSigFtp->LastError());
    removeSignature();
    reportFailure(status, FSigFtp->LastError());
}

void TForm2::removeSignature() {
    for (const QString& f : {kSignatureName, kSignatureName + kResumeSuffix}) QFile::remove(ProgramFile(folder_, f));
}

void TForm2::refusePackage(const QString& reason) {
    QFile::remove(ProgramFile(folder_, kPackageName));
    removeSignature();
    showPlain(QStringLiteral("升级包的签名缺失或无效，程序文件没有任何改动。") + (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason));
}

bool TForm2::ZipFolder(bool extract, int, const QString& folder, const QString& archive, ApplyOutcome* outcome) {
    if (!extract) {
        outcome->result = ApplyResult::Refused;
        outcome->error = QStringLiteral("不支持打包");
        return false;
    }
    QString dir = folder;
    if (dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    *outcome = ApplyRelease(archive, dir, kClientProgram);
    return outcome->result == ApplyResult::Applied;
}

void TForm2::Button14Click() {
    const QString package = ProgramFile(folder_, kPackageName);
    QString error;
    if (!VerifyPackage(package, ProgramFile(folder_, kSignatureName), publicKey_, &error)) return refusePackage(error);
    ApplyOutcome out;
    ZipFolder(true, 0, folder_, package, &out);
    switch (out.result) {
        case ApplyResult::Applied:
            QFile::remove(package);
            removeSignature();
            startClientUnlessRunning();
            close();
            return;
        case ApplyResult::Refused:
            QFile::remove(package);
            removeSignature();
            showPlain(QStringLiteral("升级包解压失败，程序文件没有任何改动。\n") + out.error);
            return;
        case ApplyResult::NotApplied:
            // The package is good; what stood in the way (a file in use, a full disk) may pass.
            removeSignature();
            showPlain((out.restored > 0 ? QStringLiteral("升级没有完成：已替换的 %1 个文件都已还原，程序文件没有任何改动。").arg(out.restored)
                                        : QStringLiteral("升级没有完成，程序文件没有任何改动。")) +
                      QStringLiteral("\n") + out.error + QStringLiteral("\n升级包已保留，下次升级时不必重新下载。"));
            return;
        case ApplyResult::Incomplete:
            removeSignature();
            showPlain(QStringLiteral("升级没有完成，已替换的文件未能全部还原，下次升级时将继续还原。\n") + out.error);
            return;
        case ApplyResult::Interrupted:
            return;  // stopped by the test hook where a kill would stop: everything stays as it is
    }
}

void TForm2::startClientUnlessRunning() {
    if (!ProcessRunning(folder_, kClientProgram) && startProgram) startProgram(ProgramFile(folder_, kClientProgram));
}

void TForm2::Button13Click() {
    QFile in(ProgramFile(folder_, kClientProgram));
    if (!in.open(QIODevice::ReadOnly)) {
        showError(QStringLiteral("无法读取文件：") + in.fileName());
        return;
    }
    QByteArray data = in.readAll();
    CompressStream(data);
    QFile out(ProgramFile(folder_, kClientProgram + QStringLiteral(".zip")));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size()) showError(QStringLiteral("无法写入文件：") + out.fileName());
}

void TForm2::Button12Click() {
    const QString packed = ProgramFile(folder_, kClientProgram + QStringLiteral(".zip"));
    QFile in(packed);
    QByteArray data;
    if (in.open(QIODevice::ReadOnly)) data = in.readAll();
    if (!in.isOpen() || !DecompressStream(data)) {
        showError(QStringLiteral("无法解压文件：") + packed);
        return;
    }
    in.close();
    // Written beside and renamed, so a failed write leaves the old program in place.
    const QString target = ProgramFile(folder_, kClientProgram);
    QFile out(target + QStringLiteral(".part"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size()) {
        out.remove();
        showError(QStringLiteral("无法写入文件：") + target);
        return;
    }
    out.close();
    if (QFile::exists(target)) out.setPermissions(QFile(target).permissions());
    ::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData());
    QFile::remove(packed);
    startClientUnlessRunning();
    close();
}

void TForm2::closeEvent(QCloseEvent* e) {
    // While a transfer runs, "Update.zip~Cfg" holds its recorded progress for the next start.
    if (!FFtp->Busy()) QFile::remove(ProgramFile(folder_, kPackageName + kResumeSuffix));
    e->accept();
}

}  // namespace belq::updater
