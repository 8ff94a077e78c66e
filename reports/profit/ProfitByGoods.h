#pragma once
// Gross profit by goods (summary, goods lines, goods and customer, one goods for one customer, the
// list with batches) and per sales bill (one row per bill, the lines of one bill). Each window is a
// report row of the frame; what a row cannot say lives in the small classes below.

#include "frame/ReportFrame.h"

namespace belq::reports {

// The conditions of the "查询条件" dialog as the profit lists test them: a text contained in a column,
// a category code the column begins with, or a condition that no row passes.
struct ProfitConditionRules {
    QString partner;                                                  // column containing the trade-unit name; empty with partnerById: by IDX
    bool partnerById = false;                                         // the row's TRADEUNITIDX equals the IDX of the unit of that name
    QString salesman, billNumber, spec, goodsSort, tradeSort, batch;  // empty: no row passes (batch: not used)
};

// The lists that filter with the dialog's conditions (windows by goods: lines, goods and customer,
// with batches).
class TProfitListForm : public TReportForm {
    Q_OBJECT
public:
    TProfitListForm(const ReportSpec& spec, const ProfitConditionRules& rules);
    bool RowPasses(const ClientDataSet& ds, int row) const override;
    void QueryArguments(int& second, Variant& first, Variant& second2) override;
    void OpenCurrent() override;

    ClientDataSet cdsTraUnit;  // the trade units, loaded when a unit name is to be matched

private:
    const ProfitConditionRules& rules_;
    // The unit name last looked up in cdsTraUnit and its IDX (-1: no unit of that name).
    mutable QString unitName_;
    mutable int unitOfName_ = -1;
};

// One goods for one customer: the goods IDX (-1: every goods) and the trade unit it was opened with.
class TProfitUnitGoodsDetail : public TReportForm {
    Q_OBJECT
public:
    using TReportForm::TReportForm;
    void QueryArguments(int& second, Variant& first, Variant& second2) override;
    // Hides the batch column for goods costed by moving average.
    void ShowBatchByCostMethod();
    int GoodsIdx = -1, TradeUnitIdx = 0;
};

// Openers of the windows that take more than one key.
TReportForm* ShowProfitUnitGoodsDetail(int goodsIdx, int tradeUnitIdx, const QString& begin, const QString& end);
TReportForm* ShowXiaoshoumaoliBill(int firstKey, int secondKey, const QString& begin, const QString& end);
TReportForm* ShowXiaoshoumaoliBillDetail(const QString& billNumber, const QDateTime& begin, const QDateTime& end);

void registerProfitPerBill();  // ProfitPerBill.cpp

}  // namespace belq::reports
