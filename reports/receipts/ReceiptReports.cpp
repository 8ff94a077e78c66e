/*
 * Builds the report-frame rows for the receipt and payment chains, the two sales rankings and the
 * single-goods analysis, and registers each row with the window class or opener it needs beyond
 * the frame's defaults. Each chain is one MoneyChain constant: chainSpec turns it and a level into
 * a ReportSpec, and TMoneyChainForm steps from summary to detail to bill list by opening the next
 * level's window with the current row's operator or account and the same date texts. The two
 * rankings share one column table filtered by a Ranking constant. The analysis window replaces the
 * date row with a goods picker and always queries today to tomorrow. registerReceipts fills the
 * process-lifetime specs() store once and returns at once on a later call, so the openers depend
 * on it having run first.
 */
#include "ReceiptReports.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "Dispatcher.h"
#include "GridExport.h"
#include "HResult.h"
#include "Openers.h"
#include "ReportsRegister.h"
#include "Rights.h"
#include "lists/Pickers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <deque>

namespace belq::reports {

// What tells the receipt chain from the payment chain.
struct MoneyChain {
    // Put into the bill list's billTypes, so a bill-list row opens a bill of this type: 19 for
    // receipts, 20 for payments.
    int billType;      // the bill a bill-list row opens
    const char* word;  // "收款" / "付款"
    const char* summaryClass;
    const char* detailClass;
    const char* billsClass;
    const char* summaryCommand;
    const char* detailCommand;
    const char* billsCommand;
    const char* money;          // the amount column as the windows name it
    const char* detailAccount;  // the detail's account column title
    int summaryRight, detailRight;
    bool zeroSecondPacket;     // the summary sends the integer 0 as its second packet
    bool queryAtOpen;          // the summary queries before its opener returns
    bool detailExportChecked;  // the detail checks the export right
    bool billsShowUnit;        // the bill list shows the trade unit
    bool detailXlsx;           // the detail's save dialog offers .xlsx (the summary's always does)
};

namespace {

// Receipts: the summary sends the integer 0 as its second packet, the detail skips the export
// check and offers .xlsx, and the bill list shows the trade unit; its summary opener returns
// without querying.
constexpr MoneyChain kReceipts{19,
                               "收款",
                               "TFRM_ShouKuanMtb",
                               "TFRM_ShouKuanSub",
                               "TFRM_ShouKuanBill",
                               "QQURYGetShouKuanMtb",
                               "QQURYGetShouKuanSub",
                               "QQURYGetShouKuanSubBill",
                               "summoney",
                               "收款帐户",
                               204,
                               205,
                               true,
                               false,
                               false,
                               true,
                               true};
// Payments take the opposite value of every flag: no second-packet 0, a query before the opener
// returns, a checked detail export, a hidden trade unit and no .xlsx in the detail; the amount
// column is upper-case SUMMONEY.
constexpr MoneyChain kPayments{20,
                               "付款",
                               "TFRM_FuKuanMtb",
                               "TFRM_FuKuanSub",
                               "TFRM_FuKuanBill",
                               "QQURYGetFuKuanMtb",
                               "QQURYGetFuKuanSub",
                               "QQURYGetFuKuanSubBill",
                               "SUMMONEY",
                               "帐户名称",
                               206,
                               207,
                               false,
                               true,
                               true,
                               false,
                               false};

// The Chinese words and titles in these tables are UTF-8 byte strings, so each passes through here
// before it becomes a QString.
QString L(const char* s) { return QString::fromUtf8(s); }

// The report rows live as long as the program (the frame keeps pointers to them).
std::deque<ReportSpec>& specs() {
    // A deque because push_back leaves earlier elements where they are: RegisterReport receives
    // s.back(), and the pointers it keeps to earlier rows stay valid as more rows are appended.
    static std::deque<ReportSpec> s;
    return s;
}

// Summary and detail name their amount column by c.money, but the bill list always uses SUMMONEY
// for its amount, sort and sum columns, whichever chain it belongs to.
ReportSpec chainSpec(const MoneyChain& c, TMoneyChainForm::Level level) {
    const QString word = L(c.word), money = L(c.money);
    ReportSpec s;
    // Summary and Bills always check the export right; Detail follows detailExportChecked, so the
    // receipt detail is the only level without the check.
    s.exportChecked = level != TMoneyChainForm::Detail || c.detailExportChecked;
    s.dates = ReportSpec::Today;
    s.beginLabel = QStringLiteral("开始日期  ");
    s.endLabel = QStringLiteral("结束日期  ");
    s.sortFields = {money};
    s.sumFields = {money};
    switch (level) {
        case TMoneyChainForm::Summary:
            s.className = L(c.summaryClass);
            s.caption = word + QStringLiteral("汇总");
            s.command = L(c.summaryCommand);
            s.rightsObject = c.summaryRight;
            s.exportFilter = XlsOrXlsxFilter();
            s.kind = ReportSpec::Summary;
            s.secondInt = ReportSpec::UserIdx;
            // The hidden OPRATEPSNIDX column carries the operator that OpenCurrent and OpenBills
            // pass down the chain.
            s.columns = {{QStringLiteral("EMPLOYEENAME"), word + QStringLiteral("人"), 160},
                         {money, QStringLiteral("金额"), 120},
                         {QStringLiteral("OPRATEPSNIDX"), QString(), 60, false}};
            s.print = {{word + QStringLiteral("人"), QStringLiteral("EMPLOYEENAME")}, {QStringLiteral("金额"), money, PrintField::Float}};
            s.detailClass = L(c.detailClass);
            s.keyField = QStringLiteral("OPRATEPSNIDX");
            s.nameField = QStringLiteral("EMPLOYEENAME");
            break;
        case TMoneyChainForm::Detail:
            s.className = L(c.detailClass);
            s.caption = word + QStringLiteral("明细");
            s.command = L(c.detailCommand);
            s.rightsObject = c.detailRight;
            // Only the receipt detail replaces the filter; the payment detail keeps the ReportSpec
            // default.
            if (c.detailXlsx) s.exportFilter = XlsOrXlsxFilter();
            s.kind = ReportSpec::Detail;
            s.secondInt = ReportSpec::Key;
            // The hidden AccountIdx column becomes the bill list's Account when a detail row is
            // opened.
            s.columns = {{QStringLiteral("unitname"), QStringLiteral("往来单位"), 200},
                         {QStringLiteral("GATHERINGPAYMENTACCOUNT"), L(c.detailAccount), 140},
                         {money, QStringLiteral("金额"), 120},
                         {QStringLiteral("AccountIdx"), QString(), 60, false}};
            s.print = {{L(c.detailAccount), QStringLiteral("GATHERINGPAYMENTACCOUNT")},
                       {QStringLiteral("金额"), money, PrintField::Float},
                       {QStringLiteral("单位名称"), QStringLiteral("unitname")}};
            break;
        case TMoneyChainForm::Bills:
            s.className = L(c.billsClass);
            s.caption = word + QStringLiteral("单据");
            s.command = L(c.billsCommand);
            // The bill list sets no rightsObject and no exportFilter of its own, unlike the other
            // two levels.
            s.kind = ReportSpec::Detail;
            s.secondInt = ReportSpec::Key;
            s.columns = {{QStringLiteral("BILLNUMBER"), QStringLiteral("单据编号"), 140},
                         {QStringLiteral("BillDate"), QStringLiteral("单据日期"), 90},
                         {QStringLiteral("GATHERINGPAYMENTACCOUNT"), QStringLiteral("帐户名称"), 110},
                         {QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 100},
                         {QStringLiteral("EMPLOYEENAME"), word + QStringLiteral("人"), 80},
                         {QStringLiteral("REMARK"), QStringLiteral("备注"), 160},
                         {QStringLiteral("TradeUnit"), QStringLiteral("单位"), 140, c.billsShowUnit},
                         {QStringLiteral("IDX"), QString(), 60, false},
                         {QStringLiteral("ishongchong"), QString(), 60, false}};
            s.sortFields = {QStringLiteral("SUMMONEY")};
            s.sumFields = {QStringLiteral("SUMMONEY")};
            // The bill list neither prints nor exports; instead each row opens a bill of
            // c.billType, found by its IDX column.
            s.canPrint = s.canExport = false;
            s.billTypes = {c.billType};
            s.billField = QStringLiteral("IDX");
            break;
    }
    return s;
}

// Midnight at the start of the day, the form the analysis window's dates take.
QDateTime dayStart(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// Key must be set before QueryOrDiscard, because QueryArguments reads it as the operator when the
// query runs.
TReportForm* showChainDetail(const MoneyChain& c, int operatorIdx, const QString& begin, const QString& end) {
    TReportForm* f = ShowReport(L(c.detailClass), -1, begin, end);
    if (f) f->Key = operatorIdx;
    return QueryOrDiscard(f);
}

TReportForm* showChainBills(const MoneyChain& c, int operatorIdx, int accountIdx, const QString& begin, const QString& end) {
    // The cast depends on registerReceipts having given every chain bills class a factory that
    // builds a TMoneyChainForm.
    auto* f = static_cast<TMoneyChainForm*>(ShowReport(L(c.billsClass), -1, begin, end));
    if (f) {
        f->Key = operatorIdx;
        f->Account = accountIdx;
    }
    return QueryOrDiscard(f);
}

// The current row's value of a field (null when the field is missing).
Variant current(const TReportForm& f, const char* field) {
    // value() is not const, hence the cast; a field the result set lacks gives a null Variant
    // rather than an index error.
    const int i = f.cdsMain.fieldIndex(QString::fromLatin1(field));
    return i < 0 ? Variant() : const_cast<ClientDataSet&>(f.cdsMain).value(i);
}

bool hasRows(const TReportForm& f) { return f.cdsMain.active() && !f.cdsMain.isEmpty(); }

// A view check under a caption of the opener's own (the window's caption differs).
bool mayView(int rightsObject, const QString& caption) {
    // Without a client no check is made and the view goes ahead; a refusal shows its message under
    // the caption passed in and returns false.
    if (!AppClient || AppClient->HasRight(AppClient->UserIdx, rightsObject, 1)) return true;
    TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), caption, 1);
    return false;
}

}  // namespace

// ---------------------------------------------------------------- receipts and payments

TMoneyChainForm::TMoneyChainForm(const ReportSpec& spec, const MoneyChain& c, Level l) : TReportForm(spec), chain(c), level(l) {
    // Only summaries get the "单据" button; detail and bill list rows already lead one level down.
    if (level == Summary) {
        RzButton1 = new QPushButton(QStringLiteral("单据"), body);
        // Inserted ahead of the row's last three widgets: with five widgets present it goes in at
        // index 2.
        bottomRow->insertWidget(bottomRow->count() - 3, RzButton1);
        connect(RzButton1, &QPushButton::clicked, this, [this] { OpenBills(); });
    }
}

void TMoneyChainForm::QueryArguments(int& second, Variant& first, Variant& second2) {
    // The summary sends the logged-in user (0 without a client), the others their Key. For
    // example, a receipt summary for user 1 sends 1, null and 0, while a payment bill list with
    // Key 7 and Account -1 sends 7, -1 and null.
    second = level == Summary ? (AppClient ? AppClient->UserIdx : 0) : Key;
    first = level == Bills ? Variant(int32_t(Account)) : Variant();
    second2 = level == Summary && chain.zeroSecondPacket ? Variant(int32_t(0)) : Variant();
}

void TMoneyChainForm::OpenCurrent() {
    switch (level) {
        case Summary:
            // Opens the detail for the current row's operator over this window's date texts, then
            // shows it modally and frees it.
            if (TReportForm* w = showChainDetail(chain, current(*this, "OPRATEPSNIDX").toInt(), BeginText(), EndText())) ShowModalAndFree(w);
            break;
        case Detail:
            // The operator stays this window's Key; only the account comes from the current row.
            if (TReportForm* w = showChainBills(chain, Key, current(*this, "AccountIdx").toInt(), BeginText(), EndText())) ShowModalAndFree(w);
            break;
        case Bills:
            // Bill rows fall back to the frame, whose row carries billTypes and billField.
            TReportForm::OpenCurrent();
            break;
    }
}

void TMoneyChainForm::OpenBills() {
    // On an empty or inactive result set there is no current operator, so nothing opens.
    if (!hasRows(*this)) return;
    // Account -1 lists the operator's bills over every money account.
    if (TReportForm* w = showChainBills(chain, current(*this, "OPRATEPSNIDX").toInt(), -1, BeginText(), EndText())) ShowModalAndFree(w);
}

// The receipt summary returns unqueried, while the payment summary below is queried first.
TReportForm* ShowShouKuanMtb() { return ShowReport(L(kReceipts.summaryClass)); }
TReportForm* ShowShouKuanSub(int operatorIdx, const QString& begin, const QString& end) { return showChainDetail(kReceipts, operatorIdx, begin, end); }
TReportForm* ShowShouKuanBill(int operatorIdx, int accountIdx, const QString& begin, const QString& end) {
    return showChainBills(kReceipts, operatorIdx, accountIdx, begin, end);
}
TReportForm* ShowFuKuanMtb() { return QueryOrDiscard(ShowReport(L(kPayments.summaryClass))); }
TReportForm* ShowFuKuanSub(int operatorIdx, const QString& begin, const QString& end) { return showChainDetail(kPayments, operatorIdx, begin, end); }
TReportForm* ShowFuKuanBill(int operatorIdx, int accountIdx, const QString& begin, const QString& end) {
    return showChainBills(kPayments, operatorIdx, accountIdx, begin, end);
}

// ---------------------------------------------------------------- rankings

namespace {

struct Ranking {
    const char* className;
    const char* caption;
    const char* command;
    int rightsObject;
    const char* viewCaption;    // the opener's refusal caption
    const char* actionCaption;  // export and print refusals
    bool customers;
    int width, height;
    bool xlsx;  // the save dialog offers .xlsx beside .xls
};
// Customers: no .xlsx, a print button and a "查询" menu item; the salesman ranking offers .xlsx,
// prints from its menu only and says "查找".
constexpr Ranking kCustomers{"TFRM_CustorSaleConpo", "客户销售排行榜", "QSELEGetCustorSaleConpo", 47, "客户销售排行", "销售排行_按客户", true, 853, 523, false};
constexpr Ranking kSalesmen{
    "TFRM_OperatorSaleConpo", "业务员销售排行", "QSELEGetOperatorSaleConpo", 50, "业务员销售排行", "销售排行_按业务员", false, 802, 498, true};

ReportSpec rankingSpec(const Ranking& r) {
    ReportSpec s;
    s.className = L(r.className);
    s.caption = L(r.caption);
    s.command = L(r.command);
    s.rightsObject = r.rightsObject;
    s.actionCaption = L(r.actionCaption);
    if (r.xlsx) s.exportFilter = XlsOrXlsxFilter();
    s.kind = ReportSpec::Summary;
    s.dates = ReportSpec::LastWeek;
    s.secondInt = ReportSpec::Zero;
    s.beginLabel = QStringLiteral("开始时间  ");
    s.endLabel = QStringLiteral("结束时间");
    s.width = r.width;
    s.height = r.height;
    s.menuQueryItem = r.customers ? QStringLiteral("查询") : QStringLiteral("查找");
    s.printButton = r.customers;  // the salesman ranking prints from its menu only
    struct Col {
        const char* field;
        const char* title;
        int who;  // 1 customers, 2 salesmen, 3 both
        bool sorts;
    };
    static const Col cols[] = {
        {"DWIDX", "单位编号", 1, false},
        {"DWQUANCHENG", "单位全称", 1, false},
        {"DWDIZHI", "单位地址", 1, false},
        {"KAIHUYINHANG", "开户银行", 1, false},
        {"YWYBH", "业务员编号", 2, false},
        {"YWYQM", "业务员全名", 2, false},
        {"XIAOSHOUSHULIANG", "销售数量", 3, true},
        {"QIZHONGZENGSONGLIANG", "其中赠送量", 3, true},
        {"ZEQIANJINE", "折前金额", 3, true},
        {"ZEKOUJINE", "折扣金额", 3, true},
        {"ZEHOUJINE", "折后金额", 3, true},
        {"SHUIHOUJINE", "税后金额", 1, false},
        {"ZEHOUDANJIA", "折后单价", 2, true},
        {"SHUIE", "税额", 3, true},
        {"JIASHUIHEJI", "价税合计", 3, true},
        {"CHENGBENDANJIA", "成本单价", 3, true},
        {"CHENGBENJINE", "成本金额", 3, true},
        {"MAOLI", "毛利", 3, true},
        {"MAOLILV", "毛利率", 3, true},
        {"XIAOSHOUBIZHONG", "销售比重", 3, true},
        {"LIRUNBIZHONG", "利润比重", 3, true},
    };
    // Each column's mask is ANDed with 1 or 2, and mask 3 passes both, so the customer ranking
    // gets 18 columns and the salesman ranking 16.
    const int who = r.customers ? 1 : 2;
    for (const Col& c : cols) {
        if (!(c.who & who)) continue;
        const QString field = QString::fromLatin1(c.field);
        // Only the full name and address columns are wide, at 160; every other column is 80.
        s.columns.push_back({field, L(c.title), field == QLatin1String("DWQUANCHENG") || field == QLatin1String("DWDIZHI") ? 160 : 80});
        // The customer ranking sorts on 13 columns, the salesman ranking on 14, since ZEHOUDANJIA
        // sorts too.
        if (c.sorts) s.sortFields.push_back(field);
    }
    s.sumFields = {QStringLiteral("ZEHOUJINE"), QStringLiteral("MAOLI")};
    s.sumLabels = {QStringLiteral("折后金额汇总："), QStringLiteral("毛利汇总：")};
    return s;
}

TReportForm* showRanking(const Ranking& r) {
    // The refusal goes under viewCaption, not under the window's caption, and the window never
    // opens.
    if (!mayView(r.rightsObject, L(r.viewCaption))) return nullptr;
    return ShowReport(L(r.className));
}

}  // namespace

TReportForm* ShowCustorSaleConpo() { return showRanking(kCustomers); }
TReportForm* ShowOperatorSaleConpo() { return showRanking(kSalesmen); }

// ---------------------------------------------------------------- single-goods analysis

namespace {

// Used both as the analysis columns' field names and titles and as the striping test in the form;
// index 0 is January.
const char* const kMonths[] = {"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"};

ReportSpec analysisSpec() {
    ReportSpec s;
    s.className = QStringLiteral("TFRM_GOODSALECOMPOS");
    s.caption = QStringLiteral("单品销售分析");
    s.exportChecked = false;
    s.exportFilter = XlsOrXlsxFilter();
    s.command = QStringLiteral("QSELEGetGoodsSingleAnalyse");
    s.rightsObject = 49;
    s.kind = ReportSpec::Summary;
    s.secondInt = ReportSpec::Zero;
    // Each column's field name is the same Chinese word as its title, which is the name the server
    // answers it under.
    s.columns = {{QStringLiteral("分析项目"), QStringLiteral("分析项目"), 120}, {QStringLiteral("全年合计"), QStringLiteral("全年合计"), 90}};
    for (const char* m : kMonths) s.columns.push_back({L(m), L(m), 66});
    s.canPrint = false;
    // The analysis shows no totals row, so the sum lists are emptied.
    s.sumFields.clear();
    s.sumLabels.clear();
    return s;
}

}  // namespace

TGoodSaleComposForm::TGoodSaleComposForm(const ReportSpec& spec) : TReportForm(spec) {
    // The window has no dates of its own: its query always covers today and tomorrow.
    for (int i = 0; i < topRow->count(); ++i)
        if (QWidget* w = topRow->itemAt(i)->widget()) w->hide();
    // Each insert at index 0 pushes the earlier ones right, so the row ends up as label, edit
    // (stretch 1), button, then the hidden date widgets.
    btnChoose = new QPushButton(QStringLiteral("选择要分析的货品"), body);
    edtGoodName = new QLineEdit(body);
    edtGoodName->setReadOnly(true);
    edtGoodName->setObjectName(QStringLiteral("edtGoodName"));
    topRow->insertWidget(0, btnChoose);
    topRow->insertWidget(0, edtGoodName, 1);
    topRow->insertWidget(0, new QLabel(QStringLiteral("货品名称："), body));
    connect(btnChoose, &QPushButton::clicked, this, [this] { ChooseGoods(); });
    if (AppClientIntf) {
        Variant data;
        bool ok = false;
        // The goods list is kept only when the call reports ok and returns a packet; otherwise
        // CdsGoods stays inactive and AnalyseGoods leaves the name as it is.
        OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QBSCEGetGoods"), ok));
        if (ok && data.packet()) CdsGoods.setData(data);
    }
    // The year total column is green; m runs 1, 3, …, 11, so 二月, 四月 … 十二月 get a light blue that
    // stripes every other month.
    dgMain->setCellColorFunction([](const QModelIndex&, const QString& field, QColor& background, QColor&) {
        if (field == QStringLiteral("全年合计")) {
            background = QColor(172, 255, 172);
            return;
        }
        for (int m = 1; m < 12; m += 2)
            if (field == L(kMonths[m])) background = QColor(233, 242, 252);
    });
}

void TGoodSaleComposForm::QueryArguments(int& second, Variant& first, Variant& second2) {
    // The goods goes out as the second integer, and stays 0 until a goods has been chosen.
    second = GoodsIdx;
    first = Variant();
    second2 = Variant();
}

bool TGoodSaleComposForm::AnalyseGoods(int goodsIdx) {
    GoodsIdx = goodsIdx;
    // The name comes from the goods list; a goods not in it leaves the field as it was.
    if (CdsGoods.active()) {
        // If either field is missing, the loop condition stops it before the first row.
        const int idxField = CdsGoods.fieldIndex(QStringLiteral("IDX")), nameField = CdsGoods.fieldIndex(QStringLiteral("GOODNAME"));
        for (int r = 0; idxField >= 0 && nameField >= 0 && r < CdsGoods.recordCount(); ++r)
            if (CdsGoods.valueAt(r, idxField).toInt() == goodsIdx) {
                edtGoodName->setText(CdsGoods.valueAt(r, nameField).toString());
                break;
            }
    }
    const QDate today = QDate::currentDate();
    // The range runs from today's midnight to tomorrow's; the server answers all twelve months
    // regardless.
    SetDates(dayStart(today), dayStart(today.addDays(1)));
    // The result is the query's success, passed on to the caller.
    return RunQuery();
}

void TGoodSaleComposForm::ChooseGoods() {
    const int idx = masterdata::SelectGoodCompos(Variant());
    // 0 from the picker means nothing was chosen, so the goods, name and rows stay as they were.
    if (idx == 0) return;
    AnalyseGoods(idx);
}

TReportForm* ShowGoodSaleCompos() { return ShowReport(QStringLiteral("TFRM_GOODSALECOMPOS")); }

// ---------------------------------------------------------------- registration

void registerReceipts() {
    auto& s = specs();
    // A second call finds the rows already stored and returns, so no row is registered twice.
    if (!s.empty()) return;
    // Six chain rows, receipts then payments, each as Summary, Detail and Bills; the factory
    // captures a pointer to a constexpr chain that lives as long as the program.
    for (const MoneyChain* c : {&kReceipts, &kPayments})
        for (const TMoneyChainForm::Level level : {TMoneyChainForm::Summary, TMoneyChainForm::Detail, TMoneyChainForm::Bills}) {
            s.push_back(chainSpec(*c, level));
            RegisterReport(s.back(), [c, level](const ReportSpec& spec) { return new TMoneyChainForm(spec, *c, level); });
        }
    for (const Ranking* r : {&kCustomers, &kSalesmen}) {
        s.push_back(rankingSpec(*r));
        // The rankings use the frame's plain window; their view check lives in the openers below.
        RegisterReport(s.back());
    }
    s.push_back(analysisSpec());
    RegisterReport(s.back(), [](const ReportSpec& spec) { return new TGoodSaleComposForm(spec); });

    // The openers that do more than the frame's: a query before they return, or a refusal under the
    // window's own caption.
    using mainwin::RegisterFormOpener;
    RegisterFormOpener(L(kPayments.summaryClass), []() -> IFormInformation* { return ShowFuKuanMtb(); });
    // The openers pass -1 for the operator, and for the bill lists -1 for the account too, which
    // the queries read as every operator and every account; the date texts are empty.
    RegisterFormOpener(L(kReceipts.detailClass), []() -> IFormInformation* { return ShowShouKuanSub(-1, {}, {}); });
    RegisterFormOpener(L(kPayments.detailClass), []() -> IFormInformation* { return ShowFuKuanSub(-1, {}, {}); });
    RegisterFormOpener(L(kReceipts.billsClass), []() -> IFormInformation* { return ShowShouKuanBill(-1, -1, {}, {}); });
    RegisterFormOpener(L(kPayments.billsClass), []() -> IFormInformation* { return ShowFuKuanBill(-1, -1, {}, {}); });
    // The ranking openers refuse under their viewCaption before any window is built.
    RegisterFormOpener(L(kCustomers.className), []() -> IFormInformation* { return ShowCustorSaleConpo(); });
    RegisterFormOpener(L(kSalesmen.className), []() -> IFormInformation* { return ShowOperatorSaleConpo(); });
}

}  // namespace belq::reports
