/*
 * Implements the goods bill rules that need no window. RecalcLine sends a changed field to its own
 * step and then always finishes with commonTail, which sets the remaining quantity and both
 * amounts. PickedLine and QuotedLine build a new line, KeepLineFigures rounds a line's money and
 * price columns before it is posted, and BillStateFor maps a bill's state to its display and
 * allowed actions. Line figures are passed by reference or returned by value, and the only shared
 * data is an immutable static list.
 */
#include "GoodsBillRules.h"

#include "ClientDataSet.h"
#include "FigureKind.h"
#include "Rights.h"

#include <QLocale>

namespace belq::goodsbill {

// Rounds rather than truncates to six places, so 1/3 becomes 0.333333.
double CutQuantity(double value) {
    // Formatted with six decimals and read back, as the quantity is stored.
    return QString::number(value, 'f', 6).toDouble();
}

namespace {

// Both amounts depend on what the field step just wrote. In the sales family UNITPRICE is before
// discount, so AGIO is applied here: NUMBER 20 × UNITPRICE 10 × AGIO 0.9 = 180, and
// beunitpricebill 100 × numbill 2 = 200.
void commonTail(LinePricing pricing, LineFigures& f) {
    f.LEAVENUMbill = f.numbill;
    f.amountBefore = f.beunitpricebill * f.numbill;
    f.amountAfter = pricing == LinePricing::BeforeDiscount ? f.NUMBER * f.UNITPRICE * f.AGIO : f.NUMBER * f.UNITPRICE;
}

// UNITPRICEBILL and UNITPRICE from the typed bill-unit price and the discount.
void pricesFromTyped(LinePricing pricing, LineFigures& f) {
    // Purchase example: 24 × 0.9 = 21.6 per bill unit, divided by rate 12 gives a UNITPRICE of
    // 1.8. A rate of 0 gives a UNITPRICE of 0 rather than a division by zero.
    f.UNITPRICEBILL = f.beunitpricebill * f.AGIO;
    const double base = pricing == LinePricing::BeforeDiscount ? f.beunitpricebill : f.UNITPRICEBILL;
    f.UNITPRICE = f.unitrate != 0 ? base / f.unitrate : 0;
}

}  // namespace

void RefuseBadQuantity(double& numbill, QString& message) {
    if (!(numbill <= 0)) return;
    message = QStringLiteral("数量不可小于等于0！");
    numbill = 1;
}

void RefuseNegativePrice(double& price, QString& message) {
    if (!(price < 0)) return;
    message = QStringLiteral("单价不可小于0！");
    price = 0;
}

std::optional<LineField> LineFieldNamed(const QString& name) {
    if (name == QLatin1String("Number")) return LineField::Number;
    if (name == QLatin1String("Price")) return LineField::Price;
    if (name == QLatin1String("Agio")) return LineField::Agio;
    if (name == QLatin1String("Unit")) return LineField::Unit;
    if (name == QLatin1String("UnitNum")) return LineField::UnitNum;
    return std::nullopt;
}

// The message stays empty unless a refusal corrected the typed value.
QString RecalcLine(LinePricing pricing, LineField field, LineFigures& f, std::optional<double> newRate) {
    QString message;
    const bool sales = pricing == LinePricing::BeforeDiscount;
    switch (field) {
        case LineField::UnitNum: {
            // NUMBER was changed by code (a scan merged into the line): the bill quantity follows it.
            double m = f.MORELESSNUM + f.numbill;
            f.numbill = f.unitrate != 0 ? f.NUMBER / f.unitrate : f.NUMBER;
            f.MORELESSNUM = m - f.numbill;
            break;
        }
        case LineField::Unit: {
            // A missing rate, or a rate of 0, leaves the line to commonTail alone.
            if (!newRate || *newRate == 0) break;
            if (sales) {
                // Stock is carried over in base units. Changing from a box of 12 to a piece:
                // NUMBER 24 / 12 = 2 boxes, plus 3 boxes of stock, is 60 pieces. With rate 1,
                // NUMBER becomes 2 and MORELESSNUM becomes 60 − 2 = 58.
                const double oldQty = f.unitrate != 0 ? f.NUMBER / f.unitrate : 0;
                const double stockBase = (oldQty + f.MORELESSNUM) * f.unitrate;
                f.unitrate = *newRate;
                f.NUMBER = CutQuantity(f.unitrate * f.numbill);
                f.MORELESSNUM = stockBase / f.unitrate - f.numbill;
                // UNITPRICE is kept and the bill prices are rebuilt from it. With AGIO 0 the
                // before-discount price cannot be recovered by division, so every price is zeroed.
                if (f.AGIO != 0) {
                    f.UNITPRICEBILL = f.AGIO * f.UNITPRICE * f.unitrate;
                    f.beunitpricebill = f.UNITPRICEBILL / f.AGIO;
                } else {
                    f.UNITPRICEBILL = f.beunitpricebill = f.UNITPRICE = 0;
                }
            } else {
                // Here UNITPRICE is already after discount, so UNITPRICEBILL is UNITPRICE × rate
                // with no AGIO applied. MORELESSNUM is not touched.
                f.unitrate = *newRate;
                f.NUMBER = CutQuantity(f.numbill * f.unitrate);
                if (f.AGIO != 0) {
                    f.UNITPRICEBILL = f.UNITPRICE * f.unitrate;
                    f.beunitpricebill = f.UNITPRICEBILL / f.AGIO;
                } else {
                    f.UNITPRICEBILL = f.beunitpricebill = f.UNITPRICE = 0;
                }
            }
            break;
        }
        case LineField::Agio:
            // A negative discount falls back to 1, meaning no discount, before the prices are
            // derived again.
            if (f.AGIO < 0) {
                message = QStringLiteral("折扣不可小于0！");
                f.AGIO = 1;
            }
            pricesFromTyped(pricing, f);
            break;
        case LineField::Number:
            RefuseBadQuantity(f.numbill, message);
            // Stock is measured before NUMBER follows the corrected quantity. NUMBER 24 / rate 12
            // + 3 = 5 boxes, and quantity 0 becomes 1, so NUMBER is 12 and MORELESSNUM is 4. The
            // purchase family does not cut NUMBER.
            if (sales) {
                const double stock = (f.unitrate != 0 ? f.NUMBER / f.unitrate : 0) + f.MORELESSNUM;
                f.NUMBER = CutQuantity(f.unitrate * f.numbill);
                f.MORELESSNUM = stock - f.numbill;
            } else {
                f.NUMBER = f.numbill * f.unitrate;
            }
            break;
        case LineField::Price:
            RefuseNegativePrice(f.beunitpricebill, message);
            pricesFromTyped(pricing, f);
            break;
    }
    commonTail(pricing, f);
    return message;
}

// The line holds one unit and takes it from the stock. NUMBER is set to 1 whatever the rate.
LineFigures PickedLine(LinePricing pricing, double s, double a, double rate, double stock) {
    LineFigures f;
    f.AGIO = a;
    f.NUMBER = 1;
    f.numbill = 1;
    f.unitrate = rate;
    f.LEAVENUMbill = 1;
    f.MORELESSNUM = stock - 1;
    if (pricing == LinePricing::BeforeDiscount) {
        f.UNITPRICE = RoundPrice(s);
        f.UNITPRICEBILL = RoundPrice(s * a);
        f.beunitpricebill = RoundPrice(s);
        f.amountBefore = RoundMoney(s);
        f.amountAfter = RoundMoney(s * a);
    } else {
        // The purchase picker proposes the price after discount.
        f.UNITPRICE = RoundPrice(s);
        f.UNITPRICEBILL = RoundPrice(f.UNITPRICE);
        // The picker's price is after discount, so the before-discount price is recovered by
        // dividing: 9 / 0.9 = 10. With a discount of 0 the proposal is kept as it is.
        f.beunitpricebill = a != 0 ? RoundPrice(f.UNITPRICE / a) : RoundPrice(f.UNITPRICE);
        f.amountBefore = a != 0 ? RoundMoney(f.UNITPRICE / a) : RoundMoney(f.UNITPRICE);
        f.amountAfter = RoundMoney(f.UNITPRICE);
    }
    return f;
}

LineFigures QuotedLine(LinePricing pricing, double p, double a, double rate, double q, double stock) {
    LineFigures f;
    f.AGIO = a;
    f.unitrate = rate;
    f.NUMBER = q * rate;
    f.numbill = q;
    f.LEAVENUMbill = q;
    f.UNITPRICEBILL = RoundPrice(p * a);
    f.beunitpricebill = RoundPrice(p);
    f.amountBefore = RoundMoney(p * q);
    f.amountAfter = RoundMoney(p * q * a);
    // A rate of 0 is treated as 1 for the base price and for the stock. Example: 120 a box at rate
    // 12 gives a UNITPRICE of 10 and a MORELESSNUM of 100 / 12 − 5.
    const double r = rate != 0 ? rate : 1;
    f.UNITPRICE = pricing == LinePricing::BeforeDiscount ? RoundPrice(p / r) : RoundPrice(p * a / r);
    f.MORELESSNUM = stock / r - q;
    return f;
}

void KeepLineFigures(ClientDataSet& line) {
    const QVector<FieldDef>& fields = line.fields();
    for (int i = 0; i < fields.size(); ++i) {
        // Skips calculated fields, non-decimal columns, columns that are neither money nor price,
        // and null values. A field is written only when rounding changed it.
        if (line.isCalcField(i) || (fields[i].type != FieldType::Float && fields[i].type != FieldType::Currency)) continue;
        const FigureKind kind = figureKindOfField(fields[i].name);
        if (kind != FigureKind::Money && kind != FigureKind::Price) continue;
        const Variant v = line.value(i);
        if (v.isNull()) continue;
        const double kept = storedFigureValue(kind, v.toDouble());
        if (kept != v.toDouble()) line.field(i).setValue(Variant(kept));
    }
}

BillStateView BillStateFor(const BillStateInput& in) {
    BillStateView v;
    // With no header the view keeps its defaults: empty text, every action off, read-only.
    if (!in.headerOpen) return v;
    v.text = GetBillStateText(in.audited, in.voided, in.stopped);
    if (in.hongchong == 1)
        v.text = QStringLiteral("已红冲");
    else if (in.hongchong == 2)
        v.text = QStringLiteral("红冲单");
    v.label = v.text == QStringLiteral("未审核") ? QString() : v.text;
    v.save = !in.audited && !in.voided && !in.stopped;
    // Audit and void need a saved bill (idx > 0) that is not voided. A stopped bill can still be
    // audited.
    v.audit = !in.audited && !in.voided && in.idx > 0;
    v.reversal = in.audited && !in.voided && !in.stopped && in.hongchong == 0;
    v.voidBill = !in.audited && !in.voided && in.idx > 0;
    v.unvoid = in.voided;
    v.print = in.idx > 0;
    v.memoVisible = in.hongchong > 0;
    v.readOnly = !v.save;
    // The large label says only that the values are not saved (it stands in the header beside the fields,
    // as wide as "已审核"); the status bar says why.
    if (in.idx <= 0 && !in.unsavedCopy.isEmpty()) v.text = in.unsavedCopy, v.label = QStringLiteral("未保存");
    return v;
}

const QStringList& ServerKeptHeaderFields() {
    // Built once on first use; the returned reference stays valid for the rest of the program.
    static const QStringList fields{QStringLiteral("HAVEPAYSUM")};
    return fields;
}

}  // namespace belq::goodsbill
