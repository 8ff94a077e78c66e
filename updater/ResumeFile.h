#pragma once
// The resume settings of an interrupted download and the trailer that carries them.
//
// A resume file is the data of the download followed by a trailer:
//   settings  L bytes   INI text, lines ended by CR LF, sections and keys in GBK (code page 936)
//   length    4 bytes   L, signed 32-bit little-endian
//   signature 15 bytes  "VemrakFtpClient"
// A file is a resume file when it is larger than 240 bytes and ends with the signature; only the last
// trailer counts. Settings: [连接设置] 连接数 = N, optionally 实时保存 = 0/1 (only ever written by an
// outside writer); [连接<i>] 块大小 = segment size, 完成 = bytes of the segment received.
// Segment sizes and counts are written as full 64-bit decimals (files under 2 GB read the same as
// with 32-bit values).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace belq::updater {

inline constexpr char kResumeSignature[] = "VemrakFtpClient";
inline constexpr int kResumeSignatureLength = 15;
inline constexpr qint64 kResumeMinimumSize = 240;  // a resume file is larger than this
inline const QString kResumeSuffix = QStringLiteral("~Cfg");

inline const QString kSecConnection = QStringLiteral("连接设置");
inline const QString kKeyCount = QStringLiteral("连接数");
inline const QString kKeySaveInPlace = QStringLiteral("实时保存");
inline const QString kSecSegmentPrefix = QStringLiteral("连接");
inline const QString kKeySegmentSize = QStringLiteral("块大小");
inline const QString kKeySegmentDone = QStringLiteral("完成");

// An in-memory INI object: sections and keys keep their first-written order.
class ResumeSettings {
public:
    void clear() { sections_.clear(); }
    bool isEmpty() const { return sections_.isEmpty(); }
    QString value(const QString& section, const QString& key, const QString& def = {}) const;
    qint64 intValue(const QString& section, const QString& key, qint64 def) const;
    bool boolValue(const QString& section, const QString& key, bool def) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    void setInt(const QString& section, const QString& key, qint64 v) { setValue(section, key, QString::number(v)); }

    // INI text in GBK with CR LF line ends, and its inverse (which replaces the whole content).
    QByteArray toText() const;
    void fromText(const QByteArray& gbk);

private:
    QList<QPair<QString, QList<QPair<QString, QString>>>> sections_;
};

// Settings text + length + signature.
QByteArray buildTrailer(const QByteArray& settingsText);

// Reads the last trailer of an open file of the given size; true with the settings text when the file
// is a resume file. `fd` is read with pread, so the file position is untouched.
bool readTrailer(int fd, qint64 fileSize, QByteArray* settingsText, qint64* trailerStart = nullptr);

}  // namespace belq::updater
