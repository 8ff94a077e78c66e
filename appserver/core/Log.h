#pragma once
// The server log.

#include <QString>

namespace belq::server {

// Writes one line of the server log. Every control character of the line (line breaks included) is
// written escaped as \xNN, so nothing a client sends can forge a line; beyond kLogLinesPerSecond lines
// in one second the rest of that second is counted and reported by one line; a log file (setLogFile)
// is rotated by size into FILE.1, FILE.2, FILE.3.
void logLine(const QString& line);
constexpr int kLogLinesPerSecond = 50;
// Sends the log to a file instead of the error output; false when it cannot be opened.
bool setLogFile(const QString& path, qint64 maxBytes);
// The line as it is written (escaped).
QString escapeLogText(const QString& text);

}  // namespace belq::server
