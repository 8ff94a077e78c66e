#include "XlsSheet.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <freexl.h>

#include <cmath>

namespace belq::xls {

namespace {

// An open workbook that closes itself.
class Book {
public:
    ~Book() {
        if (h_) freexl_close(h_);
    }
    bool open(const QString& path, QString* error) {
        const QFileInfo fi(path);
        if (!fi.isFile()) return *error = QStringLiteral("文件不存在：%1").arg(path), false;
        if (fi.size() > kMaxImportBytes) return *error = QStringLiteral("EXCEL文件过大（超过 %1 MB），请分成几个文件导入").arg(kMaxImportBytes >> 20), false;
        const int rc = freexl_open(QFile::encodeName(path).constData(), &h_);
        if (rc != FREEXL_OK) {
            h_ = nullptr;
            return *error = QStringLiteral("不是有效的EXCEL(.xls)文件（%1）").arg(rc), false;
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

bool readSheet(const QString& path, const QString& sheet, SheetTable* out, QString* error, int maxRows) {
    *out = SheetTable();
    Book book;
    QStringList names;
    if (!book.open(path, error) || !book.sheetNames(&names, error)) return false;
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
