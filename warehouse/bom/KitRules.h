#pragma once
// The arithmetic of the assembly and disassembly bills, apart from their windows: a line's figures,
// rescaling the lines when the assembled or disassembled quantity changes, the assembly's cost of the
// finished good, and the disassembly's rule that the components' total equals the amount taken apart
// to the cent.
//
// Rescaling keeps the previous quantity as its base: a new quantity above 0 multiplies every line's
// quantity by new / previous (not rounded) and becomes the base; a quantity not above 0 is set back to
// the base. A base that is not above 0 (lines added by hand in a fresh window) is never divided by
// and never set back to: the new quantity simply becomes the base and the lines stay.

#include <vector>

namespace belq::warehouse::kit {

enum class Kind { Assembly, Disassembly };

struct Line {
    double num = 0;       // NUM
    double price = 0;     // UPRICE
    double amount = 0;    // SUMMONEY
    double stock = 0;     // KUCUNNUM (assembly)
    double shortage = 0;  // QUENUM (assembly)
    double left = 0;      // SHENGNUM (assembly)
};

// After a change of NUM: the assembly's shortage, remainder and amount rounded to cents; the
// disassembly's amount unrounded.
void recalcLine(Line& line, Kind kind);

struct Rescale {
    double num = 0;  // the quantity the header keeps
    bool linesChanged = false;
};
// `base` in: the previous quantity; out: the new base.
Rescale rescale(double& base, double newNum, std::vector<Line>& lines, Kind kind);

// The assembly's finished good: the sum of the lines' amounts, and its unit cost (amount / quantity,
// unrounded; 0 while the quantity is not above 0).
struct Cost {
    double amount = 0;
    double unitPrice = 0;
};
Cost assemblyCost(const std::vector<Line>& lines, double num);

// The disassembly's check before a save: the lines' total, shown to the cent, equals the amount
// taken apart shown to the cent.
bool disassemblyBalanced(const std::vector<Line>& lines, double amountTakenApart);

}  // namespace belq::warehouse::kit
