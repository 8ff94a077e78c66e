// The red reversal of a purchase followed by N later moves of its goods, against a real AppServer child,
// on both costing settings (per goods, per warehouse: DEIM_SYSACT.isFenCang): a purchase of a new goods
// (1,000 @ 10 into the first warehouse), then N later stock-ledger rows of that goods made by audited
// bills of 200 lines each, in turn a purchase (2 each at 11 to 15), a sale (1 each) and a transfer to the
// second warehouse (1 each: a row out and a row in), then the reversal of that first purchase, timed from
// the call to its answer; each size three times, on a new goods each time (median and slowest). The
// history is the posting's own (every bill saved and audited through the server), so the same benchmark
// measures whichever engine the server runs. Beside the first reversal at the largest N a second client
// saves a one-line bill in a loop on its own connection; its longest wait is printed beside the figures.
// Arguments: the numbers of later moves to measure (default 1000 10000 100000).
#include "BenchSupport.h"
#include "DemoFiles.h"
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "posting/BillTypes.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace belq;
using namespace belq::test;

namespace {

using server::posting::BillType;

constexpr int kPurchase = 2, kSale = 14, kTransfer = 12;
constexpr int kLines = 200;  // lines of one later bill
constexpr int kRounds = 3;   // histories (and reversals) of each size and setting

const BillType& typeOf(int type) { return *server::posting::goodsBillType(type); }

struct Books {
    int64_t w1 = 0, w2 = 0, partner = 0;
};

// A bill of `type` dated today: the partner, `out` and `in` in the type's warehouse columns.
FixtureFields header(int type, const Books& b, int64_t out, int64_t in) {
    const BillType& t = typeOf(type);
    FixtureFields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                    {QStringLiteral("DepartID"), Variant(int64_t(1))},
                    {QStringLiteral("OperID"), Variant(int64_t(1))}};
    if (t.counterpart) h.append({QString::fromLatin1(t.counterpart), Variant(t.tradeUnit ? b.partner : int64_t(1))});
    if (t.whOut) h.append({QString::fromLatin1(t.whOut), Variant(out)});
    if (t.whIn && (!t.whOut || qstrcmp(t.whOut, t.whIn) != 0)) h.append({QString::fromLatin1(t.whIn), Variant(in)});
    return h;
}

// `lines` lines of `q` of `goods` at `price`.
std::vector<FixtureFields> lines(int type, int count, int64_t goods, double q, double price) {
    QList<GoodsLine> ls;
    for (int i = 0; i < count; ++i) ls.append({goods, q, price});
    std::vector<FixtureFields> out = goodsBillLines(typeOf(type), ls);
    return out;
}

int posted(Client& c, int type, const FixtureFields& h, const std::vector<FixtureFields>& ls) {
    return postedGoodsBill(c.main, type, QDate::currentDate(), h, ls);
}

// The N later stock-ledger rows of `goods` after its first purchase, as audited bills. Answers how many
// bills it posted.
int laterMoves(Client& c, const Books& b, int64_t goods, int n) {
    int moves = 0, bills = 0;
    for (int turn = 0; moves < n; ++turn) {
        const int left = n - moves;
        switch (turn % 3) {
            case 0: {
                const int k = std::min(kLines, left);
                posted(c, kPurchase, header(kPurchase, b, b.w1, b.w1), lines(kPurchase, k, goods, 2, 11 + turn % 5));
                moves += k;
                break;
            }
            case 1: {
                const int k = std::min(kLines, left);
                posted(c, kSale, header(kSale, b, b.w1, b.w1), lines(kSale, k, goods, 1, 20));
                moves += k;
                break;
            }
            default: {
                const int k = std::min(kLines / 2, (left + 1) / 2);  // two ledger rows a line
                posted(c, kTransfer, header(kTransfer, b, b.w1, b.w2), lines(kTransfer, k, goods, 1, 10));
                moves += 2 * k;
                break;
            }
        }
        ++bills;
    }
    return bills;
}

// A second client saving a one-line purchase of its own goods in a loop on its own connection, until
// stopped; each save's time from call to answer.
struct Clerk {
    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    std::vector<double> waitsMs;
    std::thread thread;

    void start(int port, const Books& b, int64_t goods) {
        thread = std::thread([this, port, b, goods] {
            Client own(port);
            own.bind();
            while (!stop.load()) {
                QElapsedTimer t;
                t.start();
                const VariantList r =
                    saveGoodsBill(own.main, kPurchase, QDate::currentDate(), header(kPurchase, b, b.w1, b.w1), lines(kPurchase, 1, goods, 1, 9));
                waitsMs.push_back(double(t.nsecsElapsed()) / 1e6);
                if (!r[7].toBool()) fprintf(stderr, "clerk's save refused: %s\n", qPrintable(r[8].toString()));
                ++saves;
            }
        });
    }
    double finish() {
        stop = true;
        thread.join();
        return waitsMs.empty() ? 0 : *std::max_element(waitsMs.begin(), waitsMs.end());
    }
};

struct Figure {
    const char* setting;
    int moves;
    int bills;
    double buildS;
    std::vector<double> reversalMs;  // one a history
    double clerkMs;                  // < 0: no clerk beside it
    int clerkSaves;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    for (const QString& a : app.arguments().mid(1))
        if (a.toInt() > 0) counts.push_back(a.toInt());
    if (counts.empty()) counts = {1000, 10000, 100000};
    const int largest = *std::max_element(counts.begin(), counts.end());

    LiveAppServer server;
    if (!bench::startServer(server)) return 1;
    printf("bench_reversal: %u hardware threads, later bills of %d lines\n", std::thread::hardware_concurrency(), kLines);
    DemoFiles f(server.dataDir());
    f.openBooks();
    Books b;
    b.w1 = f.newWarehouse(QStringLiteral("冲销一号仓"));
    b.w2 = f.newWarehouse(QStringLiteral("冲销二号仓"));
    b.partner = f.newPartner(QStringLiteral("RV1"), QStringLiteral("冲销往来"));
    const int64_t clerkGoods = f.newGoods(QStringLiteral("RVCLERK"), QStringLiteral("开单货品"), {{"COSTCHECKIDX", 10002}});

    Client c(server.port());
    c.bind();
    std::vector<Figure> figures;
    int seq = 0;
    for (const auto& [fenCang, setting] : {std::pair{0, "per goods"}, std::pair{1, "per warehouse"}}) {
        f.exec(QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = %1").arg(fenCang), f.sys);
        for (int n : counts) {
            Figure x{setting, n, 0, 0, {}, -1, 0};
            for (int round = 0; round < kRounds; ++round) {
                ++seq;
                const int64_t g = f.newGoods(QStringLiteral("RV%1").arg(seq), QStringLiteral("冲销货品%1").arg(seq), {{"COSTCHECKIDX", 10002}});
                QElapsedTimer build;
                build.start();
                const int first = posted(c, kPurchase, header(kPurchase, b, b.w1, b.w1), lines(kPurchase, 1, g, 1000, 10));
                x.bills = laterMoves(c, b, g, n);
                x.buildS += double(build.nsecsElapsed()) / 1e9;
                const int rows = int(f.num(QStringLiteral("SELECT count(*) FROM StorLog WHERE GoodID = %1").arg(g)));
                if (rows != n + 1) {
                    fprintf(stderr, "the history of %d later moves holds %d ledger rows\n", n, rows - 1);
                    return 1;
                }

                Clerk clerk;
                const bool beside = n == largest && round == 0;
                if (beside) {
                    clerk.start(server.port(), b, clerkGoods);
                    while (clerk.saves.load() < 3) std::this_thread::yield();  // the clerk is saving before the reversal starts
                }
                const BillType& t = typeOf(kPurchase);
                QElapsedTimer rev;
                rev.start();
                const VariantList r = postBill(c.main, t.unauditMethod, t.unaudit, first);
                x.reversalMs.push_back(double(rev.nsecsElapsed()) / 1e6);
                if (beside) {
                    x.clerkMs = clerk.finish();
                    x.clerkSaves = clerk.saves.load();
                }
                if (!r[3].toBool()) {
                    fprintf(stderr, "reversal refused (%s, %d later moves): %s\n", setting, n, qPrintable(r[4].toString()));
                    return 1;
                }
            }
            printf("  %-13s %7d later moves (%4d bills each, %d histories built in %6.1f s): reversal median %9.1f ms\n", setting, n, x.bills, kRounds,
                   x.buildS, bench::median(x.reversalMs));
            fflush(stdout);
            figures.push_back(std::move(x));
        }
    }

    printf("\nRed reversal of a purchase followed by N later moves of its goods (call to answer; median of %d, slowest)\n", kRounds);
    printf("%-14s %12s %12s %12s %12s   %s\n", "costing", "later moves", "median ms", "slowest ms", "target ms", "clerk's longest save beside the first");
    for (const Figure& x : figures) {
        const double target = x.moves == 10000 ? 500 : x.moves == 100000 ? 5000 : 0;
        const double med = bench::median(x.reversalMs), slowest = *std::max_element(x.reversalMs.begin(), x.reversalMs.end());
        char targetText[32] = "-";
        if (target > 0) snprintf(targetText, sizeof targetText, "< %.0f", target);
        char clerkText[64] = "";
        if (x.clerkMs >= 0) snprintf(clerkText, sizeof clerkText, "%.1f ms (%d saves)", x.clerkMs, x.clerkSaves);
        printf("%-14s %12d %12.1f %12.1f %12s %s  %s\n", x.setting, x.moves, med, slowest, targetText,
               target > 0 ? (slowest < target ? "[met]   " : "[missed]") : "        ", clerkText);
    }
    return 0;
}
