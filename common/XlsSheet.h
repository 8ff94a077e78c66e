#pragma once
// Reading .xls workbooks (BIFF5 and BIFF8 through FreeXL) for the data import, on the client (sheet
// names, the trade-unit sheet) and on the server (the goods sheet of an uploaded workbook).
//
// A sheet is read as text cells: numbers become their shortest decimal text ("10002", "1.5"), dates
// "yyyy-MM-dd" (with the time when there is one), texts are trimmed; an empty cell, or a text that is
// empty after trimming, is null. Row 1 (index 0) is the header; every later row that holds at least one
// cell is a data row and keeps its 1-based sheet row number, so messages can name the row a user sees.

#include <QString>
#include <QStringList>

#include <vector>

namespace belq::xls {

// Limits of an import workbook: larger files and longer sheets are refused before anything is read.
constexpr qint64 kMaxImportBytes = 16 * 1024 * 1024;
constexpr int kMaxImportRows = 20000;

struct SheetRow {
    int sheetRow = 0;   // 1-based row number in the sheet
    QStringList cells;  // one per header column; a null QString for an empty cell
};

struct SheetTable {
    QStringList header;  // the trimmed texts of row 1
    std::vector<SheetRow> rows;

    // The column whose header equals `name` (the first such), or -1.
    int column(const QString& name) const { return header.indexOf(name); }
};

// The names of the worksheets, in workbook order. False with a text when the file is not a readable
// .xls workbook.
bool listSheets(const QString& path, QStringList* names, QString* error);

// Reads the worksheet named `sheet`. False with a text when the file is not a readable .xls workbook,
// is larger than kMaxImportBytes, has no such sheet, or the sheet holds more than `maxRows` data rows.
// A refusal names the file `shownName` when given (the name its user knows a copy by), else by its path.
bool readSheet(const QString& path, const QString& sheet, SheetTable* out, QString* error, int maxRows = kMaxImportRows, const QString& shownName = {});

}  // namespace belq::xls
