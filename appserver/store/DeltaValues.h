#pragma once
// The values a delta row leaves in a table: what a save will write, field by field.

#include "Variant.h"

#include <QString>

namespace belq::server::lists {

// The value a delta row leaves in a field: the new value when the row is inserted or the field was
// changed, else the original. Null when the delta does not carry the field.
Variant valueAfter(const DeltaPacket& d, const DeltaRow& r, const QString& field);
// The value a row had before the change (null for an inserted row or a missing field).
Variant valueBefore(const DeltaPacket& d, const DeltaRow& r, const QString& field);
// Whether a modify row changes the field.
bool changes(const DeltaPacket& d, const DeltaRow& r, const QString& field);
// The key (IDX) a row had before the change; its current one for an inserted row, 0 without the field.
int64_t originalIdx(const DeltaPacket& d, const DeltaRow& r);

}  // namespace belq::server::lists
