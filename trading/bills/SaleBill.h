#pragma once
// The sales bill "销售开单" (bill type 14): goods sold to a customer out of one warehouse. Its audit
// takes the goods out of stock. Adds the price type, quoting of open sales-order lines, the
// cost-below-price question of the audit, the cash sale and its copier.

#include "GoodsBillForm.h"

namespace belq::trading {

class TFM_SALEBILL : public goodsbill::TGoodsBillForm {
    Q_OBJECT
public:
    explicit TFM_SALEBILL(QWidget* parent = nullptr);
    static goodsbill::GoodsBillKind Kind();

    QComboBox* cmbPriceType = nullptr;  // jiagetype
    ClientDataSet cdsTransportMode;     // never filled

    bool ValidateBill() override;
    void LoadLookupLists() override;
    void QuoteBills() override;
    void CashBill() override;
    double PickedPrice(ClientDataSet& picked) override;
    bool AuditOwnChecks() override;
    void NewBillDefaults() override;
    void HeaderFieldChanged(const QString& field) override;

    // The cost check's statement over the stored lines of a bill (price per base unit before discount
    // against the goods' cost in the bill's warehouse).
    static QString CostCheckSql(int billIdx, int warehouseIdx);
};

QWidget* ShowSaleBill(bool openExisting, int billIdx);
QWidget* CopySaleBill(int sourceIdx);

}  // namespace belq::trading
