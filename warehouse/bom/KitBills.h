#pragma once
// The assembly bill TFRM_ZuZhuang "组装单" and the disassembly bill TFRM_chaixie "拆卸单": warehouse
// bills whose header carries one goods item (the finished good) and whose lines are its components,
// filled from its bill of materials. Both are rows of the warehouse bill table shape (KitBillSpecs)
// read by one window class. What differs:
//   assembly     components leave OUTSTMIDX, the finished good enters STMIDX at the components' cost
//                (header SUMMONEY := the lines' total, UPRICE := SUMMONEY / NUM)
//   disassembly  the goods leave STMIDX at the header's amount, the components enter INSTMIDX at the
//                user's split; the lines' total must equal the header's amount to the cent
// A new header quantity rescales the lines from the previous one (KitRules).

#include "KitRules.h"
#include "bills/WarehouseBill.h"

class QLineEdit;

namespace belq::warehouse {

class TKitBillForm : public TWarehouseBillForm {
    Q_OBJECT
public:
    TKitBillForm(const WarehouseBillSpec& spec, kit::Kind kitKind, QWidget* parent = nullptr);

    kit::Kind kitKind() const { return kitKind_; }
    // The header quantity the next rescaling starts from.
    double baseNum = 0;
    QLineEdit *edtGood = nullptr, *edtNum = nullptr, *edtAmount = nullptr, *edtBatch = nullptr;

    // ">>" of the finished good: warehouse check, the BOM picker, then FillFromBom.
    void PickBOM();
    // Reads the BOM of the finished good `goodsIdx` into the header and the lines; a failed read
    // leaves the bill as it was.
    bool FillFromBom(int goodsIdx);

    bool ValidateBill() override;
    bool AuditBill() override;
    void RecalcDetailLine(const QString& field) override;
    void LineFieldEdited(const QString& field) override;
    void HeaderFieldChanged(const QString& field) override;
    void UpdateTotals() override;
    void AddPickedGoods() override;
    void CopyHeader(ClientDataSet& source) override;
    void CopyLinesFrom(const Variant& rows) override;
    void AfterBillLoaded() override;
    void SetupDetailGrid() override;
    void PickLineBatches() override;
    void ApplyStateExtras(const goodsbill::BillStateView& view) override;

private:
    QString goodsWarehouseField() const;  // the header's goods: STMIDX in both bills
    QString partsWarehouseField() const;  // the components: OUTSTMIDX / INSTMIDX
    // A component line from a picked or BOM row: appended, or written into the current line.
    void appendPart(ClientDataSet& row, const QString& idxField, double qty, bool intoCurrent = false);
    void recalcCurrentLine();

    kit::Kind kitKind_;
    // The last save was stopped by one of the bill's checks, which said why: no "保存失败！" after it.
    bool refusedByCheck_ = false;
};

// Openers and copiers of the two bills (208 assembly, 209 disassembly).
QWidget* ShowKitBill(int billType, bool openExisting, int billIdx);
QWidget* CopyKitBill(int billType, int sourceIdx);

}  // namespace belq::warehouse
