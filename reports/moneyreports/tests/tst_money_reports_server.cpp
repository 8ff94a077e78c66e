// The money reports against a live server over the book of MoneyBook.h: every report's rows against
// figures worked out by hand, the account summary against its ledger, the clerk's own-bills view (the
// account's balances are the account's, whoever made the bills) and
// the rights.
#include "LiveAppServer.h"
#include "MoneyBook.h"
#include "ReportCalls.h"

#include <QTest>

using namespace belq;
using namespace belq::test;

namespace {

const QDate d1 = MoneyBook::d1, d2 = MoneyBook::d2, d3 = MoneyBook::d3;

struct Answer {
    bool ok = false;
    DataPacket p;
    int col(const char* f) const { return p.fieldIndex(QString::fromLatin1(f)); }
    Variant at(size_t row, const char* f) const { return col(f) < 0 || row >= p.rows.size() ? Variant() : p.rows[row][size_t(col(f))]; }
    double sum(const char* f) const {
        double s = 0;
        for (size_t r = 0; r < p.rows.size(); ++r) s += at(r, f).toDouble();
        return s;
    }
    // The value of `f` in the row whose `keyField` holds `key` (-99999 when none).
    double where(const char* keyField, const QString& key, const char* f) const {
        for (size_t r = 0; r < p.rows.size(); ++r)
            if (at(r, keyField).toString() == key) return at(r, f).toDouble();
        return -99999;
    }
};

Answer query(Client& c, const char* command, const QDate& begin, const QDate& end, const Variant& first = Variant(), int second = 0,
             const Variant& second2 = Variant()) {
    const VariantList r = twoDatesCall(c.main, command, second, Variant(QDateTime(begin, QTime(9, 30))), Variant(QDateTime(end, QTime(8, 0))), first, second2);
    Answer a;
    a.ok = r[7].toBool();
    if (a.ok && r[4].packet()) a.p = *r[4].packet();
    return a;
}

}  // namespace

class MoneyReportsServerTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    MoneyBook book;
    sqlite3* db = nullptr;
    int64_t accA = 0, accB = 0, clerk = 0;

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), "AppServer did not start");
        book.build(server.dataDir(), server.port());
        db = book.db;
        accA = book.accA;
        accB = book.accB;
        clerk = book.clerk;
    }

    // Expense and income per item and per line over March 2001: audited lines only, reversals netted
    // (the reversing bill lies outside the range), both bill types of each side.
    void expenseAndIncome() {
        Client c(server.port());
        c.bind();
        const Answer out = query(c, "QQURYGetPutOutMtb", d1, d3);
        QVERIFY(out.ok);
        struct Item {
            const char* name;
            double amount;
        };
        const Item expenses[] = {{"办公费", 150}, {"差旅费", 80}, {"运输费", 40}, {"其他费用", 60}};
        QCOMPARE(out.p.rows.size(), std::size(expenses));
        for (const Item& i : expenses) QCOMPARE(out.where("ITEMNAME", QString::fromUtf8(i.name), "SUMMONEY"), i.amount);
        QCOMPARE(out.where("ITEMNAME", QStringLiteral("办公费"), "IDX"), 71.0);

        const Answer in = query(c, "QQURYGetPutInMtb", d1, d3);
        QCOMPARE(in.p.rows.size(), size_t(2));
        QCOMPARE(in.where("ITEMNAME", QStringLiteral("其他收入"), "SUMMONEY"), 1000.0);
        QCOMPARE(in.where("ITEMNAME", QStringLiteral("利息收入"), "SUMMONEY"), 50.0);

        // The detail of one item: the expense line and the fund decrease line.
        const Answer sub = query(c, "QQURYGetPutOutSub", d1, d3, Variant(int32_t(71)));
        QCOMPARE(sub.p.rows.size(), size_t(2));
        QCOMPARE(sub.at(0, "BILLTYPEIDX").toInt64(), int64_t(17));
        QCOMPARE(sub.at(1, "BILLTYPEIDX").toInt64(), int64_t(52));
        QCOMPARE(sub.sum("SUMMONEY"), 150.0);
        QCOMPARE(sub.at(0, "EMPLOYEENAME").toString(), QStringLiteral("报表员"));
        QCOMPARE(sub.at(0, "SORTNAME").toString(), QStringLiteral("费用支出"));
        QCOMPARE(sub.at(0, "REMARK").toString(), QStringLiteral("行备注"));
        QCOMPARE(sub.at(0, "ZHUREMARK").toString(), QStringLiteral("摘要UBANKUpdateExpense"));
        QCOMPARE(sub.at(0, "BILLDATE").kind(), VariantKind::DateTime);
        QVERIFY(sub.col("TRADEUNITIDX") >= 0);
        // All items; the income detail names the bill type.
        QCOMPARE(query(c, "QQURYGetPutOutSub", d1, d3, Variant(int32_t(-1))).sum("SUMMONEY"), 330.0);
        const Answer inSub = query(c, "QQURYGetPutInSub", d1, d3, Variant(int32_t(-1)));
        QCOMPARE(inSub.p.rows.size(), size_t(2));
        QCOMPARE(inSub.where("BILLTYPEIDX", QStringLiteral("51"), "SUMMONEY"), 1000.0);
        QCOMPARE(inSub.at(0, "BILLOFDOCUTYPE").toString(), QStringLiteral("资金增加"));
        QCOMPARE(inSub.col("TRADEUNITIDX"), -1);
        // The reversal nets the reversed item out once the range reaches today.
        const Answer throughToday = query(c, "QQURYGetPutOutMtb", d1, QDate::currentDate());
        QCOMPARE(throughToday.where("ITEMNAME", QStringLiteral("其他费用"), "SUMMONEY"), 0.0);
        // A range without bills answers no rows.
        QCOMPARE(query(c, "QQURYGetPutOutMtb", d3.addDays(1), d3.addDays(2)).p.rows.size(), size_t(0));
    }

    // Balances at the end of the range, and the ledger from the balance at its start: its last row is
    // the summary's amount for every range.
    void accountsAndLedger() {
        Client c(server.port());
        c.bind();
        const QString a = QStringLiteral("报表现金"), b = QStringLiteral("报表银行");
        const Answer mtb = query(c, "QQURYGetMoneyAccMtb", d1, d3);
        QCOMPARE(mtb.where("GATHERINGPAYMENTACCOUNT", a, "SUMMONEY"), 350.0);
        QCOMPARE(mtb.where("GATHERINGPAYMENTACCOUNT", b, "SUMMONEY"), 570.0);
        QCOMPARE(mtb.where("GATHERINGPAYMENTACCOUNT", a, "ACCOUNTID"), double(accA));
        const Answer fund = query(c, "QQURYGetBankRollMid", d1, d3);
        QCOMPARE(fund.where("ACCOUNTNAME", b, "SUMMONEY"), 570.0);
        QCOMPARE(fund.where("ACCOUNTNAME", b, "ACCOUNTIDX"), double(accB));
        // Through today the reversal gives the 60 back; the client's empty dates mean every movement.
        QCOMPARE(query(c, "QQURYGetMoneyAccMtb", d1, QDate::currentDate()).where("GATHERINGPAYMENTACCOUNT", a, "SUMMONEY"), 410.0);
        QCOMPARE(query(c, "QQURYGetMoneyAccMtb", QDate(1899, 12, 30), QDate(1899, 12, 30)).where("GATHERINGPAYMENTACCOUNT", a, "SUMMONEY"), 410.0);

        const Answer sub = query(c, "QQURYGetMoneyAccSub", d2, d3, Variant(int32_t(accA)));
        struct Line {
            const char* type;
            double add, dec, left;
        };
        const Line expected[] = {{"期初余额", 0, 0, 1000},   {"费用开支单", 0, 200, 800}, {"费用开支单", 0, 40, 760},
                                 {"费用开支单", 0, 60, 700}, {"付款单", 0, 100, 600},     {"银行存取款", 0, 250, 350}};
        QCOMPARE(sub.p.rows.size(), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i) {
            QCOMPARE(sub.at(i, "BILLOFDOCUTYPE").toString(), QString::fromUtf8(expected[i].type));
            QCOMPARE(sub.at(i, "ADDMONEY").toDouble(), expected[i].add);
            QCOMPARE(sub.at(i, "DECMONEY").toDouble(), expected[i].dec);
            QCOMPARE(sub.at(i, "LEFTMONEY").toDouble(), expected[i].left);
        }
        QCOMPARE(sub.at(1, "BILLTYPEIDX").toInt64(), int64_t(17));
        QVERIFY(sub.at(1, "BILLNUMBER").toString().startsWith(QStringLiteral("FYK")));
        QVERIFY(sub.at(1, "ITEMNAME").toString().contains(QStringLiteral("差旅费")));
        QCOMPARE(sub.at(1, "EMPLOYEENAME").toString(), QStringLiteral("报表员"));
        QCOMPARE(sub.at(5, "BILLTYPEIDX").toInt64(), int64_t(21));

        // Summary amount = ledger's last row, for each account and range.
        for (const QDate& from : {d1, d2, d3})
            for (const QDate& to : {d2, d3, QDate::currentDate()})
                for (int64_t account : {accA, accB}) {
                    if (to < from) continue;
                    const Answer l = query(c, "QQURYGetMoneyAccSub", from, to, Variant(int32_t(account)));
                    const Answer s = query(c, "QQURYGetMoneyAccMtb", from, to);
                    QCOMPARE(l.at(l.p.rows.size() - 1, "LEFTMONEY").toDouble(), s.where("ACCOUNTID", QString::number(account), "SUMMONEY"));
                }
        // All accounts together: the transfer shows on both sides and nets out.
        const Answer all = query(c, "QQURYGetMoneyAccSub", d1, d3, Variant(int32_t(-1)));
        QCOMPARE(all.p.rows.size(), size_t(1 + 10));
        QCOMPARE(all.at(all.p.rows.size() - 1, "LEFTMONEY").toDouble() - all.at(0, "LEFTMONEY").toDouble(), 920.0);
    }

    // The headings over March 2001 and the bills behind them.
    void businessStatus() {
        Client c(server.port());
        c.bind();
        const Answer m = query(c, "QQURYGetFareStatusMtb", d1, d3);
        struct Heading {
            const char* code;
            const char* name;
            double amount;
            int type, sort;
        };
        const Heading headings[] = {{"01", "销售收入", 30, 1, -1},  {"02", "销售成本", 12, 2, -1},   {"03", "销售毛利", 18, 3, 0},
                                    {"04", "费用支出", 330, 4, -1}, {"05", "其他收入", 1050, 5, -1}, {"06", "净利润", 738, 6, 0}};
        for (const Heading& h : headings) {
            QCOMPARE(m.where("CODENAME", QString::fromLatin1(h.code), "SUMMONEY"), h.amount);
            QCOMPARE(m.where("CODENAME", QString::fromLatin1(h.code), "TYPEIDX"), double(h.type));
            QCOMPARE(m.where("CODENAME", QString::fromLatin1(h.code), "SORTIDX"), double(h.sort));
        }
        // The item rows under their heading: 办公费 (code 020301) of category 8.
        QCOMPARE(m.where("CODENAME", QStringLiteral("020301"), "SUMMONEY"), 150.0);
        QCOMPARE(m.where("CODENAME", QStringLiteral("020301"), "SORTIDX"), 8.0);
        QCOMPARE(m.where("CODENAME", QStringLiteral("020301"), "ITEMIDX"), 71.0);

        struct Item {
            const char* what;
            int type, sort, item;
            size_t rows;
            double add, dec;
            int firstBillType;
        };
        const Item items[] = {
            {"sales", 1, -1, -1, 1, 30, 0, 14},
            {"cost of sales", 2, -1, -1, 1, 12, 0, 14},
            {"all expenses", 4, -1, -1, 5, 330, 0, 17},
            {"one expense item", 4, 8, 71, 2, 150, 0, 17},
            {"an item of another category", 4, 4, 71, 0, 0, 0, 0},
            {"other income", 5, -1, -1, 2, 1050, 0, 51},
        };
        for (const Item& i : items) {
            const Answer a = query(c, "QQURYGetFareStatusItem", d1, d3, Variant(int32_t(i.sort)), i.type, Variant(int32_t(i.item)));
            QVERIFY2(a.ok, i.what);
            QVERIFY2(a.p.rows.size() == i.rows, i.what);
            QVERIFY2(a.sum("ADDMONEY") == i.add && a.sum("DEMONEY") == i.dec, i.what);
            if (i.rows) QVERIFY2(a.at(0, "BILLTYPE").toInt64() == i.firstBillType, i.what);
        }
        // A reversed expense lowers the heading once its reversal lies in the range.
        const Answer rev = query(c, "QQURYGetFareStatusItem", d1, QDate::currentDate(), Variant(int32_t(-1)), 4, Variant(int32_t(74)));
        QCOMPARE(rev.p.rows.size(), size_t(2));
        QCOMPARE(rev.sum("ADDMONEY") - rev.sum("DEMONEY"), 0.0);
    }

    // The clerk without LOOKOTHERBILL sees only the bills he made, in totals and lines; the rights of
    // each report are checked on the server.
    void clerkAndRights() {
        Client c(server.port());
        c.bind(int(clerk));
        const Answer out = query(c, "QQURYGetPutOutMtb", d1, d3);
        QVERIFY(out.ok);
        QCOMPARE(out.p.rows.size(), size_t(1));
        QCOMPARE(out.at(0, "ITEMNAME").toString(), QStringLiteral("运输费"));
        QCOMPARE(out.at(0, "SUMMONEY").toDouble(), 40.0);
        QCOMPARE(query(c, "QQURYGetPutOutSub", d1, d3, Variant(int32_t(-1))).p.rows.size(), size_t(1));
        QCOMPARE(query(c, "QQURYGetPutInMtb", d1, d3).p.rows.size(), size_t(0));
        const Answer fare = query(c, "QQURYGetFareStatusMtb", d1, d3);
        QCOMPARE(fare.where("CODENAME", QStringLiteral("01"), "SUMMONEY"), 0.0);
        QCOMPARE(fare.where("CODENAME", QStringLiteral("06"), "SUMMONEY"), -40.0);
        // The account's ledger: its opening row and every movement of the account, with the balances
        // the administrator sees (a balance is a fact of the account); other users' bills without their
        // salesman.
        Client admin(server.port());
        admin.bind();
        const Answer mine = query(c, "QQURYGetMoneyAccSub", d2, d3, Variant(int32_t(accA)));
        const Answer all = query(admin, "QQURYGetMoneyAccSub", d2, d3, Variant(int32_t(accA)));
        QVERIFY(all.p.rows.size() >= 2);
        QCOMPARE(mine.p.rows.size(), all.p.rows.size());
        for (size_t r = 0; r < all.p.rows.size(); ++r) QCOMPARE(mine.at(r, "LEFTMONEY").toDouble(), all.at(r, "LEFTMONEY").toDouble());
        // Without right 181 the summary is refused.
        QVERIFY(!query(c, "QQURYGetMoneyAccMtb", d1, d3).ok);
        server::exec(db, QStringLiteral("DELETE FROM STM_OPRATORPURVIEW WHERE OPRATORIDX = %1 AND OBJECTIDX = 232").arg(clerk));
        QVERIFY(!query(c, "QQURYGetFareStatusMtb", d1, d3).ok);
        QVERIFY(!query(c, "QQURYGetFareStatusItem", d1, d3, Variant(int32_t(-1)), 4, Variant(int32_t(-1))).ok);
        QVERIFY(query(c, "QQURYGetBankRollMid", d1, d3).ok);
        // Without the cost right the cost figures are empty.
        server::exec(db, QStringLiteral("UPDATE STM_USR SET LOOKPRICE = 0 WHERE IDX = %1").arg(clerk));
        Client again(server.port());
        again.bind(int(clerk));
        server::exec(db, QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 232, 1)").arg(clerk));
        const Answer hidden = query(again, "QQURYGetFareStatusMtb", d1, d3);
        QVERIFY(hidden.ok);
        const auto amount = [&](const char* code) {
            for (size_t r = 0; r < hidden.p.rows.size(); ++r)
                if (hidden.at(r, "CODENAME").toString() == QLatin1String(code)) return hidden.at(r, "SUMMONEY");
            return Variant(-99999.0);
        };
        QVERIFY(amount("02").isNull());
        QVERIFY(amount("03").isNull());
        QVERIFY(amount("06").isNull());
        QCOMPARE(amount("01").toDouble(), 0.0);
        QCOMPARE(amount("04").toDouble(), 40.0);
    }
};

QTEST_GUILESS_MAIN(MoneyReportsServerTest)
#include "tst_money_reports_server.moc"
