#pragma once
// Gross profit of sales by trade unit: the summary per unit (TFRM_SaleProfitGather), the bills of one
// unit (TFRM_RESTOCKPROFITMTB) and the goods lines of one bill (TFRM_PROFITBILLSUB, also reached from
// the salesman chain). The server computes every figure; these windows only show, filter and drill.
// Here too what every profit report row shares: its start (ProfitReport) and its profit footer
// (SumProfit).

#include "frame/ReportFrame.h"

class QPushButton;

namespace belq::reports {

// The summary per trade unit: "查询" shows every unit; "查询条件" picks one unit, queries again and
// keeps to that unit (a cancelled pick keeps the filter it had) until the next "查询".
class TFRM_SaleProfitGather : public TReportForm {
    Q_OBJECT
public:
    explicit TFRM_SaleProfitGather(const ReportSpec& spec);
    QPushButton* btnCondition = nullptr;
    // The trade-unit pick of "查询条件" (0: cancelled); a test may replace it.
    std::function<int()> pickTradeUnit;
    void ChooseTradeUnit();
};

// The bills of one key (a trade unit or a salesman) with their amount, cost and profit. The two edits
// hold at every query: a bill shows when its column holds each non-empty text. A double click opens
// the goods lines of the bill by its number.
class TProfitBillsForm : public TReportForm {
    Q_OBJECT
public:
    explicit TProfitBillsForm(const ReportSpec& spec);
    // The button beside the first edit, filling it with a picked name.
    QPushButton* btnPick = nullptr;
    std::function<QString()> pickName;

protected:
    void AfterLoad() override;
    void OpenCurrent() override;
    void keyPressEvent(QKeyEvent* e) override;  // no keys of its own: Esc does not close it
};

// The goods lines of one bill, asked for by its number (the window's key name).
class TFRM_PROFITBILLSUB : public TReportForm {
    Q_OBJECT
public:
    explicit TFRM_PROFITBILLSUB(const ReportSpec& spec);

protected:
    void QueryArguments(int& second, Variant& first, Variant& second2) override;
    void keyPressEvent(QKeyEvent* e) override;  // no keys of its own: Esc does not close it
};

// The start of every gross-profit report row: the report by name, caption, query and rights object
// (0: none), the caption of its rights refusals (empty: the caption), its kind, and the user's IDX as
// the query's second argument.
ReportSpec ProfitReport(const QString& className, const QString& caption, const QString& command, ReportSpec::Kind kind, int rightsObject = 0,
                        const QString& refusalCaption = QString());

// The one footer of a profit report: the total of its profit column under "总 毛 利".
void SumProfit(ReportSpec& spec, const QString& profitField);

// A double click on the grid of an empty window runs `act` (the drill-down with no row: key 0 for a
// summary, no bill number for the bills).
void OnEmptyDoubleClick(TReportForm* form, std::function<void()> act);

// Opens the lines of a bill modally (no number: the window waits for "查询" with its own dates).
bool ShowProfitBillSub(const QString& billNumber, const QString& begin, const QString& end);

void registerProfitByUnit();

}  // namespace belq::reports
