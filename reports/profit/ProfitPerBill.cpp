// Gross profit per sales bill: one row per bill, filtered on the client by four texts that stay for the
// life of the window, and the lines of one bill.
#include "ProfitByGoods.h"
#include "ProfitByUnit.h"

#include "AppClient.h"
#include "Openers.h"
#include "SortTree.h"
#include "lists/Pickers.h"
#include "partners/Partners.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace belq::reports {

namespace {

using P = PrintField;

// The names under which registerProfitPerBill registers the two reports and ShowReport finds them
// again; a per-bill window can also be opened by this class name.
const QString kBill = QStringLiteral("TFRM_XiaoshoumaoliBill");
const QString kBillDetail = QStringLiteral("TFRM_XiaoshoumaoliBillDetail");

// The four footer totals of both windows, paired by position with kSumLabels. The names must match
// the column names exactly, so the profit total reads the lower-case "profit" column and fills the
// fourth footer edit.
const std::vector<QString> kSums{QStringLiteral("NUM"), QStringLiteral("SUMMONEY"), QStringLiteral("COST"), QStringLiteral("profit")};
const std::vector<QString> kSumLabels{QStringLiteral("总 数 量"), QStringLiteral("总金额"), QStringLiteral("成      本"), QStringLiteral("毛       利    ")};

ReportSpec billSpec() {
    // Rights object 185 with refusals captioned "销售毛利单据查询" rather than the window caption; the
    // lines report below uses the same object and caption, so both windows are checked against one
    // right.
    ReportSpec r = ProfitReport(kBill, QStringLiteral("销售毛利按单查询"), QStringLiteral("QQURYGetXiaoshouMaoliBill"), ReportSpec::Summary, 185,
                                QStringLiteral("销售毛利单据查询"));
    // Entries with an empty caption, zero width and false are loaded but not shown: each row keeps
    // the bill's category code, unit, bill type, operator and ishongchong beside the visible
    // names.
    r.columns = {{QStringLiteral("BILLDATE"), QStringLiteral("单据日期"), 80},
                 {QStringLiteral("billnumber"), QStringLiteral("单据编码"), 130},
                 {QStringLiteral("SORTCODE"), QString(), 0, false},
                 {QStringLiteral("sortname"), QStringLiteral("往来单位类别"), 100},
                 {QStringLiteral("TRADEUNITIDX"), QString(), 0, false},
                 {QStringLiteral("UNITNAME"), QStringLiteral("单位名称"), 150},
                 {QStringLiteral("BILLTYPEIDX"), QString(), 0, false},
                 {QStringLiteral("BILLOFDOCUTYPE"), QStringLiteral("单据类型"), 80},
                 {QStringLiteral("OPRATORIDX"), QString(), 0, false},
                 {QStringLiteral("EMPLOYEENAME"), QStringLiteral("业务员"), 70},
                 {QStringLiteral("NUM"), QStringLiteral("数量"), 70},
                 {QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 80},
                 {QStringLiteral("COST"), QStringLiteral("成本"), 80},
                 {QStringLiteral("profit"), QStringLiteral("毛利"), 80},
                 {QStringLiteral("ishongchong"), QString(), 0, false}};
    r.queryCaption = QStringLiteral("查询");
    r.sheetName = QStringLiteral("销售毛利按单据");
    r.exportFilter = XlsOrXlsxFilter();
    r.printGroup = 209;
    r.sumFields = kSums;
    r.sumLabels = kSumLabels;
    return r;
}

ReportSpec billDetailSpec() {
    ReportSpec r = ProfitReport(kBillDetail, QStringLiteral("销售毛利按单明细"), QStringLiteral("QQURYGetXiaoshouMaoliBillSub"), ReportSpec::Detail, 185,
                                QStringLiteral("销售毛利单据查询"));
    r.columns = {{QStringLiteral("billnumber"), QStringLiteral("单号"), 130},   {QStringLiteral("UNITNAME"), QStringLiteral("单位名称"), 140},
                 {QStringLiteral("STMNAM"), QStringLiteral("仓库"), 80},        {QStringLiteral("GOODCODE"), QStringLiteral("货品编码"), 90},
                 {QStringLiteral("GOODNAME"), QStringLiteral("货品名称"), 140}, {QStringLiteral("GOODSPEC"), QStringLiteral("规格"), 80},
                 {QStringLiteral("TIAOMA"), QStringLiteral("条码"), 100},       {QStringLiteral("BATCHCODE"), QStringLiteral("批号"), 80},
                 {QStringLiteral("NUM"), QStringLiteral("数量"), 70},           {QStringLiteral("SUMMONEY"), QStringLiteral("金额"), 80},
                 {QStringLiteral("COST"), QStringLiteral("费用"), 80},          {QStringLiteral("profit"), QStringLiteral("毛利"), 80},
                 {QStringLiteral("MAINTABLEIDX"), QString(), 0, false},         {QStringLiteral("BILLTYPEIDX"), QString(), 0, false},
                 {QStringLiteral("ishongchong"), QString(), 0, false}};
    r.sheetName = QStringLiteral("销售毛利按单明细");
    r.printGroup = 209;
    r.sumFields = kSums;
    r.sumLabels = kSumLabels;
    // Types 14 and 16 are the sale and the sales return, as the tests post them.
    r.billTypes = {14, 16};
    return r;
}

// The lines open their bill by type: a return's line opens the return.

// One row per bill. Data 2 carries the first key, data 1 the second; the four texts filter the rows
// after every query and on "查找"; printing hands over every loaded row in load order.
class TXiaoshoumaoliBill : public TReportForm {
public:
    explicit TXiaoshoumaoliBill(const ReportSpec& spec) : TReportForm(spec) {
        // The default range is the last seven days, both ends at midnight: opened on the 10th, it
        // runs from the 4th to the 10th.
        const QDate today = QDate::currentDate();
        SetDates(QDateTime(today.addDays(-6), QTime(0, 0)), QDateTime(today, QTime(0, 0)));
        auto* row = new QHBoxLayout;
        // Adds one labelled edit to the filter row, and for a picker a 28-pixel ">>" button that
        // hands the edit to it; `row` is captured by reference, so this lambda is only used inside
        // the constructor.
        auto edit = [&](const QString& label, const char* name, std::function<void(QLineEdit*)> pick) {
            row->addWidget(new QLabel(label, body));
            auto* e = new QLineEdit(body);
            e->setObjectName(QString::fromLatin1(name));
            row->addWidget(e, 1);
            if (pick) {
                auto* b = new QPushButton(QStringLiteral(">>"), body);
                b->setMaximumWidth(28);
                row->addWidget(b);
                connect(b, &QPushButton::clicked, this, [e, pick] { pick(e); });
            }
            return e;
        };
        // The picked code becomes its name through SortCache(2), because the filter matches the
        // sortname column; an empty code or an inactive cache empties the edit, which drops that
        // filter.
        edtSort = edit(QStringLiteral("往来单位类别"), "edtSort", [](QLineEdit* e) {
            QString code;
            masterdata::ChooseTradeSort(0, code);
            QString name;
            if (!code.isEmpty())
                if (ClientDataSet* sorts = SortCache(2); sorts && sorts->active())
                    name = sorts->lookup(QStringLiteral("SORTCODE"), Variant(code), QStringLiteral("SORTNAME")).toString();
            e->setText(name);
        });
        edtNumber = edit(QStringLiteral("单据编码"), "edtNumber", {});
        edtSalesman = edit(QStringLiteral("业务员"), "edtSalesman", [](QLineEdit* e) {
            QString name;
            masterdata::SelectEmployee(name);
            e->setText(name);
        });
        edtUnit = edit(QStringLiteral("单位名称"), "edtUnit", [](QLineEdit* e) {
            QString name;
            SelectTradeUnitName(Variant(), name);
            e->setText(name);
        });
        // "查找" filters the rows already loaded again, with no new server query.
        btnFind = new QPushButton(QStringLiteral("查找"), body);
        btnFind->setObjectName(QStringLiteral("btnFind"));
        row->addWidget(btnFind);
        connect(btnFind, &QPushButton::clicked, this, [this] { Refilter(); });
        static_cast<QVBoxLayout*>(body->layout())->insertLayout(1, row);
    }

    void QueryArguments(int& second, Variant& first, Variant& second2) override {
        // After the base fills the arguments, data 1 becomes SecondKey and data 2 Key; the server
        // reads data 1 as a salesman and data 2 as a trade unit, -1 meaning every one.
        TReportForm::QueryArguments(second, first, second2);
        first = Variant(int32_t(SecondKey));
        second2 = Variant(int32_t(Key));
    }
    // Filtering after each load keeps the texts left in the edits in force for the new rows.
    void AfterLoad() override { Refilter(); }
    bool RowPasses(const ClientDataSet& ds, int row) const override {
        // Each non-empty text must occur, case-sensitively, in its column: "批发" passes "批发类", but
        // "q-1" does not pass "Q-1". A missing column or null value fails, so a bill with no
        // salesman drops out once a salesman text is set.
        const std::pair<QLineEdit*, const char*> tests[] = {
            {edtSort, "sortname"}, {edtNumber, "billnumber"}, {edtUnit, "UNITNAME"}, {edtSalesman, "EMPLOYEENAME"}};
        for (const auto& [edit, field] : tests) {
            const QString want = edit->text();
            if (want.isEmpty()) continue;
            const int i = ds.fieldIndex(QString::fromLatin1(field));
            const Variant v = i < 0 ? Variant() : ds.valueOfRow(row, i);
            if (v.isNull() || !v.toString().contains(want)) return false;
        }
        return true;
    }
    // Returns the whole loaded packet, including rows the texts hide: with 2 of 3 bills shown,
    // printing still gets 3.
    Variant PrintData() override { return cdsMain.data(); }
    void OpenCurrent() override {
        const int i = cdsMain.fieldIndex(QStringLiteral("billnumber"));
        // With no column, an inactive set or no rows the number is empty; the lines window still
        // queries and the server matches no bill.
        const QString number = i < 0 || !cdsMain.active() || cdsMain.isEmpty() ? QString() : cdsMain.value(i).toString();
        TReportForm* w = ShowXiaoshoumaoliBillDetail(number, dtpBegin->dateTime(), dtpEnd->dateTime());
        if (w) ShowModalAndFree(w);
    }

    int SecondKey = -1;
    QLineEdit *edtSort = nullptr, *edtNumber = nullptr, *edtSalesman = nullptr, *edtUnit = nullptr;
    QPushButton* btnFind = nullptr;
};

// The lines of the bills of one number.
class TXiaoshoumaoliBillDetail : public TReportForm {
public:
    using TReportForm::TReportForm;
    void QueryArguments(int& second, Variant& first, Variant& second2) override {
        TReportForm::QueryArguments(second, first, second2);
        // The bill number goes as data 2 and the server compares it as a value, so a quote in it
        // cannot widen the match.
        first = Variant();
        second2 = Variant(BillNumber);
    }
    QString BillNumber;
};

}  // namespace

TReportForm* ShowXiaoshoumaoliBill(int firstKey, int secondKey, const QString& begin, const QString& end) {
    // The cast holds because the kBill factory builds a TXiaoshoumaoliBill; SecondKey is set
    // before any query so that it reaches QueryArguments.
    auto* w = static_cast<TXiaoshoumaoliBill*>(ShowReport(kBill, firstKey, begin, end));
    if (!w) return nullptr;
    w->SecondKey = secondKey;
    // A first key of -1 leaves the window unqueried until "查询"; any other key queries through
    // QueryOrDiscard.
    return firstKey == -1 ? w : QueryOrDiscard(w);
}

TReportForm* ShowXiaoshoumaoliBillDetail(const QString& billNumber, const QDateTime& begin, const QDateTime& end) {
    // The number and dates are set before QueryOrDiscard, so the first query already asks for that
    // bill over the caller's days.
    auto* w = static_cast<TXiaoshoumaoliBillDetail*>(ShowReport(kBillDetail));
    if (!w) return nullptr;
    w->BillNumber = billNumber;
    w->SetDates(begin, end);
    return QueryOrDiscard(w);
}

void registerProfitPerBill() {
    RegisterReport(billSpec(), [](const ReportSpec& s) -> TReportForm* {
        auto* f = new TXiaoshoumaoliBill(s);
        // An empty list opens the lines of no bill number, which query at once.
        OnEmptyDoubleClick(f, [f] { f->OpenCurrent(); });
        return f;
    });
    RegisterReport(billDetailSpec(), [](const ReportSpec& s) -> TReportForm* { return new TXiaoshoumaoliBillDetail(s); });
}

}  // namespace belq::reports
