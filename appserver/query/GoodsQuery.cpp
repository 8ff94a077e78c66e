#include "GoodsQuery.h"

#include "BillCatalogue.h"
#include "GoodsFilter.h"
#include "Rounding.h"
#include "posting/UserScope.h"
#include "query/LastPrices.h"
#include "store/GoodsTotals.h"
#include "store/Packet.h"
#include "store/ScopeViews.h"

namespace belq::server {

namespace {

// A list of integers as the JSON array json_each() reads.
QString jsonInts(const std::vector<int64_t>& v) {
    QString out = QStringLiteral("[");
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) out += QLatin1Char(',');
        out += QString::number(v[i]);
    }
    return out + QLatin1Char(']');
}

// Fills the price and discount cells of one price kind for the page's goods: the partner's line of
// each goods in its latest bill that stands (lastPriceBillStands: not void, neither reversed nor a
// reversal; by bill date, then bill, then line, the latest first), 0 where there is none. The page's lines are read once; the partner's bills are then walked
// newest first through the partner's index until every goods that has lines is settled. When the
// walk runs long (goods the partner never bought, a partner with many bills), the bills that the
// unsettled goods' lines are in are ranked by one ordered lookup instead.
void fillLastPrice(sqlite3* db, const LastPrice& l, int64_t partner, const QString& goodsJson, DataPacket& rows, const QHash<int64_t, int>& rowOf) {
    struct Candidate {
        int64_t head, goods, line;
    };
    std::vector<Candidate> lines;  // the page's lines of this kind, by bill
    {
        Stmt st(db, QStringLiteral("SELECT MAINTABLEIDX, GoodID, IDX FROM %1 WHERE GoodID IN (SELECT value FROM json_each(?1))").arg(QLatin1String(l.line)));
        st.bind(1, goodsJson);
        while (st.step()) lines.push_back({st.int64(0), st.int64(1), st.int64(2)});
    }
    if (lines.empty()) return;
    const auto byHead = [](const Candidate& a, const Candidate& b) { return a.head < b.head; };
    std::sort(lines.begin(), lines.end(), byHead);
    struct Winner {
        bool settled = false;
        int64_t head = 0, line = 0;
    };
    QHash<int64_t, Winner> winner;  // goods -> its line in the latest bill that holds it
    for (const Candidate& c : lines) winner.insert(c.goods, {});
    qsizetype open = winner.size();  // goods with lines not settled yet
    int64_t heads = 0;
    for (size_t i = 0; i < lines.size(); ++i) heads += i == 0 || lines[i].head != lines[i - 1].head;
    // A bill in the order of lateness: its lines settle the goods that no later bill settled (the
    // latest line of a goods within the bill).
    auto settle = [&](int64_t head) {
        auto [from, to] = std::equal_range(lines.begin(), lines.end(), Candidate{head, 0, 0}, byHead);
        for (auto it = from; it != to; ++it) {
            Winner& w = winner[it->goods];
            if (!w.settled) {
                w = {true, head, it->line};
                --open;
            } else if (w.head == head) {
                w.line = std::max(w.line, it->line);
            }
        }
    };
    const QString latestFirst = QStringLiteral(" AND ") + lastPriceBillStands() + QStringLiteral(" ORDER BY BILLDATE DESC, IDX DESC");
    const int64_t walkLimit = 4 * heads + 64;
    bool ranked = false;
    {
        Stmt st(db, QStringLiteral("SELECT IDX FROM %1 WHERE %2 = ?1").arg(QLatin1String(l.head), QLatin1String(l.partner)) + latestFirst);
        st.bind(1, partner);
        int64_t steps = 0;
        while (open > 0 && steps < walkLimit && st.step()) {
            ++steps;
            settle(st.int64(0));
        }
        ranked = open == 0 || steps < walkLimit;
    }
    if (!ranked) {
        // None of the bills that hold an unsettled goods was walked: rank just those, each found by its
        // key (not by another walk over the partner's index).
        std::vector<int64_t> left;
        for (const Candidate& c : lines)
            if (!winner.value(c.goods).settled && (left.empty() || left.back() != c.head)) left.push_back(c.head);
        Stmt st(db, QStringLiteral("SELECT IDX FROM %1 NOT INDEXED WHERE IDX IN (SELECT value FROM json_each(?2)) AND %2 = ?1")
                            .arg(QLatin1String(l.head), QLatin1String(l.partner)) +
                        latestFirst);
        st.bind(1, partner).bind(2, jsonInts(left));
        while (open > 0 && st.step()) settle(st.int64(0));
    }
    std::vector<int64_t> found;
    QHash<int64_t, int64_t> goodsOfLine;
    for (auto it = winner.cbegin(); it != winner.cend(); ++it)
        if (it->settled) {
            found.push_back(it->line);
            goodsOfLine.insert(it->line, it.key());
        }
    if (found.empty()) return;
    const int price = rows.fieldIndex(QLatin1String(l.price)), agio = rows.fieldIndex(QLatin1String(l.agio));
    Stmt st(db, QStringLiteral("SELECT IDX, CAST(ifnull(UNITPRICE, 0) AS REAL), CAST(ifnull(AGIO, 0) AS REAL) FROM %1 "
                               "WHERE IDX IN (SELECT value FROM json_each(?1))")
                    .arg(QLatin1String(l.line)));
    st.bind(1, jsonInts(found));
    while (st.step()) {
        const int r = rowOf.value(goodsOfLine.value(st.int64(0)), -1);
        if (r < 0) continue;
        VariantList& row = rows.rows[size_t(r)];
        row[size_t(price)] = Variant(st.real(1));
        row[size_t(agio)] = Variant(st.real(2));
    }
}

// The paging key: the last goods code sent, in a form the client only carries back.
QString makeKey(const QString& code) { return QStringLiteral("G") + QString::fromLatin1(code.toUtf8().toBase64(QByteArray::Base64UrlEncoding)); }
bool readKey(const QString& key, QString* code) {
    if (key.isEmpty()) return code->clear(), true;
    if (!key.startsWith(QLatin1Char('G')) || key.size() > 400) return false;
    const auto r = QByteArray::fromBase64Encoding(key.mid(1).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return false;
    *code = QString::fromUtf8(*r);
    return true;
}

// Cost price: the warehouse's own when the bill names one that holds the goods, else the average
// over the warehouses weighted by their stock.
const char* kMovePrice =
    "coalesce((SELECT CAST(COSTPRICE AS REAL) FROM BEIM_STOINFOR WHERE GOODSIDX = G.IDX AND STMIDX = :stm AND STORAGENUMBER <> 0), "
    "(SELECT CASE WHEN total(STORAGENUMBER) > 0 THEN total(COSTPRICE * STORAGENUMBER) / total(STORAGENUMBER) "
    "ELSE ifnull(max(CAST(COSTPRICE AS REAL)), 0.0) END FROM BEIM_STOINFOR WHERE GOODSIDX = G.IDX))";
const char* kUnitName =
    "ifnull((SELECT U.UNIT FROM BEIM_GOODSUB S JOIN BEIM_UNIT U ON U.IDX = S.UNITIDX WHERE S.MAINTABLEIDX = G.IDX ORDER BY S.IDX LIMIT 1), '')";
const char* kSortName = "ifnull((SELECT SortName FROM BEIM_GOODSORT WHERE IDX = G.SORTIDX), '')";
const char* kTotalStock = "(SELECT total(STORAGENUMBER) FROM BEIM_STOINFOR WHERE GOODSIDX = G.IDX)";

struct Select {
    QString where;  // on BEIM_GOODS G, without the paging condition
    QString likeText, sortCode;
};

void bindNamed(sqlite3_stmt* st, const char* name, const QString& v) {
    const int i = sqlite3_bind_parameter_index(st, name);
    if (i > 0) {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
}
void bindNamed(sqlite3_stmt* st, const char* name, int64_t v) {
    const int i = sqlite3_bind_parameter_index(st, name);
    if (i > 0) sqlite3_bind_int64(st, i, v);
}

}  // namespace

void querySelectGood(QueryContext& c) {
    // The flag is argument 9 (the last argument is a by-value flag of the caller's).
    QString failure;
    bool done = false;
    try {
        done = [&](QString* error) {
            if (!c.who.hasAccount() || !c.who.hasUser()) return *error = QStringLiteral("未选择帐套或用户未登录"), false;
            if (c.args[1].toString().trimmed().compare(c.who.databaseName, Qt::CaseInsensitive) != 0 || c.args[2].toInt() != c.who.userIdx)
                return *error = QStringLiteral("拒绝访问：只能访问当前帐套和当前用户的数据"), false;
            const int mode = c.args[0].toInt();
            if (mode != 1 && mode != 2) return *error = QStringLiteral("未知的查询方式：%1").arg(mode), false;
            const int arg4 = c.args[4].toInt();
            const int64_t stm = mode == 1 ? c.args[5].toInt() : 0;
            const int pageSize = c.args[12].toInt();
            const bool withStopped = c.args[13].toBool();
            const bool lookPrice = c.who.userIdx == 1 || c.who.lookPrice;

            const goodsfilter::Parsed cond = goodsfilter::parse(c.args[6].toString());
            if (cond.kind == goodsfilter::Parsed::Invalid) return *error = QStringLiteral("查询条件无效"), false;
            QString after;
            if (!readKey(c.args[7].toString(), &after)) return *error = QStringLiteral("分页标记无效"), false;

            QStringList where;
            if (mode == 2 && arg4 == 4)
                where << QStringLiteral("G.STOPUSE = 1");
            else if (!withStopped && !(mode == 2 && arg4 == 0))
                where << QStringLiteral("G.STOPUSE = 0");
            if (cond.kind == goodsfilter::Parsed::Sort)
                where << QStringLiteral("G.SORTIDX IN (SELECT IDX FROM BEIM_GOODSORT WHERE SortCode LIKE :sort)");
            else if (cond.kind == goodsfilter::Parsed::Text)
                where << QStringLiteral("G.%1 LIKE :text ESCAPE '\\'").arg(QLatin1String(cond.column));
            // A user without the "all goods" flag sees the goods his views show (store/ScopeViews.h).
            const QString sortPattern = cond.value + QLatin1Char('%');
            const QString textPattern = goodsfilter::containsPattern(cond.value);
            const QString whereText = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));

            auto bindAll = [&](sqlite3_stmt* st) {
                bindNamed(st, ":sort", sortPattern);
                bindNamed(st, ":text", textPattern);
                bindNamed(st, ":stm", stm);
                bindNamed(st, ":after", after);
                bindNamed(st, ":partner", int64_t(arg4));
                bindNamed(st, ":limit", int64_t(pageSize > 0 ? pageSize : -1));
            };

            sqlite3* db = c.pool.get(c.who.databaseName);

            // The totals of the whole search. Without a text to search and for a user who sees every goods
            // they are read from the kept per-category totals; a text search counts the goods the text index
            // leaves as candidates; anything else counts the goods and their stock rows.
            QStringList totalsWhere;  // the same terms on the kept totals T
            if (mode == 2 && arg4 == 4)
                totalsWhere << QStringLiteral("T.STOPUSE = 1");
            else if (!withStopped && !(mode == 2 && arg4 == 0))
                totalsWhere << QStringLiteral("T.STOPUSE = 0");
            if (cond.kind == goodsfilter::Parsed::Sort) totalsWhere << QStringLiteral("T.SORTIDX IN (SELECT IDX FROM BEIM_GOODSORT WHERE SortCode LIKE :sort)");
            // The kept totals sum every goods and warehouse: not for a caller who reads them through a view.
            const bool fromTotals = cond.kind != goodsfilter::Parsed::Text && !readsThroughView(db, "GoodsTotals");
            const QString textMatch = cond.kind == goodsfilter::Parsed::Text ? goodsTextMatch(cond.column, cond.value) : QString();
            auto countTotals = [&] {
                if (fromTotals) {
                    Stmt t(db, QStringLiteral("SELECT total(CASE WHEN T.STMIDX = 0 THEN T.GOODS END), total(CASE WHEN T.STMIDX = :stmAll THEN T.QTY END) "
                                              "FROM GoodsTotals T WHERE T.STMIDX IN (0, :stmAll)") +
                                   (totalsWhere.isEmpty() ? QString() : QStringLiteral(" AND ") + totalsWhere.join(QStringLiteral(" AND "))));
                    bindAll(t.get());
                    bindNamed(t.get(), ":stmAll", stm > 0 ? stm : int64_t(0));
                    t.step();
                    c.args[10] = Variant(int32_t(t.int64(0)));
                    c.args[11] = Variant(roundTo(t.real(1), 6) + 0.0);
                    return;
                }
                QStringList terms = where;
                if (!textMatch.isEmpty()) terms << QStringLiteral("G.IDX IN (SELECT rowid FROM GoodsText WHERE GoodsText MATCH :candidates)");
                const QString counted = terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
                auto bindCounted = [&](sqlite3_stmt* st) {
                    bindAll(st);
                    bindNamed(st, ":candidates", textMatch);
                };
                // One pass over the goods: the count and the stock of each (its rows through the stock index).
                Stmt count(db, QStringLiteral("SELECT count(*), total((SELECT total(S.STORAGENUMBER) FROM BEIM_STOINFOR S WHERE S.GOODSIDX = G.IDX%1)) "
                                              "FROM BEIM_GOODS G")
                                       .arg(stm > 0 ? QStringLiteral(" AND S.STMIDX = :stm") : QString()) +
                                   counted);
                bindCounted(count.get());
                count.step();
                c.args[10] = Variant(int32_t(count.int64(0)));
                c.args[11] = Variant(count.real(1));
            };

            const QString page =
                QStringLiteral("SELECT * FROM BEIM_GOODS G") + (whereText.isEmpty() ? QStringLiteral(" WHERE ") : whereText + QStringLiteral(" AND ")) +
                (after.isEmpty() ? QStringLiteral("1") : QStringLiteral("G.GOODCODE > :after")) + QStringLiteral(" ORDER BY G.GOODCODE LIMIT :limit");
            QString sql;
            if (mode == 1) {
                QStringList cols{QStringLiteral("G.IDX"),
                                 QStringLiteral("G.GOODCODE"),
                                 QStringLiteral("G.GOODNAME"),
                                 QStringLiteral("G.GOODSPEC"),
                                 QStringLiteral("G.TIAOMA"),
                                 QStringLiteral("G.PINYINCODE"),
                                 QStringLiteral("%1 AS SortName").arg(QLatin1String(kSortName)),
                                 QStringLiteral("%1 AS UnitName").arg(QLatin1String(kUnitName)),
                                 QStringLiteral("G.COSTCHECKIDX = 10003 AS BatchNumber"),
                                 QStringLiteral("G.COSTCHECKIDX"),
                                 QStringLiteral("G.SORTIDX")};
                if (lookPrice) cols << QStringLiteral("%1 AS MOVEPRICE").arg(QLatin1String(kMovePrice));
                cols << QStringLiteral("G.ZIDINGYI1 AS zidingyi1") << QStringLiteral("G.ZIDINGYI2 AS zidingyi2") << QStringLiteral("G.ZIDINGYI3 AS zidingyi3")
                     << QStringLiteral("%1 AS FACTSTORAGE").arg(QLatin1String(kTotalStock))
                     << QStringLiteral("(SELECT total(STORAGENUMBER) FROM BEIM_STOINFOR WHERE GOODSIDX = G.IDX AND STMIDX = :stm) AS StmStorageNum")
                     << QStringLiteral(":stm AS STMIDX") << QStringLiteral("G.LingShouJia") << QStringLiteral("G.PiFaJia") << QStringLiteral("G.HuiYuanJia")
                     << QStringLiteral("G.CuXiaoJia") << QStringLiteral("G.CaiGouJia") << QStringLiteral("CAST(G.CaiGouJia AS REAL) AS LASTBUYPRICE")
                     << QStringLiteral("CAST(G.PiFaJia AS REAL) AS CONSULTSELLPRICE") << QStringLiteral("CAST(G.LingShouJia AS REAL) AS LASTSPRICE")
                     << QStringLiteral("CAST(G.CaiGouJia AS REAL) AS CONSULTBUYPRICE");
                QStringList outer{QStringLiteral("P.*")};
                // The partner's last prices are filled in once the page's goods are known.
                for (const LastPrice& l : kLastPrices)
                    outer << QStringLiteral("0.0 AS %1").arg(QLatin1String(l.price)) << QStringLiteral("0.0 AS %1").arg(QLatin1String(l.agio));
                outer << QStringLiteral("1.0 AS UnitRate") << QStringLiteral("P.NUNITS > 1 AS isMUnit");
                cols << QStringLiteral("(SELECT count(*) FROM BEIM_GOODSUB WHERE MAINTABLEIDX = G.IDX) AS NUNITS");
                // The outer list names P's columns one by one, so the helper columns stay out of the packet.
                QStringList named;
                for (const QString& col : cols) {
                    const int as = col.lastIndexOf(QLatin1String(" AS "));
                    const QString name = as >= 0 ? col.mid(as + 4) : col.section(QLatin1Char('.'), -1);
                    if (name == QLatin1String("NUNITS")) continue;
                    named << QStringLiteral("P.") + name;
                }
                outer.removeFirst();
                sql = QStringLiteral("SELECT %1, %2 FROM (SELECT %3 FROM (%4) G) P ORDER BY P.GOODCODE")
                          .arg(named.join(QStringLiteral(", ")), outer.join(QStringLiteral(", ")), cols.join(QStringLiteral(", ")), page);
            } else {
                QStringList cols{QStringLiteral("G.IDX"),
                                 QStringLiteral("%1 AS SortName").arg(QLatin1String(kSortName)),
                                 QStringLiteral("G.GOODCODE AS GoodCode"),
                                 QStringLiteral("G.GOODNAME AS GoodName"),
                                 QStringLiteral("G.GOODSPEC AS GoodSpec"),
                                 QStringLiteral("G.TIAOMA AS TiaoMa"),
                                 QStringLiteral("%1 AS GoodUnit").arg(QLatin1String(kUnitName)),
                                 QStringLiteral("%1 AS StorageNumber").arg(QLatin1String(kTotalStock))};
                if (lookPrice) cols << QStringLiteral("%1 AS MovePrice").arg(QLatin1String(kMovePrice));
                cols << QStringLiteral("G.LingShouJia") << QStringLiteral("G.PiFaJia") << QStringLiteral("G.CuXiaoJia") << QStringLiteral("G.HuiYuanJia")
                     << QStringLiteral("G.PINYINCODE AS PinYinCode") << QStringLiteral("G.ZIDINGYI1 AS ZiDingYi1") << QStringLiteral("G.ZIDINGYI2 AS ZiDingYi2")
                     << QStringLiteral("G.ZIDINGYI3 AS ZiDingYi3") << QStringLiteral("G.STOPUSE AS StopUse")
                     << QStringLiteral("G.COSTCHECKIDX AS CostCheckIDX");
                sql = QStringLiteral("SELECT %1 FROM (%2) G ORDER BY G.GOODCODE").arg(cols.join(QStringLiteral(", ")), page);
            }
            Stmt st(db, sql);
            bindAll(st.get());
            DataPacket rows = stepToPacket(st.get());  // as values: the units of the page's goods are added below
            if (mode == 1 && arg4 >= 1 && !rows.rows.empty()) {
                const int idxField = rows.fieldIndex(QStringLiteral("IDX"));
                std::vector<int64_t> goods;
                QHash<int64_t, int> rowOf;
                for (size_t r = 0; r < rows.rows.size(); ++r) {
                    goods.push_back(rows.rows[r][size_t(idxField)].toInt64());
                    rowOf.insert(goods.back(), int(r));
                }
                const QString goodsJson = jsonInts(goods);
                for (const LastPrice& l : kLastPrices) fillLastPrice(db, l, arg4, goodsJson, rows, rowOf);
            }
            if (after.isEmpty()) {
                if (pageSize <= 0 || int(rows.rows.size()) < pageSize) {
                    // The first page holds the whole search: its totals are the page's own.
                    const int q = rows.fieldIndex(QLatin1String(mode == 1 ? (stm > 0 ? "StmStorageNum" : "FACTSTORAGE") : "StorageNumber"));
                    double sum = 0;
                    for (const VariantList& r : rows.rows) sum += r[size_t(q)].toDouble();
                    c.args[10] = Variant(int32_t(rows.rows.size()));
                    c.args[11] = Variant(sum);
                } else {
                    countTotals();
                }
            }
            if (!rows.rows.empty()) {
                const int codeField = rows.fieldIndex(QStringLiteral("GOODCODE"));
                c.args[7] = Variant(makeKey(rows.rows.back()[size_t(codeField)].toString()));
            }
            c.args[8] = Variant(std::move(rows));
            return true;
        }(&failure);
    } catch (const DbError& e) {
        done = false;
        failure = e.text();
    }
    if (!done) {
        c.args[8] = Variant(failure);
        c.failure = QStringLiteral("QuerySelectGood: %1").arg(failure);
    }
    c.args[9] = Variant(done);
}

}  // namespace belq::server
