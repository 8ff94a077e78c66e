/*
 * Runs one numbered report in a grid window. The report number fixes the bill type, the price
 * visibility and the rights. RunQuery sends Conditions to the query server and loads the answer
 * into cdsMain, which the DBGrid shows through dsMain. Each of the two openers at the end builds
 * the form, fills Conditions (from defaults and the condition dialog, or from a handed-over
 * packet) and queries before returning it; registerJournal stores both openers in the shared
 * openers. A double click drills down to another numbered report or opens the row's bill, then
 * queries again; printing and export read the grid as shown. FormShow runs once, on first show, so
 * it sees the first query's fields.
 */
#include "QueryForm.h"

#include "ReportsRegister.h"

#include "AppClient.h"
#include "BillCatalogue.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "GridExport.h"
#include "GridLayout.h"
#include "MsgBox.h"
#include "Openers.h"
#include "PrintStyles.h"
#include "QueryServer.h"
#include "ReportConditions.h"
#include "Rights.h"
#include "SharedRoutines.h"
#include "frame/ReportFrame.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace belq::reports {

namespace {

// Caption of every message box the copy button shows.
const QString kJournal = QStringLiteral("流水账");

// Gives false for an inactive dataset, so FormShow hides the reversal button when no query has
// loaded data yet.
bool hasField(const ClientDataSet& ds, const char* name) { return ds.active() && ds.fieldIndex(QString::fromLatin1(name)) >= 0; }

// Reads the named field of the current record; a missing field or an empty dataset gives an empty
// Variant, which callers turn into 0 or an empty string.
Variant currentValue(const ClientDataSet& ds, const char* name) {
    const int i = ds.fieldIndex(QString::fromLatin1(name));
    return i < 0 || ds.isEmpty() ? Variant() : ds.value(i);
}

// The journal's copy of a bill: the bill types it copies (their rows are told by the journal name, the
// copier is their opener's "Copy" twin), with the query that lists the source lines the bill's lines quote
// together with the query that reads such a source line's reversal state.
struct Copier {
    // Bill type handed to bills::billKindOf; its journal name is matched against the row's
    // billtype text, and its opener name gives the copy opener's name.
    int type;
    const char* lineQuery;    // + the bill's IDX (null: no quoted sources)
    const char* sourceQuery;  // + a quoted line's IDX
};
// suiButton5Click searches this table in full. Entries with null queries copy without any reversal
// check. Each lineQuery lists the bill's non-zero quoted line ids, and its sourceQuery reads
// ishongchong of the header that owns one quoted line.
constexpr Copier kCopiers[] = {
    {1, "select salesubid from DEIM_STOCKORDERSUB where salesubid<>0 and maintableidx = ",
     "select a.ishongchong from DEIM_SALEORDERMTB a inner join DEIM_SALEORDERSUB b on a.idx=b.maintableidx and b.idx="},
    {2, "select QuoteSubID from DEIM_STOCKSUB where QuoteSubID<>0 and maintableidx = ",
     "select a.ishongchong from DEIM_STOCKORDERMTB a inner join DEIM_STOCKORDERSUB b on a.idx=b.maintableidx and b.idx="},
    {10, "select STOCKSUBIDX from DEIM_RESTOCKSUB where STOCKSUBIDX<>0 and maintableidx = ",
     "select a.ishongchong from DEIM_STOCKMTB a inner join DEIM_STOCKSUB b on a.idx=b.maintableidx and b.idx="},
    {15, nullptr, nullptr},
    {14, "select QuoteSubID from DEIM_SALEBILLSUB where QuoteSubID<>0 and maintableidx = ",
     "select a.ishongchong from DEIM_SALEORDERMTB a inner join DEIM_SALEORDERSUB b on a.idx=b.maintableidx and b.idx="},
    {16, "select SALESUBIDX from DEIM_SALERECEDESUB where SALESUBIDX<>0 and maintableidx = ",
     "select a.ishongchong from DEIM_SALEBILLMTB a inner join DEIM_SALEBILLSUB b on a.idx=b.maintableidx and b.idx="},
    {7, nullptr, nullptr},
    {8, nullptr, nullptr},
    {5, nullptr, nullptr},
    {6, nullptr, nullptr},
    {12, nullptr, nullptr},
    {208, nullptr, nullptr},
    {9, nullptr, nullptr},
};

// The first value of each row of a free query's answer.
QList<Variant> firstColumn(const Variant& packet) {
    QList<Variant> out;
    // A missing packet gives an empty list, and rows with no values are skipped, so a failed or
    // empty answer yields nothing to check.
    if (const DataPacket* p = packet.packet())
        for (const VariantList& r : p->rows)
            if (!r.empty()) out << r.front();
    return out;
}

}  // namespace

// Builds widgets only: Conditions stays empty until InitQuery or InitQueryWith runs, while
// BillType and PricesVisible are fixed here from the report number.
TQueryForm::TQueryForm(int reportNo, int rightsMask, QWidget* parent) : TNewForm(parent), ReportNo(reportNo), RightsMask(rightsMask) {
    setWindowTitle(QStringLiteral("查询"));
    resize(829, 600);
    BillType = GetReportBillType(reportNo);
    PricesVisible = CanSeePrices(BillType);

    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Each button is wired to its slot and appended to the bar in call order, which is its order
    // on screen.
    auto button = [&](const QString& text, void (TQueryForm::*slot)()) {
        auto* b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    btnQuery = button(QStringLiteral("查询/过滤"), &TQueryForm::btnQueryClick);
    suiButton5 = button(QStringLiteral("复制单据"), &TQueryForm::suiButton5Click);
    suiButton6 = button(QStringLiteral("过滤红冲"), &TQueryForm::suiButton6Click);
    suiButton1 = button(QStringLiteral("单据配置"), &TQueryForm::N4Click);
    suiButton2 = button(QStringLiteral("导出Excel"), &TQueryForm::Excel1Click);
    suiButton4 = button(QStringLiteral("打　　印"), &TQueryForm::N6Click);
    suiButton3 = button(QStringLiteral("退　　出"), &TQueryForm::suiButton3Click);
    // The copy and reversal-filter buttons start hidden; FormShow shows them when the report
    // number or the loaded fields call for them.
    suiButton5->setVisible(false);
    suiButton6->setVisible(false);
    bar->addStretch();
    root->addLayout(bar);

    MainGrid = new DBGrid(this);
    dsMain = new DataSetModel(&cdsMain, this);
    SetUpReportGrid(MainGrid, cdsMain, dsMain);
    MainGrid->setTitleRowHeight(20);
    MainGrid->setDataRowHeight(19);
    // Mouse tracking makes the viewport report moves with no button held, so the event filter
    // keeps MouseY current for MainGridDblClick.
    MainGrid->setMouseTracking(true);
    MainGrid->viewport()->installEventFilter(this);
    root->addWidget(MainGrid, 1);
    connect(MainGrid, &QAbstractItemView::doubleClicked, this, [this] { MainGridDblClick(); });
    // A header click passes the column's field name; MainGridTitleClick ignores names the dataset
    // lacks.
    connect(MainGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { MainGridTitleClick(MainGrid->fieldNameOfModelColumn(section)); });

    popup = new QMenu(this);
    popup->addAction(QStringLiteral("刷新查询结果"), this, &TQueryForm::N1Click);
    popup->addSeparator();
    popup->addAction(QStringLiteral("保存当前单据格式"), this, &TQueryForm::N3Click);
    popup->addAction(QStringLiteral("单据配置"), this, &TQueryForm::N4Click);
    popup->addSeparator();
    popup->addAction(QStringLiteral("打印"), this, &TQueryForm::N6Click);
    popup->addAction(QStringLiteral("导出Excel"), this, &TQueryForm::Excel1Click);
    MainGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu point arrives in viewport coordinates and is mapped to the screen before the menu
    // pops up.
    connect(MainGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { popup->popup(MainGrid->viewport()->mapToGlobal(p)); });
}

// Default path: layout first, then price columns, then the default condition rows for BillType
// built against the grid.
void TQueryForm::InitQuery() {
    LoadGridLayout(ReportNo, MainGrid);
    ShowPriceColumns();
    BuildReportConditions(BillType, MainGrid, Conditions);
}

// Keeps the handed-over packet and only adds the grid's column conditions to it, instead of
// building default rows.
void TQueryForm::InitQueryWith(const Variant& conditions) {
    Conditions = conditions;
    LoadGridLayout(ReportNo, MainGrid);
    ShowPriceColumns();
    AddColumnConditions(MainGrid, Conditions);
}

// Columns tagged above 1 follow PricesVisible, and all others keep what the layout gave. Every
// caller runs this after LoadGridLayout, so it overrides the layout's visibility for those
// columns.
void TQueryForm::ShowPriceColumns() {
    for (const DBGridColumn& c : MainGrid->columns())
        if (c.tag > 1) MainGrid->setColumnVisible(c.fieldName, PricesVisible);
}

void TQueryForm::RunQuery() {
    // data starts as Conditions and is replaced by the server's answer. When the fetch fails or
    // returns no packet, the grid keeps its old rows, filter and order.
    Variant data = Conditions;
    if (!FetchReport(ReportNo, data) || !data.packet()) return;
    // The client filter and the sort order stay in force across queries.
    const QString filter = cdsMain.filter();
    const bool filtered = cdsMain.filtered();
    const QString order = cdsMain.indexFieldNames();
    cdsMain.loadPacket(data.packetPtr());
    // The sort order is reapplied only when its field name exists in the new answer, so an answer
    // without that field drops it.
    if (!order.isEmpty() && cdsMain.fieldIndex(order) >= 0) cdsMain.setIndexFieldNames(order);
    // The filter is restored only when the answer has ishongchong, the field the reversal filter
    // tests, and the filtered flag is set back as it was. The test shows a filtered window still
    // showing 1 of 3 rows after another RunQuery.
    if (!filter.isEmpty() && cdsMain.fieldIndex(QStringLiteral("ishongchong")) >= 0) {
        cdsMain.setFilter(filter);
        cdsMain.setFiltered(filtered);
    }
}

void TQueryForm::FormShow() {
    // Only report 193 shows the copy button.
    suiButton5->setVisible(ReportNo == 193);
    setWindowTitle(ReportTitle(ReportNo));
    MainGrid->setToolTip(windowTitle());
    if (AppClient) AppClient->LoadOwnCompanyInfo();
    // Both openers run RunQuery before returning the form, so the loaded fields are known by the
    // first show.
    suiButton6->setVisible(hasField(cdsMain, "ishongchong"));
}

void TQueryForm::showEvent(QShowEvent* e) {
    TNewForm::showEvent(e);
    // shown_ limits FormShow to the first show; later shows after hiding skip it.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

bool TQueryForm::eventFilter(QObject* watched, QEvent* event) {
    // The pointer's height over the whole grid, title row included.
    if (MainGrid && watched == MainGrid->viewport() && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonDblClick))
        MouseY = static_cast<QMouseEvent*>(event)->position().toPoint().y() + MainGrid->horizontalHeader()->height();
    return TNewForm::eventFilter(watched, event);
}

void TQueryForm::btnQueryClick() {
    // A cancelled dialog leaves the rows as they are.
    if (AskReportConditions(Conditions, Variant())) RunQuery();
}

void TQueryForm::MainGridDblClick() {
    // An empty grid, or a pointer height under 22, does nothing. The tests treat MouseY 10 as the
    // title row and 40 as a data row.
    if (cdsMain.isEmpty() || MouseY < 22) return;
    // target 0 means no drill-down report; it is checked before opening one.
    const int target = GetDetailReport(ReportNo);
    // Conditions are added to work, not to Conditions; the test checks that the window's own
    // condition rows are unchanged after a drill-down.
    Variant work = Conditions;
    const int idx = currentValue(cdsMain, "IDX").toInt();
    bool openTarget = false;
    // Summary numbers add one condition taken from the current row and open the detail report.
    // Detail numbers open the row's bill instead. Numbers not listed here only query again.
    switch (ReportNo) {
        case 23:
        case 25:
        case 31:
        case 35:
        case 37:
        case 43:
            SetTradeUnitCondition(work, idx, currentValue(cdsMain, "UnitName").toString());
            openTarget = true;
            break;
        case 24:
        case 26:
        case 32:
        case 36:
        case 38:
        case 44:
            SetBillNumberCondition(work, currentValue(cdsMain, "BillNumber").toString());
            openTarget = true;
            break;
        case 27:
        case 29:
        case 33:
        case 39:
        case 41:
        case 45:
        case 153:
        case 157:
        case 161:
        case 165:
        case 167:
        case 169:
        case 171:
        case 173:
        case 997:
        case 999:
        case 899: {
            // The spec is appended in 【】 only when its trimmed text is non-empty, and it is
            // appended as read from the row.
            QString name = currentValue(cdsMain, "GoodName").toString();
            const QString spec = currentValue(cdsMain, "GoodSpec").toString().trimmed();
            if (!spec.isEmpty()) name += QStringLiteral("【") + currentValue(cdsMain, "GoodSpec").toString() + QStringLiteral("】");
            SetGoodsCondition(work, idx, name);
            // Report 899 also narrows the target to the row's warehouse and batch.
            if (ReportNo == 899) {
                SetWarehouseCondition(work, currentValue(cdsMain, "StmID").toInt(), currentValue(cdsMain, "StmName").toString());
                SetBatchCondition(work, currentValue(cdsMain, "BatchID").toInt(), currentValue(cdsMain, "BatchCode").toString());
            }
            openTarget = true;
            break;
        }
        case 151:
        case 155:
        case 159:
        case 163:
            SetWarehouseCondition(work, idx, currentValue(cdsMain, "StmName").toString());
            openTarget = true;
            break;
        case 28:
        case 30:
        case 34:
        case 40:
        case 42:
        case 46:
        case 154:
        case 158:
        case 162:
        case 166:
        case 168:
        case 170:
        case 172:
        case 174:
        case 193:
        case 210:
        case 898:
        case 996:
        case 998:
            // The bill type comes from the row's BillTypeIDX. The 898 test shows a row with IDX 0
            // opens nothing, while IDX 9001 opens that sale bill.
            OpenBillByType(currentValue(cdsMain, "BillTypeIDX").toInt(), idx);
            break;
        default:
            break;
    }
    if (openTarget && target != 0) OpenReportWithConditions(target, work);
    // Runs after every double click that passed the checks above, whichever case was taken.
    RunQuery();
}

void TQueryForm::suiButton5Click() {
    if (cdsMain.isEmpty()) return;
    // ishongchong 2 refuses the copy; the test's W-3 fixture has 2 and gets this message, while 0
    // passes.
    if (currentValue(cdsMain, "ishongchong").toInt() == 2) {
        msgbox::ShowMessageBox(QStringLiteral("红冲单不能复制！！"), kJournal, 1);
        return;
    }
    const int idx = currentValue(cdsMain, "idx").toInt();
    const QString type = currentValue(cdsMain, "billtype").toString();
    const Copier* copier = nullptr;
    // Keeps the last entry whose journal name equals the row's billtype text; a type with no entry
    // leaves copier null.
    for (const Copier& c : kCopiers)
        if (type == QString::fromUtf8(bills::billKindOf(c.type).journalName())) copier = &c;
    if (!copier) {
        msgbox::ShowMessageBox(QStringLiteral("该单据无法复制！！"), kJournal, 1);
        return;
    }
    // Only types with queries are checked. Each quoted line id from lineQuery is looked up with
    // sourceQuery, and a non-zero first value refuses the copy. A failed line query skips the
    // whole check, and a failed source query skips that line.
    if (copier->lineQuery) {
        Variant lines;
        if (QueryAccountSQL(QString::fromUtf8(copier->lineQuery) + QString::number(idx), lines)) {
            for (const Variant& line : firstColumn(lines)) {
                Variant source;
                if (!QueryAccountSQL(QString::fromUtf8(copier->sourceQuery) + QString::number(line.toInt64()), source)) continue;
                const QList<Variant> states = firstColumn(source);
                if (!states.isEmpty() && states.front().toInt() != 0) {
                    msgbox::ShowMessageBox(QStringLiteral("该单据的引用单据已红冲,不能复制！！"), kJournal, 1);
                    return;
                }
            }
        }
    }
    // The name is "Copy" plus the bill opener's name after its first four characters; an opener
    // named ShowSaleBill gives CopySaleBill, the name the copy test hooks.
    const QString name = QStringLiteral("Copy") + QString::fromLatin1(bills::billKindOf(copier->type).opener).mid(4);
    const auto& openers = sharedOpeners().bills;
    const auto it = openers.find(name);
    // A missing or empty entry gets the same refusal as an unknown bill type.
    if (it == openers.end() || !it->second) {
        msgbox::ShowMessageBox(QStringLiteral("该单据无法复制！！"), kJournal, 1);
        return;
    }
    // The copy opener gets false, the bill's idx and 0; a returned widget is shown modally and
    // freed.
    if (QWidget* w = it->second(false, idx, 0)) ShowModalAndFree(w);
}

void TQueryForm::suiButton6Click() {
    // Filtering is switched off while the filter text changes and back on afterwards. An empty
    // text shows every row: 3 rows in the test, against 1 with ishongchong=0.
    cdsMain.setFiltered(false);
    // The current filter text decides the direction: empty means reversed bills are showing now.
    if (cdsMain.filter().isEmpty()) {
        cdsMain.setFilter(QStringLiteral("ishongchong=0"));
        suiButton6->setText(QStringLiteral("显示红冲"));
    } else {
        cdsMain.setFilter(QString());
        suiButton6->setText(QStringLiteral("过滤红冲"));
    }
    cdsMain.setFiltered(true);
}

void TQueryForm::MainGridTitleClick(const QString& field) {
    if (!field.isEmpty() && cdsMain.fieldIndex(field) >= 0) SortDataSetBy(cdsMain, field);
}

void TQueryForm::N3Click() { SaveGridColumns(ReportNo, MainGrid); }

// After editing, the layout is reloaded and the price columns reapplied, in the same order as at
// init.
void TQueryForm::N4Click() {
    EditGridLayout(ReportNo, MainGrid);
    LoadGridLayout(ReportNo, MainGrid);
    ShowPriceColumns();
}

void TQueryForm::N6Click() {
    if (cdsMain.isEmpty()) return;
    if (!CheckRight(RightsMask, kRightPrint)) return;
    // Design mode needs the design bit in RightsMask or a super user; printing itself needs rows
    // and the print right.
    const bool design = HasRightBit(RightsMask, kRightDesign) || IsSuperUser();
    const Variant header = printing::BuildPrintHeader(Conditions);
    // The rows as shown: filtered and sorted, one field per grid column.
    ClientDataSet temp;
    QVector<FieldDef> fields;
    std::vector<int> from;
    // from maps each output field to its dataset index, and grid columns with no such field are
    // skipped. Columns BillNumber, X and UnitName, over fields at 3 and 1, give from = {3, 1}.
    // Each copied field definition takes the grid's spelling of the name.
    for (const DBGridColumn& c : MainGrid->columns()) {
        const int i = cdsMain.fieldIndex(c.fieldName);
        if (i < 0) continue;
        FieldDef d = cdsMain.fields()[i];
        d.name = c.fieldName;
        fields.push_back(d);
        from.push_back(i);
    }
    DataPacket p;
    p.fields = fields;
    for (int r = 0; r < cdsMain.recordCount(); ++r) {
        VariantList row;
        for (int i : from) row.push_back(cdsMain.valueAt(r, i));
        p.rows.push_back(std::move(row));
    }
    // The print data is derived from the grid together with this packet, in grid column order.
    const Variant data = printing::BuildPrintDataFromGrid(*MainGrid, Variant(std::move(p)));
    printing::PrintReportGroup(ReportNo, header, data, design);
}

void TQueryForm::Excel1Click() {
    if (cdsMain.isEmpty()) return;
    // Export needs rows and the export right, and writes the grid itself, not cdsMain.
    if (!CheckRight(RightsMask, kRightExport)) return;
    xls::SaveGridToExcel(*MainGrid);
}

void TQueryForm::suiButton3Click() { Close(); }

// Returns null without the look right or when the dialog is cancelled; otherwise the caller owns
// the returned form.
TQueryForm* ShowNumberedReport(int reportNo) {
    const int mask = GetRightsMask(reportNo);
    if (!CheckRight(mask, kRightLook)) return nullptr;
    auto* form = new TQueryForm(reportNo, mask);
    form->InitQuery();
    // The flag is true only for report 210 and is cleared right after the dialog, whatever it
    // answered. The test shows 210 opening with active data and the flag false again.
    if (AppClient) AppClient->AutoConfirmQuery = reportNo == 210;
    const bool confirmed = AskReportConditions(form->Conditions, Variant());
    if (AppClient) AppClient->AutoConfirmQuery = false;
    if (!confirmed) {
        // The form is deleted before it is ever shown.
        delete form;
        return nullptr;
    }
    form->RunQuery();
    return form;
}

// No dialog is shown: the handed packet becomes Conditions, the query runs at once, and the form
// is returned even when the query fails.
TQueryForm* ShowNumberedReportWith(int reportNo, const Variant& conditions) {
    const int mask = GetRightsMask(reportNo);
    if (!CheckRight(mask, kRightLook)) return nullptr;
    auto* form = new TQueryForm(reportNo, mask);
    form->InitQueryWith(conditions);
    form->RunQuery();
    return form;
}

// Stores both openers in the shared table. The drill-down test catches OpenReportWithConditions by
// replacing showNumberedReportWith.
void registerJournal() {
    SharedOpeners& o = sharedOpeners();
    o.showNumberedReport = [](int reportNo) -> IFormInformation* { return ShowNumberedReport(reportNo); };
    o.showNumberedReportWith = [](int reportNo, const Variant& conditions) -> QWidget* { return ShowNumberedReportWith(reportNo, conditions); };
}

}  // namespace belq::reports
