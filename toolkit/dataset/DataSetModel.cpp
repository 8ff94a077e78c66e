/*
 * Adapts a ClientDataSet to a Qt table model. A listener turns the data set's Begin/End reset,
 * insert and remove events into the matching model calls, so the view's row count follows the
 * visible rows. Columns map to field indexes through fieldOf_, which is built from an optional
 * explicit order and per-field settings (caption, visibility); hidden fields get no column. Reads
 * go through valueAt and are converted by field type for display, editing, check boxes and
 * alignment. Writes move the data set's cursor to the row, call edit, set the field, and post
 * right away only in Immediate post mode.
 */
#include "DataSetModel.h"

namespace belq {

namespace {

// Numeric types are right-aligned in the alignment role; every other type is left-aligned.
bool isNumeric(FieldType t) {
    switch (t) {
        case FieldType::Integer:
        case FieldType::SmallInt:
        case FieldType::LargeInt:
        case FieldType::Float:
        case FieldType::Currency:
            return true;
        default:
            return false;
    }
}

// A Date field, or a DateTime whose time is exactly midnight (0 ms into the day), shows only
// yyyy-MM-dd; a DateTime at 00:00:00.001 keeps its time part. Blobs show no text.
QString displayOf(FieldType t, const Variant& v) {
    switch (t) {
        case FieldType::Date:
        case FieldType::DateTime: {
            const QDateTime dt = v.toDateTime().toQDateTime();
            if (t == FieldType::Date || dt.time().msecsSinceStartOfDay() == 0) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
            return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        case FieldType::Blob:
            return {};
        default:
            return v.toString();
    }
}

// The value handed to editors: null becomes an invalid QVariant, and anything else becomes the Qt
// type that matches the field type.
QVariant editOf(FieldType t, const Variant& v) {
    if (v.isNull()) return {};
    switch (t) {
        case FieldType::Integer:
        case FieldType::SmallInt:
            return v.toInt();
        case FieldType::LargeInt:
            return qlonglong(v.toInt64());
        case FieldType::Float:
        case FieldType::Currency:
            return v.toDouble();
        case FieldType::Boolean:
            return v.toBool();
        case FieldType::Date:
            return v.toDateTime().date();
        case FieldType::DateTime:
            return v.toDateTime().toQDateTime();
        case FieldType::Blob:
            return v.toBytes();
        default:
            return v.toString();
    }
}

// Converts an editor's value back. Int, Short and UShort stay 32-bit, while UInt, Long and the
// 64-bit types become 64-bit. Any other type falls back to text, which Field::setValue then
// converts to the field's type.
Variant fromQVariant(const QVariant& q) {
    if (!q.isValid() || q.isNull()) return Variant();
    switch (q.typeId()) {
        case QMetaType::Bool:
            return Variant(q.toBool());
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
            return Variant(int32_t(q.toInt()));
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
            return Variant(int64_t(q.toLongLong()));
        case QMetaType::Double:
        case QMetaType::Float:
            return Variant(q.toDouble());
        case QMetaType::QDate:
            return Variant(q.toDate());
        case QMetaType::QDateTime:
            return Variant(q.toDateTime());
        case QMetaType::QByteArray:
            return Variant(q.toByteArray());
        default:
            return Variant(q.toString());
    }
}

}  // namespace

DataSetModel::DataSetModel(ClientDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent), ds_(dataSet) {
    // The lambda captures this. The destructor removes the listener, and a Destroyed event clears
    // ds_ so that removal is skipped when the data set goes first.
    if (ds_) listener_ = ds_->addListener([this](const DataSetEvent& ev) { onEvent(ev); });
    syncColumns();
}

DataSetModel::~DataSetModel() {
    if (ds_) ds_->removeListener(listener_);
}

// Settings match field names without regard to case, as fieldIndex does.
const DataSetModel::Column* DataSetModel::find(const QString& field) const {
    for (const Column& c : settings_)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// Returns the existing entry, or appends a visible one with no caption.
DataSetModel::Column& DataSetModel::settings(const QString& field) {
    if (const Column* c = find(field)) return const_cast<Column&>(*c);
    settings_.push_back({field, QString(), true});
    return settings_.back();
}

// Shown columns: the fields of the explicit order first, then the others in field order.
void DataSetModel::syncColumns() {
    fieldOf_.clear();
    if (!ds_) return;
    // taken keeps a field from appearing twice when it is both named in order_ and met in the full
    // loop. Names unknown to the data set give -1 and are skipped. For fields A, B, C with order_
    // {"B"}, the columns are B, A, C.
    std::vector<uint8_t> taken(size_t(ds_->fieldCount()), 0);
    const auto take = [&](int f) {
        if (f < 0 || taken[size_t(f)]) return;
        taken[size_t(f)] = 1;
        const Column* c = find(ds_->fields()[f].name);
        if (!c || c->visible) fieldOf_.push_back(f);
    };
    for (const QString& name : order_) take(ds_->fieldIndex(name));
    for (int f = 0; f < ds_->fieldCount(); ++f) take(f);
}

void DataSetModel::setColumnCaption(const QString& field, const QString& caption) {
    settings(field).caption = caption;
    // The caption is stored even for a hidden field, but only a shown column emits a header
    // change.
    const int col = columnOfField(field);
    if (col >= 0) emit headerDataChanged(Qt::Horizontal, col, col);
}

void DataSetModel::setColumnVisible(const QString& field, bool visible) {
    // A visibility change alters the column count, so it goes through a full reset.
    beginResetModel();
    settings(field).visible = visible;
    syncColumns();
    endResetModel();
}

void DataSetModel::setColumnOrder(const QStringList& fields) {
    beginResetModel();
    order_ = fields;
    syncColumns();
    endResetModel();
}

int DataSetModel::columnOfField(const QString& field) const {
    if (!ds_) return -1;
    const int f = ds_->fieldIndex(field);
    const auto it = std::find(fieldOf_.begin(), fieldOf_.end(), f);
    // The f < 0 test makes an unknown field give -1 even though fieldOf_ holds no -1.
    return f < 0 || it == fieldOf_.end() ? -1 : int(it - fieldOf_.begin());
}

QString DataSetModel::fieldOfColumn(int column) const {
    const int f = fieldIndexOfColumn(column);
    return f < 0 ? QString() : ds_->fields()[f].name;
}

int DataSetModel::fieldIndexOfColumn(int column) const { return column >= 0 && column < int(fieldOf_.size()) ? fieldOf_[size_t(column)] : -1; }

void DataSetModel::setCurrentRow(int row) {
    if (ds_ && ds_->active()) ds_->setRecNo(recNoOfRow(row));
}

void DataSetModel::onEvent(const DataSetEvent& ev) {
    switch (ev.kind) {
        // resetting_ keeps a repeated BeginReset from calling beginResetModel twice before its
        // EndReset.
        case DataSetEvent::BeginReset:
            if (!resetting_) beginResetModel();
            resetting_ = true;
            break;
        case DataSetEvent::EndReset:
            // Columns are rebuilt on every EndReset because a load may have changed the fields.
            syncColumns();
            if (resetting_) endResetModel();
            resetting_ = false;
            break;
        case DataSetEvent::BeginInsertRow:
            beginInsertRows(QModelIndex(), ev.row, ev.row);
            break;
        case DataSetEvent::EndInsertRow:
            endInsertRows();
            break;
        case DataSetEvent::BeginRemoveRow:
            beginRemoveRows(QModelIndex(), ev.row, ev.row);
            break;
        case DataSetEvent::EndRemoveRow:
            endRemoveRows();
            break;
        case DataSetEvent::RowChanged:
            // Repaints every shown column of the changed row.
            if (ev.row >= 0 && !fieldOf_.empty()) emit dataChanged(index(ev.row, 0), index(ev.row, int(fieldOf_.size()) - 1));
            break;
        case DataSetEvent::CursorMoved:
            emit currentRowChanged(ev.row);
            break;
        case DataSetEvent::Destroyed:
            // After this the model reports no rows or columns, and every later call returns empty.
            beginResetModel();
            ds_ = nullptr;
            syncColumns();
            endResetModel();
            break;
    }
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() || !ds_ ? 0 : ds_->recordCount(); }

int DataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(fieldOf_.size()); }

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!ds_ || !index.isValid()) return {};
    const int f = fieldIndexOfColumn(index.column());
    if (f < 0) return {};
    const FieldType t = ds_->fields()[f].type;
    switch (role) {
        case Qt::DisplayRole: {
            // Booleans are shown only through the check state role, never as text.
            if (t == FieldType::Boolean) return {};
            const Variant v = ds_->valueAt(index.row(), f);
            return v.isNull() ? QVariant() : QVariant(displayOf(t, v));
        }
        case Qt::EditRole:
            return editOf(t, ds_->valueAt(index.row(), f));
        case Qt::CheckStateRole:
            if (t != FieldType::Boolean) return {};
            return ds_->valueAt(index.row(), f).toBool() ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment((isNumeric(t) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        default:
            return {};
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    lastError_.clear();
    // flags() decides whether a write is allowed: read-only data sets and calculated fields refuse
    // it, and Booleans accept only the check state role.
    if (!ds_ || !index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    const int f = fieldIndexOfColumn(index.column());
    const bool boolean = ds_->fields()[f].type == FieldType::Boolean;
    Variant v;
    if (role == Qt::CheckStateRole && boolean)
        v = Variant(value.toInt() == Qt::Checked);
    else if (role == Qt::EditRole)
        v = fromQVariant(value);
    else
        return false;
    // If the data set was browsing, an edit opened by this call is canceled on error. An edit that
    // was already pending before the call is left to the caller.
    const bool wasBrowsing = ds_->state() == DataSetState::Browse;
    try {
        // The cursor is moved only when needed, since a move runs checkBrowseMode and so posts or
        // cancels a pending edit.
        if (ds_->recNo() != recNoOfRow(index.row())) ds_->setRecNo(recNoOfRow(index.row()));
        ds_->edit();
        ds_->field(f).setValue(v);
        // In other post modes the record stays in edit state, and a later move or post settles it.
        if (postMode_ == PostMode::Immediate) ds_->post();
    } catch (const DataSetError& e) {
        // The data set's message is kept for the caller to read, since setData can only return
        // false.
        lastError_ = e.text();
        if (wasBrowsing && ds_->state() != DataSetState::Browse) ds_->cancel();
        return false;
    }
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!ds_ || !index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const int f = fieldIndexOfColumn(index.column());
    // Columns without a field, read-only sets and calculated fields are selectable but never
    // editable.
    if (f < 0 || ds_->readOnly() || ds_->isCalcField(f)) return fl;
    if (ds_->fields()[f].type == FieldType::Boolean) return fl | Qt::ItemIsUserCheckable;
    return fl | Qt::ItemIsEditable;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    // Vertical headers number rows from 1, like recNo.
    if (orientation == Qt::Vertical) return section + 1;
    const QString name = fieldOfColumn(section);
    if (name.isEmpty()) return {};
    const Column* c = find(name);
    // An empty caption falls back to the field name.
    return c && !c->caption.isEmpty() ? c->caption : name;
}

}  // namespace belq
