/*
 * Shows the goods that a refused stock operation would take short, as a read-only grid under a
 * line naming what was refused, and exports the same columns to an .xls workbook. One column table
 * drives both the grid and the export, so the two share titles, fields and order.
 * ShowStockShortage builds the form on the stack, calls load, and runs it modally. While it runs,
 * the form is published through a file-level pointer that CurrentStockShortage returns. load runs
 * before exec, so the label and rows are already set when the form appears.
 */
#include "StockShortage.h"

#include "ClientDataSet.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FileAsk.h"
#include "GridExport.h"
#include "MsgBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace belq::printing {

namespace {
// Set only while ShowStockShortage's exec runs. It is cleared afterwards, and also by the
// destructor of the form it points to.
TFRM_StoSubQinDan* gList = nullptr;

struct ColumnDef {
    const char* title;
    const char* field;
};
// The field names must match the field names of the packet passed to load. The titles become both
// the grid headers and row 0 of the exported sheet, so "差数量" lands in column 5.
constexpr ColumnDef kColumns[] = {{"货品名称", "GOODNAME"}, {"货品编码", "GOODCODE"},   {"货品规格", "GOODSPEC"},
                                  {"出库数量", "OUTNUM"},   {"库存数量", "STORAGENUM"}, {"差数量", "QUENUM"}};
}  // namespace

TFRM_StoSubQinDan::TFRM_StoSubQinDan(QWidget* parent) : TFRM_JIBEN(parent) {
    setWindowTitle(QStringLiteral("明细库存情况"));
    data = new ClientDataSet;
    model_ = new DataSetModel(data, this);
    auto* lay = new QVBoxLayout(this);
    // Why the list is shown: the audit (or the reversal, load) was refused for these goods.
    lblReason = new QLabel(StockShortageReason(ShortageOf::Audit), this);
    lblReason->setObjectName(QStringLiteral("lblReason"));
    lblReason->setWordWrap(true);
    lay->addWidget(lblReason);
    grid = new DBGrid(this);
    grid->setModel(model_);
    grid->setDataRowHeight(20);
    for (const ColumnDef& c : kColumns) {
        DBGridColumn col;
        col.fieldName = QString::fromLatin1(c.field);
        col.title = QString::fromUtf8(c.title);
        col.titleHint = col.title;
        col.readOnly = true;
        grid->addColumn(col);
    }
    lay->addWidget(grid);
    auto* row = new QHBoxLayout;
    row->addStretch();
    btnExport = new QPushButton(QStringLiteral("导出"), this);
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    row->addWidget(btnExport);
    row->addWidget(btnExit);
    lay->addLayout(row);
    connect(btnExport, &QPushButton::clicked, this, &TFRM_StoSubQinDan::exportList);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::close);
    resize(640, 400);
}

// Clears gList only when it points at this form, so destroying another instance leaves an open
// list's pointer alone. The model is deleted before the data set it was built on.
TFRM_StoSubQinDan::~TFRM_StoSubQinDan() {
    if (gList == this) gList = nullptr;
    delete model_;
    model_ = nullptr;
    delete data;
}

// Replaces the label that the constructor set for ShortageOf::Audit, so the line above the rows
// always matches the refusal being shown.
void TFRM_StoSubQinDan::load(const Variant& packet, ShortageOf what) {
    lblReason->setText(StockShortageReason(what));
    data->setData(packet);
}

// Returns false without asking for a file when the data set is inactive or has no rows. It also
// returns false when the save question is cancelled (an empty name comes back), and when the
// export fails, in which case the error text is shown first.
bool TFRM_StoSubQinDan::exportList() {
    if (!data->active() || data->isEmpty()) return false;
    // The proposed file name is the window's caption.
    const QString file = fileask::askSave(QStringLiteral("Excel文件(*.xls)|*.xls"), QStringLiteral("xls"), windowTitle(), this);
    if (file.isEmpty()) return false;
    std::vector<xls::ExportColumn> cols;
    for (const ColumnDef& c : kColumns) cols.push_back({QString::fromUtf8(c.title), QString::fromLatin1(c.field)});
    QString error;
    if (!xls::exportAndOpen(*data, cols, file, QStringLiteral("库存提示清单"), &error)) {
        msgbox::ShowMessage(error);
        return false;
    }
    return true;
}

void ShowStockShortage(const Variant& packet, ShortageOf what) {
    const Variant copy = packet;
    TFRM_StoSubQinDan form;
    form.load(copy, what);
    gList = &form;
    form.exec();
    gList = nullptr;
}

TFRM_StoSubQinDan* CurrentStockShortage() { return gList; }

}  // namespace belq::printing
