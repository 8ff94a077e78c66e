/*
 * Converts between colour texts and QColor through one table of named colours held in
 * blue-green-red order. ColorFromText tries the names first without regard to case, then
 * hexadecimal after "$" or "0x", then decimal. It rejects anything outside 0 to 0xFFFFFF.
 * ColorToText writes the first table name whose value matches, else "$00" and six hexadecimal
 * digits.
 */
#include "ColorText.h"

#include <cstdint>
#include <utility>

namespace belq {

namespace {
struct Named {
    const char* name;
    uint32_t bgr;
};
// Looked up without regard to case; the first name of a value is the one written.
constexpr Named kNames[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080},     {"clGreen", 0x008000},   {"clOlive", 0x008080},   {"clNavy", 0x800000},
    {"clPurple", 0x800080}, {"clTeal", 0x808000},       {"clGray", 0x808080},    {"clSilver", 0xC0C0C0},  {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},     {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},  {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},   {"clMedGray", 0xA4A0A0},
    {"clWindow", 0xFFFFFF}, {"clBtnFace", 0xF0F0F0},    {"clInfoBk", 0xE1FFFF},  {"clLtGray", 0xC0C0C0},  {"clDkGray", 0x808080},
};

// The low byte is red: 0x0000FF gives QColor(255, 0, 0).
QColor fromBgr(uint32_t v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }
uint32_t toBgr(const QColor& c) { return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16); }
}  // namespace

QColor ColorFromText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QColor();
    for (const Named& n : kNames)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return fromBgr(n.bgr);
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Only the low three bytes may be set, so "$80000005" and any negative number give an invalid
    // colour.
    if (!ok || v < 0 || v > 0xFFFFFF) return QColor();  // system colours and garbage are not read
    return fromBgr(uint32_t(v));
}

QString ColorToText(const QColor& color) {
    if (!color.isValid()) return QString();
    const uint32_t v = toBgr(color);
    for (const Named& n : kNames)
        if (n.bgr == v) return QString::fromLatin1(n.name);
    // QColor(1, 2, 3) packs to 0x030201 and is written "$00030201".
    return QStringLiteral("$00%1").arg(v, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace belq
