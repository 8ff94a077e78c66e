/*
 * Builds the small windows around a goods record. The units list runs on the single-table base: it
 * shows one column, checks rights before adding, asks for a new name in a dialog that refuses
 * existing names, and saves only when no two rows share a name. The goods card reads the stock and
 * the goods record from the server when it is created, and fills in the cost and retail price each
 * time it is shown. The cost-method dialog lists the server's methods with the default marked. The
 * unit picture is drawn in code and kept in one dialog for the whole run.
 */
#include "GoodsWindows.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "GridExport.h"
#include "MsgBox.h"
#include "Rights.h"
#include "SharedRoutines.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCodec>
#include <QVBoxLayout>

#include <algorithm>

namespace belq::masterdata {

namespace {
// The units window caption, also the title of every message it shows.
const QString kUnitCaption = QStringLiteral("基本单位维护");
// Rights code of the units list; HasRight is asked with level 1 for viewing and level 2 for
// adding.
constexpr int roBscUnit = 237;

// The units list's one column.
DBGridColumn unitColumn() { return {QStringLiteral("UNIT"), QStringLiteral("单位"), {}, 200}; }

// Lays the small record dialogs out: one labelled editor over a row of two buttons, which it returns.
std::pair<QPushButton*, QPushButton*> editorOverTwoButtons(QWidget* owner, const QString& label, QWidget* editor, const QString& first, const QString& second) {
    // The form layout is set on the owner, so the owner takes the editor and both buttons.
    auto* form = new QFormLayout(owner);
    form->addRow(label, editor);
    auto* row = new QHBoxLayout;
    auto* a = new QPushButton(first, owner);
    auto* b = new QPushButton(second, owner);
    row->addWidget(a);
    row->addWidget(b);
    form->addRow(row);
    return {a, b};
}
}  // namespace

// ---------------------------------------------------------------- units of measure

TFRM_Unit::TFRM_Unit(QWidget* parent) : TFRM_DANYI(parent) {
    setWindowTitle(kUnitCaption);
    setObjectName(QStringLiteral("TFRM_Unit"));
    grdMain->addColumn(unitColumn());
    auto* bar = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("添加"), body);
    auto* del = new QPushButton(QStringLiteral("删除"), body);
    auto* save = new QPushButton(QStringLiteral("保存"), body);
    auto* exp = new QPushButton(QStringLiteral("导出"), body);
    auto* quit = new QPushButton(QStringLiteral("退出"), body);
    for (QPushButton* b : {btnAdd, del, save, exp, quit}) bar->addWidget(b);
    // The button bar joins the base's body only when that body uses a box layout.
    if (auto* l = qobject_cast<QBoxLayout*>(body->layout())) l->addLayout(bar);
    connect(btnAdd, &QPushButton::clicked, this, [this] { runGuarded([this] { AddUnit(); }); });
    connect(del, &QPushButton::clicked, this, [this] { runGuarded([this] { DeleteRecord(); }); });
    connect(save, &QPushButton::clicked, this, [this] { runGuarded([this] { SaveUnits(); }); });
    connect(exp, &QPushButton::clicked, this, [this] { ExportUnits(); });
    connect(quit, &QPushButton::clicked, this, [this] { CloseWindow(); });
    // The base's save action answers through this window's own check.
    if (actSave) {
        // All earlier connections of the base's save action are dropped first, so one trigger runs
        // only the duplicate check and the save here.
        actSave->disconnect();
        connect(actSave, &QAction::triggered, this, [this] { runGuarded([this] { SaveUnits(); }); });
    }
    // Names stay editable in the grid, where only IDX is read-only, and the modify action is
    // hidden.
    if (acts.ActModify) acts.ActModify->setVisible(false);
}

void TFRM_Unit::LoadData(bool readOnly) {
    TFRM_DANYI::LoadData(readOnly);
    // The callback runs for each column and leaves only IDX read-only.
    grdMain->setColumns({unitColumn()}, cltdsMain.fields(),
                        [](DBGridColumn& c) { c.readOnly = c.fieldName.compare(QLatin1String("IDX"), Qt::CaseInsensitive) == 0; });
}

void TFRM_Unit::AddUnit() {
    if (!AppClient->HasRight(AppClient->UserIdx, roBscUnit, 2)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有添加该单据的权限！"), kUnitCaption, 1);
        return;
    }
    btnAdd->setEnabled(false);
    // The dialog gets the current packet's names so it can refuse a duplicate; an empty list means
    // cancelled, and nothing is appended.
    const QStringList name = EditUnitName(cltdsMain.data());
    if (name.isEmpty()) return;
    // The data set is opened for writing only here; the new row is then appended and saved at
    // once.
    cltdsMain.setReadOnly(false);
    cltdsMain.append();
    cltdsMain.fieldByName(QStringLiteral("UNIT")).setValue(Variant(name.first()));
    SaveUnits();
}

bool TFRM_Unit::SaveUnits() {
    // Pending grid edits are posted first so the duplicate check sees them.
    PostPending();
    if (!cltdsMain.active()) return false;
    const int f = cltdsMain.fieldIndex(QStringLiteral("UNIT"));
    QHash<QString, int> counts;
    // Names are counted exactly as stored, untrimmed and case-sensitive, so "kg" and "kg " are two
    // different names.
    for (int r = 0; r < cltdsMain.recordCount(); ++r) ++counts[cltdsMain.valueAt(r, f).toString()];
    for (int n : counts)
        if (n > 1) {
            TAppClient::ShowMsgBox(QStringLiteral("有重复记录！"), kUnitCaption, 1);
            return false;
        }
    return SaveData();
}

void TFRM_Unit::ExportUnits() {
    if (!cltdsMain.active() || cltdsMain.isEmpty()) return;
    // A cancelled file dialog returns an empty name, and nothing is written.
    const QString file = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral(".xls (*.xls)"));
    if (file.isEmpty()) return;
    QString error;
    if (!xls::exportAndOpen(cltdsMain, {{QStringLiteral("单位"), QStringLiteral("UNIT")}}, file, kUnitCaption, &error))
        TAppClient::ShowMsgBox(error, kUnitCaption, 1);
}

namespace {
TFRM_Unit* makeUnits() {
    auto* f = new TFRM_Unit;
    // Any exception while checking rights or loading deletes the window and returns nullptr, as
    // the refusal does.
    try {
        if (!AppClient->HasRight(AppClient->UserIdx, roBscUnit, 1)) {
            TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), kUnitCaption, 1);
            delete f;
            return nullptr;
        }
        // The base's query command, update command and table are set before the first load, which
        // is read-only.
        f->FQueryCommand = QStringLiteral("QBSCEGetUnitType");
        f->FUpdateCommand = QStringLiteral("UBSCEUpdateUnitType");
        f->FTableName = QStringLiteral("BEIM_UNIT");
        f->LoadData(true);
    } catch (...) {
        delete f;
        return nullptr;
    }
    return f;
}
}  // namespace

TFRM_Unit* ShowBscUnit() { return makeUnits(); }

void ShowUnitsModal() {
    // Only a window that passed the check is shown modally and then freed.
    if (TFRM_Unit* f = makeUnits()) ShowModalAndFree(f);
}

TFRM_UNITFRM::TFRM_UNITFRM(const QStringList& existing, QWidget* parent) : TFRM_JIBEN(parent), existing_(existing) {
    setWindowTitle(QStringLiteral("单位维护"));
    edtUnit = new QLineEdit(this);
    const auto [save, cancel] = editorOverTwoButtons(this, QStringLiteral("单位"), edtUnit, QStringLiteral("保存"), QStringLiteral("取消"));
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Cancel empties the result so the caller sees an empty list.
        result.clear();
        CloseWindow();
    });
    // As large as its one box and two buttons need (the dialog base's own size is for larger dialogs).
    resize(std::max(sizeHint().width(), 260), sizeHint().height());
}

void TFRM_UNITFRM::Save() {
    const QString text = edtUnit->text();
    // The trimmed text is checked against the existing names, case-sensitively, while the result
    // keeps the text as typed.
    if (existing_.contains(text.trimmed())) {
        msgbox::ShowMessage(QStringLiteral("该基本单位已存在！"));
        return;
    }
    result = QStringList{text};
    CloseWindow();
}

QStringList EditUnitName(const Variant& units) {
    QStringList names;
    if (const DataPacket* p = units.packet()) {
        const int f = p->fieldIndex(QStringLiteral("UNIT"));
        for (const VariantList& r : p->rows)
            if (f >= 0) names << r[size_t(f)].toString();
    }
    TFRM_UNITFRM dialog(names);
    // exec blocks until the dialog closes; its result then holds the name or an empty list.
    dialog.exec();
    return dialog.result;
}

// ---------------------------------------------------------------- goods card

QString CutToGbkBytes(const QString& text, int bytes) {
    // The codec is looked up once; without GBK the text is cut by characters instead of bytes.
    static QTextCodec* gbk = QTextCodec::codecForName("GBK");
    if (!gbk) return text.left(bytes);
    QString out;
    int used = 0;
    for (QChar c : text) {
        // Each character is encoded alone: "A" takes one byte and "货" two, so with 30 bytes "AB"
        // plus fourteen Chinese characters uses exactly 30, and a fifteenth would make 32 and ends
        // the cut.
        const int n = int(gbk->fromUnicode(QString(c)).size());
        if (used + n > bytes) break;
        used += n;
        out += c;
    }
    return out;
}

TFRM_Goods::TFRM_Goods(int goodsIdx, QWidget* parent) : TFRM_JIBEN(parent), goodsIdx_(goodsIdx) {
    setWindowTitle(QStringLiteral("货品资料信息"));
    setObjectName(QStringLiteral("TFRM_Goods"));
    auto* v = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    v->addWidget(tabs);
    // Each card field is created read-only through this helper, which also stores the new editor
    // in the member passed by reference.
    auto ro = [this](QLineEdit*& e) {
        e = new QLineEdit(this);
        e->setReadOnly(true);
        return e;
    };
    auto* main = new QWidget;
    auto* f1 = new QFormLayout(main);
    f1->addRow(QStringLiteral("货品名称"), ro(edtName));
    f1->addRow(QStringLiteral("货品编号"), ro(edtCode));
    f1->addRow(QStringLiteral("拼 音 码"), ro(edtPinyin));
    f1->addRow(QStringLiteral("规    格"), ro(edtSpec));
    f1->addRow(QStringLiteral("基本单位"), ro(edtUnit));
    tabs->addTab(main, QStringLiteral(" 主要信息 "));
    auto* aux = new QWidget;
    auto* f2 = new QFormLayout(aux);
    lblCost = new QLabel(QStringLiteral("成本价格"), aux);
    f2->addRow(lblCost, ro(edtCost));
    f2->addRow(QStringLiteral("预设零售价： "), ro(edtRetail));
    tabs->addTab(aux, QStringLiteral(" 辅助信息 "));
    grdStock = new DBGrid;
    grdStock->setModel(new DataSetModel(&cdsStock, grdStock));
    grdStock->addColumn({QStringLiteral("STMNAM"), QStringLiteral("库存名称"), {}, 150});
    grdStock->addColumn({QStringLiteral("STORAGENUMBER"), QStringLiteral("库存数量"), {}, 100});
    tabs->addTab(grdStock, QStringLiteral(" 库存信息 "));
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    v->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, [this] { CloseWindow(); });

    Variant data;
    bool success = false;
    // Each query fills its data set only when the call returns 0 and reports success; otherwise
    // the grid or the fields stay empty.
    if (AppClientIntf->QDataByInt(AppClient->AccountIdx, goodsIdx, data, QStringLiteral("QBSCEGetStorageNum"), success) == 0 && success) cdsStock.setData(data);
    Variant goods;
    success = false;
    if (AppClientIntf->QDataByInt(AppClient->AccountIdx, goodsIdx, goods, QStringLiteral("QBSCEGetGoodMtbAndSub"), success) == 0 && success) {
        cdsGoods.setData(goods);
        if (!cdsGoods.isEmpty()) {
            auto text = [this](const char* f) { return cdsGoods.value(QLatin1String(f)).toString(); };
            // Name, code, spec and unit are cut to 30 GBK bytes; the pinyin code is shown uncut.
            edtName->setText(CutToGbkBytes(text("GOODNAME"), 30));
            edtCode->setText(CutToGbkBytes(text("GOODCODE"), 30));
            edtPinyin->setText(text("PINYINCODE"));
            edtSpec->setText(CutToGbkBytes(text("GOODSPEC"), 30));
            edtUnit->setText(CutToGbkBytes(text("UNITNAME"), 30));
        }
    }
}

void TFRM_Goods::showEvent(QShowEvent* e) {
    TFRM_JIBEN::showEvent(e);
    // Cost and retail are refreshed on every show, and the cost row is visible only with
    // LookPrice; an exception while reading the cost shows 0.
    const bool look = AppClient && AppClient->LookPrice;
    double cost = 0;
    try {
        cost = look ? AppClient->GetGoodCostPrice(goodsIdx_) : 0;
    } catch (...) {
        cost = 0;
    }
    // The 'g' format with 15 digits prints 12.5 as 12.5 and 3.0 as 3, without trailing zeros.
    edtCost->setText(QString::number(cost, 'g', 15));
    edtRetail->setText(cdsGoods.active() && !cdsGoods.isEmpty() ? QString::number(cdsGoods.value(QStringLiteral("LASTSALEPRICE")).toDouble(), 'g', 15)
                                                                : QString());
    lblCost->setVisible(look);
    edtCost->setVisible(look);
    tabs->setCurrentIndex(0);
}

int ShowGoodsInfo(int goodsIdx) {
    TFRM_Goods viewer(goodsIdx);
    return viewer.exec();
}

// ---------------------------------------------------------------- default cost method

TCostTypeInfoForm::TCostTypeInfoForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("默认货品价格核算设置"));
    cmbMethod = new QComboBox(this);
    const auto [ok, cancel] = editorOverTwoButtons(this, QStringLiteral("默认核算方式："), cmbMethod, QStringLiteral("确定"), QStringLiteral("取消"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    Variant data;
    bool success = false;
    // Holds the text of the row marked default, with its mark appended, so the combo can find it
    // again.
    QString selected;
    if (AppClientIntf && AppClientIntf->QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QBSCEGetCostCompute"), success) == 0 && success) {
        if (const DataPacket* p = data.packet()) {
            const int fi = p->fieldIndex(QStringLiteral("IDX")), fn = p->fieldIndex(QStringLiteral("COSTCOMPUTE")),
                      fd = p->fieldIndex(QStringLiteral("isDefault"));
            for (const VariantList& r : p->rows) {
                // Each method name is trimmed; the item data holds its IDX, which Confirm reads
                // back.
                QString name = r[size_t(fn)].toString().trimmed();
                if (r[size_t(fd)].toBool()) {
                    currentDefault = r[size_t(fi)].toInt();
                    name += QStringLiteral(" [ 当前默认 ]");
                    selected = name;
                }
                cmbMethod->addItem(name, r[size_t(fi)].toInt());
            }
        }
    }
    // With no default row the combo starts with nothing selected (-1), which Confirm refuses.
    cmbMethod->setCurrentIndex(selected.isEmpty() ? -1 : cmbMethod->findText(selected));
}

void TCostTypeInfoForm::Confirm() {
    if (cmbMethod->currentIndex() < 0) {
        msgbox::ShowMessage(QStringLiteral("请选择默认核算方式！"));
        return;
    }
    const int chosen = cmbMethod->currentData().toInt();
    // Choosing the current default again closes with success without asking the server.
    if (chosen == currentDefault) {
        result = true;
        accept();
        return;
    }
    Variant data;
    bool success = false;
    // The chosen IDX is sent with the same command as the list query; a 0 return with success
    // closes the dialog as set.
    if (AppClientIntf->QDataByInt(AppClient->AccountIdx, chosen, data, QStringLiteral("QBSCEGetCostCompute"), success) == 0 && success) {
        result = true;
        accept();
        return;
    }
    msgbox::ShowMessage(QStringLiteral("设置默认核算方式失败！"));
}

bool ChooseDefaultCostMethod() {
    TCostTypeInfoForm form;
    form.exec();
    // The result stays false unless Confirm accepted.
    return form.result;
}

// ---------------------------------------------------------------- unit-conversion picture

QImage UnitConversionPicture() {
    // A fixed 415×172 image: the three columns take 300 pixels from x 10, and the note's box from
    // x 320 to 415 fills the rest of the width.
    QImage img(415, 172, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    const int x0 = 10, y0 = 10, w[3] = {120, 80, 100}, rowH = 24;
    const QStringList head{QStringLiteral("单位名称"), QStringLiteral("基本单位"), QStringLiteral("单位比率")};
    const QStringList rows[2] = {{QStringLiteral("包"), QStringLiteral("☑"), QStringLiteral("1")},
                                 {QStringLiteral("条"), QStringLiteral("☐"), QStringLiteral("10")}};
    auto cells = [&](int y, const QStringList& texts, const QColor& fill) {
        int x = x0;
        for (int i = 0; i < 3; ++i) {
            p.fillRect(x, y, w[i], rowH, fill);
            p.setPen(QColor(160, 160, 160));
            p.drawRect(x, y, w[i], rowH);
            // Only the first cell of a shaded row, the header's 单位名称, is written in blue.
            p.setPen(i == 0 && fill != Qt::white ? QColor(0, 0, 200) : Qt::black);
            p.drawText(QRect(x + 4, y, w[i] - 8, rowH), Qt::AlignVCenter | (i == 0 ? Qt::AlignLeft : Qt::AlignHCenter), texts[i]);
            x += w[i];
        }
    };
    cells(y0, head, QColor(230, 230, 230));
    cells(y0 + rowH, rows[0], Qt::white);
    cells(y0 + 2 * rowH, rows[1], Qt::white);
    p.setPen(QColor(200, 0, 0));
    p.drawText(QRect(x0 + 310, y0, 95, 3 * rowH), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("以香烟为例,基本单位一般选择最 小单位"));
    p.setPen(Qt::black);
    // The relation line sits 20 pixels under the third table row.
    p.drawText(QRect(x0, y0 + 3 * rowH + 20, 395, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("当前单位关系： 1 条 = 10 包"));
    return img;
}

void ShowUnitPicture() {
    // A guarded pointer keeps one dialog for the whole run; it is rebuilt only after it has been
    // destroyed.
    static QPointer<QDialog> window;
    if (!window) {
        window = new QDialog;
        window->setWindowTitle(QStringLiteral("单位换算参考"));
        auto* v = new QVBoxLayout(window);
        auto* pic = new QLabel(window);
        pic->setPixmap(QPixmap::fromImage(UnitConversionPicture()));
        pic->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        v->addWidget(pic);
        auto* ok = new QPushButton(QStringLiteral("确定"), window);
        v->addWidget(ok, 0, Qt::AlignHCenter);
        QObject::connect(ok, &QPushButton::clicked, window, &QDialog::accept);
    }
    // Each call shows the same dialog modally again.
    window->exec();
}

}  // namespace belq::masterdata
