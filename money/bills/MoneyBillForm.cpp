/*
 * Runs one money bill window, shaped by a MoneyBillKind entry: header fields, an optional lines
 * grid and, for kinds with a settled amount, a grid of partner bills this one settles. Loads fill
 * cdsMain, cdsDetail and cdsReceMoneyBill through loadAll. headerToControls copies the header into
 * widgets under filling_, and the widgets write back through setHeader. ShowBillState derives
 * enabled actions and read-only state after each load. Saving runs PreChecks, the save dialog,
 * ValidateBill's RunChecks and one server call carrying three deltas; a stale-copy refusal can
 * turn the screen into an unsaved copy.
 */
#include "MoneyBillForm.h"
#include "Rounding.h"

#include "AppClient.h"
#include "BillHelpers.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "GridPlacement.h"
#include "MsgBox.h"
#include "Openers.h"
#include "PrintStyles.h"
#include "QueryServer.h"
#include "SharedRoutines.h"
#include "SmallDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace belq::money {

namespace {

// Latin-1 is used for the ASCII field and command names. U below is used for the kind's display
// texts, which hold Chinese.
QString L(const char* s) { return QString::fromLatin1(s); }
// A new child widget under its object name.
template <class W>
W* named(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(L(name));
    return w;
}
QString U(const char* s) { return QString::fromUtf8(s); }

// A closed set yields an invalid Field, so value and idOf below read null or 0 instead of touching
// a closed set.
Field fieldOf(ClientDataSet& ds, const char* name) { return ds.active() ? ds.findField(L(name)) : Field(); }

// Returns null both for a column the kind lacks and for an empty set, so callers treat "no bill"
// and "no such column" alike.
Variant value(ClientDataSet& ds, const char* name) {
    const Field f = fieldOf(ds, name);
    return f.isValid() && !ds.isEmpty() ? f.asVariant() : Variant();
}

// Null reads as 0, which the checks and pickers take as "nothing chosen".
int idOf(ClientDataSet& ds, const char* name) {
    const Variant v = value(ds, name);
    return v.isNull() ? 0 : int(v.toInt64());
}

bool inEdit(const ClientDataSet& ds) { return ds.state() == DataSetState::Edit || ds.state() == DataSetState::Insert; }

// Posts a pending edit of a set, leaving it on its last row.
void postSet(ClientDataSet& ds) {
    if (!ds.active()) return;
    if (inEdit(ds)) ds.post();
    if (!ds.isEmpty()) ds.last();
}

// The amount as the client compares it: the text of its floating value.
// Money shows with two places, as in the grids ("#0.00").
QString amountText(double v) { return NumberText(v, 2); }

// The settled rows `settled` (the amount settled now in `amountField`) cut down to what their bills
// have open (`open`, per bill number; null when it could not be read, which leaves nothing settled):
// each row keeps its amount up to what is still open on its bill after the rows before it, in the
// same direction, with that open amount as its own; a row whose bill has nothing left to settle for it
// goes. Returns one line per row changed, naming the bill.
QStringList settleOnlyWhatIsOpen(DataPacket& settled, const QString& amountField, QHash<QString, double>* open) {
    QStringList said;
    const int number = settled.fieldIndex(QStringLiteral("BILLNUMBER")), amount = settled.fieldIndex(amountField),
              shown = settled.fieldIndex(QStringLiteral("SHOUDPAYMONEY")), leave = settled.fieldIndex(QStringLiteral("LEAVEMONEY"));
    // Without a bill-number or amount column the rows are left as they are and nothing is
    // reported.
    if (number < 0 || amount < 0) return said;
    std::vector<VariantList> kept;
    for (VariantList& row : settled.rows) {
        const QString bill = row[size_t(number)].toString().trimmed();
        // The wanted amount is rounded to money first, so it is compared with the open amount at
        // the same precision.
        const double wanted = roundMoney(row[size_t(amount)].toDouble());
        // QHash::operator[] inserts 0 for a bill that is not listed, so such a row meets the
        // "nothing left" test below and is dropped.
        double* left = open ? &(*open)[bill] : nullptr;  // a bill not listed has nothing open
        double take = 0;
        // The take goes toward the open amount and no further. With 100 open and rows wanting 60
        // then 70, the first takes 60 and the second takes min(70, 40) = 40. With -50 open and -80
        // wanted, max gives -50.
        if (left && *left > 0 && wanted > 0) take = std::min(wanted, *left);
        if (left && *left < 0 && wanted < 0) take = std::max(wanted, *left);
        // A row is dropped when the open amounts could not be read, when under half a cent is
        // left, or when the directions differ (50 open, -20 wanted gives take 0). A row wanting 0
        // on a bill with money open is kept at 0.
        if (!left || std::fabs(*left) < 0.005 || (take == 0 && wanted != 0)) {
            said << (open ? QStringLiteral("%1：已无可结算的金额，已去除").arg(bill) : QStringLiteral("%1：未能读取其未结金额，已去除").arg(bill));
            continue;
        }
        // The shown amount is what was open before this row, and the balance is what is open after
        // it. In the 60/70 example the second row shows 40 and leaves 0.
        if (shown >= 0) row[size_t(shown)] = Variant(*left);
        if (leave >= 0) row[size_t(leave)] = Variant(roundMoney(*left - take));
        row[size_t(amount)] = Variant(take);
        if (take != wanted) said << QStringLiteral("%1：结算金额 %2 改为 %3").arg(bill, amountText(wanted), amountText(take));
        *left = roundMoney(*left - take);
        kept.push_back(std::move(row));
    }
    // Rows skipped by `continue` were never moved into `kept`, so they leave the packet.
    settled.rows = std::move(kept);
    return said;
}

}  // namespace

// Widgets and actions for parts the kind lacks are never created and stay null; the code below
// tests such pointers before using them.
TMoneyBillForm::TMoneyBillForm(const MoneyBillKind& kind, QWidget* parent) : TFRM_XXX(parent), kind_(kind) {
    using Lines = MoneyBillKind::Lines;
    setObjectName(L(kind.className));
    setWindowTitle(U(kind.caption));
    FBillType = kind.type;
    // Kinds without lines get the smaller window. fromGoodsBill resizes every form it shows to the
    // larger size.
    resize(kind.lines == Lines::None ? 669 : 867, kind.lines == Lines::None ? 400 : 589);

    auto* top = new QVBoxLayout(body);
    auto* title = new QLabel(U(kind.title), body);
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 6);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    auto* titleRow = new QHBoxLayout;
    titleRow->addStretch();
    titleRow->addWidget(title);
    LabSign = new QLabel(body);
    LabSign->setObjectName(QStringLiteral("LabSign"));
    LabSign->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    titleRow->addWidget(LabSign);
    titleRow->addStretch();
    top->addLayout(titleRow);

    // Header fields, two to a row: label, field.
    auto* head = new QGridLayout;
    top->addLayout(head);
    int cell = 0;
    // Two fields per row, each taking two grid columns. A wide field starts a fresh row when the
    // cursor is in a right-hand cell: at cell 3, a span of 2 moves to cell 4 (row 2, column 0),
    // spans three columns, and leaves the cursor at 6.
    auto place = [&](const QString& label, QWidget* w, int span = 1) {
        if (cell % 2 && span > 1) ++cell;
        const int row = cell / 2, col = (cell % 2) * 2;
        head->addWidget(new QLabel(label, body), row, col);
        head->addWidget(w, row, col + 1, 1, span == 1 ? 1 : 3);
        cell += span;
    };
    lblNumber = new QLabel(body);
    lblNumber->setObjectName(QStringLiteral("lblNumber"));
    place(QStringLiteral("编号"), lblNumber);
    DBOrderDate = new QDateEdit(body);
    DBOrderDate->setObjectName(QStringLiteral("DBOrderDate"));
    DBOrderDate->setCalendarPopup(true);
    DBOrderDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    place(QStringLiteral("日期"), DBOrderDate);
    // A read-only name with its ">>" picker button.
    auto picked = [&](const char* label, const char* name, QLineEdit*& edit, QPushButton*& button) {
        auto* box = new QWidget(body);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        edit = new QLineEdit(box);
        edit->setObjectName(L(name));
        edit->setReadOnly(true);
        edit->installEventFilter(this);
        button = new QPushButton(QStringLiteral(">>"), box);
        button->setFixedWidth(32);
        row->addWidget(edit);
        row->addWidget(button);
        place(U(label), box);
    };
    if (kind.partner) {
        picked(kind.partnerLabel, "edtPartner", edtPartner, btnPartner);
        connect(btnPartner, &QPushButton::clicked, this, [this] { runGuarded([this] { PickPartner(); }); });
    }
    if (kind.account) {
        picked(kind.accountLabel, "edtAccount", edtAccount, btnAccount);
        connect(btnAccount, &QPushButton::clicked, this, [this] { runGuarded([this] { PickAccount(false); }); });
    }
    if (kind.accountIn) {
        picked("收款账户", "edtAccountIn", edtAccountIn, btnAccountIn);
        connect(btnAccountIn, &QPushButton::clicked, this, [this] { runGuarded([this] { PickAccount(true); }); });
    }
    if (kind.lines == Lines::None) {
        edtAmount = new QLineEdit(body);
        edtAmount->setObjectName(QStringLiteral("edtAmount"));
        edtAmount->setValidator(new QDoubleValidator(edtAmount));
        place(U(kind.amountLabel), edtAmount);
        // textEdited fires only on typing and not on setText in headerToControls. Clearing the
        // text writes null, which Check::Amount then refuses.
        connect(edtAmount, &QLineEdit::textEdited, this,
                [this](const QString& t) { setHeader("SUMMONEY", t.trimmed().isEmpty() ? Variant() : Variant(t.toDouble())); });
    }
    // A free text of the header, written to `column` as typed.
    auto typed = [&](const char* column, const char* name, int maxLength, const QString& label, QLineEdit*& edit) {
        if (!column) return;
        edit = new QLineEdit(body);
        edit->setObjectName(L(name));
        edit->setMaxLength(maxLength);
        place(label, edit);
        connect(edit, &QLineEdit::textEdited, this, [this, column](const QString& t) { setHeader(column, Variant(t)); });
    };
    typed(kind.cheque, "edtCheque", 50, QStringLiteral("支 票 号"), edtCheque);
    typed(kind.useWay, "edtUseWay", 200, QStringLiteral("用    途"), edtUseWay);
    cbRemark = new QComboBox(body);
    cbRemark->setObjectName(QStringLiteral("cbRemark"));
    cbRemark->setEditable(true);
    // The kind's remark list ends at a null entry. A null list adds no suggestions.
    for (const char* const* r = kind.remarks; r && *r; ++r) cbRemark->addItem(U(*r));
    cbRemark->lineEdit()->setMaxLength(300);
    if (kind.remarkInput) {
        // The summary typed in the free-text dialog, while the bill is being edited.
        auto* box = new QWidget(body);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        cbRemark->setParent(box);
        row->addWidget(cbRemark);
        btnRemark = new QPushButton(QStringLiteral(">>"), box);
        btnRemark->setFixedWidth(32);
        row->addWidget(btnRemark);
        place(U(kind.remarkLabel), box, 2);
        connect(btnRemark, &QPushButton::clicked, this, [this] {
            runGuarded([this] {
                // The dialog opens only while the header is being edited. The text is written to
                // the header and shown in the combo.
                if (!cdsMain.active() || cdsMain.readOnly() || !editing()) return;
                QString text;
                InputText(value(cdsMain, "REMARK").toString(), text);
                setHeader("REMARK", Variant(text));
                cbRemark->setEditText(text);
            });
        });
    } else {
        // When an advance check box follows, the remark takes one cell and leaves the other for
        // the box; otherwise it takes a whole row.
        place(U(kind.remarkLabel), cbRemark, kind.advance ? 1 : 2);
    }
    // headerToControls' setEditText also fires this signal, but setHeader ignores it while
    // filling_ is set.
    connect(cbRemark, &QComboBox::currentTextChanged, this, [this](const QString& t) { setHeader("REMARK", Variant(t)); });
    if (kind.advance) {
        chkAdvance = new QCheckBox(U(kind.advanceLabel), body);
        chkAdvance->setObjectName(QStringLiteral("chkAdvance"));
        chkAdvance->setVisible(kind.advanceShown);
        // The cell is counted even when the box is hidden, so the memo row below lands in the same
        // place either way.
        if (kind.advanceShown) head->addWidget(chkAdvance, cell / 2, (cell % 2) * 2 + 1);
        ++cell;
        connect(chkAdvance, &QCheckBox::toggled, this, [this](bool on) { setHeader(kind_.advance, Variant(on)); });
    }
    lblMemo = new QLabel(body);
    lblMemo->setObjectName(QStringLiteral("lblMemo"));
    lblMemo->installEventFilter(this);
    lblMemo->setToolTip(QStringLiteral("双击转到对应的单据"));
    // Goes one row below the last header row: with cell at 5, it is placed on row (6 / 2) + 1 = 4
    // across all four columns.
    head->addWidget(lblMemo, (cell + 1) / 2 + 1, 0, 1, 4);

    if (kind.lines != Lines::None) {
        Grd1 = new DBGrid(body);
        Grd1->setObjectName(QStringLiteral("Grd1"));
        dsDetail = new DataSetModel(&cdsDetail, this);
        Grd1->setModel(dsDetail);
        top->addWidget(Grd1, 2);
        // Account kinds open the account picker from the account name or code column. Other kinds
        // open the item picker only when the kind picks items that way; drop-down kinds do nothing
        // here.
        auto pickFromCell = [this](const QModelIndex& i) {
            runGuarded([&] {
                const QString f = Grd1->fieldNameOfModelColumn(i.column());
                if (kind_.lines == MoneyBillKind::Lines::Accounts &&
                    (f.compare(QStringLiteral("ACCOUNTNAME"), Qt::CaseInsensitive) == 0 || f.compare(QStringLiteral("ACCOUNTCODE"), Qt::CaseInsensitive) == 0))
                    PickLineAccount();
                else if (kind_.itemByPicker)
                    PickLineItem();
            });
        };
        // The ellipsis of the account (or item) cell and a double click on a line open the picker.
        connect(Grd1, &DBGrid::ellipsisClicked, this, pickFromCell);
        connect(Grd1, &QAbstractItemView::doubleClicked, this, pickFromCell);
        // The item chosen in a line's drop-down names the line's item.
        if (!kind.itemByPicker && kind.lines == Lines::Items) cdsDetail.beforePost = [this](ClientDataSet&) { itemChosen(); };
    }
    actAddLine = makeAction(this, "actAddLine", U(kind.addLineText));
    actDelLine = makeAction(this, "actDelLine", U(kind.delLineText));
    connect(actAddLine, &QAction::triggered, this, [this] { runGuarded([this] { AppendDetailRow(); }); });
    connect(actDelLine, &QAction::triggered, this, [this] { runGuarded([this] { DeleteDetailRow(); }); });
    if (Grd1) {
        Grd1->setContextMenuPolicy(Qt::ActionsContextMenu);
        Grd1->addAction(actAddLine);
        Grd1->addAction(actDelLine);
    }
    if (kind.settledAmount) {
        pnl3 = new QWidget(body);
        pnl3->setObjectName(QStringLiteral("pnl3"));
        auto* lay = new QVBoxLayout(pnl3);
        lay->setContentsMargins(0, 0, 0, 0);
        Grd2 = new DBGrid(pnl3);
        Grd2->setObjectName(QStringLiteral("Grd2"));
        dsSettled = new DataSetModel(&cdsReceMoneyBill, this);
        Grd2->setModel(dsSettled);
        lay->addWidget(Grd2, 1);
        // The receipt's panel gets less room because it starts hidden, while the payment's is
        // always shown.
        top->addWidget(pnl3, kind.type == 19 ? 1 : 2);
        // The receipt shows its settlement panel on "按单收款"; the payment always.
        pnl3->setVisible(kind.type != 19);
        actDelSettled = makeAction(this, "actDelSettled", QStringLiteral("单据删除"));
        connect(actDelSettled, &QAction::triggered, this, [this] { runGuarded([this] { DeleteSettleRow(); }); });
        Grd2->setContextMenuPolicy(Qt::ActionsContextMenu);
        Grd2->addAction(actDelSettled);
        // The ellipsis of the bill number picks the bills to settle; so does a click on the empty grid,
        // where the first row would be.
        connect(Grd2, &DBGrid::ellipsisClicked, this, [this] { runGuarded([this] { PickSettleBills(); }); });
        connect(Grd2, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
            // The amount settled now is typed: only the bill number's cell picks.
            if (Grd2->fieldNameOfModelColumn(i.column()).compare(QStringLiteral("BILLNUMBER"), Qt::CaseInsensitive) == 0)
                runGuarded([this] { PickSettleBills(); });
        });
        Grd2->viewport()->installEventFilter(this);
        // The settled total is recomputed on every change, insert, removal or reload of the
        // settled rows.
        cdsReceMoneyBill.addListener([this](const DataSetEvent& e) {
            if (e.kind == DataSetEvent::RowChanged || e.kind == DataSetEvent::EndInsertRow || e.kind == DataSetEvent::EndRemoveRow ||
                e.kind == DataSetEvent::EndReset)
                updateSettledTotal();
        });
        // The amount settled now leaves the rest of the bill open.
        cdsReceMoneyBill.beforePost = [this](ClientDataSet& ds) {
            const Field amount = ds.findField(L(kind_.settledAmount)), open = ds.findField(QStringLiteral("SHOUDPAYMONEY")),
                        leave = ds.findField(QStringLiteral("LEAVEMONEY"));
            // For example, a bill with 100 open and 30 settled now stores 70 as its balance.
            // Nothing is written when the kind lacks any of the three columns.
            if (amount.isValid() && open.isValid() && leave.isValid()) leave.setValue(Variant(open.asFloat() - amount.asFloat()));
        };
    }
    if (kind.lines == Lines::None) top->addStretch();

    auto* foot = new QGridLayout;
    lblTotal = named<QLabel>(body, "lblTotal");
    lblTotal->setMinimumWidth(90);
    lblBillMan = named<QLabel>(body, "lblBillMan");
    lblAuditMan = named<QLabel>(body, "lblAuditMan");
    cbDepart = named<QComboBox>(body, "cbDepart");
    cbOper = named<QComboBox>(body, "cbOper");
    addLabelled(foot, U(kind.amountLabel), lblTotal, 0, 0);
    if (kind.settledAmount) {
        EdtJS = named<QLineEdit>(body, "EdtJS");
        EdtJS->setReadOnly(true);
        addLabelled(foot, QStringLiteral("结算合计"), EdtJS, 0, 2);
    }
    addLabelled(foot, QStringLiteral("制 单 人"), lblBillMan, 1, 0);
    addLabelled(foot, QStringLiteral("审 核 人"), lblAuditMan, 1, 2);
    addLabelled(foot, QStringLiteral("部门"), cbDepart, 2, 0);
    addLabelled(foot, U(kind.operLabel), cbOper, 2, 2);
    // What the save refuses to go without is marked as required.
    for (const CheckStep* list : {kind.pre, kind.checks})
        for (const CheckStep* s = list; s && s->check != Check::End; ++s) {
            if (s->check == Check::Depart || s->check == Check::DepartNull) markRequired(foot, cbDepart);
            if (s->check == Check::Oper) markRequired(foot, cbOper);
        }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    if (kind.settledAmount) {
        btnSpread = new QPushButton(QStringLiteral("自动分配"), body);
        btnSpread->setObjectName(QStringLiteral("btnSpread"));
        buttons->addWidget(btnSpread);
        connect(btnSpread, &QPushButton::clicked, this, [this] { runGuarded([this] { SpreadAmount(); }); });
    }
    // The stored bill an unsaved copy on screen was made from, one click away (KeepAsUnsavedCopy).
    actStoredBill = makeAction(this, "actStoredBill", QStringLiteral("打开已保存的单据"));
    actStoredBill->setVisible(false);
    connect(actStoredBill, &QAction::triggered, this, [this] { runGuarded([this] { OpenStoredBill(); }); });
    btnStoredBill = new QPushButton(actStoredBill->text(), body);
    btnStoredBill->setObjectName(QStringLiteral("btnStoredBill"));
    btnStoredBill->setVisible(false);
    buttons->addWidget(btnStoredBill);
    connect(btnStoredBill, &QPushButton::clicked, actStoredBill, &QAction::trigger);
    btnSave = new QPushButton(QStringLiteral("保存"), body);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    buttons->addWidget(btnSave);
    foot->addLayout(buttons, 3, 0, 1, 4);
    top->addLayout(foot);
    connect(btnSave, &QPushButton::clicked, this, [this] { runGuarded([this] { SaveHandler(); }); });

    // The tool bar: the bill menu "操作菜单" and the lines menu "子表更新", then the bill actions.
    actSearch = makeAction(this, "actSearch", kind.searchText ? U(kind.searchText) : kind.navigation ? QStringLiteral("单据查询") : QStringLiteral("查找"));
    connect(actSearch, &QAction::triggered, this, [this] { runGuarded([this] { SearchBill(); }); });
    // The unaudit action is shown as a reversal (红冲), which is what UnauditBill reports on
    // success.
    acts.actUnAuditData->setText(QStringLiteral("红冲"));
    actPrint = makeAction(this, "actPrint", QStringLiteral("打印"));
    connect(actPrint, &QAction::triggered, this, [this] { runGuarded([this] { PrintMoneyBill(); }); });
    auto* menu = new QMenu(QStringLiteral("操作菜单"), this);
    menu->addAction(acts.ActADD);
    menu->addAction(acts.actUnAuditData);
    menu->addAction(actSearch);
    if (kind.navigation)
        for (QAction* a : {acts.actFirstB, acts.actPrioB, acts.actNextB, acts.actLastB}) menu->addAction(a);
    menu->addAction(acts.actCancleData);
    menu->addAction(acts.actUnCancleData);
    menu->addAction(acts.ActDelete);
    menu->addAction(actStoredBill);
    // Only the receipt (type 19) gets the action that reveals the settlement panel. The payment
    // (type 20) gets a quote action that stays hidden.
    if (kind.type == 19) {
        actByBill = makeAction(this, "actByBill", QStringLiteral("按单收款"));
        connect(actByBill, &QAction::triggered, this, [this] { ShowSettlePanel(); });
        menu->addAction(actByBill);
    } else if (kind.type == 20) {
        QAction* quote = makeAction(this, "actQuote", QStringLiteral("引用定单"));
        quote->setVisible(false);
        menu->addAction(quote);
    }
    menu->addAction(acts.ActExitForm);
    auto addMenuButton = [this](QMenu* m) {
        auto* b = new QToolButton(tlbr_main);
        b->setText(m->title());
        b->setMenu(m);
        b->setPopupMode(QToolButton::InstantPopup);
        tlbr_main->addWidget(b);
    };
    addMenuButton(menu);
    if (kind.lines != Lines::None) {
        auto* lines = new QMenu(QStringLiteral("子表更新"), this);
        if (kind.lines == Lines::Items) lines->addAction(actAddLine);
        lines->addAction(actDelLine);
        if (actDelSettled) lines->addAction(actDelSettled);
        addMenuButton(lines);
    }
    tlbr_main->addSeparator();
    tlbr_main->addAction(acts.ActADD);
    if (kind.navigation)
        for (QAction* a : {acts.actPrioB, acts.actNextB}) tlbr_main->addAction(a);
    tlbr_main->addAction(actPrint);
    tlbr_main->addAction(acts.actSaveData);
    if (kind.settledAmount) {
        auto* actRelations = makeAction(this, "actRelations", QStringLiteral("引用过程"));
        connect(actRelations, &QAction::triggered, this, [this] {
            // The current index moves to the header's IDX only when it has a stored one; a new
            // bill keeps the previous value.
            FCurBillIdx = idOf(cdsMain, "IDX") > 0 ? idOf(cdsMain, "IDX") : FCurBillIdx;
            OpenBillRelations(kind_.type, idOf(cdsMain, "IDX"));
        });
        tlbr_main->addAction(actRelations);
    }
    tlbr_main->addAction(acts.ActExitForm);
    // Removing every connection of the base's exit action, including its own, makes exit go only
    // through ExitForm and its confirmation.
    disconnect(acts.ActExitForm, nullptr, nullptr, nullptr);
    connect(acts.ActExitForm, &QAction::triggered, this, [this] { runGuarded([this] { ExitForm(); }); });
    // The save action goes through the save button's checks and the save choice, as the button does.
    disconnect(acts.actSaveData, nullptr, nullptr, nullptr);
    connect(acts.actSaveData, &QAction::triggered, this, [this] { runGuarded([this] { SaveHandler(); }); });
    stbr_main->showMessage(QString());

    connect(DBOrderDate, &QDateEdit::dateChanged, this, [this] {
        // filling_ keeps the date set while loading from renumbering the bill or marking it
        // changed.
        if (!filling_) dateChanged();
    });
    connect(cbDepart, &QComboBox::currentIndexChanged, this, [this] {
        // filling_ keeps a reload from clearing OperID and refiltering the salesmen.
        if (!filling_) departChanged();
    });
    connect(cbOper, &QComboBox::currentIndexChanged, this, [this] {
        // The blank first entry has invalid data, so choosing it stores a null OperID.
        if (!filling_) setHeader("OperID", cbOper->currentData().isValid() ? Variant(int32_t(cbOper->currentData().toInt())) : Variant());
    });
    // Any change to the lines recomputes the total, which updateTotal also pushes into the
    // header's SUMMONEY.
    cdsDetail.addListener([this](const DataSetEvent& e) {
        if (e.kind == DataSetEvent::RowChanged || e.kind == DataSetEvent::EndInsertRow || e.kind == DataSetEvent::EndRemoveRow ||
            e.kind == DataSetEvent::EndReset)
            updateTotal();
    });
}

// User 1 holds every right. Other users need the bit for this bill type: 1 view, 2 add, 4 modify,
// 8 print, 16 print design, 64 audit, 128 reversal, 256 void and 512 unvoid, as the messages of
// their callers show.
bool TMoneyBillForm::right(int bit) const { return AppClient->UserIdx == 1 || AppClient->HasRight(AppClient->UserIdx, kind_.type, bit); }

bool TMoneyBillForm::editing() const { return inEdit(cdsMain); }

// The first entry is blank with invalid data and stands for null. filling_ keeps the index-changed
// handlers from writing to the header during the rebuild.
void TMoneyBillForm::fillCombo(QComboBox* box, ClientDataSet& list, const char* nameColumn) {
    if (!box) return;
    filling_ = true;
    box->clear();
    box->addItem(QString(), QVariant());
    if (list.active()) {
        const Field idx = list.findField(QStringLiteral("IDX")), name = list.findField(L(nameColumn));
        if (idx.isValid() && name.isValid())
            for (list.first(); !list.eof(); list.next()) box->addItem(name.asString(), idx.asInteger());
    }
    filling_ = false;
}

// A null value, or one not in the list, selects the blank first entry.
void TMoneyBillForm::selectCombo(QComboBox* box, const Variant& idx) {
    if (!box) return;
    const int i = idx.isNull() ? 0 : box->findData(int(idx.toInt64()));
    box->setCurrentIndex(i < 0 ? 0 : i);
}

// locate moves the list's cursor. Returns an empty name for null, for an empty or closed list, or
// for an IDX that is not in it.
QString TMoneyBillForm::lookupName(ClientDataSet& list, const Variant& idx, const char* nameColumn) {
    if (idx.isNull() || !list.active() || list.isEmpty()) return QString();
    const Field name = list.findField(L(nameColumn));
    if (!name.isValid() || !list.locate(QStringLiteral("IDX"), Variant(int32_t(idx.toInt64())))) return QString();
    return name.asString();
}

// Each list is replaced only when its query succeeds; a failed one keeps what it held. The combos
// are rebuilt from whatever the lists hold at the end.
void TMoneyBillForm::LoadLookupLists() {
    Variant data;
    bool ok = false;
    if (kind_.partner) {
        AppClientIntf->QDataByInt(AppClient->AccountIdx, -1, data, QStringLiteral("QBSCEGetProvideInfo"), ok);
        if (ok) cdsProvide.setData(data);
    }
    data = Variant();
    AppClientIntf->QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QBSCEGetPaymentAccount"), ok);
    if (ok) cdsAccount.setData(data);
    Variant users;
    if (LoadUsers(users)) cdsOprator.setData(users);
    Variant departs, opers;
    if (FetchDepartmentsAndOperators(departs, opers)) {
        cdsDepart.setData(departs);
        cdsOper.setData(opers);
    }
    if (kind_.lines == MoneyBillKind::Lines::Items) {
        // The items of the bill's kind: other income under "0103", expenses under "0203".
        data = Variant();
        AppClientIntf->QDataByStr(kind_.itemKind == 1 ? QStringLiteral("0103") : QStringLiteral("0203"), data, QStringLiteral("QBSCEGetAccountBySortCode"), ok);
        if (ok) cdsItem.setData(data);
    }
    fillCombo(cbDepart, cdsDepart, "DepartmentName");
    fillCombo(cbOper, cdsOper, "EMPLOYEENAME");
}

// Read-only is cleared before the new packet goes in. On failure the set keeps its previous data
// and the caller skips the grid setup.
bool TMoneyBillForm::loadPart(const char* command, int idx, ClientDataSet& into) {
    Variant data;
    bool ok = false;
    AppClientIntf->QDataByInt(AppClient->AccountIdx, idx, data, L(command), ok);
    if (!ok) return false;
    into.setReadOnly(false);
    into.setData(data);
    return true;
}

void TMoneyBillForm::LoadBillMaster(int idx) { loadPart(kind_.loadHeader, idx, cdsMain); }

// Columns are rebuilt on every load. The column lambda skips fields that the loaded packet lacks,
// so one layout serves several kinds.
void TMoneyBillForm::LoadBillDetail(int idx) {
    if (!kind_.loadLines || !loadPart(kind_.loadLines, idx, cdsDetail)) return;
    if (!Grd1) return;
    Grd1->clearColumns();
    auto column = [&](const QString& field, const QString& title, int width, bool readOnly, FooterKind footer = FooterKind::None,
                      const QString& footerText = QString()) {
        if (!cdsDetail.findField(field).isValid()) return;
        DBGridColumn c;
        c.fieldName = field;
        c.title = title;
        c.width = width;
        c.readOnly = readOnly;
        c.footer = footer;
        c.footerText = footerText;
        // Summed money columns show two decimals.
        if (footer == FooterKind::Sum) c.decimals = 2;  // the amounts
        Grd1->addColumn(c);
    };
    // The names of the loaded items form the drop-down of the item column.
    QStringList items;
    if (cdsItem.active()) {
        const Field name = cdsItem.findField(QStringLiteral("ITEMNAME"));
        if (name.isValid())
            for (cdsItem.first(); !cdsItem.eof(); cdsItem.next()) items << name.asString();
    }
    const QString total = QStringLiteral("合计");
    if (kind_.lines == MoneyBillKind::Lines::Accounts) {
        column(QStringLiteral("ACCOUNTNAME"), QStringLiteral("帐户名称"), 200, true);
        Grd1->setColumnEllipsis(QStringLiteral("ACCOUNTNAME"), true);
        column(QStringLiteral("ACCOUNTCODE"), QStringLiteral("帐户编号"), 120, true, FooterKind::Text, total);
    } else if (kind_.itemByPicker) {
        column(U(kind_.itemName), QStringLiteral("项目名称"), 200, true, FooterKind::Text, total);
        Grd1->setColumnEllipsis(U(kind_.itemName), true);
    } else {
        // The item is chosen from the drop-down of its name.
        DBGridColumn c;
        c.fieldName = U(kind_.itemName);
        // Type 18 titles its item column differently.
        c.title = kind_.type == 18 ? QStringLiteral("项目名称查看") : QStringLiteral("项目名称");
        c.width = 200;
        c.pickList = items;
        c.footer = FooterKind::Text;
        c.footerText = total;
        if (cdsDetail.findField(c.fieldName).isValid()) Grd1->addColumn(c);
        if (kind_.itemCodeLabel) column(QStringLiteral("ITEMCODE"), U(kind_.itemCodeLabel), 110, true);
    }
    column(QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 110, false, FooterKind::Sum);
    column(QStringLiteral("REMARK"), QStringLiteral("备注"), 240, false);
    updateTotal();
}

void TMoneyBillForm::LoadSettleBills(int idx) {
    if (!kind_.loadSettled || !loadPart(kind_.loadSettled, idx, cdsReceMoneyBill)) return;
    if (Grd2) {
        Grd2->clearColumns();
        // Only the amount settled now can be typed. Columns whose names end in MONEY get a summed
        // footer with two decimals.
        const QList<std::tuple<QString, QString, bool>> cols = {
            {QStringLiteral("BILLNUMBER"), QStringLiteral("单号"), true},    {QStringLiteral("BILLDATE"), QStringLiteral("日期"), true},
            {QStringLiteral("SHOUDPAYMONEY"), QStringLiteral("金额"), true}, {L(kind_.settledAmount), QStringLiteral("结算金额"), false},
            {QStringLiteral("LEAVEMONEY"), QStringLiteral("余额"), true},    {QStringLiteral("REMARK"), QStringLiteral("摘要"), true}};
        for (const auto& [f, t, ro] : cols) {
            DBGridColumn c;
            c.fieldName = f;
            c.title = t;
            c.readOnly = ro;
            if (f.endsWith(QStringLiteral("MONEY"))) {
                c.footer = FooterKind::Sum;
                c.decimals = 2;
            }
            Grd2->addColumn(c);
        }
        Grd2->setColumnEllipsis(QStringLiteral("BILLNUMBER"), true);
    }
    updateSettledTotal();
}

// Index -1 loads the empty sets a new bill starts from.
void TMoneyBillForm::loadAll(int idx) {
    // Whatever is loaded, an unsaved copy on screen is gone.
    copyOf_ = 0;
    copyStateText_.clear();
    LoadBillMaster(idx);
    LoadBillDetail(idx);
    LoadSettleBills(idx);
    // Only a stored bill that has a header row is checked against the carried-forward dates. A new
    // bill is never carried.
    FDateCarried = idx != -1 && !cdsMain.isEmpty() && AppClient->IsDateCarried(AppClient->AccountIdx, value(cdsMain, "BILLDATE").toDateTime().toQDateTime());
}

// Read-only is lifted before edit() so the fields can be set. The number given here is only
// proposed; Check::Number fetches the one to save with.
void TMoneyBillForm::startNewBill() {
    cdsMain.setReadOnly(false);
    cdsDetail.setReadOnly(false);
    cdsReceMoneyBill.setReadOnly(false);
    cdsMain.edit();  // an empty set enters insert state
    // The lines enter edit only when there are none, so the blank grid takes the first line.
    if (cdsDetail.active() && cdsDetail.isEmpty() && kind_.lines != MoneyBillKind::Lines::None) cdsDetail.edit();
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    cdsMain.fieldByName(QStringLiteral("BILLDATE")).setValue(Variant(today));
    cdsMain.fieldByName(QStringLiteral("BILLTYPEIDX")).setValue(Variant(int32_t(kind_.type)));
    cdsMain.fieldByName(QStringLiteral("BILLNUMBER")).setValue(Variant(AppClient->GetBillCode(kind_.type, AppClient->AccountIdx, today)));
    cdsMain.fieldByName(QStringLiteral("BillManID")).setValue(Variant(int32_t(AppClient->UserIdx)));
    FRenumbered = false;
    FDateCarried = false;
    headerToControls();
}

// The lookup lists load first because headerToControls resolves partner, account and user names
// from them. Without the view right the caller gets false and ShowMoneyBill deletes the form.
bool TMoneyBillForm::Open(bool open, int idx) {
    LoadLookupLists();
    if (!right(1)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), U(kind_.billName), 1);
        return false;
    }
    FCurBillIdx = open ? idx : -1;
    loadAll(FCurBillIdx);
    if (!open) startNewBill();
    headerToControls();
    ShowBillState();
    FCloseConfirmed = false;
    return true;
}

// filling_ is set while the widgets are set, so their signals write nothing back. updateTotal runs
// after it is cleared so it may update SUMMONEY.
void TMoneyBillForm::headerToControls() {
    filling_ = true;
    const bool has = cdsMain.active() && !cdsMain.isEmpty();
    auto v = [&](const char* column) { return has && column ? value(cdsMain, column) : Variant(); };
    lblNumber->setText(v("BILLNUMBER").toString());
    const QDateTime d = v("BILLDATE").toDateTime().toQDateTime();
    DBOrderDate->setDate(d.isValid() ? d.date() : QDate::currentDate());
    if (edtPartner) edtPartner->setText(lookupName(cdsProvide, v(kind_.partner), "UNITNAME"));
    if (edtAccount) edtAccount->setText(lookupName(cdsAccount, v(kind_.account), "GATHERINGPAYMENTACCOUNT"));
    if (edtAccountIn) edtAccountIn->setText(lookupName(cdsAccount, v(kind_.accountIn), "GATHERINGPAYMENTACCOUNT"));
    if (edtAmount) edtAmount->setText(v("SUMMONEY").isNull() ? QString() : amountText(v("SUMMONEY").toDouble()));
    if (edtCheque) edtCheque->setText(v(kind_.cheque).toString());
    if (edtUseWay) edtUseWay->setText(v(kind_.useWay).toString());
    if (chkAdvance) chkAdvance->setChecked(v(kind_.advance).toBool());
    selectCombo(cbDepart, v("DepartID"));
    selectCombo(cbOper, v("OperID"));
    cbRemark->setEditText(v("REMARK").toString());
    lblBillMan->setText(lookupName(cdsOprator, v("BillManID"), "USRNAM"));
    lblAuditMan->setText(lookupName(cdsOprator, v("AuditManID"), "USRNAM"));
    // A header marked as reversed or as a reversal shows the memo line; double-clicking it opens
    // the paired bill.
    const int hc = has ? idOf(cdsMain, "ishongchong") : 0;
    lblMemo->setVisible(hc > 0);
    lblMemo->setText(hc > 0 ? QStringLiteral("备    注 ") + v("memo").toString() : QString());
    filling_ = false;
    updateTotal();
}

// Writes are ignored while loading, for a closed or read-only header, or for a column the kind's
// packet lacks. The first change puts the header into edit.
void TMoneyBillForm::setHeader(const char* column, const Variant& v) {
    if (filling_ || !column || !cdsMain.active() || cdsMain.readOnly()) return;
    const Field f = cdsMain.findField(L(column));
    if (!f.isValid()) return;
    if (!editing()) cdsMain.edit();
    f.setValue(v);
}

void TMoneyBillForm::updateTotal() {
    double total = 0;
    // Kinds with lines total their SUMMONEY to four places and push a differing total into the
    // header. Lines of 10.5 and 20.25 give 30.75, shown as "30.75".
    if (kind_.lines != MoneyBillKind::Lines::None && cdsDetail.active()) {
        total = cdsDetail.sum(QStringLiteral("SUMMONEY"));
        total = roundTo(total, 4);
        if (!filling_ && cdsMain.active() && !cdsMain.readOnly() && !cdsMain.isEmpty() && value(cdsMain, "SUMMONEY").toDouble() != total)
            setHeader("SUMMONEY", Variant(total));
    } else if (cdsMain.active() && !cdsMain.isEmpty()) {
        // Kinds without lines show the header's own amount, which is typed into edtAmount.
        total = value(cdsMain, "SUMMONEY").toDouble();
    }
    if (lblTotal) lblTotal->setText(amountText(total));
}

void TMoneyBillForm::updateSettledTotal() {
    if (!EdtJS) return;
    const double total = cdsReceMoneyBill.active() ? roundTo(cdsReceMoneyBill.sum(L(kind_.settledAmount)), 4) : 0.0;
    EdtJS->setText(amountText(total));
}

// A line's item as its drop-down shows it: the item of that name, with its code.
void TMoneyBillForm::itemChosen() {
    // Nothing happens when the name is empty or matches no loaded item; the line keeps its
    // previous key and code.
    const Field name = cdsDetail.findField(U(kind_.itemName)), key = cdsDetail.findField(L(kind_.lineKey));
    if (!name.isValid() || !key.isValid() || !cdsItem.active() || name.asString().isEmpty()) return;
    if (!cdsItem.locate(QStringLiteral("ITEMNAME"), Variant(name.asString()))) return;
    key.setValue(cdsItem.fieldByName(QStringLiteral("IDX")).asVariant());
    const Field code = cdsDetail.findField(QStringLiteral("ITEMCODE"));
    if (code.isValid()) code.setValue(cdsItem.fieldByName(QStringLiteral("ITEMCODE")).asVariant());
    // The other-income line also keeps the item's name in its name column.
    const Field plain = cdsDetail.findField(QStringLiteral("ItemName"));
    if (plain.isValid() && plain.index() != name.index()) plain.setValue(name.asVariant());
}

void TMoneyBillForm::departChanged() {
    // OperID is set to 0, not null, so Check::Oper fails until a salesman of the new department is
    // chosen.
    const Variant dep = cbDepart->currentData().isValid() ? Variant(int32_t(cbDepart->currentData().toInt())) : Variant();
    setHeader("DepartID", dep);
    setHeader("OperID", Variant(int32_t(0)));
    // The salesmen of the department only.
    filling_ = true;
    cbOper->clear();
    cbOper->addItem(QString(), QVariant());
    if (cdsOper.active()) {
        const Field idx = cdsOper.findField(QStringLiteral("IDX")), name = cdsOper.findField(QStringLiteral("EMPLOYEENAME")),
                    d = cdsOper.findField(QStringLiteral("DEPARTMENTIDX"));
        if (idx.isValid() && name.isValid())
            for (cdsOper.first(); !cdsOper.eof(); cdsOper.next())
                if (dep.isNull() || !d.isValid() || d.asInteger() == dep.toInt()) cbOper->addItem(name.asString(), idx.asInteger());
    }
    filling_ = false;
}

void TMoneyBillForm::partnerChanged() {
    if (edtPartner) edtPartner->setText(lookupName(cdsProvide, value(cdsMain, kind_.partner), "UNITNAME"));
    // Bills of the former partner are no longer settled.
    if (cdsReceMoneyBill.active()) {
        // Every settled row belonged to the former partner. The rows are removed from the top
        // until none remain, and the deletions travel in the settled delta.
        cdsReceMoneyBill.setReadOnly(false);
        if (inEdit(cdsReceMoneyBill)) cdsReceMoneyBill.cancel();
        while (!cdsReceMoneyBill.isEmpty()) {
            cdsReceMoneyBill.first();
            cdsReceMoneyBill.deleteRecord();
        }
    }
}

void TMoneyBillForm::PickPartner() {
    if (!kind_.partner || !cdsMain.active() || cdsMain.readOnly() || !sharedOpeners().selectTradeUnit) return;
    int idx = 0;
    QString name;
    const Variant before = value(cdsMain, kind_.partner);
    // The previous partner is kept when the picker is cancelled or returns no positive IDX.
    if (!sharedOpeners().selectTradeUnit(idx, name) || idx <= 0) return;  // cancelled: the partner stays
    setHeader(kind_.partner, Variant(int32_t(idx)));
    // Picking the same partner again keeps the settled rows.
    if (before.isNull() || before.toInt64() != idx) partnerChanged();
    // The picker's own name is used when the lookup list lacks the partner, for example one added
    // after the lists were loaded.
    if (edtPartner && edtPartner->text().isEmpty()) edtPartner->setText(name);
}

void TMoneyBillForm::PickAccount(bool in) {
    if (!cdsMain.active() || cdsMain.readOnly() || !sharedOpeners().selectAccount) return;
    if (!editing()) cdsMain.edit();
    // The picker returns 0 when cancelled.
    const int a = sharedOpeners().selectAccount(cdsAccount.active() ? cdsAccount.data() : Variant(), AppClient->UserIdx);
    if (a == 0) return;
    // The receiving account must differ from the paying account of the same bill.
    if (in && a == idOf(cdsMain, kind_.account)) {
        msgbox::ShowMessage(QStringLiteral("不能选择相同的账户"));
        return;
    }
    setHeader(in ? kind_.accountIn : kind_.account, Variant(int32_t(a)));
    QLineEdit* edit = in ? edtAccountIn : edtAccount;
    if (edit) edit->setText(lookupName(cdsAccount, Variant(int32_t(a)), "GATHERINGPAYMENTACCOUNT"));
}

void TMoneyBillForm::PickLineAccount() {
    if (!cdsMain.active() || cdsMain.readOnly() || value(cdsMain, "AUDIT").toBool() || !cdsDetail.active() || !sharedOpeners().findAccount) return;
    const int a = sharedOpeners().findAccount();
    // The account must be in the loaded list so that its code and name can be copied onto the
    // line.
    if (a <= 0 || !cdsAccount.active() || !cdsAccount.locate(QStringLiteral("IDX"), Variant(int32_t(a)))) return;  // the line keeps its account
    cdsDetail.setReadOnly(false);
    if (!inEdit(cdsDetail)) cdsDetail.edit();
    cdsDetail.fieldByName(QStringLiteral("ACCOUNTIDX")).setValue(Variant(int32_t(a)));
    cdsDetail.fieldByName(QStringLiteral("ACCOUNTCODE")).setValue(cdsAccount.fieldByName(QStringLiteral("ACCOUNTCODE")).asVariant());
    cdsDetail.fieldByName(QStringLiteral("ACCOUNTNAME")).setValue(cdsAccount.fieldByName(QStringLiteral("GATHERINGPAYMENTACCOUNT")).asVariant());
}

void TMoneyBillForm::PickLineItem() {
    if (!cdsDetail.active() || cdsDetail.isEmpty() || cdsDetail.readOnly() || !sharedOpeners().selectAccountItem) return;
    const Field name = cdsDetail.findField(U(kind_.itemName));
    // A line that already names an item gets a new line for the next one.
    if (name.isValid() && !name.asString().isEmpty()) {
        if (inEdit(cdsDetail)) cdsDetail.post();
        cdsDetail.append();
    }
    const int item = sharedOpeners().selectAccountItem(kind_.itemKind);
    if (item == 0) return;
    if (!inEdit(cdsDetail)) cdsDetail.edit();
    cdsDetail.fieldByName(L(kind_.lineKey)).setValue(Variant(int32_t(item)));
    // The item may be new: the list is read again.
    Variant data;
    bool ok = false;
    AppClientIntf->QDataByStr(kind_.itemKind == 1 ? QStringLiteral("0103") : QStringLiteral("0203"), data, QStringLiteral("QBSCEGetAccountBySortCode"), ok);
    // A failed reread keeps the old list, and then a new item's name may stay blank on the line.
    if (ok) cdsItem.setData(data);
    if (name.isValid() && cdsItem.active() && cdsItem.locate(QStringLiteral("IDX"), Variant(int32_t(item))))
        name.setValue(cdsItem.fieldByName(QStringLiteral("ITEMNAME")).asVariant());
}

void TMoneyBillForm::dateChanged() {
    if (!cdsMain.active() || cdsMain.isEmpty() || cdsMain.readOnly()) return;
    const QDateTime shown(DBOrderDate->date(), QTime(0, 0));
    setHeader("BILLDATE", Variant(shown));
    const Variant idx = value(cdsMain, "IDX");
    // A new bill simply takes a proposed number for the new day.
    if (idx.isNull()) {
        setHeader("BILLNUMBER", Variant(AppClient->GetBillCode(kind_.type, AppClient->AccountIdx, shown)));
    } else {
        FRenumbered = false;
        // A stored bill moved to another day takes that day's number; moved back, its own.
        Variant stored;
        bool ok = false;
        // A stored bill's stored header is reread so that moving back to its own day restores its
        // number rather than drawing another.
        AppClientIntf->QDataByInt(AppClient->AccountIdx, int(idx.toInt64()), stored, L(kind_.loadHeader), ok);
        const DataPacket* p = stored.packet();
        if (ok && p && !p->rows.empty()) {
            const int fn = p->fieldIndex(QStringLiteral("BILLNUMBER")), fd = p->fieldIndex(QStringLiteral("BILLDATE"));
            const QDate storedDay = fd >= 0 ? p->rows[0][size_t(fd)].toDateTime().date() : QDate();
            if (storedDay == shown.date()) {
                setHeader("BILLNUMBER", p->rows[0][size_t(fn)]);
            } else {
                setHeader("BILLNUMBER", Variant(AppClient->GetBillCode(kind_.type, AppClient->AccountIdx, shown)));
                FRenumbered = true;
            }
        }
    }
    lblNumber->setText(value(cdsMain, "BILLNUMBER").toString());
}

// The red state sign wins. When it is empty, the status-bar text stands for the state.
QString TMoneyBillForm::stateText() const { return LabSign->text().isEmpty() ? stbr_main->currentMessage() : LabSign->text(); }

void TMoneyBillForm::ShowBillState() {
    LabSign->clear();
    stbr_main->showMessage(QString());
    // Each flag is 1 to enable its action, 0 to disable it, or -1 to leave it as it is; the set
    // lambda below applies them.
    struct Flags {
        int add, del, mod, save, cancel, refresh, print, audit, unaudit, voidIt, unvoid, linesDel, settledDel;
    };
    enum Row { NotOpen, Empty, AuditedCarried, Audited, Void, Carried, Open };
    using States = MoneyBillKind::States;
    auto apply = [&](Flags f, Row row) {
        const bool audited = row == AuditedCarried || row == Audited;
        // Per-kind overrides of the row's flags are applied before any action is touched.
        if (kind_.states == States::Adjust) f.print = -1;
        if (kind_.states == States::Adjust || kind_.states == States::PayDown) {
            f.linesDel = -1;
            if (audited) f.voidIt = 0, f.cancel = -1;
        }
        if (kind_.states == States::Bank && row == Audited) f.print = 1, f.voidIt = 0, f.cancel = -1;
        // The expense and other-income bills print only an audited bill, and leave their line actions alone.
        if (kind_.states == States::Expense) {
            f.print = row == Audited ? 1 : 0;
            f.linesDel = -1;
            if (row == Audited) f.voidIt = f.unvoid = 0;
        }
        // Only PayDown kinds switch their add-line action here. For other kinds actAddLine is left
        // alone and delete-line follows linesDel.
        int lineActs = -1;
        if (kind_.states == States::PayDown) {
            if (audited) f.cancel = f.voidIt = f.unvoid = 0;
            if (row == Audited) f.print = 1;
            lineActs = row == Empty || row == Carried || row == Open ? 1 : 0;
        }
        auto set = [](QAction* a, int v) {
            if (a && v >= 0) a->setEnabled(v == 1);
        };
        set(acts.ActADD, f.add);
        set(acts.ActDelete, f.del);
        set(acts.ActModify, f.mod);
        set(acts.actSaveData, f.save);
        if (btnSave && f.save >= 0) btnSave->setEnabled(f.save == 1);
        set(acts.actCanCel, f.cancel);
        set(acts.ActRefresh, f.refresh);
        set(acts.actAuditData, f.audit);
        set(acts.actUnAuditData, f.unaudit);
        set(acts.actCancleData, f.voidIt);
        set(acts.actUnCancleData, f.unvoid);
        set(actPrint, f.print);
        set(actDelLine, lineActs >= 0 ? lineActs : f.linesDel);
        set(actAddLine, lineActs);
        set(actDelSettled, f.settledDel);
        if (btnSpread && f.settledDel >= 0) btnSpread->setEnabled(f.settledDel == 1);
    };
    auto readOnly = [&](bool ro) {
        cdsMain.setReadOnly(ro);
        cdsDetail.setReadOnly(ro);
        cdsReceMoneyBill.setReadOnly(ro);
        // The sets and the header editing widgets change together. Grids follow the sets'
        // read-only state.
        for (QWidget* w : std::initializer_list<QWidget*>{DBOrderDate, btnPartner, btnAccount, btnAccountIn, edtAmount, edtCheque, edtUseWay, chkAdvance,
                                                          cbDepart, cbOper, cbRemark, btnRemark})
            if (w) w->setEnabled(!ro);
    };
    const bool audited = cdsMain.active() && !cdsMain.isEmpty() && value(cdsMain, "AUDIT").toBool();
    const int hc = cdsMain.active() && !cdsMain.isEmpty() ? idOf(cdsMain, "ishongchong") : 0;
    auto auditedText = [&](const QString& t) { return hc == 1 ? QStringLiteral("已红冲") : hc == 2 ? QStringLiteral("红冲单") : t; };
    // A lines kind with no lines, and no line being entered, counts as an empty bill.
    const bool linesEmpty = kind_.lines != MoneyBillKind::Lines::None && (!cdsDetail.active() || (cdsDetail.isEmpty() && !inEdit(cdsDetail)));
    if (!cdsMain.active()) {
        apply({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, NotOpen);
    } else if ((cdsMain.isEmpty() && !inEdit(cdsMain)) || linesEmpty) {
        apply({1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1}, Empty);
        // An empty bill is put into edit so the window is ready to type without a Modify step.
        if (!editing()) cdsMain.edit();
        if (kind_.lines != MoneyBillKind::Lines::None && cdsDetail.active() && !inEdit(cdsDetail) && cdsDetail.isEmpty()) cdsDetail.edit();
    } else if (audited && FDateCarried) {
        // An audited bill in a carried period allows nothing and leaves void and unvoid as they
        // are.
        apply({0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0}, AuditedCarried);
        LabSign->setText(auditedText(QStringLiteral("审核已结转")));
        readOnly(true);
    } else if (audited) {
        apply({1, 0, 0, 0, 0, 0, 0, 0, 1, -1, -1, 0, 0}, Audited);
        LabSign->setText(auditedText(QStringLiteral("已审核")));
        readOnly(true);
    } else if (value(cdsMain, "ISCANCLE").toBool()) {
        apply({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, Void);
        LabSign->setText(QStringLiteral("已作废"));
        readOnly(true);
    } else if (FDateCarried) {
        apply({1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1}, Carried);
        LabSign->setText(U(kind_.carriedText));
        readOnly(false);
    } else {
        apply({1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1}, Open);
        stbr_main->showMessage(QStringLiteral("未审核"));
        readOnly(false);
    }
    // An audited bill is voided by no one: 作废 stays off.
    if (audited) acts.actCancleData->setEnabled(false);
    // An unsaved copy of a stored bill (KeepAsUnsavedCopy) says so, and why in the status bar.
    const bool copy = copyOf_ > 0 && ShownBillIdx() == 0;
    if (copy) LabSign->setText(QStringLiteral("未保存"));
    if (!LabSign->text().isEmpty()) stbr_main->showMessage(copy ? copyStateText_ : LabSign->text());
    actStoredBill->setVisible(copy);
    btnStoredBill->setVisible(copy);
    // The receipt and the payment print any stored bill.
    if (kind_.settledAmount && cdsMain.active()) actPrint->setEnabled(idOf(cdsMain, "IDX") != 0);
    // An unsaved copy has nothing stored to print.
    if (copy) actPrint->setEnabled(false);
    lblMemo->setVisible(hc > 0);
    DisableStateActionsWithoutBill();
    // Without the add right (bit 2) all three sets end read-only, whatever the state above
    // allowed.
    if (!right(2)) {
        cdsMain.setReadOnly(true);
        cdsDetail.setReadOnly(true);
        cdsReceMoneyBill.setReadOnly(true);
    }
}

bool TMoneyBillForm::NewBill() {
    if (!right(2)) {
        TAppClient::ShowMsgBox(U(kind_.addRefusal), U(kind_.rightCaption), 1);
        return false;
    }
    // An answer of 6 to the save question returns false, leaving the bill on screen to be saved.
    // Any other answer discards the edit below.
    if (editing() && cdsMain.modified() && TAppClient::ShowMsgBox(QStringLiteral("数据没有保存, 保存数据？"), windowTitle(), 4) == 6) return false;
    if (editing()) cdsMain.cancel();
    loadAll(-1);
    startNewBill();
    // The receipt's settlement panel starts hidden again on each new bill.
    if (pnl3 && kind_.type == 19) pnl3->setVisible(false);
    ShowBillState();
    return true;
}

bool TMoneyBillForm::ModifyBill() {
    if (!right(4)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有修改该单据的权限！"), U(kind_.rightCaption), 1);
        return false;
    }
    // Only the header and lines become writable; the settled rows keep their state until
    // ShowBillState sets it.
    cdsMain.setReadOnly(false);
    cdsDetail.setReadOnly(false);
    cdsMain.edit();
    ShowBillState();
    return true;
}

// Deletes the stored bill shown, when it is neither audited nor void: the header's deletion goes to the
// server through the save command, which takes the lines and settled rows with it. The checks of the
// save are not run: they concern a bill that is kept.
bool TMoneyBillForm::DeleteBill() {
    if (!actOnShownBill()) return false;
    if (msgbox::ShowMessageBox(QStringLiteral("确信要删除这条记录吗？"), windowTitle(), 4) != 6) return false;
    if (editing()) cdsMain.cancel();
    const int idx = idOf(cdsMain, "IDX");
    // Bills that are unsaved, audited or void are refused before anything is sent.
    if (idx <= 0 || value(cdsMain, "AUDIT").toBool() || value(cdsMain, "ISCANCLE").toBool()) {
        if (!kind_.deleteQuietly) TAppClient::ShowMsgBox(QStringLiteral("删除失败！"), msgbox::kPromptCaption, 1);
        return false;
    }
    cdsMain.setReadOnly(false);
    cdsMain.deleteRecord();
    Variant header = cdsMain.delta(), none, third;
    int out = idx;
    bool ok = false;
    // The header delta holds only the delete row. The lines go as a null variant, since the server
    // removes them with the header.
    AppClientIntf->UTwoDeltaDataAndOutInt(AppClient->AccountIdx, kind_.saveSecond, QDateTime(DBOrderDate->date(), QTime(0, 0)), AppClient->UserName, header,
                                          none, out, ok, third, L(kind_.save));
    if (!ok) {
        if (!kind_.deleteQuietly) TAppClient::ShowMsgBox(QStringLiteral("删除失败！"), msgbox::kPromptCaption, 1);
        // On failure the stored bill is reloaded, which undoes the local deletion.
        RefreshBill();
        ShowBillState();
        return false;
    }
    if (!kind_.deleteQuietly) TAppClient::ShowMsgBox(QStringLiteral("删除成功！"), msgbox::kPromptCaption, 0);
    FCurBillIdx = -1;
    // After a deletion the window becomes a fresh new bill.
    loadAll(-1);
    startNewBill();
    ShowBillState();
    return true;
}

bool TMoneyBillForm::CancelEdit() { return true; }

int TMoneyBillForm::ShownBillIdx() const {
    // idOf takes a non-const set, hence the cast. An empty or closed header, or a non-positive
    // IDX, gives 0, meaning no stored bill is shown.
    auto& header = const_cast<ClientDataSet&>(cdsMain);
    if (!header.active() || header.isEmpty()) return 0;
    return std::max(idOf(header, "IDX"), 0);
}

bool TMoneyBillForm::actOnShownBill() {
    // The bill actions act on the bill shown, not on a stale FCurBillIdx.
    if (!StoredBillShown()) return false;
    FCurBillIdx = ShownBillIdx();
    return true;
}

bool TMoneyBillForm::RefreshBill() {
    // Reloads FCurBillIdx and refreshes the widgets. Callers run ShowBillState themselves.
    loadAll(FCurBillIdx);
    headerToControls();
    return true;
}

bool TMoneyBillForm::navigate(int mode, int from) {
    // The master variant goes in holding the account set and comes back as the packet of the bill
    // found.
    Variant master(int32_t(AppClient->AccountIdx)), detail;
    bool ok = false;
    FBillIdx = from;
    AppClient->GetBillData(kind_.type, mode, from, master, detail, ok);
    const DataPacket* p = master.packet();
    if (!ok || !p) return false;
    // When no bill is found the screen is left unchanged and false is returned.
    if (p->rows.empty()) return false;
    const int fi = p->fieldIndex(QStringLiteral("IDX"));
    FCurBillIdx = fi >= 0 ? int(p->rows[0][size_t(fi)].toInt64()) : -1;
    loadAll(FCurBillIdx);
    headerToControls();
    ShowBillState();
    return true;
}

bool TMoneyBillForm::PriorBill() {
    // A new bill without IDX asks with mode 4, the mode LastBill uses, so "prior" from a new bill
    // shows the last stored one.
    const int from = cdsMain.active() && !value(cdsMain, "IDX").isNull() ? FCurBillIdx : -1;
    if (navigate(from == -1 ? 4 : 1, from)) return true;
    TAppClient::ShowMsgBox(QStringLiteral("此单为第一单！"), msgbox::kPromptCaption, 0);
    return FirstBill();
}

bool TMoneyBillForm::NextBill() {
    // Moving on is refused while the header is being edited.
    if (editing()) return false;
    if (navigate(2, FCurBillIdx)) return true;
    TAppClient::ShowMsgBox(QStringLiteral("此单为最后单！"), msgbox::kPromptCaption, 0);
    return LastBill();
}

bool TMoneyBillForm::FirstBill() { return navigate(3, FCurBillIdx); }
bool TMoneyBillForm::LastBill() { return navigate(4, FCurBillIdx); }

void TMoneyBillForm::SearchBill() {
    if (!sharedOpeners().findBill) return;
    const int idx = sharedOpeners().findBill(kind_.type);
    // -1 from the finder means nothing was chosen.
    if (idx == -1) return;
    FCurBillIdx = idx;
    loadAll(FCurBillIdx);
    headerToControls();
    ShowBillState();
}

void TMoneyBillForm::AppendDetailRow() {
    // Carried or audited bills and closed line sets take no new line.
    if (FDateCarried || !cdsDetail.active() || value(cdsMain, "AUDIT").toBool()) return;
    // "While the lines are being edited" takes in a bill being written: one whose header is edited or
    // holds changes not yet saved. Otherwise a bill whose blank line the save check dropped could never
    // take a line again; a stored bill only looked at still takes none.
    const bool writing = editing() || cdsMain.changeCount() > 0 || cdsDetail.changeCount() > 0;
    if (kind_.addLineWhileEditing && !inEdit(cdsDetail) && !writing) return;
    cdsDetail.setReadOnly(false);
    if (inEdit(cdsDetail)) cdsDetail.post();
    cdsDetail.append();
}

void TMoneyBillForm::DeleteDetailRow() {
    if (!cdsDetail.active() || cdsDetail.isEmpty() || FDateCarried || value(cdsMain, "AUDIT").toBool()) return;
    if (TAppClient::ShowMsgBox(QStringLiteral("确信要删除这条记录吗？"), windowTitle(), 4) != 6) return;
    cdsDetail.setReadOnly(false);
    // Cancelling an unposted new line may remove the only line, in which case nothing more is
    // deleted.
    if (inEdit(cdsDetail)) cdsDetail.cancel();
    if (!cdsDetail.isEmpty()) cdsDetail.deleteRecord();
}

void TMoneyBillForm::DeleteSettleRow() {
    // A read-only settled set, as on audited or void bills, refuses deletion before asking.
    if (!cdsReceMoneyBill.active() || cdsReceMoneyBill.isEmpty() || cdsReceMoneyBill.readOnly()) return;
    if (TAppClient::ShowMsgBox(QStringLiteral("确信要删除这条记录吗？"), windowTitle(), 4) != 6) return;
    if (inEdit(cdsReceMoneyBill)) cdsReceMoneyBill.cancel();
    if (!cdsReceMoneyBill.isEmpty()) cdsReceMoneyBill.deleteRecord();
}

void TMoneyBillForm::ShowSettlePanel() {
    // The panel is not shown while the advance box is ticked.
    if (pnl3 && !(chkAdvance && chkAdvance->isChecked())) pnl3->setVisible(true);
}

void TMoneyBillForm::PickSettleBills() {
    if (!kind_.openList || cdsMain.readOnly()) return;
    const int partner = idOf(cdsMain, kind_.partner);
    // Settlement needs a partner whose open bills can be listed.
    if (partner == 0) return;
    Variant data;
    bool ok = false;
    AppClientIntf->QDataByInt(AppClient->AccountIdx, partner, data, L(kind_.openList), ok);
    if (ok) cdsOpenBills.setData(data);
    if (cdsMain.readOnly() || !cdsOpenBills.active()) return;
    // The partner's open bills, ticked in the settlement list.
    Variant picked;
    // The receipt picks from sale bills and the payment from stock bills.
    const auto& pick = kind_.type == 19 ? sharedOpeners().findSaleBill : sharedOpeners().findStockBill;
    if (!pick) return;
    pick(cdsOpenBills.data(), picked);
    if (!picked.packet()) return;
    ClientDataSet chosen;
    chosen.setData(picked);
    cdsReceMoneyBill.setReadOnly(false);
    if (inEdit(cdsReceMoneyBill)) cdsReceMoneyBill.post();
    for (chosen.first(); !chosen.eof(); chosen.next()) {
        // Only ticked rows are taken.
        if (!chosen.fieldByName(QStringLiteral("SEL")).asBoolean()) continue;
        const Variant number = chosen.fieldByName(QStringLiteral("BILLNUMBER")).asVariant();
        // A bill already in the list is skipped, so picking it twice adds no second row.
        if (cdsReceMoneyBill.locate(QStringLiteral("BILLNUMBER"), number)) continue;  // picked once
        cdsReceMoneyBill.append();
        cdsReceMoneyBill.fieldByName(QStringLiteral("BILLNUMBER")).setValue(number);
        cdsReceMoneyBill.fieldByName(QStringLiteral("BILLDATE")).setValue(chosen.fieldByName(QStringLiteral("BILLDATE")).asVariant());
        cdsReceMoneyBill.fieldByName(QStringLiteral("REMARK")).setValue(chosen.fieldByName(QStringLiteral("REMARK")).asVariant());
        // WJJE, the amount the bill has open, becomes the shown amount. The amount settled now is
        // left for the user or for SpreadAmount.
        cdsReceMoneyBill.fieldByName(QStringLiteral("SHOUDPAYMONEY")).setValue(chosen.fieldByName(QStringLiteral("WJJE")).asVariant());
        const Field unit = cdsReceMoneyBill.findField(QStringLiteral("tradeunitidx"));
        if (unit.isValid()) unit.setValue(chosen.fieldByName(QStringLiteral("tradeunitidx")).asVariant());
        cdsReceMoneyBill.post();
    }
}

void TMoneyBillForm::SpreadAmount() {
    if (FDateCarried || !cdsReceMoneyBill.active()) return;
    postSet(cdsDetail);
    postSet(cdsReceMoneyBill);
    // A payment or receipt party must be chosen before spreading.
    if (idOf(cdsMain, kind_.partner) == 0) {
        TAppClient::ShowMsgBox(kind_.type == 19 ? QStringLiteral("付款单位不能为空!") : QStringLiteral("收款单位不能为空!"), msgbox::kPromptCaption, 1);
        return;
    }
    // postSet left the lines on the last line, so this reads that line's account.
    if (cdsDetail.isEmpty() || value(cdsDetail, "ACCOUNTNAME").toString().isEmpty()) {
        TAppClient::ShowMsgBox(QStringLiteral("账户信息不能为空!"), msgbox::kPromptCaption, 1);
        return;
    }
    // The bill's total is taken from its label and spread over the rows in order. With 150 and
    // bills open 100 and 80, the first row settles 100 and the second 50; any rows after that are
    // left untouched.
    double remaining = lblTotal->text().toDouble();
    const QString amount = L(kind_.settledAmount);
    const int n = cdsReceMoneyBill.recordCount();
    cdsReceMoneyBill.first();
    for (int i = 0; i < n && !cdsReceMoneyBill.eof(); ++i) {
        const double open = cdsReceMoneyBill.fieldByName(QStringLiteral("SHOUDPAYMONEY")).asFloat();
        cdsReceMoneyBill.edit();
        // A row whose open amount covers what remains takes all of it, and the loop stops.
        if (open >= remaining) {
            cdsReceMoneyBill.fieldByName(amount).setValue(Variant(remaining));
            cdsReceMoneyBill.post();
            break;
        }
        cdsReceMoneyBill.fieldByName(amount).setValue(Variant(open));
        cdsReceMoneyBill.post();
        remaining -= open;
        cdsReceMoneyBill.next();
    }
}

bool TMoneyBillForm::failCheck(const CheckStep& s) {
    // A step without text fails silently.
    if (s.text) TAppClient::ShowMsgBox(U(s.text), s.caption ? U(s.caption) : msgbox::kPromptCaption, 1);
    return false;
}

// Lines without account or item are dropped, the scan starting again after each deletion; with
// `amounts` a line with an item needs an amount. No line left fails with the step's text.
bool TMoneyBillForm::scanLines(const CheckStep& s, bool amounts) {
    if (!cdsDetail.active()) return failCheck(s);
    if (inEdit(cdsDetail)) cdsDetail.post();
    for (bool again = true; again;) {
        again = false;
        for (cdsDetail.first(); !cdsDetail.eof(); cdsDetail.next()) {
            if (idOf(cdsDetail, kind_.lineKey) == 0) {
                cdsDetail.setReadOnly(false);
                cdsDetail.deleteRecord();
                again = true;
                break;
            }
            if (amounts && (value(cdsDetail, "SUMMONEY").isNull() || value(cdsDetail, "SUMMONEY").toDouble() == 0)) {
                TAppClient::ShowMsgBox(QStringLiteral("请输入金额!"), msgbox::kPromptCaption, 1);
                return false;
            }
        }
    }
    return cdsDetail.isEmpty() ? failCheck(s) : true;
}

bool TMoneyBillForm::RunChecks(const CheckStep* steps) {
    // Steps run in the kind's table order up to Check::End and stop at the first failure. Carried
    // and Writable fail without a message.
    for (const CheckStep* s = steps; s && s->check != Check::End; ++s) {
        switch (s->check) {
            case Check::End:
                break;
            case Check::Books:
                // Books gives a fixed message, whatever text the step holds.
                if (!AppClient->BooksOpened) return failCheck({s->check, "系统未开帐，请先开帐!"});
                break;
            case Check::Carried:
                if (FDateCarried) return false;
                break;
            case Check::Writable:
                if (!cdsMain.active() || cdsMain.readOnly() || (kind_.lines != MoneyBillKind::Lines::None && (!cdsDetail.active() || cdsDetail.readOnly())))
                    return false;
                break;
            case Check::AddRight:
                if (!right(2)) return failCheck(*s);
                break;
            case Check::Partner:
                if (idOf(cdsMain, kind_.partner) == 0) return failCheck(*s);
                break;
            case Check::AnyLine:
                if (!cdsDetail.active() || cdsDetail.isEmpty()) return failCheck(*s);
                break;
            case Check::LastLineAccount:
                if (!cdsDetail.active() || cdsDetail.isEmpty()) return failCheck(*s);
                // LastLineAccount moves the lines' cursor to the last line, which is the one it
                // checks.
                cdsDetail.last();
                if (value(cdsDetail, "ACCOUNTNAME").toString().isEmpty()) return failCheck(*s);
                break;
            case Check::Oper:
                if (idOf(cdsMain, "OperID") == 0) return failCheck(*s);
                break;
            case Check::OpenDate: {
                const QDateTime date = value(cdsMain, "BILLDATE").toDateTime().toQDateTime();
                // Dates before the opening date of the books are refused. Without either date the
                // step passes.
                if (AppClient->OpenDate.isValid() && date.isValid() && date.date() < AppClient->OpenDate.date()) {
                    TAppClient::ShowMsgBox(QStringLiteral("日期不能选择开帐日期") + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("以前!"),
                                           msgbox::kPromptCaption, 1);
                    return false;
                }
                break;
            }
            case Check::Depart:
                if (idOf(cdsMain, "DepartID") == 0) return failCheck(*s);
                break;
            case Check::DepartNull:
                // DepartNull accepts a department of 0 and refuses only null, while Depart refuses
                // both.
                if (value(cdsMain, "DepartID").isNull()) return failCheck(*s);
                break;
            case Check::Account:
                if (idOf(cdsMain, kind_.account) == 0) return failCheck(*s);
                break;
            case Check::AccountIn:
                if (idOf(cdsMain, kind_.accountIn) == 0) return failCheck(*s);
                break;
            case Check::Amount:
                if (value(cdsMain, "SUMMONEY").isNull() || value(cdsMain, "SUMMONEY").toDouble() == 0) return failCheck(*s);
                break;
            case Check::Lines:
                if (!scanLines(*s, false)) return false;
                break;
            case Check::LinesWithAmount:
                if (!scanLines(*s, true)) return false;
                break;
            case Check::Settled:
                if (!cdsReceMoneyBill.active()) break;
                for (cdsReceMoneyBill.first(); !cdsReceMoneyBill.eof(); cdsReceMoneyBill.next()) {
                    const double settle = cdsReceMoneyBill.fieldByName(L(kind_.settledAmount)).asFloat();
                    const double open = cdsReceMoneyBill.fieldByName(QStringLiteral("SHOUDPAYMONEY")).asFloat();
                    // A row may settle at most its open amount and in the same direction: 120
                    // against 100 open fails, and so does 20 against -50.
                    if (std::fabs(settle) > std::fabs(open) || (settle > 0 && open < 0) || (settle < 0 && open > 0)) return failCheck(*s);
                }
                break;
            case Check::Number:
                // A new bill takes its number for the save now (the one shown was only proposed).
                if (editing()) cdsMain.post();
                // Only a bill without a stored IDX is renumbered; a stored bill keeps its number.
                if (value(cdsMain, "IDX").isNull() || idOf(cdsMain, "IDX") == 0) {
                    cdsMain.edit();
                    cdsMain.fieldByName(QStringLiteral("BILLNUMBER"))
                        .setValue(Variant(AppClient->GetBillCodeForSave(kind_.type, AppClient->AccountIdx, QDateTime(DBOrderDate->date(), QTime(0, 0)))));
                    cdsMain.post();
                    lblNumber->setText(value(cdsMain, "BILLNUMBER").toString());
                }
                break;
        }
    }
    return true;
}

bool TMoneyBillForm::ValidateBill() {
    // The sets are posted before the checks and again after them, because Lines may delete lines
    // and Number posts and re-edits the header. updateTotal then brings SUMMONEY in line with the
    // final lines.
    postSet(cdsDetail);
    postSet(cdsReceMoneyBill);
    if (!RunChecks(kind_.checks)) return false;
    postSet(cdsDetail);
    postSet(cdsReceMoneyBill);
    updateTotal();
    if (editing()) cdsMain.post();
    return true;
}

bool TMoneyBillForm::SaveBill() {
    if (!ValidateBill()) return false;
    const double amount = value(cdsMain, "SUMMONEY").toDouble();
    // A bill that only sets open bills against one another (a sale against an advance or a return)
    // moves no money: its amount and its settled total are both 0.
    const bool offset = settlesWithoutMoney();
    // An amount that shows as 0.00 is refused by an exception, unless the bill only sets bills off
    // against one another.
    if (kind_.zeroAmount && amountText(amount) == amountText(0) && !offset) throw DataSetError(U(kind_.zeroAmount));
    if (kind_.settledAmount && cdsReceMoneyBill.active() && !cdsReceMoneyBill.isEmpty()) {
        updateSettledTotal();
        const QString settled = EdtJS ? EdtJS->text() : QString();
        if (kind_.zeroSettled && settled == amountText(0) && !offset) throw DataSetError(U(kind_.zeroSettled));
        // The texts are compared, so amounts agreeing at two places pass: a total of 150 and a
        // settled sum of 150.00 both read "150.00".
        if (amountText(amount) != settled) {
            if (kind_.mismatchThrows) throw DataSetError(QStringLiteral("金额不一致!"));
            TAppClient::ShowMsgBox(QStringLiteral("金额不一致!"), msgbox::kPromptCaption, 1);
            return false;
        }
    }
    // Only sets with changes send a delta; a null variant tells the server that part is untouched.
    Variant header = cdsMain.changeCount() > 0 ? cdsMain.delta() : Variant();
    Variant lines = cdsDetail.active() && cdsDetail.changeCount() > 0 ? cdsDetail.delta() : Variant();
    Variant third = kind_.settledAmount && cdsReceMoneyBill.active() && cdsReceMoneyBill.changeCount() > 0 ? cdsReceMoneyBill.delta() : Variant();
    // A stored bill without changes is saved as it stands: nothing is sent.
    if (header.isNull() && lines.isNull() && third.isNull() && idOf(cdsMain, "IDX") > 0) return true;
    // A changed header is sent with -1. On success idx comes back holding the saved bill's IDX.
    int idx = cdsMain.changeCount() > 0 ? -1 : idOf(cdsMain, "IDX");
    bool ok = false;
    AppClientIntf->UTwoDeltaDataAndOutInt(AppClient->AccountIdx, kind_.saveSecond, QDateTime(DBOrderDate->date(), QTime(0, 0)), AppClient->UserName, header,
                                          lines, idx, ok, third, L(kind_.save));
    if (!ok) {
        // A colleague changed, audited or voided the stored bill since it was loaded: the refused values
        // stay on screen unless the user takes the stored bill instead.
        if (ShownBillIdx() > 0 && IsStaleCopyRefusal(third.toString())) {
            OfferStoredBill(third.toString());
            offered_ = true;
        }
        return false;
    }
    FCurBillIdx = idx;
    // The server takes a moved bill's number for its new day inside the save: the client advances no
    // day counter itself.
    FRenumbered = false;
    departChanged();  // the salesmen of every department again
    // The saved bill is reloaded from the server, so the screen shows what was stored.
    RefreshBill();
    ShowBillState();
    return true;
}

void TMoneyBillForm::OfferStoredBill(const QString& refusal) {
    const int stored = ShownBillIdx();
    // An answer of 6 drops the edits and shows the stored bill as it now is.
    if (TAppClient::ShowMsgBox(StaleCopyQuestion(), windowTitle(), 4) == 6) {
        if (editing()) cdsMain.cancel();
        FCurBillIdx = stored;
        RefreshBill();
        ShowBillState();
        return;
    }
    // The stored bill is no longer the one these values edit: they never show under its state, nor go
    // onto it again (a save of them would be refused the same way).
    KeepAsUnsavedCopy(UnsavedCopyStateText(refusal));
}

void TMoneyBillForm::KeepAsUnsavedCopy(const QString& stateText) {
    // Only a stored bill on an open header can become a copy.
    const int stored = ShownBillIdx();
    if (stored <= 0 || !cdsMain.active()) return;
    postSet(cdsDetail);
    postSet(cdsReceMoneyBill);
    if (editing()) cdsMain.post();
    // The packets are taken before loadAll(-1) empties the sets. Pending edits are posted first so
    // they are part of the copy.
    const DataPacket head = cdsMain.dataPacket();
    const DataPacket lines = cdsDetail.active() ? cdsDetail.dataPacket() : DataPacket();
    DataPacket settled = cdsReceMoneyBill.active() ? cdsReceMoneyBill.dataPacket() : DataPacket();
    // What the stored bill settled may be settled already (its audit took it): the copy settles only
    // what its bills still have open.
    const QStringList settleChanges = settled.rows.empty() ? QStringList() : openSettledOnly(settled);
    const QDateTime day(DBOrderDate->date(), QTime(0, 0));
    const QStringList rowKeys{QStringLiteral("IDX"), QStringLiteral("MAINTABLEIDX")};
    // The empty sets of a new bill, then every row as new: the next save makes a bill of its own.
    loadAll(-1);
    cdsMain.setReadOnly(false);
    cdsDetail.setReadOnly(false);
    cdsReceMoneyBill.setReadOnly(false);
    // Rows are appended as new without the IDX and MAINTABLEIDX keys, so the next save creates a
    // bill of its own rather than touching the stored one.
    AppendRowsAsNew(cdsDetail, lines, rowKeys);
    AppendRowsAsNew(cdsReceMoneyBill, settled, rowKeys);
    AppendRowsAsNew(cdsMain, head, OwnHeaderFields());
    // What a new bill is given, the day the user chose kept.
    cdsMain.edit();
    cdsMain.fieldByName(QStringLiteral("BILLDATE")).setValue(Variant(day));
    cdsMain.fieldByName(QStringLiteral("BILLTYPEIDX")).setValue(Variant(int32_t(kind_.type)));
    cdsMain.fieldByName(QStringLiteral("BILLNUMBER")).setValue(Variant(AppClient->GetBillCode(kind_.type, AppClient->AccountIdx, day)));
    cdsMain.fieldByName(QStringLiteral("BillManID")).setValue(Variant(int32_t(AppClient->UserIdx)));
    // The copy starts as an open bill: not audited, not void and not a reversal.
    for (const auto& [name, v] : {std::pair{"AUDIT", Variant(false)}, std::pair{"ISCANCLE", Variant(false)}, std::pair{"ishongchong", Variant(int32_t(0))}})
        if (const Field f = cdsMain.findField(QLatin1String(name)); f.isValid()) f.setValue(v);
    cdsMain.post();
    if (cdsDetail.active()) cdsDetail.first();
    FRenumbered = false;
    FDateCarried = false;
    // copyOf_ and its state text make ShowBillState show the copy sign and the button that opens
    // the stored bill.
    copyOf_ = stored;
    copyStateText_ = stateText;
    headerToControls();
    ShowBillState();
    if (!settleChanges.isEmpty())
        TAppClient::ShowMsgBox(QStringLiteral("本单的结算单据已按其现在的未结金额调整：\n") + settleChanges.join(QLatin1Char('\n')), msgbox::kPromptCaption, 1);
}

QStringList TMoneyBillForm::openSettledOnly(DataPacket& settled) {
    if (!kind_.settledAmount) return {};
    // The partner's open bills as the server lists them now (the settlement list's own call).
    QHash<QString, double> open;
    bool ok = false;
    // The open amounts are read only for a chosen partner with an open-bill list. Otherwise ok
    // stays false and every settled row is dropped as unreadable.
    if (const int partner = idOf(cdsMain, kind_.partner); partner > 0 && kind_.openList) {
        Variant data;
        AppClientIntf->QDataByInt(AppClient->AccountIdx, partner, data, L(kind_.openList), ok);
        ok = ok && data.packet();
        if (ok) {
            const DataPacket& p = *data.packet();
            const int number = p.fieldIndex(QStringLiteral("BILLNUMBER")), amount = p.fieldIndex(QStringLiteral("WJJE"));
            ok = number >= 0 && amount >= 0;
            if (ok)
                for (const VariantList& row : p.rows) open[row[size_t(number)].toString().trimmed()] += roundMoney(row[size_t(amount)].toDouble());
        }
    }
    return settleOnlyWhatIsOpen(settled, L(kind_.settledAmount), ok ? &open : nullptr);
}

bool TMoneyBillForm::OpenStoredBill() {
    // Works only on a copy, and only after ConfirmLeaveBill agrees. loadAll inside RefreshBill
    // clears copyOf_.
    if (copyOf_ <= 0 || !ConfirmLeaveBill()) return false;
    const int stored = copyOf_;
    if (editing()) cdsMain.cancel();
    FCurBillIdx = stored;
    RefreshBill();
    ShowBillState();
    return true;
}

bool TMoneyBillForm::settlesWithoutMoney() {
    if (!kind_.settledAmount || !cdsReceMoneyBill.active() || cdsReceMoneyBill.isEmpty()) return false;
    const Field amount = cdsReceMoneyBill.findField(L(kind_.settledAmount));
    if (!amount.isValid()) return false;
    bool any = false;
    // True when at least one row settles a non-zero amount, yet the settled sum and the header
    // amount both round to 0.00: rows of +100 and -100 with an amount of 0 qualify.
    for (cdsReceMoneyBill.first(); !cdsReceMoneyBill.eof(); cdsReceMoneyBill.next()) any = any || std::fabs(amount.asFloat()) >= 0.005;
    return any && std::fabs(roundTo(cdsReceMoneyBill.sum(L(kind_.settledAmount)), 2)) < 0.005 &&
           std::fabs(roundTo(value(cdsMain, "SUMMONEY").toDouble(), 2)) < 0.005;
}

bool TMoneyBillForm::PreChecks() {
    postSet(cdsDetail);
    postSet(cdsReceMoneyBill);
    return RunChecks(kind_.pre);
}

void TMoneyBillForm::SaveHandler() {
    if (!PreChecks()) return;
    const int choice = ShowSetDialog();
    // Cleared before the save so that it reflects only this save's refusal.
    offered_ = false;
    // Choice 1 saves and then starts a new bill. Choice 2 saves and audits. Any other choice does
    // nothing.
    if (choice == 1) {
        if (SaveBill()) {
            TAppClient::ShowMsgBox(QStringLiteral("保存成功！"), msgbox::kPromptCaption, 0);
            NewBill();
        } else {
            // A refusal as a stale copy has said why and asked already.
            if (!offered_) TAppClient::ShowMsgBox(QStringLiteral("保存失败！"), msgbox::kPromptCaption, kind_.lines == MoneyBillKind::Lines::None ? 0 : 1);
            // After a failed save the current index follows the header's IDX when it has one.
            FCurBillIdx = idOf(cdsMain, "IDX") > 0 ? idOf(cdsMain, "IDX") : FCurBillIdx;
        }
    } else if (choice == 2) {
        // Without the add right the save is skipped and the bill is audited as it is stored.
        if (right(2) && !SaveBill()) return;
        if (AuditBill()) {
            RefreshBill();
            ShowBillState();
            TAppClient::ShowMsgBox(QStringLiteral("审核成功！"), msgbox::kPromptCaption, 0);
        } else {
            TAppClient::ShowMsgBox(QStringLiteral("审核失败！"), msgbox::kPromptCaption, 0);
        }
    }
}

bool TMoneyBillForm::AuditBill() {
    if (!actOnShownBill()) return false;
    if (!AppClient->BooksOpened) {
        TAppClient::ShowMsgBox(QStringLiteral("系统未开帐，请先开帐!"), msgbox::kPromptCaption, 1);
        return false;
    }
    if (!right(64)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有审核该单据的权限！"), U(kind_.rightCaption), 1);
        return false;
    }
    if (editing()) {
        TAppClient::ShowMsgBox(QStringLiteral("请先保存单据！"), QStringLiteral("系统提示"), 1);
        return false;
    }
    if (kind_.auditPartner && idOf(cdsMain, kind_.partner) <= 0) {
        TAppClient::ShowMsgBox(U(kind_.auditPartner), QStringLiteral("系统提示"), 1);
        return false;
    }
    // The audit command receives "user|account set" as its text argument.
    Variant who(QStringLiteral("%1|%2").arg(AppClient->UserIdx).arg(AppClient->AccountIdx));
    Variant error;
    bool ok = false;
    AppClientIntf->UDeltaData(FCurBillIdx, AppClient->UserName, who, ok, error, L(kind_.audit));
    if (!ok) return false;
    loadAll(FCurBillIdx);
    headerToControls();
    ShowBillState();
    // After an audit the next close does not ask for confirmation.
    FCloseConfirmed = true;
    return true;
}

bool TMoneyBillForm::UnauditBill() {
    if (!actOnShownBill()) return false;
    if (kind_.unauditNeedsBooks && !AppClient->BooksOpened) {
        TAppClient::ShowMsgBox(QStringLiteral("系统未开帐，请先开帐!"), msgbox::kPromptCaption, 1);
        return false;
    }
    if (!right(128)) {
        TAppClient::ShowMsgBox(U(kind_.unauditRefusal), U(kind_.rightCaption), 1);
        return false;
    }
    // An answer of 6 to the save question stops the reversal so the edit can be saved first.
    if (editing() && TAppClient::ShowMsgBox(QStringLiteral("数据没有保存,保存数据？"), windowTitle(), 4) == 6) return false;
    Variant who(QStringLiteral("%1|%2").arg(AppClient->UserIdx).arg(AppClient->AccountIdx));
    Variant error;
    bool ok = false;
    AppClientIntf->UDeltaData(FCurBillIdx, AppClient->UserName, who, ok, error, L(kind_.unaudit));
    if (!ok) {
        if (kind_.unauditFailed) TAppClient::ShowMsgBox(U(kind_.unauditFailed), msgbox::kPromptCaption, 0);
        return false;
    }
    TAppClient::ShowMsgBox(QStringLiteral("红冲成功！"), msgbox::kPromptCaption, 0);
    loadAll(FCurBillIdx);
    headerToControls();
    ShowBillState();
    return true;
}

void TMoneyBillForm::PrintMoneyBill() {
    if (!right(8)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有打印该单据的权限！"), U(kind_.printCaption ? kind_.printCaption : kind_.rightCaption), 1);
        return;
    }
    const bool design = right(16);
    // A bill counts as unsent when its header is in Edit state, when lines or settled rows hold
    // changes, or when it has no stored IDX; printing reads the stored bill.
    const bool unsent = cdsMain.state() == DataSetState::Edit || (cdsDetail.active() && cdsDetail.changeCount() > 0) ||
                        (cdsReceMoneyBill.active() && cdsReceMoneyBill.changeCount() > 0) || idOf(cdsMain, "IDX") <= 0;
    if (unsent) {
        msgbox::ShowMessage(QStringLiteral("单据未保存，先保存单据!"));
        return;
    }
    printing::PrintBill(kind_.type, idOf(cdsMain, "IDX"), design);
}

bool TMoneyBillForm::VoidBill() {
    if (!actOnShownBill()) return false;
    if (!right(256)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有作废该单据的权限！"), U(kind_.rightCaption), 1);
        return false;
    }
    // Kinds with settlement refuse to void an audited bill.
    if (kind_.settledAmount && value(cdsMain, "AUDIT").toBool()) {
        TAppClient::ShowMsgBox(QStringLiteral("请先反审核单据！"), U(kind_.rightCaption), 1);
        return false;
    }
    return sendVoid(1, QStringLiteral("作废成功！"), QStringLiteral("作废失败！"));
}

bool TMoneyBillForm::sendVoid(int mode, const QString& doneText, const QString& failedText) {
    bool ok = false;
    // Mode 1 voids and mode 2 unvoids. The bill is reloaded only when this succeeds, and the
    // notice is shown either way.
    AppClient->VoidBill(kind_.type, FCurBillIdx, AppClient->UserName, Variant(int32_t(mode)), ok);
    if (ok) {
        RefreshBill();
        ShowBillState();
    }
    msgbox::ShowNotice(ok ? doneText : failedText);
    return ok;
}

bool TMoneyBillForm::UnvoidBill() {
    if (!actOnShownBill()) return false;
    if (!right(512)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有反作废该单据的权限！"), U(kind_.rightCaption), 1);
        return false;
    }
    return sendVoid(2, QStringLiteral("反作废成功！"), QStringLiteral("反作废失败！"));
}

void TMoneyBillForm::FormCloseQuery(bool& canClose) {
    // A confirmation given by ExitForm or AuditBill lets exactly one close through and is then
    // cleared.
    if (FCloseConfirmed) {
        FCloseConfirmed = false;
        canClose = true;
        return;
    }
    // Only a bill with content that is not audited asks before closing. For lines kinds, content
    // means a current line that has its key set.
    const bool hasLine = kind_.lines == MoneyBillKind::Lines::None ? cdsMain.active() && !cdsMain.isEmpty()
                                                                   : cdsDetail.active() && !cdsDetail.isEmpty() && !value(cdsDetail, kind_.lineKey).isNull();
    if (hasLine && !value(cdsMain, "AUDIT").toBool() && msgbox::ShowMessageBox(QStringLiteral("是否确认退出？"), windowTitle(), 4) != 6) {
        canClose = false;
        return;
    }
    canClose = true;
}

void TMoneyBillForm::FormClose(CloseAction& action) { TFRM_XXX::FormClose(action); }

void TMoneyBillForm::ExitForm() {
    if (kind_.exitAsks && msgbox::ShowMessageBox(QStringLiteral("是否确认退出？"), windowTitle(), 4) != 6) {
        FCloseConfirmed = false;
        return;
    }
    FCloseConfirmed = true;
    CloseWindow();
}

void TMoneyBillForm::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    // F1 is swallowed when the kind has no help.
    if (key == Qt::Key_F1 && !kind_.helpKey) return;  // no help in this window
    TFRM_XXX::FormKeyDown(key, shift);
    if (key != Qt::Key_Escape) return;
    // Esc in a cell being edited cancels that edit only; otherwise it closes the window.
    if (QWidget* focus = QApplication::focusWidget())
        for (DBGrid* g : {Grd1, Grd2})
            if (g && focus != g->viewport() && g->viewport()->isAncestorOf(focus)) return;
    key = 0;
    CloseWindow();
}

// A click on the partner's name picks the partner; a double click on the note of a reversal shows the
// paired bill.
bool TMoneyBillForm::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress && watched == edtPartner) {
        runGuarded([this] { PickPartner(); });
        return true;
    }
    // A press on the empty settled grid, outside any cell, opens the bill picker. The press is
    // consumed.
    if (e->type() == QEvent::MouseButtonPress && Grd2 && watched == Grd2->viewport() &&
        !Grd2->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint()).isValid() && cdsReceMoneyBill.active() && cdsReceMoneyBill.isEmpty()) {
        runGuarded([this] { PickSettleBills(); });
        return true;
    }
    if (e->type() == QEvent::MouseButtonDblClick && watched == lblMemo && idOf(cdsMain, "hcidx") > 0) {
        runGuarded([this] {
            FCurBillIdx = idOf(cdsMain, "hcidx");
            RefreshBill();
            ShowBillState();
        });
        return true;
    }
    return TFRM_XXX::eventFilter(watched, e);
}

void TMoneyBillForm::FillFromGoodsBill(ClientDataSet& source, bool isReturn) {
    auto src = [&](const char* name) { return value(source, name); };
    const bool receipt = kind_.type == 19;
    setHeader(kind_.partner, src(receipt ? "TRADEUNITIDX" : "PROVIDERIDX"));
    setHeader("DepartID", src("DepartID"));
    setHeader("OperID", src("OperID"));
    // The source's amount after discount, less its rebate.
    const char* total = receipt ? (isReturn ? "AFDISCOUNTMONEY" : "AFDISCNTMONEY") : (isReturn ? "AFTERDISCMONEY" : "AFDISCOUNTMONEY");
    // For example, an amount of 500 after discount with a rebate of 20 gives 480; on a return the
    // line and the settled row take -480.
    double amount = src(total).toDouble() - src("FAVOURMONEY").toDouble();
    if (isReturn) amount = -amount;
    cdsDetail.setReadOnly(false);
    if (!inEdit(cdsDetail)) {
        if (cdsDetail.isEmpty())
            cdsDetail.append();
        else
            cdsDetail.edit();
    }
    // A return copies no account from its source.
    if (!isReturn) {
        const Variant acc = src(receipt ? "GATHERINGPAYACCIDX" : "BALANCEACCOUNTIDX");
        if (!acc.isNull() && acc.toInt64() > 0) {
            cdsDetail.fieldByName(QStringLiteral("ACCOUNTIDX")).setValue(acc);
            if (cdsAccount.locate(QStringLiteral("IDX"), Variant(int32_t(acc.toInt64())))) {
                cdsDetail.fieldByName(QStringLiteral("ACCOUNTCODE")).setValue(cdsAccount.fieldByName(QStringLiteral("ACCOUNTCODE")).asVariant());
                cdsDetail.fieldByName(QStringLiteral("ACCOUNTNAME")).setValue(cdsAccount.fieldByName(QStringLiteral("GATHERINGPAYMENTACCOUNT")).asVariant());
            }
        }
    }
    cdsDetail.fieldByName(QStringLiteral("SUMMONEY")).setValue(Variant(amount));
    cdsDetail.post();
    cdsReceMoneyBill.setReadOnly(false);
    // The source bill is settled in full, with a balance of 0.
    cdsReceMoneyBill.append();
    cdsReceMoneyBill.fieldByName(QStringLiteral("BILLNUMBER")).setValue(src("BILLNUMBER"));
    cdsReceMoneyBill.fieldByName(QStringLiteral("BILLDATE")).setValue(src("BILLDATE"));
    cdsReceMoneyBill.fieldByName(QStringLiteral("REMARK")).setValue(src("REMARK"));
    cdsReceMoneyBill.fieldByName(QStringLiteral("SHOUDPAYMONEY")).setValue(Variant(amount));
    cdsReceMoneyBill.fieldByName(L(kind_.settledAmount)).setValue(Variant(amount));
    cdsReceMoneyBill.fieldByName(QStringLiteral("LEAVEMONEY")).setValue(Variant(0.0));
    cdsReceMoneyBill.post();
    // Money paid back on a return shows its settlement.
    if (isReturn && pnl3) pnl3->setVisible(true);
    headerToControls();
    ShowBillState();
}

TMoneyBillForm* ShowMoneyBill(int type, bool open, int idx) {
    const MoneyBillKind* k = moneyBillKind(type);
    // An unknown type opens nothing. The form is deleted when Open refuses or throws.
    if (!k) return nullptr;
    auto* form = new TMoneyBillForm(*k);
    try {
        if (!form->Open(open, idx)) {
            delete form;
            return nullptr;
        }
    } catch (...) {
        delete form;
        return nullptr;
    }
    return form;
}

namespace {
int fromGoodsBill(int type, ClientDataSet& source, bool open, int idx, bool isReturn) {
    TMoneyBillForm* form = ShowMoneyBill(type, open, idx);
    if (!form) return 0;
    // Only a new bill is filled from the goods bill. A stored one opens as it is.
    if (!open) form->FillFromGoodsBill(source, isReturn);
    form->resize(867, 589);
    // Returns 1 once the modal form has been shown and freed, and 0 when no form could be opened.
    ShowModalAndFree(form);
    return 1;
}
}  // namespace

// The sale and its return open receipts (type 19), and the stock bill and its return open payments
// (type 20). The return flag negates the amount.
int NewGatherFromSale(ClientDataSet& source, bool open, int idx) { return fromGoodsBill(19, source, open, idx, false); }
int NewGatherFromRecedeSale(ClientDataSet& source, bool open, int idx) { return fromGoodsBill(19, source, open, idx, true); }
int NewPaymentFromStock(ClientDataSet& source, bool open, int idx) { return fromGoodsBill(20, source, open, idx, false); }
int NewPaymentFromReStock(ClientDataSet& source, bool open, int idx) { return fromGoodsBill(20, source, open, idx, true); }

}  // namespace belq::money
