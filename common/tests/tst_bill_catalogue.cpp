/*
 * Checks every bill type's entry in the shared catalogue against a fixed table of expected facts,
 * one field at a time, including the values the catalogue derives through its own methods (raised
 * sign, print group, journal name). The two sides must also hold the same number of entries. A
 * final check lists the types whose bills move a money account. A failed check reports the bill
 * type it was on.
 */
#include "BillCatalogue.h"

#include <QtTest>

using namespace belq::bills;

namespace {

// The per-type facts the servers' reports, the rights and the client's openers read from the catalogue,
// as they were when each was a list of its own.
struct Expected {
    // The bill type number, looked up with billKind().
    int type;
    // Null where a type has none; str() turns it into a null QString so both sides compare without
    // dereferencing null.
    const char* reference;
    const char* priceRight;
    const char* opener;
    int openerArg;
    Ledger ledger;
    int ledgerSign;
    Ledger raises;
    int raisedSign;
    // Usually the type itself, but not for every type: 208 prints in group 200 and 209 in group
    // 201.
    int printGroup;
    const char* journal;
};

// Short aliases so each row of the table fits on one line.
constexpr Ledger N = Ledger::None, R = Ledger::Receivable, P = Ledger::Payable;

// clang-format off
const Expected kExpected[] = {
    {1, "采购订单", "STOCKORDERPRICE", "ShowStockOrder", 1, N, 0, N, 0, 1, "采购订单"},
    {2, "采购单", "STOCKPRICE", "ShowStock", 1, P, 1, P, 1, 2, "采购开单"},
    {5, "领料单", "DRAWPRICE", "ShowDrawStuff", 0, N, 0, N, 0, 5, "领料单"},
    {6, "退料单", "RESTUFFPRICE", "ShowRecedeStuff", 0, N, 0, N, 0, 6, "退料单"},
    {7, "其他入库单", "BSCINPRICE", "ShowBscInStorage", 1, N, 0, N, 0, 7, "其他入库"},
    {8, "其他出库单", "BSCOUTPRICE", "ShowBscOutStorage", 1, N, 0, N, 0, 8, "其他出库"},
    {9, "产品进仓单", "PRODUCTINPRICE", "ShowPutInSto", 0, N, 0, N, 0, 9, "产品进仓"},
    {10, "采购退货单", "STOCKRECEDEPRICE", "ShowReStock", 1, P, -1, R, -1, 10, "采购退货"},
    {11, "调价单", nullptr, "ShowStoAdjustPrice", 0, N, 0, N, 0, 11, "库存调价"},
    {12, "调拨单", "DIAOBOPRICE", "ShowStoAdjust", 0, N, 0, N, 0, 12, "库存调拨"},
    {13, "盘点单", "PANDIANPRICE", "ShowStoCheck", 0, N, 0, N, 0, 13, "库存盘点"},
    {14, "销售单", "SALEPRICE", "ShowSaleBill", 1, R, 1, R, 1, 14, "销售开单"},
    {15, "销售订单", "SALEORDERPRICE", "ShowSaleOrder", 1, N, 0, N, 0, 15, "销售订单"},
    {16, "销售退货单", "SALERECEDEPRICE", "ShowRecedeSale", 1, R, -1, P, -1, 16, "销售退货"},
    {17, "费用开支单", nullptr, "ShowOutCharge", 0, N, 0, N, 0, 17, "费用开支单"},
    {18, "其它收入单", nullptr, "ShowOtherInCharge", 0, N, 0, N, 0, 18, "其它收入单"},
    {19, "收款单", nullptr, "ShowGather", 0, R, -1, N, 0, 19, "收款单"},
    {20, "付款单", nullptr, "ShowPayment", 0, P, -1, N, 0, 20, "付款单"},
    {21, "存取款单", nullptr, "ShowBankAccessMoney", 0, N, 0, N, 0, 21, "银行存取款"},
    {51, "资金调整单", nullptr, "ShowAdjustAccount", 0, N, 0, N, 0, 51, "资金增加"},
    {52, "资金调整单", nullptr, "ShowAdjustAccDe", 0, N, 0, N, 0, 52, "资金减少"},
    {53, "往来调整单", nullptr, "ShowReceveAdd", 0, R, 1, R, 1, 53, "应收增加"},
    {54, "往来调整单", nullptr, "ShowReceveDe", 0, R, -1, R, 1, 54, "应收减少"},
    {55, "往来调整单", nullptr, "ShowPayAdd", 0, P, 1, P, 1, 55, "应付增加"},
    {56, "往来调整单", nullptr, "ShowPayReceDe", 0, P, -1, P, 1, 56, "应付减少"},
    {208, "组装单", "ZUZHUANGPRICE", "ShowZuZhuang", 0, N, 0, N, 0, 200, "组装单"},
    {209, "拆卸单", "CHAIXIEPRICE", "ShowChaiXie", 0, N, 0, N, 0, 201, "拆卸单"},
};
// clang-format on

QString str(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

}  // namespace

class TestBillCatalogue : public QObject {
    Q_OBJECT
private slots:
    // Every bill type's row carries the facts as they stood, and no type is left out or added unseen.
    void perTypeFacts() {
        // Equal counts, with every expected type found below, leave no room for a catalogue entry
        // the table does not name, unless a type appears twice.
        QCOMPARE(int(std::size(kBillKinds)), int(std::size(kExpected)));
        for (const Expected& e : kExpected) {
            const BillKind* k = billKind(e.type);
            QVERIFY2(k, qPrintable(QString::number(e.type)));
            // The type number is the failure message, so a failing row names its bill type.
            const QByteArray at = QByteArray::number(e.type);
            QVERIFY2(str(k->reference) == str(e.reference), at);
            QVERIFY2(str(k->priceRight) == str(e.priceRight), at);
            QVERIFY2(str(k->opener) == str(e.opener), at);
            QVERIFY2(k->openerArg == e.openerArg, at);
            QVERIFY2(k->ledger == e.ledger && k->ledgerSign == e.ledgerSign, at);
            // The raised ledger and its sign need not follow the booked ledger. Type 10 books
            // Payable with -1 but raises Receivable with -1. Type 54 books Receivable with -1 but
            // raises it with +1.
            QVERIFY2(k->raises == e.raises && k->raisedSign() == e.raisedSign, at);
            QVERIFY2(k->printGroupOf() == e.printGroup, at);
            QVERIFY2(str(k->journalName()) == str(e.journal), at);
        }
        // The bills on a money account's ledger.
        QList<int> accounts;
        for (const BillKind& k : kBillKinds)
            if (k.movesAccount()) accounts << k.type;
        // Sorting makes the check independent of the order of kBillKinds.
        std::sort(accounts.begin(), accounts.end());
        QCOMPARE(accounts, (QList<int>{17, 18, 19, 20, 21, 51, 52}));
    }
};

QTEST_GUILESS_MAIN(TestBillCatalogue)
#include "tst_bill_catalogue.moc"
