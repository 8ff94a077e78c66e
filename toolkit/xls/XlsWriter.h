#pragma once
// The BIFF .xls writer of the client. Cells are written record by record, sequentially, in the order
// a worksheet expects them (row by row, left to right): LABEL (text), NUMBER (IEEE double), RK (30-bit
// integer), BLANK (format 23). Two forms of file:
//  - PlainStream: the bare worksheet stream BOF, cells, EOF, texts as 8-bit GBK (code page 936).
//  - Workbook (the default): an OLE2 compound document holding the "Workbook" stream of a BIFF8
//    workbook: globals with the sheet's name, then the worksheet with the same cell records, texts
//    in UTF-16 (BIFF8 has no 8-bit code-page texts). Every spreadsheet program and FreeXL read it,
//    also with 65,536 rows (the 16-bit row bounds of older BIFF versions end one row short).
// The data go to a temporary file next to the target and replace it only at commit(): an export
// that is cancelled or fails leaves no file behind (an older file of that name is removed at open()).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class QSaveFile;
class QTextCodec;

namespace belq::xls {

enum class FileForm { Workbook, PlainStream };

// RK holds integers from -2^29 to 2^29 - 1; others go out as NUMBER.
constexpr int64_t kRkMin = -536870912;
constexpr int64_t kRkMax = 536870911;
// A LABEL carries at most this many bytes of text; longer texts are cut at a character boundary.
constexpr int kMaxLabelBytes = 65527;
// Rows of a worksheet: the title row 0 and at most this many data rows after it.
constexpr int kMaxDataRows = 65535;

// The body of the RK value for an integer in RK range: value * 4 + 2.
uint32_t rkValue(int32_t value);

class BiffWriter {
public:
    BiffWriter();
    ~BiffWriter();   // an uncommitted file is discarded
    BiffWriter(const BiffWriter&) = delete;
    BiffWriter& operator=(const BiffWriter&) = delete;

    // Removes an existing file of that name and starts the new one. False with a text when the file
    // cannot be created.
    bool open(const QString& path, const QString& sheetName = QStringLiteral("Sheet1"),
              FileForm form = FileForm::Workbook);
    QString errorText() const { return error_; }

    void writeLabel(int row, int col, const QString& text);   // BLANK when the text is empty
    void writeNumber(int row, int col, double value);
    void writeInteger(int row, int col, int64_t value);       // RK, or NUMBER outside the RK range
    void writeBlank(int row, int col);

    // Writes EOF and puts the file in place. False with a text on a write failure.
    bool commit();
    // Drops everything written; no file remains.
    void discard();

    // The GBK bytes of a text as a LABEL of the plain stream carries them (cut to kMaxLabelBytes).
    static QByteArray labelBytes(const QString& text);

private:
    void record(uint16_t id, const QByteArray& body);
    void cellHead(QByteArray& b, int row, int col, uint16_t xf);
    bool finishCompound();

    std::unique_ptr<QSaveFile> file_;
    FileForm form_ = FileForm::Workbook;
    QString error_;
    qint64 streamSize_ = 0;   // bytes of the BIFF stream written
    qint64 sheetOffset_ = 0;  // where the sheet's BOF starts in the stream
    int maxRow_ = -1, maxCol_ = -1;
};

}  // namespace belq::xls
