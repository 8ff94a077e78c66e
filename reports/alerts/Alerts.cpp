/*
 * Builds the report specs and windows for the due-date alerts, the stock alert list, the
 * settlement-per-bill query, the alert summary and the alert settings. Each spec is made once as a
 * function-local static. registerAlertWindows pairs each spec with a factory; for TAlertForm the
 * factory also passes a list number, and RunQuery uses that number to pick which server call to
 * make. The Show* openers ask ShowReport for a window by the spec's class name. The summary list
 * gets one row of counts from the server and, on a double click, opens the matching alert through
 * those openers. The settings window keeps the loaded rows in loaded_ and sends only their edits
 * back as a delta.
 */
#include "Alerts.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "GridExport.h"
#include "HResult.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace belq::reports {

namespace {

// Gives 0 while no client object exists instead of dereferencing a null AppClient.
int accountIdx() { return AppClient ? AppClient->AccountIdx : 0; }

// ISO date text, used for both dates of the alert print header.
QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// ---- The rows of the windows

using C = ReportColumn;
using P = PrintField;

// Shared grid layout of the two order alerts; only the partner field and caption and the caption
// of the open quantity vary. The trailing idx column carries the false flag and supplies the bill
// key that alertSpec names as billField.
std::vector<ReportColumn> orderColumns(const QString& partnerField, const QString& partner, const QString& open) {
    return {{QStringLiteral("BILLNUMBER"), QStringLiteral("单号"), 120},    {QStringLiteral("BILLDATE"), QStringLiteral("开单日期"), 90},
            {QStringLiteral("ARRIVETIME"), QStringLiteral("到货日期"), 80}, {partnerField, partner, 150},
            {QStringLiteral("GoodCode"), QStringLiteral("货品编码"), 90},   {QStringLiteral("GoodName"), QStringLiteral("货品名称"), 150},
            {QStringLiteral("GoodSpec"), QStringLiteral("货品规格"), 90},   {QStringLiteral("goodunit"), QStringLiteral("货品单位"), 60},
            {QStringLiteral("Number"), QStringLiteral("单据数量"), 80},     {QStringLiteral("LeaveNumBill"), open, 80},
            {QStringLiteral("Remark"), QStringLiteral("备注"), 150},        {QStringLiteral("idx"), QStringLiteral("idx"), 40, false}};
}

// Print counterpart of orderColumns, with the caption before the field name. The unit moves to the
// end and idx is not printed.
std::vector<PrintField> orderPrint(const QString& partnerField, const QString& partner, const QString& open) {
    return {{QStringLiteral("单号"), QStringLiteral("BILLNUMBER"), P::Text, 50},
            {QStringLiteral("开单日期"), QStringLiteral("BILLDATE"), P::Date},
            {QStringLiteral("到货日期"), QStringLiteral("ARRIVETIME"), P::Text, 20},
            {partner, partnerField, P::Text, 100},
            {QStringLiteral("货品编码"), QStringLiteral("GoodCode"), P::Text, 100},
            {QStringLiteral("货品名称"), QStringLiteral("GoodName"), P::Text, 100},
            {QStringLiteral("货品规格"), QStringLiteral("GoodSpec"), P::Text, 100},
            {QStringLiteral("单据数量"), QStringLiteral("Number"), P::Float},
            {open, QStringLiteral("LeaveNumBill"), P::Float},
            {QStringLiteral("备注"), QStringLiteral("Remark"), P::Text, 300},
            {QStringLiteral("货品单位"), QStringLiteral("goodunit"), P::Text, 20}};
}

// Shared grid layout of the receivable and payable alerts. The due-date field and caption vary,
// while RECEVEMONEY holds the settled amount for both and only its caption changes.
std::vector<ReportColumn> moneyColumns(const QString& partnerField, const QString& partner, const QString& dueField, const QString& due, const QString& done,
                                       const QString& open) {
    return {{QStringLiteral("BILLDATE"), QStringLiteral("开单日期"), 90},
            {QStringLiteral("BILLNUMBER"), QStringLiteral("单号"), 120},
            {partnerField, partner, 150},
            {dueField, due, 80},
            {QStringLiteral("AFDISCNTMONEY"), QStringLiteral("金额"), 90},
            {QStringLiteral("RECEVEMONEY"), done, 90},
            {QStringLiteral("leavemoney"), open, 90},
            {QStringLiteral("Remark"), QStringLiteral("备注"), 150},
            {QStringLiteral("idx"), QStringLiteral("idx"), 40, false}};
}

// Print counterpart of moneyColumns; as with orders, the hidden idx column is left out.
std::vector<PrintField> moneyPrint(const QString& partnerField, const QString& partner, const QString& dueField, const QString& due, const QString& done,
                                   const QString& open) {
    return {{QStringLiteral("开单日期"), QStringLiteral("BILLDATE"), P::Date},
            {QStringLiteral("单号"), QStringLiteral("BILLNUMBER"), P::Text, 50},
            {partner, partnerField, P::Text, 100},
            {due, dueField, P::Text, 20},
            {QStringLiteral("金额"), QStringLiteral("AFDISCNTMONEY"), P::Float},
            {done, QStringLiteral("RECEVEMONEY"), P::Float},
            {open, QStringLiteral("leavemoney"), P::Float},
            {QStringLiteral("备注"), QStringLiteral("Remark"), P::Text, 300}};
}

// A due-date list: no dates, no sums, no sorting; a double click opens the bill of the row.
ReportSpec alertSpec(const char* className, const QString& caption, std::vector<ReportColumn> columns, std::vector<PrintField> print, int printGroup,
                     std::vector<int> billTypes) {
    // All four due-date alerts use this one server command. The list that comes back depends on
    // the list number that the factory in registerAlertWindows gives each TAlertForm, which
    // RunQuery sends as the integer argument.
    ReportSpec s = NamedReport(QString::fromLatin1(className), caption, QStringLiteral("QQURYGetBaojing"));
    s.kind = ReportSpec::Detail;
    s.columns = std::move(columns);
    s.print = std::move(print);
    s.printGroup = printGroup;
    s.sumFields = {};
    s.sumLabels = {};
    s.billTypes = std::move(billTypes);
    // A double click takes the bill key from the idx column; billTypes lists the bill kinds that
    // key may belong to, for example two kinds for the receivable and payable alerts.
    s.billField = QStringLiteral("idx");
    s.exportFilter = XlsOrXlsxFilter();
    return s;
}

const ReportSpec& stockOrderSpec() {
    // Built on the first call and kept for the rest of the run, so the reference stays valid both
    // for RegisterReport and for later openAlert calls.
    static const ReportSpec s = alertSpec("TFRM_StockOrderBaojing", QStringLiteral("采购订单报警"),
                                          orderColumns(QStringLiteral("PROVIDERNAME"), QStringLiteral("供应商"), QStringLiteral("未到货数量")),
                                          orderPrint(QStringLiteral("PROVIDERNAME"), QStringLiteral("供应商"), QStringLiteral("未到货数量")), 212, {1});
    return s;
}
const ReportSpec& saleOrderSpec() {
    static const ReportSpec s = alertSpec("TFRM_SaleOrderBaojing", QStringLiteral("销售订单报警"),
                                          orderColumns(QStringLiteral("CUSTNAME"), QStringLiteral("客户"), QStringLiteral("未交货数量")),
                                          orderPrint(QStringLiteral("CUSTNAME"), QStringLiteral("客户"), QStringLiteral("未交货数量")), 213, {15});
    return s;
}
const ReportSpec& gatherSpec() {
    // Receivable alert; it is created with list number 3 in registerAlertWindows.
    static const ReportSpec s = alertSpec("TFRM_GatherBaojing", QStringLiteral("应收款报警"),
                                          moneyColumns(QStringLiteral("CUSTNAME"), QStringLiteral("客户"), QStringLiteral("GatherDate"),
                                                       QStringLiteral("收款日期"), QStringLiteral("已收金额"), QStringLiteral("未收金额")),
                                          moneyPrint(QStringLiteral("CUSTNAME"), QStringLiteral("客户"), QStringLiteral("GatherDate"),
                                                     QStringLiteral("收款日期"), QStringLiteral("已收金额"), QStringLiteral("未收金额")),
                                          214, {14, 16});
    return s;
}
const ReportSpec& paymentSpec() {
    // Payable alert; it is created with list number 4 in registerAlertWindows.
    static const ReportSpec s = alertSpec("TFRM_PaymentBaojing", QStringLiteral("应付款报警"),
                                          moneyColumns(QStringLiteral("PROVIDERNAME"), QStringLiteral("供应商"), QStringLiteral("PaymentDate"),
                                                       QStringLiteral("付款日期"), QStringLiteral("已付金额"), QStringLiteral("未付金额")),
                                          moneyPrint(QStringLiteral("PROVIDERNAME"), QStringLiteral("供应商"), QStringLiteral("PaymentDate"),
                                                     QStringLiteral("付款日期"), QStringLiteral("已付金额"), QStringLiteral("未付金额")),
                                          215, {2, 10});
    return s;
}

const ReportSpec& kucunSpec() {
    // Unlike the due-date alerts, the stock list keeps the default kind and sets no billTypes. It
    // is registered with list number 0, which sends RunQuery down its separate two-result server
    // call.
    static const ReportSpec s = [] {
        ReportSpec k = NamedReport(QStringLiteral("TFRM_KucunBaojin"), QStringLiteral("库存报警清单"), QStringLiteral("QQURYGetKucunBaojin"), 233);
        k.exportChecked = false;  // the stock alert list exports without a rights check
        k.rightsTable = true;
        k.secondInt = ReportSpec::UserIdx;
        k.columns = {{QStringLiteral("STMName"), QStringLiteral("仓库"), 90},       {QStringLiteral("GoodCode"), QStringLiteral("货品编码"), 90},
                     {QStringLiteral("GoodName"), QStringLiteral("货品名称"), 150}, {QStringLiteral("GoodSpec"), QStringLiteral("货品规格"), 90},
                     {QStringLiteral("GoodUnit"), QStringLiteral("货品单位"), 60},  {QStringLiteral("DownNum"), QStringLiteral("库存下限"), 80},
                     {QStringLiteral("UpNum"), QStringLiteral("库存上限"), 80},     {QStringLiteral("Number"), QStringLiteral("当前库存"), 80},
                     {QStringLiteral("ZCNum"), QStringLiteral("差量"), 80},         {QStringLiteral("zidingyi1"), QStringLiteral("自定义1"), 80},
                     {QStringLiteral("zidingyi2"), QStringLiteral("自定义2"), 80},  {QStringLiteral("zidingyi3"), QStringLiteral("自定义3"), 80}};
        k.print = {{QStringLiteral("仓库"), QStringLiteral("STMName"), P::Text, 30},
                   {QStringLiteral("货品编码"), QStringLiteral("GoodCode"), P::Text, 100},
                   {QStringLiteral("货品名称"), QStringLiteral("GoodName"), P::Text, 200},
                   {QStringLiteral("货品规格"), QStringLiteral("GoodSpec"), P::Text, 100},
                   {QStringLiteral("货品单位"), QStringLiteral("GoodUnit"), P::Text, 10},
                   {QStringLiteral("库存下限"), QStringLiteral("DownNum"), P::Float},
                   {QStringLiteral("库存上限"), QStringLiteral("UpNum"), P::Float},
                   {QStringLiteral("当前库存"), QStringLiteral("Number"), P::Float},
                   {QStringLiteral("差量"), QStringLiteral("ZCNum"), P::Float}};
        k.printGroup = 208;
        k.sheetName = QStringLiteral("库存报警");
        k.exportFilter = XlsOrXlsxFilter();
        k.sumFields = {};
        k.sumLabels = {};
        return k;
    }();
    return s;
}

const ReportSpec& skDjCxSpec() {
    static const ReportSpec s = [] {
        // This spec is a Detail report with a date range. TSkDjCxForm never calls hideDateRow, so
        // its date pickers stay visible, unlike those of the alert windows.
        ReportSpec k = NamedReport(QStringLiteral("TFRM_SkDjCx"), QStringLiteral("按单结算情况表"), QStringLiteral("QQURYGetShouKuanQK"), 231);
        k.kind = ReportSpec::Detail;
        k.secondInt = ReportSpec::UserIdx;
        k.beginLabel = QStringLiteral("开始日期  ");
        k.endLabel = QStringLiteral("结束日期  ");
        k.columns = {
            {QStringLiteral("UNITNAME"), QStringLiteral("单位名称"), 150},     {QStringLiteral("BILLOFDOCUTYPE"), QStringLiteral("单据类型"), 80},
            {QStringLiteral("BILLNUMBER"), QStringLiteral("单据编号"), 120},   {QStringLiteral("AFDISCNTMONEY"), QStringLiteral("单据金额"), 90},
            {QStringLiteral("RECEVEMONEY"), QStringLiteral("已结算金额"), 90}, {QStringLiteral("LeftJieSuan"), QStringLiteral("未结算金额"), 90},
            {QStringLiteral("BILLDATE"), QStringLiteral("时间"), 130},         {QStringLiteral("BILLTYPEIDX"), QStringLiteral("BILLTYPEIDX"), 40, false}};
        // Export and print are both switched off, so this window is a query and display only.
        k.canExport = false;
        k.canPrint = false;
        k.sumFields = {};
        k.sumLabels = {};
        // Same two bill kinds as the receivable alert.
        k.billTypes = {14, 16};
        return k;
    }();
    return s;
}

// Hides the pickers, labels and query button of the date row (lists loaded when they open).
void hideDateRow(QHBoxLayout* row) {
    // Only items that hold a widget are hidden. Spacers return no widget and are skipped, and
    // widgets inside nested layouts are left as they are.
    for (int i = 0; i < row->count(); ++i)
        if (QWidget* w = row->itemAt(i)->widget()) w->hide();
}

// The print header of the alert windows: both dates today, texts of 14 characters.
Variant todayHeader() {
    // One row of two text fields; the alerts have no date range, so both dates are set to today.
    DataPacket p;
    p.fields = {{QStringLiteral("开始日期"), FieldType::WideString, 14}, {QStringLiteral("结束日期"), FieldType::WideString, 14}};
    p.rows.push_back({Variant(today()), Variant(today())});
    return Variant(std::move(p));
}

// The static_cast holds because registerAlertWindows registers a TAlertForm factory for each of
// the five alert specs. Callers check the result for null.
TAlertForm* openAlert(const ReportSpec& spec) { return QueryOrDiscard(static_cast<TAlertForm*>(ShowReport(spec.className))); }

// The row captions of the alert list and the settings, in the server's order of the lists.
const QString kItems[] = {QStringLiteral("采购订单"), QStringLiteral("销售订单"), QStringLiteral("应收款"), QStringLiteral("应付款")};
// Display captions with a leading space. The first four pair index-for-index with kItems and with
// list numbers 1 to 4; the fifth is the stock row, which only the alert list has.
const QString kListRows[] = {QStringLiteral(" 采购订单"), QStringLiteral(" 销售订单"), QStringLiteral(" 应收报警"), QStringLiteral(" 应付报警"),
                             QStringLiteral(" 库存数量")};
// Used both as the checkbox text and as the ALARMCOMPUTE key of the reminder row in the settings
// data.
const QString kReminder = QStringLiteral("开机提醒");

// Only digits, at most four, in the days cells.
class DigitsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base delegate makes the editor. Only a QLineEdit editor gets the validator, and that is
    // the default editor for the text items of the days column.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // The pattern accepts an empty cell, which saveSettings turns into a null day count. It
        // also rejects signs and caps the value at 9999.
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), e));
        return w;
    }
};

// The grid starts with no items, so callers must setItem every cell before item() is used on it;
// SetCounts, Load and suiButton2Click all dereference item(r, 1) directly.
QTableWidget* stringGrid(QWidget* parent, const QString& col0, const QString& col1, int rows) {
    auto* g = new QTableWidget(rows, 2, parent);
    g->setHorizontalHeaderLabels({col0, col1});
    g->verticalHeader()->hide();
    g->setColumnWidth(0, 120);
    g->setColumnWidth(1, 195);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}

}  // namespace

// ---------------------------------------------------------------- the lists

TAlertForm::TAlertForm(const ReportSpec& spec, int list) : TReportForm(spec), List(list) { hideDateRow(topRow); }

// List 0 (stock) sends the user index through the two-result call. Lists 1 to 4 send their own
// number to QDataByInt. OleCheck turns a failure code into an exception that leaves RunQuery.
bool TAlertForm::RunQuery() {
    Command = spec_.command;
    Variant data;
    bool ok = false;
    if (List == 0) {
        Variant second(int32_t(0));
        // Null date-times are sent because the date row is hidden. The second result is requested
        // but never read.
        OleCheck(ServerClient().QTwoDataByIntAndDate(accountIdx(), AppClient->UserIdx, QDateTime(), QDateTime(), data, second, Command, ok));
    } else {
        OleCheck(ServerClient().QDataByInt(accountIdx(), List, data, Command, ok));
    }
    // A refusal that comes back as text instead of a packet is shown only for lists 1 to 4,
    // prefixed with "::". The stock list fails silently.
    if (!ok || !data.packet()) {
        if (List != 0 && data.kind() == VariantKind::Text) msgbox::ShowMessage(QStringLiteral("::") + data.toString());
        return false;
    }
    cdsMain.loadPacket(data.packetPtr());
    // Only the stock list is sorted, first by warehouse and then by goods code.
    if (List == 0) SortDataSetBy(cdsMain, QStringLiteral("STMName;GoodCode"));
    AfterLoad();
    return true;
}

// Both header dates are today, matching the hidden date row.
Variant TAlertForm::PrintHeader() { return todayHeader(); }

// ---------------------------------------------------------------- settlement per bill

TSkDjCxForm::TSkDjCxForm(const ReportSpec& spec) : TReportForm(spec) {
    // The three inserts at at, at+1 and at+2 keep the label, the field and the button in that
    // order ahead of the stretch.
    const int at = topRow->count() - 1;  // before the stretch
    topRow->insertWidget(at, new QLabel(QStringLiteral("过滤"), body));
    DBProvider = new QLineEdit(body);
    // Read-only, because the text is only ever set from the trade-unit picker.
    DBProvider->setReadOnly(true);
    DBProvider->setObjectName(QStringLiteral("DBProvider"));
    topRow->insertWidget(at + 1, DBProvider);
    BtnProvider = new QPushButton(QStringLiteral(">>"), body);
    BtnProvider->setObjectName(QStringLiteral("BtnProvider"));
    topRow->insertWidget(at + 2, BtnProvider);
    connect(BtnProvider, &QPushButton::clicked, this, [this] { BtnProviderClick(); });
}

// Fills cdsSpl, which BtnProviderClick uses to turn a picked IDX into a UNITNAME. It is called
// once, when ShowSkDjCx opens the window.
bool TSkDjCxForm::LoadTradeUnits() {
    Variant data;
    bool ok = false;
    OleCheck(ServerClient().QDataByInt(accountIdx(), 0, data, QStringLiteral("QBSCEGetProvideInfo"), ok));
    if (!ok || !data.packet()) return false;
    cdsSpl.loadPacket(data.packetPtr());
    return true;
}

// Each new query result starts unfiltered.
void TSkDjCxForm::AfterLoad() {
    UnitFilter.clear();
    Refilter();
}

// The filter is cleared first, so the emptiness check sees the whole result, and a cancelled pick
// leaves the rows unfiltered. For example, if the picker returns idx 7, cdsSpl is searched for IDX
// 7, and that row's UNITNAME becomes both the shown text and the filter.
void TSkDjCxForm::BtnProviderClick() {
    if (!cdsMain.active()) return;  // nothing queried yet
    UnitFilter.clear();
    Refilter();
    if (cdsMain.isEmpty()) return;
    int idx = 0;
    QString name;
    auto& pick = sharedOpeners().selectTradeUnit;
    // Returns when no picker is registered, when the user cancels, or when the trade units were
    // never loaded.
    if (!pick || !pick(idx, name) || !cdsSpl.active()) return;
    if (!cdsSpl.locate(QStringLiteral("IDX"), Variant(int32_t(idx)))) return;
    const QString unit = cdsSpl.value(QStringLiteral("UNITNAME")).toString();
    DBProvider->setText(unit);
    UnitFilter = unit;
    Refilter();
}

// The rows whose trade unit begins with the picked name (the name is a text, never a pattern).
bool TSkDjCxForm::RowPasses(const ClientDataSet& ds, int row) const {
    // The base filter applies first; the unit prefix can only narrow it further.
    if (!TReportForm::RowPasses(ds, row)) return false;
    if (UnitFilter.isEmpty()) return true;
    const int f = ds.fieldIndex(QStringLiteral("UNITNAME"));
    // A missing UNITNAME column or a null value fails any non-empty filter.
    const Variant v = f < 0 ? Variant() : ds.valueOfRow(row, f);
    // Case-insensitive prefix match: the filter "ab" passes "ABC Co" but not "XAB".
    return !v.isNull() && v.toString().startsWith(UnitFilter, Qt::CaseInsensitive);
}

// ---------------------------------------------------------------- the alert list

TFRM_BaoJingList::TFRM_BaoJingList(QWidget* parent) : TFRM_XXX(parent) {
    setObjectName(QStringLiteral("TFRM_BaoJingList"));
    setWindowTitle(QStringLiteral("报警"));
    auto* root = new QVBoxLayout(body);
    StringGrid1 = stringGrid(body, QStringLiteral(" 报警项目"), QStringLiteral(" 报警数目"), 5);
    // Read-only; the counts come only from SetCounts.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < 5; ++r) {
        StringGrid1->setItem(r, 0, new QTableWidgetItem(kListRows[r]));
        StringGrid1->setItem(r, 1, new QTableWidgetItem(QStringLiteral(" 0")));
    }
    root->addWidget(StringGrid1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btn1 = new QPushButton(QStringLiteral("退出"), body);
    buttons->addWidget(btn1);
    root->addLayout(buttons);
    connect(btn1, &QPushButton::clicked, this, [this] { Close(); });
    // Rows are passed one-based, so the first grid row arrives as 1.
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { StringGrid1DblClick(row + 1); });
    resize(360, 310);
}

void TFRM_BaoJingList::SetCounts(const std::array<int, 5>& counts) {
    // The leading space must match the " 0" text that StringGrid1DblClick compares against.
    for (int r = 0; r < 5; ++r) StringGrid1->item(r, 1)->setText(QStringLiteral(" ") + QString::number(counts[size_t(r)]));
}

bool TFRM_BaoJingList::StringGrid1DblClick(int row) {
    // Rows outside 1 to 5, or whose count cell reads exactly " 0", open nothing.
    if (row < 1 || row > 5 || StringGrid1->item(row - 1, 1)->text() == QStringLiteral(" 0")) return false;
    // Same order as kListRows, so row 5 opens the stock list.
    TAlertForm* (*const openers[])() = {ShowStockOrderBaojing, ShowSaleOrderBaojing, ShowGatherBaojing, ShowPaymentBaojing, ShowKucunBaojin};
    TAlertForm* w = openers[row - 1]();
    if (!w) return false;
    ShowModalAndFree(w);
    return true;
}

// Only std::exception is caught; it and every malformed reply give nullopt. A usable reply needs
// at least one row and five fields.
std::optional<std::array<int, 5>> AlertCounts() {
    Variant data;
    bool ok = false;
    try {
        OleCheck(ServerClient().QDataByInt(accountIdx(), 0, data, QStringLiteral("QQURYGetBaojingCount"), ok));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const DataPacket* p = data.packet();
    if (!ok || !p || p->rows.empty() || p->fields.size() < 5) return std::nullopt;
    std::array<int, 5> counts{};
    // Read by position: column i of the first row is the count for grid row i.
    for (size_t i = 0; i < 5; ++i) counts[i] = p->rows.front()[i].toInt();
    return counts;
}

// ---------------------------------------------------------------- the settings

TFRM_BaojingInfo::TFRM_BaojingInfo(QWidget* parent) : TFRM_XXX(parent) {
    setObjectName(QStringLiteral("TFRM_BaojingInfo"));
    setWindowTitle(QStringLiteral("报警设置"));
    auto* root = new QVBoxLayout(body);
    StringGrid1 = stringGrid(body, QStringLiteral(" 报警项目"), QStringLiteral(" 报警提前天数"), 4);
    // Only the days column gets the digits-only editor.
    StringGrid1->setItemDelegateForColumn(1, new DigitsDelegate(StringGrid1));
    for (int r = 0; r < 4; ++r) {
        auto* caption = new QTableWidgetItem(kListRows[r]);
        // The caption column is made read-only per item, because the grid as a whole stays
        // editable for the days column.
        caption->setFlags(caption->flags() & ~Qt::ItemIsEditable);
        StringGrid1->setItem(r, 0, caption);
        StringGrid1->setItem(r, 1, new QTableWidgetItem);
    }
    root->addWidget(StringGrid1, 1);
    auto* buttons = new QHBoxLayout;
    chk1 = new QCheckBox(kReminder, body);
    buttons->addWidget(chk1);
    buttons->addStretch();
    suiButton2 = new QPushButton(QStringLiteral("保存"), body);
    suiButton3 = new QPushButton(QStringLiteral("退出"), body);
    buttons->addWidget(suiButton2);
    buttons->addWidget(suiButton3);
    root->addLayout(buttons);
    connect(suiButton2, &QPushButton::clicked, this, [this] { suiButton2Click(); });
    connect(suiButton3, &QPushButton::clicked, this, [this] { Close(); });
    connect(chk1, &QCheckBox::toggled, this, [this] {
        // Load checks the box in code; without the loading_ guard, that would save the reminder
        // back to the server straight away.
        if (!loading_) chk1Click();
    });
    resize(360, 290);
}

// loaded_ keeps the whole packet so that saveSettings can send only the edits later. Rows are
// matched on their ALARMCOMPUTE text, and rows matching neither kItems nor kReminder are ignored.
bool TFRM_BaojingInfo::Load() {
    Variant data;
    bool ok = false;
    OleCheck(ServerClient().QDataByInt(accountIdx(), 0, data, QStringLiteral("QQURYGetBaojingInfo"), ok));
    const DataPacket* p = data.packet();
    if (!ok || !p) return false;
    loaded_.setData(data);
    const int fItem = p->fieldIndex(QStringLiteral("ALARMCOMPUTE")), fDays = p->fieldIndex(QStringLiteral("daycount"));
    if (fItem < 0 || fDays < 0) return false;
    loading_ = true;
    for (const VariantList& r : p->rows) {
        const QString item = r[size_t(fItem)].toString();
        const Variant& days = r[size_t(fDays)];
        for (int i = 0; i < 4; ++i)
            if (item == kItems[i]) StringGrid1->item(i, 1)->setText(days.isNull() ? QString() : QString::number(days.toInt()));
        // The box is checked only when the count is exactly 1.
        if (item == kReminder) chk1->setChecked(!days.isNull() && days.toInt() == 1);
    }
    loading_ = false;
    return true;
}

// The application-server client shows a refusal (the server checks every number).
bool TFRM_BaojingInfo::saveSettings(const QList<std::pair<QString, QString>>& rows) {
    // Returns false without any message if Load never filled loaded_.
    if (!loaded_.active()) return false;
    for (const auto& [item, days] : rows) {
        // Items absent from the loaded data are skipped without notice.
        if (!loaded_.locate(QStringLiteral("ALARMCOMPUTE"), Variant(item))) continue;
        loaded_.edit();
        // A blank cell becomes null; "12" becomes 12.
        loaded_.fieldByName(QStringLiteral("daycount")).setValue(days.trimmed().isEmpty() ? Variant() : Variant(int32_t(days.toInt())));
        loaded_.post();
    }
    // The delta holds only the edits posted since the last merge.
    Variant data = loaded_.delta(), error;
    bool ok = false;
    OleCheck(ServerClient().UDeltaData(accountIdx(), AppClient->UserName, data, ok, error, QStringLiteral("UQURYUpdateBaojingInfo")));
    // On success the edits are merged so they are not sent again. On failure loaded_ reverts, but
    // the grid still shows the typed text.
    if (ok)
        loaded_.mergeChangeLog();
    else
        loaded_.cancelUpdates();
    return ok;
}

bool TFRM_BaojingInfo::suiButton2Click() {
    // A cell still being edited counts with its typed text.
    if (QWidget* editor = StringGrid1->indexWidget(StringGrid1->currentIndex())) QMetaObject::invokeMethod(StringGrid1, "commitData", Q_ARG(QWidget*, editor));
    // Cell text is paired with kItems by index, so the grid rows must stay in the same order as
    // kItems.
    QList<std::pair<QString, QString>> rows;
    for (int i = 0; i < 4; ++i) rows.append({kItems[i], StringGrid1->item(i, 1)->text()});
    if (!saveSettings(rows)) return false;
    // The confirmation appears only after the server accepted the save.
    msgbox::ShowMessage(QStringLiteral("保存成功！"));
    return true;
}

// Saves only the reminder row, apart from the days grid, so each toggle is its own server round
// trip.
bool TFRM_BaojingInfo::chk1Click() { return saveSettings({{kReminder, chk1->isChecked() ? QStringLiteral("1") : QStringLiteral("0")}}); }

// ---------------------------------------------------------------- openers

TAlertForm* ShowStockOrderBaojing() { return openAlert(stockOrderSpec()); }
TAlertForm* ShowSaleOrderBaojing() { return openAlert(saleOrderSpec()); }
TAlertForm* ShowGatherBaojing() { return openAlert(gatherSpec()); }
TAlertForm* ShowPaymentBaojing() { return openAlert(paymentSpec()); }
TAlertForm* ShowKucunBaojin() { return openAlert(kucunSpec()); }

// Without a client or the right, a message is shown and no window opens. An exception from
// HasRight gives null with no message.
TSkDjCxForm* ShowSkDjCx() {
    try {
        if (!AppClient || !AppClient->HasRight(AppClient->UserIdx, 231, 1)) {
            TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), QStringLiteral("按单结算清单"), 1);
            return nullptr;
        }
    } catch (const std::exception&) {
        return nullptr;
    }
    auto* form = static_cast<TSkDjCxForm*>(ShowReport(skDjCxSpec().className));
    // LoadTradeUnits' result isn't checked. An empty unit list just makes the picker button do
    // nothing later.
    return DiscardOnFailure(form, [form] { form->LoadTradeUnits(); });
}

// Makes the list from counts already known, with no server call.
TFRM_BaoJingList* ShowBaoJingListWith(const std::array<int, 5>& counts) {
    auto* form = new TFRM_BaoJingList;
    form->SetCounts(counts);
    return form;
}

TFRM_BaoJingList* ShowBaoJingList() {
    const auto counts = AlertCounts();
    // When the counts cannot be fetched, every row shows 0, so no row opens a window.
    return ShowBaoJingListWith(counts ? *counts : std::array<int, 5>{});
}

TFRM_BaojingInfo* ShowBaojingInfo() {
    auto* form = new TFRM_BaojingInfo;
    return DiscardOnFailure(form, [form] { form->Load(); });
}

// Lists 1 to 4 are sent to the server as the list number. List 0 makes RunQuery take the stock
// path.
void registerAlertWindows() {
    RegisterReport(stockOrderSpec(), [](const ReportSpec& s) -> TReportForm* { return new TAlertForm(s, 1); });
    RegisterReport(saleOrderSpec(), [](const ReportSpec& s) -> TReportForm* { return new TAlertForm(s, 2); });
    RegisterReport(gatherSpec(), [](const ReportSpec& s) -> TReportForm* { return new TAlertForm(s, 3); });
    RegisterReport(paymentSpec(), [](const ReportSpec& s) -> TReportForm* { return new TAlertForm(s, 4); });
    RegisterReport(kucunSpec(), [](const ReportSpec& s) -> TReportForm* { return new TAlertForm(s, 0); });
    RegisterReport(skDjCxSpec(), [](const ReportSpec& s) -> TReportForm* { return new TSkDjCxForm(s); });
}

}  // namespace belq::reports
