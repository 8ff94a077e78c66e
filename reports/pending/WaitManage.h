#pragma once
// TFRM_WAITMANAGE "待处理中心": the bills waiting for the user (QQURYGetGlideBill) under the conditions
// of the pending-bills dialog. The unit keeps the last confirmed conditions until the program ends, so
// a later opening starts from them. Opening: view right on object 210 (rights table), then the
// dialog (not confirmed: nothing opens), then the window and its query. A double click opens the
// stored bill in its window and queries again when that window closes.

#include "frame/ReportFrame.h"

class QPushButton;

namespace belq::reports {

class TFRM_WAITMANAGE : public TReportForm {
    Q_OBJECT
public:
    explicit TFRM_WAITMANAGE(const ReportSpec& spec, QWidget* parent = nullptr);

    QPushButton* suiButton1 = nullptr;  // 查询过滤

    // The whole history (now - 3000 days to now); the dialog's range travels in the packet.
    bool RunQuery() override;
    void QueryArguments(int& second, Variant& first, Variant& second2) override;
    void OpenCurrent() override;
    // "查询过滤": the dialog, then the query when confirmed.
    void suiButton1Click();
};

// The centre's condition packet (empty until the dialog is first confirmed).
Variant& WaitManageConditions();
// The opener: nullptr after a refusal, when the dialog is not confirmed, or when anything failed.
TReportForm* ShowWaitManage();

}  // namespace belq::reports
