#pragma once
// Gross profit of sales by salesman: the amount per salesman (TFRM_ProfitByEmployMtb), the bills of
// one salesman (TFRM_RESTOCKPROFITSUB, drilling down to the lines of a bill) and the bill lines with
// their salesman under the query-condition dialog (TFRM_ProfitByEmplySub).

#include "frame/ReportFrame.h"

namespace belq::reports {

// The lines with their salesman. A warehouse, summary or goods-size (规格) condition, or any price, lets
// no row pass: the lines carry none of them.
class TFRM_ProfitByEmplySub : public TReportForm {
    Q_OBJECT
public:
    explicit TFRM_ProfitByEmplySub(const ReportSpec& spec) : TReportForm(spec) {}

protected:
    bool RowPasses(const ClientDataSet& ds, int row) const override;
};

void registerProfitBySalesman();

}  // namespace belq::reports
