#pragma once
// What the exports write a one-sheet workbook through, whatever the file format: the BIFF .xls
// writer (XlsWriter.h) and the Office Open XML .xlsx writer (XlsxWriter.h).
//
// Contract of every writer: open() removes an older file of that name and starts the new one in a
// temporary file next to the target; the cells follow row by row, within a row from left to right;
// commit() puts the finished file in place. discard(), a failed commit() and destroying a writer
// that was not committed leave no file behind.

#include <QString>

#include <cstdint>

namespace belq::xls {

// A cell holds at most this many UTF-16 units; longer texts are cut, never inside a pair.
constexpr int kMaxCellChars = 32767;

// The text as a workbook cell keeps it: at most `limit` units, one less when the cut would leave
// the first half of a surrogate pair.
QString cellText(const QString& text, int limit = kMaxCellChars);

// A sheet name as spreadsheet programs accept it: none of []:*?/\ (each becomes '_'), no apostrophe
// at either end, at most 31 units (never cut inside a pair), "Sheet1" when nothing is left.
QString sheetTitle(const QString& name);

class SheetWriter {
public:
    virtual ~SheetWriter() = default;

    // False with a text when the file cannot be created.
    virtual bool open(const QString& path, const QString& sheetName = QStringLiteral("Sheet1")) = 0;
    virtual QString errorText() const = 0;

    virtual void writeLabel(int row, int col, const QString& text) = 0;  // blank when the text is empty
    virtual void writeNumber(int row, int col, double value) = 0;
    // A number shown with a fixed number of decimals (2: "0.00", 4: "0.0000"); other counts write a
    // plain number.
    virtual void writeFixed(int row, int col, double value, int decimals) = 0;
    virtual void writeInteger(int row, int col, int64_t value) = 0;
    virtual void writeBlank(int row, int col) = 0;

    // Finishes the file and puts it in place. False with a text on a failure; no file is left then.
    virtual bool commit() = 0;
    // Drops everything written; no file remains.
    virtual void discard() = 0;

    // The data rows the sheet holds after the title row 0.
    virtual int maxDataRows() const = 0;
};

}  // namespace belq::xls
