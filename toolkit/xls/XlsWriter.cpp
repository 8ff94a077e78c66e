/*
 * Writes BIFF cell records, either straight into the target or, in the workbook form, into a
 * temporary sheet file that commit() later wraps. In the workbook form open() writes the sheet's
 * BOF and a zeroed DIMENSIONS into that temporary file. Each write* call adds one record through
 * cellHead() and record(), which also track the highest row and column, and long texts collect in
 * the shared string list. commit() adds EOF, fills in DIMENSIONS and writes a header placeholder,
 * the globals and the copied sheet. finishCompound() then adds the mini FAT, directory, FAT and
 * DIFAT and overwrites the header, and the QSaveFile renames the result into place.
 */
#include "XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace belq::xls {

namespace {

// Record ids, written into each record's head before a 16-bit body length.
constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kLabel = 0x0204, kNumber = 0x0203, kRk = 0x027E, kBlank = 0x0201, kDimensions = 0x0200, kCodePage = 0x0042,
                   kFont = 0x0031, kXf = 0x00E0, kBoundSheet = 0x0085, kWindow1 = 0x003D, kSst = 0x00FC, kContinue = 0x003C, kLabelSst = 0x00FD;
// The largest record body; sstRecords starts a CONTINUE record rather than go past it.
constexpr int kMaxRecordBody = 8224;
// The XF index that BLANK cells carry.
constexpr uint16_t kBlankFormat = 0x0017;
// Number formats of figures: XF 24 shows "0.00", XF 25 "0.0000" (custom format 164).
constexpr uint16_t kTwoDecimals = 24, kFourDecimals = 25, kFormat = 0x041E, kFourDecimalsFormat = 164;

// The special FAT values of the compound document (free, end of chain, FAT sector, DIFAT sector);
// kNoStream marks an empty directory link.
constexpr uint32_t kFreeSect = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;
constexpr int kSector = 512;
// Streams shorter than this go into the mini stream of 64-byte mini sectors; the same value is
// also written into the header.
constexpr qint64 kMiniCutoff = 4096;

void put16(QByteArray& b, uint16_t v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray& b, uint32_t v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
// The double's bit pattern goes out as eight little-endian bytes, the form a NUMBER record holds.
void putDouble(QByteArray& b, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    char c[8];
    qToLittleEndian(bits, c);
    b.append(c, 8);
}

QTextCodec* gbk() {
    static QTextCodec* codec = QTextCodec::codecForName("GBK");
    return codec;
}

// Frames a record as id, body length, body. The length is cut to 16 bits, so callers keep bodies
// within kMaxRecordBody.
QByteArray rec(uint16_t id, const QByteArray& body) {
    QByteArray r;
    put16(r, id);
    put16(r, uint16_t(body.size()));
    r.append(body);
    return r;
}

QByteArray fromHex(const char* hex) { return QByteArray::fromHex(hex); }

// A BIFF8 unicode string: character count (8 or 16 bits), flags 1 (UTF-16LE), the characters.
QByteArray unicodeString(const QString& text, bool shortCount) {
    // shortCount selects an 8-bit count, used for font and sheet names. The count is of UTF-16
    // units, so a surrogate pair counts as two.
    QByteArray b;
    if (shortCount)
        b.append(char(text.size()));
    else
        put16(b, uint16_t(text.size()));
    b.append(char(1));
    for (QChar ch : text) put16(b, ch.unicode());
    return b;
}

// The shared string table: SST with its counts, then the strings (count, flags 1, UTF-16 units),
// continued in CONTINUE records. A string's head never splits; a string that runs over a record
// boundary goes on in the next record after a repeated flags byte, and never between the two
// halves of a surrogate pair.
QByteArray sstRecords(const QStringList& strings, uint32_t refs) {
    QByteArray out, body;
    uint16_t id = kSst;
    put32(body, refs);
    put32(body, uint32_t(strings.size()));
    auto flush = [&] {
        out += rec(id, body);
        body.clear();
        id = kContinue;
    };
    for (const QString& s : strings) {
        // The 3-byte head and at least the first two units (4 bytes) must fit, or the string
        // starts in a new CONTINUE. An empty string needs only its head.
        if (body.size() + 3 + (s.isEmpty() ? 0 : 4) > kMaxRecordBody) flush();
        put16(body, uint16_t(s.size()));
        body.append(char(1));
        qsizetype i = 0;
        while (i < s.size()) {
            // Example: a 5,000-unit string after the 8 count bytes leaves body at 11, so room is
            // 4,106. The body reaches 8,223 and room drops to 0, so the remaining 894 units go
            // into a CONTINUE.
            qsizetype room = (kMaxRecordBody - body.size()) / 2;
            if (room < 2) {
                flush();
                body.append(char(1));
                // A continued body starts with only the repeated flags byte, which leaves (8224 -
                // 1) / 2 = 4111 units of room.
                room = (kMaxRecordBody - 1) / 2;
            }
            qsizetype n = std::min(room, s.size() - i);
            // A high surrogate that is not the string's last unit is held back so that its low
            // half lands in the same chunk. Room is at least 2 here, so n stays at least 1.
            if (i + n < s.size() && s[i + n - 1].isHighSurrogate()) --n;
            for (qsizetype k = i; k < i + n; ++k) put16(body, s[k].unicode());
            i += n;
        }
    }
    // Writes whatever the last record holds.
    if (!body.isEmpty()) flush();
    return out;
}

// Workbook globals of a one-sheet BIFF8 workbook; the sheet's BOF follows right after them.
QByteArray workbookGlobals(const QString& sheetName, const QByteArray& sst) {
    QByteArray g;
    g += rec(kBof, fromHex("0006050000000000"
                           "0000000006000000"));
    QByteArray cp;
    put16(cp, 1200);  // texts are UTF-16
    g += rec(kCodePage, cp);
    g += rec(kWindow1, fromHex("000000005c3abe2338000000000001005802"));
    for (int i = 0; i < 5; ++i) {
        QByteArray f;
        put16(f, 200);     // height in twips
        put16(f, 0);       // options
        put16(f, 0x7FFF);  // colour: automatic
        put16(f, 400);     // weight
        put16(f, 0);       // escapement
        f.append(char(0)).append(char(0)).append(char(0x86)).append(char(0));
        f.append(unicodeString(QStringLiteral("宋体"), true));
        g += rec(kFont, f);
    }
    // The format of four decimals (two decimals is the built-in format 2).
    QByteArray four;
    put16(four, kFourDecimalsFormat);
    put16(four, 6);
    four.append(char(0)).append("0.0000");
    g += rec(kFormat, four);
    // XF records 0 to 23: the first 15 share one body and the rest another. kBlankFormat (23) is
    // among them, and 24 records place the next two at indices 24 and 25.
    for (int i = 0; i < 24; ++i)
        g += rec(kXf, fromHex(i < 15 ? "00000000F5FF20000000000000000000"
                                       "0000C020"
                                     : "000000000100200000000000000000000000C020"));
    // Cell formats kTwoDecimals and kFourDecimals: the plain cell format with its number format.
    g += rec(kXf, fromHex("000002000100200000040000000000000000C020"));
    // With the one before it, these are XF 24 and XF 25, the indices writeFixed passes to cellHead
    // as kTwoDecimals and kFourDecimals.
    g += rec(kXf, fromHex("0000A4000100200000040000000000000000C020"));
    // The name is cleaned to at most 31 units, which fits the 8-bit count of unicodeString.
    const QString name = sheetTitle(sheetName);
    QByteArray bs;
    put32(bs, 0);  // patched below
    bs.append(char(0)).append(char(0));
    bs.append(unicodeString(name, true));
    // Offset of the BOUNDSHEET body's first field, just past the 4-byte record head. The sheet's
    // stream offset is written there once the length of the globals is known.
    const int boundAt = g.size() + 4;
    g += rec(kBoundSheet, bs);
    g += sst;
    g += rec(kEof, {});
    // The sheet's BOF follows the globals' EOF directly, so its offset in the Workbook stream
    // equals the size of the globals.
    const uint32_t sheetAt = uint32_t(g.size());
    qToLittleEndian(sheetAt, g.data() + boundAt);
    return g;
}

}  // namespace

// The integer takes the upper 30 bits and the low bits are 2, which marks an integer RK. Example:
// 5 gives 22, and -1 gives 0xFFFFFFFE after the unsigned wrap.
uint32_t rkValue(int32_t value) { return uint32_t(value) * 4u + 2u; }

BiffWriter::BiffWriter(FileForm form) : defaultForm_(form) {}

BiffWriter::~BiffWriter() { discard(); }

QByteArray BiffWriter::labelBytes(const QString& text) {
    QByteArray b = gbk()->fromUnicode(text);
    if (b.size() <= kMaxLabelBytes) return b;
    // Cut at a character boundary: a GBK lead byte is above 0x80 and always followed by its trail byte.
    int n = 0;
    while (n < b.size()) {
        // A lead byte in the last position is taken alone. Example: 65,526 ASCII bytes followed by
        // one two-byte character are cut to 65,526 bytes, since the pair would reach 65,528.
        const int len = (uchar(b[n]) > 0x80 && n + 1 < b.size()) ? 2 : 1;
        if (n + len > kMaxLabelBytes) break;
        n += len;
    }
    return b.left(n);
}

bool BiffWriter::open(const QString& path, const QString& sheetName, FileForm form) {
    // An earlier unfinished file is dropped first, so open() can be called again on the same
    // writer.
    discard();
    error_.clear();
    form_ = form;
    streamSize_ = 0;
    maxRow_ = maxCol_ = -1;
    // The old file is removed even when creating the new one fails below.
    if (QFile::exists(path) && !QFile::remove(path)) {
        error_ = QStringLiteral("无法替换文件 %1").arg(path);
        return false;
    }
    file_ = std::make_unique<QSaveFile>(path);
    // Without the direct-write fallback, QSaveFile never writes into the target itself, so a
    // failed or cancelled export leaves no partial file.
    file_->setDirectWriteFallback(false);
    if (!file_->open(QIODevice::WriteOnly)) {
        error_ = file_->errorString();
        file_.reset();
        return false;
    }
    if (form_ == FileForm::Workbook) {
        // The sheet's records wait in a temporary file next to the target until the globals, which
        // hold the shared strings, can be written in front of them.
        sheetName_ = sheetName;
        sst_.clear();
        sstIndex_.clear();
        sstRefs_ = 0;
        // Created in the target's folder, so a folder that takes no new file fails already at
        // open().
        sheet_ = std::make_unique<QTemporaryFile>(QFileInfo(path).absoluteDir().absoluteFilePath(QStringLiteral(".xls-sheet-XXXXXX")));
        if (!sheet_->open()) {
            error_ = sheet_->errorString();
            sheet_.reset();
            file_->cancelWriting();
            file_.reset();
            return false;
        }
        record(kBof, fromHex("0006100000000000"
                             "0000000006000000"));
        // This record is 18 bytes in all. writeWorkbookStream overwrites its body at offset 24,
        // after the 20-byte BOF and this record's 4-byte head.
        record(kDimensions, QByteArray(14, '\0'));  // patched at commit
    } else {
        // The plain stream's own BOF with four 16-bit fields; no globals or compound wrapper
        // follow in this form.
        QByteArray bof;
        put16(bof, 0x0000);
        put16(bof, 0x0010);
        put16(bof, 0);
        put16(bof, 0);
        record(kBof, bof);
    }
    return true;
}

void BiffWriter::record(uint16_t id, const QByteArray& body) {
    // Writes after a failed open(), after commit() or after discard() are dropped.
    if (!file_) return;
    const QByteArray r = rec(id, body);
    if (sheet_)
        sheet_->write(r);
    else
        file_->write(r);
    // Counts the bytes of either destination; in the workbook form writeWorkbookStream replaces
    // this total.
    streamSize_ += r.size();
}

void BiffWriter::cellHead(QByteArray& b, int row, int col, uint16_t xf) {
    // Row and column are cut to 16 bits. The maxima feed DIMENSIONS at commit, so they are updated
    // for every kind of cell, blanks included.
    put16(b, uint16_t(row));
    put16(b, uint16_t(col));
    put16(b, xf);
    if (row > maxRow_) maxRow_ = row;
    if (col > maxCol_) maxCol_ = col;
}

void BiffWriter::writeLabel(int row, int col, const QString& text) {
    if (text.isEmpty()) {
        writeBlank(row, col);
        return;
    }
    QByteArray b;
    cellHead(b, row, col, 0);
    if (form_ == FileForm::Workbook) {
        const QString t = cellText(text);
        // Longer than a LABEL can hold: kMaxLabelChars units already need 6 + 2 + 1 + 2 × 4107 =
        // 8223 body bytes.
        if (t.size() > kMaxLabelChars) {
            auto it = sstIndex_.constFind(t);
            if (it == sstIndex_.constEnd()) {
                // Equal texts are stored once, while each cell adds one to sstRefs_, the SST's
                // total reference count.
                it = sstIndex_.insert(t, int(sst_.size()));
                sst_.append(t);
            }
            ++sstRefs_;
            put32(b, uint32_t(*it));
            record(kLabelSst, b);
            return;
        }
        // An inline LABEL: a 16-bit unit count, flags 1, then the units.
        b.append(unicodeString(t, false));
    } else {
        // The plain stream holds 8-bit GBK text behind a 16-bit byte count.
        const QByteArray bytes = labelBytes(text);
        put16(b, uint16_t(bytes.size()));
        b.append(bytes);
    }
    record(kLabel, b);
}

void BiffWriter::writeNumber(int row, int col, double value) {
    QByteArray b;
    cellHead(b, row, col, 0);
    putDouble(b, value);
    record(kNumber, b);
}

void BiffWriter::writeFixed(int row, int col, double value, int decimals) {
    // Other decimal counts keep XF 0, the same as writeNumber.
    if (decimals != 2 && decimals != 4) {
        writeNumber(row, col, value);
        return;
    }
    QByteArray b;
    cellHead(b, row, col, decimals == 2 ? kTwoDecimals : kFourDecimals);
    putDouble(b, value);
    record(kNumber, b);
}

void BiffWriter::writeInteger(int row, int col, int64_t value) {
    // Values outside the RK range go out as NUMBER, which is exact for magnitudes up to 2^53.
    if (value < kRkMin || value > kRkMax) {
        writeNumber(row, col, double(value));
        return;
    }
    QByteArray b;
    cellHead(b, row, col, 0);
    put32(b, rkValue(int32_t(value)));
    record(kRk, b);
}

void BiffWriter::writeBlank(int row, int col) {
    QByteArray b;
    cellHead(b, row, col, kBlankFormat);
    record(kBlank, b);
}

void BiffWriter::discard() {
    // cancelWriting makes the QSaveFile drop its temporary file, and resetting sheet_ removes the
    // temporary sheet.
    if (file_) file_->cancelWriting();
    file_.reset();
    sheet_.reset();
}

bool BiffWriter::commit() {
    if (!file_) return false;
    // EOF comes first: in the workbook form it closes the temporary sheet before
    // writeWorkbookStream copies it.
    record(kEof, {});
    bool ok = true;
    if (form_ == FileForm::Workbook) ok = writeWorkbookStream() && finishCompound();
    // Failures of the earlier writes show up here through the device's error state.
    if (ok && file_->error() != QFileDevice::NoError) ok = false;
    if (ok) ok = file_->commit();
    if (!ok) {
        error_ = file_->errorString();
        file_->cancelWriting();
    }
    file_.reset();
    sheet_.reset();
    return ok;
}

// The compound header's sector (written last), the globals with the shared strings, then the sheet's
// records with their DIMENSIONS filled in.
bool BiffWriter::writeWorkbookStream() {
    QByteArray dim;
    // The DIMENSIONS body: first row 0 and one past the last row (32 bits each), first column 0
    // and one past the last column (16 bits), then a reserved zero. With no cells both maxima are
    // -1, which gives 0 and 0.
    put32(dim, 0);
    put32(dim, uint32_t(maxRow_ + 1));
    put16(dim, 0);
    put16(dim, uint16_t(maxCol_ + 1));
    put16(dim, 0);
    // The sheet's BOF (4 + 16 bytes) is followed by the DIMENSIONS record (4 + 14 bytes).
    if (!sheet_->seek(20 + 4) || sheet_->write(dim) != dim.size() || !sheet_->flush()) return false;
    const QByteArray g = workbookGlobals(sheetName_, sst_.isEmpty() ? QByteArray() : sstRecords(sst_, sstRefs_));
    // A zeroed 512-byte block holds the header's place, and finishCompound overwrites it; the
    // stream's sector 0 begins right after it.
    file_->write(QByteArray(kSector, '\0'));
    file_->write(g);
    sheetOffset_ = g.size();
    if (!sheet_->seek(0)) return false;
    QByteArray chunk;
    while (!(chunk = sheet_->read(1 << 20)).isEmpty()) file_->write(chunk);
    if (sheet_->error() != QFileDevice::NoError) return false;
    // The stream length leaves out the header block.
    streamSize_ = g.size() + sheet_->size();
    return true;
}

// Lays the compound document around the stream written from sector 0 on: [mini FAT] directory, FAT,
// DIFAT, then the header.
bool BiffWriter::finishCompound() {
    const qint64 n = streamSize_;
    // Example: a 3,000-byte stream takes 6 sectors (3,072 bytes) and a pad of 72. Being under
    // 4,096 bytes, it goes into the mini stream as 47 mini sectors.
    const uint32_t dataSectors = uint32_t((n + kSector - 1) / kSector);
    const bool mini = n < kMiniCutoff;
    // Pad the data to the sector boundary.
    const qint64 pad = qint64(dataSectors) * kSector - n;
    if (pad) file_->write(QByteArray(int(pad), '\0'));
    uint32_t next = dataSectors;
    uint32_t miniFatSector = kEndOfChain;
    if (mini) {
        QByteArray mf;
        const uint32_t miniSectors = uint32_t((n + 63) / 64);
        // One mini FAT sector of 128 entries chains mini sectors 0 to miniSectors - 1; a stream
        // under 4,096 bytes needs at most 64 of them.
        for (uint32_t i = 0; i < 128; ++i) put32(mf, i + 1 < miniSectors ? i + 1 : (i + 1 == miniSectors ? kEndOfChain : kFreeSect));
        file_->write(mf);
        miniFatSector = next++;
    }
    // The directory fills exactly one sector: four 128-byte entries.
    const uint32_t dirSector = next++;
    // FAT and DIFAT sizes: each FAT sector maps 128 sectors; the header lists 109 FAT sectors, each DIFAT
    // sector 127 more.
    uint32_t fatSectors = 1, difatSectors = 0;
    // The FAT must also map its own sectors and the DIFAT sectors, so the sizes are raised until
    // they stay stable. Example: 10 MiB gives 20,480 data sectors and next = 20,481; the loop
    // settles at 162 FAT sectors and 1 DIFAT sector.
    for (;;) {
        const uint32_t total = next + fatSectors + difatSectors;
        const uint32_t needFat = (total + 127) / 128;
        const uint32_t needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors) break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const uint32_t fatStart = next;
    const uint32_t difatStart = fatStart + fatSectors;

    // Directory: root, the "Workbook" stream, two unused entries.
    auto entry = [](const QString& name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
        QByteArray e;
        QByteArray nm(64, '\0');
        // Names are stored as UTF-16LE in a 64-byte field. The stored length counts bytes
        // including the terminator, so "Workbook" gives 18.
        for (int i = 0; i < name.size() && i < 31; ++i) qToLittleEndian(uint16_t(name[i].unicode()), nm.data() + 2 * i);
        e.append(nm);
        put16(e, name.isEmpty() ? 0 : uint16_t((name.size() + 1) * 2));
        e.append(char(type)).append(char(1));
        put32(e, kNoStream);
        put32(e, kNoStream);
        // The root's child is entry 1, the Workbook stream, and both sibling links are empty.
        put32(e, child);
        e.append(QByteArray(16 + 4 + 8 + 8, '\0'));
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        return e;
    };
    QByteArray dir;
    // In the mini case the root's stream is the mini stream: it starts at sector 0 and is sized in
    // whole 64-byte mini sectors. The Workbook stream starts at 0 in either case.
    if (mini)
        dir += entry(QStringLiteral("Root Entry"), 5, 1, 0, uint32_t((n + 63) / 64 * 64));
    else
        dir += entry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    dir += entry(QStringLiteral("Workbook"), 2, kNoStream, 0, uint32_t(n));
    dir += entry(QString(), 0, kNoStream, 0, 0);
    dir += entry(QString(), 0, kNoStream, 0, 0);
    file_->write(dir);

    // FAT.
    std::vector<uint32_t> fat(size_t(fatSectors) * 128, kFreeSect);
    // The data sectors form one chain from 0 to dataSectors - 1. It serves as the Workbook stream,
    // or in the mini case as the mini stream.
    for (uint32_t i = 0; i < dataSectors; ++i) fat[i] = i + 1 < dataSectors ? i + 1 : kEndOfChain;
    if (mini) fat[miniFatSector] = kEndOfChain;
    fat[dirSector] = kEndOfChain;
    for (uint32_t i = 0; i < fatSectors; ++i) fat[fatStart + i] = kFatSect;
    for (uint32_t i = 0; i < difatSectors; ++i) fat[difatStart + i] = kDifSect;
    QByteArray fatBytes;
    fatBytes.reserve(int(fat.size() * 4));
    for (uint32_t v : fat) put32(fatBytes, v);
    file_->write(fatBytes);
    // DIFAT sectors for the FAT sectors beyond the header's 109.
    for (uint32_t d = 0; d < difatSectors; ++d) {
        QByteArray s;
        for (uint32_t i = 0; i < 127; ++i) {
            // DIFAT sector d lists FAT sectors from 109 + 127 × d onward, and its last entry links
            // to the next DIFAT sector.
            const uint32_t k = 109 + d * 127 + i;
            put32(s, k < fatSectors ? fatStart + k : kFreeSect);
        }
        put32(s, d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
        file_->write(s);
    }

    // Header.
    QByteArray h = fromHex("D0CF11E0A1B11AE1");
    h.append(QByteArray(16, '\0'));
    put16(h, 0x003E);
    put16(h, 0x0003);
    put16(h, 0xFFFE);
    put16(h, 9);
    put16(h, 6);
    h.append(QByteArray(6, '\0'));
    put32(h, 0);  // directory sectors (version 3: 0)
    put32(h, fatSectors);
    put32(h, dirSector);
    put32(h, 0);
    put32(h, uint32_t(kMiniCutoff));
    put32(h, miniFatSector);
    put32(h, mini ? 1 : 0);
    put32(h, difatSectors ? difatStart : kEndOfChain);
    put32(h, difatSectors);
    // The first 109 FAT sector numbers sit in the header; any further ones are in the DIFAT
    // sectors.
    for (uint32_t i = 0; i < 109; ++i) put32(h, i < fatSectors ? fatStart + i : kFreeSect);
    // Overwrites the zeroed block written first, now that every sector number is known.
    if (!file_->seek(0)) return false;
    file_->write(h);

    return true;
}

}  // namespace belq::xls
