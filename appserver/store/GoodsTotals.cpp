#include "GoodsTotals.h"

#include "Store.h"

#include "GoodsFilter.h"

namespace belq::server {

namespace {

// Adds `qty` of the stock row (goods, warehouse) to the totals of its goods' category and stop flag,
// under the warehouse and under 0 (every warehouse).
QString addStock(const QString& goods, const QString& stm, const QString& qty) {
    return QStringLiteral(
               "INSERT INTO GoodsTotals (SORTIDX, STOPUSE, STMIDX, GOODS, QTY) "
               "SELECT ifnull(G.SORTIDX, -1), G.STOPUSE, %2, 0, %3 FROM BEIM_GOODS G WHERE G.IDX = %1 AND %2 > 0 "
               "UNION ALL SELECT ifnull(G.SORTIDX, -1), G.STOPUSE, 0, 0, %3 FROM BEIM_GOODS G WHERE G.IDX = %1 "
               "ON CONFLICT DO UPDATE SET QTY = QTY + excluded.QTY;")
        .arg(goods, stm, qty);
}

// Adds (sign 1) or removes (sign -1) a goods row R (NEW or OLD) with the stock rows it has.
QString addGoods(const char* r, int sign) {
    return QStringLiteral(
               "INSERT INTO GoodsTotals (SORTIDX, STOPUSE, STMIDX, GOODS, QTY) VALUES (ifnull(%1.SORTIDX, -1), %1.STOPUSE, 0, %2, 0) "
               "ON CONFLICT DO UPDATE SET GOODS = GOODS + excluded.GOODS;"
               "INSERT INTO GoodsTotals (SORTIDX, STOPUSE, STMIDX, GOODS, QTY) "
               "SELECT ifnull(%1.SORTIDX, -1), %1.STOPUSE, S.STMIDX, 0, %2 * total(S.STORAGENUMBER) FROM BEIM_STOINFOR S "
               "WHERE S.GOODSIDX = %1.IDX AND S.STMIDX > 0 GROUP BY S.STMIDX "
               "UNION ALL SELECT ifnull(%1.SORTIDX, -1), %1.STOPUSE, 0, 0, %2 * total(S.STORAGENUMBER) FROM BEIM_STOINFOR S WHERE S.GOODSIDX = %1.IDX "
               "ON CONFLICT DO UPDATE SET QTY = QTY + excluded.QTY;")
        .arg(QLatin1String(r))
        .arg(sign);
}

QString textColumns(const char* prefix) {
    QStringList cols;
    for (const goodsfilter::SearchField& f : goodsfilter::kGoodsSearchFields) cols << QLatin1String(prefix) + QLatin1String(f.column);
    return cols.join(QStringLiteral(", "));
}

void createTotals(sqlite3* db) {
    exec(db, "CREATE TABLE GoodsTotals (SORTIDX INTEGER NOT NULL, STOPUSE INTEGER NOT NULL, STMIDX INTEGER NOT NULL, "
             "GOODS INTEGER NOT NULL DEFAULT 0, QTY REAL NOT NULL DEFAULT 0, PRIMARY KEY (SORTIDX, STOPUSE, STMIDX)) WITHOUT ROWID");
    exec(db, QStringLiteral("CREATE TRIGGER GoodsTotals_goods_ins AFTER INSERT ON BEIM_GOODS BEGIN %1 END").arg(addGoods("NEW", 1)));
    exec(db, QStringLiteral("CREATE TRIGGER GoodsTotals_goods_del AFTER DELETE ON BEIM_GOODS BEGIN %1 END").arg(addGoods("OLD", -1)));
    exec(db, QStringLiteral("CREATE TRIGGER GoodsTotals_goods_upd AFTER UPDATE OF IDX, SORTIDX, STOPUSE ON BEIM_GOODS "
                            "WHEN OLD.IDX IS NOT NEW.IDX OR OLD.SORTIDX IS NOT NEW.SORTIDX OR OLD.STOPUSE IS NOT NEW.STOPUSE BEGIN %1 %2 END")
                 .arg(addGoods("OLD", -1), addGoods("NEW", 1)));
    const QString newRow = addStock(QStringLiteral("NEW.GOODSIDX"), QStringLiteral("NEW.STMIDX"), QStringLiteral("NEW.STORAGENUMBER"));
    const QString oldRow = addStock(QStringLiteral("OLD.GOODSIDX"), QStringLiteral("OLD.STMIDX"), QStringLiteral("-OLD.STORAGENUMBER"));
    exec(db, QStringLiteral("CREATE TRIGGER GoodsTotals_stock_ins AFTER INSERT ON BEIM_STOINFOR BEGIN %1 END").arg(newRow));
    exec(db, QStringLiteral("CREATE TRIGGER GoodsTotals_stock_del AFTER DELETE ON BEIM_STOINFOR BEGIN %1 END").arg(oldRow));
    // A posting changes the quantity of a row in place: one step by the difference.
    exec(db, QStringLiteral("CREATE TRIGGER GoodsTotals_stock_qty AFTER UPDATE OF STORAGENUMBER ON BEIM_STOINFOR "
                            "WHEN OLD.GOODSIDX IS NEW.GOODSIDX AND OLD.STMIDX IS NEW.STMIDX AND OLD.STORAGENUMBER IS NOT NEW.STORAGENUMBER BEGIN %1 END")
                 .arg(addStock(QStringLiteral("NEW.GOODSIDX"), QStringLiteral("NEW.STMIDX"), QStringLiteral("NEW.STORAGENUMBER - OLD.STORAGENUMBER"))));
    exec(db, QStringLiteral("CREATE TRIGGER GoodsTotals_stock_move AFTER UPDATE OF GOODSIDX, STMIDX ON BEIM_STOINFOR "
                            "WHEN OLD.GOODSIDX IS NOT NEW.GOODSIDX OR OLD.STMIDX IS NOT NEW.STMIDX BEGIN %1 %2 END")
                 .arg(oldRow, newRow));
    // The rows already there.
    exec(db, "INSERT INTO GoodsTotals (SORTIDX, STOPUSE, STMIDX, GOODS, QTY) "
             "SELECT ifnull(SORTIDX, -1), STOPUSE, 0, count(*), 0 FROM BEIM_GOODS WHERE 1 GROUP BY 1, 2");
    exec(db, "INSERT INTO GoodsTotals (SORTIDX, STOPUSE, STMIDX, GOODS, QTY) "
             "SELECT ifnull(G.SORTIDX, -1), G.STOPUSE, S.STMIDX, 0, total(S.STORAGENUMBER) FROM BEIM_STOINFOR S JOIN BEIM_GOODS G ON G.IDX = S.GOODSIDX "
             "WHERE S.STMIDX > 0 GROUP BY 1, 2, 3 "
             "UNION ALL SELECT ifnull(G.SORTIDX, -1), G.STOPUSE, 0, 0, total(S.STORAGENUMBER) FROM BEIM_STOINFOR S JOIN BEIM_GOODS G ON G.IDX = S.GOODSIDX "
             "WHERE 1 GROUP BY 1, 2 "
             "ON CONFLICT DO UPDATE SET QTY = QTY + excluded.QTY");
}

void createText(sqlite3* db) {
    const QString cols = textColumns("");
    exec(db, QStringLiteral("CREATE VIRTUAL TABLE GoodsText USING fts5(%1, content='BEIM_GOODS', content_rowid='IDX', tokenize='trigram')").arg(cols));
    const QString add = QStringLiteral("INSERT INTO GoodsText (rowid, %1) VALUES (NEW.IDX, %2);").arg(cols, textColumns("NEW."));
    const QString remove = QStringLiteral("INSERT INTO GoodsText (GoodsText, rowid, %1) VALUES ('delete', OLD.IDX, %2);").arg(cols, textColumns("OLD."));
    QStringList changed{QStringLiteral("OLD.IDX IS NOT NEW.IDX")};
    for (const goodsfilter::SearchField& f : goodsfilter::kGoodsSearchFields)
        changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(QLatin1String(f.column));
    exec(db, QStringLiteral("CREATE TRIGGER GoodsText_ins AFTER INSERT ON BEIM_GOODS BEGIN %1 END").arg(add));
    exec(db, QStringLiteral("CREATE TRIGGER GoodsText_del AFTER DELETE ON BEIM_GOODS BEGIN %1 END").arg(remove));
    exec(db, QStringLiteral("CREATE TRIGGER GoodsText_upd AFTER UPDATE OF IDX, %1 ON BEIM_GOODS WHEN %2 BEGIN %3 %4 END")
                 .arg(cols, changed.join(QStringLiteral(" OR ")), remove, add));
    exec(db, "INSERT INTO GoodsText (GoodsText) VALUES ('rebuild')");
}

}  // namespace

bool hasGoodsTotals(sqlite3* db) { return hasTable(db, "GoodsTotals") && hasTable(db, "GoodsText"); }

void ensureGoodsTotals(sqlite3* db) {
    if (hasGoodsTotals(db) || !hasTable(db, "BEIM_GOODS") || !hasTable(db, "BEIM_STOINFOR")) return;
    Transaction tx(db);
    // Another connection may have made them while this one waited for the write lock.
    if (!hasTable(db, "GoodsTotals")) createTotals(db);
    if (!hasTable(db, "GoodsText")) createText(db);
    tx.commit();
}

bool hasStockDateIndex(sqlite3* db) {
    return exists(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 COLLATE NOCASE"), QString::fromLatin1(kStockDateIndex));
}

void ensureStockDateIndex(sqlite3* db) {
    if (hasStockDateIndex(db) || !hasTable(db, "StorLog")) return;
    Transaction tx(db);
    if (!hasStockDateIndex(db)) {
        exec(db, QStringLiteral("CREATE INDEX %1 ON StorLog (BillDate, GoodID, StmID, InOutType, Number, Amount)").arg(QLatin1String(kStockDateIndex)));
        exec(db, "DROP INDEX IF EXISTS IX_StorLog_Date");
    }
    tx.commit();
}

QString goodsTextMatch(const char* column, const QString& text) {
    // A phrase of the trigram index matches the texts that contain it (letter case folded); it needs
    // at least one trigram.
    if (text.toUcs4().size() < 3) return {};
    QString phrase = text;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("%1 : \"%2\"").arg(QLatin1String(column), phrase);
}

}  // namespace belq::server
