// The paged goods search, measured side by side in one run: an account set with 100,000 goods in 10
// warehouses (1,000,000 stock rows) and a partner's bills; the server's handler of one picker page
// of 50 (mode 1, with the partner's last prices and the warehouse's stock) and of one list page
// (mode 2, text search), each ÷ a hand-written SQLite query of the same page in the same process.
// The first page also counts the search (its totals); a next page does not.
#include "BenchSupport.h"
#include "net/Methods.h"
#include "net/Server.h"
#include "query/GoodsQuery.h"
#include "store/Store.h"

#include "GoodsFilter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace belq;
using namespace belq::server;

namespace {

void seed(sqlite3* db) {
    exec(db, "BEGIN");
    exec(db, "INSERT INTO BEIM_UNIT (IDX, UNIT) VALUES (1, '个'), (2, '箱')");
    for (int w = 1; w <= 10; ++w) exec(db, QStringLiteral("INSERT INTO DEIM_STM (IDX, STMCOD, STMNAM) VALUES (%1, 'W%1', '仓库%1')").arg(w));
    for (int s = 1; s <= 20; ++s)
        exec(db, QStringLiteral("INSERT INTO BEIM_GOODSORT (IDX, PareantIDX, SortCode, SortName) VALUES (%1, 0, '%2', '类别%1')")
                     .arg(s)
                     .arg(s, 3, 10, QLatin1Char('0')));
    Stmt g(db, QStringLiteral("INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, GOODSPEC, PINYINCODE, SORTIDX, COSTCHECKIDX, LingShouJia, CaiGouJia) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 10002, 9.5, 6)"));
    Stmt u(db, QStringLiteral("INSERT INTO BEIM_GOODSUB (MAINTABLEIDX, UNITIDX, BASICUNIT, UNITRATE) VALUES (?1, 1, 1, 1)"));
    Stmt s(db, QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE) VALUES (?1, ?2, ?3, 5.5)"));
    for (int i = 1; i <= 100000; ++i) {
        g.bind(1, int64_t(i)).bind(2, QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'))).bind(3, QStringLiteral("货品%1").arg(i));
        g.bind(4, QStringLiteral("规格%1").arg(i % 997)).bind(5, QStringLiteral("hp%1").arg(i)).bind(6, int64_t(1 + i % 20));
        g.step();
        g.reset();
        u.bind(1, int64_t(i));
        u.step();
        u.reset();
        for (int w = 1; w <= 10; ++w) {
            s.bind(1, int64_t(i)).bind(2, int64_t(w)).bind(3, double((i + w) % 50));
            s.step();
            s.reset();
        }
    }
    // Partner 5: 2,000 sales bills and 2,000 purchase bills of 5 lines over the first goods.
    std::mt19937 rng(7);
    Stmt mh(db, QStringLiteral("INSERT INTO DEIM_SALEBILLMTB (IDX, BILLDATE, TRADEUNITIDX, ISCANCLE) VALUES (?1, ?2, ?3, 0)"));
    Stmt ml(db, QStringLiteral("INSERT INTO DEIM_SALEBILLSUB (MAINTABLEIDX, GoodID, UNITPRICE, AGIO) VALUES (?1, ?2, ?3, 0.95)"));
    Stmt ph(db, QStringLiteral("INSERT INTO DEIM_STOCKMTB (IDX, BILLDATE, PROVIDERIDX, ISCANCLE) VALUES (?1, ?2, ?3, 0)"));
    Stmt pl(db, QStringLiteral("INSERT INTO DEIM_STOCKSUB (MAINTABLEIDX, GoodID, UNITPRICE, AGIO) VALUES (?1, ?2, ?3, 1)"));
    for (int b = 1; b <= 2000; ++b) {
        const QString day = QStringLiteral("2026-%1-%2").arg(1 + b % 12, 2, 10, QLatin1Char('0')).arg(1 + b % 28, 2, 10, QLatin1Char('0'));
        for (auto* h : {&mh, &ph}) {
            h->bind(1, int64_t(b)).bind(2, day).bind(3, int64_t(b % 3 == 0 ? 6 : 5));
            h->step();
            h->reset();
        }
        for (int l = 0; l < 5; ++l) {
            for (auto* line : {&ml, &pl}) {
                line->bind(1, int64_t(b)).bind(2, int64_t(1 + rng() % 300)).bind(3, double(5 + rng() % 20));
                line->step();
                line->reset();
            }
        }
    }
    exec(db, "COMMIT");
    exec(db, "ANALYZE");
}

// The same page by hand: the goods rows of the page with their unit, stock and cost, and the
// partner's last price of each of the six bill kinds (mode 1); or the list columns (mode 2). The last
// prices go from each goods' lines to their bills by key: left to itself, SQLite walks the partner's
// index of bills for them, which costs a goods the partner never bought a pass over all his bills.
const char* kHandPicker =
    "SELECT G.IDX, G.GOODCODE, G.GOODNAME, G.GOODSPEC, G.TIAOMA, G.PINYINCODE, "
    "(SELECT U.UNIT FROM BEIM_GOODSUB S JOIN BEIM_UNIT U ON U.IDX = S.UNITIDX WHERE S.MAINTABLEIDX = G.IDX ORDER BY S.IDX LIMIT 1), "
    "(SELECT SortName FROM BEIM_GOODSORT WHERE IDX = G.SORTIDX), "
    "(SELECT total(STORAGENUMBER) FROM BEIM_STOINFOR WHERE GOODSIDX = G.IDX), "
    "(SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = G.IDX AND STMIDX = 3), "
    "(SELECT total(COSTPRICE * STORAGENUMBER) / total(STORAGENUMBER) FROM BEIM_STOINFOR WHERE GOODSIDX = G.IDX), "
    "(SELECT S.UNITPRICE FROM DEIM_SALEBILLSUB S JOIN DEIM_SALEBILLMTB M NOT INDEXED ON M.IDX = S.MAINTABLEIDX WHERE S.GoodID = G.IDX AND M.TRADEUNITIDX = 5 "
    " AND M.ISCANCLE = 0 ORDER BY M.BILLDATE DESC, M.IDX DESC LIMIT 1), "
    "(SELECT S.UNITPRICE FROM DEIM_STOCKSUB S JOIN DEIM_STOCKMTB M NOT INDEXED ON M.IDX = S.MAINTABLEIDX WHERE S.GoodID = G.IDX AND M.PROVIDERIDX = 5 "
    " AND M.ISCANCLE = 0 ORDER BY M.BILLDATE DESC, M.IDX DESC LIMIT 1), "
    "(SELECT S.UNITPRICE FROM DEIM_RESTOCKSUB S JOIN DEIM_RESTOCKMTB M NOT INDEXED ON M.IDX = S.MAINTABLEIDX WHERE S.GoodID = G.IDX AND M.PROVIDERIDX = 5 "
    " AND M.ISCANCLE = 0 ORDER BY M.BILLDATE DESC, M.IDX DESC LIMIT 1), "
    "(SELECT S.UNITPRICE FROM DEIM_SALERECEDESUB S JOIN DEIM_SALERECEDEMTB M NOT INDEXED ON M.IDX = S.MAINTABLEIDX WHERE S.GoodID = G.IDX AND M.TRADEUNITIDX = "
    "5 "
    " AND M.ISCANCLE = 0 ORDER BY M.BILLDATE DESC, M.IDX DESC LIMIT 1), "
    "(SELECT S.UNITPRICE FROM DEIM_STOCKORDERSUB S JOIN DEIM_STOCKORDERMTB M NOT INDEXED ON M.IDX = S.MAINTABLEIDX WHERE S.GoodID = G.IDX AND M.PRIVIDERIDX = "
    "5 "
    " AND M.ISCANCLE = 0 ORDER BY M.BILLDATE DESC, M.IDX DESC LIMIT 1), "
    "(SELECT S.UNITPRICE FROM DEIM_SALEORDERSUB S JOIN DEIM_SALEORDERMTB M NOT INDEXED ON M.IDX = S.MAINTABLEIDX WHERE S.GoodID = G.IDX AND M.TRADEUNITIDX = 5 "
    " AND M.ISCANCLE = 0 ORDER BY M.BILLDATE DESC, M.IDX DESC LIMIT 1) "
    "FROM BEIM_GOODS G WHERE G.STOPUSE = 0 AND G.GOODCODE > ?1 ORDER BY G.GOODCODE LIMIT 50";
const char* kHandList =
    "SELECT G.IDX, G.GOODCODE, G.GOODNAME, G.GOODSPEC, G.TIAOMA, G.LingShouJia, G.PiFaJia, G.CuXiaoJia, G.HuiYuanJia, "
    "(SELECT U.UNIT FROM BEIM_GOODSUB S JOIN BEIM_UNIT U ON U.IDX = S.UNITIDX WHERE S.MAINTABLEIDX = G.IDX ORDER BY S.IDX LIMIT 1), "
    "(SELECT SortName FROM BEIM_GOODSORT WHERE IDX = G.SORTIDX), "
    "(SELECT total(STORAGENUMBER) FROM BEIM_STOINFOR WHERE GOODSIDX = G.IDX), "
    "(SELECT total(COSTPRICE * STORAGENUMBER) / total(STORAGENUMBER) FROM BEIM_STOINFOR WHERE GOODSIDX = G.IDX) "
    "FROM BEIM_GOODS G WHERE G.STOPUSE = 0 AND G.GOODSPEC LIKE ?2 ESCAPE '\\' AND G.GOODCODE > ?1 ORDER BY G.GOODCODE LIMIT 50";

double handPage(sqlite3* db, const char* sql, const QString& after, bool count, const QString& like, QString* last = nullptr) {
    QElapsedTimer t;
    t.start();
    if (count) {
        Stmt c(db, like.isEmpty() ? QStringLiteral("SELECT count(*) FROM BEIM_GOODS G WHERE G.STOPUSE = 0")
                                  : QStringLiteral("SELECT count(*) FROM BEIM_GOODS G WHERE G.STOPUSE = 0 AND G.GOODSPEC LIKE ?1 ESCAPE '\\'"));
        if (!like.isEmpty()) c.bind(1, like);
        c.step();
        Stmt q(db, like.isEmpty()
                       ? QStringLiteral(
                             "SELECT total(S.STORAGENUMBER) FROM BEIM_STOINFOR S JOIN BEIM_GOODS G ON G.IDX = S.GOODSIDX WHERE G.STOPUSE = 0 AND S.STMIDX = 3")
                       : QStringLiteral("SELECT total(S.STORAGENUMBER) FROM BEIM_STOINFOR S JOIN BEIM_GOODS G ON G.IDX = S.GOODSIDX WHERE G.STOPUSE = 0 AND "
                                        "G.GOODSPEC LIKE ?1 ESCAPE '\\'"));
        if (!like.isEmpty()) q.bind(1, like);
        q.step();
    }
    Stmt st(db, QString::fromLatin1(sql));
    st.bind(1, after);
    if (!like.isEmpty()) st.bind(2, like);
    int rows = 0;
    double sink = 0;
    while (st.step()) {
        ++rows;
        if (last) *last = st.text(1);
        for (int c = 0; c < sqlite3_column_count(st.get()); ++c) sink += sqlite3_column_double(st.get(), c);
    }
    (void)sink;
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ServerOptions options;
    options.dataDir = dir.path();
    ServerContext ctx(options);
    ctx.store.initSystem();
    QString error;
    QFile script(QCoreApplication::applicationDirPath() + QStringLiteral("/InitAccount.sql"));
    if (!script.open(QIODevice::ReadOnly) || !ctx.store.createDatabase(QStringLiteral("bench"), &error) ||
        !ctx.store.runScript(QStringLiteral("bench"), QString::fromUtf8(script.readAll()), &error)) {
        fprintf(stderr, "cannot make the account set: %s\n", qPrintable(error));
        return 1;
    }
    sqlite3* db = ctx.store.open(QStringLiteral("bench"));
    QElapsedTimer seedTime;
    seedTime.start();
    seed(db);
    printf("seeded 100,000 goods × 10 warehouses and 4,000 bills in %.1f s\n", seedTime.elapsed() / 1000.0);

    DbPool pool(ctx.store);
    Identity who;
    who.companyIdx = 1, who.accountIdx = 1, who.databaseName = QStringLiteral("bench"), who.userIdx = 1, who.userName = QStringLiteral("admin");
    who.lookPrice = true;
    Session session(QStringLiteral("bench"));
    auto serverPage = [&](int mode, int partnerOrKind, int stm, const QString& cond, const QString& key, QString* next) {
        VariantList args{Variant(int32_t(mode)),
                         Variant(QStringLiteral("bench")),
                         Variant(int32_t(1)),
                         Variant(true),
                         Variant(int32_t(partnerOrKind)),
                         Variant(int32_t(stm)),
                         Variant(cond),
                         Variant(key),
                         Variant(),
                         Variant(false),
                         Variant(int32_t(0)),
                         Variant(0.0),
                         Variant(int32_t(50)),
                         Variant(false)};
        QueryContext q{args, who, pool, ctx, session, {}};
        QElapsedTimer t;
        t.start();
        runQueryMethod(*findQueryMethod(QStringLiteral("QuerySelectGood")), q);  // in its transaction, as the server runs it
        const double ms = t.nsecsElapsed() / 1e6;
        if (!args[9].toBool()) fprintf(stderr, "page failed: %s\n", qPrintable(args[8].toString()));
        if (next) *next = args[7].toString();
        return ms;
    };

    // The key of a page in the middle of the list (the server's, and the code it stands after).
    QString middleKey, secondKey;
    {
        QString key;
        for (int i = 0; i < 20; ++i) {
            serverPage(1, 5, 3, QString(), key, &key);
            if (i == 0) secondKey = key;
        }
        middleKey = key;
    }
    QString middleCode;  // 20 pages of 50 in, by hand
    for (int i = 0; i < 20; ++i) handPage(db, kHandPicker, middleCode, false, QString(), &middleCode);
    const QString byStandard = goodsfilter::byText(QStringLiteral("GOODSPEC"), QStringLiteral("规格99"));
    const QString like = goodsfilter::containsPattern(QStringLiteral("规格99"));

    struct Figures {
        std::vector<double> server, hand;
    } pickFirst, pickNext, pickSecond, listFirst, listNext;
    QString listKey;
    serverPage(2, 2, 0, byStandard, QString(), &listKey);
    QString listCode;
    handPage(db, kHandList, QString(), false, like, &listCode);
    const int rounds = 41;
    for (int r = 0; r < rounds; ++r) {
        // Interleaved, so that both sides see the same cache state.
        pickFirst.server.push_back(serverPage(1, 5, 3, QString(), QString(), nullptr));
        pickFirst.hand.push_back(handPage(db, kHandPicker, QString(), true, QString()));
        pickNext.server.push_back(serverPage(1, 5, 3, QString(), middleKey, nullptr));
        pickSecond.server.push_back(serverPage(1, 5, 3, QString(), secondKey, nullptr));
        pickNext.hand.push_back(handPage(db, kHandPicker, middleCode, false, QString()));
        listFirst.server.push_back(serverPage(2, 2, 0, byStandard, QString(), nullptr));
        listFirst.hand.push_back(handPage(db, kHandList, QString(), true, like));
        listNext.server.push_back(serverPage(2, 2, 0, byStandard, listKey, nullptr));
        listNext.hand.push_back(handPage(db, kHandList, listCode, false, like));
    }
    auto line = [](const char* label, const Figures& f) {
        const double s = bench::median(f.server), h = bench::median(f.hand);
        printf("%-58s server %8.3f ms  hand %8.3f ms  ratio %5.2f  (targets: < 5 ms, ≤ 2)\n", label, s, h, h > 0 ? s / h : 0);
    };
    line("picker, first page of 50 with totals (partner, warehouse)", pickFirst);
    line("picker, page 21 of 50 (partner, warehouse)", pickNext);
    line("list, text search, first page with totals", listFirst);
    line("list, text search, next page", listNext);
    // What the totals add to a first page: the first page ÷ a next page of the same search. The picker's
    // page 2 holds goods like those of page 1 (the partner's last prices found for each of them); page
    // 21 holds goods without bills of the partner, so it costs less than either.
    auto pages = [](const char* label, const std::vector<double>& first, const std::vector<double>& next) {
        const double f = bench::median(first), n = bench::median(next);
        printf("%-58s %8.3f ms ÷ %8.3f ms = %5.2f  (target ≤ 3)\n", label, f, n, n > 0 ? f / n : 0);
    };
    pages("picker, first page with totals ÷ page 2", pickFirst.server, pickSecond.server);
    pages("picker, first page with totals ÷ page 21", pickFirst.server, pickNext.server);
    pages("list, text search, first page with totals ÷ next page", listFirst.server, listNext.server);
    sqlite3_close(db);
    return 0;
}
