/*
 * Drives three opening-balance lists from one settings table. openList looks up a key's settings,
 * checks the view right, builds a TOpeningList and calls Open. Open loads the accounts or trade
 * units into CdsTRADEUNIT (and, for partner lists, the categories); LoadData then fetches the
 * stored rows, and FillIn appends one row for each source record not yet present. The search and
 * category filters are kept as two strings and joined by applyFilter, which also refreshes the
 * total. rowState runs after every scroll and locks the actions of an audited row; auditing saves
 * first, then sends the server command for the current row and reloads.
 */
#include "OpeningLists.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "HResult.h"
#include "MsgBox.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>

#include <utility>

namespace belq::money {

namespace {

// Each entry fills OpeningListSettings in field order. The cash and bank entry has a null
// unauditCommand and a null totalLabel, which leaves out the 反审核 button, the category grid, the
// search row and the total. The receivable and payable entries differ in their key, amount and
// audit fields: TRADEUNITIDX, ACCOUNTBALANCE and AUDIT against PROVIDERIDX, ACCOUNTSUM and
// AUDITING.
constexpr OpeningListSettings kLists[] = {
    {"TFRM_BankMoneyInitia", "现金银行初始化", 229, "QBANKGetBankInI", "UBSCEUpdateBankInI", "DEIM_ACCOUNTINI", "UBANKBankIniAudit", nullptr, "ACCOUNTIDX",
     "SUMMONEY", "金额", "AUDIT", "ACCOUNTNAME", "帐户名称", "QBSCEGetPaymentAccount", nullptr},
    {"TFRM_SHLDRECEVEINI", "应收初始化", 226, "QBSCEGetShouRece", "UBSCEUpdateShouRece", "DEIM_SHOUDRECEVEINI", "UBANKUpdateShouReceAudit",
     "UBANKUpdateShouReceUnAudit", "TRADEUNITIDX", "ACCOUNTBALANCE", "应收余额", "AUDIT", "TradeUnitName", "单位名称", "QBSCEGetProvideInfo", "应收总金额 "},
    {"TFRM_SHLDPAYINI", "应付初始化", 227, "QBSCEGetShouPay", "UBSCEUpdateShouPay", "DEIM_OUGHTPAYINI", "UBANKUpdateShouPayAudit", "UBANKUpdateShouPayUnAudit",
     "PROVIDERIDX", "ACCOUNTSUM", "应付金额", "AUDITING", "TRADEUNITName", "单位名称", "QBSCEGetProvideInfo", "应付总金额 "},
};

// Turns the Latin-1 field and command names of kLists into QString; the Chinese captions and
// titles go through fromUtf8 instead.
QString F(const char* s) { return QString::fromLatin1(s); }

// Titles of the partner lists' hidden columns (receivable and payable field names side by side), so
// that a layout that shows one of them names it.
constexpr std::pair<const char*, const char*> kHiddenTitles[] = {
    {"IDX", "编号"},
    {"BOOKINDATE", "登记日期"},
    {"TRADEUNITIDX", "往来单位名称"},
    {"PROVIDERIDX", "供应商名称"},
    {"INVOICEBALANCE", "票面余额"},
    {"BILLSUM", "票面金额"},
    {"AUDIT", "审核"},
    {"AUDITING", "审核"},
    {"AUDITPSN", "审核人"},
    {"AUDITINGMAN", "审核人"},
    {"AUDITINGDATE", "审核时间"},
    {"BUILDATE", "建立时间"},
    {"BUILDPSN", "建立人"},
    {"UPDATEPSN", "更新人"},
    {"UPDATEDAY", "更新时间"},
    {"UPDATEDEGREE", "更新次数"},
};

// A text inside a filter expression: quotes doubled, LIKE's wildcards kept literal where possible.
QString filterText(const QString& t) {
    QString q = t;
    // Doubling each single quote keeps the text inside the quoted literal that Search builds: a'b
    // becomes a''b.
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return q;
}

}  // namespace

// A linear, case-sensitive match on the key. An unknown key answers nullptr, which openList turns
// into no window. The pointer points into the static table, so it stays valid for the whole run.
const OpeningListSettings* openingListSettings(const QString& key) {
    for (const OpeningListSettings& s : kLists)
        if (key == QLatin1String(s.key)) return &s;
    return nullptr;
}

TOpeningList::TOpeningList(const OpeningListSettings& s, QWidget* parent) : TFRM_DANYI(parent), s_(s) {
    // The object name drops the key's first character, so TFRM_SHLDPAYINI becomes FRM_SHLDPAYINI.
    setObjectName(F(s_.key).mid(1));
    setWindowTitle(QString::fromUtf8(s_.caption));
    FQueryCommand = F(s_.queryCommand);
    FUpdateCommand = F(s_.updateCommand);
    FTableName = F(s_.table);
    mm1->hide();
    // A list is a partner list exactly when it has a total label; Open, FillIn, setColumns and
    // FormKeyDown use the same test.
    const bool partners = s_.totalLabel != nullptr;
    auto* bottom = new QWidget(body);
    auto* row = new QHBoxLayout(bottom);
    if (partners) {
        // Category grid at the left, search panel and total above the buttons.
        classModel = new DataSetModel(&cdsClass, this);
        ehClass = new DBGrid(body);
        ehClass->setObjectName(QStringLiteral("ehClass"));
        ehClass->setModel(classModel);
        ehClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // grdMain is taken out of the body layout and put in a splitter after the category grid.
        // Stretch factor 1 on index 1 gives any extra width to the main grid.
        auto* split = new QSplitter(body);
        body->layout()->removeWidget(grdMain);
        split->addWidget(ehClass);
        split->addWidget(grdMain);
        split->setStretchFactor(1, 1);
        body->layout()->addWidget(split);
        // The IDX column is looked up at click time because cdsClass only gets its data in Open. A
        // missing field or an invalid index does nothing.
        connect(ehClass, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
            runGuarded([&] {
                const int f = cdsClass.fieldIndex(QStringLiteral("IDX"));
                if (f >= 0 && i.isValid()) FilterCategory(cdsClass.valueAt(i.row(), f).toInt64());
            });
        });
        GLNR = new QLineEdit(bottom);
        GLNR->setObjectName(QStringLiteral("GLNR"));
        RzComboBox1 = new QComboBox(bottom);
        RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
        RzComboBox1->setEditable(true);
        btnQuery = new QPushButton(QStringLiteral("查询"), bottom);
        btnQuery->setObjectName(QStringLiteral("btnQuery"));
        row->addWidget(GLNR);
        row->addWidget(RzComboBox1);
        row->addWidget(btnQuery);
        row->addWidget(new QLabel(QString::fromUtf8(s_.totalLabel), bottom));
        YsEdt = new QLineEdit(bottom);
        YsEdt->setObjectName(QStringLiteral("YsEdt"));
        YsEdt->setReadOnly(true);
        row->addWidget(YsEdt);
        connect(btnQuery, &QPushButton::clicked, this, [this] { runGuarded([this] { Search(); }); });
        // The tool bar: 修改, 取消, 刷新, 退出, 帮助, 导出, 审核, 反审核.
        acts.ActADD->setVisible(false);
        acts.ActDelete->setVisible(false);
        actSave->setVisible(false);
        // The audit actions join the tool bar. After them, a listener on every main data-set event
        // recomputes the total, so edits, filters and reloads keep YsEdt current.
        tlbr_main->addAction(acts.actAuditData);
        tlbr_main->addAction(acts.actUnAuditData);
        cltdsMain.addListener([this](const DataSetEvent&) { ShowTotal(); });
    } else {
        // Cash and bank has no tool bar, so its foot buttons are the only way to modify and audit.
        tlbr_main->hide();
    }
    row->addStretch(1);
    // The modify button is created for both kinds of list because rowState and UpdateActionStates
    // use it without a null check in rowState. In partner lists it stays hidden, and the tool
    // bar's 修改 serves instead.
    btnModify = new QPushButton(partners ? QStringLiteral("修改") : QStringLiteral("修改金额"), bottom);
    btnModify->setObjectName(QStringLiteral("btnActModify"));
    btnModify->setVisible(!partners);
    btnAuditData = new QPushButton(QStringLiteral("审核"), bottom);
    btnAuditData->setObjectName(QStringLiteral("btnAuditData"));
    row->addWidget(btnModify);
    row->addWidget(btnAuditData);
    // Only lists with an unaudit command get 反审核. Otherwise btnUnAuditData stays null, and
    // rowState checks for that.
    if (s_.unauditCommand) {
        btnUnAuditData = new QPushButton(QStringLiteral("反审核"), bottom);
        btnUnAuditData->setObjectName(QStringLiteral("btnUnAuditData"));
        row->addWidget(btnUnAuditData);
        connect(btnUnAuditData, &QPushButton::clicked, acts.actUnAuditData, &QAction::trigger);
    }
    body->layout()->addWidget(bottom);
    // The foot buttons only trigger the shared actions, so they take the same path as the tool
    // bar.
    connect(btnModify, &QPushButton::clicked, acts.ActModify, &QAction::trigger);
    connect(btnAuditData, &QPushButton::clicked, acts.actAuditData, &QAction::trigger);
    // afterScroll is a plain callback that captures this; the destructor clears it before anything
    // else is torn down.
    cltdsMain.afterScroll = [this](ClientDataSet&) { rowState(); };
    resize(640, 420);
}

TOpeningList::~TOpeningList() {
    // Clearing the callback first keeps a scroll during the teardown of cltdsMain from calling
    // rowState on a window that is being destroyed.
    cltdsMain.afterScroll = nullptr;
    delete ehClass;
    delete classModel;
}

// Returns false, and openList then frees the window, when the source query fails or gives no
// packet, or when LoadData leaves the main set closed. A failed category query only leaves the
// category grid empty.
bool TOpeningList::Open() {
    const bool partners = s_.totalLabel != nullptr;
    // Partner lists send the user index both as the integer argument and inside the data variant.
    // Cash and bank sends 0 and an empty variant.
    Variant data = partners ? Variant(int32_t(AppClient->UserIdx)) : Variant();
    bool ok = false;
    OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, partners ? AppClient->UserIdx : 0, data, F(s_.sourceCommand), ok));
    if (!ok || !data.packet()) return false;
    CdsTRADEUNIT.setData(data);
    if (partners) {
        Variant cls;
        bool okc = false;
        OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, AppClient->UserIdx, cls, QStringLiteral("QBSCEGetUnitSort"), okc));
        if (okc && cls.packet()) {
            cdsClass.setData(cls);
            ehClass->clearColumns();
            // The category grid shows the code and the name. IDX is added as a hidden column only
            // when the answer has that field.
            for (const auto& [field, title] : {std::pair{"SORTCODE", "编码"}, std::pair{"SORTNAME", "类别"}}) {
                DBGridColumn c;
                c.fieldName = F(field);
                c.title = QString::fromUtf8(title);
                ehClass->addColumn(c);
            }
            if (cdsClass.fieldIndex(QStringLiteral("IDX")) >= 0) {
                DBGridColumn c;
                c.fieldName = QStringLiteral("IDX");
                c.visible = false;
                ehClass->addColumn(c);
            }
        }
    }
    // The stored rows are loaded and the columns built before FillIn, because FillIn looks up
    // existing keys in cltdsMain.
    LoadData(true);
    if (!cltdsMain.active()) return false;
    FillIn();
    // RzComboBox1 exists only in partner lists. Index 1 makes 拼音码 the default search.
    if (RzComboBox1) {
        RzComboBox1->addItems({QStringLiteral("往来单位名称"), QStringLiteral("拼音码")});
        RzComboBox1->setCurrentIndex(1);
    }
    return true;
}

// Appends one row for each source record whose key is not already in the list. A record whose key
// is already present is skipped, so running FillIn again adds no duplicates.
void TOpeningList::FillIn() {
    const bool partners = s_.totalLabel != nullptr;
    // The set is made writable only for the appends and locked again afterwards, so the user still
    // needs 修改 to edit.
    cltdsMain.setReadOnly(false);
    const int fIdx = CdsTRADEUNIT.fieldIndex(QStringLiteral("IDX"));
    // The source keeps the name in UNITNAME for partners and in GATHERINGPAYMENTACCOUNT for
    // accounts. If either field is missing, the index is -1 and the name is skipped.
    const int fName = CdsTRADEUNIT.fieldIndex(partners ? QStringLiteral("UNITNAME") : QStringLiteral("GATHERINGPAYMENTACCOUNT"));
    const int fSort = CdsTRADEUNIT.fieldIndex(QStringLiteral("SORTIDX"));
    const int fSpell = CdsTRADEUNIT.fieldIndex(QStringLiteral("SPELLCODE"));
    for (int r = 0; r < CdsTRADEUNIT.recordCount(); ++r) {
        const Variant idx = CdsTRADEUNIT.valueAt(r, fIdx);
        if (cltdsMain.locate(F(s_.keyField), idx)) continue;
        cltdsMain.append();
        cltdsMain.fieldByName(F(s_.keyField)).setValue(idx);
        // Cash and bank rows get only their key and name here; their empty amounts become 0 in
        // zeroFill at audit time.
        if (fName >= 0 && cltdsMain.fieldIndex(F(s_.nameField)) >= 0) cltdsMain.fieldByName(F(s_.nameField)).setValue(CdsTRADEUNIT.valueAt(r, fName));
        if (partners) {
            if (fSort >= 0) cltdsMain.fieldByName(QStringLiteral("SORTIDX")).setValue(CdsTRADEUNIT.valueAt(r, fSort));
            if (fSpell >= 0) cltdsMain.fieldByName(QStringLiteral("PINYING")).setValue(CdsTRADEUNIT.valueAt(r, fSpell));
            cltdsMain.fieldByName(QStringLiteral("BOOKINDATE")).setValue(Variant(QDateTime::currentDateTime()));
            cltdsMain.fieldByName(F(s_.amountField)).setValue(Variant(0.0));
        }
        cltdsMain.post();
    }
    // The rows added here go with the next save; closing the window untouched asks nothing.
    TakeChangesAsUntouched();
    cltdsMain.setReadOnly(true);
    // Moving to the first row and then running rowState sets the actions to match that row's audit
    // state.
    cltdsMain.first();
    UpdateActionStates();
    rowState();
}

// Shows the name (read-only) and the amount (editable), plus the pinyin column for partner lists,
// each 160 pixels wide. Every other field is added hidden and read-only. Comparing upper-cased
// names keeps a shown field from being added a second time.
void TOpeningList::setColumns() {
    grdMain->clearColumns();
    QStringList shown;
    auto add = [&](const char* field, const QString& title, bool readOnly) {
        DBGridColumn c;
        c.fieldName = F(field);
        c.title = title;
        c.readOnly = readOnly;
        c.width = 160;
        grdMain->addColumn(c);
        shown << c.fieldName.toUpper();
    };
    add(s_.nameField, QString::fromUtf8(s_.nameTitle), true);
    add(s_.amountField, QString::fromUtf8(s_.amountTitle), false);
    if (s_.totalLabel) add("PINYING", QStringLiteral("拼音"), true);
    // In partner lists, a hidden field named in kHiddenTitles gets that title, compared without
    // regard to case, so a layout that shows it later has a caption.
    for (const FieldDef& f : cltdsMain.fields()) {
        if (shown.contains(f.name.toUpper())) continue;
        DBGridColumn c;
        c.fieldName = f.name;
        if (s_.totalLabel)
            for (const auto& [field, title] : kHiddenTitles)
                if (f.name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0) c.title = QString::fromUtf8(title);
        c.visible = false;
        c.readOnly = true;
        grdMain->addColumn(c);
    }
}

// After the base load, the columns are rebuilt for the new field set and the current filters are
// applied again, so a reload after a save or an audit keeps what the user searched for.
void TOpeningList::LoadData(bool readOnly) {
    TFRM_DANYI::LoadData(readOnly);
    setColumns();
    applyFilter();
    UpdateActionStates();
    ShowTotal();
}

// Answers false for a closed or empty set, or when the audit field is missing or null, so a
// freshly appended row counts as not audited.
bool TOpeningList::currentAudited() {
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return false;
    const Field f = cltdsMain.findField(F(s_.auditField));
    return f.isValid() && !f.isNull() && f.asBoolean();
}

// The actions follow the current row: an audited row is locked, only 反审核 stays.
void TOpeningList::rowState() {
    const bool audited = currentAudited();
    // The unaudit action mirrors these, so exactly one of 审核 and 反审核 is enabled for any row.
    for (QAction* a : {acts.ActModify, acts.ActADD, acts.ActDelete, actSave, acts.actSaveData, acts.actAuditData}) a->setEnabled(!audited);
    acts.actUnAuditData->setEnabled(audited);
    btnModify->setEnabled(!audited);
    btnAuditData->setEnabled(!audited);
    if (btnUnAuditData) btnUnAuditData->setEnabled(audited);
    // The state an audit or its undoing wrote in the second pane is the current row's, not another's.
    if (!statusPanel2->text().isEmpty()) statusPanel2->setText(audited ? QStringLiteral("已审核") : QStringLiteral("未审核"));
}

// btnModify copies the state the base class gave ActModify. The null check allows calls before the
// constructor has created the button.
void TOpeningList::UpdateActionStates() {
    TFRM_DANYI::UpdateActionStates();
    if (btnModify) btnModify->setEnabled(acts.ActModify->isEnabled());
}

bool TOpeningList::refusedAsAudited() {
    if (!currentAudited()) return false;
    msgbox::ShowMessage(QStringLiteral("数据已审核!"));
    return true;
}

// The && short-circuits, so on an audited row the message is shown and the base action never runs.
bool TOpeningList::ModifyRecord() { return !refusedAsAudited() && TFRM_DANYI::ModifyRecord(); }

bool TOpeningList::AddRecord() { return !refusedAsAudited() && TFRM_DANYI::AddRecord(); }

bool TOpeningList::DeleteRecord() { return !refusedAsAudited() && TFRM_DANYI::DeleteRecord(); }

// Every row whose amount is empty gets 0.
void TOpeningList::zeroFill() {
    // Pending edits are posted first so that the null test sees what the user typed.
    PostPending();
    const int f = cltdsMain.fieldIndex(F(s_.amountField));
    if (f < 0) return;
    for (int r = 0; r < cltdsMain.recordCount(); ++r) {
        if (!cltdsMain.valueAt(r, f).isNull()) continue;
        // setRecNo counts from 1 while valueAt counts rows from 0, hence r + 1: row 0 is record 1.
        cltdsMain.setRecNo(r + 1);
        // After FillIn or LoadData(true) the set is read-only, so it is opened for each edit and
        // left writable for the following SaveData.
        cltdsMain.setReadOnly(false);
        cltdsMain.edit();
        cltdsMain.fieldByName(F(s_.amountField)).setValue(Variant(0.0));
        cltdsMain.post();
    }
}

// Sends the row's IDX as the record, with the account index as both value and parameter. On
// success it shows done, writes status into the second pane when status is given, reloads
// read-only and returns to the same key, or to the first row if that key is gone.
bool TOpeningList::sendAudit(const char* command, const QString& done, const QString& status) {
    const DataSetState st = cltdsMain.state();
    if ((st == DataSetState::Edit || st == DataSetState::Insert) &&
        TAppClient::ShowMsgBox(QStringLiteral("数据没有保存,保存数据？"), windowTitle(), 4) == msgbox::Yes)
        return false;
    const Field idx = cltdsMain.findField(QStringLiteral("IDX"));
    // A row with no IDX field, or a null IDX, sends nothing.
    if (!idx.isValid() || idx.isNull()) return false;
    Variant value(int32_t(AppClient->AccountIdx));
    Variant param(int32_t(AppClient->AccountIdx));
    bool ok = false;
    OleCheck(AppClientIntf->UDeltaData(idx.asInteger(), AppClient->UserName, value, ok, param, F(command)));
    if (!ok) return false;
    TAppClient::ShowMsgBox(done, QStringLiteral("提示信息"), 0);
    if (!status.isEmpty()) statusPanel2->setText(status);
    // The key is read before the reload because LoadData replaces the rows and the cursor.
    const Variant key = cltdsMain.fieldByName(F(s_.keyField)).asVariant();
    LoadData(true);
    if (!cltdsMain.locate(F(s_.keyField), key)) cltdsMain.first();
    rowState();
    return true;
}

// 审核: the amounts are saved first (empty ones as 0), then the list is audited as one: the server
// audits every row of it that is not audited yet, named by the row the user stands on (found again by
// its account or partner after the save's reload).
bool TOpeningList::AuditRecord() {
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return false;
    if (currentAudited()) return false;
    PostPending();
    const Variant key = cltdsMain.fieldByName(F(s_.keyField)).asVariant();
    // The category filter is cleared before zeroFill and the save, so those steps also see rows
    // the category had hidden; the search filter is kept.
    categoryFilter_.clear();
    applyFilter();
    zeroFill();
    if (!SaveData()) return false;
    // If the saved row cannot be found again by its key, no audit is sent.
    if (!cltdsMain.locate(F(s_.keyField), key)) return false;
    // Cash and bank passes an empty status, so its second pane is left as it was.
    return sendAudit(s_.auditCommand, QStringLiteral("审核成功！"), s_.totalLabel ? QStringLiteral("已审核") : QString());
}

bool TOpeningList::UnauditRecord() {
    // Lists without an unaudit command, and rows that are not audited, are refused at once.
    if (!s_.unauditCommand || !cltdsMain.active() || cltdsMain.isEmpty() || !currentAudited()) return false;
    return sendAudit(s_.unauditCommand, QStringLiteral("反审核成功！"), QStringLiteral("未审核"));
}

// With only a search, the filter is (TradeUnitName LIKE '%ab%'); adding category 7 gives
// (TradeUnitName LIKE '%ab%') AND SORTIDX = 7. Filtering is switched off before the new text is
// set and stays off when both filters are empty.
void TOpeningList::applyFilter() {
    if (!cltdsMain.active()) return;
    QStringList parts;
    if (!searchFilter_.isEmpty()) parts << QStringLiteral("(") + searchFilter_ + QStringLiteral(")");
    if (!categoryFilter_.isEmpty()) parts << categoryFilter_;
    cltdsMain.setFiltered(false);
    cltdsMain.setFilter(parts.join(QStringLiteral(" AND ")));
    cltdsMain.setFiltered(!parts.isEmpty());
    ShowTotal();
}

// Each search clears both filters, so it drops any category chosen before it, and an empty text
// shows every row.
void TOpeningList::Search() {
    const QString text = GLNR ? GLNR->text() : QString();
    searchFilter_.clear();
    categoryFilter_.clear();
    if (!text.isEmpty() && RzComboBox1) {
        // The combo is editable, so text matching neither 往来单位名称 nor 拼音码 sets no search at all.
        const QString like = QStringLiteral(" LIKE '%") + filterText(text) + QStringLiteral("%'");
        if (RzComboBox1->currentText() == QStringLiteral("往来单位名称"))
            searchFilter_ = F(s_.nameField) + like;
        else if (RzComboBox1->currentText() == QStringLiteral("拼音码"))
            searchFilter_ = QStringLiteral("PINYING") + like;
    }
    applyFilter();
    // ModifyRecord then tries to put the list into edit; on an audited row it is refused with the
    // message.
    ModifyRecord();
}

void TOpeningList::FilterCategory(int64_t sortIdx) {
    // A new category replaces the previous one but leaves the search as it is.
    categoryFilter_ = QStringLiteral("SORTIDX = %1").arg(sortIdx);
    applyFilter();
    ModifyRecord();
}

// YsEdt exists only in partner lists. The sum of the amount field is formatted by FigureText, and
// a closed set shows an empty text.
void TOpeningList::ShowTotal() {
    if (!YsEdt) return;
    YsEdt->setText(cltdsMain.active() ? FigureText(F(s_.amountField), cltdsMain.sum(F(s_.amountField))) : QString());
}

void TOpeningList::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    // In partner lists Escape closes the window and is consumed by setting key to 0; cash and bank
    // leaves Escape to the base.
    if (key == Qt::Key_Escape && s_.totalLabel) {
        key = 0;
        CloseWindow();
        return;
    }
    TFRM_DANYI::FormKeyDown(key, shift);
}

namespace {
// Gives nullptr with no window for an unknown key, when there is no client, or when the view right
// is missing (the last with a message). An exception from Open and a false result both free the
// window.
IFormInformation* openList(const char* key) {
    const OpeningListSettings* s = openingListSettings(QString::fromLatin1(key));
    if (!s || !AppClient) return nullptr;
    if (!AppClient->HasRight(AppClient->UserIdx, s->rightsObject, 1)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), QString::fromUtf8(s->caption), 1);
        return nullptr;
    }
    auto* w = new TOpeningList(*s);
    try {
        if (w->Open()) return w;
    } catch (...) {
    }
    delete w;
    return nullptr;
}
}  // namespace

// The three entry points differ only in their key into kLists.
IFormInformation* ShowBankMoneyInitia() { return openList("TFRM_BankMoneyInitia"); }
IFormInformation* ShowShldReceveIni() { return openList("TFRM_SHLDRECEVEINI"); }
IFormInformation* ShowShldPayIni() { return openList("TFRM_SHLDPAYINI"); }

}  // namespace belq::money
