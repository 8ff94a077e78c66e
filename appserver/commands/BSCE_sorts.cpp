// Commands of the coded category trees: the changes of a tree (new, renamed, recoded and removed
// categories) and the code format of a category table.
#include "BSCE_sorts.h"
#include "core/Command.h"

#include "store/FreeSqlPolicy.h"
#include "store/Resolver.h"

#include <QHash>
#include <QSet>

#include <QRegularExpression>

namespace belq::server {

QList<SortNameRule> sortNameRules(const QString& table, const QString& row) {
    return {
        {QStringLiteral("EXISTS (SELECT 1 FROM main.%1 O WHERE O.IDX <> %2.IDX AND trim(O.SortName) = trim(%2.SortName) COLLATE NOCASE)").arg(table, row),
         QStringLiteral("改类别名称已存在！")},
    };
}

namespace {

// Tree kind -> table (the name comes from here, never from the client).
const char* sortTable(int kind) {
    switch (kind) {
        case 1:
            return "BEIM_GOODSORT";
        case 2:
            return "BEIM_TRADEUNITSORT";
        case 3:
            return "AreaSort";
        default:
            return nullptr;
    }
}

// The rows of `keys` hang under a category of the same table (or at the first level, 0), and never
// under themselves or one of their own descendants: every walk up a tree ends.
QString treeRefusal(sqlite3* db, const char* table, const std::vector<int64_t>& keys) {
    QHash<int64_t, int64_t> parent;
    Stmt all(db, QStringLiteral("SELECT IDX, ifnull(PareantIDX, 0) FROM %1").arg(QLatin1String(table)));
    while (all.step()) parent.insert(all.int64(0), all.int64(1));
    for (int64_t key : keys) {
        QSet<int64_t> path{key};
        for (int64_t p = parent.value(key, 0); p != 0; p = parent.value(p)) {
            if (path.contains(p)) return QStringLiteral("类别不能移到它自己或它的下级类别之下！");
            if (!parent.contains(p)) return QStringLiteral("上级类别不存在！");
            path.insert(p);
        }
    }
    return {};
}

// UDeltaData(account set, user name, var delta, var flag, var tree kind, command): applies the delta
// to the kind's category table in the dispatcher's one transaction, with the modify right of the
// window that edits the tree (goods 234, partners 235, areas 244), as free SQL's renames and deletes
// ask (FreeSqlTables.cpp). New rows get their keys from the server's counter. A recode moves codes
// between siblings, so the codes of the modified rows are first set aside (unique per key) and then
// written as sent: an exchange of two codes never collides. A deleted category holds no goods,
// partners or categories; a written one hangs under an existing category, never under itself or its
// descendants, and keeps the bounds of its name.
bool updateGoodsort(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    const char* table = sortTable(c.args[4].toInt());
    if (!table) return c.fail(QStringLiteral("未知的类别种类：%1").arg(c.args[4].toInt()));
    sqlite3* db = c.accountDb();
    if (const QString refused = settingsRightRefusal(db, c.who.userIdx, table); !refused.isEmpty()) return c.fail(refused);
    const Variant& d = c.args[2];
    if (d.isNull()) return true;
    const DeltaPacket* delta = d.delta();
    if (!delta) return c.fail(QStringLiteral("参数不是变更数据包"));
    const int codeField = delta->fieldIndex(QStringLiteral("SortCode"));
    const int idxField = delta->fieldIndex(QStringLiteral("IDX"));
    std::vector<int64_t> written;
    for (const DeltaRow& r : delta->rows) {
        if (r.kind == ChangeKind::Insert) continue;
        if (idxField < 0) return c.fail(QStringLiteral("变更数据包缺少 IDX"));
        const int64_t key = r.original.at(size_t(idxField)).toInt64();
        if (r.kind == ChangeKind::Modify) written.push_back(key);
        if (r.kind != ChangeKind::Delete) continue;
        if (const QString used = settingsDeleteRefusal(db, table, key); !used.isEmpty()) return c.fail(used);
    }
    // Held to what the client loaded before the codes are set aside (which moves them).
    refuseStaleRows(db, QString::fromLatin1(table), *delta);
    if (codeField >= 0 && idxField >= 0) {
        Stmt aside(db, QStringLiteral("UPDATE %1 SET SortCode = '#' || IDX WHERE IDX = ?1").arg(QLatin1String(table)));
        for (const DeltaRow& r : delta->rows) {
            if (r.kind != ChangeKind::Modify || size_t(codeField) >= r.changed.size() || !r.changed[size_t(codeField)]) continue;
            aside.bind(1, r.original.at(size_t(idxField)).toInt64());
            aside.step();
            aside.reset();
        }
    }
    const std::vector<int64_t> added = applyDelta(db, QString::fromLatin1(table), *delta, c.who.userName, StaleRows::Checked);
    written.insert(written.end(), added.begin(), added.end());
    if (const QString loop = treeRefusal(db, table, written); !loop.isEmpty()) return c.fail(loop);
    if (const QString bound = settingsRowRefusal(db, table, written); !bound.isEmpty()) return c.fail(bound);
    // The rows whose name was written: the new ones and the renamed ones.
    std::vector<int64_t> named = added;
    const int nameField = delta->fieldIndex(QStringLiteral("SortName"));
    if (nameField >= 0 && idxField >= 0)
        for (const DeltaRow& r : delta->rows)
            if (r.kind == ChangeKind::Modify && size_t(nameField) < r.changed.size() && r.changed[size_t(nameField)])
                named.push_back(r.original.at(size_t(idxField)).toInt64());
    for (const SortNameRule& rule : sortNameRules(QString::fromLatin1(table), QStringLiteral("R"))) {
        Stmt bad(db, QStringLiteral("SELECT 1 FROM %1 R WHERE R.IDX = ?1 AND (%2)").arg(QLatin1String(table), rule.when));
        for (int64_t key : named) {
            bad.bind(1, key);
            if (bad.step()) return c.fail(rule.text);
            bad.reset();
        }
    }
    // Every code must be digits again: a row set aside but not written back means a bad delta.
    Stmt left(db, QStringLiteral("SELECT count(*) FROM %1 WHERE SortCode LIKE '#%'").arg(QLatin1String(table)));
    left.step();
    if (left.int64(0) > 0) return c.fail(QStringLiteral("类别编码不完整"));
    return true;
}

// QDataByStr(account set, table, var data, command, var flag): the characters per level of the codes
// of a category table, level 1 first. The coded tables have three per level, except those listed.
bool getCodeFormat(CommandContext& c) {
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    struct Format {
        const char* table;
        const char* format;
    };
    static constexpr Format kFormats[] = {
        {"STM_GRIDETYPE", "2222222222"},  // grid types: two characters a level
        {"BEIM_EMPLOYEESORT", "2222222222"},
        {"BEIM_ACCOUNTNSORT", "2222222222"},
    };
    const QString table = c.args[1].toString().trimmed();
    if (!ident.match(table).hasMatch() || tableColumns(c.accountDb(), table).isEmpty()) return c.fail(QStringLiteral("表 %1 不存在").arg(table.left(64)));
    QString format = QStringLiteral("3333333333");
    for (const Format& f : kFormats)
        if (table.compare(QLatin1String(f.table), Qt::CaseInsensitive) == 0) format = QString::fromLatin1(f.format);
    c.args[2] = Variant(format);
    return true;
}

// The tree command's right depends on the tree kind it names: the handler asks it.
constexpr CommandDef kBSCESortsCommands[] = {
    {"UBSCEUpdateGoodsort", "UDeltaData", Access::Write, 0, 0, &updateGoodsort, Scope::Account, unscoped("category trees: no bill, grant or cost")},
    {"QSYSTGetCodeFormat", "QDataByStr", Access::Read, 0, 0, &getCodeFormat, Scope::Account, unscoped("category trees: no bill, grant or cost")},
};

}  // namespace

void registerBSCESorts(CommandRegistry& r) { r.add(kBSCESortsCommands); }

}  // namespace belq::server
