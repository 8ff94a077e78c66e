#pragma once
// TQueryForm: the one window of the numbered journal reports. A report number chooses the stored grid
// layout, the default condition rows, the price visibility, the rights and the print group; the query
// server computes the rows (QueryReport). Summaries drill down to their detail report with a copy of
// the window's conditions; details open the bill; the journal (193) copies a bill into a new one;
// "过滤红冲" hides reversed and reversing bills; rows of reversed bills are coloured.

#include "ClientDataSet.h"
#include "NewForm.h"
#include "Variant.h"

class QPushButton;
class QMenu;

namespace belq {
class DBGrid;
class DataSetModel;
}  // namespace belq

namespace belq::reports {

class TQueryForm : public TNewForm {
    Q_OBJECT
public:
    TQueryForm(int reportNo, int rightsMask, QWidget* parent = nullptr);

    int ReportNo = 0;
    int BillType = 0;
    int RightsMask = 0;
    int MouseY = 0;
    bool PricesVisible = false;
    Variant Conditions;

    ClientDataSet cdsMain;
    DataSetModel* dsMain = nullptr;
    DBGrid* MainGrid = nullptr;
    QPushButton *btnQuery = nullptr, *suiButton5 = nullptr, *suiButton6 = nullptr, *suiButton1 = nullptr, *suiButton2 = nullptr, *suiButton4 = nullptr,
                *suiButton3 = nullptr;
    QMenu* popup = nullptr;

    void InitQuery();
    void InitQueryWith(const Variant& conditions);
    void ShowPriceColumns();
    void RunQuery();

    // Handlers.
    void FormShow();
    void btnQueryClick();
    void MainGridDblClick();
    void suiButton5Click();
    void suiButton6Click();
    void MainGridTitleClick(const QString& field);
    void N1Click() { RunQuery(); }
    void N3Click();
    void N4Click();
    void N6Click();
    void Excel1Click();
    void suiButton3Click();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool shown_ = false;
};

// The openers: with the condition dialog (nothing when not confirmed or not allowed), and with a
// handed-over condition packet (the query runs at once).
TQueryForm* ShowNumberedReport(int reportNo);
TQueryForm* ShowNumberedReportWith(int reportNo, const Variant& conditions);

}  // namespace belq::reports
