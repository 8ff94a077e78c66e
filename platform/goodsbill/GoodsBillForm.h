#pragma once
// TGoodsBillForm: the window every goods bill derives from. One header row (CdsMain) and its lines
// (CdsDetail, ordered by SNO), bound to a header panel and the lines grid GrdDetail.
//
// Life of a bill in the window:
//   new (IDX -1, a proposed number)  --save-->  saved, not audited  --audit-->  audited  --red reversal-->  reversed
//   saved, not audited  --void-->  void  --unvoid-->  saved, not audited
// The number shown for a new bill, or after its date changed, is a proposal; the number is taken
// (consumed on the server) right before the first save. A saved bill moved to another day gets the
// new day's number proposed; the server takes that day's number inside the save itself.
// Editing is possible exactly while save is enabled (neither audited nor void) and only for a user
// with the add right; every load asks the server for that right again.
//
// A bill class gives its kind (tables, columns, commands, picker and quote kinds), builds its header
// controls with the add* helpers, and overrides what differs: validation, the audit's own checks, the
// line arithmetic's pricing, picking rules, batches and copying.

#include "BillFields.h"
#include "BillHelpers.h"
#include "FrmXxx.h"
#include "GoodsBillRules.h"

#include "ClientDataSet.h"
#include "DataSetModel.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace belq {
class DBGrid;
}

namespace belq::goodsbill {

// How a new bill is filled from a stored one of its kind ("复制单据"). Statements: %1 is the source
// bill's IDX, %2 the copy's warehouse (after the header is copied), %3 the kind's header or line table.
struct BillCopy {
    // The source header; empty: every column of the header table.
    QString headerSql{};
    // Header fields taken over; empty: every field of the source but its identity, number, date,
    // state and makers.
    QStringList fields{};
    QStringList fieldsWhenSet{};  // taken over only where the source has a value
    // The source lines in their order; empty: every column of the line table.
    QString linesSql{};
    // The lines take the stock left in the warehouse (storagenumber / usablenumber of the statement).
    bool linesStock = false;
    bool keepsQuoteLinks = false;  // the copied lines keep the source lines' quote links
};

// What a click in the lines grid below the lines does: append a line; append one only while the bill
// has none; nothing.
enum class ClickAppend { BelowLines, WhenEmpty, Never };

// What "新增单据" asks before it replaces a bill that holds unsaved changes: "数据没有保存, 保存数据？"
// about any change (Yes keeps the bill on screen, saving nothing, for the user to save it himself; No
// drops it), or the leave question "是否确定退出单据？" about changed lines (Yes drops them).
enum class NewBillQuestion { SaveQuestion, LeaveLines };

// What tells one goods bill from another.
struct GoodsBillKind {
    int billType = 0;
    QString caption{};                   // "销售开单"
    QString prefix{};                    // "XSKD"
    QString headerTable{}, lineTable{};  // DEIM_SALEBILLMTB, DEIM_SALEBILLSUB
    QString counterpartField{};          // TRADEUNITIDX / PROVIDERIDX; empty when the bill has none
    QString counterpartNameField = QStringLiteral("ProvideName");
    QString warehouseField{};  // STMIDX / STORAGEIDX
    QString warehouseNameField = QStringLiteral("STMNAME");
    QString lineBeforeField{}, lineAfterField{};            // line amounts before and after discount
    QString totalBeforeField{}, totalAfterField{};          // header totals of those
    QString totalQtySource = QStringLiteral("NUMBER");      // line column summed into the header's NUM
    QString quoteNumberField{};                             // line column with the quoted bill's number
    QString quoteLinkField = QStringLiteral("QuoteSubID");  // line column with the quoted line's IDX
    bool quoteKeepsBatch = false;                           // quoted lines take the source line's batch (returns)
    QString stopField{};                                    // orders: the header's stop flag (ISSTOP / IsStop)
    QString auditCommand{};
    bool auditTakesStock = false;  // UDeltaDataAudit (shortage rows) instead of UDeltaData
    QString reversalCommand{};
    bool reversalTakesStock = false;
    LinePricing pricing = LinePricing::BeforeDiscount;
    // The line's price column for the Enter key: Enter in the quantity (numbill) goes to it when the grid
    // shows it, Enter in it ends the line (the next line's quantity, or a new line at its goods name).
    // A quantity whose price column is not shown (no price right, not in the layout) ends the line itself.
    QString enterPriceField = QStringLiteral("beunitpricebill");
    // The lines keep the stock left in the warehouse (MORELESSNUM) through picking, quoting and every
    // change of quantity and unit (the sales family always does).
    bool keepsLineStock = false;
    // The save refuses a bill without department and salesman: their labels are marked.
    bool staffRequired = false;
    int pickPriceKind = 0;        // FindGoodsPriceKind
    int quoteKind = 0;            // QuoteOrder kind
    int saveIntArg = 0;           // second argument of the save
    NavigationNotices notices{};  // what a move without a bill says
    bool batchById = false;       // a batch line needs its chosen batch (BatchID), not a typed code
    // Incoming goods whose batch code is typed into the line's batch cell: the cell takes typing on a
    // batch-costed line only, and has no picker.
    bool batchTyped = false;
    QString memoLabel = QStringLiteral("备    注");       // the reversal note's label
    QString lineMenu{};                                   // the menu holding "添加明细" and "删除明细" (empty: none)
    QString operationsMenu = QStringLiteral("操作菜单");  // the tool bar's bill menu
    QString addLineText = QStringLiteral("添加明细");
    QString gridHint{};  // the lines grid's tool tip
    ClickAppend clickAppend = ClickAppend::BelowLines;
    BillCopy copy{};
    NewBillQuestion newBillAsks = NewBillQuestion::SaveQuestion;
    // Closing the window asks "是否确认退出？" (the window's caption) of an unaudited bill while any of its
    // lines holds goods, whatever line the cursor is on, unless the leave flag is set; without it,
    // closing asks the leave question about changed lines (CanLeaveBill).
    bool exitAsks = false;
};

class TGoodsBillForm;

// The lines grid's model: an edit of quantity, price, discount or unit runs the window's arithmetic;
// a goods column takes typing only on a line without goods (Enter there then searches the goods).
class BillLineModel : public DataSetModel {
    Q_OBJECT
public:
    BillLineModel(ClientDataSet* lines, TGoodsBillForm* form);
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TGoodsBillForm* form_;
};

class TGoodsBillForm : public TFRM_XXX {
    Q_OBJECT
public:
    TGoodsBillForm(const GoodsBillKind& kind, QWidget* parent = nullptr);
    ~TGoodsBillForm() override;

    const GoodsBillKind& kind() const { return kind_; }

    // ---- Data
    ClientDataSet CdsMain;
    ClientDataSet CdsDetail;
    ClientDataSet cdsUnits;  // units and rates of the goods of the current line
    ClientDataSet cdsDepart, cdsOper, cdsInvoiceType, cdsPayAccount, cdsBalanceMode;
    DBGrid* GrdDetail = nullptr;

    // ---- Window state
    int rightsMask = 0;
    bool priceFlag = true;
    bool dateMoved = false;
    bool loading = false;
    bool mergeFlag = false;
    bool missingBatch = false;
    int lineCounter = 0;
    int unitListGoods = 0;
    // Set by a successful audit of a bill whose kind asks before closing (exitAsks): the next close asks
    // nothing. A new bill clears it.
    bool leaveFlag = false;

    int CurrentBillIdx() const { return FBillIdx; }
    // The current bill IDX: a new bill's -1 answers 0 (no stored bill shown).
    int ShownBillIdx() const override { return FBillIdx > 0 ? FBillIdx : 0; }

    // ---- Controls every bill has
    QDateEdit* dtpBillDate = nullptr;
    QLineEdit* edtBillNumber = nullptr;
    QLineEdit* edtCounterpart = nullptr;
    QLineEdit* edtWarehouse = nullptr;
    QComboBox* cmbDepart = nullptr;
    QComboBox* cmbOper = nullptr;
    QLabel* lblState = nullptr;
    QLabel* lblMemo = nullptr;
    QLineEdit* edtMemo = nullptr;
    QLineEdit* edtBarcode = nullptr;
    QCheckBox* chkNoMerge = nullptr;   // sales family only
    QLabel* lblTotalBefore = nullptr;  // "折前金额" / "总 金 额"
    QLineEdit* edtTotalNum = nullptr;
    QLineEdit* edtTotalBefore = nullptr;
    QLabel* lblTotalAfter = nullptr;
    QLineEdit* edtTotalAfter = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnPrior = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnQuote = nullptr;
    QPushButton* btnCash = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnExit = nullptr;
    QToolButton* btnReceiptStyle = nullptr;   // "收据单"
    QToolButton* btnDiscountStyle = nullptr;  // "折扣单"
    QPushButton* btnLayout = nullptr;         // "单据配置"

    QAction* actFind = nullptr;
    QAction* actQuote = nullptr;
    QAction* actCash = nullptr;
    QAction* actPrint = nullptr;
    QAction* actExport = nullptr;
    QAction* actAddLine = nullptr;
    QAction* actDeleteLine = nullptr;
    QAction* actReceiptStyle = nullptr;
    QAction* actDiscountStyle = nullptr;
    QAction* actSaveLayout = nullptr;
    QAction* actLayout = nullptr;
    QAction* actRelations = nullptr;
    QAction* actPartnerCard = nullptr;
    QAction* actGoodsCard = nullptr;
    QAction* actStoredBill = nullptr;  // "打开已保存的单据": offered while an unsaved copy is shown
    QPushButton* btnStoredBill = nullptr;

    // ---- Operations of the base
    bool NewBill() override;
    bool ModifyBill() override;
    bool CancelEdit() override;
    bool PriorBill() override { return LoadBill(1); }
    bool NextBill() override { return LoadBill(2); }
    bool FirstBill() override { return LoadBill(3); }
    bool LastBill() override { return LoadBill(4); }
    bool VoidBill() override;
    bool UnvoidBill() override;
    bool AuditBill() override;
    bool UnauditBill() override;
    bool SaveBill() override;

    // ---- Operations of the goods bills
    virtual bool AppendDetailRow();
    virtual bool DeleteDetailRow();
    virtual bool SearchBill();
    virtual bool ValidateBill() = 0;
    virtual void ShowBillState();
    // 0 reload, 1 previous, 2 next, 3 first, 4 last.
    virtual bool LoadBill(int move);
    virtual void LoadLookupLists();
    // "Number", "Price", "Agio", "Unit", "UnitNum".
    virtual void RecalcDetailLine(const QString& field);
    virtual void AddPickedGoods();
    virtual void PickLineBatches();
    virtual void ApplyBillStyle();
    virtual void SetupDetailGrid();
    virtual bool CanLeaveBill();
    virtual bool CanPickGoods();
    // The gate of the barcode box; CanPickGoods unless a bill asks otherwise.
    virtual bool CanScanBarcode() { return CanPickGoods(); }
    // Fills the new bill on screen from the stored bill `sourceIdx` as the kind's copy row says.
    void CopyFromBill(int sourceIdx);
    // The copy's steps that a bill may do its own way: the header fields, then the lines.
    virtual void CopyHeader(ClientDataSet& source);
    virtual void CopyLinesFrom(const Variant& lines);
    // The text when the counterpart is missing at picking ("请选择往来单位！").
    virtual QString CounterpartMissingText() const;
    // The price s of a picked goods row (the picker's proposal unless the bill chooses another).
    virtual double PickedPrice(ClientDataSet& picked);
    // The audit's own checks of a bill (after the date check), false to stop the audit.
    virtual bool AuditOwnChecks();
    // After a refused audit: reload the stored bill?
    virtual bool ReloadAfterRefusedAudit();
    // Enables the bill's own buttons with the state.
    virtual void ApplyStateExtras(const BillStateView& view);
    // The bill's own quoting (bound to "引用单据" / "订单引用").
    virtual void QuoteBills();
    // Writes the quoted lines into the bill (after the quote dialog); the first quoted line becomes current.
    void AddQuotedLines(const Variant& quoted, bool stopAtLimit, bool skipRepeatedBatchGoods);
    // The price p of a quoted row for the quoted-line arithmetic, from the row's UNITPRICE, its
    // discount (1 when the AGIO column is hidden) and its unit rate: the row's price unless the bill
    // derives another.
    virtual double QuotedPrice(double unitPrice, double agio, double rate) const { return unitPrice; }
    // Before a new bill replaces the one on screen: the kind's question (newBillAsks) when the bill
    // holds unsaved changes; false keeps it.
    virtual bool ConfirmNewBill();
    // The cash button of the bill ("现款销售", "现款采购").
    virtual void CashBill() {}

    // ---- Actions with their messages
    void SaveChoice();      // "保存": 过账提示
    void AuditAction();     // "审核"
    void ReversalAction();  // "红冲"
    void VoidAction();
    void UnvoidAction();
    void PrintAction();
    void ExportAction();
    void SetBillStyle(int style);  // 0 "收据单", 1 "折扣单"
    void BarcodeEntered();
    void OpenPairedBill();

    // ---- Hooks for the arithmetic and the grid
    // A line field was edited in the grid (the model calls it after writing).
    virtual void LineFieldEdited(const QString& field);
    // A goods column of a line without goods got text: search the goods with it.
    void SearchGoodsFromCell(const QString& field, const QString& text);
    // Keys of the grid; answers true when the key is used up.
    bool GridKey(int key);
    // The lines carry MORELESSNUM (the sales family, and the bills whose kind says so).
    bool KeepsLineStock() const;
    // Marks the label of a header control whose value the save requires (and says so in its tip).
    void MarkRequired(QWidget* control);
    virtual void MarkRequiredFields();
    // A cell editor of the lines grid has the focus.
    bool GridEditing() const;
    // A goods identity or batch cell: a double click or its ellipsis button picks.
    bool IsPickCell(const QModelIndex& index) const;
    // The batch cell of line `row` takes a typed code (a batch-costed line of a bill whose batches are typed).
    bool BatchTypedAt(int row) const;
    void PickFromCell(const QModelIndex& index);
    // Header field writes (edit, set, post) and what follows them.
    void SetHeaderValue(const QString& field, const Variant& value);
    virtual void HeaderFieldChanged(const QString& field);
    void DateChanged(const QDate& day);
    void RefreshHeaderControls();
    virtual void UpdateTotals();
    // Totals of the lines on screen (quantity, before and after discount), each as LineSum gives it.
    void LineTotals(double& n, double& before, double& after);
    // The total of a line column as the server keeps it in the header: money (FigureKind.h) summed over
    // the lines and rounded to the cent once, anything else summed to four decimals; 0 for a column the
    // lines lack.
    double LineSum(const QString& field);
    // Some line of the bill holds goods (not only the one the cursor is on).
    bool AnyLineHasGoods() const;
    bool LineLimitReached() const;
    int LineLimit() const;
    // True when the grid shows the AGIO column.
    bool AgioColumnVisible() const;
    // Removes lines without goods (a blank line is not kept) and renumbers SNO from 1; keepCurrent
    // spares the current line (the one the user is on) and does nothing while a cell is edited.
    void RemoveBlankLines(bool keepCurrent = false);
    // A left click in the lines grid below the lines, in model column `column` (-1: right of the
    // columns): appends a line as the kind says, its current cell in the column clicked.
    virtual void GridClickedBelowLines(int column);
    void RenumberLines();
    // The rate of the current line's unit in the goods' unit list; nullopt when the unit is not listed.
    std::optional<double> RateOfLineUnit();
    // Every line loses its batch and shows the stock of the bill's warehouse.
    void RefreshLinesStock();
    // Deletes every line (each deletion logged for the save).
    void RemoveAllLines();
    void RefreshUnitPickList();
    // Header controls follow the header's read-only state.
    void UpdateControlsEnabled();
    // The header's new-bill defaults that differ per bill (after the common ones).
    virtual void NewBillDefaults() {}
    // Runs after a bill is loaded or started, before the state is shown.
    virtual void AfterBillLoaded() {}
    // Reads again the header fields the server keeps on the stored bill on screen (ServerKeptHeaderFields:
    // the amount settled by receipts and payments) and shows them as they stand; run whenever the window
    // becomes the active one. A header with unsaved changes is left as it is.
    void RefreshServerKeptFields();
    // After the server refused a save of the stored bill as a stale copy (`refusal`, the server's text):
    // asks whether to load the stored bill in place of the refused values; Yes loads it. No keeps them on
    // screen as a bill never saved (KeepAsUnsavedCopy), never under the stored bill's state, whatever the
    // colleague did (changed, deleted, audited, voided or stopped it): the next save stores a new bill.
    void OfferStoredBill(const QString& refusal);
    // The values on screen become a new bill, never saved, made from them: the header and lines as they
    // stand without the stored bill's identity, number, state, makers and auditor (OwnHeaderFields), the
    // lines without their keys and, as a copied bill, their quote links; the state shows `stateText`
    // and the stored bill stays one action away (actStoredBill). A save makes a new bill.
    void KeepAsUnsavedCopy(const QString& stateText);
    // The stored bill an unsaved copy on screen was made from; 0 when the window shows none.
    int UnsavedCopyOf() const { return copyOf_; }
    // Leaves an unsaved copy (asking as any move does) for the stored bill it was made from.
    bool OpenStoredBill();
    // The stored header of the bill on screen, read through the bill's own load (so that whoever may
    // see the bill reads it); false when there is none to read.
    bool ReadStoredHeader(Variant& master);

    // The shortage question of a bill that takes stock out (only with negative stock allowed): false
    // when the user does not go on.
    bool AskShortage();
    // The first line of a batch-costed goods without a batch: sets the missing-batch flag and says so.
    bool CheckMissingBatches();
    // One check of a bill before its save: the first failing one of a list shows its box (kind 1).
    struct BillCheck {
        bool fails;
        QString text;
        QString caption;
    };
    static bool Passes(std::initializer_list<BillCheck> checks);
    // Some line has no price in the bill unit.
    bool AnyLineWithoutPrice();
    // Every line has its price; otherwise "单价不可为空！" and false.
    bool CheckLinePrices();
    // A new bill takes its number for `day` right before its first save.
    void TakeBillNumber(const QDateTime& day);
    // The posting parameter: user IDX + "|" + account-set IDX.
    static QString PostingParameter();
    // Sends an audit or reversal command; ok from the server.
    bool Post(const QString& command, bool takesStock);

    // Copy helpers: fields of a source row copied into the header / a new line.
    void CopyHeaderFields(ClientDataSet& source, const QStringList& always, const QStringList& whenSet);
    // Appends the source lines (in their order) as new lines: goods, unit, rate, quantities, prices,
    // discount, batch and note; no line IDX, quote link or custom fields. The figures are recalculated
    // from the bill price, quantity, discount and rate. The sales family takes the stock left from the
    // source's warehouse (storagenumber / usablenumber); the purchase family keeps the source's open quantity.
    void CopyLines(const Variant& lines, bool salesFamily);

protected:
    // Header controls of a bill class, placed row by row in four label/control pairs. The edit of a
    // figure field (a quantity, an amount, a discount) is a FigureEdit: what is typed replaces it whole.
    QLineEdit* addEdit(const QString& label, const QString& field, bool readOnly = false);
    QDateEdit* addDate(const QString& label, const QString& field);
    QComboBox* addLookup(const QString& label, const QString& field, ClientDataSet* list, const QString& keyField, const QStringList& textFields);
    QComboBox* addChoice(const QString& label, const QString& field, const QStringList& items);
    QLineEdit* addPicker(const QString& label, const QString& field, std::function<void()> pick);
    // A picker of a key whose box shows the key's name from a lookup list (the first of `textFields`
    // the list has), as a lookup box does.
    QLineEdit* addLookupPicker(const QString& label, const QString& field, ClientDataSet* list, const QString& keyField, const QStringList& textFields,
                               std::function<void()> pick);
    // A text field edited in the free-text dialog.
    QLineEdit* addTextDialog(const QString& label, const QString& field);
    // The header's last controls of the trading bills: department, salesman, maker and auditor.
    void addStaffAndMakers();
    void addBottomButton(QPushButton* button);

    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void FormCloseQuery(bool& canClose) override;
    void FormClose(CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

    // Field definitions of an empty header and lines (the table's columns and the display columns).
    bool CreateEmptyDataSets();  // false: the server could not answer the tables' fields
    virtual QVector<FieldDef> ExtraHeaderFields() const;
    virtual QVector<FieldDef> ExtraLineFields() const;
    // Writes picked or quoted figures into the current line.
    void WriteFigures(const LineFigures& f);
    LineFigures ReadFigures();
    // The current line's batch-costed goods split over batches chosen from the bill's warehouse: every
    // line of the goods gives way to one line per batch at the clicked line's place, each a copy of
    // the clicked line with the batch and its usable stock; `fillLine` then writes what the bill takes
    // from the batch row (price, quantities) into the new line.
    void SplitOverBatches(const std::function<void(ClientDataSet& chosen, double rate)>& fillLine = {});
    // Incoming batches typed in the batch editor for the current line's goods: new lines follow the
    // goods' last line, each a copy of the clicked line with its batch and quantity.
    void EditIncomingBatches();
    // While picked or quoted goods become lines: the progress, no grid updates and no arithmetic per
    // line until the object goes.
    class BulkLines {
    public:
        BulkLines(TGoodsBillForm* w, int count);
        ~BulkLines();
        BulkLines(const BulkLines&) = delete;
        BulkLines& operator=(const BulkLines&) = delete;

    private:
        TGoodsBillForm* w_;
    };
    // Appends a line of the picked goods row: number, goods identity, cost method, no batch, the
    // custom fields.
    void AppendPickedLine(ClientDataSet& picked, int goods, int cost);
    // Appends line `sno` of goods from a row of `source` (a picked or quoted row): number, goods identity,
    // cost method, multi-unit flag, no batch, the custom fields.
    void AppendGoodsLine(ClientDataSet& source, int sno, int goods, int cost, bool multiUnit);
    void PickCounterpart();
    void PickWarehouse();
    // After a header pick: the picked value posted and followed, the controls refreshed.
    void AfterHeaderPick(bool picked, const QString& field);
    // After a void or its undoing: the bill reloaded when it went through, and the message.
    void ReloadAndSay(bool ok, const QString& doneText, const QString& failedText);
    void FillOperators();

    GoodsBillKind kind_;
    BillLineModel* model_ = nullptr;
    QGridLayout* headerGrid_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    int headerSlot_ = 0;
    bool gridSetUp_ = false;
    bool refreshing_ = false;
    bool closing_ = false;
    QDate storedDay_;
    QString storedNumber_;
    // An unsaved copy on screen (KeepAsUnsavedCopy): the stored bill it was made from and its state text.
    int copyOf_ = 0;
    QString copyStateText_;
    int linesListener_ = 0;
    bool frameWatched_ = false;  // the work-area frame's activation refreshes the window

    struct Binding {
        QString field;
        QWidget* control;
        ClientDataSet* list = nullptr;
        QString keyField;
        QStringList textFields;
    };
    std::vector<Binding> bindings_;
    std::vector<std::pair<QLineEdit*, std::function<void()>>> pickers_;
    QStringList unitPickList_;
};

// The pickers' per-user search key (TAppClient::TableFlag) while the user works in a goods bill of
// `billType`: the bill type for the bills that keep their own settings, else -1 (no key: the goods
// picker searches the column a text was typed into).
int PickerSettingsKey(int billType);

// The shared steps of a bill opener and copier: rights, price flag, the window, its first bill.
// `make` creates the window; answers it, or nullptr after a refusal or a failure (the window freed).
TGoodsBillForm* OpenGoodsBill(int billType, bool openExisting, int billIdx, const std::function<TGoodsBillForm*()>& make);
TGoodsBillForm* CopyGoodsBill(int billType, int sourceIdx, const std::function<TGoodsBillForm*()>& make);

// The goods picker with the parameters set; the parameters are reset afterwards.
Variant RunFindGoods();

// Columns of the goods identity (no typing on a line that has goods).
const QString& GoodsIdentityKeys();
// Columns that take only Enter and Tab.
const QString& PickOnlyKeys();

}  // namespace belq::goodsbill
