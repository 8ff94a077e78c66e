/*
 * Builds an .xlsx zip package. During the export the worksheet XML is streamed into a temporary
 * file in the target's folder, and commit() packs it together with fixed package, workbook,
 * relationship and style parts. Each write* call goes through startCell(), which enforces
 * row-then-column order and opens each row element, and then through put(), which buffers the XML
 * and writes it to the temporary file in 64 KiB batches. fail() keeps the first error. Once a
 * failure is recorded, later cells are dropped and commit() removes everything and returns false.
 */
#include "XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <charconv>
#include <cmath>
#include <vector>

namespace belq::xls {

namespace {

// Buffered sheet XML is written out once it reaches 64 KiB.
constexpr int kFlushAt = 1 << 16;

const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

const char kPackageRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

const char kWorkbookRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "</Relationships>";

// cellXfs index 1 uses the built-in format 2 and index 2 the custom format 164; writeFixed refers
// to them as s="1" and s="2".
const char kStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0000\"/></numFmts>"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"宋体\"/><family val=\"2\"/><charset val=\"134\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// The sheetData element opens here, and commit() closes it with kSheetTail after the last row.
const char kSheetHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>";
const char kSheetTail[] = "</sheetData></worksheet>";

bool isHex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// The characters XML 1.0 allows: tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD,
// and the planes above the first (as whole surrogate pairs).
QString xmlChars(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // A high surrogate is kept only together with its low half, and both are copied at once; a
        // lone half of either kind is dropped.
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        if (c.isLowSurrogate()) continue;
        // Example: "a", U+0001, "b" becomes "ab", while tab, line feed and carriage return are
        // kept.
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) continue;
        if (u == 0xFFFE || u == 0xFFFF) continue;
        out += c;
    }
    return out;
}

// Escapes the XML specials; a carriage return goes as a character reference (a literal one would be
// read back as a line feed); the underscore of a text that reads like "_xHHHH_" becomes "_x005F_".
QByteArray escaped(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
            case u'&':
                out += QStringLiteral("&amp;");
                break;
            case u'<':
                out += QStringLiteral("&lt;");
                break;
            case u'>':
                out += QStringLiteral("&gt;");
                break;
            case u'"':
                out += QStringLiteral("&quot;");
                break;
            case u'\'':
                out += QStringLiteral("&apos;");
                break;
            case u'\r':
                out += QStringLiteral("&#13;");
                break;
            case u'_':
                // Example: "_x0041_" is written as "_x005F_x0041_", so a reader that decodes
                // _xHHHH_ escapes gets the original text back.
                if (i + 6 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X') && isHex(text[i + 2]) && isHex(text[i + 3]) && isHex(text[i + 4]) &&
                    isHex(text[i + 5]) && text[i + 6] == u'_')
                    out += QStringLiteral("_x005F_");
                else
                    out += c;
                break;
            default:
                out += c;
        }
    }
    // The result is UTF-8, the encoding every XML declaration here names.
    return out.toUtf8();
}

}  // namespace

XlsxWriter::XlsxWriter() = default;

XlsxWriter::~XlsxWriter() { discard(); }

QByteArray XlsxWriter::cellRef(int row, int col) {
    QByteArray letters;
    // Bijective base 26 on col + 1: column 0 gives "A", 25 gives "Z" and 27 gives "AB". Rows are
    // 1-based, so (0, 27) gives "AB1".
    for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.prepend(char('A' + (c - 1) % 26));
    return letters + QByteArray::number(row + 1);
}

// Used for the sheet name in workbook.xml; cell texts are stripped and cut separately in
// writeLabel.
QByteArray XlsxWriter::xmlText(const QString& text) { return escaped(xmlChars(text)); }

bool XlsxWriter::open(const QString& path, const QString& sheetName) {
    discard();
    error_.clear();
    failed_ = false;
    // -1 means no row is open yet, so the first cell may be (0, 0).
    row_ = col_ = -1;
    if (QFile::exists(path) && !QFile::remove(path)) {
        error_ = QStringLiteral("无法替换文件 %1").arg(path);
        return false;
    }
    const QFileInfo target(path);
    path_ = target.absoluteFilePath();
    // Cleaned here, so commit() only needs to escape it.
    sheetName_ = sheetTitle(sheetName);
    // The sheet grows in a temporary file in the target's folder: a folder that takes no new file
    // fails here, before any row is written.
    sheet_ = std::make_unique<QTemporaryFile>(target.absoluteDir().absoluteFilePath(QStringLiteral(".xlsx-sheet-XXXXXX")));
    if (!sheet_->open()) {
        error_ = sheet_->errorString();
        sheet_.reset();
        return false;
    }
    // The sheet head waits in the buffer, and put() writes it out with the first 64 KiB.
    buffer_ = kSheetHead;
    return true;
}

void XlsxWriter::fail(const QString& text) {
    // Only the first failure's text is kept, so a later symptom does not hide the cause.
    if (!failed_) error_ = text;
    failed_ = true;
}

void XlsxWriter::put(const QByteArray& bytes) {
    buffer_ += bytes;
    // Without a sheet file the bytes only stay buffered. A short write records a failure, and the
    // buffer is cleared either way so that it does not keep growing.
    if (buffer_.size() < kFlushAt || !sheet_) return;
    if (sheet_->write(buffer_) != buffer_.size()) fail(sheet_->errorString());
    buffer_.clear();
}

// Opens the cell's row when it starts one; false (and the commit fails) for a cell out of order.
bool XlsxWriter::startCell(int row, int col) {
    if (!sheet_ || failed_) return false;
    // Every cell, blanks included, must come after the one before: in a later row, or in the same
    // row at a higher column. Example: after (3, 5), both (3, 5) and (2, 9) fail, while (3, 6) and
    // (4, 0) pass.
    if (row < 0 || col < 0 || row < row_ || (row == row_ && col <= col_)) {
        fail(QStringLiteral("单元格顺序错误 (%1, %2)").arg(row).arg(col));
        return false;
    }
    // Row 0 is the title row, so data rows 1 to kMaxXlsxDataRows are allowed; columns count from
    // 0.
    if (row > kMaxXlsxDataRows || col >= kMaxXlsxColumns) {
        fail(QStringLiteral("超出工作表范围 (%1, %2)").arg(row).arg(col));
        return false;
    }
    if (row != row_) {
        QByteArray r;
        // Row numbers in the XML are 1-based, and skipped rows simply get no element.
        if (row_ >= 0) r += "</row>";
        r += "<row r=\"" + QByteArray::number(row + 1) + "\">";
        put(r);
        row_ = row;
    }
    col_ = col;
    return true;
}

void XlsxWriter::writeLabel(int row, int col, const QString& text) {
    // Stripping before the cut means the 32,767-unit limit counts only characters that are
    // actually written. A text that is empty after stripping becomes a blank.
    const QString t = cellText(xmlChars(text));
    if (t.isEmpty()) {
        writeBlank(row, col);
        return;
    }
    if (!startCell(row, col)) return;
    // escaped() is used rather than xmlText() because t is already stripped; xml:space keeps
    // leading and trailing spaces.
    put("<c r=\"" + cellRef(row, col) + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + escaped(t) + "</t></is></c>");
}

void XlsxWriter::writeNumber(int row, int col, double value) {
    // NaN and infinities have no number form in a cell value, so those cells stay blank.
    if (!std::isfinite(value)) {
        writeBlank(row, col);
        return;
    }
    if (!startCell(row, col)) return;
    // 32 bytes hold the shortest text of any double, so to_chars does not run out of room here.
    char digits[32];
    const auto res = std::to_chars(digits, digits + sizeof digits, value);  // shortest text that reads back exactly
    put("<c r=\"" + cellRef(row, col) + "\"><v>" + QByteArray(digits, int(res.ptr - digits)) + "</v></c>");
}

void XlsxWriter::writeFixed(int row, int col, double value, int decimals) {
    // Cell styles 1 and 2 of the style sheet: "0.00" and "0.0000".
    const char* style = decimals == 2 ? "1" : decimals == 4 ? "2" : nullptr;
    // A non-finite value goes through writeNumber, which leaves the cell blank.
    if (!style || !std::isfinite(value)) {
        writeNumber(row, col, value);
        return;
    }
    if (!startCell(row, col)) return;
    char digits[32];
    const auto res = std::to_chars(digits, digits + sizeof digits, value);
    put("<c r=\"" + cellRef(row, col) + "\" s=\"" + style + "\"><v>" + QByteArray(digits, int(res.ptr - digits)) + "</v></c>");
}

void XlsxWriter::writeInteger(int row, int col, int64_t value) {
    if (!startCell(row, col)) return;
    // The full 64-bit value is written as decimal text.
    put("<c r=\"" + cellRef(row, col) + "\"><v>" + QByteArray::number(qint64(value)) + "</v></c>");
}

// A blank cell is simply not written; its place still counts for the order.
void XlsxWriter::writeBlank(int row, int col) { startCell(row, col); }

void XlsxWriter::discard() {
    sheet_.reset();  // removes the temporary sheet
    buffer_.clear();
    // failed_ and error_ are left as they are, so errorText() still tells why a commit failed;
    // open() clears them.
    row_ = col_ = -1;
}

bool XlsxWriter::commit() {
    if (!sheet_) return false;
    QByteArray tail;
    // The last row is closed only if a cell was written; an empty sheet ends up as an empty
    // sheetData element.
    if (row_ >= 0) tail += "</row>";
    tail += kSheetTail;
    buffer_ += tail;
    // The whole tail is written and flushed so that zip_source_file below reads the complete sheet
    // from disk.
    if (!failed_ && (sheet_->write(buffer_) != buffer_.size() || !sheet_->flush())) fail(sheet_->errorString());
    buffer_.clear();
    if (failed_) {
        discard();
        return false;
    }

    // The sheet name is the only part that changes, and it goes in escaped as attribute text.
    const QByteArray workbook = QByteArray(
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                    "<sheets><sheet name=\"") +
                                xmlText(sheetName_) + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const std::vector<std::pair<const char*, QByteArray>> parts{{"[Content_Types].xml", QByteArray(kContentTypes)},
                                                                {"_rels/.rels", QByteArray(kPackageRels)},
                                                                {"xl/workbook.xml", workbook},
                                                                {"xl/_rels/workbook.xml.rels", QByteArray(kWorkbookRels)},
                                                                {"xl/styles.xml", QByteArray(kStyles)}};

    // libzip writes the archive to a temporary file next to the target at zip_close() and renames it
    // into place only when it is complete; on a failure that file is removed again.
    int code = 0;
    // ZIP_TRUNCATE starts an empty archive even if a file has appeared at the path since open().
    zip_t* zip = zip_open(QFile::encodeName(path_).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        fail(QString::fromLocal8Bit(zip_error_strerror(&e)));
        zip_error_fini(&e);
        discard();
        return false;
    }
    // Deflated at the fastest level: the packing runs after the last row, with the progress bar full.
    auto addSource = [&](const char* name, zip_source_t* src) {
        // zip_file_add takes over the source only when it succeeds, so a failed add frees the
        // source here.
        if (!src) return false;
        const zip_int64_t at = zip_file_add(zip, name, src, ZIP_FL_ENC_UTF_8);
        if (at < 0) {
            zip_source_free(src);
            return false;
        }
        return zip_set_file_compression(zip, zip_uint64_t(at), ZIP_CM_DEFLATE, 1) == 0;
    };
    bool ok = true;
    // With freep 0, zip_source_buffer neither copies nor frees the bytes, and they are read at
    // zip_close(). parts lives to the end of this scope, past that call. After the first failure,
    // && stops further parts from being added.
    for (const auto& [name, bytes] : parts) ok = ok && addSource(name, zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0));
    // The sheet is read from its temporary file at zip_close(), which is why sheet_ is discarded
    // only afterwards.
    ok = ok && addSource("xl/worksheets/sheet1.xml", zip_source_file(zip, QFile::encodeName(sheet_->fileName()).constData(), 0, -1));
    if (ok && zip_close(zip) == 0) {
        discard();
        return true;
    }
    fail(QString::fromLocal8Bit(zip_strerror(zip)));
    // zip_discard closes the archive without writing it, so no file appears at the target.
    zip_discard(zip);
    discard();
    return false;
}

}  // namespace belq::xls
