/*
 * Runs a modal dialog that gathers loose report conditions into the record Result. Picker rows are
 * read-only edits whose ">>" button runs a picker through takePick, which writes the choice into
 * the edit and a field of Result at once. Typed rows reach Result only when the dialog closes.
 * Confirm, Cancel and takeCloseBox each write Result for one way of closing and set done_, so the
 * first of them to run decides the answer. The two GetSelectCondition functions run the dialog and
 * copy Result out.
 */
#include "SelectCondition.h"

#include "AppClient.h"
#include "ClientDataSet.h"
#include "FormParts.h"
#include "HResult.h"
#include "MsgBox.h"
#include "SharedRoutines.h"
#include "partners/Partners.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace belq::reports {

using masterdata::TSelectConditions;

TFRM_SelectCondition::TFRM_SelectCondition(int priceMode, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FRM_SelectCondition"));
    setWindowTitle(QStringLiteral("查询条件"));
    setModal(true);
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    root->addLayout(grid);
    int row = 0;
    // A row: label, edit and, for a picker-backed edit, its ">>" (the edit then only shows the pick).
    auto add = [&](const QString& label, const char* name, void (TFRM_SelectCondition::*pick)(), bool shown = true) {
        auto* caption = new QLabel(label, this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row, 1);
        if (pick) {
            edit->setReadOnly(true);
            auto* b = new QPushButton(QStringLiteral(">>"), this);
            b->setObjectName(QStringLiteral("btn_") + QString::fromLatin1(name));
            b->setFixedWidth(30);
            b->setAutoDefault(false);  // Enter in a field never runs a picker
            connect(b, &QPushButton::clicked, this, [this, pick] { runGuarded([&] { (this->*pick)(); }); });
            grid->addWidget(b, row, 2);
            b->setVisible(shown);
        }
        caption->setVisible(shown);
        edit->setVisible(shown);
        ++row;
        return edit;
    };
    const bool prices = priceMode != 0;
    edtunit = add(QStringLiteral("往来单位： "), "edtunit", &TFRM_SelectCondition::PickTradeUnit);
    edtEmploy = add(QStringLiteral("业务员：  "), "edtEmploy", &TFRM_SelectCondition::PickEmployee);
    edtStm = add(QStringLiteral("仓库： "), "edtStm", &TFRM_SelectCondition::PickStorage);
    edtBillNo = add(QStringLiteral("单据号： "), "edtBillNo", nullptr);
    edtRemark = add(QStringLiteral("摘要： "), "edtRemark", nullptr);
    edtRMKDetail = add(QStringLiteral("备注： "), "edtRMKDetail", nullptr);
    edtGuige = add(QStringLiteral("规格："), "edtGuige", nullptr, prices);
    EdtGoodSort = add(QStringLiteral("货品类别："), "EdtGoodSort", &TFRM_SelectCondition::PickGoodsSort);
    edtJiage = add(QStringLiteral("价格："), "edtJiage", nullptr, prices);
    EdtMyBillNumber = add(QStringLiteral("合同号："), "EdtMyBillNumber", nullptr);
    edtTradeCode = add(QStringLiteral("往来单位类别："), "edtTradeCode", &TFRM_SelectCondition::PickTradeSort);
    MYC_Edit1 = add(QStringLiteral("部门： "), "MYC_Edit1", &TFRM_SelectCondition::PickDepartment);
    Edtpihao = add(QStringLiteral("批号： "), "Edtpihao", nullptr);
    edtgoodss = add(QStringLiteral("货品：  "), "edtgoodss", &TFRM_SelectCondition::PickGoods);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Confirm()) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        Cancel();
        QDialog::reject();
    });

    // The trade-unit picker is handed the list loaded now; a failed load leaves it empty.
    bool ok = false;
    Variant units;
    // ok starts false and only the query can set it, so without a client interface tradeUnits_
    // stays an empty Variant.
    if (AppClientIntf) OleCheck(AppClientIntf->QDataByInt(AppClient ? AppClient->AccountIdx : 0, 0, units, QStringLiteral("QBSCEGetTradeunit"), ok));
    if (ok) tradeUnits_ = units;
}

// picked starts empty, so whatever the picker leaves in it, including an empty string after a
// cancelled pick, replaces both the condition and the edit text.
void TFRM_SelectCondition::takePick(QLineEdit* edit, QString TSelectConditions::*condition, const std::function<void(QString&)>& pick) {
    QString picked;
    pick(picked);
    Result.*condition = picked;
    edit->setText(picked);
}

void TFRM_SelectCondition::PickTradeUnit() {
    takePick(edtunit, &TSelectConditions::partner, [this](QString& name) { SelectTradeUnitName(tradeUnits_, name); });
}

void TFRM_SelectCondition::PickEmployee() { takePick(edtEmploy, &TSelectConditions::salesman, masterdata::SelectEmployee); }

void TFRM_SelectCondition::PickStorage() { takePick(edtStm, &TSelectConditions::warehouse, masterdata::SelectStorge); }

void TFRM_SelectCondition::PickGoodsSort() {
    // Goods categories and trade-unit categories use the same chooser, told apart only by its
    // first argument.
    takePick(EdtGoodSort, &TSelectConditions::goodsSort, [](QString& code) { masterdata::ChooseTradeSort(-99, code); });
}

void TFRM_SelectCondition::PickTradeSort() {
    takePick(edtTradeCode, &TSelectConditions::tradeSort, [](QString& code) { masterdata::ChooseTradeSort(0, code); });
}

void TFRM_SelectCondition::PickDepartment() { takePick(MYC_Edit1, &TSelectConditions::department, masterdata::SelectDepartment); }

void TFRM_SelectCondition::PickGoods() {
    const auto goods = FindSingleGoods();
    // Nothing picked leaves the goods as they were.
    if (!goods) return;
    Result.goodsIdx = goods->idx;
    edtgoodss->setText(goods->name);
}

// The price is checked before anything is written, so a rejected price leaves Result as it was and
// the dialog open. It is parsed after trimming with the C locale, so " 2.5 " gives 2.5 whatever
// the system locale.
bool TFRM_SelectCondition::Confirm() {
    const QString priceText = edtJiage->text();
    double price = 0;
    if (!priceText.isEmpty()) {
        bool ok = false;
        price = QLocale::c().toDouble(priceText.trimmed(), &ok);
        if (!ok) {
            msgbox::ShowMessageBox(QStringLiteral("'%1' is not a valid floating point value").arg(priceText), msgbox::ApplicationTitle(), 2);
            return false;
        }
    }
    // Picked values are already in Result through takePick, so only the typed texts and the price
    // are copied here.
    Result.billNumber = edtBillNo->text();
    Result.remark = edtRemark->text();
    Result.lineRemark = edtRMKDetail->text();
    Result.batch = Edtpihao->text();
    Result.spec = edtGuige->text();
    Result.contract = EdtMyBillNumber->text();
    Result.price = price;
    done_ = true;
    return true;
}

// Every field returns to its default except showPrice, which keeps the price mode the dialog was
// opened with.
void TFRM_SelectCondition::Cancel() {
    const bool showPrice = Result.showPrice;
    Result = TSelectConditions();
    Result.showPrice = showPrice;
    done_ = true;
}

// Runs for the close box and for Escape; after Confirm or Cancel done_ is already set, so their
// answer is never overwritten.
void TFRM_SelectCondition::takeCloseBox() {
    if (done_) return;
    // The picks stay; of the typed conditions only these three are read.
    Result.billNumber = edtBillNo->text();
    Result.remark = edtRemark->text();
    Result.lineRemark = edtRMKDetail->text();
    done_ = true;
}

void TFRM_SelectCondition::closeEvent(QCloseEvent* e) {
    takeCloseBox();
    QDialog::closeEvent(e);
}

// Overridden so that Escape, which calls reject, gives the close-box answer; the Cancel button
// calls the base reject only after Cancel has set done_.
void TFRM_SelectCondition::reject() {
    takeCloseBox();
    QDialog::reject();
}

// Result starts from defaults and only showPrice is carried over, so the rest of the incoming
// record is replaced whichever way the dialog closes; e.g. a billNumber set beforehand comes back
// empty after Cancel.
void GetSelectCondition(TSelectConditions& conditions) {
    TFRM_SelectCondition form(conditions.showPrice ? 1 : 0);
    form.Result.showPrice = conditions.showPrice;
    form.exec();
    conditions = form.Result;
}

// Outputs are paired in a fixed order: summary receives remark, remark receives lineRemark, and
// the goods IDX is the return value rather than an output.
int GetSelectCondition(QString& tradeUnit, QString& salesman, QString& warehouse, QString& billNumber, QString& summary, QString& remark, QString& spec,
                       QString& goodsSort, double& price, QString& contract, QString& tradeSort, QString& department, QString& batch, int priceMode) {
    TSelectConditions c;
    c.showPrice = priceMode != 0;
    GetSelectCondition(c);
    std::tie(tradeUnit, salesman, warehouse, billNumber, summary, remark, spec, goodsSort, price, contract, tradeSort, department, batch) = std::tie(
        c.partner, c.salesman, c.warehouse, c.billNumber, c.remark, c.lineRemark, c.spec, c.goodsSort, c.price, c.contract, c.tradeSort, c.department, c.batch);
    return c.goodsIdx;
}

}  // namespace belq::reports
