#pragma once
// The report engine of the client: a layout (our own JSON document, data only), named text
// parameters, detail records from a data set, printing through QPrinter (the printer dialog, or a
// PDF file without any printer), a modal preview and a designer bound to the report.
//
// Layout format ("belq-report", version 2; version 1 is read as well). All lengths in millimetres. Unknown keys and item types
// are refused, sizes are bounded, and no key carries code: a layout is data only.
//
// {
//   "format": "belq-report", "version": 2,
//   "page": {"width": 210, "height": 297, "landscape": false, "margins": [10, 10, 10, 10]},
//   "header": {"height": 30, "items": [ITEM, ...]},          printed at the top of every page
//   "detail": {"rowHeight": 7, "titleHeight": 8, "fontSize": 9, "border": true,
//              "columns": [{"field": "GOODNAME", "title": "货品名称", "width": 50,
//                           "align": "left"|"center"|"right", "decimals": -1..12, "sum": false}]},
//   "footer": {"height": 20, "items": [ITEM, ...]}            printed once after the detail rows
// }
// A detail without columns prints every field of the detail records, in their order, titled by the
// field's name and sharing the page's width (numbers right-aligned, other fractions than figures with two decimals).
// A column's "decimals" (the designer's 小数位) is how its numbers print, rounded half away from zero;
// with -1 a field of a figure kind (money, price, quantity: common/FigureKind.h) prints in its kind's
// one form, as every grid shows it (FigureText), and any other number as it comes. A version 1 layout
// printed every figure field in its kind's form whatever its decimals: read, those columns take -1.
// ITEM: {"type": "text", "text": "单号：{{BILLCODE}}", "x": 0, "y": 0, "w": 60, "h": 6,
//        "fontSize": 9, "bold": false, "align": "left"|"center"|"right"}
//     | {"type": "line", "x": 0, "y": 0, "w": 190, "h": 0}
// "{{NAME}}" in a text is replaced by the parameter NAME's text, "{{#PAGE}}" and "{{#PAGES}}" by the
// page number and count, "{{SUM:FIELD}}" by the total of a detail field.

#include "ClientDataSet.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPainter;
class QPrinter;
class QPrintPreviewDialog;

namespace belq::report {

struct Item {
    enum class Kind { Text, Line };
    Kind kind = Kind::Text;
    QString text;
    double x = 0, y = 0, w = 40, h = 6;
    double fontSize = 9;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
};

struct Band {
    double height = 0;
    std::vector<Item> items;
};

struct Column {
    QString field;
    QString title;
    double width = 20;
    Qt::Alignment align = Qt::AlignLeft;
    int decimals = -1;  // -1: the value as it comes
    bool sum = false;
};

struct Layout {
    double pageWidth = 210, pageHeight = 297;
    bool landscape = false;
    double margins[4] = {10, 10, 10, 10};  // left, top, right, bottom
    Band header;
    double rowHeight = 7, titleHeight = 8, detailFontSize = 9;
    bool border = true;
    std::vector<Column> columns;
    Band footer;

    // Parses and validates; false with a text saying what is wrong.
    static bool parse(const QByteArray& bytes, Layout* out, QString* error);
    QByteArray toJson() const;
};

// The message shown for a layout that cannot be loaded: "报表格式文件无效：" + reason.
QString invalidLayoutText(const QString& reason);

class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject* parent = nullptr);

    // Loading. A failed load leaves an empty layout and keeps the reason in loadError().
    bool loadFromFile(const QString& path);
    bool loadFromBytes(const QByteArray& bytes);
    bool saveToFile(const QString& path) const;
    QString loadError() const { return loadError_; }
    Layout& layout() { return layout_; }
    const Layout& layout() const { return layout_; }

    // Parameters: named texts. Every name can be set; parameterNames() lists those the layout uses.
    QStringList parameterNames() const;
    void setParameter(const QString& name, const QString& text) { params_.insert(name, text); }
    QString parameter(const QString& name) const { return params_.value(name); }
    void clearParameters() { params_.clear(); }

    // The source of the detail records (not owned); each row a record, fields by name.
    void setDetailDataSet(ClientDataSet* dataSet) { detail_ = dataSet; }

    // Prints with the printer dialog; false when the dialog was cancelled or printing failed.
    bool print(QWidget* parent = nullptr);
    // Prints to a PDF file without any dialog.
    bool printToPdf(const QString& path);
    // Shows the modal preview.
    void preview(QWidget* parent = nullptr);
    // Renders all pages on a printer that is set up already.
    bool render(QPrinter& printer);
    int lastPageCount() const { return pages_; }

    // Tests replace the printer dialog and the modal preview. The print hook answers whether the
    // user confirmed (it may point the printer at a PDF file); the preview hook runs instead of exec.
    using PrintDialogHook = std::function<bool(QPrinter&)>;
    using PreviewHook = std::function<void(QPrintPreviewDialog&)>;
    static void setPrintDialogHook(PrintDialogHook hook);
    static void setPreviewHook(PreviewHook hook);

signals:
    // Before every run: the place to set parameters.
    void initialize();

private:
    QString expand(const QString& text, int page, int pages) const;
    double total(const QString& field) const;
    QString cellText(const Column& c, int row) const;
    // The layout's columns, or one per detail field when the layout names none.
    std::vector<Column> columnsToPrint() const;
    int paginate(std::vector<std::pair<int, int>>* pageRows, double usable) const;

    Layout layout_;
    QString loadError_;
    QHash<QString, QString> params_;
    ClientDataSet* detail_ = nullptr;
    int pages_ = 0;
};

}  // namespace belq::report
