#pragma once
// A table model over a ClientDataSet for grids: one column per visible field, rows are the data
// set's visible rows, the current row follows the data set's cursor.

#include "ClientDataSet.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace belq {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Immediate: an edit in the grid posts at once. Deferred: the record stays in edit state until
    // the cursor moves or the caller posts.
    enum class PostMode { Immediate, Deferred };

    // The data set must outlive the model or be destroyed first (the model then shows nothing).
    explicit DataSetModel(ClientDataSet* dataSet, QObject* parent = nullptr);
    ~DataSetModel() override;

    ClientDataSet* dataSet() const { return ds_; }
    void setPostMode(PostMode mode) { postMode_ = mode; }
    PostMode postMode() const { return postMode_; }

    // Columns: by default every field in field order, captioned with its name. The settings below
    // are kept by field name and survive reloads of the data set.
    void setColumnCaption(const QString& field, const QString& caption);
    void setColumnVisible(const QString& field, bool visible);
    // The listed fields first, in this order; the others keep their relative order after them.
    void setColumnOrder(const QStringList& fields);
    int columnOfField(const QString& field) const;  // -1 when missing or hidden
    QString fieldOfColumn(int column) const;
    int fieldIndexOfColumn(int column) const;  // index in the data set's fields, -1 when none

    // Rows are the data set's visible rows: row = recNo - 1.
    static int rowOfRecNo(int recNo) { return recNo - 1; }
    static int recNoOfRow(int row) { return row + 1; }
    int currentRow() const { return ds_ ? ds_->recNo() - 1 : -1; }
    void setCurrentRow(int row);  // moves the data set's cursor

    // The text of the last refused edit (a DataSetError raised while writing through).
    const QString& lastError() const { return lastError_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void currentRowChanged(int row);

private:
    struct Column {
        QString field;
        QString caption;  // empty: the field name
        bool visible = true;
    };
    void onEvent(const DataSetEvent& ev);
    void syncColumns();
    Column& settings(const QString& field);
    const Column* find(const QString& field) const;

    ClientDataSet* ds_;
    int listener_ = 0;
    PostMode postMode_ = PostMode::Immediate;
    std::vector<Column> settings_;  // per field name
    QStringList order_;             // fields shown first, in this order
    std::vector<int> fieldOf_;      // data set field index per shown column
    QString lastError_;
    bool resetting_ = false;
};

}  // namespace belq
