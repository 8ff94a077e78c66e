/*
 * Fills the summary tables from the rows already in an account set and builds the full-text phrase
 * for a goods "contains" search; in GoodsTotals, warehouse 0 holds the totals over all warehouses.
 */
#include "GoodsTotals.h"

#include "Store.h"

namespace belq::server {

void fillGoodsTotals(sqlite3* db) {
    exec(db,
         "INSERT INTO GoodsTotals (SORTIDX, STOPUSE, STMIDX, GOODS, QTY) "
         "SELECT ifnull(SORTIDX, -1), STOPUSE, 0, count(*), 0 FROM BEIM_GOODS WHERE 1 GROUP BY 1, 2");
    // Rows are keyed by category, stop flag and warehouse, so ON CONFLICT adds stock onto the
    // warehouse-0 count rows of the first insert. Example: stock 3 and 4 in warehouses 1 and 2
    // adds 7 to warehouse 0.
    exec(db,
         "INSERT INTO GoodsTotals (SORTIDX, STOPUSE, STMIDX, GOODS, QTY) "
         "SELECT ifnull(G.SORTIDX, -1), G.STOPUSE, S.STMIDX, 0, total(S.STORAGENUMBER) FROM BEIM_STOINFOR S JOIN BEIM_GOODS G ON G.IDX = S.GOODSIDX "
         "WHERE S.STMIDX > 0 GROUP BY 1, 2, 3 "
         "UNION ALL SELECT ifnull(G.SORTIDX, -1), G.STOPUSE, 0, 0, total(S.STORAGENUMBER) FROM BEIM_STOINFOR S JOIN BEIM_GOODS G ON G.IDX = S.GOODSIDX "
         "WHERE 1 GROUP BY 1, 2 "
         "ON CONFLICT DO UPDATE SET QTY = QTY + excluded.QTY");
}

// FTS5's 'rebuild' command refills the index from its external content table.
void fillGoodsText(sqlite3* db) { exec(db, "INSERT INTO GoodsText (GoodsText) VALUES ('rebuild')"); }

QString goodsTextMatch(const char* column, const QString& text) {
    // A phrase of the trigram index matches the texts that contain it (letter case folded); it needs
    // at least one trigram.
    if (text.toUcs4().size() < 3) return {};
    QString phrase = text;
    // Doubling quotes keeps the text one FTS5 string: ab"c becomes "ab""c".
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("%1 : \"%2\"").arg(QLatin1String(column), phrase);
}

}  // namespace belq::server
