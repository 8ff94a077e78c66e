#pragma once
// Receivables and payables: the balances of every partner (TFRM_RECEVESTAN) with the choice of the
// ledger to open (TSelectShouFuForm), the ledgers of one partner (TFRM_ShouldReceveDetail,
// TFRM_ShouldPayDetail) with the balance after each row, the reconciliation detail at goods-line level
// (TFRM_dzmxBill, whose running balance the window works out itself), and the summaries per partner
// over a range with their details (TFRM_SHOUDRECEVEMTB / TFRM_SHOUDRECEVESUB, TFRM_SHOUDPAYMTB /
// TFRM_SHOUDPAYSUB). All are rows of the report frame; the server computes every figure.

#include "frame/ReportFrame.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace belq::reports {

// The report row of each window by its class name.
const ReportSpec& LedgerSpec(const QString& className);
// The partner list the pickers show ("QBSCEGetTradeunit").
void LoadTradeUnits(ClientDataSet& cds);

// ---- Openers
// The balances window (view right 175); nullptr when refused.
TReportForm* ShowReceveStan();
// The modal choice between the receivable (1) and the payable (2) ledger, the payable preselected
// when `kind` is 2; 0 when cancelled.
int SelectShouFu(int kind);
// The ledgers of one partner; they do not query until "查询" or "过滤".
TReportForm* ShowShouldReceveDetail(int tradeUnitIdx, const QString& name);
TReportForm* ShowShouldPayDetail(int tradeUnitIdx, const QString& name);
// The reconciliation detail of one partner, `kind` 1 receivable, 2 payable; no query.
TReportForm* ShowDzmxBill(int tradeUnitIdx, const QString& name, int kind);

// ---- Windows
class TSelectShouFuForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectShouFuForm(int kind, QWidget* parent = nullptr);
    QRadioButton *rbReceive = nullptr, *rbPay = nullptr;
    // 1 receivable, 2 payable, 0 cancelled.
    int Choice = 0;
};

class TFRM_RECEVESTAN : public TReportForm {
    Q_OBJECT
public:
    explicit TFRM_RECEVESTAN(const ReportSpec& spec);
    QLineEdit* edtSearch = nullptr;
    QComboBox* cbKind = nullptr;     // 拼音, 编码, 名称
    QPushButton* btnPick = nullptr;  // >>
    ClientDataSet cdsTradeUnit;      // the partner list of the picker
    bool RunQuery() override;
    void PickTradeUnit();
    void OpenCurrent() override;
};

// The two ledgers share their window; `kind` 1 receivable, 2 payable.
class TShouldLedgerForm : public TReportForm {
    Q_OBJECT
public:
    TShouldLedgerForm(const ReportSpec& spec, int kind);
    const int LedgerKind;
    QLabel* lblUnit = nullptr;          // the partner's name
    QLabel* lblOpening = nullptr;       // hidden: the balance before the range, as the server sent it
    QComboBox* cbFilterKind = nullptr;  // 只包含, 不包含
    QLineEdit* edtFilter = nullptr;     // shows the hint while empty and not focused
    QPushButton* btnFilter = nullptr;   // 过滤
    QPushButton* btnDzmx = nullptr;     // 对账明细
    static QString HintText();
    bool RunQuery() override;  // without a summary filter
    bool RunFilter();          // with the edit's text
    void ExportLedger();
    void ExportRows() override { ExportLedger(); }
    void OpenReconciliation();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool query(const QString& text, bool contains);
    void showHint(bool on);
    bool hint_ = false;
};
class TFRM_ShouldReceveDetail : public TShouldLedgerForm {
    Q_OBJECT
public:
    explicit TFRM_ShouldReceveDetail(const ReportSpec& spec) : TShouldLedgerForm(spec, 1) {}
};
class TFRM_ShouldPayDetail : public TShouldLedgerForm {
    Q_OBJECT
public:
    explicit TFRM_ShouldPayDetail(const ReportSpec& spec) : TShouldLedgerForm(spec, 2) {}
};

class TFRM_dzmxBill : public TReportForm {
    Q_OBJECT
public:
    explicit TFRM_dzmxBill(const ReportSpec& spec);
    int LedgerKind = 1;
    QLineEdit* edtUnit = nullptr;       // read-only: the partner's name
    QComboBox* cbFilterKind = nullptr;  // 单据编码, 货品
    QLineEdit* edtFilter = nullptr;
    QPushButton* btnFilter = nullptr;
    QString BillText, GoodsText;  // kept only while a filter runs
    bool RunQuery() override;
    void AfterLoad() override;  // order by date and number, then the running balance
    void FilterRows();
    bool RowPasses(const ClientDataSet& ds, int row) const override;
};

// The summaries: "查询条件" picks one partner and keeps an expression filter on its IDX.
class TShoudSummaryForm : public TReportForm {
    Q_OBJECT
public:
    explicit TShoudSummaryForm(const ReportSpec& spec);
    ClientDataSet cdsTradeUnit;
    void PickCondition();
};
class TFRM_SHOUDRECEVEMTB : public TShoudSummaryForm {
    Q_OBJECT
public:
    using TShoudSummaryForm::TShoudSummaryForm;
};
class TFRM_SHOUDPAYMTB : public TShoudSummaryForm {
    Q_OBJECT
public:
    using TShoudSummaryForm::TShoudSummaryForm;
};

// The details of the summaries: conditions on the partner and the bill number; a salesman, warehouse,
// summary, 规格, price or goods condition rejects every row.
class TShoudDetailForm : public TReportForm {
    Q_OBJECT
public:
    explicit TShoudDetailForm(const ReportSpec& spec);
    bool RowPasses(const ClientDataSet& ds, int row) const override;
};
class TFRM_SHOUDRECEVESUB : public TShoudDetailForm {
    Q_OBJECT
public:
    using TShoudDetailForm::TShoudDetailForm;
};
class TFRM_SHOUDPAYSUB : public TShoudDetailForm {
    Q_OBJECT
public:
    using TShoudDetailForm::TShoudDetailForm;
};

}  // namespace belq::reports
