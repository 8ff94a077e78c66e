// What a red reversal leaves for the reads after it, against a live server. No price of a reversed bill
// nor of its reversing bill comes back as the partner's last price, of any of the six kinds, so a clerk
// who cannot see prices and saves what the goods picker proposed books the price that stands. And a
// reversing bill that another user made goes with the bill it reverses: a clerk who sees only his own
// bills finds the pair in his totals by partner, by bill and by goods, in the bill's load and in his own
// SQL (its lines and ledger rows too), netting to nothing, and nothing else of the other user's.
#include "BillCalls.h"
#include "LiveBooks.h"
#include "ReportCalls.h"

#include "BillCatalogue.h"

#include <QTest>

#include <cmath>

using namespace belq;
using namespace belq::test;
using belq::server::posting::BillType;

namespace {

constexpr double kMistyped = 1000000;

// The partner's last price and discount of one goods in the goods picker (its search with a partner),
// asked by user `user` on the session of `c`: the kind's columns of the goods' row.
struct Proposal {
    bool ok = false;
    QString error;
    double price = -1, agio = -1;
};
Proposal proposed(Client& c, int user, int64_t partner, int64_t goods, const char* priceColumn, const char* agioColumn) {
    const VariantList r =
        call(c.query, "QuerySelectGood",
             {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(user)), Variant(true), Variant(int32_t(partner)), Variant(int32_t(0)), Variant(QString()),
              Variant(QString()), Variant(), Variant(false), Variant(int32_t(0)), Variant(0.0), Variant(int32_t(0)), Variant(false)});
    Proposal p;
    const DataPacket* rows = r[8].packet();
    if (!r[9].toBool() || !rows) {
        p.error = r[8].toString();
        return p;
    }
    const int idx = rows->fieldIndex(QStringLiteral("IDX")), price = rows->fieldIndex(QLatin1String(priceColumn)),
              agio = rows->fieldIndex(QLatin1String(agioColumn));
    for (const VariantList& row : rows->rows)
        if (row[size_t(idx)].toInt64() == goods) {
            p.ok = true;
            p.price = row[size_t(price)].toDouble();
            p.agio = row[size_t(agio)].toDouble();
            return p;
        }
    p.error = QStringLiteral("the goods is not in the picker's list");
    return p;
}

}  // namespace

class ReversedTest : public LiveBooks {
    Q_OBJECT
    int64_t wh = 0;

    int64_t newGoods() { return nextGoods(QStringLiteral("RV"), QStringLiteral("红冲货品")); }
    void setStock(int64_t goods, double qty, double cost) {
        f->exec(QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE) VALUES (%1, %2, %3, %4)")
                    .arg(goods)
                    .arg(wh)
                    .arg(qty)
                    .arg(cost));
    }
    // A clerk of every partner, warehouse, goods and account who holds every right on the objects
    // `objects`; he sees other users' bills or not, and the prices of bill type `priceType` or none.
    int clerk(const QString& code, bool otherBills, int priceType, const QList<int>& objects) {
        const bool prices = priceType > 0;
        const int u = int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, "
                                                   "LOOKGoods, LOOKCangku, LOOKZhanghu) VALUES ('%1', '%1', '', 0, 0, %2, %3, 1, 1, 1, 1)")
                                        .arg(code)
                                        .arg(int(prices))
                                        .arg(int(otherBills))));
        for (int object : objects)
            f->exec(QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) VALUES (%1, %2, 1023)").arg(object).arg(u));
        f->exec(prices
                    ? QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX, %1) VALUES (%2, 1)").arg(QLatin1String(bills::billKindOf(priceType).priceRight)).arg(u)
                    : QStringLiteral("INSERT INTO STM_USRPRICE (USERIDX) VALUES (%1)").arg(u));
        return u;
    }
    // A bill of `type` saved and audited by the user of `c`: lines of (goods, quantity, price, discount).
    int posted(Client& c, int type, int64_t partner, const QList<std::tuple<int64_t, double, double, double>>& lines) {
        const BillType& t = typeOf(type);
        std::vector<Fields> rows;
        for (const auto& [goods, q, price, agio] : lines)
            rows.push_back(withAmounts(t, withFields(billLine(t, int(rows.size()) + 1, goods, q, price), {{QStringLiteral("AGIO"), Variant(agio)}})));
        const BillAnswer s = saveNewBill(c.main, type, todaysHeader(t, partner, wh, wh), rows);
        if (!s.ok) qWarning("save of a bill of type %d: %s", type, qPrintable(s.error));
        const BillAnswer a = s.ok ? postBillAnswer(c.main, t.audit, t.auditMethod, s.idx) : BillAnswer{};
        if (s.ok && !a.ok) qWarning("audit of a bill of type %d: %s", type, qPrintable(a.error));
        return s.ok && a.ok ? s.idx : 0;
    }
    // Reverses bill `idx` of `type` on the session of `c`; answers the reversing bill (0: refused).
    int reversed(Client& c, int type, int idx) {
        const BillType& t = typeOf(type);
        const BillAnswer r = postBillAnswer(c.main, t.unaudit, t.unauditMethod, idx);
        if (!r.ok) qWarning("reversal of a bill of type %d: %s", type, qPrintable(r.error));
        return r.ok ? int(f->num(QStringLiteral("SELECT hcidx FROM %1 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(idx))) : 0;
    }
    ReportAnswer report(Client& c, int user, int number) {
        return reportAnswer(call(c.query, "QueryReport",
                                 {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(user)), Variant(false), Variant(false), Variant(int32_t(number)),
                                  conditionPacket(), Variant(false)}),
                            7, 6);
    }
    // The rows of a report answer by their IDX: (NUMBER, SUMMONEY) each.
    static QHash<int64_t, std::pair<double, double>> byIdx(const DataPacket& p) {
        QHash<int64_t, std::pair<double, double>> out;
        const int idx = p.fieldIndex(QStringLiteral("IDX")), qty = p.fieldIndex(QStringLiteral("NUMBER")), money = p.fieldIndex(QStringLiteral("SUMMONEY"));
        for (const VariantList& r : p.rows) {
            auto& [q, m] = out[r[size_t(idx)].toInt64()];
            q += r[size_t(qty)].toDouble();
            m += r[size_t(money)].toDouble();
        }
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), "AppServer did not start");
        wh = newWarehouse(QStringLiteral("红冲仓"));
    }

    // Each kind: a bill at 10 (discount 0.9), then a mistyped one at 1,000,000 reversed after it. The
    // reversal and its reversing bill are the partner's latest bills of the kind, yet the picker proposes
    // the price and discount of the bill that stands.
    void noReversedPriceIsProposed() {
        Client c(server.port());
        c.bind();
        struct Kind {
            int type;
            const char *price, *agio;
        };
        const Kind kinds[] = {{2, "LASTSTOCKPRICE", "STOCKAGIO"},    {10, "LASTRESTOPRICE", "RESTOCKAGIO"},    {14, "LASTSALEPRICE", "SALEAGIO"},
                              {16, "LASTRESALEPRICE", "RESALEAGIO"}, {1, "LASTSTOCKORPRRI", "STOCKORDERAGIO"}, {15, "LASTSALEORDPRI", "SALEORDERAGIO"}};
        QStringList wrong;  // what each kind proposed where it proposed another price
        for (const Kind& k : kinds) {
            const QString what = QStringLiteral("bill type %1").arg(k.type);
            const int64_t partner = newPartner(QStringLiteral("RVK%1").arg(k.type), QStringLiteral("红冲往来%1").arg(k.type));
            const int64_t g = newGoods();
            setStock(g, 100, 10);
            QVERIFY2(posted(c, k.type, partner, {{g, 2, 10, 0.9}}) > 0, qPrintable(what));
            const int mistyped = posted(c, k.type, partner, {{g, 1, kMistyped, 1}});
            QVERIFY2(mistyped > 0, qPrintable(what));
            QVERIFY2(reversed(c, k.type, mistyped) > 0, qPrintable(what));
            const Proposal p = proposed(c, 1, partner, g, k.price, k.agio);
            QVERIFY2(p.ok, qPrintable(what + QStringLiteral(": ") + p.error));
            if (p.price != 10 || p.agio != 0.9) wrong << what + QStringLiteral(": %1 at %2").arg(p.price, 0, 'f', 2).arg(p.agio);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // A clerk who may see no price (his window shows no price column) buys what the picker proposes from
    // a supplier whose mistyped purchase was reversed: his purchase books the price that stands, in the
    // payable, the stock ledger and the stock's cost.
    void aBlindClerkBooksNoReversedPrice() {
        Client admin(server.port());
        admin.bind();
        const int64_t supplier = newPartner(QStringLiteral("RVS"), QStringLiteral("红冲供应商"));
        const int64_t g = newGoods();
        QVERIFY(posted(admin, 2, supplier, {{g, 10, 10, 1}}) > 0);
        const int wrong = posted(admin, 2, supplier, {{g, 1, kMistyped, 1}});
        QVERIFY(wrong > 0);
        QVERIFY(reversed(admin, 2, wrong) > 0);

        const int blind = clerk(QStringLiteral("rvblind"), true, 0, {2});
        Client c(server.port());
        c.bind(blind);
        const Proposal p = proposed(c, blind, supplier, g, "LASTSTOCKPRICE", "STOCKAGIO");
        QVERIFY2(p.ok, qPrintable(p.error));
        const int bought = posted(c, 2, supplier, {{g, 1, p.price, p.agio}});
        QVERIFY(bought > 0);
        QCOMPARE(f->num(QStringLiteral("SELECT total(PayMoney) FROM RecePayLog WHERE BillType = 2 AND BillID = %1").arg(bought)), 10.0);
        QCOMPARE(f->num(QStringLiteral("SELECT total(Amount) FROM StorLog WHERE BillType = 2 AND BillID = %1").arg(bought)), 10.0);
        QCOMPARE(f->num(QStringLiteral("SELECT COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(g).arg(wh)), 10.0);
        QCOMPARE(p.price, 10.0);
    }

    // A clerk who sees only his own bills buys twice from a supplier; the administrator reverses one of
    // them, and a purchase of his own from the same supplier, which he reverses too. The clerk's totals
    // by supplier, by bill and by goods count his standing purchase alone, the reversed one netted by its
    // reversing bill; he loads that reversing bill, reads it, its lines and its ledger rows in his own
    // SQL, and never the administrator's own pair.
    void ownBillsHoldTheirReversals() {
        Client admin(server.port());
        admin.bind();
        const int64_t supplier = newPartner(QStringLiteral("RVO"), QStringLiteral("红冲自单供应商"));
        const int64_t g1 = newGoods(), g2 = newGoods();
        const int own = clerk(QStringLiteral("rvown"), false, 2, {2, 25, 26, 29});
        Client c(server.port());
        c.bind(own);
        const int kept = posted(c, 2, supplier, {{g1, 1, 7, 1}});
        const int undone = posted(c, 2, supplier, {{g1, 2, 100, 1}, {g2, 3, 50, 1}});
        QVERIFY(kept > 0 && undone > 0);
        const int reversing = reversed(admin, 2, undone);
        QVERIFY(reversing > 0);
        QCOMPARE(int(f->num(QStringLiteral("SELECT BillManID FROM DEIM_STOCKMTB WHERE IDX = %1").arg(reversing))), 1);
        const int adminOwn = posted(admin, 2, supplier, {{g2, 4, 9, 1}});
        QVERIFY(adminOwn > 0);
        const int adminReversing = reversed(admin, 2, adminOwn);
        QVERIFY(adminReversing > 0);

        // Each report's rows by their IDX, (quantity, amount), against what the clerk's books hold: the
        // standing purchase, and the reversed one beside its reversing bill in the total by bill.
        struct Expected {
            int report;
            QList<std::tuple<int64_t, double, double>> rows;
        };
        const Expected expected[] = {
            {25, {{supplier, 1, 7}}},
            {26, {{kept, 1, 7}, {undone, 5, 350}, {reversing, -5, -350}}},
            {29, {{g1, 1, 7}, {g2, 0, 0}}},
        };
        QStringList wrong;
        for (const Expected& e : expected) {
            const ReportAnswer a = report(c, own, e.report);
            QVERIFY2(a.ok, qPrintable(a.error));
            const auto rows = byIdx(a.rows);
            for (const auto& [idx, q, money] : e.rows)
                if (!rows.contains(idx) || std::fabs(rows.value(idx).first - q) > 1e-9 || std::fabs(rows.value(idx).second - money) > 1e-9)
                    wrong << QStringLiteral("report %1, row %2: %3 for %4, not %5 for %6")
                                 .arg(e.report)
                                 .arg(idx)
                                 .arg(rows.value(idx).first)
                                 .arg(rows.value(idx).second)
                                 .arg(q)
                                 .arg(money);
            if (rows.size() != e.rows.size()) wrong << QStringLiteral("report %1: %2 rows, not %3").arg(e.report).arg(rows.size()).arg(e.rows.size());
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));

        // The bill's load (a command), and his SQL over the header, the lines and both ledgers.
        const VariantList load = call(c.main, "QTwoDataByThreeIntAndStr",
                                      {Variant(int32_t(2)), Variant(int32_t(0)), Variant(int32_t(reversing)), Variant(""), Variant(int32_t(1)),
                                       Variant(int32_t(own)), Variant("QSYSTGetDataByBtAndId"), Variant(false)});
        QVERIFY(load[7].toBool());
        QVERIFY(load[4].packet() && load[4].packet()->rows.size() == 1);
        const QString mine = QStringLiteral(" IN (%1, %2, %3, %4, %5)").arg(kept).arg(undone).arg(reversing).arg(adminOwn).arg(adminReversing);
        const DataPacket seen = queryRows(c, QStringLiteral("select (select count(*) from DEIM_STOCKMTB where IDX %1), "
                                                            "(select total(NUMBER) from DEIM_STOCKSUB where MAINTABLEIDX %1), "
                                                            "(select total(PayMoney) from RecePayLog where BillType = 2 and BillID %1), "
                                                            "(select total(Amount) from StorLog where BillType = 2 and BillID %1)")
                                                 .arg(mine));
        QCOMPARE(seen.rows.size(), size_t(1));
        QCOMPARE(seen.rows[0][0].toDouble(), 3.0);
        QCOMPARE(seen.rows[0][1].toDouble(), 1.0);
        QCOMPARE(seen.rows[0][2].toDouble(), 7.0);
        QCOMPARE(seen.rows[0][3].toDouble(), 7.0);
        // The reversing bill is his to read, not to undo: the posting's own refusal, not "no bill".
        QCOMPARE(postBillAnswer(c.main, typeOf(2).unaudit, typeOf(2).unauditMethod, reversing).error, QStringLiteral("红冲单不能红冲！"));
    }
};

QTEST_GUILESS_MAIN(ReversedTest)
#include "test_reversed.moc"
