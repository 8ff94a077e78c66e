#pragma once
// The money bill frame: one window class for the money bills (expense, other income, receipt, payment,
// bank deposit and withdrawal, fund increase and decrease, receivable and payable increase and decrease),
// each bill a row of the kind table (MoneyBillKinds.cpp) and a small class named after its window.
//
// Life of a window: the opener creates it, fills the lookup lists, asks the view right, loads the bill
// (IDX -1: the empty sets, then a new bill with today's date, a proposed number and the user as maker),
// shows its state. The save choice "保存单据" validates and sends the header, lines and settled rows
// in one call; "审核过账" saves and audits. A posted bill is read-only and offers the red reversal; an
// unposted bill can be voided and un-voided, and deleted. Every right is asked of the server (HasRight,
// the bill type as rights object; user 1 passes), and the server checks them again.
//
// Each bill checks in its own order with its own texts: the check lists of its row. Partners, accounts,
// items and the bills to settle are chosen in the pickers of the master data (the opener table).

#include "ClientDataSet.h"
#include "FrmXxx.h"

#include <QDateTime>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace belq {
class DBGrid;
class DataSetModel;
}  // namespace belq

namespace belq::money {

// One check of a bill before it is saved. The check fails with its text under its caption ("提示信息"
// when none), or silently when it has no text.
enum class Check : uint8_t {
    End,
    Books,            // the books are opened
    Carried,          // the bill's date is not in a closed month (silent)
    Writable,         // the header (and the lines) can be edited (silent)
    AddRight,         // right 2
    Partner,          // the partner is chosen
    AnyLine,          // at least one line
    LastLineAccount,  // the last line names an account
    Oper,             // the salesman is chosen
    OpenDate,         // the date is not before the opening date
    Depart,           // the department is chosen (not null, not 0)
    DepartNull,       // the department is not null
    Account,          // the header account is chosen
    AccountIn,        // the receiving account is chosen (bank bill)
    Amount,           // the header amount is not null or 0
    Lines,            // lines without account or item are dropped; none left fails
    LinesWithAmount,  // the same, and a line with an item needs an amount ("请输入金额!")
    Settled,          // each settled row settles no more than its bill's open amount, same direction
    Number,           // a new bill takes its number for the save
};
struct CheckStep {
    Check check;
    const char* text = nullptr;
    const char* caption = nullptr;
};

// What tells the money bills apart: one row per bill (MoneyBillKinds.cpp).
struct MoneyBillKind {
    enum class Lines { Accounts, Items, None };
    // Whose state table the bill follows: the frame's; the adjustment bills' (void off and cancel
    // untouched when audited, print and the line actions never touched); the payable decrease's own
    // (print on when audited, cancel/void/unvoid off when audited, the line actions only while the
    // bill is editable); the bank bill's (prints its audited bill, void off and cancel untouched there);
    // the expense and other-income bills' (print on exactly when audited, unvoid off there, their line
    // actions never touched).
    enum class States { Frame, Adjust, PayDown, Bank, Expense };
    int type = 0;
    const char* className = nullptr;     // the dispatcher key
    const char* opener = nullptr;        // the opener name of OpenBillByType (from the catalogue)
    const char* caption = nullptr;       // the window's caption
    const char* title = nullptr;         // the title label
    const char* billName = nullptr;      // caption of the view refusal and of the save checks' refusals
    const char* rightCaption = nullptr;  // caption of the other right refusals
    const char* headerTable = nullptr;   // the header table
    const char* prefix = nullptr;        // day counter prefix
    const char* loadHeader = nullptr;
    const char* loadLines = nullptr;
    const char* loadSettled = nullptr;  // receipt and payment
    const char* openList = nullptr;     // the partner's open bills
    const char* save = nullptr;
    const char* audit = nullptr;
    const char* unaudit = nullptr;
    Lines lines = Lines::None;
    const char* lineKey = nullptr;        // the line column naming the account or item
    const char* itemName = nullptr;       // the line column showing the item's name
    const char* itemCodeLabel = nullptr;  // the item code column's title (null: not shown)
    bool itemByPicker = false;            // items are chosen with the item picker (else a drop-down)
    const char* partner = nullptr;        // header column of the trade unit (null: none)
    const char* partnerLabel = nullptr;
    const char* account = nullptr;  // header column of the money account (null: the lines carry it)
    const char* accountLabel = nullptr;
    const char* accountIn = nullptr;  // bank bill: the receiving account
    const char* cheque = nullptr;     // header column of the cheque number ("支 票 号")
    const char* useWay = nullptr;     // header column of the purpose ("用    途")
    const char* amountLabel = "合计";
    const char* operLabel = "业务员";
    const char* remarkLabel = "摘    要";
    const char* const* remarks = nullptr;  // the summary's drop-down texts (null-terminated)
    bool remarkInput = false;              // the summary has a ">>" that edits it in the free-text dialog
    const char* advance = nullptr;         // header flag of an advance (receipt yushou, payment yufu)
    const char* advanceLabel = nullptr;
    bool advanceShown = false;
    const char* settledAmount = nullptr;  // RECEMONEY / BALANCEMONEY
    int itemKind = 0;                     // 1 other income (category "0103"), 2 expense ("0203"); 0 no items
    int saveSecond = -1;                  // the save call's second integer (the bank bill 0)
    const char* addLineText = "添加明细";
    const char* delLineText = "删除明细";
    const char* carriedText = "未审核且结转";
    const char* addRefusal = "您没有添加该单据的权限！";
    const char* unauditRefusal = "您没有反审核该单据的权限！";
    const char* unauditFailed = nullptr;  // shown after a failed red reversal
    const char* auditPartner = nullptr;   // the audit refuses a bill without partner with this
    bool unauditNeedsBooks = false;       // the red reversal needs opened books
    States states = States::Frame;
    bool helpKey = true;                 // F1 opens the help
    bool exitAsks = true;                // "退出" asks "是否确认退出？" (the receipt closes at once)
    const char* printCaption = nullptr;  // caption of the print refusal (null: rightCaption)
    bool navigation = true;              // the window moves from bill to bill
    const char* searchText = nullptr;    // caption of the bill search (null: "单据查询", "查找" without navigation)
    bool addLineWhileEditing = false;    // 添加明细 adds a line only while the bill is being written
    bool deleteQuietly = false;          // deleting shows no message
    // Amount checks of the save: a zero amount and a zero settled total raise these texts; a settled
    // total other than the amount shows "金额不一致!" (raised when mismatchThrows).
    const char* zeroAmount = nullptr;
    const char* zeroSettled = nullptr;
    bool mismatchThrows = false;
    const CheckStep* pre = nullptr;     // the save button's checks before the save choice (null: none)
    const CheckStep* checks = nullptr;  // the save's checks, ended by Check::End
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
    // The header's IDX: 0 for a bill never saved (FCurBillIdx still names the bill saved before it).
    int ShownBillIdx() const override;

    bool ValidateBill();
    // Runs a list of checks in order; false at the first that fails (after its message).
    bool RunChecks(const CheckStep* steps);
    // The save button's own checks before the save choice (pending lines posted first).
    bool PreChecks();
    void ShowBillState();
    void LoadBillMaster(int idx);
    void LoadBillDetail(int idx);
    void LoadSettleBills(int idx);
    void LoadLookupLists();
    void AppendDetailRow();
    void DeleteDetailRow();
    void DeleteSettleRow();
    void SearchBill();          // 单据查询: the bill finder
    void PickPartner();         // ">>" of the partner: the trade-unit picker
    void PickAccount(bool in);  // ">>" of the header account (in: the bank bill's receiving account)
    void PickLineAccount();     // the account of the current line: the account list
    void PickLineItem();        // the item of the current line: the item picker (expense)
    void PickSettleBills();     // the partner's open bills: the settlement list
    void ShowSettlePanel();     // 按单收款
    void SpreadAmount();        // 自动分配
    void SaveHandler();         // the button "保存": the save button's checks, then the save choice
    void PrintMoneyBill();      // "打印"
    void ExitForm();            // "退出"
    // The state text shown ("未审核", "已审核", ...).
    QString stateText() const;
    // After the server refused a save of the stored bill as a stale copy (`refusal`, the server's text):
    // asks whether to load the stored bill in place of the refused values; Yes loads it. No keeps them as
    // a bill never saved (KeepAsUnsavedCopy), never under the stored bill's state, whatever the colleague
    // did (changed, deleted, audited or voided it): the next save stores a new bill.
    void OfferStoredBill(const QString& refusal);
    // The values on screen become a new bill of the same type, never saved: the header, lines and settled
    // rows as they stand without the stored bill's keys, number, state, makers and auditor
    // (OwnHeaderFields), with a new proposed number; the state says "未保存" and why (`stateText`), and
    // the stored bill stays one action away (actStoredBill). A save makes a new bill. The settled rows
    // keep only what their bills have open now, as the server lists them (openSettledOnly); a message
    // names each one cut down or dropped.
    void KeepAsUnsavedCopy(const QString& stateText);
    // The stored bill an unsaved copy on screen was made from; 0 when the window shows none.
    int UnsavedCopyOf() const { return copyOf_; }
    // Leaves an unsaved copy (asking as any leave does) for the stored bill it was made from.
    bool OpenStoredBill();

    // Controls (public for tests)
    QLabel* LabSign = nullptr;
    QLabel* lblNumber = nullptr;
    QDateEdit* DBOrderDate = nullptr;
    QLineEdit* edtPartner = nullptr;  // the partner's name; ">>" or a click picks it
    QLineEdit* edtAccount = nullptr;
    QLineEdit* edtAccountIn = nullptr;
    QLineEdit* edtAmount = nullptr;  // the bank bill's amount
    QLineEdit* edtCheque = nullptr;
    QLineEdit* edtUseWay = nullptr;
    QCheckBox* chkAdvance = nullptr;  // 预收款 / 预付款
    QComboBox* cbDepart = nullptr;
    QComboBox* cbOper = nullptr;
    QComboBox* cbRemark = nullptr;  // the summary, with its drop-down texts
    QLabel* lblMemo = nullptr;
    QLabel* lblTotal = nullptr;  // 合计 / 金额: the bill's amount
    QLineEdit* EdtJS = nullptr;  // 结算合计
    QLabel* lblBillMan = nullptr;
    QLabel* lblAuditMan = nullptr;
    DBGrid* Grd1 = nullptr;
    DBGrid* Grd2 = nullptr;
    QWidget* pnl3 = nullptr;  // the settlement panel
    QPushButton* btnSave = nullptr;
    QPushButton* btnStoredBill = nullptr;  // "打开已保存的单据", shown with an unsaved copy
    QPushButton* btnPartner = nullptr;
    QPushButton* btnAccount = nullptr;
    QPushButton* btnAccountIn = nullptr;
    QPushButton* btnRemark = nullptr;  // ">>" of the summary (fund adjustments)
    QPushButton* btnSpread = nullptr;
    QAction* actPrint = nullptr;
    QAction* actSearch = nullptr;
    QAction* actAddLine = nullptr;
    QAction* actDelLine = nullptr;
    QAction* actDelSettled = nullptr;
    QAction* actByBill = nullptr;  // 按单收款 (receipt)
    QAction* actStoredBill = nullptr;

protected:
    void FormClose(CloseAction& action) override;
    void FormCloseQuery(bool& canClose) override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    const MoneyBillKind& kind_;
    DataSetModel* dsDetail = nullptr;
    DataSetModel* dsSettled = nullptr;
    bool filling_ = false;
    // An unsaved copy on screen (KeepAsUnsavedCopy): the stored bill it was made from and its state text.
    int copyOf_ = 0;
    QString copyStateText_;
    bool offered_ = false;  // the last save's refusal asked about the stored bill

    bool right(int bit) const;
    // Cuts the settled rows `settled` of the bill on screen down to what their bills have open now (the
    // partner's open bills read again from the server; none kept when they cannot be read). One line per
    // row changed, naming its bill.
    QStringList openSettledOnly(DataPacket& settled);
    // Delete, void, unvoid, audit and red reversal act on the stored bill on screen: false (nothing
    // done) while it was never saved; otherwise FCurBillIdx names it.
    bool actOnShownBill();
    bool editing() const;
    bool failCheck(const CheckStep& s);
    // The settled rows set bills against one another (nonzero amounts adding up to 0) and the bill's
    // own amount is 0.
    bool settlesWithoutMoney();
    bool scanLines(const CheckStep& s, bool amounts);
    void headerToControls();
    void setHeader(const char* column, const Variant& value);
    void fillCombo(QComboBox* box, ClientDataSet& list, const char* nameColumn);
    void selectCombo(QComboBox* box, const Variant& idx);
    QString lookupName(ClientDataSet& list, const Variant& idx, const char* nameColumn);
    void dateChanged();
    void departChanged();
    void partnerChanged();
    void updateTotal();
    void updateSettledTotal();
    void itemChosen();
    void loadAll(int idx);
    // One stored part of bill `idx` by the kind's load command into `into`; false when the server refuses.
    bool loadPart(const char* command, int idx, ClientDataSet& into);
    // Voids (mode 1) or restores (mode 2) the bill on screen; the answer's box says which.
    bool sendVoid(int mode, const QString& doneText, const QString& failedText);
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
