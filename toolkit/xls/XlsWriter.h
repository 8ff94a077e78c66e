#pragma once
// The BIFF .xls writer of the client. Cells are written record by record, sequentially, in the order
// a worksheet expects them (row by row, left to right): LABEL (text), NUMBER (IEEE double), RK (30-bit
// integer), BLANK (format 23). Two forms of file:
//  - PlainStream: the bare worksheet stream BOF, cells, EOF, texts as 8-bit GBK (code page 936).
//  - Workbook (the default): an OLE2 compound document holding the "Workbook" stream of a BIFF8
//    workbook: globals with the sheet's name, then the worksheet with the same cell records, texts
//    in UTF-16 (BIFF8 has no 8-bit code-page texts). Every spreadsheet program and FreeXL read it,
//    also with 65,536 rows (the 16-bit row bounds of older BIFF versions end one row short).
//    A text keeps up to the cell limit of 32,767 UTF-16 units. One that does not fit a LABEL record
//    (more than 4,107 units) goes into the shared string table of the globals (SST, continued over
//    CONTINUE records) and the cell refers to it (LABELSST); the globals are therefore written at
//    commit, in front of the sheet's records, which are kept in a temporary file until then.
//    A text is never cut, nor split between records, inside a surrogate pair: a lone half makes the
//    string invalid UTF-16, and readers refuse the whole file.
// The data go to a temporary file next to the target and replace it only at commit(): an export
// that is cancelled or fails leaves no file behind (an older file of that name is removed at open()).

#include "SheetWriter.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QSaveFile;
class QTemporaryFile;
class QTextCodec;

namespace belq::xls {

enum class FileForm { Workbook, PlainStream };

// RK holds integers from -2^29 to 2^29 - 1; others go out as NUMBER.
constexpr int64_t kRkMin = -536870912;
constexpr int64_t kRkMax = 536870911;
// A LABEL carries at most this many bytes of text; longer texts are cut at a character boundary.
constexpr int kMaxLabelBytes = 65527;
// The most UTF-16 units a BIFF8 LABEL record carries (body limit 8,224 bytes: 9 + 2 per unit).
constexpr int kMaxLabelChars = 4107;

// Rows of a worksheet: the title row 0 and at most this many data rows after it.
constexpr int kMaxDataRows = 65535;

// The body of the RK value for an integer in RK range: value * 4 + 2.
uint32_t rkValue(int32_t value);

class BiffWriter : public SheetWriter {
public:
    // `form`: the form open() without one writes.
    explicit BiffWriter(FileForm form = FileForm::Workbook);
    ~BiffWriter() override;  // an uncommitted file is discarded
    BiffWriter(const BiffWriter&) = delete;
    BiffWriter& operator=(const BiffWriter&) = delete;

    // Removes an existing file of that name and starts the new one. False with a text when the file
    // cannot be created.
    bool open(const QString& path, const QString& sheetName, FileForm form);
    bool open(const QString& path, const QString& sheetName = QStringLiteral("Sheet1")) override { return open(path, sheetName, defaultForm_); }
    QString errorText() const override { return error_; }

    void writeLabel(int row, int col, const QString& text) override;  // BLANK when the text is empty
    void writeNumber(int row, int col, double value) override;
    void writeFixed(int row, int col, double value, int decimals) override;
    void writeInteger(int row, int col, int64_t value) override;  // RK, or NUMBER outside the RK range
    void writeBlank(int row, int col) override;

    // Writes EOF and puts the file in place. False with a text on a write failure.
    bool commit() override;
    void discard() override;
    int maxDataRows() const override { return kMaxDataRows; }

    // The GBK bytes of a text as a LABEL of the plain stream carries them (cut to kMaxLabelBytes).
    static QByteArray labelBytes(const QString& text);

private:
    void record(uint16_t id, const QByteArray& body);
    void cellHead(QByteArray& b, int row, int col, uint16_t xf);
    bool writeWorkbookStream();
    bool finishCompound();

    std::unique_ptr<QSaveFile> file_;
    std::unique_ptr<QTemporaryFile> sheet_;  // workbook form: the sheet's records until commit
    QString sheetName_;
    QStringList sst_;  // the shared strings (texts too long for a LABEL)
    QHash<QString, int> sstIndex_;
    uint32_t sstRefs_ = 0;
    FileForm form_ = FileForm::Workbook;
    FileForm defaultForm_ = FileForm::Workbook;
    QString error_;
    qint64 streamSize_ = 0;   // bytes of the BIFF stream written
    qint64 sheetOffset_ = 0;  // where the sheet's BOF starts in the stream
    int maxRow_ = -1, maxCol_ = -1;
};

}  // namespace belq::xls
