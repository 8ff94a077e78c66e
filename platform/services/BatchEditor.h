#pragma once
// The batch-number editor "批号编辑": the batches of one goods line of a bill, new batch numbers
// typed one after another (a typed batch that is already listed adds to its quantity), handed back
// as a list for the bill to update its lines and append new ones.

#include "ClientDataSet.h"
#include "Openers.h"
#include "Variant.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;
class QPushButton;

namespace belq {

class DBGrid;
class DataSetModel;

class TBatchEditForm : public QDialog {
    Q_OBJECT
public:
    TBatchEditForm(const TGoodInfo& goods, int rowLimit, const Variant& lines, QWidget* parent = nullptr);
    ~TBatchEditForm() override;

    // Adds the batch of the batch edit with the quantity of the quantity edit.
    void addBatch();
    // Enter in the batch edit: "自动" adds with quantity 1, "回车" moves to the quantity.
    void batchEntered();
    // "确定": refuses more rows than the limit.
    void confirm();
    // "删除明细"
    void deleteCurrentRow();

    ClientDataSet& batches() { return cdsBatch_; }
    int nextLineNumber() const { return nextSno_; }
    QLineEdit* batchEdit() const { return edit1_; }
    QLineEdit* quantityEdit() const { return edit2_; }
    QRadioButton* autoMode() const { return auto_; }
    QRadioButton* enterMode() const { return enter_; }

    static TBatchEditForm* current();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load(const Variant& lines);

    TGoodInfo goods_;
    int limit_;
    int originSno_ = 0;
    int nextSno_ = 1;
    ClientDataSet cdsBatch_;
    DataSetModel* model_ = nullptr;
    DBGrid* grid_ = nullptr;
    QLineEdit* edit1_ = nullptr;
    QLineEdit* edit2_ = nullptr;
    QRadioButton* auto_ = nullptr;
    QRadioButton* enter_ = nullptr;
};

// Shows the editor modally; when accepted, `packet` becomes the batch list (SNO, Batch, Number,
// GoodUnit, isNew). Answers whether it was accepted.
bool EditBatchNumbers(const TGoodInfo& goods, int rowLimit, Variant& packet);
// The same through the shared routines, with its own copy of the goods line.
bool EditBatches(TGoodInfo goods, int rowLimit, Variant& packet);

}  // namespace belq
