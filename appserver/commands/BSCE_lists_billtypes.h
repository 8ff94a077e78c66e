#pragma once
// The header and line tables of each bill type, as the bill pickers read them.

namespace belq::server::lists {

struct BillTable {
    int type;
    const char* header;
    const char* lines;   // "" for the bank transfer, which has no lines
};

inline const BillTable* billTable(int type) {
    static constexpr BillTable kTables[] = {
        {1, "DEIM_STOCKORDERMTB", "DEIM_STOCKORDERSUB"},        {2, "DEIM_STOCKMTB", "DEIM_STOCKSUB"},
        {5, "DEIM_DRAWSTUFFMTB", "DEIM_DRAWSTUFFSUB"},          {6, "DEIM_RECEDESTUFFMTB", "DEIM_RECEDESTUFFSUB"},
        {7, "DEIM_BSCINSTOMTB", "DEIM_BSCINSTOSUB"},            {8, "DEIM_BSCOUTSTOMTB", "DEIM_BSCOUTSTOSUB"},
        {9, "DEIM_PRODUCTINSTOMTB", "DEIM_PRODUCTINSTOSUB"},    {10, "DEIM_RESTOCKMTB", "DEIM_RESTOCKSUB"},
        {11, "DEIM_STOADJUSTPRICEMTB", "DEIM_STOADJUSTPRICESUB"}, {12, "DEIM_STOADJUSTMTB", "DEIM_STOADJUSTSUB"},
        {13, "DEIM_STOCHECKMTB", "DEIM_STOCHECKSUB"},           {14, "DEIM_SALEBILLMTB", "DEIM_SALEBILLSUB"},
        {15, "DEIM_SALEORDERMTB", "DEIM_SALEORDERSUB"},         {16, "DEIM_SALERECEDEMTB", "DEIM_SALERECEDESUB"},
        {17, "DEIM_EXPENSEMTB", "DEIM_EXPENSESUB"},             {18, "DEIM_OTHERINCOMEMTB", "DEIM_OTHERINCOMESUB"},
        {19, "DEIM_GATHERMTB", "DEIM_GATHERSUB"},               {20, "DEIM_PAYMENTMTB", "DEIM_PAYMENTSUB"},
        {21, "DEIM_BANKINOUT", ""},                             {51, "DEIM_ADJUSTACCOUNTMTB", "DEIM_ADJUSTACCOUNTSUB"},
        {52, "DEIM_ADJUSTACCOUNTMTB", "DEIM_ADJUSTACCOUNTSUB"}, {53, "DEIM_ADJUSTRECEPAYMTB", "DEIM_ADJUSTRECEPAYSUB"},
        {54, "DEIM_ADJUSTRECEPAYMTB", "DEIM_ADJUSTRECEPAYSUB"}, {55, "DEIM_ADJUSTRECEPAYMTB", "DEIM_ADJUSTRECEPAYSUB"},
        {56, "DEIM_ADJUSTRECEPAYMTB", "DEIM_ADJUSTRECEPAYSUB"}, {208, "DEIM_ZUZHUANGMTB", "DEIM_ZUZHUANGSUB"},
        {209, "DEIM_CHAIXIEMTB", "DEIM_CHAIXIESUB"},
    };
    for (const BillTable& t : kTables)
        if (t.type == type) return &t;
    return nullptr;
}

}  // namespace belq::server::lists
