#pragma once
// TReportForm: the one window of the summary and detail reports. A report is a row of its own
// (ReportSpec: class name, caption, server command, rights object, columns, filters, print fields,
// sums, drill-down) and, where it needs more, a small subclass overriding a hook. The server computes
// every figure through one command (QTwoDataByIntAndDate); the window loads the answer unchanged and
// adds only presentation: footer sums of the visible rows, the client filter, sorting on a title
// click, red-reversal colours, export, print and the drill-down (summary row -> its detail window,
// detail row -> the bill that made it).
//
// Opening (ShowReport): view right on the rights object (none: no check), size, default dates, the
// column-visibility rows when the report asks for them; a detail opened with a key (not -1) sets its
// dates from the two texts and queries at once. A summary opens empty and queries on its button.

#include "ClientDataSet.h"
#include "FrmXxx.h"
#include "Variant.h"
#include "lists/Pickers.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

class QDateTimeEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;

namespace belq {
class DBGrid;
class DataSetModel;
}  // namespace belq

namespace belq::reports {

// A grid column: field, title, width; a hidden column stays in the rows (drill-down keys).
struct ReportColumn {
    QString field;
    QString title;
    int width = 90;
    bool visible = true;
};

// A field of the print rows, named by its caption and filled from a row column.
struct PrintField {
    enum Type { Text, Date, Float, FloatText };  // FloatText: the amount's text form
    QString caption;
    QString field;
    Type type = Text;
    int size = 20;  // text fields: GBK bytes; longer values are cut
};

// An edit of the client filter: its label and the column its text must occur in.
struct FilterEdit {
    QString label;
    QString field;
};

// The conditions of the "查询条件" dialog (GetSelectCondition) and the column each one is tested
// against by a report (empty: the report does not test it).
struct ConditionColumns {
    QString partner, salesman, warehouse, billNumber, summary, remark, spec, goodsSort, contract, tradeSort, department, batch, price, goods;
    // A set condition the report cannot test rejects every row (else it is ignored).
    bool rejectUntested = false;
};

// The grid of the report windows over the rows of `model`: read-only, selecting whole rows, the rows of
// a reversing or reversed bill (by their ishongchong) in the colours of TReportForm::RowColor.
void SetUpReportGrid(DBGrid* grid, const ClientDataSet& rows, DataSetModel* model);

// The export filter of the reports whose save dialog offers .xlsx beside .xls.
inline QString XlsOrXlsxFilter() { return QStringLiteral(".xls|*.xls|.xlsx|*.xlsx"); }

struct ReportSpec {
    enum Kind { Summary, Detail };
    // Default dates at opening: begin = today - 7 and end = today (00:00); today both; the first day of
    // the month to today; the current date and time in both.
    enum Dates { LastWeek, Today, MonthStart, NowBoth };
    // The second integer argument of the query: 0, the user IDX, the window's key, -1.
    enum SecondInt { Zero, UserIdx, Key, MinusOne };

    QString className;  // the dispatcher key and drill-down name
    QString caption;
    QString refusalCaption;    // the caption of the rights refusals; empty: the caption
    QString actionCaption;     // the caption of the export and print refusals; empty: refusalCaption
    QString command;           // "QQURYGet..." / "QSELEGet..."
    int rightsObject = 0;      // 0: opens and acts without a check
    bool rightsTable = false;  // check with the loaded rights table (CheckRight) instead of the server
    Kind kind = Summary;
    Dates dates = LastWeek;
    SecondInt secondInt = Zero;
    QString queryCaption = QStringLiteral("查询");
    QString beginLabel = QStringLiteral("起始日期"), endLabel = QStringLiteral("终止日期");
    std::vector<ReportColumn> columns;
    std::vector<QString> sortFields;  // the columns whose title click sorts
    std::vector<FilterEdit> filters;  // the client filter edits ("过滤"); none: no filter row
    bool conditions = false;          // the "查询条件" button
    ConditionColumns conditionColumns;
    bool columnVisibility = false;  // stored column visibility (grid layout rows of type -1)
    bool canExport = true, canPrint = true;
    bool printButton = true;  // false: printing only from the main menu
    // Non-empty: a main menu "基本操作" holding this query item, "打印" and "退出".
    QString menuQueryItem;
    bool exportChecked = true, printChecked = true;       // false: export / print need no right
    QString sheetName;                                    // export sheet; empty: the caption
    QString exportFilter = QStringLiteral(".xls|*.xls");  // the export save dialog's filter
    std::vector<PrintField> print;
    int printGroup = 0;                                             // 0: the rights object
    std::vector<QString> sumFields = {QStringLiteral("SUMMONEY")};  // footer totals, one edit each
    std::vector<QString> sumLabels = {QStringLiteral("总 金 额")};
    // Summary drill-down: the detail window opened with the row's key and name and the window's dates.
    QString detailClass;
    QString keyField = QStringLiteral("IDX"), nameField;
    // Detail drill-down: the bill types whose rows open their bill, and the row columns naming it.
    std::vector<int> billTypes;
    QString billTypeField = QStringLiteral("BILLTYPEIDX"), billField = QStringLiteral("MAINTABLEIDX");
    int width = 867, height = 589;
};

// A report's window class, caption and query command, and the rights object that guards it (0: none).
inline ReportSpec NamedReport(QString className, QString caption, QString command, int rightsObject = 0) {
    ReportSpec s;
    s.className = std::move(className);
    s.caption = std::move(caption);
    s.command = std::move(command);
    s.rightsObject = rightsObject;
    return s;
}

class TReportForm : public TFRM_XXX {
    Q_OBJECT
public:
    explicit TReportForm(const ReportSpec& spec, QWidget* parent = nullptr);

    const ReportSpec& spec() const { return spec_; }

    // ---- State
    int Key = -1;             // the report key (-1: all keys)
    QString KeyName;          // its display name (some windows show it)
    QString Command;          // the command of the last query
    QStringList KeptFilters;  // one per filter edit, only while a filter action runs
    Variant Packet2;          // the second packet of the last answer

    // ---- Parts
    QDateTimeEdit *dtpBegin = nullptr, *dtpEnd = nullptr;
    QPushButton* btnQuery = nullptr;
    QPushButton* MYC_Button1 = nullptr;  // 查询条件
    std::vector<QLineEdit*> filterEdits;
    QPushButton* Button2 = nullptr;  // 过滤
    DBGrid* dgMain = nullptr;
    ClientDataSet cdsMain;
    DataSetModel* dsMain = nullptr;
    std::vector<QLineEdit*> sumEdits;  // one per sum field (DBSumMoney first)
    QPushButton *BtnPrint = nullptr, *BtnExcel = nullptr, *ButExit = nullptr;
    QMenuBar* mainMenu = nullptr;  // the "基本操作" menu of the windows that have one
    // Rows members add their own controls to: the date row, the filter row (created on demand), the
    // bottom row (left of the total).
    QHBoxLayout *topRow = nullptr, *filterRow = nullptr, *bottomRow = nullptr;

    // ---- Operations
    bool RunQuery() override;                             // one server call; on success the rows replace the old ones
    void ApplyFilter();                                   // "过滤": the kept texts from the edits, re-filter, empty them
    void SelectCondition();                               // "查询条件"
    void Refilter();                                      // filtering off, empty expression, on
    void SetFilterExpression(const QString& expression);  // an expression filter that stays set
    void SortByTitle(const QString& field);
    virtual void ExportRows();  // "导出"
    // The save dialog (the report's filter), then the export of the grid into the report's sheet.
    void SaveRows();
    virtual void PrintRows();  // "打印"
    void DrillDown();          // double click
    void SetDates(const QDateTime& begin, const QDateTime& end);
    // The total of a sum field over the visible rows, as the footer shows it.
    QString SumText(int index) const;

    // The row colour by ishongchong: 2 the reversing bill, 1 the reversed bill; invalid: the grid's.
    static QColor RowColor(int ishongchong);

    // Rights (by the report's object): view 1, print 8, design 16, export 32.
    bool HasReportRight(int bit) const;

    // ---- Hooks for the reports that need more than their row
    // The query's second integer and packets (defaults: per SecondInt; the key for a detail, else empty).
    virtual void QueryArguments(int& second, Variant& first, Variant& second2);
    // After a successful load (default: re-filter for a report with filter edits).
    virtual void AfterLoad();
    // Whether a row passes the client filter (default: the kept texts and conditions).
    virtual bool RowPasses(const ClientDataSet& ds, int row) const;
    // The drill-down from the current row (default: per kind).
    virtual void OpenCurrent();
    // The print header packet (default: begindate and enddate of the pickers).
    virtual Variant PrintHeader();
    // The print data packet (default: the print fields over the visible rows in order).
    virtual Variant PrintData();
    // The detail opener's dates: the window's dates as "yyyy-MM-dd".
    QString BeginText() const;
    QString EndText() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

    const ReportSpec& spec_;
    // The kept "查询条件" values while a condition filter runs.
    masterdata::TSelectConditions Cond;

private:
    friend TReportForm* ShowReport(const QString&, int, const QString&, const QString&, const QString&);
    void updateSums();
    void applyColumnVisibility();
    void setDefaultDates();
    Variant gridConfig_;
    bool shownOnce_ = false;
};

// ---- The table of report windows
// Registers a report: its class name opens it from the menu (a hosted tab) and from drill-downs.
// `make` builds a subclass; empty: a plain TReportForm. The table keeps its own copy of the row.
using ReportMaker = std::function<TReportForm*(const ReportSpec& spec)>;
void RegisterReport(const ReportSpec& spec, ReportMaker make = {});
const ReportSpec* FindReport(const QString& className);

// The opener of every report window: nullptr when unknown or refused (the refusal was shown) or when
// anything failed. A detail with key != -1 takes its dates from the texts ("yyyy-MM-dd"; empty: its
// default) and queries before it is answered.
TReportForm* ShowReport(const QString& className, int key = -1, const QString& begin = QString(), const QString& end = QString(),
                        const QString& name = QString());
// A summary's drill-down and the menus' modal use: opens and shows modally, frees it when it closes.
bool ShowReportModal(const QString& className, int key, const QString& begin, const QString& end, const QString& name);

// The openers' last step: runs `step` on the window just opened (null: nothing, null answered); when
// it throws, the window is deleted and the answer is null.
template <class W, class F>
W* DiscardOnFailure(W* w, F&& step) {
    if (!w) return nullptr;
    try {
        step();
    } catch (const std::exception& e) {
        qWarning("report opener: %s", e.what());
        delete w;
        return nullptr;
    }
    return w;
}
// The same with the window's query as the step.
template <class W>
W* QueryOrDiscard(W* w) {
    return DiscardOnFailure(w, [w] { w->RunQuery(); });
}

}  // namespace belq::reports
