/*
 * Shows a modal dialog with two read-only grids of bills linked to one bill: list 0 is "引用过程" and
 * list 1 is "被引用过程". The bill type decides which of the two lists become tabs. ShowBillRelation
 * builds the form and publishes it for CurrentBillRelation while it runs. It then calls LoadTabs,
 * which fetches each tabbed list and adds a BillState text column. Double-clicking a row opens
 * that bill and reloads both lists.
 */
#include "BillRelation.h"

#include "ClientDataSet.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "Rights.h"
#include "SharedRoutines.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

namespace belq::printing {

namespace {
// Points at the dialog only while ShowBillRelation is running it; the destructor also clears it.
TBillRelationForm* gRelation = nullptr;
const QString kCaptions[2] = {QStringLiteral(" 引用过程 "), QStringLiteral(" 被引用过程 ")};
// Used as a prefix, with the record count and ") " added by LoadTabs.
const QString kCounted[2] = {QStringLiteral(" 引用过程("), QStringLiteral(" 被引用过程(")};
}  // namespace

// Returns a mask tested with 1 for the first list and 2 for the second. For example, type 15 gives
// 2 (second tab only), 19 gives 1 (first only), 1 gives 3 (both), and an unlisted type gives 0 (no
// tabs).
int RelationTabsOfBillType(int billType) {
    switch (billType) {
        case 1:
        case 2:
        case 10:
        case 14:
        case 16:
            return 3;
        case 15:
            return 2;
        case 19:
        case 20:
            return 1;
        default:
            return 0;
    }
}

QColor BillStateColor(bool audited, bool voided) {
    // Audited wins over voided, so a bill that is both is shown in dark green.
    if (audited) return QColor(Qt::green).darker(150);
    if (voided) return QColor(Qt::red);
    return QColor(Qt::black);
}

TBillRelationForm::TBillRelationForm(int billType, int billIdx, QWidget* parent) : QDialog(parent), billType_(billType), billIdx_(billIdx) {
    setWindowTitle(QStringLiteral("引用过程"));
    auto* lay = new QVBoxLayout(this);
    tabs = new QTabWidget(this);
    lay->addWidget(tabs);
    const int bits = RelationTabsOfBillType(billType);
    for (int i = 0; i < 2; ++i) {
        chains[i] = new ClientDataSet;
        models_[i] = new DataSetModel(chains[i], this);
        grids[i] = new DBGrid;
        grids[i]->setModel(models_[i]);
        grids[i]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        const std::pair<const char*, const char*> cols[] = {{"BillType", "单据类型"}, {"BillNumber", "单据编号"}, {"BillState", "单据状态"}};
        for (const auto& [f, t] : cols) {
            DBGridColumn c;
            c.fieldName = QString::fromLatin1(f);
            c.title = QString::fromUtf8(t);
            c.readOnly = true;
            c.width = 140;
            grids[i]->addColumn(c);
        }
        ClientDataSet* ds = chains[i];
        grids[i]->setCellColorFunction([ds](const QModelIndex& index, const QString& field, QColor&, QColor& fg) {
            // Only the BillState cell is recoloured; a closed data set (after a failed fetch)
            // keeps the grid's default colour.
            if (field != QLatin1String("BillState") || !ds->active()) return;
            fg = BillStateColor(ds->valueAt(index.row(), ds->fieldIndex(QStringLiteral("Audit"))).toBool(),
                                ds->valueAt(index.row(), ds->fieldIndex(QStringLiteral("isCancle"))).toBool());
        });
        connect(grids[i], &QAbstractItemView::doubleClicked, this, [this, i](const QModelIndex& index) {
            // A failure of the server call underneath (a lost connection) is shown, not thrown on.
            try {
                OpenRow(i, index.row());
            } catch (const std::exception& e) {
                msgbox::ShowMessage(QString::fromUtf8(e.what()));
            }
        });
        // Both grids are kept in pages even when the bill type gives them no tab.
        pages[i] = grids[i];
        if (HasRightBit(bits, i == 0 ? 1 : 2)) tabs->addTab(grids[i], kCaptions[i]);
    }
    // The tab widget is hidden when the bill type allows neither list.
    tabs->setVisible(tabs->count() > 0);
    resize(480, 320);
}

TBillRelationForm::~TBillRelationForm() {
    if (gRelation == this) gRelation = nullptr;
    for (int i = 0; i < 2; ++i) {
        // A grid that was never added to a tab has no parent, so it is deleted here; tabbed grids
        // belong to the tab widget.
        if (tabs->indexOf(grids[i]) < 0) delete grids[i];
        delete models_[i];
        models_[i] = nullptr;
        delete chains[i];
    }
}

void TBillRelationForm::LoadTabs() {
    for (int i = 0; i < 2; ++i) {
        const int tab = tabs->indexOf(grids[i]);
        // Lists without a tab are never fetched.
        if (tab < 0) continue;
        Variant data;
        if (!FetchBillRelation(i + 1, billType_, billIdx_, data)) {
            // On a failed fetch the list is closed and its caption loses the count.
            chains[i]->close();
            tabs->setTabText(tab, kCaptions[i]);
            continue;
        }
        // The chain with its state text.
        DataPacket p = data.packet() ? *data.packet() : DataPacket();
        const int audit = p.fieldIndex(QStringLiteral("Audit"));
        const int cancel = p.fieldIndex(QStringLiteral("isCancle"));
        const int stop = p.fieldIndex(QStringLiteral("isStop"));
        // BillState is added only if the server sent none; each row's text comes from Audit,
        // isCancle and isStop, and a missing field counts as false.
        if (p.fieldIndex(QStringLiteral("BillState")) < 0) {
            p.fields.push_back({QStringLiteral("BillState"), FieldType::String, 30});
            for (VariantList& r : p.rows)
                r.push_back(GetBillStateText(audit >= 0 && r[size_t(audit)].toBool(), cancel >= 0 && r[size_t(cancel)].toBool(),
                                             stop >= 0 && r[size_t(stop)].toBool()));
        }
        chains[i]->loadPacket(p);
        chains[i]->setIndexFieldNames(QStringLiteral("BillNumber"));
        chains[i]->first();
        tabs->setTabText(tab, kCounted[i] + QString::number(chains[i]->recordCount()) + QStringLiteral(") "));
    }
}

void TBillRelationForm::OpenRow(int list, int row) {
    ClientDataSet* ds = chains[list];
    // Nothing happens for a closed or empty list, or for a row index outside its records.
    if (!ds->active() || ds->isEmpty() || row < 0 || row >= ds->recordCount()) return;
    const int type = ds->valueAt(row, ds->fieldIndex(QStringLiteral("BillTypeIDX"))).toInt();
    const int idx = ds->valueAt(row, ds->fieldIndex(QStringLiteral("IDX"))).toInt();
    OpenBillByType(type, idx);
    // Both lists are fetched again after the bill opens, so rows and counts are current.
    LoadTabs();
}

void TBillRelationForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (tabs->count() > 0) {
        tabs->setCurrentIndex(0);
        tabs->currentWidget()->setFocus();
    }
}

int ShowBillRelation(int billType, int billIdx) {
    TBillRelationForm form(billType, billIdx);
    gRelation = &form;
    form.LoadTabs();
    // The form lives on the stack, so gRelation must be cleared once exec returns.
    const int r = form.exec();
    gRelation = nullptr;
    return r;
}

// Returns null whenever no relation dialog is running.
TBillRelationForm* CurrentBillRelation() { return gRelation; }

}  // namespace belq::printing
