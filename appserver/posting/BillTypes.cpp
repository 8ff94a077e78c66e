/*
 * Builds at compile time the one table of bill types that posting reads. Each goods row takes its
 * tables, columns, commands, ledger side and prefix from the bill catalogue, then adds the
 * posting's own fields. Each money row carries numbering and loading from the catalogue plus a
 * pointer to a MoneyBill built the same way. Look-ups scan the table by type. The goods rows must
 * stand together at the head, which a static_assert enforces, so the goods list is simply the
 * table's leading run.
 */
#include "BillTypes.h"

#include "BillCatalogue.h"

#include <iterator>

namespace belq::server::posting {

namespace {

using E = StockEffect;
using C = InCost;
using M = MoneyEffect;
using A = AccountFrom;

// Only the catalogue's Receivable and Payable ledgers map to a money side; any other ledger
// becomes None.
constexpr M sideOf(bills::Ledger l) { return l == bills::Ledger::Receivable ? M::Receivable : l == bills::Ledger::Payable ? M::Payable : M::None; }

// A goods bill's row: the catalogue's names and ledger side, then the posting's own fields as given.
constexpr BillType goods(int type, BillType t) {
    const bills::BillKind& k = bills::billKindOf(type);
    t.type = k.type;
    t.caption = k.caption;
    t.header = k.header;
    t.lines = k.lines;
    t.counterpart = k.counterpart;
    t.tradeUnit = k.tradeUnit;
    // A trade-unit bill always gets this refusal, replacing any one passed in; other bills keep
    // theirs, such as kNoWorkshop for types 5, 6, 208 and 209.
    if (k.tradeUnit) t.counterpartNeeded = "请选择往来单位！";
    t.whOut = k.whOut;
    t.whIn = k.whIn;
    t.goods = k.goods;
    t.qty = k.qty;
    t.price = k.price;
    t.amount = k.amount;
    t.money = sideOf(k.ledger);
    t.moneySign = k.ledgerSign;
    t.batchId = k.batchId;
    t.batchCode = k.batchCode;
    t.stopColumn = k.stopColumn;
    t.audit = k.audit;
    // The method names are kept only beside a command, so a row with no audit or reversal has both
    // fields null.
    t.auditMethod = k.audit ? k.auditMethod : nullptr;
    t.unaudit = k.unaudit;
    t.unauditMethod = k.unaudit ? k.unauditMethod : nullptr;
    t.stop = k.stop;
    t.prefix = k.prefix;
    t.shared = k.sharedHeader;
    // The quoted bill's lines table comes from its own catalogue entry: type 14 quotes from 15, so
    // its source is the lines table of 15.
    if (t.quote.from) t.quote.source = bills::billKindOf(t.quote.from).lines;
    return t;
}

// A money bill's side: the catalogue's commands, columns and ledger side, then how its audit books.
constexpr MoneyBill cash(int type, MoneyBill m) {
    const bills::BillKind& k = bills::billKindOf(type);
    m.ledger = sideOf(k.ledger);
    m.ledgerSign = k.ledgerSign;
    m.loadHeader = k.loadHeader;
    m.loadLines = k.loadLines;
    m.save = k.save;
    m.audit = k.audit;
    m.unaudit = k.unaudit;
    m.lineKey = k.lineKey;
    m.partner = m.ledger != M::None ? k.partner : nullptr;  // only a partner whose ledger moves
    // Bills booked per line (19 and 20) read the account from the line key column; the others read
    // the catalogue's account column.
    m.accountColumn = m.account == A::Lines ? k.lineKey : k.account;
    m.accountIn = k.accountIn;
    m.settled = k.settled;
    m.settledAmount = k.settledAmount;
    m.settledLoad = k.loadSettled;
    m.openList = k.openList;
    m.advance = k.advance;
    return m;
}

// accountSign tells the direction the account moves on audit: -1 for type 17, +1 for 18.
constexpr MoneyBill kExpense = cash(17, {.account = A::Header, .accountSign = -1});
constexpr MoneyBill kOtherIncome = cash(18, {.account = A::Header, .accountSign = 1});
// settles names the bill types whose open amounts this bill can settle: 14 and 16 here, 2 and 10
// for the payment.
constexpr MoneyBill kGather = cash(19, {.account = A::Lines, .accountSign = 1, .settles = {14, 16}});
constexpr MoneyBill kPayment = cash(20, {.account = A::Lines, .accountSign = -1, .settles = {2, 10}});
constexpr MoneyBill kBank = cash(21, {.account = A::Transfer, .accountSign = 1});
constexpr MoneyBill kFundUp = cash(51, {.account = A::Header, .accountSign = 1, .isAdd = 1});
constexpr MoneyBill kFundDown = cash(52, {.account = A::Header, .accountSign = -1, .isAdd = 0});
// Types 53 to 56 set only oprate, 1 to 4, and leave the account fields at their defaults.
constexpr MoneyBill kReceUp = cash(53, {.oprate = 1});
constexpr MoneyBill kReceDown = cash(54, {.oprate = 2});
constexpr MoneyBill kPayUp = cash(55, {.oprate = 3});
constexpr MoneyBill kPayDown = cash(56, {.oprate = 4});

// A money bill's row: numbering and loading from the catalogue, and its money side.
constexpr BillType money(int type, const MoneyBill* m) {
    const bills::BillKind& k = bills::billKindOf(type);
    // goods is left at its default here, and countGoods, goodsBillType and allGoodsBillTypes rely
    // on that to tell a money row.
    return {.type = k.type, .caption = k.caption, .header = k.header, .lines = k.lines, .prefix = k.prefix, .shared = k.sharedHeader, .cash = m};
}

// The refusal of a production bill's audit without its workshop (as its window refuses to save one).
constexpr const char* kNoWorkshop = "生产车间不能为空!";

// One set of cost columns on the lines, shared by types 5, 6 and 12.
constexpr CostLineColumns kCostLine{.price = "UNITPRICE", .billPrice = "UNITPRICEBILL", .rate = "unitrate", .amount = "SUMMONEY"};

// The kit's component columns, shared by assembly 208 and disassembly 209.
constexpr KitColumns kKit{.goods = "GOODIDX", .qty = "NUM", .batchCode = "BATCHCODE", .batchId = "INPRICEIDX", .price = "UPRICE", .amount = "SUMMONEY"};

// Order matters: every goods row must come before the first money row. Here that is 16 goods rows
// followed by 11 money rows.
constexpr BillType kTypes[] = {
    goods(14, {.costColumn = "CostPrice",
               .effect = E::Out,
               .favour = "FAVOURMONEY",
               .quote = {.lineColumn = "QuoteSubID", .from = 15, .kind = 101, .open = "LEAVENUMbill", .openBase = "LEAVENUM", .openInBillUnits = true},
               .openFrom = "numbill",
               .profit = {.cost = "COSTPRICE", .sold = "SELLPRICE", .profit = "GROSSPROFIT", .rate = "GROSSPROFITRATE"}}),
    goods(15, {.periodChecked = false, .openFrom = "numbill"}),
    // A purchase order made from a customer's sales order: no open quantity is kept on the order line.
    goods(1, {.quote = {.lineColumn = "SaleSubID", .from = 15, .kind = 100, .samePartner = false}, .periodChecked = false, .openFrom = "NUMBER"}),
    goods(2, {.effect = E::In,
              .favour = "FAVOURMONEY",
              .quote = {.lineColumn = "QuoteSubID", .from = 1, .kind = 1, .open = "LEAVENUMbill", .openBase = "LEAVENUM"},
              .openFrom = "numbill"}),
    goods(10, {.costColumn = "CostPrice",
               .effect = E::Out,
               .favour = "FAVOURMONEY",
               .quote = {.lineColumn = "STOCKSUBIDX", .from = 2, .kind = 2, .open = "LEAVENUMbill"}}),
    goods(16, {.costColumn = "CostPrice",
               .effect = E::In,
               .inCost = C::ReturnCost,
               .batchIn = BatchIn::Back,
               .favour = "FAVOURMONEY",
               .quote = {.lineColumn = "SALESUBIDX", .from = 14, .kind = 102, .open = "LEAVENUMbill"}}),
    goods(5, {.counterpartNeeded = kNoWorkshop, .costColumn = "CostPrice", .effect = E::Out, .costLine = kCostLine}),
    goods(6, {.counterpartNeeded = kNoWorkshop, .effect = E::In, .inCost = C::HeldCost, .batchIn = BatchIn::BackOnly, .costLine = kCostLine}),
    goods(8, {.costColumn = "CostPrice", .effect = E::Out}),
    goods(7, {.effect = E::In}),
    goods(12, {.costColumn = "CostPrice", .effect = E::Transfer, .costLine = kCostLine}),
    goods(9, {.effect = E::In, .openingStock = true}),
    goods(11, {.effect = E::Revalue, .reversible = false}),
    goods(13, {.effect = E::Count, .reversible = false}),
    goods(208, {.counterpartNeeded = kNoWorkshop, .effect = E::Assemble, .kit = kKit}),
    goods(209, {.counterpartNeeded = kNoWorkshop, .effect = E::Disassemble, .inCost = C::KitShare, .kit = kKit}),
    // The money bills: numbering, loading and their money side (reversible, audits check the period).
    money(17, &kExpense),
    money(18, &kOtherIncome),
    money(19, &kGather),
    money(20, &kPayment),
    money(21, &kBank),
    money(51, &kFundUp),
    money(52, &kFundDown),
    money(53, &kReceUp),
    money(54, &kReceDown),
    money(55, &kPayUp),
    money(56, &kPayDown),
};

// The goods bills come first: goodsBillTypes answers that leading run.
constexpr int countGoods() {
    // The loop counts the leading run of goods rows; a goods row found after the run gives -1, so
    // the static_assert fails the build.
    int n = 0;
    while (n < int(std::size(kTypes)) && kTypes[n].goods) ++n;
    for (int i = n; i < int(std::size(kTypes)); ++i)
        if (kTypes[i].goods) return -1;
    return n;
}
constexpr int kGoodsTypes = countGoods();
static_assert(kGoodsTypes > 0, "the goods bills stand together at the head of the table");

}  // namespace

// Unknown types answer null; the first row with the type wins.
const BillType* billType(int type) {
    for (const BillType& t : kTypes)
        if (t.type == type) return &t;
    return nullptr;
}

// The count covers every row, goods and money: 27.
const BillType* billTypes(int* count) {
    *count = int(std::size(kTypes));
    return kTypes;
}

const BillType* goodsBillType(int type) {
    const BillType* t = billType(type);
    return t && t->goods ? t : nullptr;
}

const BillType* moneyBillType(int type) {
    const BillType* t = billType(type);
    return t && t->cash ? t : nullptr;
}

// The same pointer as billTypes, but the count stops at the goods run: 16.
const BillType* goodsBillTypes(int* count) {
    *count = kGoodsTypes;
    return kTypes;
}

std::span<const BillType> allBillTypes() { return kTypes; }
std::span<const BillType> allGoodsBillTypes() { return std::span<const BillType>(kTypes).first(kGoodsTypes); }

}  // namespace belq::server::posting
