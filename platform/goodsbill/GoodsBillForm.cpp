/*
 * Drives a goods bill window built on two data sets: a header (CdsMain) and lines (CdsDetail),
 * whose columns come from the server per table and account set. Header controls are bound to
 * header fields by name: they write through SetHeaderValue and are redrawn by
 * RefreshHeaderControls. Cell edits reach LineFieldEdited and RecalcDetailLine, and a listener on
 * the lines keeps the header totals up to date. The loading flag is raised around bulk line work
 * so that the listener, the unit pick list and recalculation stay quiet until the caller finishes.
 * Loads, new bills, saves, audits and voids end by redrawing through ShowBillState, which sets
 * read-only and enabled states from the bill's state, and the openers at the end check rights,
 * build and fill a window before handing it back.
 */
#include "GoodsBillForm.h"
#include "GridPlacement.h"

#include "AppClient.h"
#include "BatchEditor.h"
#include "BillHelpers.h"
#include "DBGrid.h"
#include "FigureEdit.h"
#include "FigureKind.h"
#include "FocusMover.h"
#include "GridExport.h"
#include "GridLayout.h"
#include "HResult.h"
#include "MsgBox.h"
#include "Openers.h"
#include "PrintStyles.h"
#include "QueryServer.h"
#include "Rights.h"
#include "Rounding.h"
#include "SharedRoutines.h"
#include "SmallDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <vector>

namespace belq::goodsbill {

namespace {

// Compares without regard to case against an ASCII literal, so a field name matches in whatever
// case it comes, for example "batch" against "Batch".
bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// The account set being worked in: the server (its address and port) and the account set on it.
QString accountSetKey() {
    // Without a client the prefix is empty, so every table name then shares one cache entry across
    // account sets.
    if (!AppClient) return QString();
    const RemoteConnection* c = AppClient->Connection.get();
    // The key ends with a bar so that the table name appended by shapeOf cannot run into the
    // database name; host h, port 2, account 3 and database D give "h:2|3|D|". Without a live
    // connection the configured host and port 0 are used.
    return QStringLiteral("%1:%2|%3|%4|")
        .arg(c ? c->host() : AppClient->ServerHost)
        .arg(c ? c->port() : 0)
        .arg(AppClient->AccountIdx)
        .arg(AppClient->DatabaseName);
}

// Field lists of the bill tables as the server answers them (the schema's columns and widths), read once
// per table and account set.
std::map<QString, QVector<FieldDef>>& tableShapes() {
    // One map for the whole process, filled only by shapeOf; nothing in this code removes an
    // entry.
    static std::map<QString, QVector<FieldDef>> shapes;
    return shapes;
}

// The fields of a table; empty when the server could not answer (it said why).
QVector<FieldDef> shapeOf(const QString& table) {
    auto& shapes = tableShapes();
    const QString key = accountSetKey() + table.toUpper();
    const auto it = shapes.find(key);
    if (it != shapes.end()) return it->second;
    Variant data;
    // The WHERE 1 = 0 query returns the columns but no rows. An answer without fields is not
    // cached, so a failed read is tried again on the next call for that table.
    if (QueryAccountSQL(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table), data) && data.packet() && !data.packet()->fields.isEmpty()) {
        shapes[key] = data.packet()->fields;
        return data.packet()->fields;
    }
    return {};
}

QString firstText(ClientDataSet&, const QString& sql) {
    Variant data;
    if (!QueryAccountSQL(sql, data) || !data.packet() || data.packet()->rows.empty()) return QString();
    // Reads the first column of the first row, trimmed; a failed query or an empty answer gives an
    // empty text, which LoadBill then stores as the name.
    return data.packet()->rows.front().front().toString().trimmed();
}

}  // namespace

const QString& GoodsIdentityKeys() {
    // The leading and trailing commas make a search for ",FIELD," match whole names only:
    // ",GOODCODE," is found, ",CODE," is not. Callers build their keys in upper case to match.
    static const QString k = QStringLiteral(",GOODCODE,GOODNAME,GOODSPEC,TIAOMA,ZIDINGYI1,ZIDINGYI2,ZIDINGYI3,");
    return k;
}

const QString& PickOnlyKeys() {
    // Uses the same comma form. GridKey swallows every key but Enter in these columns, so they are
    // filled by pickers and never by typing.
    static const QString k = QStringLiteral(",GOODUNIT,BATCH,QUOTEBILLNUM,STOCKBILLNUMBER,ADDUCTIONBILLCODE,SALEBILLNUMBER,");
    return k;
}

Variant RunFindGoods() {
    Variant picked;
    // Without a registered goods finder nothing is picked and a null Variant comes back;
    // ResetFindGoodsParams runs after every call either way.
    if (sharedOpeners().findGoods) sharedOpeners().findGoods(picked);
    ResetFindGoodsParams();
    return picked;
}

// ---------------------------------------------------------------- model

BillLineModel::BillLineModel(ClientDataSet* lines, TGoodsBillForm* form) : DataSetModel(lines, form), form_(form) {}

bool BillLineModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only user edits on a valid cell go through the goods rules; other roles go straight to the
    // base model.
    if (role != Qt::EditRole || !index.isValid()) return DataSetModel::setData(index, value, role);
    const QString field = fieldOfColumn(index.column());
    const QString key = QLatin1Char(',') + field.toUpper() + QLatin1Char(',');
    ClientDataSet* ds = dataSet();
    // The data set's cursor moves to the edited row first, so IsBlankId and the later
    // LineFieldEdited read and recalculate that row, not the one the cursor was on before.
    setCurrentRow(index.row());
    const bool blank = ds->isEmpty() || IsBlankId(*ds, QStringLiteral("GoodID"));
    // A goods column takes no typing once the line has goods. Typed into a blank line the text stays
    // in the cell; Enter in the cell searches the goods with it (the window's key rules), so one
    // keystroke runs one search.
    if (GoodsIdentityKeys().contains(key) && !blank) return false;
    if (!DataSetModel::setData(index, value, role)) return false;
    // LineFieldEdited runs only after the base write succeeded, so a refused value triggers no
    // recalculation.
    form_->LineFieldEdited(field);
    return true;
}

Qt::ItemFlags BillLineModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = DataSetModel::flags(index);
    // A read-only data set makes every cell read-only whatever the column says. ShowBillState sets
    // that from the bill's state, and LoadBill sets it when the add right is missing.
    if (dataSet() && dataSet()->readOnly()) f &= ~Qt::ItemIsEditable;
    // Where batches are typed, the Batch cell can be edited only on a line costed by batch; on any
    // other line it stays read-only.
    if (form_->kind().batchTyped && index.isValid() && same(fieldOfColumn(index.column()), "Batch") && !form_->BatchTypedAt(index.row()))
        f &= ~Qt::ItemIsEditable;
    return f;
}

// ---------------------------------------------------------------- window

TGoodsBillForm::TGoodsBillForm(const GoodsBillKind& kind, QWidget* parent) : TFRM_XXX(parent), kind_(kind) {
    // FBillIdx -1 means no stored bill is on screen; NewBill, LoadBill and SaveBill change it.
    FBillType = kind.billType;
    FBillIdx = -1;
    setWindowTitle(kind.caption);
    resize(900, 600);
    // The pickers' search settings follow the window the user works in: a bill that keys them by its
    // type takes the key back whenever the focus comes into it (another bill may have changed or
    // cleared it meanwhile); any other bill clears it, so that a goods code typed into its code cell
    // searches the codes, whatever another bill's settings keep.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Only a focus move into this window or one of its children counts, and only while the
        // window is visible. PickerSettingsKey gives -1 for bill types it does not list, which
        // clears the key.
        if (now && AppClient && isVisible() && (now == this || isAncestorOf(now))) AppClient->TableFlag = PickerSettingsKey(kind_.billType);
    });

    // The save, audit, reversal and void actions run the window's own handlers (with their messages).
    for (QAction* a : {acts.actSaveData, acts.actAuditData, acts.actUnAuditData, acts.actCancleData, acts.actUnCancleData}) a->disconnect(this);
    acts.ActADD->setText(QStringLiteral("新增单据"));
    acts.actUnAuditData->setText(QStringLiteral("红冲"));
    connect(acts.actSaveData, &QAction::triggered, this, [this] { runGuarded([&] { SaveChoice(); }); });
    connect(acts.actAuditData, &QAction::triggered, this, [this] { runGuarded([&] { AuditAction(); }); });
    connect(acts.actUnAuditData, &QAction::triggered, this, [this] { runGuarded([&] { ReversalAction(); }); });
    connect(acts.actCancleData, &QAction::triggered, this, [this] { runGuarded([&] { VoidAction(); }); });
    connect(acts.actUnCancleData, &QAction::triggered, this, [this] { runGuarded([&] { UnvoidAction(); }); });

    // Makes a named action on the window whose trigger runs its handler through runGuarded; every
    // window-specific action below is built this way.
    const auto action = [this](const char* name, const QString& caption, std::function<void()> run) {
        QAction* a = makeAction(this, name, caption);
        connect(a, &QAction::triggered, this, [run] { runGuarded(run); });
        return a;
    };
    actFind = action("actFind", QStringLiteral("单据查询"), [this] { SearchBill(); });
    actQuote = action("actQuote", QStringLiteral("订单引用"), [this] { QuoteBills(); });
    actCash = action("actCash", QString(), [this] { CashBill(); });
    actPrint = action("actPrint", QStringLiteral("打印"), [this] { PrintAction(); });
    actExport = action("actExport", QStringLiteral("导出"), [this] { ExportAction(); });
    actAddLine = action("actAddLine", kind_.addLineText, [this] { AppendDetailRow(); });
    actDeleteLine = action("actDeleteLine", QStringLiteral("删除明细"), [this] { DeleteDetailRow(); });
    actReceiptStyle = action("actReceiptStyle", QStringLiteral("收据单"), [this] { SetBillStyle(0); });
    actDiscountStyle = action("actDiscountStyle", QStringLiteral("折扣单"), [this] { SetBillStyle(1); });
    actSaveLayout = action("actSaveLayout", QStringLiteral("保存当前单据格式"), [this] { SaveGridColumns(kind_.billType, GrdDetail); });
    actLayout = action("actLayout", QStringLiteral("单据配置"), [this] {
        EditGridLayout(kind_.billType, GrdDetail);
        SetupDetailGrid();
    });
    actRelations = action("actRelations", QStringLiteral("引用过程"), [this] { OpenBillRelations(kind_.billType, FBillIdx); });
    actPartnerCard = action("actPartnerCard", QStringLiteral("客户信息查看"), [this] { OpenTradeUnitCard(text(CdsMain, kind_.counterpartField)); });
    actGoodsCard = action("actGoodsCard", QStringLiteral("货品信息查看"), [this] { OpenGoodsCard(text(CdsDetail, QStringLiteral("GoodID"))); });
    actStoredBill = action("actStoredBill", QStringLiteral("打开已保存的单据"), [this] { OpenStoredBill(); });
    // Hidden until the window holds an unsaved copy of a refused save; ShowBillState shows it, and
    // its bottom button, while copyOf_ is set.
    actStoredBill->setVisible(false);

    // Tool bar: the window's menus.
    auto* opMenu = new QMenu(kind_.operationsMenu, this);
    opMenu->addAction(acts.ActADD);
    opMenu->addAction(acts.actAuditData);
    opMenu->addAction(acts.actUnAuditData);
    opMenu->addAction(actFind);
    opMenu->addAction(actStoredBill);
    opMenu->addSeparator();
    opMenu->addActions({acts.actFirstB, acts.actPrioB, acts.actNextB, acts.actLastB});
    opMenu->addSeparator();
    opMenu->addActions({acts.actCancleData, acts.actUnCancleData, actQuote, actRelations});
    opMenu->addSeparator();
    opMenu->addAction(acts.ActExitForm);
    auto* infoMenu = new QMenu(QStringLiteral("基本信息"), this);
    infoMenu->addActions({actPartnerCard, actGoodsCard});
    QList<QMenu*> menus{opMenu, infoMenu};
    // A kind with no line menu caption offers adding and deleting lines only from the grid's
    // context menu. With a caption, the line menu sits second, between the operations and the
    // basic information menus.
    if (!kind_.lineMenu.isEmpty()) {
        auto* lineMenu = new QMenu(kind_.lineMenu, this);
        lineMenu->addActions({actAddLine, actDeleteLine});
        menus.insert(1, lineMenu);
    }
    // Each menu becomes a tool button on the main tool bar that opens on press, in the order of
    // the list.
    for (QMenu* m : menus) {
        auto* b = new QToolButton(tlbr_main);
        b->setText(m->title());
        b->setMenu(m);
        b->setPopupMode(QToolButton::InstantPopup);
        tlbr_main->addWidget(b);
    }

    // Body: header panel, state, grid with barcode and style row, totals, bottom buttons.
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(4, 4, 4, 4);
    auto* headerBox = new QWidget(body);
    // The header controls fill this grid four label and control pairs to a row, in columns 0 to 7,
    // in the order the add functions are called; headerSlot_ counts the places used.
    headerGrid_ = new QGridLayout(headerBox);
    headerGrid_->setContentsMargins(0, 0, 0, 0);
    v->addWidget(headerBox);

    lblState = new QLabel(body);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setStyleSheet(QStringLiteral("color: red; font-size: 18px; font-weight: bold;"));
    // The state label sits right of the four pairs, in column 8, over two rows.
    headerGrid_->addWidget(lblState, 0, 8, 2, 1);

    edtBillNumber = addEdit(QStringLiteral("编    号"), QStringLiteral("BILLNUMBER"), true);
    // Room for a whole bill number (a prefix, the date and a serial) with some to spare.
    edtBillNumber->setMinimumWidth(edtBillNumber->fontMetrics().horizontalAdvance(QStringLiteral("XSKD-20261215000001")) + 16);
    dtpBillDate = addDate(QStringLiteral("日    期"), QStringLiteral("BILLDATE"));

    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel(QStringLiteral("  条码扫描：    "), body));
    edtBarcode = new QLineEdit(body);
    edtBarcode->setObjectName(QStringLiteral("edtBarcode"));
    edtBarcode->setMaximumWidth(220);
    // Enter enters the scanned code: the window's focus mover leaves this box's Enter to the box.
    FocusMover::keepKeys(edtBarcode);
    // Enter in the barcode box runs a scan; chkNoMerge is read at that moment, not when it is
    // ticked.
    connect(edtBarcode, &QLineEdit::returnPressed, this, [this] { runGuarded([&] { BarcodeEntered(); }); });
    tools->addWidget(edtBarcode);
    chkNoMerge = new QCheckBox(QStringLiteral("不合并"), body);
    chkNoMerge->setObjectName(QStringLiteral("chkNoMerge"));
    tools->addWidget(chkNoMerge);
    tools->addStretch(1);
    btnReceiptStyle = new QToolButton(body);
    btnReceiptStyle->setDefaultAction(actReceiptStyle);
    btnReceiptStyle->setCheckable(true);
    btnDiscountStyle = new QToolButton(body);
    btnDiscountStyle->setDefaultAction(actDiscountStyle);
    btnDiscountStyle->setCheckable(true);
    tools->addWidget(btnReceiptStyle);
    tools->addWidget(btnDiscountStyle);
    btnLayout = new QPushButton(QStringLiteral("单据配置"), body);
    connect(btnLayout, &QPushButton::clicked, actLayout, &QAction::trigger);
    tools->addWidget(btnLayout);
    v->addLayout(tools);

    GrdDetail = new DBGrid(body);
    GrdDetail->setObjectName(QStringLiteral("GrdDetail"));
    if (!kind_.gridHint.isEmpty()) GrdDetail->setToolTip(kind_.gridHint);
    GrdDetail->setToolTip(kind.caption);
    model_ = new BillLineModel(&CdsDetail, this);
    GrdDetail->setModel(model_);
    // Keys are taken from the grid itself and double clicks from its viewport, where mouse events
    // arrive; eventFilter tells them apart by the watched object.
    GrdDetail->installEventFilter(this);
    GrdDetail->viewport()->installEventFilter(this);
    GrdDetail->setContextMenuPolicy(Qt::ActionsContextMenu);
    GrdDetail->addActions({actAddLine, actDeleteLine, actReceiptStyle, actDiscountStyle, actSaveLayout, actLayout});
    // Paints only while missingBatch is set, which CheckMissingBatches does when it refuses.
    // Values are read by row through valueAt, so painting never moves the data set's cursor. A
    // line with CostID kCostByBatch and a Batch of only blanks turns red.
    GrdDetail->setCellColorFunction([this](const QModelIndex& index, const QString&, QColor& back, QColor&) {
        if (!missingBatch || !CdsDetail.active() || CdsDetail.fieldIndex(QStringLiteral("CostID")) < 0 || CdsDetail.fieldIndex(QStringLiteral("Batch")) < 0)
            return;
        const int cost = CdsDetail.valueAt(index.row(), CdsDetail.fieldIndex(QStringLiteral("CostID"))).toInt();
        const QString batch = CdsDetail.valueAt(index.row(), CdsDetail.fieldIndex(QStringLiteral("Batch"))).toString().trimmed();
        if (cost == kCostByBatch && batch.isEmpty()) back = QColor(Qt::red);
    });
    // The ellipsis button of a goods or batch cell runs the pick for that cell.
    connect(GrdDetail, &DBGrid::ellipsisClicked, this, [this](const QModelIndex& index) { runGuarded([&] { PickFromCell(index); }); });
    // A click below the lines appends one line; a line the user leaves without goods goes (after the
    // move has settled).
    connect(GrdDetail, &DBGrid::pressedBelowRows, this, [this](Qt::MouseButton button, int column) {
        if (button == Qt::LeftButton) runGuarded([&] { GridClickedBelowLines(column); });
    });
    connect(GrdDetail, &DBGrid::rowLeftByUser, this, [this] {
        // The call is queued, so the removal runs once the move to the new line has finished;
        // keepCurrent spares the line just reached even when it is blank.
        QMetaObject::invokeMethod(
            this, [this] { runGuarded([&] { RemoveBlankLines(true); }); }, Qt::QueuedConnection);
    });
    v->addWidget(GrdDetail, 1);

    auto* totals = new QHBoxLayout;
    // Builds a read-only figure box with its label. The label is handed back only where
    // ApplyBillStyle later hides or renames it.
    const auto totalEdit = [&](const QString& caption, QLabel** label) {
        auto* l = new QLabel(caption, body);
        if (label) *label = l;
        auto* e = new QLineEdit(body);
        e->setReadOnly(true);
        e->setMaximumWidth(140);
        totals->addWidget(l);
        totals->addWidget(e);
        return e;
    };
    edtTotalNum = totalEdit(QStringLiteral("货品数量"), nullptr);
    edtTotalBefore = totalEdit(QStringLiteral("折前金额"), &lblTotalBefore);
    edtTotalAfter = totalEdit(QStringLiteral("折后金额"), &lblTotalAfter);
    totals->addStretch(1);
    lblMemo = new QLabel(kind_.memoLabel, body);
    lblMemo->setObjectName(QStringLiteral("lblMemo"));
    lblMemo->installEventFilter(this);
    edtMemo = new QLineEdit(body);
    edtMemo->setReadOnly(true);
    totals->addWidget(lblMemo);
    totals->addWidget(edtMemo);
    // The memo box shows the header's memo field only. It is not placed in the header grid, and
    // being read-only with no editingFinished handler, it never writes.
    bindings_.push_back({QStringLiteral("memo"), edtMemo, nullptr, {}, {}});
    v->addLayout(totals);

    bottomBar_ = new QWidget(body);
    auto* bottom = new QHBoxLayout(bottomBar_);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    v->addWidget(bottomBar_);
    // Each bottom button only triggers its action. ShowBillState enables the save and print
    // buttons alongside their actions itself.
    const auto button = [&](const QString& caption, QAction* a) {
        auto* b = new QPushButton(caption, bottomBar_);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        addBottomButton(b);
        return b;
    };
    btnNew = button(QStringLiteral("新增单据"), acts.ActADD);
    btnSave = button(QStringLiteral("保存"), acts.actSaveData);
    btnStoredBill = button(actStoredBill->text(), actStoredBill);
    btnStoredBill->setObjectName(QStringLiteral("btnStoredBill"));
    btnStoredBill->setVisible(false);
    btnPrior = button(QStringLiteral("前一单"), acts.actPrioB);
    btnNext = button(QStringLiteral("后一单"), acts.actNextB);
    btnQuote = button(QStringLiteral("引用单据"), actQuote);
    btnCash = button(QString(), actCash);
    btnPrint = button(QStringLiteral("打印"), actPrint);
    btnExport = button(QStringLiteral("导出"), actExport);
    btnExit = button(QStringLiteral("退出"), acts.ActExitForm);

    // Runs on every cursor move over the lines, so the unit list follows the current goods. Bulk
    // loading skips it; several bulk functions call RefreshUnitPickList once at their end instead.
    CdsDetail.afterScroll = [this](ClientDataSet&) {
        if (!loading) RefreshUnitPickList();
    };
    // Every line is posted with its figures as the save stores them, whichever rule computed them.
    CdsDetail.beforePost = [](ClientDataSet& line) { KeepLineFigures(line); };
    // The listener's handle is kept so the destructor can detach it. While loading is set, totals
    // wait for the caller's own UpdateTotals.
    linesListener_ = CdsDetail.addListener([this](const DataSetEvent& ev) {
        switch (ev.kind) {
            case DataSetEvent::RowChanged:
            case DataSetEvent::EndInsertRow:
            case DataSetEvent::EndRemoveRow:
            case DataSetEvent::EndReset:
                if (!loading) UpdateTotals();
                break;
            default:
                break;
        }
    });
}

TGoodsBillForm::~TGoodsBillForm() {
    // The header controls outlive the bill's data sets by a moment: a control that loses the focus as
    // the window goes (an edit's editingFinished) writes nothing into them.
    for (const Binding& b : bindings_)
        if (b.control) b.control->disconnect(this);
    // The callbacks capture this window, and the data set members are destroyed only after this
    // body, so they are detached first.
    CdsDetail.removeListener(linesListener_);
    CdsDetail.afterScroll = nullptr;
    CdsDetail.beforePost = nullptr;
}

void TGoodsBillForm::addStaffAndMakers() {
    // The department and operator combos list cdsDepart and cdsOper by IDX; RefreshHeaderControls
    // fills them and lists only the current department's operators.
    cmbDepart = addLookup(QStringLiteral("部门"), QStringLiteral("DepartID"), &cdsDepart, QStringLiteral("IDX"), {QStringLiteral("DepartmentName")});
    cmbOper = addLookup(QStringLiteral("业务员"), QStringLiteral("OperID"), &cdsOper, QStringLiteral("IDX"), {QStringLiteral("EMPLOYEENAME")});
    // The bill's maker and auditor are shown but cannot be typed into.
    addEdit(QStringLiteral("制 单 人"), QStringLiteral("BillMan"), true);
    addEdit(QStringLiteral("审 核 人"), QStringLiteral("AuditMan"), true);
}

void TGoodsBillForm::addBottomButton(QPushButton* b) {
    // The bar's layout is the QHBoxLayout made in the constructor. Buttons go to the right of its
    // stretch in call order, so buttons added later follow the standard ones.
    auto* layout = static_cast<QHBoxLayout*>(bottomBar_->layout());
    b->setParent(bottomBar_);
    layout->addWidget(b);
}

// ---------------------------------------------------------------- header controls

namespace {
// The name of `key` in a lookup list: the first of `textFields` the list has; empty for no key.
QString LookupText(ClientDataSet& list, const QString& keyField, const Variant& key, const QStringList& textFields) {
    // A null or zero key, or a closed list, shows nothing. The key is looked up in keyField as a
    // 32-bit integer, and the name comes from the first of textFields the list actually has. For
    // example, textFields {"A", "DepartmentName"} with only DepartmentName present reads that
    // column.
    if (key.isNull() || key.toInt() == 0 || !list.active()) return QString();
    for (const QString& tf : textFields)
        if (hasField(list, tf)) return list.lookup(keyField, Variant(int32_t(key.toInt())), tf).toString().trimmed();
    return QString();
}

QLabel* headerLabel(const QString& caption, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    // Right-aligned so that each label sits against its control.
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}
}  // namespace

QLineEdit* TGoodsBillForm::addEdit(const QString& label, const QString& field, bool readOnly) {
    // Turns the slot count into a grid place: slot 5 gives row 1, with the label in column 2 and
    // the control in column 3.
    const int row = headerSlot_ / 4, col = (headerSlot_ % 4) * 2;
    ++headerSlot_;
    // A figure (a quantity, an amount, a discount) is replaced whole by what is typed into it.
    const bool figure = figureKindOfField(field) != FigureKind::None || field.contains(QLatin1String("AGIO"), Qt::CaseInsensitive);
    QLineEdit* e = figure && !readOnly ? new FigureEdit(body) : new QLineEdit(body);
    e->setObjectName(QStringLiteral("edt") + field);
    e->setReadOnly(readOnly);
    headerGrid_->addWidget(headerLabel(label, body), row, col);
    headerGrid_->addWidget(e, row, col + 1);
    if (!readOnly)
        connect(e, &QLineEdit::editingFinished, this, [this, e, field] {
            if (!refreshing_) runGuarded([&] { SetHeaderValue(field, Variant(e->text())); });
        });
    // Every control is recorded with its field, so RefreshHeaderControls and UpdateControlsEnabled
    // can reach it without knowing which add function made it.
    bindings_.push_back({field, e, nullptr, {}, {}});
    return e;
}

QDateEdit* TGoodsBillForm::addDate(const QString& label, const QString& field) {
    const int row = headerSlot_ / 4, col = (headerSlot_ % 4) * 2;
    ++headerSlot_;
    auto* d = new QDateEdit(body);
    d->setObjectName(QStringLiteral("dtp") + field);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    headerGrid_->addWidget(headerLabel(label, body), row, col);
    headerGrid_->addWidget(d, row, col + 1);
    // setDate in RefreshHeaderControls emits dateChanged, which the refreshing_ check ignores. The
    // bill date goes through DateChanged so it can renumber; any other date is stored at midnight.
    connect(d, &QDateEdit::dateChanged, this, [this, field](const QDate& day) {
        if (refreshing_) return;
        runGuarded([&] {
            if (same(field, "BILLDATE"))
                DateChanged(day);
            else
                SetHeaderValue(field, Variant(QDateTime(day, QTime(0, 0))));
        });
    });
    bindings_.push_back({field, d, nullptr, {}, {}});
    return d;
}

QComboBox* TGoodsBillForm::addLookup(const QString& label, const QString& field, ClientDataSet* list, const QString& keyField, const QStringList& textFields) {
    const int row = headerSlot_ / 4, col = (headerSlot_ % 4) * 2;
    ++headerSlot_;
    auto* c = new QComboBox(body);
    c->setObjectName(QStringLiteral("cmb") + field);
    headerGrid_->addWidget(headerLabel(label, body), row, col);
    headerGrid_->addWidget(c, row, col + 1);
    // activated fires only on the user's choice. The item's data, the list key, is written as a
    // 32-bit integer, so the blank item writes 0.
    connect(c, &QComboBox::activated, this, [this, c, field](int index) {
        if (!refreshing_) runGuarded([&] { SetHeaderValue(field, Variant(int32_t(c->itemData(index).toInt()))); });
    });
    bindings_.push_back({field, c, list, keyField, textFields});
    return c;
}

QComboBox* TGoodsBillForm::addChoice(const QString& label, const QString& field, const QStringList& items) {
    const int row = headerSlot_ / 4, col = (headerSlot_ % 4) * 2;
    ++headerSlot_;
    auto* c = new QComboBox(body);
    c->setObjectName(QStringLiteral("cmb") + field);
    // A leading empty item lets the header hold no choice; RefreshHeaderControls also selects it
    // for a stored text that is not in the list.
    c->addItem(QString());
    c->addItems(items);
    headerGrid_->addWidget(headerLabel(label, body), row, col);
    headerGrid_->addWidget(c, row, col + 1);
    connect(c, &QComboBox::activated, this, [this, c, field](int index) {
        // The chosen item's text itself is stored, not its position.
        if (!refreshing_) runGuarded([&] { SetHeaderValue(field, Variant(c->itemText(index))); });
    });
    bindings_.push_back({field, c, nullptr, {}, {}});
    return c;
}

QLineEdit* TGoodsBillForm::addPicker(const QString& label, const QString& field, std::function<void()> pick) {
    const int row = headerSlot_ / 4, col = (headerSlot_ % 4) * 2;
    ++headerSlot_;
    auto* box = new QWidget(body);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    auto* e = new QLineEdit(box);
    e->setObjectName(QStringLiteral("edt") + field);
    // The name is read-only and changes only through the pick. That is why UpdateControlsEnabled
    // checks the belqPick property before skipping read-only edits.
    e->setReadOnly(true);
    auto* b = new QToolButton(box);
    b->setObjectName(QStringLiteral("btn") + field);
    b->setText(QStringLiteral(">>"));
    h->addWidget(e, 1);
    h->addWidget(b);
    headerGrid_->addWidget(headerLabel(label, body), row, col);
    headerGrid_->addWidget(box, row, col + 1);
    connect(b, &QToolButton::clicked, this, [pick] { runGuarded(pick); });
    // Clicking the empty name field runs the button.
    e->installEventFilter(this);
    e->setProperty("belqPick", true);
    // pickers_ lets eventFilter run the pick when the user clicks an empty name.
    pickers_.push_back({e, std::move(pick)});
    bindings_.push_back({field, e, nullptr, {}, {}});
    return e;
}

QLineEdit* TGoodsBillForm::addLookupPicker(const QString& label, const QString& field, ClientDataSet* list, const QString& keyField,
                                           const QStringList& textFields, std::function<void()> pick) {
    QLineEdit* e = addPicker(label, field, std::move(pick));
    // The binding addPicker just made gets the list, so RefreshHeaderControls shows the name
    // looked up from the key instead of the key.
    Binding& b = bindings_.back();
    b.list = list;
    b.keyField = keyField;
    b.textFields = textFields;
    return e;
}

QLineEdit* TGoodsBillForm::addTextDialog(const QString& label, const QString& field) {
    QLineEdit* e = addPicker(label, field, [this, field] {
        // A closed or read-only header opens no dialog. Whatever InputText leaves in result is
        // then written through SetHeaderValue, with that function's own checks.
        if (!CdsMain.active() || CdsMain.readOnly()) return;
        QString result;
        InputText(text(CdsMain, field), result);
        SetHeaderValue(field, Variant(result));
    });
    return e;
}

void TGoodsBillForm::RefreshHeaderControls() {
    // refreshing_ stays set until the very end, so signals raised while controls are filled never
    // write back into the header.
    refreshing_ = true;
    const bool open = CdsMain.active() && !CdsMain.isEmpty();
    for (const Binding& b : bindings_) {
        // With no header row every control is cleared, because val then reads null.
        const Variant v = open ? val(CdsMain, b.field) : Variant();
        if (auto* e = qobject_cast<QLineEdit*>(b.control)) {
            if (b.list)
                e->setText(LookupText(*b.list, b.keyField, v, b.textFields));
            else if (v.kind() == VariantKind::Double)
                e->setText(NumberText(v.toDouble(), DisplayDecimalsOfField(b.field)));
            else
                e->setText(v.isNull() ? QString() : v.toString());
            // A text longer than its box shows from its first character.
            e->setCursorPosition(0);
        } else if (auto* d = qobject_cast<QDateEdit*>(b.control)) {
            // A null date shows today. It is only shown: refreshing_ keeps the resulting
            // dateChanged from writing it.
            d->setDate(v.isNull() ? QDate::currentDate() : v.toDateTime().date());
        } else if (auto* c = qobject_cast<QComboBox*>(b.control)) {
            if (b.list) {
                // Combos with a list are rebuilt on every refresh: first a blank item with data 0,
                // then one item per list row, which leaves the list's cursor past its last row.
                c->clear();
                c->addItem(QString(), 0);
                ClientDataSet* list = b.list;
                const bool operators = b.control == cmbOper;
                const int depart = intOf(CdsMain, QStringLiteral("DepartID"));
                if (list->active()) {
                    for (list->first(); !list->eof(); list->next()) {
                        // Operators are limited to the header's department when one is set; with
                        // DepartID 0, every operator is listed.
                        if (operators && depart > 0 && intOf(*list, QStringLiteral("DEPARTMENTIDX")) != depart) continue;
                        QString t;
                        for (const QString& tf : b.textFields)
                            if (hasField(*list, tf)) {
                                t = list->fieldByName(tf).asString().trimmed();
                                break;
                            }
                        c->addItem(t, intOf(*list, b.keyField));
                    }
                }
                // The header's key selects its item; a null key or one not in the list selects the
                // blank item.
                const int at = c->findData(v.isNull() ? 0 : v.toInt());
                c->setCurrentIndex(at < 0 ? 0 : at);
            } else {
                // Plain choices are matched by trimmed text and fall back to the blank item.
                const int at = c->findText(v.toString().trimmed());
                c->setCurrentIndex(at < 0 ? 0 : at);
            }
        }
    }
    // The footer shows the totals of the lines on screen, as the grid's own totals do (a stored
    // header may lack them, a bill written by another program for instance).
    double n = 0, before = 0, after = 0;
    // Totals come from LineTotals only while a header row is open; otherwise the three boxes are
    // cleared.
    if (open) LineTotals(n, before, after);
    if (edtTotalNum) edtTotalNum->setText(open ? FloatToText(n) : QString());
    if (edtTotalBefore) edtTotalBefore->setText(open ? NumberText(before, 2) : QString());
    if (edtTotalAfter) edtTotalAfter->setText(open ? NumberText(after, 2) : QString());
    refreshing_ = false;
}

void TGoodsBillForm::SetHeaderValue(const QString& field, const Variant& value) {
    // With nothing to write into, the refresh puts the control back to what the header holds,
    // undoing what the user chose.
    if (!CdsMain.active() || CdsMain.readOnly() || CdsMain.isEmpty()) {
        RefreshHeaderControls();
        return;
    }
    CdsMain.edit();
    put(CdsMain, field, value);
    // A new department clears the operator, since the operator list shows only the department's
    // operators.
    if (same(field, "DepartID")) put(CdsMain, QStringLiteral("OperID"), Variant(int32_t(0)));
    CdsMain.post();
    // HeaderFieldChanged runs after the post and before the refresh, so it sees the posted value,
    // and any header change it makes is shown.
    HeaderFieldChanged(field);
    RefreshHeaderControls();
}

// Does nothing here; SetHeaderValue and AfterHeaderPick call it after each header change.
void TGoodsBillForm::HeaderFieldChanged(const QString&) {}

void TGoodsBillForm::DateChanged(const QDate& day) {
    if (!CdsMain.active() || CdsMain.readOnly() || CdsMain.isEmpty()) return;
    const QDateTime when(day, QTime(0, 0));
    CdsMain.edit();
    put(CdsMain, QStringLiteral("BILLDATE"), Variant(when));
    // A bill not yet stored takes a fresh number for every day chosen.
    if (FBillIdx <= 0) {
        put(CdsMain, QStringLiteral("BILLNUMBER"), Variant(AppClient->GetBillCode(kind_.billType, AppClient->AccountIdx, when)));
    } else {
        dateMoved = false;
        // A stored bill keeps its stored number on its stored day and takes a new one for any
        // other day. Stored on the 3rd as N, moving to the 5th takes a new number and sets
        // dateMoved; moving back to the 3rd restores N and leaves dateMoved false.
        if (day != storedDay_) {
            put(CdsMain, QStringLiteral("BILLNUMBER"), Variant(AppClient->GetBillCode(kind_.billType, AppClient->AccountIdx, when)));
            dateMoved = true;
        } else {
            put(CdsMain, QStringLiteral("BILLNUMBER"), Variant(storedNumber_));
        }
    }
    CdsMain.post();
    RefreshHeaderControls();
}

void TGoodsBillForm::PickCounterpart() {
    // PickTradeUnitInto fills the counterpart's key and name; AfterHeaderPick posts and calls the
    // hook only when the pick returned true.
    AfterHeaderPick(PickTradeUnitInto(CdsMain, kind_.counterpartField, kind_.counterpartNameField), kind_.counterpartField);
}

void TGoodsBillForm::PickWarehouse() { AfterHeaderPick(PickWarehouseInto(CdsMain, kind_.warehouseField, kind_.warehouseNameField), kind_.warehouseField); }

void TGoodsBillForm::AfterHeaderPick(bool picked, const QString& field) {
    if (picked) {
        // A pick may leave the header in edit, so it is posted before the hook reads it. The
        // refresh runs either way, so a cancelled pick shows the header unchanged.
        if (CdsMain.state() != DataSetState::Browse) CdsMain.post();
        HeaderFieldChanged(field);
    }
    RefreshHeaderControls();
}

// ---------------------------------------------------------------- data sets

QVector<FieldDef> TGoodsBillForm::ExtraHeaderFields() const {
    QVector<FieldDef> f;
    // Adds 50-character name columns for the counterpart and the warehouse, only for kinds that
    // have those fields. CreateEmptyDataSets adds them to a new bill; LoadBill adds them to a
    // loaded header that lacks them and fills them from the master lists.
    if (!kind_.counterpartField.isEmpty()) f.append(FieldDef{kind_.counterpartNameField, FieldType::String, 50, false});
    if (!kind_.warehouseField.isEmpty()) f.append(FieldDef{kind_.warehouseNameField, FieldType::String, 50, false});
    return f;
}

// No extra line columns here.
QVector<FieldDef> TGoodsBillForm::ExtraLineFields() const { return {}; }

namespace {
// Adds the fields of `extra` that `fields` lacks.
void addMissing(QVector<FieldDef>& fields, const QVector<FieldDef>& extra) {
    // Names are compared without case; a field already present keeps its own definition.
    for (const FieldDef& e : extra) {
        bool found = false;
        for (const FieldDef& f : fields)
            if (f.name.compare(e.name, Qt::CaseInsensitive) == 0) found = true;
        if (!found) fields.append(e);
    }
}
}  // namespace

bool TGoodsBillForm::CreateEmptyDataSets() {
    QVector<FieldDef> header = shapeOf(kind_.headerTable);
    // The line table is read only when the header's columns came back. If either read fails, the
    // function returns false and leaves the open data sets as they were.
    QVector<FieldDef> lines = header.isEmpty() ? QVector<FieldDef>() : shapeOf(kind_.lineTable);
    if (lines.isEmpty()) return false;
    addMissing(header, ExtraHeaderFields());
    addMissing(lines, ExtraLineFields());
    // loading keeps the lines' listener and afterScroll quiet while both data sets are rebuilt.
    loading = true;
    CdsMain.close();
    CdsDetail.close();
    CdsMain.createDataSet(header);
    CdsDetail.createDataSet(lines);
    CdsMain.setReadOnly(false);
    CdsDetail.setReadOnly(false);
    // Lines are ordered by SNO, the line number kept by AppendDetailRow, RenumberLines and the
    // batch functions.
    CdsDetail.setIndexFieldNames(QStringLiteral("SNO"));
    loading = false;
    return true;
}

// ---------------------------------------------------------------- operations

bool TGoodsBillForm::NewBill() {
    // Every check comes before anything changes. A refused right, a refused question or missing
    // table columns leave the bill on screen as it was.
    if (!CheckRight(rightsMask, kRightAdd)) return false;
    if (!ConfirmNewBill()) return false;
    missingBatch = false;
    leaveFlag = false;
    FBillIdx = -1;
    copyOf_ = 0;
    if (!CreateEmptyDataSets()) return false;
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    CdsMain.append();
    put(CdsMain, QStringLiteral("BILLDATE"), Variant(today));
    put(CdsMain, QStringLiteral("BILLTYPEIDX"), Variant(int32_t(kind_.billType)));
    put(CdsMain, QStringLiteral("BILLNUMBER"), Variant(AppClient->GetBillCode(kind_.billType, AppClient->AccountIdx, today)));
    put(CdsMain, QStringLiteral("BillMan"), Variant(AppClient->UserName));
    put(CdsMain, QStringLiteral("BillManID"), Variant(int32_t(AppClient->UserIdx)));
    put(CdsMain, QStringLiteral("AUDIT"), Variant(false));
    put(CdsMain, QStringLiteral("ISCANCLE"), Variant(false));
    put(CdsMain, QStringLiteral("ishongchong"), Variant(int32_t(0)));
    // NewBillDefaults runs inside the same append, before the post, so its values become part of
    // the new row.
    NewBillDefaults();
    CdsMain.post();
    dateMoved = false;
    storedDay_ = QDate();
    storedNumber_.clear();
    // Resetting to 0 forces RefreshUnitPickList to read the unit list again for whatever goods
    // comes next.
    unitListGoods = 0;
    // The hook, the control refresh and ShowBillState run in the same order as at the end of
    // LoadBill.
    AfterBillLoaded();
    RefreshHeaderControls();
    ShowBillState();
    return true;
}

bool TGoodsBillForm::ConfirmNewBill() {
    // Kinds that ask only about lines go through CanLeaveBill, and only when a line set is open.
    if (kind_.newBillAsks == NewBillQuestion::LeaveLines) return !CdsDetail.active() || CanLeaveBill();
    // A bill with unsaved changes: Yes keeps it on screen as it is (the user saves it himself, with the
    // save's own choices and messages); only No drops it.
    if (CdsMain.active()) CdsMain.checkBrowseMode();
    // A change counts only on a writable header of a bill that is stored or has lines. A new bill
    // with no lines is dropped without asking, even after its date changed.
    const bool pending = CdsMain.active() && !CdsMain.readOnly() && CdsMain.changeCount() > 0 && (FBillIdx > 0 || !CdsDetail.isEmpty());
    return !pending || TAppClient::ShowMsgBox(QStringLiteral("数据没有保存, 保存数据？"), windowTitle(), 4) != 6;
}

bool TGoodsBillForm::ModifyBill() {
    // Only the header is put into edit; the lines need no such step.
    if (!CheckRight(rightsMask, kRightModify)) return false;
    if (!CdsMain.active() || !CdsDetail.active()) return false;
    CdsMain.edit();
    return true;
}

bool TGoodsBillForm::CancelEdit() {
    // The change logs are dropped first, so the reload or the new bill finds no header changes to
    // ask about.
    CdsMain.cancelUpdates();
    CdsDetail.cancelUpdates();
    return FBillIdx > 0 ? LoadBill(0) : NewBill();
}

bool TGoodsBillForm::LoadBill(int move) {
    // Moving to another bill asks first when lines have unsaved changes; move 0 reloads FBillIdx
    // without asking.
    if (move != 0 && !CanLeaveBill()) return false;
    loading = true;
    bool ok = false;
    try {
        ok = NavigateBill(FBillIdx, kind_.billType, move, CdsMain, CdsDetail, kind_.notices);
    } catch (...) {
        loading = false;
        throw;
    }
    if (ok) {
        // Display columns that the loaded header lacks are filled from the master lists.
        QVector<FieldDef> missing;
        // Each column the loaded header lacks is appended to its packet, and every row gets one
        // name value read from the master list by the first row's key, for example the
        // counterpart's UNITNAME by its IDX. The data set is then reloaded from that packet.
        for (const FieldDef& f : ExtraHeaderFields())
            if (CdsMain.fieldIndex(f.name) < 0) missing.append(f);
        if (!missing.isEmpty() && CdsMain.active()) {
            DataPacket p = CdsMain.dataPacket();
            for (const FieldDef& f : missing) {
                p.fields.append(f);
                QString name;
                if (!p.rows.empty()) {
                    if (f.name.compare(kind_.counterpartNameField, Qt::CaseInsensitive) == 0)
                        name = firstText(CdsMain,
                                         QStringLiteral("SELECT UNITNAME FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(intOf(CdsMain, kind_.counterpartField)));
                    else if (f.name.compare(kind_.warehouseNameField, Qt::CaseInsensitive) == 0)
                        name = firstText(CdsMain, QStringLiteral("SELECT STMNAM FROM DEIM_STM WHERE IDX = %1").arg(intOf(CdsMain, kind_.warehouseField)));
                }
                for (VariantList& r : p.rows) r.push_back(Variant(name));
            }
            CdsMain.setData(Variant(std::move(p)));
        }
        // The line order is set again after a load, but only when the lines have an SNO column.
        if (CdsDetail.active() && CdsDetail.fieldIndex(QStringLiteral("SNO")) >= 0) CdsDetail.setIndexFieldNames(QStringLiteral("SNO"));
        if (CdsDetail.active()) CdsDetail.first();
        // The stored day and number are kept for DateChanged, which restores them when the user
        // comes back to that day.
        storedDay_ = val(CdsMain, QStringLiteral("BILLDATE")).toDateTime().date();
        storedNumber_ = text(CdsMain, QStringLiteral("BILLNUMBER"));
        dateMoved = false;
        copyOf_ = 0;
    }
    loading = false;
    if (!ok) return false;
    // A move in 1..4 clears missingBatch. A reload with move 0 after a refused audit keeps it, so
    // the red marks and the cursor placement below survive the reload.
    if (move >= 1 && move <= 4) missingBatch = false;
    unitListGoods = 0;
    AfterBillLoaded();
    RefreshHeaderControls();
    ShowBillState();
    RefreshUnitPickList();
    if (missingBatch) {
        // The cursor stays in the batch cell of the first line still without its batch.
        for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next())
            if (intOf(CdsDetail, QStringLiteral("CostID")) == kCostByBatch && text(CdsDetail, QStringLiteral("Batch")).trimmed().isEmpty()) {
                const int col = model_->columnOfField(QStringLiteral("Batch"));
                if (col >= 0) GrdDetail->setCurrentIndex(model_->index(CdsDetail.recNo() - 1, col));
                break;
            }
        GrdDetail->viewport()->update();
    }
    // Without the add right the loaded bill is read-only, whatever state ShowBillState set.
    if (!AppClient->HasRight(AppClient->UserIdx, kind_.billType, kRightAdd)) {
        CdsMain.setReadOnly(true);
        CdsDetail.setReadOnly(true);
        UpdateControlsEnabled();
    }
    return true;
}

void TGoodsBillForm::ShowBillState() {
    // The state view comes wholly from BillStateFor; this function only applies it to the actions,
    // buttons, labels and data sets.
    BillStateInput in;
    in.headerOpen = CdsMain.active() && !CdsMain.isEmpty();
    in.audited = val(CdsMain, QStringLiteral("AUDIT")).toBool();
    in.voided = val(CdsMain, QStringLiteral("ISCANCLE")).toBool();
    in.hongchong = intOf(CdsMain, QStringLiteral("ishongchong"));
    in.stopped = !kind_.stopField.isEmpty() && val(CdsMain, kind_.stopField).toBool();
    in.idx = FBillIdx;
    // An unsaved copy shows the text it was kept with instead of a stored bill's state.
    if (copyOf_ > 0) in.unsavedCopy = copyStateText_;
    const BillStateView v = BillStateFor(in);
    stbr_main->showMessage(v.text);
    lblState->setText(v.label);
    acts.actSaveData->setEnabled(v.save);
    btnSave->setEnabled(v.save);
    acts.actAuditData->setEnabled(v.audit);
    acts.actUnAuditData->setEnabled(v.reversal);
    acts.actCancleData->setEnabled(v.voidBill);
    acts.actUnCancleData->setEnabled(v.unvoid);
    // A bill that offers deletion deletes a stored bill neither audited nor void, as it voids one.
    acts.ActDelete->setEnabled(v.voidBill);
    actPrint->setEnabled(v.print);
    btnPrint->setEnabled(v.print);
    lblMemo->setVisible(v.memoVisible);
    edtMemo->setVisible(v.memoVisible);
    actStoredBill->setVisible(copyOf_ > 0);
    btnStoredBill->setVisible(copyOf_ > 0);
    // The data sets are made read-only before UpdateControlsEnabled runs, because it reads
    // CdsMain's flag.
    if (CdsMain.active()) CdsMain.setReadOnly(v.readOnly);
    if (CdsDetail.active()) CdsDetail.setReadOnly(v.readOnly);
    ApplyStateExtras(v);
    UpdateControlsEnabled();
    DisableStateActionsWithoutBill();
}

void TGoodsBillForm::UpdateControlsEnabled() {
    const bool writable = CdsMain.active() && !CdsMain.readOnly();
    for (const Binding& b : bindings_) {
        // The memo and the bill number are never enabled or disabled here.
        if (b.control == edtMemo || b.control == edtBillNumber) continue;
        // Read-only edits are skipped, except a picker's name, which takes clicks and so follows
        // whether the header can be written.
        if (auto* e = qobject_cast<QLineEdit*>(b.control); e && e->isReadOnly() && !e->property("belqPick").toBool()) continue;
        b.control->setEnabled(writable);
        // A picker's box, holding its name and its button, is switched with it; controls placed
        // straight on body have no box of their own.
        if (QWidget* box = b.control->parentWidget(); box && box != body) box->setEnabled(writable);
    }
    // Scanning follows the header: a read-only bill takes no scans.
    edtBarcode->setEnabled(writable);
}

void TGoodsBillForm::ApplyStateExtras(const BillStateView&) {}

bool TGoodsBillForm::SearchBill() {
    if (!sharedOpeners().findBill) return false;
    const int idx = sharedOpeners().findBill(kind_.billType);
    // -1 means nothing was chosen.
    if (idx == -1) return false;
    // The bill found takes the place of the one on screen: its typed lines are not dropped unasked.
    if (!CanLeaveBill()) return false;
    FBillIdx = idx;
    return LoadBill(0);
}

void TGoodsBillForm::LoadLookupLists() { LoadDepartmentsAndOperators(cdsDepart, cdsOper); }

bool TGoodsBillForm::CanLeaveBill() {
    // HasPendingLineChanges decides whether to ask at all; ConfirmLeaveBill gives the answer.
    if (HasPendingLineChanges(CdsMain, CdsDetail)) return ConfirmLeaveBill();
    return true;
}

bool TGoodsBillForm::CanPickGoods() {
    // Silent refusals come first: no header, an audited or void bill, or read-only data. Only a
    // missing counterpart or warehouse is explained to the user.
    if (!CdsMain.active() || CdsMain.isEmpty()) return false;
    if (val(CdsMain, QStringLiteral("AUDIT")).toBool() || val(CdsMain, QStringLiteral("ISCANCLE")).toBool()) return false;
    if (CdsMain.readOnly() || CdsDetail.readOnly()) return false;
    if (!kind_.counterpartField.isEmpty() && intOf(CdsMain, kind_.counterpartField) == 0) {
        TAppClient::ShowMsgBox(CounterpartMissingText(), windowTitle(), 1);
        return false;
    }
    if (!kind_.warehouseField.isEmpty() && intOf(CdsMain, kind_.warehouseField) == 0) {
        TAppClient::ShowMsgBox(QStringLiteral("请选择仓库！"), windowTitle(), 1);
        return false;
    }
    return true;
}

// The text CanPickGoods shows when the counterpart is missing.
QString TGoodsBillForm::CounterpartMissingText() const { return QStringLiteral("请选择往来单位！"); }

// ---------------------------------------------------------------- lines

int TGoodsBillForm::LineLimit() const { return GridRecordLimit(GrdDetail); }

bool TGoodsBillForm::LineLimitReached() const {
    // A limit of 0 or less means no limit; a closed or empty line set never reaches one.
    const int limit = LineLimit();
    return limit > 0 && CdsDetail.active() && !CdsDetail.isEmpty() && CdsDetail.recordCount() >= limit;
}

bool TGoodsBillForm::AgioColumnVisible() const {
    // A layout without an AGIO column counts as hidden.
    const auto c = GrdDetail->column(QStringLiteral("AGIO"));
    return c && c->visible;
}

bool TGoodsBillForm::AppendDetailRow() {
    if (!CdsDetail.active() || CdsDetail.readOnly() || val(CdsMain, QStringLiteral("AUDIT")).toBool()) return false;
    // The line left for the new one goes when it has no goods: one blank line at a time.
    RemoveBlankLines();
    CdsDetail.checkBrowseMode();
    // The new line is numbered and posted at once: it takes its place at the end of the lines, and
    // a cell edited on it later writes into a posted row instead of posting (and moving) the row.
    const int n = CdsDetail.recordCount() + 1;
    const bool wasLoading = loading;
    // loading keeps the listener from totalling an empty line. The previous value is restored, so
    // a caller that was already loading stays so.
    loading = true;
    CdsDetail.append();
    put(CdsDetail, QStringLiteral("SNO"), Variant(int32_t(n)));
    put(CdsDetail, QStringLiteral("IDX"), Variant(int32_t(-n)));
    CdsDetail.post();
    loading = wasLoading;
    // The cursor is put on the new line by its number.
    CdsDetail.locate(QStringLiteral("SNO"), Variant(int32_t(n)));
    return true;
}

void TGoodsBillForm::RenumberLines() {
    const bool wasLoading = loading;
    loading = true;
    // Forward: a line only ever moves down to a number its predecessors no longer hold.
    int n = 0;
    // SNOs 1, 3, 4 become 1, 2, 3: the second line is renumbered 2 and the third 3, while the
    // first is left untouched.
    CdsDetail.first();
    while (!CdsDetail.eof()) {
        ++n;
        if (intOf(CdsDetail, QStringLiteral("SNO")) != n) {
            CdsDetail.edit();
            put(CdsDetail, QStringLiteral("SNO"), Variant(int32_t(n)));
            CdsDetail.post();
            // After the post the cursor is put back at position n, in case the new number moved
            // the line within the SNO order.
            CdsDetail.setRecNo(n);
        }
        CdsDetail.next();
    }
    loading = wasLoading;
}

void TGoodsBillForm::RemoveBlankLines(bool keepCurrent) {
    if (!CdsDetail.active() || CdsDetail.readOnly() || CdsDetail.isEmpty()) return;
    // The queued call after a line change is dropped while loading or while a cell is being
    // edited, so a line being typed into is never judged blank.
    if (keepCurrent && (loading || GridEditing())) return;
    CdsDetail.checkBrowseMode();
    // The lines are read where they stand: the cursor, and the grid's current line with it, stays on
    // the line it is on (the one the user just went to). It moves only to delete a blank line, and
    // comes back to that line afterwards.
    const int goods = CdsDetail.fieldIndex(QStringLiteral("GoodID"));
    const int here = CdsDetail.recNo() - 1;
    std::vector<int> blank;  // rows, from the last up
    // Rows are collected from the last up and deleted in that order, so deleting one never shifts
    // a row still to be deleted.
    for (int row = CdsDetail.recordCount() - 1; row >= 0; --row)
        if (IsBlankKey(CdsDetail.valueAt(row, goods)) && !(keepCurrent && row == here)) blank.push_back(row);
    if (blank.empty()) return;
    const bool wasLoading = loading;
    loading = true;
    for (int row : blank) {
        CdsDetail.setRecNo(row + 1);
        CdsDetail.deleteRecord();
    }
    RenumberLines();  // keeps the lines' order
    loading = wasLoading;
    // Back to the line the cursor was on (or, where that line went, the one that took its place).
    const int above = int(std::count_if(blank.begin(), blank.end(), [here](int row) { return row < here; }));
    CdsDetail.setRecNo(std::clamp(here - above, 0, std::max(0, CdsDetail.recordCount() - 1)) + 1);
    // Totals run after loading is restored, because UpdateTotals does nothing while it is set.
    UpdateTotals();
}

void TGoodsBillForm::GridClickedBelowLines(int column) {
    // Never ignores clicks below the lines; WhenEmpty appends only to a bill without lines;
    // BelowLines appends on every such click.
    switch (kind_.clickAppend) {
        case ClickAppend::Never:
            return;
        case ClickAppend::WhenEmpty:
            if (CdsDetail.active() && !CdsDetail.isEmpty()) return;
            break;
        case ClickAppend::BelowLines:
            break;
    }
    if (!AppendDetailRow()) return;
    // The new line is edited from the column clicked (a code typed under 货品编号 is searched as a
    // code), else, right of the columns, from its goods name.
    int col = column >= 0 && column < model_->columnCount() && !GrdDetail->isColumnHidden(column) ? column : -1;
    if (col < 0) {
        const auto name = GrdDetail->column(QStringLiteral("GoodName"));
        if (name && name->visible) col = model_->columnOfField(QStringLiteral("GoodName"));
    }
    if (col >= 0) GrdDetail->setCurrentIndex(model_->index(CdsDetail.recNo() - 1, col));
    GrdDetail->setFocus();
}

bool TGoodsBillForm::Passes(std::initializer_list<BillCheck> checks) {
    // Checks are taken in the order given; only the first failure is shown, and the checks after
    // it are not looked at.
    for (const BillCheck& c : checks)
        if (c.fails) {
            TAppClient::ShowMsgBox(c.text, c.caption, 1);
            return false;
        }
    return true;
}

bool TGoodsBillForm::AnyLineWithoutPrice() {
    for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next())
        if (CdsDetail.fieldByName(QStringLiteral("beunitpricebill")).isNull()) return true;
    return false;
}

bool TGoodsBillForm::CheckLinePrices() {
    if (!AnyLineWithoutPrice()) return true;
    TAppClient::ShowMsgBox(QStringLiteral("单价不可为空！"), msgbox::kPromptCaption, 1);
    return false;
}

void TGoodsBillForm::TakeBillNumber(const QDateTime& day) {
    // A bill with a key, in its header or in FBillIdx, keeps its number; only an unsaved bill
    // takes the number GetBillCodeForSave gives for the day.
    if (intOf(CdsMain, QStringLiteral("IDX")) > 0 || FBillIdx > 0) return;
    CdsMain.edit();
    CdsMain.fieldByName(QStringLiteral("BILLNUMBER")).setValue(Variant(AppClient->GetBillCodeForSave(kind_.billType, AppClient->AccountIdx, day)));
    CdsMain.post();
}

std::optional<double> TGoodsBillForm::RateOfLineUnit() {
    if (!cdsUnits.active()) return std::nullopt;
    const QString unit = text(CdsDetail, QStringLiteral("GoodUnit")).trimmed();
    // The line's unit is looked up in cdsUnits, the units FillUnitPickList read for the goods; a
    // closed list or an unknown unit gives no rate.
    for (cdsUnits.first(); !cdsUnits.eof(); cdsUnits.next())
        if (text(cdsUnits, QStringLiteral("Unit")).trimmed() == unit) return num(cdsUnits, QStringLiteral("UnitRate"));
    return std::nullopt;
}

void TGoodsBillForm::RefreshLinesStock() {
    loading = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{loading};
    RefreshLineStock(CdsDetail, intOf(CdsMain, kind_.warehouseField), QStringLiteral("GoodID"), QStringLiteral("Batch"), QStringLiteral("BatchID"));
}

void TGoodsBillForm::RemoveAllLines() {
    CdsDetail.checkBrowseMode();
    // Keeps deleting the first line until none is left.
    while (!CdsDetail.isEmpty()) {
        CdsDetail.first();
        CdsDetail.deleteRecord();
    }
}

bool TGoodsBillForm::DeleteDetailRow() {
    if (!CdsDetail.active() || CdsDetail.readOnly() || CdsDetail.isEmpty()) return false;
    if (val(CdsMain, QStringLiteral("AUDIT")).toBool()) return false;
    // The delete needs the user's confirmation.
    if (TAppClient::ShowMsgBox(QStringLiteral("确信要删除这条记录吗？"), windowTitle(), 4) != 6) return false;
    CdsDetail.checkBrowseMode();
    CdsDetail.deleteRecord();
    // The delete can leave blank lines and a gap in the numbers. Both are cleaned up, then the
    // totals and the state follow.
    RemoveBlankLines();
    RenumberLines();
    UpdateTotals();
    ShowBillState();
    return true;
}

LineFigures TGoodsBillForm::ReadFigures() {
    LineFigures f;
    // A column the kind lacks reads as 0; the before and after amount columns are the kind's own.
    f.unitrate = num(CdsDetail, QStringLiteral("unitrate"));
    f.numbill = num(CdsDetail, QStringLiteral("numbill"));
    f.beunitpricebill = num(CdsDetail, QStringLiteral("beunitpricebill"));
    f.NUMBER = num(CdsDetail, QStringLiteral("NUMBER"));
    f.UNITPRICE = num(CdsDetail, QStringLiteral("UNITPRICE"));
    f.AGIO = num(CdsDetail, QStringLiteral("AGIO"));
    f.MORELESSNUM = num(CdsDetail, QStringLiteral("MORELESSNUM"));
    f.UNITPRICEBILL = num(CdsDetail, QStringLiteral("UNITPRICEBILL"));
    f.amountBefore = num(CdsDetail, kind_.lineBeforeField);
    f.amountAfter = num(CdsDetail, kind_.lineAfterField);
    f.LEAVENUMbill = num(CdsDetail, QStringLiteral("LEAVENUMbill"));
    return f;
}

void TGoodsBillForm::WriteFigures(const LineFigures& f) {
    put(CdsDetail, QStringLiteral("unitrate"), Variant(f.unitrate));
    put(CdsDetail, QStringLiteral("numbill"), Variant(f.numbill));
    put(CdsDetail, QStringLiteral("beunitpricebill"), Variant(f.beunitpricebill));
    put(CdsDetail, QStringLiteral("NUMBER"), Variant(f.NUMBER));
    put(CdsDetail, QStringLiteral("UNITPRICE"), Variant(f.UNITPRICE));
    put(CdsDetail, QStringLiteral("AGIO"), Variant(f.AGIO));
    // MORELESSNUM is written only where the bill keeps line stock; other kinds keep the value they
    // loaded.
    if (KeepsLineStock()) put(CdsDetail, QStringLiteral("MORELESSNUM"), Variant(f.MORELESSNUM));
    put(CdsDetail, QStringLiteral("UNITPRICEBILL"), Variant(f.UNITPRICEBILL));
    put(CdsDetail, kind_.lineBeforeField, Variant(f.amountBefore));
    put(CdsDetail, kind_.lineAfterField, Variant(f.amountAfter));
    put(CdsDetail, QStringLiteral("LEAVENUMbill"), Variant(f.LEAVENUMbill));
}

void TGoodsBillForm::LineFieldEdited(const QString& field) {
    // Only the quantity, price, discount and unit columns recalculate the line; each maps to the
    // name RecalcDetailLine expects.
    if (same(field, "numbill"))
        RecalcDetailLine(QStringLiteral("Number"));
    else if (same(field, "beunitpricebill"))
        RecalcDetailLine(QStringLiteral("Price"));
    else if (same(field, "AGIO"))
        RecalcDetailLine(QStringLiteral("Agio"));
    else if (same(field, "GoodUnit"))
        RecalcDetailLine(QStringLiteral("Unit"));
}

void TGoodsBillForm::RecalcDetailLine(const QString& field) {
    // Does nothing while loading, and nothing on a line without goods.
    if (loading || !CdsDetail.active() || CdsDetail.isEmpty()) return;
    if (IsBlankId(CdsDetail, QStringLiteral("GoodID"))) return;
    const std::optional<LineField> named = LineFieldNamed(field);
    if (!named) return;
    const LineField which = *named;
    // A unit change recalculates only goods that have several units.
    if (which == LineField::Unit && !val(CdsDetail, QStringLiteral("isMUnit")).toBool()) return;
    loading = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{loading};
    // The new unit's rate is read only for a unit change; any other change keeps the line's
    // current rate.
    const std::optional<double> rate = which == LineField::Unit ? RateOfLineUnit() : std::nullopt;
    LineFigures f = ReadFigures();
    // The stock in base units beside this line, before the change (the purchase family's arithmetic
    // leaves MORELESSNUM alone; a bill that keeps it follows the quantity and unit here).
    const double oldRate = f.unitrate != 0 ? f.unitrate : 1;
    // NUMBER 10, unitrate 2 and MORELESSNUM 5 give (10 / 2 + 5) × 2 = 20 base units.
    const double stockBase = (f.NUMBER / oldRate + f.MORELESSNUM) * oldRate;
    const QString message = RecalcLine(kind_.pricing, which, f, rate);
    // RecalcLine's message is shown, but its figures are still written afterwards.
    if (!message.isEmpty()) TAppClient::ShowMsgBox(message, msgbox::kPromptCaption, 1);
    if (kind_.pricing == LinePricing::AfterDiscount && kind_.keepsLineStock && (which == LineField::Number || (which == LineField::Unit && rate && *rate != 0)))
        f.MORELESSNUM = stockBase / (f.unitrate != 0 ? f.unitrate : 1) - f.numbill;
    CdsDetail.edit();
    WriteFigures(f);
    // UnitNum, which AddPickedGoods uses after merging a scan, writes MORELESSNUM even where the
    // bill does not keep line stock.
    if (KeepsLineStock() || which == LineField::UnitNum) put(CdsDetail, QStringLiteral("MORELESSNUM"), Variant(f.MORELESSNUM));
    CdsDetail.post();
    loading = false;
    // Totals run after loading is cleared, because UpdateTotals does nothing while it is set.
    UpdateTotals();
}

void TGoodsBillForm::LineTotals(double& n, double& before, double& after) {
    // The quantity total sums the kind's own source column; the amounts sum its before and after
    // columns.
    n = LineSum(kind_.totalQtySource);
    before = LineSum(kind_.lineBeforeField);
    after = LineSum(kind_.lineAfterField);
}

double TGoodsBillForm::LineSum(const QString& field) {
    if (!hasField(CdsDetail, field)) return 0.0;
    const double sum = CdsDetail.sum(field);
    // Money goes through billMoney; any other figure is rounded to four decimals.
    return figureKindOfField(field) == FigureKind::Money ? billMoney(sum, 0.0) : roundTo(sum, 4);
}

bool TGoodsBillForm::AnyLineHasGoods() const {
    const int goods = CdsDetail.fieldIndex(QStringLiteral("GoodID"));
    if (!CdsDetail.active() || goods < 0) return false;
    // Rows are read by index, so the cursor does not move.
    for (int row = 0; row < CdsDetail.recordCount(); ++row)
        if (!IsBlankKey(CdsDetail.valueAt(row, goods))) return true;
    return false;
}

void TGoodsBillForm::UpdateTotals() {
    // Does nothing while loading, on a closed, empty or read-only header, or without an open line
    // set.
    if (loading || !CdsMain.active() || CdsMain.isEmpty() || CdsMain.readOnly() || !CdsDetail.active()) return;
    double n = 0, before = 0, after = 0;
    LineTotals(n, before, after);
    // The header is written only when a total differs, so unchanged totals add nothing to the
    // change log that ConfirmNewBill and PrintAction read.
    if (num(CdsMain, QStringLiteral("NUM")) != n || num(CdsMain, kind_.totalBeforeField) != before || num(CdsMain, kind_.totalAfterField) != after) {
        CdsMain.edit();
        put(CdsMain, QStringLiteral("NUM"), Variant(n));
        put(CdsMain, kind_.totalBeforeField, Variant(before));
        put(CdsMain, kind_.totalAfterField, Variant(after));
        CdsMain.post();
    }
    // During RefreshHeaderControls the footer is left to that function.
    if (!refreshing_) {
        edtTotalNum->setText(FloatToText(n));
        edtTotalBefore->setText(NumberText(before, 2));
        edtTotalAfter->setText(NumberText(after, 2));
    }
}

void TGoodsBillForm::RefreshUnitPickList() {
    if (loading || !GrdDetail) return;
    // The list is cleared first, so a line that does not qualify shows no units at all.
    GrdDetail->setColumnPickList(QStringLiteral("GoodUnit"), {});
    if (!CdsDetail.active() || CdsDetail.isEmpty()) return;
    const int goods = intOf(CdsDetail, QStringLiteral("GoodID"));
    // Only goods with several units get a list, and only on lines without a quote link of 1 or
    // more.
    if (goods < 1 || !val(CdsDetail, QStringLiteral("isMUnit")).toBool() || intOf(CdsDetail, kind_.quoteLinkField) >= 1) return;
    // The list is read once per goods, so moving between lines of the same goods reuses it.
    if (goods != unitListGoods) {
        unitPickList_.clear();
        FillUnitPickList(goods, unitPickList_, cdsUnits);
        unitListGoods = goods;
    }
    GrdDetail->setColumnPickList(QStringLiteral("GoodUnit"), unitPickList_);
}

// The price the picker gave; PickedLine turns it into the line's figures.
double TGoodsBillForm::PickedPrice(ClientDataSet& picked) { return num(picked, QStringLiteral("UNITPRICE")); }

void TGoodsBillForm::AddPickedGoods() {
    if (LineLimitReached()) return;
    // The picker is told the counterpart, the warehouse and the kind's price kind before it runs.
    FindGoodsParams.FindGoodsTradeUnitIdx = intOf(CdsMain, kind_.counterpartField);
    FindGoodsParams.FindGoodsStmIdx = intOf(CdsMain, kind_.warehouseField);
    FindGoodsParams.FindGoodsPriceKind = kind_.pickPriceKind;
    ClientDataSet picked;
    picked.setData(RunFindGoods());
    if (!picked.active() || picked.isEmpty()) return;

    RemoveBlankLines();
    const int before = CdsDetail.recordCount();
    // lineCounter numbers the new lines on from the lines left after blank removal: three lines
    // give the picked ones SNO 4, 5 and so on.
    lineCounter = before;
    const BulkLines bulk(this, picked.recordCount());
    bool merged = false;
    for (picked.first(); !picked.eof(); picked.next()) {
        const int goods = intOf(picked, QStringLiteral("GOODSIDX"));
        const int cost = intOf(picked, QStringLiteral("COSTCHCKIDX"));
        if (kind_.pricing == LinePricing::BeforeDiscount) {
            // A merge happens only while mergeFlag is set, which BarcodeEntered does, and only for
            // goods not costed by batch that are already on the bill. Its NUMBER rises by 1, the
            // line is recalculated and the loop ends, so one scan adds one unit.
            if (mergeFlag && cost != kCostByBatch && CdsDetail.locate(QStringLiteral("GoodID"), Variant(int32_t(goods)))) {
                CdsDetail.edit();
                put(CdsDetail, QStringLiteral("NUMBER"), Variant(num(CdsDetail, QStringLiteral("NUMBER")) + 1));
                CdsDetail.post();
                loading = false;
                RecalcDetailLine(QStringLiteral("UnitNum"));
                merged = true;
                break;
            }
        } else if (cost != kCostMovingAverage && CdsDetail.locate(QStringLiteral("GoodID"), Variant(int32_t(goods)))) {
            continue;  // a batch goods is on the bill once; its batches are given in the batch editor
        }
        AppendPickedLine(picked, goods, cost);
        put(CdsDetail, kind_.quoteLinkField, Variant(int32_t(0)));
        // With the discount column hidden the line gets 1.0, no discount, whatever the picker
        // gave; a rate of 0 counts as 1.
        const double a = AgioColumnVisible() ? num(picked, QStringLiteral("AGIO")) : 1.0;
        double rate = num(picked, QStringLiteral("UnitRate"));
        if (rate == 0) rate = 1;
        WriteFigures(PickedLine(kind_.pricing, PickedPrice(picked), a, rate, num(picked, QStringLiteral("NUMBER"))));
        CdsDetail.post();
        StepProgress();
        // The loop stops once the line limit is reached, and the rest of the picked rows are
        // dropped.
        if (LineLimitReached()) break;
    }
    loading = false;
    if (!merged) {
        // The cursor goes to the first new line's quantity, unless a scan merged into an existing
        // line.
        CdsDetail.locate(QStringLiteral("SNO"), Variant(int32_t(before + 1)));
        const int col = model_->columnOfField(QStringLiteral("numbill"));
        if (col >= 0) GrdDetail->setCurrentIndex(model_->index(CdsDetail.recNo() - 1, col));
    }
    RefreshUnitPickList();
    UpdateTotals();
}

// Turns loading on and the grid's painting off for a bulk insertion, with progress over count
// rows; the destructor undoes all three however the caller leaves.
TGoodsBillForm::BulkLines::BulkLines(TGoodsBillForm* w, int count) : w_(w) {
    w_->loading = true;
    w_->GrdDetail->setUpdatesEnabled(false);
    BeginProgress(count, QStringLiteral("正在加载选择的货品..."));
}

TGoodsBillForm::BulkLines::~BulkLines() {
    EndProgress();
    w_->GrdDetail->setUpdatesEnabled(true);
    w_->loading = false;
}

void TGoodsBillForm::AppendPickedLine(ClientDataSet& picked, int goods, int cost) {
    // Each picked line takes the next lineCounter as its number.
    ++lineCounter;
    AppendGoodsLine(picked, lineCounter, goods, cost, val(picked, QStringLiteral("isMUnit")).toBool());
}

void TGoodsBillForm::AppendGoodsLine(ClientDataSet& source, int sno, int goods, int cost, bool multiUnit) {
    // The new row is left in insert state; the caller writes its figures and posts it. The
    // source's upper-case names fill the line's columns, and a name the source lacks writes null.
    CdsDetail.append();
    put(CdsDetail, QStringLiteral("SNO"), Variant(int32_t(sno)));
    put(CdsDetail, QStringLiteral("IDX"), Variant(int32_t(-sno)));
    put(CdsDetail, QStringLiteral("GoodID"), Variant(int32_t(goods)));
    put(CdsDetail, QStringLiteral("GoodCode"), val(source, QStringLiteral("GOODCODE")));
    put(CdsDetail, QStringLiteral("GoodName"), val(source, QStringLiteral("GOODNAME")));
    put(CdsDetail, QStringLiteral("GoodUnit"), val(source, QStringLiteral("GOODUNIT")));
    put(CdsDetail, QStringLiteral("GoodSpec"), val(source, QStringLiteral("GOODSPEC")));
    put(CdsDetail, QStringLiteral("TiaoMa"), val(source, QStringLiteral("TIAOMA")));
    put(CdsDetail, QStringLiteral("CostID"), Variant(int32_t(cost)));
    put(CdsDetail, QStringLiteral("isMUnit"), Variant(multiUnit));
    // The batch starts empty; a batch goods gets its batches later, through the batch picker or
    // editor.
    put(CdsDetail, QStringLiteral("BatchID"), Variant(int32_t(0)));
    put(CdsDetail, QStringLiteral("Batch"), Variant(QString()));
    for (const char* z : {"ZiDingYi1", "ZiDingYi2", "ZiDingYi3"}) put(CdsDetail, QString::fromLatin1(z), val(source, QString::fromLatin1(z)));
}

void TGoodsBillForm::SearchGoodsFromCell(const QString& field, const QString& cellText) {
    if (!CanPickGoods()) return;
    // The cell's trimmed text becomes the search text and its column the search field.
    FindGoodsParams.FindGoodsText = cellText.trimmed();
    SetGoodsSearchField(QLatin1Char(',') + field.toUpper() + QLatin1Char(','));
    AddPickedGoods();
}

void TGoodsBillForm::BarcodeEntered() {
    const QString code = edtBarcode->text().trimmed();
    // An empty scan, or a window that refuses scanning, does nothing.
    if (!CanScanBarcode() || code.isEmpty()) return;
    FindGoodsParams.FindGoodsText = code;
    FindGoodsParams.FindGoodsByBarcode = true;
    FindGoodsParams.FindGoodsShowWindow = false;
    // Merging applies only to before-discount pricing, and only while chkNoMerge is unchecked.
    mergeFlag = kind_.pricing == LinePricing::BeforeDiscount && !chkNoMerge->isChecked();
    // TableFlag is -1 during the scan. The guard gives back this bill's key and clears mergeFlag
    // however AddPickedGoods ends.
    AppClient->TableFlag = -1;
    struct Restore {
        TGoodsBillForm* w;
        ~Restore() {
            AppClient->TableFlag = PickerSettingsKey(w->kind_.billType);
            w->mergeFlag = false;
        }
    } restore{this};
    AddPickedGoods();
    // The box is emptied and keeps the focus, ready for the next scan.
    edtBarcode->clear();
    edtBarcode->setFocus();
}

void TGoodsBillForm::PickLineBatches() {
    if (!CdsDetail.active() || CdsDetail.readOnly() || CdsDetail.isEmpty()) return;
    // Only a line costed by batch opens the batch picker.
    if (intOf(CdsDetail, QStringLiteral("CostID")) != kCostByBatch) return;
    SplitOverBatches();
}

void TGoodsBillForm::SplitOverBatches(const std::function<void(ClientDataSet& chosen, double rate)>& fillLine) {
    const int goods = intOf(CdsDetail, QStringLiteral("GoodID"));
    Variant batches = CdsDetail.data();
    // The picker gets the warehouse, the goods and the whole line set; a cancelled or empty choice
    // changes nothing.
    if (!PickBatches(intOf(CdsMain, kind_.warehouseField), goods, batches)) return;
    ClientDataSet chosen;
    chosen.setData(batches);
    if (!chosen.active() || chosen.isEmpty()) return;

    // The clicked line's values, then every line of the goods out, the rest opened up at its place.
    CdsDetail.checkBrowseMode();
    const int clickedSno = intOf(CdsDetail, QStringLiteral("SNO"));
    const QVector<FieldDef> fields = CdsDetail.fields();
    VariantList clicked;
    // The clicked line's values are saved by field index before its goods' lines are deleted, to
    // be copied into every new line.
    for (int i = 0; i < fields.size(); ++i) clicked.push_back(CdsDetail.value(i));
    loading = true;
    CdsDetail.first();
    while (!CdsDetail.eof()) {
        // Every line of the goods is deleted, not only the clicked one; the cursor steps on only
        // past lines it keeps.
        if (intOf(CdsDetail, QStringLiteral("GoodID")) == goods)
            CdsDetail.deleteRecord();
        else
            CdsDetail.next();
    }
    int k = 0;
    for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next())
        if (intOf(CdsDetail, QStringLiteral("SNO")) < clickedSno) ++k;
    RenumberLines();
    const int remaining = CdsDetail.recordCount();
    const int added = chosen.recordCount();
    // From the last line upwards, so that every moved line stays behind the ones not moved yet.
    for (int pos = remaining; pos > k; --pos) {
        CdsDetail.setRecNo(pos);
        CdsDetail.edit();
        put(CdsDetail, QStringLiteral("SNO"), Variant(int32_t(pos + added)));
        CdsDetail.post();
    }
    int n = 0;
    const double rate = [&] {
        const int i = CdsDetail.fieldIndex(QStringLiteral("unitrate"));
        const double r = i >= 0 ? clicked[size_t(i)].toDouble() : 1.0;
        // A rate of 0, or no rate column at all, counts as 1.
        return r == 0 ? 1.0 : r;
    }();
    for (chosen.first(); !chosen.eof(); chosen.next()) {
        ++n;
        CdsDetail.append();
        for (int i = 0; i < fields.size(); ++i) {
            const QString& name = fields[i].name;
            // The clicked line's key, number and batch are not copied; each new line gets its own
            // below.
            if (same(name, "IDX") || same(name, "SNO") || same(name, "Batch")) continue;
            CdsDetail.field(i).setValue(clicked[size_t(i)]);
        }
        put(CdsDetail, QStringLiteral("SNO"), Variant(int32_t(k + n)));
        put(CdsDetail, QStringLiteral("IDX"), Variant(int32_t(-(remaining + n))));
        put(CdsDetail, QStringLiteral("Batch"), val(chosen, QStringLiteral("BatchCode")));
        put(CdsDetail, QStringLiteral("BatchID"), Variant(int32_t(intOf(chosen, QStringLiteral("IDX")))));
        // The stock beside the line is the batch's usable number in line units less 1: 24 usable
        // at rate 12 gives 1.
        put(CdsDetail, QStringLiteral("MORELESSNUM"), Variant(num(chosen, QStringLiteral("USABLENUMBER")) / rate - 1));
        // fillLine lets a caller write figures of its own for each chosen batch, using the rate
        // above.
        if (fillLine) fillLine(chosen, rate);
        CdsDetail.post();
    }
    loading = false;
    CdsDetail.locate(QStringLiteral("SNO"), Variant(int32_t(k + 1)));
    UpdateTotals();
}

void TGoodsBillForm::EditIncomingBatches() {
    // A line without goods opens no editor.
    if (intOf(CdsDetail, QStringLiteral("GoodID")) < 1) return;
    CdsDetail.checkBrowseMode();
    TGoodInfo info;
    info.goodsIdx = intOf(CdsDetail, QStringLiteral("GoodID"));
    info.goodsCode = text(CdsDetail, QStringLiteral("GoodCode"));
    info.goodsName = text(CdsDetail, QStringLiteral("GoodName"));
    info.goodsSpec = text(CdsDetail, QStringLiteral("GoodSpec"));
    info.goodsUnit = text(CdsDetail, QStringLiteral("GoodUnit"));
    const QVector<FieldDef> fields = CdsDetail.fields();
    VariantList clicked;
    for (int i = 0; i < fields.size(); ++i) clicked.push_back(CdsDetail.value(i));
    int onBill = 0, lastSno = 0;
    for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next())
        if (intOf(CdsDetail, QStringLiteral("GoodID")) == info.goodsIdx) {
            ++onBill;
            lastSno = intOf(CdsDetail, QStringLiteral("SNO"));
        }
    // Room for batch lines is the limit less the lines of other goods: limit 30, 25 lines of which
    // 3 are this goods gives 8. Without a limit it is 1000.
    const int limit = LineLimit() > 0 ? LineLimit() - CdsDetail.recordCount() + onBill : 1000;
    Variant packet = CdsDetail.data();
    // A cancelled editor changes nothing.
    if (!EditBatches(info, limit, packet)) return;
    ClientDataSet rows;
    rows.setData(packet);
    if (!rows.active() || rows.isEmpty()) return;
    rows.setIndexFieldNames(QStringLiteral("SNO"));
    int added = 0;
    for (rows.first(); !rows.eof(); rows.next())
        if (rows.fieldByName(QStringLiteral("isNew")).asBoolean()) ++added;
    loading = true;
    // New batch lines follow the goods' last line: the lines behind it move down, the last one first.
    for (int pos = CdsDetail.recordCount(); added > 0 && pos >= 1; --pos) {
        CdsDetail.setRecNo(pos);
        const int sno = intOf(CdsDetail, QStringLiteral("SNO"));
        if (sno <= lastSno) break;
        CdsDetail.edit();
        put(CdsDetail, QStringLiteral("SNO"), Variant(int32_t(sno + added)));
        CdsDetail.post();
    }
    int count = CdsDetail.recordCount();
    int newSno = lastSno;
    for (rows.first(); !rows.eof(); rows.next()) {
        const int sno = rows.fieldByName(QStringLiteral("SNO")).asInteger();
        if (rows.fieldByName(QStringLiteral("isNew")).asBoolean()) {
            // A copy of the clicked line with its own batch and quantity, in the place opened for it
            // (whatever number the editor proposed for the new row).
            CdsDetail.append();
            ++count;
            for (int i = 0; i < fields.size(); ++i) {
                const QString& name = fields[i].name;
                if (same(name, "IDX") || same(name, "SNO") || same(name, "Batch")) continue;
                CdsDetail.field(i).setValue(clicked[size_t(i)]);
            }
            // New lines take the numbers right after the goods' last line, in the editor's order,
            // and keys of -count past the line count.
            put(CdsDetail, QStringLiteral("SNO"), Variant(int32_t(++newSno)));
            put(CdsDetail, QStringLiteral("IDX"), Variant(int32_t(-count)));
            CdsDetail.post();
        } else if (!CdsDetail.locate(QStringLiteral("SNO"), Variant(int32_t(sno)))) {
            continue;
        }
        CdsDetail.edit();
        put(CdsDetail, QStringLiteral("Batch"), Variant(rows.fieldByName(QStringLiteral("Batch")).asString()));
        put(CdsDetail, QStringLiteral("numbill"), Variant(rows.fieldByName(QStringLiteral("Number")).asFloat()));
        CdsDetail.post();
        // loading is lifted for each recalculation, since RecalcDetailLine does nothing while it
        // is set, then raised again, since RecalcDetailLine clears it when done.
        loading = false;
        RecalcDetailLine(QStringLiteral("Number"));
        loading = true;
    }
    loading = false;
    RenumberLines();
    UpdateTotals();
}

// Does nothing here; AddQuotedLines takes the rows a quote produced.
void TGoodsBillForm::QuoteBills() {}

void TGoodsBillForm::AddQuotedLines(const Variant& quoted, bool stopAtLimit, bool skipRepeatedBatchGoods) {
    ClientDataSet rows;
    rows.setData(quoted);
    // A closed or empty quote adds nothing.
    if (!rows.active() || rows.isEmpty()) return;
    RemoveBlankLines();
    int n = CdsDetail.recordCount();
    const int first = n + 1;
    const BulkLines bulk(this, rows.recordCount());
    const bool agio = AgioColumnVisible();
    for (rows.first(); !rows.eof(); rows.next()) {
        const int goods = intOf(rows, QStringLiteral("GOODSIDX"));
        const int cost = intOf(rows, QStringLiteral("CostCheckIDX"));
        // With skipRepeatedBatchGoods, a goods already on the bill is skipped unless it is costed
        // by moving average, as in AddPickedGoods.
        if (skipRepeatedBatchGoods && cost != kCostMovingAverage && CdsDetail.locate(QStringLiteral("GoodID"), Variant(int32_t(goods)))) continue;
        AppendGoodsLine(rows, ++n, goods, cost, false);
        double rate = num(rows, QStringLiteral("UnitRate"));
        if (rate == 0) rate = 1;
        const double a = agio ? num(rows, QStringLiteral("AGIO")) : 1.0;
        // The quoted price is converted with the discount and rate, then QuotedLine builds the
        // figures from the quote's remaining and stock numbers.
        const LineFigures f = QuotedLine(kind_.pricing, QuotedPrice(num(rows, QStringLiteral("UNITPRICE")), a, rate), a, rate,
                                         num(rows, QStringLiteral("LEAVENUM")), num(rows, QStringLiteral("StorageNum")));
        WriteFigures(f);
        // Kinds that do not keep line stock get a null MORELESSNUM. A kept batch gets the batch's
        // number in line units less the quantity: 30 at rate 10 with numbill 2 gives 1.
        if (!KeepsLineStock())
            put(CdsDetail, QStringLiteral("MORELESSNUM"), Variant());
        else if (kind_.quoteKeepsBatch && cost == kCostByBatch)
            put(CdsDetail, QStringLiteral("MORELESSNUM"), Variant(num(rows, QStringLiteral("BatchNum")) / rate - f.numbill));
        // The line keeps the quoted row's IDX, which also stops RefreshUnitPickList from offering
        // other units for it.
        put(CdsDetail, kind_.quoteLinkField, Variant(int32_t(intOf(rows, QStringLiteral("IDX")))));
        if (kind_.quoteKeepsBatch) {
            put(CdsDetail, QStringLiteral("BatchID"), Variant(int32_t(intOf(rows, QStringLiteral("InPriceIDX")))));
            put(CdsDetail, QStringLiteral("Batch"), val(rows, QStringLiteral("BatchCode")));
        }
        put(CdsDetail, kind_.quoteNumberField, val(rows, QStringLiteral("BillNumber")));
        put(CdsDetail, QStringLiteral("REMARK"), val(rows, QStringLiteral("REMARK")));
        CdsDetail.post();
        StepProgress();
        if (stopAtLimit && LineLimitReached()) break;
    }
    loading = false;
    // The cursor goes to the first quoted line's quantity.
    CdsDetail.locate(QStringLiteral("SNO"), Variant(int32_t(first)));
    const int col = model_->columnOfField(QStringLiteral("numbill"));
    if (col >= 0) {
        GrdDetail->setCurrentIndex(model_->index(CdsDetail.recNo() - 1, col));
        // The quantity typed next goes into the first quoted line, not to the quote button.
        GrdDetail->setFocus();
    }
    RefreshUnitPickList();
    UpdateTotals();
}

// ---------------------------------------------------------------- style and grid

void TGoodsBillForm::SetBillStyle(int style) {
    // The discount style can always be chosen. The receipt style can be chosen only while no line
    // has a discount; otherwise the style stays and ApplyBillStyle sets the buttons back.
    if (style == 1) {
        AppClient->BillStyle = 1;
    } else if (!HasDiscountLines(CdsDetail.data())) {
        AppClient->BillStyle = 0;
    }
    ApplyBillStyle();
}

void TGoodsBillForm::ApplyBillStyle() {
    // The style is kept in AppClient, so every bill window that reads it shares it.
    const bool discount = AppClient->BillStyle == 1;
    btnDiscountStyle->setChecked(discount);
    btnReceiptStyle->setChecked(!discount);
    actDiscountStyle->setCheckable(true);
    actReceiptStyle->setCheckable(true);
    actDiscountStyle->setChecked(discount);
    actReceiptStyle->setChecked(!discount);
    // Without the price right every price and amount column and every total is hidden. The receipt
    // style also hides the discount, the after-discount price and its total.
    GrdDetail->setColumnVisible(QStringLiteral("AGIO"), priceFlag && discount);
    GrdDetail->setColumnVisible(QStringLiteral("UNITPRICEBILL"), priceFlag && discount);
    GrdDetail->setColumnVisible(kind_.lineAfterField, priceFlag);
    GrdDetail->setColumnVisible(QStringLiteral("beunitpricebill"), priceFlag);
    lblTotalAfter->setVisible(priceFlag && discount);
    edtTotalAfter->setVisible(priceFlag && discount);
    lblTotalBefore->setVisible(priceFlag);
    edtTotalBefore->setVisible(priceFlag);
    // In receipt style the before-discount total is the only total, and its label says so.
    lblTotalBefore->setText(discount ? QStringLiteral("折前金额") : QStringLiteral("总 金 额"));
}

void TGoodsBillForm::SetupDetailGrid() {
    // The stored layout comes first, then the style's visibility and the fixed read-only columns,
    // which a layout therefore cannot undo.
    LoadGridLayout(kind_.billType, GrdDetail);
    ApplyBillStyle();
    GrdDetail->setColumnReadOnly(kind_.lineAfterField, true);
    GrdDetail->setColumnReadOnly(QStringLiteral("MORELESSNUM"), true);
    GrdDetail->setColumnReadOnly(QStringLiteral("UNITPRICEBILL"), true);
    GrdDetail->setColumnEllipsis(QStringLiteral("GoodName"), true);
    // Batch cells offer a picker only where the batch is not typed.
    GrdDetail->setColumnEllipsis(QStringLiteral("Batch"), !kind_.batchTyped);
    gridSetUp_ = true;
}

// ---------------------------------------------------------------- validation, save and posting

QString TGoodsBillForm::PostingParameter() { return QString::number(AppClient->UserIdx) + QLatin1Char('|') + QString::number(AppClient->AccountIdx); }

bool TGoodsBillForm::SaveBill() {
    // A header edit still open is posted first, so the change count and the delta include it.
    if (CdsMain.active()) CdsMain.checkBrowseMode();
    RemoveBlankLines();
    const QDateTime billDate = val(CdsMain, QStringLiteral("BILLDATE")).toDateTime().toQDateTime();
    if (!ValidateBill()) return false;
    // With nothing changed, nothing is sent and the save counts as done.
    const bool headerChanged = CdsMain.changeCount() > 0;
    const bool linesChanged = CdsDetail.changeCount() > 0;
    if (!headerChanged && !linesChanged) return true;
    Variant header = headerChanged ? CdsMain.delta() : Variant();
    Variant lines = linesChanged ? CdsDetail.delta() : Variant();
    // idx is -1 when the header changed and the bill's own key when only the lines did; the server
    // hands the bill's key back in it.
    int idx = headerChanged ? -1 : FBillIdx;
    bool ok = false;
    Variant param(int32_t(kind_.billType));
    // An invalid header date is replaced by the date control's day.
    const QDateTime day = billDate.isValid() ? billDate : QDateTime(dtpBillDate->date(), QTime(0, 0));
    OleCheck(AppClientIntf->UTwoDeltaDataAndOutInt(AppClient->AccountIdx, kind_.saveIntArg, day, AppClient->UserName, header, lines, idx, ok, param,
                                                   QStringLiteral("USTOGUpdateProductInSto")));
    if (!ok) {
        // A colleague changed the stored bill since it was loaded: the refused values stay on screen
        // unless the user takes the stored bill instead.
        if (FBillIdx > 0 && IsStaleCopyRefusal(param.toString())) OfferStoredBill(param.toString());
        return false;
    }
    FBillIdx = idx;
    // The server took the new day's number inside the save of a moved bill; nothing more to count.
    dateMoved = false;
    // Read the stored bill back, so that the window holds the keys the server gave the header and
    // the lines: a later save of this screen then changes those rows instead of sending placeholders.
    if (!LoadBill(0)) {
        // When the reload fails, the change logs are merged so the saved changes are not sent
        // again.
        CdsMain.mergeChangeLog();
        CdsDetail.mergeChangeLog();
    }
    return true;
}

void TGoodsBillForm::SaveChoice() {
    // Choice 1 saves, choice 2 saves and audits, and any other choice does nothing.
    switch (ShowSetDialog()) {
        case 1:
            if (SaveBill()) {
                TAppClient::ShowMsgBox(QStringLiteral("保存成功！"), msgbox::kPromptCaption, 0);
                // SaveBill has already reloaded; the bill is loaded once more after the message.
                LoadBill(0);
            }
            break;
        case 2:
            if (AppClient->HasRight(AppClient->UserIdx, kind_.billType, kRightAdd)) {
                if (!SaveBill()) return;
            }
            // Without the add right nothing was saved: a bill never saved has nothing to audit.
            if (!StoredBillShown()) return;
            AuditAction();
            break;
        default:
            break;
    }
}

bool TGoodsBillForm::Post(const QString& command, bool takesStock) {
    // Only a stored bill on screen is posted. takesStock selects the audit call, which also
    // returns a message.
    if (!StoredBillShown()) return false;
    bool ok = false;
    Variant param(PostingParameter());
    Variant result;
    if (takesStock) {
        QString message;
        OleCheck(AppClientIntf->UDeltaDataAudit(FBillIdx, AppClient->UserName, param, ok, result, message, command));
    } else {
        OleCheck(AppClientIntf->UDeltaData(FBillIdx, AppClient->UserName, param, ok, result, command));
    }
    return ok;
}

bool TGoodsBillForm::AskShortage() {
    // Asks only when negative stock is allowed and the audit takes stock; otherwise the audit goes
    // on.
    if (!AppClient->AllowNegativeStock || !kind_.auditTakesStock) return true;
    // Sums the bill's line quantities per goods for one cost id and lists each goods whose sum
    // exceeds the warehouse's stock, with a tiny tolerance.
    const QString sql = QStringLiteral(
                            "SELECT B.IDX,B.GoodCode,B.GoodName,B.GoodSpec,a.LLNumber,c.STORAGENUMBER FROM (SELECT GoodID,"
                            "Sum(Number) LLNumber FROM %1 WHERE MAINTABLEIDX = %2 AND CostID = 10002 GROUP BY GoodID) A "
                            "INNER JOIN BEIM_GOODS B ON A.GoodID = B.IDX "
                            "INNER JOIN BEIM_STOINFOR C ON ((C.GOODSIDX = A.GoodID) AND (C.StmIDX=%3)) "
                            "WHERE (a.LLNumber-c.STORAGENUMBER)>0.000000001")
                            .arg(kind_.lineTable)
                            .arg(FBillIdx)
                            .arg(intOf(CdsMain, kind_.warehouseField));
    Variant data;
    // A failed query, or no shortage, lets the audit go on without asking.
    if (!QueryAccountSQL(sql, data) || !data.packet() || data.packet()->rows.empty()) return true;
    return TAppClient::ShowMsgBox(QStringLiteral("当前为允许负库存！有货品库存不足！是否继续审核!"), msgbox::kPromptCaption, 4) == 6;
}

bool TGoodsBillForm::CheckMissingBatches() {
    // Reset on each check, so the red marks last only while a batch is still missing.
    missingBatch = false;
    if (!CdsDetail.active()) return true;
    for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next()) {
        // Where batches are kept by id, BatchID 0 counts as missing; where they are typed, a blank
        // text does.
        const bool missing = kind_.batchById ? intOf(CdsDetail, QStringLiteral("BatchID")) == 0 : text(CdsDetail, QStringLiteral("Batch")).trimmed().isEmpty();
        if (intOf(CdsDetail, QStringLiteral("CostID")) == kCostByBatch && missing) {
            TAppClient::ShowMsgBox(kind_.batchById ? QStringLiteral("请选择批号！") : QStringLiteral("请输入批号！"), msgbox::kPromptCaption, 1);
            // missingBatch also stops AuditAction from adding its own failure message.
            missingBatch = true;
            const int col = model_->columnOfField(QStringLiteral("Batch"));
            if (col >= 0) GrdDetail->setCurrentIndex(model_->index(CdsDetail.recNo() - 1, col));
            GrdDetail->viewport()->update();
            return false;
        }
    }
    return true;
}

bool TGoodsBillForm::AuditBill() {
    // The order is right, date, the kind's own checks, the shortage question, batches, then the
    // server; the first refusal stops the audit.
    if (!CheckRight(rightsMask, kRightAudit)) return false;
    if (!ValidateBillDate(val(CdsMain, QStringLiteral("BILLDATE")).toDateTime().toQDateTime())) return false;
    if (!AuditOwnChecks()) return false;
    if (!AskShortage()) return false;
    if (!CheckMissingBatches()) return false;
    return Post(kind_.auditCommand, kind_.auditTakesStock);
}

// No checks of its own here.
bool TGoodsBillForm::AuditOwnChecks() { return true; }

void TGoodsBillForm::AuditAction() {
    if (AuditBill()) {
        LoadBill(0);
        TAppClient::ShowMsgBox(QStringLiteral("审核成功！"), msgbox::kPromptCaption, 0);
        return;
    }
    if (!missingBatch) TAppClient::ShowMsgBox(QStringLiteral("审核失败！"), msgbox::kPromptCaption, 0);
    // After a refusal the stored bill is read again unless ReloadAfterRefusedAudit says no.
    // LoadBill(0) keeps missingBatch, so the marks stay.
    if (FBillIdx > 0 && ReloadAfterRefusedAudit()) LoadBill(0);
}

// Reloads after every refused audit here.
bool TGoodsBillForm::ReloadAfterRefusedAudit() { return true; }

bool TGoodsBillForm::UnauditBill() {
    if (!CheckRight(rightsMask, kRightUnAudit)) return false;
    // Only an audited bill that is neither reversed nor itself a reversing bill is reversed.
    if (!val(CdsMain, QStringLiteral("AUDIT")).toBool() || intOf(CdsMain, QStringLiteral("ishongchong")) != 0) return false;
    return Post(kind_.reversalCommand, kind_.reversalTakesStock);
}

void TGoodsBillForm::ReversalAction() {
    if (UnauditBill()) {
        // The data sets are made writable before the reload, and ShowBillState then sets them by
        // the new state.
        CdsMain.setReadOnly(false);
        CdsDetail.setReadOnly(false);
        LoadBill(0);
        TAppClient::ShowMsgBox(QStringLiteral("红冲成功！"), msgbox::kPromptCaption, 0);
    } else {
        TAppClient::ShowMsgBox(QStringLiteral("红冲失败！"), msgbox::kPromptCaption, 0);
    }
}

bool TGoodsBillForm::VoidBill() {
    if (!StoredBillShown()) return false;
    if (!CheckRight(rightsMask, kRightCancle)) return false;
    bool ok = false;
    // The bill is named by the header's IDX, not by FBillIdx.
    AppClient->VoidBill(kind_.billType, intOf(CdsMain, QStringLiteral("IDX")), AppClient->UserName, Variant(int32_t(1)), ok);
    return ok;
}

bool TGoodsBillForm::UnvoidBill() {
    if (!StoredBillShown()) return false;
    if (!CheckRight(rightsMask, kRightUnCancle)) return false;
    bool ok = false;
    AppClient->VoidBill(kind_.billType, intOf(CdsMain, QStringLiteral("IDX")), AppClient->UserName, Variant(int32_t(2)), ok);
    return ok;
}

void TGoodsBillForm::VoidAction() {
    if (!StoredBillShown()) return;
    // These are the same checks VoidBill makes, so a refusal here shows no failure message.
    if (!CheckRight(rightsMask, kRightCancle)) return;
    ReloadAndSay(VoidBill(), QStringLiteral("作废成功！"), QStringLiteral("作废失败！"));
}

void TGoodsBillForm::UnvoidAction() {
    if (!StoredBillShown()) return;
    if (!CheckRight(rightsMask, kRightUnCancle)) return;
    const bool ok = UnvoidBill();
    // On success the window takes the header's key.
    if (ok) FBillIdx = intOf(CdsMain, QStringLiteral("IDX"));
    ReloadAndSay(ok, QStringLiteral("反作废成功！"), QStringLiteral("反作废失败！"));
}

void TGoodsBillForm::ReloadAndSay(bool ok, const QString& doneText, const QString& failedText) {
    if (ok) LoadBill(0);
    // The notice is shown whether or not the reload succeeded.
    msgbox::ShowNotice(ok ? doneText : failedText);
}

void TGoodsBillForm::PrintAction() {
    if (!CheckRight(rightsMask, kRightPrint)) return;
    // The design right is passed on to printing.
    const bool design = CheckRight(rightsMask, kRightDesign);
    // Only a stored bill prints, and only with nothing pending in an open edit, the change log or
    // the lines.
    if (FBillIdx <= 0) return;
    if ((CdsMain.state() != DataSetState::Browse && CdsMain.modified()) || CdsMain.changeCount() > 0 || HasPendingLineChanges(CdsMain, CdsDetail)) {
        msgbox::ShowMessage(QStringLiteral("单据未保存，先保存单据!"));
        return;
    }
    printing::PrintBill(kind_.billType, FBillIdx, design);
}

void TGoodsBillForm::ExportAction() {
    if (!CheckRight(rightsMask, kRightExport)) return;
    // There is nothing to export from a closed or empty line set.
    if (!CdsDetail.active() || CdsDetail.isEmpty()) return;
    xls::SaveGridToExcel(*GrdDetail);
}

void TGoodsBillForm::OpenPairedBill() {
    const int paired = intOf(CdsMain, QStringLiteral("hcidx"));
    // Only a reversing bill with a paired key opens its pair, and only after the leave question.
    if (intOf(CdsMain, QStringLiteral("ishongchong")) <= 0 || paired <= 0) return;
    if (!CanLeaveBill()) return;
    FBillIdx = paired;
    LoadBill(0);
}

void TGoodsBillForm::CopyHeaderFields(ClientDataSet& source, const QStringList& always, const QStringList& whenSet) {
    CdsMain.edit();
    // Fields in always are copied even when null; fields in whenSet only when the source has a
    // value. Fields the source lacks are skipped.
    for (const QString& f : always)
        if (hasField(source, f)) put(CdsMain, f, source.fieldByName(f).asVariant());
    for (const QString& f : whenSet)
        if (hasField(source, f) && !source.fieldByName(f).isNull()) put(CdsMain, f, source.fieldByName(f).asVariant());
    CdsMain.post();
}

void TGoodsBillForm::CopyLines(const Variant& lines, bool salesFamily) {
    ClientDataSet src;
    src.setData(lines);
    if (!src.active()) return;
    // Copied lines follow any existing lines and are numbered on from them.
    int n = CdsDetail.recordCount();
    GrdDetail->setUpdatesEnabled(false);
    loading = true;
    for (src.first(); !src.eof(); src.next()) {
        CdsDetail.append();
        ++n;
        put(CdsDetail, QStringLiteral("SNO"), Variant(int32_t(n)));
        // Columns are copied by name; a name either side lacks is skipped.
        for (const char* f : {"GoodID", "GoodUnit", "GoodCode", "GoodName", "GoodSpec", "CostID", "BatchID", "Batch", "NUMBER", "UNITPRICE", "REMARK",
                              "unitrate", "beunitpricebill", "UNITPRICEBILL", "numbill", "AGIO", "LEAVENUMbill", "TiaoMa", "isMUnit"})
            put(CdsDetail, QString::fromLatin1(f), val(src, QString::fromLatin1(f)));
        put(CdsDetail, kind_.lineBeforeField, val(src, kind_.lineBeforeField));
        put(CdsDetail, kind_.lineAfterField, val(src, kind_.lineAfterField));
        if (salesFamily) {
            const bool batch = intOf(src, QStringLiteral("CostID")) == kCostByBatch;
            // A sales-family copy sets the stock beside the line from the source's usable number
            // (batch goods) or storage number, less its quantity: 50 less 8 gives 42.
            const double stock = num(src, batch ? QStringLiteral("usablenumber") : QStringLiteral("storagenumber"));
            put(CdsDetail, QStringLiteral("MORELESSNUM"), Variant(stock - num(src, QStringLiteral("NUMBER"))));
        }
        LineFigures f = ReadFigures();
        // A rate of 0 counts as 1.
        if (f.unitrate == 0) f.unitrate = 1;
        const double leave = f.LEAVENUMbill;
        // The price, the quantity and the discount arrive in this order, each recalculating the line.
        RecalcLine(kind_.pricing, LineField::Price, f);
        RecalcLine(kind_.pricing, LineField::Number, f);
        RecalcLine(kind_.pricing, LineField::Agio, f);
        // Other families keep the source's remaining quantity, which the recalculations may have
        // changed.
        if (!salesFamily) f.LEAVENUMbill = leave;
        WriteFigures(f);
        if (salesFamily) put(CdsDetail, QStringLiteral("MORELESSNUM"), Variant(f.MORELESSNUM));
        CdsDetail.post();
    }
    loading = false;
    GrdDetail->setUpdatesEnabled(true);
    // The cursor ends on the first line.
    CdsDetail.first();
    UpdateTotals();
}

namespace {
// A copy statement with its placeholders filled (see BillCopy).
QString copySql(const QString& sql, int sourceIdx, int warehouseIdx, const QString& table) {
    // Each placeholder is replaced as plain text wherever it occurs: %1 with the source bill, %2
    // with the warehouse and %3 with the table.
    QString out = sql;
    return out.replace(QLatin1String("%1"), QString::number(sourceIdx))
        .replace(QLatin1String("%2"), QString::number(warehouseIdx))
        .replace(QLatin1String("%3"), table);
}
}  // namespace

void TGoodsBillForm::CopyFromBill(int sourceIdx) {
    const BillCopy& c = kind_.copy;
    Variant head;
    const QString headSql =
        copySql(c.headerSql.isEmpty() ? QStringLiteral(" SELECT A.* FROM %3 A WHERE A.IDX = %1") : c.headerSql, sourceIdx, 0, kind_.headerTable);
    // Without a source header nothing is copied.
    if (!QueryAccountSQL(headSql, head) || !head.packet() || head.packet()->rows.empty()) return;
    ClientDataSet src;
    src.setData(head);
    CopyHeader(src);
    // The lines query gets the warehouse of the header just copied.
    const QString linesSql =
        copySql(c.linesSql.isEmpty() ? QStringLiteral(" SELECT B.* FROM %3 B WHERE B.MAINTABLEIDX = %1 ORDER BY B.SNO, B.IDX") : c.linesSql, sourceIdx,
                intOf(CdsMain, kind_.warehouseField), kind_.lineTable);
    Variant lines;
    // A failed lines query leaves the copy without lines; totals, controls and state are refreshed
    // either way.
    if (QueryAccountSQL(linesSql, lines)) CopyLinesFrom(lines);
    UpdateTotals();
    RefreshHeaderControls();
    ShowBillState();
}

void TGoodsBillForm::CopyHeader(ClientDataSet& source) {
    // A kind's own field list is copied as given.
    if (!kind_.copy.fields.isEmpty()) {
        CopyHeaderFields(source, kind_.copy.fields, kind_.copy.fieldsWhenSet);
        return;
    }
    // Everything but the identity, number, date, state and maker of the source.
    QStringList fields;
    // Every other source field is copied, except those OwnHeaderFields names.
    for (const FieldDef& f : source.fields())
        if (!OwnHeaderFields().contains(f.name, Qt::CaseInsensitive)) fields << f.name;
    CopyHeaderFields(source, fields, kind_.copy.fieldsWhenSet);
}

void TGoodsBillForm::CopyLinesFrom(const Variant& lines) {
    // first is the position of the first copied line, because CopyLines appends after the lines
    // already there.
    const int first = CdsDetail.recordCount() + 1;
    CopyLines(lines, kind_.copy.linesStock);
    if (!kind_.copy.keepsQuoteLinks) return;
    // The copied lines keep the quote links of their source lines.
    ClientDataSet src;
    src.setData(lines);
    if (!src.active()) return;
    int rec = first;
    // Source rows and copied lines are paired by position, from first on, until either runs out.
    for (src.first(); !src.eof() && rec <= CdsDetail.recordCount(); src.next(), ++rec) {
        CdsDetail.setRecNo(rec);
        CdsDetail.edit();
        put(CdsDetail, kind_.quoteLinkField, Variant(int32_t(intOf(src, kind_.quoteLinkField))));
        if (!kind_.quoteNumberField.isEmpty()) put(CdsDetail, kind_.quoteNumberField, Variant(text(src, kind_.quoteNumberField)));
        CdsDetail.post();
    }
}

// ---------------------------------------------------------------- keys, mouse, closing

bool TGoodsBillForm::GridKey(int key) {
    // Tab, the arrows and Insert are never filtered, nor the keys that only move the cursor (PageUp,
    // PageDown, Home, End, with Ctrl too): no column's rules hold the cursor where it is.
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Insert:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return false;
        default:
            break;
    }
    // Returning true means the key is used up; false leaves it to the grid.
    const QModelIndex cur = GrdDetail->currentIndex();
    if (!cur.isValid() || !CdsDetail.active()) return false;
    const QString field = model_->fieldOfColumn(cur.column());
    const QString fkey = QLatin1Char(',') + field.toUpper() + QLatin1Char(',');
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && GridEditing()) {
        // The cell editor commits its text once the key is through (the delegate queues it); the
        // Enter rules then run on the written cell, after that commit.
        QPointer<TGoodsBillForm> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, key] {
                // The rerun is dropped if the window is gone or a cell is still being edited.
                if (self && !self->GridEditing()) runGuarded([&] { self->GridKey(key); });
            },
            Qt::QueuedConnection);
        return true;
    }
    // A typed batch: the cell takes every key; Enter then moves on as in any column.
    if (fkey == QLatin1String(",BATCH,") && !enter && BatchTypedAt(cur.row())) return false;
    // Pick-only columns take no typing; Enter is handled below.
    if (PickOnlyKeys().contains(fkey) && !enter) return true;
    const bool blank = CdsDetail.isEmpty() || IsBlankId(CdsDetail, QStringLiteral("GoodID"));
    if (GoodsIdentityKeys().contains(fkey)) {
        // A line with goods keeps its goods columns, so typing into them is swallowed.
        if (!blank && !enter) return true;
        if (blank && enter) {
            SearchGoodsFromCell(field, CdsDetail.isEmpty() ? QString() : text(CdsDetail, field));
            return true;
        }
    }
    // Other keys, and Enter on a blank line outside the goods columns, go on to the grid.
    if (!enter || blank) return false;
    // Only to a column the grid shows (one a stored layout leaves out is hidden).
    const auto moveTo = [&](int row, const QString& f) {
        const int col = model_->columnOfField(f);
        const auto c = GrdDetail->column(f);
        // A column hidden in the grid or marked invisible in the layout is never moved to.
        if (col < 0 || GrdDetail->isColumnHidden(col) || (c && !c->visible)) return false;
        GrdDetail->setCurrentIndex(model_->index(row, col));
        return true;
    };
    // Enter in the price ends the line: the next line's quantity, or a new line at its goods name.
    const auto endLine = [&] {
        if (cur.row() + 1 < model_->rowCount()) return moveTo(cur.row() + 1, QStringLiteral("numbill"));
        if (!AppendDetailRow()) return false;
        moveTo(model_->rowCount() - 1, QStringLiteral("GoodName"));
        return true;
    };
    const QString& price = kind_.enterPriceField;
    // Enter in the quantity moves to the price of the same line.
    if (!price.isEmpty() && same(field, "numbill")) {
        if (moveTo(cur.row(), price)) return true;
        // The price column is not shown (without the price right, or not in the layout): Enter in the
        // quantity ends the line as Enter in the price would (or stays where no line follows), so that
        // a figure typed next never lands unseen in the column that follows (a remark, a batch).
        endLine();
        return true;
    }
    // Enter in the price ends the line; when no line can be added, it falls through to a Tab.
    if (!price.isEmpty() && field.compare(price, Qt::CaseInsensitive) == 0 && endLine()) return true;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Any other Enter acts as Tab and moves to the next column.
    QCoreApplication::sendEvent(GrdDetail, &tab);
    return true;
}

bool TGoodsBillForm::eventFilter(QObject* watched, QEvent* e) {
    // During construction GrdDetail exists before lblMemo; until both exist, events go straight to
    // the base class.
    if (!GrdDetail || !lblMemo) return TFRM_XXX::eventFilter(watched, e);
    if (watched == GrdDetail && e->type() == QEvent::KeyPress) {
        bool used = false;
        runGuarded([&] { used = GridKey(static_cast<QKeyEvent*>(e)->key()); });
        // A key GridKey did not use goes on to the grid.
        if (used) return true;
    } else if (watched == GrdDetail->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        // A double click on a goods or batch cell picks instead of opening the cell's editor.
        const QModelIndex index = GrdDetail->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (IsPickCell(index)) {
            GrdDetail->setCurrentIndex(index);
            runGuarded([&] { PickFromCell(index); });
            return true;
        }
    } else if (watched == lblMemo && e->type() == QEvent::MouseButtonDblClick) {
        runGuarded([&] { OpenPairedBill(); });
        return true;
    } else if (e->type() == QEvent::MouseButtonPress) {
        for (const auto& p : pickers_)
            if (p.first == watched && p.first->text().isEmpty()) {
                runGuarded(p.second);
                return true;
            }
    }
    return TFRM_XXX::eventFilter(watched, e);
}

void TGoodsBillForm::MarkRequiredFields() {
    // The counterpart and the warehouse come before any goods; department and salesman before a save.
    MarkRequired(edtCounterpart);
    MarkRequired(edtWarehouse);
    // Department and salesman are marked only for kinds with staffRequired.
    if (kind_.staffRequired) {
        MarkRequired(cmbDepart);
        MarkRequired(cmbOper);
    }
}

// markRequired is given the header grid the control sits in.
void TGoodsBillForm::MarkRequired(QWidget* control) { markRequired(headerGrid_, control); }

// Before-discount pricing always keeps line stock; other kinds only when keepsLineStock is set.
bool TGoodsBillForm::KeepsLineStock() const { return kind_.pricing == LinePricing::BeforeDiscount || kind_.keepsLineStock; }

bool TGoodsBillForm::GridEditing() const {
    // The editor of a cell sits on the grid's viewport, or on the overlay of the frozen columns.
    QWidget* focus = QApplication::focusWidget();
    if (!GrdDetail || !focus) return false;
    for (QWidget* port : {GrdDetail->viewport(), GrdDetail->frozenView()->viewport()})
        if (focus != port && port->isAncestorOf(focus)) return true;
    return false;
}

bool TGoodsBillForm::IsPickCell(const QModelIndex& index) const {
    if (!index.isValid()) return false;
    const QString key = QLatin1Char(',') + model_->fieldOfColumn(index.column()).toUpper() + QLatin1Char(',');
    // A batch cell picks only where batches are not typed; every goods identity column picks.
    return (key == QStringLiteral(",BATCH,") && !kind_.batchTyped) || GoodsIdentityKeys().contains(key);
}

bool TGoodsBillForm::BatchTypedAt(int row) const {
    if (!kind_.batchTyped || !CdsDetail.active() || row < 0 || row >= CdsDetail.recordCount()) return false;
    const int cost = CdsDetail.fieldIndex(QStringLiteral("CostID"));
    // The value is read by row, so the check never moves the cursor.
    return cost >= 0 && CdsDetail.valueAt(row, cost).toInt() == kCostByBatch;
}

void TGoodsBillForm::PickFromCell(const QModelIndex& index) {
    const QString key = QLatin1Char(',') + model_->fieldOfColumn(index.column()).toUpper() + QLatin1Char(',');
    // Batch picking goes by PickLineBatches' own checks; goods picking also needs CanPickGoods.
    if (key == QStringLiteral(",BATCH,")) {
        PickLineBatches();
    } else if (GoodsIdentityKeys().contains(key) && CanPickGoods()) {
        SetGoodsSearchField(key);
        AddPickedGoods();
    }
}

void TGoodsBillForm::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    // The base class sees the key first.
    TFRM_XXX::FormKeyDown(key, shift);
    // Esc in a cell being edited cancels that edit only (the cell editor takes it).
    if (key == Qt::Key_Escape && GridEditing()) return;
    if (key == Qt::Key_Escape) {
        // The caller gets 0 as the key, so the Escape is not handled again.
        key = 0;
        CloseWindow();
    }
}

void TGoodsBillForm::FormCloseQuery(bool& canClose) {
    canClose = true;
    // Kinds that do not ask on exit fall back to the unsaved-lines question.
    if (!kind_.exitAsks) {
        runGuarded([&] { canClose = CanLeaveBill(); });
        return;
    }
    // leaveFlag lets one close through without the question and is used up by it.
    if (leaveFlag) {
        leaveFlag = false;
        return;
    }
    // Any line with goods, not the current one: Enter at the end of the last line leaves the cursor on
    // a new blank line below the typed ones.
    runGuarded([&] {
        // There is no question for a bill without goods, or for an audited one.
        if (!AnyLineHasGoods() || val(CdsMain, QStringLiteral("AUDIT")).toBool()) return;
        canClose = TAppClient::ShowMsgBox(QStringLiteral("是否确认退出？"), windowTitle(), 4) == 6;
    });
}

void TGoodsBillForm::FormClose(CloseAction& action) {
    TFRM_XXX::FormClose(action);
    // A closed window leaves no picker key behind.
    if (AppClient) AppClient->TableFlag = -1;
}

void TGoodsBillForm::OfferStoredBill(const QString& refusal) {
    // Yes drops the edits and loads the stored bill.
    if (TAppClient::ShowMsgBox(StaleCopyQuestion(), windowTitle(), 4) == 6) {
        CdsMain.cancelUpdates();
        CdsDetail.cancelUpdates();
        LoadBill(0);
        return;
    }
    // The stored bill is no longer the one these values edit: they never show under its state, nor go
    // onto it again (a save of them would be refused the same way).
    KeepAsUnsavedCopy(UnsavedCopyStateText(refusal));
}

void TGoodsBillForm::KeepAsUnsavedCopy(const QString& stateText) {
    // Only a stored bill with an open header row and open lines can become a copy.
    if (FBillIdx <= 0 || !CdsMain.active() || CdsMain.isEmpty() || !CdsDetail.active()) return;
    CdsMain.checkBrowseMode();
    CdsDetail.checkBrowseMode();
    // Both data sets are copied into packets before they are emptied; the day, and a new number
    // for it, are taken from the header as well.
    const DataPacket head = CdsMain.dataPacket();
    const DataPacket lines = CdsDetail.dataPacket();
    const int stored = FBillIdx;
    const QDateTime day = val(CdsMain, QStringLiteral("BILLDATE")).toDateTime().toQDateTime();
    const QString number = AppClient->GetBillCode(kind_.billType, AppClient->AccountIdx, day);
    // The header copy leaves out its own identity and state fields, the fields the server keeps
    // and the stop field. The lines leave out their keys and, unless the kind keeps them, their
    // quote links.
    QStringList notCopied = OwnHeaderFields() + ServerKeptHeaderFields();
    if (!kind_.stopField.isEmpty()) notCopied << kind_.stopField;
    QStringList lineKeys{QStringLiteral("IDX"), QStringLiteral("MAINTABLEIDX")};
    if (!kind_.copy.keepsQuoteLinks) {
        lineKeys << kind_.quoteLinkField;
        if (!kind_.quoteNumberField.isEmpty()) lineKeys << kind_.quoteNumberField;
    }
    GrdDetail->setUpdatesEnabled(false);
    loading = true;
    // The guard restores loading and painting however the rebuild ends.
    const auto done = qScopeGuard([this] {
        loading = false;
        GrdDetail->setUpdatesEnabled(true);
    });
    // Both data sets keep their fields and start again empty: every row goes into the next save as new.
    CdsMain.setReadOnly(false);
    CdsDetail.setReadOnly(false);
    const auto emptied = [](ClientDataSet& ds, const DataPacket& from) {
        DataPacket none;
        none.fields = from.fields;
        ds.loadPacket(none);
    };
    emptied(CdsMain, head);
    emptied(CdsDetail, lines);
    // Rows are appended without the listed fields, so each one goes to the next save as a new row.
    AppendRowsAsNew(CdsMain, head, notCopied);
    AppendRowsAsNew(CdsDetail, lines, lineKeys);
    // What a new bill is given, the day the user chose kept.
    CdsMain.edit();
    put(CdsMain, QStringLiteral("BILLDATE"), Variant(day));
    put(CdsMain, QStringLiteral("BILLTYPEIDX"), Variant(int32_t(kind_.billType)));
    put(CdsMain, QStringLiteral("BILLNUMBER"), Variant(number));
    put(CdsMain, QStringLiteral("BillMan"), Variant(AppClient->UserName));
    put(CdsMain, QStringLiteral("BillManID"), Variant(int32_t(AppClient->UserIdx)));
    put(CdsMain, QStringLiteral("AUDIT"), Variant(false));
    put(CdsMain, QStringLiteral("ISCANCLE"), Variant(false));
    put(CdsMain, QStringLiteral("ishongchong"), Variant(int32_t(0)));
    if (!kind_.stopField.isEmpty()) put(CdsMain, kind_.stopField, Variant(false));
    CdsMain.post();
    CdsDetail.first();
    // The copy has no stored bill, so FBillIdx becomes -1, while copyOf_ keeps the stored one for
    // OpenStoredBill and the state text.
    FBillIdx = -1;
    copyOf_ = stored;
    copyStateText_ = stateText;
    missingBatch = false;
    dateMoved = false;
    storedDay_ = QDate();
    storedNumber_.clear();
    unitListGoods = 0;
    loading = false;
    AfterBillLoaded();
    RefreshHeaderControls();
    ShowBillState();
    RefreshUnitPickList();
}

bool TGoodsBillForm::OpenStoredBill() {
    // Only with a copy on screen, and only after the user agrees to leave it.
    if (copyOf_ <= 0 || !CanLeaveBill()) return false;
    const int before = FBillIdx;
    FBillIdx = copyOf_;
    if (LoadBill(0)) return true;
    // A failed load gives the window its previous key back.
    FBillIdx = before;
    return false;
}

bool TGoodsBillForm::ReadStoredHeader(Variant& master) {
    if (FBillIdx <= 0 || !AppClient) return false;
    // master goes in holding the account and comes back holding the header packet.
    master = Variant(int32_t(AppClient->AccountIdx));
    Variant detail;
    bool ok = false;
    AppClient->GetBillData(kind_.billType, 0, FBillIdx, master, detail, ok);
    const DataPacket* p = master.packet();
    if (!ok || !p || p->rows.empty()) return false;
    const int idxField = p->fieldIndex(QStringLiteral("IDX"));
    // The answer counts only when its first row is this bill.
    return idxField >= 0 && p->rows.front()[size_t(idxField)].toInt() == FBillIdx;
}

void TGoodsBillForm::RefreshServerKeptFields() {
    // Only a stored, idle bill without changes is refreshed, and never while loading or closing.
    if (FBillIdx <= 0 || loading || closing_ || !CdsMain.active() || CdsMain.isEmpty()) return;
    if (CdsMain.state() != DataSetState::Browse || CdsMain.changeCount() > 0) return;
    QStringList fields;
    for (const QString& f : ServerKeptHeaderFields())
        if (hasField(CdsMain, f)) fields << f;
    if (fields.isEmpty()) return;
    // The bill's own read (the one that loads it), so that whoever may see the bill sees the figures.
    Variant master;
    if (!ReadStoredHeader(master)) return;
    const DataPacket* p = master.packet();
    bool changed = false;
    const bool readOnly = CdsMain.readOnly();
    // The header is made writable for the update; the guard cancels an edit left open and restores
    // read-only however the loop ends.
    CdsMain.setReadOnly(false);
    const auto restore = qScopeGuard([this, readOnly] {
        if (CdsMain.state() != DataSetState::Browse) CdsMain.cancel();
        CdsMain.setReadOnly(readOnly);
    });
    for (const QString& f : std::as_const(fields)) {
        const int at = p->fieldIndex(f);
        if (at < 0) continue;
        const Variant stored = p->rows.front()[size_t(at)];
        // Only differing fields are written, so no difference means no edit at all.
        if (stored == val(CdsMain, f)) continue;
        if (!changed) CdsMain.edit();
        put(CdsMain, f, stored);
        changed = true;
    }
    if (changed) {
        CdsMain.post();
        // Taken as loaded: nothing of it goes back with the next save.
        CdsMain.mergeChangeLog();
        RefreshHeaderControls();
    }
}

void TGoodsBillForm::showEvent(QShowEvent* e) {
    TFRM_XXX::showEvent(e);
    // A window in the main window's work area becomes the active one through its frame.
    if (QMdiSubWindow* sub = HostFrame(); sub && !frameWatched_) {
        // The frame is connected once per window, however often the window is shown.
        frameWatched_ = true;
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates was, Qt::WindowStates now) {
            // Only a change into the active state refreshes the fields.
            if (!(was & Qt::WindowActive) && (now & Qt::WindowActive)) runGuarded([this] { RefreshServerKeptFields(); });
        });
    }
}

void TGoodsBillForm::changeEvent(QEvent* e) {
    TFRM_XXX::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    // A window of its own; in the main window's work area only the window of the active frame (the
    // frame's own activation is watched from showEvent).
    if (QMdiSubWindow* sub = HostFrame(); sub && (!sub->mdiArea() || sub->mdiArea()->activeSubWindow() != sub)) return;
    runGuarded([this] { RefreshServerKeptFields(); });
}

// ---------------------------------------------------------------- openers

namespace {
// The window made by `make` with its rights, price flag, lookup lists and grid, filled by `first`;
// nullptr after a failure (the window freed).
TGoodsBillForm* prepareGoodsBill(int billType, int mask, const std::function<TGoodsBillForm*()>& make, const std::function<void(TGoodsBillForm*)>& first) {
    // A price right given or taken since the log-in holds from this window on.
    RefreshPriceRow();
    // The price right is read before the window is made and handed to it before the grid is set
    // up, which hides price columns by it.
    const bool prices = CanSeePrices(billType);
    TGoodsBillForm* w = nullptr;
    try {
        // The steps run in this order: rights and price flag, required marks, lookup lists, grid,
        // then the first fill. Any exception frees the window and returns nullptr; if make itself
        // threw, there is nothing to free.
        w = make();
        w->rightsMask = mask;
        w->priceFlag = prices;
        w->MarkRequiredFields();
        w->LoadLookupLists();
        w->SetupDetailGrid();
        first(w);
    } catch (...) {
        delete w;
        return nullptr;
    }
    return w;
}
}  // namespace

int PickerSettingsKey(int billType) {
    // The bills whose Enter at the end of the last line adds a line and leaves the cursor in its goods
    // name: the purchasing and sales bills and the warehouse bills but the revaluation, the count and
    // the kit bills. What is typed there is searched by the field the user keeps for the bill (the code
    // until he chooses another), whichever goods column it went into.
    switch (billType) {
        case 1:
        case 2:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 12:
        case 14:
        case 15:
        case 16:
            // Other bill types give -1.
            return billType;
        default:
            return -1;
    }
}

TGoodsBillForm* OpenGoodsBill(int billType, bool openExisting, int billIdx, const std::function<TGoodsBillForm*()>& make) {
    // TableFlag is set to the bill type before the rights are checked, so even a refused open
    // leaves it set.
    AppClient->TableFlag = billType;
    const int mask = GetRightsMask(billType);
    // Without the look right no window is made.
    if (!CheckRight(mask, kRightLook)) return nullptr;
    return prepareGoodsBill(billType, mask, make, [&](TGoodsBillForm* w) {
        if (openExisting) {
            w->FBillIdx = billIdx;
            // A bill that does not load (none the user may see) leaves no stored bill on screen.
            if (!w->LoadBill(0)) w->FBillIdx = 0;
        } else if (AppClient->HasRight(AppClient->UserIdx, billType, kRightAdd)) {
            // Without the fields of its tables (the server said why) the window does not open.
            if (!w->NewBill()) throw std::runtime_error("no new bill");
        } else {
            // Without the add right the window opens read-only on LastBill.
            w->CdsMain.setReadOnly(true);
            w->CdsDetail.setReadOnly(true);
            w->LastBill();
        }
    });
}

TGoodsBillForm* CopyGoodsBill(int billType, int sourceIdx, const std::function<TGoodsBillForm*()>& make) {
    AppClient->TableFlag = billType;
    const int mask = GetRightsMask(billType);
    // Copying needs both the look right and the add right.
    if (!CheckRight(mask, kRightLook) || !CheckRight(mask, kRightAdd)) return nullptr;
    return prepareGoodsBill(billType, mask, make, [&](TGoodsBillForm* w) {
        // A copy starts as a new bill, and the source is then copied into it.
        if (!w->NewBill()) throw std::runtime_error("no new bill");
        w->CopyFromBill(sourceIdx);
    });
}

}  // namespace belq::goodsbill
