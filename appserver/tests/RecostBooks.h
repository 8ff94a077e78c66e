#pragma once
// The set-up of the re-costing tests on a live server: two warehouses and a partner, the goods a
// history runs on, bills saved and audited or reversed through the server's commands from a client's
// session (admin's or a clerk's), and the books of some goods as a clerk's figures show them.

#include "BillCalls.h"
#include "LiveBooks.h"

#include "posting/Posting.h"
#include "store/Store.h"

#include <QDate>
#include <QStringList>

#include <cmath>
#include <vector>

namespace belq::test {

class RecostBooks : public LiveBooks {
protected:
    using Answer = BillAnswer;
    using BillType = server::posting::BillType;

    int64_t w1 = 0, w2 = 0, partner = 0;

    // Starts the server and makes the warehouses and the partner; false when the server did not start.
    bool startRecostBooks() {
        if (!startBooks()) return false;
        w1 = newWarehouse(QStringLiteral("一号仓"));
        w2 = newWarehouse(QStringLiteral("二号仓"));
        partner = newPartner(QStringLiteral("RP"), QStringLiteral("往来"));
        return true;
    }

    // The goods one history runs on: two goods costed by moving average, one by batch and a kit made of
    // two of the first and one of the second.
    struct Family {
        int64_t a = 0, b = 0, batch = 0, kit = 0;
        QList<int64_t> all() const { return {a, b, batch, kit}; }
    };
    Family newFamily() {
        Family f;
        f.a = nextGoods(QStringLiteral("RA"), QStringLiteral("甲"));
        f.b = nextGoods(QStringLiteral("RB"), QStringLiteral("乙"));
        f.batch = nextGoods(QStringLiteral("RC"), QStringLiteral("丙"), 10003);
        f.kit = nextGoods(QStringLiteral("RK"), QStringLiteral("套件"));
        return f;
    }

    void settings(bool perWarehouse, bool negative) {
        f->exec(QStringLiteral("UPDATE DEIM_SYSACT SET isFenCang = %1, isDOWNZROE = %2").arg(perWarehouse ? 1 : 0).arg(negative ? 1 : 0), f->sys);
    }

    Answer auditOf(Client& c, const BillType& t, int idx, const Variant& packet = Variant()) {
        return postBillAnswer(c.main, t.audit, t.auditMethod, idx, packet);
    }
    Answer reverseOf(Client& c, const BillType& t, int idx) { return postBillAnswer(c.main, t.unaudit, t.unauditMethod, idx); }

    // A bill saved and audited; its IDX, or the refusal.
    Answer posted(Client& c, int type, Fields header, const std::vector<Fields>& lines, const Variant& costs = Variant()) {
        const BillType& t = typeOf(type);
        const Answer s = saveNewBill(c.main, type, header, lines);
        if (!s.ok) return s;
        Answer a = auditOf(c, t, s.idx, costs);
        a.idx = s.idx;
        return a;
    }
    Fields head(int type, int64_t out, int64_t in) { return todaysHeader(typeOf(type), partner, out, in); }
    // A header dated `day` instead of today.
    static Fields dated(Fields h, const QDate& day) {
        for (auto& [name, value] : h)
            if (name == QStringLiteral("BILLDATE")) value = Variant(day);
        return h;
    }
    Fields lineOf(int type, int sno, int64_t goods, double q, double price) { return billLine(typeOf(type), sno, goods, q, price); }
    int64_t firstLine(int type, int bill) {
        return int64_t(f->num(QStringLiteral("SELECT min(IDX) FROM %1 WHERE MAINTABLEIDX = %2").arg(QLatin1String(typeOf(type).lines)).arg(bill)));
    }
    double num(const QString& sql) { return f->num(sql); }

    Answer buy(Client& c, int64_t g, int64_t stm, double q, double price, const QString& batch = QString()) {
        Fields l = lineOf(2, 1, g, q, price);
        if (!batch.isEmpty()) l.append({QStringLiteral("Batch"), Variant(batch)});
        return posted(c, 2, head(2, 0, stm), {l});
    }
    Answer sell(Client& c, int64_t g, int64_t stm, double q, int64_t batch = 0, double price = 20) {
        Fields l = lineOf(14, 1, g, q, price);
        if (batch) l.append({QString::fromLatin1(typeOf(14).batchId), Variant(batch)});
        return posted(c, 14, head(14, stm, 0), {l});
    }
    // A sales return of `q` quoting the first line of sale `sale`.
    Answer giveBack(Client& c, int64_t g, int64_t stm, double q, int sale) {
        Fields l = lineOf(16, 1, g, q, 20);
        l.append({QStringLiteral("SALESUBIDX"), Variant(firstLine(14, sale))});
        return posted(c, 16, head(16, 0, stm), {l});
    }
    Answer transfer(Client& c, int64_t g, int64_t from, int64_t to, double q, int64_t batch = 0) {
        Fields l = lineOf(12, 1, g, q, 0);
        if (batch) l.append({QString::fromLatin1(typeOf(12).batchId), Variant(batch)});
        return posted(c, 12, head(12, from, to), {l});
    }
    // `kits` kits assembled of two a and one b each out of `from` into `to`.
    Answer assemble(Client& c, const Family& fam, int64_t from, int64_t to, double kits) {
        Fields h = head(208, from, to);
        h += Fields{{QStringLiteral("GOODIDX"), Variant(fam.kit)}, {QStringLiteral("NUM"), Variant(kits)}};
        return posted(c, 208, h, {lineOf(208, 1, fam.a, 2 * kits, 0), lineOf(208, 2, fam.b, kits, 0)});
    }
    // `kits` kits taken apart, each part's line priced `partPrice` (0: left empty); `twice`: the two a of
    // each kit on two lines of their own.
    Answer takeApart(Client& c, const Family& fam, int64_t from, int64_t to, double kits, double partPrice = 1, bool twice = false) {
        Fields h = head(209, from, to);
        h += Fields{{QStringLiteral("GOODIDX"), Variant(fam.kit)}, {QStringLiteral("NUM"), Variant(kits)}};
        if (twice)
            return posted(c, 209, h, {lineOf(209, 1, fam.a, kits, partPrice), lineOf(209, 2, fam.a, kits, partPrice), lineOf(209, 3, fam.b, kits, partPrice)});
        return posted(c, 209, h, {lineOf(209, 1, fam.a, 2 * kits, partPrice), lineOf(209, 2, fam.b, kits, partPrice)});
    }
    // Reverses bill `bill` of type `type` as an older server did, writing the books directly: a reversing
    // bill dated `day` whose ledger rows, posted after everything, are the plain negation of the bill's;
    // nothing later booked again; the stock rows and batches moved by those rows, and the cost of what it
    // moved (and of nothing else) its value over its quantity. Without `keepRules`, no row of `goods`
    // keeps the cost rule, the cost before or a part's weight, which an older server never wrote.
    void olderReversal(int type, int64_t bill, const QDate& day, const QList<int64_t>& goods, bool keepRules = false) {
        const BillType& t = typeOf(type);
        const QString h = QLatin1String(t.header), l = QLatin1String(t.lines), on = day.toString(Qt::ISODate);
        f->exec(QStringLiteral("CREATE TEMP TABLE older_h AS SELECT * FROM %1 WHERE IDX = %2").arg(h).arg(bill));
        f->exec(QStringLiteral("UPDATE older_h SET IDX = NULL, BILLNUMBER = BILLNUMBER || 'H', BILLDATE = '%1' || substr(BILLDATE, 11), ishongchong = 2, "
                               "hcidx = %2")
                    .arg(on)
                    .arg(bill));
        // The quantity and amount columns of the reversing bill negated, as a reversal writes them.
        const auto negate = [&](const char* table, bool header) {
            QStringList set;
            server::Stmt cols(f->db, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(QLatin1String(table)));
            while (cols.step()) {
                const QString name = cols.text(0);
                if (server::posting::negatedOnReversal(name.toUpper(), header)) set << QStringLiteral("%1 = -%1").arg(name);
            }
            if (!set.isEmpty()) f->exec(QStringLiteral("UPDATE %1 SET %2").arg(QLatin1String(table), set.join(QStringLiteral(", "))));
        };
        negate("older_h", true);
        const int64_t rev = f->insert(QStringLiteral("INSERT INTO %1 SELECT * FROM older_h").arg(h));
        f->exec(QStringLiteral("DROP TABLE older_h"));
        f->exec(QStringLiteral("CREATE TEMP TABLE older_l AS SELECT * FROM %1 WHERE MAINTABLEIDX = %2 ORDER BY IDX").arg(l).arg(bill));
        f->exec(QStringLiteral("UPDATE older_l SET IDX = NULL, MAINTABLEIDX = %1").arg(rev));
        negate("older_l", false);
        f->exec(QStringLiteral("INSERT INTO %1 SELECT * FROM older_l").arg(l));
        f->exec(QStringLiteral("DROP TABLE older_l"));
        f->exec(QStringLiteral("UPDATE %1 SET ishongchong = 1, hcidx = %2 WHERE IDX = %3").arg(h).arg(rev).arg(bill));
        f->exec(QStringLiteral("INSERT INTO StorLog (BillNo, BillDate, BillID, SubID, GoodID, StmID, OperID, Batch, BatchID, Number, UnitPrice, TradeID, "
                               "InOutType, BillType, Amount) SELECT (SELECT BILLNUMBER FROM %1 WHERE IDX = %2), '%3' || substr(BillDate, 11), %2, 0, GoodID, "
                               "StmID, OperID, Batch, BatchID, -Number, UnitPrice, TradeID, InOutType, BillType, -Amount FROM StorLog WHERE BillType = %4 "
                               "AND BillID = %5 AND InOutType IN (1, 2) ORDER BY IDX")
                    .arg(h)
                    .arg(rev)
                    .arg(on)
                    .arg(type)
                    .arg(bill));
        f->exec(QStringLiteral("UPDATE BEIM_STOINFOR SET STORAGENUMBER = STORAGENUMBER + coalesce((SELECT total(CASE InOutType WHEN 1 THEN Number ELSE -Number "
                               "END) FROM StorLog L WHERE L.BillType = %1 AND L.BillID = %2 AND L.GoodID = GOODSIDX AND L.StmID = STMIDX), 0), AMOUNT = "
                               "round(AMOUNT + coalesce((SELECT total(CASE InOutType WHEN 1 THEN Amount ELSE -Amount END) FROM StorLog L WHERE L.BillType = "
                               "%1 AND L.BillID = %2 AND L.GoodID = GOODSIDX AND L.StmID = STMIDX), 0), 2)")
                    .arg(type)
                    .arg(rev));
        // A batch holds what the reversing rows moved out of it, as the stock row does.
        f->exec(QStringLiteral("UPDATE DEIM_INPRICETAB SET USABLENUMBER = round(USABLENUMBER + (SELECT total(CASE InOutType WHEN 1 THEN Number ELSE -Number "
                               "END) FROM StorLog L WHERE L.BillType = %1 AND L.BillID = %2 AND L.BatchID = DEIM_INPRICETAB.IDX), 6) WHERE IDX IN "
                               "(SELECT BatchID FROM StorLog WHERE BillType = %1 AND BillID = %2 AND BatchID > 0)")
                    .arg(type)
                    .arg(rev));
        // The cost of what the reversal moved is its value over its quantity: of each stock row it moved
        // costed per warehouse, of all the goods' rows costed per goods (the columns keep whole numbers as
        // integers: the division is a real one).
        const bool perWarehouse = f->num(QStringLiteral("SELECT max(isFenCang) FROM DEIM_SYSACT"), f->sys) == 1;
        const QString moved = QStringLiteral("SELECT 1 FROM StorLog L WHERE L.BillType = %1 AND L.BillID = %2 AND L.GoodID = S.GOODSIDX").arg(type).arg(rev);
        if (perWarehouse)
            f->exec(QStringLiteral("UPDATE BEIM_STOINFOR AS S SET COSTPRICE = round(1.0 * AMOUNT / STORAGENUMBER, 6) WHERE STORAGENUMBER > 0 AND EXISTS (%1 "
                                   "AND L.StmID = S.STMIDX)")
                        .arg(moved));
        else
            f->exec(QStringLiteral("UPDATE BEIM_STOINFOR AS S SET COSTPRICE = (SELECT round(1.0 * total(AMOUNT) / total(STORAGENUMBER), 6) FROM BEIM_STOINFOR "
                                   "T WHERE T.GOODSIDX = S.GOODSIDX) WHERE EXISTS (%1) AND (SELECT total(STORAGENUMBER) FROM BEIM_STOINFOR T WHERE "
                                   "T.GOODSIDX = S.GOODSIDX) > 0")
                        .arg(moved));
        QStringList keys;
        for (int64_t g : goods) keys << QString::number(g);
        if (!keepRules)
            f->exec(QStringLiteral("UPDATE StorLog SET CostRule = NULL, CostBefore = NULL, ShareWeight = NULL WHERE GoodID IN (%1)").arg(keys.join(u',')));
    }
    // The set waits for its mend, and the first bill posted after it (of goods of its own) starts it.
    void mendNow(Client& c) {
        f->exec(QStringLiteral("INSERT INTO PostingMend (PENDING) VALUES (1)"));
        const Answer first = buy(c, nextGoods(QStringLiteral("RMN"), QStringLiteral("修复后")), w1, 1, 1);
        QVERIFY2(first.ok, qPrintable(first.error));
    }
    int64_t batchOf(int64_t g, const QString& code) {
        return int64_t(num(QStringLiteral("SELECT IDX FROM DEIM_INPRICETAB WHERE GOODSIDX = %1 AND BATCHCODE = '%2' ORDER BY IDX LIMIT 1").arg(g).arg(code)));
    }

    // The books of some goods as a clerk's figures show them: per stock key, quantity, value and cost.
    QStringList stockOf(const QList<int64_t>& goods, bool perWarehouse) {
        QStringList out;
        for (int64_t g : goods) {
            server::Stmt st(
                f->db, perWarehouse
                           ? QStringLiteral("SELECT STMIDX, STORAGENUMBER, AMOUNT, COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = %1 "
                                            "AND (STORAGENUMBER <> 0 OR AMOUNT <> 0) ORDER BY STMIDX")
                                 .arg(g)
                           : QStringLiteral("SELECT 0, total(STORAGENUMBER), total(AMOUNT), max(COSTPRICE) FROM BEIM_STOINFOR WHERE GOODSIDX = %1").arg(g));
            while (st.step())
                out << QStringLiteral("%1:%2 %3 %4").arg(st.int64(0)).arg(st.real(1), 0, 'f', 6).arg(st.real(2), 0, 'f', 2).arg(st.real(3), 0, 'f', 6);
        }
        return out;
    }
    // The stock's value less what the stock ledger booked, per goods (0 where they agree).
    double unbooked(int64_t g) {
        return num(QStringLiteral("SELECT total(AMOUNT) FROM BEIM_STOINFOR WHERE GOODSIDX = %1").arg(g)) -
               num(QStringLiteral("SELECT total(CASE InOutType WHEN 2 THEN -Amount ELSE Amount END) FROM StorLog WHERE GoodID = %1").arg(g));
    }
    // The cost of sales of a goods as the profit reports read it (each audited sales line's quantity at
    // its booked cost, rounded to the cent, less the returns') less the stock ledger's cost of sales.
    double profitOffLedger(int64_t g) {
        const auto lines = [&](int type) {
            const BillType& t = typeOf(type);
            return num(QStringLiteral("SELECT total(round(L.CostPrice * L.%1, 2)) FROM %2 L JOIN %3 H ON H.IDX = L.MAINTABLEIDX "
                                      "WHERE L.%4 = %5 AND H.AUDIT <> 0 AND coalesce(H.ISCANCLE, 0) = 0")
                           .arg(QLatin1String(t.qty), QLatin1String(t.lines), QLatin1String(t.header), QLatin1String(t.goods))
                           .arg(g));
        };
        const double ledger = num(QStringLiteral("SELECT total(CASE BillType WHEN 14 THEN Amount ELSE -Amount END) FROM StorLog "
                                                 "WHERE GoodID = %1 AND BillType IN (14, 16)")
                                      .arg(g));
        return lines(14) - lines(16) - ledger;
    }
};

}  // namespace belq::test
