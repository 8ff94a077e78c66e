#include "BlankText.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace belq::server {

namespace {

// The characters that show nothing, as ranges of code points (ascending): Unicode's white space and
// control characters, and its default-ignorable ones of the basic plane and the tags.
struct Blanks {
    char32_t first, last;
};
constexpr Blanks kBlanks[] = {
    {0x0001, 0x0020}, {0x007F, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},   {0x1680, 0x1680},
    {0x17B4, 0x17B5}, {0x180B, 0x180E}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},
    {0x3164, 0x3164}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool blankChar(char32_t c) {
    const Blanks* b = std::upper_bound(std::begin(kBlanks), std::end(kBlanks), c, [](char32_t v, const Blanks& r) { return v < r.first; });
    return b != std::begin(kBlanks) && c <= std::prev(b)->last;
}

}  // namespace

bool blankText(const QString& text) {
    const QList<uint> codes = text.toUcs4();
    return std::all_of(codes.cbegin(), codes.cend(), [](uint c) { return blankChar(char32_t(c)); });
}

QString blankSql(const QString& expression) {
    // trim() takes away every character of its second argument at both ends: nothing is left of a blank text.
    static const QString blanks = [] {
        // char() in calls of at most 100 arguments (SQLite's bound on a function's arguments is 127).
        QStringList calls, codes;
        for (const Blanks& b : kBlanks)
            for (char32_t c = b.first; c <= b.last; ++c) {
                codes << QString::number(uint(c));
                if (codes.size() == 100) calls << QStringLiteral("char(%1)").arg(codes.join(QLatin1Char(','))), codes.clear();
            }
        if (!codes.isEmpty()) calls << QStringLiteral("char(%1)").arg(codes.join(QLatin1Char(',')));
        return calls.join(QStringLiteral(" || "));
    }();
    return QStringLiteral("trim(ifnull(%1, ''), %2) = ''").arg(expression, blanks);
}

}  // namespace belq::server
