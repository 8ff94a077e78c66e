#pragma once
// The pickers that bills and report conditions open: modal dialogs that answer the chosen IDX, name
// or code, or a packet of ticked rows. Each entry routine creates its dialog, fills it from the server,
// shows it and frees it.

#include "ClientDataSet.h"
#include "FrmRoot.h"
#include "Variant.h"

#include <QString>

#include <functional>

class QLineEdit;
class QComboBox;
class QCheckBox;
class QDateEdit;
class QPushButton;
class QTreeWidget;

namespace belq {
class DBGrid;
class DataSetModel;
}  // namespace belq

namespace belq::masterdata {

// ---- Bill finder and quotation
enum TQuoteKind { qkPurchaseOrders = 1, qkPurchaseBills = 2, qkSalesOrdersForPurchase = 100, qkSalesOrders = 101, qkSalesBills = 102 };
// The REMARK of the bill row that was current at the last confirmed quotation.
extern QString QuotedOrderRemark;
int FindBill(int billType);  // -1: nothing chosen
// True after "确定" (then QuotedOrderRemark holds the remark).
bool QuoteOrder(int partnerIdx, int warehouseIdx, int kind, Variant& lines);

// ---- Accounts, batches, settlement lists
int SelectAccount(const Variant& accounts, int userIdx);  // 0: cancelled
int FindAccount();
int SelectBatch(int warehouseIdx, int goodsIdx, QString& batchCode, double& usable, double& price, bool flag);
bool SelectBatches(int warehouseIdx, int goodsIdx, Variant& batches);
void FindSaleBill(const Variant& bills, Variant& result);
void FindStockBill(const Variant& bills, Variant& result);

// ---- Report-condition pickers
int SelectGoodCompos(const Variant& packet);
void SelectEmployee(QString& name);
void SelectStorge(QString& name);
void SelectDepartment(QString& name);
void ChooseTradeSort(int kind, QString& code);

// ---- Bill-line pickers
// The conditions the query-condition dialog answers for the bill picker.
// `remark` is the summary ("摘要"), `lineRemark` the remark ("备注"); `showPrice` (in) shows the
// 规格 and price rows.
struct TSelectConditions {
    QString partner, salesman, warehouse, billNumber, remark, lineRemark, spec;
    double price = 0;
    int goodsIdx = 0;
    QString goodsSort, contract, tradeSort, department, batch;
    bool showPrice = true;
    bool any() const {
        return !partner.isEmpty() || !salesman.isEmpty() || !warehouse.isEmpty() || !billNumber.isEmpty() || !remark.isEmpty() || !lineRemark.isEmpty() ||
               !spec.isEmpty() || price != 0 || goodsIdx > 0 || !goodsSort.isEmpty() || !contract.isEmpty() || !tradeSort.isEmpty() || !department.isEmpty() ||
               !batch.isEmpty();
    }
};
// The query-condition dialog (set by the reports subsystem); unset: "查询条件" does nothing.
std::function<bool(TSelectConditions& conditions)>& selectConditionDialog();
// Whether a bill row (of "QQURYGetBillByDate") passes the conditions: each non-empty text occurs in
// its field as typed; the line remark, spec, goods and price conditions test the bill's lines.
bool BillPassesConditions(const ClientDataSet& bills, int row, const TSelectConditions& c);
bool SelectSaleMtb(int billType, int& billIdx, Variant& lines);
void SelectSaleSub(int billType, int billIdx, bool& chosen, Variant& lines);

// ---- Warehouse picker
int SelectStm(const Variant& packet, int userIdx);
bool SelectStmIdxName(int& idx, QString& name);

// A list picker: a read-only grid over a data set, a search text and the buttons a picker names.
// Every picker above is one of these with its own load and result.
class TListPicker : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TListPicker(const QString& caption, QWidget* parent = nullptr);
    ~TListPicker() override;

    ClientDataSet cds;  // what the grid shows
    DataSetModel* model = nullptr;
    DBGrid* grid = nullptr;
    QLineEdit* search = nullptr;  // nullptr unless the picker filters
    QComboBox* searchField = nullptr;
    QCheckBox* option = nullptr;  // the picker's one check box, if any
    QString tickField;            // the boolean column a click or Space ticks ("" for none)
    bool chosen = false;

    // Loads a packet and remembers it whole for filtering.
    void load(const Variant& packet);
    // Shows the rows of the whole packet that pass; the current row by IDX where it stays.
    void filterRows(const std::function<bool(const ClientDataSet&, int row)>& passes);
    // Ticks or clears the current row's tick field; also on the whole list.
    void toggleCurrent();
    void setAllTicks(bool on);
    // The packet of every row (as shown or whole), with the ticks.
    Variant rows(bool onlyTicked) const;
    void addButton(const QString& text, const std::function<void()>& action);
    void setColumns(const std::vector<std::tuple<const char*, const char*, int>>& columns);
    // The button `caption` and a double click take the current row through `take` and close the
    // picker (nothing on an empty list); 取消 closes it without a choice.
    void offerChoice(const QString& caption, const std::function<void()>& take);

    std::function<void()> onChoose;  // a double click (or Tab/Enter on the grid)

protected:
    void FormClose(CloseAction& action) override;  // the opener frees the dialog
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    DataPacket& ownWhole();

    std::shared_ptr<const DataPacket> whole_;
    // The whole packet once a tick changed it: this picker's own copy, changed in place while nothing
    // else holds it.
    std::shared_ptr<DataPacket> edited_;
};

// Helpers for the tests and the callers: the modal picker shown now (nullptr when none).
TListPicker* activePicker();

}  // namespace belq::masterdata
