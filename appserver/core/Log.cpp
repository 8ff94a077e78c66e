/*
 * Writes timestamped, escaped lines to the error output or a log file under one process-wide
 * mutex, caps the lines per wall-clock second, and rotates the file by size. logLine stamps and
 * escapes the line outside the lock, then counts it against the current second under the lock.
 * writeLocked writes the line and, for a file, counts its bytes and rotates it. setLogFile swaps
 * the target and starts the byte count at the opened file's position.
 */
#include "Log.h"

#include <QDateTime>

#include <cstdio>
#include <mutex>

namespace belq::server {

QString escapeLogText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const ushort u = ch.unicode();
        // C0 controls, DEL, C1 controls and the Unicode line and paragraph separators become \xNN,
        // with at least two hex digits. A newline becomes \x0a, and U+2028 becomes \x2028. A
        // backslash is doubled, so a backslash in the text cannot pass for an escape written here.
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if (u == '\\')
            out += QStringLiteral("\\\\");
        else
            out += ch;
    }
    return out;
}

namespace {

struct LogState {
    std::mutex m;
    FILE* file = nullptr;  // nullptr: the error output
    QString path;
    qint64 maxBytes = 0;
    qint64 written = 0;
    qint64 second = 0;   // the current second (msecs since the epoch / 1000)
    int lines = 0;       // lines written in it
    int suppressed = 0;  // lines dropped in it
};

LogState& logState() {
    // The function-local static is built on first use and shared by all threads.
    static LogState s;
    return s;
}

void writeLocked(LogState& st, const QByteArray& b) {
    FILE* out = st.file ? st.file : stderr;
    fprintf(out, "%s\n", b.constData());
    fflush(out);
    if (!st.file) return;
    // The newline counts too.
    st.written += b.size() + 1;
    if (st.maxBytes > 0 && st.written >= st.maxBytes) {
        fclose(st.file);
        st.file = nullptr;
        const QByteArray p = st.path.toUtf8();
        // FILE.2 moves to FILE.3, then FILE.1 moves to FILE.2, in that order, so no file is
        // overwritten before it moves on. The live file then becomes FILE.1 and a fresh file is
        // opened. If that open fails, st.file stays null and later lines go to the error output.
        for (int i = 2; i >= 1; --i) ::rename((p + '.' + QByteArray::number(i)).constData(), (p + '.' + QByteArray::number(i + 1)).constData());
        ::rename(p.constData(), (p + ".1").constData());
        st.file = fopen(p.constData(), "a");
        st.written = 0;
    }
}

}  // namespace

bool setLogFile(const QString& path, qint64 maxBytes) {
    LogState& st = logState();
    std::lock_guard<std::mutex> g(st.m);
    FILE* f = fopen(path.toUtf8().constData(), "a");
    if (!f) return false;
    if (st.file) fclose(st.file);
    st.file = f;
    st.path = path;
    st.maxBytes = maxBytes;
    st.written = ftell(f);
    return true;
}

void logLine(const QString& line) {
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray b = (now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + escapeLogText(line)).toUtf8();
    LogState& st = logState();
    std::lock_guard<std::mutex> g(st.m);
    const qint64 second = now.toMSecsSinceEpoch() / 1000;
    // The first line of a new second first writes one summary of the lines dropped in the previous
    // second. With 60 lines in one second, 50 are written and 10 are counted; the summary appears
    // only when a line arrives in a later second.
    if (second != st.second) {
        if (st.suppressed > 0)
            writeLocked(st, (now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
                             QStringLiteral("%1 log lines suppressed (more than %2 in one second)").arg(st.suppressed).arg(kLogLinesPerSecond))
                                .toUtf8());
        st.second = second;
        st.lines = 0;
        st.suppressed = 0;
    }
    // The line is counted before the test, so the 51st line of a second is the first one dropped.
    if (++st.lines > kLogLinesPerSecond) {
        ++st.suppressed;
        return;
    }
    writeLocked(st, b);
}

}  // namespace belq::server
