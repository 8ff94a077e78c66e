/*
 * Builds and registers the gross-profit windows by trade unit: the total per unit, the bills of
 * one unit and the lines of one bill. It also holds the helpers the salesman windows share: the
 * base spec, the profit sum, the empty-grid double-click and the opener of one bill's lines. The
 * summary names TFRM_RESTOCKPROFITMTB as detail with TRADEUNITIDX as key. TProfitBillsForm rows
 * open their bill through ShowProfitBillSub, which opens TFRM_PROFITBILLSUB with the bill number.
 * Double-clicks on an empty grid are caught by an event filter on the grid's viewport and open the
 * next window without a key.
 */
#include "ProfitByUnit.h"

#include "lists/Pickers.h"
#include "partners/Partners.h"

#include "DBGrid.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace belq::reports {

namespace {

using C = ReportColumn;
using P = PrintField;

// Lets every event through except a double-click on a form whose cdsMain is closed or has no rows.
// Such a double-click runs act_ and returns true, so the grid never sees it. The form is the
// QObject parent, so the filter is deleted with the form.
class EmptyDoubleClick : public QObject {
public:
    EmptyDoubleClick(TReportForm* form, std::function<void()> act) : QObject(form), form_(form), act_(std::move(act)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonDblClick || (form_->cdsMain.active() && !form_->cdsMain.isEmpty())) return false;
        act_();
        return true;
    }

private:
    // Not owned; it stays valid because the filter is a child of this form.
    TReportForm* form_;
    std::function<void()> act_;
};

// Rights object 187; the hidden TRADEUNITIDX is the key field for the TFRM_RESTOCKPROFITMTB detail
// and UnitName is its name field.
ReportSpec unitSummarySpec() {
    ReportSpec r = ProfitReport(QStringLiteral("TFRM_SaleProfitGather"), QStringLiteral("毛利汇总_按往来单位"), QStringLiteral("QQURYGetSaleProfitHZ"),
                                ReportSpec::Summary, 187, QStringLiteral("销售毛利汇总"));
    r.columns = {C{QStringLiteral("TRADEUNITIDX"), QString(), 60, false}, C{QStringLiteral("UnitName"), QStringLiteral("往来单位"), 240},
                 C{QStringLiteral("SUMMONEY"), QStringLiteral("总金额"), 110}, C{QStringLiteral("COST"), QStringLiteral("成本"), 110},
                 C{QStringLiteral("PROFIT"), QStringLiteral("毛利"), 110}};
    r.sortFields = {QStringLiteral("SUMMONEY"), QStringLiteral("COST"), QStringLiteral("PROFIT")};
    r.sheetName = QStringLiteral("毛利汇总_按往来单位");
    r.exportFilter = XlsOrXlsxFilter();
    r.print = {P{QStringLiteral("往来单位"), QStringLiteral("UnitName"), P::Text, 30}, P{QStringLiteral("总金额"), QStringLiteral("SUMMONEY"), P::Float},
               P{QStringLiteral("成本"), QStringLiteral("COST"), P::Float}, P{QStringLiteral("毛利"), QStringLiteral("PROFIT"), P::Float}};
    SumProfit(r, QStringLiteral("PROFIT"));
    r.detailClass = QStringLiteral("TFRM_RESTOCKPROFITMTB");
    r.keyField = QStringLiteral("TRADEUNITIDX");
    r.nameField = QStringLiteral("UnitName");
    return r;
}

// Shares rights object 187 and the refusal caption with the summary. The first filter is
// EMPLOYEENAME, so the ">>" button set up in registerProfitByUnit picks an employee name.
ReportSpec unitBillsSpec() {
    ReportSpec r = ProfitReport(QStringLiteral("TFRM_RESTOCKPROFITMTB"), QStringLiteral("单据毛利汇总"), QStringLiteral("QQURYGetRestockProfitMtb"),
                                ReportSpec::Detail, 187, QStringLiteral("销售毛利汇总"));
    r.columns = {C{QStringLiteral("BILLDATE"), QStringLiteral("单据日期"), 90},
                 C{QStringLiteral("BILLOFDOCUTYPE"), QStringLiteral("单据类型"), 80},
                 C{QStringLiteral("billnumber"), QStringLiteral("单据编号"), 130},
                 C{QStringLiteral("UNITNAME"), QStringLiteral("单位名称"), 160},
                 C{QStringLiteral("COST"), QStringLiteral("成本"), 90},
                 C{QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 90},
                 C{QStringLiteral("profit"), QStringLiteral("毛利"), 90},
                 C{QStringLiteral("EMPLOYEENAME"), QStringLiteral("业务员"), 80},
                 C{QStringLiteral("TRADEUNITIDX"), QString(), 60, false},
                 C{QStringLiteral("BILLTYPEIDX"), QString(), 60, false},
                 C{QStringLiteral("OPRATORIDX"), QString(), 60, false},
                 C{QStringLiteral("ishongchong"), QString(), 60, false}};
    r.sortFields = {QStringLiteral("BILLDATE"), QStringLiteral("billnumber"), QStringLiteral("SUMMONEY"), QStringLiteral("COST"), QStringLiteral("profit")};
    r.filters = {{QStringLiteral("业 务 员"), QStringLiteral("EMPLOYEENAME")}, {QStringLiteral("单据编号"), QStringLiteral("billnumber")}};
    r.canExport = false;
    r.canPrint = false;
    SumProfit(r, QStringLiteral("profit"));
    return r;
}

// No rights object or refusal caption is passed. Export and print keep their spec defaults, and
// the window disables the print button itself.
ReportSpec billLinesSpec() {
    ReportSpec r =
        ProfitReport(QStringLiteral("TFRM_PROFITBILLSUB"), QStringLiteral("毛利单据明细"), QStringLiteral("QQURYGetProfitBillSub"), ReportSpec::Detail);
    r.columns = {C{QStringLiteral("BILLDATE"), QStringLiteral("单据日期"), 90},
                 C{QStringLiteral("BILLOFDOCUTYPE"), QStringLiteral("单据类型"), 80},
                 C{QStringLiteral("billnumber"), QStringLiteral("单据编号"), 130},
                 C{QStringLiteral("UNITNAME"), QStringLiteral("单位名称"), 140},
                 C{QStringLiteral("GOODNAME"), QStringLiteral("商品名称"), 140},
                 C{QStringLiteral("BATCHCODE"), QStringLiteral("批号"), 80},
                 C{QStringLiteral("PROFITYPENAME"), QStringLiteral("毛利类型"), 80},
                 C{QStringLiteral("NUM"), QStringLiteral("数量"), 70},
                 C{QStringLiteral("COST"), QStringLiteral("成本"), 80},
                 C{QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 80},
                 C{QStringLiteral("profit"), QStringLiteral("毛利"), 80},
                 C{QStringLiteral("EMPLOYEENAME"), QStringLiteral("业务员"), 80},
                 C{QStringLiteral("TRADEUNITIDX"), QString(), 60, false},
                 C{QStringLiteral("GOODSIDX"), QString(), 60, false},
                 C{QStringLiteral("BILLTYPEIDX"), QString(), 60, false},
                 C{QStringLiteral("PROFITTYPEIDX"), QString(), 60, false},
                 C{QStringLiteral("OPRATORIDX"), QString(), 60, false},
                 C{QStringLiteral("MAINTABLEIDX"), QString(), 60, false},
                 C{QStringLiteral("ishongchong"), QString(), 60, false}};
    r.sortFields = {QStringLiteral("BILLDATE"), QStringLiteral("billnumber"), QStringLiteral("SUMMONEY"),
                    QStringLiteral("NUM"),      QStringLiteral("COST"),       QStringLiteral("profit")};
    r.sheetName = QStringLiteral("毛利单据明细");
    SumProfit(r, QStringLiteral("profit"));
    r.billTypes = {14, 16, 10};
    return r;
}

}  // namespace

// ---- The summary per trade unit

TFRM_SaleProfitGather::TFRM_SaleProfitGather(const ReportSpec& spec) : TReportForm(spec) {
    // Inserted at count() - 1, so it lands just before the last item of the top row. Example: with
    // three items it goes in at index 2.
    btnCondition = new QPushButton(QStringLiteral("查询条件"), body);
    topRow->insertWidget(topRow->count() - 1, btnCondition);
    // "查询" shows every row of the answer: the unit filter of a condition ends here.
    connect(btnQuery, &QPushButton::clicked, this, [this] { SetFilterExpression(QString()); });
    // The condition button picks a unit and queries itself; it does not go through btnQuery.
    connect(btnCondition, &QPushButton::clicked, this, [this] { ChooseTradeUnit(); });
    pickTradeUnit = [] { return SelectTradeUnit(Variant()); };
    // An empty grid opens the bills window with key 0, the shown dates and no name.
    OnEmptyDoubleClick(this, [this] { ShowReportModal(spec_.detailClass, 0, BeginText(), EndText(), QString()); });
}

// The query runs after the picker closes and before the filter is set, so the filter applies to
// the fresh answer. Example: the picker returns 37, the query reruns, then only rows with
// TRADEUNITIDX=37 show. A result of 0 or less, or no picker at all, only reruns the query and sets
// no filter.
void TFRM_SaleProfitGather::ChooseTradeUnit() {
    const int unit = pickTradeUnit ? pickTradeUnit() : 0;
    RunQuery();
    if (unit > 0) SetFilterExpression(QStringLiteral("TRADEUNITIDX=%1").arg(unit));
}

// ---- The bills of one key

TProfitBillsForm::TProfitBillsForm(const ReportSpec& spec) : TReportForm(spec) {
    // The ">>" button exists only when the spec has filters; it sits right after the first edit.
    // Whatever pickName returns, empty included, replaces that edit's text, and without a pickName
    // a click does nothing.
    if (!filterEdits.empty()) {
        btnPick = new QPushButton(QStringLiteral(">>"), body);
        btnPick->setFixedWidth(32);
        filterRow->insertWidget(filterRow->indexOf(filterEdits.front()) + 1, btnPick);
        connect(btnPick, &QPushButton::clicked, this, [this] {
            if (pickName) filterEdits.front()->setText(pickName());
        });
    }
    // With no bill number ShowProfitBillSub opens the lines window with key -1 and no dates.
    OnEmptyDoubleClick(this, [this] { ShowProfitBillSub(QString(), BeginText(), EndText()); });
}

// Calls TFRM_XXX's handler by name, so any override between TFRM_XXX and this class is skipped for
// key presses.
void TProfitBillsForm::keyPressEvent(QKeyEvent* e) { TFRM_XXX::keyPressEvent(e); }

// KeptFilters holds the trimmed texts of the edits, in edit order, only while Refilter runs. It is
// emptied before, so no stale entry remains, and after, so later calls find it empty.
void TProfitBillsForm::AfterLoad() {
    KeptFilters.clear();
    for (QLineEdit* e : filterEdits) KeptFilters << e->text().trimmed();
    Refilter();
    KeptFilters.clear();
}

// A missing billnumber column or a null value gives an empty number, which opens the keyless lines
// window instead of one bill.
void TProfitBillsForm::OpenCurrent() {
    const int f = cdsMain.fieldIndex(QStringLiteral("billnumber"));
    const QString number = f < 0 || cdsMain.value(f).isNull() ? QString() : cdsMain.value(f).toString();
    ShowProfitBillSub(number, BeginText(), EndText());
}

// ---- The lines of one bill

TFRM_PROFITBILLSUB::TFRM_PROFITBILLSUB(const ReportSpec& spec) : TReportForm(spec) {
    // The print button stands there without an action.
    BtnPrint->setEnabled(false);
}

// Keeps the base's other arguments and puts KeyName in place of the first, the name the window was
// opened with.
void TFRM_PROFITBILLSUB::QueryArguments(int& second, Variant& first, Variant& second2) {
    TReportForm::QueryArguments(second, first, second2);
    first = Variant(KeyName);
}

void TFRM_PROFITBILLSUB::keyPressEvent(QKeyEvent* e) { TFRM_XXX::keyPressEvent(e); }

// Every profit spec passes ReportSpec::UserIdx as its second integer argument; the caller picks
// the kind and the rights object.
ReportSpec ProfitReport(const QString& className, const QString& caption, const QString& command, ReportSpec::Kind kind, int rightsObject,
                        const QString& refusalCaption) {
    ReportSpec r = NamedReport(className, caption, command, rightsObject);
    r.refusalCaption = refusalCaption;
    r.kind = kind;
    r.secondInt = ReportSpec::UserIdx;
    return r;
}

// Replaces any earlier sums with exactly one summed field under one label; a second call
// overwrites the first.
void SumProfit(ReportSpec& spec, const QString& profitField) {
    spec.sumFields = {profitField};
    spec.sumLabels = {QStringLiteral("总 毛 利")};
}

// Each call installs another filter on the grid's viewport. Qt calls the filter installed last
// first, and the one that acts consumes the event, so only one action runs.
void OnEmptyDoubleClick(TReportForm* form, std::function<void()> act) {
    form->dgMain->viewport()->installEventFilter(new EmptyDoubleClick(form, std::move(act)));
}

// An empty number opens the lines window with key -1 and no dates or name; otherwise it opens with
// key 0, the given dates and the bill number as name.
bool ShowProfitBillSub(const QString& billNumber, const QString& begin, const QString& end) {
    if (billNumber.isEmpty()) return ShowReportModal(QStringLiteral("TFRM_PROFITBILLSUB"), -1, QString(), QString(), QString());
    return ShowReportModal(QStringLiteral("TFRM_PROFITBILLSUB"), 0, begin, end, billNumber);
}

void registerProfitByUnit() {
    RegisterReport(unitSummarySpec(), [](const ReportSpec& s) { return new TFRM_SaleProfitGather(s); });
    RegisterReport(unitBillsSpec(), [](const ReportSpec& s) {
        auto* f = new TProfitBillsForm(s);
        // Both buttons query; the edits hold at every query.
        f->Button2->setText(QStringLiteral("查询"));
        // Drops every connection from Button2 whose receiver or context is f, so a click no longer
        // runs what the frame attached and only reruns the query.
        QObject::disconnect(f->Button2, nullptr, f, nullptr);
        QObject::connect(f->Button2, &QPushButton::clicked, f, [f] { f->RunQuery(); });
        // Fills the first edit, the salesman filter, with the employee name SelectEmployee leaves,
        // empty included.
        f->pickName = [] {
            QString name;
            masterdata::SelectEmployee(name);
            return name;
        };
        return f;
    });
    RegisterReport(billLinesSpec(), [](const ReportSpec& s) { return new TFRM_PROFITBILLSUB(s); });
}

}  // namespace belq::reports
