#pragma once
// A small reader of .xlsx workbooks for the tests: the zip's entries, the first sheet's name from
// xl/workbook.xml and the cells of xl/worksheets/sheet1.xml, read with an XML parser (a file that is
// not well-formed XML fails). Texts come back with the format's "_xHHHH_" escapes decoded, as
// spreadsheet programs show them.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

#include <map>
#include <utility>

namespace xlsxread {

struct Cell {
    QString type;   // the t attribute: "inlineStr" for texts, empty for numbers
    QString text;   // inline string
    QString value;  // <v>
};

struct Book {
    bool ok = false;
    QString error;
    QStringList entries;
    QString sheetName;
    int rows = 0;                               // highest row number seen
    std::map<std::pair<int, int>, Cell> cells;  // (row, column), zero-based; blanks are absent
    Cell last;                                  // the last cell of the sheet
    bool has(int r, int c) const { return cells.count({r, c}) > 0; }
    QString text(int r, int c) const {
        const auto it = cells.find({r, c});
        return it == cells.end() ? QString() : it->second.text;
    }
    QString value(int r, int c) const {
        const auto it = cells.find({r, c});
        return it == cells.end() ? QString() : it->second.value;
    }
};

inline QByteArray entry(zip_t* z, const char* name, bool* ok) {
    *ok = false;
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) != 0) return {};
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f) return {};
    QByteArray out(qsizetype(st.size), '\0');
    const zip_int64_t n = zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    *ok = n == zip_int64_t(st.size);
    return out;
}

inline QString decodeEscapes(const QString& s) {
    static const QRegularExpression esc(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype at = 0;
    auto it = esc.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += s.mid(at, m.capturedStart() - at);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        at = m.capturedEnd();
    }
    return out + s.mid(at);
}

// "AB10" -> (9, 27)
inline std::pair<int, int> parseRef(const QString& ref) {
    int col = 0, i = 0;
    while (i < ref.size() && ref[i].isUpper()) col = col * 26 + (ref[i++].unicode() - 'A' + 1);
    return {ref.mid(i).toInt() - 1, col - 1};
}

// keepRows: cells of rows at or beyond it are counted but not kept.
inline Book read(const QString& path, int keepRows = 1 << 30) {
    Book b;
    int code = 0;
    zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z) {
        b.error = QStringLiteral("not a zip (%1)").arg(code);
        return b;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) b.entries << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
    bool ok = false;
    const QByteArray workbook = entry(z, "xl/workbook.xml", &ok);
    const QByteArray sheet = ok ? entry(z, "xl/worksheets/sheet1.xml", &ok) : QByteArray();
    zip_close(z);
    if (!ok) {
        b.error = QStringLiteral("missing part");
        return b;
    }
    QXmlStreamReader wb(workbook);
    while (!wb.atEnd()) {
        wb.readNext();
        if (wb.isStartElement() && wb.name() == QLatin1String("sheet") && b.sheetName.isEmpty())
            b.sheetName = decodeEscapes(wb.attributes().value(QStringLiteral("name")).toString());
    }
    if (wb.hasError()) {
        b.error = QStringLiteral("workbook.xml: ") + wb.errorString();
        return b;
    }
    QXmlStreamReader x(sheet);
    int row = -1;
    std::pair<int, int> at{-1, -1};
    Cell cell;
    bool inCell = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("row")) {
                row = x.attributes().value(QStringLiteral("r")).toInt() - 1;
                b.rows = std::max(b.rows, row + 1);
            } else if (x.name() == QLatin1String("c")) {
                at = parseRef(x.attributes().value(QStringLiteral("r")).toString());
                if (at.first != row) {
                    b.error = QStringLiteral("cell outside its row");
                    return b;
                }
                cell = Cell{x.attributes().value(QStringLiteral("t")).toString(), {}, {}};
                inCell = true;
            } else if (inCell && x.name() == QLatin1String("t")) {
                cell.text += decodeEscapes(x.readElementText());
            } else if (inCell && x.name() == QLatin1String("v")) {
                cell.value = x.readElementText();
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
            if (at.first < keepRows) b.cells[at] = cell;
            b.last = cell;
            inCell = false;
        }
    }
    if (x.hasError()) {
        b.error = QStringLiteral("sheet1.xml: ") + x.errorString();
        return b;
    }
    b.ok = true;
    return b;
}

}  // namespace xlsxread
