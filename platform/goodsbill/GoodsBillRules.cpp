#include "GoodsBillRules.h"

#include "Rights.h"

#include <QLocale>

namespace belq::goodsbill {

double CutQuantity(double value) {
    // Formatted with six decimals and read back, as the quantity is stored.
    return QString::number(value, 'f', 6).toDouble();
}

namespace {

void commonTail(LinePricing pricing, LineFigures& f) {
    f.LEAVENUMbill = f.numbill;
    f.amountBefore = f.beunitpricebill * f.numbill;
    f.amountAfter = pricing == LinePricing::BeforeDiscount ? f.NUMBER * f.UNITPRICE * f.AGIO : f.NUMBER * f.UNITPRICE;
}

// UNITPRICEBILL and UNITPRICE from the typed bill-unit price and the discount.
void pricesFromTyped(LinePricing pricing, LineFigures& f) {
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
            if (!newRate || *newRate == 0) break;
            if (sales) {
                const double oldQty = f.unitrate != 0 ? f.NUMBER / f.unitrate : 0;
                const double stockBase = (oldQty + f.MORELESSNUM) * f.unitrate;
                f.unitrate = *newRate;
                f.NUMBER = CutQuantity(f.unitrate * f.numbill);
                f.MORELESSNUM = stockBase / f.unitrate - f.numbill;
                if (f.AGIO != 0) {
                    f.UNITPRICEBILL = f.AGIO * f.UNITPRICE * f.unitrate;
                    f.beunitpricebill = f.UNITPRICEBILL / f.AGIO;
                } else {
                    f.UNITPRICEBILL = f.beunitpricebill = f.UNITPRICE = 0;
                }
            } else {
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
            if (f.AGIO < 0) {
                message = QStringLiteral("折扣不可小于0！");
                f.AGIO = 1;
            }
            pricesFromTyped(pricing, f);
            break;
        case LineField::Number:
            RefuseBadQuantity(f.numbill, message);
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
    const double r = rate != 0 ? rate : 1;
    f.UNITPRICE = pricing == LinePricing::BeforeDiscount ? RoundPrice(p / r) : RoundPrice(p * a / r);
    f.MORELESSNUM = stock / r - q;
    return f;
}

BillStateView BillStateFor(const BillStateInput& in) {
    BillStateView v;
    if (!in.headerOpen) return v;
    v.text = GetBillStateText(in.audited, in.voided, in.stopped);
    if (in.hongchong == 1)
        v.text = QStringLiteral("已红冲");
    else if (in.hongchong == 2)
        v.text = QStringLiteral("红冲单");
    v.label = v.text == QStringLiteral("未审核") ? QString() : v.text;
    v.save = !in.audited && !in.voided && !in.stopped;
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
    static const QStringList fields{QStringLiteral("HAVEPAYSUM")};
    return fields;
}

bool IsStaleCopyRefusal(const QString& serverText) {
    // The server's words for a change, or a delete, made from a copy of a row that another user
    // changed or deleted since it was loaded.
    return serverText.trimmed().startsWith(QStringLiteral("该记录在您打开后已被其他用户")) || IsStateChangedRefusal(serverText);
}

bool IsStateChangedRefusal(const QString& serverText) {
    // The server's words for a save of a stored bill that is audited, void or stopped.
    return !UnsavedCopyStateText(serverText).isEmpty();
}

QString StaleCopyQuestion(bool stateChanged) {
    if (stateChanged)
        return QStringLiteral(
            "是否重新打开已保存的单据？\n（是：显示其他用户保存后的单据，放弃您在本单上未保存的修改；"
            "否：您的修改留在窗口中，作为一张未保存的新单据）");
    return QStringLiteral("是否重新打开已保存的单据？\n（是：显示其他用户保存后的单据，放弃您在本单上未保存的修改；否：保留您的修改）");
}

QString UnsavedCopyStateText(const QString& serverText) {
    const QString t = serverText.trimmed();
    if (t == QStringLiteral("单据已审核，不能修改！")) return QStringLiteral("未保存（该单据已被他人审核）");
    if (t == QStringLiteral("单据已作废，不能修改！")) return QStringLiteral("未保存（该单据已被他人作废）");
    if (t == QStringLiteral("订单已终止，不能修改！")) return QStringLiteral("未保存（该订单已被他人终止）");
    return QString();
}

const QStringList& OwnHeaderFields() {
    static const QStringList fields{QStringLiteral("IDX"),       QStringLiteral("BILLNUMBER"), QStringLiteral("BILLDATE"),    QStringLiteral("BILLTYPEIDX"),
                                    QStringLiteral("AUDIT"),     QStringLiteral("ISCANCLE"),   QStringLiteral("ishongchong"), QStringLiteral("hcidx"),
                                    QStringLiteral("memo"),      QStringLiteral("BillManID"),  QStringLiteral("BillMan"),     QStringLiteral("AuditManID"),
                                    QStringLiteral("AuditMan"),  QStringLiteral("AuditDate"),  QStringLiteral("BUILDPSN"),    QStringLiteral("BUILDATE"),
                                    QStringLiteral("UPDATEPSN"), QStringLiteral("UPDATEDAY"),  QStringLiteral("UPDATEDEGREE")};
    return fields;
}

}  // namespace belq::goodsbill
