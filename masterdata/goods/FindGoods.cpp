/*
 * Implements the goods search window. Searches driven by the category tree or the search box load
 * pages into cdsMain, which the grid shows. Ticked rows are copied into cdsSelectGood, the picked
 * set, whose data becomes the result. A tick goes through SetTick, which posts the SEL change;
 * afterPost then adds or removes the goods in the picked set, unless batch_ or loading_ is raised.
 * afterScroll pulls the next page when the pager says one is due. RunFindGoods sets the order of
 * steps: field preset, find parameters (which may search and return at once), tree load, modal
 * run, result.
 */
#include "FindGoods.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataModule.h"
#include "DataSetModel.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "SharedRoutines.h"
#include "SmallDialogs.h"
#include "SortTree.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace belq::masterdata {

// Menu order of the search fields. SelectSearchField, the flag mapping in ApplyFindParams and
// KeptSearchField all use these indices, and index 0, the goods code, is the default.
const GoodsSearchField kSearchFields[8] = {
    {"货品编码", "GoodCode"}, {"货品名称", "GoodName"}, {"货品规格", "GoodSpec"}, {"条码", "TiaoMa"},
    {"拼音码", "PinYinCode"}, {"自定义1", "ZiDingYi1"}, {"自定义2", "ZiDingYi2"}, {"自定义3", "ZiDingYi3"},
};

namespace {

// Layout of the picked set. addPicked fills each row by position, so its value list must keep this
// field order and count.
const QVector<FieldDef>& pickedFields() {
    static const QVector<FieldDef> f{
        {QStringLiteral("GOODSIDX"), FieldType::Integer, 0, false},       {QStringLiteral("GOODCODE"), FieldType::WideString, 20, false},
        {QStringLiteral("GOODNAME"), FieldType::WideString, 100, false},  {QStringLiteral("GOODUNIT"), FieldType::WideString, 20, false},
        {QStringLiteral("COSTPRICE"), FieldType::Float, 0, false},        {QStringLiteral("AGIO"), FieldType::Float, 0, false},
        {QStringLiteral("COSTCHCKIDX"), FieldType::Integer, 0, false},    {QStringLiteral("UNITPRICE"), FieldType::Float, 0, false},
        {QStringLiteral("GOODSPEC"), FieldType::WideString, 100, false},  {QStringLiteral("NUMBER"), FieldType::Float, 0, false},
        {QStringLiteral("PINYINCODE"), FieldType::WideString, 50, false}, {QStringLiteral("tiaoma"), FieldType::WideString, 30, false},
        {QStringLiteral("zidingyi1"), FieldType::WideString, 100, false}, {QStringLiteral("zidingyi2"), FieldType::WideString, 100, false},
        {QStringLiteral("zidingyi3"), FieldType::WideString, 100, false}, {QStringLiteral("LINGSHOUJIA"), FieldType::Float, 0, false},
        {QStringLiteral("PIFAJIA"), FieldType::Float, 0, false},          {QStringLiteral("HUIYUANJIA"), FieldType::Float, 0, false},
        {QStringLiteral("CUXIAOJIA"), FieldType::Float, 0, false},        {QStringLiteral("CAIGOUJIA"), FieldType::Float, 0, false},
        {QStringLiteral("UnitRate"), FieldType::Float, 0, false},         {QStringLiteral("isMUnit"), FieldType::Boolean, 0, false},
    };
    return f;
}

// The form made by the latest RunFindGoods call; it stays alive after its run and is deleted only
// when the next run starts.
QPointer<TFRM_FINDGOODS> g_picker;

// A column the server may leave out (MOVEPRICE without price visibility) reads as null.
Variant optional(ClientDataSet& ds, const char* f) {
    const QString name = QLatin1String(f);
    return ds.fieldIndex(name) >= 0 ? ds.value(name) : Variant();
}

double num(ClientDataSet& ds, const char* f) { return optional(ds, f).toDouble(); }

// The first `bytes` bytes of the GBK form, never half a character.
QString cutGbk(const QString& text, int bytes) {
    int used = 0;
    QString out;
    for (QChar c : text) {
        // Counts one byte per code unit below 0x80 and two otherwise. With a limit of 3, "ab货品"
        // gives "ab", because 货 would raise the count from 2 to 4.
        const int n = c.unicode() < 0x80 ? 1 : 2;
        if (used + n > bytes) break;
        used += n;
        out += c;
    }
    return out;
}

// A caption with a blank for a number: the number label, its child, stays over the blank.
class BlankCaption : public QLabel {
public:
    // before_ holds the caption text up to the blank; the number label covers the blank's width,
    // starting where that text ends.
    BlankCaption(const QString& caption, const QString& blank, QWidget* parent)
        : QLabel(caption, parent), before_(caption.left(caption.indexOf(blank))), blank_(blank), number(new QLabel(this)) {
        number->setAlignment(Qt::AlignCenter);
    }
    QLabel* numberLabel() const { return number; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        // The label is placed again on every resize because the offsets depend on the font and the
        // contents rectangle.
        const QFontMetrics fm(font());
        number->setGeometry(contentsRect().left() + fm.horizontalAdvance(before_), 0, fm.horizontalAdvance(blank_), height());
    }

private:
    QString before_, blank_;
    QLabel* number;
};

}  // namespace

// Proposes a price and discount from the partner's history for the given price kind.
std::pair<double, double> ProposePrice(ClientDataSet& ds, int partner, int kind) {
    const double move = num(ds, "MOVEPRICE");
    // Without a partner, the moving price is used with a discount of 1.0.
    if (partner < 1) return {move, 1.0};
    struct Rule {
        const char* price;
        const char* agio;
        const char* fallback;
    };
    // One rule per kind from 0 to 5: the last price of that business, its discount column and the
    // column to fall back on.
    static constexpr Rule kRules[] = {
        {"LASTSTOCKPRICE", "STOCKAGIO", "CONSULTBUYPRICE"},
        {"LASTRESTOPRICE", "RESTOCKAGIO", "CONSULTBUYPRICE"},
        {"LASTSALEPRICE", "SALEAGIO", "LASTSPRICE"},
        {"LASTRESALEPRICE", "RESALEAGIO", "CONSULTBUYPRICE"},
        {"LASTSTOCKORPRRI", "STOCKORDERAGIO", "LASTSTOCKORPRRI"},
        {"LASTSALEORDPRI", "SALEORDERAGIO", "LASTSALEORDPRI"},
    };
    if (kind < 0 || kind > 5) return {move, 1.0};
    const Rule& r = kRules[kind];
    const double last = num(ds, r.price);
    // A positive last price comes with its stored discount; otherwise the fallback price is paired
    // with 1.0. For example, kind 2 with LASTSALEPRICE at 0 yields the LASTSPRICE value and 1.0.
    if (last > 0) return {last, num(ds, r.agio)};
    return {num(ds, r.fallback), 1.0};
}

TFRM_FINDGOODS::TFRM_FINDGOODS(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("货品资料查询"));
    setObjectName(QStringLiteral("TFRM_FINDGOODS"));
    resize(900, 560);
    // The picked set exists from the start and result_ holds its empty data, so closing without
    // confirming returns an empty packet.
    cdsSelectGood.createDataSet(pickedFields());
    result_ = cdsSelectGood.data();

    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    tbQueryType = new QToolButton(this);
    pmQueryType = new QMenu(this);
    for (int i = 0; i < 8; ++i) {
        QAction* a = pmQueryType->addAction(QString::fromUtf8(kSearchFields[i].caption));
        a->setToolTip(QLatin1String(kSearchFields[i].field));
        // A field chosen from the menu is also stored for the user; the calls made while applying
        // parameters do not store it.
        connect(a, &QAction::triggered, this, [this, i] { SelectSearchField(i, true); });
    }
    tbQueryType->setMenu(pmQueryType);
    tbQueryType->setPopupMode(QToolButton::InstantPopup);
    GLNR = new QLineEdit(this);
    btnQuery = new QPushButton(QStringLiteral("查询"), this);
    top->addWidget(tbQueryType);
    top->addWidget(GLNR, 1);
    top->addWidget(btnQuery);
    v->addLayout(top);
    auto* split = new QSplitter(this);
    tvwCtg = new QTreeWidget(split);
    tvwCtg->setHeaderHidden(true);
    GrdMain = new DBGrid(split);
    dsMain = new DataSetModel(&cdsMain, this);
    GrdMain->setModel(dsMain);
    // Widths such that both stock columns show without scrolling sideways.
    const struct {
        const char* field;
        const char* title;
        int width;
    } cols[] = {{"SEL", "选中", 36},          {"GOODCODE", "货品编码", 90},      {"GOODNAME", "货品名称", 140}, {"GOODSPEC", "规格", 80},
                {"TIAOMA", "条码", 100},      {"StmStorageNum", "本仓库存", 70}, {"FACTSTORAGE", "总库存", 70}, {"PINYINCODE", "拼音编码", 80},
                {"zidingyi1", "自定义1", 80}, {"zidingyi2", "自定义2", 80},      {"zidingyi3", "自定义3", 80}};
    for (auto& c : cols) {
        DBGridColumn col;
        col.fieldName = QLatin1String(c.field);
        col.title = QString::fromUtf8(c.title);
        col.width = c.width;
        // SEL is the only editable column, and it is centered.
        col.readOnly = col.fieldName != QLatin1String("SEL");
        if (!col.readOnly) col.alignment = Qt::AlignCenter;
        GrdMain->addColumn(col);
    }
    GrdMain->setDataRowHeight(19);
    GrdMain->setTitleRowHeight(20);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 720});
    v->addWidget(split, 1);
    auto* bottom = new QHBoxLayout;
    // The count label is a child of this caption and sits over its full-width blank.
    auto* counter = new BlankCaption(QStringLiteral("已选择了　　　个货品，"), QStringLiteral("　　　"), this);
    lblCountCaption = counter;
    lblCount = counter->numberLabel();
    Label2 = new QLabel(QStringLiteral("<a href=\"#\">》查看已选明细《</a>"), this);
    Label2->setCursor(Qt::PointingHandCursor);
    lblQuantity = new QLabel(this);
    // Hidden, but SearchGoods still writes the pager's total quantity into it.
    lblQuantity->hide();
    btnAdd = new QPushButton(QStringLiteral("添加货品"), this);
    btnSelectAll = new QPushButton(QStringLiteral("全选"), this);
    btnInvert = new QPushButton(QStringLiteral("反选"), this);
    btnOk = new QPushButton(QStringLiteral("确定选择"), this);
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    bottom->addWidget(lblCountCaption);
    bottom->addWidget(Label2);
    bottom->addStretch();
    for (QPushButton* b : {btnAdd, btnSelectAll, btnInvert, btnOk, btnExit}) bottom->addWidget(b);
    v->addLayout(bottom);
    lblStatus = new QLabel(this);
    v->addWidget(lblStatus);
    updateCounter();

    GrdMain->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* addAct = new QAction(QStringLiteral("添加货品"), GrdMain);
    auto* editAct = new QAction(QStringLiteral("编辑货品"), GrdMain);
    GrdMain->addAction(addAct);
    GrdMain->addAction(editAct);
    connect(addAct, &QAction::triggered, this, [this] { AddGoods(); });
    connect(editAct, &QAction::triggered, this, [this] { EditCurrent(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddGoods(); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { SelectAll(); });
    connect(btnInvert, &QPushButton::clicked, this, [this] { InvertAll(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(btnQuery, &QPushButton::clicked, this, [this] {
        // A search with an empty box is ignored here, whereas a category change searches with the
        // box cleared.
        if (GLNR->text().trimmed().isEmpty()) return;
        SearchGoods(false);
        if (!cdsMain.isEmpty()) GrdMain->setFocus();
    });
    connect(Label2, &QLabel::linkActivated, this, [this] { ShowPicked(); });
    connect(GrdMain, &QAbstractItemView::doubleClicked, this, [this] { PickCurrentOnly(); });
    connect(tvwCtg, &QTreeWidget::currentItemChanged, this, [this] {
        // Tree changes start no search until showEvent clears creating_.
        if (creating_) return;
        GLNR->clear();
        SearchGoods(false);
        if (!cdsMain.isEmpty()) GrdMain->setFocus();
    });
    cdsMain.afterPost = [this](ClientDataSet&) { onRowPosted(); };
    cdsMain.afterScroll = [this](ClientDataSet&) { afterScroll(); };
}

void TFRM_FINDGOODS::PresetCodeField() {
    // With TableFlag -1 the code field is preset without storing it.
    if (AppClient && AppClient->TableFlag == -1) SelectSearchField(0, false);
}

void TFRM_FINDGOODS::ApplyFindParams() {
    const TGetGoodParam& p = FindGoodsParams;
    // Single-pick mode hides the tick column and every control that works on several picks.
    if (p.FindGoodsSingle) {
        GrdMain->setColumnVisible(QStringLiteral("SEL"), false);
        for (QWidget* w : std::initializer_list<QWidget*>{lblCountCaption, Label2, btnSelectAll, btnInvert}) w->hide();
    }
    // Without a store index, the this-store stock column is hidden.
    if (p.FindGoodsStmIdx <= 0) GrdMain->setColumnVisible(QStringLiteral("StmStorageNum"), false);
    if (AppClient && AppClient->TableFlag == -1) {
        const bool flags[7] = {p.FindGoodsByCode,      p.FindGoodsByName,      p.FindGoodsByBarcode,  p.FindGoodsBySpec,
                               p.FindGoodsByZiDingYi1, p.FindGoodsByZiDingYi2, p.FindGoodsByZiDingYi3};
        // Maps the flags, in the order listed, to menu indices; barcode and spec swap places. When
        // several flags are set, the last one applied wins, because each call replaces field_.
        static constexpr int kMenuIndex[7] = {0, 1, 3, 2, 5, 6, 7};
        for (int i = 0; i < 7; ++i)
            if (flags[i]) SelectSearchField(kMenuIndex[i], false);
    } else {
        LoadSearchField();
    }
    // Preset text searches at once, and that search may return without showing the window. With no
    // text the window has to show, so the flag is forced on.
    if (!p.FindGoodsText.isEmpty()) {
        GLNR->setText(p.FindGoodsText);
        SearchGoods(false);
    } else if (!p.FindGoodsShowWindow) {
        FindGoodsParams.FindGoodsShowWindow = true;
    }
}

void TFRM_FINDGOODS::SelectSearchField(int index, bool store) {
    field_ = QLatin1String(kSearchFields[index].field);
    fieldCaption_ = QString::fromUtf8(kSearchFields[index].caption);
    tbQueryType->setText(fieldCaption_);
    // Stored, as OperFlag1 and OperName1 of the user's UserCustom row, only for a menu choice and
    // only when TableFlag is not -1.
    if (store && AppClient && AppClient->TableFlag != -1) {
        ExecAccountSQL(QStringLiteral(" update UserCustom set OperFlag1 = %1,OperName1 = %2  where OPERID = %3 and TableFlag = %4")
                           .arg(sqlQuote(field_), sqlQuote(fieldCaption_))
                           .arg(AppClient->UserIdx)
                           .arg(AppClient->TableFlag));
    }
    GLNR->setFocus();
}

// A failed query gives nullopt. When no row exists, one is inserted with the goods code as the
// field and 0 is returned, or nullopt if the insert fails.
std::optional<int> KeptSearchField(int tableFlag, const QString& tableName, bool needCaption) {
    Variant data;
    const int user = AppClient->UserIdx;
    if (!QueryAccountSQL(QStringLiteral(" select * from UserCustom where OPERID = %1 and TableFlag = %2").arg(user).arg(tableFlag), data)) return std::nullopt;
    const DataPacket* p = data.packet();
    if (!p || p->rows.empty()) {
        if (ExecAccountSQL(QStringLiteral(" insert into UserCustom (OPERID,TableFlag,TableName,OperFlag1,OperName1,OperFlag2,OperName2)  values "
                                          "(%1,%2,'%3','GoodCode','货品编码','','') ")
                               .arg(user)
                               .arg(tableFlag)
                               .arg(tableName)))
            return 0;
        return std::nullopt;
    }
    // With needCaption, a row whose OperName1 is empty gives index 0. Otherwise the result is the
    // index of the field matching OperFlag1 without regard to case, or 0 when none matches.
    const bool captioned = !needCaption || !p->rows[0][size_t(p->fieldIndex(QStringLiteral("OperName1")))].toString().isEmpty();
    const QString field = p->rows[0][size_t(p->fieldIndex(QStringLiteral("OperFlag1")))].toString();
    int index = 0;
    for (int i = 0; i < 8; ++i)
        if (captioned && field.compare(QLatin1String(kSearchFields[i].field), Qt::CaseInsensitive) == 0) index = i;
    return index;
}

void TFRM_FINDGOODS::LoadSearchField() {
    if (const std::optional<int> index = KeptSearchField(AppClient->TableFlag, QString(), true)) SelectSearchField(*index, false);
}

void TFRM_FINDGOODS::SearchGoods(bool nextPage) {
    QString condition;
    const QString text = GLNR->text().trimmed();
    // Conditions are built only for a fresh search. The search text is matched against the chosen
    // field (goods code when none is set); with no text, the selected category's SortCode is used
    // as a SORT: condition. The root, or a category the cache cannot resolve, searches with no
    // condition.
    if (!nextPage) {
        if (!text.isEmpty()) {
            condition = TextCondition(field_.isEmpty() ? QStringLiteral("GoodCode") : field_, text);
        } else if (QTreeWidgetItem* node = tvwCtg->currentItem(); node && node != tvwCtg->topLevelItem(0)) {
            if (ClientDataSet* cache = SortCache(skGoods); cache && cache->active()) {
                const Variant code = cache->lookup(QStringLiteral("SortName"), Variant(node->text(0).trimmed()), QStringLiteral("SortCode"));
                if (!code.isNull()) condition = QStringLiteral("SORT:") + code.toString();
            }
        }
    }
    const TGetGoodParam& p = FindGoodsParams;
    // Keeps onRowPosted and afterScroll out while the pager fills cdsMain.
    loading_ = true;
    const bool ok = pager.load(1, p.FindGoodsTradeUnitIdx, p.FindGoodsStmIdx, condition, 50, false, nextPage);
    loading_ = false;
    if (!ok) return;
    loadedOnce_ = true;
    // Goods picked in an earlier search show ticked, on every page.
    {
        const int at = cdsMain.recNo();
        // Raised so these ticks are not added to the picked set a second time, since those goods
        // are already in it.
        batch_ = true;
        const int idxF = cdsMain.fieldIndex(QStringLiteral("IDX")), selF = cdsMain.fieldIndex(QStringLiteral("SEL"));
        for (int r = 0; r < cdsMain.recordCount(); ++r)
            if (!cdsMain.valueAt(r, selF).toBool() &&
                !cdsSelectGood.lookup(QStringLiteral("GOODSIDX"), cdsMain.valueAt(r, idxF), QStringLiteral("GOODSIDX")).isNull())
                SetTick(r, true);
        batch_ = false;
        // recNo is 1-based, so 0 means no position. A next page returns to the row it was on, and
        // a fresh search starts at the first row.
        if (nextPage && at > 0)
            cdsMain.setRecNo(at);
        else
            cdsMain.first();
    }
    lblQuantity->setText(QString::number(pager.totalQuantity()));
    lblStatus->setText(pager.statusText());
    // When the window flag is off, the search result decides. Nothing found shows a message.
    // Exactly one row is ticked and returned at once, and onRowPosted adds it because batch_ is
    // clear. More rows turn the flag on so the window shows.
    if (!FindGoodsParams.FindGoodsShowWindow) {
        if (cdsMain.isEmpty()) {
            TAppClient::ShowMsgBox(QStringLiteral("未找到符合条件的货品！"), QStringLiteral("货品查询"), 1);
        } else if (cdsMain.recordCount() == 1) {
            SetTick(0, true);
            ReturnSelection();
        } else {
            FindGoodsParams.FindGoodsShowWindow = true;
        }
    }
}

void TFRM_FINDGOODS::SetTick(int row, bool on) {
    // row is 0-based and recNo 1-based, so row 0 is record 1. An unchanged state posts nothing, so
    // no onRowPosted follows.
    cdsMain.setRecNo(row + 1);
    if (cdsMain.value(QStringLiteral("SEL")).toBool() == on) return;
    cdsMain.edit();
    cdsMain.fieldByName(QStringLiteral("SEL")).setValue(Variant(on));
    cdsMain.post();
}

void TFRM_FINDGOODS::onRowPosted() {
    // Skipped while batch_ or loading_ is raised. Otherwise a tick adds the current row, an untick
    // removes the goods by IDX, and the counter is refreshed.
    if (batch_ || loading_) return;
    const bool on = cdsMain.value(QStringLiteral("SEL")).toBool();
    const Variant idx = cdsMain.value(QStringLiteral("IDX"));
    if (on)
        addPicked(cdsMain.recNo() - 1);
    else
        removePicked(idx.toInt());
    updateCounter();
}

// Adds the current candidate row to the picked set; false for a goods without a unit.
bool TFRM_FINDGOODS::addPicked(int) {
    // A goods without a unit name is refused with a message. A goods already in the picked set
    // returns true without adding a second row.
    const QString name = cdsMain.value(QStringLiteral("GOODNAME")).toString();
    if (cdsMain.value(QStringLiteral("UnitName")).toString().isEmpty()) {
        msgbox::ShowMessageBox(
            QStringLiteral("货品“") + name + QStringLiteral("”没有单位信息") + QChar(13) + QStringLiteral("请到“货品维护”中为其维护单位信息"),
            QStringLiteral("提示"), 2);
        return false;
    }
    const Variant idx = cdsMain.value(QStringLiteral("IDX"));
    if (!cdsSelectGood.lookup(QStringLiteral("GOODSIDX"), idx, QStringLiteral("GOODSIDX")).isNull()) return true;
    const TGetGoodParam& p = FindGoodsParams;
    const auto [price, agio] = ProposePrice(cdsMain, p.FindGoodsTradeUnitIdx, p.FindGoodsPriceKind);
    auto v = [this](const char* f) { return cdsMain.value(QLatin1String(f)); };
    // The values follow the field order of pickedFields. The code is cut to 20 GBK bytes, and
    // MOVEPRICE stays null when the server left the column out. NUMBER takes the this-store stock
    // when a store index is set and the total stock otherwise.
    const VariantList values{idx,
                             Variant(cutGbk(v("GOODCODE").toString(), 20)),
                             v("GOODNAME"),
                             v("UnitName"),
                             optional(cdsMain, "MOVEPRICE").isNull() ? Variant() : Variant(num(cdsMain, "MOVEPRICE")),
                             Variant(agio),
                             v("COSTCHECKIDX"),
                             Variant(price),
                             v("GOODSPEC"),
                             Variant(p.FindGoodsStmIdx >= 1 ? v("StmStorageNum").toDouble() : v("FACTSTORAGE").toDouble()),
                             v("PINYINCODE"),
                             v("TIAOMA"),
                             v("zidingyi1"),
                             v("zidingyi2"),
                             v("zidingyi3"),
                             v("LingShouJia"),
                             v("PiFaJia"),
                             v("HuiYuanJia"),
                             v("CuXiaoJia"),
                             v("CaiGouJia"),
                             Variant(v("UnitRate").toDouble()),
                             Variant(v("isMUnit").toBool())};
    cdsSelectGood.append();
    for (int i = 0; i < int(values.size()); ++i) cdsSelectGood.field(i).setValue(values[size_t(i)]);
    cdsSelectGood.post();
    cdsSelectGood.mergeChangeLog();
    return true;
}

void TFRM_FINDGOODS::removePicked(int goodsIdx) {
    if (cdsSelectGood.locate(QStringLiteral("GOODSIDX"), Variant(int32_t(goodsIdx)))) {
        cdsSelectGood.deleteRecord();
        cdsSelectGood.mergeChangeLog();
    }
}

void TFRM_FINDGOODS::updateCounter() { lblCount->setText(QString::number(cdsSelectGood.recordCount())); }

void TFRM_FINDGOODS::afterScroll() {
    // Guarded because SearchGoods moves the cursor itself; without the flags, a next-page load
    // would trigger another load from its own record moves.
    if (loading_ || batch_ || !pager.nextPageDue()) return;
    GrdMain->setEnabled(false);
    SearchGoods(true);
    lblStatus->setText(pager.statusText());
    GrdMain->setEnabled(true);
    GrdMain->setFocus();
}

void TFRM_FINDGOODS::SelectAll() {
    if (cdsMain.isEmpty()) return;
    GrdMain->setUpdatesEnabled(false);
    BeginProgress(cdsMain.recordCount(), QStringLiteral("正在执行批量选择......"));
    // With batch_ raised, the posts from SetTick skip onRowPosted, so each newly ticked row is
    // added here with addPicked.
    batch_ = true;
    for (int r = 0; r < cdsMain.recordCount(); ++r) {
        cdsMain.setRecNo(r + 1);
        if (!cdsMain.value(QStringLiteral("SEL")).toBool()) {
            // The first row without a unit stops the run: addPicked shows its message, and every
            // row after it stays unticked.
            if (cdsMain.value(QStringLiteral("UnitName")).toString().isEmpty()) {
                addPicked(r);  // shows the message
                break;
            }
            SetTick(r, true);
            addPicked(r);
        }
        StepProgress();
    }
    EndProgress();
    batch_ = false;
    GrdMain->setUpdatesEnabled(true);
    updateCounter();
}

void TFRM_FINDGOODS::InvertAll() {
    if (cdsMain.isEmpty()) return;
    BeginProgress(cdsMain.recordCount(), QStringLiteral("正在执行批量选择......"));
    // batch_ stays clear here, so each toggle posts through onRowPosted, which adds the goods to
    // the picked set or removes it.
    for (int r = 0; r < cdsMain.recordCount(); ++r) {
        cdsMain.setRecNo(r + 1);
        SetTick(r, !cdsMain.value(QStringLiteral("SEL")).toBool());
        StepProgress();
    }
    EndProgress();
    updateCounter();
}

void TFRM_FINDGOODS::ReturnSelection() {
    result_ = cdsSelectGood.data();
    CloseWindow();
}

void TFRM_FINDGOODS::Confirm() {
    // In single mode the current row counts as picked even if it was never ticked.
    if (FindGoodsParams.FindGoodsSingle && !cdsMain.isEmpty()) SetTick(cdsMain.recNo() - 1, true);
    ReturnSelection();
}

void TFRM_FINDGOODS::PickCurrentOnly() {
    if (cdsMain.isEmpty()) return;
    const int row = cdsMain.recNo() - 1;
    // Unticking first under batch_ makes the later tick a real change that posts. Because the
    // picked set is emptied in between, that post leaves this goods as the only result, even if it
    // was already ticked among others.
    batch_ = true;
    SetTick(row, false);
    batch_ = false;
    cdsSelectGood.emptyDataSet();
    SetTick(row, true);
    ReturnSelection();
}

void TFRM_FINDGOODS::ShowPicked() {
    if (cdsSelectGood.isEmpty()) return;
    // The list dialog edits a copy of the picked data. The copy then replaces the set, which is
    // rebuilt empty with its fields if that leaves it inactive.
    Variant packet = cdsSelectGood.data();
    ShowGoogList(packet);
    cdsSelectGood.setData(packet);
    if (!cdsSelectGood.active()) cdsSelectGood.createDataSet(pickedFields());
    updateCounter();
    batch_ = true;
    // Rows still ticked for goods that were removed in the dialog are unticked under batch_, so
    // the removal is not repeated.
    const int idxF = cdsMain.fieldIndex(QStringLiteral("IDX")), selF = cdsMain.fieldIndex(QStringLiteral("SEL"));
    for (int r = 0; idxF >= 0 && r < cdsMain.recordCount(); ++r)
        if (cdsMain.valueAt(r, selF).toBool() &&
            cdsSelectGood.lookup(QStringLiteral("GOODSIDX"), cdsMain.valueAt(r, idxF), QStringLiteral("GOODSIDX")).isNull())
            SetTick(r, false);
    batch_ = false;
}

void TFRM_FINDGOODS::AddGoods() {
    // A new goods starts in the selected category; with the root selected, the category IDX passed
    // on is 0.
    int sortIdx = 0;
    if (QTreeWidgetItem* node = tvwCtg->currentItem(); node && node != tvwCtg->topLevelItem(0))
        if (ClientDataSet* cache = SortCache(skGoods); cache && cache->active())
            sortIdx = cache->lookup(QStringLiteral("SortName"), Variant(node->text(0).trimmed()), QStringLiteral("IDX")).toInt();
    // Nothing is refreshed if the edit was not saved or no search has loaded yet. With text in the
    // box the search repeats; otherwise the category tree is reloaded.
    if (!EditGoodsRecord(-1, sortIdx) || !loadedOnce_) return;
    if (!GLNR->text().trimmed().isEmpty())
        SearchGoods(false);
    else
        ReloadSortTree(tvwCtg, skGoods);
}

void TFRM_FINDGOODS::EditCurrent() {
    if (cdsMain.isEmpty()) return;
    const Variant idx = cdsMain.value(QStringLiteral("IDX"));
    if (!EditGoodsRecord(idx.toInt(), 0)) return;
    SearchGoods(false);
    cdsMain.locate(QStringLiteral("IDX"), idx);
}

bool TFRM_FINDGOODS::ShowWindowNow() const { return FindGoodsParams.FindGoodsShowWindow; }

void TFRM_FINDGOODS::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    // Enter in the search box searches only when there is text, but the key is consumed either
    // way. Enter in a non-empty grid picks the current row and returns the selection.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (GLNR->hasFocus()) {
            if (!GLNR->text().trimmed().isEmpty()) {
                SearchGoods(false);
                GrdMain->setFocus();
            }
            key = 0;
            return;
        }
        if (GrdMain->hasFocus() && !cdsMain.isEmpty()) {
            SetTick(cdsMain.recNo() - 1, true);
            ReturnSelection();
            key = 0;
            return;
        }
    }
    // Space on any column except SEL toggles the current row's tick; on SEL the key goes on to the
    // base handling.
    if (key == Qt::Key_Space && GrdMain->hasFocus() && !cdsMain.isEmpty()) {
        const QString field = GrdMain->fieldNameOfModelColumn(GrdMain->currentIndex().column());
        if (field.compare(QLatin1String("SEL"), Qt::CaseInsensitive) != 0) {
            SetTick(cdsMain.recNo() - 1, !cdsMain.value(QStringLiteral("SEL")).toBool());
            key = 0;
            return;
        }
    }
    TFRM_JIBEN::FormKeyDown(key, shift);
}

void TFRM_FINDGOODS::showEvent(QShowEvent* e) {
    TFRM_JIBEN::showEvent(e);
    // From now on, category changes may search, and batch_ starts cleared.
    if (!cdsMain.isEmpty()) GrdMain->setFocus();
    creating_ = false;
    batch_ = false;
}

void RunFindGoods(Variant& picked) {
    // The previous picker, if any, is deleted; the QPointer is null when none exists or it was
    // already destroyed.
    delete g_picker.data();
    auto* form = new TFRM_FINDGOODS;
    g_picker = form;
    form->PresetCodeField();
    form->ApplyFindParams();
    // The window runs only when the parameters left it due; otherwise ApplyFindParams has already
    // searched and may have returned a single goods. The tree is loaded only for a window that
    // shows.
    if (form->ShowWindowNow()) {
        LoadSortTree(form->tvwCtg, skGoods);
        form->exec();
    }
    // The form is not deleted here but kept in g_picker until the next run.
    picked = form->Result();
}

// ---------------------------------------------------------------- picked-goods list

void ShowGoogList(Variant& packet) {
    // The dialog works on its own dataset loaded from the packet, and the packet receives the
    // edited data when the dialog closes, however it closes.
    ClientDataSet list;
    list.setData(packet);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("已选货品详情"));
    auto* v = new QVBoxLayout(&dialog);
    auto* grid = new DBGrid(&dialog);
    grid->setModel(new DataSetModel(&list, &dialog));
    for (auto [f, t] : {std::pair{"GOODCODE", "货品编码"}, {"GOODNAME", "货品名称"}, {"GOODSPEC", "规格"}, {"tiaoma", "条码"}})
        grid->addColumn({QLatin1String(f), QString::fromUtf8(t)});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->addWidget(grid, 1);
    auto* status = new QStatusBar(&dialog);
    auto* count = new QLabel(&dialog);
    status->addWidget(count);
    status->addWidget(new QLabel(QStringLiteral("可以使用Ctrl和Shift的组合键选择多条记录后一起删除"), &dialog));
    auto showCount = [&] { count->setText(QStringLiteral("共计 %1 个货品").arg(list.recordCount())); };
    showCount();
    auto* row = new QHBoxLayout;
    auto* del = new QPushButton(QStringLiteral("删除选中的记录"), &dialog);
    auto* clear = new QPushButton(QStringLiteral("清空所有的货品"), &dialog);
    row->addWidget(del);
    row->addWidget(clear);
    v->addLayout(row);
    v->addWidget(status);
    QObject::connect(del, &QPushButton::clicked, &dialog, [&] {
        if (list.isEmpty()) return;
        QList<int> rows;
        for (const QModelIndex& i : grid->selectionModel()->selectedRows()) rows << i.row();
        if (rows.isEmpty()) rows << list.recNo() - 1;
        // Rows are deleted from the highest down so that earlier deletions do not shift rows still
        // waiting. For example, selected rows 1 and 3 delete record 4 first, then record 2.
        std::sort(rows.begin(), rows.end(), std::greater<>());
        for (int r : rows) {
            list.setRecNo(r + 1);
            list.deleteRecord();
        }
        list.mergeChangeLog();
        showCount();
    });
    QObject::connect(clear, &QPushButton::clicked, &dialog, [&] {
        // Clearing asks first, then empties the list and closes the dialog.
        if (!msgbox::AskYesNo(QStringLiteral("确定要清空所有选择的货品吗？"))) return;
        list.emptyDataSet();
        dialog.accept();
    });
    dialog.resize(560, 380);
    dialog.exec();
    packet = list.data();
}

}  // namespace belq::masterdata
