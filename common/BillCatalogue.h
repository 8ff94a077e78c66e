#pragma once
// The bill catalogue: one row per bill type with what the server and the client both know of it: its
// caption, number prefix, tables, the header columns of its partner and warehouses, the commands that
// load, save, audit, reverse and stop it, the line columns the posting reads, the partner's ledger it
// moves, the names it goes by (reference, journal, price right) and its window's opener and print group.
// The server's posting rows (appserver/posting/BillTypes.cpp), the bill pickers' tables, the goods bill
// windows' kinds, the money bill kinds, the reports, rights and openers that differ by type take these
// from here, and data/Reports/make_print_styles.py reads the rows as written (keep one `.name = value`
// per field); what only one side needs stays in its own rows.
// The tables and columns named here are those of data/AccountSchema.txt (a test holds them together).

#include <QString>
#include <iterator>

namespace belq::bills {

enum class Family { Goods, Money };

// A partner's ledger side: what a customer owes (receivable) or what is owed to a supplier (payable).
enum class Ledger { None, Receivable, Payable };

// A header total that is the sum of a line column: the server computes it from the stored lines at every
// save, each line's value carried to four decimals and the sum held to `places` decimals (four, as the
// bill windows' footer sums keep them). A total of money (of a money column by its name, FigureKind.h; two
// places; or the amount a goods bill books on a partner's ledger) is the figure the books keep: the stored
// values summed and rounded to the cent once.
struct LineTotal {
    const char* header = nullptr;  // the header column (null: an unused place)
    const char* line = nullptr;    // the line column it sums
    int places = 4;
};

struct BillKind {
    int type = 0;
    Family family = Family::Goods;
    const char* caption = nullptr;
    const char* prefix = nullptr;       // the bill number prefix
    const char* header = nullptr;       // header table
    const char* lines = nullptr;        // line table (null: none)
    bool sharedHeader = false;          // the header table holds several bill types (told apart by BILLTYPEIDX)
    const char* counterpart = nullptr;  // goods bills: header column of the partner or workshop (null: none)
    bool tradeUnit = false;             // the counterpart is a customer or supplier
    const char* whOut = nullptr;        // header column of the warehouse the goods leave (null: none)
    const char* whIn = nullptr;         // header column of the warehouse the goods enter (null: none)
    // Commands, and the client method the audit and the red reversal come through ("UDeltaDataAudit" for
    // those that take stock out and may answer with shortage rows).
    const char* audit = nullptr;
    const char* auditMethod = "UDeltaData";
    const char* unaudit = nullptr;  // null: not reversible
    const char* unauditMethod = "UDeltaData";
    const char* stop = nullptr;        // orders: the stop command
    const char* stopColumn = nullptr;  // orders: the header's stop flag
    // Goods lines: the columns the posting reads.
    const char* goods = nullptr;
    const char* qty = nullptr;     // quantity in base units
    const char* price = nullptr;   // unit price per base unit of an incoming line
    const char* amount = nullptr;  // line amount after discount
    const char* batchId = nullptr;
    const char* batchCode = nullptr;
    // Money bills: their own commands and columns.
    const char* loadHeader = nullptr;
    const char* loadLines = nullptr;
    const char* save = nullptr;
    const char* lineKey = nullptr;        // the line column naming the account or item (null: no lines)
    const char* partner = nullptr;        // header column of the trade unit (null: none)
    const char* account = nullptr;        // the header's money account (null: none, or the lines carry it)
    const char* accountIn = nullptr;      // bank bill: the receiving account
    const char* settled = nullptr;        // the settled-bill table (receipt, payment)
    const char* settledAmount = nullptr;  // its column of the amount settled now
    const char* loadSettled = nullptr;
    const char* openList = nullptr;  // the partner's open bills
    const char* advance = nullptr;   // the header flag of an advance
    // The partner's ledger the audit moves and which way (+1 raises it, -1 lowers it), and the side whose
    // summaries of what was raised count the bill: a return raises the other side (its ledger amount
    // negated), a decrease of an adjustment counts on its own side with its own negative amount; receipts
    // and payments raise nothing.
    Ledger ledger = Ledger::None;
    int ledgerSign = 0;
    Ledger raises = Ledger::None;
    // The header totals that are sums of the lines (LineTotal); the server owns them.
    LineTotal totals[3] = {};
    // What names the type besides its caption: a reference to one of its bills ("采购单 CGKD…"; one per
    // header table), the bill journal (null: the caption), and the user's right to see its prices (a
    // column of STM_USRPRICE; null: none).
    const char* reference = nullptr;
    const char* journal = nullptr;
    const char* priceRight = nullptr;
    // The client: the opener of its window (a key of the shared bill openers; its copier is "Copy" and
    // the rest of the name), the further argument the opener is called with, and its print group (0:
    // the type).
    const char* opener = nullptr;
    int openerArg = 0;
    int printGroup = 0;

    bool takesStockOnAudit() const { return auditMethod && QLatin1String(auditMethod) == QLatin1String("UDeltaDataAudit"); }
    bool takesStockOnUnaudit() const { return unauditMethod && QLatin1String(unauditMethod) == QLatin1String("UDeltaDataAudit"); }
    // How the summaries of the side the bill raises read its ledger amount: as booked, or negated.
    constexpr int raisedSign() const { return raises == Ledger::None ? 0 : raises == ledger ? 1 : -1; }
    constexpr const char* journalName() const { return journal ? journal : caption; }
    // A money account moves: the header's, or each line's in the bills that settle others (receipt, payment).
    constexpr bool movesAccount() const { return family == Family::Money && (account || settled); }
    constexpr int printGroupOf() const { return printGroup ? printGroup : type; }
};

namespace detail {
constexpr const char* kAudit = "UDeltaDataAudit";

// The goods bills share their line columns but for the quantity, price and amount.
constexpr BillKind goods(BillKind k) {
    k.family = Family::Goods;
    if (!k.goods) k.goods = "GoodID";
    if (!k.qty) k.qty = "NUMBER";
    if (!k.price) k.price = "UNITPRICE";
    if (!k.batchId) k.batchId = "BatchID";
    if (!k.batchCode) k.batchCode = "Batch";
    return k;
}

// The money bills that adjust a fund or a partner's balance share their commands' shape and lines. A
// money bill with lines totals their amounts in its header's SUMMONEY, to the cent: the amount its
// audit books.
constexpr BillKind money(BillKind k) {
    k.family = Family::Money;
    if (k.lines && !k.totals[0].header) k.totals[0] = {"SUMMONEY", "SUMMONEY", 2};
    return k;
}
}  // namespace detail

// clang-format off
inline constexpr BillKind kBillKinds[] = {
    detail::goods({.type = 14, .caption = "销售开单", .prefix = "XSKD", .header = "DEIM_SALEBILLMTB", .lines = "DEIM_SALEBILLSUB",
        .counterpart = "TRADEUNITIDX", .tradeUnit = true, .whOut = "STMIDX",
        .audit = "USALEUpdateAuditBill", .auditMethod = detail::kAudit, .unaudit = "USALEUpdateUnAuditBill",
        .amount = "AFDISCOUNTMONEY",
        .ledger = Ledger::Receivable, .ledgerSign = 1, .raises = Ledger::Receivable,
        .totals = {{"NUM", "NUMBER"}, {"SUNMONEY", "AFAGIOPRICE"}, {"AFDISCNTMONEY", "AFDISCOUNTMONEY"}},
        .reference = "销售单", .priceRight = "SALEPRICE", .opener = "ShowSaleBill", .openerArg = 1}),
    detail::goods({.type = 15, .caption = "销售订单", .prefix = "XSDD", .header = "DEIM_SALEORDERMTB", .lines = "DEIM_SALEORDERSUB",
        .counterpart = "TRADEUNITIDX", .tradeUnit = true,
        .audit = "QSALEUpdateSaleOrderAudit", .unaudit = "QSALEUpdateSaleOrderUnAudit",
        .stop = "USALEUpdateOrderStop", .stopColumn = "ISSTOP", .amount = "AFAGIOMOMEY",
        .totals = {{"NUM", "NUMBER"}, {"SUMONEY", "BEDISCOUNTMONEY", 2}, {"SELLPRICE", "AFAGIOMOMEY"}},
        .reference = "销售订单", .priceRight = "SALEORDERPRICE", .opener = "ShowSaleOrder", .openerArg = 1}),
    detail::goods({.type = 1, .caption = "采购订单", .prefix = "CGDD", .header = "DEIM_STOCKORDERMTB", .lines = "DEIM_STOCKORDERSUB",
        .counterpart = "PRIVIDERIDX", .tradeUnit = true,
        .audit = "USTOCUpdateAuditStockOrder", .unaudit = "USTOCUpdateUnAuditStockOrder",
        .stop = "USTOCUpdateOrderStop", .stopColumn = "IsStop", .amount = "SUMMONEY",
        .totals = {{"NUM", "NUMBER"}, {"SUMMONEY", "BEAGIOMONEY"}, {"AFAGIOMONEY", "SUMMONEY", 2}},
        .reference = "采购订单", .priceRight = "STOCKORDERPRICE", .opener = "ShowStockOrder", .openerArg = 1}),
    detail::goods({.type = 2, .caption = "采购开单", .prefix = "CGKD", .header = "DEIM_STOCKMTB", .lines = "DEIM_STOCKSUB",
        .counterpart = "PROVIDERIDX", .tradeUnit = true, .whIn = "STORAGEIDX",
        .audit = "USTOCUpdateAuditStoc", .unaudit = "USTOCUpdateUnAuditStoc", .unauditMethod = detail::kAudit,
        .amount = "AFDISCOUTPRICE",
        .ledger = Ledger::Payable, .ledgerSign = 1, .raises = Ledger::Payable,
        .totals = {{"NUM", "NUMBER"}, {"SUMMONEY", "CalMoney"}, {"AFDISCOUNTMONEY", "AFDISCOUTPRICE"}},
        .reference = "采购单", .priceRight = "STOCKPRICE", .opener = "ShowStock", .openerArg = 1}),
    detail::goods({.type = 10, .caption = "采购退货", .prefix = "CGTH", .header = "DEIM_RESTOCKMTB", .lines = "DEIM_RESTOCKSUB",
        .counterpart = "PROVIDERIDX", .tradeUnit = true, .whOut = "STORAGEIDX",
        .audit = "USTOCUpdateReStockAudit", .auditMethod = detail::kAudit, .unaudit = "USTOCUpdateReStockUnAudit",
        .amount = "AFAGIOMOMEY",
        .ledger = Ledger::Payable, .ledgerSign = -1, .raises = Ledger::Receivable,
        .totals = {{"NUM", "NUMBER"}, {"SUMONEY", "BEAGIOMOMEY"}, {"AFTERDISCMONEY", "AFAGIOMOMEY", 2}},
        .reference = "采购退货单", .priceRight = "STOCKRECEDEPRICE", .opener = "ShowReStock", .openerArg = 1}),
    detail::goods({.type = 16, .caption = "销售退货", .prefix = "XSTH", .header = "DEIM_SALERECEDEMTB", .lines = "DEIM_SALERECEDESUB",
        .counterpart = "TRADEUNITIDX", .tradeUnit = true, .whIn = "STMIDX",
        .audit = "USALEUpdateSaleRecedeAudit", .unaudit = "USALEUpdateSaleRecedeUnAudit", .unauditMethod = detail::kAudit,
        .amount = "AFDISCOUNTMONEY",
        .ledger = Ledger::Receivable, .ledgerSign = -1, .raises = Ledger::Payable,
        .totals = {{"NUM", "NUMBER"}, {"SUMONEY", "SUMONEY"}, {"AFDISCOUNTMONEY", "AFDISCOUNTMONEY"}},
        .reference = "销售退货单", .priceRight = "SALERECEDEPRICE", .opener = "ShowRecedeSale", .openerArg = 1}),
    detail::goods({.type = 5, .caption = "领料单", .prefix = "LLD", .header = "DEIM_DRAWSTUFFMTB", .lines = "DEIM_DRAWSTUFFSUB",
        .counterpart = "WORKSHOPIDX", .whOut = "STORAGEIDX",
        .audit = "USTORUpdateAuditDrawStuff", .auditMethod = detail::kAudit, .unaudit = "USTORUpdateUnAuditDrawStuff",
        .amount = "SUMMONEY",
        .totals = {{"NUM", "numbill"}, {"ALLMONEY", "SUMMONEY"}},
        .reference = "领料单", .priceRight = "DRAWPRICE", .opener = "ShowDrawStuff"}),
    detail::goods({.type = 6, .caption = "退料单", .prefix = "TLD", .header = "DEIM_RECEDESTUFFMTB", .lines = "DEIM_RECEDESTUFFSUB",
        .counterpart = "WORKSHOPIDX", .whIn = "STORAGEIDX",
        .audit = "USTORRecedeStuffAudit", .unaudit = "USTORRecedeStuffUnAudit", .unauditMethod = detail::kAudit,
        .amount = "SUMMONEY",
        .totals = {{"NUM", "numbill"}, {"ALLMONEY", "SUMMONEY"}},
        .reference = "退料单", .priceRight = "RESTUFFPRICE", .opener = "ShowRecedeStuff"}),
    detail::goods({.type = 8, .caption = "其它发货", .prefix = "QTCK", .header = "DEIM_BSCOUTSTOMTB", .lines = "DEIM_BSCOUTSTOSUB",
        .counterpart = "OUTINPSNIDX", .whOut = "STORAGEIDX",
        .audit = "USTORUpdateBscOutAudit", .auditMethod = detail::kAudit, .unaudit = "USTORUpdateBscOutUnAudit",
        .qty = "Num", .price = "UnitPrice", .amount = "SumMoney",
        .totals = {{"NUM", "Num"}, {"SUMMONEY", "SumMoney"}, {"AFDISCOUNTMONEY", "AFDISCOUNTMONEY"}},
        .reference = "其他出库单", .journal = "其他出库", .priceRight = "BSCOUTPRICE", .opener = "ShowBscOutStorage", .openerArg = 1}),
    detail::goods({.type = 7, .caption = "其它收货", .prefix = "QTRK", .header = "DEIM_BSCINSTOMTB", .lines = "DEIM_BSCINSTOSUB",
        .whIn = "STORAGEIDX",
        .audit = "USTORUpdateBscInAudit", .unaudit = "USTORUpdateBscInUnAudit", .unauditMethod = detail::kAudit,
        .qty = "Num", .price = "UnitPrice", .amount = "SumMoney",
        .totals = {{"NUM", "Num"}, {"ALLMONEY", "SumMoney"}, {"AFDISCOUNTMONEY", "AFDISCOUNTMONEY"}},
        .reference = "其他入库单", .journal = "其他入库", .priceRight = "BSCINPRICE", .opener = "ShowBscInStorage", .openerArg = 1}),
    detail::goods({.type = 12, .caption = "库存调拨", .prefix = "KCDB", .header = "DEIM_STOADJUSTMTB", .lines = "DEIM_STOADJUSTSUB",
        .whOut = "OUTSTOIDX", .whIn = "INSTOIDX",
        .audit = "USTOGUpdateAdjustAudit", .auditMethod = detail::kAudit, .unaudit = "USTOGUpdateAdjustUnAudit",
        .unauditMethod = detail::kAudit, .amount = "SUMMONEY",
        .totals = {{"NUM", "numbill"}, {"SUMMONEY", "SUMMONEY"}},
        .reference = "调拨单", .priceRight = "DIAOBOPRICE", .opener = "ShowStoAdjust"}),
    detail::goods({.type = 9, .caption = "产品进仓", .prefix = "CPJC", .header = "DEIM_PRODUCTINSTOMTB", .lines = "DEIM_PRODUCTINSTOSUB",
        .counterpart = "HANDLEMANIDX", .whIn = "STORAGEIDX",
        .audit = "USTOGUpdateProductInStoAudit", .unaudit = "USTOGUpdateProductInStoUnAudit", .unauditMethod = detail::kAudit,
        .amount = "SUMONEY",
        .totals = {{"NUM", "NUMBER"}, {"SUMMONEY", "SUMONEY"}},
        .reference = "产品进仓单", .priceRight = "PRODUCTINPRICE", .opener = "ShowPutInSto"}),
    detail::goods({.type = 11, .caption = "库存调价", .prefix = "KCTJ", .header = "DEIM_STOADJUSTPRICEMTB", .lines = "DEIM_STOADJUSTPRICESUB",
        .whIn = "STORAGEIDX", .audit = "USTOGUpdateAuditAdPrice", .unauditMethod = nullptr,
        .price = "AFADJUSTPRICE", .amount = "SUMONEY",
        .reference = "调价单", .opener = "ShowStoAdjustPrice"}),
    detail::goods({.type = 13, .caption = "库存盘点", .prefix = "KCPD", .header = "DEIM_STOCHECKMTB", .lines = "DEIM_STOCHECKSUB",
        .whOut = "STORAGEIDX", .whIn = "STORAGEIDX", .audit = "USTOGUpdateStoChkAudit", .auditMethod = detail::kAudit,
        .unauditMethod = nullptr, .qty = "ACTUALNUMBER", .amount = "SUMMONEY",
        .reference = "盘点单", .priceRight = "PANDIANPRICE", .opener = "ShowStoCheck"}),
    detail::goods({.type = 208, .caption = "组装单", .prefix = "ZZD", .header = "DEIM_ZUZHUANGMTB", .lines = "DEIM_ZUZHUANGSUB",
        .counterpart = "WORKSHOPIDX", .whOut = "OUTSTMIDX", .whIn = "STMIDX",
        .audit = "USTOCUpdateAuditZZD", .auditMethod = detail::kAudit, .unaudit = "USTOCUpdateUnAuditzzd",
        .unauditMethod = detail::kAudit, .goods = "GOODIDX", .qty = "NUM", .price = "UPRICE", .amount = "SUMMONEY",
        .batchId = "INPRICEIDX", .batchCode = "BATCHCODE",
        .reference = "组装单", .priceRight = "ZUZHUANGPRICE", .opener = "ShowZuZhuang", .printGroup = 200}),
    detail::goods({.type = 209, .caption = "拆卸单", .prefix = "CXD", .header = "DEIM_CHAIXIEMTB", .lines = "DEIM_CHAIXIESUB",
        .counterpart = "WORKSHOPIDX", .whOut = "STMIDX", .whIn = "INSTMIDX",
        .audit = "USTOCUpdateAuditCXD", .auditMethod = detail::kAudit, .unaudit = "USTOCUpdateUnAuditCXd",
        .unauditMethod = detail::kAudit, .goods = "GOODIDX", .qty = "NUM", .price = "UPRICE", .amount = "SUMMONEY",
        .batchId = "INPRICEIDX", .batchCode = "BATCHCODE",
        .reference = "拆卸单", .priceRight = "CHAIXIEPRICE", .opener = "ShowChaiXie", .printGroup = 201}),

    detail::money({.type = 17, .caption = "费用开支单", .prefix = "FYKZ", .header = "DEIM_EXPENSEMTB", .lines = "DEIM_EXPENSESUB",
        .audit = "UBANKUpdateExpenseAudit", .unaudit = "UBANKUpdateExpenseUnAudit",
        .loadHeader = "QBANKGetExpenseMtb", .loadLines = "QBANKGetExpenseSub", .save = "UBANKUpdateExpense",
        .lineKey = "ITEMIDX", .partner = "TRADEUNITIDX", .account = "BALANCEACTIDX",
        .reference = "费用开支单", .opener = "ShowOutCharge"}),
    detail::money({.type = 18, .caption = "其它收入单", .prefix = "QTSR", .header = "DEIM_OTHERINCOMEMTB", .lines = "DEIM_OTHERINCOMESUB",
        .audit = "UBANKUpdateOtherIncomeAudit", .unaudit = "UBANKUpdateOtherIncomeUnAudit",
        .loadHeader = "QBANKGetOtherIncomeMtb", .loadLines = "QBANKGetOtherIncomeSub", .save = "UBANKUpdateOtherIncome",
        .lineKey = "ITEMIDX", .partner = "TRADEUNITIDX", .account = "BALANCEACTIDX",
        .reference = "其它收入单", .opener = "ShowOtherInCharge"}),
    detail::money({.type = 19, .caption = "收款单", .prefix = "SKD", .header = "DEIM_GATHERMTB", .lines = "DEIM_GATHERSUB",
        .audit = "UBANKUpdateGatherAudit", .unaudit = "UBANKUpdateGatherUnAudit",
        .loadHeader = "QBANKGetGatherMtb", .loadLines = "QBANKGetGatherSub", .save = "UBANKUpdateGather",
        .lineKey = "ACCOUNTIDX", .partner = "PAYUNITIDX", .settled = "DEIM_RECEMONEYBILL", .settledAmount = "RECEMONEY",
        .loadSettled = "QBANKGetReceMoneyBill", .openList = "QBANKGetGatherSaleMtb", .advance = "yushou",
        .ledger = Ledger::Receivable, .ledgerSign = -1, .reference = "收款单", .opener = "ShowGather"}),
    detail::money({.type = 20, .caption = "付款单", .prefix = "FKD", .header = "DEIM_PAYMENTMTB", .lines = "DEIM_PAYMENTSUB",
        .audit = "UBANKUpdatePayMentAudit", .unaudit = "UBANKUpdatePayMentUnAudit",
        .loadHeader = "QBANKGetPayMentMtb", .loadLines = "QBANKGetPayMentSub", .save = "UBANKUpdatePayMent",
        .lineKey = "ACCOUNTIDX", .partner = "GATHERUNITIDX", .settled = "DEIM_PAYMENMONEYBILL", .settledAmount = "BALANCEMONEY",
        .loadSettled = "QBANKGetPayMenMoneyBill", .openList = "QBANKGetPayMentStockMtb", .advance = "yufu",
        .ledger = Ledger::Payable, .ledgerSign = -1, .reference = "付款单", .opener = "ShowPayment"}),
    detail::money({.type = 21, .caption = "银行存取款", .prefix = "YHCQK", .header = "DEIM_BANKINOUT",
        .audit = "UBANKUpdateAccMoneyAudit", .unaudit = "UBANKUpdateAccMoneyUnAudit",
        .loadHeader = "QBANKGetAccessMoneyMtb", .save = "QBANKUpdateAccessMoney",
        .account = "PAYACCOUNTIDX", .accountIn = "RECACCOUNTIDX",
        .reference = "存取款单", .opener = "ShowBankAccessMoney"}),
    detail::money({.type = 51, .caption = "资金增加", .prefix = "ZJZJ", .header = "DEIM_ADJUSTACCOUNTMTB", .lines = "DEIM_ADJUSTACCOUNTSUB",
        .sharedHeader = true, .audit = "UBANKUpdateAdJustAccAudit", .unaudit = "UBANKUpdateAdJustAccUnAudit",
        .loadHeader = "QBANKGetAdJustAccMtb", .loadLines = "QBANKGetAdJustAccSub", .save = "UBANKUpdateAdJustAcc",
        .lineKey = "ITEMIDX", .account = "ACCOUNTIDX",
        .reference = "资金调整单", .opener = "ShowAdjustAccount"}),
    detail::money({.type = 52, .caption = "资金减少", .prefix = "ZJJS", .header = "DEIM_ADJUSTACCOUNTMTB", .lines = "DEIM_ADJUSTACCOUNTSUB",
        .sharedHeader = true, .audit = "UBANKUpdateJustAccdeAudit", .unaudit = "UBANKUpdateJustAccdeUnAudit",
        .loadHeader = "QBANKGetJustAccdeMtb", .loadLines = "QBANKGetJustAccdeSub", .save = "UBANKUpdateJustAccde",
        .lineKey = "ITEMIDX", .account = "ACCOUNTIDX",
        .reference = "资金调整单", .opener = "ShowAdjustAccDe"}),
    detail::money({.type = 53, .caption = "应收增加", .prefix = "YSZJ", .header = "DEIM_ADJUSTRECEPAYMTB", .lines = "DEIM_ADJUSTRECEPAYSUB",
        .sharedHeader = true,
        .audit = "UBANKUpdateAdjustRaddAudit", .unaudit = "UBANKUpdateAdjustRaddUnAudit",
        .loadHeader = "QBANKGetAdjustRaddMtb", .loadLines = "QBANKGetAdjustRaddSub", .save = "UBANKUpdateAdjustRadd",
        .lineKey = "ITEMIDX", .partner = "TRADEUNITIDX",
        .ledger = Ledger::Receivable, .ledgerSign = 1, .raises = Ledger::Receivable, .reference = "往来调整单", .opener = "ShowReceveAdd"}),
    detail::money({.type = 54, .caption = "应收减少", .prefix = "YSJS", .header = "DEIM_ADJUSTRECEPAYMTB", .lines = "DEIM_ADJUSTRECEPAYSUB",
        .sharedHeader = true,
        .audit = "UBANKUpdateAdjustReceAudit", .unaudit = "UBANKUpdateAdjustReceUnAudit",
        .loadHeader = "QBANKGetAdjustReceMtb", .loadLines = "QBANKGetAdjustReceSub", .save = "UBANKUpdateAdjustRece",
        .lineKey = "ITEMIDX", .partner = "TRADEUNITIDX",
        .ledger = Ledger::Receivable, .ledgerSign = -1, .raises = Ledger::Receivable, .reference = "往来调整单", .opener = "ShowReceveDe"}),
    detail::money({.type = 55, .caption = "应付增加", .prefix = "YFZJ", .header = "DEIM_ADJUSTRECEPAYMTB", .lines = "DEIM_ADJUSTRECEPAYSUB",
        .sharedHeader = true,
        .audit = "UBANKPayAddAudit", .unaudit = "UBANKPayAddUnAudit",
        .loadHeader = "QBANKGetPayAddMtb", .loadLines = "QBANKGetPayAddSub", .save = "UBANKUpdatePayAdd",
        .lineKey = "ITEMIDX", .partner = "TRADEUNITIDX",
        .ledger = Ledger::Payable, .ledgerSign = 1, .raises = Ledger::Payable, .reference = "往来调整单", .opener = "ShowPayAdd"}),
    detail::money({.type = 56, .caption = "应付减少", .prefix = "YFJS", .header = "DEIM_ADJUSTRECEPAYMTB", .lines = "DEIM_ADJUSTRECEPAYSUB",
        .sharedHeader = true,
        .audit = "UBANKPayReceDeAudit", .unaudit = "UBANKPayReceDeUnAudit",
        .loadHeader = "QBANKGetPayReceDeMtb", .loadLines = "QBANKGetPayReceDeSub", .save = "UBANKUpdatePayReceDe",
        .lineKey = "ITEMIDX", .partner = "TRADEUNITIDX",
        .ledger = Ledger::Payable, .ledgerSign = -1, .raises = Ledger::Payable, .reference = "往来调整单", .opener = "ShowPayReceDe"}),
};
// clang-format on

// The place of a bill type's row; -1 for an unknown type. (Found by index: the sanitizers' checks make
// a pointer compared with null no constant expression.)
constexpr int billKindIndex(int type) {
    for (int i = 0; i < int(std::size(kBillKinds)); ++i)
        if (kBillKinds[i].type == type) return i;
    return -1;
}

// The row of a bill type; null for an unknown type.
constexpr const BillKind* billKind(int type) {
    const int i = billKindIndex(type);
    return i < 0 ? nullptr : &kBillKinds[i];
}

// The row of a bill type that must exist (for tables written in code: a wrong type fails the build).
constexpr const BillKind& billKindOf(int type) {
    const int i = billKindIndex(type);
    if (i < 0) throw "no such bill type";  // in a constant expression: a compile error
    return kBillKinds[i];
}

namespace detail {
constexpr bool same(const char* a, const char* b) {
    if (!a || !b) return a == b;
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Rows that share a header table name a reference to it alike, and every type has its reference.
constexpr bool referencesAgree() {
    for (const BillKind& a : kBillKinds) {
        if (!a.reference) return false;
        for (const BillKind& b : kBillKinds)
            if (same(a.header, b.header) && !same(a.reference, b.reference)) return false;
    }
    return true;
}
static_assert(referencesAgree(), "one reference caption per header table");
}  // namespace detail

inline QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// The command is the red reversal of a bill type (its row's `unaudit`).
inline bool isReversalCommand(const QString& command) {
    for (const BillKind& b : kBillKinds)
        if (b.unaudit && command.compare(QLatin1String(b.unaudit), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Fills the catalogue's part of a goods bill window's kind (its type, caption, prefix, tables, customer or
// supplier and warehouse columns, audit and reversal commands with the way they come back, stop flag).
template <class Kind>
void fillGoodsKind(Kind& k, int type) {
    const BillKind& b = billKindOf(type);
    k.billType = b.type;
    k.caption = text(b.caption);
    k.prefix = text(b.prefix);
    k.headerTable = text(b.header);
    k.lineTable = text(b.lines);
    k.counterpartField = b.tradeUnit ? text(b.counterpart) : QString();  // the customer or supplier picked
    k.warehouseField = text(b.whOut ? b.whOut : b.whIn);
    k.auditCommand = text(b.audit);
    k.auditTakesStock = b.takesStockOnAudit();
    k.reversalCommand = text(b.unaudit);
    k.reversalTakesStock = b.takesStockOnUnaudit();
    k.stopField = text(b.stopColumn);
}

// A goods bill window's kind: the bill's own row with the catalogue's part filled in.
template <class Kind>
Kind goodsKind(int type, Kind k) {
    fillGoodsKind(k, type);
    return k;
}

}  // namespace belq::bills
