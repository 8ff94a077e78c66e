#pragma once
// The line arithmetic of the warehouse bills that is not the discount arithmetic of the trading bills.
//
//   Stock lines (requisition, material return, transfer): the price comes from the goods' cost or the
//   batch and is never typed. MORELESSNUM is the warehouse stock left after the line, in the line unit.
//     quantity:  numbill <= 0 -> "数量不可小于等于0！", numbill := 1
//                available := NUMBER / unitrate + MORELESSNUM; NUMBER := unitrate * numbill;
//                MORELESSNUM := available - numbill
//     unit:      available := (NUMBER + MORELESSNUM * old rate) / new rate; NUMBER := new rate * numbill;
//                MORELESSNUM := available - numbill; UNITPRICEBILL := UNITPRICE * new rate
//     always:    amount := RoundMoney(UNITPRICEBILL * numbill)
//   Priced lines (finished-product receipt): the bill-unit price is typed.
//     price:     beunitpricebill < 0 -> "单价不可小于0！", 0; UNITPRICE := beunitpricebill / unitrate
//     quantity:  as above, without the stock figure; unit: numbill and UNITPRICE stay,
//                beunitpricebill := UNITPRICE * new rate
//     always:    UNITPRICEBILL := beunitpricebill; amount := RoundMoney(beunitpricebill * numbill)
//   Count lines: difference := counted - book; amount := RoundMoney(difference * UNITPRICE);
//     a counted quantity below 0 is refused (the line keeps its old value).
//   Revaluation lines: ChangePrice := new cost - old cost; amount := NUMBER * ChangePrice (not rounded);
//     a new cost below 0 is refused.
// Example: 7 counted against 10 on the books at 2.5 -> -3 and -7.50; a new cost of 12.5 for 4 units at
// 10 -> ChangePrice 2.5 and 10.

#include "GoodsBillRules.h"

#include <QString>

#include <optional>

namespace belq::warehouse {

// The figures of a goods bill line (the rules below use no discount and no stored amounts) and the
// line's amount.
struct StockLine : goodsbill::LineFigures {
    double amount = 0;
};

// Answers the refusal shown before the corrected value, empty when the typed value stood.
QString RecalcStockLine(goodsbill::LineField field, StockLine& f, std::optional<double> newRate = std::nullopt);
QString RecalcPricedLine(goodsbill::LineField field, StockLine& f, std::optional<double> newRate = std::nullopt);

struct CountLine {
    double account = 0;  // ACCOUNTNUMBER, book quantity
    double actual = 0;   // ACTUALNUMBER, counted
    double difference = 0;
    double price = 0;  // UNITPRICE
    double amount = 0;
};
// False when the counted quantity is refused (below 0).
bool RecalcCountLine(CountLine& f);

struct RevalueLine {
    double number = 0;
    double before = 0;  // BEADJUSTPRICE
    double after = 0;   // AFADJUSTPRICE
    double change = 0;  // ChangePrice
    double amount = 0;  // SUMONEY
};
// False when the new cost is refused (below 0).
bool RecalcRevalueLine(RevalueLine& f);

}  // namespace belq::warehouse
