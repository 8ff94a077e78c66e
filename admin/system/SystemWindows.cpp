/*
 * Builds the administration system's small windows (password change, system parameters, switches,
 * backup, restore, data clearing and the SQL executor) and registers an opener for each under a
 * name. Each Show function returns null when there is no application client; otherwise it creates
 * the window, and most of them fill it from the server through build first. Each window collects
 * input, sends server commands through the client's query or UDeltaData calls, and reports the
 * answer in a message box. The backup window keeps Parameter from one backup call to the next.
 * Before sending, restore and clearing ask AdminPasswordConfirmation, which tests can swap for
 * their own function.
 */
#include "SystemWindows.h"

#include "AccountChooser.h"
#include "AdminParts.h"
#include "AdminRegister.h"
#include "AppClient.h"
#include "BackupMarks.h"
#include "BackupNames.h"
#include "ConfigPassword.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "Dispatcher.h"
#include "FormParts.h"
#include "Globals.h"
#include "MD5Text.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace belq::admin {

namespace {

// Caption of the message boxes shown by the backup and restore windows.
const QString kTip = QStringLiteral("提示信息");

// UDeltaData with a value in the delta's place; the server's refusal has been shown by the client.
bool send(int first, const QString& text, const Variant& value, const Variant& param, const QString& command) {
    // Local copies are passed, so nothing UDeltaData may write into them reaches the caller.
    Variant d = value, p = param;
    bool ok = false;
    OleCheck(client().UDeltaData(first, text, d, ok, p, command));
    return ok;
}

}  // namespace

bool ConfirmAdministrator() {
    // The account index is read once, when the confirmation starts, so the check is made against
    // the account set in use at that moment.
    const int account = AppClient->AccountIdx;
    // The password dialog hands the typed password's digest to this lambda, and the server decides
    // whether it matches.
    return ConfirmPassword(nullptr, PasswordCheck([account](const QString& digest) { return ServerCheckAdminPassword(account, digest); }));
}

std::function<bool()>& AdminPasswordConfirmation() {
    // A function-local static is created on the first call and lives for the whole program.
    // Because a reference is returned, a test can assign another function (the restore test does),
    // and every later AdminPasswordConfirmation()() call runs that replacement.
    static std::function<bool()> f = [] { return ConfirmAdministrator(); };
    return f;
}

// ================================================================ password

TFRM_ModifyPass::TFRM_ModifyPass(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("修改密码"));
    OldPass = new QLineEdit(this);
    NewPass = new QLineEdit(this);
    AgainPass = new QLineEdit(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("原密码        "), OldPass);
    form->addRow(QStringLiteral("新密码     "), NewPass);
    form->addRow(QStringLiteral("确认密码    "), AgainPass);
    // All three edits hide what is typed.
    for (QLineEdit* e : {OldPass, NewPass, AgainPass}) e->setEchoMode(QLineEdit::Password);
    bodyOverRow(this, form, buttonRow(this, {{QStringLiteral("保存"), [this] { SaveClicked(); }}, {QStringLiteral("关闭"), [this] { CloseWindow(); }}}));
}

namespace {
// The server's answer to a wrong old password.
const QString kWrongOldPassword = QStringLiteral("原密码填写错误！");

// "UUSERUpdateNewPass" for the logged-in user: the server checks the old digest first, then stores the
// new one. The refusal text comes back to the caller instead of being shown, so that the window
// shows its own message for a wrong old password.
bool sendNewPassword(const QString& newDigest, const QString& oldDigest, QString* error) {
    // Without a client or a connection this throws, so SaveClicked shows no message in that case.
    if (!AppClient || !AppClient->Connection) throw std::runtime_error("no application-server client");
    // The argument order is: user index, new digest, account index, the verdict slot (false), old
    // digest as the parameter, and the command. CallServer writes the answer back into this list,
    // and the code reads it from slots 3 and 4.
    VariantList a{Variant(int32_t(AppClient->UserIdx)),         Variant(newDigest), Variant(int32_t(AppClient->AccountIdx)), Variant(false), Variant(oldDigest),
                  Variant(QStringLiteral("UUSERUpdateNewPass"))};
    // A nonzero call status throws. Only a status of 0 gets as far as reading the verdict and the
    // message.
    if (AppClient->CallServer(*AppClient->Connection, QStringLiteral("UDeltaData"), a) != 0) throw std::runtime_error("UDeltaData failed");
    *error = a[4].toString();
    return a[3].toBool();
}
}  // namespace

// The old password is checked by the server (no digest ever comes to the client), before the
// confirmation: while the confirmation differs, the check stores the old password again, which
// changes nothing. Blanks around a typed password are removed, as the log-in removes them.
bool TFRM_ModifyPass::SaveClicked() {
    const QString caption = QStringLiteral("修改密码");
    const QString oldDigest = digestOf(OldPass->text().trimmed());
    const bool confirmed = NewPass->text().trimmed() == AgainPass->text().trimmed();
    QString error;
    // Example: old "abc", new "x", confirmation "y". The digest of "abc" is sent as the new
    // password. A wrong old password is therefore reported before the mismatch, and a right one is
    // simply stored unchanged.
    const bool ok = sendNewPassword(confirmed ? digestOf(NewPass->text().trimmed()) : oldDigest, oldDigest, &error);
    // The trimmed server text must equal the wrong-old-password text exactly. Any other refusal
    // goes to the general error display and then to the failure box.
    if (!ok && error.trimmed() == kWrongOldPassword) {
        TAppClient::ShowMsgBox(kWrongOldPassword, caption, 1);
        return false;
    }
    if (!ok) {
        TAppClient::ShowServerError(error);
        TAppClient::ShowMsgBox(QStringLiteral("密码修改失败！"), caption, 1);
        return false;
    }
    // Reached only after the server accepted. With a mismatch it stored the old digest, so only
    // now is the mismatch reported.
    if (!confirmed) {
        TAppClient::ShowMsgBox(QStringLiteral("您输入的密码不一致！"), caption, 1);
        return false;
    }
    TAppClient::ShowMsgBox(QStringLiteral("密码修改成功！"), caption, 1);
    // The window closes only on success, so a failed attempt keeps what was typed.
    CloseWindow();
    return true;
}

IFormInformation* ShowModifyPass() { return AppClient ? new TFRM_ModifyPass : nullptr; }

// ================================================================ parameters and switches

TFRM_PARAMETERConfi::TFRM_PARAMETERConfi(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("系统参数配置"));
    // The model wraps cdsPara, which stays empty until ShowParameterConfig fills it, so the grid
    // shows no rows until then.
    model = new DataSetModel(&cdsPara, this);
    auto* grid = new DBGrid(this);
    grid->setModel(model);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    resize(640, 400);
}

IFormInformation* ShowParameterConfig() {
    if (!AppClient) return nullptr;
    return build<TFRM_PARAMETERConfi>([](TFRM_PARAMETERConfi& w) {
        Variant data;
        bool ok = false;
        OleCheck(client().QDataByStr(QString(), data, QStringLiteral("QSYSTGetSysPara"), ok));
        // When the query fails or brings no packet, the window is left with an empty grid and no
        // message is shown.
        if (!ok || !data.packet()) return;
        w.cdsPara.setData(data);
        const std::pair<const char*, const char*> captions[] = {
            {"PARANAME", "参数名"}, {"PARAVALUE", "参数值"}, {"PARATYPE", "参数类型"}, {"PARADESCRIBE", "参数描述"}};
        // The captions are plain char literals holding Chinese text, so they are read as UTF-8.
        // The field names are ASCII.
        for (auto [f, t] : captions) w.model->setColumnCaption(QString::fromLatin1(f), QString::fromUtf8(t));
        w.model->setColumnVisible(QStringLiteral("BUILDATE"), false);
    });
}

TFRM_SYSDESC::TFRM_SYSDESC(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("系统设置"));
    model = new DataSetModel(&cdsDesc, this);
    auto* pages = new QTabWidget(this);
    // All three tabs share one model, so every tab shows the same rows and an edit made in one
    // appears in all of them. addTab gives each parentless grid its parent.
    for (const char* page : {"录账设置", "查账设置", "其它设置"}) {
        auto* grid = new DBGrid;
        grid->setModel(model);
        pages->addTab(grid, QString::fromUtf8(page));
    }
    auto* row = buttonRow(this, {{QStringLiteral("保    存"), [this] { SaveClicked(); }}, {QStringLiteral("取    消"), [this] { CloseWindow(); }}});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("系统设置"), this));
    layout->addWidget(pages);
    layout->addLayout(row);
    resize(560, 420);
}

bool TFRM_SYSDESC::LoadSwitches() {
    Variant data;
    bool ok = false;
    OleCheck(client().QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QSYSTGetDesc"), ok));
    // On failure the data set keeps what it held before, and false is returned.
    if (!ok || !data.packet()) return false;
    cdsDesc.setData(data);
    // Hidden columns and captions are set again after each load, including the reload that follows
    // a save.
    for (const char* hidden : {"IDX", "BUILDATE"}) model->setColumnVisible(QString::fromLatin1(hidden), false);
    model->setColumnCaption(QStringLiteral("PARAMDESC"), QStringLiteral("参数描述"));
    model->setColumnCaption(QStringLiteral("ISALLOW"), QStringLiteral("是否允许"));
    return true;
}

// Every change since the last load goes, also one posted by moving to another row.
bool TFRM_SYSDESC::SaveSwitches() {
    // An inactive data set or one with no changes returns false, which SaveClicked reports as a
    // failed update. For example, pressing save right after opening the window shows the failure
    // box.
    if (!cdsDesc.active()) return false;
    cdsDesc.checkBrowseMode();
    if (cdsDesc.changeCount() == 0) return false;
    // The delta holds only the changed rows. The parameter carries the account index, and the user
    // name goes as the text.
    Variant delta = cdsDesc.delta(), param(int32_t(AppClient->AccountIdx));
    bool ok = false;
    OleCheck(client().UDeltaData(0, AppClient->UserName, delta, ok, param, QStringLiteral("UUSERUpdateDesc")));
    // The reload replaces the data with what the server now stores, so the next save starts from
    // that state.
    if (ok) LoadSwitches();
    return ok;
}

void TFRM_SYSDESC::SaveClicked() {
    TAppClient::ShowMsgBox(SaveSwitches() ? QStringLiteral("更新成功。") : QStringLiteral("更新失败。"), QStringLiteral("系统设置"), 1);
}

IFormInformation* ShowSysDesc() {
    if (!AppClient) return nullptr;
    return build<TFRM_SYSDESC>([](TFRM_SYSDESC& w) { w.LoadSwitches(); });
}

// ================================================================ backup and restore

TFRM_DataBackUp::TFRM_DataBackUp(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("数据备份"));
    edtBackUp = new QLineEdit(this);
    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("手动备份"), this));
    form->addRow(QStringLiteral("备份文件名：  "), edtBackUp);
    auto* row = buttonRow(this, {{QStringLiteral("确定"), [this] { BackUpClicked(); }}});
    dtpBackUpO = new QTimeEdit(this);
    dtpBackUpT = new QTimeEdit(this);
    // Both pickers show seconds, matching the HH:mm:ss text that LoadTimes parses.
    for (QTimeEdit* t : {dtpBackUpO, dtpBackUpT}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* times = new QFormLayout;
    times->addRow(QStringLiteral("自动备份时间一： "), dtpBackUpO);
    times->addRow(QStringLiteral("自动备份时间二：  "), dtpBackUpT);
    auto* timeRow = buttonRow(this, {{QStringLiteral("保存"), [this] { SaveTimesClicked(); }}, {QStringLiteral("退出"), [this] { CloseWindow(); }}});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row);
    layout->addLayout(times);
    layout->addLayout(timeRow);
    layout->addWidget(new QLabel(QStringLiteral("备份文件存放在服务器根目录下的backup文件夹里。"), this));
}

void TFRM_DataBackUp::LoadTimes() {
    Variant data(int32_t(1));
    bool ok = false;
    OleCheck(client().QDataByInt(AppClient->AccountIdx, AppClient->Edition, data, QStringLiteral("QUSERGetAct"), ok));
    const DataPacket* p = data.packet();
    if (!ok || !p) return;
    // Fields are looked up by name. If any of the three is missing, the pickers keep their current
    // times.
    const int fi = p->fieldIndex(QStringLiteral("idx")), fa = p->fieldIndex(QStringLiteral("backuptimea")), fb = p->fieldIndex(QStringLiteral("backuptimeb"));
    if (fi < 0 || fa < 0 || fb < 0) return;
    for (const VariantList& r : p->rows) {
        // Only the row whose idx equals the current account index is used, and the first such row
        // ends the search.
        if (r[size_t(fi)].toInt() != AppClient->AccountIdx) continue;
        for (const auto& [edit, f] : {std::pair{dtpBackUpO, fa}, std::pair{dtpBackUpT, fb}}) {
            // A value that does not parse as HH:mm:ss leaves its picker unchanged. For example,
            // "08:30:00" sets 8:30, while "8:30" is ignored.
            const QTime t = QTime::fromString(r[size_t(f)].toString(), QStringLiteral("HH:mm:ss"));
            if (t.isValid()) edit->setTime(t);
        }
        return;
    }
}

bool TFRM_DataBackUp::SaveTimesClicked() {
    // Both times carry today's date because the call takes date-times. Neither of the two output
    // variants is read afterwards.
    const QDate day = QDate::currentDate();
    Variant first, second;
    bool ok = false;
    OleCheck(client().QTwoDataByIntAndDate(AppClient->AccountIdx, 0, QDateTime(day, dtpBackUpO->time()), QDateTime(day, dtpBackUpT->time()), first, second,
                                           QStringLiteral("QSYSTGetBackUpSelf"), ok));
    TAppClient::ShowMsgBox(ok ? QStringLiteral("保存成功!") : QStringLiteral("保存失败!"), kTip, 1);
    return ok;
}

namespace {
// "UUSERUpdateBackUp" with the window's parameter; the server's refusal comes back to the caller instead
// of being shown, so that the window asks about a name that exists.
bool sendBackUp(const QString& name, Variant& param, QString* error) {
    if (!AppClient || !AppClient->Connection) throw std::runtime_error("no application-server client");
    // The argument order is: account index, user name, backup name, the verdict slot, the
    // parameter, and the command. The answer comes back in the same list.
    VariantList a{Variant(int32_t(AppClient->AccountIdx)),     Variant(AppClient->UserName), Variant(name), Variant(false), param,
                  Variant(QStringLiteral("UUSERUpdateBackUp"))};
    // As every call of the client: a log-in a restore ended is told once and the windows go.
    const int status = AppClient->CallServer(*AppClient->Connection, QStringLiteral("UDeltaData"), a);
    if (status != 0) throw std::runtime_error("UDeltaData failed");
    // Slot 4 is copied into the caller's Variant, so whatever the server writes there reaches
    // BackUpClicked.
    param = a[4];
    *error = a[3].toBool() ? QString() : a[4].toString();
    return a[3].toBool();
}
}  // namespace

// The server never replaces a backup of the name unasked: it refuses the name ("备份“…”已存在…"),
// the window asks, and only a Yes sends the name again with the mark that replaces it
// (backupmarks::kReplace and the very name). What the server answers in the parameter stays for the
// next call; it never replaces another name.
bool TFRM_DataBackUp::BackUpClicked() {
    const QString typed = edtBackUp->text().trimmed();
    if (typed.isEmpty()) {
        TAppClient::ShowMsgBox(QStringLiteral("请输入文件名!"), kTip, 1);
        return false;
    }
    // The account set's name comes first: account set "A" with typed "w1" sends "Aw1".
    const QString name = AppClient->AccountName + typed;
    const QString stored = backupNameFrom(name);  // the name as the server keeps it (one rule for every backup's name)
    QString error;
    bool ok = sendBackUp(name, Parameter, &error);
    // Only a refusal starting with the exists-text for the stored name leads to the question. Any
    // other refusal goes straight to the error display.
    if (!ok && error.startsWith(QStringLiteral("备份“%1”已存在").arg(stored))) {
        // Any answer other than the one returned as 6 ends here without a second call and without
        // a further box.
        if (TAppClient::ShowMsgBox(QStringLiteral("备份文件“%1”已存在，确信要覆盖吗？").arg(stored), windowTitle(), 4) != 6) return false;
        // The mark goes with this one call only: the window keeps what the server answers in its place.
        Variant consent(QLatin1String(backupmarks::kReplace) + stored);
        ok = sendBackUp(name, consent, &error);
        // Whatever the server wrote into consent replaces the window's Parameter, so the replace
        // mark does not go with later calls.
        Parameter = consent;
    }
    // The server's text is shown first, followed by the failure box.
    if (!ok) TAppClient::ShowServerError(error);
    TAppClient::ShowMsgBox(ok ? QStringLiteral("数据库备份成功!") : QStringLiteral("数据库备份失败!"), kTip, 1);
    return ok;
}

IFormInformation* ShowDataBackUp() {
    if (!AppClient) return nullptr;
    // Without right 219 no window is built and null is returned.
    if (!allowedByServer(219, QStringLiteral("数据备份"), QStringLiteral("您没有该权限！"))) return nullptr;
    return build<TFRM_DataBackUp>([](TFRM_DataBackUp& w) { w.LoadTimes(); });
}

TFRM_ReBackUp::TFRM_ReBackUp(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("系统恢复"));
    edtReBackUp = new QLineEdit(this);
    auto* note =
        new QLabel(QStringLiteral("   备注： 请把备份文件拷贝到服务器目录中的backup\r\n\r\n文件夹中，必须包含两个文件：\"XXX\".bak和mysystem.bak"), this);
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    // The stored backups of the company, as the server names them: a click puts a name into the edit.
    lstBackUps = new QTableWidget(0, 3, this);
    lstBackUps->setObjectName(QStringLiteral("lstBackUps"));
    lstBackUps->setHorizontalHeaderLabels({QStringLiteral("备份名称"), QStringLiteral("帐套"), QStringLiteral("备份时间")});
    lstBackUps->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstBackUps->setSelectionMode(QAbstractItemView::SingleSelection);
    lstBackUps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstBackUps->verticalHeader()->hide();
    lstBackUps->horizontalHeader()->setStretchLastSection(true);
    // currentCellChanged passes the new row first. The row is -1 when there is no current cell,
    // for example after LoadBackUps clears the table, and then the edit is left alone.
    connect(lstBackUps, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (QTableWidgetItem* item = row >= 0 ? lstBackUps->item(row, 0) : nullptr) edtReBackUp->setText(item->text());
    });
    auto* row = buttonRow(this, {{QStringLiteral("数据库恢复"), [this] { RestoreClicked(); }}, {QStringLiteral("关闭"), [this] { CloseWindow(); }}});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("  请输入要恢复的备份文件名(如：\"XXX\".bak),必须包含后缀.bak 非mysystem     "), this));
    layout->addWidget(edtReBackUp);
    layout->addWidget(lstBackUps);
    layout->addWidget(note);
    layout->addLayout(row);
    resize(560, 420);
}

void TFRM_ReBackUp::LoadBackUps() {
    Variant data;
    bool ok = false;
    OleCheck(client().QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QUSERGetBackUpList"), ok));
    // Rows are cleared before the query, so a reload never duplicates entries and a failed query
    // leaves the list empty.
    lstBackUps->setRowCount(0);
    const DataPacket* p = data.packet();
    if (!ok || !p) return;
    // A field missing from the packet gives -1, and that column stays empty in every row while the
    // row itself is still added.
    const int fields[] = {p->fieldIndex(QStringLiteral("NAME")), p->fieldIndex(QStringLiteral("ACTNAME")), p->fieldIndex(QStringLiteral("BACKUPTIME"))};
    for (const VariantList& r : p->rows) {
        const int at = lstBackUps->rowCount();
        lstBackUps->insertRow(at);
        for (int c = 0; c < 3; ++c) {
            if (fields[c] < 0) continue;
            const Variant& v = r[size_t(fields[c])];
            // The third column is shown as a formatted date-time. The other two are shown as plain
            // text.
            const QString text = c == 2 ? v.toDateTime().toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : v.toString();
            lstBackUps->setItem(at, c, new QTableWidgetItem(text));
        }
    }
    lstBackUps->resizeColumnsToContents();
}

// The name is checked again by the server, which refuses the system database in any letter case.
bool TFRM_ReBackUp::RestoreClicked() {
    // The checks below run on the text as typed. Only the trimmed text is sent.
    const QString text = edtReBackUp->text();
    if (text.isEmpty()) {
        TAppClient::ShowMsgBox(QStringLiteral("请选择要还原的数据库文件!"), kTip, 1);
        return false;
    }
    // Only the last 12 characters are checked, and letter case is ignored. For example,
    // "acct_mysystem.bak" ends in "mysystem.bak" and is refused here.
    if (text.right(12).contains(QLatin1String("MySystem"), Qt::CaseInsensitive)) {
        TAppClient::ShowMsgBox(QStringLiteral("请选择其它数据库文件!"), kTip, 1);
        return false;
    }
    // Text made only of blanks passes the empty check above and stops here.
    if (text.trimmed().isEmpty()) {
        TAppClient::ShowMsgBox(QStringLiteral("请输入要恢复的备份!"), kTip, 1);
        return false;
    }
    // The password is asked for only after the name checks pass. A refusal returns false without a
    // box of its own.
    if (!AdminPasswordConfirmation()()) return false;
    const bool ok = send(AppClient->AccountIdx, AppClient->UserName, Variant(text.trimmed()), Variant(), QStringLiteral("UUSERUpdateReBackUp"));
    TAppClient::ShowMsgBox(ok ? QStringLiteral("数据库恢复成功!") : QStringLiteral("数据库恢复失败!"), kTip, 1);
    // The server has ended every log-in to the restored account set, this one too.
    if (ok) AppClient->NoteLoginEnded();
    return ok;
}

IFormInformation* ShowReBackUp() {
    if (!AppClient) return nullptr;
    // Without right 220 no window is built and null is returned.
    if (!allowedByServer(220, QStringLiteral("系统恢复"))) return nullptr;
    return build<TFRM_ReBackUp>([](TFRM_ReBackUp& w) { w.LoadBackUps(); });
}

// ================================================================ clearing

TFrm_CleanData::TFrm_CleanData(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("数据清空"));
    chkDaiChuLi = new QCheckBox(QStringLiteral("保留处理中心单据"), this);
    chkStrinfo = new QCheckBox(QStringLiteral("保留库存结存数"), this);
    chkYingShouYingfu = new QCheckBox(QStringLiteral("保留应收应付结存数"), this);
    chkXianjinBank = new QCheckBox(QStringLiteral("保留现金银行结存数"), this);
    auto* warn = new QLabel(QStringLiteral("       注意：数据清空将会把之前的所有业务单据\r\n清除，请谨慎操作！（默认只保留基本信息）"), this);
    warn->setAlignment(Qt::AlignCenter);
    auto* row = new QHBoxLayout;
    row->addWidget(button(this, QStringLiteral("清    空"), [this] { CleanClicked(); }));
    row->addWidget(button(this, QStringLiteral("取    消"), [this] { CloseWindow(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("清理数据库"), this));
    layout->addWidget(warn);
    for (QCheckBox* b : {chkDaiChuLi, chkStrinfo, chkYingShouYingfu, chkXianjinBank}) layout->addWidget(b);
    layout->addLayout(row);
    resize(326, 308);
}

// Only the current choice goes (one flag row); a failed safety backup stops the clearing, and the server
// clears only after its own backup succeeded. The safety backup is one nobody is asked about: where an
// earlier clearing left a backup of its name, it takes the next free name (backupmarks::kNextFree).
bool TFrm_CleanData::CleanClicked() {
    const QString caption = QStringLiteral("数据清空");
    // Only the user with index 1 may clear data. Every other user gets the box and nothing is
    // sent.
    if (AppClient->UserIdx != 1) {
        TAppClient::ShowMsgBox(QStringLiteral("只有超级管理员才可执行此操作！"), caption, 2);
        return false;
    }
    if (!AdminPasswordConfirmation()()) {
        TAppClient::ShowMsgBox(QStringLiteral("密码错误,清空失败！"), caption, 2);
        return false;
    }
    // The safety backup's name is the account name followed by the account index, trimmed. For
    // example, account "A" with index 3 gives "A3".
    const QString backup = (AppClient->AccountName + QString::number(AppClient->AccountIdx)).trimmed();
    if (!send(AppClient->AccountIdx, AppClient->UserName, Variant(backup), Variant(QLatin1String(backupmarks::kNextFree) + backup),
              QStringLiteral("UUSERUpdateBackUp"))) {
        TAppClient::ShowMsgBox(QStringLiteral("数据清空失败！"), caption, 1);
        return false;
    }
    // A one-row data set of four boolean fields carries the checkbox choices to the server.
    ClientDataSet flags;
    flags.createDataSet({{QStringLiteral("DaiChuLi"), FieldType::Boolean, 0},
                         {QStringLiteral("KuCun"), FieldType::Boolean, 0},
                         {QStringLiteral("YingShouYingFu"), FieldType::Boolean, 0},
                         {QStringLiteral("XianJinYinHang"), FieldType::Boolean, 0}});
    flags.append();
    flags.fieldByName(QStringLiteral("XianJinYinHang")).setValue(Variant(chkXianjinBank->isChecked()));
    flags.fieldByName(QStringLiteral("YingShouYingFu")).setValue(Variant(chkYingShouYingfu->isChecked()));
    flags.fieldByName(QStringLiteral("KuCun")).setValue(Variant(chkStrinfo->isChecked()));
    flags.fieldByName(QStringLiteral("DaiChuLi")).setValue(Variant(chkDaiChuLi->isChecked()));
    // Posting ends the append, so the row is part of data() when it is sent.
    flags.post();
    const bool ok = send(AppClient->AccountIdx, AppClient->UserName, flags.data(), Variant(), QStringLiteral("UUSERUpdateQingkong"));
    TAppClient::ShowMsgBox(ok ? QStringLiteral("数据已清空！") : QStringLiteral("数据清空失败！"), caption, 1);
    return ok;
}

IFormInformation* ShowCleanData() { return AppClient ? new TFrm_CleanData : nullptr; }

// ================================================================ SQL executor

TSQLExecForm::TSQLExecForm(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("SQL执行器"));
    Memo1 = new QPlainTextEdit(this);
    Memo2 = new QPlainTextEdit(this);
    Memo2->setReadOnly(true);
    Memo2->setFixedHeight(60);
    auto* row = new QHBoxLayout;
    row->addWidget(button(this, QStringLiteral("执行"), [this] { ExecuteClicked(); }));
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(Memo1, 1);
    layout->addWidget(Memo2);
    resize(727, 570);
}

void TSQLExecForm::ExecuteClicked() {
    // QTextCursor::selectedText separates lines with U+2029, so those separators are turned into
    // newlines. A selection is run on its own; without one, the whole text is run.
    QString sql = Memo1->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n')).trimmed();
    if (sql.isEmpty()) sql = Memo1->toPlainText().trimmed();
    // Empty input does nothing and shows no message.
    if (sql.isEmpty()) return;
    ExecuteStatement(sql);
}

// Runs through the server's logged executor command (its own right check, the session's own database).
bool TSQLExecForm::ExecuteStatement(const QString& sql) {
    const bool ok = send(AppClient->AccountIdx, AppClient->UserName, Variant(sql), Variant(), QStringLiteral("UUSERExecSQL"));
    // Only a short done-or-failed line appears in Memo2; the server's refusal text is shown by the
    // client.
    Memo2->setPlainText(ok ? QStringLiteral("执行完成") : QStringLiteral("执行失败"));
    return ok;
}

IFormInformation* ShowSQLExec() { return AppClient ? new TSQLExecForm : nullptr; }

// ================================================================ registration

void registerSystem() {
    // Each opener calls its Show function at the moment it is opened. The keys are the class
    // names, except that TSQLExecForm is registered as "TSQLExec".
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_ModifyPass"), [] { return ShowModifyPass(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_PARAMETERConfi"), [] { return ShowParameterConfig(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_SYSDESC"), [] { return ShowSysDesc(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_DataBackUp"), [] { return ShowDataBackUp(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_ReBackUp"), [] { return ShowReBackUp(); });
    mainwin::RegisterFormOpener(QStringLiteral("TFrm_CleanData"), [] { return ShowCleanData(); });
    mainwin::RegisterFormOpener(QStringLiteral("TSQLExec"), [] { return ShowSQLExec(); });
}

}  // namespace belq::admin
