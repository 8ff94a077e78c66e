/*
 * Trims texts to what a workbook cell or sheet tab holds, for both writers. sheetTitle cleans the
 * name unit by unit and then uses cellText for its 31-unit cut.
 */
#include "SheetWriter.h"

namespace belq::xls {

QString cellText(const QString& text, int limit) {
    if (text.size() <= limit) return text;
    qsizetype n = limit;
    // n > 0 guards a limit of 0. Example: with limit 31 and a high surrogate at index 30, 30 units
    // are kept, so the whole pair goes.
    if (n > 0 && text[n - 1].isHighSurrogate()) --n;
    return text.left(n);
}

QString sheetTitle(const QString& name) {
    QString t;
    t.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // Control characters and lone surrogate halves have no place in a sheet name.
        if (c.unicode() < 0x20) continue;
        if (c.isHighSurrogate() && !(i + 1 < name.size() && name[i + 1].isLowSurrogate())) continue;
        if (c.isLowSurrogate() && !(i > 0 && name[i - 1].isHighSurrogate())) continue;
        t += QStringLiteral("[]:*?/\\").contains(c) ? QChar(u'_') : c;
    }
    t = cellText(t, 31);
    if (t.startsWith(QLatin1Char('\''))) t[0] = QLatin1Char('_');
    if (t.endsWith(QLatin1Char('\''))) t[t.size() - 1] = QLatin1Char('_');
    if (t.trimmed().isEmpty()) return QStringLiteral("Sheet1");
    return t;
}

}  // namespace belq::xls
