#pragma once
// The purchase bill "采购开单" (bill type 2): goods received from one supplier into one warehouse. Its
// audit adds the stock; its red reversal takes it out again. Batch codes are typed in the batch
// editor; goods on the bill are never merged; quoting takes open purchase-order lines.

#include "GoodsBillForm.h"

namespace belq::trading {

class TFRM_STOCK : public goodsbill::TGoodsBillForm {
    Q_OBJECT
public:
    explicit TFRM_STOCK(QWidget* parent = nullptr);
    static goodsbill::GoodsBillKind Kind();

    bool ValidateBill() override;
    void LoadLookupLists() override;
    void QuoteBills() override;
    void CashBill() override;
    void PickLineBatches() override;
    void NewBillDefaults() override;
    QString CounterpartMissingText() const override;
    bool ReloadAfterRefusedAudit() override;
    void ApplyStateExtras(const goodsbill::BillStateView& view) override;
};

QWidget* ShowStock(bool openExisting, int billIdx);
QWidget* CopyStock(int sourceIdx);

}  // namespace belq::trading
