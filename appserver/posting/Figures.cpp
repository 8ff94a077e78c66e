/*
 * Checks and normalises the figures of a bill before posting. Each check walks the bill's lines,
 * or a change packet's rows, in line order and stops at the first bad figure. It writes a message
 * that names the line and the kind of column. checkDeltaFigures and figuresAsKept work on an
 * incoming packet: the first rejects values that are not numbers or are too large, the second
 * rounds the rest to their kind's stored places. checkLineFigures, checkLineAmounts and
 * checkKeptQuantities read the saved line rows back by MAINTABLEIDX. Only checkLineAmounts writes:
 * it replaces amounts the caller may not see. All messages share lineLabel and label, so every
 * check names lines and columns the same way.
 */
#include "Figures.h"

#include "FigureKind.h"
#include "Rounding.h"
#include "store/FreeSqlPolicy.h"
#include "store/Store.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace belq::server::posting {

namespace {

// The name users know a figure by, with the column.
QString label(const QString& column) {
    // The column is matched upper-cased, and the tests run in order. AGIO and UNITRATE are caught
    // before the general RATE test, and money names before PRICE. So SUMPRICE or AFAGIOPRICE count
    // as amounts, not prices, and PRICE is tested before NUM.
    const QString u = column.toUpper();
    QString what;
    if (u == QLatin1String("AGIO"))
        what = QStringLiteral("折扣");
    else if (u == QLatin1String("UNITRATE"))
        what = QStringLiteral("换算率");
    else if (u.contains(QLatin1String("RATE")))
        what = QStringLiteral("比率");
    else if (u.contains(QLatin1String("MONEY")) || u.contains(QLatin1String("MOMEY")) || u.contains(QLatin1String("AMOUNT")) ||
             u.startsWith(QLatin1String("SUM")) || u == QLatin1String("AFAGIOPRICE") || u == QLatin1String("AFDISCOUTPRICE"))
        what = QStringLiteral("金额");
    else if (u.contains(QLatin1String("PRICE")))
        what = QStringLiteral("单价");
    else if (u.contains(QLatin1String("NUM")))
        what = QStringLiteral("数量");
    else
        what = QStringLiteral("数值");
    return QStringLiteral("%1（%2）").arg(what, column);
}

// The header has one fixed label. A line is named by its SNO when that is positive, else by its
// 1-based place among the rows counted. For example, a null SNO on the third counted row gives 3.
QString lineLabel(const QString& where, bool header, const Variant& sno, size_t ordinal) {
    if (header) return QStringLiteral("表头：");
    const int64_t n = !sno.isNull() && sno.toInt64() > 0 ? sno.toInt64() : int64_t(ordinal);
    return QStringLiteral("%1第%2行：").arg(where).arg(n);
}

enum class Figure { Ok, NotANumber, TooLarge };

// Null, Bool and blank text pass as no figure. Text that does not parse, NaN, infinities and any
// other kind fail as not a number. A finite figure whose magnitude is beyond kMaxAmount is too
// large.
Figure judge(const Variant& v) {
    double d = 0;
    switch (v.kind()) {
        case VariantKind::Null:
        case VariantKind::Bool:
            return Figure::Ok;
        case VariantKind::Int32:
        case VariantKind::Int64:
        case VariantKind::Double:
            d = v.toDouble();
            break;
        case VariantKind::Text: {
            const QString t = v.toString().trimmed();
            if (t.isEmpty()) return Figure::Ok;
            bool ok = false;
            d = t.toDouble(&ok);
            if (!ok) return Figure::NotANumber;
            break;
        }
        default:
            return Figure::NotANumber;
    }
    if (!std::isfinite(d)) return Figure::NotANumber;
    return std::fabs(d) > kMaxAmount ? Figure::TooLarge : Figure::Ok;
}

}  // namespace

// The tolerance scales with the figure, so large quantities get proportionally more room. Zero
// rounds to itself and passes.
bool keptQuantity(double q) {
    // roundTo reads 15 significant digits, so a figure kept to 6 places comes back unchanged but for
    // the binary noise of its last digit (0.1 × 3 is 0.30000000000000004).
    return std::fabs(q - roundTo(q, kQuantityPlaces)) <= std::fabs(q) * 1e-14;
}

// Only fields the table declares decimal are judged. Deleted rows are skipped and not counted, so
// the ordinal follows the rows still kept. A row shorter than a field's index skips that field.
// The function returns false with *error set at the first bad figure, and true when no decimal
// field is present.
bool checkDeltaFigures(sqlite3* db, const QString& table, const DeltaPacket& delta, bool header, const QString& where, QString* error) {
    const TableInfo columns = tableInfo(db, table);
    std::vector<int> fields;
    for (int i = 0; i < delta.fields.size(); ++i)
        if (columns.isDecimal(delta.fields[i].name.toUpper())) fields.push_back(i);
    if (fields.empty()) return true;
    const int fSno = delta.fieldIndex(QStringLiteral("SNO"));
    size_t ordinal = 0;
    for (const DeltaRow& r : delta.rows) {
        if (r.kind == ChangeKind::Delete) continue;
        ++ordinal;
        for (int i : fields) {
            if (size_t(i) >= r.current.size()) continue;
            const Figure f = judge(r.current[size_t(i)]);
            if (f == Figure::Ok) continue;
            // SNO is read only when the packet carries it and the row is long enough; otherwise
            // the ordinal names the line.
            const Variant sno = fSno >= 0 && size_t(fSno) < r.current.size() ? r.current[size_t(fSno)] : Variant();
            *error = lineLabel(where, header, sno, ordinal) + label(delta.fields[i].name) +
                     (f == Figure::NotANumber ? QStringLiteral("不是有效数值！") : QStringLiteral("超出允许范围！"));
            return false;
        }
    }
    return true;
}

// Returns a modified copy; the input packet is untouched. Only decimal fields with a known figure
// kind are rewritten. Doubles and text that parses are replaced by storedFigureValue of their
// kind. Text that does not parse is left as it is for checkDeltaFigures to reject.
DeltaPacket figuresAsKept(const QString& table, const DeltaPacket& delta) {
    DeltaPacket out = delta;
    const TableInfo& columns = describedTable(table);
    std::vector<std::pair<size_t, FigureKind>> figures;
    for (int i = 0; i < delta.fields.size(); ++i) {
        const QString& name = delta.fields[i].name;
        if (!columns.isDecimal(name.toUpper())) continue;
        const FigureKind kind = figureKindOfField(name);
        if (kind != FigureKind::None) figures.emplace_back(size_t(i), kind);
    }
    if (figures.empty()) return out;
    for (DeltaRow& r : out.rows) {
        if (r.kind == ChangeKind::Delete) continue;
        for (const auto& [i, kind] : figures) {
            if (i >= r.current.size()) continue;
            Variant& v = r.current[i];
            double d = 0;
            if (v.kind() == VariantKind::Double) {
                d = v.toDouble();
            } else if (v.kind() == VariantKind::Text) {
                bool ok = false;
                d = v.toString().trimmed().toDouble(&ok);
                if (!ok) continue;
            } else {
                continue;  // none, or a whole number: kept as it is at every kind's places
            }
            v = Variant(storedFigureValue(kind, d));
        }
    }
    return out;
}

bool checkLineFigures(sqlite3* db, const BillType& t, int64_t bill, QString* error) {
    // Bill types without goods, a line table or a quantity column have nothing to check here.
    if (!t.goods || !t.lines || !t.qty) return true;
    const TableInfo& cols = describedTable(t.lines);
    auto has = [&](const char* c) { return cols.has(c); };
    // Prices the user types or that the posting reads, and the discount.
    QStringList prices;
    // Price columns are de-duplicated case-insensitively, so a t.price equal to one of the fixed
    // names is read once. They occupy the statement's columns from index 5 on.
    for (const char* c : {t.price, "beunitpricebill", "UNITPRICEBILL"})
        if (has(c) && !prices.contains(QString::fromLatin1(c), Qt::CaseInsensitive)) prices << QString::fromLatin1(c);
    const bool sno = has("SNO"), billQty = has("numbill"), agio = has("AGIO"), rate = has("unitrate");
    // numbill, unitrate and NUMBER are the line block's three quantities; bills that count in another
    // column (Num, NUM, ACTUALNUMBER) keep their own.
    const bool tripled = qstricmp(t.qty, "NUMBER") == 0;
    // Columns the table lacks are selected as the constants 0 or NULL. This keeps indices 0–4
    // fixed as SNO, quantity, numbill, AGIO and unitrate whatever the table holds.
    QString select =
        QStringLiteral("SELECT %1, %2, %3, %4, %5")
            .arg(sno ? QStringLiteral("SNO") : QStringLiteral("0"), QLatin1String(t.qty), billQty ? QStringLiteral("numbill") : QStringLiteral("NULL"),
                 agio ? QStringLiteral("AGIO") : QStringLiteral("NULL"), rate ? QStringLiteral("unitrate") : QStringLiteral("NULL"));
    for (const QString& p : prices) select += QStringLiteral(", ") + p;
    Stmt st(db,
            select + QStringLiteral(" FROM %1 WHERE MAINTABLEIDX = ?1 ORDER BY %2IDX").arg(QLatin1String(t.lines), sno ? QStringLiteral("SNO, ") : QString()));
    st.bind(1, bill);
    // A count bill may carry a zero quantity but not a negative one. A revaluation bill skips the
    // quantity sign checks altogether.
    const bool counted = t.effect == StockEffect::Count, onHand = t.effect == StockEffect::Revalue;
    size_t ordinal = 0;
    while (st.step()) {
        ++ordinal;
        const QString at = lineLabel(QString(), false, Variant(st.int64(0)), ordinal);
        const double q = st.real(1);
        if (std::fabs(q) > kMaxQuantity) return *error = at + label(QString::fromLatin1(t.qty)) + QStringLiteral("超出允许范围！"), false;
        if (counted && q < 0) return *error = at + QStringLiteral("盘点数量不能小于0！"), false;
        // The bill-unit quantity only where the bill fills it (some tables keep it at its default 0).
        if (!counted && !onHand && (st.isNull(1) || q <= 0 || (billQty && !st.isNull(2) && st.real(2) < 0)))
            return *error = at + QStringLiteral("数量必须大于0！"), false;
        if (agio && !st.isNull(3) && st.real(3) < 0) return *error = at + QStringLiteral("折扣不能小于0！"), false;
        // The base quantity follows the bill-unit quantity: NUMBER = numbill × unitrate on a line with a
        // unit rate, NUMBER = numbill on a line without one that fills numbill (bills that keep numbill
        // at 0 and no rate carry only NUMBER).
        if (billQty && tripled && !counted && !onHand) {
            const double n = st.isNull(2) ? 0.0 : st.real(2);
            const double r = st.isNull(4) ? 0.0 : st.real(4);
            if (r > 0 || n != 0) {
                // The expected quantity is rounded to six places, as kept quantities are. For
                // example, numbill 2.5 at unitrate 12 wants 30, and numbill 3 with no rate wants
                // 3. The tolerance is 1e-6 plus a small relative part for large quantities.
                const double want = std::round(n * (r > 0 ? r : 1.0) * 1e6) / 1e6;
                if (std::fabs(q - want) > 1e-6 + 1e-9 * std::fabs(q)) return *error = at + QStringLiteral("数量与单据数量×换算率不符！"), false;
            }
        }
        for (int i = 0; i < prices.size(); ++i) {
            if (st.isNull(5 + i)) continue;
            const double p = st.real(5 + i);
            if (p < 0) return *error = at + label(prices[i]) + QStringLiteral("不能小于0！"), false;
            // Every non-null price at the line's quantity must stay within kMaxAmount, the same
            // bound checkDeltaFigures applies to a single figure.
            if (std::fabs(q * p) > kMaxAmount) return *error = at + QStringLiteral("金额超出允许范围！"), false;
        }
    }
    return true;
}

bool amountExplained(double amount, double qty, double price, double agio, int prices) {
    const double product = qty * price * agio;
    // A price kept at twelve places (roundPrice, which reads fifteen significant digits first) stands for
    // any figure within half its last place; the amount was rounded to the cent from the product of what
    // the window held; the double arithmetic adds a few units of its last place.
    const double pricePlaces = prices * (0.5e-12 + std::fabs(price) * 5e-15);
    const double slack = 0.005 + std::fabs(qty * agio) * pricePlaces + (std::fabs(product) + std::fabs(amount)) * 2e-15 + 1e-9;
    return std::fabs(amount - product) <= slack;
}

bool checkLineAmounts(sqlite3* db, const BillType& t, int64_t bill, bool costsSeen, QString* error) {
    if (!t.goods || !t.lines) return true;
    const TableInfo& cols = describedTable(t.lines);
    const QByteArray table(t.lines);
    // The columns each rule reads, by their place in the statement (-1: none).
    QStringList select{QStringLiteral("IDX")};
    // Appends a column to the select list and returns its index. A null column name gives -1,
    // which real() and the agio test read as absent.
    auto column = [&](const char* c) {
        if (!c) return -1;
        select << QString::fromLatin1(c);
        return int(select.size() - 1);
    };
    struct Rule {
        const char* amountColumn;
        int amount, qty, qtyLess, price, priceLess, agio;
        bool derived;  // the caller may not see its figures: the save writes the amount
    };
    std::vector<Rule> rules;
    for (const LineAmount& a : t.amounts) {
        // A rule naming a column the line table lacks is dropped without error.
        if (!a.amount || !cols.has(a.amount) || !cols.has(a.qty) || !cols.has(a.price) || (a.agio && !cols.has(a.agio)) ||
            (a.qtyLess && !cols.has(a.qtyLess)) || (a.priceLess && !cols.has(a.priceLess)))
            continue;
        // Without cost visibility, a rule touching any cost column flagged by freeSqlCostColumn is
        // derived. A mismatch there is rewritten instead of rejected.
        const bool hidden = !costsSeen && (freeSqlCostColumn(table.constData(), a.amount) || freeSqlCostColumn(table.constData(), a.price) ||
                                           (a.priceLess && freeSqlCostColumn(table.constData(), a.priceLess)));
        rules.push_back({a.amount, column(a.amount), column(a.qty), column(a.qtyLess), column(a.price), column(a.priceLess), column(a.agio), hidden});
    }
    if (rules.empty()) return true;
    Stmt st(db, QStringLiteral("SELECT %1 FROM %2 WHERE MAINTABLEIDX = ?1 ORDER BY %3IDX")
                    .arg(select.join(QStringLiteral(", ")), QLatin1String(t.lines), cols.has("SNO") ? QStringLiteral("SNO, ") : QString()));
    st.bind(1, bill);
    // Corrections are gathered while stepping and applied only after the read ends, so the rows
    // are not updated under the open statement.
    std::vector<std::pair<int64_t, std::pair<const char*, double>>> written;
    int ordinal = 0;
    while (st.step()) {
        ++ordinal;
        auto real = [&](int i) { return i < 0 || st.isNull(i) ? 0.0 : st.real(i); };
        for (const Rule& r : rules) {
            // An absent or null column reads as 0, so a rule without qtyLess or priceLess
            // subtracts nothing.
            const double qty = real(r.qty) - real(r.qtyLess);
            const double price = real(r.price) - real(r.priceLess);
            // No discount where none is stored.
            const double agio = r.agio < 0 || st.isNull(r.agio) ? 1.0 : st.real(r.agio);
            if (amountExplained(real(r.amount), qty, price, agio, r.priceLess >= 0 ? 2 : 1)) continue;
            // Here the message uses the row's place in the ordered read, not its SNO.
            if (!r.derived) return *error = QStringLiteral("第%1行金额与数量、单价不符").arg(ordinal), false;
            // The correction is keyed by the line's IDX (column 0) and the rule's amount column.
            // It holds the product rounded to money.
            written.push_back({st.int64(0), {r.amountColumn, roundMoney(qty * price * agio)}});
        }
    }
    for (const auto& [line, amount] : written)
        exec(db, QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE IDX = ?2").arg(QLatin1String(t.lines), QLatin1String(amount.first)), amount.second, line);
    return true;
}

// Each line quantity must have at most six places. Where the base quantity follows the bill unit
// (the same condition as in checkLineFigures), numbill × unitrate must too. Then the header's kit
// quantity is checked.
bool checkKeptQuantities(sqlite3* db, const BillType& t, int64_t bill, QString* error) {
    if (t.goods && t.lines && t.qty) {
        const TableInfo& cols = describedTable(t.lines);
        const bool sno = cols.has("SNO"), billQty = cols.has("numbill"), rate = cols.has("unitrate");
        // The bill unit counts where the base quantity follows it (checkLineFigures).
        const bool converted = billQty && qstricmp(t.qty, "NUMBER") == 0 && t.effect != StockEffect::Count && t.effect != StockEffect::Revalue;
        Stmt st(db,
                QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE MAINTABLEIDX = ?1 ORDER BY %6IDX")
                    .arg(sno ? QStringLiteral("SNO") : QStringLiteral("0"), QLatin1String(t.qty), billQty ? QStringLiteral("numbill") : QStringLiteral("NULL"),
                         rate ? QStringLiteral("unitrate") : QStringLiteral("NULL"), QLatin1String(t.lines), sno ? QStringLiteral("SNO, ") : QString()));
        st.bind(1, bill);
        size_t ordinal = 0;
        while (st.step()) {
            ++ordinal;
            const QString at = lineLabel(QString(), false, Variant(st.int64(0)), ordinal);
            if (!st.isNull(1) && !keptQuantity(st.real(1)))
                return *error = at + label(QString::fromLatin1(t.qty)) + QStringLiteral("最多只能有6位小数！"), false;
            if (!converted) continue;
            const double n = st.isNull(2) ? 0.0 : st.real(2);
            const double r = st.isNull(3) ? 0.0 : st.real(3);
            // For example, numbill 1.3333333 on a line with no rate fails, as its product has
            // seven places.
            if ((r > 0 || n != 0) && !keptQuantity(n * (r > 0 ? r : 1.0))) return *error = at + QStringLiteral("单据数量×换算率最多只能有6位小数！"), false;
        }
    }
    // Bill types without a kit quantity column stop here. A missing header row or a null kit
    // quantity also passes.
    if (!t.kit.qty) return true;
    Stmt st(db, QStringLiteral("SELECT %1 FROM %2 WHERE IDX = ?1").arg(QLatin1String(t.kit.qty), QLatin1String(t.header)));
    st.bind(1, bill);
    if (!st.step() || st.isNull(0) || keptQuantity(st.real(0))) return true;
    return *error = QStringLiteral("表头：") + label(QString::fromLatin1(t.kit.qty)) + QStringLiteral("最多只能有6位小数！"), false;
}

}  // namespace belq::server::posting
