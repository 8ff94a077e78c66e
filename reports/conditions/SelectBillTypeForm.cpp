/*
 * Shows a checklist of bill types under family headers, plus two converters between one tick per
 * type and the texts that describe a choice. The item table drives all of it: types() lists its
 * non-header entries, the dialog builds one checkable child per entry in that order, and ticked()
 * reads them back the same way. Flag i therefore always refers to the i-th non-header entry.
 * BillTypeSelectionPreset turns texts into flags for the dialog, and BillTypeSelectionTexts turns
 * the ticked flags back into texts. SelectBillTypes chains the two around one run of the dialog.
 */
#include "SelectBillTypeForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace belq::reports {

namespace {

// A header entry has a family and no name; a type entry has a name and its type number.
struct BillTypeItem {
    const char* family;  // non-null: a family header
    const char* name;
    int type;
};
// clang-format off
constexpr BillTypeItem kBillTypeItems[] = {
    {"采购类单据", nullptr, 0}, {nullptr, "采购订单", 1}, {nullptr, "采购开单", 2}, {nullptr, "采购退货", 10},
    {"销售类单据", nullptr, 0}, {nullptr, "销售订单", 15}, {nullptr, "销售开单", 14}, {nullptr, "销售退货", 16},
    {"仓库类单据", nullptr, 0}, {nullptr, "产品进仓", 9}, {nullptr, "其它收货", 7}, {nullptr, "其它发货", 8}, {nullptr, "领料开单", 5},
    {nullptr, "退料开单", 6}, {nullptr, "库存调拨", 12}, {nullptr, "库存调价", 11}, {nullptr, "库存盘点", 13},
    {"生产类单据", nullptr, 0}, {nullptr, "组装单", 208}, {nullptr, "拆卸单", 209},
    {"资金类单据", nullptr, 0}, {nullptr, "银行存取", 21}, {nullptr, "费用开支", 17}, {nullptr, "其它收入", 18}, {nullptr, "收款单", 19},
    {nullptr, "付款单", 20}, {nullptr, "资金增加", 51}, {nullptr, "资金减少", 52}, {nullptr, "应付增加", 55}, {nullptr, "应付减少", 56},
    {nullptr, "应收增加", 53}, {nullptr, "应收减少", 54},
};
// clang-format on

const QString kAll = QStringLiteral("全部单据");

// Pointers into the static table with headers skipped; an index into this vector is the index of
// every flag vector in this file.
std::vector<const BillTypeItem*> types() {
    std::vector<const BillTypeItem*> out;
    for (const BillTypeItem& i : kBillTypeItems)
        if (!i.family) out.push_back(&i);
    return out;
}

}  // namespace

// A flag vector shorter than the type list counts its missing flags as unticked, so it can never
// give the all-types answer. Ticking 采购开单 and 销售开单 walks them in table order and gives ",2,14,"
// with the names joined by a comma. Ticking nothing empties both texts.
void BillTypeSelectionTexts(const std::vector<bool>& ticked, QString* idxList, QString* names) {
    const auto all = types();
    QString ids = QStringLiteral(","), text;
    bool any = false, every = true;
    for (size_t i = 0; i < all.size(); ++i) {
        const bool on = i < ticked.size() && ticked[i];
        every = every && on;
        if (!on) continue;
        any = true;
        ids += QString::number(all[i]->type) + QLatin1Char(',');
        if (!text.isEmpty()) text += QLatin1Char(',');
        text += QString::fromUtf8(all[i]->name).trimmed();
    }
    if (every) {
        idxList->clear();
        *names = kAll;
    } else if (!any) {
        idxList->clear();
        names->clear();
    } else {
        *idxList = ids;
        *names = text;
    }
}

std::vector<bool> BillTypeSelectionPreset(const QString& idxList, const QString& names) {
    const auto all = types();
    // Every flag starts as whether the names equal the all-types text, so that text ticks
    // everything regardless of the list, and other names with an empty list tick nothing.
    std::vector<bool> out(all.size(), names == kAll);
    if (names != kAll && !idxList.isEmpty()) {
        // Both ends are closed with commas before looking for ",N,", so a bare "2,14" also works,
        // and type 1 does not match inside 14.
        const QString list = idxList.startsWith(QLatin1Char(',')) ? idxList : QLatin1Char(',') + idxList;
        const QString closed = list.endsWith(QLatin1Char(',')) ? list : list + QLatin1Char(',');
        for (size_t i = 0; i < all.size(); ++i) out[i] = closed.contains(QStringLiteral(",%1,").arg(all[i]->type));
    }
    return out;
}

TSelectBillTypeForm::TSelectBillTypeForm(const QString& idxList, const QString& names, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("单据类型选择"));
    auto* root = new QVBoxLayout(this);
    list = new QTreeWidget(this);
    list->setHeaderHidden(true);
    root->addWidget(list, 1);
    // preset is indexed by a counter over type entries only, which follows the same order as
    // types().
    const std::vector<bool> preset = BillTypeSelectionPreset(idxList, names);
    QTreeWidgetItem* family = nullptr;
    size_t n = 0;
    for (const BillTypeItem& i : kBillTypeItems) {
        if (i.family) {
            family = new QTreeWidgetItem(list, {QString::fromUtf8(i.family)});
            family->setExpanded(true);
            continue;
        }
        auto* item = new QTreeWidgetItem(family, {QString::fromUtf8(i.name)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, preset[n++] ? Qt::Checked : Qt::Unchecked);
    }
    list->expandAll();
    auto* buttons = new QHBoxLayout;
    auto add = [&](const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    add(QStringLiteral("全选"), [this] { setAll(true); });
    add(QStringLiteral("清空"), [this] { setAll(false); });
    add(QStringLiteral("确定"), [this] { accept(); });
    root->addLayout(buttons);
}

// Walks families and then their children in tree order, which is the table order the constructor
// built, so the flags line up with types().
std::vector<bool> TSelectBillTypeForm::ticked() const {
    std::vector<bool> out;
    for (int f = 0; f < list->topLevelItemCount(); ++f)
        for (int c = 0; c < list->topLevelItem(f)->childCount(); ++c) out.push_back(list->topLevelItem(f)->child(c)->checkState(0) == Qt::Checked);
    return out;
}

void TSelectBillTypeForm::setAll(bool on) {
    for (int f = 0; f < list->topLevelItemCount(); ++f)
        for (int c = 0; c < list->topLevelItem(f)->childCount(); ++c) list->topLevelItem(f)->child(c)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// No cancel button is built, so a rejection comes from the close box or Escape; it returns false
// and leaves both texts unchanged.
bool SelectBillTypes(QString& idxList, QString& names) {
    TSelectBillTypeForm form(idxList, names);
    if (form.exec() != QDialog::Accepted) return false;
    BillTypeSelectionTexts(form.ticked(), &idxList, &names);
    return true;
}

}  // namespace belq::reports
