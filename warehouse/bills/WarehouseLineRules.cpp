/*
 * Recalculates one warehouse bill line in place after an edit; stock and priced rules return a
 * refusal message, while count and revaluation rules return false and change nothing when
 * refusing.
 */
#include "WarehouseLineRules.h"

#include "Rounding.h"

namespace belq::warehouse {

using goodsbill::LineField;

QString RecalcStockLine(LineField field, StockLine& f, std::optional<double> newRate) {
    QString message;
    // A zero rate would divide by zero below, so 1 is used instead and written back to the line.
    if (f.unitrate == 0) f.unitrate = 1;
    if (field == LineField::Unit) {
        if (newRate && *newRate != 0) {
            // Stock before the edit, in the new unit: NUMBER 12, MORELESSNUM 3, rate 4 to 6 gives
            // (12+3*4)/6 = 4, so MORELESSNUM becomes 4 - numbill.
            const double available = (f.NUMBER + f.MORELESSNUM * f.unitrate) / *newRate;
            f.unitrate = *newRate;
            f.NUMBER = f.unitrate * f.numbill;
            f.MORELESSNUM = available - f.numbill;
            f.UNITPRICEBILL = f.UNITPRICE * f.unitrate;
        }
    } else if (field == LineField::Number) {
        goodsbill::RefuseBadQuantity(f.numbill, message);
        // Taken from the old NUMBER before it is overwritten, so this step must stay first.
        const double available = f.NUMBER / f.unitrate + f.MORELESSNUM;
        f.NUMBER = f.unitrate * f.numbill;
        f.MORELESSNUM = available - f.numbill;
    }
    f.amount = roundMoney(f.UNITPRICEBILL * f.numbill);
    return message;
}

QString RecalcPricedLine(LineField field, StockLine& f, std::optional<double> newRate) {
    QString message;
    if (f.unitrate == 0) f.unitrate = 1;
    switch (field) {
        case LineField::Unit:
            if (newRate && *newRate != 0) {
                f.unitrate = *newRate;
                f.NUMBER = f.numbill * f.unitrate;
                f.beunitpricebill = f.UNITPRICE * f.unitrate;
            }
            break;
        case LineField::Number:
            goodsbill::RefuseBadQuantity(f.numbill, message);
            f.NUMBER = f.numbill * f.unitrate;
            break;
        case LineField::Price:
            goodsbill::RefuseNegativePrice(f.beunitpricebill, message);
            f.UNITPRICE = f.beunitpricebill / f.unitrate;
            break;
        default:
            break;
    }
    // Runs for every field, so UNITPRICEBILL follows a typed price even when the switch changed
    // nothing.
    f.UNITPRICEBILL = f.beunitpricebill;
    f.amount = roundMoney(f.beunitpricebill * f.numbill);
    return message;
}

bool RecalcCountLine(CountLine& f) {
    if (f.actual < 0) return false;
    f.difference = f.actual - f.account;
    f.amount = roundMoney(f.difference * f.price);
    return true;
}

bool RecalcRevalueLine(RevalueLine& f) {
    if (f.after < 0) return false;
    f.change = f.after - f.before;
    f.amount = f.number * f.change;
    return true;
}

}  // namespace belq::warehouse
