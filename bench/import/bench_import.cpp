// The goods import of a workbook of 10,000 rows, measured side by side in one run: the server's whole
// import (reading the sheet with FreeXL into the work table, every row check, missing units, pinyin
// codes, goods, unit rows, stock rows and opening ledger rows in 3 warehouses, one transaction) ÷
// inserting the same goods, unit, stock and ledger rows by prepared statements in one transaction.
// Every round imports new codes into the same account set, alternating the two sides.
#include "BenchSupport.h"
#include "Rounding.h"
#include "commands/BSCE_import.h"
#include "store/Store.h"

#include "XlsWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace belq;
using namespace belq::server;

namespace {

// Rows per workbook and per hand-written batch in every round.
constexpr int kRows = 10000;
// Each goods gets one stock row and one ledger row per warehouse (1 to 3), matching the warehouses
// main inserts.
constexpr int kWarehouses = 3;

// One workbook row. price is written as the weighted price (column 5) and qty as the quantity
// (column 6). lsj fills all four sale-price columns, 8 to 11.
struct Goods {
    QString code, name, spec, unit;
    double price, qty, lsj;
};

// Codes are the prefix plus a five-digit index, e.g. prefix "I0-" and i = 42 give "I0-00042". Rows
// with i % 3 == 0 get the unit 盒 and the others 个. For i = 10, price is 1.5 + 3 = 4.5, qty is 10
// and lsj is 2.5 + 0 = 2.5.
std::vector<Goods> makeGoods(const QString& prefix) {
    std::vector<Goods> out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        out.push_back({QStringLiteral("%1%2").arg(prefix).arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("螺丝钉%1号").arg(i),
                       QStringLiteral("M%1").arg(i % 40), i % 3 ? QStringLiteral("个") : QStringLiteral("盒"), 1.5 + i % 7, double(i % 100), 2.5 + i % 5});
    return out;
}

// Row 0 holds the header and goods start at row 1. Column 3 (the barcode) is never written, and
// column 4 always gets 10002. Returns false if the file cannot be opened, otherwise whatever
// commit returns.
bool writeWorkbook(const QString& path, const std::vector<Goods>& goods) {
    xls::BiffWriter w;
    if (!w.open(path, QStringLiteral("货品资料基本信息"))) return false;
    const QStringList header{"货品编码", "货品名称", "货品规格", "条码", "成本核算ID", "加权价", "数量", "基本单位", "零售价", "批发价", "会员价", "促销价"};
    for (int c = 0; c < header.size(); ++c) w.writeLabel(0, c, header[c]);
    for (int r = 0; r < int(goods.size()); ++r) {
        const Goods& g = goods[size_t(r)];
        w.writeLabel(r + 1, 0, g.code);
        w.writeLabel(r + 1, 1, g.name);
        w.writeLabel(r + 1, 2, g.spec);
        w.writeInteger(r + 1, 4, 10002);
        w.writeNumber(r + 1, 5, g.price);
        w.writeNumber(r + 1, 6, g.qty);
        w.writeLabel(r + 1, 7, g.unit);
        for (int c = 8; c < 12; ++c) w.writeNumber(r + 1, c, g.lsj);
    }
    return w.commit();
}

// The time covers reading the sheet, the import and the commit. On any failure it returns 0
// without setting *written, so main's row check then ends the run.
double timeImport(sqlite3* db, const QString& path, int* written) {
    QElapsedTimer t;
    t.start();
    Transaction tx(db);
    GoodsImportRequest rq;
    QString error;
    if (!xls::readSheet(path, QStringLiteral("货品资料基本信息"), &rq.sheet, &error)) {
        fprintf(stderr, "workbook not read: %s\n", qPrintable(error));
        return 0;
    }
    rq.sortIdx = 2;
    rq.goOnWithSpecific = true;
    rq.user = QStringLiteral("admin");
    GoodsImportResult result;
    // Anything but kGoodsImported counts as a failure, even when importGoods itself returns true.
    if (!importGoods(db, rq, &result, &error) || result.status != kGoodsImported) {
        fprintf(stderr, "import failed: %s (status %d)\n", qPrintable(error), result.status);
        return 0;
    }
    tx.commit();
    *written = result.goods;
    return t.nsecsElapsed() / 1e6;
}

// The same rows by hand: keys from the table counters, the pinyin code by the same function.
double timePrepared(sqlite3* db, const std::vector<Goods>& goods) {
    QElapsedTimer t;
    t.start();
    Transaction tx(db);
    Stmt maxIdx(db, QStringLiteral("SELECT ifnull(max(IDX), 0) + 1 FROM BEIM_GOODS"));
    maxIdx.step();
    int64_t key = maxIdx.int64(0);
    // The unit's key is looked up by its text for every row, once per goods.
    Stmt unitOf(db, QStringLiteral("SELECT IDX FROM BEIM_UNIT WHERE UNIT = ?1"));
    Stmt g(db, QStringLiteral("INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, GOODSPEC, PINYINCODE, SORTIDX, COSTCHECKIDX, GoodUnit, SortCode, "
                              "UnitRate, isMUnit, LingShouJia, PiFaJia, HuiYuanJia, CuXiaoJia, BUILDPSN, BUILDATE, UPDATEDEGREE) "
                              "VALUES (?1, ?2, ?3, ?4, fun_GetPY(?3), 2, 10002, ?5, '0101', 1, 0, ?6, ?6, ?6, ?6, 'admin', ?7, 0)"));
    Stmt u(db, QStringLiteral("INSERT INTO BEIM_GOODSUB (MAINTABLEIDX, UNITIDX, BASICUNIT, UNITRATE) VALUES (?1, ?2, 1, 1)"));
    Stmt s(db, QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE) VALUES (?1, ?2, ?3, ?4)"));
    // The bill fields take fixed filler values. Only goods, warehouse, quantity, price and amount
    // vary from row to row.
    Stmt l(db, QStringLiteral("INSERT INTO StorLog (BillNo, BillDate, BillID, SubID, GoodID, StmID, OperID, Batch, BatchID, Number, UnitPrice, "
                              "TradeID, InOutType, BillType, Amount) VALUES (' ', '1899-12-30', 0, 0, ?1, ?2, 1, ' ', 0, ?3, ?4, 0, 1, 0, ?5)"));
    const QString now = nowText();
    for (const Goods& x : goods) {
        // Each prepared statement is reset before it is bound again, so one compiled statement
        // serves all 10,000 goods.
        unitOf.reset();
        unitOf.bind(1, x.unit);
        unitOf.step();
        const int64_t unit = unitOf.int64(0);
        const int64_t idx = key++;
        g.reset();
        g.bind(1, idx).bind(2, x.code).bind(3, x.name).bind(4, x.spec).bind(5, x.unit).bind(6, x.lsj).bind(7, now);
        g.step();
        u.reset();
        u.bind(1, idx).bind(2, unit);
        u.step();
        for (int w = 1; w <= kWarehouses; ++w) {
            // Only warehouse 1 gets the row's quantity. E.g. qty 10 at price 4.5 gives a ledger
            // amount of roundMoney(45) there and 0 in warehouses 2 and 3.
            const double q = w == 1 ? x.qty : 0.0;
            s.reset();
            s.bind(1, idx).bind(2, int64_t(w)).bind(3, q).bind(4, x.price);
            s.step();
            l.reset();
            l.bind(1, idx).bind(2, int64_t(w)).bind(3, q).bind(4, x.price).bind(5, roundMoney(q * x.price));
            l.step();
        }
    }
    tx.commit();
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The store lives in the temporary directory, which goes away when dir is destroyed.
    Store store(dir.filePath(QStringLiteral("data")));
    store.initSystem();
    QString error;
    QFile script(QCoreApplication::applicationDirPath() + QStringLiteral("/InitAccount.sql"));
    if (!script.open(QIODevice::ReadOnly) || !store.createDatabase(QStringLiteral("bench"), &error) ||
        !store.runScript(QStringLiteral("bench"), QString::fromUtf8(script.readAll()), &error)) {
        fprintf(stderr, "cannot make the account set: %s\n", qPrintable(error));
        return 1;
    }
    sqlite3* db = store.open(QStringLiteral("bench"));
    // Category 2 ('0101') sits under category 1. Both the import (sortIdx 2) and the hand-written
    // inserts file goods under category 2.
    exec(db, "INSERT INTO BEIM_GOODSORT (IDX, PareantIDX, SortCode, SortName) VALUES (1, 0, '01', '五金'), (2, 1, '0101', '螺丝')");
    for (int w = 1; w <= kWarehouses; ++w) exec(db, QStringLiteral("INSERT INTO DEIM_STM (IDX, STMCOD, STMNAM) VALUES (%1, 'W%1', '仓库%1')").arg(w));

    // Five rounds, so each median is the third value.
    const int rounds = 5;
    std::vector<double> imported, prepared;
    qint64 bytes = 0;
    for (int r = 0; r < rounds; ++r) {
        // The prefixes differ by side and by round, so no round writes a code that already exists
        // in the shared account set.
        const std::vector<Goods> a = makeGoods(QStringLiteral("I%1-").arg(r));
        const std::vector<Goods> b = makeGoods(QStringLiteral("P%1-").arg(r));
        const QString path = dir.filePath(QStringLiteral("goods%1.xls").arg(r));
        if (!writeWorkbook(path, a)) {
            fprintf(stderr, "cannot write the workbook\n");
            return 1;
        }
        // Only the last round's file size is kept, for the summary line.
        bytes = QFile(path).size();
        int written = 0;
        // Even rounds run the import first and odd rounds the prepared statements first. Neither
        // side therefore always meets the tables grown by the other side in the same round.
        if (r % 2 == 0) {
            imported.push_back(timeImport(db, path, &written));
            prepared.push_back(timePrepared(db, b));
        } else {
            prepared.push_back(timePrepared(db, b));
            imported.push_back(timeImport(db, path, &written));
        }
        // Only the import's count is checked. A failed import leaves written at 0 and ends the run
        // here.
        if (written != kRows) {
            fprintf(stderr, "round %d imported %d goods\n", r, written);
            return 1;
        }
    }
    const double mi = bench::median(imported), mp = bench::median(prepared);
    printf("workbook: %d goods rows, %lld bytes; %d warehouses; %d rounds, medians\n", kRows, static_cast<long long>(bytes), kWarehouses, rounds);
    printf("import of the workbook (read, check, write)      %9.1f ms\n", mi);
    printf("the same rows by prepared statements             %9.1f ms\n", mp);
    // If the prepared time is 0, the ratio prints as 0 instead of dividing by zero.
    printf("ratio import / prepared                          %9.2f   (target <= 5)\n", mp > 0 ? mi / mp : 0.0);
    sqlite3_close(db);
    return 0;
}
