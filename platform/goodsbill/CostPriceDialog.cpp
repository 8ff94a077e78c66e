/*
 * Shows the cost-price rows of a packet in a grid where only the price column can be edited, and
 * hands the edited rows back. InputCostPrice loads the packet into CdsDetail, runs the dialog
 * modally and copies the saved packet back only when the confirm handler accepted. The handler
 * first closes any open cell editor and posts the data set. It then refuses a negative or
 * non-finite price, and only after that records the rows and the confirmed flag.
 */
#include "CostPriceDialog.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace belq::goodsbill {

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("输入成本单价"));
    resize(757, 414);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("请输入下列货品成本价"), this));
    GrdDetail = new DBGrid(this);
    GrdDetail->setObjectName(QStringLiteral("GrdDetail"));
    model_ = new DataSetModel(&CdsDetail, this);
    // The model posts in deferred mode, so the confirm handler posts with checkBrowseMode before
    // it reads any row.
    model_->setPostMode(DataSetModel::PostMode::Deferred);
    GrdDetail->setModel(model_);
    GrdDetail->setDataRowHeight(18);
    GrdDetail->setTitleRowHeight(20);
    struct Col {
        const char* field;
        const char* title;
        int width;
        bool readOnly;
    };
    for (const Col& c : {Col{"GoodCode", "货品编码", 114, true}, Col{"GoodName", "货品名称", 182, true}, Col{"GoodSpec", "规格", 178, true},
                         Col{"Batch", "批号", 121, true}, Col{"price", "成本价", 84, false}}) {
        DBGridColumn col;
        col.fieldName = QString::fromLatin1(c.field);
        col.title = QString::fromUtf8(c.title);
        col.width = c.width;
        col.readOnly = c.readOnly;
        col.alignment = Qt::AlignCenter;
        GrdDetail->addColumn(col);
    }
    v->addWidget(GrdDetail, 1);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    h->addWidget(BitBtn1);
    h->addWidget(BitBtn2);
    v->addLayout(h);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Centres the dialog on the primary screen; with no screen it keeps the position Qt gives it.
    if (QScreen* s = QApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

void TForm2::BitBtn1Click() {
    // A price still being typed belongs to the answer.
    QWidget* editor = QApplication::focusWidget();
    if (editor && GrdDetail->viewport()->isAncestorOf(editor)) {
        // The commit comes before the close so that the typed value is written into the row before
        // its editor goes; both calls go by name through the meta-object.
        QMetaObject::invokeMethod(GrdDetail, "commitData", Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(GrdDetail, "closeEditor", Q_ARG(QWidget*, editor), Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    CdsDetail.checkBrowseMode();
    // A price may stay 0 (the audit then takes the sale's own cost); only a price that would corrupt
    // the stock's cost is refused: below 0, or not a finite number.
    for (CdsDetail.first(); !CdsDetail.eof(); CdsDetail.next()) {
        const Field price = CdsDetail.fieldByName(QStringLiteral("price"));
        // A null price passes. A value of -1 or an infinite one stops at the first such row: the
        // dialog stays open and nothing is confirmed.
        if (!price.isNull() && (!std::isfinite(price.asFloat()) || price.asFloat() < 0)) {
            TAppClient::ShowMsgBox(QStringLiteral("成本价不能小于0！"), windowTitle(), 1);
            return;
        }
    }
    // The packet is taken only after every row passed, so confirmedPacket holds the rows exactly
    // as checked.
    packet_ = CdsDetail.data();
    confirmed_ = true;
    accept();
}

bool InputCostPrice(Variant& packet) {
    TForm2 dialog;
    dialog.CdsDetail.setData(packet);
    // The result of exec is not used, only confirmed(), so cancelling or closing the window
    // returns false and leaves packet as it was.
    dialog.exec();
    if (!dialog.confirmed()) return false;
    packet = dialog.confirmedPacket();
    return true;
}

}  // namespace belq::goodsbill
