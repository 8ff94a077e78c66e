#pragma once
// Print styles: named report layouts kept in table Report of the account set, grouped by bill type or
// report number, cached as "Reports/<ID>.grf" next to the program. The style chooser "打印", one print
// run (print, preview, design), new styles, and the upload and download of layouts.

#include "GridFwd.h"
#include "Report.h"
#include "Variant.h"

#include <QDialog>
#include <QString>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace belq {
namespace report {
class Designer;
}
}  // namespace belq

namespace belq::printing {

// ---- Places
// The cache folder: "Reports" in the program's folder (tests may move it).
QString ReportsFolder();
void SetReportsFolder(const QString& folder);
QString ReportCacheFile(int styleId);

// The print group of a bill type: assembly 208 prints group 200, disassembly 209 group 201.
int PrintGroupOfBillType(int billType);

// ---- One style row of the chooser
struct PrintStyle {
    int id = 0;
    QString name;
    bool isDefault = false;
    bool isBasic = false;
    int maxRow = 0;
    bool fillSpace = false;
};

// The visible styles of a group in ascending ID; false (message shown) when the query failed.
bool LoadPrintStyles(int group, std::vector<PrintStyle>& styles);
// The index to preselect: the last default style by ID, else the first; -1 when empty.
int PreselectedStyle(const std::vector<PrintStyle>& styles);

// ---- Shared functions of the bill and report windows
void PrintBill(int billType, int billIdx, bool canDesign);
// A group without any style (a report's) first gets the base style of GroupBaseLayout().
void PrintReportGroup(int group, const Variant& mainPacket, const Variant& detailPacket, bool canDesign);
QByteArray GroupBaseLayout();
// One row: "表头公司名", "公司电话", "公司地址", "公司备注信息" (100), "开始日期", "结束日期" (12).
Variant BuildPrintHeader(const Variant& conditionPacket);
// One field per grid column (hidden ones too), named by the title hint, typed like the data field.
Variant BuildPrintDataFromGrid(const DBGrid& grid, const Variant& data);
bool RunReport(const Variant& mainPacket, const Variant& detailPacket, int styleId, const QString& mode, bool fillSpace, int maxRow);
bool NewPrintStyle(int group);

// ---- Inside the service
void ShowPrintStyles(int group, const Variant& mainPacket, const Variant& detailPacket, bool canDesign);
// mode "Print", "Preview" or "Design". Answers true when the run happened (for "Print": a print
// that the user confirmed and that was rendered).
bool RunReportStyle(const Variant& mainPacket, const Variant& detailPacket, int styleId, const QString& mode, bool fillSpace, int maxRow);
bool AddPrintStyle(int group);
bool IsPrintStyleNameTaken(int group, const QString& name, const QString& styleIdText);
bool DownloadReportFile(const QString& styleIdText);
// False after a message: a refused upload ("保存失败！") or a missing cache file.
bool UploadReportFile(const QString& styleIdText);
void UploadMissingReportFiles();

// The style chooser "打印".
class TPrintMainForm : public QDialog {
    Q_OBJECT
public:
    TPrintMainForm(int group, const Variant& mainPacket, const Variant& detailPacket, bool canDesign, QWidget* parent = nullptr);
    ~TPrintMainForm() override;

    // TPrintMainForm.LoadStyles: false when the query failed.
    bool LoadStyles();
    const std::vector<PrintStyle>& styles() const { return styles_; }
    // The chosen style, nullptr when none.
    const PrintStyle* chosen() const;

    void printChosen();
    void previewChosen();
    void addStyle();
    void designChosen();
    void renameChosen();
    void importChosen();
    void exportChosen();
    void deleteChosen();

    QComboBox* styleBox = nullptr;           // under "打印样式："
    QPushButton* btnPrint = nullptr;         // "打　　印"
    QPushButton* btnPreview = nullptr;       // "打印预览"
    QPushButton* btnExit = nullptr;          // "退　　出"
    QToolButton* styleMenuButton = nullptr;  // "打印样式"
    QMenu* styleMenu = nullptr;

private:
    void run(const QString& mode);
    int group_;
    Variant main_, detail_;
    bool canDesign_;
    std::vector<PrintStyle> styles_;
};

// The print window "打印设计": the report, the designer and the two data sets.
class TReportPrintForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportPrintForm(int styleId, QWidget* parent = nullptr);
    ~TReportPrintForm() override;

    // TReportPrintForm.LoadReport: the packets into the data sets, the layout downloaded and loaded.
    // False (the message shown) when the layout file could not be loaded.
    bool LoadReport(const Variant& mainPacket, const Variant& detailPacket);
    // Sets every parameter named like a header field from the first header row.
    void FillParameters();
    bool PrintAndMakeDefault();
    void Preview();
    void Design();
    // The designer's save event: commit, save to the cache file.
    bool SaveDesign();

    report::Report* report() const { return report_; }
    report::Designer* designer() const { return designer_; }
    ClientDataSet* headerSet() const { return header_; }
    ClientDataSet* detailSet() const { return detail_; }
    QTabWidget* tabs = nullptr;

private:
    int styleId_;
    report::Report* report_ = nullptr;
    report::Designer* designer_ = nullptr;
    ClientDataSet* header_ = nullptr;
    ClientDataSet* detail_ = nullptr;
    DataSetModel* headerModel_ = nullptr;
    DataSetModel* detailModel_ = nullptr;
};

// "新增打印样式".
class TAddPrintStyleForm : public QDialog {
    Q_OBJECT
public:
    TAddPrintStyleForm(int group, QWidget* parent = nullptr);
    ~TAddPrintStyleForm() override;
    void confirm();  // "确定"
    bool added() const { return added_; }

    QLineEdit* nameEdit = nullptr;  // "打印样式命名："
    DBGrid* sourceGrid = nullptr;   // "选择对应的打印模板：", column "打印样式"
    QPushButton* btnOk = nullptr;
    ClientDataSet* sources = nullptr;

private:
    int group_;
    bool added_ = false;
    DataSetModel* model_ = nullptr;
};

// The windows while they are open (for the tests that drive them), nullptr otherwise.
TPrintMainForm* CurrentPrintStyles();
TReportPrintForm* CurrentPrintWindow();
TAddPrintStyleForm* CurrentAddPrintStyle();

}  // namespace belq::printing
