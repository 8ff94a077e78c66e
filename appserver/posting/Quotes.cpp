/*
 * Builds the quote rules as SQL text: the quoting bill type for a dialog kind, the condition that
 * a quoted bill stands, and what a quoted line still holds.
 */
#include "Quotes.h"

#include "core/Command.h"

namespace belq::server::posting {

const BillType* quotingTypeOfKind(int kind) {
    // A kind of zero or below matches nothing, so the scan is skipped.
    if (kind <= 0) return nullptr;
    // Only types with a quote line column count, and the first match wins.
    for (const BillType& t : allGoodsBillTypes())
        if (t.quote.lineColumn && t.quote.kind == kind) return &t;
    return nullptr;
}

QString quotableBill(const BillType& t, const QString& h) {
    const BillType* from = billType(t.quote.from);
    QString c = QStringLiteral("coalesce(%1.AUDIT, 0) <> 0 AND coalesce(%1.ISCANCLE, 0) = 0 AND coalesce(%1.ishongchong, 0) = 0").arg(h);
    // The stop test is added only when the source type keeps a stop column.
    if (from && from->stopColumn) c += QStringLiteral(" AND coalesce(%1.%2, 0) = 0").arg(h, L(from->stopColumn));
    return c;
}

QString openQuantity(const BillType& t, const QString& a) {
    const QuoteLink& q = t.quote;
    // A kept open column is read as stored. Otherwise the open quantity is the line's quantity
    // less the audited, not-void quoting lines, divided by unitrate, where a rate of zero or null
    // counts as 1.
    if (q.open) return QStringLiteral("coalesce(%1.%2, 0)").arg(a, L(q.open));
    return QStringLiteral(
               "((%1.NUMBER - coalesce((SELECT total(q.%2) FROM main.%3 q JOIN main.%4 qh ON qh.IDX = q.MAINTABLEIDX "
               "WHERE q.%5 = %1.IDX AND qh.AUDIT <> 0 AND qh.ISCANCLE = 0), 0)) / coalesce(nullif(%1.unitrate, 0), 1))")
        .arg(a, L(t.qty), L(t.lines), L(t.header), L(q.lineColumn));
}

}  // namespace belq::server::posting
