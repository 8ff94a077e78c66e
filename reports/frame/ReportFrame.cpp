/*
 * Builds the generic report window from a registered ReportSpec and runs its lifecycle: opening,
 * querying the server, client-side filtering, footer sums, sorting, export, print and drill-down.
 * A file-local registry maps class names to a spec copy and an optional maker; ShowReport builds
 * the form, checks the view right, applies dates and key, and may query at once. RunQuery loads
 * the first answer packet into cdsMain, then AfterLoad and updateSums run. Filtering stays enabled
 * on cdsMain, and RowPasses decides each row from KeptFilters and Cond. Those two are filled only
 * for the duration of one Refilter call.
 */
#include "ReportFrame.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "Dispatcher.h"
#include "GridExport.h"
#include "MsgBox.h"
#include "Openers.h"
#include "PrintStyles.h"
#include "Rights.h"
#include "SharedRoutines.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace belq::reports {

namespace {

struct Registered {
    // Forms keep a reference to this spec (spec_), so it must outlive every form built from it;
    // map nodes do not move when other entries are added.
    ReportSpec spec;  // the table's own copy: it stays where it is while the table lives
    ReportMaker make;
};

// A function-local static, so the table exists before the first RegisterReport call, whatever the
// order of static initialisation.
std::map<QString, Registered>& registry() {
    static std::map<QString, Registered> r;
    return r;
}

// The text of a value as a filter compares it: a null is an empty text.
QString textOf(const Variant& v) { return v.isNull() ? QString() : v.toString(); }

// Cuts a text to `bytes` bytes of its GBK form (one byte below 0x80, two otherwise), never inside a
// character.
QString cutGbk(const QString& s, int bytes) {
    // n is the running byte count. A character that would push it past `bytes` ends the text
    // before that character. Example: "ab" plus two CJK characters with bytes = 4 gives 1+1+2 = 4
    // after the first CJK character; the second would make 6, so three characters are returned.
    int n = 0;
    for (int i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        const int w = c < 0x80 ? 1 : 2;
        if (n + w > bytes) return s.left(i);
        n += w;
        // A surrogate pair is counted once, as two bytes, and its low half is skipped so the cut
        // never separates the pair.
        if (QChar::isHighSurrogate(c) && i + 1 < s.size()) ++i;
    }
    return s;
}

// Midnight of the day, the time the date pickers get for every default except NowBoth.
QDateTime dayStart(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

}  // namespace

TReportForm::TReportForm(const ReportSpec& spec, QWidget* parent) : TFRM_XXX(parent), spec_(spec) {
    setObjectName(spec.className);
    setWindowTitle(spec.caption);
    Command = spec.command;

    // Everything is laid out on `body` in four rows: dates and query, the optional filter edits,
    // the grid, then sums and buttons.
    auto* root = new QVBoxLayout(body);
    root->setContentsMargins(4, 4, 4, 4);
    topRow = new QHBoxLayout;
    dtpBegin = new QDateTimeEdit(body);
    dtpEnd = new QDateTimeEdit(body);
    for (QDateTimeEdit* e : {dtpBegin, dtpEnd}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    topRow->addWidget(new QLabel(spec.beginLabel, body));
    topRow->addWidget(dtpBegin);
    topRow->addWidget(new QLabel(spec.endLabel, body));
    topRow->addWidget(dtpEnd);
    btnQuery = new QPushButton(spec.queryCaption, body);
    topRow->addWidget(btnQuery);
    // The lambda discards RunQuery's bool result.
    connect(btnQuery, &QPushButton::clicked, this, [this] { RunQuery(); });
    if (spec.conditions) {
        MYC_Button1 = new QPushButton(QStringLiteral("查询条件"), body);
        topRow->addWidget(MYC_Button1);
        connect(MYC_Button1, &QPushButton::clicked, this, [this] { SelectCondition(); });
    }
    topRow->addStretch();
    root->addLayout(topRow);

    // There is one line edit per FilterEdit, in spec order; RowPasses pairs edit i with
    // spec_.filters[i] by that same index.
    if (!spec.filters.empty()) {
        filterRow = new QHBoxLayout;
        for (const FilterEdit& f : spec.filters) {
            filterRow->addWidget(new QLabel(f.label, body));
            auto* e = new QLineEdit(body);
            filterEdits.push_back(e);
            filterRow->addWidget(e, 1);
        }
        Button2 = new QPushButton(QStringLiteral("过滤"), body);
        filterRow->addWidget(Button2);
        connect(Button2, &QPushButton::clicked, this, [this] { ApplyFilter(); });
        root->addLayout(filterRow);
    }

    dgMain = new DBGrid(body);
    // The model reads cdsMain by pointer, so the dataset member must outlive dsMain, which is
    // parented to the form.
    dsMain = new DataSetModel(&cdsMain, this);
    SetUpReportGrid(dgMain, cdsMain, dsMain);
    dgMain->setToolTip(spec.sheetName.isEmpty() ? spec.caption : spec.sheetName);
    for (const ReportColumn& c : spec.columns) {
        DBGridColumn col;
        col.fieldName = c.field;
        col.title = c.title;
        col.titleHint = c.title;
        col.width = c.width;
        col.visible = c.visible;
        dgMain->addColumn(col);
    }
    connect(dgMain, &QAbstractItemView::doubleClicked, this, [this] { DrillDown(); });
    // The clicked section is turned into its field name; SortByTitle then ignores fields that are
    // not listed in sortFields.
    connect(dgMain->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) { SortByTitle(dgMain->fieldNameOfModelColumn(section)); });
    root->addWidget(dgMain, 1);

    bottomRow = new QHBoxLayout;
    for (size_t i = 0; i < spec.sumFields.size(); ++i) {
        // A missing label falls back to the field name itself.
        bottomRow->addWidget(new QLabel(i < spec.sumLabels.size() ? spec.sumLabels[i] : spec.sumFields[i], body));
        auto* e = new QLineEdit(body);
        e->setReadOnly(true);
        // The first sum edit is always named DBSumMoney and the later ones DBSum1, DBSum2 and so
        // on, so code can look them up by name.
        e->setObjectName(i == 0 ? QStringLiteral("DBSumMoney") : QStringLiteral("DBSum%1").arg(i));
        sumEdits.push_back(e);
        bottomRow->addWidget(e);
    }
    bottomRow->addStretch();
    BtnPrint = new QPushButton(QStringLiteral("打印"), body);
    BtnExcel = new QPushButton(QStringLiteral("导出"), body);
    ButExit = new QPushButton(QStringLiteral("退出"), body);
    // Print needs both the canPrint right and printButton; with printButton false, printing stays
    // reachable only through the menu item added below.
    BtnPrint->setVisible(spec.canPrint && spec.printButton);
    BtnExcel->setVisible(spec.canExport);
    for (QPushButton* b : {BtnPrint, BtnExcel, ButExit}) bottomRow->addWidget(b);
    connect(BtnPrint, &QPushButton::clicked, this, [this] { PrintRows(); });
    connect(BtnExcel, &QPushButton::clicked, this, [this] { ExportRows(); });
    connect(ButExit, &QPushButton::clicked, this, [this] { Close(); });
    root->addLayout(bottomRow);
    if (!spec.menuQueryItem.isEmpty()) {
        mainMenu = new QMenuBar(this);
        mainMenu->setObjectName(QStringLiteral("MainMenu1"));
        QMenu* basic = mainMenu->addMenu(QStringLiteral("基本操作"));
        basic->addAction(spec.menuQueryItem, this, [this] { RunQuery(); });
        if (spec.canPrint) basic->addAction(QStringLiteral("打印"), this, [this] { PrintRows(); });
        basic->addAction(QStringLiteral("退出"), this, [this] { Close(); });
        // The menu bar is attached only when the form already has a box layout; otherwise it is
        // created but not set on any layout.
        if (auto* l = qobject_cast<QBoxLayout*>(layout())) l->setMenuBar(mainMenu);
    }

    // Filtering stays on: the row test passes every row while no text or condition is kept.
    cdsMain.onFilterRecord = [this](const ClientDataSet& ds, int row) { return RowPasses(ds, row); };
    // The dataset calls onFilterRecord, which asks the virtual RowPasses, so subclasses decide row
    // visibility.
    cdsMain.setFiltered(true);
    // resize comes before the default dates; ShowReport may overwrite those dates afterwards.
    resize(spec.width, spec.height);
    setDefaultDates();
}

void TReportForm::setDefaultDates() {
    const QDate today = QDate::currentDate();
    switch (spec_.dates) {
        case ReportSpec::LastWeek:
            SetDates(dayStart(today.addDays(-7)), dayStart(today));
            break;
        case ReportSpec::Today:
            SetDates(dayStart(today), dayStart(today));
            break;
        case ReportSpec::MonthStart:
            SetDates(dayStart(QDate(today.year(), today.month(), 1)), dayStart(today));
            break;
        case ReportSpec::NowBoth: {
            const QDateTime now = QDateTime::currentDateTime();
            SetDates(now, now);
            break;
        }
    }
}

void TReportForm::SetDates(const QDateTime& begin, const QDateTime& end) {
    dtpBegin->setDateTime(begin);
    dtpEnd->setDateTime(end);
}

QString TReportForm::BeginText() const { return dtpBegin->date().toString(QStringLiteral("yyyy-MM-dd")); }
QString TReportForm::EndText() const { return dtpEnd->date().toString(QStringLiteral("yyyy-MM-dd")); }

// Any other value, including 0, returns an invalid colour, and the cell colour function then
// leaves the background unchanged.
QColor TReportForm::RowColor(int ishongchong) {
    if (ishongchong == 2) return QColor(211, 36, 17);
    if (ishongchong == 1) return QColor(208, 56, 107);
    return QColor();
}

void SetUpReportGrid(DBGrid* grid, const ClientDataSet& rows, DataSetModel* model) {
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The lambda captures `rows` by reference, so the dataset must live as long as the grid. The
    // ishongchong column is looked up per cell; when it is absent, nothing is recoloured.
    grid->setCellColorFunction([&rows](const QModelIndex& index, const QString&, QColor& background, QColor&) {
        const int f = rows.fieldIndex(QStringLiteral("ishongchong"));
        if (f < 0) return;
        const QColor c = TReportForm::RowColor(rows.valueAt(index.row(), f).toInt());
        if (c.isValid()) background = c;
    });
}

// A rights object of zero or below grants everything. A rights-table report checks the cached
// mask, with superusers passing. Otherwise the server decides, and the answer is false when there
// is no AppClient.
bool TReportForm::HasReportRight(int bit) const {
    if (spec_.rightsObject <= 0) return true;
    if (spec_.rightsTable) return IsSuperUser() || HasRightBit(GetRightsMask(spec_.rightsObject), bit);
    return AppClient && AppClient->HasRight(AppClient->UserIdx, spec_.rightsObject, bit);
}

namespace {

// The refusal of a right: the rights table's own message, or the report's text under its caption.
bool allowed(const TReportForm& f, const ReportSpec& spec, int bit, const QString& refusal) {
    // The checks run in a fixed order. First, no rights object means allowed. Next, export or
    // print whose check the spec turned off is allowed. A rights-table report then returns
    // CheckRight's answer and shows no box here. Only the server path shows `refusal`.
    if (spec.rightsObject <= 0) return true;
    if ((bit == kRightExport && !spec.exportChecked) || (bit == kRightPrint && !spec.printChecked)) return true;
    if (spec.rightsTable) return IsSuperUser() || CheckRight(GetRightsMask(spec.rightsObject), bit);
    if (f.HasReportRight(bit)) return true;
    // Export and print refusals use actionCaption when it is set. The view refusal, and the others
    // when actionCaption is empty, use refusalCaption, or the caption when that is empty too.
    const QString caption = bit != kRightLook && !spec.actionCaption.isEmpty() ? spec.actionCaption
                            : spec.refusalCaption.isEmpty()                    ? spec.caption
                                                                               : spec.refusalCaption;
    TAppClient::ShowMsgBox(refusal, caption, 1);
    return false;
}

}  // namespace

void TReportForm::QueryArguments(int& second, Variant& first, Variant& second2) {
    switch (spec_.secondInt) {
        case ReportSpec::Zero:
            second = 0;
            break;
        case ReportSpec::UserIdx:
            second = AppClient ? AppClient->UserIdx : 0;
            break;
        case ReportSpec::Key:
            second = Key;
            break;
        case ReportSpec::MinusOne:
            second = -1;
            break;
    }
    // Only a Detail report sends its Key, as a 32-bit integer, in the first packet slot; a summary
    // sends a null. The second packet always goes out null.
    first = spec_.kind == ReportSpec::Detail ? Variant(int32_t(Key)) : Variant();
    second2 = Variant();
}

bool TReportForm::RunQuery() {
    // Command is reset from the spec on each query, so a subclass that changed it does not carry
    // the change into the next call.
    Command = spec_.command;
    int second = 0;
    Variant first, packet2;
    QueryArguments(second, first, packet2);
    bool ok = false;
    OleCheck(ServerClient().QTwoDataByIntAndDate(AppClient->AccountIdx, second, dtpBegin->dateTime(), dtpEnd->dateTime(), first, packet2, Command, ok));
    // On failure, or when the answer carries no packet, the old rows, Packet2 and sums stay as
    // they were.
    if (!ok || !first.packet()) return false;
    {
        const bool was = dgMain->updatesEnabled();
        // Repaints are held during the load and then restored to their previous state rather than
        // forced on.
        dgMain->setUpdatesEnabled(false);
        cdsMain.loadPacket(first.packetPtr());
        dgMain->setUpdatesEnabled(was);
    }
    Packet2 = packet2;
    // AfterLoad may re-filter, which already updates the sums; updateSums here covers reports
    // without filter edits.
    AfterLoad();
    updateSums();
    return true;
}

void TReportForm::AfterLoad() {
    if (!spec_.filters.empty()) Refilter();
}

void TReportForm::Refilter() {
    // Switching filtering off and on makes the dataset re-test every row through RowPasses. The
    // empty expression also drops any expression set by SetFilterExpression.
    cdsMain.setFiltered(false);
    cdsMain.setFilter(QString());
    cdsMain.setFiltered(true);
    updateSums();
}

void TReportForm::SetFilterExpression(const QString& expression) {
    cdsMain.setFiltered(false);
    cdsMain.setFilter(expression);
    cdsMain.setFiltered(true);
    updateSums();
}

void TReportForm::ApplyFilter() {
    // The edit texts exist only while this Refilter runs. A later Refilter, such as the one after
    // the next load, runs with an empty list and lets those rows through.
    KeptFilters.clear();
    for (QLineEdit* e : filterEdits) KeptFilters << e->text();
    Refilter();
    KeptFilters.clear();
}

void TReportForm::SelectCondition() {
    auto& dialog = masterdata::selectConditionDialog();
    masterdata::TSelectConditions c;
    c.showPrice = true;
    // A missing or cancelled dialog leaves an empty condition set, so this Refilter tests no
    // conditions. Cond is cleared right after the pass, like KeptFilters.
    if (!dialog || !dialog(c)) c = masterdata::TSelectConditions();
    Cond = c;
    Refilter();
    Cond = masterdata::TSelectConditions();
}

bool TReportForm::RowPasses(const ClientDataSet& ds, int row) const {
    // An absent column or a null value both read as an empty text, which contains only an empty
    // search text.
    auto text = [&](const QString& field) {
        const int i = ds.fieldIndex(field);
        return i < 0 ? QString() : textOf(ds.valueOfRow(row, i));
    };
    // Filter texts match by substring and are case-sensitive; empty edits are skipped. Only as
    // many texts are used as the spec has filters.
    for (int i = 0; i < KeptFilters.size() && size_t(i) < spec_.filters.size(); ++i)
        if (!KeptFilters[i].isEmpty() && !text(spec_.filters[size_t(i)].field).contains(KeptFilters[i])) return false;
    if (!Cond.any()) return true;
    const ConditionColumns& cc = spec_.conditionColumns;
    // Each set condition text is paired with the report's column for it. Cond.remark is tested
    // against cc.summary and Cond.lineRemark against cc.remark. Example: partner "Acme" against
    // column "PNAME" passes a row whose PNAME is "Acme Ltd".
    const std::pair<const QString*, const QString*> texts[] = {{&Cond.partner, &cc.partner},
                                                               {&Cond.salesman, &cc.salesman},
                                                               {&Cond.warehouse, &cc.warehouse},
                                                               {&Cond.billNumber, &cc.billNumber},
                                                               {&Cond.remark, &cc.summary},
                                                               {&Cond.lineRemark, &cc.remark},
                                                               {&Cond.spec, &cc.spec},
                                                               {&Cond.goodsSort, &cc.goodsSort},
                                                               {&Cond.contract, &cc.contract},
                                                               {&Cond.tradeSort, &cc.tradeSort},
                                                               {&Cond.department, &cc.department},
                                                               {&Cond.batch, &cc.batch}};
    for (const auto& [want, column] : texts) {
        if (want->isEmpty()) continue;
        if (column->isEmpty()) {
            // The spec names no column for a set condition: with rejectUntested the row fails,
            // otherwise the condition is ignored.
            if (cc.rejectUntested) return false;
            continue;
        }
        if (!text(*column).contains(*want)) return false;
    }
    if (Cond.price != 0) {
        if (cc.price.isEmpty()) {
            if (cc.rejectUntested) return false;
        } else if (qAbs(text(cc.price).toDouble() - Cond.price) > 1e-9) {
            return false;
        }
    }
    if (Cond.goodsIdx > 0) {
        if (cc.goods.isEmpty()) {
            if (cc.rejectUntested) return false;
        } else if (text(cc.goods).toInt() != Cond.goodsIdx) {
            return false;
        }
    }
    return true;
}

void TReportForm::SortByTitle(const QString& field) {
    // Sorting happens only when the field exists in the loaded rows and is on the spec's
    // sortFields list.
    if (field.isEmpty() || cdsMain.fieldIndex(field) < 0) return;
    if (std::find(spec_.sortFields.begin(), spec_.sortFields.end(), field) == spec_.sortFields.end()) return;
    TAppClient::SortDataSetByField(cdsMain, field);
}

void TReportForm::ExportRows() {
    // The right is checked before emptiness, so a refusal is shown even when there is nothing to
    // export.
    if (!allowed(*this, spec_, kRightExport, QStringLiteral("您没有导出该单据的权限！"))) return;
    if (!cdsMain.active() || cdsMain.isEmpty()) return;
    SaveRows();
}

void TReportForm::SaveRows() { xls::SaveGridToExcel(*dgMain, spec_.exportFilter, spec_.sheetName.isEmpty() ? spec_.caption : spec_.sheetName); }

Variant TReportForm::PrintHeader() {
    // The header row is built by the server from the pickers' dates as yyyy-MM-dd texts.
    const QString select = QStringLiteral(" distinct begindate = '%1', enddate = '%2'").arg(BeginText(), EndText());
    Variant data1, data2;
    bool ok = false;
    try {
        OleCheck(ServerClient().GetDataBySqlStr(QStringLiteral("  DEIM_STM"), select, QString(), QString(), AppClient->AccountIdx, -1, data1, data2, ok));
    } catch (const std::exception&) {
        // A std::exception or a failed call gives an empty DataPacket, so printing goes on without
        // header values.
        ok = false;
    }
    return ok && data1.packet() ? data1 : Variant(DataPacket());
}

Variant TReportForm::PrintData() {
    // With no print fields, the packet holds the grid's columns that exist in the data, in grid
    // order, with their dataset field definitions.
    if (spec_.print.empty()) {
        // The grid's columns as shown.
        DataPacket p;
        std::vector<int> from;
        for (const DBGridColumn& c : dgMain->columns()) {
            const int i = cdsMain.fieldIndex(c.fieldName);
            if (i < 0) continue;
            p.fields.push_back(cdsMain.fields()[i]);
            from.push_back(i);
        }
        for (int r = 0; r < cdsMain.recordCount(); ++r) {
            VariantList row;
            for (int i : from) row.push_back(cdsMain.valueAt(r, i));
            p.rows.push_back(std::move(row));
        }
        return printing::BuildPrintDataFromGrid(*dgMain, Variant(std::move(p)));
    }
    DataPacket p;
    std::vector<int> from;
    // from[k] holds the dataset column of print field k, or -1; a missing column prints as null or
    // an empty text.
    for (const PrintField& f : spec_.print) {
        FieldDef d;
        d.name = f.caption;
        switch (f.type) {
            case PrintField::Date:
                d.type = FieldType::DateTime;
                break;
            case PrintField::Float:
                d.type = FieldType::Float;
                break;
            // Text and FloatText become sized wide strings, so a FloatText value is stored as
            // text, not as a number.
            default:
                d.type = FieldType::WideString;
                d.size = f.size;
                break;
        }
        p.fields.push_back(d);
        from.push_back(cdsMain.fieldIndex(f.field));
    }
    for (int r = 0; r < cdsMain.recordCount(); ++r) {
        VariantList row;
        for (size_t k = 0; k < spec_.print.size(); ++k) {
            const Variant v = from[k] < 0 ? Variant() : cdsMain.valueAt(r, from[k]);
            const PrintField& f = spec_.print[k];
            switch (f.type) {
                case PrintField::Date:
                    row.push_back(v.isNull() ? Variant() : Variant(v.toDateTime()));
                    break;
                case PrintField::Float:
                    row.push_back(v.isNull() ? Variant() : Variant(v.toDouble()));
                    break;
                case PrintField::FloatText:
                    // Fifteen significant digits: 1234.5 prints as "1234.5" and 0.1 as "0.1".
                    row.push_back(Variant(v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 15)));
                    break;
                case PrintField::Text:
                    // The text is cut to f.size GBK bytes (default 20) by cutGbk.
                    row.push_back(Variant(cutGbk(textOf(v), f.size)));
                    break;
            }
        }
        p.rows.push_back(std::move(row));
    }
    return Variant(std::move(p));
}

void TReportForm::PrintRows() {
    if (!allowed(*this, spec_, kRightPrint, QStringLiteral("您没有打印该单据的权限！"))) return;
    if (!cdsMain.active() || cdsMain.isEmpty()) return;
    // The design right is read before the data is built and goes to the print engine, which then
    // allows template design.
    const bool design = HasReportRight(kRightDesign);
    Variant data;
    {
        const bool was = dgMain->updatesEnabled();
        dgMain->setUpdatesEnabled(false);
        try {
            data = PrintData();
        } catch (...) {
            // Repaints are restored before the exception leaves, so the grid is not left frozen.
            dgMain->setUpdatesEnabled(was);
            throw;
        }
        dgMain->setUpdatesEnabled(was);
    }
    const Variant header = PrintHeader();
    // The print group falls back to the rights object when printGroup is 0 or below.
    printing::PrintReportGroup(spec_.printGroup > 0 ? spec_.printGroup : spec_.rightsObject, header, data, design);
}

void TReportForm::DrillDown() {
    if (!cdsMain.active() || cdsMain.isEmpty()) return;
    OpenCurrent();
}

void TReportForm::OpenCurrent() {
    auto value = [this](const QString& field) {
        const int i = cdsMain.fieldIndex(field);
        // The value comes from cdsMain's current record, the row the double click selected.
        return i < 0 ? Variant() : cdsMain.value(i);
    };
    if (spec_.kind == ReportSpec::Summary) {
        if (spec_.detailClass.isEmpty()) return;
        const QString name = spec_.nameField.isEmpty() ? QString() : textOf(value(spec_.nameField));
        // A summary opens its detail modally, with the row's key, the window's dates and the name
        // column's text as KeyName; the detail then queries at once when the key is not -1.
        ShowReportModal(spec_.detailClass, value(spec_.keyField).toInt(), BeginText(), EndText(), name);
        return;
    }
    const int type = value(spec_.billTypeField).toInt();
    // Only rows whose bill type is on billTypes open a bill; a missing column reads as 0.
    if (std::find(spec_.billTypes.begin(), spec_.billTypes.end(), type) == spec_.billTypes.end()) return;
    OpenBillByType(type, value(spec_.billField).toInt());
}

void TReportForm::updateSums() {
    for (size_t i = 0; i < sumEdits.size(); ++i) sumEdits[i]->setText(SumText(int(i)));
}

QString TReportForm::SumText(int index) const {
    if (index < 0 || size_t(index) >= spec_.sumFields.size()) return QString();
    auto& ds = const_cast<ClientDataSet&>(cdsMain);
    // An inactive dataset or a missing field shows "0" without summing.
    if (!ds.active() || ds.fieldIndex(spec_.sumFields[size_t(index)]) < 0) return QStringLiteral("0");
    const double v = ds.sum(spec_.sumFields[size_t(index)]);
    // Totals under 5e-13 in size, rounding residue of summed doubles, are passed as exactly 0.0 so
    // no signed dust is shown.
    return FigureText(spec_.sumFields[size_t(index)], qAbs(v) < 5e-13 ? 0.0 : v);
}

void TReportForm::applyColumnVisibility() {
    // gridConfig_ is filled by ShowReport only for columnVisibility reports; without a packet
    // nothing changes.
    const DataPacket* p = gridConfig_.packet();
    if (!p) return;
    const int name = p->fieldIndex(QStringLiteral("ITEMNAME")), visible = p->fieldIndex(QStringLiteral("ISVISIBLE"));
    if (name < 0 || visible < 0) return;
    for (const DBGridColumn& c : dgMain->columns()) {
        for (const VariantList& r : p->rows) {
            if (size_t(name) >= r.size() || r[size_t(name)].toString() != c.fieldName) continue;
            // The first ITEMNAME row that matches decides visibility. A row too short to hold
            // ISVISIBLE hides the column, and grid columns with no row keep their state.
            dgMain->setColumnVisible(c.fieldName, size_t(visible) < r.size() && r[size_t(visible)].toBool());
            break;
        }
    }
}

void TReportForm::showEvent(QShowEvent* e) {
    TFRM_XXX::showEvent(e);
    // This runs only on the first show, because ShowReport loads gridConfig_ after construction;
    // doing it in the constructor would find no packet.
    if (shownOnce_) return;
    shownOnce_ = true;
    if (spec_.columnVisibility) applyColumnVisibility();
}

void TReportForm::keyPressEvent(QKeyEvent* e) {
    // Escape closes the window and is not passed to the base class.
    if (e->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    TFRM_XXX::keyPressEvent(e);
}

void RegisterReport(const ReportSpec& spec, ReportMaker make) {
    // A second registration under the same class name replaces the stored spec and maker in place.
    registry()[spec.className] = {spec, std::move(make)};
    const QString name = spec.className;
    // The opener captures only the name, so each menu open looks the report up again and goes
    // through the full ShowReport path.
    mainwin::RegisterFormOpener(name, [name]() -> IFormInformation* { return ShowReport(name); });
}

const ReportSpec* FindReport(const QString& className) {
    const auto it = registry().find(className);
    // The pointer stays valid while the entry stays registered.
    return it == registry().end() ? nullptr : &it->second.spec;
}

TReportForm* ShowReport(const QString& className, int key, const QString& begin, const QString& end, const QString& name) {
    const auto it = registry().find(className);
    if (it == registry().end()) return nullptr;
    const ReportSpec& spec = it->second.spec;
    TReportForm* form = nullptr;
    try {
        // An empty maker builds a plain TReportForm; a maker that returns null makes the open fail
        // silently.
        form = it->second.make ? it->second.make(spec) : new TReportForm(spec);
        if (!form) return nullptr;
        if (!allowed(*form, spec, kRightLook, QStringLiteral("您没有查看该单据的权限！"))) {
            delete form;
            return nullptr;
        }
        // The column-visibility rows are fetched before the first show, where showEvent applies
        // them.
        if (spec.columnVisibility && AppClient) AppClient->GetGridConfig(-1, form->gridConfig_);
        // Only the first ten characters are parsed as yyyy-MM-dd. An empty or unparsable text
        // keeps that picker's default, and this applies to every kind of report.
        const QDate b = QDate::fromString(begin.left(10), QStringLiteral("yyyy-MM-dd"));
        const QDate e = QDate::fromString(end.left(10), QStringLiteral("yyyy-MM-dd"));
        if (b.isValid()) form->dtpBegin->setDateTime(dayStart(b));
        if (e.isValid()) form->dtpEnd->setDateTime(dayStart(e));
        form->Key = key;
        form->KeyName = name;
        // Only a Detail opened with a real key queries here; summaries, and details with key -1,
        // wait for the query button.
        if (spec.kind == ReportSpec::Detail && key != -1) form->RunQuery();
    } catch (const std::exception& ex) {
        // Any std::exception thrown while building, checking or querying frees the form and yields
        // null.
        qWarning("report opener: %s", ex.what());
        delete form;
        return nullptr;
    }
    return form;
}

bool ShowReportModal(const QString& className, int key, const QString& begin, const QString& end, const QString& name) {
    TReportForm* w = ShowReport(className, key, begin, end, name);
    if (!w) return false;
    // The window is freed when its modal run ends, so the pointer must not be kept past this call.
    ShowModalAndFree(w);
    return true;
}

}  // namespace belq::reports
