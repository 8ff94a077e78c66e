/*
 * Turns a table of list descriptions into maintenance windows for the simple master lists:
 * warehouses, areas, departments, workshops, invoice types, balance modes, money accounts, several
 * plain item lists and the user-to-warehouse and user-to-trade-unit links. TMasterList builds the
 * grid, the bottom buttons and the add step of one description, and gets its loading and saving
 * from TFRM_DANYI. The warehouse and money-account windows remember which rows were stopped when
 * they were loaded, so that only rows stopped during the current edit are sent to the server's use
 * checks before a save. The link windows show names looked up from two extra data sets and write
 * the chosen name's IDX back into the row. OpenMasterList checks the view right, builds the
 * matching class, loads the lookup lists before the rows and opens the list read-only.
 */
#include "MasterLists.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FileAsk.h"
#include "GridExport.h"
#include "MsgBox.h"
#include "QueryServer.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace belq::masterdata {

namespace {

const std::vector<ListColumn> kAudit{};

// Each entry is positional aggregate initialization, so the order of the values must follow the
// members of ListConfig. Entries that stop early, like the plain item lists after their columns,
// leave every later member at its default.
std::vector<ListConfig> makeConfigs() {
    std::vector<ListConfig> v;
    // Warehouses
    v.push_back({"TFRM_BSC_Storge",
                 "仓库管理",
                 "QBSCEGetStorageInfo",
                 "QBSCEGetStorInfByUsr",
                 "UBSCEUpdateStorageInfo",
                 "DEIM_STM",
                 236,
                 "仓库维护",
                 {{"STMCOD", "仓库编码", 120, true}, {"STMNAM", "仓库名称", 200}, {"isstop", "停用", 50}},
                 AddStep::CodeName,
                 "STMCOD",
                 "STMNAM",
                 "仓库管理",
                 true,
                 false,
                 true});
    // Areas, departments, workshops
    v.push_back({"TFRM_BSC_Area",
                 "区域维护",
                 "QBSCEGetAreaInfo",
                 nullptr,
                 "UBSCEUpdateAreaInfo",
                 "BEIM_AREA",
                 0,
                 "区域维护",
                 {{"AreaCode", "地区编码", 120}, {"AreaName", "地区名称", 180}, {"SPLSHT", "拼音简写", 120}},
                 AddStep::Base,
                 nullptr,
                 nullptr,
                 "地区信息"});
    v.push_back({"TFRM_BSC_Department",
                 "部门管理",
                 "QBSCEGetDepartmentInfo",
                 nullptr,
                 "UBSCEUpdateDepartmentInfo",
                 "BEIM_DEPARTMENT",
                 245,
                 "部门管理",
                 {{"DepartmentCode", "部门编号", 150, true}, {"DepartmentName", "部门名称", 200}},
                 AddStep::CodeName,
                 "DepartmentCode",
                 "DepartmentName",
                 "部门信息",
                 false,
                 true,
                 true});
    v.push_back({"TFRM_BSC_WorkShop",
                 "车间管理",
                 "QBSCEGetWorkShopInfo",
                 nullptr,
                 "UBSCEUpdateWorkShopInfo",
                 "BEIM_WORKSHOP",
                 239,
                 "车间管理",
                 {{"WorkShopCode", "车间编码", 150, true}, {"WorkShopName", "车间名称", 200}, {"SPLSHT", "拼音简写", 120}},
                 AddStep::CodeName,
                 "WorkShopCode",
                 "WorkShopName",
                 "车间管理",
                 false,
                 true,
                 true});
    // Invoice types and balance modes
    v.push_back({"TFRM_BSC_InvoiceType",
                 "发票类型",
                 "QBSCEGetInvoiceType",
                 nullptr,
                 "UBSCEUpdateInvoiceType",
                 "BEIM_InvoiceType",
                 240,
                 "发票类型",
                 {{"INVOICETYPE", "发票类型", 300}},
                 AddStep::Name,
                 nullptr,
                 "INVOICETYPE",
                 "发票类型",
                 false,
                 true});
    v.push_back({"TFRM_BalanceMode",
                 "结算方式",
                 "QBSCEGetBalanceMode",
                 nullptr,
                 "UBSCEUpdateBalanceMode",
                 "DEIM_BALANCEMODE",
                 241,
                 "结算方式维护",
                 {{"BALANCEMODE", "结算方式", 300}},
                 AddStep::Name,
                 nullptr,
                 "BALANCEMODE",
                 "结算方式",
                 false,
                 true});
    // Money accounts
    v.push_back({"TFRM_BSC_PAYMENTACCOUNT",
                 "收付款账户",
                 "QBSCEGetPaymentAccount",
                 "QBSCEGetPAYMENTACCByUsr",
                 "UBSCEUpdatePaymentAccount",
                 "BEIM_PAYMENTACCOUNT",
                 242,
                 "收付款账户",
                 {{"GATHERINGPAYMENTACCOUNT", "收付款帐户", 220}, {"ACCOUNTCODE", "帐户编码", 120, true}, {"isstop", "停用", 50}},
                 AddStep::Account,
                 "ACCOUNTCODE",
                 "GATHERINGPAYMENTACCOUNT",
                 nullptr,
                 true,
                 true});
    // Simple item lists
    v.push_back({"TFRM_BSC_INCOMPAYSORT",
                 "收入支出类别",
                 "QBSCEGetIncomPaySort",
                 nullptr,
                 "UBSCEUpdateIncomPaySort",
                 "BEIM_INCOMPAYSORT",
                 0,
                 "",
                 {{"INCOMEPAYOUTTYPECODE", "收入支出类别编码", 150}, {"INCOMEPAYOUTTYPENAME", "收入支出类别名称", 220}}});
    v.push_back({"TFM_SAVEGOODTYPE",
                 "存货类型",
                 "QBSCEGetSaveGoodType",
                 nullptr,
                 "UBSCEUpdateSaveGdType",
                 "BEIM_SAVEGOODTYPE",
                 0,
                 "",
                 {{"SAVEGOODTYPE", "存货类型", 250}}});
    v.push_back({"TFM_INOUTSTOTYPE",
                 "出入库类型",
                 "QBSCEGetOutInStoType",
                 nullptr,
                 "UBSCEUpdateOutInStoType",
                 "BEIM_INOUTYPE",
                 0,
                 "",
                 {{"INOUTYPE", "出入库类型", 250}, {"OUTSTORAGE", "出库", 60}}});
    v.push_back({"TFRM_EXPENSEITM",
                 "费用开支项目",
                 "QBSCEGetExpenSeitmInfo",
                 nullptr,
                 "UBSCEUpdateExpenSeitmInfo",
                 "BEIM_EXPENSEITEM",
                 0,
                 "",
                 {{"EXPENITEMNAME", "费用开支名称", 250}}});
    v.push_back({"TFRM_BSC_OTHERINCOME",
                 "其他收入项目维护",
                 "QBSCEGetOtherInCome",
                 nullptr,
                 "UBSCEUpdateOtherInCome",
                 "BEIM_OTHERINCOMEITM",
                 0,
                 "",
                 {{"OTHERINITMNAME", "其他收入项目名称", 250}}});
    // User links
    v.push_back({"TFRM_BSC_USERSTM",
                 "用户与仓库关系",
                 "QBSCEGetUserStm",
                 nullptr,
                 "UBSCEUpdateUserStm",
                 "BEIM_USERSTM",
                 0,
                 "",
                 {{"USERNAME", "用户名", 150}, {"StmName", "仓库", 200}}});
    v.push_back({"TFRM_BSC_USERTRADEUNT",
                 "用户与往来单位关系维护",
                 "QBSCEGetUserTradeUnt",
                 nullptr,
                 "UBSCEUpdateUserTradeUnt",
                 "BEIM_USERTRADEUNIT",
                 0,
                 "",
                 {{"UserName", "用户名称", 150}, {"TradeUnitName", "往来单位", 200}}});
    return v;
}

// A function-local static, so one hook set through setAddDialogHook applies to every list window.
// While it is set, runAddDialog returns the hook's answer instead of opening the list's own
// dialog.
TMasterList::AddDialogHook& addHook() {
    static TMasterList::AddDialogHook hook;
    return hook;
}

// Answers false when there is no AppClient. The callers here pass bit 1 for viewing, 2 for adding
// and 4 for modifying, each checked against the list's rights object for the current user.
bool hasRight(int object, int bit) { return AppClient && AppClient->HasRight(AppClient->UserIdx, object, bit); }

QPushButton* button(QWidget* parent, QHBoxLayout* row, const QString& text) {
    auto* b = new QPushButton(text, parent);
    row->addWidget(b);
    return b;
}

// A modal dialog of line edits and 保存 / 取消; `check` answers the refusal text (empty: accept) and
// the edit to focus.
QStringList runEntryDialog(const QString& caption, const QStringList& labels, const std::function<QString(const QStringList&, int*)>& check) {
    // The dialog and its edits live only for this call. The result stays empty unless 保存 passes
    // the check, so a cancelled or closed dialog returns an empty list, which callers take as
    // "nothing entered".
    QDialog d;
    d.setWindowTitle(caption);
    auto* form = new QFormLayout;
    QList<QLineEdit*> edits;
    for (const QString& l : labels) {
        auto* e = new QLineEdit(&d);
        form->addRow(l, e);
        edits << e;
    }
    auto* box = new QDialogButtonBox(&d);
    QPushButton* save = box->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(&d);
    layout->addLayout(form);
    layout->addWidget(box);
    QStringList result;
    // Removes every connection from 保存, including the button box's own, so the box never accepts
    // on its own. The lambda below then decides alone whether the dialog closes.
    QObject::disconnect(save, nullptr, nullptr, nullptr);
    QObject::connect(save, &QPushButton::clicked, &d, [&] {
        QStringList texts;
        for (QLineEdit* e : edits) texts << e->text();
        int focus = -1;
        const QString refusal = check(texts, &focus);
        if (!refusal.isEmpty()) {
            // The check may leave focus at -1 or out of range. In that case the refusal is
            // returned without moving the cursor to any edit.
            if (focus >= 0 && focus < edits.size()) {
                edits[focus]->selectAll();
                edits[focus]->setFocus();
            }
            return;
        }
        result = texts;
        d.accept();
    });
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    d.exec();
    return result;
}

}  // namespace

// Built once on the first call and kept for the life of the program. This is why listConfig and
// the windows may keep references and pointers into it.
const std::vector<ListConfig>& listConfigs() {
    static const std::vector<ListConfig> configs = makeConfigs();
    return configs;
}

// A linear search by exact key; an unknown key gives nullptr, which OpenMasterList treats as "no
// such list".
const ListConfig* listConfig(const QString& key) {
    for (const ListConfig& c : listConfigs())
        if (key == QLatin1String(c.key)) return &c;
    return nullptr;
}

void TMasterList::setAddDialogHook(AddDialogHook hook) { addHook() = std::move(hook); }

TMasterList::TMasterList(const ListConfig& config, QWidget* parent) : TFRM_DANYI(parent), cfg_(config) {
    // The object name drops the key's first character, e.g. "TFRM_BSC_Storge" becomes
    // "FRM_BSC_Storge".
    setObjectName(QString::fromLatin1(cfg_.key).mid(1));
    setWindowTitle(QString::fromUtf8(cfg_.caption));
    FQueryCommand = QString::fromLatin1(cfg_.queryCommand);
    // The per-user query replaces the general one only when the list has one and the user is not a
    // system user. For example, the warehouse list then reads QBSCEGetStorInfByUsr.
    if (cfg_.queryByUser && AppClient && !AppClient->SysUser) FQueryCommand = QString::fromLatin1(cfg_.queryByUser);
    FUpdateCommand = QString::fromLatin1(cfg_.updateCommand);
    FTableName = QString::fromLatin1(cfg_.table);
    if (AppClient) FExtraParam = Variant(AppClient->DatabaseName);
    grdMain->setDataRowHeight(20);
    grdMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdMain, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { CM_PopupMenu1->popup(grdMain->viewport()->mapToGlobal(p)); });

    // The bottom row holds the optional 隐藏停用 tick, a stretch, and then the buttons in the order
    // they are created here.
    auto* bottom = new QWidget(body);
    auto* row = new QHBoxLayout(bottom);
    if (cfg_.stopFilter) {
        chk1 = new QCheckBox(QStringLiteral("隐藏停用"), bottom);
        chk1->setObjectName(QStringLiteral("chk1"));
        // Starts ticked. The click handler copies the tick into FHideStopped, and that flag is
        // what ApplyStopFilter reads.
        chk1->setChecked(true);
        row->addWidget(chk1);
        connect(chk1, &QCheckBox::clicked, this, [this] { runGuarded([this] { StopFilterClicked(); }); });
    }
    row->addStretch(1);
    btnAdd = button(bottom, row, QStringLiteral("添加"));
    btnDelete = button(bottom, row, QStringLiteral("删除"));
    btnModify = button(bottom, row, QStringLiteral("修改"));
    // Only lists that add a single name and have an export title get an export button; of the
    // entries above, those are invoice types and balance modes. The balance-mode button is
    // labelled Excel, the other 导出.
    if (cfg_.exportTitle && cfg_.add == AddStep::Name)
        btnExport = button(bottom, row, QString::fromUtf8(cfg_.key) == QLatin1String("TFRM_BalanceMode") ? QStringLiteral("Excel") : QStringLiteral("导出"));
    btnExit = button(bottom, row, QStringLiteral("退出"));
    btnSave = button(bottom, row, QStringLiteral("保存"));
    body->layout()->addWidget(bottom);
    connect(btnAdd, &QPushButton::clicked, this, [this] { runGuarded([this] { AddClicked(); }); });
    connect(btnModify, &QPushButton::clicked, this, [this] { runGuarded([this] { ModifyClicked(); }); });
    // Delete and exit trigger the base's actions, so the button and the menu share one handling.
    connect(btnDelete, &QPushButton::clicked, acts.ActDelete, &QAction::trigger);
    connect(btnExit, &QPushButton::clicked, acts.ActExitForm, &QAction::trigger);
    connect(btnSave, &QPushButton::clicked, this, [this] { runGuarded([this] { SaveClicked(); }); });
    if (btnExport) connect(btnExport, &QPushButton::clicked, this, [this] { runGuarded([this] { ExportListToExcel(); }); });
    // The menu's 导出 exports where the list has an export of its own in the menu.
    if (cfg_.exportTitle && cfg_.add != AddStep::Name)
        connect(actActExportToXLS, &QAction::triggered, this, [this] { runGuarded([this] { ExportListToExcel(); }); });
    // The menu's 添加 takes the list's own add step where the list has a dialog: a code is written only
    // through it (the menu keeps the base's entry without a rights question).
    if (cfg_.add != AddStep::Base) {
        // Dropping all of the action's handlers first keeps the base's plain add from also running
        // when the menu's 添加 fires.
        disconnect(acts.ActADD, &QAction::triggered, nullptr, nullptr);
        connect(acts.ActADD, &QAction::triggered, this, [this] { runGuarded([this] { AddClicked(false); }); });
    }
    // The fixed lists are placed once here; resizeEvent puts them back whenever they are shown
    // outside a host.
    if (cfg_.fixedPlacement) setGeometry(190, 95, 650, 440);
}

void TMasterList::LoadData(bool readOnly) {
    // The base load comes first so the data set's fields exist before the grid columns are matched
    // against them.
    TFRM_DANYI::LoadData(readOnly);
    std::vector<DBGridColumn> shown;
    for (const ListColumn& c : cfg_.columns)
        shown.push_back({.fieldName = QString::fromLatin1(c.field), .title = QString::fromUtf8(c.title), .width = c.width, .readOnly = c.readOnly});
    // The callback marks IDX read-only (case-insensitive match) for fields that no configured
    // column names.
    grdMain->setColumns(shown, cltdsMain.fields(),
                        [](DBGridColumn& col) { col.readOnly = col.fieldName.compare(QLatin1String("IDX"), Qt::CaseInsensitive) == 0; });
    if (cfg_.stopFilter) ApplyStopFilter();
}

void TMasterList::ApplyStopFilter() {
    // Clearing the filter before deciding means unticking 隐藏停用 shows every row again. A data set
    // that is not open is left alone.
    if (!cltdsMain.active()) return;
    cltdsMain.setFiltered(false);
    if (FHideStopped) {
        cltdsMain.setFilter(QStringLiteral("isstop = 0"));
        cltdsMain.setFiltered(true);
    }
}

void TMasterList::RememberLoadedStops() {
    // Builds the IDX to stopped map over all rows. The filter is lifted for the scan and then put
    // back to its earlier state. If the list has no IDX or no isstop column, the map stays empty.
    loadedStop_.clear();
    const int idx = cltdsMain.fieldIndex(QStringLiteral("IDX")), stop = cltdsMain.fieldIndex(QStringLiteral("isstop"));
    if (idx < 0 || stop < 0) return;
    const bool f = cltdsMain.filtered();
    cltdsMain.setFiltered(false);
    for (int r = 0; r < cltdsMain.recordCount(); ++r) loadedStop_[cltdsMain.valueAt(r, idx).toInt()] = cltdsMain.valueAt(r, stop).toBool();
    cltdsMain.setFiltered(f);
}

bool TMasterList::SaveCheckingNewStops(const std::function<bool(int row, int idx)>& check) {
    if (cltdsMain.active()) {
        // Posts the grid's pending edit first, so a tick still in the cell editor is part of the
        // rows checked below.
        PostPending();
        // Every row is checked, also those the stop filter hides.
        struct Unfilter {
            // Restores the filter state in its destructor, so it also comes back when a check
            // refuses the save and the method returns early.
            ClientDataSet& ds;
            bool was;
            explicit Unfilter(ClientDataSet& d) : ds(d), was(d.filtered()) { ds.setFiltered(false); }
            ~Unfilter() { ds.setFiltered(was); }
        } unfilter(cltdsMain);
        const int idxCol = cltdsMain.fieldIndex(QStringLiteral("IDX")), stopCol = cltdsMain.fieldIndex(QStringLiteral("isstop"));
        for (int r = 0; idxCol >= 0 && stopCol >= 0 && r < cltdsMain.recordCount(); ++r) {
            const int idx = cltdsMain.valueAt(r, idxCol).toInt();
            // Rows stopped before this edit were checked when they were stopped.
            if (idx == 0 || !cltdsMain.valueAt(r, stopCol).toBool() || loadedStop_.value(idx, false)) continue;
            if (!check(r, idx)) return false;
        }
    }
    // The qualified call goes straight to TMasterList's save. An unqualified call would dispatch
    // back to the subclass's SaveData, which itself calls this method.
    const bool ok = TMasterList::SaveData();
    if (ok) ApplyStopFilter();
    return ok;
}

void TMasterList::StopFilterClicked() {
    if (!chk1) return;
    // While an edit is open with 保存 enabled, the tick is set back to the current flag, so the
    // filter cannot change in the middle of an edit.
    if (btnSave->isEnabled() && Editing()) {
        chk1->setChecked(FHideStopped);
        return;
    }
    FHideStopped = chk1->isChecked();
    ApplyStopFilter();
}

QStringList TMasterList::runAddDialog() {
    // The hook is asked first. An empty answer from either the hook or the dialog means no row is
    // added.
    if (addHook()) return addHook()(*this);
    switch (cfg_.add) {
        case AddStep::CodeName: {
            if (QString::fromLatin1(cfg_.key) == QLatin1String("TFRM_BSC_Storge")) return AddWarehouse();
            // The duplicate test uses the codes of the rows loaded in the window. Departments and
            // workshops share this dialog and differ only in their texts.
            QStringList codes;
            const int col = cltdsMain.fieldIndex(QString::fromLatin1(cfg_.codeField));
            for (int r = 0; col >= 0 && r < cltdsMain.recordCount(); ++r) codes << cltdsMain.valueAt(r, col).toString();
            const bool dept = QString::fromLatin1(cfg_.key) == QLatin1String("TFRM_BSC_Department");
            return InputCodeName(dept ? QStringLiteral("部门维护") : QStringLiteral("车间增加维护"),
                                 dept ? QStringLiteral("部门编号") : QStringLiteral("车间编号"), dept ? QStringLiteral("部门名称") : QStringLiteral("车间名称"),
                                 codes, dept ? QStringLiteral("该编码的部门已经存在，请重新填写!") : QStringLiteral("该编码的车间已经存在，请重新填写!"));
        }
        case AddStep::Name:
            return QString::fromLatin1(cfg_.key) == QLatin1String("TFRM_BalanceMode")
                       ? InputSingleName(QStringLiteral("结算方式"), QStringLiteral("结算方式"))
                       : InputSingleName(QStringLiteral("发票类型维护"), QStringLiteral("发票类型"));
        // The account dialog answers name first and code second, matching the order AddClicked
        // writes them.
        case AddStep::Account:
            return InputPaymentAccount(cltdsMain);
        case AddStep::Base:
            break;
    }
    return {};
}

bool TMasterList::AddClicked(bool askRight) {
    // The rights question is asked only when askRight is true and the list uses rights buttons.
    // The menu path passes false, so it skips the question.
    if (askRight && cfg_.rightsButtons && !hasRight(cfg_.rightsObject, 2)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有添加该单据的权限！"), QString::fromUtf8(cfg_.refusalCaption), 1);
        return false;
    }
    // Lists without their own dialog use the base's record entry. 添加 stays disabled until
    // SaveClicked turns it back on.
    if (cfg_.add == AddStep::Base) {
        AddRecord();
        btnAdd->setEnabled(false);
        return true;
    }
    if (!cltdsMain.active()) return false;
    // The list is made writable before the dialog, so the append below can go through. This
    // writable state remains even when the dialog is cancelled.
    cltdsMain.setReadOnly(false);
    btnAdd->setEnabled(false);
    UpdateActionStates();
    const QStringList result = runAddDialog();
    if (result.isEmpty()) {
        // Nothing chosen: no new row; the list stays writable and 添加 waits for the next 保存.
        if (cltdsMain.state() == DataSetState::Insert) cltdsMain.cancel();
        return false;
    }
    // Where each answer goes depends on the add step. Name writes one field. Account writes [0]
    // into the name and [1] into the code. CodeName writes [0] into the code and [1] into the
    // name.
    cltdsMain.append();
    if (cfg_.add == AddStep::Name) {
        cltdsMain.fieldByName(QString::fromLatin1(cfg_.nameField)).setValue(Variant(result.value(0)));
    } else if (cfg_.add == AddStep::Account) {
        cltdsMain.fieldByName(QString::fromLatin1(cfg_.nameField)).setValue(Variant(result.value(0)));
        cltdsMain.fieldByName(QString::fromLatin1(cfg_.codeField)).setValue(Variant(result.value(1)));
    } else {
        cltdsMain.fieldByName(QString::fromLatin1(cfg_.codeField)).setValue(Variant(result.value(0)));
        cltdsMain.fieldByName(QString::fromLatin1(cfg_.nameField)).setValue(Variant(result.value(1)));
    }
    // A new row starts not stopped, but only in lists that have an isstop column.
    if (cltdsMain.fieldIndex(QStringLiteral("isstop")) >= 0) cltdsMain.fieldByName(QStringLiteral("isstop")).setValue(Variant(false));
    cltdsMain.post();
    // An added row is saved at once, and the result of that save is what AddClicked returns.
    return SaveClicked();
}

bool TMasterList::ModifyClicked() {
    // Bit 4 is the modify right. Lists without rights buttons go straight to modifying.
    if (cfg_.rightsButtons && !hasRight(cfg_.rightsObject, 4)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有修改该单据的权限！"), QString::fromUtf8(cfg_.refusalCaption), 1);
        return false;
    }
    ModifyRecord();
    btnModify->setEnabled(false);
    return true;
}

// Add and modify are turned back on only after a successful save. A refused save keeps the window
// in its editing state.
bool TMasterList::SaveClicked() {
    const bool ok = SaveData();
    if (ok) {
        btnAdd->setEnabled(true);
        btnModify->setEnabled(true);
        if (cfg_.stopFilter) ApplyStopFilter();
    }
    return ok;
}

void TMasterList::ExportListToExcel() {
    // Returns silently when there is no export title, no open data set or no rows.
    if (!cfg_.exportTitle || !cltdsMain.active() || cltdsMain.isEmpty()) return;
    // Lists that add a single name, and lists with rights buttons, offer only .xls; the others
    // also offer .xlsx.
    const QString path =
        fileask::askSave(cfg_.add == AddStep::Name || cfg_.rightsButtons ? QStringLiteral(".xls|*.xls") : QStringLiteral(".xls|*.xls|.xlsx|*.xlsx"),
                         QStringLiteral("xls"), QString::fromUtf8(cfg_.exportTitle), this);
    if (path.isEmpty()) return;
    QString error;
    // Exports the columns the grid currently shows. An export error is shown under the window's
    // own title.
    if (!xls::exportAndOpen(cltdsMain, xls::visibleGridColumns(*grdMain), path, QString::fromUtf8(cfg_.exportTitle), &error))
        TAppClient::ShowMsgBox(error, windowTitle(), 2);
}

void TMasterList::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    TFRM_DANYI::FormKeyDown(key, shift);
    if (key == Qt::Key_Escape) {
        // Setting key to 0 consumes the Escape, so nothing after this handler acts on it.
        key = 0;
        CloseWindow();
    }
}

void TMasterList::resizeEvent(QResizeEvent* e) {
    TFRM_DANYI::resizeEvent(e);
    // Only windows that are not hosted are held at the fixed placement.
    if (cfg_.fixedPlacement && !IsHosted() && geometry() != QRect(190, 95, 650, 440)) setGeometry(190, 95, 650, 440);
}

// ---------------------------------------------------------------------------------------------
// Warehouses

TFRM_BSC_Storge::TFRM_BSC_Storge(QWidget* parent) : TMasterList(*listConfig(QStringLiteral("TFRM_BSC_Storge")), parent) {
    // The 停用 tick is checked when it is set, after the grid's edit is through.
    cltdsMain.addListener([this](const DataSetEvent& e) {
        // Reacts only to a saved row (IDX above 0) that is stopped now but was not stopped at
        // load. The IDX is captured, so the queued check finds that row even if the cursor has
        // moved by the time it runs.
        if (e.kind != DataSetEvent::RowChanged || !cltdsMain.active() || cltdsMain.isEmpty()) return;
        const int idx = cltdsMain.value("IDX").toInt();
        if (idx > 0 && cltdsMain.value("isstop").toBool() && !loadedStop_.value(idx, false))
            QMetaObject::invokeMethod(
                this, [this, idx] { runGuarded([this, idx] { StopChanged(idx); }); }, Qt::QueuedConnection);
    });
}

void TFRM_BSC_Storge::LoadData(bool readOnly) {
    // The stop snapshot is taken after every load, so rows stopped by the last save count as
    // "already checked".
    TMasterList::LoadData(readOnly);
    RememberLoadedStops();
}

void TFRM_BSC_Storge::LoadStockQuantity(int warehouseIdx) {
    Variant data;
    bool ok = false;
    // When the server answers not ok, FStockQuantity keeps whatever value it had before this call.
    OleCheck(ServerClient().QDataByInt(AppClient->AccountIdx, warehouseIdx, data, QStringLiteral("QBSCEGetcknumber"), ok));
    if (ok) FStockQuantity = data.toDouble();
}

TFRM_BSC_Storge::Use TFRM_BSC_Storge::WarehouseUse(int warehouseIdx) {
    // The server's own check, the one that refuses the save: every bill, stock row and stock counts,
    // whoever made it. A check that cannot run does not clear the warehouse.
    Variant data;
    bool ok = false;
    OleCheck(ServerClient().QDataByInt(AppClient->AccountIdx, warehouseIdx, data, QStringLiteral("QBSCEGetStorageUse"), ok));
    if (!ok) return Use::Named;
    // Any server value other than the Stocked or Free codes is treated as Named, which refuses
    // both deleting and stopping.
    return data.toInt() == int(Use::Stocked) ? Use::Stocked : data.toInt() == int(Use::Free) ? Use::Free : Use::Named;
}

bool TFRM_BSC_Storge::DeleteRecord() {
    // With no open data set or no rows, there is nothing to check and the answer is true.
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return true;
    switch (WarehouseUse(cltdsMain.value("IDX").toInt())) {
        case Use::Named:
            TAppClient::ShowMsgBox(QStringLiteral("仓库已被引用，不能删除！"), QStringLiteral("仓库维护"), 1);
            return false;
        case Use::Stocked:
            TAppClient::ShowMsgBox(QStringLiteral("仓库有库存！"), QStringLiteral("仓库维护"), 1);
            return false;
        case Use::Free:
            break;
    }
    return TMasterList::DeleteRecord();
}

bool TFRM_BSC_Storge::StopChanged(int idx) {
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return true;
    // Passing 0 means the current row.
    if (idx == 0) idx = cltdsMain.value("IDX").toInt();
    // A row that was already stopped at load was checked back then, so it passes without asking
    // the server again.
    if (idx <= 0 || loadedStop_.value(idx, false)) return true;
    // A posted tick is looked for among all rows: 隐藏停用 hides the row once it is stopped.
    const bool filtered = cltdsMain.filtered();
    const auto refilter = [&] {
        cltdsMain.setFiltered(filtered);
        cltdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(idx)));
    };
    // The row being edited is already the current one. Any other row has to be found with the
    // filter lifted, because 隐藏停用 may already hide it.
    const bool editing = cltdsMain.state() == DataSetState::Edit && cltdsMain.value("IDX").toInt() == idx;
    if (!editing) {
        cltdsMain.setFiltered(false);
        if (!cltdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(idx)))) {
            refilter();
            return true;
        }
    }
    // If the tick was taken off again before this queued check ran, there is nothing to refuse.
    if (!cltdsMain.value("isstop").toBool()) {
        if (!editing) refilter();
        return true;
    }
    const Use use = WarehouseUse(idx);
    const QString text = use == Use::Named ? QStringLiteral("仓库已被引用，不能停用！") : use == Use::Stocked ? QStringLiteral("仓库有库存！") : QString();
    if (text.isEmpty()) {
        if (!editing) refilter();
        return true;
    }
    // The tick is taken back, and the row stays in the list where it was.
    if (editing) cltdsMain.cancel();
    if (cltdsMain.value("isstop").toBool()) {
        cltdsMain.edit();
        cltdsMain.fieldByName(QStringLiteral("isstop")).setValue(Variant(false));
        cltdsMain.post();
    }
    // Restores the filter and moves the cursor back onto the warehouse that was refused.
    refilter();
    TAppClient::ShowMsgBox(text, QStringLiteral("仓库维护"), 1);
    return false;
}

bool TFRM_BSC_Storge::SaveData() {
    // A refused write: the server's own text has been shown; the list adds its note and stays in editing.
    bool stocked = false;
    // For each newly stopped warehouse, the save goes ahead only when its stock quantity is zero
    // or below. The stocked flag tells this refusal apart from a refusal by the server's write.
    const bool ok = SaveCheckingNewStops([this, &stocked](int, int idx) {
        LoadStockQuantity(idx);
        if (FStockQuantity <= 0) return true;
        TAppClient::ShowMsgBox(QStringLiteral("仓库有库存！"), QStringLiteral("仓库维护"), 1);
        stocked = true;
        return false;
    });
    if (!ok && !stocked) TAppClient::ShowMsgBox(QStringLiteral("仓库已被引用！"), QStringLiteral("仓库维护"), 1);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Money accounts

TFRM_BSC_PAYMENTACCOUNT::TFRM_BSC_PAYMENTACCOUNT(QWidget* parent) : TMasterList(*listConfig(QStringLiteral("TFRM_BSC_PAYMENTACCOUNT")), parent) {
    // Only clicks on the isstop column, matched without regard to case, run the stop check.
    connect(grdMain, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (grdMain->fieldNameOfModelColumn(index.column()).compare(QLatin1String("isstop"), Qt::CaseInsensitive) == 0)
            runGuarded([this] { StopCellClicked(); });
    });
}

void TFRM_BSC_PAYMENTACCOUNT::LoadData(bool readOnly) {
    // As with warehouses, the snapshot after each load marks which accounts count as already
    // stopped.
    TMasterList::LoadData(readOnly);
    RememberLoadedStops();
}

void TFRM_BSC_PAYMENTACCOUNT::LoadReferenceCount(int accountIdx) {
    Variant data = Variant(int32_t(-999));
    bool ok = false;
    OleCheck(ServerClient().QDataByInt(AppClient->AccountIdx, accountIdx, data, QStringLiteral("QBSCEGetcknumber"), ok));
    // When the server answers not ok, FReferenceCount keeps its previous value.
    if (ok) FReferenceCount = data.toDouble();
}

double TFRM_BSC_PAYMENTACCOUNT::Balance(const QString& name) {
    Variant d1, d2;
    bool ok = false;
    // Reads the money-account summary into cltdsCache and finds the account by name. It returns 0
    // when the query fails, sends no packet, or has no row with that name.
    OleCheck(ServerClient().QTwoDataByIntAndDate(AppClient->AccountIdx, 0, QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
                                                 QDateTime(QDate(1899, 12, 30), QTime(0, 0)), d1, d2, QStringLiteral("QQURYGetMoneyAccMtb"), ok));
    if (!ok || !d1.packet()) return 0;
    cltdsCache.setData(d1);
    return cltdsCache.locate(QStringLiteral("GATHERINGPAYMENTACCOUNT"), Variant(name)) ? cltdsCache.value("SUMMONEY").toDouble() : 0;
}

bool TFRM_BSC_PAYMENTACCOUNT::DeleteRecord() {
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return true;
    // An account that is referenced anywhere is refused before the fixed-code test. The fixed
    // codes 001, 002 and 003 are refused even when nothing references them.
    LoadReferenceCount(cltdsMain.value("IDX").toInt());
    if (FReferenceCount > 0) {
        TAppClient::ShowMsgBox(QStringLiteral("该账户已被引用！"), QStringLiteral("收付款账户"), 1);
        return false;
    }
    const QString code = cltdsMain.value("accountcode").toString();
    if (code == QLatin1String("001") || code == QLatin1String("002") || code == QLatin1String("003")) {
        TAppClient::ShowMsgBox(QStringLiteral("该账户无法删除！"), QStringLiteral("收付款账户"), 1);
        return false;
    }
    return TMasterList::DeleteRecord();
}

bool TFRM_BSC_PAYMENTACCOUNT::StopCellClicked() {
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return true;
    if (cltdsMain.readOnly()) TAppClient::ShowMsgBox(QStringLiteral("需要先点修改按钮才能停用！"), QStringLiteral("提示信息"), 1);
    // Refuses only a tick that is being set, meaning the row is not stopped yet, on an account
    // whose balance is not zero. Clearing a tick is never refused here.
    if (!cltdsMain.value("isstop").toBool() && Balance(cltdsMain.value("GATHERINGPAYMENTACCOUNT").toString()) != 0) {
        showOperationError(QStringLiteral("该账户尚有余额，不能停用！"));
        return false;
    }
    return true;
}

bool TFRM_BSC_PAYMENTACCOUNT::SaveData() {
    const int nameCol = cltdsMain.fieldIndex(QStringLiteral("GATHERINGPAYMENTACCOUNT"));
    // For each newly stopped account, the reference count is checked first and then the balance.
    // The name is read at row r, because the check does not move the cursor.
    return SaveCheckingNewStops([this, nameCol](int r, int idx) {
        LoadReferenceCount(idx);
        if (FReferenceCount > 0) {
            TAppClient::ShowMsgBox(QStringLiteral("该账户已被引用！"), QStringLiteral("收付款账户"), 1);
            return false;
        }
        // A stop set in this edit also waits for a zero balance (the cell click is not the only way in).
        if (Balance(cltdsMain.valueAt(r, nameCol).toString()) != 0) {
            TAppClient::ShowMsgBox(QStringLiteral("该账户尚有余额，不能停用！"), QStringLiteral("收付款账户"), 1);
            return false;
        }
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// User links

namespace {
// The link list's model: the two name columns are chosen from drop-downs of names, and a chosen name
// sets the key it stands for.
class TLinkModel : public DataSetModel {
public:
    // Takes no ownership of the list. TUserLinkList creates this model and deletes it in its
    // destructor.
    TLinkModel(ClientDataSet* ds, QObject* parent, TUserLinkList* list) : DataSetModel(ds, parent), list_(list) {}
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = DataSetModel::flags(index);
        // Only the two looked-up name columns become editable, and only while the data set is
        // writable. All other columns keep the base model's flags.
        if (dataSet() && !dataSet()->readOnly() && list_->lookupOf(fieldOfColumn(index.column()))) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        const auto* l = list_->lookupOf(fieldOfColumn(index.column()));
        // Columns without a lookup and roles other than editing fall through to the base model.
        if (!l || role != Qt::EditRole) return DataSetModel::setData(index, value, role);
        ClientDataSet* ds = dataSet();
        if (!ds || ds->readOnly()) return false;
        // The chosen name is turned into the IDX of the matching row in the lookup set. A name
        // that is not there is refused, and the row keeps its key.
        const Variant key = l->set->active() ? l->set->lookup(l->nameField, Variant(value.toString()), QStringLiteral("IDX")) : Variant();
        if (key.isNull()) return false;
        // The row is made current and put into editing before the key is written, so the write
        // lands on the row the user edited. The calculated name then follows from the new key.
        setCurrentRow(index.row());
        if (ds->state() == DataSetState::Browse) ds->edit();
        ds->fieldByName(l->keyField).setValue(key);
        return true;
    }

private:
    TUserLinkList* list_;
};
}  // namespace

TUserLinkList::TUserLinkList(const ListConfig& config, bool warehouses, QWidget* parent) : TMasterList(config, parent), warehouses_(warehouses) {
    // The names come from the two lookup lists.
    const QString userField = warehouses_ ? QStringLiteral("USERNAME") : QStringLiteral("UserName");
    const QString otherField = warehouses_ ? QStringLiteral("StmName") : QStringLiteral("TradeUnitName");
    cltdsMain.addCalcField(FieldDef{userField, FieldType::WideString, 50});
    cltdsMain.addCalcField(FieldDef{otherField, FieldType::WideString, 100});
    // Every calculation looks up both names by key. A missing lookup set or an unknown key shows
    // an empty name.
    cltdsMain.onCalcFields = [this, userField, otherField](ClientDataSet& ds) {
        const Variant user = cdsUser.active() ? cdsUser.lookup(QStringLiteral("IDX"), ds.value("USERIDX"), QStringLiteral("USRNAM")) : Variant();
        const QString key = warehouses_ ? QStringLiteral("STORAGEIDX") : QStringLiteral("TRADEUNITIDX");
        const Variant other = cdsOther.active()
                                  ? cdsOther.lookup(QStringLiteral("IDX"), ds.value(key), warehouses_ ? QStringLiteral("STMNAM") : QStringLiteral("UNITNAME"))
                                  : Variant();
        ds.fieldByName(userField).setValue(Variant(user.toString()));
        ds.fieldByName(otherField).setValue(Variant(other.toString()));
    };
    // Each entry links a name column to its lookup set, the name field in that set and the key
    // field it writes.
    lookups_ = {{userField, &cdsUser, QStringLiteral("USRNAM"), QStringLiteral("USERIDX")},
                {otherField, &cdsOther, warehouses_ ? QStringLiteral("STMNAM") : QStringLiteral("UNITNAME"),
                 warehouses_ ? QStringLiteral("STORAGEIDX") : QStringLiteral("TRADEUNITIDX")}};
    // The grid is switched to the link model so that its editing flags and name-to-key writes
    // apply to this list.
    linkModel_ = new TLinkModel(&cltdsMain, nullptr, this);
    grdMain->setModel(linkModel_);
}

TUserLinkList::~TUserLinkList() {
    // The grid is handed back to dsMain before the link model is deleted, so it never holds a
    // deleted model.
    grdMain->setModel(dsMain);
    delete linkModel_;
}

const TUserLinkList::Lookup* TUserLinkList::lookupOf(const QString& field) const {
    // Matches without regard to case; nullptr for every other column.
    for (const Lookup& l : lookups_)
        if (field.compare(l.nameColumn, Qt::CaseInsensitive) == 0) return &l;
    return nullptr;
}

void TUserLinkList::LoadData(bool readOnly) {
    TMasterList::LoadData(readOnly);
    for (const Lookup& l : lookups_) {
        QStringList names;
        const int c = l.set->fieldIndex(l.nameField);
        // A lookup set that is not open gives an empty pick list. This is why LoadLookupLists has
        // to run before this load.
        for (int r = 0; l.set->active() && c >= 0 && r < l.set->recordCount(); ++r) names << l.set->valueAt(r, c).toString();
        grdMain->setColumnPickList(l.nameColumn, names);
        // The name columns are made writable in the grid so that their drop-downs can be used.
        grdMain->setColumnReadOnly(l.nameColumn, false);
    }
}

void TUserLinkList::LoadLookupLists() {
    // The first command fills cdsOther with either warehouses or providers, depending on the list;
    // the second fills cdsUser with users.
    const QString commands[] = {warehouses_ ? QStringLiteral("QBSCEGetStorageInfo") : QStringLiteral("QBSCEGetProvideInfo"), QStringLiteral("QUSERGetUser")};
    ClientDataSet* sets[] = {&cdsOther, &cdsUser};
    for (int i = 0; i < 2; ++i) {
        Variant data;
        bool ok = false;
        OleCheck(ServerClient().QDataByInt(AppClient->AccountIdx, 0, data, commands[i], ok));
        // A failed query or an empty answer leaves that set as it was.
        if (ok && data.packet()) sets[i]->setData(data);
    }
}

// ---------------------------------------------------------------------------------------------
// Add dialogs

QString CheckWarehouseInput(const QString& code, const QString& name, ClientDataSet& storages) {
    // Blank fields are tested before trimming. The duplicate tests then compare the trimmed text
    // exactly against both names and codes, e.g. code " 01 " matches an existing "01".
    if (code.isEmpty() || name.isEmpty()) return QStringLiteral("请填写完整的信息！");
    const int c = storages.fieldIndex(QStringLiteral("STMCOD")), n = storages.fieldIndex(QStringLiteral("STMNAM"));
    for (int r = 0; storages.active() && r < storages.recordCount(); ++r)
        if ((n >= 0 && storages.valueAt(r, n).toString() == name.trimmed()) || (c >= 0 && storages.valueAt(r, c).toString() == code.trimmed()))
            return QStringLiteral("该仓库信息已经存在！");
    return {};
}

QStringList AddWarehouse() {
    ClientDataSet storages;
    // The duplicate test reads a fresh warehouse list from the server, not the rows shown in the
    // window.
    Variant data = Variant(int32_t(0));
    bool ok = false;
    OleCheck(ServerClient().QDataByInt(AppClient->AccountIdx, -1, data, QStringLiteral("QBSCEGetStorageInfo"), ok));
    if (ok && data.packet()) storages.setData(data);
    return runEntryDialog(QStringLiteral("仓库添加维护"), {QStringLiteral("仓库编号"), QStringLiteral("仓库名称")}, [&](const QStringList& t, int* focus) {
        const QString refusal = CheckWarehouseInput(t[0], t[1], storages);
        // The refusal is shown here, and no edit is refocused.
        if (!refusal.isEmpty()) msgbox::ShowMessageBox(refusal, QStringLiteral("提示信息"), 0);
        *focus = -1;
        return refusal;
    });
}

QString CheckCodeNameInput(const QString& code, const QString& name, const QStringList& codes, const QString& duplicateText) {
    // Codes are compared untrimmed and without regard to case, so "a01" is refused when "A01"
    // exists.
    if (name.isEmpty() || code.isEmpty()) return QStringLiteral("请输入完整的信息再保存!");
    for (const QString& c : codes)
        if (c.compare(code, Qt::CaseInsensitive) == 0) return duplicateText;
    return {};
}

QStringList InputCodeName(const QString& caption, const QString& codeLabel, const QString& nameLabel, const QStringList& codes, const QString& duplicateText) {
    return runEntryDialog(caption, {codeLabel, nameLabel}, [&](const QStringList& t, int* focus) {
        const QString refusal = CheckCodeNameInput(t[0], t[1], codes, duplicateText);
        if (!refusal.isEmpty()) msgbox::showBox(refusal, QStringLiteral("Quorvel"), msgbox::Icon::None, msgbox::Buttons::Ok, -1, "ShowMessage");
        *focus = refusal == duplicateText ? 0 : -1;
        return refusal;
    });
}

QStringList InputSingleName(const QString& caption, const QString& label) {
    // Accepts any text. An empty entry still gives a one-element list, which AddClicked takes as
    // an answer.
    return runEntryDialog(caption, {label}, [](const QStringList&, int*) { return QString(); });
}

// Names are checked before codes, and both compare the trimmed input exactly. The focus result
// points at the name edit (0) or the code edit (1) that holds the duplicate.
QString CheckAccountInput(const QString& name, const QString& code, ClientDataSet& accounts, int* focus) {
    *focus = -1;
    if (name.isEmpty() || code.isEmpty()) return QStringLiteral("请填写完整的信息！");
    const int n = accounts.fieldIndex(QStringLiteral("GATHERINGPAYMENTACCOUNT")), c = accounts.fieldIndex(QStringLiteral("ACCOUNTCODE"));
    for (int r = 0; accounts.active() && n >= 0 && r < accounts.recordCount(); ++r)
        if (accounts.valueAt(r, n).toString() == name.trimmed()) {
            *focus = 0;
            return QStringLiteral("项目已经存在，请重新填写！");
        }
    for (int r = 0; accounts.active() && c >= 0 && r < accounts.recordCount(); ++r)
        if (accounts.valueAt(r, c).toString() == code.trimmed()) {
            *focus = 1;
            return QStringLiteral("编码已经存在，请重新填写！");
        }
    return {};
}

QStringList InputPaymentAccount(ClientDataSet& list) {
    // Every row of the list, stopped ones included.
    ClientDataSet all;
    if (list.active()) all.setData(list.data());
    // The checker sets the focus itself, so the dialog selects the duplicate field after the
    // message is shown.
    return runEntryDialog(QStringLiteral("收付款帐户维护"), {QStringLiteral("收付款帐户"), QStringLiteral("帐户编码")}, [&](const QStringList& t, int* focus) {
        const QString refusal = CheckAccountInput(t[0], t[1], all, focus);
        if (!refusal.isEmpty()) msgbox::ShowMessageBox(refusal, QStringLiteral("提示信息"), 0);
        return refusal;
    });
}

// ---------------------------------------------------------------------------------------------
// Openers

IFormInformation* OpenMasterList(const QString& key) {
    // Returns nullptr for an unknown key or when there is no client. The view right (bit 1) is
    // asked only for lists with a rights object above 0.
    const ListConfig* cfg = listConfig(key);
    if (!cfg || !AppClient) return nullptr;
    if (cfg->rightsObject > 0 && !hasRight(cfg->rightsObject, 1)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), QString::fromUtf8(cfg->refusalCaption), 1);
        return nullptr;
    }
    TMasterList* w = nullptr;
    // If a constructor or a load throws, the half-built window is deleted and the exception passed
    // on. w is still null if the constructor itself threw.
    try {
        if (key == QLatin1String("TFRM_BSC_Storge"))
            w = new TFRM_BSC_Storge;
        else if (key == QLatin1String("TFRM_BSC_PAYMENTACCOUNT"))
            w = new TFRM_BSC_PAYMENTACCOUNT;
        else if (key == QLatin1String("TFRM_BSC_USERSTM") || key == QLatin1String("TFRM_BSC_USERTRADEUNT")) {
            auto* links = new TUserLinkList(*cfg, key == QLatin1String("TFRM_BSC_USERSTM"));
            w = links;
            // The link windows load their lookup sets before LoadData, because LoadData builds the
            // name pick lists from them.
            links->LoadLookupLists();
        } else {
            w = new TMasterList(*cfg);
        }
        // Every window opens read-only. Writing starts only through 添加 or 修改.
        w->LoadData(true);
        return w;
    } catch (...) {
        delete w;
        throw;
    }
}

}  // namespace belq::masterdata
