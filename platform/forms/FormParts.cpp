/*
 * Shared building blocks for the window bases: actions named for lookup and owned by their window,
 * a grid layout of caption and control pairs with required fields marked, the main tool bar and
 * status bar stacked around a body, and fixed-size dialog setup. BillActions::create must run
 * before BillActions::all(), because every pointer stays nullptr until then. showOperationError is
 * the only part that reaches TAppClient, which lets the header's runGuarded template report errors
 * through it.
 */
#include "FormParts.h"
#include "GridPlacement.h"

#include "AppClient.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

namespace belq {

QAction* makeAction(QWidget* owner, const char* objectName, const QString& caption) {
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(objectName));
    // Adding the action to its owner, not only parenting it, lets its shortcut fire while the
    // owner window has the focus, even when no menu or tool bar shows it.
    owner->addAction(a);
    return a;
}

void addLabelled(QGridLayout* grid, const QString& caption, QWidget* control, int row, int col) {
    // The caption goes one column left of its control; markRequired depends on this. For example,
    // row 3 and col 2 put the label at (3,2) and the control at (3,3).
    grid->addWidget(new QLabel(caption, control->parentWidget()), row, col);
    grid->addWidget(control, row, col + 1);
}

void markRequired(QGridLayout* grid, QWidget* control) {
    if (!grid || !control) return;
    // The control itself sits in the grid, or inside a box there (a name field with its button).
    int at = grid->indexOf(control);
    // A control placed inside a box widget is not a grid item itself, so the box is looked up
    // instead.
    if (at < 0 && control->parentWidget()) at = grid->indexOf(control->parentWidget());
    if (at < 0) return;
    int row = 0, col = 0, rows = 0, cols = 0;
    grid->getItemPosition(at, &row, &col, &rows, &cols);
    // Column 0 has no label to its left, so nothing is marked there; a cell at col-1 that holds no
    // QLabel is left alone too.
    QLayoutItem* item = col > 0 ? grid->itemAtPosition(row, col - 1) : nullptr;
    if (auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr) {
        label->setStyleSheet(QStringLiteral("color: #0000c8;"));
        label->setToolTip(QStringLiteral("必须填写"));
    }
}

QToolBar* makeMainToolBar(QWidget* window) {
    auto* bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("tlbr_main"));
    return bar;
}

QStatusBar* makeMainStatusBar(QWidget* window) {
    auto* bar = new QStatusBar(window);
    bar->setObjectName(QStringLiteral("stbr_main"));
    bar->setSizeGripEnabled(false);
    return bar;
}

void frameBody(QWidget* window, QToolBar* toolBar, QWidget* body, QStatusBar* statusBar, QMenuBar* menuBar) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (menuBar) layout->setMenuBar(menuBar);
    layout->addWidget(toolBar);
    // A stretch of 1 gives the body all the height the bars leave; the bars keep their size hints.
    layout->addWidget(body, 1);
    layout->addWidget(statusBar);
}

void setUpFixedDialog(QWidget* dialog, const char* objectName, const QString& title, int width, int height) {
    dialog->setObjectName(QString::fromLatin1(objectName));
    dialog->setWindowTitle(title);
    // CustomizeWindowHint with WindowTitleHint alone keeps the title bar but shows no close,
    // minimise or maximise buttons.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setFixedSize(width, height);
}

void BillActions::create(QWidget* owner) {
    ActADD = makeAction(owner, "ActADD", QStringLiteral("添加"));
    ActModify = makeAction(owner, "ActModify", QStringLiteral("修改"));
    ActDelete = makeAction(owner, "ActDelete", QStringLiteral("删除"));
    ActRefresh = makeAction(owner, "ActRefresh", QStringLiteral("刷新"));
    ActHelp = makeAction(owner, "ActHelp", QStringLiteral("帮助"));
    ActExitForm = makeAction(owner, "ActExitForm", QStringLiteral("退出"));
    actCanCel = makeAction(owner, "actCanCel", QStringLiteral("取消"));
    actPrioB = makeAction(owner, "actPrioB", QStringLiteral("前一单"));
    actNextB = makeAction(owner, "actNextB", QStringLiteral("后一单"));
    actFirstB = makeAction(owner, "actFirstB", QStringLiteral("第一单"));
    actLastB = makeAction(owner, "actLastB", QStringLiteral("最后一单"));
    actCancleData = makeAction(owner, "actCancleData", QStringLiteral("作废"));
    actUnCancleData = makeAction(owner, "actUnCancleData", QStringLiteral("反作废"));
    actAuditData = makeAction(owner, "actAuditData", QStringLiteral("审核"));
    actUnAuditData = makeAction(owner, "actUnAuditData", QStringLiteral("反审核"));
    actSaveData = makeAction(owner, "actSaveData", QStringLiteral("保存"));
}

QVector<QAction*> BillActions::all() const {
    // The order follows the field order of BillActions; every entry is nullptr until create() has
    // run.
    return {ActADD,   ActModify, ActDelete, ActRefresh,    ActHelp,         ActExitForm,  actCanCel,      actPrioB,
            actNextB, actFirstB, actLastB,  actCancleData, actUnCancleData, actAuditData, actUnAuditData, actSaveData};
}

void showOperationError(const QString& text) { TAppClient::ShowErrorText(text); }

}  // namespace belq
