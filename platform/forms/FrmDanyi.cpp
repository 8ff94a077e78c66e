/*
 * A list window for one server table that builds its menu, tool bar, grid and status bar around
 * cltdsMain, then connects each standard action to a virtual operation, so overrides in derived
 * windows run. The read-only flag of cltdsMain is the mode: read-only means viewing, writable
 * means editing, and UpdateActionStates turns that flag into the enabled state of the actions.
 * LoadData fills cltdsMain through FQueryCommand; SaveData posts pending rows and sends the change
 * delta through FUpdateCommand, then reloads through RefreshData, which puts the cursor back on
 * the same IDX. Touched compares the change log with the snapshot that TakeChangesAsUntouched
 * took, and closing asks only when they differ.
 */
#include "FrmDanyi.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FormParts.h"
#include "MsgBox.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace belq {

namespace {

// The key column: RefreshData finds the current row again by it, and LoadData makes it read-only
// in the grid.
const QString kIdx = QStringLiteral("IDX");

}  // namespace

TFRM_DANYI::TFRM_DANYI(QWidget* parent) : TFRM_ROOT(parent) {
    setWindowTitle(QStringLiteral("FRM_DANYI"));

    // This must come before menuActions is built, because the acts pointers are nullptr until
    // create() runs.
    acts.create(this);
    actSave = makeAction(this, "actSave", QStringLiteral("保存"));
    actActExportToXLS = makeAction(this, "actActExportToXLS", QStringLiteral("导出"));
    actsign = makeAction(this, "actsign", QStringLiteral("actsign"));
    actcopy = makeAction(this, "actcopy", QStringLiteral("actcopy"));
    actpaste = makeAction(this, "actpaste", QStringLiteral("actpaste"));

    // Menu "基本操作" and the tool bar showing it with captions.
    mm1 = new QMenuBar(this);
    mm1->setObjectName(QStringLiteral("mm1"));
    QMenu* basic = mm1->addMenu(QStringLiteral("基本操作"));
    // One list feeds both the menu and the tool bar, so both show the same actions in the same
    // order.
    const QList<QAction*> menuActions{acts.ActADD,     acts.ActDelete,   acts.ActModify, actSave,          acts.actCanCel,
                                      acts.ActRefresh, acts.ActExitForm, acts.ActHelp,   actActExportToXLS};
    basic->addActions(menuActions);
    tlbr_main = makeMainToolBar(this);
    tlbr_main->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tlbr_main->addActions(menuActions);
    for (QAction* a : menuActions)
        if (QWidget* w = tlbr_main->widgetForAction(a)) w->setFixedSize(55, 21);

    // Pop-up menu for the derived windows' grids; its "取消" is bound to nothing.
    CM_PopupMenu1 = new QMenu(this);
    CM_PopupMenu1->setObjectName(QStringLiteral("CM_PopupMenu1"));
    CM_PopupMenu1->addActions({acts.ActADD, acts.ActDelete, acts.ActModify});
    CM_PopupMenu1->addAction(QStringLiteral("取消"));
    // actSaveControlSet and actClearControlSet were made by the TFRM_ROOT constructor, which has
    // already run at this point.
    CM_PopupMenu1->addActions({acts.ActExitForm, actSave, actSaveControlSet, actClearControlSet});

    body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // The model reads cltdsMain through this pointer, so the grid that shows it must be gone
    // before either of them; the destructor handles that.
    dsMain = new DataSetModel(&cltdsMain, this);
    grdMain = new DBGrid(body);
    grdMain->setObjectName(QStringLiteral("grdMain"));
    grdMain->setModel(dsMain);
    bodyLayout->addWidget(grdMain);

    stbr_main = makeMainStatusBar(this);
    statusPanel1 = new QLabel(stbr_main);
    statusPanel1->setFixedWidth(300);
    statusPanel2 = new QLabel(stbr_main);
    statusPanel2->setFixedWidth(50);
    stbr_main->addWidget(statusPanel1);
    stbr_main->addWidget(statusPanel2);

    frameBody(this, tlbr_main, body, stbr_main, mm1);

    // Calling through the member pointer dispatches virtually, so a derived override of the
    // operation runs. Its bool result is dropped, and runGuarded shows any std::exception it
    // throws.
    const auto bind = [this](QAction* a, bool (TFRM_DANYI::*op)()) {
        connect(a, &QAction::triggered, this, [this, op] { runGuarded([&] { (this->*op)(); }); });
    };
    bind(acts.ActADD, &TFRM_DANYI::AddRecord);
    bind(acts.ActModify, &TFRM_DANYI::ModifyRecord);
    bind(acts.ActDelete, &TFRM_DANYI::DeleteRecord);
    bind(acts.ActRefresh, &TFRM_DANYI::RefreshData);
    bind(actSave, &TFRM_DANYI::SaveData);
    bind(acts.actSaveData, &TFRM_DANYI::SaveData);
    bind(acts.actCanCel, &TFRM_DANYI::CancelEdit);
    bind(acts.actPrioB, &TFRM_DANYI::PriorRecord);
    bind(acts.actNextB, &TFRM_DANYI::NextRecord);
    bind(acts.actFirstB, &TFRM_DANYI::FirstRecord);
    bind(acts.actLastB, &TFRM_DANYI::LastRecord);
    bind(acts.actCancleData, &TFRM_DANYI::VoidRecord);
    bind(acts.actUnCancleData, &TFRM_DANYI::UnvoidRecord);
    bind(acts.actAuditData, &TFRM_DANYI::AuditRecord);
    bind(acts.actUnAuditData, &TFRM_DANYI::UnauditRecord);
    // Exit goes through CloseWindow, so the close event's FormCloseQuery still asks about unsaved
    // changes.
    connect(acts.ActExitForm, &QAction::triggered, this, [this] { CloseWindow(); });

    cltdsMain.setReadOnly(true);
    UpdateActionStates();
}

TFRM_DANYI::~TFRM_DANYI() {
    // The view goes before the data set it shows.
    delete grdMain;
    delete dsMain;
}

void TFRM_DANYI::SetStatusText(const QString& text) { statusPanel1->setText(text); }

void TFRM_DANYI::ShowRecordPosition() {
    // For example, the third of 10 rows shows 第3条记录/总10条记录.
    statusPanel1->setText(QStringLiteral("第") + QString::number(cltdsMain.recNo()) + QStringLiteral("条记录/总") + QString::number(cltdsMain.recordCount()) +
                          QStringLiteral("条记录"));
}

bool TFRM_DANYI::AddRecord() {
    // The list is made writable before append, and the actions are refreshed before and after it.
    cltdsMain.setReadOnly(false);
    UpdateActionStates();
    cltdsMain.append();
    UpdateActionStates();
    return true;
}

bool TFRM_DANYI::ModifyRecord() {
    cltdsMain.setReadOnly(false);
    UpdateActionStates();
    // On a closed list this only switches the window to editing.
    if (cltdsMain.active()) cltdsMain.edit();
    UpdateActionStates();
    return true;
}

bool TFRM_DANYI::DeleteRecord() {
    // A veto by an override ends the operation quietly; true is returned either way.
    if (!CanDelete()) return true;
    const int answer = TAppClient::ShowMsgBox(QStringLiteral("确信要删除这条记录吗？"), windowTitle(), 4);
    // A No answer, a closed list or an empty list all leave the data untouched.
    if (answer != msgbox::Yes || !cltdsMain.active() || cltdsMain.isEmpty()) return true;
    cltdsMain.setReadOnly(false);
    // The deletion becomes an entry in the change log, which SaveData sends at once.
    cltdsMain.deleteRecord();
    SaveData();
    UpdateActionStates();
    RefreshData();
    return true;
}

bool TFRM_DANYI::RefreshData() {
    Variant idx = Variant(int32_t(-1));
    // -1 stands for no current row; when locate finds no row with the kept IDX after the reload
    // (for example, the row was deleted), the cursor goes to the first row.
    if (cltdsMain.active() && !cltdsMain.isEmpty()) idx = cltdsMain.fieldByName(kIdx).asVariant();
    LoadData(true);
    if (cltdsMain.active() && !cltdsMain.isEmpty() && !cltdsMain.locate(kIdx, idx)) cltdsMain.first();
    return true;
}

// These base operations do nothing and report success; derived windows override the ones they
// need.
bool TFRM_DANYI::CancelEdit() { return true; }
bool TFRM_DANYI::PriorRecord() { return true; }
bool TFRM_DANYI::NextRecord() { return true; }
bool TFRM_DANYI::FirstRecord() { return true; }
bool TFRM_DANYI::LastRecord() { return true; }
bool TFRM_DANYI::VoidRecord() { return true; }
bool TFRM_DANYI::UnvoidRecord() { return true; }
bool TFRM_DANYI::AuditRecord() { return true; }
bool TFRM_DANYI::UnauditRecord() { return true; }

bool TFRM_DANYI::SaveData() {
    // Posting first turns a row still in insert or edit into a logged change, so changeCount and
    // delta include it.
    if (!PostPending()) return false;
    if (!cltdsMain.active() || cltdsMain.changeCount() == 0) {
        // Nothing pending: nothing goes to the server.
        RefreshData();
        return true;
    }
    Variant delta = cltdsMain.delta();
    Variant param = FExtraParam;
    bool ok = false;
    // The call's result code goes through OleCheck; the write's own verdict comes back in ok.
    OleCheck(ServerClient().UDeltaData(AppClient->AccountIdx, AppClient->UserName, delta, ok, param, FUpdateCommand));
    // A refused write: the client has shown the server's message; the changes stay for correction.
    if (ok) RefreshData();
    return ok;
}

void TFRM_DANYI::UpdateActionStates() {
    // Add and Delete stay enabled in both modes; Modify and Refresh work only while viewing, and
    // Save, Cancel and paste only while editing.
    const bool editing = !cltdsMain.readOnly();
    acts.ActADD->setEnabled(true);
    acts.ActDelete->setEnabled(true);
    acts.ActModify->setEnabled(!editing);
    actSave->setEnabled(editing);
    acts.actCanCel->setEnabled(editing);
    acts.ActRefresh->setEnabled(!editing);
    actpaste->setEnabled(editing);
}

bool TFRM_DANYI::PostPending() {
    const DataSetState s = cltdsMain.state();
    // A row in any other state has nothing to post. The base always answers true; an override that
    // answers false stops SaveData before anything is sent.
    if (s == DataSetState::Edit || s == DataSetState::Insert) cltdsMain.post();
    return true;
}

bool TFRM_DANYI::CanDelete() { return true; }

bool TFRM_DANYI::AskSaveChanges() {
    if (!cltdsMain.active()) return false;
    if (!Touched()) return false;
    return TAppClient::ShowMsgBox(QStringLiteral("保存你所做的修改吗？"), windowTitle(), 4) == msgbox::Yes;
}

// With no pending change the snapshot becomes null, and then any later change counts as touched.
void TFRM_DANYI::TakeChangesAsUntouched() { untouched_ = cltdsMain.active() && cltdsMain.changeCount() > 0 ? cltdsMain.delta() : Variant(); }

bool TFRM_DANYI::Touched() {
    if (!cltdsMain.active()) return false;
    PostPending();
    if (cltdsMain.changeCount() == 0) return false;
    // A non-null snapshot counts as untouched only while the delta still equals it; any edit made
    // after the snapshot makes the two differ.
    return untouched_.isNull() || !(cltdsMain.delta() == untouched_);
}

void TFRM_DANYI::LoadData(bool readOnly) {
    untouched_ = Variant();
    // The data slot carries the user index into the read (0 without AppClient) and brings the
    // result back.
    Variant data = Variant(int32_t(AppClient ? AppClient->UserIdx : 0));
    bool ok = false;
    IAppClient& client = ServerClient();
    OleCheck(client.QDataByInt(AppClient->AccountIdx, -1, data, FQueryCommand, ok));
    // Closing first clears the old rows, so a refused read leaves an empty list rather than stale
    // data.
    cltdsMain.close();
    cltdsMain.setReadOnly(readOnly);
    // Only a table is loaded: a refused read (an error text in the data slot) leaves the list empty.
    if (ok && data.packet()) cltdsMain.setData(data);
    cltdsMain.setReadOnly(readOnly);
    // The key column is never typed into.
    if (cltdsMain.fieldIndex(kIdx) >= 0) grdMain->setColumnReadOnly(kIdx, true);
    UpdateActionStates();
}

void TFRM_DANYI::FormCloseQuery(bool& canClose) {
    // A closed list holds nothing to lose, so the window closes without asking.
    canClose = true;
    if (!cltdsMain.active()) return;
    try {
        if (!Touched()) return;
        const int answer =
            msgbox::showBox(QStringLiteral("保存所做的修改吗？"), windowTitle(), msgbox::Icon::None, msgbox::Buttons::YesNoCancel, -1, "MessageBox");
        // Yes closes only when the save succeeds, No closes and drops the changes, and Cancel (or
        // any other answer) keeps the window open.
        if (answer == msgbox::Yes)
            canClose = SaveData();
        else
            canClose = answer == msgbox::No;
    } catch (const std::exception& e) {
        // A row that cannot be posted or a save that broke keeps the window open.
        showOperationError(QString::fromUtf8(e.what()));
        canClose = false;
    }
}

// Sets the action to Free, so closeEvent frees the window, and removes the window's name from the
// client's list of open windows.
void TFRM_DANYI::FormClose(CloseAction& action) { FreeAndUnregister(this, action); }

}  // namespace belq
