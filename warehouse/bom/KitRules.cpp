/*
 * Plain arithmetic on Line values with no window state: recalcLine refreshes one line, rescale
 * runs every line through it so the assembly's rounded amounts follow a new quantity, and
 * assemblyCost and disassemblyBalanced sum the lines' amounts for the header.
 */
#include "KitRules.h"

#include "Rounding.h"

#include <algorithm>

namespace belq::warehouse::kit {

void recalcLine(Line& l, Kind kind) {
    if (kind == Kind::Assembly) {
        l.shortage = std::max(l.num - l.stock, 0.0);
        l.left = std::max(l.stock - l.num, 0.0);
        l.amount = roundMoney(l.num * l.price);
    } else {
        l.amount = l.num * l.price;
    }
}

Rescale rescale(double& base, double newNum, std::vector<Line>& lines, Kind kind) {
    Rescale r{newNum, false};
    // With no lines the base is left untouched, even for a new quantity above 0.
    if (lines.empty()) return r;
    if (newNum <= 0) {
        if (base > 0) r.num = base;
        return r;
    }
    if (newNum == base) return r;
    if (base <= 0) {
        base = newNum;
        return r;
    }
    const double ratio = newNum / base;
    base = newNum;
    for (Line& l : lines) {
        l.num *= ratio;
        recalcLine(l, kind);
    }
    r.linesChanged = true;
    return r;
}

Cost assemblyCost(const std::vector<Line>& lines, double num) {
    Cost c;
    for (const Line& l : lines) c.amount += l.amount;
    if (num > 0) c.unitPrice = c.amount / num;
    return c;
}

bool disassemblyBalanced(const std::vector<Line>& lines, double amountTakenApart) {
    double total = 0;
    for (const Line& l : lines) total += l.amount;
    // Both sides are rounded before comparing, so float noise below a cent in the summed amounts
    // cannot fail the check.
    return roundMoney(total) == roundMoney(amountTakenApart);
}

}  // namespace belq::warehouse::kit
