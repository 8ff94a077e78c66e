#pragma once
// A small book of money bills in March 2001 for the money reports' tests, saved and audited through the
// server's own commands on a live AppServer started with --demo and --test-hooks:
//   d1 fund increase  (51) 报表现金 +1000, item 65 其他收入
//   d2 expense        (17) 报表现金 -200, items 71 办公费 120 and 72 差旅费 80
//   d2 expense        (17) 报表现金 -40, item 73 运输费, made by the clerk
//   d2 expense        (17) 报表现金 -60, item 74 其他费用, red-reversed (the reversing bill is dated today)
//   d2 expense        (17) 999 on item 71, saved and never audited
//   d2 other income   (18) 报表银行 +50, item 64 利息收入
//   d3 fund decrease  (52) 报表银行 -30, item 71 办公费
//   d3 receipt        (19) 报表银行 +300 from 报表往来
//   d3 payment        (20) 报表现金 -100 to 报表往来
//   d3 transfer       (21) 报表现金 -> 报表银行 250
//   d1 purchase of 10 报表货 at 4, d3 sale of 3 at 10 (sales 30, cost 12)
// Balances at the end of d3: 报表现金 350, 报表银行 570. The clerk (no LOOKOTHERBILL, cost right on)
// holds the view rights of 177-180, 182 and 232, not 181.
#include "DemoFiles.h"
#include "ServerSession.h"

#include "posting/BillTypes.h"
#include "store/Store.h"

#include <QDate>

#include <optional>

namespace belq::test {

struct MoneyBook {
    using Fields = FixtureFields;
    static inline const QDate d1{2001, 3, 1}, d2{2001, 3, 5}, d3{2001, 3, 10};

    std::optional<DemoFiles> files;
    sqlite3* db = nullptr;  // files->db
    int port = 0;
    int64_t accA = 0, accB = 0, partner = 0, clerk = 0, stm = 0, goods = 0, oper = 0;
    int expense = 0, fundUp = 0, transfer = 0, receipt = 0;  // some bills' IDX

    static bool post(Client& c, const char* method, const char* command, int idx) { return postBill(c.main, method, command, idx)[3].toBool(); }

    // Saves a money bill (header fields, lines of (key column value, amount)) and audits it.
    int money(Client& c, const char* save, const char* audit, const QDate& day, Fields header, const char* lineKey,
              const QList<std::pair<int64_t, double>>& lines, bool auditIt = true) {
        header += Fields{{QStringLiteral("BILLDATE"), Variant(day)},
                         {QStringLiteral("DepartID"), Variant(int64_t(1))},
                         {QStringLiteral("OperID"), Variant(oper)},
                         {QStringLiteral("REMARK"), Variant(QStringLiteral("摘要%1").arg(QLatin1String(save)))}};
        std::vector<Fields> ls;
        for (const auto& [key, amount] : lines)
            ls.push_back(
                {{QString::fromLatin1(lineKey), Variant(key)}, {QStringLiteral("SUMMONEY"), Variant(amount)}, {QStringLiteral("REMARK"), Variant("行备注")}});
        const VariantList s = saveMoneyBill(c.main, save, day, header, ls);
        if (!s[7].toBool()) qFatal("%s failed: %s", save, qPrintable(s[8].toString()));
        const int idx = s[6].toInt();
        if (auditIt && !post(c, "UDeltaData", audit, idx)) qFatal("%s failed", audit);
        return idx;
    }

    int goodsBill(Client& c, int type, const QDate& day, double qty, double price) {
        const server::posting::BillType& t = *server::posting::goodsBillType(type);
        const Fields h = goodsBillHeader(
            t, day, partner, stm,
            {{QStringLiteral("DepartID"), Variant(int64_t(1))}, {QStringLiteral("OperID"), Variant(oper)}, {QStringLiteral("SUMMONEY"), Variant(qty * price)}});
        return postedGoodsBill(c.main, type, day, h, goodsBillLines(t, {{goods, qty, price}}));
    }

    // Opens the books and posts the book above; the account set's database stays open in `db`.
    void build(const QString& dataDir, int serverPort) {
        port = serverPort;
        files.emplace(dataDir);
        db = files->db;
        files->openBooks();
        accA = files->newAccount(QStringLiteral("报表现金"), QStringLiteral("T1"));
        accB = files->newAccount(QStringLiteral("报表银行"), QStringLiteral("T2"));
        partner = files->newPartner(QStringLiteral("MR"), QStringLiteral("报表往来"));
        oper = files->newEmployee(QStringLiteral("报表员"), QStringLiteral("E77"));
        stm = files->newWarehouse(QStringLiteral("报表仓"));
        goods = files->newGoods(QStringLiteral("MRG"), QStringLiteral("报表货"), {{"GOODSPEC", ""}});
        clerk = files->newUser(QStringLiteral("mclerk"), QStringLiteral("出纳员"), true, false);
        files->grantRights(clerk, {{177, 1}, {178, 1}, {179, 1}, {180, 1}, {182, 1}, {232, 1}});

        Client c(port);
        c.bind();
        const Fields onA{{QStringLiteral("BALANCEACTIDX"), Variant(accA)}}, onB{{QStringLiteral("BALANCEACTIDX"), Variant(accB)}};
        fundUp = money(c, "UBANKUpdateAdJustAcc", "UBANKUpdateAdJustAccAudit", d1, {{QStringLiteral("ACCOUNTIDX"), Variant(accA)}}, "ITEMIDX", {{65, 1000}});
        expense = money(c, "UBANKUpdateExpense", "UBANKUpdateExpenseAudit", d2, onA, "ITEMIDX", {{71, 120}, {72, 80}});
        const int own = money(c, "UBANKUpdateExpense", "UBANKUpdateExpenseAudit", d2, onA, "ITEMIDX", {{73, 40}});
        server::exec(db, QStringLiteral("UPDATE DEIM_EXPENSEMTB SET BillManID = %1 WHERE IDX = %2").arg(clerk).arg(own));
        const int reversed = money(c, "UBANKUpdateExpense", "UBANKUpdateExpenseAudit", d2, onA, "ITEMIDX", {{74, 60}});
        if (!post(c, "UDeltaData", "UBANKUpdateExpenseUnAudit", reversed)) qFatal("red reversal failed");
        money(c, "UBANKUpdateExpense", "UBANKUpdateExpenseAudit", d2, onA, "ITEMIDX", {{71, 999}}, false);
        money(c, "UBANKUpdateOtherIncome", "UBANKUpdateOtherIncomeAudit", d2, onB, "ITEMIDX", {{64, 50}});
        money(c, "UBANKUpdateJustAccde", "UBANKUpdateJustAccdeAudit", d3, {{QStringLiteral("ACCOUNTIDX"), Variant(accB)}}, "ITEMIDX", {{71, 30}});
        receipt = money(c, "UBANKUpdateGather", "UBANKUpdateGatherAudit", d3, {{QStringLiteral("PAYUNITIDX"), Variant(partner)}}, "ACCOUNTIDX", {{accB, 300}});
        money(c, "UBANKUpdatePayMent", "UBANKUpdatePayMentAudit", d3, {{QStringLiteral("GATHERUNITIDX"), Variant(partner)}}, "ACCOUNTIDX", {{accA, 100}});
        transfer = money(
            c, "QBANKUpdateAccessMoney", "UBANKUpdateAccMoneyAudit", d3,
            {{QStringLiteral("PAYACCOUNTIDX"), Variant(accA)}, {QStringLiteral("RECACCOUNTIDX"), Variant(accB)}, {QStringLiteral("SUMMONEY"), Variant(250.0)}},
            "", {});
        goodsBill(c, 2, d1, 10, 4);
        goodsBill(c, 14, d3, 3, 10);
    }
};

}  // namespace belq::test
