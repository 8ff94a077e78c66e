/*
 * Runs a modal dialog that edits a three-row condition packet: a date range, a set of bill types
 * and a bill state. The constructor restores the controls from an incoming packet's rows, keyed by
 * each row's IDX. Confirm throws the held rows away and writes the three rows again from the
 * controls. EditQueryConditions runs the dialog and hands the held packet back only when it was
 * accepted. The caller code kCentre disables the state list and adds a marker to the state row.
 */
#include "QuerySetForm.h"
#include "QueryParamForm.h"

#include "SelectBillTypeForm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace belq::reports {

namespace {

constexpr int kCentre = 210;
const QString kDay = QStringLiteral("yyyy-MM-dd");

// Missing field, row shorter than the field index or null cell all read as an empty string, so
// restoring from a partial packet never indexes past a row.
QString text(const DataPacket& p, const VariantList& row, const char* field) {
    const int i = p.fieldIndex(QString::fromLatin1(field));
    return i < 0 || size_t(i) >= row.size() || row[size_t(i)].isNull() ? QString() : row[size_t(i)].toString();
}

}  // namespace

// Rows of every packet Confirm writes follow this column order: IDX as an integer, then four
// strings.
DataPacket TQuerySetForm::EmptyPacket() {
    DataPacket p;
    p.fields = {{QStringLiteral("IDX"), FieldType::Integer, 0},
                {QStringLiteral("QueryCode"), FieldType::String, 10},
                {QStringLiteral("QueryVal"), FieldType::String, 200},
                {QStringLiteral("QueryVal1"), FieldType::String, 200},
                {QStringLiteral("QueryText"), FieldType::String, 200}};
    return p;
}

// rows_ starts with the layout and no rows, so result() carries the fields even when the incoming
// packet is null or empty.
TQuerySetForm::TQuerySetForm(int callerCode, const Variant& packet, QWidget* parent) : QDialog(parent), caller_(callerCode), rows_(EmptyPacket()) {
    setObjectName(QStringLiteral("QuerySetForm"));
    setWindowTitle(QStringLiteral("查询条件"));
    setModal(true);
    auto* root = new QHBoxLayout(this);
    auto* left = new QGridLayout;
    root->addLayout(left);

    dtpBegin = new QDateEdit(QDate::currentDate(), this);
    dtpEnd = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* d : {dtpBegin, dtpEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(kDay);
    }
    auto* dates = new QHBoxLayout;
    dates->addWidget(dtpBegin);
    dates->addWidget(new QLabel(QStringLiteral("到"), this));
    dates->addWidget(dtpEnd);
    int row = 0;
    left->addWidget(new QLabel(QStringLiteral("单据日期："), this), row, 0);
    left->addLayout(dates, row++, 1);

    edtBillType = new QLineEdit(this);
    edtBillType->setReadOnly(true);
    auto* types = new QHBoxLayout;
    types->addWidget(edtBillType, 1);
    auto* typesButton = new QPushButton(QStringLiteral(">>"), this);
    typesButton->setObjectName(QStringLiteral("btnBillType"));
    typesButton->setFixedWidth(30);
    typesButton->setAutoDefault(false);
    connect(typesButton, &QPushButton::clicked, this, &TQuerySetForm::PickBillTypes);
    types->addWidget(typesButton);
    left->addWidget(new QLabel(QStringLiteral("单据类型："), this), row, 0);
    left->addLayout(types, row++, 1);

    lblState = new QLabel(QStringLiteral("单据状态："), this);
    cbbBillState = new QComboBox(this);
    cbbBillState->addItems({QStringLiteral("全部"), QStringLiteral("已审核"), QStringLiteral("已作废")});
    cbbBillState->setCurrentIndex(0);
    left->addWidget(lblState, row, 0);
    left->addWidget(cbbBillState, row++, 1);

    // Rows that stand in the dialog without a use: disabled and empty.
    for (auto [label, edit] : {std::pair{"往来单位：", &edtUnit}, std::pair{"仓库：", &edtStorage}, std::pair{"业务员：", &edtOperator}}) {
        auto* caption = new QLabel(QString::fromUtf8(label), this);
        *edit = new QLineEdit(this);
        caption->setEnabled(false);
        (*edit)->setEnabled(false);
        left->addWidget(caption, row, 0);
        left->addWidget(*edit, row++, 1);
    }
    left->setRowStretch(row, 1);

    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    grid = makeConditionGrid(this);
    right->addWidget(grid, 1);
    auto* buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("确定查询"), this);
    btnClear = new QPushButton(QStringLiteral("清空查询条件"), this);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClear);
    right->addLayout(buttons);
    // Confirm runs before accept so the held packet is already rebuilt when exec returns to
    // EditQueryConditions.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        Confirm();
        accept();
    });
    connect(btnClear, &QPushButton::clicked, this, &TQuerySetForm::ClearRows);

    if (caller_ == kCentre) {
        lblState->setEnabled(false);
        cbbBillState->setEnabled(false);
    }
    // The last confirmed conditions, when there are any.
    const DataPacket* p = packet.packet();
    // Without rows the controls keep today's dates, no bill types and the first state. With rows
    // the packet is held as it came; rows of an unknown IDX are ignored, and a later row of the
    // same IDX overrides an earlier one.
    if (p && !p->rows.empty()) {
        rows_ = *p;
        for (const VariantList& r : p->rows) {
            switch (text(*p, r, "IDX").toInt()) {
                case 1: {
                    // Only the first ten characters are parsed, so a value carrying a time after
                    // the date still restores; an unparsable date leaves today's date.
                    const QDate b = QDate::fromString(text(*p, r, "QueryVal").left(10), kDay), e = QDate::fromString(text(*p, r, "QueryVal1").left(10), kDay);
                    if (b.isValid()) dtpBegin->setDate(b);
                    if (e.isValid()) dtpEnd->setDate(e);
                    break;
                }
                case 2:
                    BillTypeHint = text(*p, r, "QueryVal");
                    edtBillType->setText(text(*p, r, "QueryText"));
                    break;
                case 3: {
                    bool ok = false;
                    const int at = text(*p, r, "QueryVal").toInt(&ok);
                    // An index that is not a number or lies outside the list falls back to the
                    // first entry, e.g. "5" with three entries gives 0.
                    cbbBillState->setCurrentIndex(ok && at >= 0 && at < cbbBillState->count() ? at : 0);
                    break;
                }
                default:
                    break;
            }
        }
    }
}

// The checklist works on copies of both texts, so a cancelled choice leaves the hint and the shown
// names untouched, and a confirmed one replaces both together.
void TQuerySetForm::PickBillTypes() {
    QString ids = BillTypeHint, names = edtBillType->text();
    if (!SelectBillTypes(ids, names)) return;
    BillTypeHint = ids;
    edtBillType->setText(names);
}

// Only the held rows go; the field layout and every control value stay.
void TQuerySetForm::ClearRows() { rows_.rows.clear(); }

// Each call starts from an empty packet and appends exactly three rows in IDX order 1, 2, 3, with
// a null QueryCode; e.g. the third state entry for caller kCentre gives the row 3, null, "2",
// "DCL", and that entry's text.
void TQuerySetForm::Confirm() {
    rows_ = EmptyPacket();
    auto add = [this](int idx, const QString& val, const QString& val1, const QString& shown) {
        rows_.rows.push_back({Variant(int32_t(idx)), Variant(), Variant(val), Variant(val1), Variant(shown)});
    };
    add(1, dtpBegin->date().toString(kDay), dtpEnd->date().toString(kDay), QString());
    add(2, BillTypeHint, QString(), edtBillType->text());
    add(3, QString::number(cbbBillState->currentIndex()), caller_ == kCentre ? QStringLiteral("DCL") : QString(), cbbBillState->currentText());
}

// The caller's packet changes only on acceptance, so closing the window or pressing Escape leaves
// it as it was.
bool EditQueryConditions(int callerCode, Variant& packet) {
    TQuerySetForm form(callerCode, packet);
    if (form.exec() != QDialog::Accepted) return false;
    packet = form.result();
    return true;
}

}  // namespace belq::reports
