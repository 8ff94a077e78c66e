#pragma once
// What a required name or code never is: blank. A text is blank when it is empty or holds only
// characters that show nothing, as Unicode's properties say (not a list of the ones met so far):
//   - white space and separators of every kind (categories Zs, Zl, Zp: the ASCII and no-break spaces,
//     the full-width space U+3000, the typographic spaces, the line and paragraph separators) and the
//     control characters (Cc: tabs, line breaks, NUL, the C1 controls);
//   - the format characters (Cf: zero-width space, joiners, direction marks, the word joiner U+2060,
//     the byte order mark, the invisible operators, the musical beam and slur marks U+1D173-U+1D17A,
//     the tags), except the few that carry a visible sign (the prepended number marks such as U+0600,
//     the interlinear annotation marks, the hieroglyph layout controls);
//   - the rest of Unicode's default-ignorable code points, assigned or not: the combining grapheme
//     joiner, the Hangul fillers U+115F, U+1160, U+3164, U+FFA0, the Khmer inherent vowels, the variation
//     selectors U+180B-U+180F, U+FE00-U+FE0F and U+E0100-U+E01EF, U+2065, U+FFF0-U+FFF8 and the whole
//     block U+E0000-U+E0FFF;
//   - the braille pattern blank U+2800.
// One rule, asked in C++ (blankText: the windows' commands and imports) and in SQL through the
// function belq_blank(x) that every connection of the server registers (blankSql writes its call: the
// writer's triggers and the commands' own statements), so that every path refuses the same texts.

#include <QString>

#include <sqlite3.h>

namespace belq::server {

bool blankText(const QString& text);
// An SQL condition, true where `expression` is NULL or blank: belq_blank(expression).
QString blankSql(const QString& expression);
// Registers belq_blank(x) on the connection: 1 when x is NULL or its text is blank, else 0.
bool registerBlankFunction(sqlite3* db);

}  // namespace belq::server
