/*
 * A Qt Test suite for the toolkit's widgets, covering key-driven focus movement, the figure edit
 * replacing its text when it takes focus, tree-combo selection and refilling, drag-and-drop
 * reordering in a tree, the shell-open layer, and the help viewer's process handling. The helpers
 * in the anonymous namespace do three jobs: they build a fixed tree whose items carry their codes
 * under Qt::UserRole, find items by that code, and send a synthetic drag enter, move and drop to a
 * viewport. Each slot builds its own widgets on the stack. The one shared setting is the shell
 * open hook, which shellOpen sets and then resets to empty. helpViewer relies on /bin/sh,
 * /bin/sleep and /proc.
 */
#include "DragTreeWidget.h"
#include "FigureEdit.h"
#include "FocusMover.h"
#include "ShellOpen.h"
#include "TreeComboBox.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <csignal>
#include <functional>

using namespace belq;

namespace {

// root "类别" with 001 (children 001001, 001002) and 002; keys are the codes.
void fillTree(QTreeWidget* tree) {
    // The root holds an empty key, so byKey with an empty key finds it.
    auto* root = new QTreeWidgetItem(tree, {"类别"});
    root->setData(0, Qt::UserRole, QString());
    for (const char* code : {"001", "002"}) {
        auto* n = new QTreeWidgetItem(root, {QString("(%1)").arg(code)});
        n->setData(0, Qt::UserRole, QString(code));
    }
    for (const char* code : {"001001", "001002"}) {
        // root->child(0) is "001", because the first loop appends its children in order.
        auto* n = new QTreeWidgetItem(root->child(0), {QString("(%1)").arg(code)});
        n->setData(0, Qt::UserRole, QString(code));
    }
    // Collapsed items have an empty visualItemRect, and the tests click or drop at the centres of
    // nested rows.
    tree->expandAll();
}

// Walks the items depth-first and returns the first whose UserRole text equals key, or nullptr. An
// empty key matches only a top-level item.
QTreeWidgetItem* byKey(QTreeWidget* tree, const QString& key) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key && !(key.isEmpty() && (*it)->parent())) return *it;
    return nullptr;
}

// Sends enter, move and drop to the viewport in the order a real drag delivers them. The payload
// is empty under the item-view move type, so the tests set the dragged node as current item before
// each drop.
void sendDrop(DragTreeWidget& tree, const QPoint& pos) {
    QMimeData mime;
    mime.setData("application/x-qabstractitemmodeldatalist", QByteArray());
    QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &move);
    QDropEvent drop(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &drop);
}

}  // namespace

class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    // The focus chain is e1, e2, memo, combo, spin, off (disabled), e3, btn. For example, Up from
    // e1 wraps to btn, and Up from e3 skips off and lands on spin.
    void focusMoves_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("keptByWindow");
        // Keys are stored as int and turned back into Qt::Key when clicked.
        const int enter = Qt::Key_Return, down = Qt::Key_Down, up = Qt::Key_Up;
        QTest::newRow("Enter: next") << "e1" << enter << "e2" << false;
        QTest::newRow("keypad Enter: next") << "e1" << int(Qt::Key_Enter) << "e2" << false;
        QTest::newRow("Down: next") << "e2" << down << "memo" << false;
        QTest::newRow("Up: previous") << "e2" << up << "e1" << false;
        QTest::newRow("Up from first wraps") << "e1" << up << "btn" << false;
        QTest::newRow("memo keeps Enter") << "memo" << enter << "memo" << false;
        QTest::newRow("memo keeps Down") << "memo" << down << "memo" << false;
        QTest::newRow("closed combo: Down moves") << "combo" << down << "spin" << false;
        QTest::newRow("spin box keeps Up") << "spin" << up << "spin" << false;
        QTest::newRow("spin box: Enter moves") << "spin" << enter << "e3" << false;
        QTest::newRow("button keeps Enter") << "btn" << enter << "btn" << false;
        QTest::newRow("button: Down moves on") << "btn" << down << "e1" << false;
        QTest::newRow("disabled control skipped") << "e3" << up << "spin" << false;
        // With keepKeys on e1, Enter is left to the widget and focus stays on e1.
        QTest::newRow("kept by the window") << "e1" << enter << "e1" << true;
    }
    void focusMoves() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        QFETCH(bool, keptByWindow);
        // The child widgets are owned by w through the layout, so each data row gets a fresh
        // window.
        QWidget w;
        auto* lay = new QVBoxLayout(&w);
        auto add = [&](QWidget* c, const char* name) {
            c->setObjectName(name);
            lay->addWidget(c);
            return c;
        };
        add(new QLineEdit, "e1");
        add(new QLineEdit, "e2");
        // add returns the widget it was given, so the casts recover its real type.
        auto* memo = static_cast<QPlainTextEdit*>(add(new QPlainTextEdit, "memo"));
        auto* combo = static_cast<QComboBox*>(add(new QComboBox, "combo"));
        combo->addItems({"x", "y"});
        add(new QSpinBox, "spin");
        add(new QLineEdit, "off")->setEnabled(false);
        add(new QLineEdit, "e3");
        add(new QPushButton("ok"), "btn");
        FocusMover::install(&w);
        w.show();
        // Focus can only be set and checked reliably once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* start = w.findChild<QWidget*>(from);
        if (keptByWindow) FocusMover::keepKeys(start);
        start->setFocus();
        // Focus changes may arrive asynchronously, so the check retries until it holds.
        QTRY_COMPARE(QApplication::focusWidget(), start);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(QApplication::focusWidget()->objectName(), to);
        // A memo that keeps Enter inserts a line break into its empty text.
        if (from == "memo" && key == Qt::Key_Return) QCOMPARE(memo->toPlainText(), QString("\n"));
        // Every row checks this. In the Down row from the combo, it shows that focus moved instead
        // of the combo stepping from "x" to "y".
        QCOMPARE(combo->currentIndex(), 0);  // a moved-from combo did not change its item
    }

    // A figure edit is replaced whole by what is typed once it takes the focus: by a click (the press
    // placing the cursor is undone by the release), by the keys of the focus mover and by the program.
    // A second click into it while it has the focus places the cursor for an edit inside the figure.
    void figureEditTakesTheFigureWhole() {
        QWidget w;
        auto* lay = new QVBoxLayout(&w);
        auto* other = new QLineEdit;
        auto* figure = new FigureEdit;
        lay->addWidget(other);
        lay->addWidget(figure);
        FocusMover::install(&w);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The figure's text after "2" was replaced by `typed` typed once `focus` gave it the focus.
        const auto typeInto = [&](const std::function<void()>& focus, const QString& typed) -> QString {
            other->setFocus();
            // Marker strings make a failed focus step show up in the QCOMPARE message instead of a
            // wrong text.
            if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == other; })) return QStringLiteral("(other not focused)");
            // Each case starts with the figure unfocused and holding "2".
            figure->setText(QStringLiteral("2"));
            focus();
            if (QApplication::focusWidget() != figure) return QStringLiteral("(figure not focused)");
            QTest::keyClicks(figure, typed);
            return figure->text();
        };
        QCOMPARE(typeInto([&] { QTest::mouseClick(figure, Qt::LeftButton, {}, figure->rect().center()); }, QStringLiteral("1")), QStringLiteral("1"));
        // A click at x = 3 would put the cursor before "2", giving "72" unless the text is taken
        // whole.
        QCOMPARE(typeInto([&] { QTest::mouseClick(figure, Qt::LeftButton, {}, QPoint(3, figure->height() / 2)); }, QStringLiteral("7")), QStringLiteral("7"));
        // Enter in the other edit moves focus on to the figure through the focus mover.
        QCOMPARE(typeInto([&] { QTest::keyClick(other, Qt::Key_Return); }, QStringLiteral("5")), QStringLiteral("5"));
        QCOMPARE(typeInto([&] { figure->setFocus(); }, QStringLiteral("4")), QStringLiteral("4"));
        // Focused already: the click puts the cursor at the end of "4", the 0 is added.
        QTest::mouseClick(figure, Qt::LeftButton, {}, figure->rect().center());
        QTest::keyClicks(figure, QStringLiteral("0"));
        QCOMPARE(figure->text(), QStringLiteral("40"));
    }

    // Only window a has the mover, and only b is shown, so Enter in b1 must leave focus where it
    // is.
    void focusMoverOnlyActsInItsWindow() {
        QWidget a, b;
        auto* la = new QVBoxLayout(&a);
        auto* a1 = new QLineEdit;
        auto* a2 = new QLineEdit;
        la->addWidget(a1);
        la->addWidget(a2);
        auto* lb = new QVBoxLayout(&b);
        auto* b1 = new QLineEdit;
        auto* b2 = new QLineEdit;
        lb->addWidget(b1);
        lb->addWidget(b2);
        FocusMover::install(&a);
        b.show();
        QVERIFY(QTest::qWaitForWindowActive(&b));
        b1->setFocus();
        QTest::keyClick(b1, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), b1);
    }

    void treeComboSelection() {
        TreeComboBox combo;
        fillTree(combo.treeWidget());
        combo.resize(200, 24);
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        // Counts the nodeSelected emissions across the whole slot.
        QSignalSpy selected(&combo, &TreeComboBox::nodeSelected);
        QString textWhenClosed;
        connect(&combo, &TreeComboBox::popupClosed, this, [&] { textWhenClosed = combo.text(); });

        combo.showPopup();
        QVERIFY(combo.isPopupVisible());
        QTreeWidget* tree = combo.treeWidget();
        QTreeWidgetItem* leaf = byKey(tree, "001002");
        // Clicks the centre of the leaf's row in viewport coordinates.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(leaf).center());
        QVERIFY(!combo.isPopupVisible());
        QCOMPARE(combo.text(), QString("(001002)"));
        QCOMPARE(combo.key().toString(), QString("001002"));
        QCOMPARE(combo.selectedItem(), leaf);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(textWhenClosed, QString("(001002)"));  // the choice is made before the close

        // Keys in the drop-down: Escape keeps the choice, Enter takes the current node.
        combo.showPopup();
        // Moving the current node and then pressing Escape must not change the chosen key.
        tree->setCurrentItem(byKey(tree, "002"));
        QTest::keyClick(tree, Qt::Key_Escape);
        QVERIFY(!combo.isPopupVisible());
        QCOMPARE(combo.key().toString(), QString("001002"));
        combo.showPopup();
        QCOMPARE(tree->currentItem(), leaf);  // opens on the chosen node
        tree->setCurrentItem(byKey(tree, "002"));
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(combo.text(), QString("(002)"));
        QCOMPARE(selected.count(), 2);

        // A programmatic selection changes the text; the spy's count is not checked here.
        combo.setSelectedItem(combo.findItemByKey(QString("001")));
        QCOMPARE(combo.text(), QString("(001)"));
        QCOMPARE(combo.findItemByKey(QString("999")), nullptr);
        combo.setSelectedItem(nullptr);
        // Clearing the selection empties the text and leaves an invalid key.
        QVERIFY(combo.text().isEmpty() && !combo.key().isValid());

        // Refilling the tree forgets a chosen node that went with it; its text and key stay, and the
        // drop-down opens again without touching the removed node.
        combo.setSelectedItem(combo.findItemByKey(QString("001002")));
        // The item is deleted directly; the combo drops its pointer but keeps text and key.
        delete combo.findItemByKey(QString("001002"));
        QCOMPARE(combo.selectedItem(), nullptr);
        QCOMPARE(combo.key().toString(), QString("001002"));
        combo.setSelectedItem(combo.findItemByKey(QString("002")));
        tree->clear();
        QCOMPARE(combo.selectedItem(), nullptr);
        // Refilling creates new items, and the popup must open without touching the deleted one.
        fillTree(tree);
        combo.showPopup();
        QVERIFY(combo.isPopupVisible());
        combo.hidePopup();
        QCOMPARE(combo.text(), QString("(002)"));
    }

    void dragAndDrop() {
        DragTreeWidget tree;
        fillTree(&tree);
        tree.resize(300, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // Each emission carries the dragged node's key, then the target's key.
        QSignalSpy keys(&tree, &DragTreeWidget::nodeKeysDropped);
        QTreeWidgetItem* n001 = byKey(&tree, "001");
        QTreeWidgetItem* n002 = byKey(&tree, "002");
        QTreeWidgetItem* n001002 = byKey(&tree, "001002");

        tree.setCurrentItem(n002);
        sendDrop(tree, tree.visualItemRect(n001).center());
        // With node dragging off, a drop emits nothing.
        QCOMPARE(keys.count(), 0);  // drag mode off

        tree.setNodeDragEnabled(true);
        // The tree only reports the drop; this connection plays the window's part of moving the
        // node.
        connect(&tree, &DragTreeWidget::nodeDropped, &tree, &DragTreeWidget::moveBefore);
        sendDrop(tree, tree.visualItemRect(n001).center());
        QCOMPARE(keys.count(), 1);
        QCOMPARE(keys.at(0).at(0).toString(), QString("002"));
        QCOMPARE(keys.at(0).at(1).toString(), QString("001"));
        QTreeWidgetItem* root = tree.topLevelItem(0);
        // Dropping 002 onto 001 puts 002 first among the root's children, and 001 keeps both of
        // its children.
        QCOMPARE(root->child(0), n002);  // the window moved it before the target
        QCOMPARE(root->child(1), n001);
        QCOMPARE(n001->childCount(), 2);

        // Onto its own descendant, onto itself, or outside any node: nothing.
        tree.setCurrentItem(n001);
        sendDrop(tree, tree.visualItemRect(n001002).center());
        sendDrop(tree, tree.visualItemRect(n001).center());
        // This point lies below the four rows of the 300-pixel-high tree.
        sendDrop(tree, QPoint(150, 290));
        QCOMPARE(keys.count(), 1);

        // A leaf moved out from under its parent.
        tree.setCurrentItem(n001002);
        // 001002 dropped onto 002, which is now the root's first child, becomes the first child
        // and leaves 001 with only 001001.
        sendDrop(tree, tree.visualItemRect(n002).center());
        QCOMPARE(keys.count(), 2);
        QCOMPARE(root->child(0), n001002);
        QCOMPARE(n001->childCount(), 1);
        // moveBefore refuses to put a node before one of its own children.
        QVERIFY(!tree.moveBefore(n001, n001->child(0)));
    }

    void shellOpen() {
        QList<QUrl> opened;
        // The hook records each URL and reports success, so nothing is launched.
        shell::setOpenHook([&](const QUrl& u) {
            opened << u;
            return true;
        });
        QTemporaryDir dir;
        // A non-ASCII name checks the conversion to a local-file URL.
        const QString file = dir.filePath("模板.xls");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(shell::open(file));
        // A missing file and a blank string fail before they reach the hook.
        QVERIFY(!shell::open(dir.filePath("missing.xls")));
        QVERIFY(shell::open("http://127.0.0.1/page.html"));
        QVERIFY(!shell::open("  "));
        // Only the existing file and the web URL reached the hook, in that order.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0], QUrl::fromLocalFile(file));
        QCOMPARE(opened[1].toString(), QString("http://127.0.0.1/page.html"));
        // An empty hook restores the real opening for any later code.
        shell::setOpenHook({});
    }

    // The help viewer ends only the viewer it started, with what the viewer started; neither holds the
    // test's output (a program the viewer left behind would keep the test's output open).
    void helpViewer() {
        QTemporaryDir dir;
        const QString help = dir.filePath("Quorvelhelp.chm");
        QFile f(help);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A process the viewer did not start, which must still be running at the end.
        QProcess other;  // some other program that must survive
        other.start("/bin/sleep", {"30"});
        QVERIFY(other.waitForStarted());

        shell::HelpViewer viewer;
        // A viewer that starts a program of its own and names it in "<file>.child".
        viewer.setViewerProgram("/bin/sh", {"-c", "sleep 30 & echo $! > \"$1.child\"; wait", "viewer"});
        QVERIFY(!viewer.open(dir.filePath("missing.chm")));
        QVERIFY(viewer.open(help));
        QVERIFY(viewer.isRunning());
        const qint64 first = viewer.processId();
        // Waits up to 30 s for the script to write the pid.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(help + ".child").size() > 0, 30000);
        QFile named(help + ".child");
        QVERIFY(named.open(QIODevice::ReadOnly));
        const int child = named.readAll().trimmed().toInt();
        QVERIFY(child > 0);
        // The grandchild's stdin, stdout and stderr must point to /dev/null, read through the
        // /proc fd links.
        for (const char* fd : {"0", "1", "2"})
            QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(child).arg(QLatin1String(fd))), QStringLiteral("/dev/null"));
        // Opening again replaces the viewer: there is a new pid, and a signal-0 probe of the old
        // pid fails.
        QVERIFY(viewer.open(help));
        QVERIFY(viewer.processId() != first);
        QVERIFY(::kill(pid_t(first), 0) != 0);  // the first viewer is gone, and so is its child
        // A pid counts as ended when its stat cannot be read or its state is "Z". The state is the
        // character two places after the last ')', so a command name containing ')' is skipped.
        auto ended = [](int pid) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) return true;
            const QByteArray s = stat.readAll();
            return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended(child), 30000);
        viewer.close();
        QVERIFY(!viewer.isRunning());
        QCOMPARE(other.state(), QProcess::Running);
        // A relative program path is refused even though the file exists.
        viewer.setViewerProgram("sh");  // relative program paths are not started
        QVERIFY(!viewer.open(help));
        // Kills and reaps the bystander so the test leaves no process behind.
        other.kill();
        other.waitForFinished();
    }
};

// Creates the application, runs every private slot, and needs the moc include because Q_OBJECT is
// declared in this .cpp.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
