/*
 * Builds the ledger report windows for receivables and payables: a balances list per partner, a
 * per-partner ledger, a reconciliation detail, and the summaries with their details. Each window's
 * columns, sums, print fields and bill types come from a ReportSpec that LedgerSpec finds by class
 * name. The window classes add their own controls to the frame's rows. Each query goes through
 * runWithFlag, which loads the first packet into cdsMain, keeps the second in Packet2, then runs
 * AfterLoad and Refilter. From the balances list, OpenCurrent asks for a side and opens that
 * ledger with its partner as Key, and the ledger's reconciliation button opens the detail for the
 * same Key and side.
 */
#include "Ledgers.h"

#include "AppClient.h"
#include "BillCatalogue.h"
#include "DBGrid.h"
#include "Dispatcher.h"
#include "FocusMover.h"
#include "GridExport.h"
#include "HResult.h"
#include "Openers.h"
#include "partners/Partners.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace belq::reports {

namespace {

// Used both as the balances spec's id and as the right that ShowReceveStan checks before opening
// it.
constexpr int roReceveStan = 175;

// The bill types of the catalogue that `pick` takes.
template <class Pick>
std::vector<int> billTypesWhere(Pick pick) {
    // Kinds keep the catalogue's order; the list is empty when no kind matches.
    std::vector<int> out;
    for (const bills::BillKind& k : bills::kBillKinds)
        if (pick(k)) out.push_back(k.type);
    return out;
}

// A query with the success flag as the window sends it in (the frame's own query always sends false):
// the rows replace the old ones, the second packet is kept, the sums follow.
bool runWithFlag(TReportForm& f, int second, const QDateTime& begin, const QDateTime& end, Variant first, Variant packet2, bool flag) {
    // Command is taken from the spec on every call, so a command changed on the form does not
    // outlive one query.
    f.Command = f.spec().command;
    // The flag goes in as the caller's value and comes back as the server's success, so a failed
    // call and a call with no packet both end here with the grid untouched.
    OleCheck(AppClientIntf->QTwoDataByIntAndDate(AppClient->AccountIdx, second, begin, end, first, packet2, f.Command, flag));
    if (!flag || !first.packet()) return false;
    {
        // Repainting stops while the packet loads, and the earlier state is put back rather than
        // forced on, so a caller that already turned updates off keeps them off.
        const bool was = f.dgMain->updatesEnabled();
        f.dgMain->setUpdatesEnabled(false);
        f.cdsMain.loadPacket(first.packetPtr());
        f.dgMain->setUpdatesEnabled(was);
    }
    // Kept for the caller: the ledger shows it as its opening text.
    f.Packet2 = packet2;
    // AfterLoad runs before Refilter so that values it derives, such as the detail's running
    // balance, exist before rows are filtered.
    f.AfterLoad();
    f.Refilter();
    return true;
}

// Replaces what a frame button does.
void rebind(QPushButton* b, QObject* owner, std::function<void()> f) {
    // Every slot on clicked is dropped, the frame's own included, so only the new action runs.
    QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
    // The owner is the context object, so the connection ends when the owner is destroyed.
    QObject::connect(b, &QPushButton::clicked, owner, std::move(f));
}

// Gives an empty string for a missing field or a null value; a row with either fails any non-empty
// text filter built on this helper.
QString text(const ClientDataSet& ds, int row, const QString& field) {
    const int i = ds.fieldIndex(field);
    if (i < 0) return QString();
    const Variant v = ds.valueOfRow(row, i);
    return v.isNull() ? QString() : v.toString();
}

// ---------------------------------------------------------------- the table of windows

using C = ReportColumn;
using P = PrintField;

// The names of a ledger window of the payables or of the receivables: its class, caption and command.
struct SideNames {
    const char* className;
    const char* caption;
    const char* command;
};

// The window of the payables (`pay`) or of the receivables, under the names its side goes by.
ReportSpec sideReport(bool pay, const SideNames& payable, const SideNames& receivable) {
    // Only the chosen side's names are used; the other set is ignored.
    const SideNames& n = pay ? payable : receivable;
    // Class name and command are plain ASCII; the caption holds Chinese and so is read as UTF-8.
    return NamedReport(QString::fromLatin1(n.className), QString::fromUtf8(n.caption), QString::fromLatin1(n.command));
}

// The balances window: one row per partner with what is owed each way.
ReportSpec receveStanSpec() {
    ReportSpec r = NamedReport(QStringLiteral("TFRM_RECEVESTAN"), QStringLiteral("应收应付查询"), QStringLiteral("QQURYGetShouldReceAndPayx"), roReceveStan);
    // The second integer of the query is the user's index, which RunQuery also passes explicitly.
    r.secondInt = ReportSpec::UserIdx;
    r.columns = {{QStringLiteral("SNO"), QStringLiteral("序号"), 50},
                 {QStringLiteral("UNITNAME"), QStringLiteral("往来单位"), 220},
                 {QStringLiteral("UNITCODE"), QStringLiteral("单位编码"), 100},
                 {QStringLiteral("SHOUDRECEVE"), QStringLiteral("应收"), 110},
                 {QStringLiteral("SHOUDPAY"), QStringLiteral("应付"), 110},
                 C{QStringLiteral("TRADEUNITIDX"), QStringLiteral("往来单位ID"), 60, false},
                 C{QStringLiteral("SHOUDRECEVEBLN"), QStringLiteral("累计应收金额"), 90, false},
                 C{QStringLiteral("HAVERECEVEBLN"), QStringLiteral("已收金额"), 90, false},
                 C{QStringLiteral("LEFTSHOUDRECEVE"), QStringLiteral("剩余应收金额"), 90, false},
                 C{QStringLiteral("ADDUPARREARAGESUM"), QStringLiteral("累计应付金额"), 90, false},
                 C{QStringLiteral("ADDUPGIVEBACKSUM"), QStringLiteral("已付金额"), 90, false},
                 C{QStringLiteral("LEFTOUGHTPAY"), QStringLiteral("剩余应付金额"), 90, false}};
    // The fields the rows can be sorted by.
    r.sortFields = {QStringLiteral("SHOUDRECEVE"), QStringLiteral("SHOUDPAY"), QStringLiteral("UNITCODE")};
    r.sheetName = QStringLiteral("应收应付信息");
    r.exportFilter = XlsOrXlsxFilter();
    r.print = {{QStringLiteral("单位编号"), QStringLiteral("UNITCODE"), P::Text, 50},
               {QStringLiteral("单位名称"), QStringLiteral("UNITNAME"), P::Text, 200},
               {QStringLiteral("应收"), QStringLiteral("SHOUDRECEVE"), P::Float},
               {QStringLiteral("应付"), QStringLiteral("SHOUDPAY"), P::Float}};
    // Sum fields and their labels pair by position: SHOUDRECEVE with the first label, SHOUDPAY
    // with the second.
    r.sumFields = {QStringLiteral("SHOUDRECEVE"), QStringLiteral("SHOUDPAY")};
    r.sumLabels = {QStringLiteral("应收合计 "), QStringLiteral("应付合计 ")};
    return r;
}

// A partner's ledger of one side; RECEVEMONEY's caption and the sheet name follow that side.
ReportSpec ledgerSpec(bool pay) {
    ReportSpec r = sideReport(pay, {"TFRM_ShouldPayDetail", "应付明细账本", "QQURYGetShouldPaySub"},
                              {"TFRM_ShouldReceveDetail", "应收明细账本", "QQURYGetShouldReceveSub"});
    r.kind = ReportSpec::Detail;
    r.columns = {{QStringLiteral("HAPPENDATE"), QStringLiteral("日期"), 90},
                 {QStringLiteral("BILLTYPE"), QStringLiteral("单据类型"), 90},
                 {QStringLiteral("BILLNUMBER"), QStringLiteral("单号"), 130},
                 {QStringLiteral("ADDMONEY"), QStringLiteral("增加金额"), 90},
                 {QStringLiteral("DECREEMONEY"), QStringLiteral("减少金额"), 90},
                 {QStringLiteral("RECEVEMONEY"), pay ? QStringLiteral("应付金额") : QStringLiteral("应收金额"), 100},
                 {QStringLiteral("remark"), QStringLiteral("摘要"), 200},
                 C{QStringLiteral("TRADEUNITIDX"), QString(), 60, false},
                 C{QStringLiteral("HAPPENMONEY"), QStringLiteral("金额"), 60, false},
                 C{QStringLiteral("MAINTABLEIDX"), QString(), 60, false},
                 C{QStringLiteral("BILLTYPEIDX"), QString(), 60, false},
                 C{QStringLiteral("ishongchong"), QString(), 60, false}};
    // No printing; export is the only output, and its sums are cleared below.
    r.canPrint = false;
    r.sheetName = pay ? QStringLiteral("应付明细帐本") : QStringLiteral("应收明细帐本");
    r.exportFilter = XlsOrXlsxFilter();
    r.sumFields = {};
    r.sumLabels = {};
    // Takes every catalogue kind that posts to either ledger, not only the window's side.
    r.billTypes = billTypesWhere([](const bills::BillKind& k) { return k.ledger != bills::Ledger::None; });  // on the ledger
    return r;
}

// One spec serves both sides; the side reaches the server only through TFRM_dzmxBill's LedgerKind.
ReportSpec dzmxSpec() {
    ReportSpec r = NamedReport(QStringLiteral("TFRM_dzmxBill"), QStringLiteral("对账明细单据"), QStringLiteral("QQURYGetShouldReceveSubGood"));
    r.kind = ReportSpec::Detail;
    r.beginLabel = QStringLiteral("开始日期  ");
    r.endLabel = QStringLiteral("结束日期  ");
    r.columns = {{QStringLiteral("HAPPENDATE"), QStringLiteral("日期"), 90},
                 {QStringLiteral("BILLNUMBER"), QStringLiteral("单据编号"), 130},
                 {QStringLiteral("BILLTYPE"), QStringLiteral("单据类型"), 80},
                 {QStringLiteral("GOODNAME"), QStringLiteral("货品名称"), 140},
                 {QStringLiteral("GOODCODE"), QStringLiteral("货品编码"), 90},
                 {QStringLiteral("GOODSPEC"), QStringLiteral("货品规格"), 80},
                 {QStringLiteral("NUM"), QStringLiteral("数量"), 70},
                 {QStringLiteral("UPRICE"), QStringLiteral("单价"), 70},
                 {QStringLiteral("HAPPENMONEY"), QStringLiteral("金额"), 80},
                 {QStringLiteral("ADDMONEY"), QStringLiteral("增加金额"), 80},
                 {QStringLiteral("DECREEMONEY"), QStringLiteral("减少金额"), 80},
                 {QStringLiteral("RECEVEMONEY"), QStringLiteral("应收金额"), 90},
                 {QStringLiteral("ZIDINGYI1"), QStringLiteral("自定义1"), 70},
                 {QStringLiteral("ZIDINGYI2"), QStringLiteral("自定义2"), 70},
                 {QStringLiteral("ZIDINGYI3"), QStringLiteral("自定义3"), 70},
                 C{QStringLiteral("TRADEUNITIDX"), QString(), 60, false},
                 C{QStringLiteral("MAINTABLEIDX"), QString(), 60, false},
                 C{QStringLiteral("BILLTYPEIDX"), QString(), 60, false},
                 C{QStringLiteral("ishongchong"), QString(), 60, false}};
    r.sheetName = QStringLiteral("对账明细");
    r.print = {{QStringLiteral("日期"), QStringLiteral("HAPPENDATE"), P::Date},
               {QStringLiteral("单号"), QStringLiteral("BILLNUMBER"), P::Text, 50},
               {QStringLiteral("单据类型"), QStringLiteral("BILLTYPE"), P::Text, 50},
               {QStringLiteral("货品名称"), QStringLiteral("GOODNAME"), P::Text, 50},
               {QStringLiteral("货品编码"), QStringLiteral("GOODCODE"), P::Text, 50},
               {QStringLiteral("货品规格"), QStringLiteral("GOODSPEC"), P::Text, 50},
               {QStringLiteral("数量"), QStringLiteral("NUM"), P::Float},
               {QStringLiteral("单价"), QStringLiteral("UPRICE"), P::Float},
               {QStringLiteral("金额"), QStringLiteral("HAPPENMONEY"), P::Float},
               {QStringLiteral("增加金额"), QStringLiteral("ADDMONEY"), P::Float},
               {QStringLiteral("减少金额"), QStringLiteral("DECREEMONEY"), P::Float},
               {QStringLiteral("应收金额"), QStringLiteral("RECEVEMONEY"), P::Float}};
    r.printGroup = 211;
    r.sumFields = {};
    r.sumLabels = {};
    return r;
}

// Payables open on today, receivables on the last week. The key column differs by side, and
// PickCondition filters on it.
ReportSpec summarySpec(bool pay) {
    ReportSpec r = sideReport(pay, {"TFRM_SHOUDPAYMTB", "应付汇总", "QQURYGetShoudPayMtb"}, {"TFRM_SHOUDRECEVEMTB", "应收汇总", "QQURYGetShoudReceveMtb"});
    r.dates = pay ? ReportSpec::Today : ReportSpec::LastWeek;
    const QString key = pay ? QStringLiteral("PROVIDERIDX") : QStringLiteral("TRADEUNITIDX");
    r.columns = {
        {QStringLiteral("UNITNAME"), QStringLiteral("单位名称"), 240}, {QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 120}, C{key, QString(), 60, false}};
    r.conditions = true;
    r.sheetName = r.caption;
    r.exportFilter = XlsOrXlsxFilter();
    r.sumFields = {};
    r.sumLabels = {};
    // Names the detail window of the same side, built by summaryDetailSpec.
    r.detailClass = pay ? QStringLiteral("TFRM_SHOUDPAYSUB") : QStringLiteral("TFRM_SHOUDRECEVESUB");
    r.keyField = key;
    r.nameField = QStringLiteral("UNITNAME");
    return r;
}

// Field names differ by side: payables use OCCURACCOUNT and OCCURDATE, receivables HAPPENMONEY and
// HAPPENDATE.
ReportSpec summaryDetailSpec(bool pay) {
    ReportSpec r = sideReport(pay, {"TFRM_SHOUDPAYSUB", "应付明细", "QQURYGetShoudPaySub"}, {"TFRM_SHOUDRECEVESUB", "应收明细", "QQURYGetShoudReceveSub"});
    r.kind = ReportSpec::Detail;
    const QString key = pay ? QStringLiteral("PROVIDERIDX") : QStringLiteral("TRADEUNITIDX");
    const QString money = pay ? QStringLiteral("OCCURACCOUNT") : QStringLiteral("HAPPENMONEY");
    r.columns = {{QStringLiteral("UNITNAME"), QStringLiteral("单位名称"), 200},
                 {money, QStringLiteral("金额"), 100},
                 {pay ? QStringLiteral("OCCURDATE") : QStringLiteral("HAPPENDATE"), QStringLiteral("日期"), 90},
                 {QStringLiteral("BILLOFDOCUTYPE"), QStringLiteral("单据类型"), 90},
                 {QStringLiteral("BILLNUMBER"), QStringLiteral("单号"), 130},
                 C{key, QString(), 60, false},
                 C{QStringLiteral("BILLTYPEIDX"), QString(), 60, false},
                 C{QStringLiteral("MAINTABLEIDX"), QString(), 60, false},
                 C{QStringLiteral("ishongchong"), QString(), 60, false}};
    r.conditions = true;
    r.conditionColumns.partner = QStringLiteral("UNITNAME");
    r.conditionColumns.billNumber = QStringLiteral("BILLNUMBER");
    r.sheetName = r.caption;
    r.exportFilter = XlsOrXlsxFilter();
    // The money column is the only sum.
    r.sumFields = {money};
    const bills::Ledger side = pay ? bills::Ledger::Payable : bills::Ledger::Receivable;
    // Only kinds whose raises equals this side, unlike the ledger, which takes any kind that posts
    // to either ledger.
    r.billTypes = billTypesWhere([side](const bills::BillKind& k) { return k.raises == side; });  // what raised the side
    return r;
}

}  // namespace

// The table is built once, on the first call, and lives for the whole program, so the returned
// reference stays valid.
const ReportSpec& LedgerSpec(const QString& className) {
    static const std::vector<ReportSpec> all{receveStanSpec(),   ledgerSpec(false), ledgerSpec(true),         dzmxSpec(),
                                             summarySpec(false), summarySpec(true), summaryDetailSpec(false), summaryDetailSpec(true)};
    // Linear search by class name; the first match wins.
    for (const ReportSpec& s : all)
        if (s.className == className) return s;
    // An unknown class name falls back to the first entry, the balances spec.
    return all.front();
}

// Loads every partner of the account; when the call fails or returns no packet, cds is left as it
// was.
void LoadTradeUnits(ClientDataSet& cds) {
    Variant data;
    bool ok = false;
    OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QBSCEGetTradeunit"), ok));
    if (ok && data.packet()) cds.loadPacket(data.packetPtr());
}

namespace {

// The summaries' and details' "Excel" button; their "打印" is there but does nothing.
void summaryButtons(TReportForm& f) {
    // Only the button's text changes; its action stays as the frame set it.
    f.BtnExcel->setText(QStringLiteral("Excel"));
    f.BtnPrint->setEnabled(false);
}

}  // namespace

// ---------------------------------------------------------------- choice of the ledger

TSelectShouFuForm::TSelectShouFuForm(int kind, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSelectShouFuForm"));
    setWindowTitle(QStringLiteral("应收应付查询选择"));
    // SelectShouFu turns this off again so it can read Choice after exec.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    rbReceive = new QRadioButton(QStringLiteral("查看 应收 明细"), this);
    rbPay = new QRadioButton(QStringLiteral("查看 应付 明细"), this);
    (kind == 2 ? rbPay : rbReceive)->setChecked(true);
    v->addWidget(rbReceive);
    v->addWidget(rbPay);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    v->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Choice is 2 for payables and 1 for receivables.
        Choice = rbPay->isChecked() ? 2 : 1;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        Choice = 0;
        reject();
    });
}

int SelectShouFu(int kind) {
    auto* d = new TSelectShouFuForm(kind);
    // The dialog must outlive exec so that result and Choice can still be read before the explicit
    // delete.
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->exec();
    // Any ending other than Accepted, including closing the window, gives 0.
    const int choice = d->result() == QDialog::Accepted ? d->Choice : 0;
    delete d;
    return choice;
}

// ---------------------------------------------------------------- balances

TFRM_RECEVESTAN::TFRM_RECEVESTAN(const ReportSpec& s) : TReportForm(s) {
    // No range: the pickers stay hidden (today, for the print header).
    for (int i = 0; i < topRow->count(); ++i)
        if (QWidget* w = topRow->itemAt(i)->widget(); w && w != btnQuery) w->hide();
    // The window's own search widgets go to the front of the top row; they are inserted after the
    // loop hides the frame's widgets, so they stay visible.
    auto* title = new QLabel(QStringLiteral(" 查询条件"), body);
    edtSearch = new QLineEdit(body);
    cbKind = new QComboBox(body);
    // The search kind's index plus one is what RunQuery sends: pinyin 1, code 2, name 3.
    cbKind->addItems({QStringLiteral("拼音"), QStringLiteral("编码"), QStringLiteral("名称")});
    cbKind->setCurrentIndex(0);
    btnPick = new QPushButton(QStringLiteral(">>"), body);
    topRow->insertWidget(0, title);
    topRow->insertWidget(1, edtSearch, 1);
    topRow->insertWidget(2, cbKind);
    topRow->insertWidget(3, btnPick);
    // Both ends are today at midnight; they feed only the print header, since the query sends
    // fixed dates.
    SetDates(QDateTime(QDate::currentDate(), QTime(0, 0)), QDateTime(QDate::currentDate(), QTime(0, 0)));
    connect(btnPick, &QPushButton::clicked, this, [this] { PickTradeUnit(); });
    FocusMover::keepKeys(edtSearch);  // Enter queries
    // After the query, focus moves to the grid so the rows can be browsed at once.
    connect(edtSearch, &QLineEdit::returnPressed, this, [this] {
        RunQuery();
        dgMain->setFocus();
    });
    stbr_main->showMessage(QStringLiteral(" 双击记录查看 应收/应付 明细"));
}

bool TFRM_RECEVESTAN::RunQuery() {
    // The first packet carries the search kind, the second the text; the server ignores the user and
    // SYS flag the client sends and takes both from the session.
    const QDateTime none(QDate(1899, 12, 30), QTime(0, 0));
    // The same fixed date goes as both ends because the balances have no range. SysUser is sent as
    // the flag, so a failed query leaves the rows as they were.
    return runWithFlag(*this, AppClient->UserIdx, none, none, Variant(int32_t(cbKind->currentIndex() + 1)), Variant(edtSearch->text()), AppClient->SysUser);
}

// The picked name replaces the search text, and an empty pick clears it.
void TFRM_RECEVESTAN::PickTradeUnit() {
    QString name;
    SelectTradeUnitName(cdsTradeUnit.active() ? cdsTradeUnit.data() : Variant(), name);
    edtSearch->setText(name);
    // Switches to searching by name only when the name is found in the loaded partner list; locate
    // also moves that list's cursor.
    if (!name.isEmpty() && cdsTradeUnit.active() && cdsTradeUnit.locate(QStringLiteral("UNITNAME"), Variant(name))) cbKind->setCurrentIndex(2);
}

void TFRM_RECEVESTAN::OpenCurrent() {
    const int idx = cdsMain.value(QStringLiteral("TRADEUNITIDX")).toInt();
    const QString name = cdsMain.value(QStringLiteral("UNITNAME")).toString();
    // A row with zero receivable preselects payables. For example, 应收 0 and 应付 500 gives kind 2;
    // any non-zero receivable gives kind 1.
    const int choice = SelectShouFu(cdsMain.value(QStringLiteral("SHOUDRECEVE")).toDouble() == 0 ? 2 : 1);
    // Cancelling the dialog opens nothing.
    if (choice == 0) return;
    if (TReportForm* w = choice == 1 ? ShowShouldReceveDetail(idx, name) : ShowShouldPayDetail(idx, name)) ShowModalAndFree(w);
}

TReportForm* ShowReceveStan() {
    // The view refusal names the window "应收应付查询单"; export and print refusals its caption.
    if (AppClient && !AppClient->HasRight(AppClient->UserIdx, roReceveStan, 1)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), QStringLiteral("应收应付查询单"), 1);
        return nullptr;
    }
    return ShowReport(QStringLiteral("TFRM_RECEVESTAN"));
}

// ---------------------------------------------------------------- ledgers

TShouldLedgerForm::TShouldLedgerForm(const ReportSpec& s, int kind) : TReportForm(s), LedgerKind(kind) {
    // The partner's caption and name go just before the query button, which shifts right as each
    // is inserted.
    const int at = topRow->indexOf(btnQuery);
    topRow->insertWidget(at, new QLabel(QStringLiteral("往来单位： "), body));
    lblUnit = new QLabel(body);
    lblUnit->setObjectName(QStringLiteral("lblUnit"));
    // A long partner name takes the room the row has and no more: the window stays within the screen
    // and the whole name is the label's tool tip (the client's look) where the row cuts it.
    lblUnit->setMinimumWidth(lblUnit->fontMetrics().horizontalAdvance(QString(12, QChar(0x4E2D))));
    topRow->insertWidget(at + 1, lblUnit, 1);
    lblOpening = new QLabel(body);
    lblOpening->setObjectName(QStringLiteral("lblOpening"));
    // Stays hidden; query only sets its text.
    lblOpening->hide();
    topRow->addWidget(lblOpening);

    auto* group = new QGroupBox(QStringLiteral(" 摘要过滤 "), body);
    auto* g = new QHBoxLayout(group);
    g->addWidget(new QLabel(QStringLiteral("过滤方式："), group));
    cbFilterKind = new QComboBox(group);
    cbFilterKind->addItems({QStringLiteral("只包含"), QStringLiteral("不包含")});
    g->addWidget(cbFilterKind);
    g->addWidget(new QLabel(QStringLiteral("过滤内容："), group));
    edtFilter = new QLineEdit(group);
    // Wide enough for its hint whatever else the row holds.
    edtFilter->setMinimumWidth(edtFilter->fontMetrics().horizontalAdvance(HintText()) + 16);
    // Focus events on the edit show and hide the hint; see eventFilter.
    edtFilter->installEventFilter(this);
    g->addWidget(edtFilter, 1);
    btnFilter = new QPushButton(QStringLiteral("过滤"), group);
    g->addWidget(btnFilter);
    topRow->addWidget(group);  // the partner's name takes the spare room
    // Must run after edtFilter exists, because showHint writes to it.
    showHint(true);
    connect(btnFilter, &QPushButton::clicked, this, [this] { RunFilter(); });

    btnDzmx = new QPushButton(QStringLiteral("对账明细"), body);
    // Placed just before the Excel button in the bottom row.
    bottomRow->insertWidget(bottomRow->indexOf(BtnExcel), btnDzmx);
    connect(btnDzmx, &QPushButton::clicked, this, [this] { OpenReconciliation(); });
}

QString TShouldLedgerForm::HintText() { return QStringLiteral("输入摘要内容过滤"); }

void TShouldLedgerForm::showHint(bool on) {
    // While hint_ is set, the edit's text is the hint, not user input, and RunFilter treats it as
    // empty.
    hint_ = on;
    QPalette p = edtFilter->palette();
    // The hint is drawn in teal; turning it off restores the form's own text color.
    p.setColor(QPalette::Text, on ? QColor(0, 128, 128) : palette().color(QPalette::Text));
    edtFilter->setPalette(p);
    edtFilter->setText(on ? HintText() : QString());
}

// Entering the edit clears the hint, and leaving it empty puts the hint back. Events are always
// passed on to the base and never consumed.
bool TShouldLedgerForm::eventFilter(QObject* o, QEvent* e) {
    if (o == edtFilter) {
        if (e->type() == QEvent::FocusIn && hint_)
            showHint(false);
        else if (e->type() == QEvent::FocusOut && edtFilter->text().isEmpty())
            showHint(true);
    }
    return TReportForm::eventFilter(o, e);
}

bool TShouldLedgerForm::query(const QString& text, bool contains) {
    // The first packet is the partner's Key and the second the summary text. The flag carries the
    // filter mode: true for contains, false for excludes or no filter.
    if (!runWithFlag(*this, 0, dtpBegin->dateTime(), dtpEnd->dateTime(), Variant(int32_t(Key)), Variant(text), contains)) return false;
    // The second packet holds the opening balance text.
    lblOpening->setText(Packet2.toString());
    return true;
}

bool TShouldLedgerForm::RunQuery() { return query(QString(), false); }

// A showing hint or blank input runs the plain query. Otherwise index 0 (只包含) keeps matching rows
// and index 1 (不包含) drops them.
bool TShouldLedgerForm::RunFilter() {
    const QString text = hint_ ? QString() : edtFilter->text().trimmed();
    if (text.isEmpty()) return query(QString(), false);
    return query(text, cbFilterKind->currentIndex() == 0);
}

void TShouldLedgerForm::ExportLedger() {
    // The sheet ends with a row naming the partner; the window's rows stay as they were.
    const bool rows = cdsMain.active() && !cdsMain.isEmpty();
    if (rows) {
        cdsMain.append();
        // The partner's name goes in the bill-number column of a new last row.
        cdsMain.fieldByName(QStringLiteral("BILLNUMBER")).setValue(Variant(lblUnit->text()));
        cdsMain.post();
    }
    // Assumes the appended row is still the last one when it is removed.
    const auto dropNameRow = [&] {
        if (!rows) return;
        cdsMain.last();
        cdsMain.deleteRecord();
    };
    try {
        SaveRows();
    } catch (...) {
        dropNameRow();
        throw;
    }
    dropNameRow();
}

void TShouldLedgerForm::OpenReconciliation() {
    // Opens for the same partner and side as this ledger; a null window is skipped.
    if (TReportForm* w = ShowDzmxBill(Key, KeyName, LedgerKind)) ShowModalAndFree(w);
}

namespace {

TReportForm* showLedger(const QString& className, int tradeUnitIdx, const QString& name) {
    // Opened as a report without a key (no query), then given its partner.
    TReportForm* f = ShowReport(className, -1, QString(), QString(), name);
    if (!f) return nullptr;
    f->Key = tradeUnitIdx;
    f->KeyName = name;
    // Only a TShouldLedgerForm has the name label; other classes get just Key and KeyName.
    if (auto* l = qobject_cast<TShouldLedgerForm*>(f)) l->lblUnit->setText(name);
    return f;
}

}  // namespace

TReportForm* ShowShouldReceveDetail(int tradeUnitIdx, const QString& name) { return showLedger(QStringLiteral("TFRM_ShouldReceveDetail"), tradeUnitIdx, name); }
TReportForm* ShowShouldPayDetail(int tradeUnitIdx, const QString& name) { return showLedger(QStringLiteral("TFRM_ShouldPayDetail"), tradeUnitIdx, name); }

// ---------------------------------------------------------------- reconciliation detail

TFRM_dzmxBill::TFRM_dzmxBill(const ReportSpec& s) : TReportForm(s) {
    const int at = topRow->indexOf(btnQuery);
    topRow->insertWidget(at, new QLabel(QStringLiteral("客户名称      "), body));
    edtUnit = new QLineEdit(body);
    edtUnit->setReadOnly(true);
    topRow->insertWidget(at + 1, edtUnit, 1);
    cbFilterKind = new QComboBox(body);
    cbFilterKind->addItems({QStringLiteral("单据编码"), QStringLiteral("货品")});
    // No kind is selected at first; until one is picked, FilterRows sets no text and every row
    // passes.
    cbFilterKind->setCurrentIndex(-1);
    edtFilter = new QLineEdit(body);
    btnFilter = new QPushButton(QStringLiteral("过滤"), body);
    // Each filter widget is placed by looking up the index of the one before it, so the three sit
    // after the query button in order.
    topRow->insertWidget(topRow->indexOf(btnQuery) + 1, cbFilterKind);
    topRow->insertWidget(topRow->indexOf(cbFilterKind) + 1, edtFilter, 1);
    topRow->insertWidget(topRow->indexOf(edtFilter) + 1, btnFilter);
    connect(btnFilter, &QPushButton::clicked, this, [this] { FilterRows(); });
}

// LedgerKind 1 (receivables) sends true, anything else false; no second packet is sent.
bool TFRM_dzmxBill::RunQuery() { return runWithFlag(*this, 0, dtpBegin->dateTime(), dtpEnd->dateTime(), Variant(int32_t(Key)), Variant(), LedgerKind == 1); }

void TFRM_dzmxBill::AfterLoad() {
    // Rows by date, then bill number; the first row's balance opens the running balance and every
    // following row shows the balance after it.
    const bool was = dgMain->updatesEnabled();
    dgMain->setUpdatesEnabled(false);
    // The order must be set before balances are computed, because the row order decides the
    // running balance.
    cdsMain.setIndexFieldNames(QStringLiteral("HAPPENDATE;BILLNUMBER"));
    const int fAdd = cdsMain.fieldIndex(QStringLiteral("ADDMONEY")), fDec = cdsMain.fieldIndex(QStringLiteral("DECREEMONEY")),
              fBal = cdsMain.fieldIndex(QStringLiteral("RECEVEMONEY"));
    const int fDate = cdsMain.fieldIndex(QStringLiteral("HAPPENDATE")), fNo = cdsMain.fieldIndex(QStringLiteral("BILLNUMBER"));
    // When any field is missing or there are no rows, balances are left as the server sent them.
    if (fAdd >= 0 && fDec >= 0 && fBal >= 0 && fDate >= 0 && fNo >= 0 && !cdsMain.isEmpty()) {
        const int n = cdsMain.recordCount();
        std::vector<double> balances(static_cast<size_t>(n));
        std::vector<int> groupStart(static_cast<size_t>(n));
        // Long double keeps the running sum from drifting. For example, first row 100, then add 50
        // gives 150, then decrease 30 gives 120.
        long double balance = cdsMain.valueAt(0, fBal).toDouble();
        balances[0] = double(balance);
        for (int r = 0; r < n; ++r) {
            if (r > 0) {
                balance =
                    static_cast<long double>(cdsMain.valueAt(r, fAdd).toDouble()) + balance - static_cast<long double>(cdsMain.valueAt(r, fDec).toDouble());
                balances[size_t(r)] = double(balance);
            }
            const bool same = r > 0 && cdsMain.valueAt(r, fDate).toDateTime() == cdsMain.valueAt(r - 1, fDate).toDateTime() &&
                              cdsMain.valueAt(r, fNo).toString() == cdsMain.valueAt(r - 1, fNo).toString();
            // groupStart holds the index of the first row in each run of equal date and bill
            // number; with the posting rule below, it tells where row r sits when it is written.
            groupStart[size_t(r)] = same ? groupStart[size_t(r - 1)] : r;
        }
        // A posted row moves behind the rows of equal date and number: the next row to write is
        // always at the start of its group, and a group written whole is back in its order.
        for (int r = 1; r < n; ++r) {
            // Record numbers start at 1. A group starting at row 0 skips one more, because row 0
            // keeps the server's balance and is never written. For example, three equal rows at
            // 0..2: r=1 and r=2 both write record 2.
            cdsMain.setRecNo(groupStart[size_t(r)] + (groupStart[size_t(r)] == 0 ? 1 : 0) + 1);
            cdsMain.edit();
            cdsMain.field(fBal).setValue(Variant(balances[size_t(r)]));
            cdsMain.post();
        }
    }
    dgMain->setUpdatesEnabled(was);
    // Leaves the cursor on the first row.
    if (!cdsMain.isEmpty()) cdsMain.first();
}

void TFRM_dzmxBill::FilterRows() {
    // Matching is case-insensitive and ignores surrounding spaces.
    const QString t = edtFilter->text().trimmed().toLower();
    BillText.clear();
    GoodsText.clear();
    if (cbFilterKind->currentIndex() == 0)
        BillText = t;
    else if (cbFilterKind->currentIndex() == 1)
        GoodsText = t;
    // Both criteria are cleared after filtering, so the next Refilter, such as the one after a
    // query, shows every row again.
    Refilter();
    BillText.clear();
    GoodsText.clear();
}

// Substring tests, with both criteria applied when set; the base rules are not consulted here.
bool TFRM_dzmxBill::RowPasses(const ClientDataSet& ds, int row) const {
    if (!BillText.isEmpty() && !text(ds, row, QStringLiteral("BILLNUMBER")).trimmed().toLower().contains(BillText)) return false;
    if (!GoodsText.isEmpty() && !text(ds, row, QStringLiteral("GOODNAME")).trimmed().toLower().contains(GoodsText)) return false;
    return true;
}

TReportForm* ShowDzmxBill(int tradeUnitIdx, const QString& name, int kind) {
    TReportForm* f = ShowReport(QStringLiteral("TFRM_dzmxBill"), -1, QString(), QString(), name);
    auto* d = qobject_cast<TFRM_dzmxBill*>(f);
    // A window of another class, or a null one, is returned unchanged.
    if (!d) return f;
    d->Key = tradeUnitIdx;
    d->KeyName = name;
    // Any kind other than 2 becomes 1, which makes RunQuery send true.
    d->LedgerKind = kind == 2 ? 2 : 1;
    d->edtUnit->setText(name);
    return d;
}

// ---------------------------------------------------------------- summaries and their details

TShoudSummaryForm::TShoudSummaryForm(const ReportSpec& s) : TReportForm(s) {
    summaryButtons(*this);
    // The frame's first button now picks a partner instead of its own action.
    rebind(MYC_Button1, this, [this] { PickCondition(); });
}

void TShoudSummaryForm::PickCondition() {
    const int idx = SelectTradeUnit(cdsTradeUnit.active() ? cdsTradeUnit.data() : Variant());
    // The query runs first, and the filter is set afterwards on the fresh rows, for example
    // PROVIDERIDX=12.
    RunQuery();
    SetFilterExpression(QStringLiteral("%1=%2").arg(spec().keyField).arg(idx));
}

TShoudDetailForm::TShoudDetailForm(const ReportSpec& s) : TReportForm(s) { summaryButtons(*this); }

bool TShoudDetailForm::RowPasses(const ClientDataSet& ds, int row) const {
    // Setting any of these conditions (salesman, warehouse, remark, spec, a non-zero price or a
    // positive goods index) rejects every row; otherwise the base rules decide.
    if (!Cond.salesman.isEmpty() || !Cond.warehouse.isEmpty() || !Cond.remark.isEmpty() || !Cond.spec.isEmpty() || Cond.price != 0 || Cond.goodsIdx > 0)
        return false;
    return TReportForm::RowPasses(ds, row);
}

}  // namespace belq::reports
