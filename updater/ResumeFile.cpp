/*
 * Keeps resume settings as ordered INI sections in memory, converts them to GBK text with CR LF
 * line ends and back, and frames that text as a trailer at the end of a file: the text, its length
 * as a signed 32-bit little-endian number, then the signature. readTrailer works backwards from
 * the file's end. It checks the signature in the last bytes, takes the length just before it, and
 * reads the text that comes before that. It uses pread, so a caller's open file keeps its
 * position.
 */
#include "ResumeFile.h"

#include <QTextCodec>
#include <QtEndian>

#include <unistd.h>

namespace belq::updater {

namespace {
// The codec is looked up once and kept; toText and fromText both convert through it.
QTextCodec* gbk() {
    static QTextCodec* c = QTextCodec::codecForName("GBK");
    return c;
}
}  // namespace

// Names are compared without case. Every section with a matching name is searched in order, so a
// key found in an earlier duplicate section wins. When no section holds the key, def is returned.
QString ResumeSettings::value(const QString& section, const QString& key, const QString& def) const {
    for (const auto& s : sections_) {
        if (s.first.compare(section, Qt::CaseInsensitive) != 0) continue;
        for (const auto& kv : s.second)
            if (kv.first.compare(key, Qt::CaseInsensitive) == 0) return kv.second;
    }
    return def;
}

qint64 ResumeSettings::intValue(const QString& section, const QString& key, qint64 def) const {
    bool ok = false;
    // A missing key gives an empty string, which fails the conversion and yields def. Blanks
    // around the number are ignored, so " 42 " gives 42.
    const qint64 v = value(section, key).trimmed().toLongLong(&ok);
    return ok ? v : def;
}

bool ResumeSettings::boolValue(const QString& section, const QString& key, bool def) const {
    const QString v = value(section, key).trimmed();
    if (v.isEmpty()) return def;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    // Any number counts, with non-zero meaning true: "2" gives true, "0" gives false.
    if (ok) return n != 0;
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return def;
}

// Only the first section with a matching name is changed. A new key goes at the end of that
// section and a new section at the end of the list, so the order of first writing is kept.
void ResumeSettings::setValue(const QString& section, const QString& key, const QString& value) {
    for (auto& s : sections_) {
        if (s.first.compare(section, Qt::CaseInsensitive) != 0) continue;
        for (auto& kv : s.second)
            if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
                kv.second = value;
                return;
            }
        s.second.append({key, value});
        return;
    }
    sections_.append({section, {{key, value}}});
}

QByteArray ResumeSettings::toText() const {
    QString text;
    for (const auto& s : sections_) {
        text += QLatin1Char('[') + s.first + QStringLiteral("]\r\n");
        for (const auto& kv : s.second) text += kv.first + QLatin1Char('=') + kv.second + QStringLiteral("\r\n");
        // A blank line closes each section.
        text += QStringLiteral("\r\n");
    }
    return gbk()->fromUnicode(text);
}

// Splitting on LF and trimming each line also drops the CR, so text with CR LF or LF line ends
// both read. Lines starting with ';' are skipped.
void ResumeSettings::fromText(const QByteArray& bytes) {
    sections_.clear();
    const QString text = gbk()->toUnicode(bytes);
    int current = -1;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A bracketed line always opens a new section, even when one of that name exists;
            // value() then searches both.
            sections_.append({line.mid(1, line.size() - 2), {}});
            current = int(sections_.size()) - 1;
            continue;
        }
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // Lines with no '=', with nothing before it, or before any section are dropped.
        if (eq <= 0 || current < 0) continue;
        // Only the key is trimmed again. The value keeps any blank after '=', so "a = b" stores "
        // b".
        sections_[current].second.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
}

QByteArray buildTrailer(const QByteArray& settingsText) {
    QByteArray t = settingsText;
    char len[4];
    // Example: 100 bytes of text give a trailer of 100 + 4 + 15 = 119 bytes.
    qToLittleEndian<qint32>(qint32(settingsText.size()), len);
    t.append(len, 4);
    t.append(kResumeSignature, kResumeSignatureLength);
    return t;
}

bool readTrailer(int fd, qint64 fileSize, QByteArray* settingsText, qint64* trailerStart) {
    // A negative descriptor or a file no larger than kResumeMinimumSize is never a resume file.
    if (fd < 0 || fileSize <= kResumeMinimumSize) return false;
    char tail[4 + kResumeSignatureLength];
    // The last 4 + 15 bytes hold the length followed by the signature.
    if (::pread(fd, tail, sizeof tail, off_t(fileSize - qint64(sizeof tail))) != ssize_t(sizeof tail)) return false;
    if (memcmp(tail + 4, kResumeSignature, kResumeSignatureLength) != 0) return false;
    const qint32 len = qFromLittleEndian<qint32>(tail);
    // Example: a file of 1000 bytes whose length field says 100 has its text start at 1000 - 19 -
    // 100 = 881.
    const qint64 start = fileSize - qint64(sizeof tail) - len;
    // A negative length, or one longer than what precedes the tail, refuses the file.
    if (len < 0 || start < 0) return false;
    QByteArray text(len, Qt::Uninitialized);
    if (len > 0 && ::pread(fd, text.data(), size_t(len), off_t(start)) != ssize_t(len)) return false;
    *settingsText = text;
    if (trailerStart) *trailerStart = start;
    return true;
}

}  // namespace belq::updater
