/*
 * Shows the bill-of-materials list, either hosted or as a modal picker, and the editor for one
 * BOM: a finished good in the head and its component lines. The list's view, add and modify
 * buttons open an editor through ShowZCGoodQd. After add or modify the list reloads and reapplies
 * its filter. Delete loads an editor that is never shown and calls its DeleteBOM. The editor keeps
 * the head in cdsMain and the components in cdsDetail; LoadBom fills both from two server queries,
 * and save or delete sends both back in one UTwoDeltaData call. Goods are chosen through the
 * shared FindGoodsParams and FindGoods, which findGoodsFor prepares before each call.
 */
#include "Bom.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "GridExport.h"
#include "GridPlacement.h"
#include "HResult.h"
#include "MsgBox.h"
#include "Rights.h"
#include "SharedRoutines.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

namespace belq::warehouse {

namespace {

const QString kListCaption = QStringLiteral("物料清单列表");
const QString kBomCaption = QStringLiteral("货品配置");

// Returns true only when a client exists and the user holds `bit` on the BOM rights object. A
// refusal shows its text under the list caption. With no client at all the check fails without any
// message.
bool hasBomRight(int bit) {
    if (!AppClient) return false;
    if (AppClient->HasRight(AppClient->UserIdx, kBomRightsObject, bit)) return true;
    msgbox::ShowMsgBox(GetRightRefusalText(bit), kListCaption, 1);
    return false;
}

// Adds five titled columns with fixed widths, then the key columns as hidden columns. The editor
// passes true and keeps MAINTABLEIDX among them; the list passes false and gets only IDX and
// GOODIDX.
void setColumns(DBGrid* grid, bool withLinesKey) {
    struct Col {
        const char* field;
        const char* title;
        int width;
    };
    static const Col kCols[] = {
        {"GOODNAME", "货品名称", 160}, {"GOODCODE", "货品编码", 100}, {"GOODSPEC", "规格", 100}, {"GOODUNIT", "单位", 60}, {"NUM", "数量", 80}};
    for (const Col& c : kCols) {
        DBGridColumn col;
        col.fieldName = QString::fromLatin1(c.field);
        col.title = QString::fromUtf8(c.title);
        col.width = c.width;
        grid->addColumn(col);
    }
    for (const char* hidden : {"IDX", "GOODIDX", "MAINTABLEIDX"}) {
        // MAINTABLEIDX is a column of the lines only, so the list skips it.
        if (!withLinesKey && qstrcmp(hidden, "MAINTABLEIDX") == 0) continue;
        DBGridColumn col;
        col.fieldName = QString::fromLatin1(hidden);
        col.visible = false;
        grid->addColumn(col);
    }
}

// The goods picker opened on a typed name, else a typed code (either may be empty), for one goods or several.
Variant findGoodsFor(const QString& byName, const QString& byCode, bool single) {
    // The name takes precedence when both texts are given. When both are empty, no text or search
    // flag is set here, so the picker opens on whatever FindGoodsParams already holds from earlier
    // calls.
    if (!byName.isEmpty()) {
        FindGoodsParams.FindGoodsText = byName;
        FindGoodsParams.FindGoodsByName = true;
    } else if (!byCode.isEmpty()) {
        FindGoodsParams.FindGoodsText = byCode;
        FindGoodsParams.FindGoodsByCode = true;
    }
    FindGoodsParams.FindGoodsSingle = single;
    Variant picked;
    FindGoods(picked);
    return picked;
}

// Looks the field up by name in the picked packet and returns an empty Variant when the packet has
// no such field. The row index is not checked, so callers must keep `row` below p.rows.size().
Variant pickedValue(const DataPacket& p, size_t row, const char* field) {
    const int i = p.fieldIndex(QString::fromLatin1(field));
    return i >= 0 ? p.rows[row][size_t(i)] : Variant();
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// The list and picker

TFRM_ZUCHAIGood::TFRM_ZUCHAIGood(bool picker, QWidget* parent) : TFRM_DANYI(parent), picker_(picker) {
    // The query command, update command and table name go to the base form's fields. The filter
    // row is inserted above the body's existing layout and the button row is added below it, in
    // each case only when that layout is a QBoxLayout.
    setWindowTitle(kListCaption);
    FQueryCommand = QStringLiteral("QBSCEGetGOODPZMTB");
    FUpdateCommand = QStringLiteral("UBSCEUpdateGOODPZMTB");
    FTableName = QStringLiteral("BEIM_GOODPEIZHIMTB");
    auto* top = new QHBoxLayout;
    cbKind = new QComboBox(body);
    cbKind->addItems({QStringLiteral("编码"), QStringLiteral("名称")});
    // With no kind chosen, ApplyFilter leaves the list unfiltered until the user picks code or
    // name.
    cbKind->setCurrentIndex(-1);
    edtFilter = new QLineEdit(body);
    top->addWidget(new QLabel(QStringLiteral("商品过滤条件:"), body));
    top->addWidget(cbKind);
    top->addWidget(edtFilter);
    top->addStretch();
    if (auto* l = qobject_cast<QBoxLayout*>(body->layout())) l->insertLayout(0, top);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnView = new QPushButton(QStringLiteral("查看"), body);
    btnAdd = new QPushButton(QStringLiteral("添加"), body);
    btnModify = new QPushButton(QStringLiteral("修改"), body);
    btnDelete = new QPushButton(QStringLiteral("删除"), body);
    for (QPushButton* b : {btnView, btnAdd, btnModify, btnDelete}) buttons->addWidget(b);
    if (auto* l = qobject_cast<QBoxLayout*>(body->layout())) l->addLayout(buttons);
    setColumns(grdMain, false);
    // The grid cannot be edited, so a double click reaches Choose instead of opening a cell
    // editor.
    grdMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only edits to the text refilter the list; a change of kind takes effect at the next edit of
    // the text.
    connect(edtFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(btnView, &QPushButton::clicked, this, [this] { ViewBom(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddBom(); });
    connect(btnModify, &QPushButton::clicked, this, [this] { ModifyBom(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteBom(); });
    // A double click records the row's goods and quantity; only a picker also closes.
    connect(grdMain, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
}

void TFRM_ZUCHAIGood::ApplyFilter() {
    // Does nothing before the data set is open. Empty text or no chosen kind removes the filter.
    if (!cltdsMain.active()) return;
    const QString text = edtFilter->text().trimmed().toLower();
    const QString field = cbKind->currentText() == QStringLiteral("编码")   ? QStringLiteral("GOODCODE")
                          : cbKind->currentText() == QStringLiteral("名称") ? QStringLiteral("GOODNAME")
                                                                            : QString();
    if (text.isEmpty() || field.isEmpty()) {
        cltdsMain.setFiltered(false);
        return;
    }
    // The filter compares without regard to case; the text is quoted for the filter's own syntax.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    // Wildcards are removed rather than escaped, so a typed "a_b" is searched as "ab".
    quoted.replace(QLatin1Char('%'), QString()).replace(QLatin1Char('_'), QString());
    // Example: kind code and text " Bolt " become "bolt", which gives the filter GOODCODE LIKE
    // '%bolt%', a match anywhere in the code.
    cltdsMain.setFilter(QStringLiteral("%1 LIKE '%%2%'").arg(field, quoted));
    cltdsMain.setFiltered(true);
}

void TFRM_ZUCHAIGood::ViewBom() {
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return;
    // The editor opens read-only on the current row's IDX. A null editor, meaning loading failed,
    // shows nothing.
    if (TFRM_ZCGoodQd* e = ShowZCGoodQd(cltdsMain.value(QStringLiteral("IDX")).toInt(), true)) ShowModalAndFree(e);
}

void TFRM_ZUCHAIGood::AddBom() {
    if (!hasBomRight(kRightAdd)) return;
    // -1 makes LoadBom load a blank head and the line set of a new BOM.
    if (TFRM_ZCGoodQd* e = ShowZCGoodQd(-1, false)) ShowModalAndFree(e);
    // The list is reloaded whether the editor saved or was cancelled.
    LoadData(true);
    ApplyFilter();
}

void TFRM_ZUCHAIGood::ModifyBom() {
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return;
    if (!hasBomRight(kRightModify)) return;
    if (TFRM_ZCGoodQd* e = ShowZCGoodQd(cltdsMain.value(QStringLiteral("IDX")).toInt(), false)) ShowModalAndFree(e);
    LoadData(true);
    ApplyFilter();
}

void TFRM_ZUCHAIGood::DeleteBom() {
    // No open data set, no current row, or a non-positive IDX gives 0 and ends the call before any
    // right is checked.
    const int idx = cltdsMain.active() && !cltdsMain.isEmpty() ? cltdsMain.value(QStringLiteral("IDX")).toInt() : 0;
    if (idx <= 0) return;
    // Deleting requires the modify right, not a right of its own.
    if (!hasBomRight(kRightModify)) return;
    // This editor is a stack object that is never shown. It only serves LoadBom and DeleteBOM, and
    // DeleteBOM asks the user to confirm.
    TFRM_ZCGoodQd editor;
    editor.LoadBom(idx);
    editor.DeleteBOM();
    LoadData(true);
    ApplyFilter();
}

void TFRM_ZUCHAIGood::Choose() {
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return;
    // The choice is stored in every mode, but only the picker closes on it.
    chosenGoodsIdx = cltdsMain.value(QStringLiteral("GOODIDX")).toInt();
    chosenNum = cltdsMain.value(QStringLiteral("NUM")).toDouble();
    if (picker_) accept();
}

// Without a client the right check is skipped and the list opens. With a client, a user lacking
// the look right gets a message and nullptr. Otherwise the caller owns the returned, already
// loaded window.
TFRM_ZUCHAIGood* ShowZuChaiGood() {
    if (AppClient && !AppClient->HasRight(AppClient->UserIdx, kBomRightsObject, kRightLook)) {
        msgbox::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), kListCaption, 1);
        return nullptr;
    }
    auto* f = new TFRM_ZUCHAIGood(false);
    f->LoadData(true);
    return f;
}

int SelectZuChaiGood(double& num) {
    TFRM_ZUCHAIGood f(true);
    f.LoadData(true);
    f.setModal(true);
    f.exec();
    // Closing the picker without a double click leaves chosenGoodsIdx at 0, so both the result and
    // `num` are 0.
    num = f.chosenGoodsIdx > 0 ? f.chosenNum : 0;
    return f.chosenGoodsIdx;
}

// ------------------------------------------------------------------------------------------------
// The editor

TFRM_ZCGoodQd::TFRM_ZCGoodQd(QWidget* parent) : TFRM_XXX(parent) {
    // The head fields are read-only and only ShowHeader fills them. The lines are shown through
    // model_ over cdsDetail, and the head can only change through the ">>" picker.
    setWindowTitle(QStringLiteral("货品结构清单"));
    resize(640, 460);
    auto* root = new QVBoxLayout(body);
    auto* head = new QGridLayout;
    edtName = new QLineEdit(body);
    edtName->setReadOnly(true);
    btnPick = new QPushButton(QStringLiteral(">>"), body);
    edtCode = new QLineEdit(body);
    edtCode->setReadOnly(true);
    edtSpec = new QLineEdit(body);
    edtSpec->setReadOnly(true);
    edtNum = new QLineEdit(body);
    edtNum->setReadOnly(true);
    addLabelled(head, QStringLiteral("货品名称："), edtName, 0, 0);
    head->addWidget(btnPick, 0, 2);
    addLabelled(head, QStringLiteral("编码："), edtCode, 0, 3);
    addLabelled(head, QStringLiteral("规格："), edtSpec, 1, 0);
    addLabelled(head, QStringLiteral("数量："), edtNum, 1, 3);
    root->addLayout(head);
    grid = new DBGrid(body);
    model_ = new DataSetModel(&cdsDetail, this);
    grid->setModel(model_);
    setColumns(grid, true);
    // Code, spec and unit are read-only. Name and quantity stay editable, so a name can be typed
    // and searched with Enter.
    for (const char* f : {"GOODCODE", "GOODSPEC", "GOODUNIT"}) grid->setColumnReadOnly(QString::fromLatin1(f), true);
    root->addWidget(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = new QPushButton(QStringLiteral("保存"), body);
    btnExport = new QPushButton(QStringLiteral("导出"), body);
    btnCancel = new QPushButton(QStringLiteral("取消"), body);
    for (QPushButton* b : {btnSave, btnExport, btnCancel}) buttons->addWidget(b);
    root->addLayout(buttons);
    popup = new QMenu(this);
    popup->addAction(QStringLiteral("添加"), this, &TFRM_ZCGoodQd::AppendLine);
    popup->addAction(QStringLiteral("删除"), this, &TFRM_ZCGoodQd::DeleteLine);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu's position is mapped from viewport coordinates to the screen.
    connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { popup->popup(grid->viewport()->mapToGlobal(p)); });
    // The name column's ellipsis button picks components; it sits in the current line's name cell,
    // or in the first line's place while the grid is empty (the pick then makes the first line).
    btnLines = new QToolButton(grid->viewport());
    btnLines->setObjectName(QStringLiteral("btnLines"));
    btnLines->setText(QStringLiteral("..."));
    btnLines->setCursor(Qt::ArrowCursor);
    // An empty name and code mean the goods picker opens without new search text.
    connect(btnLines, &QToolButton::clicked, this, [this] { runGuarded([this] { AddComponents(QString(), QString()); }); });
    // Each signal below can move the name cell of the current row, or change which row is current,
    // so each one repositions the ellipsis.
    const auto place = [this] { PlaceLinesButton(); };
    connect(model_, &QAbstractItemModel::modelReset, this, place);
    connect(model_, &QAbstractItemModel::rowsInserted, this, place);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, place);
    connect(model_, &QAbstractItemModel::layoutChanged, this, place);
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, place);
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, place);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, place);
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, place);
    // Enter in the name or code column searches the goods by the cell's text, also while the cell is
    // being typed in (the editor commits first); it never reaches the dialog's buttons.
    grid->installEventFilter(this);
    // The delegate gives the SubmitModelCache hint when an editor is closed with Enter after
    // committing its data, so text typed into an open cell is searched as well.
    connect(grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
        if (hint == QAbstractItemDelegate::SubmitModelCache) runGuarded([this] { EnterInLines(); });
    });
    connect(btnPick, &QPushButton::clicked, this, [this] { PickFinishedGood(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveBOM(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { ExportLines(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    // No button is auto-default or default, so an Enter that reaches the dialog presses none of
    // them.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // The data sets are not active yet, so this first placement hides the button.
    PlaceLinesButton();
}

void TFRM_ZCGoodQd::PlaceLinesButton() {
    if (!btnLines) return;
    const int col = model_->columnOfField(QStringLiteral("GOODNAME"));
    // The button only shows while a BOM can be edited: both sets active, the head writable and
    // Save enabled. SetViewOnly and LoadBom both call back here to update it.
    const bool writable = cdsMain.active() && !cdsMain.readOnly() && cdsDetail.active() && btnSave->isEnabled();
    if (col < 0 || !writable || grid->isColumnHidden(col)) {
        btnLines->hide();
        return;
    }
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    QRect cell;
    // An empty grid has no cell rectangle, so the place of row 0 is built from the column position
    // and the default row height.
    if (model_->rowCount() == 0) {
        cell = QRect(grid->columnViewportPosition(col), 0, grid->columnWidth(col), rowHeight);
    } else {
        const QModelIndex current = grid->currentIndex();
        // With no current index the button goes to the first row.
        cell = grid->visualRect(model_->index(current.isValid() ? current.row() : 0, col));
    }
    // A cell scrolled out of the viewport hides the button rather than drawing it outside.
    if (!cell.isValid() || !grid->viewport()->rect().intersects(cell)) {
        btnLines->hide();
        return;
    }
    const int side = std::min(cell.height(), rowHeight);
    // The button is a square at the cell's right edge. Example: a 160-wide cell starting at x 0
    // with a row height of 24 gives right() 159, so the button sits at x 136 and is 24 wide.
    btnLines->setGeometry(cell.right() - side + 1, cell.top(), side, cell.height());
    btnLines->show();
    btnLines->raise();
}

void TFRM_ZCGoodQd::EnterInLines() {
    const QModelIndex at = grid->currentIndex();
    if (!at.isValid()) return;
    // The field name is upper-cased before comparing, so a model that reports field names in lower
    // case still matches.
    const QString field = model_->fieldOfColumn(at.column()).toUpper();
    if (field != QStringLiteral("GOODNAME") && field != QStringLiteral("GOODCODE")) return;
    // The edit role gives the committed text. When Enter arrives through closeEditor, the editor
    // has already written its text to the model.
    const QString text = model_->data(at, Qt::EditRole).toString().trimmed();
    if (text.isEmpty()) return;
    if (field == QStringLiteral("GOODNAME"))
        AddComponents(text, QString());
    else
        AddComponents(QString(), text);
}

bool TFRM_ZCGoodQd::eventFilter(QObject* watched, QEvent* e) {
    // Return and Enter on the grid are consumed here, so neither the grid nor the dialog receives
    // them.
    if (watched == grid && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runGuarded([this] { EnterInLines(); });
            return true;
        }
    }
    // Resizing or showing the grid moves the name cell, so the button is placed again.
    if (watched == grid && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) PlaceLinesButton();
    return TFRM_XXX::eventFilter(watched, e);
}

void TFRM_ZCGoodQd::LoadBom(int idx) {
    // bomIdx is stored before the client check, so SaveBOM can fall back on it even if nothing
    // loads.
    bomIdx = idx;
    if (!AppClient) return;
    bool ok = false;
    Variant head(int32_t(0));
    // A new BOM (negative idx) asks the head query for key 0.
    OleCheck(AppClient->QDataByInt(AppClient->AccountIdx, idx < 0 ? 0 : idx, head, QStringLiteral("QBSCEGetGOODPZMTB"), ok));
    // When the query reports failure or returns no packet, the previous head stays in place.
    if (ok && head.packet()) cdsMain.setData(head);
    // The lines Variant is seeded with 1 for a new BOM and 0 otherwise, while the lines query
    // receives idx unchanged, -1 included.
    Variant lines(int32_t(idx < 0 ? 1 : 0));
    ok = false;
    OleCheck(AppClient->QDataByInt(AppClient->AccountIdx, idx, lines, QStringLiteral("QBSCEGetGOODPZSUB"), ok));
    if (ok && lines.packet()) cdsDetail.setData(lines);
    ShowHeader();
    PlaceLinesButton();
}

void TFRM_ZCGoodQd::SetViewOnly(bool viewOnly) {
    // Disabling Save also hides the ellipsis and blocks AddComponents, because both test whether
    // Save is enabled.
    btnPick->setEnabled(!viewOnly);
    btnSave->setEnabled(!viewOnly);
    PlaceLinesButton();
}

void TFRM_ZCGoodQd::ShowHeader() {
    const bool row = cdsMain.active() && !cdsMain.isEmpty();
    // An inactive or empty head clears all four fields.
    auto text = [&](const char* f) { return row ? cdsMain.value(QString::fromLatin1(f)).toString() : QString(); };
    edtName->setText(text("GOODNAME"));
    edtCode->setText(text("GOODCODE"));
    edtSpec->setText(text("GOODSPEC"));
    edtNum->setText(text("NUM"));
}

void TFRM_ZCGoodQd::PickFinishedGood() {
    // Works only while the head is writable and ">>" is enabled.
    if (!cdsMain.active() || cdsMain.readOnly() || !btnPick->isEnabled()) return;
    const Variant picked = findGoodsFor(edtName->text().trimmed(), QString(), true);
    const DataPacket* p = picked.packet();
    // A cancelled search, or one with no rows, changes nothing.
    if (!p || p->rows.empty()) return;
    // Choosing a finished good also makes the line set writable.
    cdsDetail.setReadOnly(false);
    for (size_t r = 0; r < p->rows.size(); ++r) {
        const int goods = pickedValue(*p, r, "GOODSIDX").toInt();
        Variant all(int32_t(0));
        bool ok = false;
        // Key -1 asks for every BOM head, to check whether the picked goods already has a BOM.
        OleCheck(AppClient->QDataByInt(AppClient->AccountIdx, -1, all, QStringLiteral("QBSCEGetGOODPZMTB"), ok));
        if (const DataPacket* b = all.packet(); ok && b) {
            const int f = b->fieldIndex(QStringLiteral("GOODIDX"));
            for (const VariantList& row : b->rows)
                if (f >= 0 && row[size_t(f)].toInt() == goods) {
                    // A goods that already has a BOM ends the whole pick with a message and no
                    // change to the head.
                    msgbox::ShowMsgBox(QStringLiteral("该货品已经配置！"), QStringLiteral("货品配置"), 1);
                    return;
                }
        }
        cdsMain.edit();
        cdsMain.fieldByName(QStringLiteral("GOODIDX")).setValue(Variant(int32_t(goods)));
        for (const char* f : {"GOODCODE", "GOODNAME", "GOODSPEC"}) cdsMain.fieldByName(QString::fromLatin1(f)).setValue(pickedValue(*p, r, f));
        cdsMain.fieldByName(QStringLiteral("GOODUNIT")).setValue(pickedValue(*p, r, "GOODUNIT"));
        // A new finished good starts with quantity 1.
        cdsMain.fieldByName(QStringLiteral("NUM")).setValue(Variant(1.0));
        cdsMain.post();
    }
    ShowHeader();
}

void TFRM_ZCGoodQd::AddComponents(const QString& byName, const QString& byCode) {
    // Requires the same editable state that PlaceLinesButton checks for the ellipsis.
    if (!cdsMain.active() || cdsMain.readOnly() || !cdsDetail.active() || !btnSave->isEnabled()) return;
    const Variant picked = findGoodsFor(byName, byCode, false);
    const DataPacket* p = picked.packet();
    if (!p) return;
    // With an empty head, finished is 0, so only goods key 0 would be skipped as the finished
    // good.
    const int finished = cdsMain.isEmpty() ? 0 : cdsMain.value(QStringLiteral("GOODIDX")).toInt();
    for (size_t r = 0; r < p->rows.size(); ++r) {
        const int goods = pickedValue(*p, r, "GOODSIDX").toInt();
        // The finished good itself and a component already listed are skipped.
        if (goods == finished || !cdsDetail.lookup(QStringLiteral("GOODIDX"), Variant(int32_t(goods)), QStringLiteral("GOODIDX")).isNull()) continue;
        const Variant current = cdsDetail.isEmpty() ? Variant() : cdsDetail.value(QStringLiteral("GOODIDX"));
        // A current line with no positive GOODIDX, such as the blank line added by the menu, is
        // filled in place; otherwise a new line is appended. Example: lines A(5) and a blank line,
        // with the blank line current, and two goods picked: the first fills the blank line, and
        // the second is appended, because the current line now holds the first.
        if (cdsDetail.isEmpty())
            cdsDetail.append();
        else if (current.toInt() > 0)
            cdsDetail.append();
        else
            cdsDetail.edit();
        cdsDetail.fieldByName(QStringLiteral("GOODIDX")).setValue(Variant(int32_t(goods)));
        for (const char* f : {"GOODCODE", "GOODNAME", "GOODSPEC", "GOODUNIT"}) cdsDetail.fieldByName(QString::fromLatin1(f)).setValue(pickedValue(*p, r, f));
        // Each new component starts with quantity 1.
        cdsDetail.fieldByName(QStringLiteral("NUM")).setValue(Variant(1.0));
        cdsDetail.post();
    }
}

void TFRM_ZCGoodQd::AppendLine() {
    // Requires at least one line, so the first line has to come from the ellipsis or Enter.
    if (!cdsDetail.active() || cdsDetail.isEmpty() || cdsDetail.readOnly()) return;
    cdsDetail.append();
}

void TFRM_ZCGoodQd::DeleteLine() {
    if (!cdsDetail.active() || cdsDetail.isEmpty() || cdsDetail.readOnly()) return;
    cdsDetail.deleteRecord();
}

bool TFRM_ZCGoodQd::ValidateBOM() {
    if (cdsDetail.active() && !cdsDetail.isEmpty()) {
        // Moving back one row and then to the last row leaves the cursor on the last line before
        // the checks run.
        cdsDetail.prior();
        cdsDetail.last();
    }
    // A set that is not editable, as in a view-only load, never validates.
    if (!cdsMain.active() || !cdsDetail.active() || cdsMain.readOnly() || cdsDetail.readOnly()) return false;
    cdsMain.checkBrowseMode();
    cdsDetail.checkBrowseMode();
    // No pending change counts as valid, so SaveBOM returns true without sending anything.
    if (cdsMain.changeCount() == 0 && cdsDetail.changeCount() == 0) return true;
    const QString caption = QStringLiteral("货品配置，组装拆卸");
    // A head without any component line is refused.
    if (!cdsMain.isEmpty() && cdsDetail.isEmpty()) {
        msgbox::ShowMsgBox(QStringLiteral("请维护子货品！"), caption, 1);
        return false;
    }
    // No head and no lines pass, because there is nothing to check.
    if (cdsMain.isEmpty()) return true;
    // Only a null quantity is refused here; the value itself is not range-checked.
    if (cdsMain.value(QStringLiteral("NUM")).isNull()) {
        msgbox::ShowMsgBox(QStringLiteral("请填写正确的数量！"), caption, 1);
        return false;
    }
    return true;
}

bool TFRM_ZCGoodQd::SaveBOM() {
    if (!ValidateBOM()) return false;
    // Only a set with changes sends its delta. When neither has changes, the call returns true and
    // the dialog stays open.
    Variant head = cdsMain.changeCount() > 0 ? cdsMain.delta() : Variant();
    Variant lines = cdsDetail.changeCount() > 0 ? cdsDetail.delta() : Variant();
    if (head.isNull() && lines.isNull()) return true;
    // The key sent is the head's IDX when it is positive, else bomIdx when that is positive, else
    // 0. A new BOM loaded with -1 therefore sends 0.
    const int idx = cdsMain.isEmpty() ? 0 : cdsMain.value(QStringLiteral("IDX")).toInt();
    bool ok = false;
    Variant error;
    OleCheck(AppClient->UTwoDeltaData(AppClient->AccountIdx, idx > 0 ? idx : (bomIdx > 0 ? bomIdx : 0), AppClient->UserName, head, lines, ok, error,
                                      QStringLiteral("UBSCEUpdateGOODPZMTB")));
    if (!ok) {
        // On failure the dialog stays open and the change logs keep the edits for another try.
        msgbox::ShowMsgBox(QStringLiteral("保存失败！"), kBomCaption, 1);
        return false;
    }
    msgbox::ShowNotice(QStringLiteral("保存成功！"), kBomCaption);
    // Merging the logs resets the change counts, so the sent changes are not counted again.
    cdsMain.mergeChangeLog();
    cdsDetail.mergeChangeLog();
    accept();
    return true;
}

bool TFRM_ZCGoodQd::DeleteBOM() {
    // Only an open head can be deleted. The confirmation comes before anything is changed.
    if (!cdsMain.active() || cdsMain.isEmpty()) return false;
    if (msgbox::showBox(QStringLiteral("确定要删除吗？"), QStringLiteral("物料清单"), msgbox::Icon::Question, msgbox::Buttons::OkCancel, -1,
                        "ShowMessageBox") != msgbox::Ok)
        return false;
    bomIdx = cdsMain.value(QStringLiteral("IDX")).toInt();
    // Read-only is lifted so that a BOM loaded for viewing can still be deleted.
    cdsDetail.setReadOnly(false);
    cdsMain.setReadOnly(false);
    while (cdsDetail.active() && !cdsDetail.isEmpty()) cdsDetail.deleteRecord();
    cdsMain.deleteRecord();
    // The head always has a delta here, because its record was just deleted.
    Variant head = cdsMain.delta();
    // A BOM without lines sends no line delta.
    Variant lines = cdsDetail.changeCount() > 0 ? cdsDetail.delta() : Variant();
    bool ok = false;
    Variant error;
    OleCheck(AppClient->UTwoDeltaData(AppClient->AccountIdx, bomIdx, AppClient->UserName, head, lines, ok, error, QStringLiteral("UBSCEUpdateGOODPZMTB")));
    if (ok)
        msgbox::ShowNotice(QStringLiteral("保存成功！"), kBomCaption);
    else
        msgbox::ShowMsgBox(QStringLiteral("保存失败！"), kBomCaption, 1);
    // The local sets are not reloaded; the list that called this reloads itself.
    return ok;
}

void TFRM_ZCGoodQd::ExportLines() {
    if (!cdsDetail.active() || cdsDetail.isEmpty()) return;
    xls::SaveGridToExcel(*grid);
}

TFRM_ZCGoodQd* ShowZCGoodQd(int bomIdx, bool viewOnly) {
    // Any exception thrown while loading deletes the editor and gives nullptr.
    auto* e = new TFRM_ZCGoodQd;
    try {
        e->LoadBom(bomIdx);
    } catch (...) {
        delete e;
        return nullptr;
    }
    // View-only is applied after loading, so the ellipsis placement sees the loaded sets.
    e->SetViewOnly(viewOnly);
    return e;
}

}  // namespace belq::warehouse
