/*
 * Edits one goods record in a dialog, or creates one when goodsIdx is -1, together with its unit
 * rows (cdsGoodSub) and its per-warehouse stock rows (cdsSTOINFOR). Prepare must run before exec:
 * it fills the category, warehouse, unit and cost-method sets, loads the three record sets, and
 * for a new goods appends a default main row, a base unit row and one zeroed stock row per
 * warehouse. User edits reach the main row only through setField, which ignores writes while
 * fillFromRow copies the row into the widgets. SaveRecord validates everything and then sends the
 * changes of all three sets in one server call. EditGoods is the entry point.
 */
#include "GoodsEditor.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataModule.h"
#include "DataSetModel.h"
#include "GoodsWindows.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "Rights.h"
#include "SharedRoutines.h"
#include "SortTree.h"
#include "pinyin/PinyinClient.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace belq::masterdata {

namespace {

// On a failed query the set is left as it was and false comes back. Prepare ignores the result and
// instead checks active() before appending rows.
bool loadSql(ClientDataSet& ds, const QString& sql) {
    Variant data;
    if (!QueryAccountSQL(sql, data)) return false;
    ds.setData(data);
    return true;
}

// Up to 15 significant digits with no trailing zeros, so 12.0 shows as "12" and 0.5 as "0.5".
QString rateText(double v) { return QString::number(v, 'g', 15); }

// The cost-method question before a method is taken.
QString costQuestion(int method) {
    const QString q = QStringLiteral("\"");
    if (method == kCostMovingAverage)
        return QStringLiteral("您确定选择") + q + QStringLiteral("移动加权法") + q +
               QStringLiteral(
                   "？移动加权是比较常用的成本核算\r\n\r\n方法,库存商品成本是根据每次入库单价不同进行平均核算.\r\n\r\n注:核算方法选择后不可修改!"
                   "如有不明请咨询客服\r\n\r\n例如: \r\n\r\n"
                   "第一次购进5个鸡蛋 进价是6元一个 5*6=30(总金额) 成本单价是6元.\r\n\r\n第二次购进5个鸡蛋 进价是8元一个 5*8=40(总金额) 成本单价是8元.\r\n\r\n"
                   "当你去看商品成本单价时就是(30元+40元)除以(5+5)=7元(系统自动核算)\r\n\r\n可理解成.当前合计金额 除以 数量=成本单价 "
                   "即（平均成本单价),这就是 ") +
               q + QStringLiteral("移动加权") + q + QStringLiteral(" 成本是活动的\r\n\r\n提示! 取消后你可在选择项右边的小齿轮设置默认方式");
    return QStringLiteral("  您确定选择") + q + QStringLiteral("个别计价") + q + QStringLiteral("核算？") + q + QStringLiteral("个别计价") + q +
           QStringLiteral("商品入库时必需\r\n\r\n输入商品的") + q + QStringLiteral("批次或序号") + q + QStringLiteral(",出库存时也必需选择") + q +
           QStringLiteral("批次或序号") + q + QStringLiteral("\r\n\r\n出库时的商品成本是锁定对应的") + q + QStringLiteral("批次") + q +
           QStringLiteral(
               ",\r\n\r\n个别计价法(适用于批次管理用户)\r\n\r\n注:核算方法选择后不可修改!如有不明请咨询客服\r\n\r\n例如: \r\n\r\n"
               "第一次采购<<联想笔记本>>批号: 0211 数量5 成本 2000\r\n\r\n第二次采购<<联想笔记本>>批号: 0311 数量5 成本 2300\r\n\r\n"
               "在销售出库的时候必需选择批号销售,\r\n\r\n销售出库如: <联想笔记本>0311批次 数量(1)*销售单价(3000）=(销售额)3000\r\n\r\n"
               "利润就是 3000-2300=700元, 成本是根据每一个批号锁定过来的。\r\n\r\n提示! 取消后你可在选择项右边的小齿轮设置默认方式");
}

}  // namespace

// Increments the trailing run of decimal digits as text and keeps its width. For "A0099" the run
// is "0099", which becomes "0100", giving "A0100". For "ZZ999" the nines all turn to 0 and a 1 is
// prepended, giving "ZZ1000". An empty result means there is no next code.
QString TFRM_EIM_GOODSGOOD::NextGoodsCode(const QString& code) {
    int p = code.size();
    while (p > 0 && code[p - 1] >= QLatin1Char('0') && code[p - 1] <= QLatin1Char('9')) --p;
    // The code does not end in a digit, for example "ABC".
    if (p == code.size()) return QString();
    const QString digits = code.mid(p);
    // Digit by digit, so that a run longer than any integer still counts on.
    QString next = digits;
    int i = next.size() - 1;
    while (i >= 0 && next[i] == QLatin1Char('9')) next[i--] = QLatin1Char('0');
    if (i >= 0)
        next[i] = QChar(next[i].unicode() + 1);
    else
        next.prepend(QLatin1Char('1'));
    const QString result = code.left(p) + next;
    return result == code ? QString() : result;
}

// goodsIdx -1 means a new goods. sortIdx is the category preset for a new goods and is used only
// in Prepare's new-goods branch. readOnly locks the sets and the widgets once Prepare runs.
TFRM_EIM_GOODSGOOD::TFRM_EIM_GOODSGOOD(int goodsIdx, bool readOnly, int sortIdx, QWidget* parent)
    : TFRM_ZLITEM(parent), goodsIdx_(goodsIdx), readOnly_(readOnly), sortIdx_(sortIdx) {
    setWindowTitle(QStringLiteral("货品添加删除"));
    setObjectName(QStringLiteral("TFRM_EIM_GOODSGOOD"));
    setMinimumSize(570, 390);
    resize(760, 620);
    FCodeField = QStringLiteral("GOODCODE");
    // Buttons 1 and 3 of the base window are hidden. Button 2 becomes the cancel button and is
    // kept as btnCancel.
    CM_Button3->hide();
    CM_Button3->setEnabled(false);
    CM_Button1->hide();
    CM_Button2->setText(QStringLiteral("取消"));

    auto* v = new QVBoxLayout(PnlTop);
    tabs = new QTabWidget(PnlTop);
    v->addWidget(tabs);
    auto* basic = new QWidget;
    auto* form = new QFormLayout;
    // Creates a line edit on the basic page, stores it in the member passed by reference, and
    // returns it so addRow can place it.
    auto edit = [&](QLineEdit*& e) {
        e = new QLineEdit(basic);
        return e;
    };
    form->addRow(QStringLiteral("货品名称"), edit(edtName));
    form->addRow(QStringLiteral("货品编码"), edit(edtCode));
    form->addRow(QStringLiteral("拼音码"), edit(edtPinyin));
    edtPinyin->setReadOnly(true);
    form->addRow(QStringLiteral("规格"), edit(edtSpec));
    auto* costRow = new QHBoxLayout;
    cmbCost = new QComboBox(basic);
    btnCostDefault = new QPushButton(QStringLiteral("⚙"), basic);
    btnCostDefault->setToolTip(QStringLiteral("设置默认核算方式"));
    costRow->addWidget(cmbCost, 1);
    costRow->addWidget(btnCostDefault);
    form->addRow(QStringLiteral("成本核算"), costRow);
    form->addRow(QStringLiteral("条码"), edit(edtBarcode));
    auto* sortRow = new QHBoxLayout;
    edit(edtSort)->setReadOnly(true);
    btnSort = new QPushButton(QStringLiteral("..."), basic);
    sortRow->addWidget(edtSort, 1);
    sortRow->addWidget(btnSort);
    form->addRow(QStringLiteral("货品类别"), sortRow);
    form->addRow(QStringLiteral("自定义字段1"), edit(edtZdy1));
    form->addRow(QStringLiteral("自定义字段2"), edit(edtZdy2));
    form->addRow(QStringLiteral("自定义字段3"), edit(edtZdy3));
    // Required fields have blue captions.
    for (QWidget* w : {static_cast<QWidget*>(edtName), static_cast<QWidget*>(edtCode)})
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(w))) l->setStyleSheet(QStringLiteral("color: blue"));
    for (QLayout* row : {static_cast<QLayout*>(costRow), static_cast<QLayout*>(sortRow)})
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(row))) l->setStyleSheet(QStringLiteral("color: blue"));
    chkStop = new QCheckBox(QStringLiteral("停用"), basic);
    form->addRow(QString(), chkStop);
    auto* basicLayout = new QHBoxLayout(basic);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(new QLabel(QStringLiteral("* 以上蓝色为必填数据信息！"), basic));
    grdUnits = new DBGrid(basic);
    grdUnits->setMinimumHeight(90);
    left->addWidget(grdUnits, 1);
    auto* unitButtons = new QHBoxLayout;
    btnAddRow = new QPushButton(QStringLiteral("添加行"), basic);
    btnAddUnit = new QPushButton(QStringLiteral("添加计量单位"), basic);
    btnUnitPicture = new QPushButton(QStringLiteral("单位换算参考"), basic);
    auto* btnDelRow = new QPushButton(QStringLiteral("删除"), basic);
    for (QPushButton* b : {btnAddRow, btnDelRow, btnAddUnit, btnUnitPicture}) unitButtons->addWidget(b);
    left->addLayout(unitButtons);
    lblUnitRelation = new QLabel(basic);
    left->addWidget(lblUnitRelation);
    basicLayout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    lblPicture = new QLabel(basic);
    lblPicture->setFixedSize(200, 150);
    lblPicture->setFrameShape(QFrame::Box);
    lblPicture->setScaledContents(true);
    right->addWidget(lblPicture);
    btnAddPic = new QPushButton(QStringLiteral("添加图片"), basic);
    btnDelPic = new QPushButton(QStringLiteral("删除图片"), basic);
    right->addWidget(btnAddPic);
    right->addWidget(btnDelPic);
    right->addWidget(new QLabel(QStringLiteral("*请加载JPG格式的图片\r\n 建议使用504*362像素。"), basic));
    right->addStretch();
    basicLayout->addLayout(right);
    tabs->addTab(basic, QStringLiteral(" 基本信息 "));
    grdStock = new DBGrid;
    tabs->addTab(grdStock, QStringLiteral(" 库存信息 "));

    auto* bottom = new QHBoxLayout;
    btnSaveNew = new QPushButton(QStringLiteral("保存新增"), Pnlbottom);
    btnSaveClose = new QPushButton(QStringLiteral("保存退出"), Pnlbottom);
    btnCancel = CM_Button2;
    // The save buttons join the bottom panel's existing layout. Only when the panel has none is
    // the new row layout installed.
    if (auto* l = Pnlbottom->layout()) {
        l->addWidget(btnSaveNew);
        l->addWidget(btnSaveClose);
    } else {
        bottom->addWidget(btnSaveNew);
        bottom->addWidget(btnSaveClose);
        Pnlbottom->setLayout(bottom);
    }

    dsUnits = new DataSetModel(&cdsGoodSub, this);
    grdUnits->setModel(dsUnits);
    grdUnits->addColumn({QStringLiteral("UNITNAME"), QStringLiteral("单位名称")});
    grdUnits->addColumn({QStringLiteral("BASICUNIT"), QStringLiteral("基本单位"), {}, -1, true, 0, {}, {}, true});
    grdUnits->addColumn({QStringLiteral("UNITRATE"), QStringLiteral("单位比率")});
    dsStock = new DataSetModel(&cdsSTOINFOR, this);
    grdStock->setModel(dsStock);
    grdStock->addColumn({QStringLiteral("StmName"), QStringLiteral("仓库"), {}, -1, true, 0, {}, {}, true});
    grdStock->addColumn({QStringLiteral("STOUP"), QStringLiteral("库存上限")});
    grdStock->addColumn({QStringLiteral("STODOWN"), QStringLiteral("库存下限")});
    grdStock->addColumn({QStringLiteral("STORAGENUMBER"), QStringLiteral("库存数量"), {}, -1, true, 0, {}, {}, true});
    grdStock->addColumn({QStringLiteral("COSTPRICE"), QStringLiteral("成本单价"), {}, -1, true, 0, {}, {}, true});

    // The row follows the edits.
    auto bind = [this](QLineEdit* e, const char* field) {
        // textEdited fires only on user typing, not on setText, so fillFromRow never writes back
        // into the row.
        connect(e, &QLineEdit::textEdited, this, [this, field](const QString& t) { setField(field, Variant(t)); });
    };
    bind(edtName, "GOODNAME");
    bind(edtCode, "GOODCODE");
    bind(edtSpec, "GOODSPEC");
    bind(edtBarcode, "TIAOMA");
    bind(edtZdy1, "ZIDINGYI1");
    bind(edtZdy2, "ZIDINGYI2");
    bind(edtZdy3, "ZIDINGYI3");
    // textChanged also follows fillFromRow, so the pinyin box tracks every name shown. The stored
    // PINYINCODE is computed separately in SaveRecord.
    connect(edtName, &QLineEdit::textChanged, this, [this](const QString& t) { edtPinyin->setText(HzToPyText(t)); });
    connect(chkStop, &QCheckBox::toggled, this, [this](bool on) {
        // setChecked in fillFromRow emits toggled, so filling_ is checked here as well as in
        // setField.
        if (!filling_) setField("STOPUSE", Variant(on));
    });
    // activated fires only on a user choice, so setCurrentIndex calls in fillFromRow and
    // OnCostChosen do not come back here.
    connect(cmbCost, qOverload<int>(&QComboBox::activated), this, [this](int i) { OnCostChosen(i); });
    connect(btnCostDefault, &QPushButton::clicked, this, [this] { ChooseDefaultCost(); });
    connect(btnSort, &QPushButton::clicked, this, [this] { ChooseSort(); });
    connect(btnAddRow, &QPushButton::clicked, this, [this] { AddUnitRow(); });
    connect(btnDelRow, &QPushButton::clicked, this, [this] { DeleteUnitRow(); });
    // After the unit dialog closes, the unit list is fetched again to refresh the grid's pick
    // list. If the call fails or reports not ok, the previous cdsUnit is kept.
    connect(btnAddUnit, &QPushButton::clicked, this, [this] {
        if (cdsGoodSub.readOnly()) return;
        ShowUnitsModal();
        Variant data;
        bool ok = false;
        if (AppClientIntf && AppClientIntf->QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QBSCEGetUnitType"), ok) == 0 && ok)
            cdsUnit.setData(data);
        QStringList names;
        for (int r = 0; r < cdsUnit.recordCount(); ++r) names << cdsUnit.valueAt(r, cdsUnit.fieldIndex(QStringLiteral("UNIT"))).toString().trimmed();
        grdUnits->setColumnPickList(QStringLiteral("UNITNAME"), names);
    });
    connect(btnUnitPicture, &QPushButton::clicked, this, [] { ShowUnitPicture(); });
    connect(btnAddPic, &QPushButton::clicked, this, [this] {
        if (cltdsMain.readOnly()) return;
        const QString f = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                       QStringLiteral("JPEG图片|*.jpg").replace(QLatin1Char('|'), QLatin1String(" (")) + QLatin1Char(')'));
        if (!f.isEmpty()) LoadPicture(f);
    });
    connect(btnDelPic, &QPushButton::clicked, this, [this] { DeletePicture(); });
    connect(btnSaveNew, &QPushButton::clicked, this, [this] { runGuarded([this] { SaveAndNew(); }); });
    connect(btnSaveClose, &QPushButton::clicked, this, [this] { runGuarded([this] { SaveAndClose(); }); });

    // Unit rows: the name picks the unit; the base unit's rate is 1; the relation follows every post.
    cdsGoodSub.beforePost = [this](ClientDataSet& ds) {
        const Field name = ds.findField(QStringLiteral("UNITNAME"));
        if (name.isValid() && cdsUnit.active()) {
            const Variant idx = cdsUnit.lookup(QStringLiteral("UNIT"), Variant(name.asString().trimmed()), QStringLiteral("IDX"));
            if (!idx.isNull()) ds.fieldByName(QStringLiteral("UNITIDX")).setValue(idx);
        }
        if (ds.fieldByName(QStringLiteral("BASICUNIT")).asBoolean()) ds.fieldByName(QStringLiteral("UNITRATE")).setValue(Variant(1.0));
    };
    cdsGoodSub.afterPost = [this](ClientDataSet&) { ShowUnitRelation(); };
}

// Dropped while filling, read-only or inactive. A row in Browse is put into edit, and it stays in
// edit until a later post or checkBrowseMode.
void TFRM_EIM_GOODSGOOD::setField(const char* name, const Variant& v) {
    if (filling_ || cltdsMain.readOnly() || !cltdsMain.active()) return;
    if (cltdsMain.state() == DataSetState::Browse) cltdsMain.edit();
    cltdsMain.fieldByName(QLatin1String(name)).setValue(v);
}

// Item 0 is an empty caption with data 0, meaning "no method". fillFromRow falls back to it when
// the stored method is not listed.
void TFRM_EIM_GOODSGOOD::loadCostMethods() {
    LoadCostMethods(cdsCost);
    cmbCost->clear();
    cmbCost->addItem(QString(), 0);
    for (int r = 0; r < cdsCost.recordCount(); ++r)
        cmbCost->addItem(cdsCost.valueAt(r, cdsCost.fieldIndex(QStringLiteral("COSTCOMPUTE"))).toString().trimmed(),
                         cdsCost.valueAt(r, cdsCost.fieldIndex(QStringLiteral("IDX"))).toInt());
}

// Takes the first cost row flagged isDefault. If no row is flagged, or the field is missing,
// COSTCHECKIDX is left unchanged.
void TFRM_EIM_GOODSGOOD::takeDefaultCost() {
    const int fi = cdsCost.fieldIndex(QStringLiteral("isDefault"));
    for (int r = 0; fi >= 0 && r < cdsCost.recordCount(); ++r)
        if (cdsCost.valueAt(r, fi).toBool()) {
            setField("COSTCHECKIDX", cdsCost.valueAt(r, cdsCost.fieldIndex(QStringLiteral("IDX"))));
            break;
        }
}

// SortCode is copied from the category set along with SORTIDX. When the category is not found
// there, SortCode keeps its old value.
void TFRM_EIM_GOODSGOOD::setSortIdx(int idx) {
    setField("SORTIDX", Variant(int32_t(idx)));
    const Variant code = cdsSort.active() ? cdsSort.lookup(QStringLiteral("IDX"), Variant(int32_t(idx)), QStringLiteral("SortCode")) : Variant();
    if (!code.isNull()) setField("SortCode", code);
}

// loading_ keeps OnCostChosen quiet for the whole load. The goods categories come from the shared
// cache, which is refreshed first when it is not active.
void TFRM_EIM_GOODSGOOD::Prepare() {
    loading_ = true;
    if (ClientDataSet* cache = SortCache(skGoods); cache && cache->active())
        cdsSort.setData(cache->data());
    else {
        RefreshSortCache(skGoods);
        if (ClientDataSet* c = SortCache(skGoods); c && c->active()) cdsSort.setData(c->data());
    }
    LoadWarehouses(cdsStm);
    LoadUnits(cdsUnit);
    QStringList names;
    for (int r = 0; r < cdsUnit.recordCount(); ++r) names << cdsUnit.valueAt(r, cdsUnit.fieldIndex(QStringLiteral("UNIT"))).toString().trimmed();
    grdUnits->setColumnPickList(QStringLiteral("UNITNAME"), names);
    loadCostMethods();
    // A new goods runs the same queries with -1, and its rows are then appended to these sets
    // below.
    const QString idx = QString::number(goodsIdx_);
    loadSql(cltdsMain, QStringLiteral("SELECT * FROM BEIM_GOODS WHERE IDX=") + idx);
    loadSql(cdsGoodSub, QStringLiteral("SELECT S.IDX, S.MAINTABLEIDX, S.UNITIDX, S.BASICUNIT, S.UNITRATE, U.UNIT AS UNITNAME FROM BEIM_GOODSUB S "
                                       "LEFT JOIN BEIM_UNIT U ON U.IDX = S.UNITIDX WHERE S.MAINTABLEIDX=") +
                            idx + QStringLiteral(" ORDER BY S.IDX"));
    loadSql(cdsSTOINFOR, QStringLiteral("SELECT S.*, M.STMNAM AS StmName FROM BEIM_STOINFOR S LEFT JOIN DEIM_STM M ON M.IDX = S.STMIDX "
                                        "WHERE S.GOODSIDX=") +
                             idx + QStringLiteral(" ORDER BY S.STMIDX"));
    // An existing goods keeps its code, offers no save-and-new, and shows its unit relation
    // straight away.
    if (goodsIdx_ != -1) {
        btnSaveNew->hide();
        edtCode->setReadOnly(true);
        ShowUnitRelation();
    } else if (cltdsMain.active() && cdsGoodSub.active() && cdsSTOINFOR.active()) {
        // The new main row gets the default cost method, the preset category and STOPUSE false,
        // and is posted. The base unit row is left unposted; SaveRecord's checkBrowseMode posts
        // it.
        cltdsMain.append();
        takeDefaultCost();
        setSortIdx(sortIdx_);
        setField("STOPUSE", Variant(false));
        cltdsMain.post();
        cdsGoodSub.append();
        cdsGoodSub.fieldByName(QStringLiteral("BASICUNIT")).setValue(Variant(true));
        cdsGoodSub.fieldByName(QStringLiteral("UNITRATE")).setValue(Variant(1.0));
        const int idxF = cdsStm.fieldIndex(QStringLiteral("IDX")), nameF = cdsStm.fieldIndex(QStringLiteral("STMNAM"));
        // One stock row per warehouse, with all limits, quantities and cost set to 0.
        for (int r = 0; r < cdsStm.recordCount(); ++r) {
            cdsSTOINFOR.append();
            cdsSTOINFOR.fieldByName(QStringLiteral("STMIDX")).setValue(cdsStm.valueAt(r, idxF));
            cdsSTOINFOR.fieldByName(QStringLiteral("StmName")).setValue(cdsStm.valueAt(r, nameF));
            for (const char* f : {"STOUP", "STODOWN", "USEDNUM", "FACTNUM", "COSTPRICE", "STORAGENUMBER"})
                cdsSTOINFOR.fieldByName(QLatin1String(f)).setValue(Variant(0.0));
            cdsSTOINFOR.post();
        }
        cdsSTOINFOR.first();
    }
    // Read-only mode locks all three sets and the edits. The save buttons are disabled in
    // showEvent.
    if (readOnly_) {
        for (ClientDataSet* ds : {&cltdsMain, &cdsGoodSub, &cdsSTOINFOR}) ds->setReadOnly(true);
        for (QLineEdit* e : {edtName, edtCode, edtSpec, edtBarcode, edtZdy1, edtZdy2, edtZdy3}) e->setReadOnly(true);
        cmbCost->setEnabled(false);
        chkStop->setEnabled(false);
    }
    fillFromRow();
    loading_ = false;
}

// Does nothing on an empty or inactive main row. filling_ keeps the widget signals from writing
// back into the row.
void TFRM_EIM_GOODSGOOD::fillFromRow() {
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return;
    filling_ = true;
    auto text = [this](const char* f) { return cltdsMain.value(QLatin1String(f)).toString(); };
    edtName->setText(text("GOODNAME"));
    edtCode->setText(text("GOODCODE"));
    edtSpec->setText(text("GOODSPEC"));
    edtBarcode->setText(text("TIAOMA"));
    edtZdy1->setText(text("ZIDINGYI1"));
    edtZdy2->setText(text("ZIDINGYI2"));
    edtZdy3->setText(text("ZIDINGYI3"));
    chkStop->setChecked(cltdsMain.value(QStringLiteral("STOPUSE")).toBool());
    const Variant sortName =
        cdsSort.active() ? cdsSort.lookup(QStringLiteral("IDX"), cltdsMain.value(QStringLiteral("SORTIDX")), QStringLiteral("SortName")) : Variant();
    edtSort->setText(sortName.toString());
    // findData gives -1 for a method not in the combo, and max turns that into the empty item 0.
    cmbCost->setCurrentIndex(std::max(0, cmbCost->findData(cltdsMain.value(QStringLiteral("COSTCHECKIDX")).toInt())));
    const QByteArray image = cltdsMain.value(QStringLiteral("IMAGE")).toBytes();
    QImage img;
    // Image bytes that cannot be decoded show as an empty picture, just as a missing image does.
    if (!image.isEmpty() && img.loadFromData(image))
        lblPicture->setPixmap(QPixmap::fromImage(img));
    else
        lblPicture->clear();
    filling_ = false;
}

void TFRM_EIM_GOODSGOOD::showEvent(QShowEvent* e) {
    TFRM_ZLITEM::showEvent(e);
    tabs->setCurrentIndex(0);
    // A saved goods (IDX > 0) that already has a cost method cannot change it. The confirmation
    // texts state that the choice is final.
    if (cltdsMain.value(QStringLiteral("IDX")).toInt() > 0 && cltdsMain.value(QStringLiteral("COSTCHECKIDX")).toInt() > 0) cmbCost->setEnabled(false);
    grdStock->setColumnVisible(QStringLiteral("COSTPRICE"), AppClient && AppClient->LookPrice);
    chkStop->setVisible(AppClient && AppClient->SysUser);
    bool hasStock = false;
    const int f = cdsSTOINFOR.fieldIndex(QStringLiteral("STORAGENUMBER"));
    // The stop box is disabled as soon as any warehouse row has a nonzero stock quantity.
    for (int r = 0; f >= 0 && r < cdsSTOINFOR.recordCount(); ++r) hasStock = hasStock || cdsSTOINFOR.valueAt(r, f).toDouble() != 0;
    if (hasStock) chkStop->setEnabled(false);
    btnSaveNew->setEnabled(!readOnly_);
    btnSaveClose->setEnabled(!readOnly_);
}

// Shows the message and returns false, so a check can end with return fail(...).
bool TFRM_EIM_GOODSGOOD::fail(const QString& text) {
    TAppClient::ShowMsgBox(text, kGoodsCaption, 1);
    return false;
}

// Checks run in this order: required fields, pending unit and stock edits posted, unit count,
// limits, unit ids, code uniqueness, unit rows, derived main fields, leaf category, barcode. Only
// after all of them are the deltas sent. The first failure returns false.
bool TFRM_EIM_GOODSGOOD::SaveRecord() {
    if (readOnly_ || !cltdsMain.active() || cltdsMain.isEmpty()) return false;
    auto val = [this](const char* f) { return cltdsMain.value(QLatin1String(f)); };
    if (val("GOODNAME").toString().trimmed().isEmpty()) return fail(QStringLiteral("必须填写货品名称"));
    if (val("GOODCODE").toString().trimmed().isEmpty()) return fail(QStringLiteral("必须填写货品编码"));
    if (val("SORTIDX").toInt() <= 0) return fail(QStringLiteral("必须选择货品类别"));
    if (val("COSTCHECKIDX").toInt() <= 0) return fail(QStringLiteral("必须选择成本核算类型"));
    cdsGoodSub.checkBrowseMode();
    cdsSTOINFOR.checkBrowseMode();
    // At most two unit rows. AddUnitRow also stops at two.
    if (cdsGoodSub.recordCount() >= 3) return fail(QStringLiteral("货品最多可维护两个单位"));
    // Every limit row, not only the one under the cursor.
    const int up = cdsSTOINFOR.fieldIndex(QStringLiteral("STOUP")), down = cdsSTOINFOR.fieldIndex(QStringLiteral("STODOWN"));
    for (int r = 0; up >= 0 && down >= 0 && r < cdsSTOINFOR.recordCount(); ++r)
        if (cdsSTOINFOR.valueAt(r, down).toDouble() > cdsSTOINFOR.valueAt(r, up).toDouble()) {
            // setRecNo is 1-based, hence r + 1. The cursor is left on the offending row.
            cdsSTOINFOR.setRecNo(r + 1);
            return fail(QStringLiteral("上限必须大于下限"));
        }
    const int unitF = cdsGoodSub.fieldIndex(QStringLiteral("UNITIDX"));
    for (int r = 0; r < cdsGoodSub.recordCount(); ++r)
        if (cdsGoodSub.valueAt(r, unitF).isNull()) return fail(QStringLiteral("必须维护货品单位"));
    if (cdsGoodSub.isEmpty()) return fail(QStringLiteral("必须维护货品单位"));
    const int idx = val("IDX").toInt();
    const QString code = val("GOODCODE").toString();
    // An existing goods is checked as "idx|code" and a new goods by its code alone.
    if (AppClient->CodeExists(idx > 0 ? QString::number(idx) + QLatin1Char('|') + code : code, 1) != 0) return fail(QStringLiteral("该货品编码已经存在！"));
    // For an existing goods, unit rows whose MAINTABLEIDX differs from idx, such as newly added
    // ones, are tied to it. A new goods (idx 0) leaves them unchanged.
    for (int r = 1; r <= cdsGoodSub.recordCount(); ++r) {
        cdsGoodSub.setRecNo(r);
        if (idx > 0 && cdsGoodSub.value(QStringLiteral("MAINTABLEIDX")).toInt() != idx) {
            cdsGoodSub.edit();
            cdsGoodSub.fieldByName(QStringLiteral("MAINTABLEIDX")).setValue(Variant(int32_t(idx)));
            cdsGoodSub.post();
        }
    }
    cdsGoodSub.first();
    // The first unit row always gets rate 1, whether or not it is flagged as the base unit.
    if (cdsGoodSub.value(QStringLiteral("UNITRATE")).toDouble() != 1.0) {
        cdsGoodSub.edit();
        cdsGoodSub.fieldByName(QStringLiteral("UNITRATE")).setValue(Variant(1.0));
        cdsGoodSub.post();
    }
    if (cdsGoodSub.recordCount() == 2) {
        const int a = cdsGoodSub.valueAt(0, unitF).toInt(), b = cdsGoodSub.valueAt(1, unitF).toInt();
        if (a == b) return fail(QStringLiteral("货品单位不可重复！"));
        // UNITIDX 0 means the name typed into an added row matched no unit.
        if (a == 0 || b == 0) return fail(QStringLiteral("货品单位名称不能为空！"));
    }
    if (cltdsMain.state() == DataSetState::Browse) cltdsMain.edit();
    const QString unitName = cdsGoodSub.valueAt(0, cdsGoodSub.fieldIndex(QStringLiteral("UNITNAME"))).toString();
    // A field is written only when its value differs, so an unchanged goods gets no change from
    // this step.
    auto setIfChanged = [this](const char* f, const Variant& v) {
        if (cltdsMain.value(QLatin1String(f)) != v) cltdsMain.fieldByName(QLatin1String(f)).setValue(v);
    };
    setIfChanged("isMUnit", Variant(cdsGoodSub.recordCount() > 1));
    setIfChanged("GoodUnit", Variant(unitName));
    const Variant sortCode = cdsSort.active() ? cdsSort.lookup(QStringLiteral("IDX"), val("SORTIDX"), QStringLiteral("SortCode")) : Variant();
    if (!sortCode.isNull()) setIfChanged("SortCode", sortCode);
    cltdsMain.checkBrowseMode();
    // A category with categories below it is no leaf.
    const QString own = sortCode.toString();
    int under = 0;
    const int codeF = cdsSort.fieldIndex(QStringLiteral("SortCode"));
    for (int r = 0; !own.isEmpty() && codeF >= 0 && r < cdsSort.recordCount(); ++r)
        if (cdsSort.valueAt(r, codeF).toString().startsWith(own)) ++under;
    if (under >= 2) return fail(QStringLiteral("当前类别不是最末级结点！"));
    const QString barcode = val("TIAOMA").toString().trimmed();
    if (!barcode.isEmpty()) {
        Variant data(barcode);
        bool found = false;
        // The server looks for the barcode, given the goods idx, or 0 for a new goods. A hit stops
        // the save with a prompt.
        OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, idx > 0 ? idx : 0, data, QStringLiteral("QBSCEIsHaveTiaoma"), found));
        if (found) {
            TAppClient::ShowMsgBox(QStringLiteral("条码已经存在"), QStringLiteral("提示"), 2);
            return false;
        }
    }
    Variant goodsDelta, unitDelta, stockDelta;
    // PINYINCODE is set only when the main row already has changes. A set with no changes sends an
    // empty Variant instead of a delta.
    if (cltdsMain.changeCount() > 0) {
        cltdsMain.edit();
        cltdsMain.fieldByName(QStringLiteral("PINYINCODE")).setValue(Variant(HzToPyText(val("GOODNAME").toString())));
        cltdsMain.post();
        goodsDelta = cltdsMain.delta();
    }
    if (cdsGoodSub.changeCount() > 0) unitDelta = cdsGoodSub.delta();
    if (cdsSTOINFOR.changeCount() > 0) stockDelta = cdsSTOINFOR.delta();
    bool ok = false;
    // The main, unit and stock deltas go in one UBSCEUpdateGoods call. saved_ records ok and
    // becomes EditGoods' result.
    OleCheck(AppClientIntf->UTwoDeltaData(idx > 0 ? idx : 0, AppClient->AccountIdx, QString::number(AppClient->UserIdx), goodsDelta, unitDelta, ok, stockDelta,
                                          QStringLiteral("UBSCEUpdateGoods")));
    saved_ = ok;
    if (ok) TAppClient::ShowMsgBox(QStringLiteral("保存成功"), kGoodsCaption, 0);
    return ok;
}

void TFRM_EIM_GOODSGOOD::SaveAndClose() {
    if (SaveRecord()) CloseWindow();
}

// Only for a new goods. After a successful save, the saved row becomes the template for the next
// goods: the barcode and custom fields are cleared, the code is counted on (for example "HP018"
// becomes "HP019", and codes over 18 characters become empty), and every stock row's limits are
// zeroed.
void TFRM_EIM_GOODSGOOD::SaveAndNew() {
    if (goodsIdx_ != -1 || !SaveRecord()) return;
    // The next goods starts from the saved one; the sets keep their records as new ones.
    cltdsMain.edit();
    cltdsMain.fieldByName(QStringLiteral("TIAOMA")).clear();
    const QString code = cltdsMain.value(QStringLiteral("GOODCODE")).toString();
    cltdsMain.fieldByName(QStringLiteral("GOODCODE")).setValue(Variant(code.size() > 18 ? QString() : NextGoodsCode(code)));
    for (const char* f : {"ZIDINGYI1", "ZIDINGYI2", "ZIDINGYI3"}) cltdsMain.fieldByName(QLatin1String(f)).clear();
    cltdsMain.post();
    for (int r = 1; r <= cdsSTOINFOR.recordCount(); ++r) {
        cdsSTOINFOR.setRecNo(r);
        cdsSTOINFOR.edit();
        cdsSTOINFOR.fieldByName(QStringLiteral("STOUP")).setValue(Variant(0.0));
        cdsSTOINFOR.fieldByName(QStringLiteral("STODOWN")).setValue(Variant(0.0));
        cdsSTOINFOR.post();
    }
    fillFromRow();
}

// Adds the second unit as a non-base row with rate 1 and UNITIDX 0 until a known name is picked.
// It does nothing at two rows or on a read-only set.
void TFRM_EIM_GOODSGOOD::AddUnitRow() {
    if (!cdsGoodSub.active() || cdsGoodSub.readOnly() || cdsGoodSub.recordCount() >= 2) return;
    cdsGoodSub.append();
    cdsGoodSub.fieldByName(QStringLiteral("BASICUNIT")).setValue(Variant(false));
    cdsGoodSub.fieldByName(QStringLiteral("UNITRATE")).setValue(Variant(1.0));
    cdsGoodSub.fieldByName(QStringLiteral("UNITIDX")).setValue(Variant(int32_t(0)));
    cdsGoodSub.post();
}

void TFRM_EIM_GOODSGOOD::DeleteUnitRow() {
    if (!cdsGoodSub.active() || cdsGoodSub.isEmpty() || cdsGoodSub.readOnly()) return;
    // The base unit row cannot be deleted.
    if (cdsGoodSub.value(QStringLiteral("BASICUNIT")).toBool()) return;
    cdsGoodSub.deleteRecord();
    ShowUnitRelation();
}

// Takes the last base row and the last other row, and needs both with names. For base "个" rate 1
// and other "箱" rate 12 it gives "当前单位关系： 1 箱 = 12 个". Otherwise it returns empty.
QString TFRM_EIM_GOODSGOOD::UnitRelationText() const {
    auto& ds = const_cast<ClientDataSet&>(cdsGoodSub);
    if (!ds.active()) return QString();
    const int baseF = ds.fieldIndex(QStringLiteral("BASICUNIT")), nameF = ds.fieldIndex(QStringLiteral("UNITNAME")),
              rateF = ds.fieldIndex(QStringLiteral("UNITRATE"));
    int base = -1, other = -1;
    for (int r = 0; r < ds.recordCount(); ++r) (ds.valueAt(r, baseF).toBool() ? base : other) = r;
    if (base < 0 || other < 0) return QString();
    const QString baseName = ds.valueAt(base, nameF).toString().trimmed(), otherName = ds.valueAt(other, nameF).toString().trimmed();
    if (baseName.isEmpty() || otherName.isEmpty()) return QString();
    return QStringLiteral("当前单位关系： ") + rateText(ds.valueAt(base, rateF).toDouble()) + QLatin1Char(' ') + otherName + QStringLiteral(" = ") +
           rateText(ds.valueAt(other, rateF).toDouble()) + QLatin1Char(' ') + baseName;
}

void TFRM_EIM_GOODSGOOD::ShowUnitRelation() { lblUnitRelation->setText(UnitRelationText()); }

// After a pick, the category set is reloaded from the cache, so the picked category can be found
// for its SortCode.
void TFRM_EIM_GOODSGOOD::ChooseSort() {
    if (cltdsMain.readOnly()) return;
    int idx = 0;
    QString name;
    if (!PickGoodsSort(idx, name)) return;
    if (ClientDataSet* c = SortCache(skGoods); c && c->active()) cdsSort.setData(c->data());
    setSortIdx(idx);
    cltdsMain.checkBrowseMode();
    edtSort->setText(name);
}

// Ignored during Prepare. The chosen method is written at once. For the moving-average and batch
// methods the user must confirm with Yes, or the method and the combo are reset to 0.
void TFRM_EIM_GOODSGOOD::OnCostChosen(int index) {
    if (loading_) return;
    const int method = cmbCost->itemData(index).toInt();
    setField("COSTCHECKIDX", Variant(int32_t(method)));
    if (method == kCostMovingAverage || method == kCostByBatch) {
        if (TAppClient::ShowMsgBox(costQuestion(method), kGoodsCaption, 4) != msgbox::Yes) {
            setField("COSTCHECKIDX", Variant(int32_t(0)));
            cmbCost->setCurrentIndex(0);
        }
    }
    cltdsMain.checkBrowseMode();
}

// After the default is set, the combo is rebuilt. A goods without a method takes the new default,
// and the widgets are refreshed.
void TFRM_EIM_GOODSGOOD::ChooseDefaultCost() {
    if (!ChooseDefaultCostMethod()) return;
    loadCostMethods();
    if (cltdsMain.value(QStringLiteral("COSTCHECKIDX")).toInt() == 0) takeDefaultCost();
    cltdsMain.checkBrowseMode();
    fillFromRow();
}

// The size check is in whole KB, so a file of up to 513023 bytes passes. A missing file gives -1,
// passes the check, and then fails to open, so false comes back. The raw file bytes are stored in
// IMAGE.
bool TFRM_EIM_GOODSGOOD::LoadPicture(const QString& fileName) {
    if (cltdsMain.readOnly()) return false;
    const QFileInfo info(fileName);
    const qint64 kb = info.exists() ? info.size() / 1024 : -1;
    if (kb > 500) {
        TAppClient::ShowMsgBox(QStringLiteral("图片不能大于500KB，请重新选择！"), kGoodsCaption, 1);
        return false;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    setField("IMAGE", Variant(bytes));
    cltdsMain.checkBrowseMode();
    fillFromRow();
    return true;
}

// Does nothing when there is no image. Exceptions from the clear are shown as a failure message.
void TFRM_EIM_GOODSGOOD::DeletePicture() {
    if (cltdsMain.readOnly() || cltdsMain.value(QStringLiteral("IMAGE")).toBytes().isEmpty()) return;
    try {
        setField("IMAGE", Variant());
        cltdsMain.checkBrowseMode();
        lblPicture->clear();
        TAppClient::ShowMsgBox(QStringLiteral("删除成功"), kGoodsCaption, 0);
    } catch (const std::exception& e) {
        TAppClient::ShowMsgBox(QStringLiteral("删除失败：") + QString::fromUtf8(e.what()), kGoodsCaption, 1);
    }
}

// Even viewing or editing an existing goods requires the add right. The result is true only when a
// save succeeded in the dialog.
bool EditGoods(int goodsIdx, bool readOnly, int sortIdx) {
    if (!CheckRight(GetRightsMask(roBscGoods), kRightAdd)) return false;
    TFRM_EIM_GOODSGOOD form(goodsIdx, readOnly, sortIdx);
    form.Prepare();
    form.exec();
    return form.Saved();
}

}  // namespace belq::masterdata
