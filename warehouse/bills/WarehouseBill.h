#pragma once
// The warehouse bills: material requisition and return, other issue and receipt, stock transfer,
// finished-product receipt, stock revaluation and stock count. Each is a row of one table
// (WarehouseBillSpecs): its kind (tables, columns, commands), the line rule of its arithmetic, the
// header controls it shows and the order of its save checks; TWarehouseBillForm is the goods bill
// window that reads the row. What differs by line rule:
//   Stock     requisition, return, transfer: price from the goods' cost or the batch, stock left per line
//   Priced    finished-product receipt: the bill-unit price is typed
//   Discount  other issue and receipt: price, discount, amounts before and after discount
//   Count     stock count: book quantity, counted quantity, difference and its value
//   Revalue   stock revaluation: old and new unit cost, change per unit and change of value
// A batch-costed line gets its batch by splitting it over the chosen batches (other issue, transfer),
// by choosing one batch (requisition, count, revaluation), in the batch editor (finished-product
// receipt) or typed into its batch cell (material return, other receipt). The audit refuses a batch-costed line without a batch; the
// server refuses it too, and refuses audits in a closed month for every bill.

#include "GoodsBillForm.h"

#include <QString>

#include <vector>

namespace belq::warehouse {

// The bill field accessors of the goods bill base.
using goodsbill::hasField;
using goodsbill::intOf;
using goodsbill::num;
using goodsbill::put;
using goodsbill::text;
using goodsbill::val;

enum class LineRule { Stock, Priced, Discount, Count, Revalue };

// What picking a goods item already on a bill with lines does (batch-costed goods always get a line).
enum class RepeatRule { Skip, Raise, Separate };

// What the audit tests before it sends the bill, in this order.
enum class AuditGate { DateThenRight, RightThenDate, RightOnly };

enum class Check { Department, Warehouse, DifferentWarehouses, Workshop, Lines, Operator, BooksOpened, BillDate };

struct CheckStep {
    Check check;
    QString text;
    QString caption;
};

struct WarehouseBillSpec {
    goodsbill::GoodsBillKind kind;
    QString className;  // dispatcher key: "TFM_STOADJUST"
    QString opener;     // bill opener name from the catalogue: "ShowStoAdjust"; the copier is "Copy" + the rest
    LineRule rule = LineRule::Stock;
    RepeatRule repeat = RepeatRule::Skip;
    QString qtyField = QStringLiteral("NUMBER");  // the line's quantity in base units
    QString beforeField;                          // Discount: line amount before discount
    QString warehouseLabel = QStringLiteral("仓    库");
    QString inWarehouseField, inWarehouseNameField;  // the transfer's receiving warehouse
    QString operatorLabel = QStringLiteral("业务员");
    QString amountLabel = QStringLiteral("金    额");  // beside the one amount total (no discount style)
    bool workshop = false;
    int workshopListArg = -1;    // the integer of the workshop list command
    bool myNumber = true;        // the header has MYBILLNUMBER
    bool batchCheck = true;      // the client refuses the audit of a batch line without batch
    bool deletable = false;      // "删除" deletes the stored bill
    bool discountStyle = false;  // receipt and discount style buttons
    bool exportable = false;
    int selectBatchFlag = -1;                // -1: split over chosen batches; else one batch, with this flag
    bool batchEditor = false;                // incoming goods: batch codes typed in the batch editor
    bool linesFollowWarehouse = false;       // a new warehouse empties the lines
    bool lineStockFollowsWarehouse = false;  // a new warehouse drops the batches and refreshes the stock left
    QString noReversalText;                  // bills that are never reversed
    // The barcode box's refusal of a bill without warehouse, under its own caption (none: the bill's
    // caption); no text: the box asks for no warehouse and picking asks instead.
    QString barcodeText = QStringLiteral("请选择仓库！");
    QString barcodeCaption;
    AuditGate auditGate = AuditGate::DateThenRight;  // the audit right and the books/date, in this order
    bool reversalWhenCarried = false;                // an audited bill of a closed month can still be reversed
    int stockLeftDecimals = -1;                      // decimals the MORELESSNUM column shows (-1: as stored, like quantities)
    std::vector<CheckStep> checks;                   // the save checks in order
};

const std::vector<WarehouseBillSpec>& WarehouseBillSpecs();
const WarehouseBillSpec* WarehouseBillSpecOf(int billType);

class TWarehouseBillForm : public goodsbill::TGoodsBillForm {
    Q_OBJECT
public:
    explicit TWarehouseBillForm(const WarehouseBillSpec& spec, QWidget* parent = nullptr);

    const WarehouseBillSpec& spec() const { return spec_; }

    ClientDataSet cdsWorkshop;
    QLineEdit* edtInWarehouse = nullptr;
    QComboBox* cmbWorkshop = nullptr;
    bool closedMonth = false;

    bool ValidateBill() override;
    void MarkRequiredFields() override;
    bool AuditBill() override;
    bool UnauditBill() override;
    bool DeleteBill() override;
    void LoadLookupLists() override;
    void ShowBillState() override;
    void RecalcDetailLine(const QString& field) override;
    void LineFieldEdited(const QString& field) override;
    void AddPickedGoods() override;
    void PickLineBatches() override;
    void ApplyBillStyle() override;
    void SetupDetailGrid() override;
    bool CanPickGoods() override;
    bool CanScanBarcode() override;
    bool AppendDetailRow() override;
    void HeaderFieldChanged(const QString& field) override;
    void CopyHeader(ClientDataSet& source) override;
    void CopyLinesFrom(const Variant& lines) override;

    // The red reversal with its messages (the bills without reversal only say so).
    void ReversalWithMessages();
    // Asks, then deletes the stored bill (refused for an audited or void bill).
    void DeleteAction();

protected:
    QVector<FieldDef> ExtraHeaderFields() const override;

private:
    bool headerIs(const QString& field) const;
    // Stores a count or revaluation line's result: its change and amount, or for a refused value the
    // edited column's value before the edit (its base plus the stored change). Answers `accepted`.
    bool StoreChangeLine(bool accepted, const QString& edited, double base, const QString& change, double changeBy, const QString& amount, double money);
    int warehouseForPicking() const;
    void PickInWarehouse();
    void ChooseOneBatch();

    WarehouseBillSpec spec_;
};

// Openers and copiers by bill type: the window (not shown yet), or nullptr after a refusal.
QWidget* ShowWarehouseBill(int billType, bool openExisting, int billIdx);
QWidget* CopyWarehouseBill(int billType, int sourceIdx);

}  // namespace belq::warehouse
