/*
 * A dialog that edits a copy of a condition packet, a DataPacket whose rows are keyed by an
 * integer "ID" field and carry QueryVal1, QueryVal2 and related fields. The constructor copies the
 * packet and builds one panel per fixed condition, hiding each panel whose ID has no row.
 * FillControls must then load the controls from the rows, and suiButton1Click writes them back
 * into rows_, which result() hands out. Button edits keep their IDX text in hints_ and their
 * visible text in the edit, stored as QueryVal1 and QueryVal2. EditQueryParams runs this sequence
 * and replaces the caller's packet only on confirmation.
 */
#include "QueryParamForm.h"

#include "AppClient.h"
#include "ClientDataSet.h"
#include "MsgBox.h"
#include "Openers.h"
#include "ReportConditions.h"
#include "ReportsRegister.h"
#include "SelectBillTypeForm.h"
#include "SharedRoutines.h"
#include "SortTree.h"
#include "TreeComboBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace belq::reports {

namespace {

const QString kAllWarehouses = QStringLiteral("全部仓库");
const QString kAllGoodsSorts = QStringLiteral("所有货品类别");
const QStringList kStates{QStringLiteral("全部"), QStringLiteral("已审核"), QStringLiteral("已作废"), QStringLiteral("已红冲"), QStringLiteral("红冲单")};
const QStringList kNumberOps{QStringLiteral("等于"), QStringLiteral("大于"),     QStringLiteral("大于等于"),
                             QStringLiteral("小于"), QStringLiteral("小于等于"), QStringLiteral("不等于")};
const QStringList kTextOps{QStringLiteral("包含"), QStringLiteral("等于"), QStringLiteral("前包含"), QStringLiteral("不包含"), QStringLiteral("不等于")};

// Only the first ten characters are parsed, so a stored value with a time part after the date
// still reads. Text not in yyyy-MM-dd form gives an invalid QDate, which FillControls replaces
// with its defaults.
QDate readDate(const QString& text) { return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")); }

}  // namespace

TQueryParamForm::TQueryParamForm(const Variant& packet, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("查询/过滤"));
    // Must come before any panel is built, since panel() and the transfer test use rowOf. A packet
    // that holds no DataPacket leaves rows_ empty, so every panel is hidden and result() returns
    // an empty packet.
    if (const DataPacket* p = packet.packet()) rows_ = *p;

    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left);

    dtp1 = new QDateEdit(this);
    dtp2 = new QDateEdit(this);
    for (QDateEdit* d : {dtp1, dtp2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    auto* dates = new QWidget(this);
    auto* dl = new QHBoxLayout(dates);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(dtp1);
    dl->addWidget(new QLabel(QStringLiteral("到"), dates));
    dl->addWidget(dtp2);

    // Builds a read-only edit with an optional ">>" button and returns the container with the
    // edit. The text can then change only through the picker or the panel's clear button.
    auto buttonEdit = [this](const std::function<void(QLineEdit*)>& pick) {
        auto* w = new QWidget(this);
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        auto* e = new QLineEdit(w);
        e->setReadOnly(true);
        l->addWidget(e);
        if (pick) {
            auto* b = new QPushButton(QStringLiteral(">>"), w);
            b->setFixedWidth(30);
            b->setAutoDefault(false);  // Enter in a field never runs a picker
            connect(b, &QPushButton::clicked, this, [e, pick] { pick(e); });
            l->addWidget(b);
        }
        return std::make_pair(w, e);
    };
    // The trade-unit picker receives the current IDs from hints_ and the shown names and may
    // change both. They are stored only when it returns true, and nothing happens when no picker
    // is registered.
    auto [tradeW, tradeE] = buttonEdit([this](QLineEdit* e) {
        const auto& f = sharedOpeners().selectTradeUnitList;
        // operator[] inserts an empty hint on first use, so an untouched edit reads as no IDs.
        QString ids = hints_[e], names = e->text();
        if (f && f(ids, names)) {
            hints_[e] = ids;
            e->setText(names);
        }
    });
    RzButtonEdit1 = tradeE;
    // The goods categories as a drop-down tree under "所有货品类别".
    SortTree = new TreeComboBox(this);
    SortTree->treeWidget()->setToolTip(kAllGoodsSorts);
    auto [goodsW, goodsE] = buttonEdit([this](QLineEdit*) { PickGoods(); });
    RzButtonEdit7 = goodsE;
    auto [batchW, batchE] = buttonEdit([this](QLineEdit*) { PickBatchClicked(); });
    RzButtonEdit2 = batchE;
    // Bill types follow the same pattern through SelectBillTypes: the stored IDs go in, and both
    // sides are kept only on success.
    auto [typesW, typesE] = buttonEdit([this](QLineEdit* e) {
        QString ids = hints_[e], names = e->text();
        if (SelectBillTypes(ids, names)) {
            hints_[e] = ids;
            e->setText(names);
        }
    });
    edtBillType = typesE;
    cbbStorage = new QComboBox(this);
    cbStorIn = new QComboBox(this);
    cbbBillState = new QComboBox(this);
    cbbBillState->addItems(kStates);
    cbDoMan = new QComboBox(this);
    cbDepart = new QComboBox(this);
    cbBillMan = new QComboBox(this);
    cbAuditMan = new QComboBox(this);

    // Returns a closure that empties the IDX hint and the text together. suiButton1Click then
    // writes an empty QueryVal1, and that marks the row unused.
    auto clearEdit = [this](QLineEdit* e) {
        return [this, e] {
            hints_[e].clear();
            e->clear();
        };
    };
    // When the packet has an incoming-warehouse row, the first warehouse panel is labelled as the
    // outgoing one.
    const bool transfer = rowOf(qcStorageIn) >= 0;
    // Clearing the date does not empty it. It resets the range to the first of the month through
    // today, the same default FillControls uses for an empty QueryVal1.
    left->addWidget(panel(qcBillDate, QStringLiteral("单据日期："), dates, [this] {
        dtp1->setDate(GetFirstDayOfMonth());
        dtp2->setDate(QDate::currentDate());
    }));
    left->addWidget(panel(qcTradeUnit, QStringLiteral("往来单位："), tradeW, clearEdit(RzButtonEdit1)));
    left->addWidget(panel(qcStorage, transfer ? QStringLiteral("出库仓库") : QStringLiteral("仓库："), cbbStorage, [this] { cbbStorage->setCurrentIndex(0); }));
    left->addWidget(panel(qcStorageIn, QStringLiteral("入库仓库："), cbStorIn, [this] { cbStorIn->setCurrentIndex(0); }));
    // Clearing the category selects the first top-level item. suiButton1Click writes "0" for it
    // unless the cache holds a category of that name.
    left->addWidget(panel(qcGoodsSort, QStringLiteral("货品类别："), SortTree, [this] {
        QTreeWidget* t = SortTree->treeWidget();
        SortTree->setSelectedItem(t->topLevelItemCount() ? t->topLevelItem(0) : nullptr);
    }));
    left->addWidget(panel(qcGoods, QStringLiteral("货品："), goodsW, clearEdit(RzButtonEdit7)));
    left->addWidget(panel(qcBatch, QStringLiteral("批号："), batchW, clearEdit(RzButtonEdit2)));
    left->addWidget(panel(qcBillType, QStringLiteral("单据类型："), typesW, clearEdit(edtBillType)));
    left->addWidget(panel(qcBillState, QStringLiteral("单据状态："), cbbBillState, [this] { cbbBillState->setCurrentIndex(0); }));
    // Index -1 means no choice, and suiButton1Click stores both values of such a row as empty.
    left->addWidget(panel(qcOperator, QStringLiteral("业务员："), cbDoMan, [this] { cbDoMan->setCurrentIndex(-1); }));
    left->addWidget(panel(qcDepartment, QStringLiteral("部门："), cbDepart, [this] { cbDepart->setCurrentIndex(-1); }));
    left->addWidget(panel(qcBillMaker, QStringLiteral("制单人："), cbBillMan, [this] { cbBillMan->setCurrentIndex(-1); }));
    left->addWidget(panel(qcAuditor, QStringLiteral("审核人："), cbAuditMan, [this] { cbAuditMan->setCurrentIndex(-1); }));
    left->addStretch();

    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    grid = makeConditionGrid(this);
    right->addWidget(grid, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定查询"), this);
    auto* clear = new QPushButton(QStringLiteral("清空所有查询条件"), this);
    buttons->addWidget(ok);
    buttons->addWidget(clear);
    right->addLayout(buttons);
    // The dialog closes only when validation passes. On a bad number it stays open with the
    // offending cell focused.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (suiButton1Click()) accept();
    });
    connect(clear, &QPushButton::clicked, this, &TQueryParamForm::ClearAll);
    // Another warehouse: the batch chosen in the old one no longer applies.
    connect(cbbStorage, &QComboBox::currentIndexChanged, this, [this] {
        // Reacts to every index change of the outgoing-warehouse combo, and only when the packet
        // has a batch row.
        if (rowOf(qcBatch) >= 0) clearBatch();
    });
}

void TQueryParamForm::clearBatch() {
    hints_[RzButtonEdit2].clear();
    RzButtonEdit2->clear();
}

// Stores the goods IDX as the hint and shows the name with the spec in 【】 when it has one. For
// example, name A with spec B shows "A【B】". The batch is then emptied because it belonged to the
// previous goods item.
void TQueryParamForm::PickGoods() {
    const auto goods = FindSingleGoods();
    if (!goods) return;
    hints_[RzButtonEdit7] = QString::number(goods->idx);
    RzButtonEdit7->setText(goods->name + (goods->spec.isEmpty() ? QString() : QStringLiteral("【") + goods->spec + QStringLiteral("】")));
    if (rowOf(qcBatch) >= 0) clearBatch();
}

void TQueryParamForm::PickBatchClicked() {
    // An empty hint converts to 0, so with no goods chosen the message is shown and no picker
    // opens.
    const int goods = hints_[RzButtonEdit7].toInt();
    if (goods <= 0) {
        msgbox::ShowMessage(QStringLiteral("请先选择货品！"));
        return;
    }
    // No selection or the all-warehouses entry sends warehouse 0 to the batch picker; otherwise
    // the item's data is sent. Only the batch IDX and code are kept.
    const bool all = cbbStorage->currentIndex() < 0 || cbbStorage->currentText() == kAllWarehouses;
    int batch = 0;
    QString code;
    double usable = 0, price = 0;
    if (!PickBatch(all ? 0 : cbbStorage->currentData().toInt(), goods, batch, code, usable, price)) return;
    hints_[RzButtonEdit2] = QString::number(batch);
    RzButtonEdit2->setText(code);
}

// A linear scan comparing each row's ID. The first matching row wins when IDs repeat, and it
// returns -1 when the packet has no ID field.
int TQueryParamForm::rowOf(int id) const {
    const int f = rows_.fieldIndex(QStringLiteral("ID"));
    if (f < 0) return -1;
    for (size_t i = 0; i < rows_.rows.size(); ++i)
        if (rows_.rows[i][size_t(f)].toInt() == id) return int(i);
    return -1;
}

// Returns an empty string both for a missing row or field and for an empty value, so callers treat
// all three alike.
QString TQueryParamForm::val(int id, const char* field) const {
    const int r = rowOf(id), f = rows_.fieldIndex(QString::fromLatin1(field));
    return r < 0 || f < 0 ? QString() : rows_.rows[size_t(r)][size_t(f)].toString();
}

// Does nothing when the row or field is missing, so writes for conditions the packet lacks are
// dropped. Values are always stored as strings.
void TQueryParamForm::set(int id, const char* field, const QString& value) {
    const int r = rowOf(id), f = rows_.fieldIndex(QString::fromLatin1(field));
    if (r >= 0 && f >= 0) rows_.rows[size_t(r)][size_t(f)] = Variant(value);
}

// Reparents the control into a row with a 70-pixel caption and a "清" button that runs the given
// clear action. The row is visible only when the packet holds its ID.
QWidget* TQueryParamForm::panel(int id, const QString& label, QWidget* control, const std::function<void()>& clear) {
    auto* w = new QWidget(this);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label, w);
    caption->setFixedWidth(70);
    l->addWidget(caption);
    control->setParent(w);
    l->addWidget(control, 1);
    auto* b = new QPushButton(QStringLiteral("清"), w);
    b->setFixedWidth(30);
    connect(b, &QPushButton::clicked, this, clear);
    l->addWidget(b);
    w->setVisible(rowOf(id) >= 0);
    return w;
}

void TQueryParamForm::fillWarehouse(QComboBox* combo, int id) {
    if (rowOf(id) < 0) return;
    combo->clear();
    // The "NoFenCang" marker in QueryStr locks the combo on a single all-warehouses entry with
    // data 0.
    if (val(id, "QueryStr") == QLatin1String("NoFenCang")) {
        combo->addItem(kAllWarehouses, 0);
        combo->setCurrentIndex(0);
        combo->setEnabled(false);
        return;
    }
    // Otherwise the combo is refilled and the first item selected. QueryVal2 holds the saved combo
    // index and is used when it is an integer in range; if not, and QueryVal1 is set, the item
    // whose text equals QueryStr is used. For example, "3" with five items selects index 3, while
    // "7" falls back to the text.
    FillWarehouseCombo(combo, true);
    combo->setCurrentIndex(0);
    bool ok = false;
    const int at = val(id, "QueryVal2").toInt(&ok);
    if (!val(id, "QueryVal2").isEmpty() && ok && at >= 0 && at < combo->count())
        combo->setCurrentIndex(at);
    else if (!val(id, "QueryVal1").isEmpty()) {
        const int found = combo->findText(val(id, "QueryStr"));
        if (found >= 0) combo->setCurrentIndex(found);
    }
}

// Department and salesman have their own fillers; every other ID, the bill maker and auditor here,
// gets the user list.
void TQueryParamForm::fillList(QComboBox* combo, int id) {
    if (rowOf(id) < 0) return;
    if (id == qcDepartment)
        FillDepartmentCombo(combo);
    else if (id == qcOperator)
        FillEmployeeCombo(combo, 0);
    else
        FillUserCombo(combo);
    combo->setCurrentIndex(-1);
    // The saved index in QueryVal2 is restored only when QueryVal1 is set. An index outside the
    // list leaves no selection.
    if (!val(id, "QueryVal1").isEmpty()) {
        const int at = val(id, "QueryVal2").toInt();
        combo->setCurrentIndex(at >= 0 && at < combo->count() ? at : -1);
    }
}

// Collects the rows whose ID is at least qcColumnFirst and sorts them by ID. Grid order therefore
// follows the IDs, not the packet order.
void TQueryParamForm::fillGrid() {
    std::vector<int> order;
    const int fId = rows_.fieldIndex(QStringLiteral("ID"));
    for (size_t i = 0; i < rows_.rows.size(); ++i)
        if (fId >= 0 && rows_.rows[i][size_t(fId)].toInt() >= qcColumnFirst) order.push_back(int(i));
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return rows_.rows[size_t(a)][size_t(fId)].toInt() < rows_.rows[size_t(b)][size_t(fId)].toInt(); });
    grid->setRowCount(int(order.size()));
    for (int r = 0; r < int(order.size()); ++r) {
        const int id = rows_.rows[size_t(order[size_t(r)])][size_t(fId)].toInt();
        auto* name = new QTableWidgetItem(val(id, "ShowName"));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The row's ID rides in column 0's UserRole, and suiButton1Click reads it back to find the
        // packet row.
        name->setData(Qt::UserRole, id);
        grid->setItem(r, 0, name);
        auto* op = new QComboBox(grid);
        // QueryType 1 gets the numeric operators and any other type the text ones. A saved
        // operator not in the list leaves the first one selected.
        op->addItems(val(id, "QueryType").toInt() == 1 ? kNumberOps : kTextOps);
        op->setCurrentText(val(id, "QueryTypeStr"));
        grid->setCellWidget(r, 1, op);
        grid->setItem(r, 2, new QTableWidgetItem(val(id, "QueryVal1")));
    }
}

// Loads every control from rows_. It must run after construction and before the dialog is shown,
// and ClearAll runs it again.
void TQueryParamForm::FillControls() {
    if (rowOf(qcBillDate) >= 0) {
        if (val(qcBillDate, "QueryVal1").isEmpty()) {
            dtp1->setDate(GetFirstDayOfMonth());
            dtp2->setDate(QDate::currentDate());
        } else {
            const QDate b = readDate(val(qcBillDate, "QueryVal1")), e = readDate(val(qcBillDate, "QueryVal2"));
            dtp1->setDate(b.isValid() ? b : GetFirstDayOfMonth());
            dtp2->setDate(e.isValid() ? e : QDate::currentDate());
        }
    }
    for (const auto& [id, edit] : std::initializer_list<std::pair<int, QLineEdit*>>{
             {qcTradeUnit, RzButtonEdit1}, {qcGoods, RzButtonEdit7}, {qcBatch, RzButtonEdit2}, {qcBillType, edtBillType}}) {
        // QueryVal1 is the IDX side and QueryVal2 the shown text. A missing row loads both as
        // empty.
        hints_[edit] = val(id, "QueryVal1");
        edit->setText(val(id, "QueryVal2"));
    }
    if (rowOf(qcGoodsSort) >= 0) {
        // The tree (its root first), then the category in force, found by its name.
        SortTree->setSelectedItem(nullptr);
        LoadSortTree(SortTree->treeWidget(), skGoods);
        const QString idx = val(qcGoodsSort, "QueryVal1");
        ClientDataSet* cache = SortCache(skGoods);
        if (!idx.isEmpty() && cache && cache->active()) {
            // The IDX is turned into a SortName through the cache, and the tree is searched by
            // that exact name at any depth. The first match wins when names repeat.
            const QString name = cache->lookup(QStringLiteral("idx"), Variant(int32_t(idx.toInt())), QStringLiteral("SortName")).toString().trimmed();
            const auto found = SortTree->treeWidget()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
            if (!name.isEmpty() && !found.isEmpty()) SortTree->setSelectedItem(found.first());
        }
    }
    fillWarehouse(cbbStorage, qcStorage);
    fillWarehouse(cbStorIn, qcStorageIn);
    // The saved state index is clamped to the list. An empty or missing value gives 0, the first
    // state.
    cbbBillState->setCurrentIndex(std::clamp(val(qcBillState, "QueryVal1").toInt(), 0, int(kStates.size()) - 1));
    fillList(cbDepart, qcDepartment);
    fillList(cbDoMan, qcOperator);
    fillList(cbBillMan, qcBillMaker);
    fillList(cbAuditMan, qcAuditor);
    fillGrid();
}

// Validates every number row before writing anything, so a failure leaves rows_ untouched. For
// example, "12.5" passes, "abc" fails, and an empty value is allowed.
bool TQueryParamForm::suiButton1Click() {
    for (int r = 0; r < grid->rowCount(); ++r) {
        const int id = grid->item(r, 0)->data(Qt::UserRole).toInt();
        const QString v = grid->item(r, 2) ? grid->item(r, 2)->text().trimmed() : QString();
        if (val(id, "QueryType").toInt() == 1 && !v.isEmpty()) {
            bool ok = false;
            v.toDouble(&ok);
            if (!ok) {
                msgbox::ShowMessage(QStringLiteral("请输入正确的数值！"));
                grid->setCurrentCell(r, 2);
                return false;
            }
        }
    }
    for (int r = 0; r < grid->rowCount(); ++r) {
        const int id = grid->item(r, 0)->data(Qt::UserRole).toInt();
        set(id, "QueryVal1", grid->item(r, 2) ? grid->item(r, 2)->text().trimmed() : QString());
        // The operator is kept as its text, which fillGrid restores with setCurrentText.
        if (auto* op = qobject_cast<QComboBox*>(grid->cellWidget(r, 1))) set(id, "QueryTypeStr", op->currentText());
    }
    set(qcBillDate, "QueryVal1", dtp1->date().toString(QStringLiteral("yyyy-MM-dd")));
    set(qcBillDate, "QueryVal2", dtp2->date().toString(QStringLiteral("yyyy-MM-dd")));
    for (const auto& [id, edit] : std::initializer_list<std::pair<int, QLineEdit*>>{
             {qcTradeUnit, RzButtonEdit1}, {qcGoods, RzButtonEdit7}, {qcBatch, RzButtonEdit2}, {qcBillType, edtBillType}}) {
        set(id, "QueryVal1", hints_[edit]);
        set(id, "QueryVal2", edit->text());
    }
    // Runs only with an item selected; otherwise the category row keeps its previous values. A
    // name not found in the cache, such as the root's, stores IDX "0" with an empty code.
    if (const QTreeWidgetItem* node = SortTree->selectedItem()) {
        // The chosen category by its name; the root (no category of that name) means all.
        QString idx = QStringLiteral("0"), code;
        ClientDataSet* cache = SortCache(skGoods);
        const int fn = cache && cache->active() ? cache->fieldIndex(QStringLiteral("SortName")) : -1;
        for (int r = 0; fn >= 0 && r < cache->recordCount(); ++r)
            if (cache->valueAt(r, fn).toString().trimmed() == node->text(0).trimmed()) {
                idx = cache->valueAt(r, cache->fieldIndex(QStringLiteral("idx"))).toString();
                code = cache->valueAt(r, cache->fieldIndex(QStringLiteral("SortCode"))).toString();
                break;
            }
        set(qcGoodsSort, "QueryVal1", idx);
        set(qcGoodsSort, "QueryVal2", code);
    }
    for (const auto& [id, combo] : std::initializer_list<std::pair<int, QComboBox*>>{{qcStorage, cbbStorage}, {qcStorageIn, cbStorIn}}) {
        // No selection or the all-warehouses entry stores both values as empty, which marks the
        // row unused. Otherwise the item's data and its index are stored, and the index is what
        // fillWarehouse restores first.
        const bool all = combo->currentIndex() < 0 || combo->currentText() == kAllWarehouses;
        set(id, "QueryVal1", all ? QString() : QString::number(combo->currentData().toInt()));
        set(id, "QueryVal2", all ? QString() : QString::number(combo->currentIndex()));
    }
    set(qcBillState, "QueryVal1", QString::number(cbbBillState->currentIndex()));
    set(qcBillState, "QueryVal2", cbbBillState->currentText());
    for (const auto& [id, combo] : std::initializer_list<std::pair<int, QComboBox*>>{
             {qcDepartment, cbDepart}, {qcOperator, cbDoMan}, {qcBillMaker, cbBillMan}, {qcAuditor, cbAuditMan}}) {
        // An unselected list stores empty values, and a chosen one stores its data and index.
        const bool none = combo->currentIndex() < 0;
        set(id, "QueryVal1", none ? QString() : QString::number(combo->currentData().toInt()));
        set(id, "QueryVal2", none ? QString() : QString::number(combo->currentIndex()));
    }
    // isUse is recomputed for every row from whether QueryVal1 is non-blank. The bill-state row
    // therefore always counts as used when present, since its index such as "0" is never empty.
    const int use = rows_.fieldIndex(QStringLiteral("isUse")), v1 = rows_.fieldIndex(QStringLiteral("QueryVal1"));
    if (use >= 0 && v1 >= 0)
        for (VariantList& r : rows_.rows) r[size_t(use)] = Variant(!r[size_t(v1)].toString().trimmed().isEmpty());
    return true;
}

// Empties QueryVal1 and QueryVal2 on every row and reloads the controls to their defaults.
// Operators and isUse stay as they were until the next confirmation.
void TQueryParamForm::ClearAll() {
    const int v1 = rows_.fieldIndex(QStringLiteral("QueryVal1")), v2 = rows_.fieldIndex(QStringLiteral("QueryVal2"));
    for (VariantList& r : rows_.rows) {
        if (v1 >= 0) r[size_t(v1)] = Variant(QString());
        if (v2 >= 0) r[size_t(v2)] = Variant(QString());
    }
    FillControls();
}

// Three columns and no rows. The minimum width of 390 pixels is 100 and 90 for the first two
// columns, 140 for the value and 60 more.
QTableWidget* makeConditionGrid(QWidget* parent) {
    auto* grid = new QTableWidget(0, 3, parent);
    grid->setHorizontalHeaderLabels({QStringLiteral("检索字段"), QStringLiteral("条件"), QStringLiteral("检索值")});
    grid->horizontalHeader()->setStretchLastSection(true);
    // All three columns in view: the value column keeps at least 140 pixels.
    grid->setColumnWidth(0, 100);
    grid->setColumnWidth(1, 90);
    grid->setMinimumWidth(100 + 90 + 140 + 60);
    return grid;
}

bool EditQueryParams(Variant& packet, const Variant&) {
    TQueryParamForm form(packet);
    form.FillControls();
    bool confirmed = false;
    // With AutoConfirmQuery set, the dialog is never shown. The loaded controls are validated and
    // written back directly.
    if (AppClient && AppClient->AutoConfirmQuery)
        confirmed = form.suiButton1Click();
    else
        confirmed = form.exec() == QDialog::Accepted;
    // The caller's packet is replaced only on confirmation; a cancel or failed validation leaves
    // it as it was.
    if (confirmed) packet = form.result();
    return confirmed;
}

}  // namespace belq::reports
