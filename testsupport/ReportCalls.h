#pragma once
// Report commands on a live server as the report windows send them, for tests: the call most report
// windows make ("QTwoDataByIntAndDate") and a report call's arguments read into its answer.

#include "ServerSession.h"

namespace belq::test {

// `command` through "QTwoDataByIntAndDate" on account set 1 with the second key `second`, the days
// `begin` and `end` (as given: a date or a time), the key values `first` and `second2` and `flag`.
// Answers the arguments as the server left them: the rows or the refusal at 4, success at 7.
inline VariantList twoDatesCall(RemoteConnection& main, const char* command, int second, const Variant& begin, const Variant& end,
                                const Variant& first = Variant(), const Variant& second2 = Variant(), bool flag = false) {
    return call(main, "QTwoDataByIntAndDate", {Variant(int32_t(1)), Variant(int32_t(second)), begin, end, first, second2, Variant(command), Variant(flag)});
}

// The answer of a report call from the arguments `r` as the server left them: success at `okAt`, the
// rows (or the refusal's text) at `rowsAt`.
template <class Answer = ReportAnswer>
Answer reportAnswer(const VariantList& r, size_t okAt, size_t rowsAt) {
    Answer a;
    a.ok = r[okAt].toBool();
    if (a.ok && r[rowsAt].packet())
        a.rows = *r[rowsAt].packet();
    else
        a.error = r[rowsAt].toString();
    return a;
}

}  // namespace belq::test
