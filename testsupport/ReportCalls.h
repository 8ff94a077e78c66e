#pragma once
// Report commands on a live server as the report windows send them, for tests: the call most report
// windows make ("QTwoDataByIntAndDate"), the condition packet a report window sends and a report
// call's arguments read into its answer.

#include "ServerSession.h"

namespace belq::test {

// `command` through "QTwoDataByIntAndDate" on account set 1 with the second key `second`, the days
// `begin` and `end` (as given: a date or a time), the key values `first` and `second2` and `flag`.
// Answers the arguments as the server left them: the rows or the refusal at 4, success at 7.
inline VariantList twoDatesCall(RemoteConnection& main, const char* command, int second, const Variant& begin, const Variant& end,
                                const Variant& first = Variant(), const Variant& second2 = Variant(), bool flag = false) {
    return call(main, "QTwoDataByIntAndDate", {Variant(int32_t(1)), Variant(int32_t(second)), begin, end, first, second2, Variant(command), Variant(flag)});
}

// A row of a report's condition packet: the condition's number, its two values, the column it names
// (as its field and shown name), the comparison's kind and words, and the text the window shows.
struct ConditionRow {
    int id;
    QString v1, v2, field;
    int type = 0;
    QString op, str;
};

// The condition packet of a report window with `rows`, each in use; without rows, the whole report.
inline Variant conditionPacket(const QList<ConditionRow>& rows = {}) {
    DataPacket p;
    p.fields = {{QStringLiteral("ID"), FieldType::Integer, 0},         {QStringLiteral("isUse"), FieldType::Boolean, 0},
                {QStringLiteral("FieldName"), FieldType::String, 100}, {QStringLiteral("ShowName"), FieldType::String, 100},
                {QStringLiteral("QueryType"), FieldType::Integer, 0},  {QStringLiteral("QueryTypeStr"), FieldType::String, 100},
                {QStringLiteral("QueryVal1"), FieldType::String, 100}, {QStringLiteral("QueryVal2"), FieldType::String, 100},
                {QStringLiteral("QueryStr"), FieldType::String, 200}};
    for (const ConditionRow& r : rows)
        p.rows.push_back({Variant(int32_t(r.id)), Variant(true), Variant(r.field), Variant(r.field), Variant(int32_t(r.type)), Variant(r.op), Variant(r.v1),
                          Variant(r.v2), Variant(r.str)});
    return Variant(std::move(p));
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
