/*
 * Presents the company's account sets in a grid and lets the user pick one, create one or delete
 * one. LoadAccounts fills the dataset, and the grid shows it through the model. SelectAccount
 * copies the current row into the shared AppClient log-in state, sets Chosen and accepts the
 * dialog. AddAccount and DeleteAccount call the server and then refresh the list through
 * ReloadAccounts. The creation and password steps sit behind the two std::function members, and
 * the constructor installs their defaults. RunChooseAccountSet fetches the list, runs the dialog
 * modally and returns Chosen.
 */
#include "AccountChooser.h"

#include "AccountCreate.h"
#include "AppClient.h"
#include "BackupMarks.h"
#include "ConfigPassword.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FormParts.h"
#include "Globals.h"
#include "LoginLogic.h"
#include "LoginPictures.h"
#include "MsgBox.h"
#include "QueryServer.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace belq {

namespace {
const QString kCaption = QStringLiteral("账套");

// Any std::exception from the load is swallowed, so selecting or cancelling never fails because of
// it.
void loadOwnCompanyInfo() {
    try {
        AppClient->LoadOwnCompanyInfo();
    } catch (const std::exception&) {
        // Own-company print data stays as it was; the windows that print show what they have.
    }
}
}  // namespace

// The digest goes to the server in data, and the reply comes back in the same Variant. Only ok
// together with a Bool reply of true counts as a match; any other reply kind refuses.
bool ServerCheckAdminPassword(int accountIdx, const QString& digest) {
    Variant data(digest);
    bool ok = false;
    OleCheck(AppClientIntf->QDataByInt(accountIdx, 0, data, QStringLiteral("QUSERGetAdminPass"), ok));
    return ok && data.kind() == VariantKind::Bool && data.toBool();
}

TFRM_AccountMsg::TFRM_AccountMsg(QWidget* parent) : TFRM_JIBEN(parent) {
    setUpFixedDialog(this, "FRM_AccountMsg", kCaption, 610, 455);

    auto* header = new QLabel(this);
    header->setPixmap(LoginPicture(QStringLiteral("account_header.jpg")));
    header->setFixedHeight(86);
    model = new DataSetModel(&cdsAccount, this);
    GrdAccount = new DBGrid(this);
    GrdAccount->setObjectName(QStringLiteral("GrdAccount"));
    GrdAccount->setModel(model);
    GrdAccount->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdAccount->setSelectionMode(QAbstractItemView::SingleSelection);
    GrdAccount->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdAccount->setTabKeyNavigation(false);
    GrdAccount->setDataRowHeight(22);
    GrdAccount->setTitleRowHeight(22);
    GrdAccount->verticalHeader()->hide();
    GrdAccount->horizontalHeader()->setStretchLastSection(true);
    // Eleven rows with the title row.
    GrdAccount->setFixedHeight(11 * 22 + 2 * GrdAccount->frameWidth());
    auto column = [&](const char* field, const char* title, int width, bool readOnly) {
        DBGridColumn c;
        c.fieldName = QLatin1String(field);
        c.title = QString::fromUtf8(title);
        c.width = width;
        c.alignment = Qt::AlignCenter;
        c.readOnly = readOnly;
        GrdAccount->addColumn(c);
    };
    column("ACTNAME", "账套名", 157, false);
    column("YEARD", "年度", 113, false);
    column("DATABASENAME", "数据库名", 160, true);
    column("BUILDATE", "创建时间", 152, false);
    // The filter sees Tab before the grid does; see eventFilter.
    GrdAccount->installEventFilter(this);

    btnCreate = new TPictureLabel(this, QStringLiteral("btn_create.png"));
    btnDelete = new TPictureLabel(this, QStringLiteral("btn_delete.png"));
    btnSelect = new TPictureLabel(this, QStringLiteral("btn_next.png"));
    btnCancel = new TPictureLabel(this, QStringLiteral("btn_cancel.png"));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    for (TPictureLabel* b : {btnCreate, btnDelete}) {
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    for (TPictureLabel* b : {btnSelect, btnCancel}) {
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 12);
    v->setSpacing(10);
    v->addWidget(header);
    auto* gridRow = new QHBoxLayout;
    gridRow->setContentsMargins(12, 0, 12, 0);
    gridRow->addWidget(GrdAccount);
    v->addLayout(gridRow);
    v->addStretch(1);
    v->addLayout(buttons);

    connect(btnCreate, &TPictureLabel::clicked, this, &TFRM_AccountMsg::AddAccount);
    connect(btnDelete, &TPictureLabel::clicked, this, &TFRM_AccountMsg::DeleteAccount);
    connect(btnSelect, &TPictureLabel::clicked, this, [this] { SelectAccount(SelectBy::Button); });
    connect(btnCancel, &TPictureLabel::clicked, this, &TFRM_AccountMsg::CancelChoice);
    connect(GrdAccount, &QAbstractItemView::doubleClicked, this, [this] { SelectAccount(SelectBy::DoubleClick); });

    // Default steps; tests may replace them after construction, since nothing here reads them
    // until a button is clicked.
    CreateAccountSet = [] { return belq::CreateAccountSet(); };
    // Wraps the server check so that any exception during the look-up counts as a wrong password,
    // not an error for DeleteAccount to catch.
    ConfirmAdmin = [this](int accountIdx) {
        return ConfirmAdminPassword(this, [accountIdx](const QString& digest) {
            try {
                return ServerCheckAdminPassword(accountIdx, digest);
            } catch (const std::exception&) {
                return false;  // a failed look-up refuses
            }
        });
    };
}

TFRM_AccountMsg::~TFRM_AccountMsg() {
    // Detaches the model before deleting it, so the grid never holds a pointer to a deleted model.
    GrdAccount->setModel(nullptr);
    delete model;
}

// Resets Chosen, so a reused dialog reports false until SelectAccount succeeds.
void TFRM_AccountMsg::LoadAccounts(const Variant& packet) {
    cdsAccount.setData(packet);
    cdsAccount.first();
    Chosen = false;
    GrdAccount->setFocus();
}

void TFRM_AccountMsg::SelectAccount(SelectBy how) {
    TAppClient& c = *AppClient;
    // The previous index and fields are recorded before the checks, so they are saved even when
    // the list is empty and nothing is chosen.
    c.PrevAccountIdx = c.AccountIdx;
    PreviousAccountSet() = AccountSetFields::capture(c);
    // On an empty or inactive list, only the Enter path still loads the own-company info.
    if (!cdsAccount.active() || cdsAccount.isEmpty()) {
        msgbox::ShowMessageBox(QStringLiteral("请选择账套"), QStringLiteral("账套登陆"), 0);
        if (how == SelectBy::Enter) loadOwnCompanyInfo();
        return;
    }
    c.AccountIdx = cdsAccount.value(QStringLiteral("IDX")).toInt();
    c.AccountName = cdsAccount.value(QStringLiteral("ACTNAME")).toString();
    c.AccountYear = cdsAccount.value(QStringLiteral("YEARD")).toInt();
    c.BooksOpened = cdsAccount.value(QStringLiteral("HASOPEN")).toBool();
    const Variant open = cdsAccount.value(QStringLiteral("OPENTIME"));
    // A null OPENTIME gives an invalid QDateTime rather than a converted null.
    c.OpenDate = open.isNull() ? QDateTime() : open.toDateTime().toQDateTime();
    c.DatabaseName = cdsAccount.value(QStringLiteral("DATABASENAME")).toString();
    c.CostPerWarehouse = cdsAccount.value(QStringLiteral("isFenCang")).toBool();
    c.BillStyle = cdsAccount.value(QStringLiteral("BillStyle")).toInt();
    c.AllowNegativeStock = cdsAccount.value(QStringLiteral("isDOWNZROE")).toBool();
    Chosen = true;
    // accept() only ends exec()'s event loop after this handler returns, so the company info below
    // is loaded before the dialog's caller resumes.
    accept();
    // Every company's bills print its own name, phone and address, the demo company's too.
    loadOwnCompanyInfo();
}

void TFRM_AccountMsg::CancelChoice() {
    Chosen = false;
    // During start-up, cancelling ends the whole process instead of returning to a caller.
    if (StartingUp) {
        EndProcessAtOnce();
        return;
    }
    reject();
}

bool TFRM_AccountMsg::ReloadAccounts() {
    // The company index travels in data, and on success data is replaced by the account-set
    // packet.
    Variant data(int32_t(AppClient->CorpIdx));
    bool ok = false;
    OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, AppClient->Edition, data, QStringLiteral("QUSERGetAct"), ok));
    // Exceptions from the call propagate; AddAccount and DeleteAccount catch them.
    if (!ok || !data.packet()) return false;  // a failed reload leaves the list as it was
    cdsAccount.setData(data);
    return true;
}

void TFRM_AccountMsg::AddAccount() {
    try {
        // Short-circuit order: the list is reloaded only after a set was created, and the cursor
        // moves to the last row only when that reload succeeded.
        if (CreateAccountSet && CreateAccountSet() && ReloadAccounts()) cdsAccount.last();
    } catch (const std::exception& e) {
        msgbox::ShowMessage(QString::fromUtf8(e.what()));
    }
    // Takes focus back from the creation dialog so the grid's keys work again.
    activateWindow();
    GrdAccount->setFocus();
}

bool BackupAccountSet(int accountIdx, const QString& accountName) {
    const QString name = BackupFileName(accountName, QDate::currentDate()).trimmed();
    // The delta carries the plain backup name, and the param carries the same name behind the
    // backupmarks::kNextFree marker.
    Variant delta(name), param(QLatin1String(backupmarks::kNextFree) + name);
    bool ok = false;
    OleCheck(AppClientIntf->UDeltaData(accountIdx, AppClient->UserName, delta, ok, param, QStringLiteral("UUSERUpdateBackUp")));
    // The outcome box appears on success and on failure alike, before the result is returned.
    msgbox::ShowMsgBox(ok ? QStringLiteral("数据库备份成功!") : QStringLiteral("数据库备份失败!"), QStringLiteral("提示信息"), 1);
    return ok;
}

// Backs up the set of the current log-in state (AppClient->AccountIdx), not the grid's current
// row.
bool TFRM_AccountMsg::BackupAccount(const QString& accountName) { return BackupAccountSet(AppClient->AccountIdx, accountName); }

void TFRM_AccountMsg::DeleteAccount() {
    // An empty or inactive list deletes nothing and shows nothing.
    if (!cdsAccount.active() || cdsAccount.isEmpty()) return;
    TAppClient& c = *AppClient;
    const Variant idxValue = cdsAccount.value(QStringLiteral("IDX"));
    // The index and name are read once, before any dialog, so later steps use this row even if the
    // cursor moves.
    const int idx = idxValue.toInt();
    const QString name = cdsAccount.value(QStringLiteral("ACTNAME")).toString();
    // The log-in state's account set stays as chosen; the calls below name the row being deleted.
    if (!ConfirmAdmin || !ConfirmAdmin(idx)) {
        msgbox::showBox(QStringLiteral("密码错误，不能删帐套！"), QStringLiteral("警告"), msgbox::Icon::Warning, msgbox::Buttons::OkCancel, -1, "MessageBox");
        return;
    }
    if (!idxValue.isNull()) {
        const QString question = QStringLiteral("确信要删除帐套\"") + name + QStringLiteral("\"吗？");
        // The yes/no question is asked only when the row's IDX is non-null; the password check
        // before it always runs.
        if (msgbox::ShowMessageBox(question, windowTitle(), 4) != msgbox::Yes) return;
    }
    try {
        // The automatic backup of the set being deleted, named after it: a set is never deleted without
        // it (the server backs the set up again itself and refuses the deletion when that fails).
        if (!BackupAccountSet(idx, name)) {
            msgbox::ShowMsgBox(QStringLiteral("删除帐套失败！"), kCaption, 1);
            return;
        }
        Variant delta, param;
        bool ok = false;
        OleCheck(AppClientIntf->UDeltaData(idx, c.UserName, delta, ok, param, QStringLiteral("UACNTDELETEACCOUNT")));
        // The result of the reload is ignored; a failed reload leaves the deleted row on screen.
        if (ok)
            ReloadAccounts();
        else
            msgbox::ShowMsgBox(QStringLiteral("删除帐套失败！"), kCaption, 1);
    } catch (const std::exception& e) {
        msgbox::ShowMessage(QString::fromUtf8(e.what()));
    }
}

void TFRM_AccountMsg::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    // The base handler runs first; Enter is then cleared to 0 so nothing after this treats it as
    // pressed.
    TFRM_JIBEN::FormKeyDown(key, shift);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        SelectAccount(SelectBy::Enter);
    }
}

bool TFRM_AccountMsg::eventFilter(QObject* watched, QEvent* e) {
    if (watched == GrdAccount && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
        SelectAccount(SelectBy::Tab);
        // Returning true consumes the Tab, so focus does not move out of the grid.
        return true;
    }
    return TFRM_JIBEN::eventFilter(watched, e);
}

bool RunChooseAccountSet() {
    // The dialog is built before the fetch; a failed or throwing fetch returns false without ever
    // showing it.
    TFRM_AccountMsg dlg;
    Variant data;
    try {
        if (!FetchAccountSets(AppClient->CorpIdx, AppClient->Edition, data)) return false;
    } catch (const std::exception& e) {
        msgbox::ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    dlg.LoadAccounts(data);
    dlg.exec();
    // Chosen is true only when SelectAccount reached its row-copying path; cancelling or closing
    // the window leaves it false.
    return dlg.Chosen;
}

}  // namespace belq
