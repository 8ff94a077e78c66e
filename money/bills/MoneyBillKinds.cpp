#include "MoneyBillForm.h"

namespace belq::money {

namespace {

using L = MoneyBillKind::Lines;

// clang-format off
constexpr MoneyBillKind kKinds[] = {
    {17, "TFM_OUTCHARGE", "ShowOutCharge", "费用开支", "费用开支单", "DEIM_EXPENSEMTB", "FYKZ",
     "QBANKGetExpenseMtb", "QBANKGetExpenseSub", nullptr, nullptr, "UBANKUpdateExpense", "UBANKUpdateExpenseAudit", "UBANKUpdateExpenseUnAudit",
     L::Items, "TRADEUNITIDX", "往来单位", "BALANCEACTIDX", "付款账户", nullptr, nullptr, 2, -1},
    {18, "TFM_OTHERINCHARGE", "ShowOtherInCharge", "其它收入", "其它收入单", "DEIM_OTHERINCOMEMTB", "QTSR",
     "QBANKGetOtherIncomeMtb", "QBANKGetOtherIncomeSub", nullptr, nullptr, "UBANKUpdateOtherIncome", "UBANKUpdateOtherIncomeAudit", "UBANKUpdateOtherIncomeUnAudit",
     L::Items, "TRADEUNITIDX", "往来单位", "BALANCEACTIDX", "收款账户", nullptr, nullptr, 1, -1},
    {19, "TFRM_GATHER", "ShowGather", "收款单", "收款单", "DEIM_GATHERMTB", "SKD",
     "QBANKGetGatherMtb", "QBANKGetGatherSub", "QBANKGetReceMoneyBill", "QBANKGetGatherSaleMtb", "UBANKUpdateGather", "UBANKUpdateGatherAudit", "UBANKUpdateGatherUnAudit",
     L::Accounts, "PAYUNITIDX", "付款单位", nullptr, nullptr, nullptr, "RECEMONEY", 0, -1},
    {20, "TFRM_PAYMENT", "ShowPayment", "付款单", "付款单", "DEIM_PAYMENTMTB", "FKD",
     "QBANKGetPayMentMtb", "QBANKGetPayMentSub", "QBANKGetPayMenMoneyBill", "QBANKGetPayMentStockMtb", "UBANKUpdatePayMent", "UBANKUpdatePayMentAudit", "UBANKUpdatePayMentUnAudit",
     L::Accounts, "GATHERUNITIDX", "收款单位", nullptr, nullptr, nullptr, "BALANCEMONEY", 0, -1},
    {21, "TFRM_BANKACCESSMONEY", "ShowBankAccessMoney", "银行存取款单", "银行存取款单", "DEIM_BANKINOUT", "YHCQK",
     "QBANKGetAccessMoneyMtb", nullptr, nullptr, nullptr, "QBANKUpdateAccessMoney", "UBANKUpdateAccMoneyAudit", "UBANKUpdateAccMoneyUnAudit",
     L::None, nullptr, nullptr, "PAYACCOUNTIDX", "付款账户", "RECACCOUNTIDX", nullptr, 0, 0},
    {51, "TFRM_ADJUSTACCOUNT", "ShowAdjustAccount", "资金增加调帐", "资金增加调帐", "DEIM_ADJUSTACCOUNTMTB", "ZJZJ",
     "QBANKGetAdJustAccMtb", "QBANKGetAdJustAccSub", nullptr, nullptr, "UBANKUpdateAdJustAcc", "UBANKUpdateAdJustAccAudit", "UBANKUpdateAdJustAccUnAudit",
     L::Items, nullptr, nullptr, "ACCOUNTIDX", "账户", nullptr, nullptr, 1, -1},
    {52, "TFRM_ADJUSTACCDE", "ShowAdjustAccDe", "资金减少调帐", "资金减少调帐", "DEIM_ADJUSTACCOUNTMTB", "ZJJS",
     "QBANKGetJustAccdeMtb", "QBANKGetJustAccdeSub", nullptr, nullptr, "UBANKUpdateJustAccde", "UBANKUpdateJustAccdeAudit", "UBANKUpdateJustAccdeUnAudit",
     L::Items, nullptr, nullptr, "ACCOUNTIDX", "账户", nullptr, nullptr, 2, -1},
    {53, "TFRM_RECEVEADD", "ShowReceveAdd", "应收增加", "应收增加", "DEIM_ADJUSTRECEPAYMTB", "YSZJ",
     "QBANKGetAdjustRaddMtb", "QBANKGetAdjustRaddSub", nullptr, nullptr, "UBANKUpdateAdjustRadd", "UBANKUpdateAdjustRaddAudit", "UBANKUpdateAdjustRaddUnAudit",
     L::Items, "TRADEUNITIDX", "往来单位", nullptr, nullptr, nullptr, nullptr, 1, -1},
    {54, "TFRM_RECEVEDE", "ShowReceveDe", "应收减少", "应收减少", "DEIM_ADJUSTRECEPAYMTB", "YSJS",
     "QBANKGetAdjustReceMtb", "QBANKGetAdjustReceSub", nullptr, nullptr, "UBANKUpdateAdjustRece", "UBANKUpdateAdjustReceAudit", "UBANKUpdateAdjustReceUnAudit",
     L::Items, "TRADEUNITIDX", "往来单位", nullptr, nullptr, nullptr, nullptr, 2, -1},
    {55, "TFRM_PAYADD", "ShowPayAdd", "应付增加", "应付增加", "DEIM_ADJUSTRECEPAYMTB", "YFZJ",
     "QBANKGetPayAddMtb", "QBANKGetPayAddSub", nullptr, nullptr, "UBANKUpdatePayAdd", "UBANKPayAddAudit", "UBANKPayAddUnAudit",
     L::Items, "TRADEUNITIDX", "往来单位", nullptr, nullptr, nullptr, nullptr, 2, -1},
    {56, "TFRM_PAYRECEDE", "ShowPayReceDe", "应付减少", "应付减少", "DEIM_ADJUSTRECEPAYMTB", "YFJS",
     "QBANKGetPayReceDeMtb", "QBANKGetPayReceDeSub", nullptr, nullptr, "UBANKUpdatePayReceDe", "UBANKPayReceDeAudit", "UBANKPayReceDeUnAudit",
     L::Items, "TRADEUNITIDX", "往来单位", nullptr, nullptr, nullptr, nullptr, 1, -1},
};
// clang-format on

}  // namespace

const MoneyBillKind* moneyBillKind(int type) {
    for (const MoneyBillKind& k : kKinds)
        if (k.type == type) return &k;
    return nullptr;
}

const MoneyBillKind* moneyBillKinds(int* count) {
    *count = int(sizeof(kKinds) / sizeof(kKinds[0]));
    return kKinds;
}

}  // namespace belq::money
