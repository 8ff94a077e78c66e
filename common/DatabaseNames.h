#pragma once
// The rule of a database name, shared by the client and the server: the server builds the file of an
// account set's database from its name and takes only a name of this rule; the client proposes, for
// a new account set, only names that keep it.

#include <QString>

namespace belq {

// A database name is at most this long (the client's prefix included).
inline constexpr int kMostDatabaseNameChars = 64;

// A character a database name may hold: the ASCII letters and digits and '_'.
bool isDatabaseNameChar(QChar c);
// Whether `name` is a database name: 1 to 64 of those characters (no path separator, '.', blank or
// anything else a file name could turn into another place).
bool validDatabaseName(const QString& name);

}  // namespace belq
