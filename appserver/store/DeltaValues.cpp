/*
 * Reads a delta row's fields by name: the value the save leaves, the value before, whether a field
 * changes, and the original key. A field the packet lacks, or an index past the end of a value
 * list, gives a null value, false or 0.
 */
#include "DeltaValues.h"

namespace belq::server::lists {

namespace {

int fieldOf(const DeltaPacket& d, const QString& field) { return d.fieldIndex(field); }

}  // namespace

Variant valueAfter(const DeltaPacket& d, const DeltaRow& r, const QString& field) {
    const int i = fieldOf(d, field);
    if (i < 0) return {};
    const size_t k = size_t(i);
    // An inserted row's current value is what the save writes, and so is a modified field whose
    // changed flag is set; every other case falls back to the original.
    if (r.kind == ChangeKind::Insert) return k < r.current.size() ? r.current[k] : Variant();
    if (r.kind == ChangeKind::Modify && k < r.changed.size() && r.changed[k] && k < r.current.size()) return r.current[k];
    return k < r.original.size() ? r.original[k] : Variant();
}

Variant valueBefore(const DeltaPacket& d, const DeltaRow& r, const QString& field) {
    const int i = fieldOf(d, field);
    if (i < 0 || r.kind == ChangeKind::Insert) return {};
    return size_t(i) < r.original.size() ? r.original[size_t(i)] : Variant();
}

bool changes(const DeltaPacket& d, const DeltaRow& r, const QString& field) {
    const int i = fieldOf(d, field);
    if (i < 0) return false;
    if (r.kind == ChangeKind::Insert) return true;
    return r.kind == ChangeKind::Modify && size_t(i) < r.changed.size() && r.changed[size_t(i)];
}

int64_t originalIdx(const DeltaPacket& d, const DeltaRow& r) {
    const int f = d.fieldIndex(QStringLiteral("IDX"));
    // An inserted row has only current values, so its IDX is read from those.
    const VariantList& v = r.original.empty() ? r.current : r.original;
    return f >= 0 && size_t(f) < v.size() ? v[size_t(f)].toInt64() : 0;
}

}  // namespace belq::server::lists
