/*
 * Builds the import window, refills its two leaf-category boxes each time it shows, lists a chosen
 * workbook's sheets, and on "确定" checks the choices before running one of two imports. Goods go to
 * the server as the workbook's raw bytes in one UDeltaData call, which runs a second time in mode
 * 1 when the mode-0 answer is status 99 and the user picks "继续". Trade units are read here into
 * cdsTradeunit and pass three server steps in order through importStep, stopping at the first that
 * fails. Every rejected-row or duplicate packet goes to showList.
 */
#include "DataImport.h"

#include "AppClient.h"
#include "FileAsk.h"
#include "ImportDuplicatedList.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "XlsSheet.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <exception>

namespace belq::admin {

namespace {

const QString kCaption = QStringLiteral("数据导入");

void warn(const QString& text) { msgbox::ShowMessageBox(text, kCaption, 1); }

// The trade-unit record: field, type, size, the sheet column that fills it.
struct TradeField {
    const char* name;
    FieldType type;
    int size;
    // A null label means no sheet column fills the field; ImportTradeUnits sets it itself.
    const char16_t* label;
};
// IDX is numbered by ImportTradeUnits before the columns are read, so a sheet column headed "IDX"
// replaces that number.
constexpr TradeField kTradeFields[] = {
    {"IDX", FieldType::Integer, 0, u"IDX"},
    {"UNITNAME", FieldType::WideString, 100, u"往来单位"},
    {"UNITCODE", FieldType::WideString, 80, u"单位编码"},
    {"LINKMAN", FieldType::WideString, 50, u"联系人"},
    {"TELEPHONE", FieldType::WideString, 50, u"电话"},
    {"HANDSET", FieldType::WideString, 30, u"手机"},
    {"FAX", FieldType::WideString, 30, u"传真"},
    {"ADRRESS", FieldType::WideString, 100, u"地址"},
    {"OPENBANK", FieldType::WideString, 30, u"开户银行"},
    {"OPENACCOUNT", FieldType::WideString, 30, u"开户账户"},
    {"RETEPAYINGID", FieldType::WideString, 30, u"纳税号"},
    {"REMARK", FieldType::WideString, 200, u"备注"},
    {"SORTIDX", FieldType::Integer, 0, nullptr},
};

// Leaf categories: no other category's code begins with theirs.
void fillLeaves(ClientDataSet& sorts, QComboBox* box) {
    // The box is cleared first, so a data set without the three fields leaves it empty.
    box->clear();
    const int code = sorts.fieldIndex(QStringLiteral("SortCode"));
    const int name = sorts.fieldIndex(QStringLiteral("SortName"));
    const int idx = sorts.fieldIndex(QStringLiteral("IDX"));
    if (code < 0 || name < 0 || idx < 0) return;
    const int n = sorts.recordCount();
    QStringList codes;
    // Codes are trimmed once here, so blanks around a code do not change whether it is a leaf.
    for (int i = 0; i < n; ++i) codes << sorts.valueAt(i, code).toString().trimmed();
    for (int i = 0; i < n; ++i) {
        // The count includes the code itself, so 1 means no other code begins with it. For codes
        // 01, 0101 and 02: "01" counts 2 (01, 0101) and is skipped, while 0101 and 02 each count 1
        // and are listed. Two equal codes count 2 each, so neither is listed. An empty code
        // matches every code and is listed only when it is the sole record.
        int within = 0;
        for (const QString& c : codes)
            if (c.startsWith(codes[i], Qt::CaseInsensitive)) ++within;
        if (within == 1) box->addItem(sorts.valueAt(i, name).toString(), sorts.valueAt(i, idx).toInt());
    }
}

bool loadSorts(const QString& command, ClientDataSet& into) {
    Variant data;
    bool ok = false;
    // False leaves `into` as it was when the call fails, the server's flag is false, or no packet
    // came back.
    if (AppClientIntf->QDataByInt(AppClient->AccountIdx, 0, data, command, ok) != kSOk || !ok || !data.packet()) return false;
    into.setData(data);
    return true;
}

}  // namespace

TFRM_DATAINPORT::TFRM_DATAINPORT(QWidget* parent) : TFRM_JIBEN(parent) {
    setObjectName(QStringLiteral("FRM_DATAINPORT"));
    setWindowTitle(QStringLiteral("资料导入"));
    // Tests replace this; the window itself only ever calls showList.
    showList = [](const Variant& packet, int kind, const QString& text) { ShowImportDuplicatedList(packet, kind, text); };

    auto* lay = new QVBoxLayout(this);
    auto* page = new QGroupBox(QStringLiteral("数据导入"), this);
    auto* grid = new QGridLayout(page);
    comType = new QComboBox(page);
    comType->setEditable(true);
    comType->addItems({kGoodsKind, kTradeKind});
    // Starts with no kind chosen, so "确定" refuses until one is picked. Both category boxes stay
    // visible until the kind text first changes.
    comType->setCurrentIndex(-1);
    comType->setEditText(QString());
    grid->addWidget(new QLabel(QStringLiteral("资料选择："), page), 0, 0);
    grid->addWidget(comType, 0, 1, 1, 2);
    Label1 = new QLabel(QStringLiteral("货品类别：   "), page);
    RzComboBox1 = new QComboBox(page);
    Label2 = new QLabel(QStringLiteral("往来单位类别："), page);
    RzComboBox2 = new QComboBox(page);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(RzComboBox1, 1, 1, 1, 2);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(RzComboBox2, 2, 1, 1, 2);
    edtFile = new QLineEdit(page);
    MYC_Button1 = new QPushButton(QStringLiteral("打开"), page);
    MYC_Button1->setAutoDefault(false);
    grid->addWidget(new QLabel(QStringLiteral("Excel文件："), page), 3, 0);
    grid->addWidget(edtFile, 3, 1);
    grid->addWidget(MYC_Button1, 3, 2);
    cmbFileName = new QComboBox(page);
    grid->addWidget(new QLabel(QStringLiteral("表选择："), page), 4, 0);
    grid->addWidget(cmbFileName, 4, 1, 1, 2);
    Label4 = new QLabel(page);
    ProgressBar1 = new QProgressBar(page);
    // 11 is the last position ImportGoods reports; it also reports 0, 1, 2 and 8.
    ProgressBar1->setRange(0, 11);
    grid->addWidget(Label4, 5, 0, 1, 3);
    grid->addWidget(ProgressBar1, 6, 0, 1, 3);
    // Shown only while ImportGoods runs; its scope guard hides them again.
    Label4->hide();
    ProgressBar1->hide();
    grid->setColumnStretch(1, 1);
    lay->addWidget(page, 1);

    actNext = new QAction(QStringLiteral("确定"), this);
    actCancle = new QAction(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnNext = new QPushButton(actNext->text(), this);
    btnCancle = new QPushButton(actCancle->text(), this);
    for (QPushButton* b : {btnNext, btnCancle}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    lay->addLayout(buttons);
    // The buttons only trigger the actions, so triggering actNext or actCancle from anywhere else
    // takes the same path.
    connect(btnNext, &QPushButton::clicked, actNext, &QAction::trigger);
    connect(btnCancle, &QPushButton::clicked, actCancle, &QAction::trigger);
    connect(actNext, &QAction::triggered, this, &TFRM_DATAINPORT::actNextExecute);
    connect(actCancle, &QAction::triggered, this, [this] { CloseWindow(); });
    // The box is editable, so typing also fires this, once for each change of the text.
    connect(comType, &QComboBox::currentTextChanged, this, &TFRM_DATAINPORT::comTypeChange);
    connect(MYC_Button1, &QPushButton::clicked, this, &TFRM_DATAINPORT::MYC_Button1Click);
    resize(460, 300);
}

void TFRM_DATAINPORT::showEvent(QShowEvent* e) {
    TFRM_JIBEN::showEvent(e);
    // The categories are fetched again on every show, not only the first.
    LoadImportSorts();
}

void TFRM_DATAINPORT::LoadImportSorts() {
    // Without a client both boxes keep whatever they held before.
    if (!AppClientIntf || !AppClient) return;
    if (loadSorts(QStringLiteral("QBSCEGetGodsortBySortID"), cdsGoodSortData)) fillLeaves(cdsGoodSortData, RzComboBox1);
    if (loadSorts(QStringLiteral("QBSCEGetTraUnitSortByStId"), cdsTradeSort)) fillLeaves(cdsTradeSort, RzComboBox2);
}

void TFRM_DATAINPORT::comTypeChange() {
    // Any other text, such as one typed by hand, leaves the visibility as it was.
    const QString kind = comType->currentText();
    if (kind == kGoodsKind) {
        Label1->show();
        RzComboBox1->show();
        Label2->hide();
        RzComboBox2->hide();
    } else if (kind == kTradeKind) {
        Label1->hide();
        RzComboBox1->hide();
        Label2->show();
        RzComboBox2->show();
    }
}

void TFRM_DATAINPORT::MYC_Button1Click() {
    const QString path = fileask::askOpen(QStringLiteral("Excel文件|*.xls"), this);
    // An empty path means the dialog was cancelled; the file box keeps its earlier text.
    if (path.isEmpty()) return;
    if (!QFileInfo::exists(path)) {
        msgbox::ShowMessage(QStringLiteral("选择的文件不存在！"));
        return;
    }
    SelectWorkbook(path);
}

void TFRM_DATAINPORT::SelectWorkbook(const QString& path) {
    edtFile->setText(path);
    // A workbook that cannot be read says why, and leaves no sheet of the workbook chosen before.
    QStringList sheets;
    QString error;
    cmbFileName->clear();
    if (!xls::listSheets(path, &sheets, &error)) {
        msgbox::ShowMessageBox(error, kCaption, 2);
        return;
    }
    // Each sheet gets a trailing '$'. actNextExecute drops that last character to compare with the
    // kind, then matches the whole text against kind + '$' to pick the import.
    for (const QString& s : sheets) cmbFileName->addItem(s + QLatin1Char('$'));
}

void TFRM_DATAINPORT::actNextExecute() {
    const QString kind = comType->currentText().trimmed();
    // warn returns void, so each refusal both shows its text and ends the method.
    if (kind.isEmpty()) return warn(QStringLiteral("请选择资料类型！"));
    if (kind == kGoodsKind && RzComboBox1->currentText().isEmpty()) return warn(QStringLiteral("请选择货品类别！"));
    if (kind == kTradeKind && RzComboBox2->currentText().isEmpty()) return warn(QStringLiteral("请选择往来单位类别！"));
    if (edtFile->text().isEmpty()) return warn(QStringLiteral("请选择EXCEL文件！"));
    const QString sheet = cmbFileName->currentText().trimmed();
    if (sheet.isEmpty()) return warn(QStringLiteral("请选择表！"));
    // E.g. "往来单位信息$" loses its '$' and equals the trade kind. A sheet that differs from the kind
    // only by blanks before the '$' passes here but matches neither branch below, and nothing is
    // imported.
    if (sheet.left(sheet.size() - 1).trimmed() != kind) return warn(QStringLiteral("请选择匹配的数据库！"));
    try {
        if (sheet == kGoodsKind + QLatin1Char('$'))
            ImportGoods();
        else if (sheet == kTradeKind + QLatin1Char('$'))
            ImportTradeUnits();
    } catch (const std::exception& e) {
        // Only std::exception is caught here; anything else leaves the slot.
        msgbox::ShowMessageBox(QString::fromUtf8(e.what()), kCaption, 2);
    }
}

void TFRM_DATAINPORT::progress(int position, const QString& text) {
    ProgressBar1->setValue(position);
    Label4->setText(text);
    // repaint paints at once, so the new text and position are visible during the blocking server
    // call that follows.
    ProgressBar1->repaint();
    Label4->repaint();
}

int TFRM_DATAINPORT::askSpecific(int count) {
    const QString text = QStringLiteral("共计有 %1 个货品是个别计价，这些货品的库存将被初始化为0！\r\n是否继续导入？").arg(count);
    const QString caption = QStringLiteral("提示");
    // Scripted: Yes "继续", No "查看详情", Cancel "取消".
    if (msgbox::script::active()) return msgbox::showBox(text, caption, msgbox::Icon::Information, msgbox::Buttons::YesNoCancel, -1, "ImportGoods");
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::NoButton, this);
    QPushButton* goOn = box.addButton(QStringLiteral("继续"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    QPushButton* details = box.addButton(QStringLiteral("查看详情"), QMessageBox::ActionRole);
    // Escape and closing the box both count as "取消" and return msgbox::Cancel.
    box.setEscapeButton(cancel);
    msgbox::KeepCaptionWhole(box);  // as wide as its caption needs, as every box of the client
    box.exec();
    if (box.clickedButton() == goOn) return msgbox::Yes;
    if (box.clickedButton() == details) return msgbox::No;
    return msgbox::Cancel;
}

bool TFRM_DATAINPORT::ImportGoods() {
    Label4->show();
    ProgressBar1->show();
    // The guard hides the label and bar on every return and on an exception.
    const auto hide = qScopeGuard([this] {
        Label4->hide();
        ProgressBar1->hide();
    });
    progress(0, QStringLiteral("正在初始化导入环境..."));
    const QString path = edtFile->text();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        warn(QStringLiteral("选择的文件不存在！"));
        return false;
    }
    // The size is checked before the bytes are read. The shift turns the byte bound into whole
    // megabytes for the text.
    if (file.size() > xls::kMaxImportBytes) {
        warn(QStringLiteral("EXCEL文件过大（超过 %1 MB），请分成几个文件导入").arg(xls::kMaxImportBytes >> 20));
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // The upload record: the workbook's bytes and the category; the server names its own file.
    DataPacket upload;
    upload.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("Image"), FieldType::Blob, 0, false},
                     FieldDef{QStringLiteral("FileName"), FieldType::WideString, 100, false},
                     FieldDef{QStringLiteral("SORTIDX"), FieldType::Integer, 0, false}};
    // IDX stays null. FileName is the bare name cut to the field's 100 characters. SORTIDX is the
    // goods box's item data, which toInt turns into 0 when no item is chosen.
    upload.rows.push_back({Variant(), Variant(bytes), Variant(QFileInfo(path).fileName().left(100)), Variant(int32_t(RzComboBox1->currentData().toInt()))});

    progress(1, QStringLiteral("正在读取EXCEL数据..."));
    // Mode 0 comes first; mode 1 is sent only after the user agrees.
    int mode = 0;
    for (;;) {
        // Both variants are rebuilt on every pass because UDeltaData writes its answer back into
        // them.
        Variant data(upload);
        Variant param = Variant(int32_t(mode));
        bool ok = false;
        OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, AppClient->UserName, data, ok, param, QStringLiteral("UREPTExcelImportGoods")));
        if (!ok) return false;  // the application-server client has shown the server's text
        const int status = param.toInt();
        // Status 99 is honoured only in mode 0. In mode 1 it falls through to the "status != 0"
        // return and ends silently.
        if (status == 99 && mode == 0) {
            progress(2, QStringLiteral("正在核对数据准确性..."));
            // The count shown is the number of rows the server sent back.
            const int count = data.packet() ? int(data.packet()->rows.size()) : 0;
            const int answer = askSpecific(count);
            if (answer == msgbox::Yes) {
                mode = 1;
                continue;
            }
            // "查看详情" shows those rows with kind 99 and ends the import; "取消" ends it without a
            // word.
            if (answer == msgbox::No) showList(data, 99, QString());
            return false;
        }
        if (status == -1) {
            progress(8, QStringLiteral("正在核对数据准确性..."));
            showList(data, -1, QString());
            return false;
        }
        // Any status other than 99, -1 or 0 ends the import with no message.
        if (status != 0) return false;
        progress(11, QStringLiteral("正在生成货品库存信息..."));
        msgbox::ShowMessageBox(QStringLiteral("导入成功！"), kCaption, 0);
        return true;
    }
}

int TFRM_DATAINPORT::NextTradeUnitIdx() {
    Variant data;
    // A failed query, no row, a null maximum from an empty table, or a non-positive value all give
    // 1. A largest IDX of 41 gives 42.
    if (!QueryAccountSQL(QStringLiteral(" select max(idx)+1 idx from BEIM_TRADEUNIT "), data)) return 1;
    const DataPacket* p = data.packet();
    if (!p || p->rows.empty() || p->rows.front().empty()) return 1;
    const int n = p->rows.front().front().toInt();
    return n > 0 ? n : 1;
}

bool TFRM_DATAINPORT::ImportTradeUnits() {
    xls::SheetTable sheet;
    QString error;
    // The sheet is read by the kind's name; actNextExecute has already required the chosen sheet
    // to match it.
    if (!xls::readSheet(edtFile->text(), kTradeKind, &sheet, &error)) {
        warn(error);
        return false;
    }
    // The category named in the box; a name that is not found keeps the category of before.
    const int nameField = cdsTradeSort.fieldIndex(QStringLiteral("SortName"));
    const int idxField = cdsTradeSort.fieldIndex(QStringLiteral("IDX"));
    for (int i = 0; nameField >= 0 && idxField >= 0 && i < cdsTradeSort.recordCount(); ++i)
        if (cdsTradeSort.valueAt(i, nameField).toString() == RzComboBox2->currentText()) {
            TradeSortIdx = cdsTradeSort.valueAt(i, idxField).toInt();
            break;
        }

    QVector<FieldDef> fields;
    for (const TradeField& f : kTradeFields) fields.push_back(FieldDef{QLatin1String(f.name), f.type, f.size, false});
    // The records of any earlier import are dropped before the new ones are built.
    cdsTradeunit.close();
    cdsTradeunit.createDataSet(fields);
    // Each row takes the next number: from 42, three rows get 42, 43 and 44.
    int next = NextTradeUnitIdx();
    for (const xls::SheetRow& row : sheet.rows) {
        cdsTradeunit.append();
        cdsTradeunit.fieldByName(QStringLiteral("IDX")).setValue(Variant(int32_t(next++)));
        for (const TradeField& f : kTradeFields) {
            if (!f.label) continue;
            const int col = sheet.column(QString::fromUtf16(f.label));
            // A missing column or a null cell leaves the field null.
            if (col < 0 || row.cells.at(col).isNull()) continue;
            const QString& v = row.cells.at(col);
            // Integer fields go through toInt, so a cell that is not a number stores 0.
            cdsTradeunit.fieldByName(QLatin1String(f.name)).setValue(f.type == FieldType::Integer ? Variant(int32_t(v.toInt())) : Variant(v));
        }
        // Every row gets the same category: the name found above, or the one kept from before.
        cdsTradeunit.fieldByName(QStringLiteral("SORTIDX")).setValue(Variant(int32_t(TradeSortIdx)));
        cdsTradeunit.post();
    }
    const Variant data = cdsTradeunit.data();
    // The steps run in order and stop at the first false, so the save is sent only after the check
    // and the duplicate test both pass.
    if (!SaveImportTemp(3, data) || !CheckImportTradeCodes(3, data) || !SaveImportDelta(3, data)) return false;
    msgbox::ShowMessageBox(QStringLiteral("导入成功！"), kCaption, 0);
    return true;
}

namespace {
// Sends one step of the partner import with its mode; `after` judges the server's flag and answer.
// False without a word when the call itself failed.
template <class After>
bool importStep(const Variant& data, Variant param, const QString& command, After&& after) {
    try {
        // UDeltaData writes into both the data and the mode, so it gets copies; `after` then sees
        // the mode variant as the call left it.
        Variant d = data;
        bool ok = false;
        OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, AppClient->UserName, d, ok, param, command));
        return after(ok, param);
    } catch (const std::exception&) {
        // Only std::exception ends up here; the caller learns of it only through the false result.
        return false;
    }
}
}  // namespace

bool TFRM_DATAINPORT::SaveImportTemp(int mode, const Variant& data) {
    return importStep(data, Variant(int32_t(mode)), QStringLiteral("UREPTExcelSaveDeltaLs"), [](bool ok, const Variant&) {
        // Only a false flag from the server shows this text; a failed call returns false silently.
        if (!ok) msgbox::ShowMessageBox(QStringLiteral("临时表保存失败！"), QStringLiteral("提示"), 2);
        return ok;
    });
}

bool TFRM_DATAINPORT::CheckImportTradeCodes(int mode, const Variant& data) {
    Q_UNUSED(mode);
    // The mode is not sent; a packet returned in the mode variant lists duplicate codes. It is
    // shown with kind 1 and stops the import even though the call succeeded.
    return importStep(data, Variant(), QStringLiteral("UREPTExcelSaveDeltaTradeCd"), [this](bool ok, const Variant& param) {
        if (ok && param.packet()) {
            showList(param, 1, QStringLiteral("[单位编码]"));
            return false;
        }
        return ok;
    });
}

bool TFRM_DATAINPORT::SaveImportDelta(int mode, const Variant& data) {
    return importStep(data, Variant(int32_t(mode)), QStringLiteral("UREPTExcelSaveDelta"), [](bool ok, const Variant&) { return ok; });
}

TFRM_DATAINPORT* ShowDataInport() {
    // The window is built before the right is checked and freed on a refusal or when HasRight
    // throws. A missing client also gets the refusal text.
    auto* w = new TFRM_DATAINPORT;
    try {
        if (!AppClient || !AppClient->HasRight(AppClient->UserIdx, 223, 1)) {
            msgbox::ShowMessageBox(QStringLiteral("您没有查看该单据的权限！"), QStringLiteral("资料导入"), 1);
            delete w;
            return nullptr;
        }
    } catch (...) {
        delete w;
        return nullptr;
    }
    return w;
}

}  // namespace belq::admin
