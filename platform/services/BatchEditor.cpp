/*
 * A modal dialog that edits the batch lines of one goods item taken from a bill's line packet. The
 * constructor registers itself as the current dialog, builds the labels, the batch and quantity
 * fields and a grid over cdsBatch_. It then calls load, which copies the goods' batched lines into
 * cdsBatch_ and prepares the numbering of new lines. Enter in the batch field sets quantity 1 and
 * either adds at once (auto mode) or moves to the quantity field, where Enter adds. confirm
 * enforces the row limit, and EditBatchNumbers writes cdsBatch_ back into the caller's packet only
 * when the dialog is accepted.
 */
#include "BatchEditor.h"

#include "DBGrid.h"
#include "DataSetModel.h"
#include "MsgBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace belq {

namespace {
// Only one dialog is tracked. A newer dialog overwrites the pointer, and a destructor clears it
// only while it still points to its own dialog.
TBatchEditForm* g_current = nullptr;
}

TBatchEditForm* TBatchEditForm::current() { return g_current; }

TBatchEditForm::TBatchEditForm(const TGoodInfo& goods, int rowLimit, const Variant& lines, QWidget* parent) : QDialog(parent), goods_(goods), limit_(rowLimit) {
    g_current = this;
    setWindowTitle(QStringLiteral("批号编辑"));
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("货品编码：")), 0, 0);
    top->addWidget(new QLabel(goods.goodsCode), 0, 1);
    top->addWidget(new QLabel(QStringLiteral("货品名称：")), 1, 0);
    top->addWidget(new QLabel(goods.goodsName), 1, 1);
    top->addWidget(new QLabel(QStringLiteral("货品规格：")), 2, 0);
    top->addWidget(new QLabel(goods.goodsSpec), 2, 1);
    auto_ = new QRadioButton(QStringLiteral("自动"));
    enter_ = new QRadioButton(QStringLiteral("回车"));
    // Auto mode is the default, so a batch entered with Enter is added at once with quantity 1.
    auto_->setChecked(true);
    top->addWidget(auto_, 0, 2);
    top->addWidget(enter_, 1, 2);

    auto* entry = new QHBoxLayout;
    edit1_ = new QLineEdit;
    edit2_ = new QLineEdit;
    entry->addWidget(new QLabel(QStringLiteral("批号：")));
    entry->addWidget(edit1_);
    entry->addWidget(new QLabel(QStringLiteral("数量：")));
    entry->addWidget(edit2_);
    // Both fields route Enter through eventFilter.
    edit1_->installEventFilter(this);
    edit2_->installEventFilter(this);

    grid_ = new DBGrid;
    model_ = new DataSetModel(&cdsBatch_, this);
    // load fills cdsBatch_ before the grid receives the model.
    load(lines);
    grid_->setModel(model_);
    auto column = [](const QString& field, const QString& title, FooterKind footer = FooterKind::None) {
        DBGridColumn c;
        c.fieldName = field;
        c.title = title;
        c.footer = footer;
        return c;
    };
    grid_->addColumn(column(QStringLiteral("Batch"), QStringLiteral("批号")));
    grid_->addColumn(column(QStringLiteral("Number"), QStringLiteral("数量"), FooterKind::Sum));
    grid_->addColumn(column(QStringLiteral("GoodUnit"), QStringLiteral("单位")));
    grid_->setFrozenColumns(1);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        // The delete action removes the grid's current record from cdsBatch_.
        menu.addAction(QStringLiteral("删除明细"), this, &TBatchEditForm::deleteCurrentRow);
        menu.exec(grid_->viewport()->mapToGlobal(pos));
    });

    auto* ok = new QPushButton(QStringLiteral("确定"));
    // Enter in the entry fields must not click OK as the dialog's default button.
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TBatchEditForm::confirm);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(entry);
    main->addWidget(grid_);
    main->addWidget(ok, 0, Qt::AlignRight);
}

TBatchEditForm::~TBatchEditForm() {
    if (g_current == this) g_current = nullptr;
    // The grid drops the model before cdsBatch_, which the model reads, is destroyed with the
    // members.
    grid_->setModel(nullptr);
}

void TBatchEditForm::load(const Variant& lines) {
    cdsBatch_.createDataSet({{QStringLiteral("SNO"), FieldType::Integer, 0},
                             {QStringLiteral("Batch"), FieldType::String, 50},
                             {QStringLiteral("Number"), FieldType::Float, 0},
                             {QStringLiteral("GoodUnit"), FieldType::String, 10},
                             {QStringLiteral("isNew"), FieldType::Boolean, 0}});
    // Rows are kept in SNO order, matching the bill's line numbering.
    cdsBatch_.setIndexFieldNames(QStringLiteral("SNO"));
    ClientDataSet src;
    src.setData(lines);
    int maxSno = 0;
    if (src.active()) {
        // Every line of the bill counts for the numbering of new lines.
        for (src.first(); !src.eof(); src.next()) maxSno = std::max(maxSno, src.fieldByName(QStringLiteral("SNO")).asInteger());
        src.setIndexFieldNames(QStringLiteral("SNO"));
        src.setFilter(QStringLiteral("GoodID = ") + QString::number(goods_.goodsIdx));
        src.setFiltered(true);
        src.first();
        // Because of the SNO index this is the goods' lowest line number, even when that line has
        // no batch.
        if (!src.eof()) originSno_ = src.fieldByName(QStringLiteral("SNO")).asInteger();
        // Every batched line of the goods is listed; lines without a batch are skipped.
        for (; !src.eof(); src.next()) {
            const QString batch = src.fieldByName(QStringLiteral("Batch")).asString().trimmed();
            if (batch.isEmpty()) continue;
            cdsBatch_.append();
            cdsBatch_.fieldByName(QStringLiteral("SNO")).setValue(src.fieldByName(QStringLiteral("SNO")).asVariant());
            cdsBatch_.fieldByName(QStringLiteral("Batch")).setValue(src.fieldByName(QStringLiteral("Batch")).asVariant());
            cdsBatch_.fieldByName(QStringLiteral("GoodUnit")).setValue(src.fieldByName(QStringLiteral("GoodUnit")).asVariant());
            // The bill's NumBill becomes the batch quantity.
            cdsBatch_.fieldByName(QStringLiteral("Number")).setValue(src.fieldByName(QStringLiteral("NumBill")).asVariant());
            cdsBatch_.fieldByName(QStringLiteral("isNew")).setValue(Variant(false));
            cdsBatch_.post();
        }
    }
    // For example, lines numbered 1 to 3 make new batches start at 4.
    nextSno_ = maxSno + 1;
}

void TBatchEditForm::addBatch() {
    const QString batch = edit1_->text().trimmed();
    // An empty batch is ignored without a message.
    if (batch.isEmpty()) return;
    bool ok = false;
    // A quantity that does not parse, such as "abc", is refused with a message and nothing is
    // added.
    const double quantity = edit2_->text().trimmed().toDouble(&ok);
    if (!ok) {
        msgbox::ShowMessage(QStringLiteral("请输入正确的数量！"));
        return;
    }
    // A pending edit is posted first, so the scan sees its batch.
    cdsBatch_.checkBrowseMode();
    bool found = false;
    for (cdsBatch_.first(); !cdsBatch_.eof(); cdsBatch_.next())
        if (cdsBatch_.fieldByName(QStringLiteral("Batch")).asString() == batch) {
            found = true;
            break;
        }
    if (found) {
        cdsBatch_.edit();
        // An existing batch takes the extra quantity. For example, 2 plus 1 gives 3.
        cdsBatch_.fieldByName(QStringLiteral("Number")).setValue(Variant(cdsBatch_.fieldByName(QStringLiteral("Number")).asFloat() + quantity));
        cdsBatch_.post();
    } else {
        const bool hadRows = !cdsBatch_.isEmpty();
        // The first batch of an empty list stands for the line the editor was opened from.
        const int sno = hadRows || originSno_ <= 0 ? nextSno_++ : originSno_;
        cdsBatch_.append();
        cdsBatch_.fieldByName(QStringLiteral("SNO")).setValue(Variant(int32_t(sno)));
        cdsBatch_.fieldByName(QStringLiteral("Batch")).setValue(Variant(batch));
        cdsBatch_.fieldByName(QStringLiteral("GoodUnit")).setValue(Variant(goods_.goodsUnit));
        cdsBatch_.fieldByName(QStringLiteral("Number")).setValue(Variant(quantity));
        // isNew is false only for the first batch of an empty list.
        cdsBatch_.fieldByName(QStringLiteral("isNew")).setValue(Variant(hadRows));
        cdsBatch_.post();
    }
    // Only the batch field is cleared; the quantity stays for the next entry.
    edit1_->clear();
    edit1_->setFocus();
}

void TBatchEditForm::batchEntered() {
    edit2_->setText(QStringLiteral("1"));
    if (auto_->isChecked()) {
        addBatch();
    } else {
        edit2_->selectAll();
        edit2_->setFocus();
    }
}

void TBatchEditForm::confirm() {
    cdsBatch_.checkBrowseMode();
    // More rows than the limit blocks accepting; exactly the limit passes.
    if (cdsBatch_.recordCount() > limit_) {
        msgbox::ShowMessage(QStringLiteral("记录超出上限！"));
        return;
    }
    accept();
}

void TBatchEditForm::deleteCurrentRow() {
    if (!cdsBatch_.isEmpty()) cdsBatch_.deleteRecord();
}

bool TBatchEditForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edit1_)
                batchEntered();
            else if (watched == edit2_)
                addBatch();
            // Enter is consumed in both fields, so the dialog never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool EditBatchNumbers(const TGoodInfo& goods, int rowLimit, Variant& packet) {
    TBatchEditForm form(goods, rowLimit, packet);
    if (form.exec() != QDialog::Accepted) return false;
    // A pending edit is posted before the data is taken.
    form.batches().checkBrowseMode();
    // The caller's packet is replaced by the batch table (SNO, Batch, Number, GoodUnit, isNew).
    packet = form.batches().data();
    return true;
}

// Takes the goods by value and forwards to EditBatchNumbers.
bool EditBatches(TGoodInfo goods, int rowLimit, Variant& packet) { return EditBatchNumbers(goods, rowLimit, packet); }

}  // namespace belq
