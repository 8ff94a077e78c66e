/*
 * Builds the partner lists and balance figures, and removes partners, over BEIM_TRADEUNIT
 * left-joined to its category and area tables. Both parsers fill a PartnerFilter whose column can
 * only be one from kSearchFields. whereOf turns the filter into FROM/WHERE text with numbered
 * placeholders plus the values to bind, and run binds those values in order and collects the rows.
 * The picker's balance columns and partnerBalance build their SQL from the same
 * balanceExpressions, so both show the same figures.
 */
#include "TradeList.h"

#include "ReportKit.h"
#include "core/Command.h"
#include "store/Packet.h"
#include "store/ScopeViews.h"

#include <QRegularExpression>

#include <array>

namespace belq::server {

namespace {

// The columns a search may name, with the spellings the two windows send.
struct SearchField {
    int listNumber;    // the partner list's ",n,text" number (0: not offered there)
    const char* name;  // the picker's spelling (empty: not offered there)
    const char* column;
};
// parseListCode matches entries by number and parseTradeCondition by name, so TELEPHONE and
// HANDSET can be searched only through the list code.
constexpr std::array<SearchField, 5> kSearchFields{{
    {1, "UnitCode", "UNITCODE"},
    {2, "UnitName", "UNITNAME"},
    {3, "", "TELEPHONE"},
    {4, "SPELLCODE", "SPELLCODE"},
    {5, "", "HANDSET"},
}};

// The open receivable and payable of the partner T.IDX as SQL expressions: the balance rule shared
// by every partner figure (report::partnerBalanceSql), over the partner's whole ledger.
std::pair<QString, QString> balanceExpressions() {
    // The first expression (true) is the receivable and the second the payable; callers unpack the
    // pair in that order.
    return {report::partnerBalanceSql(true, QStringLiteral("T.IDX")), report::partnerBalanceSql(false, QStringLiteral("T.IDX"))};
}

// FROM and WHERE of every partner list, with the values to bind in order.
struct TradeWhere {
    QString sql;
    std::vector<QString> binds;
};

TradeWhere whereOf(sqlite3* db, const PartnerFilter& f) {
    TradeWhere w;
    w.sql = QStringLiteral(
        " FROM BEIM_TRADEUNIT T LEFT JOIN BEIM_TRADEUNITSORT S ON S.IDX = T.SORTIDX "
        "LEFT JOIN AreaSort A ON A.IDX = T.AREAIDX WHERE 1 = 1");
    // Each value gets the next number, so the first value pushed is ?1. run binds binds[i] at i+1,
    // which keeps the text and the values in step; a placeholder written twice binds its value
    // only once.
    auto bind = [&](const QString& v) {
        w.binds.push_back(v);
        return QStringLiteral("?%1").arg(w.binds.size());
    };
    if (!f.sortCode.isEmpty()) {
        const QString p = bind(f.sortCode);
        // Prefix match without regard to case: the filter "01" keeps the categories "01" and
        // "0102" but not "1001". A partner with no category has a NULL S.SortCode and fails the
        // test.
        w.sql += QStringLiteral(" AND substr(S.SortCode, 1, length(%1)) = %1 COLLATE NOCASE").arg(p);
    }
    if (!f.areaCode.isEmpty()) {
        const QString p = bind(f.areaCode);
        w.sql += QStringLiteral(" AND substr(A.SortCode, 1, length(%1)) = %1 COLLATE NOCASE").arg(p);
    }
    if (!f.field.isEmpty()) {
        // The column comes from the fixed list only.
        const char* column = nullptr;
        for (const SearchField& s : kSearchFields)
            if (f.field.compare(QLatin1String(s.column), Qt::CaseInsensitive) == 0) column = s.column;
        // An unknown field throws instead of returning false. Only the strings of kSearchFields
        // are ever spliced into the SQL.
        if (!column) throw DbError(QStringLiteral("无效的查询字段"));
        // instr treats % and _ as plain characters, and ifnull lets a NULL column take part as
        // empty text. An empty text matches every row.
        w.sql += QStringLiteral(" AND instr(lower(ifnull(T.%1, '')), lower(%2)) > 0").arg(QLatin1String(column), bind(f.text));
    }
    // A narrowed caller reads the partners his views show (store/ScopeViews.h).
    return w;
}

DataPacket run(sqlite3* db, const QString& sql, const TradeWhere& w) {
    Stmt st(db, sql);
    for (size_t i = 0; i < w.binds.size(); ++i) st.bind(int(i + 1), w.binds[i]);
    return stepToPacket(st.get());  // as values: the lists retype columns and add balances; the ledgers read them
}

// A column missing from the packet is skipped; a present one becomes a WideString of the given
// size.
void textColumn(DataPacket& p, const char* name, int size) {
    const int i = p.fieldIndex(QString::fromLatin1(name));
    if (i < 0) return;
    p.fields[i].type = FieldType::WideString;
    p.fields[i].size = size;
}

}  // namespace

// Without a leading comma the whole trimmed code is the category code. For ",2,abc", second is 2,
// the number is "2" and the field becomes UNITNAME with the text "abc".
bool parseListCode(const QString& code, PartnerFilter* f, QString* error) {
    if (!code.startsWith(QLatin1Char(','))) {
        f->sortCode = code.trimmed();
        return true;
    }
    const int second = code.indexOf(QLatin1Char(','), 1);
    if (second < 0) {
        *error = QStringLiteral("无效的查询条件");
        return false;
    }
    const QString number = code.mid(1, second - 1).trimmed();
    f->text = code.mid(second + 1).trimmed();
    for (const SearchField& s : kSearchFields)
        if (number == QString::number(s.listNumber)) f->field = QString::fromLatin1(s.column);
    if (f->field.isEmpty()) {
        *error = QStringLiteral("无效的查询字段：%1").arg(number.left(10));
        return false;
    }
    // ",2," is accepted with no text search at all, rather than as a search for an empty text.
    if (f->text.isEmpty()) f->field.clear();
    return true;
}

bool parseTradeCondition(const QString& condition, PartnerFilter* f, QString* error) {
    if (condition.trimmed().isEmpty()) return true;
    // The text capture is greedy and takes everything between the first "%" after the quote and
    // the last "%", so "UnitName LIKE '%ab%'" yields field UNITNAME and the text "ab".
    static const QRegularExpression shape(QStringLiteral("^\\s*([A-Za-z]+)\\s+LIKE\\s+'%(.*)%'\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = shape.match(condition);
    if (m.hasMatch()) {
        for (const SearchField& s : kSearchFields) {
            // Entries with an empty name are skipped, so only UnitCode, UnitName and SPELLCODE are
            // accepted here.
            if (*s.name && m.captured(1).compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) {
                f->field = QString::fromLatin1(s.column);
                f->text = m.captured(2);
                return true;
            }
        }
    }
    *error = QStringLiteral("无效的查询条件");
    return false;
}

DataPacket partnerListRows(sqlite3* db, const PartnerFilter& f) {
    const TradeWhere w = whereOf(db, f);
    DataPacket p = run(db, QStringLiteral("SELECT T.*, S.SortName AS SORTNAME, A.SortName AS AREANAME") + w.sql + QStringLiteral(" ORDER BY T.UNITCODE"), w);
    textColumn(p, "SORTNAME", 50);
    textColumn(p, "AREANAME", 50);
    return p;
}

DataPacket tradeListRows(sqlite3* db, const PartnerFilter& f, bool withBalances) {
    const TradeWhere w = whereOf(db, f);
    // Sel is a constant 0 column that is retyped to Boolean below.
    QString cols = QStringLiteral("SELECT T.IDX, 0 AS Sel, T.UNITCODE AS UnitCode, T.UNITNAME AS UnitName");
    if (withBalances) {
        // The balance expressions run once per listed partner, so they are added only when the
        // caller asks for them.
        const auto [rece, pay] = balanceExpressions();
        cols += QStringLiteral(", %1 AS Receivable, %2 AS Payable").arg(rece, pay);
    }
    cols += QStringLiteral(", T.SPELLCODE, S.SortName AS SortName, A.SortName AS AreaName");
    DataPacket p = run(db, cols + w.sql + QStringLiteral(" ORDER BY T.UNITCODE"), w);
    report::retype(p, "Sel", FieldType::Boolean);
    report::retype(p, "Receivable", FieldType::Float);
    report::retype(p, "Payable", FieldType::Float);
    textColumn(p, "SortName", 50);
    textColumn(p, "AreaName", 50);
    return p;
}

PartnerBalance partnerBalance(sqlite3* db, int64_t idx) {
    const auto [rece, pay] = balanceExpressions();
    Stmt st(db, QStringLiteral("SELECT %1, %2 FROM BEIM_TRADEUNIT T WHERE T.IDX = ?1").arg(rece, pay));
    st.bind(1, idx);
    PartnerBalance b;
    // An IDX that names no partner leaves both figures at 0.
    if (st.step()) {
        b.receivable = sqlite3_column_double(st.get(), 0);
        b.payable = sqlite3_column_double(st.get(), 1);
    }
    return b;
}

bool partnerSortIsLeaf(sqlite3* db, int64_t sortIdx, QString* error) {
    // Counts the other categories whose code starts with this one's code: the same prefix rule
    // whereOf uses. For "01", an existing "0101" gives 1, so "01" is not a leaf.
    Stmt st(db, QStringLiteral("SELECT (SELECT count(*) FROM BEIM_TRADEUNITSORT C WHERE C.IDX <> P.IDX AND "
                               "substr(C.SortCode, 1, length(P.SortCode)) = P.SortCode COLLATE NOCASE) FROM BEIM_TRADEUNITSORT P WHERE P.IDX = ?1"));
    st.bind(1, sortIdx);
    // For a non-positive IDX the short-circuit skips the step, and the call is refused as having
    // no category.
    if (sortIdx <= 0 || !st.step()) {
        *error = QStringLiteral("必须选择单位类别！");
        return false;
    }
    if (st.int64(0) > 0) {
        *error = QStringLiteral("当前类别不是最末级结点！");
        return false;
    }
    return true;
}

bool deletePartner(sqlite3* db, int64_t idx, QString* error) {
    {
        Stmt st(db, QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNIT WHERE IDX = ?1"));
        st.bind(1, idx);
        st.step();
        if (st.int64(0) == 0) {
            *error = QStringLiteral("往来单位不存在");
            return false;
        }
    }
    // The checks run in this order: the partner exists, its balance is zero, no other table names
    // it. Only after all three pass does any DELETE run, so a refusal removes nothing.
    const PartnerBalance b = partnerBalance(db, idx);
    if (b.receivable != 0.0 || b.payable != 0.0) {
        *error = QStringLiteral("有往来账不能删除！");
        return false;
    }
    // Rows that go with the partner (in the tables that are there).
    struct Owned {
        const char* table;
        const char* column;
    };
    // (Its grants go with it too, by the writer's own rule: store/WriteScope.h.)
    static constexpr Owned kOwned[] = {{"C_PriceTrack", "TradeUnitID"}};
    auto owned = [](const QString& table) {
        for (const Owned& o : kOwned)
            if (table.compare(QLatin1String(o.table), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // Every other table with a partner column refuses: bill headers and lines of every type, opening
    // balances, adjustments, ledgers.
    static const QStringList kPartnerColumns{QStringLiteral("TRADEUNITIDX"), QStringLiteral("PROVIDERIDX"),   QStringLiteral("PRIVIDERIDX"),
                                             QStringLiteral("PAYUNITIDX"),   QStringLiteral("GATHERUNITIDX"), QStringLiteral("TRADEUNITID")};
    for (const QString& table : allTables(db)) {
        const ScopeTable* grants = scopeTable(table);
        // Skipped here: the owned tables (deleted below), tables scopeTable reports with grantOf
        // >= 0, and the partner table itself.
        if (owned(table) || (grants && grants->grantOf >= 0) || table.compare(QLatin1String("BEIM_TRADEUNIT"), Qt::CaseInsensitive) == 0) continue;
        const QHash<QString, QString> cols = tableColumns(db, table);
        for (const QString& c : kPartnerColumns) {
            if (!cols.contains(c)) continue;
            // cols.value(c) supplies the column spelling used in the query. One row is enough to
            // refuse.
            Stmt st(db, QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"%2\" = ?1 LIMIT 1").arg(table, cols.value(c)));
            st.bind(1, idx);
            if (st.step()) {
                *error = QStringLiteral("往来单位已再单据中使用，无法删除！");
                return false;
            }
        }
    }
    for (const Owned& o : kOwned) {
        // C_PriceTrack is not in the schema description: only some account sets carry it.
        if (!hasColumn(db, o.table, o.column)) continue;
        exec(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(QLatin1String(o.table), QLatin1String(o.column)), idx);
    }
    exec(db, QStringLiteral("DELETE FROM BEIM_TRADEUNIT WHERE IDX = ?1"), idx);
    return true;
}

void queryTradeList(QueryContext& c) {
    // leadIsSession is checked first; arguments 4 to 6 are read as area, category and condition,
    // and the packet is written to argument 7.
    guardedMethod(c, 7, "QueryTradeList", [&](QString* error) {
        if (!leadIsSession(c, error)) return false;
        PartnerFilter f;
        f.areaCode = c.args[4].toString().trimmed();
        f.sortCode = c.args[5].toString().trimmed();
        if (!parseTradeCondition(c.args[6].toString(), &f, error)) return false;
        sqlite3* db = c.pool.get(c.who.databaseName);
        // The Receivable and Payable columns appear only when userHasRight holds for this user
        // with these arguments.
        c.args[7] = Variant(tradeListRows(db, f, userHasRight(db, c.who.userIdx, 175, 1)));
        return true;
    });
}

}  // namespace belq::server
