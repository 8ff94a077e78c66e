#include "AccountManage.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FormParts.h"
#include "MsgBox.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace belq::masterdata {

namespace {

IAppClient& client() {
    if (!AppClient || !AppClientIntf) throw std::runtime_error("no application-server client");
    return *AppClientIntf;
}

const QStringList kFixedCodes{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("0101"), QStringLiteral("0102"),
                              QStringLiteral("0103"), QStringLiteral("0201"), QStringLiteral("0202"), QStringLiteral("0203")};
const QStringList kClosedCodes{QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0201"), QStringLiteral("0202")};
constexpr int kFirstProtectedItem = 59, kLastProtectedItem = 74;
const QString kCaption = QStringLiteral("收入支出项目维护");

QString codeOfText(const QString& text) {
    const int open = text.indexOf(QLatin1Char('(')), close = text.indexOf(QLatin1Char(')'), open + 1);
    return open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QString();
}

bool sendDelta(ClientDataSet& ds, const QString& command) {
    Variant delta = ds.delta(), param;
    bool ok = false;
    OleCheck(client().UDeltaData(AppClient->AccountIdx, AppClient->UserName, delta, ok, param, command));
    return ok;
}

// The item editor: name, category (a leaf of the tree) and code, checked before it is sent.
bool editItem(TFRM_ACCOUNTMANAGE& owner, int item, int category, bool readOnly) {
    ClientDataSet row, sorts;
    Variant data = Variant(int32_t(0));
    bool ok = false;
    OleCheck(client().QDataByInt(AppClient->AccountIdx, item, data, QStringLiteral("QBSCEGetAccountItem"), ok));
    if (!ok || !data.packet()) return false;
    row.setData(data);
    sorts.setData(owner.cltdsCtg.data());
    QDialog d(&owner);
    d.setWindowTitle(QStringLiteral("收入支出项目"));
    auto* name = new QLineEdit(&d);
    auto* code = new QLineEdit(&d);
    auto* sort = new QComboBox(&d);
    for (int r = 0; r < sorts.recordCount(); ++r)
        sort->addItem(sorts.valueAt(r, sorts.fieldIndex(QStringLiteral("SORTNAME"))).toString(), sorts.valueAt(r, sorts.fieldIndex(QStringLiteral("IDX"))).toInt());
    if (item > 0 && !row.isEmpty()) {
        name->setText(row.value("ITEMNAME").toString());
        code->setText(row.value("ITEMCODE").toString());
        category = row.value("SORTIDX").toInt();
    }
    sort->setCurrentIndex(sort->findData(category));
    sort->setEnabled(false);
    name->setReadOnly(readOnly);
    code->setReadOnly(readOnly);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("项目名称："), name);
    form->addRow(QStringLiteral("项目类别："), sort);
    form->addRow(QStringLiteral("项目编码："), code);
    auto* box = new QDialogButtonBox(&d);
    QPushButton* save = box->addButton(QStringLiteral("保存"), QDialogButtonBox::ActionRole);
    box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    save->setEnabled(!readOnly);
    auto* layout = new QVBoxLayout(&d);
    layout->addLayout(form);
    layout->addWidget(box);
    bool saved = false;
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, &d, [&] {
        runGuarded([&] {
            if (name->text().isEmpty() || code->text().isEmpty()) {
                TAppClient::ShowMsgBox(QStringLiteral("项目名称，编码必须不能为空！"), QStringLiteral("项目管理！"), 1);
                return;
            }
            ClientDataSet& others = owner.cdsMain;
            for (int r = 0; others.active() && r < others.recordCount(); ++r) {
                if (others.valueAt(r, others.fieldIndex(QStringLiteral("IDX"))).toInt() == item) continue;
                if (others.valueAt(r, others.fieldIndex(QStringLiteral("ITEMCODE"))).toString() == code->text().trimmed()) {
                    TAppClient::ShowMsgBox(QStringLiteral("编码已经存在，请重新输入！"), QStringLiteral("项目管理！"), 1);
                    code->selectAll();
                    code->setFocus();
                    return;
                }
                if (others.valueAt(r, others.fieldIndex(QStringLiteral("ITEMNAME"))).toString() == name->text().trimmed()) {
                    TAppClient::ShowMsgBox(QStringLiteral("项目已经存在，请重新输入项目名称！"), QStringLiteral("项目管理！"), 1);
                    name->selectAll();
                    name->setFocus();
                    return;
                }
            }
            if (row.isEmpty()) row.append();
            else row.edit();
            row.fieldByName(QStringLiteral("ITEMNAME")).setValue(Variant(name->text()));
            row.fieldByName(QStringLiteral("ITEMCODE")).setValue(Variant(code->text()));
            row.fieldByName(QStringLiteral("SORTIDX")).setValue(Variant(int32_t(sort->currentData().toInt())));
            row.post();
            if (row.changeCount() == 0) return;
            if (sendDelta(row, QStringLiteral("UBSCEUpdateAccountItem"))) {
                saved = true;
                d.accept();
            }
        });
    });
    d.exec();
    return saved;
}

// The category dialog: the code (read-only) and the name.
bool editSort(TFRM_ACCOUNTMANAGE& owner, const QString& code, bool isNew, int category) {
    ClientDataSet row;
    Variant data;
    bool ok = false;
    OleCheck(client().QDataByInt(AppClient->AccountIdx, isNew ? -1 : category, data, QStringLiteral("QBSCEGetAccountSort"), ok));
    if (!ok || !data.packet()) return false;
    row.setData(data);
    QDialog d(&owner);
    d.setWindowTitle(QStringLiteral("项目类别"));
    auto* codeEdit = new QLineEdit(code, &d);
    codeEdit->setReadOnly(true);
    auto* name = new QLineEdit(&d);
    if (!isNew && !row.isEmpty()) name->setText(row.value("SORTNAME").toString());
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("类别编码"), codeEdit);
    form->addRow(QStringLiteral("类别名称"), name);
    auto* box = new QDialogButtonBox(&d);
    QPushButton* save = box->addButton(QStringLiteral("保存"), QDialogButtonBox::ActionRole);
    box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(&d);
    layout->addLayout(form);
    layout->addWidget(box);
    bool saved = false;
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, &d, [&] {
        runGuarded([&] {
            if (name->text().trimmed().isEmpty()) {
                TAppClient::ShowMsgBox(QStringLiteral("类别名称不能为空！"), QStringLiteral("项目类别"), 1);
                return;
            }
            if (isNew || row.isEmpty()) {
                row.append();
                row.fieldByName(QStringLiteral("ITEMSORTCODE")).setValue(Variant(code));
            } else {
                row.edit();
            }
            row.fieldByName(QStringLiteral("SORTNAME")).setValue(Variant(name->text().trimmed()));
            row.post();
            if (sendDelta(row, QStringLiteral("UBSCEUpdateAccountSort"))) {
                saved = true;
                d.accept();
            }
        });
    });
    d.exec();
    return saved;
}

}  // namespace

std::function<bool(TFRM_ACCOUNTMANAGE&, int, int, bool)>& TFRM_ACCOUNTMANAGE::itemEditor() {
    static std::function<bool(TFRM_ACCOUNTMANAGE&, int, int, bool)> f = editItem;
    return f;
}
std::function<bool(TFRM_ACCOUNTMANAGE&, const QString&, bool, int)>& TFRM_ACCOUNTMANAGE::sortEditor() {
    static std::function<bool(TFRM_ACCOUNTMANAGE&, const QString&, bool, int)> f = editSort;
    return f;
}

QString NextChildCode(const QString& code, const QStringList& children) {
    int last = 0;
    for (const QString& c : children)
        if (c.size() == code.size() + 2 && c.startsWith(code)) last = std::max(last, c.mid(code.size(), 2).toInt());
    if (last >= 99) return {};
    return code + QStringLiteral("%1").arg(last + 1, 2, 10, QLatin1Char('0'));
}

TFRM_ACCOUNTMANAGE::TFRM_ACCOUNTMANAGE(QWidget* parent) : TFRM_ROOT(parent) {
    setObjectName(QStringLiteral("FRM_ACCOUNTMANAGE"));
    setWindowTitle(kCaption);
    tvwCtg = new QTreeWidget(this);
    tvwCtg->setObjectName(QStringLiteral("tvwCtg"));
    tvwCtg->setHeaderHidden(true);
    model = new DataSetModel(&cdsMain, this);
    grid = new DBGrid(this);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* split = new QSplitter(this);
    split->addWidget(tvwCtg);
    split->addWidget(grid);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto add = [&](const QString& text, std::function<void()> f) {
        auto* b = new QPushButton(text, this);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, [f] { runGuarded(f); });
    };
    add(QStringLiteral("添加"), [this] { AddItem(); });
    add(QStringLiteral("修改"), [this] { ModifyItem(); });
    add(QStringLiteral("删除"), [this] { DeleteItem(); });
    add(QStringLiteral("退出"), [this] { CloseWindow(); });
    layout->addLayout(row);

    auto* treeMenu = new QMenu(this);
    connect(treeMenu->addAction(QStringLiteral("添加下级")), &QAction::triggered, this, [this] { runGuarded([this] { AddChildCategory(); }); });
    connect(treeMenu->addAction(QStringLiteral("更新类别")), &QAction::triggered, this, [this] { runGuarded([this] { RenameCategory(); }); });
    connect(treeMenu->addAction(QStringLiteral("删除类别")), &QAction::triggered, this, [this] { runGuarded([this] { DeleteCategory(); }); });
    tvwCtg->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvwCtg, &QWidget::customContextMenuRequested, this, [this, treeMenu](const QPoint& p) { treeMenu->popup(tvwCtg->viewport()->mapToGlobal(p)); });
    connect(tvwCtg, &QTreeWidget::currentItemChanged, this, [this] { runGuarded([this] { LoadItemsOfCategory(SelectedCode()); }); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { runGuarded([this] { ItemChosen(); }); });
    resize(760, 480);
}

TFRM_ACCOUNTMANAGE::~TFRM_ACCOUNTMANAGE() {
    delete grid;
    delete model;
}

void TFRM_ACCOUNTMANAGE::FormClose(CloseAction& action) {
    if (FPickKind > 0) action = CloseAction::Hide;   // the picker's opener frees it
    else FreeAndUnregister(this, action);
}

void TFRM_ACCOUNTMANAGE::LoadCategories() {
    Variant data;
    bool ok = false;
    OleCheck(client().QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QBSCEGetAccountSort"), ok));
    if (data.packet()) cltdsCtg.setData(data);
}

void TFRM_ACCOUNTMANAGE::InitTree() {
    LoadCategories();
    tvwCtg->clear();
    auto* root = new QTreeWidgetItem(tvwCtg, {QStringLiteral("类别")});
    QHash<QString, QTreeWidgetItem*> byCode;
    cltdsCtg.setIndexFieldNames(QStringLiteral("ITEMSORTCODE"));
    for (cltdsCtg.first(); !cltdsCtg.eof(); cltdsCtg.next()) {
        const QString code = cltdsCtg.value("ITEMSORTCODE").toString().trimmed();
        QTreeWidgetItem* parent = byCode.value(code.left(code.size() - 2), root);
        auto* node = new QTreeWidgetItem(parent, {cltdsCtg.value("SORTNAME").toString() + QStringLiteral("(") + code + QStringLiteral(")")});
        byCode.insert(code, node);
    }
    tvwCtg->expandAll();
    LoadItemsOfCategory(QString());
}

void TFRM_ACCOUNTMANAGE::PruneTreeForKind() {
    if (FPickKind <= 0 || tvwCtg->topLevelItemCount() == 0) return;
    // Other income keeps 01 -> 0103, expenses keep 02 -> 0203 with its sub-tree.
    const QString top = FPickKind == 1 ? QStringLiteral("01") : QStringLiteral("02");
    const QString keep = FPickKind == 1 ? QStringLiteral("0103") : QStringLiteral("0203");
    QTreeWidgetItem* root = tvwCtg->topLevelItem(0);
    for (int i = root->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* n = root->child(i);
        if (codeOfText(n->text(0)) != top) {
            delete root->takeChild(i);
            continue;
        }
        for (int j = n->childCount() - 1; j >= 0; --j)
            if (codeOfText(n->child(j)->text(0)) != keep) delete n->takeChild(j);
    }
}

QStringList TFRM_ACCOUNTMANAGE::TreeTexts() const {
    QStringList out;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* n) {
        out << n->text(0);
        for (int i = 0; i < n->childCount(); ++i) walk(n->child(i));
    };
    for (int i = 0; i < tvwCtg->topLevelItemCount(); ++i) walk(tvwCtg->topLevelItem(i));
    return out;
}

QString TFRM_ACCOUNTMANAGE::SelectedCode() const {
    QTreeWidgetItem* n = tvwCtg->currentItem();
    return n ? codeOfText(n->text(0)) : QString();
}

void TFRM_ACCOUNTMANAGE::LoadItemsOfCategory(const QString& code) {
    Variant data;
    bool ok = false;
    OleCheck(client().QDataByStr(code, data, QStringLiteral("QBSCEGetAccountBySortCode"), ok));
    cdsMain.close();
    if (data.packet()) cdsMain.setData(data);
    cdsMain.setReadOnly(true);
    grid->clearColumns();
    const std::tuple<const char*, const char*, int> cols[] = {{"ITEMNAME", "项目名称", 160}, {"SORTNAME", "类名", 120}, {"SPLSHT", "拼音", 80}, {"ITEMCODE", "项目编码", 100}};
    QStringList shown;
    for (const auto& [f, t, w] : cols) {
        DBGridColumn c;
        c.fieldName = QString::fromLatin1(f);
        c.title = QString::fromUtf8(t);
        c.width = w;
        grid->addColumn(c);
        shown << c.fieldName.toUpper();
    }
    for (const FieldDef& f : cdsMain.fields())
        if (!shown.contains(f.name.toUpper())) {
            DBGridColumn c;
            c.fieldName = f.name;
            c.visible = false;
            grid->addColumn(c);
        }
}

void TFRM_ACCOUNTMANAGE::showEvent(QShowEvent* e) {
    TFRM_ROOT::showEvent(e);
    tvwCtg->expandAll();
    if (FPickKind > 0) {
        // The last node in depth-first order.
        QTreeWidgetItem* n = tvwCtg->topLevelItemCount() ? tvwCtg->topLevelItem(0) : nullptr;
        while (n && n->childCount()) n = n->child(n->childCount() - 1);
        if (n) tvwCtg->setCurrentItem(n);
    }
}

int TFRM_ACCOUNTMANAGE::categoryIdx(const QString& code) {
    if (!cltdsCtg.active() || !cltdsCtg.locate(QStringLiteral("ITEMSORTCODE"), Variant(code))) return -1;
    return cltdsCtg.value("IDX").toInt();
}

QString TFRM_ACCOUNTMANAGE::categoryCode(int idx) {
    if (!cltdsCtg.active() || !cltdsCtg.locate(QStringLiteral("IDX"), Variant(int32_t(idx)))) return {};
    return cltdsCtg.value("ITEMSORTCODE").toString().trimmed();
}

bool TFRM_ACCOUNTMANAGE::ItemChosen() {
    if (!cdsMain.active() || cdsMain.isEmpty()) return false;
    const QString code = categoryCode(cdsMain.value("SORTIDX").toInt());
    if (FPickKind == 1 && !code.startsWith(QLatin1String("0103"))) {
        TAppClient::ShowMsgBox(QStringLiteral("请选择“其他收入”类别的项目！"), QStringLiteral("提示"), 1);
        return false;
    }
    if (FPickKind == 2 && !code.startsWith(QLatin1String("0203"))) {
        const QString name = cltdsCtg.locate(QStringLiteral("ITEMSORTCODE"), Variant(QStringLiteral("0203"))) ? cltdsCtg.value("SORTNAME").toString() : QString();
        TAppClient::ShowMsgBox(QStringLiteral("请选择“") + name + QStringLiteral("”类别下的项目！"), QStringLiteral("提示"), 1);
        return false;
    }
    if (FPickKind == 0) return false;
    FChosenItem = cdsMain.value("IDX").toInt();
    accept();
    return true;
}

bool TFRM_ACCOUNTMANAGE::AddItem() {
    const QString code = SelectedCode();
    if (kClosedCodes.contains(code)) return false;
    const int cat = categoryIdx(code);
    if (cat < 0) return false;
    if (!itemEditor()(*this, -1, cat, false)) return false;
    LoadItemsOfCategory(SelectedCode());
    return true;
}

bool TFRM_ACCOUNTMANAGE::ModifyItem() {
    const QString code = SelectedCode();
    if (kClosedCodes.contains(code) || !cdsMain.active() || cdsMain.isEmpty()) return false;
    const bool saved = itemEditor()(*this, cdsMain.value("IDX").toInt(), categoryIdx(code), false);
    LoadItemsOfCategory(SelectedCode());
    return saved;
}

bool TFRM_ACCOUNTMANAGE::DeleteItem() {
    const QString code = SelectedCode();
    if (kClosedCodes.contains(code) || !cdsMain.active() || cdsMain.isEmpty()) return false;
    const int idx = cdsMain.value("IDX").toInt();
    if (idx >= kFirstProtectedItem && idx <= kLastProtectedItem) return false;
    if (TAppClient::ShowMsgBox(QStringLiteral("确信要删除这条记录吗？"), windowTitle(), 4) != msgbox::Yes) return false;
    ClientDataSet one;
    Variant data = Variant(int32_t(0));
    bool ok = false;
    OleCheck(client().QDataByInt(AppClient->AccountIdx, idx, data, QStringLiteral("QBSCEGetAccountItem"), ok));
    if (!ok || !data.packet() || data.packet()->rows.empty()) return false;
    one.setData(data);
    one.deleteRecord();
    if (!sendDelta(one, QStringLiteral("UBSCEUpdateAccountItem"))) return false;
    LoadItemsOfCategory(SelectedCode());
    return true;
}

QString TFRM_ACCOUNTMANAGE::ProposeChildCode() {
    const QString code = SelectedCode();
    if (code.size() < 4 || !code.startsWith(QLatin1String("0203"))) return {};
    QStringList children;
    for (int r = 0; cltdsCtg.active() && r < cltdsCtg.recordCount(); ++r) children << cltdsCtg.valueAt(r, cltdsCtg.fieldIndex(QStringLiteral("ITEMSORTCODE"))).toString().trimmed();
    return NextChildCode(code, children);
}

bool TFRM_ACCOUNTMANAGE::AddChildCategory() {
    const QString code = SelectedCode();
    if (code.size() < 4 || !code.startsWith(QLatin1String("0203"))) return false;
    const QString next = ProposeChildCode();
    if (next.isEmpty()) {
        TAppClient::ShowMsgBox(QStringLiteral("该类别下的子类别已满（最多99个）！"), windowTitle(), 1);
        return false;
    }
    if (!sortEditor()(*this, next, true, -1)) return false;
    InitTree();
    return true;
}

bool TFRM_ACCOUNTMANAGE::RenameCategory() {
    const QString code = SelectedCode();
    if (code.isEmpty() || kFixedCodes.contains(code)) return false;
    const int idx = categoryIdx(code);
    if (idx < 0 || !sortEditor()(*this, code, false, idx)) return false;
    InitTree();
    return true;
}

bool TFRM_ACCOUNTMANAGE::DeleteCategory() {
    const QString code = SelectedCode();
    if (code.isEmpty() || kFixedCodes.contains(code)) return false;
    const int idx = categoryIdx(code);
    if (idx < 0) return false;
    if (TAppClient::ShowMsgBox(QStringLiteral("你确信要删除该记录吗？"), windowTitle(), 4) != msgbox::Yes) return false;
    Variant count;
    bool ok = false;
    OleCheck(client().QDataByInt(AppClient->AccountIdx, idx, count, QStringLiteral("QBSCEGetAccQtyBySortID"), ok));
    if (!ok || count.toInt() > 0) {
        TAppClient::ShowMsgBox(ok ? QStringLiteral("该结点已被其它表引用，无法删除！") : QStringLiteral("该结点已被其它表引用，无法删除！"), windowTitle(), 1);
        return false;
    }
    ClientDataSet one;
    Variant data;
    OleCheck(client().QDataByInt(AppClient->AccountIdx, idx, data, QStringLiteral("QBSCEGetAccountSort"), ok));
    if (!ok || !data.packet() || data.packet()->rows.empty()) return false;
    one.setData(data);
    one.deleteRecord();
    if (!sendDelta(one, QStringLiteral("UBSCEUpdateAccountSort"))) return false;
    InitTree();
    return true;
}

IFormInformation* ShowAccountManage() {
    if (!AppClient) return nullptr;
    if (!AppClient->HasRight(AppClient->UserIdx, 243, 1)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), QStringLiteral("收入支出项目"), 1);
        return nullptr;
    }
    auto* w = new TFRM_ACCOUNTMANAGE;
    try {
        w->InitTree();
        return w;
    } catch (...) {
        delete w;
        throw;
    }
}

int SelectAccountItem(int kind) {
    if (!AppClient) return 0;
    if (!AppClient->HasRight(AppClient->UserIdx, 243, 1)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), QStringLiteral("收入支出项目"), 1);
        return 0;
    }
    auto* w = new TFRM_ACCOUNTMANAGE;
    QPointer<TFRM_ACCOUNTMANAGE> guard(w);
    try {
        w->FPickKind = kind;
        w->setModal(true);
        w->InitTree();
        w->PruneTreeForKind();
        w->exec();
        const int chosen = w->FChosenItem;
        delete w;
        return chosen;
    } catch (...) {
        delete guard.data();
        throw;
    }
}

}  // namespace belq::masterdata
