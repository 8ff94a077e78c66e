#pragma once
// Orders and returns, four goods bills on the goods bill window:
//   TFRM_SaleOrder    "销售订单" (15): what a customer ordered; no warehouse, stopped once audited.
//   TFRM_STOCK_Order  "采购订单" (1): what is ordered from a supplier; quotes sales-order lines.
//   TFRM_ReStock      "采购退货" (10): goods sent back to a supplier; quotes purchase-bill lines.
//   TFM_RECEDESALE    "销售退货" (16): goods a customer sends back; quotes sales-bill lines, and its
//                     audit asks the cost of lines whose cost the warehouse cannot tell.
// Orders open quantities on audit that the purchase and sales bills draw on; returns draw on what
// is still returnable on the purchase or sales line they quote (the server refuses more).

#include "GoodsBillForm.h"

#include <functional>

namespace belq::trading {

// What the orders share: no warehouse, no period check, both open quantities kept with the line,
// and the stop ("订单中止") of an audited order.
class TOrderBillForm : public goodsbill::TGoodsBillForm {
    Q_OBJECT
public:
    TOrderBillForm(const goodsbill::GoodsBillKind& kind, QWidget* parent);

    QAction* actStop = nullptr;  // "订单中止"

    bool ValidateBill() override;
    bool AuditBill() override;
    void ApplyStateExtras(const goodsbill::BillStateView& view) override;
    void RecalcDetailLine(const QString& field) override;
    bool CanPickGoods() override;
    // The quoted row's UNITPRICE is per base unit after discount: p = UNITPRICE / AGIO × rate.
    double QuotedPrice(double unitPrice, double agio, double rate) const override;

    // "订单中止": an audited, unstopped order that the user may modify.
    bool StopOrder();
    // LEAVENUMbill := numbill and LEAVENUM := the order's open quantity on every line.
    void SyncOpenQuantities();
    // A copy's lines keep the open quantities in step.
    void CopyLinesFrom(const Variant& lines) override;

protected:
    // The open quantity in LEAVENUM: numbill for the sales order, NUMBER for the purchase order.
    virtual bool OpenInBaseUnits() const = 0;
    QString stopCommand_;
    QString stopUnauditedText_ = QStringLiteral("单据没审核，不能中止！");  // stopping an unaudited order
};

class TFRM_SaleOrder : public TOrderBillForm {
    Q_OBJECT
public:
    explicit TFRM_SaleOrder(QWidget* parent = nullptr);
    static goodsbill::GoodsBillKind Kind();
    void LoadLookupLists() override;
    void NewBillDefaults() override;

protected:
    bool OpenInBaseUnits() const override { return false; }
};

class TFRM_STOCK_Order : public TOrderBillForm {
    Q_OBJECT
public:
    explicit TFRM_STOCK_Order(QWidget* parent = nullptr);
    static goodsbill::GoodsBillKind Kind();
    void NewBillDefaults() override;
    void QuoteBills() override;  // "引用销售订单"
    QString CounterpartMissingText() const override;

protected:
    bool OpenInBaseUnits() const override { return true; }
};

// What the returns share: a warehouse, quoting the source bill's lines with their batch, the
// returnable-quantity warning, 2-place line amounts and the cash return.
class TReturnBillForm : public goodsbill::TGoodsBillForm {
    Q_OBJECT
public:
    TReturnBillForm(const goodsbill::GoodsBillKind& kind, QWidget* parent);

    bool ValidateBill() override;
    void QuoteBills() override;  // "按单退货"
    void ApplyStateExtras(const goodsbill::BillStateView& view) override;
    void CashBill() override;  // "现款退货"
    // The batch choice: each line of the chosen batches starts at 1 in the bill unit, with its
    // quantity in base units and its amounts recomputed (not the clicked line's figures).
    void PickLineBatches() override;
    // The quoted row's UNITPRICE is per base unit after discount: p = UNITPRICE / AGIO × rate.
    double QuotedPrice(double unitPrice, double agio, double rate) const override;

    // Quoted lines asking for more than their source line still holds: one text per line, empty
    // when every line fits.
    QStringList OverReturnedLines();

protected:
    // After the checks: the returnable-quantity warning, then a new bill's number.
    void FinishValidation();
    virtual QString SourceLineTable() const = 0;
    virtual int MoneyObject() const = 0;  // the payment (20) or receipt (19) rights object
    virtual QString MoneyCaption() const = 0;
    virtual std::function<int(ClientDataSet&, bool, int)> MoneyOpener() const = 0;
};

class TFRM_ReStock : public TReturnBillForm {
    Q_OBJECT
public:
    explicit TFRM_ReStock(QWidget* parent = nullptr);
    static goodsbill::GoodsBillKind Kind();
    void LoadLookupLists() override;
    void NewBillDefaults() override;
    QString CounterpartMissingText() const override;

protected:
    QString SourceLineTable() const override { return QStringLiteral("DEIM_STOCKSUB"); }
    int MoneyObject() const override { return 20; }
    QString MoneyCaption() const override { return QStringLiteral("付款单"); }
    std::function<int(ClientDataSet&, bool, int)> MoneyOpener() const override;
};

class TFM_RECEDESALE : public TReturnBillForm {
    Q_OBJECT
public:
    explicit TFM_RECEDESALE(QWidget* parent = nullptr);
    static goodsbill::GoodsBillKind Kind();
    void LoadLookupLists() override;
    // The sales return checks in its own order: department, books, customer, warehouse, goods,
    // salesman, opening date, warehouse again (under its own caption), prices.
    bool ValidateBill() override;
    // "请先保存单据！" while the header is being edited.
    bool AuditBill() override;
    QString CounterpartMissingText() const override;
    // A new return's payment term is today.
    void NewBillDefaults() override;
    // "结算账户 >>": the account picker over the payment accounts; a chosen account is written.
    void PickAccount();
    // A sales line's UNITPRICE is per base unit before discount: p = UNITPRICE × rate.
    double QuotedPrice(double unitPrice, double agio, double rate) const override;

    // The cost rows of the audit: lines of batch-costed goods, and lines whose goods have neither
    // stock nor a cost in the warehouse. Rows: IDX (the line's IDX), MAINTABLEIDX, GoodCode,
    // GoodName, GoodSpec, Batch, price 0.
    Variant BuildCostRows();
    // The cost dialog; tests replace it. True when confirmed (the packet then holds the prices).
    static std::function<bool(Variant& packet)>& costInput();

protected:
    QString SourceLineTable() const override { return QStringLiteral("DEIM_SALEBILLSUB"); }
    int MoneyObject() const override { return 19; }
    QString MoneyCaption() const override { return QStringLiteral("收款单"); }
    std::function<int(ClientDataSet&, bool, int)> MoneyOpener() const override;
};

QWidget* ShowSaleOrder(bool openExisting, int billIdx);
QWidget* CopySaleOrder(int sourceIdx);
QWidget* ShowStockOrder(bool openExisting, int billIdx);
QWidget* CopyStockOrder(int sourceIdx);
QWidget* ShowReStock(bool openExisting, int billIdx);
QWidget* CopyReStock(int sourceIdx);
QWidget* ShowRecedeSale(bool openExisting, int billIdx);
QWidget* CopyRecedeSale(int sourceIdx);

}  // namespace belq::trading
