#pragma once
// The receipt and payment queries (two chains of three windows: per operator, per money account and
// trade unit of one operator, the bills of one operator and account, which open the receipt or payment
// bill), the sales rankings per customer and per salesman, and the twelve-month analysis of one goods.
// Every window is a row of the report frame; the classes below add what a row cannot say.

#include "frame/ReportFrame.h"

class QLineEdit;
class QPushButton;

namespace belq::reports {

// The two chains told apart by one row each.
struct MoneyChain;

// One level of a chain. The summary sends the user IDX (and, for receipts, the integer 0 as its second
// packet), the detail and the bill list the operator IDX (the window's key; -1: every operator); the
// bill list also the money account IDX (-1: every account) in its first packet.
class TMoneyChainForm : public TReportForm {
    Q_OBJECT
public:
    enum Level { Summary, Detail, Bills };
    TMoneyChainForm(const ReportSpec& spec, const MoneyChain& chain, Level level);

    const MoneyChain& chain;
    const Level level;
    int Account = -1;                  // the bill list's money account
    QPushButton* RzButton1 = nullptr;  // summaries: "单据"

    void QueryArguments(int& second, Variant& first, Variant& second2) override;
    void OpenCurrent() override;
    // "单据": the bill list of the current row's operator over every account.
    void OpenBills();
};

// The analysis of one goods: the goods is chosen with the goods picker; the query always runs over
// today and tomorrow, the server answers the months.
class TGoodSaleComposForm : public TReportForm {
    Q_OBJECT
public:
    explicit TGoodSaleComposForm(const ReportSpec& spec);

    QPushButton* btnChoose = nullptr;  // "选择要分析的货品"
    QLineEdit* edtGoodName = nullptr;  // beside "货品名称："
    int GoodsIdx = 0;                  // the chosen goods (0: none yet)
    ClientDataSet CdsGoods;            // the goods list, loaded at opening

    void QueryArguments(int& second, Variant& first, Variant& second2) override;
    // Keeps the goods, shows its name and queries its analysis.
    bool AnalyseGoods(int goodsIdx);
    void ChooseGoods();
};

// The openers by their names (nullptr when refused or failed).
TReportForm* ShowShouKuanMtb();
TReportForm* ShowShouKuanSub(int operatorIdx, const QString& begin, const QString& end);
TReportForm* ShowShouKuanBill(int operatorIdx, int accountIdx, const QString& begin, const QString& end);
TReportForm* ShowFuKuanMtb();
TReportForm* ShowFuKuanSub(int operatorIdx, const QString& begin, const QString& end);
TReportForm* ShowFuKuanBill(int operatorIdx, int accountIdx, const QString& begin, const QString& end);
TReportForm* ShowCustorSaleConpo();
TReportForm* ShowOperatorSaleConpo();
TReportForm* ShowGoodSaleCompos();

}  // namespace belq::reports
