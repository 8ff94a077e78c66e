#pragma once
// A small table shared by the data set tests: every type the grids show, a null in most columns,
// texts differing only in case, ties for the sort.

#include "ClientDataSet.h"
#include "Wire.h"

#include <QDate>

namespace belq::test {

inline DataPacket fixturePacket() {
    DataPacket p;
    p.fields = {{"ID", FieldType::Integer, 0, true},     {"NAME", FieldType::WideString, 20, false}, {"QTY", FieldType::Float, 0, false},
                {"BILLDATE", FieldType::Date, 0, false}, {"OK", FieldType::Boolean, 0, false},       {"MEMO", FieldType::String, 10, false}};
    const auto d = [](int y, int m, int day) { return Variant(QDate(y, m, day)); };
    p.rows = {
        {1, "Apple", 5.0, d(2024, 1, 3), true, "a"},
        {2, "banana", 2.5, d(2024, 1, 1), false, Variant()},
        {3, QStringLiteral("苹果"), Variant(), d(2024, 2, 10), true, "it's"},
        {4, "apple", 10.0, Variant(), false, "b"},
        {5, "Cherry", 2.5, d(2024, 1, 1), true, "c%"},
        {6, Variant(), 7.0, d(2024, 3, 5), false, "x"},
    };
    return p;
}

// The same table as a client receives it: decoded from its wire form, its texts left in the received
// bytes (the bytes themselves are let go here: the packet keeps them).
inline std::shared_ptr<const DataPacket> receivedFixture() {
    Variant v;
    if (!wire::decodeValue(wire::encodeValue(Variant(fixturePacket())), &v, nullptr)) return {};
    return v.packetPtr();
}

// IDs of the visible rows, in order; leaves the cursor on the first row.
inline QList<int> visibleIds(ClientDataSet& ds) {
    QList<int> ids;
    for (ds.first(); !ds.eof(); ds.next()) ids << ds.fieldByName("ID").asInteger();
    ds.first();
    return ids;
}

}  // namespace belq::test
