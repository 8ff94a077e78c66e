/*
 * Writes a data set's records into a worksheet, either plainly or from a grid behind a modal
 * progress dialog. exportDataSet resolves every column's field, picks a writer by extension, and
 * writes a title row and then one row per record. Along the way it reports to an optional step
 * callback that can cancel. TExcelExportForm starts the export from a single-shot timer once
 * shown, pumps events from the callback so cancel stays live, and closes itself through done().
 * ExportGridToExcel runs the form and publishes it through a static pointer during exec;
 * SaveGridToExcel first asks for the file.
 */
#include "GridExport.h"

#include "ClientDataSet.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FigureKind.h"
#include "FileAsk.h"
#include "MsgBox.h"
#include "ShellOpen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace belq::xls {

std::vector<ExportColumn> visibleGridColumns(const DBGrid& grid) {
    std::vector<ExportColumn> out;
    // With a column list, only its visible columns are taken, in list order, titled by their
    // hints.
    if (grid.columnListCount() > 0) {
        for (const DBGridColumn& c : grid.columns())
            if (c.visible) out.push_back({c.titleHint, c.fieldName});
        return out;
    }
    // A grid without a column list shows every model column in model order.
    if (QAbstractItemModel* m = grid.model())
        for (int i = 0; i < m->columnCount(); ++i)
            if (!grid.isColumnHidden(i)) out.push_back({QString(), grid.fieldNameOfModelColumn(i)});
    return out;
}

ClientDataSet* gridDataSet(const DBGrid& grid) {
    auto* m = qobject_cast<DataSetModel*>(grid.model());
    return m ? m->dataSet() : nullptr;
}

// Per-row time multiplied by the records left. Since rowsWritten includes the title row, n + 1 -
// rowsWritten is the count still to write. Example: 2000 ms, rowsWritten 100, n 1000 gives 20 ms ×
// 901 = 18.0 s. With zero rows written, the estimate is 0.0.
QString estimateText(qint64 elapsedMs, int rowsWritten, int recordCount) {
    const double perRow = rowsWritten > 0 ? double(elapsedMs) / rowsWritten : 0.0;
    const double seconds = perRow * double(recordCount + 1 - rowsWritten) / 1000.0;
    return QStringLiteral("预计剩余时间: ") + QString::number(seconds, 'f', 1) + QStringLiteral(" 秒。");
}

std::unique_ptr<SheetWriter> writerFor(const QString& path, FileForm form) {
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) return std::make_unique<XlsxWriter>();
    return std::make_unique<BiffWriter>(form);
}

ExportResult exportDataSet(ClientDataSet& ds, const std::vector<ExportColumn>& columns, const QString& path, const QString& sheetName, const ExportStep& step,
                           QString* error, FileForm form) {
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return ExportResult::Failed;
    };
    // Fields first: a missing one ends the export before anything is written.
    std::vector<int> fieldIdx;
    std::vector<FigureKind> kinds;
    // Every field is resolved before the writer is created, so a missing field fails before any
    // file is opened.
    for (const ExportColumn& c : columns) {
        const int i = ds.fieldIndex(c.fieldName);
        if (i < 0) return fail(QStringLiteral("字段 '%1' 不存在").arg(c.fieldName));
        fieldIdx.push_back(i);
        // kinds runs parallel to fieldIdx, one figure kind per column, taken from the field's
        // name.
        kinds.push_back(figureKindOfField(ds.fields()[i].name));
    }
    const int n = ds.recordCount();
    // The step positions are 1 and 2 before the data, 3 to n + 2 after each record, and finally
    // total = n + 4.
    const int total = n + 4;
    int pos = 0;
    auto advance = [&](const QString& estimate) { return !step || step(++pos, total, estimate); };

    const std::unique_ptr<SheetWriter> out = writerFor(path, form);
    SheetWriter& w = *out;
    if (!w.open(path, sheetName)) return fail(w.errorText());
    if (!advance(QString())) return ExportResult::Cancelled;
    if (!advance(QString())) return ExportResult::Cancelled;

    QElapsedTimer clock;
    clock.start();
    int col = 0;
    for (const ExportColumn& c : columns) w.writeLabel(0, col++, c.title);
    int row = 1;
    // Records beyond the writer's row limit are not written.
    const int rows = std::min(n, w.maxDataRows());
    for (int r = 0; r < rows; ++r) {
        col = 0;
        for (int fi : fieldIdx) {
            const Variant v = ds.valueAt(r, fi);
            const FieldType type = ds.fields()[fi].type;
            // A figure goes out as the grid shows it: money to the cent, a price to its four decimals,
            // each cell in that number format.
            if ((type == FieldType::Float || type == FieldType::Currency) && kinds[size_t(col)] != FigureKind::None) {
                const FigureKind kind = kinds[size_t(col)];
                w.writeFixed(row, col, figureDisplayValue(kind, v.isNull() ? 0.0 : v.toDouble()), figureDecimals(kind));
                ++col;
                continue;
            }
            switch (type) {
                case FieldType::Integer:
                case FieldType::SmallInt:
                case FieldType::LargeInt:
                    w.writeInteger(row, col, v.isNull() ? 0 : v.toInt64());
                    break;
                case FieldType::Boolean:
                    // A true flag is written as a label; false or null is written as a blank cell.
                    if (!v.isNull() && v.toBool())
                        w.writeLabel(row, col, QStringLiteral("是"));
                    else
                        w.writeBlank(row, col);
                    break;
                case FieldType::Float:
                case FieldType::Currency:
                    w.writeNumber(row, col, v.isNull() ? 0.0 : v.toDouble());
                    break;
                default:
                    w.writeLabel(row, col, v.isNull() ? QString() : v.toString());
                    break;
            }
            ++col;
        }
        ++row;
        // The estimate gets row, the title row plus the records written so far.
        if (step && !advance(estimateText(clock.elapsed(), row, n))) return ExportResult::Cancelled;
    }
    if (!w.commit()) return fail(w.errorText());
    // Jumps to total - 1 so the final step reports total even when rows were capped. Its answer is
    // ignored because the file is already committed.
    pos = total - 1;
    advance(QString());
    return ExportResult::Done;
}

bool exportAndOpen(ClientDataSet& ds, const std::vector<ExportColumn>& columns, const QString& path, const QString& sheetName, QString* error) {
    // Without a step the export cannot be cancelled. The result of opening the file is not
    // checked.
    if (exportDataSet(ds, columns, path, sheetName, {}, error) != ExportResult::Done) return false;
    shell::open(path);
    return true;
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar without system buttons.
TExcelExportForm::TExcelExportForm(const DBGrid* grid, const QString& fileName, QWidget* parent, const QString& sheetName)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      grid_(grid),
      fileName_(fileName),
      sheetName_(sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName) {
    setWindowTitle(QStringLiteral("导出Excel"));
    setModal(true);
    auto* lay = new QVBoxLayout(this);
    label = new QLabel(this);
    progress = new QProgressBar(this);
    progress->setTextVisible(true);
    cancelButton = new QPushButton(QStringLiteral("取 消"), this);
    lay->addWidget(label);
    lay->addWidget(progress);
    lay->addWidget(cancelButton, 0, Qt::AlignRight);
    // Cancel only sets a flag that the step callback reads between rows.
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel_ = true; });
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    // The delay lets the window appear before the export blocks in run().
    timer_->setInterval(10);
    connect(timer_, &QTimer::timeout, this, &TExcelExportForm::run);
    resize(360, 110);
}

void TExcelExportForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    timer_->start();
}

void TExcelExportForm::reject() {
    // While running, Escape only flags a cancel, and run() closes the dialog when the export
    // returns.
    if (running_) {
        cancel_ = true;
        return;
    }
    QDialog::reject();
}

void TExcelExportForm::closeEvent(QCloseEvent* e) {
    if (running_) {
        cancel_ = true;
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TExcelExportForm::run() {
    // Resets the flag so a cancel pressed before the export started is ignored.
    timer_->stop();
    cancel_ = false;
    ClientDataSet* ds = gridDataSet(*grid_);
    // A grid that shows no data set fails without writing anything.
    if (!ds) {
        error_ = QStringLiteral("表格没有数据集");
        result_ = ExportResult::Failed;
        done(QDialog::Rejected);
        return;
    }
    // Set before the export, so a close or Escape delivered inside processEvents only cancels.
    running_ = true;
    result_ = exportDataSet(
        *ds, visibleGridColumns(*grid_), fileName_, sheetName_,
        [this](int position, int total, const QString& estimate) {
            progress->setMaximum(total);
            progress->setValue(position);
            if (!estimate.isEmpty()) label->setText(estimate);
            // processEvents repaints the bar and delivers the cancel click before the flag is
            // read.
            QApplication::processEvents();
            return !cancel_;
        },
        &error_);
    running_ = false;
    if (result_ == ExportResult::Done) {
        label->setText(QStringLiteral("导出完成！"));
        progress->setValue(progress->maximum());
    }
    done(result_ == ExportResult::Done ? QDialog::Accepted : QDialog::Rejected);
}

namespace {
// A function-local static holds the open form and is reset by ExportGridToExcel after exec.
TExcelExportForm*& current() {
    static TExcelExportForm* f = nullptr;
    return f;
}
}  // namespace

TExcelExportForm* CurrentExcelExport() { return current(); }

ExportResult ExportGridToExcel(const DBGrid& grid, const QString& fileName, const QString& sheetName) {
    TExcelExportForm form(&grid, fileName, const_cast<DBGrid&>(grid).window(), sheetName);
    // The pointer is non-null only while exec runs the form.
    current() = &form;
    form.exec();
    current() = nullptr;
    // The failure text is shown after the form has closed.
    if (form.result() == ExportResult::Failed) msgbox::ShowMessage(form.errorText());
    return form.result();
}

ExportResult SaveGridToExcel(const DBGrid& grid, const QString& filter, const QString& sheetName) {
    // The proposed name is the caption of the window around the grid (a tool tip may be a hint
    // such as "双击展开明细"); a grid outside any captioned window proposes its tool tip.
    QString name;
    // Takes the first non-blank window title found walking up the parents.
    for (const QWidget* w = grid.parentWidget(); w && name.isEmpty(); w = w->parentWidget()) name = w->windowTitle().trimmed();
    if (name.isEmpty()) name = grid.toolTip();
    const QString file = fileask::askSave(filter, QStringLiteral("xls"), name);
    // An empty answer from the save dialog means the user cancelled.
    if (file.isEmpty()) return ExportResult::Cancelled;
    return ExportGridToExcel(grid, file, sheetName);
}

}  // namespace belq::xls
