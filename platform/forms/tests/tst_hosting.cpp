// Hosting of the window bases in a work area: the order of interface calls at opening, one window
// per key, tab bookkeeping on close, freeing; keys (Enter/Down/Up, F1) on a base window.
#include "AppClient.h"
#include "DialogPlacement.h"
#include "FrmRoot.h"
#include "FrmXxx.h"
#include "MsgBox.h"
#include "NewForm.h"
#include "ShellOpen.h"
#include "WorkArea.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace belq;
namespace mb = belq::msgbox;

namespace {

QStringList callLog;

// A plain dialog-base window that logs the interface calls it receives.
class LoggedForm : public TFRM_JIBEN {
public:
    explicit LoggedForm(const QString& caption) { setWindowTitle(caption); }
    HResult GetFormStyle(int& s) override {
        callLog << "GetFormStyle";
        return TFRM_JIBEN::GetFormStyle(s);
    }
    HResult SetLeft(int v) override {
        callLog << QStringLiteral("SetLeft %1").arg(v);
        return TFRM_JIBEN::SetLeft(v);
    }
    HResult SetTop(int v) override {
        callLog << QStringLiteral("SetTop %1").arg(v);
        return TFRM_JIBEN::SetTop(v);
    }
    HResult BeforeShow() override {
        callLog << "BeforeShow";
        return TFRM_JIBEN::BeforeShow();
    }
    HResult Show() override {
        callLog << "Show";
        return TFRM_JIBEN::Show();
    }
    HResult GetName(QString& n) override {
        callLog << "GetName";
        return TFRM_JIBEN::GetName(n);
    }
    HResult Maximize() override {
        callLog << "Maximize";
        return TFRM_JIBEN::Maximize();
    }
};

// A window whose key handler takes Enter for itself.
class EnterTaker : public TFRM_JIBEN {
public:
    int enters = 0;
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override {
        TFRM_JIBEN::FormKeyDown(key, shift);
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ++enters;
            key = 0;
        }
    }
};

// A dialog-base window that notes where it stood when its native window was made (on X11 a move
// between that moment and the first mapping can leave Qt with a wrong idea of where the window is).
class CreationSpy : public TFRM_JIBEN {
public:
    explicit CreationSpy(Qt::WindowFlags flags = {}) {
        if (flags) setWindowFlags(flags);
    }
    QPoint atCreation{-1, -1};

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::PlatformSurface && static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
            atCreation = pos();
        return TFRM_JIBEN::event(e);
    }
};

// The main window's part of hosting, reduced to a work area and a list of tab texts.
struct FakeHost {
    QMdiArea area;
    QStringList tabs;
    int current = -1;
    int created = 0;
    QStringList tabCalls;

    FakeHost() {
        area.resize(1000, 700);
        MainWindowHooks& h = mainWindowHooks();
        h.createFormByClass = [this](const QString& key) -> IFormInformation* {
            ++created;
            THostedForm* f = key.startsWith(QLatin1String("xxx")) ? static_cast<THostedForm*>(new TFRM_XXX) : new LoggedForm(QStringLiteral("窗口") + key);
            if (key.startsWith(QLatin1String("xxx"))) f->setWindowTitle(key);
            if (key.startsWith(QLatin1String("big"))) f->resize(853, 523);
            HostInArea(area, f);
            return f;
        };
        h.splitterLeft = [] { return 10; };
        h.removeTab = [this](int i) {
            tabCalls << QStringLiteral("remove %1").arg(i);
            tabs.removeAt(i);
        };
        h.activateTab = [this](int i) {
            tabCalls << QStringLiteral("activate %1").arg(i);
            current = i;
        };
        area.show();
    }
    ~FakeHost() { mainWindowHooks() = MainWindowHooks(); }

    // Opens the window of a key the way the main window does.
    int open(const QString& key) {
        const int before = AppClient->OpenFormKeys.count();
        const int i = AppClient->OpenClassForm(key);
        IFormInformation* f = nullptr;
        AppClient->GetOpenForm(i, f);
        if (AppClient->OpenFormKeys.count() > before) {
            QString caption;
            OleCheck(f->GetCaption(caption));
            tabs << caption;
        } else {
            OleCheck(f->Maximize());
        }
        current = i;
        return i;
    }
    THostedForm* form(int i) {
        IFormInformation* f = nullptr;
        AppClient->GetOpenForm(i, f);
        return dynamic_cast<THostedForm*>(f);
    }
};

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Lays line edits out one under the other in `w`, shows it as the active window and puts the focus in the first.
template <size_t N>
void showWithEdits(QWidget& w, QLineEdit* (&edits)[N]) {
    auto* layout = new QVBoxLayout(&w);
    for (auto*& edit : edits) layout->addWidget(edit = new QLineEdit(&w));
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    edits[0]->setFocus();
    QTRY_VERIFY(edits[0]->hasFocus());
}

// The same with one line edit.
void showWithEdit(QWidget& w, QLineEdit*& edit) {
    QLineEdit* edits[1] = {};
    showWithEdits(w, edits);
    edit = edits[0];
}

}  // namespace

class TestHosting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        AppClient = new TAppClient;
        AppClientIntf = AppClient;
        mb::script::begin();
    }
    void cleanupTestCase() {
        mb::script::end();
        delete AppClient;
        AppClient = nullptr;
        AppClientIntf = nullptr;
    }

    void openReopenAndCloseKeepTabsInStep() {
        FakeHost host;
        callLog.clear();
        QCOMPARE(host.open("A"), 0);
        QCOMPARE(callLog, (QStringList{"GetFormStyle", "SetLeft 185", "SetTop 0", "BeforeShow", "Show", "GetName"}));
        THostedForm* a = host.form(0);
        QVERIFY(a && a->HostFrame());
        QCOMPARE(a->HostFrame()->pos(), QPoint(185, 0));
        QVERIFY(a->isVisible() && a->IsHosted());
        QCOMPARE(host.tabs, QStringList{"窗口A"});

        // Asking again maximises the open window and selects its tab; nothing new is made.
        host.open("B");
        callLog.clear();
        QCOMPARE(host.open("A"), 0);
        QCOMPARE(callLog, QStringList{"Maximize"});
        QCOMPARE(host.created, 2);
        QCOMPARE(host.current, 0);
        QVERIFY(a->HostFrame()->isMaximized());
        QCOMPARE(host.area.subWindowList().size(), 2);

        // Windows of one class get distinct names, so closing one removes exactly its own entry.
        host.open("C");
        QCOMPARE(AppClient->OpenFormNames.strings(), (QStringList{"TFRM_JIBEN", "TFRM_JIBEN_1", "TFRM_JIBEN_2"}));

        // The last window.
        QPointer<THostedForm> c = host.form(2);
        QCOMPARE(c->Close(), kSOk);
        flushDeletes();
        QVERIFY(c.isNull());
        QCOMPARE(host.tabCalls, (QStringList{"remove 2", "activate 1"}));
        QCOMPARE(host.tabs, (QStringList{"窗口A", "窗口B"}));
        QCOMPARE(host.area.subWindowList().size(), 2);

        // A middle window: the tab now at its index becomes current.
        host.open("C");
        host.tabCalls.clear();
        QPointer<THostedForm> b = host.form(1);
        QCOMPARE(b->Close(), kSOk);
        flushDeletes();
        QVERIFY(b.isNull());
        QCOMPARE(host.tabCalls, (QStringList{"remove 1", "activate 1"}));
        QCOMPARE(host.tabs, (QStringList{"窗口A", "窗口C"}));
        QCOMPARE(AppClient->OpenFormKeys.strings(), (QStringList{"A", "C"}));

        // Down to the only window: no tab is left to select.
        QCOMPARE(host.form(0)->Close(), kSOk);
        host.tabCalls.clear();
        QPointer<THostedForm> only = host.form(0);
        QCOMPARE(only->Close(), kSOk);
        flushDeletes();
        QVERIFY(only.isNull());
        QCOMPARE(host.tabCalls, QStringList{"remove 0"});
        QVERIFY(host.tabs.isEmpty());
        QCOMPARE(AppClient->OpenFormNames.count(), 0);
        QVERIFY(host.area.subWindowList().isEmpty());
    }

    // A window that set its size keeps it inside its frame, which adds its borders and title bar.
    void hostedWindowKeepsItsOwnSize() {
        FakeHost host;
        THostedForm* b = host.form(host.open(QStringLiteral("big")));
        QTRY_COMPARE(b->size(), QSize(853, 523));
        QCOMPARE(b->HostFrame()->size(), QSize(853, 523).grownBy(b->HostFrame()->contentsMargins()));
        b->Close();
        flushDeletes();
    }

    void exitActionAndFrameCloseRunTheCloseRule() {
        FakeHost host;
        host.open("xxx1");
        host.open("xxx2");
        QPointer<TFRM_XXX> first = qobject_cast<TFRM_XXX*>(host.form(0));
        QVERIFY(first);
        // Every operation of a bill base that overrides nothing runs and changes nothing.
        for (QAction* a : first->acts.all())
            if (a != first->acts.ActExitForm) a->trigger();
        QCOMPARE(AppClient->OpenFormKeys.count(), 2);
        first->acts.ActExitForm->trigger();
        flushDeletes();
        QVERIFY(first.isNull());
        QCOMPARE(AppClient->OpenFormKeys.strings(), QStringList{"xxx2"});
        // Closing the work-area frame (its own close button) runs the window's close rule too.
        QPointer<THostedForm> second = host.form(0);
        second->HostFrame()->close();
        flushDeletes();
        QVERIFY(second.isNull());
        QCOMPARE(AppClient->OpenFormKeys.count(), 0);
        QVERIFY(host.tabs.isEmpty());
    }

    void modalDialogCloseChangesNoListAndIsNotFreed() {
        FakeHost host;
        host.open("A");
        auto* dialog = new TFRM_JIBEN;  // shown by its opener, never registered
        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        flushDeletes();
        QCOMPARE(AppClient->OpenFormKeys.count(), 1);
        QVERIFY(!dialog->isVisible());
        delete dialog;  // the opener frees it after reading the results
        QCOMPARE(host.form(0)->Close(), kSOk);
        flushDeletes();
    }

    // A dialog opens centred on the hosted window the user works in, whether it is a platform window
    // or a plain dialog without a parent; a dialog its code has moved stays where it was put.
    void dialogsOpenCentredOnTheirOwner() {
        InstallDialogPlacement(*qApp);
        FakeHost host;
        host.area.setGeometry(20, 20, 760, 540);
        host.open("A");
        THostedForm* hosted = host.form(0);
        QMdiSubWindow* frame = hosted->HostFrame();
        frame->setGeometry(260, 200, 360, 300);  // lower right in the work area, away from its centre
        auto* field = new QLineEdit(hosted);
        field->show();
        host.area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.area));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        const QPoint owner = QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size()).center();
        QDialog plain;
        plain.resize(220, 120);
        TFRM_JIBEN base;
        base.resize(200, 140);
        // A frameless base window whose size is set is placed before its native window is made and
        // not moved after it; one sized by its layout is placed when shown, at its final size.
        CreationSpy frameless(Qt::Dialog | Qt::FramelessWindowHint);
        frameless.setFixedSize(240, 90);
        TFRM_JIBEN laidOut;
        laidOut.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        auto* lay = new QVBoxLayout(&laidOut);
        auto* tall = new QLineEdit(&laidOut);
        tall->setMinimumSize(260, 150);
        lay->addWidget(tall);
        for (QDialog* d : {&plain, static_cast<QDialog*>(&base), static_cast<QDialog*>(&frameless), static_cast<QDialog*>(&laidOut)}) {
            d->show();
            const QPoint at = d->frameGeometry().center();
            QVERIFY2(qAbs(at.x() - owner.x()) <= 1 && qAbs(at.y() - owner.y()) <= 1,
                     qPrintable(QStringLiteral("%1,%2 against %3,%4").arg(at.x()).arg(at.y()).arg(owner.x()).arg(owner.y())));
            d->hide();
        }
        QCOMPARE(frameless.atCreation, frameless.pos());
        QVERIFY(laidOut.width() >= 260);
        QDialog placed;
        placed.resize(100, 80);
        placed.move(5, 5);
        placed.show();
        QCOMPARE(placed.pos(), QPoint(5, 5));
        placed.hide();
        QCOMPARE(hosted->Close(), kSOk);
        flushDeletes();
    }

    void interfaceDefaults() {
        TFRM_JIBEN f;
        bool available = false;
        QCOMPARE(f.GetAvailable(available), kSOk);
        QVERIFY(available);
        int style = -1;
        QCOMPARE(f.GetFormStyle(style), kSOk);
        QCOMPARE(style, 0);
        QCOMPARE(f.SetParam(1, Variant(5)), kSOk);
        QCOMPARE(f.BeforeShow(), kSOk);
        QString caption;
        QCOMPARE(f.GetCaption(caption), kSOk);
        QCOMPARE(caption, QStringLiteral("FRM_JIBEN"));
        QCOMPARE(f.size(), QSize(408, 361));
    }

    void newFormShowRestoresMinimised() {
        TNewForm f;
        f.showMinimized();
        QCOMPARE(f.Show(), kSOk);
        QVERIFY(!f.isMinimized());
        f.showMaximized();
        QCOMPARE(f.Show(), kSOk);
        QVERIFY(f.isMaximized());
    }

    void enterDownUpMoveTheFocus() {
        TFRM_JIBEN f;
        QLineEdit* e[3];
        showWithEdits(f, e);
        if (QTest::currentTestFailed()) return;
        QTest::keyClick(e[0], Qt::Key_Return);
        QTRY_VERIFY(e[1]->hasFocus());
        QTest::keyClick(e[1], Qt::Key_Down);
        QTRY_VERIFY(e[2]->hasFocus());
        QTest::keyClick(e[2], Qt::Key_Up);
        QTRY_VERIFY(e[1]->hasFocus());
        f.close();

        // The window sees the key first: Enter taken by its key handler moves nothing, Down still moves.
        EnterTaker g;
        QLineEdit* ge[2];
        showWithEdits(g, ge);
        if (QTest::currentTestFailed()) return;
        QTest::keyClick(ge[0], Qt::Key_Return);
        QCOMPARE(g.enters, 1);
        QVERIFY(ge[0]->hasFocus());
        QTest::keyClick(ge[0], Qt::Key_Down);
        QTRY_VERIFY(ge[1]->hasFocus());
        QCOMPARE(g.enters, 1);
        g.close();
    }

    void f1OpensTheHelpFileOrSaysItIsBroken() {
        QList<QUrl> opened;
        shell::setOpenHook([&](const QUrl& url) {
            opened << url;
            return true;
        });
        shell::HelpViewer::instance().setViewerProgram(QString());
        const QString helpFile = TFRM_ROOT::HelpFilePath();
        QCOMPARE(helpFile, QDir(QCoreApplication::applicationDirPath()).filePath("help/Quorvelhelp.chm"));
        const bool existed = QFile::exists(helpFile);

        TFRM_JIBEN f;
        QLineEdit* edit = nullptr;
        showWithEdit(f, edit);
        if (QTest::currentTestFailed()) return;

        if (!existed) {
            mb::script::clearShown();
            QTest::keyClick(edit, Qt::Key_F1);
            QCOMPARE(mb::script::count(), 1);
            QCOMPARE(mb::script::last().text, QStringLiteral(" help.chm 帮助文件损坏！"));
            QVERIFY(opened.isEmpty());
            QVERIFY(QDir().mkpath(QFileInfo(helpFile).absolutePath()));
            QFile file(helpFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("ITSF");
        }
        mb::script::clearShown();
        QTest::keyClick(edit, Qt::Key_F1);
        QCOMPARE(mb::script::count(), 0);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().toLocalFile(), helpFile);
        if (!existed) {
            QFile::remove(helpFile);
            QDir().rmdir(QFileInfo(helpFile).absolutePath());
        }

        // The query base previews no keys unless the window asks for it.
        TNewForm q;
        QLineEdit* qedit = nullptr;
        showWithEdit(q, qedit);
        if (QTest::currentTestFailed()) return;
        opened.clear();
        QTest::keyClick(qedit, Qt::Key_F1);
        QVERIFY(opened.isEmpty());
        shell::setOpenHook({});
    }
};

QTEST_MAIN(TestHosting)
#include "tst_hosting.moc"
