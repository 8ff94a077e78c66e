/*
 * Builds the fixed table of money bill kinds that the money bill form reads to tell its bills
 * apart. Each row sets its texts, labels and flags with designated initializers and is then passed
 * through fromCatalogue, which copies in the table, prefix, commands and columns that the bill
 * catalogue holds for the same type. Each bill's checks are arrays ended by Check::End and run in
 * array order. The `pre` list runs under the save button before the save choice, and the `checks`
 * list runs in the save itself. moneyBillKind finds one row by type, and moneyBillKinds hands out
 * the whole array with its length.
 */
#include "MoneyBillForm.h"

#include "BillCatalogue.h"

namespace belq::money {

namespace {

using Lines = MoneyBillKind::Lines;
using C = Check;

// The checks of each bill, in its own order: those of the save button before the save choice (`pre`),
// then those of the save itself. A caption left out is "提示信息".
// clang-format off
constexpr CheckStep kExpenseChecks[] = {
    {C::AddRight, "您没有添加该单据的权限！", "费用开支单"}, {C::OpenDate}, {C::Depart, "请选择部门！", "费用开支单"}, {C::Books},
    {C::Account, "结算帐户不能为空!"}, {C::AnyLine, "费用信息不能为空!"}, {C::Oper, "业务员信息不能为空!"},
    {C::LinesWithAmount, "费用信息不能为空!"}, {C::Number}, {C::End}};
// A caption left out falls back to "提示信息" when a check fails. For example, in the expense list
// above only AddRight and Depart carry the bill's own caption, so a failed Account check shows
// "结算帐户不能为空!" under "提示信息".
constexpr CheckStep kOtherIncomeChecks[] = {
    {C::AddRight, "您没有添加该单据的权限！", "其它收入单"}, {C::OpenDate}, {C::Depart, "请选择部门！", "其它收入单"}, {C::Books},
    {C::Account, "结算账户不能为空!"}, {C::AnyLine, "其他收入信息不能为空!"}, {C::Oper, "业务员信息不能为空!"},
    {C::LinesWithAmount, "其他收入信息不能为空!"}, {C::Number}, {C::End}};
// The receipt has no `pre` list, so all of its checks run inside the save. The Lines step drops
// lines without an account and fails if none remain. Settled then compares each settled row with
// its bill's open amount before Number takes the bill number.
constexpr CheckStep kGatherChecks[] = {
    {C::AddRight, "您没有添加该单据的权限！", "收款单"}, {C::Books}, {C::Partner, "付款单位不能为空!"}, {C::AnyLine, "账户信息不能为空!"},
    {C::Oper, "业务员信息不能为空!"}, {C::OpenDate}, {C::Depart, "请选择部门！", "收款单"}, {C::Lines, "账户信息不能为空!"},
    {C::Settled, "结算金额不可大于单据金额!"}, {C::Number}, {C::End}};
// The payment splits its checks. Under the save button it checks only that the last line names an
// account, and the full Lines scan runs later in the save. In the payment's save, Number comes
// before Lines, so the number is taken before the lines are scanned.
constexpr CheckStep kPaymentPre[] = {
    {C::Books}, {C::Partner, "收款单位不能为空!"}, {C::LastLineAccount, "账户信息不能为空!"}, {C::Oper, "业务员信息不能为空!"}, {C::End}};
constexpr CheckStep kPaymentChecks[] = {
    {C::AddRight, "您没有添加该单据的权限！", "付款单"}, {C::OpenDate}, {C::Depart, "请选择部门！", "付款单"}, {C::Number},
    {C::Lines, "账户信息不能为空!"}, {C::Settled, "结算金额不可大于单据金额!"}, {C::End}};
// Writable comes first and is silent, so a bank bill that cannot be edited stops the save without
// any message, before even the add right is asked.
constexpr CheckStep kBankChecks[] = {
    {C::Writable}, {C::AddRight, "您没有添加该单据的权限！", "银行存取款单"}, {C::OpenDate}, {C::Books},
    {C::Account, "存款账户不能为空!"}, {C::AccountIn, "收款帐户不能为空!"}, {C::Amount, "请输入金额!"}, {C::Oper, "请选择业务员!"},
    {C::Depart, "请选择部门！", "银行存取款单"}, {C::Number}, {C::End}};
// The fund adjustment pre-checks use DepartNull, which passes a department of 0. The save's Depart
// step then refuses both null and 0, with its own text "请选择部门！".
constexpr CheckStep kFundUpPre[] = {
    {C::Books}, {C::Carried}, {C::DepartNull, "部门不能为空!"}, {C::AnyLine, "子表明细不能为空!"}, {C::Account, "收款帐户不能为空!"},
    {C::Oper, "业务员信息不能为空!"}, {C::End}};
constexpr CheckStep kFundUpChecks[] = {
    {C::AddRight, "您没有添加该单据的权限！", "资金增加单"}, {C::Number}, {C::OpenDate}, {C::Depart, "请选择部门！", "资金增加单"},
    {C::LinesWithAmount, "项目不能为空!"}, {C::End}};
constexpr CheckStep kFundDownPre[] = {
    {C::Books}, {C::Carried}, {C::DepartNull, "部门不能为空!"}, {C::AnyLine, "子表信息不能为空!"}, {C::Account, "付款帐户不能为空!"},
    {C::Oper, "业务员信息不能为空!"}, {C::End}};
constexpr CheckStep kFundDownChecks[] = {
    {C::AddRight, "您没有添加该单据的权限！", "资金减少单"}, {C::Number}, {C::OpenDate}, {C::Depart, "请选择部门！", "资金减少单"},
    {C::LinesWithAmount, "项目不能为空!"}, {C::End}};
// The receivable increase, receivable decrease and payable increase (types 53, 54 and 55) all
// share this list. Its text "客户不能为空!" therefore also shows on the payable increase, whose partner
// label is "往来单位".
constexpr CheckStep kCustomerPre[] = {
    {C::Books}, {C::Carried}, {C::Partner, "客户不能为空!"}, {C::Oper, "业务员信息不能为空!"}, {C::End}};
constexpr CheckStep kReceUpChecks[] = {
    {C::AddRight, "您没有添加该单据的权限！", "应收增加单"}, {C::Number}, {C::OpenDate}, {C::Depart, "请选择部门！", "应收增加单"},
    {C::LinesWithAmount, "项目不能为空!"}, {C::End}};
constexpr CheckStep kReceDownChecks[] = {
    {C::AddRight, "您没有添加该单据的权限！", "应收减少单"}, {C::Number}, {C::OpenDate}, {C::Depart, "请选择部门！", "应收减少单"},
    {C::LinesWithAmount, "项目不能为空!"}, {C::End}};
constexpr CheckStep kPayUpChecks[] = {
    {C::AddRight, "您没有添加该单据的权限！", "应付增加单"}, {C::Number}, {C::OpenDate}, {C::Depart, "请选择部门！", "应付增加单"},
    {C::LinesWithAmount, "项目不能为空!"}, {C::End}};
constexpr CheckStep kPayDownPre[] = {
    {C::Books}, {C::Carried}, {C::Partner, "往来单位不能为空!"}, {C::AnyLine, "项目信息不能为空!"}, {C::Oper, "业务员信息不能为空!"}, {C::End}};
// In this order Depart is checked before OpenDate, and AnyLine is checked again with its own
// caption "应付减少". The silent Writable step comes only after those, so a read-only bill with lines
// stops without any message there.
constexpr CheckStep kPayDownChecks[] = {
    {C::AddRight, "您没有添加该单据的权限！", "应付减少单"}, {C::Number}, {C::Depart, "请选择部门！", "应付减少单"}, {C::OpenDate},
    {C::AnyLine, "请填写项目!", "应付减少"}, {C::Writable}, {C::LinesWithAmount, "项目不能为空!"}, {C::End}};

// These lists must end with nullptr, because the `remarks` field is read as a null-terminated list
// of drop-down texts.
constexpr const char* kGatherRemarks[] = {"货款", "预收款", "订金", "保证金", nullptr};
constexpr const char* kPaymentRemarks[] = {"货款", "预付款", "订金", "保证金", nullptr};

// The catalogue's part of a money bill kind: its table, prefix, commands and columns.
constexpr MoneyBillKind fromCatalogue(MoneyBillKind k) {
    const belq::bills::BillKind& b = belq::bills::billKindOf(k.type);
    k.headerTable = b.header;
    k.prefix = b.prefix;
    k.opener = b.opener;
    k.loadHeader = b.loadHeader;
    k.loadLines = b.loadLines;
    k.loadSettled = b.loadSettled;
    k.openList = b.openList;
    k.save = b.save;
    k.audit = b.audit;
    k.unaudit = b.unaudit;
    k.lineKey = b.lineKey;
    k.partner = b.partner;
    k.account = b.account;
    k.accountIn = b.accountIn;
    k.advance = b.advance;
    k.settledAmount = b.settledAmount;
    return k;
}

// Fields a row leaves out keep the defaults of MoneyBillKind. For example, every row except the
// bank bill keeps saveSecond -1, and the bank bill sets it to 0. Only the receipt (19) sets
// exitAsks false, so only it closes without asking. The designated initializers must follow the
// declaration order of MoneyBillKind.
constexpr MoneyBillKind kKinds[] = {
    fromCatalogue({.type = 17, .className = "TFM_OUTCHARGE", .caption = "费用开支", .title = "费用开支单",
     .billName = "费用开支单", .rightCaption = "费用开支单", .lines = Lines::Items, .itemName = "ItemName", .itemByPicker = true,
     .partnerLabel = "客    户", .accountLabel = "结算账户",
     .cheque = "CHEQUENUM", .amountLabel = "金    额", .itemKind = 2, .unauditNeedsBooks = true, .states = MoneyBillKind::States::Expense, .helpKey = false,
     .checks = kExpenseChecks}),
    fromCatalogue({.type = 18, .className = "TFM_OTHERINCHARGE", .caption = "其它收入", .title = "其它收入单",
     .billName = "其它收入单", .rightCaption = "其它收入", .lines = Lines::Items, .itemName = "ItemNamen",
     .partnerLabel = "客    户", .accountLabel = "结算账户",
     .cheque = "CHEQUENUM", .amountLabel = "金    额", .itemKind = 1, .states = MoneyBillKind::States::Expense, .helpKey = false, .addLineWhileEditing = true,
     .checks = kOtherIncomeChecks}),
    fromCatalogue({.type = 19, .className = "TFRM_GATHER", .caption = "收款单", .title = "收款单",
     .billName = "收款单", .rightCaption = "收款单", .lines = Lines::Accounts, .partnerLabel = "付款单位",
     .remarks = kGatherRemarks, .advanceLabel = "预收款", .advanceShown = true,
     .addLineText = "添加", .delLineText = "账户删除",
     .exitAsks = false, .zeroAmount = "金额不能为零！", .zeroSettled = "结算金额不能为零！",
     .checks = kGatherChecks}),
    fromCatalogue({.type = 20, .className = "TFRM_PAYMENT", .caption = "付款单", .title = "付款单",
     .billName = "付款单", .rightCaption = "付款单", .lines = Lines::Accounts, .partnerLabel = "收款单位",
     .remarks = kPaymentRemarks, .advanceLabel = "预付款",
     .addLineText = "添加", .delLineText = "账户删除",
     .zeroAmount = "金额不能为零!", .zeroSettled = "结算金额不能为零!", .mismatchThrows = true,
     .pre = kPaymentPre, .checks = kPaymentChecks}),
    fromCatalogue({.type = 21, .className = "TFRM_BANKACCESSMONEY", .caption = "银行存取款单", .title = "银行存取款单",
     .billName = "银行存取款单", .rightCaption = "银行存取款单", .lines = Lines::None, .accountLabel = "付款账户", .cheque = "INVOICENUM", .useWay = "USEWAY", .amountLabel = "金    额", .saveSecond = 0, .states = MoneyBillKind::States::Bank, .printCaption = "银行存取款", .deleteQuietly = true,
     .checks = kBankChecks}),
    fromCatalogue({.type = 51, .className = "TFRM_ADJUSTACCOUNT", .caption = "资金增加调帐", .title = "资金增加调帐",
     .billName = "资金增加单", .rightCaption = "资金增加", .lines = Lines::Items, .itemName = "ITEMNAME", .itemCodeLabel = "项目编码",
     .accountLabel = "调整帐户", .amountLabel = "总 金 额", .operLabel = "经手人", .remarkLabel = "摘    要 ", .remarkInput = true,
     .itemKind = 1, .carriedText = "未审核且月结", .navigation = false,
     .pre = kFundUpPre, .checks = kFundUpChecks}),
    fromCatalogue({.type = 52, .className = "TFRM_ADJUSTACCDE", .caption = "资金减少调帐", .title = "资金减少调帐",
     .billName = "资金减少单", .rightCaption = "资金减少", .lines = Lines::Items, .itemName = "ITEMNAME", .itemCodeLabel = "项目编码",
     .accountLabel = "调整帐户", .amountLabel = "总 金 额", .operLabel = "经手人", .remarkLabel = "摘    要 ", .remarkInput = true,
     .itemKind = 2, .navigation = false, .addLineWhileEditing = true,
     .pre = kFundDownPre, .checks = kFundDownChecks}),
    fromCatalogue({.type = 53, .className = "TFRM_RECEVEADD", .caption = "应收增加", .title = "应收增加单",
     .billName = "应收增加单", .rightCaption = "应收增加", .lines = Lines::Items, .itemName = "ItemName", .itemCodeLabel = "项目编号",
     .partnerLabel = "客    户", .remarkLabel = "摘   要", .itemKind = 1,
     .addRefusal = "您没有增加该单据的权限！", .unauditRefusal = "您没有红冲该单据的权限！", .auditPartner = "请选择客户！",
     .states = MoneyBillKind::States::Adjust, .navigation = false, .searchText = "单据查询", .pre = kCustomerPre, .checks = kReceUpChecks}),
    fromCatalogue({.type = 54, .className = "TFRM_RECEVEDE", .caption = "应收减少", .title = "应收减少单",
     .billName = "应收减少单", .rightCaption = "应收减少", .lines = Lines::Items, .itemName = "ItemName", .itemCodeLabel = "项目编号",
     .partnerLabel = "客    户", .remarkLabel = "摘   要", .itemKind = 2,
     .addRefusal = "您没有增加该单据的权限！", .unauditRefusal = "您没有红冲该单据的权限！", .auditPartner = "请选择客户！",
     .states = MoneyBillKind::States::Adjust, .navigation = false, .searchText = "单据查询", .pre = kCustomerPre, .checks = kReceDownChecks}),
    fromCatalogue({.type = 55, .className = "TFRM_PAYADD", .caption = "应付增加", .title = "应付增加",
     .billName = "应付增加单", .rightCaption = "应付增加", .lines = Lines::Items, .itemName = "ItemName", .itemCodeLabel = "项目编号",
     .partnerLabel = "往来单位", .remarkLabel = "摘   要", .itemKind = 2,
     .addRefusal = "您没有增加该单据的权限！", .auditPartner = "请选择客户！",
     .states = MoneyBillKind::States::Adjust, .helpKey = false, .navigation = false, .searchText = "单据查询", .pre = kCustomerPre, .checks = kPayUpChecks}),
    fromCatalogue({.type = 56, .className = "TFRM_PAYRECEDE", .caption = "应付减少", .title = "应付减少",
     .billName = "应付减少单", .rightCaption = "应付减少", .lines = Lines::Items, .itemName = "ItemName", .itemCodeLabel = "项目编号",
     .partnerLabel = "往来单位", .remarkLabel = "摘   要", .itemKind = 1, .addLineText = "增加明细",
     .addRefusal = "您没有增加该单据的权限！", .unauditRefusal = "您没有红冲该单据的权限！", .unauditFailed = "红冲失败！",
     .auditPartner = "请选择客户！",
     .states = MoneyBillKind::States::PayDown, .navigation = false, .pre = kPayDownPre, .checks = kPayDownChecks}),
};
// clang-format on

}  // namespace

// Scans the 11 rows in order and returns the first row whose type matches. A type not in the
// table, such as 22, gives nullptr. The pointer refers into a static array, so it stays valid for
// the life of the program.
const MoneyBillKind* moneyBillKind(int type) {
    for (const MoneyBillKind& k : kKinds)
        if (k.type == type) return &k;
    return nullptr;
}

// The length comes from the array's size, currently 11. `count` is written through without a test,
// so the caller must pass a valid pointer.
const MoneyBillKind* moneyBillKinds(int* count) {
    *count = int(sizeof(kKinds) / sizeof(kKinds[0]));
    return kKinds;
}

}  // namespace belq::money
