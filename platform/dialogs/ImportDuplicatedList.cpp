/*
 * Shows a data packet in a read-only grid under a heading chosen by kind. headingFor and
 * captionFor map the kind to the label text and the window caption. load fills the data set, sets
 * both texts and picks the columns. ShowImportDuplicatedList builds the dialog, centres it on the
 * primary screen, runs it modally and frees it. The error kind gets two sized columns and rows
 * sorted by 编号; every other kind shows all fields stretched to the width.
 */
#include "ImportDuplicatedList.h"

#include "DBGrid.h"
#include "DataSetModel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace belq {

namespace {
// The heading of kind -1. load compares the label against it to pick the error layout, so it must
// stay equal to what headingFor returns for -1.
const QString kErrorHeading = QStringLiteral("导入货品资料错误如下");
}

Tfrm_ImportDuplicatedLst::Tfrm_ImportDuplicatedLst(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_ImportDuplicatedLst"));
    // Until load runs, the caption is the one of kind 0.
    setWindowTitle(captionFor(0));
    auto* lay = new QVBoxLayout(this);
    auto* top = new QFrame(this);
    top->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* topLay = new QHBoxLayout(top);
    StaticTxt = new QLabel(top);
    StaticTxt->setObjectName(QStringLiteral("StaticTxt"));
    topLay->addWidget(StaticTxt);
    lay->addWidget(top);
    // The model reads the member data set cds, so cds must outlive it; the destructor keeps that
    // order.
    model_ = new DataSetModel(&cds, this);
    DbGrd = new DBGrid(this);
    DbGrd->setObjectName(QStringLiteral("DbGrd"));
    DbGrd->setDataRowHeight(20);
    DbGrd->setTitleRowHeight(22);
    DbGrd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbGrd->setModel(model_);
    lay->addWidget(DbGrd, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnExit = new QPushButton(QStringLiteral("退    出"), this);
    btnExit->setAutoDefault(false);
    bottom->addWidget(btnExit);
    lay->addLayout(bottom);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::close);
    resize(720, 420);
}

Tfrm_ImportDuplicatedLst::~Tfrm_ImportDuplicatedLst() {
    delete DbGrd;  // the view goes before the model and the data set it shows
    DbGrd = nullptr;
    delete model_;
    model_ = nullptr;
}

QString Tfrm_ImportDuplicatedLst::headingFor(int kind, const QString& text) {
    // Kinds 0 and 1 wrap the caller's text, so kind 0 with "[条码]" gives "导入货品资料[条码]重复记录如下". Any
    // kind not listed gives an empty heading.
    switch (kind) {
        case 0:
            return QStringLiteral("导入货品资料") + text + QStringLiteral("重复记录如下");
        case 1:
            return QStringLiteral("导入往来单位资料") + text + QStringLiteral("重复记录如下");
        case -1:
            return kErrorHeading;
        case 99:
            return QStringLiteral("个别计价货品明细");
        case 98:
            return QStringLiteral("销售价低于成本价货品明细");
        default:
            return QString();
    }
}

QString Tfrm_ImportDuplicatedLst::captionFor(int kind) {
    switch (kind) {
        case 99:
            return QStringLiteral("资料导入提示");
        case 98:
            return QStringLiteral("销售审核提示");
        default:
            return QStringLiteral("导入资料错误");
    }
}

void Tfrm_ImportDuplicatedLst::load(const Variant& packet, int kind, const QString& text) {
    cds.setData(packet);
    StaticTxt->setText(headingFor(kind, text));
    setWindowTitle(captionFor(kind));
    // Columns from an earlier load are dropped first. When none are added, the grid shows every
    // field of the packet.
    DbGrd->clearColumns();
    QHeaderView* h = DbGrd->horizontalHeader();
    // Only kind -1 yields this heading, so this branch is the error list: two fixed-width columns
    // that the user can resize, with the last one stretching.
    if (StaticTxt->text() == kErrorHeading) {
        DBGridColumn no;
        no.fieldName = QStringLiteral("编号");
        no.width = 30;
        DBGridColumn desc;
        desc.fieldName = QStringLiteral("错误描述");
        desc.width = 600;
        DbGrd->addColumn(no);
        DbGrd->addColumn(desc);
        h->setSectionResizeMode(QHeaderView::Interactive);
        h->setStretchLastSection(true);
        // The sort runs only on an open data set that has the field, so a packet without 编号 still
        // loads. first() puts the cursor on the lowest number.
        if (cds.active() && cds.fieldIndex(QStringLiteral("编号")) >= 0) {
            cds.setIndexFieldNames(QStringLiteral("编号"));
            cds.first();
        }
    } else {
        h->setSectionResizeMode(QHeaderView::Stretch);  // every field, fitted to the width
    }
}

void ShowImportDuplicatedList(const Variant& packet, int kind, const QString& text) {
    auto* dlg = new Tfrm_ImportDuplicatedLst(nullptr);
    dlg->load(packet, kind, text);
    if (const QScreen* s = QGuiApplication::primaryScreen()) dlg->move(s->availableGeometry().center() - QPoint(dlg->width() / 2, dlg->height() / 2));
    dlg->exec();
    delete dlg;
}

}  // namespace belq
