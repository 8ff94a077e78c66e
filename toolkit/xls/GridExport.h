#pragma once
// Exports of grids and data sets to workbooks: the "导出Excel" window with its progress bar, estimate
// and cancel button, and the plain export that the list windows use before they open the saved
// workbook with the desktop's default program. Every export goes through exportDataSet, which picks
// the writer by the file's extension: ".xlsx" an Office Open XML workbook, anything else the BIFF one.

#include "XlsWriter.h"
#include "XlsxWriter.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace belq {
class ClientDataSet;
class DBGrid;
}  // namespace belq

namespace belq::xls {

// One exported column: the title cell's text and the data field it shows.
struct ExportColumn {
    QString title;
    QString fieldName;
};

enum class ExportResult { Done, Cancelled, Failed };

// Called after the file was created, after BOF and after every data row with the progress position
// (0 .. total), the total (record count + 4) and the estimate text; answering false cancels.
using ExportStep = std::function<bool(int position, int total, const QString& estimate)>;

// The visible columns of a grid in display order, titled with their title hints (the item names).
std::vector<ExportColumn> visibleGridColumns(const DBGrid& grid);

// The data set behind a grid (nullptr when the grid does not show a data set).
ClientDataSet* gridDataSet(const DBGrid& grid);

// The writer for a file: XlsxWriter for a name ending in ".xlsx" (any case), else a BiffWriter of
// the given form.
std::unique_ptr<SheetWriter> writerFor(const QString& path, FileForm form = FileForm::Workbook);

// Writes the title row and one row per record (at most the writer's maxDataRows: 65,535 in an .xls,
// 1,048,575 in an .xlsx). A column whose field is missing fails the export. The data set's cursor
// does not move. Nothing is left on disk unless the result is Done.
ExportResult exportDataSet(ClientDataSet& dataSet, const std::vector<ExportColumn>& columns, const QString& path, const QString& sheetName,
                           const ExportStep& step, QString* error, FileForm form = FileForm::Workbook);

// "预计剩余时间: " + seconds + " 秒。"
QString estimateText(qint64 elapsedMs, int rowsWritten, int recordCount);

// Exports and then opens the saved workbook with the desktop's default program (through the
// shell-open layer). False when the export failed (the text is shown by the caller).
bool exportAndOpen(ClientDataSet& dataSet, const std::vector<ExportColumn>& columns, const QString& path, const QString& sheetName, QString* error);

// The modal export window "导出Excel".
class TExcelExportForm : public QDialog {
    Q_OBJECT
public:
    // An empty sheet name gives "Sheet1".
    TExcelExportForm(const DBGrid* grid, const QString& fileName, QWidget* parent = nullptr, const QString& sheetName = QString());
    ExportResult result() const { return result_; }
    QString errorText() const { return error_; }

    QLabel* label = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* cancelButton = nullptr;  // "取 消"

    // While the export runs, Escape and closing the window only ask to cancel, like "取 消".
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void run();
    const DBGrid* grid_;
    QString fileName_;
    QString sheetName_;
    QTimer* timer_ = nullptr;
    bool cancel_ = false;
    bool running_ = false;
    ExportResult result_ = ExportResult::Cancelled;  // closed before the export started
    QString error_;
};

// The export window while it is open (for the tests that drive it), nullptr otherwise.
TExcelExportForm* CurrentExcelExport();

// Shows the export window modally for a grid and a file; returns how it ended. A failure shows its
// text through the message-box layer.
ExportResult ExportGridToExcel(const DBGrid& grid, const QString& fileName, const QString& sheetName = QString());
// Asks for the file (save dialog with the given filter, extension "xls", the caption of the grid's
// window proposed, else the grid's tool tip)
// and exports into a sheet of that name (empty: "Sheet1").
ExportResult SaveGridToExcel(const DBGrid& grid, const QString& filter = QStringLiteral("Excel文件(*.xls)|*.xls"), const QString& sheetName = QString());

}  // namespace belq::xls
