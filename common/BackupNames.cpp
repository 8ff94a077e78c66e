/*
 * Keeps one character rule for stored backup names: letters or digits of any script, '-' and '_'.
 * validBackupName accepts only names made of these within both length limits. backupNameFrom turns
 * any text into such a name by replacing other characters with '_' and cutting to fit.
 * holdsPathTrick is a separate test for separators, ".." and control characters.
 */
#include "BackupNames.h"

namespace belq {

namespace {

bool storableInBackupName(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'); }

// The longest start of `name` (storable characters only) that fits the lengths of a stored name.
QString fitBackupName(const QString& name) {
    // Cuts by characters first, then drops characters until the UTF-8 length fits; for example,
    // 100 three-byte characters (300 bytes) shrink to 76 (228 bytes).
    QString out = name.left(kMostBackupNameChars);
    while (out.toUtf8().size() > kMostBackupNameBytes) out.chop(1);
    return out;
}

}  // namespace

bool validBackupName(const QString& name) {
    if (name.isEmpty() || name.size() > kMostBackupNameChars || name.toUtf8().size() > kMostBackupNameBytes) return false;
    for (QChar c : name)
        if (!storableInBackupName(c)) return false;
    return true;
}

QString backupNameFrom(const QString& text) {
    QString name = text.trimmed();
    // A surrogate half is neither a letter nor a digit, so a character beyond 16 bits becomes two
    // '_'.
    for (QChar& c : name)
        if (!storableInBackupName(c)) c = QLatin1Char('_');
    return fitBackupName(name);
}

bool holdsPathTrick(const QString& text) {
    if (text.contains(QLatin1String("..")) || text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'))) return true;
    for (QChar c : text)
        if (c.category() == QChar::Other_Control) return true;
    return false;
}

}  // namespace belq
