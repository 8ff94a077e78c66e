/*
 * Builds the money report specifications and registers each with the report frame, some with a
 * factory for a subclass. Each builder starts from NamedReport and fills in columns, print fields,
 * filters, date mode and the bill types a double click may open. spec(i) keeps the results in a
 * function-local static array, so every reference handed to RegisterReport stays valid for the
 * program's life. The subclasses change the frame's widgets and behaviour: Enter filtering in the
 * income detail, printing through printWithSetup for the account windows, a calculated remark
 * column in the ledger, and a business-status heading that opens its bills in a modal child whose
 * indexes become the query arguments.
 */
#include "MoneyReports.h"

#include "AppClient.h"
#include "BillCatalogue.h"
#include "DBGrid.h"
#include "FocusMover.h"
#include "Openers.h"
#include "PrintStyles.h"
#include "Rights.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace belq::reports {

namespace {

using C = ReportColumn;
using P = PrintField;

// The bill types each detail opens with a double click.
const std::vector<int> kExpenseBills{17, 52};
const std::vector<int> kIncomeBills{51, 18};
// The bills on an account's ledger: those that move a money account.
const std::vector<int> kAccountBills = [] {
    // Filled once, at static initialisation, by an immediately invoked lambda; the types keep the
    // order of bills::kBillKinds.
    std::vector<int> out;
    for (const bills::BillKind& k : bills::kBillKinds)
        if (k.movesAccount()) out.push_back(k.type);
    return out;
}();
// Used only by fareStatusItem, where billTypeField names the BILLTYPE column that holds each row's
// bill type.
const std::vector<int> kFareBills{2, 14, 10, 16, 11, 12, 13, 8, 17, 18, 51, 52, 53, 54, 55, 56};

// The date captions of most money reports: a word and two blanks each.
void moneyDateLabels(ReportSpec& s) {
    s.beginLabel = QStringLiteral("开始日期  ");
    s.endLabel = QStringLiteral("结束日期  ");
}

// A report without the footer of totals.
void moneyWithoutTotals(ReportSpec& s) {
    // Both lists are cleared together because sum fields and sum labels pair up by position, as in
    // fareStatusItem.
    s.sumFields.clear();
    s.sumLabels.clear();
}

// One builder serves expense and income; the flag picks the class name, caption, query and number
// given to NamedReport, and detailClass names the class that itemDetail builds for the same flag.
ReportSpec itemSummary(bool expense) {
    ReportSpec s = NamedReport(expense ? QStringLiteral("TFrm_PutOutMtb") : QStringLiteral("TFRM_PutInMtb"),
                               expense ? QStringLiteral("费用汇总") : QStringLiteral("收入汇总"),
                               expense ? QStringLiteral("QQURYGetPutOutMtb") : QStringLiteral("QQURYGetPutInMtb"), expense ? 179 : 177);
    // Only the income summary replaces the query button caption; the expense one keeps
    // NamedReport's default.
    if (!expense) s.queryCaption = QStringLiteral("查找");
    s.columns = {C{QStringLiteral("ITEMNAME"), QStringLiteral("项目名称"), 240}, C{QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 120}};
    s.sortFields = {QStringLiteral("SUMMONEY")};
    s.print = {P{QStringLiteral("项目名称"), QStringLiteral("ITEMNAME")}, P{QStringLiteral("金额"), QStringLiteral("SUMMONEY"), P::Float}};
    s.detailClass = expense ? QStringLiteral("TFRM_PutOutSub") : QStringLiteral("TFRM_PutInSub");
    s.keyField = QStringLiteral("IDX");
    s.nameField = QStringLiteral("ITEMNAME");
    return s;
}

// The two branches differ in column order, the number of filters (six against four), the export
// filter, the date captions and how SUMMONEY prints (Float against FloatText).
ReportSpec itemDetail(bool expense) {
    ReportSpec s = NamedReport(expense ? QStringLiteral("TFRM_PutOutSub") : QStringLiteral("TFRM_PutInSub"),
                               expense ? QStringLiteral("费用明细") : QStringLiteral("收入明细"),
                               expense ? QStringLiteral("QQURYGetPutOutSub") : QStringLiteral("QQURYGetPutInSub"), expense ? 180 : 178);
    s.kind = ReportSpec::Detail;
    s.dates = ReportSpec::NowBoth;
    s.columnVisibility = true;
    if (expense) s.exportFilter = XlsOrXlsxFilter();
    // Expense and income caption the bill number column differently; the same text is reused for
    // the column and its print field.
    const QString number = expense ? QStringLiteral("单据编号") : QStringLiteral("单据编码");
    if (expense) {
        s.beginLabel = QStringLiteral("起始日期:");
        s.endLabel = QStringLiteral("终止日期：");
        s.columns = {C{QStringLiteral("BILLDATE"), QStringLiteral("单据日期")},      C{QStringLiteral("BILLNUMBER"), number, 160},
                     C{QStringLiteral("UNITNAME"), QStringLiteral("单位名称"), 120}, C{QStringLiteral("ITEMNAME"), QStringLiteral("项目名称"), 100},
                     C{QStringLiteral("SORTNAME"), QStringLiteral("项目类别")},      C{QStringLiteral("SUMMONEY"), QStringLiteral("金额")},
                     C{QStringLiteral("EMPLOYEENAME"), QStringLiteral("业务员")},    C{QStringLiteral("DepartmentName"), QStringLiteral("部门")},
                     C{QStringLiteral("ZHUREMARK"), QStringLiteral("摘要"), 140},    C{QStringLiteral("REMARK"), QStringLiteral("备注"), 140}};
        s.filters = {{QStringLiteral("项目名称：   "), QStringLiteral("ITEMNAME")}, {QStringLiteral("业 务 员："), QStringLiteral("EMPLOYEENAME")},
                     {QStringLiteral("往来单位："), QStringLiteral("UNITNAME")},    {QStringLiteral("项目类别："), QStringLiteral("SORTNAME")},
                     {QStringLiteral("摘要：   "), QStringLiteral("ZHUREMARK")},    {QStringLiteral("备注："), QStringLiteral("REMARK")}};
        s.print = {P{QStringLiteral("单据日期"), QStringLiteral("BILLDATE"), P::Date}, P{number, QStringLiteral("BILLNUMBER"), P::Text, 50},
                   P{QStringLiteral("单位名称"), QStringLiteral("UNITNAME")},          P{QStringLiteral("项目名称"), QStringLiteral("ITEMNAME")},
                   P{QStringLiteral("金额"), QStringLiteral("SUMMONEY"), P::Float},    P{QStringLiteral("业务员"), QStringLiteral("EMPLOYEENAME")},
                   P{QStringLiteral("部门"), QStringLiteral("DepartmentName")},        P{QStringLiteral("项目类别"), QStringLiteral("SORTNAME")},
                   P{QStringLiteral("备注"), QStringLiteral("REMARK"), P::Text, 100},  P{QStringLiteral("主备注"), QStringLiteral("ZHUREMARK"), P::Text, 100}};
        s.billTypes = kExpenseBills;
    } else {
        moneyDateLabels(s);
        s.queryCaption = QStringLiteral("查找");
        s.columns = {C{QStringLiteral("BILLDATE"), QStringLiteral("单据日期")},
                     C{QStringLiteral("BILLOFDOCUTYPE"), QStringLiteral("单据类型")},
                     C{QStringLiteral("BILLNUMBER"), number, 160},
                     C{QStringLiteral("ITEMNAME"), QStringLiteral("项目名称"), 100},
                     C{QStringLiteral("SORTNAME"), QStringLiteral("项目类别")},
                     C{QStringLiteral("SUMMONEY"), QStringLiteral("金额")},
                     C{QStringLiteral("EMPLOYEENAME"), QStringLiteral("业务员")},
                     C{QStringLiteral("UNITNAME"), QStringLiteral("单位名称"), 120},
                     C{QStringLiteral("DepartmentName"), QStringLiteral("部门")},
                     C{QStringLiteral("ZHUREMARK"), QStringLiteral("摘要"), 140},
                     C{QStringLiteral("REMARK"), QStringLiteral("备注"), 140}};
        // The first three filters must stay item, salesman and trade unit in this order, because
        // TFRM_PutInSub::ItemEditEnter pairs filterEdits by index with ITEMNAME, EMPLOYEENAME and
        // UNITNAME.
        s.filters = {{QStringLiteral("项目名称：   "), QStringLiteral("ITEMNAME")},
                     {QStringLiteral("业务员："), QStringLiteral("EMPLOYEENAME")},
                     {QStringLiteral("往来单位："), QStringLiteral("UNITNAME")},
                     {QStringLiteral("项目类别："), QStringLiteral("SORTNAME")}};
        s.print = {P{QStringLiteral("单据日期"), QStringLiteral("BILLDATE"), P::Date},
                   P{QStringLiteral("单据类型"), QStringLiteral("BILLOFDOCUTYPE")},
                   P{number, QStringLiteral("BILLNUMBER"), P::Text, 50},
                   P{QStringLiteral("项目名称"), QStringLiteral("ITEMNAME")},
                   P{QStringLiteral("金额"), QStringLiteral("SUMMONEY"), P::FloatText},
                   P{QStringLiteral("业务员"), QStringLiteral("EMPLOYEENAME")},
                   P{QStringLiteral("单位名称"), QStringLiteral("UNITNAME")},
                   P{QStringLiteral("部门"), QStringLiteral("DepartmentName")},
                   P{QStringLiteral("项目类别"), QStringLiteral("SORTNAME")},
                   P{QStringLiteral("备注"), QStringLiteral("REMARK")},
                   P{QStringLiteral("主备注"), QStringLiteral("ZHUREMARK")}};
        s.billTypes = kIncomeBills;
    }
    // Set after the branch so both kinds share the same sort choices.
    s.sortFields = {QStringLiteral("BILLDATE"), QStringLiteral("BILLNUMBER"), QStringLiteral("SUMMONEY")};
    return s;
}

ReportSpec accountSummary() {
    ReportSpec s = NamedReport(QStringLiteral("TFRM_MoneyAccMtb"), QStringLiteral("现金银行汇总"), QStringLiteral("QQURYGetMoneyAccMtb"), 181);
    s.columns = {C{QStringLiteral("GATHERINGPAYMENTACCOUNT"), QStringLiteral("帐户"), 240}, C{QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 120}};
    s.print = {P{QStringLiteral("帐户"), QStringLiteral("GATHERINGPAYMENTACCOUNT")}, P{QStringLiteral("金额"), QStringLiteral("SUMMONEY"), P::Float}};
    s.detailClass = QStringLiteral("TFRM_MoneyAccSub");
    // The account summary's detailClass is the ledger, TFRM_MoneyAccSub, whose label shows the
    // frame's KeyName.
    s.keyField = QStringLiteral("ACCOUNTID");
    s.nameField = QStringLiteral("GATHERINGPAYMENTACCOUNT");
    return s;
}

ReportSpec accountLedger() {
    ReportSpec s = NamedReport(QStringLiteral("TFRM_MoneyAccSub"), QStringLiteral("现金银行明细"), QStringLiteral("QQURYGetMoneyAccSub"), 182);
    s.kind = ReportSpec::Detail;
    moneyDateLabels(s);
    // The lowercase remark column is not returned by the query; it is the calculated field that
    // the TFRM_MoneyAccSub constructor adds, and it is left out of the print fields.
    s.columns = {C{QStringLiteral("BILLDATE"), QStringLiteral("单据日期")},       C{QStringLiteral("BILLNUMBER"), QStringLiteral("单据编号"), 160},
                 C{QStringLiteral("BILLOFDOCUTYPE"), QStringLiteral("单据类型")}, C{QStringLiteral("ITEMNAME"), QStringLiteral("项目名称"), 110},
                 C{QStringLiteral("ADDMONEY"), QStringLiteral("增加金额")},       C{QStringLiteral("DECMONEY"), QStringLiteral("减少金额")},
                 C{QStringLiteral("LEFTMONEY"), QStringLiteral("剩余金额")},      C{QStringLiteral("EMPLOYEENAME"), QStringLiteral("业务员")},
                 C{QStringLiteral("remark"), QStringLiteral("摘要"), 160}};
    s.print = {P{QStringLiteral("单据日期"), QStringLiteral("BILLDATE"), P::Date},   P{QStringLiteral("单据编号"), QStringLiteral("BILLNUMBER"), P::Text, 50},
               P{QStringLiteral("单据类型"), QStringLiteral("BILLOFDOCUTYPE")},      P{QStringLiteral("项目名称"), QStringLiteral("ITEMNAME")},
               P{QStringLiteral("增加金额"), QStringLiteral("ADDMONEY"), P::Float},  P{QStringLiteral("减少金额"), QStringLiteral("DECMONEY"), P::Float},
               P{QStringLiteral("剩余金额"), QStringLiteral("LEFTMONEY"), P::Float}, P{QStringLiteral("业务员"), QStringLiteral("EMPLOYEENAME")}};
    // The ledger has no totals footer; each row carries its own LEFTMONEY instead.
    moneyWithoutTotals(s);
    s.billTypes = kAccountBills;
    return s;
}

ReportSpec fundQuery() {
    // Built without the number argument that the other NamedReport calls pass, and printing is
    // switched off below.
    ReportSpec s = NamedReport(QStringLiteral("TFRM_BANKROLLMID"), QStringLiteral("资金查询"), QStringLiteral("QQURYGetBankRollMid"));
    s.exportFilter = XlsOrXlsxFilter();
    s.columns = {C{QStringLiteral("ACCOUNTNAME"), QStringLiteral("帐户名称"), 240}, C{QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 120}};
    s.canPrint = false;
    return s;
}

ReportSpec fareStatus() {
    ReportSpec s = NamedReport(QStringLiteral("TFRM_FARESTATUSMTB"), QStringLiteral("经营状况汇总"), QStringLiteral("QQURYGetFareStatusMtb"), 232);
    s.dates = ReportSpec::MonthStart;
    moneyDateLabels(s);
    s.columns = {C{QStringLiteral("CODENAME"), QStringLiteral("编码"), 100}, C{QStringLiteral("ITEMNAME"), QStringLiteral("科目名称"), 200},
                 C{QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 120}};
    moneyWithoutTotals(s);
    // TFRM_FARESTATUSMTB overrides PrintData to hand cdsMain.data() to the print of this group.
    s.printGroup = 1001;
    return s;
}

ReportSpec fareStatusItem() {
    ReportSpec s = NamedReport(QStringLiteral("TFRM_FARESTATUSITEM"), QStringLiteral("经营状况项目分析"), QStringLiteral("QQURYGetFareStatusItem"));
    s.kind = ReportSpec::Detail;
    // The second integer argument of the query comes from Key, which ShowFareStatusItem sets to
    // the type index before it queries.
    s.secondInt = ReportSpec::Key;
    s.columns = {C{QStringLiteral("ITEMNAME"), QStringLiteral("项目名称"), 110},     C{QStringLiteral("BILLNUMBER"), QStringLiteral("单据编号"), 160},
                 C{QStringLiteral("BILLOFDOCUTYPE"), QStringLiteral("单据类型")},    C{QStringLiteral("BILLDATE"), QStringLiteral("单据日期")},
                 C{QStringLiteral("EMPLOYEENAME"), QStringLiteral("业务员")},        C{QStringLiteral("ADDMONEY"), QStringLiteral("增加金额")},
                 C{QStringLiteral("DEMONEY"), QStringLiteral("减少金额"), 90, false}};
    // DEMONEY is totalled first and paired with the first label, then ADDMONEY with the second.
    s.sumFields = {QStringLiteral("DEMONEY"), QStringLiteral("ADDMONEY")};
    s.sumLabels = {QStringLiteral("减少金额"), QStringLiteral("增加金额")};
    s.canPrint = false;
    s.billTypes = kFareBills;
    s.billTypeField = QStringLiteral("BILLTYPE");
    return s;
}

// The rows live as long as the program (the frame keeps pointers to them).
const ReportSpec& spec(int i) {
    // The array index is the number RegisterMoneyReports uses: 0 and 1 are the expense summary and
    // detail, 2 and 3 the income ones, 4 and 5 the account summary and ledger, 6 the fund query, 7
    // and 8 the business status and its items; i must lie in 0..8.
    static const ReportSpec specs[] = {itemSummary(true), itemDetail(true), itemSummary(false), itemDetail(false), accountSummary(),
                                       accountLedger(),   fundQuery(),      fareStatus(),       fareStatusItem()};
    return specs[i];
}

// Hides the widgets of a row of the frame (the date row of the windows that show no dates).
void hideRow(QHBoxLayout* row) {
    // Items without a widget (spacers, nested layouts) are skipped, so widgets inside a nested
    // layout stay visible.
    for (int i = 0; i < row->count(); ++i)
        if (QWidget* w = row->itemAt(i)->widget()) w->setVisible(false);
}

// The print of the windows whose print setup is always allowed.
void printWithSetup(TReportForm& f, int group) {
    // Returns without printing on an inactive or empty data set; no print right is checked here,
    // so each caller decides that.
    if (!f.cdsMain.active() || f.cdsMain.isEmpty()) return;
    const Variant data = f.PrintData();
    printing::PrintReportGroup(group, f.PrintHeader(), data, true);
}

}  // namespace

// ---- Income detail

TFRM_PutInSub::TFRM_PutInSub(const ReportSpec& spec) : TReportForm(spec) {
    // The first filter edit is the item edit; Enter in it runs ItemEditEnter instead of the
    // frame's default handling.
    FocusMover::keepKeys(filterEdits.front());
    connect(filterEdits.front(), &QLineEdit::returnPressed, this, &TFRM_PutInSub::ItemEditEnter);
}

void TFRM_PutInSub::PrintRows() {
    // The row check comes before the base class's print, so an empty list never reaches the right
    // check.
    if (cdsMain.active() && !cdsMain.isEmpty()) TReportForm::PrintRows();
}

void TFRM_PutInSub::ItemEditEnter() {
    if (!cdsMain.active() || cdsMain.isEmpty()) return;
    static const char* const kColumns[] = {"ITEMNAME", "EMPLOYEENAME", "UNITNAME"};
    // Starting from 1=1 lets each clause begin with and. Only the first non-empty of the item,
    // salesman and unit edits is used, then the loop stops; with item empty and salesman Li the
    // filter becomes 1=1 and EMPLOYEENAME like with sqlQuote of Li%. With all three empty the
    // expression stays 1=1.
    QString expression = QStringLiteral("1=1");
    for (size_t i = 0; i < std::size(kColumns) && i < filterEdits.size(); ++i) {
        const QString text = filterEdits[i]->text();
        if (text.isEmpty()) continue;
        expression += QStringLiteral(" and %1 like  %2").arg(QLatin1String(kColumns[i]), sqlQuote(text + QLatin1Char('%')));
        break;
    }
    SetFilterExpression(expression);
}

// ---- Account summary

TFRM_MoneyAccMtb::TFRM_MoneyAccMtb(const ReportSpec& spec) : TReportForm(spec) {
    // Every widget of the top row except the query button is hidden; widgets in nested layouts are
    // not reached.
    for (int i = 0; i < topRow->count(); ++i)
        if (QWidget* w = topRow->itemAt(i)->widget(); w && w != btnQuery) w->setVisible(false);
}

// Printed without a print right, always with print setup.
void TFRM_MoneyAccMtb::PrintRows() { PrintAll(); }
// 181 is the same number this report passes to NamedReport in accountSummary.
void TFRM_MoneyAccMtb::PrintAll() { printWithSetup(*this, 181); }

// ---- Account ledger

TFRM_MoneyAccSub::TFRM_MoneyAccSub(const ReportSpec& spec) : TReportForm(spec) {
    // Inserting the caption at the button's index and lblAccount one after it leaves the query
    // button to the right of both.
    const int at = topRow->indexOf(btnQuery);
    topRow->insertWidget(at, new QLabel(QStringLiteral("帐户名称：    "), body));
    lblAccount = new QLabel(body);
    lblAccount->setMinimumWidth(140);
    topRow->insertWidget(at + 1, lblAccount);
    // The calculated field must exist before data is loaded. For each row the bill type comes from
    // the number's prefix, and the remark is looked up by type and MAINTABLEIDX; rows with no
    // matching prefix or summary keep remark empty.
    cdsMain.addCalcField(FieldDef{QStringLiteral("remark"), FieldType::WideString, 50, false});
    cdsMain.onCalcFields = [this](ClientDataSet& ds) {
        const int type = BillTypeOfNumber(ds.value(QStringLiteral("BILLNUMBER")).toString());
        if (!type) return;
        const auto it = BillSummaries.constFind({type, int(ds.value(QStringLiteral("MAINTABLEIDX")).toInt64())});
        if (it != BillSummaries.constEnd()) ds.fieldByName(QStringLiteral("remark")).setValue(Variant(*it));
    };
    // Summaries are loaded once, when the window is made, so bills saved later show no remark
    // until a new ledger window opens.
    LoadBillSummaries();
}

// The bill of an account's ledger row by its number: the bill that moves an account whose prefix the
// number starts with, told apart by the first three letters (0: none).
int TFRM_MoneyAccSub::BillTypeOfNumber(const QString& number) {
    // Numbers shorter than three characters give 0. Otherwise the first account-moving kind in
    // catalogue order whose prefix starts with the same three characters wins, so two kinds
    // sharing those letters resolve to the earlier one.
    const QString head = number.left(3);
    if (head.size() < 3) return 0;
    for (const bills::BillKind& k : bills::kBillKinds)
        if (k.movesAccount() && head == QLatin1String(k.prefix).left(3)) return k.type;
    return 0;
}

void TFRM_MoneyAccSub::LoadBillSummaries() {
    // Cleared first, so that a failed or skipped load leaves an empty map rather than old
    // summaries.
    BillSummaries.clear();
    if (!AppClient || !AppClientIntf) return;
    Variant data1, data2;
    bool ok = false;
    try {
        // The column text joins the money bill tables with union, so every branch must yield idx,
        // BILLTYPEIDX and REMARK, and duplicate rows collapse.
        OleCheck(AppClientIntf->GetDataBySqlStr(
            QStringLiteral(" DEIM_ADJUSTACCOUNTMTB "),
            QStringLiteral(" idx,BILLTYPEIDX,REMARK from DEIM_PAYMENTMTB  union select idx,BILLTYPEIDX,REMARK from DEIM_GATHERMTB  union select "
                           "idx,BILLTYPEIDX,REMARK from DEIM_BANKINOUT  union select idx,BILLTYPEIDX,REMARK from DEIM_EXPENSEMTB  union select "
                           "idx,BILLTYPEIDX,REMARK from DEIM_OTHERINCOMEMTB  union select idx,BILLTYPEIDX,REMARK  "),
            QString(), QString(), AppClient->AccountIdx, -1, data1, data2, ok));
    } catch (const std::exception&) {
        // An exception from the call counts the same as a call that reports failure.
        ok = false;
    }
    const DataPacket* p = data1.packet();
    if (!ok || !p) return;
    const int fType = p->fieldIndex(QStringLiteral("billtypeidx")), fIdx = p->fieldIndex(QStringLiteral("idx")),
              fRemark = p->fieldIndex(QStringLiteral("remark"));
    // Returns without filling anything if any of the three columns is missing from the packet.
    if (fType < 0 || fIdx < 0 || fRemark < 0) return;
    // QHash::insert replaces an existing key, so for a repeated (type, idx) pair the last row
    // wins; a null REMARK is stored as an empty string.
    for (const VariantList& r : p->rows)
        BillSummaries.insert({int(r[size_t(fType)].toInt64()), int(r[size_t(fIdx)].toInt64())},
                             r[size_t(fRemark)].isNull() ? QString() : r[size_t(fRemark)].toString());
}

void TFRM_MoneyAccSub::PrintAll() { printWithSetup(*this, 182); }

// The print right is asked; print setup is always allowed.
void TFRM_MoneyAccSub::PrintRows() {
    // Only the ledger asks for the print right; PrintAll itself checks nothing, and the account
    // summary calls it directly.
    if (!HasReportRight(kRightPrint)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有打印该单据的权限！"), QStringLiteral("现金银行明细"), 1);
        return;
    }
    PrintAll();
}

void TFRM_MoneyAccSub::AfterLoad() {
    // The label is set both after each load and on each show, so it reflects KeyName at either
    // moment.
    lblAccount->setText(KeyName);
    TReportForm::AfterLoad();
}

void TFRM_MoneyAccSub::showEvent(QShowEvent* e) {
    lblAccount->setText(KeyName);
    TReportForm::showEvent(e);
}

// ---- Business status

void TFRM_FARESTATUSMTB::OpenCurrent() {
    // Rows with SORTIDX 0 open nothing; other rows pass their TYPEIDX, SORTIDX and ITEMIDX with
    // the summary's own date texts, and a window that failed to open comes back as nullptr and is
    // skipped.
    const int sort = cdsMain.value(QStringLiteral("SORTIDX")).toInt();
    if (sort == 0) return;
    TFRM_FARESTATUSITEM* w =
        ShowFareStatusItem(cdsMain.value(QStringLiteral("TYPEIDX")).toInt(), sort, cdsMain.value(QStringLiteral("ITEMIDX")).toInt(), BeginText(), EndText());
    if (w) ShowModalAndFree(w);
}

Variant TFRM_FARESTATUSMTB::PrintData() { return cdsMain.data(); }

TFRM_FARESTATUSITEM::TFRM_FARESTATUSITEM(const ReportSpec& spec) : TReportForm(spec) {
    // The date row is hidden because the dates come from the summary; the new query button goes
    // just before BtnExcel in the bottom row.
    hideRow(topRow);
    btnFooterQuery = new QPushButton(QStringLiteral("查询"), body);
    bottomRow->insertWidget(bottomRow->indexOf(BtnExcel), btnFooterQuery);
    connect(btnFooterQuery, &QPushButton::clicked, this, [this] { RunQuery(); });
}

void TFRM_FARESTATUSITEM::QueryArguments(int& second, Variant& first, Variant& second2) {
    // The type index fills the integer argument and the sort and item indexes travel as 32-bit
    // Variants.
    second = TypeIdx;
    first = Variant(int32_t(SortIdx));
    second2 = Variant(int32_t(ItemIdx));
}

TFRM_FARESTATUSITEM* ShowFareStatusItem(int typeIdx, int sortIdx, int itemIdx, const QString& begin, const QString& end) {
    // Opened without a key so that the frame does not query before the heading is set.
    auto* w = qobject_cast<TFRM_FARESTATUSITEM*>(ShowReport(QStringLiteral("TFRM_FARESTATUSITEM"), -1, begin, end));
    // Key and TypeIdx both take typeIdx; fields are set before QueryOrDiscard so the first query
    // already carries them.
    if (!w) return nullptr;
    w->Key = typeIdx;
    w->TypeIdx = typeIdx;
    w->SortIdx = sortIdx;
    w->ItemIdx = itemIdx;
    return QueryOrDiscard(w);
}

void RegisterMoneyReports() {
    // Indexes 0 to 2 use the plain TReportForm; the others get a factory for their subclass.
    RegisterReport(spec(0));
    RegisterReport(spec(1));
    RegisterReport(spec(2));
    RegisterReport(spec(3), [](const ReportSpec& s) -> TReportForm* { return new TFRM_PutInSub(s); });
    RegisterReport(spec(4), [](const ReportSpec& s) -> TReportForm* { return new TFRM_MoneyAccMtb(s); });
    RegisterReport(spec(5), [](const ReportSpec& s) -> TReportForm* { return new TFRM_MoneyAccSub(s); });
    RegisterReport(spec(6), [](const ReportSpec& s) -> TReportForm* {
        // The fund query is a plain TReportForm whose only change is the text of its export
        // button.
        auto* f = new TReportForm(s);
        f->BtnExcel->setText(QStringLiteral("Excel"));
        return f;
    });
    RegisterReport(spec(7), [](const ReportSpec& s) -> TReportForm* { return new TFRM_FARESTATUSMTB(s); });
    RegisterReport(spec(8), [](const ReportSpec& s) -> TReportForm* { return new TFRM_FARESTATUSITEM(s); });
}

}  // namespace belq::reports
