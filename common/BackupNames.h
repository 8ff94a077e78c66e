#pragma once
// Backup names, one rule for every backup of an account set, shared by the client and the server: the
// name a backup is asked for (the account set's name followed by what the administrator typed, by the
// day of a safety backup, by the time of a daily one) is stored under a name made of it that a file of
// the backup folder may bear, whatever characters the set's name holds ("华东(一)", "a b", "（一）",
// quotes, '/').

#include <QString>

namespace belq {

// A stored name (the stem of its file <name>.db) is at most this long: in characters, and in UTF-8
// bytes, so that the file and the temporary one written beside it (<name>.db.<16 hex digits>.part) fit
// a file name of the system (255 bytes).
inline constexpr int kMostBackupNameChars = 100;
inline constexpr int kMostBackupNameBytes = 230;

// Whether `name` is a stored backup name: letters (any script), digits, '-' and '_' only, 1 to 100
// characters and at most 230 bytes. Such a name holds no path separator, no '.', no blank and no
// control character.
bool validBackupName(const QString& name);
// The name a backup asked for as `text` is stored under: blanks around it dropped, every character a
// stored name may not hold made '_' (each half of a character beyond 16 bits too), cut to the
// longest start that fits. A valid name is its own stored
// name (the backups of before keep theirs); empty when nothing is left.
QString backupNameFrom(const QString& text);
// Whether text would name another place than a file of the backup folder were it taken as it stands: a
// path separator ('/', '\\'), "..", or a control character. What an administrator adds to the set's
// name is refused for it (the set's own name is taken whatever it holds).
bool holdsPathTrick(const QString& text);

}  // namespace belq
