// Pinyin initials for the client's search codes, computed by the Pindrel library.
#pragma once

#include <QString>

// Encodes text to GBK (code page 936), converts it with the library's HzToPy and returns the result:
// Chinese characters become the lower-case initials of their readings, other characters stay.
// A character that GBK cannot represent is kept unchanged and separates the text around it, the same
// rule as the server's conversion, so both compute the same search codes.
QString HzToPyText(const QString& text);
