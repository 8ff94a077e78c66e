#include "XlsSheet.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

#include <freexl.h>

#include <cmath>

namespace belq::xls {

namespace {

quint16 u16(const char* p) { return quint16(uchar(p[0]) | uchar(p[1]) << 8); }
quint32 u32(const char* p) { return quint32(u16(p)) | quint32(u16(p + 2)) << 16; }
void put16(QByteArray& b, qsizetype at, quint16 v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray& b, qsizetype at, quint32 v) {
    put16(b, at, quint16(v & 0xFFFF));
    put16(b, at + 2, quint16(v >> 16));
}
void add16(QByteArray& b, quint16 v) {
    b.append(2, '\0');
    put16(b, b.size() - 2, v);
}

constexpr quint32 kEndOfChain = 0xFFFFFFFE, kFreeSector = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;

// The workbook stream ("Workbook", BIFF8) of a compound file, read whole; false when the file is no
// compound file or has no such stream.
bool workbookStream(const QByteArray& file, QByteArray* out) {
    if (file.size() < 512 || !file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) return false;
    const char* h = file.constData();
    const int shift = u16(h + 30), miniShift = u16(h + 32);
    if ((shift != 9 && shift != 12) || miniShift != 6) return false;
    const qint64 sector = qint64(1) << shift;
    const quint32 cutoff = u32(h + 56);
    const qint64 sectors = (file.size() - sector) / sector;
    auto at = [&](quint32 s) { return s < sectors ? h + sector * (qint64(s) + 1) : nullptr; };
    // The FAT: the sectors the header lists, then those of the DIFAT chain.
    QList<quint32> fatSectors;
    for (int i = 0; i < 109; ++i) fatSectors << u32(h + 76 + 4 * i);
    for (quint32 d = u32(h + 68), n = 0; d < sectors && n < u32(h + 72) && n <= quint32(sectors); ++n) {
        const char* p = at(d);
        for (qint64 i = 0; i < sector / 4 - 1; ++i) fatSectors << u32(p + 4 * i);
        d = u32(p + sector - 4);
    }
    QList<quint32> fat;
    for (quint32 f : std::as_const(fatSectors)) {
        if (f == kFreeSector || f == kEndOfChain) continue;
        if (fat.size() >= sectors) break;  // entries for every sector of the file: the rest names none
        const char* p = at(f);
        if (!p) return false;
        for (qint64 i = 0; i < sector / 4; ++i) fat << u32(p + 4 * i);
    }
    // A chain of sectors, read whole (a loop or a sector out of the file ends it as unreadable).
    auto chain = [&](quint32 first, QByteArray* data) {
        for (quint32 s = first, n = 0; s != kEndOfChain; s = fat.value(qsizetype(s), kFreeSector), ++n) {
            const char* p = at(s);
            if (!p || n > quint32(sectors)) return false;
            data->append(p, sector);
        }
        return true;
    };
    QByteArray dir;
    if (!chain(u32(h + 48), &dir)) return false;
    quint32 rootStart = kEndOfChain, start = kEndOfChain, size = 0;
    bool found = false;
    for (qsizetype e = 0; e + 128 <= dir.size(); e += 128) {
        const char* d = dir.constData() + e;
        const int nameBytes = qBound(0, int(u16(d + 64)) - 2, 62);
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(d), nameBytes / 2);
        if (d[66] == 5) rootStart = u32(d + 116);
        if (d[66] == 2 && name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0) {
            start = u32(d + 116);
            size = u32(d + 120);
            found = true;
        }
    }
    if (!found) return false;
    QByteArray data;
    if (size >= cutoff) {
        if (!chain(start, &data) || data.size() < qsizetype(size)) return false;
    } else {
        QByteArray ministream, minifatBytes;
        if (!chain(rootStart, &ministream) || !chain(u32(h + 60), &minifatBytes)) return false;
        for (quint32 s = start, n = 0; s != kEndOfChain; ++n) {
            if ((qint64(s) + 1) * 64 > ministream.size() || n > quint32(ministream.size() / 64)) return false;
            data.append(ministream.constData() + qint64(s) * 64, 64);
            s = qint64(s) * 4 + 4 <= minifatBytes.size() ? u32(minifatBytes.constData() + qint64(s) * 4) : kFreeSector;
        }
        if (data.size() < qsizetype(size)) return false;
    }
    *out = data.left(size);
    return true;
}

// A compound file (version 4: sectors of 4096 bytes) holding `stream` as its one stream "Workbook".
QByteArray compoundFile(const QByteArray& stream) {
    constexpr qint64 kSector = 4096;
    const bool mini = stream.size() < 4096;
    const qint64 dataSectors = (stream.size() + kSector - 1) / kSector;  // the stream's, or the mini stream's
    const qint64 miniFatSectors = mini ? 1 : 0;
    // Sectors after the header: the directory (1), the mini FAT, the data, then the FAT itself.
    qint64 fatSectors = 1;
    while ((1 + miniFatSectors + dataSectors + fatSectors) > fatSectors * (kSector / 4)) ++fatSectors;
    const qint64 total = 1 + miniFatSectors + dataSectors + fatSectors;
    QByteArray out(kSector * (total + 1), '\0');
    // Header.
    out.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    put16(out, 24, 0x3E);
    put16(out, 26, 4);
    put16(out, 28, 0xFFFE);
    put16(out, 30, 12);
    put16(out, 32, 6);
    put32(out, 40, 1);  // directory sectors
    put32(out, 44, quint32(fatSectors));
    put32(out, 48, 0);  // the directory's first sector
    put32(out, 56, 4096);
    put32(out, 60, mini ? 1 : kEndOfChain);
    put32(out, 64, quint32(miniFatSectors));
    put32(out, 68, kEndOfChain);
    put32(out, 72, 0);
    for (int i = 0; i < 109; ++i) put32(out, 76 + 4 * i, i < fatSectors ? quint32(1 + miniFatSectors + dataSectors + i) : kFreeSector);
    // Directory: the root (holding the mini stream when there is one) and the workbook stream.
    auto entry = [&](int index, const QString& name, char type, quint32 start, quint32 size, quint32 child) {
        const qint64 e = kSector + 128 * qint64(index);
        for (int i = 0; i < name.size(); ++i) put16(out, e + 2 * i, name.at(i).unicode());
        put16(out, e + 64, quint16(2 * (name.size() + 1)));
        out[e + 66] = type;
        out[e + 67] = 1;  // black
        put32(out, e + 68, kFreeSector);
        put32(out, e + 72, kFreeSector);
        put32(out, e + 76, child);
        put32(out, e + 116, start);
        put32(out, e + 120, size);
    };
    const quint32 dataStart = quint32(1 + miniFatSectors);
    entry(0, QStringLiteral("Root Entry"), 5, mini ? dataStart : kEndOfChain, mini ? quint32((stream.size() + 63) / 64 * 64) : 0, 1);
    entry(1, QStringLiteral("Workbook"), 2, mini ? 0 : dataStart, quint32(stream.size()), kFreeSector);
    for (int i = 2; i < int(kSector / 128); ++i) {
        put32(out, kSector + 128 * i + 68, kFreeSector);
        put32(out, kSector + 128 * i + 72, kFreeSector);
        put32(out, kSector + 128 * i + 76, kFreeSector);
    }
    // Mini FAT: the mini stream's sectors in one chain.
    if (mini) {
        const qint64 m = kSector * 2, count = (stream.size() + 63) / 64;
        for (qint64 i = 0; i < kSector / 4; ++i) put32(out, m + 4 * i, i < count - 1 ? quint32(i + 1) : i == count - 1 ? kEndOfChain : kFreeSector);
    }
    out.replace(kSector * (1 + dataStart), stream.size(), stream);
    // FAT.
    const qint64 f = kSector * (1 + dataStart + dataSectors);
    QList<quint32> fat(fatSectors * (kSector / 4), kFreeSector);
    fat[0] = kEndOfChain;  // directory
    if (mini) fat[1] = kEndOfChain;
    for (qint64 i = 0; i < dataSectors; ++i) fat[dataStart + i] = i + 1 < dataSectors ? quint32(dataStart + i + 1) : kEndOfChain;
    for (qint64 i = 0; i < fatSectors; ++i) fat[dataStart + dataSectors + i] = kFatSector;
    for (qsizetype i = 0; i < fat.size(); ++i) put32(out, f + 4 * i, fat[i]);
    return out;
}

// A BIFF8 workbook stream whose shared strings include zero-length ones, each written as one blank
// (read as an empty cell, as every text that trims to nothing), with its records around it (the sheets'
// positions) moved by what the strings grew. False when the stream holds no such string, or when its
// shared strings cannot be read.
bool withoutEmptyStrings(QByteArray* stream) {
    const QByteArray& in = *stream;
    constexpr quint16 kSst = 0x00FC, kContinue = 0x003C, kBoundSheet = 0x0085, kEof = 0x000A;
    constexpr int kMaxRecord = 8224;
    qsizetype pos = 0, sstAt = -1, sstEnd = -1;
    QList<qsizetype> sheets;  // the positions of the BOUNDSHEET records
    QList<QByteArray> parts;  // the data of the SST and its CONTINUE records
    while (pos + 4 <= in.size()) {
        const quint16 type = u16(in.constData() + pos), len = u16(in.constData() + pos + 2);
        if (pos + 4 + len > in.size()) return false;
        if (type == kBoundSheet && len >= 4) sheets << pos;
        if (type == kSst && sstAt < 0) {
            sstAt = pos;
            parts << in.mid(pos + 4, len);
            qsizetype next = pos + 4 + len;
            while (next + 4 <= in.size() && u16(in.constData() + next) == kContinue) {
                const quint16 l = u16(in.constData() + next + 2);
                if (next + 4 + l > in.size()) return false;
                parts << in.mid(next + 4, l);
                next += 4 + l;
            }
            sstEnd = next;
            break;
        }
        if (type == kEof && sstAt < 0 && pos > 0 && !sheets.isEmpty()) break;  // the globals end without shared strings
        pos += 4 + len;
    }
    if (sstAt < 0 || parts.first().size() < 8) return false;
    // The strings, each as its bytes would be unsplit (characters in one width).
    qsizetype part = 0, off = 8;
    auto take = [&](qsizetype n, QByteArray* to) {
        while (n > 0) {
            if (off >= parts[part].size()) {
                if (++part >= parts.size()) return false;
                off = 0;
            }
            const qsizetype k = qMin(n, parts[part].size() - off);
            if (to) to->append(parts[part].constData() + off, k);
            off += k;
            n -= k;
        }
        return true;
    };
    const quint32 unique = u32(parts.first().constData() + 4);
    QList<QByteArray> strings;
    bool anyEmpty = false;
    for (quint32 i = 0; i < unique; ++i) {
        QByteArray head;
        if (!take(3, &head)) return false;
        const quint16 cch = u16(head.constData());
        quint8 flags = quint8(head[2]);
        QByteArray extra;  // cRun, cbExtRst
        if ((flags & 0x08) && !take(2, &extra)) return false;
        if ((flags & 0x04) && !take(4, &extra)) return false;
        const quint16 runs = (flags & 0x08) ? u16(extra.constData()) : 0;
        const quint32 ext = (flags & 0x04) ? u32(extra.constData() + ((flags & 0x08) ? 2 : 0)) : 0;
        // Characters, in pieces: a piece that begins a CONTINUE record starts with its own width flag.
        QList<QPair<bool, QByteArray>> pieces;
        bool wide = flags & 0x01;
        for (int left = cch; left > 0;) {
            if (off >= parts[part].size()) {
                if (++part >= parts.size()) return false;
                off = 0;
                wide = parts[part].isEmpty() ? wide : (parts[part][0] & 0x01);
                off = 1;
            }
            const int width = wide ? 2 : 1;
            const int n = int(qMin<qsizetype>(left, (parts[part].size() - off) / width));
            if (n <= 0) return false;
            pieces.append({wide, parts[part].mid(off, qsizetype(n) * width)});
            off += qsizetype(n) * width;
            left -= n;
        }
        QByteArray tail;
        if (!take(qsizetype(runs) * 4 + ext, &tail)) return false;
        bool anyWide = false;
        for (const auto& pc : std::as_const(pieces)) anyWide = anyWide || pc.first;
        QByteArray chars;
        for (const auto& pc : std::as_const(pieces)) {
            if (!anyWide || pc.first) {
                chars += pc.second;
                continue;
            }
            for (char c : pc.second) chars += QByteArray(1, c) + '\0';
        }
        flags = quint8(anyWide ? (flags | 0x01) : (flags & ~0x01));
        quint16 count = cch;
        if (cch == 0) {
            anyEmpty = true;
            count = 1;
            chars = (flags & 0x01) ? QByteArray(" \0", 2) : QByteArray(" ");
        }
        QByteArray s;
        add16(s, count);
        s.append(char(flags));
        s += extra;
        s += chars;
        s += tail;
        strings << s;
    }
    if (!anyEmpty) return false;
    // The strings again, in records of at most kMaxRecord bytes: a header never splits; characters split
    // on a character with the width flag at the head of the next record; the rest splits anywhere.
    QList<QByteArray> records{parts.first().left(8)};
    auto room = [&] { return kMaxRecord - records.last().size(); };
    for (const QByteArray& s : std::as_const(strings)) {
        const quint8 flags = quint8(s[2]);
        const int head = 3 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
        const int width = (flags & 0x01) ? 2 : 1;
        const qsizetype charBytes = qsizetype(u16(s.constData())) * width;
        if (room() < head + width) records << QByteArray();
        records.last() += s.left(head);
        qsizetype at = head;
        while (at < head + charBytes) {
            qsizetype n = qMin<qsizetype>(head + charBytes - at, room() / width * width);
            if (n <= 0) {
                records << QByteArray(1, char(flags & 0x01));
                continue;
            }
            records.last() += s.mid(at, n);
            at += n;
        }
        while (at < s.size()) {
            if (room() <= 0) records << QByteArray();
            const qsizetype n = qMin<qsizetype>(s.size() - at, room());
            records.last() += s.mid(at, n);
            at += n;
        }
    }
    QByteArray sst;
    for (int i = 0; i < records.size(); ++i) {
        add16(sst, i == 0 ? kSst : kContinue);
        add16(sst, quint16(records[i].size()));
        sst += records[i];
    }
    const qsizetype grown = sst.size() - (sstEnd - sstAt);
    QByteArray out = in.left(sstAt) + sst + in.mid(sstEnd);
    for (qsizetype b : std::as_const(sheets)) {
        const quint32 at = u32(out.constData() + b + 4);
        if (qsizetype(at) >= sstEnd) put32(out, b + 4, quint32(at + grown));
    }
    *stream = out;
    return true;
}

// An open workbook that closes itself.
class Book {
public:
    ~Book() {
        if (h_) freexl_close(h_);
    }
    // `shownName`: the file's name in a refusal (empty: the path's own name).
    bool open(const QString& path, QString* error, const QString& shownName = {}) {
        const QFileInfo fi(path);
        const QString shown = shownName.isEmpty() ? fi.fileName() : shownName;
        if (!fi.isFile()) return *error = QStringLiteral("文件不存在：%1").arg(shownName.isEmpty() ? path : shownName), false;
        if (fi.size() > kMaxImportBytes) return *error = QStringLiteral("EXCEL文件过大（超过 %1 MB），请分成几个文件导入").arg(kMaxImportBytes >> 20), false;
        int rc = freexl_open(QFile::encodeName(path).constData(), &h_);
        // The reader gives up on a workbook whose shared strings include zero-length ones (it answers
        // success without a workbook): such a workbook is read from a copy that holds a blank in their
        // place, which reads as the empty cell it is.
        if (rc != FREEXL_OK || !h_) {
            h_ = nullptr;
            QFile f(path);
            QByteArray stream;
            if (f.open(QIODevice::ReadOnly) && workbookStream(f.readAll(), &stream) && withoutEmptyStrings(&stream) && copy_.open()) {
                copy_.write(compoundFile(stream));
                copy_.flush();
                rc = freexl_open(QFile::encodeName(copy_.fileName()).constData(), &h_);
            }
        }
        if (rc != FREEXL_OK || !h_) {
            h_ = nullptr;
            return *error =
                       QStringLiteral(
                           "无法读取EXCEL文件“%1”：它不是有效的EXCEL 97-2003 工作簿（.xls），或已损坏。请在EXCEL中打开它，另存为“Excel 97-2003 工作簿”后再导入")
                           .arg(shown),
                   false;
        }
        unsigned int obfuscated = 0;
        if (freexl_get_info(h_, FREEXL_BIFF_PASSWORD, &obfuscated) == FREEXL_OK && obfuscated == FREEXL_BIFF_OBFUSCATED)
            return *error = QStringLiteral("EXCEL文件有密码保护，请去掉密码后再导入"), false;
        return true;
    }
    const void* handle() const { return h_; }

    bool sheetNames(QStringList* names, QString* error) const {
        unsigned int count = 0;
        if (freexl_get_info(h_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return *error = QStringLiteral("不是有效的EXCEL(.xls)文件"), false;
        if (count == 0) return *error = QStringLiteral("EXCEL文件中没有工作表"), false;
        for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(h_, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
                return *error = QStringLiteral("不是有效的EXCEL(.xls)文件"), false;
            names->append(QString::fromUtf8(name));
        }
        return true;
    }

private:
    const void* h_ = nullptr;
    QTemporaryFile copy_;  // a mended copy the reader reads instead of the file
};

QString numberText(double v) {
    if (!std::isfinite(v)) return QString();
    if (v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString cellText(const FreeXL_CellValue& c) {
    switch (c.type) {
        case FREEXL_CELL_INT:
            return QString::number(c.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return numberText(c.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: {
            const QString t = QString::fromUtf8(c.value.text_value).trimmed();
            return t.isEmpty() ? QString() : t;
        }
        default:
            return QString();
    }
}

}  // namespace

bool listSheets(const QString& path, QStringList* names, QString* error) {
    Book book;
    names->clear();
    return book.open(path, error) && book.sheetNames(names, error);
}

bool readSheet(const QString& path, const QString& sheet, SheetTable* out, QString* error, int maxRows, const QString& shownName) {
    *out = SheetTable();
    Book book;
    QStringList names;
    if (!book.open(path, error, shownName) || !book.sheetNames(&names, error)) return false;
    const int index = names.indexOf(sheet);
    if (index < 0) return *error = QStringLiteral("EXCEL文件中没有工作表【%1】").arg(sheet), false;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(book.handle(), static_cast<unsigned short>(index)) != FREEXL_OK ||
        freexl_worksheet_dimensions(book.handle(), &rows, &cols) != FREEXL_OK)
        return *error = QStringLiteral("无法读取工作表【%1】").arg(sheet), false;
    if (rows == 0) return true;
    // Rows past the last data row may be counted by the sheet's dimensions; only rows with data count
    // against the limit, but a sheet can never hold more than the dimension says.
    for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(book.handle(), 0, c, &v) != FREEXL_OK) return *error = QStringLiteral("无法读取工作表【%1】").arg(sheet), false;
        out->header.append(cellText(v));
    }
    while (!out->header.isEmpty() && out->header.constLast().isEmpty()) out->header.removeLast();
    const int width = int(out->header.size());
    for (unsigned int r = 1; r < rows; ++r) {
        SheetRow row;
        row.sheetRow = int(r) + 1;
        bool any = false;
        for (int c = 0; c < width; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(book.handle(), r, static_cast<unsigned short>(c), &v) != FREEXL_OK)
                return *error = QStringLiteral("无法读取工作表【%1】第 %2 行").arg(sheet).arg(r + 1), false;
            row.cells.append(cellText(v));
            any = any || !row.cells.constLast().isNull();
        }
        if (!any) continue;
        if (int(out->rows.size()) >= maxRows) {
            *out = SheetTable();
            return *error = QStringLiteral("工作表【%1】的数据超过 %2 行，请分成几个文件导入").arg(sheet).arg(maxRows), false;
        }
        out->rows.push_back(std::move(row));
    }
    return true;
}

}  // namespace belq::xls
