#pragma once
// The search condition of the paged goods lists (QuerySelectGood): never SQL, always a field from a
// fixed list and the text the user typed, or a category code. The client builds it with the helpers
// below; the server parses it, maps the field to its column and binds the text as a parameter, so a
// quote or a percent sign in the text is only ever searched for.
//
// Text form: "" (no condition), "SORT:<digits>" (the goods of a category and of those below it), or
// "<FIELD>:<text>" with FIELD one of the names of kGoodsSearchFields (upper case) and the text as
// typed after the first colon ("GOODCODE:a'b%" finds codes that contain a'b%).

#include <QString>

#include <array>

namespace belq::goodsfilter {

struct SearchField {
    const char* key;     // the name in the condition text (and the menu's field name, upper-cased)
    const char* column;  // the column of BEIM_GOODS it searches
};

inline constexpr std::array<SearchField, 8> kGoodsSearchFields{{
    {"GOODCODE", "GOODCODE"},
    {"GOODNAME", "GOODNAME"},
    {"GOODSPEC", "GOODSPEC"},
    {"TIAOMA", "TIAOMA"},
    {"PINYINCODE", "PINYINCODE"},
    {"ZIDINGYI1", "ZIDINGYI1"},
    {"ZIDINGYI2", "ZIDINGYI2"},
    {"ZIDINGYI3", "ZIDINGYI3"},
}};

// The column for a field name (any letter case); nullptr for a field outside the list.
inline const char* columnOf(const QString& field) {
    for (const SearchField& f : kGoodsSearchFields)
        if (field.compare(QLatin1String(f.key), Qt::CaseInsensitive) == 0) return f.column;
    return nullptr;
}

inline QString byText(const QString& field, const QString& text) { return field.toUpper() + QLatin1Char(':') + text; }

inline QString bySortCode(const QString& code) { return QStringLiteral("SORT:") + code; }

struct Parsed {
    enum Kind { None, Sort, Text, Invalid } kind = None;
    const char* column = nullptr;  // Text: the column searched
    QString value;                 // Sort: the code; Text: the text as typed
};

inline Parsed parse(const QString& condition) {
    Parsed p;
    if (condition.isEmpty()) return p;
    const int colon = condition.indexOf(QLatin1Char(':'));
    if (colon <= 0) {
        p.kind = Parsed::Invalid;
        return p;
    }
    const QString head = condition.left(colon);
    p.value = condition.mid(colon + 1);
    if (head == QLatin1String("SORT")) {
        p.kind = Parsed::Sort;
        for (QChar c : p.value)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) p.kind = Parsed::Invalid;
        if (p.value.size() > 60) p.kind = Parsed::Invalid;
        return p;
    }
    p.column = columnOf(head);
    p.kind = p.column ? Parsed::Text : Parsed::Invalid;
    return p;
}

// The LIKE pattern "contains `text`" with '\' as the escape character.
inline QString containsPattern(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    out += QLatin1Char('%');
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('%');
    return out;
}

}  // namespace belq::goodsfilter
