/*
 * Builds a window with a category tree beside an item panel and wires its bill actions to virtual
 * operations that do nothing here. InitTree drives the data: category rows go into cltdsCtg, the
 * code format comes from the server, then the tree is built by nesting each row by its code level,
 * then all items are loaded. Node texts carry the codes that the lookup routines parse back.
 */
#include "FrmSxjg.h"

#include "AppClient.h"

#include <QAbstractItemView>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <stdexcept>

namespace belq {

TFRM_Sxjg::TFRM_Sxjg(QWidget* parent) : TFRM_ROOT(parent) {
    setWindowTitle(QStringLiteral("FRM_Sxjg"));
    acts.create(this);

    tlbr_main = makeMainToolBar(this);
    spl2 = new QSplitter(Qt::Horizontal, this);
    spl2->setObjectName(QStringLiteral("spl2"));
    CM_Panel1 = new QWidget(spl2);
    CM_Panel1->setObjectName(QStringLiteral("CM_Panel1"));
    auto* left = new QVBoxLayout(CM_Panel1);
    left->setContentsMargins(0, 0, 0, 0);
    tvwCtg = new QTreeWidget(CM_Panel1);
    tvwCtg->setObjectName(QStringLiteral("tvwCtg"));
    tvwCtg->setHeaderHidden(true);
    left->addWidget(tvwCtg);
    CM_Panel2 = new QWidget(spl2);
    CM_Panel2->setObjectName(QStringLiteral("CM_Panel2"));
    spl2->addWidget(CM_Panel1);
    spl2->addWidget(CM_Panel2);
    spl2->setStretchFactor(1, 1);
    spl2->setSizes({185, 715});
    stbr_main = makeMainStatusBar(this);

    // Room for the tree's coded names and a grid of several columns; a window may set its own size.
    resize(900, 560);
    frameBody(this, tlbr_main, spl2, stbr_main);

    // The member-pointer call is virtual, so a derived window's overrides run without rebinding;
    // each runs through runGuarded and its bool result is dropped.
    const auto bind = [this](QAction* a, bool (TFRM_Sxjg::*op)()) {
        connect(a, &QAction::triggered, this, [this, op] { runGuarded([&] { (this->*op)(); }); });
    };
    bind(acts.ActADD, &TFRM_Sxjg::AddItem);
    bind(acts.ActModify, &TFRM_Sxjg::ModifyItem);
    bind(acts.ActDelete, &TFRM_Sxjg::DeleteItem);
    bind(acts.actCanCel, &TFRM_Sxjg::CancelEdit);
    bind(acts.actPrioB, &TFRM_Sxjg::PriorItem);
    bind(acts.actNextB, &TFRM_Sxjg::NextItem);
    bind(acts.actFirstB, &TFRM_Sxjg::FirstItem);
    bind(acts.actLastB, &TFRM_Sxjg::LastItem);
    bind(acts.actCancleData, &TFRM_Sxjg::VoidItem);
    bind(acts.actUnCancleData, &TFRM_Sxjg::UnvoidItem);
    bind(acts.actAuditData, &TFRM_Sxjg::AuditItem);
    bind(acts.actUnAuditData, &TFRM_Sxjg::UnauditItem);
    bind(acts.actSaveData, &TFRM_Sxjg::SaveItem);
    // Bound separately because RefreshItems returns void, which bind does not accept.
    connect(acts.ActRefresh, &QAction::triggered, this, [this] { runGuarded([&] { RefreshItems(); }); });
    connect(acts.ActExitForm, &QAction::triggered, this, [this] { CloseWindow(); });
}

// ---- Operations

bool BuildCodedCategoryTree(QTreeWidget* tree, ClientDataSet& rows, const QString& nameField, const QString& codeField, const QString& codeFormat) {
    auto* root = new QTreeWidgetItem(tree, QStringList{QStringLiteral("类别")});
    tree->setCurrentItem(root);
    bool placedAll = true;
    try {
        int previousLevel = 0;
        QTreeWidgetItem* last = root;
        // Climbing past the root throws; the catch below turns that into a false result and keeps
        // the nodes already added.
        const auto climb = [](QTreeWidgetItem* node, int steps) {
            for (int i = 0; i < steps; ++i) {
                if (!node) break;
                node = node->parent();
            }
            if (!node) throw std::out_of_range("category code above the root");
            return node;
        };
        rows.first();
        while (!rows.eof()) {
            const QString name = rows.fieldByName(nameField).asString();
            const QString code = rows.fieldByName(codeField).asString().trimmed();
            const int level = CodeLevelOf(codeFormat, code);
            QTreeWidgetItem* parent = nullptr;
            // With format "333", "001" (level 1) goes under the root, "001001" under "001", and
            // "001001001" under "001001". A following "001002" (level 2) climbs 3-2+1 = 2 steps to
            // "001". Rows must come in code order to nest this way.
            if (level > previousLevel)
                parent = last;  // one level down, also when levels are skipped
            else if (level == previousLevel)
                parent = climb(last, 1);
            else if (level == 1)
                parent = root;
            else
                parent = climb(last, previousLevel - level + 1);  // a code of no level (-1) climbs above the root
            // A first row of level -1, or of level 0 (empty code and empty format), climbs from
            // the root and throws before reaching here.
            last = new QTreeWidgetItem(parent, QStringList{QLatin1Char('(') + code + QLatin1Char(')') + name});
            previousLevel = level;
            rows.next();
        }
    } catch (const std::exception&) {
        placedAll = false;
    }
    root->setExpanded(true);
    return placedAll;
}

int CodeLevelOf(const QString& codeFormat, const QString& code) {
    // Subtracts each level's digit from the trimmed length until it reaches exactly zero. With
    // "3333", "001002" goes 6 → 3 → 0, giving level 2; "0010" goes 4 → 1 → -2, giving -1.
    int n = int(code.trimmed().length());
    if (n == 0 && codeFormat.isEmpty()) return 0;
    for (int i = 0; i < codeFormat.length(); ++i) {
        const int d = codeFormat.at(i).digitValue();
        if (d < 0) return -1;
        n -= d;
        if (n == 0) return i + 1;
        if (n < 0) return -1;
    }
    return -1;
}

bool TFRM_Sxjg::BuildCategoryTree() {
    if (!cltdsCtg.active()) return false;
    return BuildCodedCategoryTree(tvwCtg, cltdsCtg, FNameField, FCodeField, FCodeFormat);
}

void TFRM_Sxjg::LoadItemsOfCategory(const QString&) {}
void TFRM_Sxjg::ItemsLoaded() {}

void TFRM_Sxjg::RefreshItems() {
    // The root's text has no brackets, so with the root selected the code is empty and all items
    // load; with no selection nothing is loaded.
    if (QTreeWidgetItem* node = tvwCtg->currentItem()) LoadItemsOfCategory(CodeOfNodeText(node->text(0)));
}

bool TFRM_Sxjg::AddItem() { return true; }
bool TFRM_Sxjg::ModifyItem() { return true; }
bool TFRM_Sxjg::DeleteItem() { return true; }
bool TFRM_Sxjg::CancelEdit() { return true; }
bool TFRM_Sxjg::PriorItem() { return true; }
bool TFRM_Sxjg::NextItem() { return true; }
bool TFRM_Sxjg::FirstItem() { return true; }
bool TFRM_Sxjg::LastItem() { return true; }
bool TFRM_Sxjg::VoidItem() { return true; }
bool TFRM_Sxjg::UnvoidItem() { return true; }
bool TFRM_Sxjg::AuditItem() { return true; }
bool TFRM_Sxjg::UnauditItem() { return true; }
bool TFRM_Sxjg::SaveItem() { return true; }

bool TFRM_Sxjg::HasChildCategories(const QString& code) {
    if (!cltdsCtg.active()) return false;
    // A prefix comparison on the values themselves (no filter text is composed from the code).
    const int f = cltdsCtg.fieldIndex(FCodeField);
    if (f < 0) return false;
    const QString prefix = code.trimmed().toUpper();
    // A category's own row matches its prefix too, so the count must exceed one: for "001", rows
    // "001" and "001002" give 2 and true, while "001" alone gives 1 and false. An empty code
    // matches every row.
    int matches = 0;
    for (int row = 0; row < cltdsCtg.recordCount(); ++row)
        if (cltdsCtg.valueAt(row, f).toString().toUpper().startsWith(prefix)) ++matches;
    return matches > 1;
}

bool TFRM_Sxjg::CategoryIsUnused(const QString&) { return false; }
void TFRM_Sxjg::LoadCategories() {}

// ---- Tree and code routines

void TFRM_Sxjg::InitTree() {
    // Clearing first makes a failed or skipped fetch leave the format empty, not stale. With an
    // empty format every non-empty code has level -1, so the build stops at the first row.
    tvwCtg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FCodeFormat.clear();
    LoadCategories();
    LoadCodeFormat();
    BuildCategoryTree();
    LoadItemsOfCategory(QString());
}

void TFRM_Sxjg::LoadCodeFormat() {
    if (!AppClientIntf) return;
    Variant data;
    bool ok = false;
    OleCheck(AppClientIntf->QDataByStr(FCategoryTable, data, QStringLiteral("QSYSTGetCodeFormat"), ok));
    // Only a successful query replaces the format.
    if (ok) FCodeFormat = data.toString();
}

int TFRM_Sxjg::CodeLevel(const QString& code) const { return CodeLevelOf(FCodeFormat, code); }

int TFRM_Sxjg::ParentCodeLength(const QString& code) const {
    const int level = CodeLevel(code);
    int length = 0;
    // With "3333", "001002003" is level 3, so the length is 3 + 3 = 6. For level 1 or -1 the loop
    // never runs and the length is 0.
    for (int i = 0; i + 1 < level && i < FCodeFormat.length(); ++i) length += qMax(0, FCodeFormat.at(i).digitValue());
    return length;
}

QTreeWidgetItem* TFRM_Sxjg::ParentNode(const QString& code) const {
    // A level-1 code gives an empty prefix and so nullptr, not the root; "001002" under "3333"
    // searches for "(001)".
    const QString prefix = code.trimmed().left(ParentCodeLength(code));
    return prefix.isEmpty() ? nullptr : FindNodeByCode(prefix);
}

QTreeWidgetItem* TFRM_Sxjg::FindNodeByCode(const QString& code) const {
    // The brackets keep "001" from matching inside "(001002)"; the search runs depth first and the
    // first hit wins.
    const QString needle = QLatin1Char('(') + code + QLatin1Char(')');
    QTreeWidgetItemIterator it(tvwCtg);
    for (; *it; ++it)
        if ((*it)->text(0).contains(needle)) return *it;
    return nullptr;
}

QString TFRM_Sxjg::CodeOfNodeText(const QString& text) {
    // For "(001002)肉类" this returns "001002".
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (open < 0 || close < 0 || close < open) return QString();
    return text.mid(open + 1, close - open - 1);
}

int TFRM_Sxjg::IdOfCode(const QString& code) {
    // On a hit, IDX is read from the row that locate found.
    if (!cltdsCtg.active() || cltdsCtg.fieldIndex(FCodeField) < 0) return -1;
    if (!cltdsCtg.locate(FCodeField, Variant(code))) return -1;
    return cltdsCtg.fieldByName(QStringLiteral("IDX")).asInteger();
}

QTreeWidgetItem* TFRM_Sxjg::RootNode() const { return tvwCtg->topLevelItemCount() ? tvwCtg->topLevelItem(0) : nullptr; }

void TFRM_Sxjg::showEvent(QShowEvent* e) {
    TFRM_ROOT::showEvent(e);
    // The base runs first, so a window of its own is placed before this; every show expands all
    // nodes again, including ones the user collapsed.
    tvwCtg->expandAll();
}

void TFRM_Sxjg::FormClose(CloseAction& action) { FreeAndUnregister(this, action); }

}  // namespace belq
