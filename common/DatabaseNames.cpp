/*
 * Accepts a database name only when it is non-empty, within the length cap, and made wholly of
 * ASCII letters, digits or underscores.
 */
#include "DatabaseNames.h"

namespace belq {

bool isDatabaseNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

bool validDatabaseName(const QString& name) {
    // An empty name is refused here, since the loop below would otherwise accept it.
    if (name.isEmpty() || name.size() > kMostDatabaseNameChars) return false;
    for (QChar c : name)
        if (!isDatabaseNameChar(c)) return false;
    return true;
}

}  // namespace belq
