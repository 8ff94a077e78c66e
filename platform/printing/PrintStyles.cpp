/*
 * Keeps print styles (rows of table Report) and their layout files, cached under the reports
 * folder, and drives the three dialogs that use them. A print starts in PrintBill or
 * PrintReportGroup and reaches ShowPrintStyles, which opens the chooser. The chooser's buttons and
 * menu call RunReportStyle with a mode, and that opens the print window, fills its data sets,
 * loads the downloaded layout and then prints, previews or designs. Layouts travel between
 * database and cache: DownloadReportFile writes the ReportFile blob to "<ID>.grf" and
 * UploadReportFile sends that file back. Three file-scope pointers name whichever dialog is open;
 * each is set around its exec and cleared on return and in the destructor.
 */
#include "PrintStyles.h"
#include "Guarded.h"

#include "AppClient.h"
#include "BillCatalogue.h"
#include "ClientDataSet.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "Designer.h"
#include "FigureKind.h"
#include "FileAsk.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "SmallDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace belq::printing {

namespace {

// A function-local static: while it is empty ReportsFolder falls back to the program's folder, and
// setting an empty text restores that default.
QString& folderOverride() {
    static QString f;
    return f;
}

// Each pointer names its dialog only while that dialog's exec runs. The destructors clear it too,
// but only if it still points at them.
TPrintMainForm* gChooser = nullptr;
TReportPrintForm* gPrintWindow = nullptr;
TAddPrintStyleForm* gAddForm = nullptr;

const DataPacket* packetOf(const Variant& v) { return v.packet(); }

// An unknown field or a row past the end gives an empty text instead of an out-of-range index.
QString rowText(const DataPacket& p, size_t row, const char* field) {
    const int i = p.fieldIndex(QLatin1String(field));
    return i >= 0 && row < p.rows.size() ? p.rows[row][size_t(i)].toString() : QString();
}

// Missing parent folders are created first. QSaveFile writes to a temporary file and only commit
// replaces the target, so a failed write leaves any existing file as it was.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes);
    return f.commit();
}

// The source is read whole into memory. False when it cannot be opened or when the target cannot
// be written.
bool copyOver(const QString& from, const QString& to) {
    QFile src(from);
    if (!src.open(QIODevice::ReadOnly)) return false;
    return writeFile(to, src.readAll());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Places and helpers

QString ReportsFolder() {
    if (!folderOverride().isEmpty()) return folderOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Reports"));
}

void SetReportsFolder(const QString& folder) { folderOverride() = folder; }

// For example, style 12 maps to "<reports folder>/12.grf".
QString ReportCacheFile(int styleId) { return QDir(ReportsFolder()).filePath(QString::number(styleId) + QStringLiteral(".grf")); }

// A bill type with no kind entry prints under its own number as group.
int PrintGroupOfBillType(int billType) {
    const bills::BillKind* k = bills::billKind(billType);
    return k ? k->printGroupOf() : billType;
}

bool LoadPrintStyles(int group, std::vector<PrintStyle>& styles) {
    Variant data;
    if (!QueryAccountSQL(QStringLiteral("SELECT ID,ReportName,isDefault,isBasic,MaxRow,FillSpace FROM Report WHERE GroupID = ") + QString::number(group) +
                             QStringLiteral(" AND isDelete = 0 "),
                         data))
        return false;
    // The caller's vector is cleared only after the query succeeded, so a failed query leaves it
    // untouched.
    styles.clear();
    if (const DataPacket* p = packetOf(data)) {
        for (size_t r = 0; r < p->rows.size(); ++r) {
            const VariantList& v = p->rows[r];
            // A column missing from the answer gives an empty Variant, which reads as 0 or false
            // below.
            auto at = [&](const char* f) {
                const int i = p->fieldIndex(QLatin1String(f));
                return i >= 0 ? v[size_t(i)] : Variant();
            };
            styles.push_back({at("ID").toInt(), at("ReportName").toString(), at("isDefault").toBool(), at("isBasic").toBool(), at("MaxRow").toInt(),
                              at("FillSpace").toBool()});
        }
    }
    // The order follows ID whatever order the server answers in. Rows with equal IDs keep their
    // query order.
    std::stable_sort(styles.begin(), styles.end(), [](const PrintStyle& a, const PrintStyle& b) { return a.id < b.id; });
    return true;
}

int PreselectedStyle(const std::vector<PrintStyle>& styles) {
    int pick = styles.empty() ? -1 : 0;
    // The last default wins: with isDefault at indices 1 and 3 the pick is 3. With no default the
    // pick stays 0.
    for (int i = 0; i < int(styles.size()); ++i)
        if (styles[size_t(i)].isDefault) pick = i;
    return pick;
}

bool IsPrintStyleNameTaken(int group, const QString& name, const QString& styleIdText) {
    bool okId = false;
    // An ID text that does not parse excludes -1, which matches no row. Confirm relies on this by
    // passing "-1" for a style not yet stored.
    const int id = styleIdText.trimmed().toInt(&okId);
    Variant data;
    if (!QueryAccountSQL(QStringLiteral("SELECT ID FROM Report WHERE GroupID = ") + QString::number(group) + QStringLiteral(" AND ReportName = ") +
                             sqlQuote(name) + QStringLiteral(" AND ID <>") + QString::number(okId ? id : -1),
                         data))
        return false;
    const DataPacket* p = packetOf(data);
    return p && !p->rows.empty();
}

bool DownloadReportFile(const QString& styleIdText) {
    // An ID text that does not parse reads as 0.
    const int id = styleIdText.trimmed().toInt();
    Variant data;
    if (!QueryAccountSQL(QStringLiteral("SELECT ReportFile, MaxRow FROM Report WHERE ID = ") + QString::number(id), data)) return false;
    const DataPacket* p = packetOf(data);
    if (!p || p->rows.empty()) return false;
    // Column 1 is MaxRow, by the SELECT order. A style with MaxRow of 0 or less is not downloaded,
    // and its cache file keeps whatever it held before.
    if (p->rows.front()[1].toInt() <= 0) return false;
    // A blob that comes back empty writes an empty cache file, and LoadReport treats an empty file
    // as "no layout yet".
    return writeFile(ReportCacheFile(id), p->rows.front()[0].toBytes());
}

bool UploadReportFile(const QString& styleIdText) {
    const int id = styleIdText.trimmed().toInt();
    QFile f(ReportCacheFile(id));
    // A missing cache file throws rather than answering false. Design, importChosen and
    // UploadMissingReportFiles catch this.
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(QStringLiteral("找不到报表文件 %1").arg(f.fileName()).toStdString());
    DataPacket p;
    // A two-field packet: the ID as an Integer (hence the int32_t below) and the raw file bytes as
    // a Blob.
    p.fields = {{QStringLiteral("ID"), FieldType::Integer, 0}, {QStringLiteral("ReportFile"), FieldType::Blob, 0}};
    p.rows.push_back(VariantList{int32_t(id), Variant(f.readAll())});
    return UploadReportPacket(Variant(std::move(p)));
}

void UploadMissingReportFiles() {
    try {
        Variant data;
        if (!QueryAccountSQL(QStringLiteral("SELECT ReportFile, id FROM Report "), data)) throw std::runtime_error("query");
        // r[0] is ReportFile and r[1] is the id, by the SELECT order. Only rows whose stored blob
        // is empty are uploaded from their cache file.
        if (const DataPacket* p = packetOf(data))
            for (const VariantList& r : p->rows)
                if (r[0].toBytes().isEmpty() && !UploadReportFile(r[1].toString())) throw std::runtime_error("upload");
    } catch (const std::exception&) {
        // The first failure ends the loop, whether a failed query, a false upload or a missing
        // file. Rows uploaded before it stay uploaded, and one "失败！" is shown for all of them.
        msgbox::ShowMessage(QStringLiteral("失败！"));
        return;
    }
    msgbox::ShowMessage(QStringLiteral("成功！"));
}

// ---------------------------------------------------------------------------------------------
// Shared functions

void PrintBill(int billType, int billIdx, bool canDesign) {
    // Without a client nothing prints, and no message is shown.
    if (!AppClient) return;
    // master goes into the call already holding the account index. ok stays false unless
    // GetBillData sets it.
    Variant master(AppClient->AccountIdx), detail;
    bool ok = false;
    try {
        AppClient->GetBillData(billType, 9, billIdx, master, detail, ok);
    } catch (const std::exception&) {
        // A thrown failure is handled like a refused one: nothing prints and no message is shown.
        ok = false;
    }
    if (!ok) return;
    PrintReportGroup(PrintGroupOfBillType(billType), master, detail, canDesign);
}

namespace {

// The base style a group without any style gets the first time it prints (the report groups; the
// bill groups come with their own): the own company and the date range above a table of every
// field of the detail packet, on a landscape page.
const char kGroupBaseLayout[] =
    R"({"format":"belq-report","version":1,"page":{"width":210,"height":297,"landscape":true,"margins":[10,10,10,10]},)"
    R"("header":{"height":18,"items":[{"type":"text","text":"{{表头公司名}}","x":0,"y":0,"w":277,"h":8,"fontSize":14,"bold":true,"align":"center"},)"
    R"({"type":"text","text":"日期：{{开始日期}}{{begindate}} 至 {{结束日期}}{{enddate}}","x":0,"y":10,"w":277,"h":6,"fontSize":9,"align":"left"}]},)"
    R"("detail":{"rowHeight":7,"titleHeight":8,"fontSize":9,"border":true,"columns":[]},)"
    R"("footer":{"height":8,"items":[{"type":"text","text":"第{{#PAGE}}页 共{{#PAGES}}页","x":0,"y":2,"w":277,"h":6,"fontSize":9,"align":"right"}]}})";

// The insert happens only when the group has no Report row at all. isDelete is not filtered here,
// so soft-deleted rows also count. The new row is default and basic with MaxRow 1, so
// DownloadReportFile's MaxRow > 0 test lets its layout through.
void ensureGroupStyle(int group) {
    ExecAccountSQL(QStringLiteral("INSERT INTO Report (GroupID,ReportName,isDefault,isBasic,MaxRow,ReportFile) SELECT %1,%2,1,1,1,%3 "
                                  "WHERE NOT EXISTS (SELECT 1 FROM Report WHERE GroupID = %1)")
                       .arg(group)
                       .arg(sqlQuote(QStringLiteral("基本样式")), sqlQuote(QString::fromUtf8(kGroupBaseLayout))));
}

}  // namespace

void PrintReportGroup(int group, const Variant& mainPacket, const Variant& detailPacket, bool canDesign) {
    // The row is ensured before the chooser loads its styles, so a group printed for the first
    // time already has one to pick.
    ensureGroupStyle(group);
    ShowPrintStyles(group, mainPacket, detailPacket, canDesign);
}

QByteArray GroupBaseLayout() { return QByteArray(kGroupBaseLayout); }

Variant BuildPrintHeader(const Variant& conditionPacket) {
    DataPacket p;
    p.fields = {{QStringLiteral("表头公司名"), FieldType::String, 100}, {QStringLiteral("公司电话"), FieldType::String, 100},
                {QStringLiteral("公司地址"), FieldType::String, 100},   {QStringLiteral("公司备注信息"), FieldType::String, 100},
                {QStringLiteral("开始日期"), FieldType::String, 12},    {QStringLiteral("结束日期"), FieldType::String, 12}};
    QString begin, end;
    if (const DataPacket* c = packetOf(conditionPacket)) {
        // Only the first condition row with ID 1 supplies the range, from QueryVal1 and QueryVal2.
        // With no such row both dates stay empty.
        for (size_t r = 0; r < c->rows.size(); ++r)
            if (rowText(*c, r, "ID").toInt() == 1) {
                begin = rowText(*c, r, "QueryVal1");
                end = rowText(*c, r, "QueryVal2");
                break;
            }
    }
    // With no client the row still exists, with empty company texts.
    const TAppClient* a = AppClient;
    // Each text within the size of its field.
    p.rows.push_back(VariantList{a ? a->CompanyName.trimmed().left(100) : QString(), a ? a->CompanyPhone.trimmed().left(100) : QString(),
                                 a ? a->CompanyAddress.trimmed().left(100) : QString(), a ? a->CompanyNote.trimmed().left(100) : QString(), begin.left(12),
                                 end.left(12)});
    return Variant(std::move(p));
}

Variant BuildPrintDataFromGrid(const DBGrid& grid, const Variant& data) {
    DataPacket out;
    const DataPacket* in = packetOf(data);
    std::vector<int> src;
    // One output field per grid column, in grid order, named by its title hint. Type and size come
    // from the data field of the same name; a column with no such field becomes a String of size
    // 0.
    for (const DBGridColumn& c : grid.columns()) {
        const int i = in ? in->fieldIndex(c.fieldName) : -1;
        FieldDef f{c.titleHint, FieldType::String, 0};
        if (i >= 0) {
            f.type = in->fields[i].type;
            f.size = in->fields[i].size;
        }
        out.fields.push_back(f);
        src.push_back(i);
    }
    if (in)
        for (const VariantList& r : in->rows) {
            VariantList row;
            // For example, columns matching data indices {3, -1} turn each row into {r[3], empty}.
            // When data is not a packet there are fields but no rows.
            for (int i : src) row.push_back(i >= 0 ? r[size_t(i)] : Variant());
            out.rows.push_back(std::move(row));
        }
    return Variant(std::move(out));
}

bool RunReport(const Variant& mainPacket, const Variant& detailPacket, int styleId, const QString& mode, bool fillSpace, int maxRow) {
    return RunReportStyle(mainPacket, detailPacket, styleId, mode, fillSpace, maxRow);
}

bool NewPrintStyle(int group) { return AddPrintStyle(group); }

void ShowPrintStyles(int group, const Variant& mainPacket, const Variant& detailPacket, bool canDesign) {
    // The outer guard catches throws from building the chooser or from LoadStyles. The actions
    // inside it are guarded one by one in the constructor.
    guarded([&] {
        TPrintMainForm form(group, mainPacket, detailPacket, canDesign, QApplication::activeWindow());
        // A failed style query shows no chooser.
        if (!form.LoadStyles()) return;
        gChooser = &form;
        form.exec();
        gChooser = nullptr;
    });
}

bool RunReportStyle(const Variant& mainPacket, const Variant& detailPacket, int styleId, const QString& mode, bool fillSpace, int maxRow) {
    // Both values are accepted and ignored; only the style ID and the mode steer the run.
    Q_UNUSED(fillSpace);
    Q_UNUSED(maxRow);
    TReportPrintForm form(styleId, QApplication::activeWindow());
    gPrintWindow = &form;
    // The destructor of this local struct clears gPrintWindow on every return path below.
    struct Clear {
        ~Clear() { gPrintWindow = nullptr; }
    } clear;
    // The packets and the layout are loaded for every mode, Design included. Design goes ahead
    // even when loading failed, and an unknown mode answers false only after loading.
    const bool loaded = form.LoadReport(mainPacket, detailPacket);
    if (mode == QLatin1String("Print")) return loaded && form.PrintAndMakeDefault();
    if (mode == QLatin1String("Preview")) {
        if (!loaded) return false;
        form.Preview();
        return true;
    }
    if (mode == QLatin1String("Design")) {
        form.Design();
        return true;
    }
    return false;
}

bool AddPrintStyle(int group) {
    TAddPrintStyleForm form(group, QApplication::activeWindow());
    gAddForm = &form;
    form.exec();
    gAddForm = nullptr;
    // True only when confirm inserted a row; cancelling answers false.
    return form.added();
}

TPrintMainForm* CurrentPrintStyles() { return gChooser; }
TReportPrintForm* CurrentPrintWindow() { return gPrintWindow; }
TAddPrintStyleForm* CurrentAddPrintStyle() { return gAddForm; }

// ---------------------------------------------------------------------------------------------
// The chooser

TPrintMainForm::TPrintMainForm(int group, const Variant& mainPacket, const Variant& detailPacket, bool canDesign, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      group_(group),
      main_(mainPacket),
      detail_(detailPacket),
      canDesign_(canDesign) {
    setWindowTitle(QStringLiteral("打印"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("打印样式："), this));
    auto* row = new QHBoxLayout;
    styleBox = new QComboBox(this);
    styleBox->setMinimumWidth(220);
    row->addWidget(styleBox, 1);
    styleMenuButton = new QToolButton(this);
    styleMenuButton->setText(QStringLiteral("打印样式"));
    styleMenuButton->setPopupMode(QToolButton::InstantPopup);
    styleMenu = new QMenu(styleMenuButton);
    // Each action is guarded, so a lost connection shows a message and leaves the chooser open.
    styleMenu->addAction(QStringLiteral("新增样式"), this, [this] { guarded([this] { addStyle(); }); });
    styleMenu->addAction(QStringLiteral("调整样式"), this, [this] { guarded([this] { designChosen(); }); });
    styleMenu->addAction(QStringLiteral("编辑样式名称"), this, [this] { guarded([this] { renameChosen(); }); });
    styleMenu->addAction(QStringLiteral("导入样式"), this, [this] { guarded([this] { importChosen(); }); });
    styleMenu->addAction(QStringLiteral("导出样式"), this, [this] { guarded([this] { exportChosen(); }); });
    styleMenu->addAction(QStringLiteral("删除"), this, [this] { guarded([this] { deleteChosen(); }); });
    // Not wrapped in guarded: UploadMissingReportFiles catches its own failures and reports them.
    styleMenu->addAction(QStringLiteral("保存所有样式"), this, [] { UploadMissingReportFiles(); });
    styleMenuButton->setMenu(styleMenu);
    // The drop-down arrow sits in the button's corner: room for it beside the centred caption.
    styleMenuButton->setMinimumWidth(styleMenuButton->sizeHint().width() +
                                     2 * styleMenuButton->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, styleMenuButton));
    // Without design rights the whole menu is hidden, so new, adjust, rename, import, export and
    // delete can only be reached with canDesign.
    styleMenuButton->setVisible(canDesign_);
    row->addWidget(styleMenuButton);
    lay->addLayout(row);
    auto* buttons = new QHBoxLayout;
    btnPrint = new QPushButton(QStringLiteral("打　　印"), this);
    btnPreview = new QPushButton(QStringLiteral("打印预览"), this);
    btnExit = new QPushButton(QStringLiteral("退　　出"), this);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnPreview);
    buttons->addWidget(btnExit);
    lay->addLayout(buttons);
    connect(btnPrint, &QPushButton::clicked, this, [this] { guarded([this] { printChosen(); }); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { guarded([this] { previewChosen(); }); });
    // Exit only rejects the dialog; nothing is saved.
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

TPrintMainForm::~TPrintMainForm() {
    // Cleared only if it still points here.
    if (gChooser == this) gChooser = nullptr;
}

bool TPrintMainForm::LoadStyles() {
    std::vector<PrintStyle> loaded;
    // On failure styles_ and the combo keep their previous content.
    if (!LoadPrintStyles(group_, loaded)) return false;
    styles_ = std::move(loaded);
    styleBox->clear();
    // The item data is the style ID, which chosen() matches against styles_.
    for (const PrintStyle& s : styles_) styleBox->addItem(s.name, s.id);
    // An empty list gives -1, which leaves nothing selected.
    styleBox->setCurrentIndex(PreselectedStyle(styles_));
    return true;
}

const PrintStyle* TPrintMainForm::chosen() const {
    if (styles_.empty() || styleBox->currentIndex() < 0) return nullptr;
    // The lookup goes by the ID stored with the item, not by combo position. The answer points
    // into styles_ and becomes invalid when styles_ is reloaded.
    const int id = styleBox->currentData().toInt();
    for (const PrintStyle& s : styles_)
        if (s.id == id) return &s;
    return nullptr;
}

void TPrintMainForm::run(const QString& mode) {
    const PrintStyle* s = chosen();
    if (!s) return;
    // A copy, so the run works on values that do not depend on styles_ staying unchanged.
    const PrintStyle copy = *s;
    RunReportStyle(main_, detail_, copy.id, mode, copy.fillSpace, copy.maxRow);
}

void TPrintMainForm::printChosen() { run(QStringLiteral("Print")); }
void TPrintMainForm::previewChosen() { run(QStringLiteral("Preview")); }

void TPrintMainForm::addStyle() {
    if (!AddPrintStyle(group_)) return;
    // Styles are sorted by ascending ID, so the last item is the highest ID. That is the new row
    // when the server hands out rising IDs. A new style is not basic, so designChosen lets it be
    // designed.
    if (!LoadStyles()) return;
    styleBox->setCurrentIndex(styleBox->count() - 1);
    designChosen();
}

void TPrintMainForm::designChosen() {
    const PrintStyle* s = chosen();
    if (!s) return;
    // Basic styles cannot be designed; the message asks for a new style first.
    if (s->isBasic) {
        msgbox::ShowMessage(QStringLiteral("基本样式不可调整！请新增样式后调整！"));
        return;
    }
    run(QStringLiteral("Design"));
}

void TPrintMainForm::renameChosen() {
    const PrintStyle* s = chosen();
    if (!s) return;
    const int id = s->id;
    QString value = s->name;
    // Every pass asks again, also after a taken name, an unchanged name or a successful rename.
    // The loop is left only when the input dialog is cancelled.
    for (;;) {
        QString check;
        if (!InputEditValue(QStringLiteral("打印样式名称"), QStringLiteral("请输入打印样式名称："), value, check, QString(), false)) return;
        // current is read again on each pass, so after a successful rename it already holds the
        // new name.
        const QString current = chosen() ? chosen()->name : QString();
        // The check excludes this style's own ID, so keeping its own name is not "taken" here. The
        // next check catches that case instead.
        if (IsPrintStyleNameTaken(group_, value, QString::number(id))) {
            msgbox::ShowMessage(QStringLiteral("该打印样式名称已存在！"));
            continue;
        }
        if (value == current) continue;
        // A failed update leaves styles_ and the combo unchanged.
        if (ExecAccountSQL(QStringLiteral("UPDATE Report SET ReportName =") + sqlQuote(value) + QStringLiteral(" WHERE ID = ") + QString::number(id))) {
            for (PrintStyle& st : styles_)
                if (st.id == id) st.name = value;
            const int item = styleBox->findData(id);
            if (item >= 0) styleBox->setItemText(item, value);
        }
    }
}

void TPrintMainForm::importChosen() {
    const PrintStyle* s = chosen();
    if (!s) return;
    const int id = s->id;
    const QString file = fileask::askOpen(QStringLiteral("报表文件(*.grf)|*.grf"), this);
    if (file.isEmpty()) return;
    report::Report check;
    // The picked file is first loaded into a throwaway report, so a file that would not load never
    // replaces the cache.
    if (!check.loadFromFile(file)) {
        msgbox::ShowMessage(check.loadError());
        return;
    }
    if (!copyOver(file, ReportCacheFile(id))) {
        msgbox::ShowMessage(QStringLiteral("无法写入报表文件 %1").arg(ReportCacheFile(id)));
        return;
    }
    try {
        // A false upload returns silently, with no completion message.
        if (!UploadReportFile(QString::number(id))) return;
    } catch (const std::exception& e) {
        msgbox::ShowMessage(QString::fromStdString(e.what()));
        return;
    }
    msgbox::ShowMessage(QStringLiteral("导入完成！"));
}

void TPrintMainForm::exportChosen() {
    const PrintStyle* s = chosen();
    if (!s) return;
    const int id = s->id;
    const QString file = fileask::askSave(QStringLiteral("报表文件(*.grf)|*.grf"), QStringLiteral("grf"), s->name, this);
    if (file.isEmpty()) return;
    // The download refreshes the cache, but its answer is ignored. When it is refused the existing
    // cache file is exported, and with no cache file the copy fails with "导出失败！".
    DownloadReportFile(QString::number(id));
    if (!copyOver(ReportCacheFile(id), file)) {
        msgbox::ShowMessage(QStringLiteral("导出失败！"));
        return;
    }
    msgbox::ShowMessage(QStringLiteral("导出完成！"));
}

void TPrintMainForm::deleteChosen() {
    const PrintStyle* s = chosen();
    if (!s) return;
    if (!msgbox::AskYesNo(QStringLiteral("确定要删除\"") + s->name + QStringLiteral("\"吗？"))) return;
    const QString id = QString::number(s->id);
    // A basic style is only marked deleted: LoadPrintStyles hides it, and ensureGroupStyle still
    // counts the row, so no base style is inserted again. Other styles are removed outright.
    const QString sql = s->isBasic ? QStringLiteral("UPDATE Report SET isDelete = 1 WHERE ID = ") + id : QStringLiteral("DELETE FROM Report WHERE ID = ") + id;
    if (!ExecAccountSQL(sql)) return;
    // The reload invalidates s, which is not used after this point.
    LoadStyles();
    msgbox::ShowMessage(QStringLiteral("删除完成！"));
}

// ---------------------------------------------------------------------------------------------
// The print window

TReportPrintForm::TReportPrintForm(int styleId, QWidget* parent) : QDialog(parent), styleId_(styleId) {
    setWindowTitle(QStringLiteral("打印设计"));
    setWindowState(Qt::WindowMaximized);
    // The report has a parent and dies with the window. The two data sets have no parent and are
    // deleted in the destructor.
    report_ = new report::Report(this);
    header_ = new ClientDataSet;
    detail_ = new ClientDataSet;
    report_->setDetailDataSet(detail_);
    // Each time the report initializes it calls FillParameters, which sets the company and header
    // parameters.
    connect(report_, &report::Report::initialize, this, &TReportPrintForm::FillParameters);
    auto* lay = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    tabs->setTabPosition(QTabWidget::South);
    designer_ = new report::Designer(tabs);
    tabs->addTab(designer_, QStringLiteral(" 设计界面 "));
    auto* hg = new DBGrid(tabs);
    // The models have this window as parent but are deleted explicitly in the destructor. Deleting
    // a QObject child removes it from its parent, so it is not deleted twice.
    headerModel_ = new DataSetModel(header_, this);
    hg->setModel(headerModel_);
    tabs->addTab(hg, QStringLiteral(" 标题数据 "));
    auto* dg = new DBGrid(tabs);
    detailModel_ = new DataSetModel(detail_, this);
    dg->setModel(detailModel_);
    tabs->addTab(dg, QStringLiteral(" 网格数据 "));
    lay->addWidget(tabs);
    connect(designer_, &report::Designer::saveRequested, this, &TReportPrintForm::SaveDesign);
}

TReportPrintForm::~TReportPrintForm() {
    if (gPrintWindow == this) gPrintWindow = nullptr;
    // The models go before the data sets they read from.
    delete headerModel_;
    delete detailModel_;
    headerModel_ = detailModel_ = nullptr;
    delete header_;
    delete detail_;
}

bool TReportPrintForm::LoadReport(const Variant& mainPacket, const Variant& detailPacket) {
    // Both data sets are filled whether or not the layout later loads.
    header_->setData(mainPacket);
    detail_->setData(detailPacket);
    // The download answer is ignored, so a refused download falls back to whatever cache file
    // already exists.
    DownloadReportFile(QString::number(styleId_));
    // A style without a stored layout (an empty or missing file) starts from an empty layout.
    if (QFileInfo(ReportCacheFile(styleId_)).size() == 0) {
        report_->layout() = report::Layout();
        return true;
    }
    // A load failure is shown and answers false. The caller still runs Design but not Print or
    // Preview.
    if (!report_->loadFromFile(ReportCacheFile(styleId_))) {
        msgbox::ShowMessage(report_->loadError());
        return false;
    }
    return true;
}

void TReportPrintForm::FillParameters() {
    // The own company's print data serve every layout; the header fields come after them and win.
    if (AppClient) {
        report_->setParameter(QStringLiteral("表头公司名"), AppClient->CompanyName.trimmed());
        report_->setParameter(QStringLiteral("公司电话"), AppClient->CompanyPhone.trimmed());
        report_->setParameter(QStringLiteral("公司地址"), AppClient->CompanyAddress.trimmed());
        report_->setParameter(QStringLiteral("公司备注信息"), AppClient->CompanyNote.trimmed());
    }
    // With an inactive header only the company parameters are set.
    if (!header_->active()) return;
    header_->first();
    for (int i = 0; i < header_->fieldCount(); ++i) {
        // An empty header data set still defines every field's parameter, as empty text.
        const Variant v = header_->isEmpty() ? Variant() : header_->value(i);
        // The header prints as the bill window shows it: a date as its day, a figure in its kind's form.
        const QString& name = header_->fields()[i].name;
        QString text;
        // A date-time prints only its date part as yyyy-MM-dd. A number prints through FigureText
        // when its field has a figure kind. A null value prints as empty text.
        if (v.kind() == VariantKind::DateTime)
            text = v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        else if (v.isNumber() && figureKindOfField(name) != FigureKind::None)
            text = FigureText(name, v.toDouble());
        else if (!v.isNull())
            text = v.toString();
        report_->setParameter(name, text);
    }
}

bool TReportPrintForm::PrintAndMakeDefault() {
    // A cancelled or failed print leaves the defaults as they were.
    if (!report_->print(this)) return false;
    // Only a print that happened makes the style the default, and only within its own group.
    const QString id = QString::number(styleId_);
    // One batch with two statements: the first clears every default in the style's group, the
    // second marks this style. Its answer is ignored, so the print still counts as done.
    ExecAccountSQL(QStringLiteral(" UPDATE Report SET isDefault = 0 WHERE GroupID = (SELECT GroupID FROM Report WHERE ID = ") + id +
                   QStringLiteral(")\r\n UPDATE Report SET isDefault = 1 WHERE ID = ") + id);
    return true;
}

void TReportPrintForm::Preview() { report_->preview(this); }

void TReportPrintForm::Design() {
    // exec blocks while the user designs. Saving in the designer goes through SaveDesign, which
    // writes the cache file.
    designer_->bind(report_);
    exec();
    try {
        // After the window closes, a missing cache file is first written from the current layout,
        // so there is something to upload. The upload follows on every close, whether or not
        // anything was saved.
        if (!QFile::exists(ReportCacheFile(styleId_))) report_->saveToFile(ReportCacheFile(styleId_));
        UploadReportFile(QString::number(styleId_));
    } catch (const std::exception& e) {
        msgbox::ShowMessage(QString::fromStdString(e.what()));
    }
}

bool TReportPrintForm::SaveDesign() {
    // The designer's edits must be committed into the report's layout before it is serialized.
    designer_->commit();
    // A layout that would not load again is not saved: the style stays printable.
    report::Layout check;
    QString why;
    // The layout is serialized and parsed again into a throwaway copy. A layout that fails this
    // round trip is refused with a message instead of being saved.
    if (!report::Layout::parse(report_->layout().toJson(), &check, &why)) {
        msgbox::ShowMessage(report::invalidLayoutText(why));
        return false;
    }
    // The folder is created before saveToFile writes into it.
    QDir().mkpath(ReportsFolder());
    if (!report_->saveToFile(ReportCacheFile(styleId_))) {
        msgbox::ShowMessage(QStringLiteral("无法写入报表文件 %1").arg(ReportCacheFile(styleId_)));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// New style

TAddPrintStyleForm::TAddPrintStyleForm(int group, QWidget* parent) : QDialog(parent), group_(group) {
    setWindowTitle(QStringLiteral("新增打印样式"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("打印样式命名："), this));
    nameEdit = new QLineEdit(this);
    // The name is limited to 50 characters.
    nameEdit->setMaxLength(50);
    lay->addWidget(nameEdit);
    lay->addWidget(new QLabel(QStringLiteral("选择对应的打印模板："), this));
    sources = new ClientDataSet;
    Variant data;
    // Deleted styles are not filtered here, so a soft-deleted basic style can still serve as
    // template. A failed query leaves the data set inactive, and then confirm does nothing.
    if (QueryAccountSQL(QStringLiteral("SELECT ID,ReportName FROM Report WHERE GroupID = ") + QString::number(group), data)) sources->setData(data);
    sourceGrid = new DBGrid(this);
    model_ = new DataSetModel(sources, this);
    sourceGrid->setModel(model_);
    DBGridColumn c;
    c.fieldName = QStringLiteral("ReportName");
    c.title = QStringLiteral("打印样式");
    c.readOnly = true;
    sourceGrid->addColumn(c);
    lay->addWidget(sourceGrid);
    auto* row = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    row->addStretch();
    row->addWidget(btnOk);
    row->addWidget(cancel);
    lay->addLayout(row);
    connect(btnOk, &QPushButton::clicked, this, [this] { guarded([this] { confirm(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TAddPrintStyleForm::~TAddPrintStyleForm() {
    if (gAddForm == this) gAddForm = nullptr;
    // The model goes before the data set it reads.
    delete model_;
    model_ = nullptr;
    delete sources;
}

void TAddPrintStyleForm::confirm() {
    const QString name = nameEdit->text().trimmed();
    // An inactive or empty template list, or a blank name, returns without any message.
    if (!sources->active() || sources->isEmpty() || name.isEmpty()) return;
    // "-1" parses to an ID that matches no row, so every style of the group counts against the
    // name.
    if (IsPrintStyleNameTaken(group_, name, QStringLiteral("-1"))) {
        msgbox::ShowMessage(QStringLiteral("该打印样式名称已存在！"));
        return;
    }
    // The template is the current record of the grid's data set.
    const int source = sources->value(QStringLiteral("ID")).toInt();
    // The new row copies the template's layout and takes MaxRow + 1. For example, a template with
    // MaxRow 0 gives 1, so DownloadReportFile's MaxRow > 0 test lets the copy's layout through.
    // isDefault is not given and comes from the table.
    if (!ExecAccountSQL(QStringLiteral("INSERT INTO Report (GroupID,ReportName,isBasic,MaxRow,ReportFile) SELECT ") + QString::number(group_) +
                        QStringLiteral(",") + sqlQuote(name) + QStringLiteral(",0,MaxRow+1,ReportFile ") + QStringLiteral("FROM Report WHERE ID = ") +
                        QString::number(source)))
        return;
    // Set only after the insert succeeded; AddPrintStyle reads it once the dialog closes.
    added_ = true;
    accept();
}

}  // namespace belq::printing
