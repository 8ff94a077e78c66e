#pragma once
// In-memory client data set: loads data packets, edits them with a change log, produces the delta
// packet, sorts, filters, locates and sums. Rows are kept as loaded (shared with the packet, no copy);
// edited rows carry their own current values. Sorting and filtering only ever rearrange vectors of
// row ids; the cursor walks the visible vector.

#include "Variant.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace belq {

// Misuse of a data set: unknown field, edit of a read-only set, post outside edit mode, a required
// field left empty, a bad filter text. what() is the UTF-8 form of text().
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString& text);
    const QString& text() const { return text_; }

private:
    QString text_;
};

enum class DataSetState : uint8_t { Inactive, Browse, Edit, Insert, CalcFields };

enum LocateOption : unsigned { LocateCaseInsensitive = 1, LocatePartialKey = 2 };
using LocateOptions = unsigned;

// Notification for views. `row` is a position among the visible rows (0-based). Begin* come before
// the visible rows change, End* after; a view keeps its row count in step with them.
struct DataSetEvent {
    enum Kind : uint8_t {
        BeginReset,
        EndReset,  // anything may have changed
        BeginInsertRow,
        EndInsertRow,  // one row appears at `row`
        BeginRemoveRow,
        EndRemoveRow,  // the row at `row` goes away
        RowChanged,    // values of the row at `row` changed
        CursorMoved,   // the current row is now `row` (-1 when empty)
        Destroyed,     // the data set is being destroyed
    };
    Kind kind;
    int row = -1;
};

class ClientDataSet;

// A light handle on one field of a data set; reads and writes the current record.
class Field {
public:
    Field() = default;
    bool isValid() const { return ds_ != nullptr; }
    int index() const { return index_; }
    const FieldDef& def() const;
    QString name() const { return def().name; }
    FieldType type() const { return def().type; }
    bool isCalculated() const;

    Variant asVariant() const;
    QString asString() const;
    int32_t asInteger() const;
    int64_t asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    bool isNull() const;

    // Converts to the field's type: texts to numbers and dates, numbers to texts, an empty text to
    // null for non-text fields.
    void setValue(const Variant& v) const;
    void clear() const { setValue(Variant()); }

private:
    friend class ClientDataSet;
    Field(ClientDataSet* ds, int index) : ds_(ds), index_(index) {}
    ClientDataSet* ds_ = nullptr;
    int index_ = -1;
};

class ClientDataSet {
public:
    using Hook = std::function<void(ClientDataSet&)>;
    using Listener = std::function<void(const DataSetEvent&)>;

    ClientDataSet();
    ~ClientDataSet();
    ClientDataSet(const ClientDataSet&) = delete;
    ClientDataSet& operator=(const ClientDataSet&) = delete;

    // ---- Loading and producing packets
    // A packet replaces the data and clears the change log; null closes the data set.
    void setData(const Variant& packet);
    // False (and nothing changed) when a row's width does not match the fields.
    bool loadPacket(std::shared_ptr<const DataPacket> packet);
    bool loadPacket(const DataPacket& packet);
    // Current rows (posted changes included, deleted rows left out) in their natural order.
    Variant data() const;
    DataPacket dataPacket() const;
    // The change log as a delta packet, in the order the rows were first changed.
    Variant delta() const;
    DeltaPacket deltaPacket() const;
    void setTableName(const QString& name) { tableName_ = name; }
    const QString& tableName() const { return tableName_; }
    // Adds the rows of a packet as if loaded (no change log). Fields are matched by name; missing ones
    // become null. Loads the packet when the data set is not active.
    bool appendData(std::shared_ptr<const DataPacket> packet);
    bool appendData(const DataPacket& packet);
    // An empty, active data set with these fields.
    void createDataSet(const QVector<FieldDef>& fields);
    // Removes every row and the change log.
    void emptyDataSet();
    void close();
    bool active() const { return state_ != DataSetState::Inactive; }

    // ---- Change log
    // Rows inserted, modified or deleted since the load or the last merge. A row is modified while its
    // values differ from its originals: edited back to them, it leaves the log. A row inserted and
    // deleted again leaves no trace.
    int changeCount() const { return changeCount_; }
    void mergeChangeLog();
    void cancelUpdates();

    // ---- Fields (data fields first, calculated fields after them)
    int fieldCount() const { return int(fields_.size()); }
    const QVector<FieldDef>& fields() const { return fields_; }
    int fieldIndex(const QString& name) const;  // without regard to case; -1 when missing
    Field fieldByName(const QString& name);     // throws DataSetError when missing
    Field findField(const QString& name);       // invalid Field when missing
    Field field(int index);
    // A calculated field, filled by onCalcFields for each record; kept across loads.
    void addCalcField(const FieldDef& def);
    bool isCalcField(int index) const { return index >= dataFieldCount_ && index < fieldCount(); }
    // The value of a field of the current record (the edit buffer while editing).
    Variant value(int fieldIndex) const;
    Variant value(const QString& name) const;
    // The value of a field of the visible row `row` (0-based), for views.
    Variant valueAt(int row, int fieldIndex) const;

    // ---- Cursor
    int recordCount() const { return int(view_.size()); }
    int recNo() const { return pos_ + 1; }  // 1-based; 0 when empty
    void setRecNo(int recNo);
    bool bof() const { return bof_ || view_.empty(); }
    bool eof() const { return eof_ || view_.empty(); }
    bool isEmpty() const { return view_.empty(); }
    void first();
    void last();
    void next();
    void prior();

    // ---- Editing
    DataSetState state() const { return state_; }
    bool modified() const { return modified_; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    void append();
    void insert();
    void edit();  // on an empty data set: append()
    // Runs beforePost, then refuses a required field that is null or an empty text.
    void post();
    void cancel();
    void deleteRecord();
    // Posts a modified edit or insert, cancels an untouched one; every move of the cursor does this.
    void checkBrowseMode();

    // ---- Order and filter
    // "A;B": ascending on A, then B; "" restores the natural order.
    void setIndexFieldNames(const QString& fields);
    const QString& indexFieldNames() const { return indexFieldNames_; }
    // A named index: `descFields` lists those of `fields` that sort descending.
    void addIndex(const QString& name, const QString& fields, const QString& descFields = QString());
    void setIndexName(const QString& name);
    const QString& indexName() const { return indexName_; }
    // Comparisons =, <>, <, >, <=, >=, LIKE ('%' any run, '_' one character), AND, OR, NOT,
    // IS [NOT] NULL, parentheses, 'texts' (quotes doubled inside), numbers, field names or [field names].
    // Texts compare without regard to case; a comparison with a null is unknown (the row is left out).
    void setFilter(const QString& filter);
    const QString& filter() const { return filterText_; }
    void setFiltered(bool filtered);
    bool filtered() const { return filtered_; }
    // A row test of the owner's, applied with the expression while filtering is on (row ids as
    // valueOfRow takes them). Set it before switching filtering on, or switch filtering off and on.
    std::function<bool(const ClientDataSet& ds, int rowId)> onFilterRecord;
    // The value of a field of a row by its id (visible or not).
    Variant valueOfRow(int rowId, int fieldIndex) const;

    // ---- Searching and totals (over the visible rows)
    // `values`: one value, or an array with one value per field of "A;B".
    bool locate(const QString& fields, const Variant& values, LocateOptions options = 0);
    // The result field's value (an array for several result fields) of the first matching row;
    // null when none matches. The cursor does not move.
    Variant lookup(const QString& keyFields, const Variant& keyValues, const QString& resultFields);
    double sum(const QString& field);
    int count(const QString& field);  // non-null values

    // ---- Hooks
    Hook beforePost, afterPost, afterScroll, onNewRecord, onCalcFields, beforeDelete, afterDelete;

    // ---- Notification of views
    int addListener(Listener listener);
    void removeListener(int id);

private:
    friend class Field;
    struct Row;
    struct SortKey;
    struct FilterNode;
    struct FilterParser;
    struct IndexDef {
        QString name, fields, descFields;
    };

    // Row storage
    const Variant& cell(int rowId, int field) const;
    Variant fieldValue(int rowId, int field);
    int currentRowId() const;
    void setFieldValue(int field, const Variant& v);
    void computeCalc(int rowId);
    void resetDerived();
    bool attachPacket(std::shared_ptr<const DataPacket> packet, bool append);
    void newRecord(bool appendAtEnd);
    void markChanged(Row& r, uint8_t status);
    bool sameAsOriginal(const Row& r, const VariantList& values) const;
    const Variant* postedValues(int rowId) const;
    void reload(std::vector<std::shared_ptr<const DataPacket>> chunks, bool keepKeysAndFilter);
    void changeView(const std::function<void()>& change);
    void afterScrolled();

    // Order and filter
    std::vector<SortKey> makeKeys(const QString& fields, const QString& descFields) const;
    std::vector<SortKey> currentKeys() const;
    void rebuildKeys();
    void updateKeys(int rowId);
    bool keyLess(int a, int b) const;
    void applyOrderAndFilter(int keepRowId);
    std::unique_ptr<FilterNode> compileFilter(const QString& text) const;
    int evalFilter(const FilterNode& n, int rowId);  // 0 false, 1 true, 2 unknown
    bool passes(int rowId);
    bool filtering() const { return filterTree_ || (filtered_ && onFilterRecord); }
    void placePostedRow(int rowId);
    std::vector<int> resolveFields(const QString& names) const;
    int findRow(const std::vector<int>& fieldIdx, const VariantList& values, LocateOptions options);

    void notify(DataSetEvent::Kind kind, int row = -1);

    QVector<FieldDef> fields_;
    int dataFieldCount_ = 0;
    std::vector<std::shared_ptr<const DataPacket>> chunks_;  // loaded packets the rows point into
    std::vector<Row> rows_;                                  // by row id
    std::vector<int> natural_;                               // row ids in natural order (live rows only)
    std::vector<int> order_;                                 // row ids in index order
    std::vector<int> view_;                                  // visible row ids (order_ through the filter)
    int pos_ = -1;
    bool bof_ = true, eof_ = true;
    DataSetState state_ = DataSetState::Inactive;
    bool readOnly_ = false;
    bool modified_ = false;
    bool pristine_ = false;  // the originals are exactly the rows of the one loaded packet
    int editRow_ = -1;
    VariantList buf_;                 // edit buffer (data fields)
    int calcRow_ = -1;                // row being calculated by onCalcFields
    std::vector<Variant> calc_;       // calculated values, rowId * calcCount + i
    std::vector<uint8_t> calcValid_;  // by row id
    int changeCount_ = 0;
    uint32_t changeSeq_ = 0;
    QString tableName_;

    QString indexFieldNames_, indexName_;
    std::vector<IndexDef> indexes_;
    std::vector<SortKey> keys_;

    QString filterText_;
    bool filtered_ = false;
    std::unique_ptr<FilterNode> filterTree_;
    std::vector<uint8_t> match_;  // by row id, valid while a filter applies

    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
};

using TMYC_ClientDataSet = ClientDataSet;

}  // namespace belq
