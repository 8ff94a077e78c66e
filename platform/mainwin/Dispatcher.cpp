/*
 * Holds the main window's fixed list of window keys and a process-wide map from key to opener.
 * Building units call RegisterFormOpener, which accepts only keys in the list. CreateFormByClass
 * then walks the list in order and, for the first equal key, calls its registered opener if there
 * is one. The file also holds the single shared MainFormServices object that the main window reads
 * its outside dialogs from.
 */
#include "Dispatcher.h"

#include <QHash>

#include <cstdlib>

namespace belq::mainwin {

// The order of the entries is the order in which CreateFormByClass and IsDispatchKey compare, and
// the 118 in the type is the entry count the header declares. Each opener name only records the
// routine whose wrapper a unit registers; nothing here calls by that name.
const std::array<DispatchEntry, 118>& DispatchTable() {
    // A function-local static is built once on first use, and C++ makes that first initialisation
    // thread-safe.
    static const std::array<DispatchEntry, 118> table{{
        {"TFRM_PROFITMTBBYGOODS", "ShowProfitMtbByGoods"},
        {"TSQLExec", "ShowSQLExec"},
        {"TStorageGroupQueryForm", "ShowStorageGroupQuery"},
        {"TStorageFCQueryForm", "ShowStorageGoodsDetail"},
        {"TFRM_STOCK_Order", "ShowStockOrder"},
        {"TFRM_STOCK", "ShowStock"},
        {"TFRM_ReStock", "ShowReStock"},
        {"TFRM_SaleOrder", "ShowSaleOrder"},
        {"TFM_SALEBILL", "ShowSaleBill"},
        {"TFM_RECEDESALE", "ShowRecedeSale"},
        {"TFRM_DrawStuff", "ShowDrawStuff"},
        {"TFM_RECEDESTUFF", "ShowRecedeStuff"},
        {"TFM_BSCINSTORAGE", "ShowBscInStorage"},
        {"TFM_BSCOUTSTORAGE", "ShowBscOutStorage"},
        {"TFM_STOADJUST", "ShowStoAdjust"},
        {"TFM_STOADJUSTPRICE", "ShowStoAdjustPrice"},
        {"TFM_PUTINSTO", "ShowPutInSto"},
        {"TFM_STOCHECK", "ShowStoCheck"},
        {"TFRM_INSTALLBILL", "ShowInstallBill"},
        {"TFRM_DISMANTLEBILL", "ShowDismantleBill"},
        {"TFRM_DISMANTLECHECK", "ShowDismantleCheck"},
        {"TFRM_BANKACCESSMONEY", "ShowBankAccessMoney"},
        {"TFM_OUTCHARGE", "ShowOutCharge"},
        {"TFM_OTHERINCHARGE", "ShowOtherInCharge"},
        {"TFRM_GATHER", "ShowGather"},
        {"TFRM_PAYMENT", "ShowPayment"},
        {"TFRM_STOMIDDSTAN", "ShowStoMiddStan"},
        {"TFRM_RECEVESTAN", "ShowReceveStan"},
        {"TFRM_SaleProfitGather", "ShowSaleProfitGather"},
        {"TFRM_SaleProfitList", "ShowSaleProfitList"},
        {"TFRM_GOODSALECOMPOS", "ShowGoodSaleCompos"},
        {"TFRM_OperatorSaleConpo", "ShowOperatorSaleConpo"},
        {"TFRM_CustorSaleConpo", "ShowCustorSaleConpo"},
        {"TFRM_BSC_GOODS", "ShowBscGoods"},
        {"TFRM_TRADUNIT", "ShowBscTradeUnit"},
        {"TFRM_BSC_Storge", "ShowBscStorge"},
        {"TFRM_BSC_Department", "ShowBscDepartment"},
        {"TFRM_EMPLOYMANAGE", "ShowEmployManage"},
        {"TFRM_BSC_WorkShop", "ShowBscWorkShop"},
        {"TFRM_BSC_Area", "ShowBscArea"},
        {"TFRM_BSC_InvoiceType", "ShowBscInvoiceType"},
        {"TFRM_BalanceMode", "ShowBscBalanceMode"},
        {"TFRM_BSC_PAYMENTACCOUNT", "ShowBscPaymentAccount"},
        {"TFRM_BSC_INCOMPAYSORT", "ShowBscIncomPaySort"},
        {"TFM_SAVEGOODTYPE", "ShowBscSaveGoodType"},
        {"TFM_INOUTSTOTYPE", "ShowBscInOutStoType"},
        {"TFRM_EXPENSEITM", "ShowBscExpenseItem"},
        {"TFRM_BSC_OTHERINCOME", "ShowBscOtherIncome"},
        {"TFRM_Unit", "ShowBscUnit"},
        {"TFRM_BSC_USERTRADEUNT", "ShowBscUserTradeUnit"},
        {"TFRM_BSC_USERSTM", "ShowBscUserStm"},
        {"TFrm_UserPower", "ShowUserPowerManage"},
        {"TFM_USERGRPFRM", "ShowUserGrpForm"},
        {"TFRM_MONTHBANANCE", "ShowMonthBalance"},
        {"TFRM_OPENACCOUNT", "ShowOpenAccount"},
        {"TFRM_YEARBALANCE", "ShowYearBalance"},
        {"TFRM_PARAMETERConfi", "ShowParameterConfig"},
        {"TFRM_SHLDRECEVEINI", "ShowShldReceveIni"},
        {"TFRM_SHLDPAYINI", "ShowShldPayIni"},
        {"TFRM_WAITMANAGE", "ShowWaitManage"},
        {"TFRM_GRIDECONFIG", "ShowGrideConfig"},
        {"TFRM_ACCOUNTMANAGE", "ShowAccountManage"},
        {"TFRM_ADJUSTACCDE", "ShowAdjustAccDe"},
        {"TFRM_ADJUSTACCOUNT", "ShowAdjustAccount"},
        {"TFRM_PAYADD", "ShowPayAdd"},
        {"TFRM_PAYRECEDE", "ShowPayReceDe"},
        {"TFRM_RECEVEADD", "ShowReceveAdd"},
        {"TFRM_RECEVEDE", "ShowReceveDe"},
        {"TFrm_PutOutMtb", "ShowPutOutMtb"},
        {"TFRM_PutInSub", "ShowPutInSub"},
        {"TFRM_PutOutSub", "ShowPutOutSub"},
        {"TFRM_PutInMtb", "ShowPutInMtb"},
        {"TFRM_ProfitByEmployMtb", "ShowProfitByEmployMtb"},
        {"TFRM_ProfitByEmplySub", "ShowProfitByEmplySub"},
        {"TFRM_MoneyAccMtb", "ShowMoneyAccMtb"},
        {"TFRM_MoneyAccSub", "ShowMoneyAccSub"},
        {"TFRM_SHOUDRECEVEMTB", "ShowShoudReceveMtb"},
        {"TFRM_SHOUDRECEVESUB", "ShowShoudReceveSub"},
        {"TFRM_SHOUDPAYMTB", "ShowShoudPayMtb"},
        {"TFRM_SHOUDPAYSUB", "ShowShoudPaySub"},
        {"TFRM_BANKROLLMID", "ShowBankRollMid"},
        {"TFRM_FARESTATUSMTB", "ShowFareStatusMtb"},
        {"TFRM_PROFITSUBBYGOODS", "ShowProfitSubByGoods"},
        {"TFRM_DATAINPORT", "ShowDataInport"},
        {"TFRM_Daoru", "ShowDaoru"},
        {"TFRM_XiaoshoumaoliBill", "ShowXiaoshoumaoliBill"},
        {"TFrm_CleanData", "ShowCleanData"},
        {"TFRM_AreaN", "ShowAreaManage"},
        {"TFRM_ShouldReceveDetail", "ShowShouldReceveDetail"},
        {"TFRM_ShouldPayDetail", "ShowShouldPayDetail"},
        {"TFRM_BankMoneyInitia", "ShowBankMoneyInitia"},
        {"TFRM_DataBackUp", "ShowDataBackUp"},
        {"TFRM_ReBackUp", "ShowReBackUp"},
        {"TFRM_STORAGESELECT", "ShowStorageSelect"},
        {"TFRM_SYSDESC", "ShowSysDesc"},
        {"TFRM_OpraPurview", "ShowOpraPurview"},
        {"TFRM_Jbxxsq", "ShowJbxxsq"},
        {"TFRM_ModifyPass", "ShowModifyPass"},
        {"TFRM_ShouKuanMtb", "ShowShouKuanMtb"},
        {"TFRM_ShouKuanSub", "ShowShouKuanSub"},
        {"TFRM_ShouKuanBill", "ShowShouKuanBill"},
        {"TFRM_FuKuanMtb", "ShowFuKuanMtb"},
        {"TFRM_FuKuanSub", "ShowFuKuanSub"},
        {"TFRM_FuKuanBill", "ShowFuKuanBill"},
        {"TFRM_ZuZhuang", "ShowZuZhuang"},
        {"TFRM_chaixie", "ShowChaiXie"},
        {"TFRM_ZUCHAIGood", "ShowZuChaiGood"},
        {"TFRM_UserBillPrice", "ShowUserBillPrice"},
        {"TFRM_KucunBaojin", "ShowKucunBaojin"},
        {"TFRM_SkDjCx", "ShowSkDjCx"},
        {"TFrm_CorpSetting", "ShowCorpSetting"},
        {"TFRM_ProfitUnitGoods", "ShowProfitUnitGoods"},
        {"TFRM_StockOrderBaojing", "ShowStockOrderBaojing"},
        {"TFRM_SaleOrderBaojing", "ShowSaleOrderBaojing"},
        {"TFRM_GatherBaojing", "ShowGatherBaojing"},
        {"TFRM_PaymentBaojing", "ShowPaymentBaojing"},
        {"TFRM_BaojingInfo", "ShowBaojingInfo"},
        {"TFRM_BaoJingList", "ShowBaoJingList"},
    }};
    return table;
}

namespace {
// The map is a function-local static, so it already exists when a unit registers during its own
// static initialisation, whatever order the units start in.
QHash<QString, FormOpener>& openers() {
    static QHash<QString, FormOpener> map;
    return map;
}
}  // namespace

// The scan compares the whole key with case counting, so "tfrm_stock" is not a key although
// "TFRM_STOCK" is. The table's keys are read as Latin-1.
bool IsDispatchKey(const QString& key) {
    for (const DispatchEntry& e : DispatchTable())
        if (key == QLatin1String(e.key)) return true;
    return false;
}

// An empty std::function is refused like an unlisted key. Registering a listed key again replaces
// the earlier opener, since QHash::insert overwrites.
bool RegisterFormOpener(const QString& key, FormOpener opener) {
    if (!IsDispatchKey(key) || !opener) return false;
    openers().insert(key, std::move(opener));
    return true;
}

// Removing a key that has no opener does nothing.
void UnregisterFormOpener(const QString& key) { openers().remove(key); }

// After this every listed key opens nothing until a unit registers again.
void ClearFormOpeners() { openers().clear(); }

// The list scan only decides whether the name is a key at all. Example: "TFRM_STOCK" is listed, so
// with no opener registered it gives nullptr; "TFRM_UNKNOWN" is not listed and gives nullptr too.
IFormInformation* CreateFormByClass(const QString& name) {
    for (const DispatchEntry& e : DispatchTable()) {
        if (name != QLatin1String(e.key)) continue;
        const auto it = openers().constFind(name);
        if (it == openers().constEnd()) return nullptr;  // the window is not built yet
        // Whatever the opener answers, including nullptr, is returned as is, and any exception it
        // throws reaches the caller.
        return (*it)();
    }
    return nullptr;
}

// One shared object. The constructor of the main window and its commands read it, and main fills
// it before RunClient.
MainFormServices& mainFormServices() {
    static MainFormServices services;
    return services;
}

}  // namespace belq::mainwin
