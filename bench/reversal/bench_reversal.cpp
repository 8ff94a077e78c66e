// The red reversal against a real AppServer child, on both costing settings (per goods, per warehouse:
// DEIM_SYSACT.isFenCang), in a set that refuses negative stock. Every history is the posting's own
// (every bill saved and audited through the server), so the same benchmark measures whichever engine
// the server runs. Four parts, their figures side by side at the end:
//
// (a) reversal: the reversal of a purchase (1,000 @ 10 of a new goods into the first warehouse) after
//     N later ledger rows of that goods, of a kit made of it and of the kit's other part, by audited
//     bills in a cycle: a purchase (200 lines of 4 at 11 to 15), a sale (200 lines of 1), a transfer to
//     the second warehouse (100 lines: a row out and a row in), a sales return into the second
//     warehouse quoting each line of that sale, a purchase return quoting each line of that purchase,
//     an assembly of 50 kits from the first warehouse into the second (2 of the goods and 1 part
//     each) and a disassembly of 25 of them back into the first, the parts' prices left empty. Beside
//     the set's other goods: R rows of sales returns, each quoting a sale line, into the second
//     warehouse. Timed from the call to its answer; each size on a new goods three times (median and
//     slowest); beside the first reversal at the largest N a second clerk saves one-line purchases in
//     a loop on his own connection, his longest wait printed beside the figures.
// (b) mend: an older ledger of M rows in all (a goods with its kit for every 10,000 rows, up to ten, a
//     cycle above of one after a cycle of the next; 50 bills of the goods next in turn reversed two
//     bills after they were posted: purchases at a mistyped price, sales and transfers) on a server of
//     its own for each setting. The history is made by this build, then turned into what an older
//     layout left, with the server stopped: no cost rule or cost before on any ledger row, no row
//     marked undone, and the mend asked for (PostingMend), as an upgrade from that layout asks it.
//     The server is then started and timed from its start to the port and to the answer of the first
//     one-line audit, while a clerk saves one-line purchases from the start (his longest wait); beside
//     the same restart of the same books without the mend. The server's log lines on the mend are
//     printed where there are any.
// (c) refused: a clerk with the purchase right alone reverses his own purchase after N later moves (the
//     cycle above) and a sale dated in the closed last month posted after them: the reversal is
//     refused, naming the month. Timed once alone; then for a window a colleague with the sales right
//     alone saves one-line sales in a loop, first alone, then while the first clerk repeats the
//     refused reversal from 8 sessions, then while he does so each time after saving, auditing and
//     reversing a one-unit purchase of his own: the colleague's median and longest wait and his saves
//     in each window. Every loop saves on a day of its own after today (a day takes 9,999 numbers of a
//     bill type).
// (d) restart: costed per warehouse, L sale lines of one unit from the first warehouse after a purchase
//     of it, each returned into the second warehouse by a line quoting it, in sale order or the latest
//     sale first; the purchase's reversal timed in each, side by side.
//
// Arguments (quick sizes by default; --full: the sizes, as written after each option):
//   --moves N[,N...]  later moves of (a)                      (1000;   --full 1000,10000,100000)
//   --returns R       sales-return rows of other goods, (a)    (3000;   --full 30000)
//   --rounds K        histories of each size in (a)            (3)
//   --mend-rows M     ledger rows of (b)                       (10000;  --full 100000)
//   --mend-reversals  older reversals in (b)                   (50)
//   --refused N       later moves of (c)                       (1000;   --full 40000)
//   --sessions S      the refusing clerk's sessions in (c)     (8)
//   --window T        seconds of each window of (c)            (5;      --full 20)
//   --restart L       returned sale lines of (d)               (2000;   --full 6000)
//   --parts a,b,c,d   the parts to run                         (all)
// Bare numbers are later moves of (a), as --moves.
#include "BenchSupport.h"
#include "BillCalls.h"
#include "DemoFiles.h"
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "posting/BillTypes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace belq;
using namespace belq::test;

namespace {

using server::posting::BillType;

constexpr int kPurchase = 2, kSale = 14, kTransfer = 12, kSaleReturn = 16, kPurchaseReturn = 10, kAssemble = 208, kDisassemble = 209;
constexpr int kLines = 200;              // lines of one later bill
constexpr int kCallTimeoutMs = 3600000;  // a call the bench waits for: the figures say how long it took
constexpr double kMistake = 1e6;         // the mistyped price of (b)

const BillType& typeOf(int type) { return *server::posting::goodsBillType(type); }

struct Books {
    int64_t w1 = 0, w2 = 0, partner = 0;
};

// A bill of `type` dated `day`: the partner, `out` and `in` in the type's warehouse columns.
FixtureFields header(int type, const Books& b, int64_t out, int64_t in, const QDate& day = QDate::currentDate()) {
    const BillType& t = typeOf(type);
    FixtureFields h{
        {QStringLiteral("BILLDATE"), Variant(day)}, {QStringLiteral("DepartID"), Variant(int64_t(1))}, {QStringLiteral("OperID"), Variant(int64_t(1))}};
    if (t.counterpart) h.append({QString::fromLatin1(t.counterpart), Variant(t.tradeUnit ? b.partner : int64_t(1))});
    if (t.whOut) h.append({QString::fromLatin1(t.whOut), Variant(out)});
    if (t.whIn && (!t.whOut || qstrcmp(t.whOut, t.whIn) != 0)) h.append({QString::fromLatin1(t.whIn), Variant(in)});
    return h;
}

// One line of a bill: `q` of `goods` at `price`, quoting line `quoted` of the bill the type quotes
// (0: none).
struct Line {
    int64_t goods;
    double q;
    double price;
    int64_t quoted = 0;
};

std::vector<FixtureFields> billLines(int type, const std::vector<Line>& ls) {
    const BillType& t = typeOf(type);
    QList<GoodsLine> plain;
    for (const Line& l : ls) plain.append({l.goods, l.q, l.price});
    std::vector<FixtureFields> out = goodsBillLines(t, plain);
    for (size_t i = 0; i < ls.size(); ++i)
        if (ls[i].quoted) out[i].append({QString::fromLatin1(t.quote.lineColumn), Variant(ls[i].quoted)});
    return out;
}

// `count` lines of `q` of `goods` at `price`.
std::vector<Line> same(int count, int64_t goods, double q, double price) { return std::vector<Line>(size_t(count), Line{goods, q, price}); }

int posted(Client& c, int type, const FixtureFields& h, const std::vector<Line>& ls, const QDate& day = QDate::currentDate()) {
    return postedGoodsBill(c.main, type, day, h, billLines(type, ls));
}

// Answers the reversal's success and, when refused, its reason.
bool reversed(Client& c, int type, int idx, QString* why = nullptr) {
    const BillType& t = typeOf(type);
    const BillAnswer a = postBillAnswer(c.main, t.unaudit, t.unauditMethod, idx);
    if (why) *why = a.error;
    return a.ok;
}

// A goods of a history with the kit made of it and the kit's other part.
struct Family {
    int64_t goods = 0, part = 0, kit = 0;
    int turn = 0;
    int sale = 0, purchase = 0;  // the last of each, which the returns quote
};

// The later bills of a history, in a cycle of seven kinds (see the file's head).
struct History {
    DemoFiles& f;
    Client& c;
    Books b;
    int seq = 0;

    int64_t newGoods(const char* code, const char* name) {
        ++seq;
        return f.newGoods(QStringLiteral("%1%2").arg(QLatin1String(code)).arg(seq), QStringLiteral("%1%2").arg(QString::fromUtf8(name)).arg(seq),
                          {{"COSTCHECKIDX", 10002}});
    }
    // A new family; its kit's other part bought in plenty (one ledger row).
    Family newFamily() {
        Family h;
        h.goods = newGoods("RV", "冲销货品");
        h.part = newGoods("RVP", "冲销配件");
        h.kit = newGoods("RVK", "冲销套件");
        posted(c, kPurchase, header(kPurchase, b, b.w1, b.w1), {{h.part, 1e6, 30}});
        return h;
    }
    std::vector<int64_t> linesOf(int type, int bill) {
        std::vector<int64_t> out;
        server::Stmt st(f.db, QStringLiteral("SELECT IDX FROM %1 WHERE MAINTABLEIDX = %2 ORDER BY IDX").arg(QLatin1String(typeOf(type).lines)).arg(bill));
        while (st.step()) out.push_back(st.int64(0));
        return out;
    }
    std::vector<Line> quoting(int type, int bill, int64_t goods, double q, double price) {
        std::vector<Line> out;
        for (int64_t l : linesOf(type, bill)) out.push_back({goods, q, price, l});
        return out;
    }
    // Posts the next bill of `h`'s cycle, of `left` ledger rows at most; answers the rows it posted.
    int next(Family& h, int left) {
        static constexpr int kRows[] = {kLines, kLines, kLines, kLines, kLines, 151, 76};
        const int kind = h.turn % 7;
        if (left < kRows[kind]) {
            posted(c, kPurchase, header(kPurchase, b, b.w1, b.w1), same(left, h.goods, 1, 12));
            return left;
        }
        switch (kind) {
            case 0:
                h.purchase = posted(c, kPurchase, header(kPurchase, b, b.w1, b.w1), same(kLines, h.goods, 4, 11 + (h.turn / 7) % 5));
                break;
            case 1:
                h.sale = posted(c, kSale, header(kSale, b, b.w1, b.w1), same(kLines, h.goods, 1, 20));
                break;
            case 2:
                posted(c, kTransfer, header(kTransfer, b, b.w1, b.w2), same(kLines / 2, h.goods, 1, 0));
                break;
            case 3:
                posted(c, kSaleReturn, header(kSaleReturn, b, b.w2, b.w2), quoting(kSale, h.sale, h.goods, 1, 20));
                break;
            case 4:
                posted(c, kPurchaseReturn, header(kPurchaseReturn, b, b.w1, b.w1), quoting(kPurchase, h.purchase, h.goods, 1, 11));
                break;
            case 5: {
                FixtureFields k = header(kAssemble, b, b.w1, b.w2);
                k += FixtureFields{{QStringLiteral("GOODIDX"), Variant(h.kit)}, {QStringLiteral("NUM"), Variant(50.0)}};
                std::vector<Line> parts = same(100, h.goods, 1, 0);
                for (const Line& l : same(50, h.part, 1, 0)) parts.push_back(l);
                posted(c, kAssemble, k, parts);
                break;
            }
            default: {
                FixtureFields k = header(kDisassemble, b, b.w2, b.w1);
                k += FixtureFields{{QStringLiteral("GOODIDX"), Variant(h.kit)}, {QStringLiteral("NUM"), Variant(25.0)}};
                std::vector<Line> parts = same(50, h.goods, 1, 0);
                for (const Line& l : same(25, h.part, 1, 0)) parts.push_back(l);
                posted(c, kDisassemble, k, parts);
                break;
            }
        }
        ++h.turn;
        return kRows[kind];
    }
    // `n` later rows of `h`; answers the bills posted.
    int later(Family& h, int n) {
        int bills = 0;
        for (int moves = 0; moves < n; ++bills) moves += next(h, n - moves);
        return bills;
    }
    // `rows` rows of sales returns of other goods (ten of them), each quoting a sale line, into the
    // second warehouse.
    void otherReturns(int rows) {
        std::vector<int64_t> goods;
        for (int i = 0; i < 10; ++i) {
            goods.push_back(newGoods("RVO", "退货货品"));
            posted(c, kPurchase, header(kPurchase, b, b.w1, b.w1), {{goods.back(), double(rows / 10 + kLines), 8}});
        }
        for (int done = 0, i = 0; done < rows; ++i) {
            const int k = std::min(kLines, rows - done);
            const int64_t g = goods[size_t(i) % goods.size()];
            const int sale = posted(c, kSale, header(kSale, b, b.w1, b.w1), same(k, g, 1, 15));
            posted(c, kSaleReturn, header(kSaleReturn, b, b.w2, b.w2), quoting(kSale, sale, g, 1, 15));
            done += k;
        }
    }
};

// The ledger rows of a family's goods after row `after`.
int rowsAfter(DemoFiles& f, const Family& h, int64_t after) {
    return int(f.num(QStringLiteral("SELECT count(*) FROM StorLog WHERE GoodID IN (%1, %2, %3) AND IDX > %4").arg(h.goods).arg(h.part).arg(h.kit).arg(after)));
}
int64_t firstRow(DemoFiles& f, int type, int bill) {
    return int64_t(f.num(QStringLiteral("SELECT min(IDX) FROM StorLog WHERE BillType = %1 AND BillID = %2").arg(type).arg(bill)));
}

// The lines of bills of `type` and those of them that quote a line of the bill they return.
QString quotedLines(DemoFiles& f, int type) {
    const BillType& t = typeOf(type);
    const QString from = QStringLiteral("FROM %1").arg(QLatin1String(t.lines));
    return QStringLiteral("%1 of %2")
        .arg(f.num(QStringLiteral("SELECT count(*) %1 WHERE coalesce(%2, 0) > 0").arg(from, QLatin1String(t.quote.lineColumn))))
        .arg(f.num(QStringLiteral("SELECT count(*) ") + from));
}

int64_t newUser(DemoFiles& f, const QString& code, int rightObject) {
    const int64_t u = f.insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, "
                                              "LOOKCangku, LOOKZhanghu) VALUES ('%1', '%1', '', 0, 0, 1, 0, 1, 1, 1, 1)")
                                   .arg(code));
    f.exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (%1, %2, 1023)").arg(rightObject).arg(u));
    return u;
}

// A day of its own for the bills of a loop, after today: a day's bills of a type take at most 9,999
// numbers, which a colleague saving for a window at full size could use up.
QDate dayOfItsOwn() {
    static std::atomic<int> days{0};
    return QDate::currentDate().addDays(++days);
}

// A clerk saving one-line bills of `type` of his own goods in a loop on his own connection, on a day of
// its own (dayOfItsOwn; a new one after each 9,999 saves, the numbers of a day), until stopped or, with a
// window, until the window (from his first save) is over; each save's time from call to answer. A save still open at the window's end is waited for: its
// wait counts among the waits, but not among the saves answered within the window.
struct Clerk {
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};  // the loop is over (a failure ends it too)
    std::atomic<int> saves{0};
    int inWindow = 0;  // saves answered within the window
    std::vector<double> waitsMs;
    QString failure;
    std::thread thread;

    void start(int port, int user, int type, const Books& b, int64_t goods, double windowS = 0) {
        thread = std::thread([this, port, user, type, b, goods, windowS] {
            failure = failureOf([&] {
                QDate day = dayOfItsOwn();
                int onDay = 0;
                Client own(port);
                own.main.setTimeoutMs(kCallTimeoutMs);
                own.bind(user);
                QElapsedTimer window;
                window.start();
                while (!stop.load() && (windowS <= 0 || window.elapsed() < windowS * 1000)) {
                    if (onDay++ == 9999) day = dayOfItsOwn(), onDay = 1;
                    QElapsedTimer t;
                    t.start();
                    const VariantList r = saveGoodsBill(own.main, type, day, header(type, b, b.w1, b.w1, day), billLines(type, {{goods, 1, 9}}));
                    waitsMs.push_back(double(t.nsecsElapsed()) / 1e6);
                    if (!r[7].toBool()) throw std::runtime_error("clerk's save refused: " + r[8].toString().toStdString());
                    ++saves;
                    if (windowS > 0 && window.elapsed() <= windowS * 1000) ++inWindow;
                }
            });
            ended = true;
        });
    }
    // Waits for `saves` saves, or for the loop's end.
    void await(int n) const {
        while (saves.load() < n && !ended.load()) std::this_thread::yield();
    }
    // Stops the loop (or, with `window`, waits for its window to end); answers the longest wait.
    double finish(bool window = false) {
        if (!window) stop = true;
        if (thread.joinable()) thread.join();
        if (!failure.isEmpty()) fprintf(stderr, "clerk: %s\n", qPrintable(failure));
        return waitsMs.empty() ? 0 : *std::max_element(waitsMs.begin(), waitsMs.end());
    }
};

QString clerkText(double ms, int saves) { return QStringLiteral("%1 ms (%2 saves)").arg(ms, 0, 'f', 1).arg(saves); }
QString targetText(double target, double figure) {
    if (target <= 0) return QStringLiteral("-");
    return QStringLiteral("< %1 %2").arg(target, 0, 'f', 0).arg(figure < target ? QStringLiteral("[met]") : QStringLiteral("[missed]"));
}

void setting(DemoFiles& f, int fenCang) { f.exec(QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = %1, isDOWNZROE = 0").arg(fenCang), f.sys); }

constexpr std::pair<int, const char*> kSettings[] = {{0, "per goods"}, {1, "per warehouse"}};

struct Options {
    std::vector<int> moves{1000};
    int returns = 3000;
    int rounds = 3;
    int mendRows = 10000;
    int mendReversals = 50;
    int refused = 1000;
    int restart = 2000;
    int sessions = 8;
    double windowS = 5;
    QString parts = QStringLiteral("abcd");
};

// ---- (a) the reversal after N later moves

struct ReversalFigure {
    const char* setting;
    int moves;
    int bills;
    double buildS;
    std::vector<double> reversalMs;  // one a history
    double clerkMs;                  // < 0: no clerk beside it
    int clerkSaves;
};

bool reversalPart(LiveAppServer& server, DemoFiles& f, History& hist, const Options& o, int64_t clerkGoods, std::vector<ReversalFigure>& figures) {
    QElapsedTimer build;
    build.start();
    hist.otherReturns(o.returns);
    printf("(a) %d sales-return rows of other goods, each quoting a sale line, built in %.1f s\n", o.returns, double(build.nsecsElapsed()) / 1e9);
    const int largest = *std::max_element(o.moves.begin(), o.moves.end());
    for (const auto& [fenCang, name] : kSettings) {
        setting(f, fenCang);
        for (int n : o.moves) {
            ReversalFigure x{name, n, 0, 0, {}, -1, 0};
            for (int round = 0; round < o.rounds; ++round) {
                QElapsedTimer t;
                t.start();
                Family h = hist.newFamily();
                const int first = posted(hist.c, kPurchase, header(kPurchase, hist.b, hist.b.w1, hist.b.w1), {{h.goods, 1000, 10}});
                x.bills = hist.later(h, n);
                x.buildS += double(t.nsecsElapsed()) / 1e9;
                const int rows = rowsAfter(f, h, firstRow(f, kPurchase, first));
                if (rows != n) {
                    fprintf(stderr, "the history of %d later moves holds %d ledger rows after its first purchase\n", n, rows);
                    return false;
                }
                Clerk clerk;
                const bool beside = n == largest && round == 0;
                if (beside) {
                    clerk.start(server.port(), 1, kPurchase, hist.b, clerkGoods);
                    clerk.await(3);  // the clerk is saving before the reversal starts
                }
                QElapsedTimer rev;
                rev.start();
                QString why;
                const bool ok = reversed(hist.c, kPurchase, first, &why);
                x.reversalMs.push_back(double(rev.nsecsElapsed()) / 1e6);
                if (beside) {
                    x.clerkMs = clerk.finish();
                    x.clerkSaves = clerk.saves.load();
                }
                if (!ok) {
                    fprintf(stderr, "reversal refused (%s, %d later moves): %s\n", name, n, qPrintable(why));
                    return false;
                }
            }
            printf("  %-13s %7d later moves (%4d bills each, %d histories built in %6.1f s): reversal median %9.1f ms\n", name, n, x.bills, o.rounds, x.buildS,
                   bench::median(x.reversalMs));
            fflush(stdout);
            figures.push_back(std::move(x));
        }
    }
    printf("(a) lines quoting the line they return: %s sales-return lines, %s purchase-return lines\n", qPrintable(quotedLines(f, kSaleReturn)),
           qPrintable(quotedLines(f, kPurchaseReturn)));
    return true;
}

// ---- (b) the mend of an older ledger

struct Restart {
    double portMs = 0;   // from the start to the port
    double auditMs = 0;  // from the start to the first one-line audit's answer
    double clerkMs = 0;
    int clerkSaves = 0;
    QString failure;
};

struct MendFigure {
    const char* setting;
    int rows;
    int reversals;
    int returnRows;
    double buildS;
    Restart plain, mend;
    bool mended;         // no mend asked after it, every row with its cost rule
    QStringList logged;  // the log's lines on the mend
};

// Starts `server` (stopped) and times it to the port and to the answer of a one-line audit, while a
// clerk saves one-line purchases from the start.
Restart timedStart(LiveAppServer& server, const Books& b, int64_t goods, int64_t clerkGoods) {
    Restart r;
    QElapsedTimer t;
    t.start();
    if (!server.start()) {
        r.failure = QStringLiteral("AppServer did not start again: ") + server.errorString();
        return r;
    }
    r.portMs = double(t.nsecsElapsed()) / 1e6;
    Clerk clerk;
    clerk.start(server.port(), 1, kPurchase, b, clerkGoods);
    r.failure = failureOf([&] {
        Client c(server.port());
        c.main.setTimeoutMs(kCallTimeoutMs);
        c.bind();
        const VariantList s = saveGoodsBill(c.main, kPurchase, QDate::currentDate(), header(kPurchase, b, b.w1, b.w1), billLines(kPurchase, {{goods, 1, 10}}));
        if (!s[7].toBool()) throw std::runtime_error("the first save was refused: " + s[8].toString().toStdString());
        if (!(postBill(c.main, typeOf(kPurchase).auditMethod, typeOf(kPurchase).audit, s[6].toInt())[3].toBool()))
            throw std::runtime_error("the first audit was refused");
        r.auditMs = double(t.nsecsElapsed()) / 1e6;
    });
    clerk.await(clerk.saves.load() + 2);  // the clerk saves on after the audit
    r.clerkMs = clerk.finish();
    r.clerkSaves = clerk.saves.load();
    return r;
}

bool mendPart(const Options& o, std::vector<MendFigure>& figures) {
    for (const auto& [fenCang, name] : kSettings) {
        LiveAppServer server;
        if (!bench::startServer(server)) return false;
        MendFigure x{name, 0, 0, 0, 0, {}, {}, false, {}};
        Books b;
        int64_t clerkGoods = 0, goods = 0;
        {
            DemoFiles f(server.dataDir());
            f.openBooks();
            setting(f, fenCang);
            b.w1 = f.newWarehouse(QStringLiteral("冲销一号仓"));
            b.w2 = f.newWarehouse(QStringLiteral("冲销二号仓"));
            b.partner = f.newPartner(QStringLiteral("RV1"), QStringLiteral("冲销往来"));
            clerkGoods = f.newGoods(QStringLiteral("RVCLERK"), QStringLiteral("开单货品"), {{"COSTCHECKIDX", 10002}});
            Client c(server.port());
            c.main.setTimeoutMs(kCallTimeoutMs);
            c.bind();
            History hist{f, c, b};
            QElapsedTimer build;
            build.start();
            // Up to ten goods, each with some cycles of its own.
            std::vector<Family> fams;
            for (int i = 0; i < std::clamp(o.mendRows / 10000, 1, 10); ++i) {
                fams.push_back(hist.newFamily());
                posted(c, kPurchase, header(kPurchase, b, b.w1, b.w1), {{fams.back().goods, 1000, 10}});
            }
            goods = fams.front().goods;
            // The later bills a cycle of one goods after a cycle of the next; a mistake of the goods next in
            // turn every so many rows, reversed two bills later.
            const auto rows = [&] { return int(f.num(QStringLiteral("SELECT count(*) FROM StorLog"))); };
            const int start = rows();
            int have = start;
            const int every = std::max(1, (o.mendRows - start) / (o.mendReversals + 1));
            struct Mistake {
                int type, idx, wait;
            };
            std::vector<Mistake> pending;
            int made = 0;
            for (int bill = 0; have < o.mendRows; ++bill) {
                const size_t turn = size_t(bill / 7) % fams.size();
                have += hist.next(fams[turn], std::min(o.mendRows - have, kLines));
                for (Mistake& m : pending)
                    if (--m.wait == 0) {
                        QString why;
                        if (!reversed(c, m.type, m.idx, &why)) {
                            fprintf(stderr, "(b) the reversal of a mistake was refused: %s\n", qPrintable(why));
                            return false;
                        }
                        ++x.reversals;
                        have += m.type == kTransfer ? 2 : 1;
                    }
                std::erase_if(pending, [](const Mistake& m) { return m.wait <= 0; });
                if (made < o.mendReversals && have >= start + every * (made + 1) && have < o.mendRows) {
                    const int64_t g = fams[(turn + 1) % fams.size()].goods;
                    Mistake m{kPurchase, 0, 2};
                    if (made % 3 == 0)
                        m.idx = posted(c, kPurchase, header(kPurchase, b, b.w1, b.w1), {{g, 1, kMistake}});
                    else if (made % 3 == 1)
                        m.type = kSale, m.idx = posted(c, kSale, header(kSale, b, b.w1, b.w1), {{g, 3, 20}});
                    else
                        m.type = kTransfer, m.idx = posted(c, kTransfer, header(kTransfer, b, b.w1, b.w2), {{g, 3, 0}});
                    have += m.type == kTransfer ? 2 : 1;
                    pending.push_back(m);
                    ++made;
                }
            }
            for (const Mistake& m : pending) {
                QString why;
                if (!reversed(c, m.type, m.idx, &why)) {
                    fprintf(stderr, "(b) the reversal of a mistake was refused: %s\n", qPrintable(why));
                    return false;
                }
                ++x.reversals;
            }
            x.buildS = double(build.nsecsElapsed()) / 1e9;
            x.rows = rows();
            x.returnRows = int(f.num(QStringLiteral("SELECT count(*) FROM StorLog WHERE BillType IN (%1, %2)").arg(kSaleReturn).arg(kPurchaseReturn)));
            printf("(b) %-13s older ledger of %d rows (%d of returns, %d reversals) built in %.1f s\n", name, x.rows, x.returnRows, x.reversals, x.buildS);
            fflush(stdout);
        }
        // The same books started again as they are, then as an older layout left them.
        server.stop();
        x.plain = timedStart(server, b, goods, clerkGoods);
        if (!x.plain.failure.isEmpty()) {
            fprintf(stderr, "(b) restart: %s\n", qPrintable(x.plain.failure));
            return false;
        }
        server.stop();
        {
            sqlite3* db = nullptr;
            if (sqlite3_open((server.dataDir() + QStringLiteral("/Quorvel_demo.db")).toUtf8().constData(), &db) != SQLITE_OK) {
                fprintf(stderr, "(b) the account set's file cannot be opened\n");
                return false;
            }
            server::exec(db, "BEGIN");
            server::exec(db, "UPDATE StorLog SET CostRule = NULL, CostBefore = NULL, Undone = 0, ShareWeight = NULL");
            server::exec(db, "INSERT INTO PostingMend (PENDING) VALUES (1)");
            server::exec(db, "COMMIT");
            sqlite3_close(db);
        }
        const qsizetype logBefore = server.stderrText().size();
        x.mend = timedStart(server, b, goods, clerkGoods);
        if (!x.mend.failure.isEmpty()) fprintf(stderr, "(b) restart with the mend: %s\n", qPrintable(x.mend.failure));
        {
            DemoFiles f(server.dataDir());
            x.mended = f.num(QStringLiteral("SELECT count(*) FROM PostingMend")) == 0 &&
                       f.num(QStringLiteral("SELECT count(*) FROM StorLog WHERE CostRule IS NULL OR CostBefore IS NULL")) == 0;
        }
        static const QRegularExpression onMend(QStringLiteral("mend|ledger|StorLog|PostingMend|库存流水"), QRegularExpression::CaseInsensitiveOption);
        for (const QString& l : QString::fromUtf8(server.stderrText().mid(logBefore)).split(QLatin1Char('\n')))
            if (l.contains(onMend)) x.logged << l.trimmed();
        printf("(b) %-13s start to the first audit: %.1f ms as it was, %.1f ms with the mend%s\n", name, x.plain.auditMs, x.mend.auditMs,
               x.mended ? "" : " (the mend has not run)");
        fflush(stdout);
        figures.push_back(std::move(x));
    }
    return true;
}

// ---- (c) a refused reversal repeated beside a colleague's saves

// A colleague's window: his longest and median save, his saves within it, and the refusing clerk's
// answers in it (their median).
struct Window {
    double longestMs = 0, medianMs = 0;
    int saves = 0;
    int refusals = 0;
    double refusalMedian = 0;
};

struct RefusedFigure {
    const char* setting;
    int moves;
    QString refusal;
    double aloneMs;
    Window without, with, between;  // alone; beside the repeated refusal; beside it between the clerk's own reversals
};

bool refusedPart(LiveAppServer& server, DemoFiles& f, History& hist, const Options& o, int64_t clerkGoods, std::vector<RefusedFigure>& figures) {
    const int64_t buyer = newUser(f, QStringLiteral("rv_buyer"), kPurchase);
    const int64_t seller = newUser(f, QStringLiteral("rv_seller"), kSale);
    const int64_t buyersGoods = f.newGoods(QStringLiteral("RVBUYER"), QStringLiteral("采购员货品"), {{"COSTCHECKIDX", 10002}});
    const QDate lastMonth = QDate::currentDate().addMonths(-1);
    const QDate closedEnd(lastMonth.year(), lastMonth.month(), lastMonth.daysInMonth());
    const QString month = QStringLiteral("%1年%2月").arg(closedEnd.year()).arg(closedEnd.month());
    for (const auto& [fenCang, name] : kSettings) {
        setting(f, fenCang);
        RefusedFigure x{name, o.refused, {}, 0, {}, {}, {}};
        Family h = hist.newFamily();
        Client own(server.port());
        own.main.setTimeoutMs(kCallTimeoutMs);
        own.bind(int(buyer));
        const int first = posted(own, kPurchase, header(kPurchase, hist.b, hist.b.w1, hist.b.w1), {{h.goods, 1000, 10}});
        hist.later(h, o.refused);
        posted(hist.c, kSale, header(kSale, hist.b, hist.b.w1, hist.b.w1, closedEnd.addDays(-5)), {{h.goods, 5, 20}}, closedEnd.addDays(-5));
        f.exec(QStringLiteral("INSERT INTO MonthClose (YEARMONTH, BEGINDATE, ENDDATE) VALUES (%1, '%2', '%3')")
                   .arg(closedEnd.year() * 100 + closedEnd.month())
                   .arg(QDate(closedEnd.year(), closedEnd.month(), 1).toString(Qt::ISODate), closedEnd.toString(Qt::ISODate)));
        const auto reopen = qScopeGuard([&] { f.exec(QStringLiteral("DELETE FROM MonthClose")); });
        QElapsedTimer t;
        t.start();
        if (reversed(own, kPurchase, first, &x.refusal)) {
            fprintf(stderr, "(c) %s: the reversal across the closed month was accepted\n", name);
            return false;
        }
        x.aloneMs = double(t.nsecsElapsed()) / 1e6;
        if (!x.refusal.contains(month)) fprintf(stderr, "(c) %s: the refusal does not name %s: %s\n", name, qPrintable(month), qPrintable(x.refusal));

        const auto colleague = [&](Window& w, const std::vector<double>* refusals) {
            Clerk c;
            c.start(server.port(), int(seller), kSale, hist.b, clerkGoods, o.windowS);
            w.longestMs = c.finish(true);
            w.medianMs = bench::median(c.waitsMs);
            w.saves = c.inWindow;
            if (refusals) {
                w.refusals = int(refusals->size());
                w.refusalMedian = bench::median(*refusals);
            }
        };
        colleague(x.without, nullptr);

        // The refusing clerk's sessions, each bound before the colleague's window opens; `between`: each
        // repeat after a one-unit purchase of his own saved, audited and reversed (on a day of the
        // session's own).
        const auto beside = [&](Window& w, bool between) {
            std::atomic<bool> stop{false};
            std::atomic<int> bound{0}, ended{0}, accepted{0};
            std::mutex m;
            std::vector<double> refusals;
            std::vector<QString> failures(size_t(o.sessions));
            std::vector<std::thread> sessions;
            for (int s = 0; s < o.sessions; ++s)
                sessions.emplace_back([&, s, day = dayOfItsOwn()] {
                    failures[size_t(s)] = failureOf([&] {
                        Client c(server.port());
                        c.main.setTimeoutMs(kCallTimeoutMs);
                        c.bind(int(buyer));
                        ++bound;
                        while (!stop.load()) {
                            if (between) {
                                const int mine = posted(c, kPurchase, header(kPurchase, hist.b, hist.b.w1, hist.b.w1, day), {{buyersGoods, 1, 9}}, day);
                                QString why;
                                if (!reversed(c, kPurchase, mine, &why)) throw std::runtime_error("the clerk's own reversal was refused: " + why.toStdString());
                            }
                            QElapsedTimer one;
                            one.start();
                            const bool ok = reversed(c, kPurchase, first);
                            const std::lock_guard lock(m);
                            refusals.push_back(double(one.nsecsElapsed()) / 1e6);
                            if (ok) {
                                ++accepted;
                                return;
                            }
                        }
                    });
                    ++ended;
                });
            while (bound.load() < o.sessions && ended.load() == 0) std::this_thread::yield();
            {
                const std::lock_guard lock(m);
                refusals.clear();
            }
            Clerk c;
            c.start(server.port(), int(seller), kSale, hist.b, clerkGoods, o.windowS);
            w.longestMs = c.finish(true);
            w.medianMs = bench::median(c.waitsMs);
            w.saves = c.inWindow;
            {
                const std::lock_guard lock(m);
                w.refusals = int(refusals.size());
                w.refusalMedian = bench::median(refusals);
            }
            stop = true;
            for (std::thread& s : sessions) s.join();
            for (const QString& why : failures)
                if (!why.isEmpty()) fprintf(stderr, "(c) a refusing session: %s\n", qPrintable(why));
            if (accepted.load()) fprintf(stderr, "(c) %s: a repeated reversal was accepted\n", name);
        };
        beside(x.with, false);
        beside(x.between, true);
        printf(
            "(c) %-13s refused reversal after %d later moves: %.1f ms alone; colleague's save median / longest %.1f / %.1f ms (%d saves) without, "
            "%.1f / %.1f ms (%d saves) beside %d sessions, %.1f / %.1f ms (%d saves) beside them reversing a purchase of their own before each\n",
            name, x.moves, x.aloneMs, x.without.medianMs, x.without.longestMs, x.without.saves, x.with.medianMs, x.with.longestMs, x.with.saves, o.sessions,
            x.between.medianMs, x.between.longestMs, x.between.saves);
        fflush(stdout);
        figures.push_back(std::move(x));
    }
    return true;
}

// ---- (d) the restart: returns into the second warehouse quoting the first's sales

struct RestartFigure {
    int lines;
    double ms[2];  // the reversal: the returns in sale order, latest sale first
};

// Costed per warehouse: a purchase of 100 @ 12 into the first warehouse (the one reversed), then L sale
// lines of one unit from there (bills of 200 lines), then L return lines into the second warehouse each
// quoting one of them: in sale order, or the latest sale's lines first (the last sale's bill returned
// first, its lines from the last). Reversing the purchase re-costs every sale, and the return quoting
// it: latest first, the second warehouse is reached at an earlier row at every sale.
bool restartPart(DemoFiles& f, History& hist, const Options& o, std::vector<RestartFigure>& figures) {
    setting(f, 1);
    RestartFigure x{o.restart, {0, 0}};
    for (const bool latestFirst : {false, true}) {
        const int64_t g = hist.newGoods("RVR", "倒序退货");
        posted(hist.c, kPurchase, header(kPurchase, hist.b, hist.b.w1, hist.b.w1), {{g, double(o.restart), 10}});
        const int first = posted(hist.c, kPurchase, header(kPurchase, hist.b, hist.b.w1, hist.b.w1), {{g, 100, 12}});
        std::vector<int> sales;
        for (int done = 0; done < o.restart; done += kLines)
            sales.push_back(posted(hist.c, kSale, header(kSale, hist.b, hist.b.w1, hist.b.w1), same(std::min(kLines, o.restart - done), g, 1, 20)));
        if (latestFirst) std::reverse(sales.begin(), sales.end());
        for (int sale : sales) {
            std::vector<Line> back = hist.quoting(kSale, sale, g, 1, 20);
            if (latestFirst) std::reverse(back.begin(), back.end());
            posted(hist.c, kSaleReturn, header(kSaleReturn, hist.b, hist.b.w2, hist.b.w2), back);
        }
        QElapsedTimer t;
        t.start();
        QString why;
        const bool ok = reversed(hist.c, kPurchase, first, &why);
        x.ms[latestFirst] = double(t.nsecsElapsed()) / 1e6;
        if (!ok) {
            fprintf(stderr, "(d) the reversal was refused: %s\n", qPrintable(why));
            return false;
        }
    }
    printf("(d) per warehouse %d returned sale lines: reversal %.1f ms in sale order, %.1f ms latest sale first\n", x.lines, x.ms[0], x.ms[1]);
    fflush(stdout);
    figures.push_back(x);
    return true;
}

std::vector<int> numbers(const QString& list) {
    std::vector<int> out;
    for (const QString& s : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (s.toInt() > 0) out.push_back(s.toInt());
    return out;
}

bool parse(const QStringList& args, Options& o) {
    std::vector<int> bare;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--full")) {
            o.moves = {1000, 10000, 100000};
            o.returns = 30000;
            o.mendRows = 100000;
            o.refused = 40000;
            o.windowS = 20;
            o.restart = 6000;
            continue;
        }
        if (!a.startsWith(QStringLiteral("--"))) {
            if (a.toInt() <= 0) return false;
            bare.push_back(a.toInt());
            continue;
        }
        if (i + 1 >= args.size()) return false;
        const QString v = args[++i];
        if (a == QStringLiteral("--moves"))
            o.moves = numbers(v);
        else if (a == QStringLiteral("--returns"))
            o.returns = v.toInt();
        else if (a == QStringLiteral("--rounds"))
            o.rounds = v.toInt();
        else if (a == QStringLiteral("--mend-rows"))
            o.mendRows = v.toInt();
        else if (a == QStringLiteral("--mend-reversals"))
            o.mendReversals = v.toInt();
        else if (a == QStringLiteral("--refused"))
            o.refused = v.toInt();
        else if (a == QStringLiteral("--restart"))
            o.restart = v.toInt();
        else if (a == QStringLiteral("--sessions"))
            o.sessions = v.toInt();
        else if (a == QStringLiteral("--window"))
            o.windowS = v.toDouble();
        else if (a == QStringLiteral("--parts"))
            o.parts = QString(v).remove(QLatin1Char(','));
        else
            return false;
    }
    if (!bare.empty()) o.moves = bare;
    return !o.moves.empty() && o.rounds > 0 && o.returns >= 0 && o.mendRows > 0 && o.mendReversals >= 0 && o.refused > 0 && o.restart > 0 && o.sessions > 0 &&
           o.windowS > 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments().mid(1), o)) {
        fprintf(stderr,
                "usage: bench_reversal [--full] [--moves N,N...] [--returns R] [--rounds K] [--mend-rows M] [--mend-reversals K] "
                "[--refused N] [--restart L] [--sessions S] [--window T] [--parts a,b,c,d] [N...]\n");
        return 2;
    }
    printf("bench_reversal: %u hardware threads, later bills of %d lines\n", std::thread::hardware_concurrency(), kLines);
    std::vector<ReversalFigure> reversals;
    std::vector<MendFigure> mends;
    std::vector<RefusedFigure> refusals;
    std::vector<RestartFigure> restarts;
    bool ok = true;
    if (o.parts.contains(QLatin1Char('a')) || o.parts.contains(QLatin1Char('c')) || o.parts.contains(QLatin1Char('d'))) {
        LiveAppServer server;
        if (!bench::startServer(server)) return 1;
        DemoFiles f(server.dataDir());
        f.openBooks();
        Books b;
        b.w1 = f.newWarehouse(QStringLiteral("冲销一号仓"));
        b.w2 = f.newWarehouse(QStringLiteral("冲销二号仓"));
        b.partner = f.newPartner(QStringLiteral("RV1"), QStringLiteral("冲销往来"));
        const int64_t clerkGoods = f.newGoods(QStringLiteral("RVCLERK"), QStringLiteral("开单货品"), {{"COSTCHECKIDX", 10002}});
        Client c(server.port());
        c.main.setTimeoutMs(kCallTimeoutMs);
        c.bind();
        History hist{f, c, b};
        if (o.parts.contains(QLatin1Char('a'))) ok = reversalPart(server, f, hist, o, clerkGoods, reversals) && ok;
        if (o.parts.contains(QLatin1Char('c'))) ok = refusedPart(server, f, hist, o, clerkGoods, refusals) && ok;
        if (o.parts.contains(QLatin1Char('d'))) ok = restartPart(f, hist, o, restarts) && ok;
    }
    if (o.parts.contains(QLatin1Char('b'))) ok = mendPart(o, mends) && ok;

    if (!reversals.empty()) {
        printf(
            "\n(a) Red reversal of a purchase followed by N later moves of its goods, its kit and the kit's part, beside %d sales-return rows of other "
            "goods (call to answer; median of %d, slowest)\n",
            o.returns, o.rounds);
        printf("%-14s %12s %12s %12s %18s   %s\n", "costing", "later moves", "median ms", "slowest ms", "target ms", "clerk's longest save beside the first");
        for (const ReversalFigure& x : reversals) {
            const double target = x.moves == 10000 ? 500 : x.moves == 100000 ? 2000 : 0;
            const double med = bench::median(x.reversalMs), slowest = *std::max_element(x.reversalMs.begin(), x.reversalMs.end());
            printf("%-14s %12d %12.1f %12.1f %18s   %s\n", x.setting, x.moves, med, slowest, qPrintable(targetText(target, slowest)),
                   x.clerkMs >= 0 ? qPrintable(clerkText(x.clerkMs, x.clerkSaves)) : "");
        }
    }
    if (!mends.empty()) {
        printf("\n(b) Mend of an older ledger: from the server's start to its port and to the first one-line audit's answer, as it was / with the mend\n");
        printf("%-14s %8s %8s %9s %20s %24s %14s   %-42s %s\n", "costing", "rows", "returns", "reversals", "to the port ms", "to the first audit ms",
               "target ms", "clerk's longest save", "mended");
        for (const MendFigure& x : mends) {
            const double target = x.rows >= 100000 ? 5000 : 0;
            printf("%-14s %8d %8d %9d %9.1f / %8.1f %11.1f / %10.1f %14s   %-42s %s\n", x.setting, x.rows, x.returnRows, x.reversals, x.plain.portMs,
                   x.mend.portMs, x.plain.auditMs, x.mend.auditMs, qPrintable(targetText(target, x.mend.auditMs)),
                   qPrintable(clerkText(x.plain.clerkMs, x.plain.clerkSaves) + QStringLiteral(" / ") + clerkText(x.mend.clerkMs, x.mend.clerkSaves)),
                   x.mended ? "yes" : "NO");
            for (const QString& l : x.logged) printf("    log: %s\n", qPrintable(l.left(300)));
            if (x.logged.isEmpty()) printf("    log: (no line on the mend)\n");
        }
    }
    if (!refusals.empty()) {
        printf(
            "\n(c) A refused reversal (the closed month met last) repeated by one clerk from %d sessions, beside a colleague saving one-line sales for %.0f "
            "s: the colleague's save, median / longest ms (saves in the window); the clerk's refusals in the window (median ms)\n",
            o.sessions, o.windowS);
        printf("%-14s %8s %9s %24s %24s %14s %16s %24s %14s %16s\n", "costing", "moves", "alone ms", "colleague alone", "beside refusals", "target ms",
               "refusals", "beside own reversals", "target ms", "refusals");
        const auto window = [](const Window& w) { return QStringLiteral("%1 / %2 (%3)").arg(w.medianMs, 0, 'f', 1).arg(w.longestMs, 0, 'f', 1).arg(w.saves); };
        const auto answers = [](const Window& w) { return QStringLiteral("%1 (%2)").arg(w.refusals).arg(w.refusalMedian, 0, 'f', 1); };
        for (const RefusedFigure& x : refusals)
            printf("%-14s %8d %9.1f %24s %24s %14s %16s %24s %14s %16s\n", x.setting, x.moves, x.aloneMs, qPrintable(window(x.without)),
                   qPrintable(window(x.with)), qPrintable(targetText(570, x.with.longestMs)), qPrintable(answers(x.with)), qPrintable(window(x.between)),
                   qPrintable(targetText(570, x.between.longestMs)), qPrintable(answers(x.between)));
        printf("the refusal: %s\n", qPrintable(refusals.front().refusal));
    }
    if (!restarts.empty()) {
        printf("\n(d) Costed per warehouse, returns into the second warehouse quoting the first's sales: the reversal of a purchase before them\n");
        printf("%-14s %14s %18s %6s\n", "returned lines", "sale order ms", "latest first ms", "ratio");
        for (const RestartFigure& x : restarts) printf("%-14d %14.1f %18.1f %6.2f\n", x.lines, x.ms[0], x.ms[1], x.ms[0] > 0 ? x.ms[1] / x.ms[0] : 0.0);
    }
    return ok ? 0 : 1;
}
