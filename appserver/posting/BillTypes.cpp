#include "BillTypes.h"

namespace belq::server::posting {

namespace {

using E = StockEffect;
using C = InCost;
using M = MoneyEffect;

constexpr QuoteLink kNoQuote{};

// clang-format off
constexpr BillType kTypes[] = {
    // type caption header lines
    //   counterpart tradeUnit whOut whIn
    //   goods qty price amount batchId batchCode costColumn
    //   effect inCost money sign favour quote stop reversible periodChecked
    //   audit method unaudit method stop
    {14, "销售开单", "DEIM_SALEBILLMTB", "DEIM_SALEBILLSUB",
     "TRADEUNITIDX", true, "STMIDX", nullptr,
     "GoodID", "NUMBER", "UNITPRICE", "AFDISCOUNTMONEY", "BatchID", "Batch", "CostPrice",
     E::Out, C::LinePrice, M::Receivable, 1, "FAVOURMONEY",
     {"QuoteSubID", "DEIM_SALEORDERSUB", "LEAVENUMbill", "LEAVENUM", true}, nullptr, true, true,
     "USALEUpdateAuditBill", "UDeltaDataAudit", "USALEUpdateUnAuditBill", "UDeltaData", nullptr, "numbill"},
    {15, "销售订单", "DEIM_SALEORDERMTB", "DEIM_SALEORDERSUB",
     "TRADEUNITIDX", true, nullptr, nullptr,
     "GoodID", "NUMBER", "UNITPRICE", "AFAGIOMOMEY", "BatchID", "Batch", nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, "ISSTOP", true, false,
     "QSALEUpdateSaleOrderAudit", "UDeltaData", "QSALEUpdateSaleOrderUnAudit", "UDeltaData", "USALEUpdateOrderStop", "numbill"},
    {1, "采购订单", "DEIM_STOCKORDERMTB", "DEIM_STOCKORDERSUB",
     "PRIVIDERIDX", true, nullptr, nullptr,
     "GoodID", "NUMBER", "UNITPRICE", "SUMMONEY", "BatchID", "Batch", nullptr,
     E::None, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, "IsStop", true, false,
     "USTOCUpdateAuditStockOrder", "UDeltaData", "USTOCUpdateUnAuditStockOrder", "UDeltaData", "USTOCUpdateOrderStop", "NUMBER"},
    {2, "采购开单", "DEIM_STOCKMTB", "DEIM_STOCKSUB",
     "PROVIDERIDX", true, nullptr, "STORAGEIDX",
     "GoodID", "NUMBER", "UNITPRICE", "AFDISCOUTPRICE", "BatchID", "Batch", nullptr,
     E::In, C::LinePrice, M::Payable, 1, "FAVOURMONEY",
     {"QuoteSubID", "DEIM_STOCKORDERSUB", "LEAVENUMbill", "LEAVENUM", false}, nullptr, true, true,
     "USTOCUpdateAuditStoc", "UDeltaData", "USTOCUpdateUnAuditStoc", "UDeltaDataAudit", nullptr, "numbill"},
    {10, "采购退货", "DEIM_RESTOCKMTB", "DEIM_RESTOCKSUB",
     "PROVIDERIDX", true, "STORAGEIDX", nullptr,
     "GoodID", "NUMBER", "UNITPRICE", "AFAGIOMOMEY", "BatchID", "Batch", "CostPrice",
     E::Out, C::LinePrice, M::Payable, -1, "FAVOURMONEY",
     {"STOCKSUBIDX", "DEIM_STOCKSUB", "LEAVENUMbill", nullptr, false}, nullptr, true, true,
     "USTOCUpdateReStockAudit", "UDeltaDataAudit", "USTOCUpdateReStockUnAudit", "UDeltaData", nullptr},
    {16, "销售退货", "DEIM_SALERECEDEMTB", "DEIM_SALERECEDESUB",
     "TRADEUNITIDX", true, nullptr, "STMIDX",
     "GoodID", "NUMBER", "UNITPRICE", "AFDISCOUNTMONEY", "BatchID", "Batch", "CostPrice",
     E::In, C::ReturnCost, M::Receivable, -1, "FAVOURMONEY",
     {"SALESUBIDX", "DEIM_SALEBILLSUB", "LEAVENUMbill", nullptr, false}, nullptr, true, true,
     "USALEUpdateSaleRecedeAudit", "UDeltaData", "USALEUpdateSaleRecedeUnAudit", "UDeltaDataAudit", nullptr},
    {5, "领料单", "DEIM_DRAWSTUFFMTB", "DEIM_DRAWSTUFFSUB",
     "WORKSHOPIDX", false, "STORAGEIDX", nullptr,
     "GoodID", "NUMBER", "UNITPRICE", "SUMMONEY", "BatchID", "Batch", "CostPrice",
     E::Out, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTORUpdateAuditDrawStuff", "UDeltaDataAudit", "USTORUpdateUnAuditDrawStuff", "UDeltaData", nullptr},
    {6, "退料单", "DEIM_RECEDESTUFFMTB", "DEIM_RECEDESTUFFSUB",
     "WORKSHOPIDX", false, nullptr, "STORAGEIDX",
     "GoodID", "NUMBER", "UNITPRICE", "SUMMONEY", "BatchID", "Batch", nullptr,
     E::In, C::LinePriceOrCost, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTORRecedeStuffAudit", "UDeltaData", "USTORRecedeStuffUnAudit", "UDeltaDataAudit", nullptr},
    {8, "其它发货", "DEIM_BSCOUTSTOMTB", "DEIM_BSCOUTSTOSUB",
     "OUTINPSNIDX", false, "STORAGEIDX", nullptr,
     "GoodID", "Num", "UnitPrice", "SumMoney", "BatchID", "Batch", "CostPrice",
     E::Out, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTORUpdateBscOutAudit", "UDeltaDataAudit", "USTORUpdateBscOutUnAudit", "UDeltaData", nullptr},
    {7, "其它收货", "DEIM_BSCINSTOMTB", "DEIM_BSCINSTOSUB",
     nullptr, false, nullptr, "STORAGEIDX",
     "GoodID", "Num", "UnitPrice", "SumMoney", "BatchID", "Batch", nullptr,
     E::In, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTORUpdateBscInAudit", "UDeltaData", "USTORUpdateBscInUnAudit", "UDeltaDataAudit", nullptr},
    {12, "库存调拨", "DEIM_STOADJUSTMTB", "DEIM_STOADJUSTSUB",
     nullptr, false, "OUTSTOIDX", "INSTOIDX",
     "GoodID", "NUMBER", "UNITPRICE", "SUMMONEY", "BatchID", "Batch", "CostPrice",
     E::Transfer, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTOGUpdateAdjustAudit", "UDeltaDataAudit", "USTOGUpdateAdjustUnAudit", "UDeltaDataAudit", nullptr},
    {9, "产品进仓", "DEIM_PRODUCTINSTOMTB", "DEIM_PRODUCTINSTOSUB",
     "HANDLEMANIDX", false, nullptr, "STORAGEIDX",
     "GoodID", "NUMBER", "UNITPRICE", "SUMONEY", "BatchID", "Batch", nullptr,
     E::In, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTOGUpdateProductInStoAudit", "UDeltaData", "USTOGUpdateProductInStoUnAudit", "UDeltaDataAudit", nullptr},
    {11, "库存调价", "DEIM_STOADJUSTPRICEMTB", "DEIM_STOADJUSTPRICESUB",
     nullptr, false, nullptr, "STORAGEIDX",
     "GoodID", "NUMBER", "AFADJUSTPRICE", "SUMONEY", "BatchID", "Batch", nullptr,
     E::Revalue, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, false, true,
     "USTOGUpdateAuditAdPrice", "UDeltaData", nullptr, nullptr, nullptr},
    {13, "库存盘点", "DEIM_STOCHECKMTB", "DEIM_STOCHECKSUB",
     nullptr, false, "STORAGEIDX", "STORAGEIDX",
     "GoodID", "ACTUALNUMBER", "UNITPRICE", "SUMMONEY", "BatchID", "Batch", nullptr,
     E::Count, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, false, true,
     "USTOGUpdateStoChkAudit", "UDeltaDataAudit", nullptr, nullptr, nullptr},
    {208, "组装单", "DEIM_ZUZHUANGMTB", "DEIM_ZUZHUANGSUB",
     "WORKSHOPIDX", false, "OUTSTMIDX", "STMIDX",
     "GOODIDX", "NUM", "UPRICE", "SUMMONEY", "INPRICEIDX", "BATCHCODE", nullptr,
     E::Assemble, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTOCUpdateAuditZZD", "UDeltaDataAudit", "USTOCUpdateUnAuditzzd", "UDeltaDataAudit", nullptr},
    {209, "拆卸单", "DEIM_CHAIXIEMTB", "DEIM_CHAIXIESUB",
     "WORKSHOPIDX", false, "STMIDX", "INSTMIDX",
     "GOODIDX", "NUM", "UPRICE", "SUMMONEY", "INPRICEIDX", "BATCHCODE", nullptr,
     E::Disassemble, C::LinePrice, M::None, 0, nullptr,
     kNoQuote, nullptr, true, true,
     "USTOCUpdateAuditCXD", "UDeltaDataAudit", "USTOCUpdateUnAuditCXd", "UDeltaDataAudit", nullptr},
};
// clang-format on

}  // namespace

const BillType* goodsBillType(int type) {
    for (const BillType& t : kTypes)
        if (t.type == type) return &t;
    return nullptr;
}

const BillType* goodsBillTypes(int* count) {
    *count = int(sizeof(kTypes) / sizeof(kTypes[0]));
    return kTypes;
}

}  // namespace belq::server::posting
