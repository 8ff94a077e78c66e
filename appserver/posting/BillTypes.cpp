#include "BillTypes.h"

namespace belq::server::posting {

namespace {

using E = StockEffect;
using C = InCost;
using M = MoneyEffect;

constexpr QuoteLink kNoQuote{};

using A = AccountFrom;
// clang-format off
constexpr MoneyBill kExpense{"QBANKGetExpenseMtb", "QBANKGetExpenseSub", "UBANKUpdateExpense", "UBANKUpdateExpenseAudit", "UBANKUpdateExpenseUnAudit",
    "ITEMIDX", nullptr, M::None, 0, A::Header, "BALANCEACTIDX", nullptr, -1, nullptr, nullptr, nullptr, nullptr, {0, 0}, -1, 0};
constexpr MoneyBill kOtherIncome{"QBANKGetOtherIncomeMtb", "QBANKGetOtherIncomeSub", "UBANKUpdateOtherIncome", "UBANKUpdateOtherIncomeAudit",
    "UBANKUpdateOtherIncomeUnAudit", "ITEMIDX", nullptr, M::None, 0, A::Header, "BALANCEACTIDX", nullptr, 1, nullptr, nullptr, nullptr, nullptr, {0, 0}, -1, 0};
constexpr MoneyBill kGather{"QBANKGetGatherMtb", "QBANKGetGatherSub", "UBANKUpdateGather", "UBANKUpdateGatherAudit", "UBANKUpdateGatherUnAudit",
    "ACCOUNTIDX", "PAYUNITIDX", M::Receivable, -1, A::Lines, "ACCOUNTIDX", nullptr, 1,
    "DEIM_RECEMONEYBILL", "RECEMONEY", "QBANKGetReceMoneyBill", "QBANKGetGatherSaleMtb", {14, 16}, -1, 0, "yushou"};
constexpr MoneyBill kPayment{"QBANKGetPayMentMtb", "QBANKGetPayMentSub", "UBANKUpdatePayMent", "UBANKUpdatePayMentAudit", "UBANKUpdatePayMentUnAudit",
    "ACCOUNTIDX", "GATHERUNITIDX", M::Payable, -1, A::Lines, "ACCOUNTIDX", nullptr, -1,
    "DEIM_PAYMENMONEYBILL", "BALANCEMONEY", "QBANKGetPayMenMoneyBill", "QBANKGetPayMentStockMtb", {2, 10}, -1, 0, "yufu"};
constexpr MoneyBill kBank{"QBANKGetAccessMoneyMtb", nullptr, "QBANKUpdateAccessMoney", "UBANKUpdateAccMoneyAudit", "UBANKUpdateAccMoneyUnAudit",
    nullptr, nullptr, M::None, 0, A::Transfer, "PAYACCOUNTIDX", "RECACCOUNTIDX", 1, nullptr, nullptr, nullptr, nullptr, {0, 0}, -1, 0};
constexpr MoneyBill kFundUp{"QBANKGetAdJustAccMtb", "QBANKGetAdJustAccSub", "UBANKUpdateAdJustAcc", "UBANKUpdateAdJustAccAudit", "UBANKUpdateAdJustAccUnAudit",
    "ITEMIDX", nullptr, M::None, 0, A::Header, "ACCOUNTIDX", nullptr, 1, nullptr, nullptr, nullptr, nullptr, {0, 0}, 1, 0};
constexpr MoneyBill kFundDown{"QBANKGetJustAccdeMtb", "QBANKGetJustAccdeSub", "UBANKUpdateJustAccde", "UBANKUpdateJustAccdeAudit", "UBANKUpdateJustAccdeUnAudit",
    "ITEMIDX", nullptr, M::None, 0, A::Header, "ACCOUNTIDX", nullptr, -1, nullptr, nullptr, nullptr, nullptr, {0, 0}, 0, 0};
constexpr MoneyBill kReceUp{"QBANKGetAdjustRaddMtb", "QBANKGetAdjustRaddSub", "UBANKUpdateAdjustRadd", "UBANKUpdateAdjustRaddAudit", "UBANKUpdateAdjustRaddUnAudit",
    "ITEMIDX", "TRADEUNITIDX", M::Receivable, 1, A::None, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, {0, 0}, -1, 1};
constexpr MoneyBill kReceDown{"QBANKGetAdjustReceMtb", "QBANKGetAdjustReceSub", "UBANKUpdateAdjustRece", "UBANKUpdateAdjustReceAudit", "UBANKUpdateAdjustReceUnAudit",
    "ITEMIDX", "TRADEUNITIDX", M::Receivable, -1, A::None, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, {0, 0}, -1, 2};
constexpr MoneyBill kPayUp{"QBANKGetPayAddMtb", "QBANKGetPayAddSub", "UBANKUpdatePayAdd", "UBANKPayAddAudit", "UBANKPayAddUnAudit",
    "ITEMIDX", "TRADEUNITIDX", M::Payable, 1, A::None, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, {0, 0}, -1, 3};
constexpr MoneyBill kPayDown{"QBANKGetPayReceDeMtb", "QBANKGetPayReceDeSub", "UBANKUpdatePayReceDe", "UBANKPayReceDeAudit", "UBANKPayReceDeUnAudit",
    "ITEMIDX", "TRADEUNITIDX", M::Payable, -1, A::None, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, {0, 0}, -1, 4};
// clang-format on

// clang-format off
constexpr BillType kTypes[] = {
    // type caption header lines
    //   counterpart tradeUnit whOut whIn
    //   goods qty price amount batchId batchCode costColumn
    //   effect inCost money sign favour quote stop reversible periodChecked
    //   audit method unaudit method stop openFrom prefix (shared)
    {14, "销售开单", "DEIM_SALEBILLMTB", "DEIM_SALEBILLSUB",
     "TRADEUNITIDX", true, "STMIDX", nullptr,
     "GoodID", "NUMBER", "UNITPRICE", "AFDISCOUNTMONEY", "BatchID", "Batch", "CostPrice",
     E::Out, C::LinePrice, M::Receivable, 1, "FAVOURMONEY",
     {"QuoteSubID", "DEIM_SALEORDERSUB", "LEAVENUMbill", "LEAVENUM", true}, nullptr, true, true,
     "USALEUpdateAuditBill", "UDeltaDataAudit", "USALEUpdateUnAuditBill", "UDeltaData", nullptr, "numbill", "XSKD"},
    {15, "销售订单", "DEIM_SALEORDERMTB", "DEIM_SALEORDERSUB",
     "TRADEUNITIDX", true, nullptr, nullptr,
     "GoodID", "NUMBER", "UNITPRICE", "AFAGIOMOMEY", "BatchID", "Batch", nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, "ISSTOP", true, false,
     "QSALEUpdateSaleOrderAudit", "UDeltaData", "QSALEUpdateSaleOrderUnAudit", "UDeltaData", "USALEUpdateOrderStop", "numbill", "XSDD"},
    {1, "采购订单", "DEIM_STOCKORDERMTB", "DEIM_STOCKORDERSUB",
     "PRIVIDERIDX", true, nullptr, nullptr,
     "GoodID", "NUMBER", "UNITPRICE", "SUMMONEY", "BatchID", "Batch", nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, "IsStop", true, false,
     "USTOCUpdateAuditStockOrder", "UDeltaData", "USTOCUpdateUnAuditStockOrder", "UDeltaData", "USTOCUpdateOrderStop", "NUMBER", "CGDD"},
    {2, "采购开单", "DEIM_STOCKMTB", "DEIM_STOCKSUB",
     "PROVIDERIDX", true, nullptr, "STORAGEIDX",
     "GoodID", "NUMBER", "UNITPRICE", "AFDISCOUTPRICE", "BatchID", "Batch", nullptr,
     E::In, C::LinePrice, M::Payable, 1, "FAVOURMONEY",
     {"QuoteSubID", "DEIM_STOCKORDERSUB", "LEAVENUMbill", "LEAVENUM", false}, nullptr, true, true,
     "USTOCUpdateAuditStoc", "UDeltaData", "USTOCUpdateUnAuditStoc", "UDeltaDataAudit", nullptr, "numbill", "CGKD"},
    {10, "采购退货", "DEIM_RESTOCKMTB", "DEIM_RESTOCKSUB",
     "PROVIDERIDX", true, "STORAGEIDX", nullptr,
     "GoodID", "NUMBER", "UNITPRICE", "AFAGIOMOMEY", "BatchID", "Batch", "CostPrice",
     E::Out, C::LinePrice, M::Payable, -1, "FAVOURMONEY",
     {"STOCKSUBIDX", "DEIM_STOCKSUB", "LEAVENUMbill", nullptr, false, true}, nullptr, true, true,
     "USTOCUpdateReStockAudit", "UDeltaDataAudit", "USTOCUpdateReStockUnAudit", "UDeltaData", nullptr, nullptr, "CGTH"},
    {16, "销售退货", "DEIM_SALERECEDEMTB", "DEIM_SALERECEDESUB",
     "TRADEUNITIDX", true, nullptr, "STMIDX",
     "GoodID", "NUMBER", "UNITPRICE", "AFDISCOUNTMONEY", "BatchID", "Batch", "CostPrice",
     E::In, C::ReturnCost, M::Receivable, -1, "FAVOURMONEY",
     {"SALESUBIDX", "DEIM_SALEBILLSUB", "LEAVENUMbill", nullptr, false, true}, nullptr, true, true,
     "USALEUpdateSaleRecedeAudit", "UDeltaData", "USALEUpdateSaleRecedeUnAudit", "UDeltaDataAudit", nullptr, nullptr, "XSTH"},
    {5, "领料单", "DEIM_DRAWSTUFFMTB", "DEIM_DRAWSTUFFSUB",
     "WORKSHOPIDX", false, "STORAGEIDX", nullptr,
     "GoodID", "NUMBER", "UNITPRICE", "SUMMONEY", "BatchID", "Batch", "CostPrice",
     E::Out, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTORUpdateAuditDrawStuff", "UDeltaDataAudit", "USTORUpdateUnAuditDrawStuff", "UDeltaData", nullptr, nullptr, "LLD"},
    {6, "退料单", "DEIM_RECEDESTUFFMTB", "DEIM_RECEDESTUFFSUB",
     "WORKSHOPIDX", false, nullptr, "STORAGEIDX",
     "GoodID", "NUMBER", "UNITPRICE", "SUMMONEY", "BatchID", "Batch", nullptr,
     E::In, C::LinePriceOrCost, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTORRecedeStuffAudit", "UDeltaData", "USTORRecedeStuffUnAudit", "UDeltaDataAudit", nullptr, nullptr, "TLD"},
    {8, "其它发货", "DEIM_BSCOUTSTOMTB", "DEIM_BSCOUTSTOSUB",
     "OUTINPSNIDX", false, "STORAGEIDX", nullptr,
     "GoodID", "Num", "UnitPrice", "SumMoney", "BatchID", "Batch", "CostPrice",
     E::Out, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTORUpdateBscOutAudit", "UDeltaDataAudit", "USTORUpdateBscOutUnAudit", "UDeltaData", nullptr, nullptr, "QTCK"},
    {7, "其它收货", "DEIM_BSCINSTOMTB", "DEIM_BSCINSTOSUB",
     nullptr, false, nullptr, "STORAGEIDX",
     "GoodID", "Num", "UnitPrice", "SumMoney", "BatchID", "Batch", nullptr,
     E::In, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTORUpdateBscInAudit", "UDeltaData", "USTORUpdateBscInUnAudit", "UDeltaDataAudit", nullptr, nullptr, "QTRK"},
    {12, "库存调拨", "DEIM_STOADJUSTMTB", "DEIM_STOADJUSTSUB",
     nullptr, false, "OUTSTOIDX", "INSTOIDX",
     "GoodID", "NUMBER", "UNITPRICE", "SUMMONEY", "BatchID", "Batch", "CostPrice",
     E::Transfer, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTOGUpdateAdjustAudit", "UDeltaDataAudit", "USTOGUpdateAdjustUnAudit", "UDeltaDataAudit", nullptr, nullptr, "KCDB"},
    {9, "产品进仓", "DEIM_PRODUCTINSTOMTB", "DEIM_PRODUCTINSTOSUB",
     "HANDLEMANIDX", false, nullptr, "STORAGEIDX",
     "GoodID", "NUMBER", "UNITPRICE", "SUMONEY", "BatchID", "Batch", nullptr,
     E::In, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTOGUpdateProductInStoAudit", "UDeltaData", "USTOGUpdateProductInStoUnAudit", "UDeltaDataAudit", nullptr, nullptr, "CPJC",
     false, nullptr, true},
    {11, "库存调价", "DEIM_STOADJUSTPRICEMTB", "DEIM_STOADJUSTPRICESUB",
     nullptr, false, nullptr, "STORAGEIDX",
     "GoodID", "NUMBER", "AFADJUSTPRICE", "SUMONEY", "BatchID", "Batch", nullptr,
     E::Revalue, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, false, true,
     "USTOGUpdateAuditAdPrice", "UDeltaData", nullptr, nullptr, nullptr, nullptr, "KCTJ"},
    {13, "库存盘点", "DEIM_STOCHECKMTB", "DEIM_STOCHECKSUB",
     nullptr, false, "STORAGEIDX", "STORAGEIDX",
     "GoodID", "ACTUALNUMBER", "UNITPRICE", "SUMMONEY", "BatchID", "Batch", nullptr,
     E::Count, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, false, true,
     "USTOGUpdateStoChkAudit", "UDeltaDataAudit", nullptr, nullptr, nullptr, nullptr, "KCPD"},
    {208, "组装单", "DEIM_ZUZHUANGMTB", "DEIM_ZUZHUANGSUB",
     "WORKSHOPIDX", false, "OUTSTMIDX", "STMIDX",
     "GOODIDX", "NUM", "UPRICE", "SUMMONEY", "INPRICEIDX", "BATCHCODE", nullptr,
     E::Assemble, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTOCUpdateAuditZZD", "UDeltaDataAudit", "USTOCUpdateUnAuditzzd", "UDeltaDataAudit", nullptr, nullptr, "ZZD"},
    {209, "拆卸单", "DEIM_CHAIXIEMTB", "DEIM_CHAIXIESUB",
     "WORKSHOPIDX", false, "STMIDX", "INSTMIDX",
     "GOODIDX", "NUM", "UPRICE", "SUMMONEY", "INPRICEIDX", "BATCHCODE", nullptr,
     E::Disassemble, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTOCUpdateAuditCXD", "UDeltaDataAudit", "USTOCUpdateUnAuditCXd", "UDeltaDataAudit", nullptr, nullptr, "CXD"},
    // The money bills: numbering, loading and their money side (reversible, audits check the period).
    {17, "费用开支单", "DEIM_EXPENSEMTB", "DEIM_EXPENSESUB", nullptr, false, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "FYKZ", false, &kExpense},
    {18, "其他收入单", "DEIM_OTHERINCOMEMTB", "DEIM_OTHERINCOMESUB", nullptr, false, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "QTSR", false, &kOtherIncome},
    {19, "收款单", "DEIM_GATHERMTB", "DEIM_GATHERSUB", nullptr, false, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "SKD", false, &kGather},
    {20, "付款单", "DEIM_PAYMENTMTB", "DEIM_PAYMENTSUB", nullptr, false, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "FKD", false, &kPayment},
    {21, "银行存取款", "DEIM_BANKINOUT", nullptr, nullptr, false, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "YHCQK", false, &kBank},
    {51, "资金增加", "DEIM_ADJUSTACCOUNTMTB", "DEIM_ADJUSTACCOUNTSUB", nullptr, false, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "ZJZJ", true, &kFundUp},
    {52, "资金减少", "DEIM_ADJUSTACCOUNTMTB", "DEIM_ADJUSTACCOUNTSUB", nullptr, false, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "ZJJS", true, &kFundDown},
    {53, "应收增加", "DEIM_ADJUSTRECEPAYMTB", "DEIM_ADJUSTRECEPAYSUB", nullptr, false, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "YSZJ", true, &kReceUp},
    {54, "应收减少", "DEIM_ADJUSTRECEPAYMTB", "DEIM_ADJUSTRECEPAYSUB", nullptr, false, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "YSJS", true, &kReceDown},
    {55, "应付增加", "DEIM_ADJUSTRECEPAYMTB", "DEIM_ADJUSTRECEPAYSUB", nullptr, false, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "YFZJ", true, &kPayUp},
    {56, "应付减少", "DEIM_ADJUSTRECEPAYMTB", "DEIM_ADJUSTRECEPAYSUB", nullptr, false, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "YFJS", true, &kPayDown},
};
// clang-format on

}  // namespace

constexpr int kGoodsTypes = 16;   // the goods bills come first

const BillType* billType(int type) {
    for (const BillType& t : kTypes)
        if (t.type == type) return &t;
    return nullptr;
}

const BillType* billTypes(int* count) {
    *count = int(sizeof(kTypes) / sizeof(kTypes[0]));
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

const BillType* goodsBillTypes(int* count) {
    *count = kGoodsTypes;
    return kTypes;
}

}  // namespace belq::server::posting
