/*
 * Modal list pickers for bills, quoted order lines, accounts, batches, settlements, goods, names,
 * categories and warehouses, nearly all built on TListPicker. TListPicker shows the cds data set
 * in a read-only grid, but keeps the unfiltered packet in whole_: each filter rebuilds cds from
 * whole_, and ticks are written to both, so rows a filter hides keep their ticks. Each public
 * function follows the same order: create a picker, load its packet before setColumns (the grid
 * takes its fields from cds), add inputs and buttons, set onChoose, run exec, read the result,
 * then delete the picker. runPicker frees the picker if anything goes wrong on the way.
 * QuotedOrderRemark and selectConditionDialog are the only state kept outside a picker.
 */
#include "Pickers.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FocusMover.h"
#include "FormParts.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "SortTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace belq::masterdata {

// Set only by QuoteOrder's 确定 to the REMARK of the bill current at that moment, or to the empty
// string when no bill is loaded; every other path leaves it unchanged.
QString QuotedOrderRemark;

namespace {

// QDataByInt(account set, value, var data, command, var ok): the packet, or null when refused.
Variant readByInt(int value, Variant data, const QString& command, bool flag = false) {
    // ok starts as `flag` and comes back as the server's answer. The packet is returned only when
    // the server agreed and data really holds a packet; in every other case the caller gets a null
    // Variant, which TListPicker::load treats as "no rows".
    bool ok = flag;
    OleCheck(ServerClient().QDataByInt(AppClient->AccountIdx, value, data, command, ok));
    return ok && data.packet() ? data : Variant();
}

// Runs a picker modally and frees it afterwards, whatever happens on the way.
template <class Picker, class Body>
auto runPicker(Picker* picker, Body body) {
    // Each body deletes its picker before it returns, and QPointer then reads null, so the catch
    // handler deletes only a picker that still exists and never deletes one twice.
    QPointer<Picker> guard(picker);
    try {
        return body(picker);
    } catch (...) {
        delete guard.data();
        throw;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The list picker

TListPicker::TListPicker(const QString& caption, QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(caption);
    setModal(true);
    // The grid shows cds through this model. FormClose only hides the window, and the callers
    // delete it themselves after exec.
    model = new DataSetModel(&cds, this);
    grid = new DBGrid(this);
    grid->setModel(model);
    grid->setDataRowHeight(20);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter sees the grid's keys first, so Space and Tab can be taken over here (see
    // eventFilter).
    grid->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    auto* row = new QHBoxLayout;
    // addButton and the picker functions find this row by its object name. Buttons are appended
    // after the stretch, so they sit at the right. Inputs inserted at index 0 go before the
    // stretch, at the left.
    row->setObjectName(QStringLiteral("buttons"));
    row->addStretch(1);
    layout->addLayout(row);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (onChoose) runGuarded([this] { onChoose(); });
    });
    // A click toggles a tick only in the column named by tickField, compared without regard to
    // case. Clicks in other columns only move the current row.
    connect(grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (!tickField.isEmpty() && grid->fieldNameOfModelColumn(i.column()).compare(tickField, Qt::CaseInsensitive) == 0) toggleCurrent();
    });
    cds.setReadOnly(true);
    resize(560, 400);
}

// The grid and the model built on cds are removed here, grid first, rather than being left to the
// parent's cleanup of its children.
TListPicker::~TListPicker() {
    delete grid;
    delete model;
}

// The picker is hidden instead of closed, so exec returns while the picker and its data stay alive
// for the caller to read.
void TListPicker::FormClose(CloseAction& action) { action = CloseAction::Hide; }

// Space toggles the current tick when the picker has a tick column. Tab runs onChoose, the same
// action as a double click. Returning true keeps the grid from also handling either key.
bool TListPicker::eventFilter(QObject* watched, QEvent* e) {
    if (watched == grid && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Space && !tickField.isEmpty()) {
            toggleCurrent();
            return true;
        }
        if (key == Qt::Key_Tab && onChoose) {
            runGuarded([this] { onChoose(); });
            return true;
        }
    }
    return TFRM_JIBEN::eventFilter(watched, e);
}

// whole_ becomes the new unfiltered source, and edited_ is reset so that the next ownWhole copies
// the new packet. A null packet leaves cds closed and whole_ empty, and filterRows and rows then
// do nothing.
void TListPicker::load(const Variant& packet) {
    whole_ = packet.packetPtr();
    edited_.reset();
    cds.close();
    if (whole_) cds.setData(packet);
    cds.setReadOnly(true);
}

// Rebuilds cds from whole_, keeping only the rows `passes` accepts; r is the row number in whole_.
// Each call starts again from the whole packet, so filters do not stack. Example: with "A" as the
// filter, then "AB", the second call filters all rows by "AB", not only the rows "A" left.
void TListPicker::filterRows(const std::function<bool(const ClientDataSet&, int)>& passes) {
    if (!whole_) return;
    ClientDataSet all;
    // The predicate reads whole_ through a ClientDataSet so it can look up fields by name; its row
    // numbers are the same as whole_'s.
    all.loadPacket(whole_);
    // The current row is remembered by IDX, not by position, because the row's position changes
    // once the filter removes rows.
    const Variant current = cds.active() && !cds.isEmpty() ? cds.value("IDX") : Variant();
    // Ticks made so far stay with their rows.
    QSet<int64_t> ticked;
    const int tickCol = tickField.isEmpty() ? -1 : cds.fieldIndex(tickField);
    const int idxCol = cds.fieldIndex(QStringLiteral("IDX"));
    for (int r = 0; tickCol >= 0 && idxCol >= 0 && r < cds.recordCount(); ++r)
        if (cds.valueAt(r, tickCol).toBool()) ticked.insert(cds.valueAt(r, idxCol).toInt64());
    DataPacket shown;
    shown.fields = whole_->fields;
    const int wholeTick = tickField.isEmpty() ? -1 : whole_->fieldIndex(tickField);
    const int wholeIdx = whole_->fieldIndex(QStringLiteral("IDX"));
    // A shown row is ticked if it was ticked either in whole_ or in the cds being replaced; a tick
    // can be added this way but never removed.
    for (int r = 0; r < int(whole_->rows.size()); ++r) {
        if (!passes(all, r)) continue;
        VariantList row = whole_->rows[size_t(r)];
        if (wholeTick >= 0 && wholeIdx >= 0)
            row[size_t(wholeTick)] = Variant(ticked.contains(row[size_t(wholeIdx)].toInt64()) || row[size_t(wholeTick)].toBool());
        shown.rows.push_back(std::move(row));
    }
    // Remember ticks of rows filtered out (the whole packet is copied only when one is missing there).
    if (wholeTick >= 0 && wholeIdx >= 0) {
        // A row is "missing" a tick when cds shows it ticked but whole_ does not. ownWhole is
        // called only when at least one such row exists, so a filter with nothing to carry over
        // makes no copy.
        auto missing = [&](const VariantList& row) { return !row[size_t(wholeTick)].toBool() && ticked.contains(row[size_t(wholeIdx)].toInt64()); };
        if (std::any_of(whole_->rows.begin(), whole_->rows.end(), missing))
            for (VariantList& row : ownWhole().rows)
                if (missing(row)) row[size_t(wholeTick)] = Variant(true);
    }
    cds.close();
    cds.loadPacket(std::make_shared<const DataPacket>(std::move(shown)));
    cds.setReadOnly(true);
    // When the remembered IDX is no longer shown, locate leaves the cursor wherever loadPacket put
    // it.
    if (!current.isNull()) cds.locate(QStringLiteral("IDX"), current);
}

// Does nothing without a tick column or on an empty list. Otherwise the current row's tick is
// flipped in cds and the same flip is written to every row of whole_ that has its IDX.
void TListPicker::toggleCurrent() {
    if (tickField.isEmpty() || !cds.active() || cds.isEmpty()) return;
    const bool on = !cds.value(tickField).toBool();
    // cds is read-only for the grid's sake, so it is opened for this one edit and then closed
    // again.
    cds.setReadOnly(false);
    cds.edit();
    cds.fieldByName(tickField).setValue(Variant(on));
    cds.post();
    cds.setReadOnly(true);
    // Keep the whole packet in step (filters rebuild from it).
    if (whole_) {
        const int t = whole_->fieldIndex(tickField), i = whole_->fieldIndex(QStringLiteral("IDX"));
        if (t >= 0 && i >= 0) {
            const Variant idx = cds.value("IDX");
            const int64_t idxNumber = idx.toInt64();
            // IDX values are compared both as Variants and as int64, so that a row still matches
            // when the same number is stored under a different type.
            for (VariantList& row : ownWhole().rows)
                if (row[size_t(i)] == idx || row[size_t(i)].toInt64() == idxNumber) row[size_t(t)] = Variant(on);
        }
    }
}

// Copy on write for whole_. edited_ and whole_ together hold two references to the copy, so a
// count above 2 means a caller still holds a packet returned by rows(false).
DataPacket& TListPicker::ownWhole() {
    // Copied once (the received packet may be shared with the grid's data set); again only when a
    // caller took the whole packet from rows() meanwhile.
    if (!edited_ || edited_ != whole_ || whole_.use_count() > 2) {
        // Example: after the first tick the count is 2. rows(false) raises it to 3, so the next
        // tick copies the packet again, and the packet the caller took keeps the ticks it had when
        // it was taken.
        edited_ = std::make_shared<DataPacket>(*whole_);
        whole_ = edited_;
    }
    return *edited_;
}

// Only the rows the current filter shows are walked; rows it hides keep their ticks. Each row that
// differs from `on` goes through toggleCurrent, so whole_ follows too, and false clears every
// shown tick.
void TListPicker::setAllTicks(bool on) {
    if (tickField.isEmpty() || !cds.active()) return;
    // The cursor is moved back to its row number, so the current row stays where it was.
    const int pos = cds.recNo();
    for (cds.first(); !cds.eof(); cds.next())
        if (cds.value(tickField).toBool() != on) toggleCurrent();
    cds.setRecNo(pos);
}

// Reads whole_, so rows a filter hides are included. onlyTicked false hands out the packet itself
// without copying it (see ownWhole). onlyTicked true copies only the ticked rows, and a picker
// with no tick column gives the fields and no rows.
Variant TListPicker::rows(bool onlyTicked) const {
    if (!whole_) return Variant();
    if (!onlyTicked) return Variant(whole_);  // shared, not copied
    DataPacket out;
    out.fields = whole_->fields;
    const int t = tickField.isEmpty() ? -1 : whole_->fieldIndex(tickField);
    for (const VariantList& row : whole_->rows)
        if (!onlyTicked || (t >= 0 && row[size_t(t)].toBool())) out.rows.push_back(row);
    return Variant(std::move(out));
}

// The caption is also the button's object name. A click runs `action` through runGuarded, like the
// grid's double click and Tab.
void TListPicker::addButton(const QString& caption, const std::function<void()>& action) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(caption);
    // Assumes the "buttons" row built in the constructor.
    findChild<QHBoxLayout*>(QStringLiteral("buttons"))->addWidget(b);
    connect(b, &QPushButton::clicked, this, [action] { runGuarded(action); });
}

// The choice button and a double click or Tab on the grid run the same onChoose. On an empty list
// it neither takes a row nor closes the window. A 取消 button that only rejects is added after it.
void TListPicker::offerChoice(const QString& caption, const std::function<void()>& take) {
    onChoose = [this, take] {
        if (!cds.active() || cds.isEmpty()) return;
        take();
        accept();
    };
    addButton(caption, onChoose);
    addButton(QStringLiteral("取消"), [this] { reject(); });
}

// Every column is read-only. Fields missing from cds are left for DBGrid::setColumns to handle.
void TListPicker::setColumns(const std::vector<std::tuple<const char*, const char*, int>>& columns) {
    std::vector<DBGridColumn> shown;
    for (const auto& [field, title, width] : columns)
        shown.push_back({.fieldName = QString::fromLatin1(field), .title = QString::fromUtf8(title), .width = width, .readOnly = true});
    grid->setColumns(shown, cds.fields());
    // The window is as wide as its columns (within the screen): a cut last column would show no
    // title, its title being centred in the part out of sight.
    int need = 0;
    // Example: the account picker's columns 158 + 198 = 356, plus the row-header width (at least
    // the width of "0000"), two frame widths, the scroll bar, the layout margins and 4 pixels.
    for (const auto& [field, title, width] : columns) need += width;
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    need += std::max(grid->verticalHeader()->sizeHint().width(), grid->fontMetrics().horizontalAdvance(QStringLiteral("0000"))) + 2 * grid->frameWidth() +
            grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + m.left() + m.right() + 4;
    if (QScreen* s = screen()) need = std::min(need, s->availableGeometry().width());
    // The window only grows, from its 560 starting width up to the screen's available width, and
    // setColumns never shrinks it.
    if (need > width()) resize(need, height());
}

// The running modal window when it is a TListPicker, and nullptr in every other case.
TListPicker* activePicker() { return qobject_cast<TListPicker*>(QApplication::activeModalWidget()); }

// ---------------------------------------------------------------------------------------------
// Bill finder

int FindBill(int billType) {
    // The list is empty until 查找 is pressed. The dates start at seven days ago and today.
    auto* w = new TListPicker(QStringLiteral("单据"));
    w->setObjectName(QStringLiteral("FRM_FIND_BILL"));
    return runPicker(w, [&](TListPicker* p) {
        // -1 is returned when the picker closes without a chosen bill.
        int result = -1;
        auto* from = new QDateEdit(QDate::currentDate().addDays(-7), p);
        auto* to = new QDateEdit(QDate::currentDate(), p);
        from->setObjectName(QStringLiteral("dateFrom"));
        to->setObjectName(QStringLiteral("dateTo"));
        from->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        to->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        auto* row = p->findChild<QHBoxLayout*>(QStringLiteral("buttons"));
        row->insertWidget(0, to);
        row->insertWidget(0, from);
        auto search = [&, p] {
            // `first` goes in as the user index and comes back as the bill packet. The dates are
            // passed at midnight, so the time of day plays no part.
            Variant first = Variant(int32_t(AppClient->UserIdx)), second;
            bool ok = false;
            OleCheck(ServerClient().QTwoDataByIntAndDate(billType, AppClient->AccountIdx, QDateTime(from->date(), QTime(0, 0)),
                                                         QDateTime(to->date(), QTime(0, 0)), first, second, QStringLiteral("QSTOCGetBillByDate"), ok));
            // A refused or empty answer leaves the last list shown.
            if (!ok || !first.packet()) return;
            p->load(first);
            p->setColumns(
                {{"BILLNUMBER", "单号", 140}, {"BILLDATE", "单据时间", 120}, {"AUDIT", "是否审核", 60}, {"ISCANCLE", "是否作废", 60}, {"remark", "摘要", 200}});
        };
        p->addButton(QStringLiteral("查找"), search);
        p->addButton(QStringLiteral("取消"), [p] { p->reject(); });
        // The captured `result` stays valid because exec runs inside this lambda.
        p->onChoose = [&, p] {
            if (!p->cds.active() || p->cds.isEmpty()) return;
            result = p->cds.value("IDX").toInt();
            p->accept();
        };
        p->exec();
        delete p;
        return result;
    });
}

// ---------------------------------------------------------------------------------------------
// Quotation

namespace {

// Bills in the upper grid, the lines of the current bill in `detail` below it. The lines already
// loaded stay in cdsDetail, where a filter on MAINTABLEIDX picks out the current bill's lines, so
// ticks made on earlier bills survive a change of bill.
class TQuotePicker : public TListPicker {
public:
    TQuotePicker() : TListPicker(QStringLiteral("单据引用")) {
        setObjectName(QStringLiteral("FRM_QuotedOrder"));
        detailModel = new DataSetModel(&cdsDetail, this);
        detail = new DBGrid(this);
        detail->setObjectName(QStringLiteral("gridDetail"));
        detail->setModel(detailModel);
        detail->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Inserted at index 1, between the bill grid and the button row.
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, detail, 1);
        tickField = QStringLiteral("SEL");
        connect(detail, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
            if (detail->fieldNameOfModelColumn(i.column()).compare(QLatin1String("SEL"), Qt::CaseInsensitive) == 0) toggleLine();
        });
        connect(detail, &QAbstractItemView::doubleClicked, this, [this] { toggleLine(); });
        // The lines stay read-only to the grid, so that a click on a 选择 box ticks it once (here), never
        // also through the grid's own check box; Space ticks the current line the same way.
        detail->installEventFilter(this);
        // Every cursor move on the bills shows that bill's lines. busy turns this off while cds is
        // being reloaded or edited here, where the moves are not the user's.
        cds.addListener([this](const DataSetEvent& e) {
            if (e.kind == DataSetEvent::CursorMoved && !busy) runGuarded([this] { billChanged(); });
        });
        resize(900, 560);
    }
    // cdsDetail is a member of this class and is destroyed before the base class deletes its
    // children, so the model built on it is deleted here, before that happens.
    ~TQuotePicker() override {
        delete detail;
        delete detailModel;
    }

    // Space on the line grid toggles the current line. Every other key goes on to the base filter,
    // which handles the bill grid.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == detail && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
            runGuarded([this] { toggleLine(); });
            return true;
        }
        return TListPicker::eventFilter(watched, e);
    }

    ClientDataSet cdsDetail;
    DataSetModel* detailModel = nullptr;
    DBGrid* detail = nullptr;
    // The conditions for FetchQuotableBills; QuoteOrder sets them before the first loadAll.
    int partner = 0, warehouse = 0, kind = 0;
    QDateEdit* from = nullptr;
    QDateEdit* to = nullptr;
    bool busy = false;

    // bills and lines carry values in both directions: they go in as the bill index and the
    // linesOnly flag, and come back as the bill and line packets. The date range is read from the
    // two date edits at midnight.
    bool fetch(int billIdx, bool linesOnly, Variant& bills, Variant& lines) {
        bills = Variant(int32_t(billIdx));
        lines = Variant(linesOnly);
        return FetchQuotableBills(partner, warehouse, kind, QDateTime(from->date(), QTime(0, 0)), QDateTime(to->date(), QTime(0, 0)), bills, lines);
    }
    // A refused fetch leaves the lists as they were. Otherwise both data sets are replaced, the
    // columns are set again, and billChanged runs once, by hand, for the new first bill.
    void loadAll() {
        Variant bills, lines;
        if (!fetch(0, false, bills, lines)) return;
        busy = true;
        cds.close();
        cds.setData(bills);
        cdsDetail.close();
        cdsDetail.setData(lines);
        cdsDetail.setReadOnly(true);
        busy = false;
        setupColumns();
        billChanged();
        if (cds.isEmpty()) msgbox::ShowMessageBox(QStringLiteral("未找到符合条件的单据信息。"), QStringLiteral("提示信息"), 0);
    }
    // Column titles and widths for both grids. The unit price is hidden unless
    // AppClient->StockOrderPriceVisible is set.
    void setupColumns() {
        setColumns({{"SEL", "选择", 34}, {"BILLNUMBER", "单号", 187}, {"BILLDATE", "单据时间", 124}, {"REMARK", "摘要", 371}});
        detail->clearColumns();
        const std::tuple<const char*, const char*, int> cols[] = {
            {"SEL", "选择", 34},       {"GOODCODE", "货品编码", 129},  {"GOODNAME", "货品名称", 100},  {"GOODSPEC", "规格", 91},
            {"GOODUNIT", "单位", 48},  {"LEAVENUM", "可引用数量", 80}, {"QUOTENUM", "已引用数量", 80}, {"NUMBER", "总数量", 77},
            {"UNITPRICE", "单价", 73}, {"REMARK", "备注", 195}};
        std::vector<DBGridColumn> shown;
        for (const auto& [f, t, w] : cols)
            shown.push_back({.fieldName = QString::fromLatin1(f),
                             .title = QString::fromUtf8(t),
                             .width = w,
                             .visible = QLatin1String(f) != QLatin1String("UNITPRICE") || AppClient->StockOrderPriceVisible,
                             .readOnly = true});
        detail->setColumns(shown, cdsDetail.fields());
    }
    // Shows the current bill's lines; asks for them when none are loaded.
    void billChanged() {
        // Example: for bill 12 the filter becomes " MAINTABLEIDX = 12". It is switched off before
        // the new text is set and switched on again afterwards.
        if (!cds.active() || cds.isEmpty() || !cdsDetail.active()) return;
        const int bill = cds.value("IDX").toInt();
        cdsDetail.setFiltered(false);
        cdsDetail.setFilter(QStringLiteral(" MAINTABLEIDX = ") + QString::number(bill));
        cdsDetail.setFiltered(true);
        // When none of this bill's lines are loaded yet, they are fetched and appended, and they
        // then stay in cdsDetail for later visits to the bill.
        if (cdsDetail.isEmpty()) {
            Variant bills, lines;
            if (fetch(bill, true, bills, lines) && lines.packet()) cdsDetail.appendData(lines.packetPtr());
        }
    }
    // Sets the current line's tick, opening cdsDetail's read-only state for the one edit.
    void setLineTick(bool on) {
        cdsDetail.setReadOnly(false);
        cdsDetail.edit();
        cdsDetail.fieldByName(QStringLiteral("SEL")).setValue(Variant(on));
        cdsDetail.post();
        cdsDetail.setReadOnly(true);
    }
    void toggleLine() {
        if (!cdsDetail.active() || cdsDetail.isEmpty()) return;
        setLineTick(!cdsDetail.value("SEL").toBool());
    }
    // Ticking a bill ticks (or clears) all its lines.
    void toggleBill() {
        // The bill's tick flips, and then every line of that bill is set to the bill's new state.
        // Lines ticked one at a time are overwritten.
        if (!cds.active() || cds.isEmpty()) return;
        // busy keeps the edit of the bill row from triggering billChanged midway; billChanged then
        // runs once, explicitly, so the line filter is on this bill before the lines are walked.
        busy = true;
        cds.setReadOnly(false);
        cds.edit();
        const bool on = !cds.value("SEL").toBool();
        cds.fieldByName(QStringLiteral("SEL")).setValue(Variant(on));
        cds.post();
        cds.setReadOnly(true);
        busy = false;
        billChanged();
        for (cdsDetail.first(); !cdsDetail.eof(); cdsDetail.next()) setLineTick(on);
    }
    // Removes the filter and leaves it off, so the result covers the lines of every bill visited.
    // With `ticked` false, `out` gets the field list and no rows.
    Variant lineRows(bool ticked) {
        cdsDetail.setFiltered(false);
        DataPacket all = cdsDetail.dataPacket();
        DataPacket out;
        out.fields = all.fields;
        const int sel = all.fieldIndex(QStringLiteral("SEL"));
        if (ticked)
            for (VariantList& r : all.rows)
                if (sel >= 0 && r[size_t(sel)].toBool()) out.rows.push_back(r);
        return Variant(std::move(out));
    }
};

}  // namespace

// Answers true only for 确定. `lines` gets the ticked lines on 确定, the empty result of
// lineRows(false) on 取消, and stays null when the window is closed any other way.
bool QuoteOrder(int partnerIdx, int warehouseIdx, int kind, Variant& lines) {
    lines = Variant();
    auto* w = new TQuotePicker;
    return runPicker(w, [&](TQuotePicker* p) {
        p->partner = partnerIdx;
        p->warehouse = warehouseIdx;
        p->kind = kind;
        p->from = new QDateEdit(QDate::currentDate(), p);
        p->to = new QDateEdit(QDate::currentDate(), p);
        p->from->setObjectName(QStringLiteral("dateFrom"));
        p->to->setObjectName(QStringLiteral("dateTo"));
        for (QDateEdit* d : {p->from, p->to}) d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        auto* row = p->findChild<QHBoxLayout*>(QStringLiteral("buttons"));
        row->insertWidget(0, p->to);
        row->insertWidget(0, new QLabel(QStringLiteral("到"), p));
        row->insertWidget(0, p->from);
        row->insertWidget(0, new QLabel(QStringLiteral("单据日期："), p));
        // A double click or Tab on a bill ticks the bill together with its lines, instead of
        // choosing it.
        p->onChoose = [p] { p->toggleBill(); };
        // A click on a bill's tick cell ticks the bill with its lines.
        QObject::disconnect(p->grid, &QAbstractItemView::clicked, nullptr, nullptr);
        // Every earlier clicked connection of the bill grid is removed, the base toggle among
        // them, so a click on the SEL column ticks the whole bill, once.
        QObject::connect(p->grid, &QAbstractItemView::clicked, p, [p](const QModelIndex& i) {
            if (p->grid->fieldNameOfModelColumn(i.column()).compare(QLatin1String("SEL"), Qt::CaseInsensitive) == 0) runGuarded([p] { p->toggleBill(); });
        });
        // The tick column is cleared so that the base Space and click handling no longer toggle a
        // bill row alone; only toggleBill ticks bills.
        p->tickField.clear();
        Variant result;
        bool confirmed = false, cancelled = false;
        p->addButton(QStringLiteral("查询"), [p] { p->loadAll(); });
        p->addButton(QStringLiteral("确定"), [&, p] {
            // The remark is read before lineRows, and lineRows leaves the current bill untouched.
            QuotedOrderRemark = p->cds.active() && !p->cds.isEmpty() ? p->cds.value("REMARK").toString() : QString();
            result = p->lineRows(true);
            confirmed = true;
            p->accept();
        });
        p->addButton(QStringLiteral("取消"), [&, p] {
            result = p->lineRows(false);
            cancelled = true;
            p->reject();
        });
        p->loadAll();
        p->exec();
        // Only a closing by 确定 or 取消 passes the result on.
        if (confirmed || cancelled) lines = result;
        delete p;
        return confirmed;
    });
}

// ---------------------------------------------------------------------------------------------
// Accounts

namespace {
// System users get every account; all other users get the accounts the server ties to their user
// index.
Variant loadAccounts() {
    const QString command = AppClient->SysUser ? QStringLiteral("QBSCEGetPaymentAccount") : QStringLiteral("QBSCEGetPAYMENTACCByUsr");
    return readByInt(AppClient->UserIdx, Variant(int32_t(AppClient->UserIdx)), command);
}
}  // namespace

// Both parameters are ignored. 0 is returned unless 选中 or a double click takes a row.
int SelectAccount(const Variant&, int) {
    auto* w = new TListPicker(QStringLiteral("帐户选择"));
    return runPicker(w, [&](TListPicker* p) {
        int result = 0;
        p->load(loadAccounts());
        p->setColumns({{"ACCOUNTCODE", "帐户编码", 158}, {"GATHERINGPAYMENTACCOUNT", "帐户名称", 198}});
        p->offerChoice(QStringLiteral("选中"), [&, p] { result = p->cds.value("IDX").toInt(); });
        p->exec();
        delete p;
        return result;
    });
}

// The current row's IDX is read after exec, whether the window was accepted or left with 退出. Only
// an empty or unloaded list gives 0.
int FindAccount() {
    auto* w = new TListPicker(QStringLiteral("帐户选择"));
    return runPicker(w, [&](TListPicker* p) {
        p->load(loadAccounts());
        p->setColumns({{"ACCOUNTCODE", "帐户编号", 114}, {"GATHERINGPAYMENTACCOUNT", "帐户名称", 198}});
        p->onChoose = [p] { p->accept(); };
        p->addButton(QStringLiteral("退出"), [p] { p->reject(); });
        p->exec();
        const int result = p->cds.active() && !p->cds.isEmpty() ? p->cds.value("IDX").toInt() : 0;
        delete p;
        return result;
    });
}

// ---------------------------------------------------------------------------------------------
// Batches

namespace {

// Lists the batches of one goods in one warehouse. In the several mode it adds a tick column, and
// `ticked` keeps the ticks across reloads of the list.
class TBatchPicker : public TListPicker {
public:
    TBatchPicker() : TListPicker(QStringLiteral("批次选择")) { setObjectName(QStringLiteral("FRM_SELECTBATCH")); }
    int warehouse = 0, goods = 0;
    bool several = false;
    ClientDataSet warehouses;

    // Keyed by the batch IDX.
    QSet<int64_t> ticked;  // the ticked batches, also those a reload or a filter does not show

    // Reloads the batch list from the server. A refused or empty answer leaves the current list
    // and its ticks as they are.
    void loadBatches() {
        Variant list, second = Variant(int32_t(AppClient->AccountIdx));
        // The flag goes in as the inverse of the 显示0库存批次 tick and comes back as the server's
        // answer.
        bool flag = !option->isChecked();
        OleCheck(ServerClient().QTwoDataByTwoInt(warehouse, goods, list, second, QStringLiteral("QSALEGetBatchData"), flag));
        if (!flag || !list.packet()) return;
        // The ticks of the list being replaced are saved first, so the new list can get them back
        // by IDX.
        rememberTicks();
        // The warehouse name of each batch; the ticks kept across reloads.
        DataPacket p = *list.packet();
        const int sel = p.fieldIndex(QStringLiteral("Sel")), key = p.fieldIndex(QStringLiteral("IDX"));
        for (VariantList& r : p.rows)
            if (sel >= 0 && key >= 0) r[size_t(sel)] = Variant(ticked.contains(r[size_t(key)].toInt64()));
        p.fields.push_back(FieldDef{QStringLiteral("STMNAME"), FieldType::WideString, 50});
        // The warehouse name is looked up from STORAGEIDX in `warehouses` (STMNAM). It is empty
        // when that column is missing or the warehouse list did not load.
        const int stm = p.fieldIndex(QStringLiteral("STORAGEIDX"));
        for (VariantList& r : p.rows) {
            const Variant name =
                stm >= 0 && warehouses.active() ? warehouses.lookup(QStringLiteral("IDX"), r[size_t(stm)], QStringLiteral("STMNAM")) : Variant();
            r.push_back(Variant(name.toString()));
        }
        load(Variant(std::move(p)));
        std::vector<std::tuple<const char*, const char*, int>> cols{
            {"STMNAME", "仓库", 95}, {"BATCHCODE", "批号", 178}, {"BILLNUMBER", "单号", 183}, {"USABLENUMBER", "可用数量", 90}, {"STOCKTIME", "进货时间", 120}};
        // The tick column leads the grid only in the several mode.
        if (several) cols.insert(cols.begin(), {"Sel", "选择", 42});
        setColumns(cols);
        // The search text typed so far filters the new list at once.
        applySearch();
    }
    // The ticks as the list shows them now, over those of batches it does not show.
    void rememberTicks() {
        // The whole packet, hidden rows included. Each batch in it sets or clears its entry in
        // `ticked`; batches not in it keep the state they had.
        const Variant now = rows(false);
        const DataPacket* p = now.packet();
        if (!p) return;
        const int sel = p->fieldIndex(QStringLiteral("Sel")), key = p->fieldIndex(QStringLiteral("IDX"));
        for (const VariantList& r : p->rows) {
            if (sel < 0 || key < 0) continue;
            if (r[size_t(sel)].toBool())
                ticked.insert(r[size_t(key)].toInt64());
            else
                ticked.remove(r[size_t(key)].toInt64());
        }
    }
    // The whole list unfiltered (the ticks of hidden rows count).
    void applySearchAll() {
        // Used before reading the result: filterRows carries the ticks of the shown rows into the
        // whole packet, which rows(true) then reads.
        filterRows([](const ClientDataSet&, int) { return true; });
    }
    void applySearch() {
        // Both sides are upper-cased, so the batch-code match ignores case. An empty search shows
        // every row.
        const QString t = search->text().trimmed().toUpper();
        filterRows([&](const ClientDataSet& all, int r) {
            return t.isEmpty() || all.valueAt(r, all.fieldIndex(QStringLiteral("BATCHCODE"))).toString().toUpper().contains(t);
        });
    }
};

// The batch picker in one of its two modes; answers whether the user confirmed.
bool runBatchPicker(int warehouseIdx, int goodsIdx, bool several, const Variant& chosen, Variant& result, int& idx, QString& code, double& usable,
                    double& price) {
    // The several mode returns the ticked rows in `result`. The single mode returns the current
    // row's IDX, batch code, usable quantity and stock price in the other outputs.
    auto* w = new TBatchPicker;
    return runPicker(w, [&](TBatchPicker* p) {
        p->warehouse = warehouseIdx;
        p->goods = goodsIdx;
        p->several = several;
        p->search = new QLineEdit(p);
        p->search->setObjectName(QStringLiteral("edtBatch"));
        p->option = new QCheckBox(QStringLiteral("显示0库存批次"), p);
        auto* row = p->findChild<QHBoxLayout*>(QStringLiteral("buttons"));
        row->insertWidget(0, p->option);
        row->insertWidget(0, p->search);
        row->insertWidget(0, new QLabel(QStringLiteral("批号："), p));
        Variant stm;
        // The warehouses are read before the first loadBatches so that it can fill in their names.
        if (QueryAccountSQL(QStringLiteral("SELECT * FROM DEIM_STM order by idx"), stm) && stm.packet()) p->warehouses.setData(stm);
        // Set before loadBatches, so its filterRows already carries ticks.
        if (several) p->tickField = QStringLiteral("Sel");
        p->loadBatches();
        // The caller's batches of this goods come ticked.
        if (several && chosen.packet()) {
            // `chosen` may hold batches of other goods. Only rows whose GoodID is this goods are
            // ticked, both in `ticked` and, when the batch is listed, in the grid itself.
            const DataPacket& c = *chosen.packet();
            const int g = c.fieldIndex(QStringLiteral("GoodID")), b = c.fieldIndex(QStringLiteral("BatchID"));
            for (const VariantList& r : c.rows) {
                if (g < 0 || b < 0 || r[size_t(g)].toInt() != goodsIdx) continue;
                p->ticked.insert(r[size_t(b)].toInt64());
                if (p->cds.locate(QStringLiteral("IDX"), r[size_t(b)]) && !p->cds.value("Sel").toBool()) p->toggleCurrent();
            }
            // The cursor goes back to the first row after the locates.
            p->cds.first();
        }
        QObject::connect(p->search, &QLineEdit::textChanged, p, [p] { runGuarded([p] { p->applySearch(); }); });
        QObject::connect(p->option, &QCheckBox::clicked, p, [p] { runGuarded([p] { p->loadBatches(); }); });
        bool confirmed = false;
        // On an empty list offerChoice does not run this, so the outputs keep the values they came
        // with.
        p->offerChoice(QStringLiteral("确定"), [&, p] {
            if (p->several) {
                p->applySearchAll();
                result = p->rows(true);
            } else {
                idx = p->cds.value("IDX").toInt();
                code = p->cds.value("BATCHCODE").toString();
                usable = p->cds.value("USABLENUMBER").toDouble();
                price = p->cds.value("STOCKPRICE").toDouble();
            }
            confirmed = true;
        });
        p->exec();
        delete p;
        return confirmed;
    });
}

}  // namespace

// The last parameter is ignored. When nothing is confirmed, 0 is returned and the outputs become
// empty or 0, because the locals start that way.
int SelectBatch(int warehouseIdx, int goodsIdx, QString& batchCode, double& usable, double& price, bool) {
    int idx = 0;
    QString code;
    double u = 0, pr = 0;
    Variant unused;
    runBatchPicker(warehouseIdx, goodsIdx, false, Variant(), unused, idx, code, u, pr);
    batchCode = code;
    usable = u;
    price = pr;
    return idx;
}

// `batches` goes in as the batches already chosen, which come ticked, and is replaced only on
// confirmation; a cancelled pick leaves it as it was.
bool SelectBatches(int warehouseIdx, int goodsIdx, Variant& batches) {
    int idx = 0;
    QString code;
    double u = 0, pr = 0;
    Variant result;
    if (!runBatchPicker(warehouseIdx, goodsIdx, true, batches, result, idx, code, u, pr)) return false;
    batches = result;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Settlement lists

namespace {
// `result` is set only through 确定, to the whole packet with its ticks, not only the ticked rows.
// The sales and purchase lists differ only in the caption and in column order and widths.
void findSettlement(const QString& caption, bool sales, const Variant& bills, Variant& result) {
    auto* w = new TListPicker(caption);
    runPicker(w, [&](TListPicker* p) {
        p->tickField = QStringLiteral("SEL");
        p->load(bills);
        if (sales)
            p->setColumns({{"SEL", "选中", 40}, {"BILLDATE", "日期", 93}, {"BILLNUMBER", "单号", 188}, {"WJJE", "金额", 75}, {"REMARK", "摘要", 300}});
        else
            p->setColumns({{"SEL", "选中", 40}, {"BILLNUMBER", "单号", 165}, {"BILLDATE", "日期", 95}, {"WJJE", "金额", 82}, {"REMARK", "摘要", 300}});
        // A double click or Tab toggles a tick rather than closing the window.
        p->onChoose = [p] { p->toggleCurrent(); };
        p->addButton(QStringLiteral("全选"), [p] { p->setAllTicks(true); });
        // setAllTicks(false) clears the tick of every shown row.
        p->addButton(QStringLiteral("反选"), [p] { p->setAllTicks(false); });
        Variant chosen;
        bool done = false;
        p->addButton(QStringLiteral("确定"), [&, p] {
            // 确定 is refused with a message while nothing is ticked, and the window stays open.
            const Variant ticked = p->rows(true);
            if (!ticked.packet() || ticked.packet()->rows.empty()) {
                msgbox::ShowMessageBox(QStringLiteral("请查询选取数据!"), QStringLiteral("提示信息"), 0);
                return;
            }
            chosen = p->rows(false);
            done = true;
            p->accept();
        });
        p->addButton(QStringLiteral("退出"), [p] { p->reject(); });
        p->exec();
        if (done) result = chosen;
        delete p;
        // The return value only gives runPicker something to pass back.
        return 0;
    });
}
}  // namespace

void FindSaleBill(const Variant& bills, Variant& result) { findSettlement(QStringLiteral("销售开单查询"), true, bills, result); }
void FindStockBill(const Variant& bills, Variant& result) { findSettlement(QStringLiteral("采购开单查询"), false, bills, result); }

// ---------------------------------------------------------------------------------------------
// Report-condition pickers

int SelectGoodCompos(const Variant&) {
    // Answers the IDX of the goods taken by a double click or Tab, and 0 otherwise. System users
    // read the goods lookup with index 0; other users read their own goods by user index.
    auto* w = new TListPicker(QStringLiteral("货品选择"));
    return runPicker(w, [&](TListPicker* p) {
        int result = 0;
        const bool sys = AppClient->SysUser;
        p->load(readByInt(sys ? 0 : AppClient->UserIdx, Variant(int32_t(0)),
                          sys ? QStringLiteral("QBSCEGetBscGoodLookUp") : QStringLiteral("QBSCEGetGoodsByUsrId")));
        p->setColumns({{"GOODCODE", "货品编码", 80}, {"GOODNAME", "货品名称", 129}, {"PINYINCODE", "拼音编号", 80}});
        p->search = new QLineEdit(p);
        p->searchField = new QComboBox(p);
        p->searchField->addItems({QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("拼音"), QStringLiteral("批号")});
        // The search starts on 拼音, the third choice.
        p->searchField->setCurrentIndex(2);
        auto* row = p->findChild<QHBoxLayout*>(QStringLiteral("buttons"));
        row->insertWidget(0, p->searchField);
        row->insertWidget(0, p->search);
        auto apply = [p] {
            const QString t = p->search->text().trimmed().toLower();
            static const char* const fields[] = {"GOODCODE", "GOODNAME", "PINYINCODE", nullptr};
            // 批号 maps to nullptr, and qBound turns the -1 of an empty selection into 编码, so the
            // choice can never index outside the table.
            const char* field = fields[qBound(0, p->searchField->currentIndex(), 3)];
            p->filterRows([&](const ClientDataSet& all, int r) {
                // 批号, or an empty search, shows every row. The other fields are matched as
                // lower-case substrings.
                if (t.isEmpty() || !field) return true;
                const int c = all.fieldIndex(QString::fromLatin1(field));
                return c >= 0 && all.valueAt(r, c).toString().toLower().contains(t);
            });
        };
        QObject::connect(p->search, &QLineEdit::textChanged, p, [apply] { runGuarded(apply); });
        QObject::connect(p->searchField, &QComboBox::currentIndexChanged, p, [apply] { runGuarded(apply); });
        p->onChoose = [&, p] {
            if (!p->cds.active() || p->cds.isEmpty()) return;
            result = p->cds.value("IDX").toInt();
            p->accept();
        };
        p->addButton(QStringLiteral("退出"), [p] { p->reject(); });
        p->exec();
        delete p;
        return result;
    });
}

namespace {
// A name picker: 确定 or a double click takes the name field; 取消 gives the empty name. With
// `closeTakesCurrent` closing the window any other way takes the current row's name.
void pickName(const QString& caption, const Variant& packet, const std::vector<std::tuple<const char*, const char*, int>>& columns, const char* nameField,
              bool closeTakesCurrent, QString& name) {
    // `decided` records a 确定, double click or 取消. Without it `name` is empty, unless
    // closeTakesCurrent allows a close to take the current row.
    auto* w = new TListPicker(caption);
    runPicker(w, [&](TListPicker* p) {
        p->load(packet);
        p->setColumns(columns);
        bool decided = false;
        QString result;
        auto choose = [&, p] {
            if (!p->cds.active() || p->cds.isEmpty()) return;
            result = p->cds.value(QString::fromLatin1(nameField)).toString();
            decided = true;
            p->accept();
        };
        p->onChoose = choose;
        p->addButton(QStringLiteral("确定"), choose);
        p->addButton(QStringLiteral("取消"), [&, p] {
            result.clear();
            decided = true;
            p->reject();
        });
        p->exec();
        // Of the name pickers in this file, only the warehouse one takes the current row when its
        // window is closed.
        if (!decided && closeTakesCurrent && p->cds.active() && !p->cds.isEmpty()) result = p->cds.value(QString::fromLatin1(nameField)).toString();
        name = result;
        delete p;
        return 0;
    });
}
}  // namespace

void SelectEmployee(QString& name) {
    // The employee list is read with index 0 and a null data value; the picked name is
    // EMPLOYEENAME.
    pickName(QStringLiteral("业务员选择"), readByInt(0, Variant(), QStringLiteral("QBSCEGetEmployee")),
             {{"EMPLOYEENUMBER", "员工编号", 160}, {"EMPLOYEENAME", "员工姓名", 161}}, "EMPLOYEENAME", false, name);
}

void SelectStorge(QString& name) {
    const bool sys = AppClient->SysUser;
    // System users read QBSCEGetStorageInfo and other users QUSEROpenUsrCangku; the picked name is
    // STMNAM.
    pickName(QStringLiteral("仓库选择"),
             readByInt(AppClient->UserIdx, Variant(int32_t(sys ? 0 : 10)), sys ? QStringLiteral("QBSCEGetStorageInfo") : QStringLiteral("QUSEROpenUsrCangku")),
             {{"STMCOD", "仓库编号", 179}, {"STMNAM", "仓库名称", 229}}, "STMNAM", true, name);
}

void SelectDepartment(QString& name) {
    // The departments are read by the user index; the picked name is DepartmentName.
    pickName(QStringLiteral("部门选择"), readByInt(AppClient->UserIdx, Variant(), QStringLiteral("QBSCEGetDepartmentInfo")),
             {{"DepartmentCode", "部门编号", 166}, {"DepartmentName", "部门名称", 158}}, "DepartmentName", false, name);
}

// Asks for a goods or unit category and writes its code to `code`. It is empty on 取消, and also
// when the chosen node's name is not among the category rows.
void ChooseTradeSort(int kind, QString& code) {
    QDialog* d = new QDialog;
    // The same delete-and-rethrow guard as runPicker, for a plain QDialog.
    QPointer<QDialog> guard(d);
    try {
        d->setObjectName(QStringLiteral("DCChooseTradeSort"));
        d->setWindowTitle(kind == -99 ? QStringLiteral("货品类别选择") : QStringLiteral("单位类别选择"));
        auto* tree = new QTreeWidget(d);
        tree->setObjectName(QStringLiteral("tree"));
        tree->setHeaderHidden(true);
        // A kind of -99 selects the goods categories (sort kind 1); any other value selects the
        // unit categories (2), as the window titles show.
        const int sortKind = kind == -99 ? 1 : 2;
        LoadSortTree(tree, sortKind);
        RefreshSortCache(3);
        tree->expandAll();
        ClientDataSet copy;
        // The category rows come from the cache when it is open, and otherwise from a direct
        // query; with neither, `copy` stays closed and no code can be taken.
        if (ClientDataSet* cache = SortCache(sortKind); cache && cache->active()) {
            copy.setData(cache->data());
        } else {
            Variant rows;
            if (QuerySortRows(GetSortTableName(sortKind), rows)) copy.setData(rows);
        }
        auto* layout = new QVBoxLayout(d);
        layout->addWidget(tree);
        auto* row = new QHBoxLayout;
        auto* choose = new QPushButton(QStringLiteral("选择"), d);
        auto* cancel = new QPushButton(QStringLiteral("取消"), d);
        row->addStretch(1);
        row->addWidget(choose);
        row->addWidget(cancel);
        layout->addLayout(row);
        QString result;
        // A node is matched to a category row by its shown text through SORTNAME, and the code
        // comes from SORTCODE.
        auto take = [&] {
            // Without a selected node nothing is taken; the root "类别" gives the empty code.
            if (QTreeWidgetItem* item = tree->currentItem(); item && copy.active() && copy.locate(QStringLiteral("SORTNAME"), Variant(item->text(0))))
                result = copy.value("SORTCODE").toString();
            d->accept();
        };
        // The 选择 button and a double click on a node both take the selected node.
        QObject::connect(choose, &QPushButton::clicked, d, take);
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, d, take);
        QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
        d->exec();
        code = result;
        delete d;
    } catch (...) {
        delete guard.data();
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Bill-line pickers

void SelectSaleSub(int billType, int billIdx, bool& chosen, Variant& lines) {
    // Ticks lines of one bill. `chosen` becomes true only through 选择, but `lines` always receives
    // the whole packet with its ticks, including after 退出; it is null when the server refused.
    auto* w = new TListPicker(QStringLiteral("选择明细"));
    w->setObjectName(QStringLiteral("FRM_FINDSALESUB"));
    runPicker(w, [&](TListPicker* p) {
        p->tickField = QStringLiteral("SEL");
        Variant first = Variant(int32_t(billType)), second;
        bool ok = false;
        // `first` goes in as the bill type and comes back as the line packet, over a date range
        // from now to one day later.
        const QDateTime now = QDateTime::currentDateTime();
        OleCheck(ServerClient().QTwoDataByIntAndDate(AppClient->AccountIdx, billIdx, now, now.addDays(1), first, second,
                                                     QStringLiteral("QQURYGetBillDetailByDate"), ok));
        if (ok && first.packet()) p->load(first);
        p->setColumns({{"SEL", "选择", 48},
                       {"GOODCODE", "货品编号", 100},
                       {"GOODNAME", "货品名称", 140},
                       {"NUMBER", "数量", 70},
                       {"AGIO", "折扣", 60},
                       {"BATCHCODE", "批号", 100},
                       {"UPRICE", "单价", 80}});
        // The unit price column shows only when AppClient->StockPriceVisible is set.
        p->grid->setColumnVisible(QStringLiteral("UPRICE"), AppClient->StockPriceVisible);
        p->onChoose = [p] { p->toggleCurrent(); };
        bool picked = false;
        p->addButton(QStringLiteral("选择"), [&, p] {
            picked = true;
            p->accept();
        });
        p->addButton(QStringLiteral("退出"), [p] { p->reject(); });
        p->exec();
        chosen = picked;
        lines = p->rows(false);
        delete p;
        return 0;
    });
}

// The 查询条件 dialog, set from outside this file. While it is empty the button does nothing.
std::function<bool(TSelectConditions&)>& selectConditionDialog() {
    static std::function<bool(TSelectConditions&)> dialog;
    return dialog;
}

// Every condition that is set must hold. A missing field reads as empty text, so a non-empty text
// condition on it fails.
bool BillPassesConditions(const ClientDataSet& bills, int row, const TSelectConditions& c) {
    auto field = [&](const char* name) {
        const int i = bills.fieldIndex(QString::fromLatin1(name));
        return i >= 0 ? bills.valueAt(row, i).toString() : QString();
    };
    // The text conditions are case-sensitive substrings of their fields; empty ones are skipped.
    const std::pair<const QString*, const char*> texts[] = {{&c.partner, "UNITNAME"},      {&c.salesman, "EMPLOYEENAME"}, {&c.warehouse, "STMNAM"},
                                                            {&c.billNumber, "BILLNUMBER"}, {&c.remark, "REMARK"},         {&c.lineRemark, "SUBREMARK"},
                                                            {&c.spec, "SUBSPEC"}};
    for (const auto& [want, name] : texts)
        if (!want->isEmpty() && !field(name).contains(*want)) return false;
    // SUBGOODS is searched for ",N,". Example: goods 7 matches ",3,7,12," but not ",17,", because
    // of the commas on both sides.
    if (c.goodsIdx > 0 && !field("SUBGOODS").contains(QStringLiteral(",%1,").arg(c.goodsIdx))) return false;
    if (c.price != 0) {
        bool found = false;
        // The price passes when any comma-separated SUBPRICE equals it within 1e-9. A price of 0
        // sets no condition.
        for (const QString& p : field("SUBPRICE").split(QLatin1Char(','), Qt::SkipEmptyParts)) found = found || qAbs(p.toDouble() - c.price) < 1e-9;
        if (!found) return false;
    }
    return true;
}

// The bills of today and tomorrow. Choosing a bill opens SelectSaleSub for its lines and then
// closes this list, whatever was done there. Returns what SelectSaleSub reported, or false after
// 退出.
bool SelectSaleMtb(int billType, int& billIdx, Variant& lines) {
    auto* w = new TListPicker(QStringLiteral("选择单据"));
    w->setObjectName(QStringLiteral("FRM_FINDSALEMTB"));
    return runPicker(w, [&](TListPicker* p) {
        bool chosen = false;
        Variant picked;
        // `first` goes in as the bill type and comes back as the bill packet; `second` starts as
        // 0.
        Variant first = Variant(int32_t(billType)), second = Variant(int32_t(0));
        bool ok = false;
        const QDateTime now = QDateTime::currentDateTime();
        OleCheck(ServerClient().QTwoDataByIntAndDate(AppClient->AccountIdx, 0, now, now.addDays(1), first, second, QStringLiteral("QQURYGetBillByDate"), ok));
        if (ok && first.packet()) p->load(first);
        p->setColumns({{"BILLNUMBER", "单据编号", 188},
                       {"BILLDATE", "单据日期", 109},
                       {"REMARK", "备注", 100},
                       {"UNITNAME", "单位", 100},
                       {"EMPLOYEENAME", "业务员", 100},
                       {"STMNAM", "仓库", 100}});
        p->addButton(QStringLiteral("查询条件"), [p] {
            TSelectConditions c;
            // The filter is built from a fresh TSelectConditions each time; a cancelled dialog
            // leaves the current filter in force.
            if (!selectConditionDialog() || !selectConditionDialog()(c)) return;
            // The conditions stay in force until the next use of "查询条件".
            p->filterRows([&](const ClientDataSet& all, int row) { return BillPassesConditions(all, row, c); });
        });
        // `picked` and `chosen` are filled by SelectSaleSub and passed on after exec.
        p->onChoose = [&, p] {
            if (!p->cds.active() || p->cds.isEmpty()) return;
            SelectSaleSub(billType, p->cds.value("IDX").toInt(), chosen, picked);
            p->accept();
        };
        p->addButton(QStringLiteral("退出"), [&, p] {
            chosen = false;
            p->reject();
        });
        p->exec();
        // The current bill's IDX is reported even after 退出; only an empty or unloaded list gives
        // 0.
        billIdx = p->cds.active() && !p->cds.isEmpty() ? p->cds.value("IDX").toInt() : 0;
        lines = picked;
        delete p;
        return chosen;
    });
}

// ---------------------------------------------------------------------------------------------
// Warehouse picker

namespace {
// What the warehouse picker gives back: `chosen` is true only after 选中 or a double click.
struct StmChoice {
    bool chosen = false;
    int idx = 0;
    QString name;
};

// The warehouses a bill may still name: a warehouse stopped in the warehouse list is not offered.
Variant warehousesInUse(const Variant& list) {
    // A null or packet-less list is returned as it is.
    const DataPacket* all = list.packet();
    if (!all) return list;
    int stop = -1;
    // The stop column is found by name without regard to case; a list without one is returned
    // unfiltered.
    for (int i = 0; i < all->fields.size(); ++i)
        if (all->fields[i].name.compare(QLatin1String("isstop"), Qt::CaseInsensitive) == 0) stop = i;
    if (stop < 0) return list;
    DataPacket used = *all;
    // A row shorter than the stop column is kept.
    std::erase_if(used.rows, [stop](const VariantList& row) { return size_t(stop) < row.size() && row[size_t(stop)].toBool(); });
    return Variant(std::move(used));
}

StmChoice runStmPicker() {
    auto* w = new TListPicker(QStringLiteral("仓库选择"));
    w->setObjectName(QStringLiteral("FRM_StmSelect"));
    return runPicker(w, [&](TListPicker* p) {
        StmChoice c;
        // The flag passed to the server is the inverse of AppClient->SysUser.
        p->load(warehousesInUse(readByInt(AppClient->UserIdx, Variant(int32_t(0)), QStringLiteral("QBSCEGetStorageInfo"), !AppClient->SysUser)));
        p->setColumns({{"STMCOD", "仓库编码", 173}, {"STMNAM", "仓库名称", 160}});
        p->search = new QLineEdit(p);
        p->search->setObjectName(QStringLiteral("edtSearch"));
        p->searchField = new QComboBox(p);
        p->searchField->addItems({QStringLiteral("名称"), QStringLiteral("编码")});
        auto* row = p->findChild<QHBoxLayout*>(QStringLiteral("buttons"));
        row->insertWidget(0, p->searchField);
        row->insertWidget(0, p->search);
        FocusMover::keepKeys(p->search);  // Enter filters
        QObject::connect(p->search, &QLineEdit::returnPressed, p, [p] {
            const QString t = p->search->text().trimmed();
            // The search looks in 编码 at index 1 and in 名称 at any other index, as a case-sensitive
            // substring. It runs only on Enter, not on each key.
            const QString field = p->searchField->currentIndex() == 1 ? QStringLiteral("STMCOD") : QStringLiteral("STMNAM");
            p->filterRows([&](const ClientDataSet& all, int r) { return t.isEmpty() || all.valueAt(r, all.fieldIndex(field)).toString().contains(t); });
            // After a filter with text, focus moves to the grid so the user can pick a row with
            // the keys.
            if (!t.isEmpty()) p->grid->setFocus();
        });
        p->offerChoice(QStringLiteral("选中"), [&, p] {
            c.idx = p->cds.value("IDX").toInt();
            // The name is trimmed of surrounding spaces.
            c.name = p->cds.value("STMNAM").toString().trimmed();
            c.chosen = true;
        });
        p->exec();
        delete p;
        return c;
    });
}
}  // namespace

// Both parameters are ignored; 0 is returned when nothing is chosen.
int SelectStm(const Variant&, int) {
    const StmChoice c = runStmPicker();
    return c.chosen ? c.idx : 0;
}

// When nothing is chosen, idx and name are left unchanged and false is returned.
bool SelectStmIdxName(int& idx, QString& name) {
    const StmChoice c = runStmPicker();
    if (!c.chosen) return false;
    idx = c.idx;
    name = c.name;
    return true;
}

}  // namespace belq::masterdata
