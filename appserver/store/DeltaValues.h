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

}  // namespace belq::server::lists
