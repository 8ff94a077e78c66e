#pragma once
// The alerts: four due-date lists (purchase orders due to arrive, sales orders due for delivery,
// receivables and payables due), the stock rows outside their limits, the alert list that counts all
// five and opens each, and the settings of the days in advance and the start-up reminder; besides, the
// settlement per bill. The server computes every row and count (QQURYGetBaojing, QQURYGetBaojingCount,
// QQURYGetKucunBaojin, QQURYGetShouKuanQK) and saves the settings (UQURYUpdateBaojingInfo); the windows
// only show, print, export and open the bill of a row.

#include "ClientDataSet.h"
#include "FrmXxx.h"
#include "frame/ReportFrame.h"

#include <array>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace belq::reports {

// A due-date list (1 purchase orders, 2 sales orders, 3 receivables, 4 payables, as the server numbers
// them) or the stock alert list: no dates, loaded once when it opens.
class TAlertForm : public TReportForm {
    Q_OBJECT
public:
    TAlertForm(const ReportSpec& spec, int list);
    const int List;  // 0: the stock alert list
    bool RunQuery() override;
    // "开始日期" and "结束日期", both today.
    Variant PrintHeader() override;
};

// The settlement per bill: the frame plus the trade-unit filter (">>").
class TSkDjCxForm : public TReportForm {
    Q_OBJECT
public:
    explicit TSkDjCxForm(const ReportSpec& spec);
    QLineEdit* DBProvider = nullptr;
    QPushButton* BtnProvider = nullptr;
    ClientDataSet cdsSpl;  // the trade units the filter picks from
    QString UnitFilter;    // the name the rows' trade unit must begin with; empty: every row
    bool LoadTradeUnits();
    void BtnProviderClick();
    void AfterLoad() override;
    bool RowPasses(const ClientDataSet& ds, int row) const override;
};

// "报警": the five counts; a double click opens the alert of a row that is not 0.
class TFRM_BaoJingList : public TFRM_XXX {
    Q_OBJECT
public:
    explicit TFRM_BaoJingList(QWidget* parent = nullptr);
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* btn1 = nullptr;  // 退出
    void SetCounts(const std::array<int, 5>& counts);
    // Opens the alert of grid row 1..5 modally; false when nothing opened.
    bool StringGrid1DblClick(int row);
};

// "报警设置": the days in advance of the four lists and the start-up reminder.
class TFRM_BaojingInfo : public TFRM_XXX {
    Q_OBJECT
public:
    explicit TFRM_BaojingInfo(QWidget* parent = nullptr);
    QTableWidget* StringGrid1 = nullptr;
    QCheckBox* chk1 = nullptr;          // 开机提醒
    QPushButton* suiButton2 = nullptr;  // 保存
    QPushButton* suiButton3 = nullptr;  // 退出
    bool Load();
    // Saves the four rows together; "保存成功！" when saved, the server's text when refused.
    bool suiButton2Click();
    // Saves the reminder at once.
    bool chk1Click();

private:
    // Saves rows (item, days as typed) as the change of the loaded rows: the server holds each to the
    // days loaded and refuses a colleague's setting saved meanwhile.
    bool saveSettings(const QList<std::pair<QString, QString>>& rows);
    bool loading_ = false;
    ClientDataSet loaded_;  // the settings as loaded or last saved
};

// The five counts as the server computes them for the user; nullopt when the call failed.
std::optional<std::array<int, 5>> AlertCounts();

TAlertForm* ShowStockOrderBaojing();
TAlertForm* ShowSaleOrderBaojing();
TAlertForm* ShowGatherBaojing();
TAlertForm* ShowPaymentBaojing();
TAlertForm* ShowKucunBaojin();
TSkDjCxForm* ShowSkDjCx();
TFRM_BaoJingList* ShowBaoJingList();
TFRM_BaoJingList* ShowBaoJingListWith(const std::array<int, 5>& counts);
TFRM_BaojingInfo* ShowBaojingInfo();

}  // namespace belq::reports
