/*
 * Builds the record editor: each of the three actions drives a button in the bottom panel, and the
 * button follows the action's enabled state. Each trigger runs its handler through runGuarded.
 * NewRecord and CopyRecord chain virtual hooks that do nothing here, so derived dialogs decide how
 * a record is loaded and saved. CopyRecord saves first and keeps the saved data. It then starts a
 * new record and appends that data, leaving out the excluded columns.
 */
#include "FrmZlItem.h"

#include "FormParts.h"
#include "Globals.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace belq {

TFRM_ZLITEM::TFRM_ZLITEM(QWidget* parent) : TFRM_ROOT(parent) {
    setWindowTitle(QStringLiteral("FRM_ZLITEM"));
    resize(545, 387);
    actSaveRec = makeAction(this, "actSaveRec", QStringLiteral("保存"));
    actCancelRec = makeAction(this, "actCancelRec", QStringLiteral("取消"));
    actCopyRec = makeAction(this, "actCopyRec", QStringLiteral("复制"));

    PnlTop = new QWidget(this);
    PnlTop->setObjectName(QStringLiteral("PnlTop"));
    Pnlbottom = new QWidget(this);
    Pnlbottom->setObjectName(QStringLiteral("Pnlbottom"));
    Pnlbottom->setFixedHeight(52);
    auto* buttons = new QHBoxLayout(Pnlbottom);
    buttons->addStretch(1);
    // A button only triggers its action and copies the action's enabled state on every change, so
    // disabling the action disables the button. Turning off auto-default keeps Enter from pressing
    // a button.
    const auto button = [&](const char* name, QAction* a) {
        auto* b = new QPushButton(a->text(), Pnlbottom);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        buttons->addWidget(b);
        return b;
    };
    CM_Button1 = button("CM_Button1", actSaveRec);
    CM_Button2 = button("CM_Button2", actCancelRec);
    CM_Button3 = button("CM_Button3", actCopyRec);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PnlTop, 1);
    layout->addWidget(Pnlbottom);

    connect(actSaveRec, &QAction::triggered, this, [this] { runGuarded([&] { actSaveRecExecute(); }); });
    connect(actCancelRec, &QAction::triggered, this, [this] { runGuarded([&] { actCancelRecExecute(); }); });
    connect(actCopyRec, &QAction::triggered, this, [this] { runGuarded([&] { actCopyRecExecute(); }); });
}

bool TFRM_ZLITEM::NewRecord() {
    if (!PrepareNewRecord()) return false;
    cltdsMain.setReadOnly(false);
    // A row is appended only when the data set is open and empty; otherwise the answer is false
    // even though the record was already made writable.
    if (cltdsMain.active() && cltdsMain.isEmpty()) {
        cltdsMain.append();
        return true;
    }
    return false;
}

bool TFRM_ZLITEM::PrepareNewRecord() {
    LoadRecord(-1);
    return true;
}

bool TFRM_ZLITEM::SaveRecord() { return true; }
bool TFRM_ZLITEM::CancelRecord() { return true; }
bool TFRM_ZLITEM::SaveHook() { return true; }
void TFRM_ZLITEM::LoadRecord(int) {}

bool TFRM_ZLITEM::CopyRecord() {
    // A refused hook or save stops the copy before the record is touched, so the loaded row and
    // its IDX stay as they were.
    if (!SaveHook() || !SaveRecord()) return false;
    // The data is taken before NewRecord, whose LoadRecord(-1) may replace the data set.
    const Variant saved = cltdsMain.data();
    if (!NewRecord()) return false;
    // The untouched empty row of the new record gives way to the copy.
    if (cltdsMain.state() == DataSetState::Insert && !cltdsMain.modified()) cltdsMain.cancel();
    // The saved rows are appended without the columns in kCopyExclusions; the copy counts as done
    // only when AppendDataPacket answers nonzero.
    return AppendDataPacket(cltdsMain, saved, kCopyExclusions) != 0;
}

void TFRM_ZLITEM::actSaveRecExecute() { SaveHook(); }

void TFRM_ZLITEM::actCancelRecExecute() {
    // The dialog closes only when CancelRecord agrees.
    if (CancelRecord()) CloseWindow();
}

void TFRM_ZLITEM::actCopyRecExecute() { CopyRecord(); }

void TFRM_ZLITEM::FormClose(CloseAction& action) { FreeAndUnregister(this, action); }

}  // namespace belq
