#pragma once
// Colour texts as grid layouts store them, read and written in one place for the grid and for the
// layout editor:
//  - a colour name: "clRed", "clWindow", "clMoneyGreen", ... (letter case ignored);
//  - "$" with up to eight hexadecimal digits, or "0x" with the same, in blue-green-red order
//    ("$000000FF" is red);
//  - a plain decimal number in the same order (255 is red).
// Anything else, an empty text included, is no colour (an invalid QColor): the grid keeps its own
// background. System colours other than the names below ("$80000005" ...) are not read either.
// ColorToText writes the name when the colour is one of the named ones, else "$00BBGGRR".

#include <QColor>
#include <QString>

namespace belq {

QColor ColorFromText(const QString& text);
QString ColorToText(const QColor& color);

}  // namespace belq
