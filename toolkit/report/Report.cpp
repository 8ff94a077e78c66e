/*
 * Loads, checks, saves and prints report layouts. Layout::parse turns JSON into a Layout through
 * Checker, which rejects unknown keys and out-of-range values and keeps the first error together
 * with its path; toJson writes the same shape back at the current version. Report holds one
 * Layout, and every print path emits initialize, then calls render. render paginates the detail
 * rows and draws, page by page in millimetres, the header band, column titles, rows, a totals row
 * and the footer band. Cell values come from detail_, and the {{…}} placeholders in band texts are
 * filled from params_, page numbers and column totals.
 */
#include "Report.h"

#include "DBGrid.h"
#include "FigureKind.h"

#include <QFile>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <cmath>

namespace belq::report {

namespace {

// The byte limit is checked on the raw bytes in parse and on the file size before reading, so an
// oversized file is never read in full.
constexpr qint64 kMaxLayoutBytes = 2 * 1024 * 1024;
// kMaxItems counts header and footer items together; kMaxLength caps every millimetre value, and
// kMaxText caps every item text.
constexpr int kMaxItems = 500;
constexpr int kMaxColumns = 100;
constexpr double kMaxLength = 2000.0;  // mm
constexpr int kMaxText = 2000;

// The layout version this engine writes. Version 1 layouts were printed with every figure field in its
// kind's form whatever decimals their columns named: read, such a column's decimals become -1 (the
// kind's form), so that they print as before and the designer shows what the page shows.
constexpr int kLayoutVersion = 2;

// Each check returns false on failure, so callers can chain checks with ||. Only the first
// failure's message is kept, prefixed by its path, such as "header.items[3]".
struct Checker {
    QString error;
    bool fail(const QString& where, const QString& what) {
        if (error.isEmpty()) error = where + QStringLiteral(": ") + what;
        return false;
    }
    // Rejects the object at its first key that is not in `allowed`; the message cuts that key to
    // 40 characters.
    bool keys(const QJsonObject& o, const QString& where, std::initializer_list<const char*> allowed) {
        QSet<QString> ok;
        for (const char* k : allowed) ok.insert(QLatin1String(k));
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!ok.contains(it.key())) return fail(where, QStringLiteral("未知的键 \"%1\"").arg(it.key().left(40)));
        return true;
    }
    // An absent key passes and leaves *out at its default. A present key must hold a finite number
    // within [lo, hi], or *out stays untouched. JSON integers count as doubles here, so 4 passes
    // for fontSize.
    bool number(const QJsonObject& o, const char* key, const QString& where, double lo, double hi, double* out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return true;
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < lo || v.toDouble() > hi)
            return fail(where, QStringLiteral("\"%1\" 应为 %2 至 %3 之间的数").arg(QLatin1String(key)).arg(lo).arg(hi));
        *out = v.toDouble();
        return true;
    }
    // As with number: an absent key passes, and a present one must be a JSON boolean.
    bool boolean(const QJsonObject& o, const char* key, const QString& where, bool* out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return true;
        if (!v.isBool()) return fail(where, QStringLiteral("\"%1\" 应为 true 或 false").arg(QLatin1String(key)));
        *out = v.toBool();
        return true;
    }
    // The length is counted in QString units (UTF-16 code units).
    bool text(const QJsonObject& o, const char* key, const QString& where, QString* out, int max = kMaxText) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return true;
        if (!v.isString() || v.toString().size() > max)
            return fail(where, QStringLiteral("\"%1\" 应为不超过 %2 个字符的文字").arg(QLatin1String(key)).arg(max));
        *out = v.toString();
        return true;
    }
    // A missing or empty align means left; besides that, only the three lower-case names are
    // accepted.
    bool align(const QJsonObject& o, const QString& where, Qt::Alignment* out) {
        QString a;
        if (!text(o, "align", where, &a, 10)) return false;
        if (a.isEmpty() || a == QLatin1String("left"))
            *out = Qt::AlignLeft;
        else if (a == QLatin1String("center"))
            *out = Qt::AlignHCenter;
        else if (a == QLatin1String("right"))
            *out = Qt::AlignRight;
        else
            return fail(where, QStringLiteral("\"align\" 只能是 left、center 或 right"));
        return true;
    }
};

QString alignName(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return QStringLiteral("center");
    if (a & Qt::AlignRight) return QStringLiteral("right");
    return QStringLiteral("left");
}

// Fills `band` in place. An absent band keeps its defaults, and items are appended in file order.
// itemCount is shared by the header and footer calls, so the 500-item limit covers both bands
// together.
bool parseBand(Checker& ck, const QJsonValue& v, const QString& where, Band* band, int* itemCount) {
    if (v.isUndefined()) return true;
    if (!v.isObject()) return ck.fail(where, QStringLiteral("应为对象"));
    const QJsonObject o = v.toObject();
    if (!ck.keys(o, where, {"height", "items"}) || !ck.number(o, "height", where, 0, kMaxLength, &band->height)) return false;
    const QJsonValue items = o.value(QLatin1String("items"));
    if (items.isUndefined()) return true;
    if (!items.isArray()) return ck.fail(where, QStringLiteral("\"items\" 应为数组"));
    int i = 0;
    for (const QJsonValue iv : items.toArray()) {
        const QString w = where + QStringLiteral(".items[%1]").arg(i++);
        // The count rises before the item is checked, so the 501st entry fails whatever it holds.
        if (++*itemCount > kMaxItems) return ck.fail(w, QStringLiteral("项目过多（最多 %1 个）").arg(kMaxItems));
        if (!iv.isObject()) return ck.fail(w, QStringLiteral("应为对象"));
        const QJsonObject io = iv.toObject();
        Item it;
        QString type;
        // The type is read before the key check, so an item with a bad type reports that first. A
        // missing type stays empty and fails as an unknown type.
        if (!ck.text(io, "type", w, &type, 10)) return false;
        if (type == QLatin1String("text"))
            it.kind = Item::Kind::Text;
        else if (type == QLatin1String("line"))
            it.kind = Item::Kind::Line;
        else
            return ck.fail(w, QStringLiteral("未知的项目类型 \"%1\"").arg(type.left(20)));
        if (!ck.keys(io, w, {"type", "text", "x", "y", "w", "h", "fontSize", "bold", "align"}) || !ck.text(io, "text", w, &it.text) ||
            !ck.number(io, "x", w, 0, kMaxLength, &it.x) || !ck.number(io, "y", w, 0, kMaxLength, &it.y) || !ck.number(io, "w", w, 0, kMaxLength, &it.w) ||
            !ck.number(io, "h", w, 0, kMaxLength, &it.h) || !ck.number(io, "fontSize", w, 4, 72, &it.fontSize) || !ck.boolean(io, "bold", w, &it.bold) ||
            !ck.align(io, w, &it.align))
            return false;
        band->items.push_back(it);
    }
    return true;
}

// Line items are written without text, font size, bold and align; on reading them back, parse
// leaves those fields at Item's defaults.
QJsonObject bandJson(const Band& b) {
    QJsonArray items;
    for (const Item& it : b.items) {
        QJsonObject o;
        o.insert(QStringLiteral("type"), it.kind == Item::Kind::Text ? QStringLiteral("text") : QStringLiteral("line"));
        if (it.kind == Item::Kind::Text) {
            o.insert(QStringLiteral("text"), it.text);
            o.insert(QStringLiteral("fontSize"), it.fontSize);
            o.insert(QStringLiteral("bold"), it.bold);
            o.insert(QStringLiteral("align"), alignName(it.align));
        }
        o.insert(QStringLiteral("x"), it.x);
        o.insert(QStringLiteral("y"), it.y);
        o.insert(QStringLiteral("w"), it.w);
        o.insert(QStringLiteral("h"), it.h);
        items.append(o);
    }
    return QJsonObject{{QStringLiteral("height"), b.height}, {QStringLiteral("items"), items}};
}

// Function-local statics give one hook of each kind per process, shared by every Report and set
// through the static setters.
Report::PrintDialogHook& printHook() {
    static Report::PrintDialogHook h;
    return h;
}
Report::PreviewHook& previewHook() {
    static Report::PreviewHook h;
    return h;
}

}  // namespace

QString invalidLayoutText(const QString& reason) { return QStringLiteral("报表格式文件无效：") + reason; }

// *out is assigned only once every check has passed, so a failed parse leaves it unchanged; error,
// if given, receives one message. Keys that are absent keep Layout's defaults.
bool Layout::parse(const QByteArray& bytes, Layout* out, QString* error) {
    auto failed = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    // Input of nothing but whitespace counts as empty.
    if (bytes.trimmed().isEmpty()) return failed(QStringLiteral("文件为空"));
    if (bytes.size() > kMaxLayoutBytes) return failed(QStringLiteral("文件过大"));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError) return failed(QStringLiteral("不是有效的格式文件（第 %1 字节：%2）").arg(pe.offset).arg(pe.errorString()));
    if (!doc.isObject()) return failed(QStringLiteral("不是有效的格式文件"));
    const QJsonObject root = doc.object();
    Checker ck;
    Layout l;
    if (root.value(QLatin1String("format")).toString() != QLatin1String("belq-report")) return failed(QStringLiteral("不是报表格式文件"));
    // toInt(-1) yields -1 for a missing or non-integer version, and the range check then rejects
    // it.
    const int version = root.value(QLatin1String("version")).toInt(-1);
    if (version < 1 || version > kLayoutVersion) return failed(QStringLiteral("不支持的格式版本"));
    // Root keys are checked only after format and version, so a foreign file is reported as
    // foreign rather than by its keys.
    if (!ck.keys(root, QStringLiteral("layout"), {"format", "version", "page", "header", "detail", "footer"})) return failed(ck.error);
    const QJsonValue page = root.value(QLatin1String("page"));
    if (!page.isUndefined()) {
        if (!page.isObject()) return failed(QStringLiteral("page: 应为对象"));
        const QJsonObject po = page.toObject();
        if (!ck.keys(po, QStringLiteral("page"), {"width", "height", "landscape", "margins"}) ||
            !ck.number(po, "width", QStringLiteral("page"), 20, kMaxLength, &l.pageWidth) ||
            !ck.number(po, "height", QStringLiteral("page"), 20, kMaxLength, &l.pageHeight) ||
            !ck.boolean(po, "landscape", QStringLiteral("page"), &l.landscape))
            return failed(ck.error);
        const QJsonValue m = po.value(QLatin1String("margins"));
        if (!m.isUndefined()) {
            // toArray() gives an empty array for a non-array value; the isArray test next to it
            // rejects that case.
            const QJsonArray ma = m.toArray();
            if (!m.isArray() || ma.size() != 4) return failed(QStringLiteral("page: \"margins\" 应为四个数"));
            for (int i = 0; i < 4; ++i) {
                if (!ma[i].isDouble() || ma[i].toDouble() < 0 || ma[i].toDouble() > 100)
                    return failed(QStringLiteral("page: \"margins\" 应为 0 至 100 之间的数"));
                // Margins are kept in file order; render and columnsToPrint read index 0 as left,
                // 1 as top, 2 as right and 3 as bottom.
                l.margins[i] = ma[i].toDouble();
            }
        }
    }
    // The header is parsed before the footer, so when the item count overflows, the error names
    // the band where the limit was crossed.
    int items = 0;
    if (!parseBand(ck, root.value(QLatin1String("header")), QStringLiteral("header"), &l.header, &items) ||
        !parseBand(ck, root.value(QLatin1String("footer")), QStringLiteral("footer"), &l.footer, &items))
        return failed(ck.error);
    const QJsonValue detail = root.value(QLatin1String("detail"));
    if (!detail.isUndefined()) {
        if (!detail.isObject()) return failed(QStringLiteral("detail: 应为对象"));
        const QJsonObject d = detail.toObject();
        const QString w = QStringLiteral("detail");
        if (!ck.keys(d, w, {"rowHeight", "titleHeight", "fontSize", "border", "columns"}) || !ck.number(d, "rowHeight", w, 2, 100, &l.rowHeight) ||
            !ck.number(d, "titleHeight", w, 0, 100, &l.titleHeight) || !ck.number(d, "fontSize", w, 4, 72, &l.detailFontSize) ||
            !ck.boolean(d, "border", w, &l.border))
            return failed(ck.error);
        const QJsonValue cols = d.value(QLatin1String("columns"));
        if (!cols.isUndefined()) {
            if (!cols.isArray()) return failed(QStringLiteral("detail: \"columns\" 应为数组"));
            // The column count is checked before any column is read.
            if (cols.toArray().size() > kMaxColumns) return failed(QStringLiteral("detail: 列过多（最多 %1 列）").arg(kMaxColumns));
            int i = 0;
            for (const QJsonValue cv : cols.toArray()) {
                const QString cw = QStringLiteral("detail.columns[%1]").arg(i++);
                if (!cv.isObject()) return failed(cw + QStringLiteral(": 应为对象"));
                const QJsonObject co = cv.toObject();
                Column c;
                double dec = -1;
                if (!ck.keys(co, cw, {"field", "title", "width", "align", "decimals", "sum"}) || !ck.text(co, "field", cw, &c.field, 100) ||
                    !ck.text(co, "title", cw, &c.title, 200) || !ck.number(co, "width", cw, 1, kMaxLength, &c.width) || !ck.align(co, cw, &c.align) ||
                    !ck.number(co, "decimals", cw, -1, 12, &dec) || !ck.boolean(co, "sum", cw, &c.sum))
                    return failed(ck.error);
                // Example: in a version 1 file, a column of a figure-kind field stating decimals 2
                // gets -1, while a plain field keeps 2. Version 2 files keep what they state, and
                // a fraction such as 2.5 becomes 2.
                c.decimals = version == 1 && figureKindOfField(c.field) != FigureKind::None ? -1 : int(dec);
                l.columns.push_back(c);
            }
        }
    }
    *out = l;
    return true;
}

// Always writes version 2 and every page, band and detail key, so a version 1 file, once saved, is
// read back without the version 1 decimals rule.
QByteArray Layout::toJson() const {
    QJsonObject root;
    root.insert(QStringLiteral("format"), QStringLiteral("belq-report"));
    root.insert(QStringLiteral("version"), kLayoutVersion);
    root.insert(QStringLiteral("page"), QJsonObject{{QStringLiteral("width"), pageWidth},
                                                    {QStringLiteral("height"), pageHeight},
                                                    {QStringLiteral("landscape"), landscape},
                                                    {QStringLiteral("margins"), QJsonArray{margins[0], margins[1], margins[2], margins[3]}}});
    root.insert(QStringLiteral("header"), bandJson(header));
    QJsonArray cols;
    for (const Column& c : columns)
        cols.append(QJsonObject{{QStringLiteral("field"), c.field},
                                {QStringLiteral("title"), c.title},
                                {QStringLiteral("width"), c.width},
                                {QStringLiteral("align"), alignName(c.align)},
                                {QStringLiteral("decimals"), c.decimals},
                                {QStringLiteral("sum"), c.sum}});
    root.insert(QStringLiteral("detail"), QJsonObject{{QStringLiteral("rowHeight"), rowHeight},
                                                      {QStringLiteral("titleHeight"), titleHeight},
                                                      {QStringLiteral("fontSize"), detailFontSize},
                                                      {QStringLiteral("border"), border},
                                                      {QStringLiteral("columns"), cols}});
    root.insert(QStringLiteral("footer"), bandJson(footer));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Report::Report(QObject* parent) : QObject(parent) {}

// Replaces the process-wide hook; with an empty hook, print falls back to the built-in dialog.
void Report::setPrintDialogHook(PrintDialogHook hook) { printHook() = std::move(hook); }
void Report::setPreviewHook(PreviewHook hook) { previewHook() = std::move(hook); }

// On failure the layout is reset to defaults rather than kept, and loadError_ holds the reason; on
// success loadError_ is cleared.
bool Report::loadFromBytes(const QByteArray& bytes) {
    Layout l;
    QString why;
    if (!Layout::parse(bytes, &l, &why)) {
        layout_ = Layout();
        loadError_ = invalidLayoutText(why);
        return false;
    }
    layout_ = l;
    loadError_.clear();
    return true;
}

// Follows the same reset-on-failure rule as loadFromBytes, and checks the size before reading.
bool Report::loadFromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        layout_ = Layout();
        loadError_ = invalidLayoutText(QStringLiteral("无法打开文件 %1").arg(path));
        return false;
    }
    if (f.size() > kMaxLayoutBytes) {
        layout_ = Layout();
        loadError_ = invalidLayoutText(QStringLiteral("文件过大"));
        return false;
    }
    return loadFromBytes(f.readAll());
}

// QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed save leaves
// the old file in place; write errors show up as commit() returning false.
bool Report::saveToFile(const QString& path) const {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(layout_.toJson());
    return f.commit();
}

// The pattern excludes '#' and ':', so page numbers and SUM: totals are not listed as parameters.
// Example: "{{Customer}} {{#PAGE}} {{Customer}}" yields only ["Customer"]; names keep their
// first-seen order.
QStringList Report::parameterNames() const {
    static const QRegularExpression re(QStringLiteral("\\{\\{([^{}#:]+)\\}\\}"));
    QStringList names;
    for (const Band* b : {&layout_.header, &layout_.footer})
        for (const Item& it : b->items)
            for (auto m = re.globalMatch(it.text); m.hasNext();) {
                const QString n = m.next().captured(1);
                if (!names.contains(n)) names << n;
            }
    return names;
}

double Report::total(const QString& field) const {
    if (!detail_ || !detail_->active()) return 0;
    const int fi = detail_->fieldIndex(field);
    if (fi < 0) return 0;
    double s = 0;
    for (int r = 0; r < detail_->recordCount(); ++r) s += detail_->valueAt(r, fi).toDouble();
    return s;
}

// Copies the text between matches verbatim and replaces each {{key}}. Example: "Page {{#PAGE}} of
// {{#PAGES}}" on page 2 of 5 becomes "Page 2 of 5". SUM:field prints that field's total, with
// decimals -1 for figure-kind fields and 2 for others; any other key is looked up in params_.
QString Report::expand(const QString& text, int page, int pages) const {
    static const QRegularExpression re(QStringLiteral("\\{\\{([^{}]+)\\}\\}"));
    QString out;
    int last = 0;
    for (auto m = re.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        out += text.mid(last, match.capturedStart() - last);
        const QString key = match.captured(1);
        if (key == QLatin1String("#PAGE"))
            out += QString::number(page);
        else if (key == QLatin1String("#PAGES"))
            out += QString::number(pages);
        else if (key.startsWith(QLatin1String("SUM:")))
            out += FigureText(key.mid(4), total(key.mid(4)), figureKindOfField(key.mid(4)) != FigureKind::None ? -1 : 2);
        else
            out += params_.value(key);
        last = match.capturedEnd();
    }
    return out + text.mid(last);
}

// Empty for an unknown field or a null value. Numbers go through FigureText when the column names
// decimals or the field has a figure kind; date-times print only their date as yyyy-MM-dd;
// everything else prints its string form.
QString Report::cellText(const Column& c, int row) const {
    const int fi = detail_ ? detail_->fieldIndex(c.field) : -1;
    if (fi < 0) return {};
    const Variant v = detail_->valueAt(row, fi);
    if (v.isNull()) return {};
    if (v.isNumber() && (c.decimals >= 0 || figureKindOfField(c.field) != FigureKind::None)) return FigureText(c.field, v.toDouble(), c.decimals);
    if (v.kind() == VariantKind::DateTime) return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

// Returns the layout's columns whenever it has any. Otherwise it derives one column per detail
// field, sharing the printable width equally with a 10 mm floor. Example: a 210 mm portrait page
// with 15 mm left and right margins and 4 fields gives columns 45 mm wide.
std::vector<Column> Report::columnsToPrint() const {
    if (!layout_.columns.empty() || !detail_ || !detail_->active() || detail_->fieldCount() == 0) return layout_.columns;
    const Layout& L = layout_;
    // Page sizes are stored in portrait, so in landscape the page height is the printed width.
    const double width = (L.landscape ? L.pageHeight : L.pageWidth) - L.margins[0] - L.margins[2];
    const int n = detail_->fieldCount();
    std::vector<Column> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const Field f = detail_->field(i);
        Column c;
        c.field = f.name();
        c.title = f.name();
        c.width = std::max(10.0, width / n);
        const FieldType t = f.type();
        if (t == FieldType::Integer || t == FieldType::SmallInt || t == FieldType::LargeInt || t == FieldType::Float || t == FieldType::Currency) {
            c.align = Qt::AlignRight;
            // Float and currency fields without a figure kind get 2 decimals; figure-kind fields
            // keep -1 and print in their kind's form.
            if ((t == FieldType::Float || t == FieldType::Currency) && figureKindOfField(c.field) == FigureKind::None) c.decimals = 2;
        }
        out.push_back(c);
    }
    return out;
}

// Fills pageRows with (first row, row count) for each page and returns the page count. Every page
// repeats the header and title row, so every page holds the same number of rows, and at least one.
// Example: usable 257, header 30, title 8 and row height 6 give floor(219 / 6) = 36 rows per page,
// so 100 rows make pages (0,36), (36,36) and (72,28).
int Report::paginate(std::vector<std::pair<int, int>>* pageRows, double usable) const {
    const int rows = (detail_ && detail_->active() && !columnsToPrint().empty()) ? detail_->recordCount() : 0;
    const double first = usable - layout_.header.height - layout_.titleHeight;
    const int perPage = std::max(1, int(std::floor(first / layout_.rowHeight)));
    int start = 0;
    // A do-while, so that zero rows still produce one page, (0,0), for the header and footer.
    do {
        const int n = std::min(perPage, rows - start);
        pageRows->push_back({start, n});
        start += n;
    } while (start < rows);
    // Totals and footer after the last row: a page of their own when they do not fit.
    const std::vector<Column> cols = columnsToPrint();
    const bool sums = std::any_of(cols.begin(), cols.end(), [](const Column& c) { return c.sum; });
    const double tail = (sums ? layout_.rowHeight : 0) + layout_.footer.height;
    const double lastUsed = layout_.header.height + layout_.titleHeight + pageRows->back().second * layout_.rowHeight;
    // Continuing the example, the last page uses 30 + 8 + 28 × 6 = 206 mm; a 6 mm sum row and a 20
    // mm footer bring it to 232, which fits in 257. When the tail does not fit, an extra page
    // (rows, 0) carries the totals and footer; a last page with no rows never gets another.
    if (lastUsed + tail > usable && pageRows->back().second > 0) pageRows->push_back({rows, 0});
    return int(pageRows->size());
}

// Draws every page in millimetres and sets pages_ to the page count. It returns false when
// painting cannot begin, and otherwise the painter's end() result.
bool Report::render(QPrinter& printer) {
    const Layout& L = layout_;
    // The printer gets the page in its portrait size plus an orientation, with zero margins; the
    // layout margins are applied by offsetting everything drawn.
    printer.setPageSize(QPageSize(QSizeF(L.pageWidth, L.pageHeight), QPageSize::Millimeter));
    printer.setPageOrientation(L.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(&printer)) return false;
    // Example: at 1200 dpi, one millimetre is about 47.24 device units.
    const double dpmm = printer.resolution() / 25.4;
    p.scale(dpmm, dpmm);  // from here on, millimetres
    const double left = L.margins[0], top = L.margins[1];
    const double pageH = L.landscape ? L.pageWidth : L.pageHeight;
    const double usable = pageH - L.margins[1] - L.margins[3];
    // Fonts sized in millimetres: a point is 0.3528 mm. QFont pixel sizes are integers, so texts are
    // drawn with a pixel size 10 times larger under a further scale of 1/10.
    // Bold only where the family has a bold face of its own: a face made bold by smearing the regular
    // glyphs prints blurred, so without one a bold item keeps the regular face (its size sets it apart).
    const QString family = QStringLiteral("WenQuanYi Micro Hei");
    // Static, so the family's styles are looked up only once per process, on the first render.
    static const bool realBold = [&] {
        for (const QString& style : QFontDatabase::styles(family))
            if (style.contains(QLatin1String("Bold"), Qt::CaseInsensitive)) return true;
        return false;
    }();
    auto font = [&](double size, bool bold) {
        QFont f(family);
        // Example: 9 pt is 3.1752 mm, giving pixel size 32 under the 1/10 scale, which is 3.2 mm.
        // The floor of 1 keeps very small sizes drawable.
        f.setPixelSize(std::max(1, int(std::lround(size * 0.3528 * 10))));
        f.setBold(bold && realBold);
        return f;
    };
    auto drawText = [&](const QRectF& r, const QString& text, double size, bool bold, Qt::Alignment a) {
        p.save();
        p.scale(0.1, 0.1);
        p.setFont(font(size, bold));
        // Every text is centred vertically and kept to one line inside its rectangle.
        p.drawText(QRectF(r.x() * 10, r.y() * 10, r.width() * 10, r.height() * 10), int(a | Qt::AlignVCenter) | Qt::TextSingleLine, text);
        p.restore();
    };
    auto drawBand = [&](const Band& b, double y0, int page, int pages) {
        for (const Item& it : b.items) {
            if (it.kind == Item::Kind::Line) {
                p.setPen(QPen(Qt::black, 0.2));
                // A line runs from (x, y) to (x + w, y + h), measured from the band origin, so w
                // and h are offsets: h of 0 gives a horizontal line.
                p.drawLine(QPointF(left + it.x, y0 + it.y), QPointF(left + it.x + it.w, y0 + it.y + it.h));
            } else {
                // Placeholders are expanded for each page, so {{#PAGE}} changes from page to page.
                drawText(QRectF(left + it.x, y0 + it.y, it.w, it.h), expand(it.text, page, pages), it.fontSize, it.bold, it.align);
            }
        }
    };
    std::vector<std::pair<int, int>> pageRows;
    const int pages = paginate(&pageRows, usable);
    pages_ = pages;
    const std::vector<Column> columns = columnsToPrint();
    const bool sums = std::any_of(columns.begin(), columns.end(), [](const Column& c) { return c.sum; });
    for (int pg = 0; pg < pages; ++pg) {
        if (pg > 0) printer.newPage();
        drawBand(L.header, top, pg + 1, pages);
        double y = top + L.header.height;
        const auto [start, count] = pageRows[size_t(pg)];
        // Titles print on the first page even when there are no rows, and on every page that has
        // rows; a page that carries only totals and footer gets none.
        const bool hasTable = !columns.empty() && (count > 0 || pg == 0);
        // One table row at y, a cell per column (framed when the layout has borders); `cell` draws the
        // text of column i into its rectangle.
        const auto drawRow = [&](double height, const std::function<void(size_t i, const Column& c, const QRectF& r)>& cell) {
            // Cells sit side by side from the left margin, each as wide as its column; the text is
            // inset 1 mm on each side, and y moves down by the row height once the row is drawn.
            double x = left;
            for (size_t i = 0; i < columns.size(); ++i) {
                const Column& c = columns[i];
                const QRectF rc(x, y, c.width, height);
                if (L.border) {
                    p.setPen(QPen(Qt::black, 0.2));
                    p.drawRect(rc);
                }
                cell(i, c, rc.adjusted(1, 0, -1, 0));
                x += c.width;
            }
            y += height;
        };
        if (hasTable && L.titleHeight > 0)
            drawRow(L.titleHeight, [&](size_t, const Column& c, const QRectF& r) { drawText(r, c.title, L.detailFontSize, true, Qt::AlignHCenter); });
        for (int row = start; row < start + count; ++row)
            drawRow(L.rowHeight, [&](size_t, const Column& c, const QRectF& r) { drawText(r, cellText(c, row), L.detailFontSize, false, c.align); });
        // On the last page, the totals and footer follow the last row directly rather than sitting
        // at the page bottom.
        if (pg == pages - 1) {
            if (sums) {
                drawRow(L.rowHeight, [&](size_t i, const Column& c, const QRectF& r) {
                    const bool first = i == 0;
                    // A column with neither decimals nor a figure kind totals with 2 decimals, as
                    // expand does.
                    const int decimals = c.decimals >= 0 || figureKindOfField(c.field) != FigureKind::None ? c.decimals : 2;
                    // Unsummed columns stay blank, except the first, which carries the total label
                    // in bold.
                    const QString t = c.sum ? FigureText(c.field, total(c.field), decimals) : (first ? QStringLiteral("合计") : QString());
                    drawText(r, t, L.detailFontSize, first && !c.sum, c.sum ? c.align : Qt::AlignLeft);
                });
            }
            drawBand(L.footer, y, pg + 1, pages);
        }
    }
    return p.end();
}

bool Report::printToPdf(const QString& path) {
    // initialize is emitted before any page is laid out, so its handlers can fill the detail data
    // and parameters first.
    emit initialize();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return render(printer);
}

// When a hook is set, it replaces the dialog, and its return value decides whether anything is
// printed.
bool Report::print(QWidget* parent) {
    emit initialize();
    QPrinter printer(QPrinter::HighResolution);
    bool accepted = false;
    if (printHook()) {
        accepted = printHook()(printer);
    } else {
        QPrintDialog dlg(&printer, parent);
        accepted = dlg.exec() == QDialog::Accepted;
    }
    if (!accepted) return false;
    return render(printer);
}

// Each time paintRequested fires, the whole report is rendered again into the preview's printer. A
// preview hook receives the dialog in place of the call to exec().
void Report::preview(QWidget* parent) {
    emit initialize();
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("打印预览"));
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* pr) { render(*pr); });
    if (previewHook())
        previewHook()(dlg);
    else
        dlg.exec();
}

}  // namespace belq::report
