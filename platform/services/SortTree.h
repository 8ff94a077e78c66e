#pragma once
// Coded category trees: goods categories (kind 1), partner categories (kind 2), areas (kind 3) and
// the grid-layout tree (kind 4, load only). A category's code is its parent's code plus three
// digits; the caches live in the shared data module; nodes are found by their (unique) names.

#include "Variant.h"

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace belq {

class ClientDataSet;

enum SortKind : int { skGoods = 1, skTradeUnit = 2, skArea = 3, skBillSort = 4 };

// The category table of kinds 1 to 3, empty otherwise.
QString GetSortTableName(int kind);
// The data module's cache of a kind (1 to 4), nullptr otherwise or without a data module.
ClientDataSet* SortCache(int kind);

// ---- Loading
bool QuerySortRows(const QString& tableName, Variant& packet);  // "BillSort": the grid tree
void LoadSortTree(QTreeWidget* tree, int kind);
void RefreshSortCache(int kind);
void ReloadSortTree(QTreeWidget* tree, int kind);
void BuildSortTree(QTreeWidget* tree, const Variant& packet);
void AddSortChildren(QTreeWidget* tree, QTreeWidgetItem* parent, const Variant& packet, const QString& parentCode);

// ---- Lookups
bool LocateSortByName(const QString& name, int kind);

// ---- Editing (selected node of a tree of kind 1 to 3)
void AddSortSibling(int kind, QTreeWidget* tree);
void AddSortChild(int kind, QTreeWidget* tree);
void RenameSortNode(int kind, QTreeWidget* tree);
bool DeleteSortNode(int kind, QTreeWidget* tree, bool renumber);
bool SaveSortOrder(QTreeWidget* tree, int kind);
void RecodeSortNode(const QString& nodeName, const QString& parentName, ClientDataSet& cache, int position);
bool PostSortChanges(int kind, ClientDataSet& cache);

// The three-digit code of a position among siblings: 5 -> "005", 42 -> "042"; empty above 999.
QString SortLevelCode(int position);

}  // namespace belq
