#pragma once
// The Office Open XML (.xlsx) writer of the client: a zip package holding one worksheet.
//   [Content_Types].xml, _rels/.rels            the package's parts and its main part
//   xl/workbook.xml, xl/_rels/workbook.xml.rels the sheet's name and where the sheet and styles are
//   xl/styles.xml                               one font and the default cell format
//   xl/worksheets/sheet1.xml                    the cells: numbers as values, texts as inline strings
// The sheet is streamed into a temporary file next to the target while the cells come in; commit()
// packs the parts into the zip, which takes the target's name only once it is complete.
//
// Texts: characters XML 1.0 does not allow (control characters other than tab, line feed and carriage
// return, lone surrogate halves, U+FFFE, U+FFFF) are dropped, the rest is escaped; a text keeps at most
// 32,767 UTF-16 units and is never cut inside a surrogate pair. A text that itself reads like the
// format's "_xHHHH_" character escape has its underscore escaped, so spreadsheet programs show it as
// written. Numbers that are not finite have no form in the file and leave the cell blank.

#include "SheetWriter.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QTemporaryFile;

namespace belq::xls {

// Rows of an .xlsx worksheet: the title row and at most this many data rows after it.
constexpr int kMaxXlsxDataRows = 1048575;
// Columns of an .xlsx worksheet (A to XFD).
constexpr int kMaxXlsxColumns = 16384;

class XlsxWriter : public SheetWriter {
public:
    XlsxWriter();
    ~XlsxWriter() override;  // an uncommitted file is discarded
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    bool open(const QString& path, const QString& sheetName = QStringLiteral("Sheet1")) override;
    QString errorText() const override { return error_; }

    // Cells go in row by row, left to right within a row; one that goes back fails the commit.
    void writeLabel(int row, int col, const QString& text) override;
    void writeNumber(int row, int col, double value) override;
    void writeFixed(int row, int col, double value, int decimals) override;
    void writeInteger(int row, int col, int64_t value) override;
    void writeBlank(int row, int col) override;

    bool commit() override;
    void discard() override;
    int maxDataRows() const override { return kMaxXlsxDataRows; }

    // The cell reference of a zero-based row and column: (0, 0) -> "A1", (9, 27) -> "AB10".
    static QByteArray cellRef(int row, int col);
    // A text as the sheet's XML carries it (escaped, not allowed characters dropped, not cut).
    static QByteArray xmlText(const QString& text);

private:
    bool startCell(int row, int col);
    void put(const QByteArray& bytes);
    void fail(const QString& text);

    std::unique_ptr<QTemporaryFile> sheet_;
    QString path_;
    QString sheetName_;
    QString error_;
    QByteArray buffer_;
    int row_ = -1, col_ = -1;  // the last cell written
    bool failed_ = false;
};

}  // namespace belq::xls
