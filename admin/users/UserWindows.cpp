/*
 * The client's user-administration windows: users and their groups, operator rights per module,
 * grants of partners, warehouses, goods and accounts to users, each user's price columns, and the
 * menu forms granted to a user group. Every window reads rows from the server through ReadByInt (a
 * command name plus one number) into ClientDataSets, edits them locally, and stores only their
 * change log through SendDelta or UTwoDeltaData, rereading afterwards so the grid matches what was
 * stored. The Show* functions check the logged-in user's right first, then build the window and
 * run its first loads. Editors and prompts are held in static std::function slots, so another
 * callable can be put in their place.
 */
#include "UserWindows.h"

#include "AdminParts.h"
#include "AppClient.h"
#include "ConfigPassword.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FormParts.h"
#include "FrmSxjg.h"
#include "Globals.h"
#include "MD5Text.h"
#include "MsgBox.h"
#include "Rights.h"
#include "SortTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace belq::admin {

namespace {

// The logged-in account set's index; every read and save below passes it to the server.
int account() { return AppClient->AccountIdx; }

// Shared caption of the plain notices and refusals in these windows.
const QString kTipCaption = QStringLiteral("提示信息");

// The field of the current row, as an int.
int intOf(ClientDataSet& ds, const char* field) { return ds.value(QString::fromLatin1(field)).toInt(); }

// Ticks (or clears) every row's SEL of a grant list and goes back to its first row.
void tickAll(ClientDataSet& c, bool on) {
    // An inactive set has no rows to tick; the walk ends at eof, so the closing first() puts the
    // cursor back on the top row.
    if (!c.active()) return;
    for (c.first(); !c.eof(); c.next()) {
        // Each row is edited and posted on its own, so every changed tick enters the change log.
        c.edit();
        c.fieldByName(QStringLiteral("SEL")).setValue(Variant(on));
        c.post();
    }
    c.first();
}

}  // namespace

// Runs the named query command with one number and loads the packet into `into` only when the
// server says ok and a packet came back; on failure `into` keeps its old rows. A true result
// without a packet also leaves `into` unchanged, so callers that must have fresh rows check
// active() or isEmpty() as well.
bool ReadByInt(int value, ClientDataSet& into, const QString& command) {
    Variant data;
    bool ok = false;
    // OleCheck handles the call's own status; `ok` is the command's answer.
    OleCheck(client().QDataByInt(account(), value, data, command, ok));
    if (ok && data.packet()) into.setData(data);
    return ok;
}

// Sends the change log of `from` (appends, edits, deletions) to the named update command along
// with a number, a text and an extra parameter. The change log of `from` is not merged here;
// callers reread after a true result.
bool SendDelta(int first, const QString& text, ClientDataSet& from, const Variant& param, const QString& command) {
    Variant delta = from.delta(), p = param;
    bool ok = false;
    OleCheck(client().UDeltaData(first, text, delta, ok, p, command));
    return ok;
}

// ================================================================ user management

std::function<bool(int, int)>& TFrm_UserPower::userEditor() {
    // The user editor: (-1, group) creates a user in that group, (user, -1) edits an existing one;
    // true means something was saved. Assigning another callable changes what AddUser and
    // ModifyUser open.
    static std::function<bool(int, int)> f = [](int user, int group) { return EditUserInformation(user, group); };
    return f;
}
std::function<bool(int, int)>& TFrm_UserPower::groupEditor() {
    // The group editor: kind 1 adds a group, kind 2 renames the given group.
    static std::function<bool(int, int)> f = [](int kind, int group) { return EditUserGroup(kind, group); };
    return f;
}

TFrm_UserPower::TFrm_UserPower(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("用户管理"));
    TvwUserGroup = new QTreeWidget(this);
    TvwUserGroup->setHeaderHidden(true);
    TvwUserGroup->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Each context-menu action calls a member through a member pointer, inside runGuarded like
    // every handler of these windows.
    for (auto [text, fn] : {std::pair<const char*, void (TFrm_UserPower::*)()>{"添加组", &TFrm_UserPower::AddGroup},
                            {"修改组", &TFrm_UserPower::ModifyGroup},
                            {"删除组", &TFrm_UserPower::DeleteGroup}}) {
        auto* a = new QAction(QString::fromUtf8(text), TvwUserGroup);
        connect(a, &QAction::triggered, this, [this, fn] { runGuarded([&] { (this->*fn)(); }); });
        TvwUserGroup->addAction(a);
    }
    // Choosing another tree node reloads the grid with that group's users.
    connect(TvwUserGroup, &QTreeWidget::currentItemChanged, this, [this] { runGuarded([&] { LoadUsers(); }); });
    // GrpName is a calculated column filled from cdsGroup by the row's GRPIDX, so cdsGroup must be
    // loaded before the users for the names to show.
    cltcdsUser.onCalcFields = [this](ClientDataSet& ds) {
        ds.fieldByName(QStringLiteral("GrpName")).setValue(Variant(GroupNameOf(ds.value(QStringLiteral("GRPIDX")).toInt())));
    };
    userModel = new DataSetModel(&cltcdsUser, this);
    GrdUser = new DBGrid(this);
    GrdUser->setModel(userModel);
    // The grid is read-only; edits go through the user dialog opened by a double click or the
    // modify button.
    GrdUser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(GrdUser, &QAbstractItemView::doubleClicked, this, [this] { runGuarded([&] { ModifyUser(); }); });
    CheckBox1 = new QCheckBox(QStringLiteral("隐藏已停用用户"), this);
    // Stopped users are hidden by default; ShowUserPowerManage copies this box into FHideStopped
    // before the first load.
    CheckBox1->setChecked(true);
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { runGuarded([&] { SetHideStopped(on); }); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(this, QStringLiteral("添加"), [this] { AddUser(); }));
    buttons->addWidget(button(this, QStringLiteral("修改/密码设置"), [this] { ModifyUser(); }));
    buttons->addWidget(button(this, QStringLiteral("刷新"), [this] { LoadUsers(); }));
    buttons->addWidget(CheckBox1);
    buttonRow(this, {{QStringLiteral("退出"), [this] { CloseWindow(); }}}, buttons);
    auto* split = sideBySide(this, TvwUserGroup, GrdUser);
    // The group tree narrow, the grid wide enough for its six titles.
    split->setSizes({170, 590});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(split);
    resize(760, 480);
}

// Linear scan of cdsGroup; an unknown group, or a set without an IDX field, gives an empty name.
QString TFrm_UserPower::GroupNameOf(int groupIdx) const {
    const ClientDataSet& g = cdsGroup;
    const int fi = g.fieldIndex(QStringLiteral("IDX")), fn = g.fieldIndex(QStringLiteral("GRPNAM"));
    for (int r = 0; fi >= 0 && r < g.recordCount(); ++r)
        if (g.valueAt(r, fi).toInt() == groupIdx) return g.valueAt(r, fn).toString().trimmed();
    return {};
}

// -1 asks for every group. The same packet fills two sets: cltcdsUserGroup feeds the tree and
// FindGroupIdx, cdsGroup feeds the GrpName column. On failure both keep their old rows.
void TFrm_UserPower::LoadUserGroups() {
    Variant data;
    bool ok = false;
    OleCheck(client().QDataByInt(account(), -1, data, QStringLiteral("QUSERGetUserGroup"), ok));
    if (!ok || !data.packet()) return;
    cltcdsUserGroup.setData(data);
    cdsGroup.setData(data);
}

// Signals are blocked while the tree is rebuilt so clearing it and setting the root current do not
// each reload the users; LoadUsers then runs once, with the root current, i.e. for no single
// group.
void TFrm_UserPower::BuildGroupTree() {
    if (!cltcdsUserGroup.active()) return;
    const QSignalBlocker block(TvwUserGroup);
    TvwUserGroup->clear();
    auto* root = new QTreeWidgetItem(TvwUserGroup, {QStringLiteral("所有用户组")});
    const int fn = cltcdsUserGroup.fieldIndex(QStringLiteral("GRPNAM"));
    // Group nodes carry only their trimmed names; FindGroupIdx finds them back by that text, so of
    // two groups with the same name the first row wins.
    for (int r = 0; r < cltcdsUserGroup.recordCount(); ++r) new QTreeWidgetItem(root, {cltcdsUserGroup.valueAt(r, fn).toString().trimmed()});
    root->setExpanded(true);
    TvwUserGroup->setCurrentItem(root);
    LoadUsers();
}

// 0 when no group has this name or the set lacks IDX.
int TFrm_UserPower::FindGroupIdx(const QString& text) const {
    const ClientDataSet& g = cltcdsUserGroup;
    const int fi = g.fieldIndex(QStringLiteral("IDX")), fn = g.fieldIndex(QStringLiteral("GRPNAM"));
    for (int r = 0; fi >= 0 && r < g.recordCount(); ++r)
        if (g.valueAt(r, fn).toString().trimmed() == text) return g.valueAt(r, fi).toInt();
    return 0;
}

// The root node, or no node at all, gives -1, as does a name FindGroupIdx cannot resolve; -1 goes
// to the server as the group number in LoadUsers and makes AddUser and the group actions refuse.
int TFrm_UserPower::SelectedGroupIdx() const {
    const QTreeWidgetItem* item = TvwUserGroup->currentItem();
    if (!item || !item->parent()) return -1;
    const int idx = FindGroupIdx(item->text(0));
    return idx > 0 ? idx : -1;
}

void TFrm_UserPower::LoadUsers() {
    Variant data;
    bool ok = false;
    OleCheck(client().QDataByInt(account(), SelectedGroupIdx(), data, QStringLiteral("QUSERGetUserByGroupId"), ok));
    if (ok && data.packet()) {
        // The calculated field is added only while the set lacks it, so repeated loads never add
        // it twice.
        if (cltcdsUser.fieldIndex(QStringLiteral("GrpName")) < 0) cltcdsUser.addCalcField(FieldDef{QStringLiteral("GrpName"), FieldType::WideString, 50});
        cltcdsUser.setData(data);
        userModel->setColumnOrder({QStringLiteral("GrpName"), QStringLiteral("USRCOD"), QStringLiteral("USRNAM"), QStringLiteral("SYS"), QStringLiteral("CNL"),
                                   QStringLiteral("LOOKPRICE")});
        const std::pair<const char*, const char*> captions[] = {{"GrpName", "用户组"}, {"USRCOD", "编码"}, {"USRNAM", "姓名"},
                                                                {"SYS", "管理员"},     {"CNL", "停用"},    {"LOOKPRICE", "价格权限"}};
        for (auto [f, t] : captions) userModel->setColumnCaption(QString::fromLatin1(f), QString::fromUtf8(t));
        // Only the six captioned columns show (the keys and the password stay in the rows).
        for (const FieldDef& f : cltcdsUser.fields()) {
            bool listed = false;
            // Names compare case-insensitively, so the server's spelling of a field's case does
            // not matter.
            for (auto [name, title] : captions) listed = listed || f.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
            if (!listed) userModel->setColumnVisible(f.name, false);
        }
    }
    // Runs even when the load failed, reapplying the filter to the rows already there.
    ApplyStoppedFilter();
}

// The filter is always cleared first, so switching hiding off shows every row; while hiding, the
// CNL column is hidden too, as every shown row would read 0 there.
void TFrm_UserPower::ApplyStoppedFilter() {
    if (!cltcdsUser.active()) return;
    cltcdsUser.setFiltered(false);
    if (FHideStopped) {
        cltcdsUser.setFilter(QStringLiteral("CNL = 0"));
        cltcdsUser.setFiltered(true);
    }
    userModel->setColumnVisible(QStringLiteral("CNL"), !FHideStopped);
}

void TFrm_UserPower::SetHideStopped(bool hide) {
    FHideStopped = hide;
    ApplyStoppedFilter();
}

// New users are only made inside a real group; with the root selected the user is told to choose
// one and no editor opens.
void TFrm_UserPower::AddUser() {
    const int group = SelectedGroupIdx();
    if (group <= 0) {
        TAppClient::ShowMsgBox(QStringLiteral("请选择一个用户组"), QStringLiteral("提示"), 2);
        return;
    }
    if (userEditor()(-1, group)) {
        LoadUsers();
        // After the reload the cursor goes to the last row.
        cltcdsUser.last();
    }
}

void TFrm_UserPower::ModifyUser() {
    if (!cltcdsUser.active() || cltcdsUser.isEmpty()) return;
    // The user's IDX is kept before the reload so the cursor can be put back on him afterwards.
    const int user = intOf(cltcdsUser, "IDX");
    if (userEditor()(user, -1)) {
        LoadUsers();
        cltcdsUser.locate(QStringLiteral("IDX"), Variant(int32_t(user)));
    }
}

void TFrm_UserPower::AddGroup() {
    // Kind 1 with no group: a new group. After a save the groups are reread and the tree rebuilt,
    // which also reloads the users.
    if (groupEditor()(1, -1)) {
        LoadUserGroups();
        BuildGroupTree();
    }
}

void TFrm_UserPower::ModifyGroup() {
    const int group = SelectedGroupIdx();
    if (group <= 0) return;
    if (groupEditor()(2, group)) {
        LoadUserGroups();
        BuildGroupTree();
    }
}

// Asks first; every answer but the one compared here ends the deletion. The group's row is read
// into a scratch set and deleted there, so the change log sent holds exactly that one deletion; a
// failed read or an empty result sends nothing.
void TFrm_UserPower::DeleteGroup() {
    const int group = SelectedGroupIdx();
    if (group <= 0) return;
    if (TAppClient::ShowMsgBox(QStringLiteral("你确信要删除吗？"), kTipCaption, 4) != 6) return;
    ClientDataSet scratch;
    if (!ReadByInt(group, scratch, QStringLiteral("QUSERGetGroupByGroupID")) || scratch.isEmpty()) return;
    scratch.deleteRecord();
    if (SendDelta(account(), AppClient->UserName, scratch, Variant(), QStringLiteral("UUSERUpdateUsrGroup"))) {
        LoadUserGroups();
        BuildGroupTree();
    }
}

// The server must allow right 212 first. FHideStopped is set before the tree is built because
// BuildGroupTree loads the users and applies the filter at once.
IFormInformation* ShowUserPowerManage() {
    if (!AppClient || !allowedByServer(212, QStringLiteral("用户管理"))) return nullptr;
    return build<TFrm_UserPower>([](TFrm_UserPower& w) {
        w.FHideStopped = w.CheckBox1->isChecked();
        w.LoadUserGroups();
        w.BuildGroupTree();
    });
}

// ---------------------------------------------------------------- user record dialog

std::function<bool(const QString&)>& TFRM_UserInformation::confirmPassword() {
    // The confirmation prompt is given the digest the typed password must match and says whether
    // the user confirmed it.
    static std::function<bool(const QString&)> f = [](const QString& expected) { return ConfirmPassword(nullptr, expected); };
    return f;
}

TFRM_UserInformation::TFRM_UserInformation(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("用户信息"));
    edtCode = new QLineEdit(this);
    edtName = new QLineEdit(this);
    edtPass = new QLineEdit(this);
    edtPass->setEchoMode(QLineEdit::Password);
    cbGroup = new QComboBox(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户编码   "), edtCode);
    form->addRow(QStringLiteral("用户姓名   "), edtName);
    form->addRow(QStringLiteral("用户密码  "), edtPass);
    form->addRow(QStringLiteral("用  户  组   "), cbGroup);
    // Each flag field gets one check box, kept in `boxes` under its field name; LoadRecord,
    // LockAdministrator and toRecord all walk that map.
    const std::pair<const char*, const char*> flags[] = {{"CNL", "停用 "},
                                                         {"LOOKPRICE", " 查看成本价 "},
                                                         {"LOOKOTHERBILL", " 查看他人单据"},
                                                         {"LOOKGoods", "所有货品使用权 "},
                                                         {"LOOKDanwei", "所有往来单位使用权 "},
                                                         {"LOOKZhanghu", "所有银行帐户使用权 "},
                                                         {"LOOKCangku", "所有仓库使用权 "}};
    for (auto [field, text] : flags) {
        auto* b = new QCheckBox(QString::fromUtf8(text), this);
        boxes.insert(QString::fromLatin1(field), b);
        form->addRow(b);
    }
    bodyOverRow(this, form,
                buttonRow(this, {{QStringLiteral("保存"),
                                  [this] {
                                      // The dialog closes only on a successful save; a refused or
                                      // failed save leaves it open with the typed values.
                                      if (SaveClicked()) accept();
                                  }},
                                 {QStringLiteral("取消"), [this] { reject(); }}}));
    Variant data;
    bool ok = false;
    // Groups fill the combo with their names shown and their IDX as item data; if the read fails
    // the combo stays empty and SaveClicked refuses every save.
    OleCheck(client().QDataByInt(account(), -1, data, QStringLiteral("QUSERGetUserGroup"), ok));
    if (ok && data.packet()) {
        cdsGroups.setData(data);
        const int fi = cdsGroups.fieldIndex(QStringLiteral("IDX")), fn = cdsGroups.fieldIndex(QStringLiteral("GRPNAM"));
        for (int r = 0; r < cdsGroups.recordCount(); ++r) cbGroup->addItem(cdsGroups.valueAt(r, fn).toString().trimmed(), cdsGroups.valueAt(r, fi).toInt());
    }
}

// user -1 reads a row set for a new user and appends the new row; any other user loads his row. A
// failed read returns false and EditUserInformation never shows the dialog.
bool TFRM_UserInformation::LoadRecord(int user, int group) {
    const bool ok = ReadByInt(user, cdsUser, QStringLiteral("QUSERGetUserByUserId"));
    if (!ok) return false;
    FIsNew = user == -1;
    if (FIsNew) {
        // A new user starts with every flag ticked that the one making him may give: all of them for an
        // administrator, else those his own record holds (the server refuses any other).
        ClientDataSet own;
        // The logged-in user counts as administrator if he is user 1 (his record is then not read
        // at all) or his own record has SYS set.
        const bool admin = AppClient->UserIdx == 1 || (ReadByInt(AppClient->UserIdx, own, QStringLiteral("QUSERGetUserByUserId")) && own.active() &&
                                                       own.recordCount() > 0 && own.value(QStringLiteral("SYS")).toBool());
        cdsUser.append();
        cdsUser.fieldByName(QStringLiteral("GRPIDX")).setValue(Variant(int32_t(group)));
        for (const char* f : {"LOOKPRICE", "LOOKDanwei", "LOOKGoods", "LOOKCangku", "LOOKZhanghu", "LOOKOTHERBILL"}) {
            const QString field = QString::fromLatin1(f);
            // Example: a non-administrator whose own record has LOOKPRICE false and LOOKGoods true
            // gives the new user LOOKPRICE false and LOOKGoods true.
            const bool held = admin || (own.active() && own.recordCount() > 0 && own.value(field).toBool());
            cdsUser.fieldByName(field).setValue(Variant(held));
        }
        cdsUser.fieldByName(QStringLiteral("CNL")).setValue(Variant(false));
        cdsUser.fieldByName(QStringLiteral("SYS")).setValue(Variant(false));
        // CNL and SYS start false whoever creates the user; the posted row is an append in the
        // change log that SaveClicked sends.
        cdsUser.post();
    }
    edtCode->setText(cdsUser.value(QStringLiteral("USRCOD")).toString().trimmed());
    edtName->setText(cdsUser.value(QStringLiteral("USRNAM")).toString().trimmed());
    // The password field always starts empty; the stored digest is never shown, and an empty field
    // on an existing user keeps the password.
    edtPass->clear();
    // A GRPIDX not among the combo's items leaves no item selected, which SaveClicked refuses.
    cbGroup->setCurrentIndex(cbGroup->findData(cdsUser.value(QStringLiteral("GRPIDX")).toInt()));
    for (auto it = boxes.begin(); it != boxes.end(); ++it) it.value()->setChecked(cdsUser.value(it.key()).toBool());
    LockAdministrator();
    return true;
}

// User 1's code, name, group and flags are locked; his password field stays editable.
void TFRM_UserInformation::LockAdministrator() {
    const bool admin = cdsUser.value(QStringLiteral("IDX")).toInt() == 1;
    edtCode->setReadOnly(admin);
    edtName->setReadOnly(admin);
    cbGroup->setEnabled(!admin);
    for (QCheckBox* b : std::as_const(boxes)) b->setEnabled(!admin);
}

// Writes the controls into the record; only what differs is marked changed, so the SYS flag and every
// untouched value stay as the server has them.
void TFRM_UserInformation::toRecord() {
    cdsUser.edit();
    auto set = [&](const QString& field, const Variant& v) {
        if (!(cdsUser.value(field) == v)) cdsUser.fieldByName(field).setValue(v);
    };
    set(QStringLiteral("USRCOD"), Variant(edtCode->text().trimmed()));
    set(QStringLiteral("USRNAM"), Variant(edtName->text().trimmed()));
    set(QStringLiteral("GRPIDX"), Variant(int32_t(cbGroup->currentIndex() >= 0 ? cbGroup->currentData().toInt() : 0)));
    for (auto it = boxes.begin(); it != boxes.end(); ++it) set(it.key(), Variant(it.value()->isChecked()));
    // User 1 can never be stopped, whatever the box says.
    if (cdsUser.value(QStringLiteral("IDX")).toInt() == 1) set(QStringLiteral("CNL"), Variant(false));
    cdsUser.post();
}

// Checks run in order: code and name present, code not already taken, a group chosen; the first
// failure shows its message and nothing is saved.
bool TFRM_UserInformation::SaveClicked() {
    const QString caption = QStringLiteral("用户信息");
    if (edtCode->text().trimmed().isEmpty() || edtName->text().trimmed().isEmpty()) {
        TAppClient::ShowMsgBox(QStringLiteral("用户名或编号不能为空！"), caption, 1);
        return false;
    }
    const int idx = cdsUser.value(QStringLiteral("IDX")).toInt();
    // For an existing user the text checked is his IDX and code joined by '|' (IDX 5, code A01
    // gives 5|A01); a new user sends the code alone.
    const QString check = idx > 0 ? QStringLiteral("%1|%2").arg(idx).arg(edtCode->text().trimmed()) : edtCode->text().trimmed();
    if (AppClient->CodeExists(check, 4) > 0) {
        TAppClient::ShowMsgBox(QStringLiteral("该编号已经存在！"), caption, 1);
        return false;
    }
    if (cbGroup->currentIndex() < 0 || cbGroup->currentData().toInt() == 0) {
        TAppClient::ShowMsgBox(QStringLiteral("请选择用户组！"), caption, 1);
        return false;
    }
    // A password typed (or any password of a new user) is confirmed and goes as its digest only.
    const QString typed = edtPass->text().trimmed();
    if (FIsNew || !typed.isEmpty()) {
        // The digest of the typed text is what the user must confirm; giving up the confirmation
        // stops the save before anything is written to the record.
        if (!confirmPassword()(digestOf(typed))) return false;
    }
    toRecord();
    if (FIsNew || !typed.isEmpty()) {
        cdsUser.edit();
        // The password is written after toRecord, as a separate edit of the same row.
        cdsUser.fieldByName(QStringLiteral("PWD")).setValue(Variant(digestOf(typed)));
        cdsUser.post();
    }
    // Nothing changed: reported as saved, with no call to the server.
    if (cdsUser.changeCount() == 0) return FResult = true;
    FResult = SendDelta(account(), AppClient->UserName, cdsUser, Variant(), QStringLiteral("UUSERUpdateUser"));
    return FResult;
}

// The dialog's own result is not used; FResult, set only by SaveClicked, tells whether a save went
// through.
bool EditUserInformation(int user, int group) {
    TFRM_UserInformation d;
    if (!d.LoadRecord(user, group)) return false;
    d.exec();
    return d.FResult;
}

// Replaceable prompt; `name` goes in as the shown default and comes back as typed; false when the
// user cancels.
std::function<bool(QString&)>& GroupNamePrompt() {
    static std::function<bool(QString&)> f = [](QString& name) {
        bool ok = false;
        name = QInputDialog::getText(nullptr, QStringLiteral("用户组"), QStringLiteral("用户组名：  "), QLineEdit::Normal, name, &ok);
        return ok;
    };
    return f;
}

// Kind 1 reads with -1 and appends a new row; kind 2 reads the group and edits its current row.
// The name is trimmed before it is stored; a failed read or a cancelled prompt returns false with
// nothing sent.
bool EditUserGroup(int kind, int group) {
    ClientDataSet ds;
    if (!ReadByInt(kind == 1 ? -1 : group, ds, QStringLiteral("QUSERGetGroupByGroupID"))) return false;
    QString name = kind == 2 ? ds.value(QStringLiteral("GRPNAM")).toString().trimmed() : QString();
    if (!GroupNamePrompt()(name)) return false;
    if (kind == 1)
        ds.append();
    else
        ds.edit();
    ds.fieldByName(QStringLiteral("GRPNAM")).setValue(Variant(name.trimmed()));
    ds.post();
    return SendDelta(account(), AppClient->UserName, ds, Variant(), QStringLiteral("UUSERUpdateUsrGroup"));
}

// ================================================================ operator rights

const char* const TFRM_OpraPurview::kTickFields[10] = {"Look", "Add", "Modify", "Print", "Design", "Export", "Audit", "UnAudit", "Cancle", "UnCancle"};

TFRM_OpraPurview::TFRM_OpraPurview(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("操作员权限管理"));
    // LimitType holds the rights the object can have, Limit and LimitOld the mask loaded from the
    // server, and each tick field holds "√" or an empty text.
    QVector<FieldDef> fields{{QStringLiteral("MODULE"), FieldType::WideString, 30}, {QStringLiteral("typeidx"), FieldType::Integer, 0},
                             {QStringLiteral("Limit"), FieldType::Integer, 0},      {QStringLiteral("LimitOld"), FieldType::Integer, 0},
                             {QStringLiteral("IDX"), FieldType::Integer, 0},        {QStringLiteral("LimitType"), FieldType::Integer, 0}};
    for (const char* f : kTickFields) fields.push_back({QString::fromLatin1(f), FieldType::WideString, 2});
    fields.push_back({QStringLiteral("ObjectCode"), FieldType::String, 10});
    cdsPsnAllPur.createDataSet(fields);
    // Rows keep ObjectCode order within each module.
    cdsPsnAllPur.setIndexFieldNames(QStringLiteral("ObjectCode"));
    // The tick guard: a tick of a bit the row's LimitType lacks is taken back at once.
    cdsPsnAllPur.beforePost = [](ClientDataSet& ds) {
        const int limit = ds.value(QStringLiteral("LimitType")).toInt();
        for (int tag = 1; tag <= 10; ++tag) {
            const QString f = QString::fromLatin1(kTickFields[tag - 1]);
            // Example: LimitType 5 allows tags 1 and 3 (Look, Modify); a tick posted in Add, tag
            // 2, finds bit 2 clear and is emptied again.
            if (!ds.value(f).toString().isEmpty() && !(limit & (1 << (tag - 1)))) ds.fieldByName(f).setValue(Variant(QString()));
        }
    };
    typeModel = new DataSetModel(&cdsType, this);
    opModel = new DataSetModel(&cdsOprator, this);
    rightsModel = new DataSetModel(&cdsPsnAllPur, this);
    grdType = new DBGrid(this);
    grdOprator = new DBGrid(this);
    MYC_DBGridEh2 = new DBGrid(this);
    grdType->setModel(typeModel);
    grdOprator->setModel(opModel);
    MYC_DBGridEh2->setModel(rightsModel);
    for (DBGrid* g : {grdType, grdOprator, MYC_DBGridEh2}) {
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The rights grid selects single cells so that the current cell's column names the right
        // the column menu acts on.
        g->setSelectionBehavior(g == MYC_DBGridEh2 ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    }
    // Each grid shows its listed columns only.
    grdOprator->addColumn({.fieldName = QStringLiteral("USRNAM"), .title = QStringLiteral("操作员")});
    grdType->addColumn({.fieldName = QStringLiteral("OBJECTTYPENAME"), .title = QStringLiteral("模组名称")});
    static const char* const kTitles[10] = {"查看", "添加", "修改", "打印", "报表设计", "导出", "审核", "反审核", "作废", "反作废"};
    MYC_DBGridEh2->addColumn({.fieldName = QStringLiteral("MODULE"), .title = QStringLiteral("模块"), .width = 160});
    for (int tag = 1; tag <= 10; ++tag)
        MYC_DBGridEh2->addColumn({.fieldName = QString::fromLatin1(kTickFields[tag - 1]),
                                  // Room at the left of the title for the column's check box.
                                  .title = QStringLiteral("\u3000  ") + QString::fromUtf8(kTitles[tag - 1]),
                                  .width = 76,
                                  .tag = tag,
                                  .alignment = Qt::AlignCenter});
    // The module column stays in view while the ten tick columns scroll.
    MYC_DBGridEh2->setFrozenColumns(1);
    MYC_DBGridEh2->setDataRowHeight(20);
    MYC_DBGridEh2->setTitleRowHeight(20);
    // A right the object cannot have is drawn on the button face.
    MYC_DBGridEh2->setCellColorFunction([this](const QModelIndex& index, const QString& field, QColor& background, QColor&) {
        const int tag = tagOfField(field);
        if (tag == 0) return;
        // The module and other columns without a tag keep their colours.
        const int limit = cdsPsnAllPur.valueAt(index.row(), cdsPsnAllPur.fieldIndex(QStringLiteral("LimitType"))).toInt();
        if (!(limit & (1 << (tag - 1)))) background = palette().color(QPalette::Button);
    });
    connect(grdOprator->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        runGuarded([&] {
            // Grid rows are 0-based, record numbers 1-based.
            cdsOprator.setRecNo(i.row() + 1);
            OperatorChosen();
        });
    });
    connect(grdType->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        runGuarded([&] {
            cdsType.setRecNo(i.row() + 1);
            ModuleChosen();
        });
    });
    connect(MYC_DBGridEh2, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        runGuarded([&] {
            cdsPsnAllPur.setRecNo(i.row() + 1);
            // A click on the module column gives tag 0, which ToggleCell ignores.
            ToggleCell(tagOfField(rightsModel->fieldOfColumn(i.column())));
        });
    });
    // The grid's menu: the selected column, the current row, or every right of the operator.
    auto* menu = new QMenu(this);
    const auto item = [&](const char* name, const char* text, std::function<void()> run) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [run] { runGuarded(run); });
    };
    item("N3", "设置本列所有权限", [this] { SetColumn(SelectedTag(), true); });
    item("N4", "清除本列所有权限", [this] { SetColumn(SelectedTag(), false); });
    menu->addSeparator();
    item("N6", "设置本行所有权限", [this] { SetRow(true); });
    item("N7", "清除本行所有权限", [this] { SetRow(false); });
    menu->addSeparator();
    item("N9", "设置所有权限", [this] { SetAll(true); });
    item("N10", "清除所有权限", [this] { SetAll(false); });
    MYC_DBGridEh2->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click first makes the clicked cell current, so the column and row items act on it,
    // not on the cell current before.
    connect(MYC_DBGridEh2, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& at) {
        const QModelIndex i = MYC_DBGridEh2->indexAt(at);
        if (i.isValid()) {
            MYC_DBGridEh2->setCurrentIndex(i);
            cdsPsnAllPur.setRecNo(i.row() + 1);
        }
        menu->popup(MYC_DBGridEh2->viewport()->mapToGlobal(at));
    });
    // The ten check boxes over the tick columns' titles: ticking one sets its column in every shown
    // row, unticking clears it.
    QHeaderView* header = MYC_DBGridEh2->horizontalHeader();
    for (int tag = 1; tag <= 10; ++tag) {
        auto* box = new QCheckBox(header->viewport());
        box->setObjectName(QStringLiteral("CheckBox%1").arg(tag));
        connect(box, &QCheckBox::clicked, this, [this, tag](bool on) { runGuarded([&] { SetColumn(tag, on); }); });
        CheckBoxes[tag - 1] = box;
    }
    // Each box sits 3 pixels into its tick column's title, centred vertically, and hides while the
    // column is missing or hidden; the connections below rerun this on resizing, scrolling and
    // every reload of the model.
    const auto place = [this, header] {
        for (int tag = 1; tag <= 10; ++tag) {
            QCheckBox* box = CheckBoxes[tag - 1];
            const int section = rightsModel->columnOfField(QString::fromLatin1(kTickFields[tag - 1]));
            if (section < 0 || header->isSectionHidden(section)) {
                box->hide();
                continue;
            }
            const QSize size = box->sizeHint();
            box->setGeometry(header->sectionViewportPosition(section) + 3, (header->height() - size.height()) / 2, size.width(), size.height());
            box->show();
        }
    };
    connect(header, &QHeaderView::sectionResized, this, place);
    connect(header, &QHeaderView::geometriesChanged, this, place);
    connect(MYC_DBGridEh2->horizontalScrollBar(), &QScrollBar::valueChanged, this, place);
    connect(rightsModel, &QAbstractItemModel::modelReset, this, place);
    dbcbbUSRNAM = new QComboBox(this);
    auto* left = new QSplitter(Qt::Vertical, this);
    left->addWidget(grdOprator);
    left->addWidget(grdType);
    auto* row = new QHBoxLayout;
    row->addWidget(button(this, QStringLiteral("设置该用户所有权限"), [this] { SetAll(true); }));
    row->addWidget(button(this, QStringLiteral("取消所有权限"), [this] { SetAll(false); }));
    row->addWidget(new QLabel(QStringLiteral("选择已经配置好的对象："), this));
    row->addWidget(dbcbbUSRNAM);
    row->addWidget(button(this, QStringLiteral("复制权限"), [this] { CopyRights(); }));
    bodyOverRow(this, sideBySide(this, left, MYC_DBGridEh2),
                buttonRow(this, {{QStringLiteral("保存"), [this] { SaveClicked(); }}, {QStringLiteral("退出"), [this] { CloseWindow(); }}}, row));
    resize(900, 560);
}

// The modules are the rows of cdsType; the first one is current after loading.
void TFRM_OpraPurview::LoadRightModules() {
    if (ReadByInt(0, cdsType, QStringLiteral("QSYSTGetOprpurType"))) cdsType.first();
}

// `select` above 0 puts the cursor on that operator if he is listed; the rights are then loaded at
// once rather than waiting on a grid signal.
void TFRM_OpraPurview::LoadOperators(int select) {
    if (!ReadByInt(0, cdsOprator, QStringLiteral("QUSERGetUser"))) return;
    cdsOprator.first();
    if (select > 0) cdsOprator.locate(QStringLiteral("IDX"), Variant(int32_t(select)));
    OperatorChosen();
}

// 0 while no operator is loaded; every action for "the operator" reads it.
int TFRM_OpraPurview::CurrentOperator() const { return cdsOprator.active() && !cdsOprator.isEmpty() ? cdsOprator.value(QStringLiteral("IDX")).toInt() : 0; }

// Order: the operator's rights, then the current module's filter on them, then the copy list
// without him.
void TFRM_OpraPurview::OperatorChosen() {
    if (CurrentOperator() == 0) return;
    LoadOperatorRights();
    ModuleChosen();
    FillCopySources();
}

void TFRM_OpraPurview::ModuleChosen() {
    if (!cdsType.active() || cdsType.isEmpty()) return;
    // Only the current module's objects show; the filter stays set across LoadOperatorRights.
    cdsPsnAllPur.setFilter(QStringLiteral("TYPEIDX=") + QString::number(cdsType.value(QStringLiteral("idx")).toInt()));
    cdsPsnAllPur.setFiltered(true);
}

void TFRM_OpraPurview::LoadOperatorRights() {
    ClientDataSet rows;
    if (!ReadByInt(CurrentOperator(), rows, QStringLiteral("QSYSTGetOpraPruview"))) return;
    // The grid's rows are made apart and loaded at once: one reset of the grid, not one per row and field.
    auto packet = std::make_shared<DataPacket>();
    // The new packet takes the grid set's own fields, so only the rows change.
    packet->fields = cdsPsnAllPur.fields().mid(0, cdsPsnAllPur.fieldCount());
    auto at = [&](const char* field) { return cdsPsnAllPur.fieldIndex(QString::fromLatin1(field)); };
    const int fIdx = at("IDX"), fType = at("typeidx"), fCode = at("ObjectCode"), fModule = at("MODULE"), fLimitType = at("LimitType"), fLimit = at("Limit"),
              fOld = at("LimitOld");
    int fTick[10];
    for (int tag = 1; tag <= 10; ++tag) fTick[tag - 1] = at(kTickFields[tag - 1]);
    const int rIdx = rows.fieldIndex(QStringLiteral("IDX")), rType = rows.fieldIndex(QStringLiteral("TYPEIDX")),
              rCode = rows.fieldIndex(QStringLiteral("ObjectCode")), rName = rows.fieldIndex(QStringLiteral("OBJECTNAME")),
              rLimit = rows.fieldIndex(QStringLiteral("LimitType")), rMask = rows.fieldIndex(QStringLiteral("PURVIEWIDX"));
    packet->rows.reserve(size_t(rows.recordCount()));
    for (int r = 0; r < rows.recordCount(); ++r) {
        VariantList row(size_t(packet->fields.size()));
        // `limit` is what the object allows, `mask` what the operator has been granted.
        const int limit = rows.valueAt(r, rLimit).toInt(), mask = rows.valueAt(r, rMask).toInt();
        row[size_t(fIdx)] = rows.valueAt(r, rIdx);
        row[size_t(fType)] = rows.valueAt(r, rType);
        row[size_t(fCode)] = rows.valueAt(r, rCode);
        row[size_t(fModule)] = rows.valueAt(r, rName);
        row[size_t(fLimitType)] = Variant(int32_t(limit));
        // Limit and LimitOld both start as the loaded mask; SaveOperatorRights compares the ticks
        // against LimitOld.
        row[size_t(fLimit)] = Variant(int32_t(mask));
        row[size_t(fOld)] = Variant(int32_t(mask));
        for (int tag = 1; tag <= 10; ++tag) {
            const int bit = 1 << (tag - 1);
            // A tick shows only where both bits are set: limit 3 (Look, Add) with mask 6 (Add,
            // Modify) shows Add alone.
            row[size_t(fTick[tag - 1])] = Variant((limit & bit) && (mask & bit) ? QStringLiteral("√") : QString());
        }
        packet->rows.push_back(std::move(row));
    }
    // The order (ObjectCode) and the module's filter stay.
    cdsPsnAllPur.loadPacket(std::move(packet));
    cdsPsnAllPur.first();
}

void TFRM_OpraPurview::FillCopySources() {
    dbcbbUSRNAM->clear();
    const int me = CurrentOperator();
    const int fi = cdsOprator.fieldIndex(QStringLiteral("IDX")), fn = cdsOprator.fieldIndex(QStringLiteral("USRNAM"));
    for (int r = 0; r < cdsOprator.recordCount(); ++r) {
        const int idx = cdsOprator.valueAt(r, fi).toInt();
        if (idx > 1 && idx != me) dbcbbUSRNAM->addItem(cdsOprator.valueAt(r, fn).toString().trimmed(), idx);
    }
    dbcbbUSRNAM->setCurrentIndex(-1);
}

// Each post passes the tick guard, so a tick on a right the row's LimitType lacks is taken back at
// once.
void TFRM_OpraPurview::SetTick(const QString& field, bool on) {
    cdsPsnAllPur.edit();
    cdsPsnAllPur.fieldByName(field).setValue(Variant(on ? QStringLiteral("√") : QString()));
    cdsPsnAllPur.post();
}

void TFRM_OpraPurview::ToggleCell(int tag) {
    if (cdsPsnAllPur.isEmpty() || tag < 1 || tag > 10) return;
    // Rights the object cannot have are not toggled at all.
    if (!(cdsPsnAllPur.value(QStringLiteral("LimitType")).toInt() & (1 << (tag - 1)))) return;
    const QString f = QString::fromLatin1(kTickFields[tag - 1]);
    SetTick(f, cdsPsnAllPur.value(f).toString() != QStringLiteral("√"));
}

// 0 for every field that is not a tick column, such as MODULE.
int TFRM_OpraPurview::tagOfField(const QString& field) {
    for (int tag = 1; tag <= 10; ++tag)
        if (field.compare(QLatin1String(kTickFields[tag - 1]), Qt::CaseInsensitive) == 0) return tag;
    return 0;
}

// 0 with no current cell, which SetColumn ignores.
int TFRM_OpraPurview::SelectedTag() const {
    const QModelIndex i = MYC_DBGridEh2->currentIndex();
    return i.isValid() ? tagOfField(rightsModel->fieldOfColumn(i.column())) : 0;
}

// Walks only the rows the module filter shows; setting a column ticks just the rows whose
// LimitType allows it, as the guard empties the rest.
void TFRM_OpraPurview::SetColumn(int tag, bool on) {
    if (cdsPsnAllPur.isEmpty() || tag < 1 || tag > 10) return;
    for (cdsPsnAllPur.first(); !cdsPsnAllPur.eof(); cdsPsnAllPur.next()) SetTick(QString::fromLatin1(kTickFields[tag - 1]), on);
    cdsPsnAllPur.first();
}

// All ten fields in one edit; the guard then clears those the row's LimitType lacks.
void TFRM_OpraPurview::SetRow(bool on) {
    if (cdsPsnAllPur.isEmpty()) return;
    cdsPsnAllPur.edit();
    for (const char* f : kTickFields) cdsPsnAllPur.fieldByName(QString::fromLatin1(f)).setValue(Variant(on ? QStringLiteral("√") : QString()));
    cdsPsnAllPur.post();
}

// Operator 1's rights are never changed here; the refusal is shown and false returned.
bool TFRM_OpraPurview::SaveOperatorRights() {
    if (CurrentOperator() == 1) {
        TAppClient::ShowMsgBox(QStringLiteral("超级用户不可以更改权限!"), kTipCaption, 1);
        return false;
    }
    ClientDataSet save;
    // Each changed row goes with the mask it was loaded with: the server changes only the bits ticked
    // or cleared here, so another administrator's change since stands.
    save.createDataSet({{QStringLiteral("IDX"), FieldType::Integer, 0},
                        {QStringLiteral("LimitVal"), FieldType::Integer, 0},
                        {QStringLiteral("LimitOld"), FieldType::Integer, 0}});
    const bool was = cdsPsnAllPur.filtered();
    // The filter is lifted so every module's rows are compared, then put back as it was.
    cdsPsnAllPur.setFiltered(false);
    for (int r = 0; r < cdsPsnAllPur.recordCount(); ++r) {
        int mask = 0;
        for (int tag = 1; tag <= 10; ++tag)
            if (cdsPsnAllPur.valueAt(r, cdsPsnAllPur.fieldIndex(QString::fromLatin1(kTickFields[tag - 1]))).toString() == QStringLiteral("√"))
                mask |= 1 << (tag - 1);
        const int old = cdsPsnAllPur.valueAt(r, cdsPsnAllPur.fieldIndex(QStringLiteral("LimitOld"))).toInt();
        // Rows whose ticks still match the loaded mask are not sent.
        if (mask == old) continue;
        save.append();
        save.fieldByName(QStringLiteral("IDX")).setValue(cdsPsnAllPur.valueAt(r, cdsPsnAllPur.fieldIndex(QStringLiteral("IDX"))));
        save.fieldByName(QStringLiteral("LimitVal")).setValue(Variant(int32_t(mask)));
        save.fieldByName(QStringLiteral("LimitOld")).setValue(Variant(int32_t(old)));
        save.post();
    }
    cdsPsnAllPur.setFiltered(was);
    // With nothing changed the save is reported done without calling the server.
    if (save.isEmpty()) {
        TAppClient::ShowMsgBox(QStringLiteral("保存成功!"), kTipCaption, 0);
        return true;
    }
    Variant rows = save.data(), second{int32_t(account())}, error;
    bool ok = false;
    // The changed rows go as the first packet and the account index as the second.
    OleCheck(client().UTwoDeltaData(0, 0, QString(), rows, second, ok, error, QStringLiteral("USYSTUpdateOpraPruview")));
    if (!ok) return false;
    TAppClient::ShowMsgBox(QStringLiteral("保存成功!"), kTipCaption, 0);
    // Rereading makes LimitOld match what is now stored, so a second save sends only new changes.
    LoadOperatorRights();
    return true;
}

void TFRM_OpraPurview::SaveClicked() {
    // One failure message whenever savedWithoutError reports failure.
    if (!savedWithoutError([this] { return SaveOperatorRights(); })) TAppClient::ShowMsgBox(QStringLiteral("操作员权限保存失败!"), kTipCaption, 1);
}

void TFRM_OpraPurview::SetAll(bool on) {
    Variant source, second{int32_t(account())}, error;
    bool ok = false;
    // Done by the server for the current operator: 1 sets every right, 2 clears every one; no
    // local rows are sent, and the rights are reread after success.
    OleCheck(client().UTwoDeltaData(on ? 1 : 2, CurrentOperator(), QString(), source, second, ok, error, QStringLiteral("USYSTUpdateAllPruview")));
    if (ok) {
        TAppClient::ShowMsgBox(on ? QStringLiteral("设置所有权限完成!") : QStringLiteral("取消所有权限完成!"), kTipCaption, 0);
        LoadOperatorRights();
    } else {
        TAppClient::ShowMsgBox(on ? QStringLiteral("设置所有权限失败!") : QStringLiteral("取消所有权限失败!"), kTipCaption, 1);
    }
}

void TFRM_OpraPurview::CopyRights() {
    if (dbcbbUSRNAM->currentIndex() < 0) {
        TAppClient::ShowMsgBox(QStringLiteral("请选择一个已经配置好的用户!"), kTipCaption, 1);
        return;
    }
    // The chosen operator's IDX goes as the source packet; kind 3 copies his rights onto the
    // current operator.
    Variant source{int32_t(dbcbbUSRNAM->currentData().toInt())}, second{int32_t(account())}, error;
    bool ok = false;
    OleCheck(client().UTwoDeltaData(3, CurrentOperator(), QString(), source, second, ok, error, QStringLiteral("USYSTUpdateAllPruview")));
    if (ok) {
        TAppClient::ShowMsgBox(QStringLiteral("复制权限完成!"), kTipCaption, 0);
        LoadOperatorRights();
    } else {
        TAppClient::ShowMsgBox(QStringLiteral("复制权限失败!"), kTipCaption, 1);
    }
}

IFormInformation* ShowOpraPurview(int operatorIdx) {
    if (!AppClient) return nullptr;
    // User 1 needs no right; anyone else needs right 214 for kind 1, else sees the refusal and no
    // window opens.
    if (AppClient->UserIdx != 1 && !AppClient->HasRight(AppClient->UserIdx, 214, 1)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有【查看】该单据的权限！"), kTipCaption, 1);
        return nullptr;
    }
    return build<TFRM_OpraPurview>([operatorIdx](TFRM_OpraPurview& w) {
        // Modules load before operators because choosing an operator applies the current module's
        // filter.
        w.LoadRightModules();
        w.LoadOperators(operatorIdx);
    });
}

// ================================================================ basic-information grants

const char* const TFRM_Jbxxsq::kChoiceCommands[4] = {"QUSEROpenFormTradeUnit", "QUSEROpenFormStm", "QUSEROpenFormGoods", "QUSEROpenFormZhanghu"};
const char* const TFRM_Jbxxsq::kGrantCommands[4] = {"QUSEROpenUsrDanwei", "QUSEROpenUsrCangku", "QUSEROpenUsrHuopin", "QUSEROpenUsrZhanghu"};
const char* const TFRM_Jbxxsq::kKeyColumns[4] = {"TRADEUNITIDX", "STMIDX", "GOODSIDX", "ACCOUNTIDX"};
const char* const TFRM_Jbxxsq::kUserColumns[4] = {"USERIDX", "USERIDX", "USERIDX", "USRIDX"};

namespace {
// The shown columns of each page's choice grid, in order, with their titles.
struct GrantColumn {
    const char* field;
    const char* title;
};
// Only SEL is editable on every page; the other columns are read-only.
const std::vector<GrantColumn> kGrantColumns[4] = {
    {{"SEL", "选中"}, {"UNITNAME", "单位名称"}, {"UNITCODE", "单位编码"}, {"LINKMAN", "联系人"}, {"TELEPHONE", "电话"}},
    {{"SEL", "选中"}, {"STMCOD", "仓库编码"}, {"STMNAM", "仓库名称"}},
    {{"SEL", "选中"}, {"GOODNAME", "货品名称"}, {"GOODCODE", "货品编码"}, {"GOODSPEC", "货品规格"}},
    {{"SEL", "选中"}, {"ACCOUNTCODE", "帐户编号"}, {"GATHERINGPAYMENTACCOUNT", "帐户名称"}},
};
}  // namespace

TFRM_Jbxxsq::TFRM_Jbxxsq(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("基本信息授权"));
    tvUser = new QTreeWidget(this);
    tvUser->setHeaderHidden(true);
    // A user is chosen by selecting him; the tree's current item alone (set when it takes the focus)
    // chooses nobody.
    connect(tvUser, &QTreeWidget::itemSelectionChanged, this, [this] {
        const auto items = tvUser->selectedItems();
        if (!items.isEmpty()) runGuarded([&] { ChooseUser(items.first()->text(0)); });
    });
    tvwCtg = new QTreeWidget(this);
    tvwCtg->setHeaderHidden(true);
    // Selecting a category narrows the current page's list to that category.
    connect(tvwCtg, &QTreeWidget::itemSelectionChanged, this, [this] { runGuarded([&] { CategoryChosen(); }); });
    usrLabel = new QLabel(this);
    JbxxPageCon = new QTabWidget(this);
    const char* tabs[] = {"单位授权", "仓库授权", "货品授权", "帐户授权"};
    for (int p = 0; p < 4; ++p) {
        auto* page = new QWidget;
        auto* grid = new DBGrid(page);
        grids[p] = grid;
        models[p] = new DataSetModel(&choice[p], this);
        grid->setModel(models[p]);
        for (const GrantColumn& c : kGrantColumns[p])
            grid->addColumn({.fieldName = QString::fromLatin1(c.field), .title = QString::fromUtf8(c.title), .readOnly = qstrcmp(c.field, "SEL") != 0});
        auto* l = new QVBoxLayout(page);
        l->addWidget(grid);
        // Each page has its own save button; all of them save the page shown.
        l->addWidget(button(page, QStringLiteral("保存"), [this] { SaveClicked(); }));
        JbxxPageCon->addTab(page, QString::fromUtf8(tabs[p]));
    }
    // Changing the page reloads that page for the chosen user.
    connect(JbxxPageCon, &QTabWidget::currentChanged, this, [this] { runGuarded([&] { PageChanged(); }); });
    auto* right = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("当前选择用户：   "), this));
    top->addWidget(usrLabel);
    top->addStretch();
    right->addLayout(top);
    right->addWidget(JbxxPageCon);
    auto* row = new QHBoxLayout;
    row->addWidget(button(this, QStringLiteral("全选"), [this] { SelectAll(true); }));
    row->addWidget(button(this, QStringLiteral("反选"), [this] { SelectAll(false); }));
    row->addStretch();
    right->addLayout(row);
    auto* left = new QSplitter(Qt::Vertical, this);
    left->addWidget(tvUser);
    left->addWidget(tvwCtg);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(left);
    layout->addLayout(right, 1);
    resize(820, 520);
}

int TFRM_Jbxxsq::Page() const { return JbxxPageCon->currentIndex(); }

// -1 lists every user; signals are blocked so refilling the tree chooses nobody. Nodes carry only
// names, and ChooseUser finds the user by name, so of two equal names the first row wins.
void TFRM_Jbxxsq::LoadUsers() {
    if (!ReadByInt(-1, cdsUser, QStringLiteral("QUSERGetUser"))) return;
    const QSignalBlocker block(tvUser);
    tvUser->clear();
    const int fn = cdsUser.fieldIndex(QStringLiteral("USRNAM"));
    for (int r = 0; r < cdsUser.recordCount(); ++r) new QTreeWidgetItem(tvUser, {cdsUser.valueAt(r, fn).toString().trimmed()});
}

void TFRM_Jbxxsq::ChooseUser(const QString& name) {
    // Reset first, so a name not found leaves no user chosen and PageChanged asks for one.
    FUserIdx = 0;
    const int fi = cdsUser.fieldIndex(QStringLiteral("IDX")), fn = cdsUser.fieldIndex(QStringLiteral("USRNAM"));
    for (int r = 0; r < cdsUser.recordCount(); ++r)
        if (cdsUser.valueAt(r, fn).toString().trimmed() == name) {
            FUserIdx = cdsUser.valueAt(r, fi).toInt();
            usrLabel->setText(name);
            break;
        }
    PageChanged();
}

void TFRM_Jbxxsq::PageChanged() {
    // The same message appears when the page is changed before a user is chosen.
    if (FUserIdx == 0) {
        TAppClient::ShowMsgBox(QStringLiteral("请先选择用户!"), QStringLiteral("基本信息授权"), 1);
        return;
    }
    const int p = Page();
    {
        const QSignalBlocker block(tvwCtg);
        tvwCtg->clear();
        // Only pages 0 and 2 have a category tree; the other pages leave it empty.
        if (p == 0) {
            // The partner categories, placed by the levels of their codes.
            ReadByInt(0, cdsCategory, QStringLiteral("QBSCEGetTraUnitSortByStId"));
            FCodeFormat.clear();
            Variant data;
            bool ok = false;
            OleCheck(client().QDataByStr(QStringLiteral("BEIM_TRADEUNITSORT"), data, QStringLiteral("QSYSTGetCodeFormat"), ok));
            if (ok) FCodeFormat = data.toString();
            // A fixed default code format is used when the server returns none.
            if (cdsCategory.active())
                BuildCodedCategoryTree(tvwCtg, cdsCategory, QStringLiteral("SORTNAME"), QStringLiteral("SORTCODE"),
                                       FCodeFormat.isEmpty() ? QStringLiteral("3333333333") : FCodeFormat);
        } else if (p == 2) {
            LoadSortTree(tvwCtg, skGoods);
        }
    }
    // The filter is lifted before the reload so a category chosen earlier does not hide rows of
    // the new list.
    choice[p].setFiltered(false);
    // A failed read leaves the old items in place.
    ReadByInt(0, choice[p], QString::fromLatin1(kChoiceCommands[p]));
    LoadGrantsAndTick(p);
}

// Page 0 takes the category code from the node's text; page 2 looks the node's name up in the
// goods category cache, first match wins. Other pages have no categories.
void TFRM_Jbxxsq::CategoryChosen() {
    const int p = Page();
    if (p != 0 && p != 2) return;
    const auto items = tvwCtg->selectedItems();
    if (items.isEmpty() || !choice[p].active()) return;
    QString code;
    if (p == 0) {
        code = TFRM_Sxjg::CodeOfNodeText(items.first()->text(0));
    } else if (ClientDataSet* cache = SortCache(skGoods); cache && cache->active()) {
        const int fn = cache->fieldIndex(QStringLiteral("SortName")), fc = cache->fieldIndex(QStringLiteral("SortCode"));
        for (int r = 0; fn >= 0 && fc >= 0 && r < cache->recordCount(); ++r)
            if (cache->valueAt(r, fn).toString().trimmed() == items.first()->text(0).trimmed()) {
                code = cache->valueAt(r, fc).toString().trimmed();
                break;
            }
    }
    // A prefix match: code 001 shows 001 and every code beginning with it, such as 00102. An empty
    // code matches every row.
    choice[p].setFilter(QStringLiteral("SORTCODE like ") + sqlQuote(code + QLatin1Char('%')));
    choice[p].setFiltered(true);
    choice[p].first();
}

void TFRM_Jbxxsq::LoadGrantsAndTick(int p) {
    // Grants that could not be read are none the page may save over (nor another user's left from before).
    if (!ReadByInt(FUserIdx, grants[p], QString::fromLatin1(kGrantCommands[p]))) {
        grants[p].close();
        TAppClient::ShowMsgBox(QStringLiteral("无法读取该用户的授权！"), QStringLiteral("基本信息授权"), 1);
        return;
    }
    if (!choice[p].active()) return;
    const int key = grants[p].fieldIndex(QString::fromLatin1(kKeyColumns[p]));
    for (int r = 0; key >= 0 && r < grants[p].recordCount(); ++r) {
        // Grants of items not in the list are skipped; grants already ticked are left alone so
        // they add no change.
        if (!choice[p].locate(QStringLiteral("IDX"), grants[p].valueAt(r, key))) continue;
        if (choice[p].value(QStringLiteral("SEL")).toBool()) continue;
        choice[p].edit();
        choice[p].fieldByName(QStringLiteral("SEL")).setValue(Variant(true));
        choice[p].post();
    }
    // The ticks made by loading are merged, so they are not taken for the user's changes at save
    // time.
    choice[p].mergeChangeLog();
    choice[p].first();
}

void TFRM_Jbxxsq::SelectAll(bool on) { tickAll(choice[Page()], on); }

bool TFRM_Jbxxsq::SaveGrants() {
    if (FUserIdx == 0) {
        TAppClient::ShowMsgBox(QStringLiteral("请先选择用户!"), QStringLiteral("基本信息授权"), 1);
        return false;
    }
    const int p = Page();
    ClientDataSet &c = choice[p], &g = grants[p];
    // Without the user's grants read there is nothing the ticks could be saved against.
    if (!c.active() || !g.active()) return false;
    // Every grant must be found, whatever filter the set had.
    g.setFiltered(false);
    const QString key = QString::fromLatin1(kKeyColumns[p]);
    const int ci = c.fieldIndex(QStringLiteral("IDX")), cs = c.fieldIndex(QStringLiteral("SEL"));
    // Pass 1: a grant for every ticked shown item that has none.
    for (int r = 0; r < c.recordCount(); ++r) {
        if (!c.valueAt(r, cs).toBool()) continue;
        const Variant item = c.valueAt(r, ci);
        // An item that already has a grant gets no second one.
        if (g.locate(key, item)) continue;
        g.append();
        g.fieldByName(QString::fromLatin1(kUserColumns[p])).setValue(Variant(int32_t(FUserIdx)));
        g.fieldByName(key).setValue(item);
        g.post();
    }
    // Pass 2: away with the grant of every shown item that is unticked; other grants stay.
    QList<Variant> off;
    for (int r = 0; r < c.recordCount(); ++r)
        if (!c.valueAt(r, cs).toBool()) off << c.valueAt(r, ci);
    for (const Variant& item : off)
        while (g.locate(key, item)) g.deleteRecord();
    // Nothing changed: counted as saved with no call.
    if (g.changeCount() == 0) return true;
    // The page number travels as the text and the account as the parameter; after success grants
    // and ticks are reread, which also clears the change log.
    const bool ok = SendDelta(FUserIdx, QString::number(p), g, Variant(int32_t(account())), QStringLiteral("UUSERUpdateJBXXQX"));
    if (ok) LoadGrantsAndTick(p);
    return ok;
}

void TFRM_Jbxxsq::SaveClicked() {
    const bool ok = SaveGrants();
    if (ok)
        msgbox::ShowNotice(QStringLiteral("保存成功"), QStringLiteral("基本信息授权"));
    else
        TAppClient::ShowMsgBox(QStringLiteral("保存失败"), QStringLiteral("基本信息授权"), 1);
    // Only the account page closes the window after a successful save.
    if (ok && Page() == 3) CloseWindow();
}

IFormInformation* ShowJbxxsq() {
    if (!AppClient || !allowedByServer(215, QStringLiteral("基本信息授权"))) return nullptr;
    // Right 215 is checked by the server; only the users load here, and each page loads when a
    // user is chosen.
    return build<TFRM_Jbxxsq>([](TFRM_Jbxxsq& w) { w.LoadUsers(); });
}

// ================================================================ price columns

TFRM_UserBillPrice::TFRM_UserBillPrice(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("用户单据单价配置"));
    userModel = new DataSetModel(&cdsUser, this);
    priceModel = new DataSetModel(&cdsPrice, this);
    MYC_DBGridEh1 = new DBGrid(this);
    MYC_DBGridEh2 = new DBGrid(this);
    MYC_DBGridEh1->setModel(userModel);
    MYC_DBGridEh2->setModel(priceModel);
    MYC_DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MYC_DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Selecting a row only moves cdsUser; the price row loads on a double click.
    connect(MYC_DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) { cdsUser.setRecNo(i.row() + 1); });
    connect(MYC_DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { runGuarded([&] { UserDoubleClicked(); }); });
    bodyOverRow(this, sideBySide(this, MYC_DBGridEh1, MYC_DBGridEh2),
                buttonRow(this, {{QStringLiteral("保存"), [this] { SaveUserPrices(); }}, {QStringLiteral("退出"), [this] { CloseWindow(); }}}));
    resize(900, 420);
}

// IDX stays in the rows, hidden, since UserDoubleClicked and StorePrices read it.
void TFRM_UserBillPrice::LoadUserList() {
    if (!ReadByInt(-1, cdsUser, QStringLiteral("QUSERGetUser"))) return;
    userModel->setColumnVisible(QStringLiteral("IDX"), false);
    userModel->setColumnCaption(QStringLiteral("USRNAM"), QStringLiteral("用户"));
}

// The bookkeeping columns are hidden and the price columns titled after each load; a failed read
// keeps the previous user's row.
void TFRM_UserBillPrice::LoadPriceRow(int user) {
    if (!ReadByInt(user, cdsPrice, QStringLiteral("QSYSTGetUsrPriceByUsrId"))) return;
    for (const char* hidden : {"IDX", "USERIDX", "BUILDPSN", "BUILDATE", "UPDATEPSN", "UPDATEDAY", "UPDATEDEGREE"})
        priceModel->setColumnVisible(QString::fromLatin1(hidden), false);
    const std::pair<const char*, const char*> titles[] = {
        {"STOCKORDERPRICE", "采购订单单价"}, {"STOCKPRICE", "采购单价"},         {"STOCKRECEDEPRICE", "采购退货单价"},
        {"SALEORDERPRICE", "销售订单单价"},  {"SALEPRICE", "销售开单单价"},      {"SALERECEDEPRICE", "销售退货单价"},
        {"DRAWPRICE", "领料单价"},           {"RESTUFFPRICE", "退料单价"},       {"BSCINPRICE", "其它收货单价"},
        {"BSCOUTPRICE", "其它发货单价"},     {"PRODUCTINPRICE", "产品进仓单价"}, {"PANDIANPRICE", "盘点单价"},
        {"DIAOBOPRICE", "调拨单价"},         {"ZUZHUANGPRICE", "组装"},          {"CHAIXIEPRICE", "拆卸"}};
    for (auto [f, t] : titles) priceModel->setColumnCaption(QString::fromLatin1(f), QString::fromUtf8(t));
}

void TFRM_UserBillPrice::UserDoubleClicked() {
    if (!cdsUser.active() || cdsUser.isEmpty()) return;
    const int user = cdsUser.value(QStringLiteral("IDX")).toInt();
    LoadPriceRow(user);
    // A user with no price row gets one holding his IDX, stored at once.
    if (cdsPrice.active() && cdsPrice.isEmpty()) {
        cdsPrice.append();
        cdsPrice.fieldByName(QStringLiteral("USERIDX")).setValue(Variant(int32_t(user)));
        cdsPrice.post();
        // The row is stored at once, and said so as every save of the window is.
        SaveUserPrices();
    }
}

void TFRM_UserBillPrice::SaveUserPrices() {
    // Nothing changed or a failed save shows no notice here; a failure has shown its own message.
    if (StorePrices()) msgbox::ShowNotice(QStringLiteral("保存成功！"), QStringLiteral("配置"));
}

bool TFRM_UserBillPrice::StorePrices() {
    if (!cdsPrice.active() || cdsPrice.isEmpty()) return false;
    // A pending edit is ended before the change count is read, so a value still being typed
    // counts.
    cdsPrice.checkBrowseMode();
    if (cdsPrice.changeCount() == 0) return false;
    if (!SendDelta(account(), AppClient->UserName, cdsPrice, Variant(), QStringLiteral("UUSERUpdateUsrPrice"))) {
        TAppClient::ShowMsgBox(QStringLiteral("保存失败！"), QStringLiteral("配置"), 1);
        return false;
    }
    ClientDataSet own;
    // The logged-in user's own row is reread and applied, so a change to his own columns takes
    // effect in this session.
    if (ReadByInt(AppClient->UserIdx, own, QStringLiteral("QSYSTGetUsrPriceByUsrId"))) SetPriceFlags(own);
    // The selected user's row is reloaded, so the grid shows what was stored and the change log
    // starts empty.
    if (cdsUser.active() && !cdsUser.isEmpty()) LoadPriceRow(cdsUser.value(QStringLiteral("IDX")).toInt());
    return true;
}

IFormInformation* ShowUserBillPrice() {
    // Right 217 is checked by the server before the window is built.
    if (!AppClient || !allowedByServer(217, QStringLiteral("用户单价配置"))) return nullptr;
    return build<TFRM_UserBillPrice>([](TFRM_UserBillPrice& w) { w.LoadUserList(); });
}

// ================================================================ group menu forms

TFM_USERGRPFRM::TFM_USERGRPFRM(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("用户组模块授权"));
    tvUserGrp = new QTreeWidget(this);
    tvUserGrp->setHeaderHidden(true);
    // Each node carries its group's IDX in UserRole, set when the tree is filled.
    connect(tvUserGrp, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) runGuarded([&] { ChooseGroup(item->data(0, Qt::UserRole).toInt()); });
    });
    formModel = new DataSetModel(&cdsForm, this);
    auto* grid = new DBGrid(this);
    grid->setModel(formModel);
    auto* row = new QHBoxLayout;
    row->addWidget(button(this, QStringLiteral("全选"), [this] { SelectAll(true); }));
    row->addWidget(button(this, QStringLiteral("反选"), [this] { SelectAll(false); }));
    buttonRow(this, {{QStringLiteral("保存"), [this] { SaveClicked(); }}, {QStringLiteral("退出"), [this] { CloseWindow(); }}}, row);
    auto* right = new QVBoxLayout;
    right->addWidget(grid);
    right->addLayout(row);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(tvUserGrp);
    layout->addLayout(right, 1);
    resize(700, 480);
}

// The forms are reread each time, so the previous group's ticks go; each form whose ORDERNO
// appears in the group's grants is then ticked and the change log merged, so only the user's later
// ticks count as changes. The grant read's result is not checked.
void TFM_USERGRPFRM::ChooseGroup(int group) {
    FGroupIdx = group;
    ReadByInt(group, cdsGrant, QStringLiteral("QUSEROpenGrpForm"));
    if (ReadByInt(0, cdsForm, QStringLiteral("QUSEROpenForm"))) {
        for (const char* hidden : {"IDX", "FRMNAME", "ORDERNO"}) formModel->setColumnVisible(QString::fromLatin1(hidden), false);
        formModel->setColumnCaption(QStringLiteral("SEL"), QStringLiteral("选择"));
        formModel->setColumnCaption(QStringLiteral("FRMCAP"), QStringLiteral("权限"));
    }
    const int fo = cdsGrant.fieldIndex(QStringLiteral("MENUFRMORDER"));
    for (int r = 0; fo >= 0 && r < cdsGrant.recordCount(); ++r) {
        if (!cdsForm.locate(QStringLiteral("ORDERNO"), cdsGrant.valueAt(r, fo)) || cdsForm.value(QStringLiteral("SEL")).toBool()) continue;
        cdsForm.edit();
        cdsForm.fieldByName(QStringLiteral("SEL")).setValue(Variant(true));
        cdsForm.post();
    }
    cdsForm.mergeChangeLog();
    cdsForm.first();
}

void TFM_USERGRPFRM::SelectAll(bool on) { tickAll(cdsForm, on); }

bool TFM_USERGRPFRM::SaveGroupForms() {
    // Grants are kept per group: nothing is stored while no group is chosen.
    if (FGroupIdx <= 0) {
        TAppClient::ShowMsgBox(QStringLiteral("请先选择用户组！"), kTipCaption, 1);
        return false;
    }
    // Inactive sets store nothing and count as success, so the window closes.
    if (!cdsForm.active() || !cdsGrant.active()) return true;
    const int fo = cdsForm.fieldIndex(QStringLiteral("ORDERNO")), fs = cdsForm.fieldIndex(QStringLiteral("SEL"));
    for (int r = 0; r < cdsForm.recordCount(); ++r) {
        // Forms ticked without a grant get one for the chosen group.
        if (!cdsForm.valueAt(r, fs).toBool() || cdsGrant.locate(QStringLiteral("MENUFRMORDER"), cdsForm.valueAt(r, fo))) continue;
        cdsGrant.append();
        cdsGrant.fieldByName(QStringLiteral("USERGROUPIDX")).setValue(Variant(int32_t(FGroupIdx)));
        cdsGrant.fieldByName(QStringLiteral("MENUFRMORDER")).setValue(cdsForm.valueAt(r, fo));
        cdsGrant.post();
    }
    // Every grant of an unticked form is removed, duplicates included.
    for (int r = 0; r < cdsForm.recordCount(); ++r)
        if (!cdsForm.valueAt(r, fs).toBool())
            while (cdsGrant.locate(QStringLiteral("MENUFRMORDER"), cdsForm.valueAt(r, fo))) cdsGrant.deleteRecord();
    if (cdsGrant.changeCount() == 0) return true;
    // The group goes first, the account as the parameter; after success the grants are reread so
    // the change log starts empty.
    const bool ok = SendDelta(FGroupIdx, AppClient->UserName, cdsGrant, Variant(int32_t(account())), QStringLiteral("UUSERUpdateGrpForm"));
    if (ok) ReadByInt(FGroupIdx, cdsGrant, QStringLiteral("QUSEROpenGrpForm"));
    return ok;
}

void TFM_USERGRPFRM::SaveClicked() {
    // The window closes only after a successful save; otherwise one failure message is shown.
    if (savedWithoutError([this] { return SaveGroupForms(); }))
        CloseWindow();
    else
        TAppClient::ShowMsgBox(QStringLiteral("用户权限保存失败!"), kTipCaption, 1);
}

IFormInformation* ShowUserGrpForm() {
    // Right 213 is checked by the server. The tree is filled with signals blocked, so no group is
    // chosen until the user picks one and the forms show with no ticks.
    if (!AppClient || !allowedByServer(213, QStringLiteral("用户组模块授权"))) return nullptr;
    return build<TFM_USERGRPFRM>([](TFM_USERGRPFRM& w) {
        ReadByInt(0, w.cdsGroup, QStringLiteral("QUSERGetGroup"));
        const QSignalBlocker block(w.tvUserGrp);
        const int fi = w.cdsGroup.fieldIndex(QStringLiteral("IDX")), fn = w.cdsGroup.fieldIndex(QStringLiteral("GRPNAM"));
        for (int r = 0; r < w.cdsGroup.recordCount(); ++r) {
            auto* item = new QTreeWidgetItem(w.tvUserGrp, {w.cdsGroup.valueAt(r, fn).toString().trimmed()});
            item->setData(0, Qt::UserRole, w.cdsGroup.valueAt(r, fi).toInt());
        }
        ReadByInt(0, w.cdsForm, QStringLiteral("QUSEROpenForm"));
    });
}

}  // namespace belq::admin
