/*
 * Keeps the category trees in a QTreeWidget in step with per-kind cache data sets and the server
 * tables. The trees cover goods sorts, trade-unit sorts and areas (kinds 1 to 3, editable) and a
 * read-only kind 4 built from grid groups. The hierarchy lives in SortCode: each level appends
 * three digits to its parent's code, so "001" has the children "001001", "001002" and so on. Tree
 * nodes map back to rows only by name, through a lookup in the cache, so the cache must be loaded
 * (LoadSortTree or RefreshSortCache) before any edit. Additions go to the server as an
 * inserted-row delta and renames and deletions as SQL; reordering recodes every node into the
 * cache in tree order and posts the resulting delta.
 */
#include "SortTree.h"

#include "AppClient.h"
#include "DataModule.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <functional>

namespace belq {

namespace {

const QString kUpdateCommand = QStringLiteral("UBSCEUpdateGoodsort");

// Kinds 1 to 3 can be edited; kind 4 and any other value are refused by every editing routine.
bool editableKind(int kind) { return kind >= 1 && kind <= 3; }

// The first top-level item is the caption node that BuildSortTree creates; it stands for no
// category.
QTreeWidgetItem* rootOf(QTreeWidget* tree) { return tree && tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr; }

bool isRoot(QTreeWidget* tree, QTreeWidgetItem* item) { return item && item == rootOf(tree); }

// The category name a node stands for: the root stands for none.
QString nodeName(QTreeWidget* tree, QTreeWidgetItem* item) { return !item || isRoot(tree, item) ? QString() : item->text(0); }

struct SortRow {
    int idx = 0;
    QString code;
};

// The cache row of a category name (IDX 0 and the empty code when not found or for the root).
SortRow lookupSort(int kind, const QString& name) {
    SortRow r;
    if (name.isEmpty() || !LocateSortByName(name, kind)) return r;
    ClientDataSet* cache = SortCache(kind);
    r.idx = cache->fieldByName(QStringLiteral("IDX")).asInteger();
    r.code = cache->fieldByName(QStringLiteral("SortCode")).asString();
    return r;
}

// child selects the text refusing a new subcategory, otherwise the text refusing a deletion; kind
// 1 speaks of goods, kind 2 of trade units, and any other kind of areas.
QString refusalText(int kind, bool child) {
    switch (kind) {
        case 1:
            return child ? QStringLiteral("该类别下已添加了货品，不可添加子类别！") : QStringLiteral("该类别下已添加了货品，不可删除！");
        case 2:
            return child ? QStringLiteral("该类别下已添加了往来单位，不可添加子类别！") : QStringLiteral("该类别下已添加了往来单位，不可删除！");
        default:
            return child ? QStringLiteral("该地区下已添加了往来单位，不可添加子类别！") : QStringLiteral("该地区下已添加了往来单位，不可删除！");
    }
}

// The next number among the children of a parent: the largest last three digits plus one, 1 when
// there is none or the query fails.
int nextSiblingNumber(const QString& table, int parentIdx) {
    Variant data, unused;
    bool ok = false;
    OleCheck(AppClientIntf->GetDataBySqlStr(
        QStringLiteral(" ") + table + QStringLiteral(" "), QStringLiteral(" max(cast(substring(SortCode,len(SortCode)-3+1,len(SortCode)) as int))+1 idx "),
        QStringLiteral("  "), QStringLiteral(" where PareantIDX = ") + QString::number(parentIdx), AppClient->AccountIdx, -1, data, unused, ok));
    int n = 0;
    if (ok && data.packet() && !data.packet()->rows.empty()) {
        const int f = data.packet()->fieldIndex(QStringLiteral("IDX"));
        if (f >= 0) n = data.packet()->rows.front()[size_t(f)].toInt();
    }
    return n > 0 ? n : 1;
}

// Sends one new category as an inserted row; the server gives it its key.
bool insertSort(int kind, int parentIdx, const QString& code, const QString& name) {
    ClientDataSet ds;
    ds.createDataSet({{QStringLiteral("IDX"), FieldType::Integer, 0},
                      {QStringLiteral("PareantIDX"), FieldType::Integer, 0},
                      {QStringLiteral("SortCode"), FieldType::String, 20},
                      {QStringLiteral("SortName"), FieldType::WideString, 50}});
    ds.append();
    ds.fieldByName(QStringLiteral("PareantIDX")).setValue(Variant(int32_t(parentIdx)));
    ds.fieldByName(QStringLiteral("SortCode")).setValue(Variant(code));
    ds.fieldByName(QStringLiteral("SortName")).setValue(Variant(name));
    ds.post();
    Variant delta = ds.delta();
    Variant param = Variant(int32_t(kind));
    bool ok = true;
    OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, AppClient->UserName, delta, ok, param, kUpdateCommand));
    return ok;
}

// Steps 2 to 8 of an addition once the parent node is known and checked.
void addUnder(int kind, QTreeWidget* tree, QTreeWidgetItem* parentNode) {
    // The node is shown at once and removed again when the addition is refused or cancelled.
    auto* placeholder = new QTreeWidgetItem(parentNode, QStringList{QStringLiteral("类别1")});
    const QString parentName = nodeName(tree, parentNode);
    // Under the root the name is empty, so the parent key is 0 and the code empty, and a new
    // first-level category gets just three digits, e.g. "008".
    const SortRow parent = lookupSort(kind, parentName);
    // A parent that is not in the cache (renamed since the last load) would file the new category
    // at the first level while the tree shows it under that parent.
    if (!parentName.isEmpty() && parent.idx <= 0) {
        delete placeholder;
        msgbox::ShowMessage(QStringLiteral("新增类别失败！"));
        return;
    }
    QString name;
    const auto& ask = sharedOpeners().editSortName;
    if (!ask || !ask(kind, name)) {
        delete placeholder;
        return;
    }
    if (name.isEmpty()) return;  // the placeholder stays until the tree is reloaded
    const QString table = GetSortTableName(kind);
    // With parent code "001" and next number 8, the new code is "001" + "008" = "001008".
    const QString level = SortLevelCode(nextSiblingNumber(table, parent.idx));
    if (level.isEmpty()) {
        msgbox::ShowMessage(QStringLiteral("新增类别失败！"));
        return;
    }
    if (!insertSort(kind, parent.idx, parent.code + level, name)) {
        msgbox::ShowMessage(QStringLiteral("新增类别失败！"));
        return;
    }
    placeholder->setText(0, name);
    // The cache is reloaded so that later name lookups find the new category.
    RefreshSortCache(kind);
    placeholder->setExpanded(true);
}

}  // namespace

// Gives 7 as "007" and 123 as "123"; 0 or 1000 give an empty string, which callers treat as
// failure.
QString SortLevelCode(int position) {
    if (position < 1 || position > 999) return QString();
    return QString::number(position).rightJustified(3, QLatin1Char('0'));
}

QString GetSortTableName(int kind) {
    switch (kind) {
        case 1:
            return QStringLiteral("BEIM_GOODSORT");
        case 2:
            return QStringLiteral("BEIM_TRADEUNITSORT");
        case 3:
            return QStringLiteral("AreaSort");
        default:
            return QString();
    }
}

// Kind 4 has a cache even though it cannot be edited; every kind yields null while the data module
// does not exist.
ClientDataSet* SortCache(int kind) {
    if (!BelquarDataModule) return nullptr;
    switch (kind) {
        case 1:
            return &BelquarDataModule->cdsGoodSort;
        case 2:
            return &BelquarDataModule->cdsUnitSort;
        case 3:
            return &BelquarDataModule->cdsAreaSort;
        case 4:
            return &BelquarDataModule->cdsBillSort;
        default:
            return nullptr;
    }
}

// ---------------------------------------------------------------- loading

bool QuerySortRows(const QString& tableName, Variant& packet) {
    // Kind 4 rows are built from grid groups and grid lists. A group with ListIndex 1 and ID 5
    // gets code 105, and its list with ListIndex 3 gets 105 * 1000 + 3 = "105003", so the lists
    // sit one level under their group.
    if (tableName == QLatin1String("BillSort"))
        return QueryAccountSQL(
            QStringLiteral("SELECT * FROM (") +
                QStringLiteral("SELECT ID AS IDX, convert(varchar(3),ListIndex*100+Abs(ID)) SortCode, GroupName AS SortName FROM GridGroup") +
                QStringLiteral(" UNION ") +
                QStringLiteral("SELECT A.ID IDX, convert(varchar(6),(B.ListIndex*100+Abs(B.ID))*1000+A.ListIndex) SortCode, A.GridName SortName "
                               "FROM GridList A INNER JOIN GridGroup B ON A.GroupID = B.ID ") +
                QStringLiteral(") A ORDER BY SortCode "),
            packet);
    return QueryAccountSQL(QStringLiteral("SELECT IDX, PareantIDX, SortCode, SortName FROM ") + tableName + QStringLiteral(" ORDER BY SortCode"), packet);
}

// A failed query leaves both the tree and the cache as they were; on success the cache is replaced
// before the tree is rebuilt.
void LoadSortTree(QTreeWidget* tree, int kind) {
    const QString table = kind == 4 ? QStringLiteral("BillSort") : GetSortTableName(kind);
    if (table.isEmpty()) return;
    Variant packet;
    if (!QuerySortRows(table, packet)) return;
    if (ClientDataSet* cache = SortCache(kind)) cache->setData(packet);
    BuildSortTree(tree, packet);
}

// Reloads only the cache, without touching the tree, for kinds 1 to 3.
void RefreshSortCache(int kind) {
    if (!editableKind(kind)) return;
    Variant packet;
    if (!QuerySortRows(GetSortTableName(kind), packet)) return;
    if (ClientDataSet* cache = SortCache(kind)) cache->setData(packet);
}

void ReloadSortTree(QTreeWidget* tree, int kind) {
    QString text;
    int idx = 0;
    if (QTreeWidgetItem* sel = tree->currentItem()) {
        text = sel->text(0);
        // Only an editable, non-root selection whose name is found in the cache is restored after
        // the reload; otherwise the root is selected.
        if (editableKind(kind) && !isRoot(tree, sel)) idx = lookupSort(kind, text).idx;
    }
    LoadSortTree(tree, kind);
    if (idx != 0) {
        // The first node in iteration order with the same text is chosen, so among duplicate names
        // the earliest one wins.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text) {
                tree->setCurrentItem(*it);
                return;
            }
    }
    if (QTreeWidgetItem* root = rootOf(tree)) tree->setCurrentItem(root);
}

void BuildSortTree(QTreeWidget* tree, const Variant& packet) {
    tree->clear();
    // Direct in-place editing is disabled, so renames go through RenameSortNode.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QString hint = tree->toolTip();
    // The root caption comes from the tree's tool tip when it has one.
    auto* root = new QTreeWidgetItem(tree, QStringList{hint.isEmpty() ? QStringLiteral("类别") : hint});
    AddSortChildren(tree, root, packet, QString());
    root->setExpanded(true);
}

// A row is a child when its code is exactly three characters longer than the parent's and starts
// with it. Under "001", "001004" qualifies, while "001004002" and "002001" do not. Every level
// rescans all rows, and children are ordered by code string.
void AddSortChildren(QTreeWidget* tree, QTreeWidgetItem* parent, const Variant& packet, const QString& parentCode) {
    const DataPacket* p = packet.packet();
    if (!p) return;
    const int code = p->fieldIndex(QStringLiteral("SortCode"));
    const int name = p->fieldIndex(QStringLiteral("SortName"));
    if (code < 0 || name < 0) return;
    std::vector<std::pair<QString, QString>> children;
    for (const VariantList& r : p->rows) {
        const QString c = r[size_t(code)].toString();
        if (c.size() == parentCode.size() + 3 && c.startsWith(parentCode)) children.emplace_back(c, r[size_t(name)].toString().trimmed());
    }
    std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [c, n] : children) {
        auto* node = new QTreeWidgetItem(parent, QStringList{n});
        AddSortChildren(tree, node, packet, c);
    }
}

// ---------------------------------------------------------------- lookups

bool LocateSortByName(const QString& name, int kind) {
    // On success the cache's current record is the found row, which lookupSort reads right after.
    if (!editableKind(kind)) return false;
    ClientDataSet* cache = SortCache(kind);
    if (!cache || !cache->active()) return false;
    return cache->locate(QStringLiteral("SortName"), Variant(name));
}

// ---------------------------------------------------------------- editing

void AddSortSibling(int kind, QTreeWidget* tree) {
    if (!editableKind(kind)) return;
    QTreeWidgetItem* sel = tree->currentItem();
    // Needs a selected non-root node with a parent; the new category goes under that parent.
    if (!sel || isRoot(tree, sel) || !sel->parent()) return;
    addUnder(kind, tree, sel->parent());
}

void AddSortChild(int kind, QTreeWidget* tree) {
    if (!editableKind(kind)) return;
    QTreeWidgetItem* sel = tree->currentItem();
    if (!sel) return;
    const SortRow self = lookupSort(kind, nodeName(tree, sel));
    // A category that already holds goods or trade units cannot get subcategories.
    if (CheckSortHasItems(self.idx, kind)) {
        TAppClient::ShowPromptBox(refusalText(kind, true), 1);
        return;
    }
    addUnder(kind, tree, sel);
}

void RenameSortNode(int kind, QTreeWidget* tree) {
    if (!editableKind(kind)) return;
    QTreeWidgetItem* sel = tree->currentItem();
    if (!sel || isRoot(tree, sel)) return;
    const QString old = sel->text(0);
    QString name = old;
    const auto& ask = sharedOpeners().editSortName;
    // Cancelling or keeping the same name changes nothing; the row is found by the old name before
    // the update.
    if (!ask || !ask(kind, name) || name == old) return;
    const SortRow row = lookupSort(kind, old);
    if (row.idx <= 0) {
        msgbox::ShowMessage(QStringLiteral("更新类别失败！"));
        return;
    }
    if (ExecAccountSQL(QStringLiteral("UPDATE ") + GetSortTableName(kind) + QStringLiteral(" SET SortName=") + sqlQuote(name) + QStringLiteral(" WHERE IDX=") +
                       QString::number(row.idx)))
        sel->setText(0, name);
    else
        msgbox::ShowMessage(QStringLiteral("更新类别失败！"));
}

bool DeleteSortNode(int kind, QTreeWidget* tree, bool renumber) {
    QTreeWidgetItem* sel = tree->currentItem();
    if (!sel || !editableKind(kind) || isRoot(tree, sel)) return false;
    const QString name = sel->text(0);
    const SortRow row = lookupSort(kind, name);
    if (row.idx <= 0) return false;
    // Only leaves can be deleted; after that come the item check, the user's confirmation and then
    // the server delete, in that order.
    if (sel->childCount() > 0) {
        TAppClient::ShowPromptBox(QStringLiteral("非末结点不能删除！"), 1);
        return false;
    }
    if (CheckSortHasItems(row.idx, kind)) {
        TAppClient::ShowPromptBox(refusalText(kind, false), 1);
        return false;
    }
    if (TAppClient::ShowMsgBox(QStringLiteral("你确信要删除 类别:") + name + QStringLiteral(" 吗？"), QStringLiteral("提示信息"), 4) != msgbox::Yes)
        return false;
    if (!ExecAccountSQL(QStringLiteral("DELETE FROM ") + GetSortTableName(kind) + QStringLiteral(" WHERE IDX=") + QString::number(row.idx))) {
        msgbox::ShowMessage(QStringLiteral("删除类别失败！"));
        return false;
    }
    delete sel;
    // The row is gone on the server: drop it from the cache without leaving a delete in the change log.
    ClientDataSet* cache = SortCache(kind);
    if (cache && cache->locate(QStringLiteral("IDX"), Variant(int32_t(row.idx)))) {
        cache->deleteRecord();
        cache->mergeChangeLog();
    }
    // Optionally recodes the remaining nodes so that sibling numbers close the gap.
    if (renumber) SaveSortOrder(tree, kind);
    return false;
}

// The parent's code is read from the cache. Because SaveSortOrder recodes parents before their
// children, that code is already the new one. For the third node under a parent coded "002", the
// node gets "002003" and the parent's IDX; at the first level it gets "003" and 0. Only the cache
// is edited here.
void RecodeSortNode(const QString& nodeName, const QString& parentName, ClientDataSet& cache, int position) {
    int parentIdx = 0;
    QString parentCode;
    if (!parentName.isEmpty()) {
        // A parent missing from the cache would move the node to the first level: leave it as it is.
        if (!cache.locate(QStringLiteral("SortName"), Variant(parentName))) return;
        parentIdx = cache.fieldByName(QStringLiteral("IDX")).asInteger();
        parentCode = cache.fieldByName(QStringLiteral("SortCode")).asString();
    }
    const QString level = SortLevelCode(position);
    if (level.isEmpty()) return;  // no three-digit code beyond 999 siblings
    const QString code = parentCode + level;
    if (!cache.locate(QStringLiteral("SortName"), Variant(nodeName))) return;
    cache.edit();
    cache.fieldByName(QStringLiteral("SortCode")).setValue(Variant(code));
    cache.fieldByName(QStringLiteral("PareantIDX")).setValue(Variant(int32_t(parentIdx)));
}

bool PostSortChanges(int kind, ClientDataSet& cache) {
    // A row still in edit is posted first, so the last recoded row enters the delta.
    if (cache.state() == DataSetState::Edit || cache.state() == DataSetState::Insert) cache.post();
    // With nothing changed the server is not called and the result is true.
    if (cache.changeCount() == 0) return true;
    Variant delta = cache.delta();
    Variant param = Variant(int32_t(kind));
    bool ok = true;
    OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, AppClient->UserName, delta, ok, param, kUpdateCommand));
    return ok;
}

bool SaveSortOrder(QTreeWidget* tree, int kind) {
    if (!editableKind(kind)) return false;
    ClientDataSet* cache = SortCache(kind);
    QTreeWidgetItem* root = rootOf(tree);
    if (!cache || !root) return false;
    // Parents before their children: a child is coded from its parent's new code.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* parent) {
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem* node = parent->child(i);
            // Positions follow the current tree order, starting at 1 for the first child.
            RecodeSortNode(node->text(0), nodeName(tree, parent), *cache, i + 1);
            walk(node);
        }
    };
    walk(root);
    return PostSortChanges(kind, *cache);
}

}  // namespace belq
