// Application-server figures, measured side by side in one run against a real AppServer child:
// (a) trivial call round trip ÷ bare TCP echo of the same size, (b) 10,000 × 20 QuerySQL (and the same
// by GetDataBySqlStr) loaded into a data set ÷ stepping the same query in-process, (c) 1,000-row insert
// delta ÷ the same inserts by one prepared statement in one transaction, (d) 8 clients × 1,000 small commands: throughput ÷ one client's
// (the clients log in before the clock starts: a log-in verifies a password hash, which is slow by design).
// (e) the free-SQL policy's cost on a 10,000-row query, (f) the user's scope per call on the demo set
// grown to 20,000 bills (growBooks): a narrow user's bill-picker list, bill load and reports 37, 41, 42
// and 210 (no LOOKPRICE, grants of every partner, warehouse, goods and account named one by one, so
// that he reads the same rows as user 1 but through the views of his scope on his own connection) ÷
// the same calls by user 1, whom no scope narrows, medians of five; target within 10 %, and report 42
// within a second for user 1. Then a clerk's walk: every numbered report (the narrow user granted the
// view right of each) once per user in turns, in a new order each round, so that a report's statements
// are taken again only if its connection kept them through all the others; each report's median ratio
// with its 95 % interval.
// The bench writes into the account set's file (the wide table, the grown books) only while its server
// is stopped (writeBooks), and a part that fails is named with the server's text; the other parts run.
// (g) one call of instr and of replace in free SQL ÷ the engine's own, net of the scan; target within 10 %.
// Arguments: the parts to run ("a" to "g"); all when none is given.
#include "BenchSupport.h"
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "Wire.h"
#include "query/ReportRunner.h"
#include "store/FreeSqlPolicy.h"
#include "store/SqlText.h"
#include "store/Store.h"

#if BELQ_HAVE_DATASET
#include "ClientDataSet.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <random>
#include <string_view>
#include <thread>
#include <tuple>

using namespace belq;
using namespace belq::test;

namespace {

using bench::median;

// One sample of a timed step on a shared machine: the fastest of three tries in a row (other work on the
// machine only ever adds to a try's time). `step(k)` runs try k and answers its milliseconds.
template <class Step>
double bestOfThree(Step step) {
    double best = step(0);
    for (int k = 1; k < 3; ++k) best = std::min(best, step(k));
    return best;
}

// Every thread of this process and of the process `other` on the processor this thread runs on.
void pinToOneProcessor(qint64 other) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    for (const qint64 pid : {qint64(getpid()), other}) {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (sched_setaffinity(pid_t(t.toLongLong()), sizeof one, &one) != 0) fprintf(stderr, "cannot pin thread %s: %s\n", qPrintable(t), strerror(errno));
    }
}

// A bare TCP echo server on 127.0.0.1 (any port): answers each read with the same bytes.
struct Echo {
    int lfd = -1;
    int port = 0;
    std::thread t;
    Echo() {
        lfd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(lfd, 4);
        socklen_t l = sizeof a;
        ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &l);
        port = ntohs(a.sin_port);
        t = std::thread([this] {
            const int fd = ::accept(lfd, nullptr, nullptr);
            if (fd < 0) return;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            char buf[65536];
            for (;;) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                ::send(fd, buf, size_t(n), MSG_NOSIGNAL);
            }
            ::close(fd);
        });
    }
    ~Echo() {
        ::shutdown(lfd, SHUT_RDWR);
        ::close(lfd);
        if (t.joinable()) t.join();
    }
};

// The 10,000-row, 20-column table that (b) reads and (e) queries (ensureWideTable makes it once).
void makeWideTable(sqlite3* db) {
    server::exec(db,
                 "CREATE TABLE BenchWide (IDX INTEGER PRIMARY KEY, S1 NVARCHAR(50), S2 NVARCHAR(50), S3 NVARCHAR(50), "
                 "S4 VARCHAR(30), S5 VARCHAR(30), I1 INT, I2 INT, I3 INT, I4 INT, I5 INT, F1 DECIMAL(18,6), F2 DECIMAL(18,6), "
                 "F3 DECIMAL(18,6), F4 DECIMAL(18,6), F5 DECIMAL(18,6), D1 DATETIME, D2 DATETIME, D3 DATETIME, B1 BIT)");
    server::exec(db, "BEGIN");
    {
        server::Stmt ins(db, QStringLiteral("INSERT INTO BenchWide VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?1, ?1, ?1, ?1, ?1, ?7, ?7, ?7, ?7, ?7, "
                                            "'2024-03-05', '2024-03-05 12:34:56.789', '2024-03-06', ?8)"));
        for (int i = 1; i <= 10000; ++i) {
            ins.reset();
            ins.bind(1, int64_t(i))
                .bind(2, QStringLiteral("货品名称%1").arg(i))
                .bind(3, QStringLiteral("规格%1").arg(i))
                .bind(4, QStringLiteral("备注 %1").arg(i))
                .bind(5, QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')))
                .bind(6, QStringLiteral("TM%1").arg(i))
                .bind(7, i * 1.25)
                .bind(8, int64_t(i % 2));
            ins.step();
        }
    }
    server::exec(db, "COMMIT");
}

void ratio(const char* label, double num, double den, const char* unit, double target) {
    printf("%-60s %10.3f %s  ÷ %10.3f %s  = %6.2f  (target ≤ %.1f)\n", label, num, unit, den, unit, den > 0 ? num / den : 0, target);
}

// The set part (f) measures on: the demo set grown by 20,000 bills written straight into its tables, as
// several users made them over two years, over several partners, warehouses and goods (more of each
// added): sales bills (most audited, some voided, some pending), sales orders, purchase bills and
// receipts. The first half of each kind's quantities and prices are whole numbers, the second half
// fractions. The narrow user (no LOOKPRICE, LOOKOTHERBILL, no "all" flag) is granted every partner,
// warehouse, goods and money account one by one, the view right of the measured reports and the price
// rights of the bill types, so that he reads the same rows as user 1, through the views of his scope.
struct GrownBooks {
    int narrow = 0;
    int loadBill = 0;  // a sales bill of six lines
    int bills = 0, sales = 0, salesLines = 0, partners = 0, warehouses = 0, goods = 0, makers = 0;
};

// Every numbered report of the report runner.
QList<int> reportNumbers() {
    int count = 0;
    const server::ReportDef* defs = server::reportDefs(&count);
    QList<int> numbers;
    for (int i = 0; i < count; ++i) numbers << defs[i].number;
    return numbers;
}

// The median of the samples and an order-statistic 95 % interval around it: the k-th smallest and the
// k-th largest sample, k the largest with P(Binomial(n, 1/2) < k) <= 2.5 % (no assumption on the
// distribution; a normal approximation of the binomial beyond 60 samples).
struct Interval {
    double median = 0, low = 0, high = 0;
};
Interval medianInterval(std::vector<double> v) {
    Interval r;
    if (v.empty()) return r;
    std::sort(v.begin(), v.end());
    const int n = int(v.size());
    r.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    int k = 0;  // samples below the interval on each side
    if (n > 60) {
        k = int(std::floor(n / 2.0 - 1.96 * std::sqrt(n) / 2.0));
    } else {
        double cumulative = 0, term = std::pow(0.5, n);  // P(X = 0)
        for (int j = 0; j < n; ++j) {
            cumulative += term;
            if (cumulative > 0.025) break;
            k = j + 1;
            term = term * (n - j) / (j + 1);
        }
    }
    k = std::clamp(k, 0, (n - 1) / 2);
    r.low = v[k];
    r.high = v[n - 1 - k];
    return r;
}

int64_t maxIdx(sqlite3* db, const char* table) {
    server::Stmt st(db, QStringLiteral("SELECT ifnull(max(IDX), 0) FROM %1").arg(QLatin1String(table)));
    return st.step() ? st.int64(0) : 0;
}

QList<int64_t> keysOf(sqlite3* db, const char* table) {
    QList<int64_t> out;
    server::Stmt st(db, QStringLiteral("SELECT IDX FROM %1 ORDER BY IDX").arg(QLatin1String(table)));
    while (st.step()) out << st.int64(0);
    return out;
}

GrownBooks growBooks(sqlite3* db) {
    GrownBooks g;
    std::mt19937 rnd(20005);
    auto pick = [&](const QList<int64_t>& keys) { return keys[int(rnd() % uint32_t(keys.size()))]; };
    server::exec(db, "BEGIN");
    // The users: the narrow one and three clerks beside user 1.
    server::exec(db,
                 "INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, LOOKCangku, LOOKZhanghu) "
                 "VALUES ('benchnarrow', 'narrow', '', 0, 0, 0, 1, 0, 0, 0, 0)");
    g.narrow = int(sqlite3_last_insert_rowid(db));
    QList<int64_t> makers{1, g.narrow};
    QStringList makerNames{QStringLiteral("admin"), QStringLiteral("narrow")};
    for (int i = 1; i <= 3; ++i) {
        server::exec(db, QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL) VALUES ('benchclerk%1', '开单员%1', '', 0, 0)").arg(i));
        makers << sqlite3_last_insert_rowid(db);
        makerNames << QStringLiteral("开单员%1").arg(i);
    }
    // More partners, warehouses and goods (under the demo's goods categories).
    {
        const int64_t first = maxIdx(db, "BEIM_TRADEUNIT");
        server::Stmt st(db, QStringLiteral("INSERT INTO BEIM_TRADEUNIT (IDX, UNITNAME, UNITCODE, ISPROVIDER, LINKMAN) VALUES (?1, ?2, ?3, ?4, ?5)"));
        for (int i = 1; i <= 60; ++i) {
            st.bind(1, first + i).bind(2, QStringLiteral("往来单位%1").arg(i)).bind(3, QStringLiteral("BU%1").arg(i, 3, 10, QLatin1Char('0')));
            st.bind(4, int64_t(i % 3 == 0)).bind(5, QStringLiteral("联系人%1").arg(i));
            st.step();
            st.reset();
        }
    }
    {
        const int64_t first = maxIdx(db, "DEIM_STM");
        server::Stmt st(db, QStringLiteral("INSERT INTO DEIM_STM (IDX, STMCOD, STMNAM) VALUES (?1, ?2, ?3)"));
        for (int i = 1; i <= 4; ++i) {
            st.bind(1, first + i).bind(2, QStringLiteral("BS%1").arg(i)).bind(3, QStringLiteral("分仓%1").arg(i));
            st.step();
            st.reset();
        }
    }
    {
        QList<std::pair<int64_t, QString>> sorts;
        {
            server::Stmt st(db, QStringLiteral("SELECT IDX, SortCode FROM BEIM_GOODSORT ORDER BY IDX"));
            while (st.step()) sorts.append({st.int64(0), st.text(1)});
        }
        const int64_t first = maxIdx(db, "BEIM_GOODS");
        server::Stmt st(db, QStringLiteral("INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, GOODSPEC, GoodUnit, SORTIDX, SortCode, PiFaJia) "
                                           "VALUES (?1, ?2, ?3, ?4, '个', ?5, ?6, ?7)"));
        for (int i = 1; i <= 600; ++i) {
            const auto& sort = sorts.isEmpty() ? std::pair<int64_t, QString>{0, QString()} : sorts[i % sorts.size()];
            st.bind(1, first + i).bind(2, QStringLiteral("BG%1").arg(i, 4, 10, QLatin1Char('0'))).bind(3, QStringLiteral("货品%1").arg(i));
            st.bind(4, QStringLiteral("规格%1").arg(i % 7)).bind(5, sort.first).bind(6, sort.second).bind(7, 1.5 * (i % 40) + 2);
            st.step();
            st.reset();
        }
    }
    const QList<int64_t> partners = keysOf(db, "BEIM_TRADEUNIT"), warehouses = keysOf(db, "DEIM_STM"), goods = keysOf(db, "BEIM_GOODS"),
                         accounts = keysOf(db, "BEIM_PAYMENTACCOUNT");
    g.partners = int(partners.size()), g.warehouses = int(warehouses.size()), g.goods = int(goods.size()), g.makers = int(makers.size());
    QHash<int64_t, std::pair<QString, QString>> goodsNames;
    {
        server::Stmt st(db, QStringLiteral("SELECT IDX, GOODCODE, GOODNAME, GOODSPEC FROM BEIM_GOODS"));
        while (st.step()) goodsNames.insert(st.int64(0), {st.text(1), st.text(2) + QLatin1Char(' ') + st.text(3)});
    }
    const QDate today = QDate::currentDate();
    struct Kind {
        int type, count;
        const char *header, *lines, *prefix, *partner, *warehouse, *amount;
        bool money;
    };
    const Kind kinds[] = {
        {14, 16000, "DEIM_SALEBILLMTB", "DEIM_SALEBILLSUB", "BXS", "TRADEUNITIDX", "STMIDX", "AFDISCOUNTMONEY", false},
        {15, 1000, "DEIM_SALEORDERMTB", "DEIM_SALEORDERSUB", "BXD", "TRADEUNITIDX", nullptr, "AFAGIOMOMEY", false},
        {2, 2000, "DEIM_STOCKMTB", "DEIM_STOCKSUB", "BCG", "PROVIDERIDX", "STORAGEIDX", "AFDISCOUTPRICE", false},
        {19, 1000, "DEIM_GATHERMTB", "DEIM_GATHERSUB", "BSK", "PAYUNITIDX", nullptr, "SUMMONEY", true},
    };
    for (const Kind& k : kinds) {
        int64_t bill = maxIdx(db, k.header), line = maxIdx(db, k.lines);
        server::Stmt h(db, QStringLiteral("INSERT INTO %1 (IDX, BILLNUMBER, BILLDATE, BILLTYPEIDX, AUDIT, ISCANCLE, ishongchong, BillManID, %2, %3 "
                                          "SUMMONEY, REMARK, OperID, AuditManID%4) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?8, %5 ?10, ?11, ?12, ?13%6)")
                               .arg(QLatin1String(k.header), QLatin1String(k.partner), k.warehouse ? QLatin1String(k.warehouse) + QLatin1Char(',') : QString(),
                                    k.money ? QString() : QStringLiteral(", BillMan, AuditMan"), k.warehouse ? QStringLiteral("?9,") : QString(),
                                    k.money ? QString() : QStringLiteral(", ?14, ?15")));
        server::Stmt l(
            db, k.money
                    ? QStringLiteral("INSERT INTO %1 (IDX, MAINTABLEIDX, ACCOUNTIDX, SUMMONEY, REMARK) VALUES (?1, ?2, ?3, ?4, ?5)").arg(QLatin1String(k.lines))
                    : QStringLiteral("INSERT INTO %1 (IDX, MAINTABLEIDX, SNO, GoodID, GoodCode, GoodName, GoodSpec, GoodUnit, numbill, "
                                     "NUMBER, UNITPRICEBILL, UNITPRICE, %2, REMARK) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, '个', ?8, ?8, ?9, ?9, ?10, ?11)")
                          .arg(QLatin1String(k.lines), QLatin1String(k.amount)));
        for (int b = 0; b < k.count; ++b) {
            ++bill;
            const bool fractions = b >= k.count / 2;
            const int roll = int(rnd() % 100);
            const bool audited = roll < 90, voided = roll >= 97;
            const int maker = int(rnd() % uint32_t(makers.size()));
            const int nLines = k.money ? 1 + int(rnd() % 2) : 1 + int(rnd() % 6);
            double total = 0;
            for (int s = 1; s <= nLines; ++s) {
                const double qty = 1 + int(rnd() % 50) + (fractions ? 0.125 * (1 + rnd() % 7) : 0);
                const double price = 1 + int(rnd() % 300) + (fractions ? 0.01 * (1 + rnd() % 99) : 0);
                const double amount = std::round(qty * price * 100) / 100;
                total += amount;
                l.bind(1, ++line).bind(2, bill);
                if (k.money) {
                    l.bind(3, pick(accounts)).bind(4, amount).bind(5, QStringLiteral("收款%1").arg(s));
                } else {
                    const int64_t item = pick(goods);
                    const auto& names = goodsNames.value(item);
                    l.bind(3, int64_t(s)).bind(4, item).bind(5, names.first).bind(6, names.second.section(QLatin1Char(' '), 0, 0));
                    l.bind(7, names.second.section(QLatin1Char(' '), 1)).bind(8, qty).bind(9, price).bind(10, amount);
                    l.bind(11, (b + s) % 5 == 0 ? QStringLiteral("加急") : QString());
                }
                l.step();
                l.reset();
            }
            if (k.type == 14) {
                ++g.sales;
                g.salesLines += nLines;
                if (nLines == 6 && audited && !voided && !g.loadBill) g.loadBill = int(bill);
            }
            h.bind(1, bill).bind(2, QStringLiteral("%1%2").arg(QLatin1String(k.prefix)).arg(b, 6, 10, QLatin1Char('0')));
            h.bind(3,
                   today.addDays(-int(rnd() % 700)).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:%1:00").arg(b % 60, 2, 10, QLatin1Char('0')));
            h.bind(4, int64_t(k.type)).bind(5, int64_t(audited)).bind(6, int64_t(voided)).bind(7, makers[maker]).bind(8, pick(partners));
            if (k.warehouse) h.bind(9, pick(warehouses));
            h.bind(10, std::round(total * 100) / 100).bind(11, QStringLiteral("备注%1").arg(b)).bind(12, int64_t(1 + rnd() % 3));
            h.bind(13, audited ? int64_t(1) : int64_t(0));
            if (!k.money) h.bind(14, makerNames[maker]).bind(15, audited ? QStringLiteral("admin") : QString());
            h.step();
            h.reset();
            ++g.bills;
        }
    }
    // The narrow user's grants, rights and price rights.
    const QString u = QString::number(g.narrow);
    server::exec(db, QStringLiteral("INSERT INTO BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) SELECT %1, IDX FROM BEIM_TRADEUNIT").arg(u));
    server::exec(db, QStringLiteral("INSERT INTO STM_USRSTM (UserIDX, STMIDX) SELECT %1, IDX FROM DEIM_STM").arg(u));
    server::exec(db, QStringLiteral("INSERT INTO STM_USRGOODS (USERIDX, GOODSIDX) SELECT %1, IDX FROM BEIM_GOODS").arg(u));
    server::exec(db, QStringLiteral("INSERT INTO STM_USRACCOUNT (USRIDX, ACCOUNTIDX) SELECT %1, IDX FROM BEIM_PAYMENTACCOUNT").arg(u));
    const QList<int> objects = reportNumbers() << 14;
    for (int object : objects)
        server::exec(db, QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (%1, %2, 1023)").arg(object).arg(u));
    server::exec(db,
                 QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX, STOCKORDERPRICE, STOCKPRICE, SALEORDERPRICE, SALEPRICE) VALUES (%1, 1, 1, 1, 1)").arg(u));
    server::exec(db, "COMMIT");
    return g;
}

// Writes into the account set's file with the bench's own connection while its server is stopped, then
// starts the server again on the same data folder (it answers on a new port). The bench never writes the
// file beside a running server: the server alone writes the books it serves, with its connections'
// functions, collation and settings, and a file written behind its back is no measure of it.
void writeBooks(LiveAppServer& server, const std::function<void(sqlite3*)>& write) {
    server.stop();
    sqlite3* db = nullptr;
    if (sqlite3_open((server.dataDir() + QStringLiteral("/Quorvel_demo.db")).toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("the account set's file cannot be opened");
    sqlite3_busy_timeout(db, 10000);
    try {
        write(db);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    if (!server.start()) throw std::runtime_error("AppServer did not start again: " + server.errorString().toStdString());
}

// The wide table of (b) and (e), made (with the server stopped, writeBooks) by the first of them to run.
void ensureWideTable(LiveAppServer& server) {
    bool made = false;
    {
        const server::Store store(server.dataDir());
        sqlite3* db = store.open(QStringLiteral("Quorvel_demo"));
        try {
            server::Stmt have(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'BenchWide'"));
            made = have.step();
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);
    }
    if (!made) writeBooks(server, makeWideTable);
}

// Runs one part: a failure of the part (a server's refusal or error, a database error of the bench's
// own) is named with the part, and the other parts still run.
bool runPart(const char* name, const std::function<void()>& part) {
    try {
        part();
        return true;
    } catch (const std::exception& e) {
        fprintf(stderr, "bench_appserver: part (%s) failed: %s\n", name, e.what());
    } catch (...) {
        fprintf(stderr, "bench_appserver: part (%s) failed\n", name);
    }
    return false;
}

// A report's condition packet: the bill dates from `begin` to `end`.
Variant reportPeriod(const QDate& begin, const QDate& end) {
    DataPacket p;
    p.fields = {{QStringLiteral("ID"), FieldType::Integer, 0},
                {QStringLiteral("QueryVal1"), FieldType::String, 100},
                {QStringLiteral("QueryVal2"), FieldType::String, 100}};
    p.rows.push_back({Variant(int32_t(1)), Variant(begin.toString(QStringLiteral("yyyy-MM-dd"))), Variant(end.toString(QStringLiteral("yyyy-MM-dd")))});
    return Variant(std::move(p));
}
}  // namespace

int main(int argc, char** argv) {
    wire::keepMemoryForLargeMessages();  // as the client program does
    QCoreApplication app(argc, argv);
    bench::privateSettings();
    LiveAppServer server;
    if (!server.start()) {
        fprintf(stderr, "AppServer did not start\n");
        return 1;
    }
    const QString dbPath = server.dataDir() + QStringLiteral("/Quorvel_demo.db");
    printf("bench_appserver: %u hardware threads\n", std::thread::hardware_concurrency());
    const QStringList parts = app.arguments().mid(1);
    auto part = [&](const char* name) { return parts.isEmpty() || parts.contains(QString::fromLatin1(name)); };
    int failed = 0;

    // (a) Trivial call vs. echo of the same request size.
    if (part("a") && !runPart("a", [&] {
            Client c(server.port());
            c.bind();
            VariantList args{Variant(int32_t(1)), Variant(QDate::currentDate()), Variant(false), Variant(false)};
            const QByteArray req = wire::frameMessage(wire::Message::call(QStringLiteral("ServerIfCarried"), args));
            const QByteArray rep = wire::frameMessage(wire::Message::reply(args));
            std::vector<double> callUs, echoUs;
            for (int i = 0; i < 200; ++i) {
                VariantList a = args;
                c.main.call(QStringLiteral("ServerIfCarried"), a);
            }
            for (int i = 0; i < 3000; ++i) {
                VariantList a = args;
                QElapsedTimer t;
                t.start();
                c.main.call(QStringLiteral("ServerIfCarried"), a);
                callUs.push_back(t.nsecsElapsed() / 1000.0);
            }
            Echo echo;
            QTcpSocket s;
            s.connectToHost(QStringLiteral("127.0.0.1"), quint16(echo.port));
            s.waitForConnected(5000);
            s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            const QByteArray payload(std::max(req.size(), rep.size()), 'x');
            for (int i = 0; i < 3200; ++i) {
                QElapsedTimer t;
                t.start();
                s.write(payload);
                s.waitForBytesWritten(5000);
                qsizetype got = 0;
                while (got < payload.size()) {
                    if (s.bytesAvailable() == 0) s.waitForReadyRead(5000);
                    got += s.readAll().size();
                }
                if (i >= 200) echoUs.push_back(t.nsecsElapsed() / 1000.0);
            }
            s.close();
            printf("(a) call frame %lld bytes, reply %lld bytes\n", (long long)req.size(), (long long)rep.size());
            ratio("(a) trivial call round trip over TLS / bare TCP echo (median µs)", median(callUs), median(echoUs), "µs", 2);
        }))
        ++failed;

    // (b) A 10,000-row, 20-column query, through QuerySQL (free SQL) and through GetDataBySqlStr (the
    // report windows' query), each beside stepping it in-process in the same round. A first round warms
    // the caches of both sides and is not counted; the figures are medians of the next five, each the
    // fastest of three tries.
    if (part("b") && !runPart("b", [&] {
            ensureWideTable(server);
            // The in-process side only reads the file beside the server.
            sqlite3* db = nullptr;
            sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_busy_timeout(db, 10000);
            const QString sql = QStringLiteral("select * from BenchWide");
            std::vector<double> remoteMs, byTextMs, localMs;
            Client c(server.port());
            c.bind();
            auto load = [&](VariantList& a, size_t packet) {
#if BELQ_HAVE_DATASET
                ClientDataSet ds;
                ds.setData(a[packet]);
                if (ds.recordCount() != 10000) fprintf(stderr, "unexpected record count %d\n", ds.recordCount());
#else
            if (!a[packet].packet() || a[packet].packet()->rows.size() != 10000) fprintf(stderr, "unexpected result\n");
#endif
            };
            for (int rep = 0; rep < 6; ++rep) {
                const double remote = bestOfThree([&](int) {
                    QElapsedTimer t;
                    t.start();
                    VariantList a{Variant(QStringLiteral("Quorvel_demo")), Variant(sql), Variant(), Variant(false)};
                    c.query.call(QStringLiteral("QuerySQL"), a);
                    load(a, 2);
                    return t.nsecsElapsed() / 1e6;
                });
                const double byText = bestOfThree([&](int) {
                    QElapsedTimer t;
                    t.start();
                    VariantList a = getDataBySqlStr(c.main, QStringLiteral("BenchWide"), QStringLiteral(" * "), QString(), QString(), 1, -1);
                    load(a, 6);
                    return t.nsecsElapsed() / 1e6;
                });
                const double local = bestOfThree([&](int) {
                    QElapsedTimer t;
                    t.start();
                    server::Stmt st(db, sql);
                    int64_t sink = 0;
                    while (st.step())
                        for (int col = 0; col < 20; ++col) {
                            switch (sqlite3_column_type(st.get(), col)) {
                                case SQLITE_TEXT:
                                    sink += sqlite3_column_bytes(st.get(), col);
                                    break;
                                case SQLITE_FLOAT:
                                    sink += int64_t(sqlite3_column_double(st.get(), col));
                                    break;
                                default:
                                    sink += sqlite3_column_int64(st.get(), col);
                                    break;
                            }
                        }
                    if (sink == 42) printf(" ");
                    return t.nsecsElapsed() / 1e6;
                });
                if (rep == 0) continue;
                remoteMs.push_back(remote);
                byTextMs.push_back(byText);
                localMs.push_back(local);
            }
            sqlite3_close(db);
#if BELQ_HAVE_DATASET
            ratio("(b) 10,000×20 QuerySQL into a ClientDataSet / in-process step (ms)", median(remoteMs), median(localMs), "ms", 2);
            ratio("(b) the same by GetDataBySqlStr into a ClientDataSet / in-process step (ms)", median(byTextMs), median(localMs), "ms", 2);
#else
        ratio("(b) 10,000×20 QuerySQL decoded to a packet / in-process step (ms)", median(remoteMs), median(localMs), "ms", 2);
        ratio("(b) the same by GetDataBySqlStr decoded to a packet / in-process step (ms)", median(byTextMs), median(localMs), "ms", 2);
#endif
        }))
        ++failed;

    // (c) 1,000 inserts through the delta resolver vs. one prepared statement in one transaction, in
    // turns; a first round (which prepares both sides' statements) is not counted: medians of five, each
    // the fastest of three tries.
    if (part("c") && !runPart("c", [&] {
            Client c(server.port());
            c.bind();
            std::vector<double> remoteMs, localMs;
            QTemporaryDir tmp;
            sqlite3* db = nullptr;
            sqlite3_open((tmp.path() + QStringLiteral("/local.db")).toUtf8().constData(), &db);
            server::exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
            // The same table as the account set's (text columns compare without regard to case).
            server::exec(db,
                         "CREATE TABLE BEIM_UNIT (IDX INTEGER PRIMARY KEY AUTOINCREMENT, UNIT NVARCHAR(50) NOT NULL COLLATE NOCASE UNIQUE, "
                         "BUILDPSN NVARCHAR(30), BUILDATE DATETIME, UPDATEPSN NVARCHAR(30), UPDATEDAY DATETIME, UPDATEDEGREE INT)");
            for (int rep = 0; rep < 6; ++rep) {
                // Both sides insert the same names, made before either clock starts (as are the arguments of
                // the call: the clock measures the call).
                std::vector<QStringList> names(3);
                std::vector<VariantList> calls(3);
                for (int k = 0; k < 3; ++k) {
                    for (int i = 0; i < 1000; ++i) names[size_t(k)] << QStringLiteral("u%1-%2-%3").arg(rep).arg(k).arg(i);
                    DeltaPacket d;
                    d.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false},
                                FieldDef{QStringLiteral("UNIT"), FieldType::WideString, 50, false}};
                    for (int i = 0; i < 1000; ++i) {
                        DeltaRow r;
                        r.kind = ChangeKind::Insert;
                        r.current = {Variant(), Variant(names[size_t(k)][i])};
                        d.rows.push_back(std::move(r));
                    }
                    calls[size_t(k)] = {Variant(int32_t(1)),
                                        Variant(QStringLiteral("admin")),
                                        Variant(std::move(d)),
                                        Variant(false),
                                        Variant(),
                                        Variant(QStringLiteral("UBSCEUpdateUnitType"))};
                }
                const double remote = bestOfThree([&](int k) {
                    VariantList& a = calls[size_t(k)];
                    QElapsedTimer t;
                    t.start();
                    c.main.call(QStringLiteral("UDeltaData"), a);
                    const double ms = t.nsecsElapsed() / 1e6;
                    if (!a[3].toBool()) fprintf(stderr, "delta failed: %s\n", qPrintable(a[4].toString()));
                    return ms;
                });
                const double local = bestOfThree([&](int k) {
                    QElapsedTimer t;
                    t.start();
                    server::exec(db, "BEGIN IMMEDIATE");
                    const QString now = server::nowText();
                    {
                        server::Stmt ins(db, QStringLiteral("INSERT INTO BEIM_UNIT (UNIT, BUILDPSN, BUILDATE, UPDATEDEGREE) VALUES (?1, ?2, ?3, 0)"));
                        for (int i = 0; i < 1000; ++i) {
                            ins.reset();
                            ins.bind(1, names[size_t(k)][i]).bind(2, QStringLiteral("admin")).bind(3, now);
                            ins.step();
                        }
                    }
                    server::exec(db, "COMMIT");
                    return t.nsecsElapsed() / 1e6;
                });
                if (rep == 0) continue;
                remoteMs.push_back(remote);
                localMs.push_back(local);
            }
            sqlite3_close(db);
            ratio("(c) 1,000-row insert delta / one prepared statement (ms)", median(remoteMs), median(localMs), "ms", 1.5);
        }))
        ++failed;

    // (d) Throughput of 8 clients against one: every client logged in first, then all start together.
    if (part("d") && !runPart("d", [&] {
            auto run = [&](int clients) {
                // Each client connects and logs in on its own thread; the clock starts when all are ready.
                std::latch ready(clients), go(1);
                std::vector<std::thread> ts;
                for (int k = 0; k < clients; ++k)
                    ts.emplace_back([&] {
                        Client c(server.port());
                        c.bind();
                        ready.count_down();
                        go.wait();
                        for (int i = 0; i < 1000; ++i) {
                            VariantList a{Variant(int32_t(237)),
                                          Variant(int32_t(1)),
                                          Variant(int32_t(1)),
                                          Variant(QStringLiteral("Quorvel_demo")),
                                          Variant(QStringLiteral("QSYSTPersonHasPur")),
                                          Variant(false)};
                            c.main.call(QStringLiteral("QTwoDataByTwoInt"), a);
                        }
                    });
                ready.wait();
                QElapsedTimer t;
                t.start();
                go.count_down();
                for (auto& th : ts) th.join();
                return clients * 1000 / (t.nsecsElapsed() / 1e9);
            };
            run(1);
            std::vector<double> ones, eights;
            for (int rep = 0; rep < 3; ++rep) {
                ones.push_back(run(1));
                eights.push_back(run(8));
            }
            const double one = median(ones), eight = median(eights);
            printf("%-60s %10.0f /s  ÷ %10.0f /s  = %6.2f  (target ≥ 4, on %u hardware threads)\n", "(d) 8 clients × 1,000 commands / one client (commands/s)",
                   eight, one, eight / one, std::thread::hardware_concurrency());
        }))
        ++failed;

    // (e) The free-SQL policy: the same 10,000-row query prepared and stepped under the authorizer and
    // without it, in turns on one connection.
    if (part("e") && !runPart("e", [&] {
            ensureWideTable(server);
            const server::Store store(server.dataDir());
            sqlite3* db = store.open(QStringLiteral("Quorvel_demo"));
            sqlite3_busy_timeout(db, 10000);
            const QString sql = QStringLiteral(
                "select IDX, upper(S1), ifnull(S2, ''), round(F1, 2), I1 + I2, D1 from BenchWide "
                "where S1 like '货品%' and coalesce(I3, 0) >= 0 order by IDX");
            auto pass = [&] {
                QElapsedTimer t;
                t.start();
                server::Stmt st(db, sql);
                int64_t sink = 0;
                while (st.step()) sink += st.int64(0);
                if (sink == 42) printf(" ");
                return t.nsecsElapsed() / 1e6;
            };
            std::vector<double> guarded, plain;
            for (int rep = 0; rep < 15; ++rep) {
                const double p = pass();
                double g;
                {
                    const server::FreeSqlGuard guard(db);
                    g = pass();
                }
                if (rep > 0) {
                    plain.push_back(p);
                    guarded.push_back(g);
                }
            }
            sqlite3_close(db);
            printf("%-60s %10.3f ms  ÷ %10.3f ms  = %6.3f  (target ≤ 1.10)\n", "(e) 10,000-row query under the free-SQL policy / without", median(guarded),
                   median(plain), median(plain) > 0 ? median(guarded) / median(plain) : 0);
        }))
        ++failed;
    // (g) One call of instr and of replace as free SQL calls them (the server's functions within the
    // bound of one call's work, which look at the clock) ÷ the engine's own on a connection without the
    // server's functions, both under the free-SQL policy: the same 50,000 texts, in turns; a call's cost is the
    // query's time less that of the same scan without the call just before it, median of 101.
    if (part("g") && !runPart("g", [&] {
            constexpr int kTexts = 50000;
            sqlite3* own = nullptr;
            sqlite3* ours = nullptr;
            sqlite3_open(":memory:", &own);
            sqlite3_open(":memory:", &ours);
            if (!server::registerSqlFunctions(ours)) throw std::runtime_error("the server's functions were not registered");
            for (sqlite3* db : {own, ours})
                server::exec(db, QStringLiteral("CREATE TABLE T (S TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                                "INSERT INTO T SELECT 'PG0-' || i || ' 货品名称 ' || (i * 7919 % 1000) || ' 规格 A-' || (i % 97) FROM n")
                                     .arg(kTexts));
            const QString base = QStringLiteral("SELECT sum(length(S)) FROM T");
            const struct {
                const char* label;
                QString sql;
            } calls[] = {
                {"(g) one instr call, free SQL / the engine's own", QStringLiteral("SELECT sum(length(S) + instr(S, '规格')) FROM T")},
                {"(g) one replace call, free SQL / the engine's own", QStringLiteral("SELECT sum(length(replace(S, '货品', 'goods'))) FROM T")},
            };
            auto timed = [](sqlite3* db, const QString& sql) {
                QElapsedTimer t;
                t.start();
                server::Stmt st(db, sql);
                int64_t sink = 0;
                while (st.step()) sink += st.int64(0);
                if (sink == 42) printf(" ");
                return t.nsecsElapsed() / 1e6;
            };
            // Short passes, many of them, each call's net cost taken beside its own scan: a pass that another
            // process of a loaded machine interrupts moves one sample, not the median.
            for (const auto& c : calls) {
                std::vector<double> ownNs, oursNs;
                for (int rep = 0; rep < 101; ++rep) {
                    {
                        // The same guard on both: its time limit, memory bound and authorizer cost each scan alike.
                        const server::FreeSqlGuard guard(own);
                        const double ownBase = timed(own, base);
                        ownNs.push_back((timed(own, c.sql) - ownBase) * 1e6 / kTexts);
                    }
                    const server::FreeSqlGuard guard(ours);
                    const double oursBase = timed(ours, base);
                    oursNs.push_back((timed(ours, c.sql) - oursBase) * 1e6 / kTexts);
                }
                ratio(c.label, median(oursNs), median(ownNs), "ns", 1.1);
            }
            sqlite3_close(own);
            sqlite3_close(ours);
        }))
        ++failed;
    // (f) The scope per call on a grown set: the same calls as a narrow user and as user 1, in turns.
    if (part("f") && !runPart("f", [&] {
            GrownBooks books;
            writeBooks(server, [&](sqlite3* db) { books = growBooks(db); });
            printf("(f) grown set: %d bills (%d sales), %d sales lines, %d partners, %d warehouses, %d goods, bills of %d users\n", books.bills, books.sales,
                   books.salesLines, books.partners, books.warehouses, books.goods, books.makers);
            Client admin(server.port());
            admin.bind();
            Client user(server.port());
            user.bind(books.narrow);
            // The virtual processors of a shared machine run at speeds that differ by up to half and change
            // as other guests come and go: the server's threads and this one share one processor for this
            // part, so that whichever user's call runs, it runs where the other's ran.
            pinToOneProcessor(server.pid());
            // Each call answers its milliseconds and the rows it answered.
            auto load = [&](Client& c) {
                VariantList a{Variant(int32_t(14)),
                              Variant(int32_t(0)),
                              Variant(int32_t(books.loadBill)),
                              Variant(QString()),
                              Variant(),
                              Variant(),
                              Variant("QSYSTGetDataByBtAndId"),
                              Variant(false)};
                QElapsedTimer t;
                t.start();
                c.main.call(QStringLiteral("QTwoDataByThreeIntAndStr"), a);
                const double ms = t.nsecsElapsed() / 1e6;
                return std::make_pair(ms, a[4].packet() && a[5].packet() ? a[4].packet()->rows.size() + a[5].packet()->rows.size() : size_t(0));
            };
            auto list = [](Client& c) {
                VariantList a{Variant(int32_t(1)),
                              Variant(int32_t(0)),
                              Variant(QDate::currentDate().addYears(-5)),
                              Variant(QDate::currentDate().addDays(1)),
                              Variant(int32_t(14)),
                              Variant(),
                              Variant("QQURYGetBillByDate"),
                              Variant(false)};
                QElapsedTimer t;
                t.start();
                c.main.call(QStringLiteral("QTwoDataByIntAndDate"), a);
                const double ms = t.nsecsElapsed() / 1e6;
                return std::make_pair(ms, a[4].packet() ? a[4].packet()->rows.size() : size_t(0));
            };
            auto report = [&](int number) {
                return [number, &user, &books](Client& c) {
                    const int who = &c == &user ? books.narrow : 1;
                    VariantList a{Variant(int32_t(1)),
                                  Variant(QStringLiteral("Quorvel_demo")),
                                  Variant(int32_t(who)),
                                  Variant(false),
                                  Variant(false),
                                  Variant(int32_t(number)),
                                  reportPeriod(QDate::currentDate().addYears(-3), QDate::currentDate()),
                                  Variant(false)};
                    QElapsedTimer t;
                    t.start();
                    c.query.call(QStringLiteral("QueryReport"), a);
                    const double ms = t.nsecsElapsed() / 1e6;
                    if (!a[7].toBool()) fprintf(stderr, "report %d refused: %s\n", number, qPrintable(a[6].toString()));
                    return std::make_pair(ms, a[6].packet() ? a[6].packet()->rows.size() : size_t(0));
                };
            };
            struct Measure {
                const char* label;
                std::function<std::pair<double, size_t>(Client&)> run;
                int tries;  // a sample is the fastest of these calls in a row
            };
            const Measure measures[] = {
                {"bill-picker list (QQURYGetBillByDate)", list, 3}, {"bill load (QSYSTGetDataByBtAndId)", load, 20},
                {"report 37 (sales by partner)", report(37), 3},    {"report 41 (sales by goods)", report(41), 3},
                {"report 42 (sales detail)", report(42), 3},        {"report 210 (pending bills)", report(210), 3},
            };
            double adminDetail = 0;
            for (const Measure& m : measures) {
                std::vector<double> narrowMs, adminMs;
                size_t narrowRows = 0, adminRows = 0;
                // A sample is the fastest of a few calls of each user, the two users' calls taking turns, so
                // that a stretch of other work on the machine weighs on both sides alike.
                auto sample = [&](double* n, double* a) {
                    *n = *a = 1e300;
                    for (int k = 0; k < m.tries; ++k) {
                        const auto [nMs, nRows] = m.run(user);
                        const auto [aMs, aRows] = m.run(admin);
                        *n = std::min(*n, nMs);
                        *a = std::min(*a, aMs);
                        narrowRows = nRows;
                        adminRows = aRows;
                    }
                };
                // A first round warms both sides' caches and kept statements and is not counted.
                for (int rep = 0; rep < 6; ++rep) {
                    double n = 0, a = 0;
                    sample(&n, &a);
                    if (rep == 0) continue;
                    narrowMs.push_back(n);
                    adminMs.push_back(a);
                }
                if (narrowRows != adminRows) fprintf(stderr, "%s: %zu rows as the narrow user, %zu as user 1\n", m.label, narrowRows, adminRows);
                char label[160];
                snprintf(label, sizeof label, "(f) %s, %zu rows: narrow user / user 1", m.label, adminRows);
                printf("%-60s %10.2f ms  ÷ %10.2f ms  = %6.3f  (target ≤ 1.10)\n", label, median(narrowMs), median(adminMs),
                       median(adminMs) > 0 ? median(narrowMs) / median(adminMs) : 0);
                if (std::string_view(m.label).starts_with("report 42")) adminDetail = median(adminMs);
            }
            printf("%-60s %10.2f ms  (target ≤ 1000)\n", "(f) report 42 as user 1", adminDetail);

            // A clerk who opens one report after another: every numbered report the narrow user may run, in
            // a new order each round, each once as the narrow user and once as user 1 (who goes first
            // alternating), so that no statement of a report is still prepared from the call before. A
            // sample is the ratio of the pair; each report's median ratio with its 95 % interval, then over
            // all. BELQ_WALK_ROUNDS sets the rounds (100 by default).
            const int rounds = qEnvironmentVariableIsSet("BELQ_WALK_ROUNDS") ? qMax(3, qEnvironmentVariableIntValue("BELQ_WALK_ROUNDS")) : 100;
            QList<int> walk;
            for (const int number : reportNumbers()) {
                VariantList a{Variant(int32_t(1)),
                              Variant(QStringLiteral("Quorvel_demo")),
                              Variant(int32_t(books.narrow)),
                              Variant(false),
                              Variant(false),
                              Variant(int32_t(number)),
                              reportPeriod(QDate::currentDate().addYears(-3), QDate::currentDate()),
                              Variant(false)};
                user.query.call(QStringLiteral("QueryReport"), a);
                if (a[7].toBool())
                    walk << number;
                else
                    fprintf(stderr, "report %d: refused to the narrow user (%s), not walked\n", number, qPrintable(a[6].toString()));
            }
            std::map<int, std::vector<double>> ratios, narrowWalkMs, adminWalkMs;
            std::map<int, size_t> walkRows;
            std::vector<double> allRatios;
            std::mt19937 order(7);
            for (int round = 0; round < rounds; ++round) {
                std::shuffle(walk.begin(), walk.end(), order);
                for (const int number : walk) {
                    const auto run = report(number);
                    double nMs = 0, aMs = 0;
                    size_t nRows = 0, aRows = 0;
                    if (round % 2) {
                        std::tie(aMs, aRows) = run(admin);
                        std::tie(nMs, nRows) = run(user);
                    } else {
                        std::tie(nMs, nRows) = run(user);
                        std::tie(aMs, aRows) = run(admin);
                    }
                    if (nRows != aRows && round == 0) fprintf(stderr, "report %d: %zu rows as the narrow user, %zu as user 1\n", number, nRows, aRows);
                    walkRows[number] = aRows;
                    narrowWalkMs[number].push_back(nMs);
                    adminWalkMs[number].push_back(aMs);
                    ratios[number].push_back(nMs / aMs);
                    allRatios.push_back(nMs / aMs);
                }
            }
            printf("(f) walk: %lld reports in turns, %d rounds, one call of each user per report and round\n", qlonglong(walk.size()), rounds);
            printf("    %-8s %8s %12s %12s %8s %18s\n", "report", "rows", "narrow ms", "user 1 ms", "ratio", "95 % interval");
            int above = 0;
            for (const auto& [number, rs] : ratios) {
                const Interval i = medianInterval(rs);
                if (i.median > 1.10) ++above;
                printf("    %-8d %8zu %12.2f %12.2f %8.3f   [%6.3f, %6.3f]%s\n", number, walkRows[number], median(narrowWalkMs[number]),
                       median(adminWalkMs[number]), i.median, i.low, i.high, i.median > 1.10 ? "  > 1.10" : "");
            }
            const Interval all = medianInterval(allRatios);
            double logSum = 0;
            for (const double r : allRatios) logSum += std::log(r);
            printf("%-60s %6.3f  [%6.3f, %6.3f]  geometric mean %6.3f; %d of %lld reports above 1.10  (target ≤ 1.10)\n",
                   "(f) walk: narrow user / user 1, median ratio over all", all.median, all.low, all.high,
                   allRatios.empty() ? 0 : std::exp(logSum / double(allRatios.size())), above, qlonglong(walk.size()));
        }))
        ++failed;
    return 0;
}
