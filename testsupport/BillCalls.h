#pragma once
// Bills through the main object as the bill windows send them, for tests on a live server: the generic
// save of a goods bill and an audit, red reversal or stop through the method its command is registered
// with.

#include "ServerSession.h"

#include <QDate>

namespace belq::test {

struct BillAnswer {
    bool ok = false;
    int idx = 0;
    QString error;
    Variant packet;  // what an audit or a delta command answered in its error argument (shortage rows)
};

// A save by `command` (UTwoDeltaDataAndOutInt) of a header delta and a lines delta (either may be null);
// `idx` the saved bill or -1.
inline BillAnswer saveBill(RemoteConnection& main, int type, const Variant& header, const Variant& lines, int idx = -1, const QDate& day = QDate::currentDate(),
                           const char* command = "USTOGUpdateProductInSto") {
    const VariantList r = call(main, "UTwoDeltaDataAndOutInt",
                               {Variant(int32_t(1)), Variant(int32_t(0)), Variant(day), Variant("admin"), header, lines, Variant(int32_t(idx)), Variant(false),
                                Variant(int32_t(type)), Variant(command)});
    return {r[7].toBool(), r[6].toInt(), r[8].toString(), {}};
}

// A new bill from fixture rows: one header row and its lines (none: no lines delta).
inline BillAnswer saveNewBill(RemoteConnection& main, int type, const FixtureFields& header, const std::vector<FixtureFields>& lines,
                              const char* command = "USTOGUpdateProductInSto") {
    return saveBill(main, type, Variant(insertRows({header})), lines.empty() ? Variant() : Variant(insertRows(lines)), -1, QDate::currentDate(), command);
}

// An audit, red reversal or stop of bill `idx` through `method` (UDeltaDataAudit or UDeltaData), by admin.
inline BillAnswer postBillAnswer(RemoteConnection& main, const char* command, const char* method, int idx, const Variant& packet = Variant()) {
    const VariantList r = postBill(main, method, command, idx, "admin", "1|1", packet);
    if (qstrcmp(method, "UDeltaDataAudit") == 0) return {r[3].toBool(), idx, r[5].toString(), r[4]};
    return {r[3].toBool(), idx, r[4].toString(), r[4]};
}

}  // namespace belq::test
