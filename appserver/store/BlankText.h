#pragma once
// What a required name or code never is: blank. A text is blank when it is empty or holds only
// characters that show nothing: white space of every kind (the ASCII space, tabs and line breaks, the
// no-break and full-width spaces U+00A0 and U+3000, the typographic spaces U+2000-U+200A, ...), control
// characters, and the characters that take no room (zero-width space, non-joiner and joiner
// U+200B-U+200D, direction marks, the word joiner U+2060, the byte order mark U+FEFF, variation
// selectors, the Hangul fillers, the tag characters). One rule, asked in C++ (blankText: the windows'
// commands) and in SQL (blankSql: the writer's triggers and the commands' own statements), so that
// every path refuses the same texts.

#include <QString>

namespace belq::server {

bool blankText(const QString& text);
// An SQL condition, true where `expression` is NULL or blank (plain SQL: trim over the characters above).
QString blankSql(const QString& expression);

}  // namespace belq::server
