/*
 * Builds and registers the three windows of gross profit by salesman: the amount per salesman, the
 * bills of one salesman and the bill lines under the query-condition dialog. Each spec starts from
 * ProfitReport, which fixes the kind and passes the user's IDX as second argument, then adds
 * columns, sort fields, sums, export and print fields. The summary names TFRM_RESTOCKPROFITSUB as
 * its detail class, with IDX as key field and EMPLOYEENAME as name field. The bills window is a
 * TProfitBillsForm, so its rows open the lines of a bill through ShowProfitBillSub.
 */
#include "ProfitBySalesman.h"

#include "AppClient.h"
#include "ProfitByUnit.h"
#include "Rights.h"
#include "partners/Partners.h"

#include <QPushButton>

namespace belq::reports {

namespace {

using C = ReportColumn;
using P = PrintField;

// Rights object 183, with its own refusal caption; the hidden IDX column is the key field for the
// TFRM_RESTOCKPROFITSUB detail.
ReportSpec salesmanSummarySpec() {
    ReportSpec r = ProfitReport(QStringLiteral("TFRM_ProfitByEmployMtb"), QStringLiteral("毛利汇总_按业务员"), QStringLiteral("QQURYGetProfitByEmplyMtb"),
                                ReportSpec::Summary, 183, QStringLiteral("销售毛利汇总按业务员"));
    r.actionCaption = QStringLiteral("销售毛利汇总_按业务员");
    r.columns = {C{QStringLiteral("EMPLOYEENAME"), QStringLiteral("业务员"), 200}, C{QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 120},
                 C{QStringLiteral("IDX"), QString(), 60, false}};
    r.sortFields = {QStringLiteral("SUMMONEY")};
    r.sheetName = QStringLiteral("毛利汇总_按业务员");
    r.exportFilter = XlsOrXlsxFilter();
    r.print = {P{QStringLiteral("业务员"), QStringLiteral("EMPLOYEENAME"), P::Text}, P{QStringLiteral("金额"), QStringLiteral("SUMMONEY"), P::Float}};
    r.detailClass = QStringLiteral("TFRM_RESTOCKPROFITSUB");
    r.keyField = QStringLiteral("IDX");
    r.nameField = QStringLiteral("EMPLOYEENAME");
    return r;
}

// No rights object or refusal caption is passed here, unlike the summary and the lines; export and
// print are switched off.
ReportSpec salesmanBillsSpec() {
    ReportSpec r = ProfitReport(QStringLiteral("TFRM_RESTOCKPROFITSUB"), QStringLiteral("业务员毛利单据汇总"), QStringLiteral("QQURYGetRestockProfitSub"),
                                ReportSpec::Detail);
    r.columns = {C{QStringLiteral("EMPLOYEENAME"), QStringLiteral("业务员"), 80},
                 C{QStringLiteral("billnumber"), QStringLiteral("单据编号"), 130},
                 C{QStringLiteral("UNITNAME"), QStringLiteral("单位名称"), 160},
                 C{QStringLiteral("profit"), QStringLiteral("毛利"), 90},
                 C{QStringLiteral("NUM"), QStringLiteral("数量"), 70},
                 C{QStringLiteral("cost"), QStringLiteral("成本"), 90},
                 C{QStringLiteral("summoney"), QStringLiteral("金额"), 90},
                 C{QStringLiteral("PROFITYPENAME"), QStringLiteral("毛利类型"), 80},
                 C{QStringLiteral("PROFITTYPEIDX"), QString(), 60, false},
                 C{QStringLiteral("BILLTYPEIDX"), QString(), 60, false},
                 C{QStringLiteral("OPRATORIDX"), QString(), 60, false},
                 C{QStringLiteral("TRADEUNITIDX"), QString(), 60, false},
                 C{QStringLiteral("ishongchong"), QString(), 60, false}};
    // The first filter edit is the one the ">>" button of TProfitBillsForm fills, so its picker
    // must yield a unit name to match UNITNAME.
    r.filters = {{QStringLiteral("往来单位： "), QStringLiteral("UNITNAME")}, {QStringLiteral("单据号： "), QStringLiteral("BILLNUMBER")}};
    r.conditions = true;
    r.conditionColumns.partner = QStringLiteral("UNITNAME");
    r.conditionColumns.billNumber = QStringLiteral("BILLNUMBER");
    r.canExport = false;
    r.canPrint = false;
    SumProfit(r, QStringLiteral("profit"));
    return r;
}

// The lines by salesman, under the query-condition dialog, filtered by partner, salesman, bill
// number, goods sort and goods.
ReportSpec salesmanLinesSpec() {
    ReportSpec r = ProfitReport(QStringLiteral("TFRM_ProfitByEmplySub"), QStringLiteral("毛利明细_按业务员"), QStringLiteral("QQURYGetProfitByEmplySub"),
                                ReportSpec::Detail, 184, QStringLiteral("销售毛利明细按业务员"));
    r.actionCaption = QStringLiteral("销售毛利明细_按业务员");
    r.columns = {C{QStringLiteral("BILLOFDOCUTYPE"), QStringLiteral("单据类型"), 80},
                 C{QStringLiteral("BILLNUMBER"), QStringLiteral("单据编码"), 130},
                 C{QStringLiteral("UNITNAME"), QStringLiteral("单位名称"), 140},
                 C{QStringLiteral("GOODNAME"), QStringLiteral("货品名称"), 140},
                 C{QStringLiteral("BATCHCODE"), QStringLiteral("批号"), 80},
                 C{QStringLiteral("NUM"), QStringLiteral("数量"), 70},
                 C{QStringLiteral("COST"), QStringLiteral("成本"), 80},
                 C{QStringLiteral("PROFIT"), QStringLiteral("毛利"), 80},
                 C{QStringLiteral("SUMMONEY"), QStringLiteral("折后金额"), 90},
                 C{QStringLiteral("EMPLOYEENAME"), QStringLiteral("业务员"), 80},
                 C{QStringLiteral("BILLTYPEIDX"), QString(), 60, false},
                 C{QStringLiteral("GOODSIDX"), QString(), 60, false},
                 C{QStringLiteral("OPRATORIDX"), QString(), 60, false},
                 C{QStringLiteral("TRADEUNITIDX"), QString(), 60, false},
                 C{QStringLiteral("PROFITTYPEIDX"), QString(), 60, false},
                 C{QStringLiteral("MAINTABLEIDX"), QString(), 60, false}};
    r.sortFields = {QStringLiteral("BILLNUMBER"), QStringLiteral("SUMMONEY"), QStringLiteral("NUM"), QStringLiteral("COST"), QStringLiteral("PROFIT")};
    r.conditions = true;
    r.conditionColumns.partner = QStringLiteral("UNITNAME");
    r.conditionColumns.salesman = QStringLiteral("EMPLOYEENAME");
    r.conditionColumns.billNumber = QStringLiteral("BILLNUMBER");
    // A goods-sort condition is tested against SORTCODE, a column this spec does not list.
    r.conditionColumns.goodsSort = QStringLiteral("SORTCODE");
    r.conditionColumns.goods = QStringLiteral("GOODSIDX");
    r.sheetName = QStringLiteral("毛利明细_按业务员");
    r.print = {P{QStringLiteral("单据类型"), QStringLiteral("BILLOFDOCUTYPE"), P::Text},
               P{QStringLiteral("单据编码"), QStringLiteral("BILLNUMBER"), P::Text},
               P{QStringLiteral("单位名称"), QStringLiteral("UNITNAME"), P::Text},
               P{QStringLiteral("货品名称"), QStringLiteral("GOODNAME"), P::Text},
               P{QStringLiteral("批号"), QStringLiteral("BATCHCODE"), P::Text},
               P{QStringLiteral("业务员"), QStringLiteral("EMPLOYEENAME"), P::Text},
               P{QStringLiteral("数量"), QStringLiteral("NUM"), P::Float},
               P{QStringLiteral("折后金额"), QStringLiteral("SUMMONEY"), P::Float},
               P{QStringLiteral("成本"), QStringLiteral("COST"), P::Float},
               P{QStringLiteral("毛利"), QStringLiteral("PROFIT"), P::Float}};
    SumProfit(r, QStringLiteral("PROFIT"));
    // The bill types the window is limited to, given as the same three numbers as billLinesSpec
    // but in another order.
    r.billTypes = {14, 10, 16};
    return r;
}

}  // namespace

// Example: a price of 12.5 in the dialog empties the list even when every other condition matches;
// a price of 0 counts as unset and leaves the decision to the base tests.
bool TFRM_ProfitByEmplySub::RowPasses(const ClientDataSet& ds, int row) const {
    if (!Cond.warehouse.isEmpty() || !Cond.remark.isEmpty() || !Cond.spec.isEmpty() || Cond.price != 0) return false;
    return TReportForm::RowPasses(ds, row);
}

void registerProfitBySalesman() {
    RegisterReport(salesmanSummarySpec(), [](const ReportSpec& s) {
        auto* f = new TReportForm(s);
        // A double-click on an empty or closed grid opens the detail class with key 0, the shown
        // dates and no name.
        OnEmptyDoubleClick(f, [f] { ShowReportModal(f->spec().detailClass, 0, f->BeginText(), f->EndText(), QString()); });
        return f;
    });
    RegisterReport(salesmanBillsSpec(), [](const ReportSpec& s) {
        auto* f = new TProfitBillsForm(s);
        // The edits hold at every query; there is no filter button of its own.
        f->Button2->hide();
        // Whatever name SelectTradeUnitName leaves, empty included, replaces the text of the
        // UNITNAME edit when ">>" is pressed.
        f->pickName = [] {
            QString name;
            SelectTradeUnitName(Variant(), name);
            return name;
        };
        return f;
    });
    // The lines window adds only its own RowPasses on top of the frame.
    RegisterReport(salesmanLinesSpec(), [](const ReportSpec& s) { return new TFRM_ProfitByEmplySub(s); });
}

}  // namespace belq::reports
