// The links a goods bill carries, checked on the server for the clerk who saves and audits it, against a
// live server: the line a return (or a sale made from an order) quotes, and the batch a line names. A
// clerk with the sales rights, one warehouse, two customers and some goods granted, and no other users'
// bills, writes bills that quote his own and other users' lines, lines of customers and goods granted
// and not, of another customer and of other goods, more than a line holds, and two returns racing for
// one open quantity; and lines naming batches of other goods, of goods he may not use and of another
// warehouse. Each is refused as what it is (a line he may not see as one that does not exist, naming no
// figure of it), leaves the quoted line and the batch as they were, and no open quantity goes below
// zero; his own return of his own sale and a receipt settling his customer's bills of other users still
// pass. A return brings goods back at a cost the books hold, whatever cost the clerk's audit sends, and
// a reversed return gives back exactly what it took of the sale.
#include "BillCalls.h"
#include "LiveBooks.h"
#include "TestThread.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <mutex>

using namespace belq;
using namespace belq::test;
using belq::server::posting::BillType;

namespace {

enum Partner { CustA, CustA2, CustB };       // granted, granted, not granted
enum Goods { G1, G2, GX, GB, GBX };          // GX and GBX not granted; GB and GBX costed by batch
enum Maker { Admin, Self };                  // who made the quoted bill
enum Source { SaleLine, OrderLine, Batch };  // what the line links to
enum Link { Written, Stored };               // sent with the save, or on the stored line already
enum Outcome { Lands, SaveRefused, AuditRefused, Short, OneOfTwo };
enum Warehouse { W1, W2 };  // granted, not granted

struct Case {
    const char* what;
    Source source;
    Maker maker;        // quoted lines
    Partner partner;    // quoted lines: the quoted bill's customer
    Goods sourceGoods;  // the quoted line's, or the batch's
    Warehouse batchIn;  // batches
    double sourceQty;   // the quoted line's quantity, or the batch's usable quantity
    Goods goods;        // the clerk's line (to customer A, warehouse W1)
    double qty;
    Link link;
    Outcome outcome;
    const char* text;  // what the refusal begins with
};

// clang-format off
const Case kCases[] = {
    {"his own return of his own sale", SaleLine, Self, CustA, G1, W1, 5, G1, 3, Written, Lands, nullptr},
    {"another user's sale to his customer", SaleLine, Admin, CustA, G1, W1, 7.31, G1, 1, Written, SaveRefused, "第1行：引用的单据明细不存在！"},
    {"another user's sale, linked on the stored line", SaleLine, Admin, CustA, G1, W1, 7.31, G1, 1, Stored, AuditRefused, "第1行：引用的单据明细不存在！"},
    {"his own sale to a customer he may not use", SaleLine, Self, CustB, G1, W1, 7.31, G1, 1, Written, SaveRefused, "第1行：引用的单据明细不存在！"},
    {"his own sale of goods he may not use", SaleLine, Self, CustA, GX, W1, 7.31, G1, 1, Written, SaveRefused, "第1行：引用的单据明细不存在！"},
    {"his own sale to another customer", SaleLine, Self, CustA2, G1, W1, 5, G1, 1, Written, SaveRefused, "第1行：引用的单据不属于该往来单位！"},
    {"his own sale of other goods", SaleLine, Self, CustA, G2, W1, 5, G1, 1, Written, SaveRefused, "第1行：引用的单据明细不是该货品！"},
    {"more than his sale holds", SaleLine, Self, CustA, G1, W1, 5, G1, 6, Written, AuditRefused, "退货数量超过可退数量："},
    {"two returns racing for one open quantity", SaleLine, Self, CustA, G1, W1, 5, G1, 5, Written, OneOfTwo, "退货数量超过可退数量："},
    {"a sale from his own order", OrderLine, Self, CustA, G1, W1, 5, G1, 5, Written, Lands, nullptr},
    {"a sale from another customer's order", OrderLine, Self, CustA2, G1, W1, 7, G1, 7, Written, SaveRefused, "第1行：引用的单据不属于该往来单位！"},
    {"a sale from another user's order of another customer, stored", OrderLine, Admin, CustB, G1, W1, 7.31, G1, 7, Stored, AuditRefused,
     "第1行：引用的单据明细不存在！"},
    {"a sale of more than his order holds", OrderLine, Self, CustA, G1, W1, 5, G1, 6, Written, AuditRefused, "引用数量超过订单未执行数量："},
    {"a batch of other goods", Batch, Self, CustA, GBX, W1, 3.77, GB, 5, Written, SaveRefused, "第1行：批号不属于该货品！"},
    {"a batch of other goods, on the stored line", Batch, Self, CustA, GBX, W1, 3.77, GB, 5, Stored, AuditRefused, "第1行：批号不属于该货品！"},
    {"a batch of goods he may not use, on his stored line of them", Batch, Self, CustA, GBX, W1, 3.77, GBX, 5, Stored, AuditRefused,
     "第1行：您没有使用该货品的权限！"},
    {"a batch of another warehouse", Batch, Self, CustA, GB, W2, 3.77, GB, 5, Written, AuditRefused, "第1行：批号不属于该仓库！"},
    {"more than his own batch holds", Batch, Self, CustA, GB, W1, 2, GB, 5, Written, Short, nullptr},
    {"his own batch", Batch, Self, CustA, GB, W1, 5, GB, 5, Written, Lands, nullptr},
};
// clang-format on

}  // namespace

class LinksTest : public LiveBooks {
    Q_OBJECT
    int clerk = 0, batches = 0;
    int64_t partners[3] = {}, goods[5] = {}, warehouses[2] = {}, account = 0;
    const BillType& kSale = typeOf(14);
    const BillType& kOrder = typeOf(15);
    const BillType& kReturn = typeOf(16);

    BillAnswer audit(Client& c, const BillType& t, int idx) { return postBillAnswer(c.main, t.audit, t.auditMethod, idx); }
    int64_t firstLine(const BillType& t, int idx) {
        return int64_t(f->num(QStringLiteral("SELECT min(IDX) FROM %1 WHERE MAINTABLEIDX = %2").arg(QLatin1String(t.lines)).arg(idx)));
    }
    QString goodsName(Goods g) { return f->text(QStringLiteral("SELECT GOODNAME FROM BEIM_GOODS WHERE IDX = %1").arg(goods[g])); }

    // The quoted bill of a case, audited by the administrator and then, where the case says so, the
    // clerk's (his own bill of a customer or goods no longer granted to him). Answers its line.
    int64_t quotedLine(const Case& k, QString* number) {
        const BillType& t = k.source == SaleLine ? kSale : kOrder;
        Client admin(server.port());
        admin.bind();
        const BillAnswer s =
            saveNewBill(admin.main, t.type, todaysHeader(t, partners[k.partner], warehouses[W1], 0), {billLine(t, 1, goods[k.sourceGoods], k.sourceQty, 20)});
        if (!s.ok || !audit(admin, t, s.idx).ok) return 0;
        if (k.maker == Self)
            f->exec(QStringLiteral("UPDATE %1 SET BillManID = %2, BillMan = '店员' WHERE IDX = %3").arg(QLatin1String(t.header)).arg(clerk).arg(s.idx));
        *number = f->billNumber(t.header, s.idx);
        return firstLine(t, s.idx);
    }
    // A batch of `g` in `w` holding `qty`, as a purchase would have opened it.
    int64_t batchOf(Goods g, Warehouse w, double qty) {
        return f->insert(QStringLiteral("INSERT INTO DEIM_INPRICETAB (GOODSIDX, STMIDX, BATCHCODE, STOCKPRICE, STOCKNUMBER, USABLENUMBER) "
                                        "VALUES (%1, %2, 'LB%3', 9.5, %4, %4)")
                             .arg(goods[g])
                             .arg(warehouses[w])
                             .arg(++batches)
                             .arg(qty));
    }
    // What the link leaves to see afterwards: the quoted line's open quantity, or the batch's usable one.
    double left(const Case& k, int64_t link) {
        if (k.source == Batch) return f->num(QStringLiteral("SELECT USABLENUMBER FROM DEIM_INPRICETAB WHERE IDX = %1").arg(link));
        return f->num(QStringLiteral("SELECT LEAVENUMbill FROM %1 WHERE IDX = %2").arg(QLatin1String((k.source == SaleLine ? kSale : kOrder).lines)).arg(link));
    }
    // The clerk's bill of a case, saved by him: a return quoting a sale line, or a sale quoting an order
    // line or naming a batch. A link the case finds stored is written beside the save, on the line as
    // saved (with the case's goods).
    BillAnswer clerkBill(Client& c, const Case& k, int64_t link, const BillType& t) {
        const bool batch = k.source == Batch;
        const char* column = batch ? t.batchId : t.quote.lineColumn;
        const bool granted = k.goods != GX && k.goods != GBX;
        Fields l = billLine(t, 1, goods[granted || k.link == Written ? k.goods : (batch ? GB : G1)], k.qty, 20);
        if (k.link == Written) {
            l.append({QString::fromLatin1(column), Variant(link)});
            if (batch) l.append({QStringLiteral("Batch"), Variant(QStringLiteral("LB"))});
        } else if (batch) {
            // a batch line is saved with a batch of its goods, then finds another one stored
            l.append({QString::fromLatin1(column), Variant(batchOf(GB, W1, k.qty))});
        }
        BillAnswer s = saveNewBill(c.main, t.type, todaysHeader(t, partners[CustA], warehouses[W1], warehouses[W1]), {l});
        if (s.ok && k.link == Stored)
            f->exec(QStringLiteral("UPDATE %1 SET %2 = %3, %4 = %5 WHERE MAINTABLEIDX = %6")
                        .arg(QLatin1String(t.lines), QLatin1String(column))
                        .arg(link)
                        .arg(QLatin1String(t.goods))
                        .arg(goods[k.goods])
                        .arg(s.idx));
        return s;
    }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), "AppServer did not start");
        partners[CustA] = newPartner(QStringLiteral("LA"), QStringLiteral("客户甲"));
        partners[CustA2] = newPartner(QStringLiteral("LA2"), QStringLiteral("客户乙"));
        partners[CustB] = newPartner(QStringLiteral("LB"), QStringLiteral("外部客户"));
        warehouses[W1] = newWarehouse(QStringLiteral("店仓"));
        warehouses[W2] = newWarehouse(QStringLiteral("外仓"));
        goods[G1] = nextGoods(QStringLiteral("LG"), QStringLiteral("许可货品"));
        goods[G2] = nextGoods(QStringLiteral("LG"), QStringLiteral("许可货品"));
        goods[GX] = nextGoods(QStringLiteral("LG"), QStringLiteral("外部货品"));
        goods[GB] = nextGoods(QStringLiteral("LG"), QStringLiteral("许可批次货品"), 10003);
        goods[GBX] = nextGoods(QStringLiteral("LG"), QStringLiteral("外部批次货品"), 10003);
        account = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('店账户', 'LACC')"));
        for (int64_t g : goods)
            for (int64_t w : warehouses)
                f->exec(QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT) VALUES (%1, %2, 1000, 10, 10000)")
                            .arg(g)
                            .arg(w));
        clerk =
            int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, "
                                         "LOOKCangku, LOOKZhanghu) VALUES ('lclerk', '店员', '', 0, 0, 0, 0, 0, 0, 0, 0)")));
        QVERIFY(clerk > 1);
        // Sales, sales orders and sales returns: view, add, modify, audit, red reversal; receipts: view,
        // add, audit.
        for (int object : {14, 15, 16})
            f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, %2, %3)")
                        .arg(clerk)
                        .arg(object)
                        .arg(1 | 2 | 4 | 64 | 128));
        f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 19, %2)").arg(clerk).arg(1 | 2 | 64));
        for (Partner p : {CustA, CustA2})
            f->exec(QStringLiteral("INSERT INTO BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) VALUES (%1, %2)").arg(clerk).arg(partners[p]));
        for (Goods g : {G1, G2, GB}) f->exec(QStringLiteral("INSERT INTO STM_USRGOODS (USERIDX, GOODSIDX) VALUES (%1, %2)").arg(clerk).arg(goods[g]));
        f->exec(QStringLiteral("INSERT INTO STM_USRSTM (UserIDX, STMIDX) VALUES (%1, %2)").arg(clerk).arg(warehouses[W1]));
        f->exec(QStringLiteral("INSERT INTO STM_USRACCOUNT (USRIDX, ACCOUNTIDX) VALUES (%1, %2)").arg(clerk).arg(account));
    }

    void linksHoldToTheClerksScope() {
        for (const Case& k : kCases) {
            const QString what = QString::fromLatin1(k.what) + QStringLiteral(": ");
            const BillType& t = k.source == SaleLine ? kReturn : kSale;
            QString sourceNumber;
            const int64_t link = k.source == Batch ? batchOf(k.sourceGoods, k.batchIn, k.sourceQty) : quotedLine(k, &sourceNumber);
            QVERIFY2(link > 0, k.what);
            const double before = left(k, link);
            Client c(server.port());
            c.bind(clerk);
            const int bills = k.outcome == OneOfTwo ? 2 : 1;
            std::vector<int> saved;
            BillAnswer s;
            for (int i = 0; i < bills; ++i) {
                s = clerkBill(c, k, link, t);
                if (s.ok) saved.push_back(s.idx);
            }
            // What a refusal (and a shortage list) may not name: the quoted bill and its figures.
            const auto noFigures = [&](const BillAnswer& a) {
                QVERIFY2(sourceNumber.isEmpty() || !a.error.contains(sourceNumber), qPrintable(what + a.error));
                if (k.maker == Admin || k.goods == GBX || k.sourceGoods == GX || k.sourceGoods == GBX || k.partner == CustB || k.batchIn == W2) {
                    QVERIFY2(!a.error.contains(QString::number(k.sourceQty)), qPrintable(what + a.error));
                    QVERIFY2(!a.error.contains(goodsName(GBX)) && !a.error.contains(goodsName(GX)), qPrintable(what + a.error));
                    QVERIFY2(!a.packet.packet() || a.packet.packet()->rows.empty(), qPrintable(what + QStringLiteral("shortage rows")));
                }
            };
            if (k.outcome == SaveRefused) {
                QVERIFY2(!s.ok, qPrintable(what + QStringLiteral("saved")));
                QVERIFY2(s.error.startsWith(QString::fromUtf8(k.text)), qPrintable(what + s.error));
                noFigures(s);
                QCOMPARE(left(k, link), before);
                continue;
            }
            QVERIFY2(int(saved.size()) == bills, qPrintable(what + s.error));
            if (k.outcome == OneOfTwo) {
                // Two sessions of the clerk audit at once: the writer queue takes one after the other, and
                // the second finds the quantity taken.
                std::atomic<int> landed{0};
                QStringList refusals;
                std::mutex m;
                std::vector<TestThread> threads;
                for (int idx : saved)
                    threads.emplace_back([&, idx] {
                        Client own(server.port());
                        own.bind(clerk);
                        const BillAnswer a = audit(own, t, idx);
                        if (a.ok) ++landed;
                        std::lock_guard<std::mutex> g(m);
                        if (!a.ok) refusals << a.error;
                    });
                QVERIFY_THREADS(threads);
                QCOMPARE(landed.load(), 1);
                QCOMPARE(refusals.size(), 1);
                QVERIFY2(refusals.front().startsWith(QString::fromUtf8(k.text)), qPrintable(what + refusals.front()));
                QCOMPARE(left(k, link), 0.0);
                continue;
            }
            const BillAnswer a = audit(c, t, saved.front());
            const double audited = f->num(QStringLiteral("SELECT AUDIT FROM %1 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(saved.front()));
            switch (k.outcome) {
                case Lands: {
                    QVERIFY2(a.ok, qPrintable(what + a.error));
                    QCOMPARE(audited, 1.0);
                    QVERIFY2(std::fabs(left(k, link) - (before - k.qty)) < 1e-9, qPrintable(what + QString::number(left(k, link))));
                    if (k.source == Batch) break;
                    // The reference chain joins the two bills both ways, by the link the posting holds.
                    const BillType& from = k.source == SaleLine ? kSale : kOrder;
                    const int fromBill = int(f->num(QStringLiteral("SELECT MAINTABLEIDX FROM %1 WHERE IDX = %2").arg(QLatin1String(from.lines)).arg(link)));
                    const auto related = [&](int kind, int type, int idx) {
                        const VariantList r = call(c.query, "GetBillRelation",
                                                   {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(clerk)), Variant(int32_t(kind)), Variant(int32_t(type)),
                                                    Variant(int32_t(idx)), Variant(), Variant(false)});
                        QStringList out;
                        if (const DataPacket* p = r[7].toBool() ? r[6].packet() : nullptr)
                            for (const VariantList& row : p->rows) out << QStringLiteral("%1/%2").arg(row[1].toInt()).arg(row[0].toInt());
                        return out;
                    };
                    QVERIFY2(related(1, t.type, saved.front()).contains(QStringLiteral("%1/%2").arg(from.type).arg(fromBill)), qPrintable(what + "made from"));
                    QVERIFY2(related(2, from.type, fromBill).contains(QStringLiteral("%1/%2").arg(t.type).arg(saved.front())), qPrintable(what + "made into"));
                    break;
                }
                case AuditRefused:
                    QVERIFY2(!a.ok, qPrintable(what + QStringLiteral("audited")));
                    QVERIFY2(a.error.startsWith(QString::fromUtf8(k.text)), qPrintable(what + a.error));
                    noFigures(a);
                    QCOMPARE(audited, 0.0);
                    QCOMPARE(left(k, link), before);
                    break;
                case Short: {
                    // His own batch runs short: the list names his goods and batch and what his batch holds.
                    QVERIFY2(!a.ok && a.error.isEmpty(), qPrintable(what + a.error));
                    const DataPacket* rows = a.packet.packet();
                    QVERIFY2(rows && rows->rows.size() == 1, k.what);
                    const VariantList& r = rows->rows.front();
                    const QString named = r[size_t(rows->fieldIndex(QStringLiteral("GOODNAME")))].toString();
                    QVERIFY2(named.startsWith(goodsName(k.goods) + QStringLiteral("批号“")), qPrintable(what + named));
                    QCOMPARE(r[size_t(rows->fieldIndex(QStringLiteral("STORAGENUM")))].toDouble(), k.sourceQty);
                    QCOMPARE(audited, 0.0);
                    QCOMPARE(left(k, link), before);
                    break;
                }
                default:
                    break;
            }
            QVERIFY2(left(k, link) >= 0, k.what);
        }
    }

    // A clerk's sales return goes back at a cost the books hold: a line quoting his sale at the cost that
    // sale line took out, an unquoted line at the stock's cost (its batch's, for goods costed by batch),
    // whatever the cost rows of his audit say; a row counts only for an unquoted line the books cannot
    // cost, bounded as any typed price. The same for a clerk who may see costs and one who may not; a
    // purchase return takes no cost from its audit's packet either.
    void returnsGoBackAtTheBooksCost() {
        const int priced =
            int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, "
                                         "LOOKCangku, LOOKZhanghu) VALUES ('lpriced', '见价店员', '', 0, 0, 1, 0, 0, 0, 0, 0)")));
        for (int object : {14, 16})
            f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, %2, %3)")
                        .arg(priced)
                        .arg(object)
                        .arg(1 | 2 | 4 | 64 | 128));
        f->exec(QStringLiteral("INSERT INTO BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) VALUES (%1, %2)").arg(priced).arg(partners[CustA]));
        f->exec(QStringLiteral("INSERT INTO STM_USRSTM (UserIDX, STMIDX) VALUES (%1, %2)").arg(priced).arg(warehouses[W1]));

        enum Source { Quoted, Stocked, Unstocked, BatchHeld, BatchNew };
        struct CostCase {
            const char* what;
            Source source;
            Variant typed;  // the cost row's price (null: no row)
            double qty;
            double cost;  // the cost the line goes back at
            const char* refusal;
        };
        const double nan = std::nan("");
        const CostCase cases[] = {
            {"a quoted line, a cost row of 1,000,000", Quoted, Variant(1e6), 1, 10, nullptr},
            {"a quoted line, no cost row", Quoted, Variant(), 1, 10, nullptr},
            {"an unquoted line of stocked goods, a cost row of 1,000,000", Stocked, Variant(1e6), 1, 12, nullptr},
            {"an unquoted line of goods without stock or cost, a cost row", Unstocked, Variant(7.5), 2, 7.5, nullptr},
            {"an unquoted line of goods costed by batch, its batch held, a cost row", BatchHeld, Variant(1e6), 1, 9.5, nullptr},
            {"an unquoted line of goods costed by batch, a new batch, a cost row", BatchNew, Variant(8.0), 1, 8, nullptr},
            {"a cost row beyond the bound", Unstocked, Variant(2e12), 1, 0, "第1行：成本价超出允许范围！"},
            {"a cost row beyond the bound at the line's quantity", Unstocked, Variant(2e9), 1000, 0, "第1行：金额超出允许范围！"},
            {"a cost row that is no number", Unstocked, Variant(nan), 1, 0, "第1行：成本价不是有效数值！"},
            {"a negative cost row", Unstocked, Variant(-3.0), 1, 0, "第1行：成本价不能小于0！"},
        };
        for (const int user : {clerk, priced}) {
            Client c(server.port());
            c.bind(user);
            for (const CostCase& k : cases) {
                const QString what = QStringLiteral("%1, %2: ").arg(user == clerk ? QStringLiteral("no cost right") : QStringLiteral("cost right"), k.what);
                const bool batch = k.source == BatchHeld || k.source == BatchNew;
                const int64_t g = nextGoods(QStringLiteral("RC"), QStringLiteral("退货货品"), batch ? 10003 : 10002);
                for (int u : {clerk, priced}) f->exec(QStringLiteral("INSERT INTO STM_USRGOODS (USERIDX, GOODSIDX) VALUES (%1, %2)").arg(u).arg(g));
                if (k.source != Unstocked && k.source != BatchNew)
                    f->exec(QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT) VALUES (%1, %2, 100, %3, %4)")
                                .arg(g)
                                .arg(warehouses[W1])
                                .arg(batch ? 9.5 : 10)
                                .arg(batch ? 950 : 1000));
                Fields l = billLine(kReturn, 1, g, k.qty, 20);
                if (k.source == Quoted) {
                    // His own sale takes the goods out at 10; the stock's cost moves to 12 since.
                    const BillAnswer sale = saveNewBill(c.main, 14, todaysHeader(kSale, partners[CustA], warehouses[W1], 0), {billLine(kSale, 1, g, 5, 20)});
                    QVERIFY2(sale.ok && audit(c, kSale, sale.idx).ok, qPrintable(what + sale.error));
                    f->exec(QStringLiteral("UPDATE BEIM_STOINFOR SET COSTPRICE = 12, AMOUNT = 1140 WHERE GOODSIDX = %1").arg(g));
                    l.append({QStringLiteral("SALESUBIDX"), Variant(firstLine(kSale, sale.idx))});
                } else if (k.source == Stocked) {
                    f->exec(QStringLiteral("UPDATE BEIM_STOINFOR SET COSTPRICE = 12, AMOUNT = 1200 WHERE GOODSIDX = %1").arg(g));
                } else if (k.source == BatchHeld) {
                    l.append({QStringLiteral("BatchID"), Variant(f->insert(QStringLiteral("INSERT INTO DEIM_INPRICETAB (GOODSIDX, STMIDX, BATCHCODE, "
                                                                                          "STOCKPRICE, STOCKNUMBER, USABLENUMBER) VALUES (%1, %2, 'RB', 9.5, "
                                                                                          "100, 100)")
                                                                               .arg(g)
                                                                               .arg(warehouses[W1])))});
                } else if (k.source == BatchNew) {
                    l.append({QStringLiteral("Batch"), Variant(QStringLiteral("RN"))});
                }
                const BillAnswer ret = saveNewBill(c.main, 16, todaysHeader(kReturn, partners[CustA], 0, warehouses[W1]), {l});
                QVERIFY2(ret.ok, qPrintable(what + ret.error));
                const int64_t retLine = firstLine(kReturn, ret.idx);
                Variant packet;
                if (!k.typed.isNull()) {
                    DataPacket costs;
                    costs.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false},
                                    FieldDef{QStringLiteral("MAINTABLEIDX"), FieldType::Integer, 0, false},
                                    FieldDef{QStringLiteral("price"), FieldType::Float, 0, false}};
                    costs.rows.push_back({Variant(retLine), Variant(int64_t(ret.idx)), k.typed});
                    packet = Variant(std::move(costs));
                }
                const BillAnswer a = postBillAnswer(c.main, kReturn.audit, kReturn.auditMethod, ret.idx, packet);
                if (k.refusal) {
                    QVERIFY2(!a.ok && a.error == QString::fromUtf8(k.refusal), qPrintable(what + a.error));
                    QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM StorLog WHERE BillType = 16 AND BillID = %1").arg(ret.idx)), 0.0);
                    continue;
                }
                QVERIFY2(a.ok, qPrintable(what + a.error));
                const double stored = f->num(QStringLiteral("SELECT CostPrice FROM DEIM_SALERECEDESUB WHERE IDX = %1").arg(retLine));
                const double logged = f->num(QStringLiteral("SELECT UnitPrice FROM StorLog WHERE BillType = 16 AND SubID = %1").arg(retLine));
                QVERIFY2(std::fabs(stored - k.cost) < 1e-9 && std::fabs(logged - k.cost) < 1e-9,
                         qPrintable(what + QStringLiteral("%1, logged %2").arg(stored, 0, 'g', 15).arg(logged, 0, 'g', 15)));
            }
        }

        // A purchase return goes out at the stock's cost, whatever packet its audit carries.
        Client admin(server.port());
        admin.bind();
        const BillType& giveBack = typeOf(10);
        const int64_t g = nextGoods(QStringLiteral("RC"), QStringLiteral("退回货品"));
        f->exec(QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT) VALUES (%1, %2, 100, 10, 1000)")
                    .arg(g)
                    .arg(warehouses[W1]));
        const BillAnswer out = saveNewBill(admin.main, 10, todaysHeader(giveBack, partners[CustA], warehouses[W1], 0), {billLine(giveBack, 1, g, 1, 20)});
        QVERIFY2(out.ok, qPrintable(out.error));
        DataPacket costs;
        costs.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("price"), FieldType::Float, 0, false}};
        costs.rows.push_back({Variant(firstLine(giveBack, out.idx)), Variant(1e6)});
        const BillAnswer taken = postBillAnswer(admin.main, giveBack.audit, giveBack.auditMethod, out.idx, Variant(std::move(costs)));
        QVERIFY2(taken.ok, qPrintable(taken.error));
        QCOMPARE(f->num(QStringLiteral("SELECT UnitPrice FROM StorLog WHERE BillType = 10 AND BillID = %1").arg(out.idx)), 10.0);
    }

    // A return reversed gives its quantity back to the sale line it quoted, and a return made again
    // takes exactly what is left; the same for a purchase order made from a sales order, whose open
    // quantity is counted from the orders that stand.
    void reversedReturnMadeAgain() {
        Client c(server.port());
        c.bind(clerk);
        const int64_t g = nextGoods(QStringLiteral("RR"), QStringLiteral("再退货品"));
        f->exec(QStringLiteral("INSERT INTO STM_USRGOODS (USERIDX, GOODSIDX) VALUES (%1, %2)").arg(clerk).arg(g));
        f->exec(QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT) VALUES (%1, %2, 100, 10, 1000)")
                    .arg(g)
                    .arg(warehouses[W1]));
        const BillAnswer sale = saveNewBill(c.main, 14, todaysHeader(kSale, partners[CustA], warehouses[W1], 0), {billLine(kSale, 1, g, 5, 20)});
        QVERIFY2(sale.ok && audit(c, kSale, sale.idx).ok, qPrintable(sale.error));
        const int64_t saleLine = firstLine(kSale, sale.idx);
        const auto open = [&] { return f->num(QStringLiteral("SELECT LEAVENUMbill FROM DEIM_SALEBILLSUB WHERE IDX = %1").arg(saleLine)); };
        const auto returnOf = [&](double q) {
            Fields l = billLine(kReturn, 1, g, q, 20);
            l.append({QStringLiteral("SALESUBIDX"), Variant(saleLine)});
            const BillAnswer r = saveNewBill(c.main, 16, todaysHeader(kReturn, partners[CustA], 0, warehouses[W1]), {l});
            return r.ok ? audit(c, kReturn, r.idx) : r;
        };
        const BillAnswer first = returnOf(2);
        QVERIFY2(first.ok, qPrintable(first.error));
        QCOMPARE(open(), 3.0);
        const BillAnswer reversed = postBillAnswer(c.main, kReturn.unaudit, kReturn.unauditMethod, first.idx);
        QVERIFY2(reversed.ok, qPrintable(reversed.error));
        QCOMPARE(open(), 5.0);
        const BillAnswer again = returnOf(5);
        QVERIFY2(again.ok, qPrintable(again.error));
        QCOMPARE(open(), 0.0);
        QVERIFY(returnOf(1).error.startsWith(QStringLiteral("退货数量超过可退数量：")));
        QCOMPARE(open(), 0.0);

        // A purchase order quoting a sales order line keeps no open quantity of its own.
        Client admin(server.port());
        admin.bind();
        const BillType& buyOrder = typeOf(1);
        const BillAnswer order = saveNewBill(admin.main, 15, todaysHeader(kOrder, partners[CustA], 0, 0), {billLine(kOrder, 1, g, 5, 20)});
        QVERIFY2(order.ok && audit(admin, kOrder, order.idx).ok, qPrintable(order.error));
        const int64_t orderLine = firstLine(kOrder, order.idx);
        const auto purchaseOf = [&](double q) {
            Fields l = billLine(buyOrder, 1, g, q, 12);
            l.append({QStringLiteral("SaleSubID"), Variant(orderLine)});
            const BillAnswer p = saveNewBill(admin.main, 1, todaysHeader(buyOrder, partners[CustA2], 0, 0), {l});
            return p.ok ? audit(admin, buyOrder, p.idx) : p;
        };
        const BillAnswer bought = purchaseOf(5);
        QVERIFY2(bought.ok, qPrintable(bought.error));
        QVERIFY(purchaseOf(1).error.startsWith(QStringLiteral("引用数量超过订单未执行数量：")));
        const BillAnswer undone = postBillAnswer(admin.main, buyOrder.unaudit, buyOrder.unauditMethod, bought.idx);
        QVERIFY2(undone.ok, qPrintable(undone.error));
        const BillAnswer rebought = purchaseOf(5);
        QVERIFY2(rebought.ok, qPrintable(rebought.error));
        QVERIFY(purchaseOf(1).error.startsWith(QStringLiteral("引用数量超过订单未执行数量：")));
    }

    // The clerk's receipt from his customer settles another user's audited sale to that customer
    // (settlement is by partner).
    void receiptSettlesHisCustomersBills() {
        Client admin(server.port());
        admin.bind();
        const BillAnswer sale = saveNewBill(admin.main, 14, todaysHeader(kSale, partners[CustA], warehouses[W1], 0), {billLine(kSale, 1, goods[G1], 2, 20)});
        QVERIFY2(sale.ok && audit(admin, kSale, sale.idx).ok, qPrintable(sale.error));
        Client c(server.port());
        c.bind(clerk);
        const FixtureFields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                              {QStringLiteral("PAYUNITIDX"), Variant(partners[CustA])},
                              {QStringLiteral("DepartID"), Variant(int64_t(1))},
                              {QStringLiteral("OperID"), Variant(int64_t(1))}};
        const Variant settled = Variant(
            insertRows({{{QStringLiteral("BILLNUMBER"), Variant(f->billNumber(kSale.header, sale.idx))}, {QStringLiteral("RECEMONEY"), Variant(40.0)}}}));
        const VariantList r = saveMoneyBill(c.main, "UBANKUpdateGather", QDate::currentDate(), h,
                                            {{{QStringLiteral("ACCOUNTIDX"), Variant(account)}, {QStringLiteral("SUMMONEY"), Variant(40.0)}}}, settled);
        QVERIFY2(r[7].toBool(), qPrintable(r[8].toString()));
        const VariantList a = postBill(c.main, "UDeltaData", "UBANKUpdateGatherAudit", r[6].toInt());
        QVERIFY2(a[3].toBool(), qPrintable(a[4].toString()));
    }
};

QTEST_MAIN(LinksTest)
#include "test_links.moc"
