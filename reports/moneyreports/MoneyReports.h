#pragma once
// The money reports on the report frame: expenses and other income (summary per item, detail per
// line), the cash and bank accounts (summary per account, ledger of one account), the fund query and
// the business status with the bills behind each heading. Each window is a row of the table in
// MoneyReports.cpp; the few that need more are the classes below.

#include "frame/ReportFrame.h"

#include <QHash>

class QLabel;

namespace belq::reports {

// The income detail: Enter in the item edit filters by a prefix of the first of the item, salesman
// and trade-unit texts that is not empty; its print returns silently on no rows before it asks for
// the print right.
class TFRM_PutInSub : public TReportForm {
    Q_OBJECT
public:
    explicit TFRM_PutInSub(const ReportSpec& spec);
    void ItemEditEnter();
    // An empty list prints nothing before any right is asked.
    void PrintRows() override;
};

// The account summary: its pickers are hidden (every query covers the seven days up to today) and its
// print needs no right.
class TFRM_MoneyAccMtb : public TReportForm {
    Q_OBJECT
public:
    explicit TFRM_MoneyAccMtb(const ReportSpec& spec);
    void PrintAll();
    void PrintRows() override;
};

// The ledger of one account: the account's name in its label, and the summary text of the money bill
// behind each movement (the calculated column `remark`), looked up in the bill summaries loaded when
// the window is made.
class TFRM_MoneyAccSub : public TReportForm {
    Q_OBJECT
public:
    explicit TFRM_MoneyAccSub(const ReportSpec& spec);
    // The bill type a bill number's first three characters stand for; 0 for another prefix.
    static int BillTypeOfNumber(const QString& number);
    void LoadBillSummaries();
    void PrintAll();
    void PrintRows() override;

    QLabel* lblAccount = nullptr;
    QHash<QPair<int, int>, QString> BillSummaries;  // (bill type, header IDX) -> REMARK

protected:
    void AfterLoad() override;
    void showEvent(QShowEvent* e) override;
};

// The business status: a heading with SORTIDX not 0 opens the bills behind it over the same days.
class TFRM_FARESTATUSMTB : public TReportForm {
    Q_OBJECT
public:
    using TReportForm::TReportForm;

protected:
    void OpenCurrent() override;
    Variant PrintData() override;
};

// The bills behind one heading over the range the summary passed; the date row is hidden and the
// query button sits in the footer.
class TFRM_FARESTATUSITEM : public TReportForm {
    Q_OBJECT
public:
    explicit TFRM_FARESTATUSITEM(const ReportSpec& spec);
    int TypeIdx = 0, SortIdx = 0, ItemIdx = -1;
    QPushButton* btnFooterQuery = nullptr;

protected:
    void QueryArguments(int& second, Variant& first, Variant& second2) override;
};

// Opens the bills of one business-status heading (no rights check), queries and answers the window;
// nullptr when anything failed.
TFRM_FARESTATUSITEM* ShowFareStatusItem(int typeIdx, int sortIdx, int itemIdx, const QString& begin, const QString& end);

void RegisterMoneyReports();

}  // namespace belq::reports
