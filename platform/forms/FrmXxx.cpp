/*
 * Lays out the bill-window base (a toolbar, an empty body for the derived window and a status bar)
 * and binds each bill action to a virtual operation that here only reports success. A guard keeps
 * the five state actions (delete, void, unvoid, audit, unaudit) disabled while StoredBillShown is
 * false. It acts both when something enables one of them and through an explicit
 * DisableStateActionsWithoutBill call.
 */
#include "FrmXxx.h"

#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace belq {

TFRM_XXX::TFRM_XXX(QWidget* parent) : TFRM_ROOT(parent) {
    setWindowTitle(QStringLiteral("FRM_XXX"));
    resize(650, 468);
    acts.create(this);

    tlbr_main = makeMainToolBar(this);
    tlbr_main->setFixedHeight(29);
    body = new QWidget(this);
    stbr_main = makeMainStatusBar(this);
    frameBody(this, tlbr_main, body, stbr_main);

    // Each action calls its operation through the window's own class.
    const auto bind = [this](QAction* a, bool (TFRM_XXX::*op)()) { connect(a, &QAction::triggered, this, [this, op] { runGuarded([&] { (this->*op)(); }); }); };
    bind(acts.ActADD, &TFRM_XXX::NewBill);
    bind(acts.ActModify, &TFRM_XXX::ModifyBill);
    bind(acts.ActDelete, &TFRM_XXX::DeleteBill);
    bind(acts.ActRefresh, &TFRM_XXX::RefreshBill);
    bind(acts.actCanCel, &TFRM_XXX::CancelEdit);
    bind(acts.actPrioB, &TFRM_XXX::PriorBill);
    bind(acts.actNextB, &TFRM_XXX::NextBill);
    bind(acts.actFirstB, &TFRM_XXX::FirstBill);
    bind(acts.actLastB, &TFRM_XXX::LastBill);
    bind(acts.actCancleData, &TFRM_XXX::VoidBill);
    bind(acts.actUnCancleData, &TFRM_XXX::UnvoidBill);
    bind(acts.actAuditData, &TFRM_XXX::AuditBill);
    bind(acts.actUnAuditData, &TFRM_XXX::UnauditBill);
    bind(acts.actSaveData, &TFRM_XXX::SaveBill);
    connect(acts.ActExitForm, &QAction::triggered, this, [this] { CloseWindow(); });
    // A state action is never enabled while the window shows a bill that was never saved. (The guard
    // has a receiver of its own: windows that rebind an action disconnect it from the window.)
    auto* guard = new QObject(this);
    for (QAction* a : stateActions())
        connect(a, &QAction::enabledChanged, guard, [this, a](bool on) {
            // Disabling here emits enabledChanged(false), which this branch ignores, so the
            // handler does not recurse; an enable while a stored bill is shown goes through.
            if (on && !StoredBillShown()) a->setEnabled(false);
        });
}

QVector<QAction*> TFRM_XXX::stateActions() const { return {acts.ActDelete, acts.actCancleData, acts.actUnCancleData, acts.actAuditData, acts.actUnAuditData}; }

void TFRM_XXX::DisableStateActionsWithoutBill() {
    // The guard reacts only to new enables, so this pass turns off actions that were already
    // enabled when StoredBillShown became false.
    if (StoredBillShown()) return;
    for (QAction* a : stateActions()) a->setEnabled(false);
}

bool TFRM_XXX::NewBill() { return true; }
bool TFRM_XXX::ModifyBill() { return true; }
bool TFRM_XXX::DeleteBill() { return true; }
bool TFRM_XXX::RefreshBill() { return true; }
bool TFRM_XXX::CancelEdit() { return true; }
bool TFRM_XXX::PriorBill() { return true; }
bool TFRM_XXX::NextBill() { return true; }
bool TFRM_XXX::FirstBill() { return true; }
bool TFRM_XXX::LastBill() { return true; }
bool TFRM_XXX::VoidBill() { return true; }
bool TFRM_XXX::UnvoidBill() { return true; }
bool TFRM_XXX::AuditBill() { return true; }
bool TFRM_XXX::UnauditBill() { return true; }
bool TFRM_XXX::SaveBill() { return true; }
// RunQuery is bound to no action here.
bool TFRM_XXX::RunQuery() { return true; }

void TFRM_XXX::FormClose(CloseAction& action) { FreeAndUnregister(this, action); }

}  // namespace belq
