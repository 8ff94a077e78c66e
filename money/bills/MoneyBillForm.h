#pragma once
// The money bill frame: one window class for the money bills (expense, other income, receipt, payment,
// bank deposit and withdrawal, fund increase and decrease, receivable and payable increase and decrease),
// each bill a row of the kind table (MoneyBillKinds.cpp) and a small class named after its window.
//
// Life of a window: the opener creates it, fills the lookup lists, asks the view right, loads the bill
// (IDX -1: the empty sets, then a new bill with today's date, a proposed number and the user as maker),
// shows its state. The save choice "保存单据" validates and sends the header, lines and settled rows
// in one call; "审核过账" saves and audits. A posted bill is read-only and offers the red reversal; an
// unposted bill can be voided and un-voided. Every right is asked of the server (HasRight, the bill
// type as rights object; user 1 passes), and the server checks them again.

#include "ClientDataSet.h"
#include "FrmXxx.h"

#include <QDateTime>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace belq {
class DBGrid;
class DataSetModel;
}

namespace belq::money {

// What tells the money bills apart.
struct MoneyBillKind {
    enum class Lines { Accounts, Items, None };
    int type;
    const char* className;      // the dispatcher key
    const char* opener;         // the opener name of OpenBillByType
    const char* caption;        // the bill's name (message captions)
    const char* title;
    const char* headerTable;    // the date check reads it
    const char* prefix;         // day counter prefix
    const char* loadHeader;
    const char* loadLines;
    const char* loadSettled;    // receipt and payment
    const char* openList;       // the partner's open bills
    const char* save;
    const char* audit;
    const char* unaudit;
    Lines lines;
    const char* partner;        // header column of the trade unit (null: none)
    const char* partnerLabel;
    const char* account;        // header column of the money account (null: the lines carry it)
    const char* accountLabel;
    const char* accountIn;      // bank bill: the receiving account
    const char* settledAmount;  // RECEMONEY / BALANCEMONEY
    int itemKind;               // 1 other income (category "0103"), 2 expense ("0203"); 0 no items
    int saveSecond;             // the save call's second integer (-1; the bank bill 0)
};

const MoneyBillKind* moneyBillKind(int type);
const MoneyBillKind* moneyBillKinds(int* count);

class TMoneyBillForm : public TFRM_XXX {
    Q_OBJECT
public:
    explicit TMoneyBillForm(const MoneyBillKind& kind, QWidget* parent = nullptr);
    const MoneyBillKind& kind() const { return kind_; }

    ClientDataSet cdsMain, cdsDetail, cdsReceMoneyBill;
    ClientDataSet cdsProvide, cdsAccount, cdsOprator, cdsDepart, cdsOper, cdsItem, cdsOpenBills;

    int FCurBillIdx = -1;
    bool FDateCarried = false;
    bool FCloseConfirmed = false;
    bool FRenumbered = false;

    // Opens the window on bill `idx` (open true) or on a new bill; false after a refusal of the view
    // right or a failure (the caller frees the window).
    bool Open(bool open, int idx);
    // Fills a new bill from a sales or purchase bill (or return) header: partner, department,
    // salesman, one line and one settled row of the bill's amount (negated for returns).
    void FillFromGoodsBill(ClientDataSet& source, bool isReturn);

    bool NewBill() override;
    bool ModifyBill() override;
    bool DeleteBill() override;
    bool RefreshBill() override;
    bool CancelEdit() override;
    bool PriorBill() override;
    bool NextBill() override;
    bool FirstBill() override;
    bool LastBill() override;
    bool VoidBill() override;
    bool UnvoidBill() override;
    bool AuditBill() override;
    bool UnauditBill() override;
    bool SaveBill() override;

    bool ValidateBill();
    void ShowBillState();
    void LoadBillMaster(int idx);
    void LoadBillDetail(int idx);
    void LoadSettleBills(int idx);
    void LoadLookupLists();
    void AppendDetailRow();
    void DeleteDetailRow();
    void DeleteSettleRow();
    void PickSettleBills();
    void SpreadAmount();        // 自动分配
    void SaveHandler();         // the button "保存": the save choice
    void PrintMoneyBill();      // "打印"
    // The state text shown ("未审核", "已审核", ...).
    QString stateText() const;

    // Controls (public for tests)
    QLabel* LabSign = nullptr;
    QLabel* lblNumber = nullptr;
    QDateEdit* DBOrderDate = nullptr;
    QComboBox* cbPartner = nullptr;
    QComboBox* cbAccount = nullptr;
    QComboBox* cbAccountIn = nullptr;
    QLineEdit* edtAmount = nullptr;    // the bank bill's amount
    QComboBox* cbDepart = nullptr;
    QComboBox* cbOper = nullptr;
    QLineEdit* edtRemark = nullptr;
    QLabel* lblMemo = nullptr;
    QComboBox* cbLinePick = nullptr;   // the account or item of a new line
    QLabel* lblTotal = nullptr;
    DBGrid* Grd1 = nullptr;
    DBGrid* Grd2 = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnAddLine = nullptr;
    QPushButton* btnDelLine = nullptr;
    QPushButton* btnPickBills = nullptr;
    QPushButton* btnSpread = nullptr;
    QPushButton* btnDelSettled = nullptr;
    QAction* actPrint = nullptr;
    QAction* actDelLine = nullptr;
    QAction* actDelSettled = nullptr;

protected:
    void FormClose(CloseAction& action) override;
    void FormCloseQuery(bool& canClose) override;

private:
    const MoneyBillKind& kind_;
    DataSetModel* dsDetail = nullptr;
    DataSetModel* dsSettled = nullptr;
    bool filling_ = false;

    bool right(int bit) const;
    bool editing() const;
    void headerToControls();
    void setHeader(const char* column, const Variant& value);
    void fillCombo(QComboBox* box, ClientDataSet& list, const char* nameColumn);
    void selectCombo(QComboBox* box, const Variant& idx);
    void dateChanged();
    void departChanged();
    void partnerChanged();
    void updateTotal();
    void loadAll(int idx);
    void startNewBill();
    bool navigate(int mode, int from);
};

// The openers: the window, not shown yet, or nullptr after a refusal.
TMoneyBillForm* ShowMoneyBill(int type, bool open, int idx);
// The receipt or payment built from a saved goods bill's header, shown modally: 1 when shown, 0 when
// the view right is refused.
int NewGatherFromSale(ClientDataSet& source, bool open, int idx);
int NewGatherFromRecedeSale(ClientDataSet& source, bool open, int idx);
int NewPaymentFromStock(ClientDataSet& source, bool open, int idx);
int NewPaymentFromReStock(ClientDataSet& source, bool open, int idx);

}  // namespace belq::money
