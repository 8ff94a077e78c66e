#pragma once
// Reading and writing the fields of a bill's data sets by name. A bill table may lack a column that
// another bill has, and a data set may be empty: a missing column, an unnamed field or an empty data
// set reads as null, 0 or an empty text, and a write to a missing column is left out.

#include "ClientDataSet.h"
#include "Variant.h"

#include <QString>

namespace belq::goodsbill {

// The data set is open and has the column (whether or not it has a row).
inline bool hasField(ClientDataSet& ds, const QString& name) { return ds.active() && !name.isEmpty() && ds.fieldIndex(name) >= 0; }
// The column and a current row to read it from.
inline bool readable(ClientDataSet& ds, const QString& name) { return hasField(ds, name) && !ds.isEmpty(); }

inline Variant val(ClientDataSet& ds, const QString& name) { return readable(ds, name) ? ds.fieldByName(name).asVariant() : Variant(); }
inline double num(ClientDataSet& ds, const QString& name) { return readable(ds, name) ? ds.fieldByName(name).asFloat() : 0.0; }
inline int intOf(ClientDataSet& ds, const QString& name) { return readable(ds, name) ? ds.fieldByName(name).asInteger() : 0; }
inline QString text(ClientDataSet& ds, const QString& name) { return readable(ds, name) ? ds.fieldByName(name).asString() : QString(); }
inline bool flag(ClientDataSet& ds, const QString& name) { return readable(ds, name) && ds.fieldByName(name).asVariant().toBool(); }
// Null also when there is nothing to read.
inline bool isNullField(ClientDataSet& ds, const QString& name) { return !readable(ds, name) || ds.fieldByName(name).isNull(); }
inline void put(ClientDataSet& ds, const QString& name, const Variant& v) {
    if (hasField(ds, name)) ds.fieldByName(name).setValue(v);
}

}  // namespace belq::goodsbill
