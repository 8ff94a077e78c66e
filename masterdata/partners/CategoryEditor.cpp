/*
 * Provides a form for entering or editing one category row (a code and a name) in a client
 * dataset. It checks that row against an owning category tree, sends the change delta to the
 * server, and then updates the matching tree node. RunCategoryEditor sets the owner tree, old code
 * and new flag, runs the form modally, and deletes it afterwards. A separate small dialog edits a
 * category name for the shared trees and checks that the name is unique for a tree kind; a guarded
 * pointer tracks its single instance.
 */
#include "CategoryEditor.h"

#include "AppClient.h"
#include "DataModule.h"
#include "FormParts.h"
#include "FrmSxjg.h"
#include "MsgBox.h"
#include "Partners.h"
#include "SortTree.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace belq {

TFRM_ZLLB::TFRM_ZLLB(QWidget* parent) : TFRM_ROOT(parent) {
    setObjectName(QStringLiteral("FRM_ZLLB"));
    resize(304, 261);
    auto* top = new QGridLayout;
    dbedt_code = makeNamed<QLineEdit>("dbedt_code", this);
    dbedt_name = makeNamed<QLineEdit>("dbedt_name", this);
    top->addWidget(new QLabel(QStringLiteral("编码")), 0, 0);
    top->addWidget(dbedt_code, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("类别")), 1, 0);
    top->addWidget(dbedt_name, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CM_Button1 = new QPushButton(QStringLiteral("保存"), this);
    CM_Button2 = new QPushButton(QStringLiteral("取消"), this);
    CM_Button3 = new QPushButton(QStringLiteral("复制"), this);
    for (auto [b, n] : {std::pair{CM_Button1, "CM_Button1"}, {CM_Button2, "CM_Button2"}, {CM_Button3, "CM_Button3"}}) {
        b->setObjectName(QString::fromLatin1(n));
        // Auto-default is off, so pressing Enter in a line edit does not fire Save.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // Save closes the form only when SaveCategory succeeds, so a refused entry keeps the form open
    // for correction.
    connect(CM_Button1, &QPushButton::clicked, this, [this] {
        if (SaveCategory()) CloseWindow();
    });
    connect(CM_Button2, &QPushButton::clicked, this, [this] {
        if (CancelHook()) CloseWindow();
    });
    connect(CM_Button3, &QPushButton::clicked, this, [this] { CopyHook(); });
}

// Appends a blank row, but only if the dataset is already active; LoadCategories does nothing
// here.
bool TFRM_ZLLB::NewCategory() {
    LoadCategories();
    if (!cltdsMain.active()) return false;
    cltdsMain.setReadOnly(false);
    cltdsMain.append();
    return true;
}

// Needs a non-empty active dataset; it puts the current row into edit and copies its fields into
// the two line edits.
bool TFRM_ZLLB::EditCategory() {
    LoadCategories();
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return false;
    cltdsMain.setReadOnly(false);
    cltdsMain.edit();
    ShowRow();
    return true;
}

void TFRM_ZLLB::CloseEditor() { CloseWindow(); }
void TFRM_ZLLB::LoadCategories() {}
bool TFRM_ZLLB::BeforeSave() { return true; }
// Returns true without calling the server when no update command is set or nothing changed. A
// pending edit is posted first so changeCount includes it. The change log is merged only when the
// server reports success, so otherwise the changes stay logged.
bool TFRM_ZLLB::SendCategoryDelta() {
    if (FUpdateCommand.isEmpty()) return true;
    if (cltdsMain.state() != DataSetState::Browse) cltdsMain.post();
    if (cltdsMain.changeCount() == 0) return true;
    Variant delta = cltdsMain.delta(), param;
    bool ok = false;
    OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, AppClient->UserName, delta, ok, param, FUpdateCommand));
    if (ok) cltdsMain.mergeChangeLog();
    return ok;
}
bool TFRM_ZLLB::PrepareHook() { return true; }
bool TFRM_ZLLB::CancelHook() { return true; }
bool TFRM_ZLLB::CopyHook() { return true; }

// Appends only when the dataset is active and empty; the PrepareHook result is ignored.
bool TFRM_ZLLB::NewRow() {
    PrepareHook();
    cltdsMain.setReadOnly(false);
    if (cltdsMain.active() && cltdsMain.isEmpty()) {
        cltdsMain.append();
        return true;
    }
    return false;
}

void TFRM_ZLLB::ShowRow() {
    dbedt_code->setText(FieldText(cltdsMain, FCodeField));
    dbedt_name->setText(FieldText(cltdsMain, FNameField));
}

// Shows the message and returns false, so each validation branch can simply return this call.
bool TFRM_ZLLB::refuse(const QString& text) {
    TAppClient::ShowMsgBox(text, windowTitle(), 1);
    return false;
}

// Switches a browsing row into edit before writing; in Insert or Edit state it writes directly.
void TFRM_ZLLB::setValue(const QString& field, const Variant& v) {
    if (cltdsMain.state() == DataSetState::Browse) cltdsMain.edit();
    cltdsMain.fieldByName(field).setValue(v);
}

// The level and parent prefix come from the owner tree, and a level of -1 rejects the code. FIsNew
// is recomputed from the dataset state, replacing the flag RunCategoryEditor set.
bool TFRM_ZLLB::SaveCategory() {
    TFRM_Sxjg* owner = FOwnerTree;
    if (!owner || !cltdsMain.active()) return false;
    const QString code = dbedt_code->text().trimmed();
    const QString name = dbedt_name->text();
    const int level = owner->CodeLevel(code);
    const QString parentCode = code.left(owner->ParentCodeLength(code));
    FIsNew = cltdsMain.state() == DataSetState::Insert;
    // Node text wraps the code in parentheses, so parentheses in a name are refused.
    if (name.contains(QLatin1Char('(')) || name.contains(QLatin1Char(')'))) return refuse(QStringLiteral("类别名称中包含了不规则字符（'('')'）!"));
    if (level == -1) return refuse(QStringLiteral("编码不符合规范!"));
    // For example, code "0102" and name " Tools " give "(0102)Tools".
    const auto nodeText = [&] { return QLatin1Char('(') + code + QLatin1Char(')') + name.trimmed(); };
    // Hangs the node under the code's parent node, or else under the first top-level item; if the
    // tree is empty, no node is made.
    const auto placeNode = [&] {
        QTreeWidgetItem* parent = owner->ParentNode(code);
        if (!parent) parent = owner->tvwCtg->topLevelItem(0);
        if (!parent) return;
        auto* node = new QTreeWidgetItem(parent, QStringList{nodeText()});
        owner->tvwCtg->setCurrentItem(node);
    };
    try {
        // The code, name and parent index are written before the duplicate and usage checks, so a
        // refusal leaves the row in Insert state holding those values.
        if (FIsNew) {
            setValue(FCodeField, Variant(code));
            setValue(FNameField, Variant(name.trimmed()));
            if (!parentCode.isEmpty()) {
                const int parent = owner->IdOfCode(parentCode);
                if (parent == -1) return refuse(QStringLiteral("上级编码不存在"));
                setValue(QStringLiteral("PAREANTIDX"), Variant(int32_t(parent)));
            }
            if (owner->IdOfCode(code) != -1) return refuse(QStringLiteral("编码已经存在"));
            if (!parentCode.isEmpty() && !owner->CategoryIsUnused(parentCode)) return refuse(QStringLiteral("该记录上一级结点已被其它表引用，无法添加！"));
            if (!BeforeSave()) return false;
            setValue(QStringLiteral("LEVLE"), Variant(int32_t(level)));
            cltdsMain.post();
            if (!SendCategoryDelta()) return false;
            owner->LoadCategories();
            placeNode();
            return true;
        }
        // The code counts as changed only if the trimmed old code differs from the new one by a
        // case-sensitive match.
        const QString oldCode = FOldCode.trimmed();
        const bool recoded = oldCode != code;
        if (recoded) {
            if (owner->HasChildCategories(oldCode)) return refuse(QStringLiteral("非末结点不能修改代码！"));
            if (!parentCode.isEmpty()) setValue(QStringLiteral("PAREANTIDX"), Variant(int32_t(owner->IdOfCode(parentCode))));
            // For example, if ParentCodeLength gives 2, then old "01" recoded to "0101" has parent
            // "01", which equals the old code, so it is refused.
            if (level > 1 && (parentCode.toUpper() == oldCode.toUpper() || owner->IdOfCode(parentCode) == -1)) return refuse(QStringLiteral("上级编码不存在"));
            if (owner->IdOfCode(code) != -1) return refuse(QStringLiteral("编码已经存在"));
            if (!parentCode.isEmpty() && !owner->CategoryIsUnused(parentCode)) return refuse(QStringLiteral("该记录上一级结点已被其它表引用，无法添加！"));
        }
        if (name.trimmed().isEmpty()) return refuse(QStringLiteral("名称必须填写！"));
        if (!BeforeSave()) return false;
        setValue(QStringLiteral("LEVLE"), Variant(int32_t(level)));
        setValue(FCodeField, Variant(code));
        setValue(FNameField, Variant(name.trimmed()));
        cltdsMain.post();
        if (!SendCategoryDelta()) return false;
        owner->LoadCategories();
        // After a recode, the node is removed under its old code and rebuilt under the new parent.
        // Otherwise only its text is updated, and a missing node yields false even though the
        // server save succeeded.
        if (recoded) {
            delete owner->FindNodeByCode(oldCode);
            placeNode();
            return true;
        }
        QTreeWidgetItem* node = owner->FindNodeByCode(code);
        if (!node) return false;
        node->setText(0, nodeText());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Frees the form on close and removes its registration under its object name.
void TFRM_ZLLB::FormClose(CloseAction& action) {
    action = CloseAction::Free;
    if (AppClient) AppClient->UnregisterOpenForm(objectName());
}

// ---- The category name dialog of the shared trees

namespace {

// Modal dialog that edits a category name for tree kind kind_; old_ holds the starting name for
// the uniqueness check.
class TSortForm : public QDialog {
public:
    TSortForm(int kind, const QString& name) : kind_(kind), old_(name) {
        setWindowTitle(QStringLiteral("类别编辑"));
        setObjectName(QStringLiteral("SortForm"));
        auto* layout = new QVBoxLayout(this);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("类别名称：")));
        Edit1 = makeNamed<QLineEdit>("Edit1", name);
        row->addWidget(Edit1);
        layout->addLayout(row);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* save = makeNamed<QPushButton>("btnSave", QStringLiteral("保存"));
        auto* cancel = makeNamed<QPushButton>("btnCancel", QStringLiteral("取消"));
        buttons->addWidget(save);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        connect(save, &QPushButton::clicked, this, [this] { trySave(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    // An empty name is rejected. The duplicate lookup runs only when the name differs from the
    // starting one, so saving an unchanged name never counts as a clash.
    void trySave() {
        const QString name = Edit1->text().trimmed();
        if (name.isEmpty()) return msgbox::ShowMessage(QStringLiteral("请输入类别名称！"));
        if (name != old_ && LocateSortByName(name, kind_)) return msgbox::ShowMessage(QStringLiteral("改类别名称已存在！"));
        result = name;
        saved = true;
        accept();
    }
    QLineEdit* Edit1 = nullptr;
    QString result;
    bool saved = false;

private:
    int kind_;
    QString old_;
};

// Becomes null once its dialog is destroyed, so the delete calls below never free a dead object.
QPointer<TSortForm> g_sortForm;

}  // namespace

// For a new category, the code goes into the row only if NewCategory succeeded and codeInRow is
// set; the code edit is prefilled either way. The result of EditCategory is not checked.
void RunCategoryEditor(TFRM_ZLLB* dialog, TFRM_Sxjg* owner, const QString& code, bool isNew, bool codeInRow) {
    QPointer<TFRM_ZLLB> guard(dialog);
    dialog->FOwnerTree = owner;
    dialog->FOldCode = code;
    dialog->FIsNew = isNew;
    if (isNew) {
        if (dialog->NewCategory() && codeInRow) dialog->cltdsMain.fieldByName(dialog->FCodeField).setValue(Variant(code));
        dialog->dbedt_code->setText(code);
    } else {
        dialog->EditCategory();
    }
    dialog->exec();
    // Deleting through the guard turns into deleting null if the dialog was already destroyed
    // during exec.
    delete guard.data();
}

// Removes any leftover dialog, then runs a new one modally. name changes only when Save was
// accepted, and the return value reports that.
bool EditSortName(int treeKind, QString& name) {
    delete g_sortForm.data();
    auto* f = new TSortForm(treeKind, name);
    g_sortForm = f;
    f->exec();
    const bool saved = f->saved;
    if (saved) name = f->result;
    delete g_sortForm.data();
    return saved;
}

}  // namespace belq
