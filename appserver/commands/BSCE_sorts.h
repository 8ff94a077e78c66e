#pragma once
// Category names of the goods, partner and area trees: a tree node finds its row by its name, so a
// category's name is never empty and no other category of the same table holds it (compared trimmed,
// without regard to letter case). An empty or blank name is refused on every path by the writer's
// triggers ("类别名称不能为空！", store/WriteScope.cpp, kRequiredColumns). The tree command
// ("UBSCEUpdateGoodsort") and free SQL's renames (FreeSqlTables.cpp) refuse a name another category
// of the table holds with "改类别名称已存在！".
// A row whose name is not written (a recode moves codes and parents only) is not judged: names held
// twice before stay until one of them is renamed.

#include <QList>
#include <QString>

namespace belq::server {

struct SortNameRule {
    QString when;  // SQL condition over the row `row` of the table, true when the row is refused
    QString text;
};

// The rules for a row of `table` (BEIM_GOODSORT, BEIM_TRADEUNITSORT, AreaSort) named `row` in the SQL
// ("NEW" in a trigger, an alias in a query).
QList<SortNameRule> sortNameRules(const QString& table, const QString& row);

}  // namespace belq::server
