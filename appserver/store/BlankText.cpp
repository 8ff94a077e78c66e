#include "BlankText.h"

#include <QChar>

#include <algorithm>
#include <iterator>

namespace belq::server {

namespace {

struct Range {
    char32_t first, last;
};

bool within(const Range* begin, const Range* end, char32_t c) {
    const Range* r = std::upper_bound(begin, end, c, [](char32_t v, const Range& x) { return v < x.first; });
    return r != begin && c <= std::prev(r)->last;
}

// Format characters that carry a visible sign, which Unicode leaves out of the default-ignorable ones:
// the prepended concatenation marks (the Arabic, Syriac and Kaithi number and year signs), the
// interlinear annotation marks and the Egyptian hieroglyph format controls. Ascending.
constexpr Range kShownFormats[] = {{0x0600, 0x0605}, {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},  {0x08E2, 0x08E2},
                                   {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}};

// Characters outside the categories below that show nothing: the default-ignorable code points that are
// no format character (the combining grapheme joiner, the Hangul fillers, the Khmer inherent vowels, the
// variation selectors, the unassigned U+2065 and U+FFF0-U+FFF8, the block of tags and variation
// selectors U+E0000-U+E0FFF, assigned or not) and the braille pattern blank. Ascending.
constexpr Range kIgnorables[] = {{0x034F, 0x034F}, {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2065, 0x2065},  {0x2800, 0x2800},
                                 {0x3164, 0x3164}, {0xFE00, 0xFE0F}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0xE0000, 0xE0FFF}};

// belq_blank(x): 1 when x is NULL or blank, else 0.
void blankFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    sqlite3_result_int(ctx, blankText(QString::fromUtf8(text, bytes)) ? 1 : 0);
}

bool blankCharacter(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
            return true;
        case QChar::Other_Format:
            return !within(std::begin(kShownFormats), std::end(kShownFormats), c);
        default:
            return within(std::begin(kIgnorables), std::end(kIgnorables), c);
    }
}

}  // namespace

bool blankText(const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (!blankCharacter(c)) return false;
    }
    return true;
}

QString blankSql(const QString& expression) { return QStringLiteral("belq_blank(%1)").arg(expression); }

bool registerBlankFunction(sqlite3* db) {
    return sqlite3_create_function_v2(db, "belq_blank", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, blankFunction, nullptr, nullptr,
                                      nullptr) == SQLITE_OK;
}

}  // namespace belq::server
