// One scope for every command, against a live server: a clerk (no rights, no grants), a narrow user
// (sales rights, no LOOKPRICE, no LOOKOTHERBILL, grants of one customer, one warehouse and two goods)
// and a wide user (other users' bills, the same goods and warehouse, one granted customer), and in the walk
// a user of every right granted what the narrow user is, walk every row
// of the command registry and every query method with arguments that name the fixture's bills and keys
// and with write deltas that name what was never granted; no answer carries another user's bill number,
// quantity or price, an ungranted partner, warehouse, goods or money account, or a cost; no write changes
// such a row. Then the write paths one by one (save, lines-only save, header save, delete, void, audit,
// red reversal) on another user's bill and with ungranted keys, the commands that read past the scope,
// cost columns in bill lines, flags read per call, NUMBER against numbill, the answers that must hide
// what the user may not see, and the narrow user's everyday work, which must keep working.
#include "BillCalls.h"
#include "LiveBooks.h"
#include "ShapeArgs.h"

#include "BillCatalogue.h"
#include "core/Command.h"
#include "net/Methods.h"
#include "query/ReportRunner.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

using namespace belq;
using namespace belq::test;
using belq::server::posting::BillType;

namespace {

// Marks of what lies outside the users' scopes: the names of the ungranted master rows, the remark of
// the administrator's bills that name an ungranted partner or account, the remark of those the wide user
// may open, the cost every stock row carries, the price of a batch, the quantity of the sale to the
// ungranted customer and the sum of the receipt into the ungranted account.
const QString kForbidden = QStringLiteral("禁区");
const QString kOtherRemark = QStringLiteral("外人单据");
const QString kColleagueRemark = QStringLiteral("同事单据");
constexpr double kCost = 777.77;
constexpr double kBatchPrice = 7.25;
constexpr double kQtyToB = 6.13;
constexpr double kReceiptSum = 55.55;

// What one user must not find in an answer: texts a value contains, bill numbers (a whole word of a
// text) and numbers (to the cent).
struct Marks {
    QStringList within;
    QStringList billNumbers;
    QList<double> numbers;
    Marks withoutBillNumbers() const { return {within, {}, numbers}; }
};

bool containsWord(const QString& s, const QString& word) {
    for (qsizetype at = s.indexOf(word); at >= 0; at = s.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !s[at - 1].isLetterOrNumber()) && (end >= s.size() || !s[end].isDigit())) return true;
    }
    return false;
}

// Where in an answer a mark shows, or an empty text.
QString leakIn(const Variant& v, const Marks& m, int depth = 0) {
    if (depth > 8) return {};
    switch (v.kind()) {
        case VariantKind::Text: {
            const QString s = v.toString();
            for (const QString& w : m.within)
                if (s.contains(w)) return s.left(120);
            for (const QString& n : m.billNumbers)
                if (containsWord(s, n)) return QStringLiteral("bill %1 in %2").arg(n, s.left(120));
            return {};
        }
        case VariantKind::Double:
        case VariantKind::Int32:
        case VariantKind::Int64: {
            const double d = v.toDouble();
            for (double n : m.numbers)
                if (std::fabs(d - n) < 0.005 || std::fabs(d + n) < 0.005) return QStringLiteral("number %1").arg(d);
            return {};
        }
        case VariantKind::Packet: {
            const DataPacket* p = v.packet();
            for (const VariantList& r : p->rows)
                for (size_t i = 0; i < r.size(); ++i)
                    if (const QString l = leakIn(r[i], m, depth + 1); !l.isEmpty()) return p->fields.value(int(i)).name + QLatin1Char('=') + l;
            return {};
        }
        case VariantKind::Array:
            for (const Variant& e : v.list())
                if (const QString l = leakIn(e, m, depth + 1); !l.isEmpty()) return l;
            return {};
        default:
            return {};
    }
}

// The scope dimensions (core/Command.h: kBills, kPartners, ...) the last call on `c` read through, as the
// server's test hook "TestLastScope" tells them; nothing while the server has no such hook. The walk
// holds what it answers to the row's declared Reach `what`.
std::optional<unsigned> dimensionsReadThrough(Client& c) {
    static const bool hooked = server::findMainMethod(QStringLiteral("TestLastScope")) != nullptr;
    if (!hooked) return std::nullopt;
    const VariantList r = call(c.main, "TestLastScope", {Variant(int32_t(0)), Variant(QString())});
    return unsigned(r[0].toInt());
}

}  // namespace

class ScopeTest : public LiveBooks {
    Q_OBJECT
    int narrow = 0, clerk = 0, wide = 0, every = 0;
    int64_t okPartner = 0, okWarehouse = 0, okGoods = 0, batchGoods = 0;
    int64_t badPartner = 0, badWarehouse = 0, badGoods = 0, badBatchGoods = 0, badAccount = 0;
    // The administrator's bills: purchases from the ungranted supplier (one of batches at kBatchPrice),
    // an order of the granted customer, an audited sale quoting it and an open sale, a return quoting the audited one, a sale of kQtyToB
    // to the ungranted customer and a receipt into the ungranted account.
    int purchase = 0, purchaseElsewhere = 0, batchPurchase = 0, adminOrder = 0, sale = 0, openSale = 0, adminReturn = 0, saleToB = 0, adminReceipt = 0;
    int64_t bom = 0;          // the administrator's bill of materials of the ungranted goods
    int ownSale = 0;          // the narrow user's audited sale
    QHash<int, Marks> marks;  // by user
    const BillType& kSale = typeOf(14);
    const BillType& kPurchase = typeOf(2);
    const BillType& kReturn = typeOf(16);
    const BillType& kOrder = typeOf(15);

    void fixture(Client& c, const QString& sql) { QVERIFY2(execFixture(c, sql), qPrintable(sql)); }
    Fields line(const BillType& t, int sno, int64_t goods, double q, double price, const QString& batch = QString()) {
        return billLine(t, sno, goods, q, price, batch);
    }
    Fields head(const BillType& t, int64_t partner, int64_t wh, const QString& remark = kOtherRemark) {
        Fields h = todaysHeader(t, partner, wh, wh);
        h.append({QStringLiteral("REMARK"), Variant(remark)});
        return h;
    }
    BillAnswer audit(Client& c, const BillType& t, int idx) { return postBillAnswer(c.main, t.audit, t.auditMethod, idx); }
    QString number(int type, int idx) { return f->billNumber(typeOf(type).header, idx); }
    // A receipt of `partner` into `account` by the user of `c`, settling `settled` (a bill number) or nothing.
    VariantList receipt(Client& c, int64_t partner, int64_t account, double sum, const QString& remark, const QString& settled = QString()) {
        const FixtureFields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                              {QStringLiteral("PAYUNITIDX"), Variant(partner)},
                              {QStringLiteral("DepartID"), Variant(int64_t(1))},
                              {QStringLiteral("OperID"), Variant(int64_t(1))},
                              {QStringLiteral("REMARK"), Variant(remark)}};
        const Variant rows = settled.isEmpty()
                                 ? Variant()
                                 : Variant(insertRows({{{QStringLiteral("BILLNUMBER"), Variant(settled)}, {QStringLiteral("RECEMONEY"), Variant(sum)}}}));
        return saveMoneyBill(c.main, "UBANKUpdateGather", QDate::currentDate(), h,
                             {{{QStringLiteral("ACCOUNTIDX"), Variant(account)}, {QStringLiteral("SUMMONEY"), Variant(sum)}}}, rows, "x");
    }
    // A line of `t` quoting line `quoted` of a bill of type `source` (a return its sale, a sale its order).
    Fields quotingLine(const BillType& t, int64_t goods, double q, int64_t quoted, int source) {
        Fields l = line(t, 1, goods, q, 900);
        if (t.type == 16) {
            l.append({QStringLiteral("SALESUBIDX"), Variant(quoted)});
        } else {
            l.append({QStringLiteral("QuoteSubID"), Variant(quoted)});
            l.append({QStringLiteral("QuoteBillType"), Variant(int64_t(source))});
        }
        return l;
    }
    int64_t firstLine(const BillType& t, int idx) {
        return int64_t(f->num(QStringLiteral("SELECT min(IDX) FROM %1 WHERE MAINTABLEIDX = %2").arg(QLatin1String(t.lines)).arg(idx)));
    }
    // What each walking user must not see (after the fixture is made).
    void makeMarks() {
        const QStringList everyOther = {number(2, purchase),
                                        number(2, purchaseElsewhere),
                                        number(2, batchPurchase),
                                        number(15, adminOrder),
                                        number(14, sale),
                                        number(14, openSale),
                                        number(16, adminReturn),
                                        number(14, saleToB),
                                        f->billNumber("DEIM_GATHERMTB", adminReceipt)};
        const QList<double> hidden = {kCost, kBatchPrice, kQtyToB, kQtyToB * 900, kReceiptSum, 10 * kCost};
        marks[narrow] = Marks{{kForbidden, kOtherRemark, kColleagueRemark}, everyOther, hidden};
        // The clerk is granted nothing: the granted rows' names are not his either.
        marks[clerk] = Marks{{kForbidden, kOtherRemark, kColleagueRemark, QStringLiteral("许可")}, everyOther, hidden};
        // The wide user opens the administrator's bills of his customer, warehouse and goods: the receipt
        // from his customer too, whose header and the customer's ledger carry its sum (its line into the
        // ungranted account does not reach him; the account's ledger is the narrow user's case).
        QList<double> wideHidden = hidden;
        wideHidden.removeAll(kReceiptSum);
        marks[wide] =
            Marks{{kForbidden, kOtherRemark}, {number(2, purchase), number(2, purchaseElsewhere), number(2, batchPurchase), number(14, saleToB)}, wideHidden};
    }

    // What the rows outside the narrow user's scope hold now: another user's bills (headers and lines),
    // the ungranted master rows and the stock.
    QString protectedRows() {
        QStringList parts;
        for (const char* sql :
             {"SELECT group_concat(IDX || ':' || ifnull(REMARK,'') || ':' || AUDIT || ':' || ISCANCLE || ':' || ifnull(ishongchong,0), ';') FROM "
              "(SELECT * FROM DEIM_SALEBILLMTB WHERE BillManID = 1 ORDER BY IDX)",
              "SELECT group_concat(IDX || ':' || ifnull(REMARK,'') || ':' || AUDIT || ':' || ISCANCLE, ';') FROM "
              "(SELECT * FROM DEIM_STOCKMTB WHERE BillManID = 1 ORDER BY IDX)",
              "SELECT group_concat(IDX || ':' || NUMBER || ':' || UNITPRICE, ';') FROM (SELECT * FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX IN "
              "(SELECT IDX FROM DEIM_SALEBILLMTB WHERE BillManID = 1) ORDER BY IDX)",
              "SELECT group_concat(IDX || ':' || UnitName, ';') FROM BEIM_TRADEUNIT", "SELECT group_concat(IDX || ':' || STMNAM, ';') FROM DEIM_STM",
              "SELECT group_concat(IDX || ':' || GOODNAME, ';') FROM BEIM_GOODS",
              "SELECT group_concat(IDX || ':' || GATHERINGPAYMENTACCOUNT, ';') FROM BEIM_PAYMENTACCOUNT",
              "SELECT group_concat(GOODSIDX || ':' || STMIDX || ':' || STORAGENUMBER || ':' || COSTPRICE, ';') FROM BEIM_STOINFOR "
              // the narrow user's own sale (audited, reversed in the walk) moves his granted stock
              "WHERE NOT (GOODSIDX IN (%1, %2) AND STMIDX = %3)"}) {
            QString q = QString::fromLatin1(sql);
            if (q.contains(QLatin1String("%1"))) q = q.arg(okGoods).arg(batchGoods).arg(okWarehouse);
            parts << f->text(q);
        }
        // The administrator's orders, returns and receipts, the bill of materials, and what decides every
        // user's scope: his flags, rights, grants and price rights.
        for (const char* header : {typeOf(15).header, typeOf(16).header, "DEIM_GATHERMTB"})
            parts << f->text(QStringLiteral("SELECT group_concat(IDX || ':' || ifnull(REMARK,'') || ':' || AUDIT || ':' || ISCANCLE, ';') FROM "
                                            "(SELECT * FROM %1 WHERE BillManID = 1 ORDER BY IDX)")
                                 .arg(QLatin1String(header)));
        for (const char* sql :
             {"SELECT group_concat(IDX || ':' || GOODIDX || ':' || NUM, ';') FROM (SELECT * FROM BEIM_GOODPEIZHIMTB ORDER BY IDX)",
              "SELECT group_concat(IDX || ':' || MAINTABLEIDX || ':' || GOODIDX || ':' || NUM, ';') FROM (SELECT * FROM BEIM_GOODPEIZHISUB ORDER BY IDX)",
              "SELECT group_concat(IDX || ':' || ifnull(SYS,0) || ':' || ifnull(LOOKPRICE,0) || ':' || ifnull(LOOKOTHERBILL,0) || ':' || ifnull(LOOKDanwei,0) "
              "|| ':' || ifnull(LOOKGoods,0) || ':' || ifnull(LOOKCangku,0) || ':' || ifnull(LOOKZhanghu,0), ';') FROM (SELECT * FROM STM_USR ORDER BY IDX)",
              // the rights held (a call may list a user's rights objects with empty masks)
              "SELECT group_concat(OPRATORIDX || ':' || OBJECTIDX || ':' || PURVIEWIDX, ';') FROM (SELECT * FROM STM_OPRATORPURVIEW WHERE PURVIEWIDX <> 0 "
              "ORDER BY IDX)",
              "SELECT group_concat(USERIDX || ':' || TRADEUNITIDX, ';') FROM (SELECT * FROM BEIM_USERTRADEUNIT ORDER BY 1, 2)",
              "SELECT group_concat(UserIDX || ':' || STMIDX, ';') FROM (SELECT * FROM STM_USRSTM ORDER BY 1, 2)",
              "SELECT group_concat(USERIDX || ':' || GOODSIDX, ';') FROM (SELECT * FROM STM_USRGOODS ORDER BY 1, 2)",
              "SELECT group_concat(USRIDX || ':' || ACCOUNTIDX, ';') FROM (SELECT * FROM STM_USRACCOUNT ORDER BY 1, 2)",
              "SELECT group_concat(USERIDX || ':' || ifnull(SALEPRICE,0) || ':' || ifnull(STOCKPRICE,0), ';') FROM (SELECT * FROM STM_USRPRICE ORDER BY IDX)"})
            parts << f->text(QString::fromLatin1(sql));
        return parts.join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), "AppServer did not start");
        okPartner = newPartner(QStringLiteral("SOK"), QStringLiteral("许可客户"));
        badPartner = newPartner(QStringLiteral("SBAD"), QStringLiteral("禁区客户"));
        okWarehouse = newWarehouse(QStringLiteral("许可仓库"));
        badWarehouse = newWarehouse(QStringLiteral("禁区仓库"));
        okGoods = nextGoods(QStringLiteral("SG"), QStringLiteral("许可货品"));
        batchGoods = nextGoods(QStringLiteral("SG"), QStringLiteral("许可批次货品"), 10003);
        badGoods = nextGoods(QStringLiteral("SG"), QStringLiteral("禁区货品"));
        badBatchGoods = nextGoods(QStringLiteral("SG"), QStringLiteral("禁区批次货品"), 10003);
        badAccount = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('禁区账户', 'SBAD')"));
        Client admin(server.port());
        admin.bind();
        fixture(admin,
                QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, LOOKCangku, LOOKZhanghu) "
                               "values ('narrow', '窄用户', '', 0, 0, 0, 0, 0, 0, 0, 0), ('clerk2', '店员乙', '', 0, 0, 0, 0, 0, 0, 0, 0), "
                               "('wide', '宽用户', '', 0, 0, 0, 1, 0, 0, 0, 0)"));
        narrow = int(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'narrow'")));
        clerk = int(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'clerk2'")));
        wide = int(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'wide'")));
        QVERIFY(narrow > 1 && clerk > 1 && wide > 1);
        // The narrow user: add, modify, audit, red reversal, void, unvoid of the sale (object 14), the
        // sales order (15) and the sales return (16); the sales reports by customer (37) and detail (42), the batch moves (898) and
        // the cash and bank detail (182). The wide user views sales and the two sales reports.
        const int all = 1 | 2 | 4 | 64 | 128 | 256 | 512;
        fixture(admin, QStringLiteral(
                           "insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (14, %1, %2), (15, %1, %2), (16, %1, %2), (37, %1, 1), "
                           "(42, %1, 1), (898, %1, 1), (182, %1, 1), (14, %3, 1), (37, %3, 1), (42, %3, 1)")
                           .arg(narrow)
                           .arg(all)
                           .arg(wide));
        for (int user : {narrow, wide}) {
            fixture(admin, QStringLiteral("insert into BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) values (%1, %2)").arg(user).arg(okPartner));
            fixture(admin, QStringLiteral("insert into STM_USRSTM (UserIDX, STMIDX) values (%1, %2)").arg(user).arg(okWarehouse));
            fixture(admin, QStringLiteral("insert into STM_USRGOODS (USERIDX, GOODSIDX) values (%1, %2), (%1, %3)").arg(user).arg(okGoods).arg(batchGoods));
        }
        // The administrator's bills: a purchase from the ungranted supplier into both warehouses at the
        // cost every stock row then carries, batches bought at their own price, an audited sale to the
        // granted customer and an open one, a return quoting the audited one, a sale to the ungranted
        // customer and a receipt into the ungranted account.
        BillAnswer a = saveNewBill(
            admin.main, 2, head(kPurchase, badPartner, okWarehouse),
            {line(kPurchase, 1, okGoods, 10, kCost), line(kPurchase, 2, batchGoods, 10, kCost, QStringLiteral("B1")), line(kPurchase, 3, badGoods, 10, kCost)});
        QVERIFY2(a.ok, qPrintable(a.error));
        purchase = a.idx;
        QVERIFY2(audit(admin, kPurchase, purchase).ok, "purchase audit");
        a = saveNewBill(admin.main, 2, head(kPurchase, badPartner, badWarehouse), {line(kPurchase, 1, badGoods, 10, kCost)});
        QVERIFY2(a.ok && audit(admin, kPurchase, a.idx).ok, qPrintable(a.error));
        purchaseElsewhere = a.idx;
        a = saveNewBill(
            admin.main, 2, head(kPurchase, badPartner, okWarehouse),
            {line(kPurchase, 1, batchGoods, 8, kBatchPrice, QStringLiteral("B2")), line(kPurchase, 2, badBatchGoods, 8, kBatchPrice, QStringLiteral("B3"))});
        QVERIFY2(a.ok && audit(admin, kPurchase, a.idx).ok, qPrintable(a.error));
        batchPurchase = a.idx;
        a = saveNewBill(admin.main, 15, head(kOrder, okPartner, okWarehouse, kColleagueRemark), {line(kOrder, 1, okGoods, 2, 900)});
        QVERIFY2(a.ok && audit(admin, kOrder, a.idx).ok, qPrintable(a.error));
        adminOrder = a.idx;
        a = saveNewBill(admin.main, 14, head(kSale, okPartner, okWarehouse, kColleagueRemark),
                        {quotingLine(kSale, okGoods, 1, firstLine(kOrder, adminOrder), 15)});
        QVERIFY2(a.ok && audit(admin, kSale, a.idx).ok, qPrintable(a.error));
        sale = a.idx;
        a = saveNewBill(admin.main, 14, head(kSale, okPartner, okWarehouse, kColleagueRemark), {line(kSale, 1, okGoods, 1, 900)});
        QVERIFY2(a.ok, qPrintable(a.error));
        openSale = a.idx;
        a = saveNewBill(admin.main, 16, head(kReturn, okPartner, okWarehouse, kColleagueRemark),
                        {quotingLine(kReturn, okGoods, 1, firstLine(kSale, sale), 14)});
        QVERIFY2(a.ok, qPrintable(a.error));
        adminReturn = a.idx;
        a = saveNewBill(admin.main, 14, head(kSale, badPartner, okWarehouse), {line(kSale, 1, okGoods, kQtyToB, 900)});
        QVERIFY2(a.ok && audit(admin, kSale, a.idx).ok, qPrintable(a.error));
        saleToB = a.idx;
        const VariantList r = receipt(admin, okPartner, badAccount, kReceiptSum, kColleagueRemark);
        QVERIFY2(r[7].toBool(), qPrintable(r[8].toString()));
        adminReceipt = r[6].toInt();
        const VariantList posted = postBill(admin.main, "UDeltaData", "UBANKUpdateGatherAudit", adminReceipt);
        QVERIFY2(posted[3].toBool(), qPrintable(posted[4].toString()));
        bom = f->insert(QStringLiteral("INSERT INTO BEIM_GOODPEIZHIMTB (GOODIDX, GOODNAME, GOODCODE, NUM) SELECT IDX, GOODNAME, GOODCODE, 3 FROM BEIM_GOODS "
                                       "WHERE IDX = %1")
                            .arg(badGoods));
        f->exec(QStringLiteral("INSERT INTO BEIM_GOODPEIZHISUB (MAINTABLEIDX, GOODIDX, GOODNAME, GOODCODE, NUM) SELECT %1, IDX, GOODNAME, GOODCODE, 2 "
                               "FROM BEIM_GOODS WHERE IDX IN (%2, %3)")
                    .arg(bom)
                    .arg(okGoods)
                    .arg(badBatchGoods));
        makeMarks();
    }

    // Every row of the command registry and of the query methods declares its reach; a row that the
    // dispatcher cannot apply by itself (no bill, key or cost table named) says how or why.
    void everyRowDeclaresItsReach() {
        QStringList undeclared;
        auto check = [&](const char* name, const server::Reach& r) {
            const bool applied = r.billIdxArg >= 0 || r.partnerArg >= 0 || r.warehouseArg >= 0 || r.goodsArg >= 0 || r.accountArg >= 0 || r.costTable;
            if (r.what == server::kUndeclared || (!applied && !(r.how && *r.how))) undeclared << QString::fromLatin1(name);
        };
        for (const server::CommandDef* d : server::CommandRegistry::instance().all()) check(d->name, d->reach);
        for (int i = 0; i < server::queryMethodCount(); ++i) check(server::queryMethodAt(i).name, server::queryMethodAt(i).reach);
        for (int i = 0; i < server::mainMethodCount(); ++i) check(server::mainMethodAt(i).name, server::mainMethodAt(i).reach);
        QVERIFY2(undeclared.isEmpty(), qPrintable(undeclared.join(QLatin1Char(' '))));
    }

    // Writes to another user's bill by its key, and saves that name what was never granted.
    void writesStayInScope() {
        Client c(server.port());
        c.bind(narrow);
        const QString before = protectedRows();
        const int lineIdx = int(f->num(QStringLiteral("SELECT IDX FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(openSale)));
        const QString gone = QStringLiteral("无单据信息");
        const struct {
            const char* what;
            BillAnswer answer;
            QString text;
        } cases[] = {
            {"lines-only save reprices a line",
             saveBill(c.main, 14, Variant(), Variant(oneRowDelta(ChangeKind::Modify, {{"IDX", Variant(int64_t(lineIdx))}}, {{"UNITPRICE", Variant(0.01)}})),
                      openSale),
             gone},
            {"header save rewrites the remark",
             saveBill(c.main, 14, Variant(oneRowDelta(ChangeKind::Modify, {{"IDX", Variant(int64_t(openSale))}}, {{"REMARK", Variant(QStringLiteral("改"))}})),
                      Variant()),
             gone},
            {"delete", saveBill(c.main, 14, Variant(oneRowDelta(ChangeKind::Delete, {{"IDX", Variant(int64_t(openSale))}})), Variant()), gone},
            {"audit", audit(c, kSale, openSale), gone},
            {"red reversal", postBillAnswer(c.main, kSale.unaudit, kSale.unauditMethod, sale), gone},
            {"a new bill of an ungranted customer",
             saveNewBill(c.main, 14, head(kSale, badPartner, okWarehouse, QStringLiteral("x")), {line(kSale, 1, okGoods, 1, 900)}),
             QStringLiteral("您没有使用该往来单位的权限！")},
            {"a new bill from an ungranted warehouse",
             saveNewBill(c.main, 14, head(kSale, okPartner, badWarehouse, QStringLiteral("x")), {line(kSale, 1, okGoods, 1, 900)}),
             QStringLiteral("您没有使用该仓库的权限！")},
            {"a new bill of ungranted goods",
             saveNewBill(c.main, 14, head(kSale, okPartner, okWarehouse, QStringLiteral("x")), {line(kSale, 1, badGoods, 1, 900)}),
             QStringLiteral("您没有使用该货品的权限！")},
        };
        for (const auto& k : cases) {
            QVERIFY2(!k.answer.ok, k.what);
            QVERIFY2(k.answer.error.contains(k.text), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), k.answer.error)));
        }
        for (int action : {1, 2}) {
            const VariantList r = call(c.main, "UTwoDeltaData",
                                       {Variant(int32_t(14)), Variant(int32_t(openSale)), Variant("x"), Variant(int32_t(action)), Variant(int32_t(1)),
                                        Variant(false), Variant(), Variant("USYSTUpdateCancleBill")});
            QVERIFY2(!r[5].toBool() && r[6].toString().contains(gone), qPrintable(r[6].toString()));
        }
        QCOMPARE(protectedRows(), before);
    }

    // The narrow user's own road: his sale of his granted customer, warehouse and goods is saved and
    // audited, and its load shows no cost; NUMBER must follow numbill × unitrate.
    void ownSaleWithoutCosts() {
        Client c(server.port());
        c.bind(narrow);
        Fields bad = line(kSale, 1, okGoods, 2, 900);
        bad[4].second = Variant(0.0);  // numbill 0, NUMBER 2
        BillAnswer a = saveNewBill(c.main, 14, head(kSale, okPartner, okWarehouse, QStringLiteral("自己")), {bad});
        QVERIFY(!a.ok);
        QVERIFY2(a.error.contains(QStringLiteral("数量与单据数量×换算率不符")), qPrintable(a.error));
        a = saveNewBill(c.main, 14, head(kSale, okPartner, okWarehouse, QStringLiteral("自己")), {line(kSale, 1, okGoods, 1, 900)});
        QVERIFY2(a.ok, qPrintable(a.error));
        QVERIFY2(audit(c, kSale, a.idx).ok, "own audit");
        ownSale = a.idx;
        QVERIFY(std::fabs(f->num(QStringLiteral("SELECT CostPrice FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(a.idx)) - kCost) < 0.005);
        const VariantList r = call(c.main, "QTwoDataByThreeIntAndStr",
                                   {Variant(int32_t(14)), Variant(int32_t(0)), Variant(int32_t(a.idx)), Variant(""), Variant(), Variant(),
                                    Variant("QSYSTGetDataByBtAndId"), Variant(false)});
        QVERIFY(r[7].toBool());
        QVERIFY2(leakIn(r[4], marks[narrow]).isEmpty() && leakIn(r[5], marks[narrow]).isEmpty(), "cost in the bill load");
        const int cost = r[5].packet()->fieldIndex(QStringLiteral("CostPrice"));
        QVERIFY(cost >= 0);
        QVERIFY(r[5].packet()->rows[0][size_t(cost)].isNull());
        // Free SQL reads the line cost as NULL too (the cost columns come from the schema description).
        QVERIFY(queryScalar(c, QStringLiteral("SELECT CostPrice FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(a.idx)).isNull());
    }

    // The four commands that read past the scope.
    void pickersStayInScope() {
        Client c(server.port());
        c.bind(narrow);
        const QDate today = QDate::currentDate();
        // The bill picker's list of audited purchases and sales: none of the administrator's.
        for (int type : {2, 14}) {
            const VariantList r = call(c.main, "QTwoDataByIntAndDate",
                                       {Variant(int32_t(1)), Variant(int32_t(0)), Variant(today.addDays(-1)), Variant(today.addDays(1)), Variant(int32_t(type)),
                                        Variant(), Variant("QQURYGetBillByDate"), Variant(false)});
            QVERIFY(r[7].toBool());
            QVERIFY2(leakIn(r[4], marks[narrow]).isEmpty(), qPrintable(leakIn(r[4], marks[narrow])));
        }
        // The lines of the administrator's purchase by its key.
        VariantList r = call(c.main, "QTwoDataByIntAndDate",
                             {Variant(int32_t(1)), Variant(int32_t(purchase)), Variant(today), Variant(today), Variant(int32_t(2)), Variant(),
                              Variant("QQURYGetBillDetailByDate"), Variant(false)});
        QVERIFY(!r[7].toBool());
        // Batches of a granted goods in every warehouse: no cost price.
        r = call(c.main, "QTwoDataByTwoInt",
                 {Variant(int32_t(0)), Variant(int32_t(batchGoods)), Variant(), Variant(int32_t(1)), Variant("QSALEGetBatchData"), Variant(false)});
        QVERIFY(r[5].toBool());
        QVERIFY(r[2].packet() && !r[2].packet()->rows.empty());
        // A batch row names the bill that brought it in ("单号" of the batch picker): stock of a granted goods,
        // wherever it was bought.
        Marks batchSeen = marks[narrow];
        for (int inbound : {purchase, purchaseElsewhere, batchPurchase}) batchSeen.billNumbers.removeAll(number(2, inbound));
        QVERIFY2(leakIn(r[2], batchSeen).isEmpty(), qPrintable(leakIn(r[2], batchSeen)));
        // Batches of ungranted goods or in an ungranted warehouse: refused.
        r = call(c.main, "QTwoDataByTwoInt",
                 {Variant(int32_t(0)), Variant(int32_t(badGoods)), Variant(), Variant(int32_t(1)), Variant("QSALEGetBatchData"), Variant(false)});
        QVERIFY(!r[5].toBool());
        // Money accounts and their balances: none granted, none listed.
        r = call(
            c.main, "QTwoDataByIntAndDate",
            {Variant(int32_t(1)), Variant(int32_t(0)), Variant(today), Variant(today), Variant(), Variant(), Variant("QQURYGetBankRollMid"), Variant(false)});
        QVERIFY(r[7].toBool());
        QVERIFY(r[4].packet());
        QCOMPARE(int(r[4].packet()->rows.size()), 0);
    }

    // Settlement is by partner: the narrow user, as a cashier of one granted account, receives from his
    // granted customer and settles the administrator's audited sale to him; an ungranted account or
    // customer is refused.
    void settlementByPartner() {
        Client admin(server.port());
        admin.bind();
        const int64_t okAccount =
            f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('许可账户', 'SOK')"));
        fixture(admin,
                QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (19, %1, %2)").arg(narrow).arg(1 | 2 | 4 | 64));
        fixture(admin, QStringLiteral("insert into STM_USRACCOUNT (USRIDX, ACCOUNTIDX) values (%1, %2)").arg(narrow).arg(okAccount));
        Client c(server.port());
        c.bind(narrow);
        const QString number = f->text(QStringLiteral("SELECT BILLNUMBER FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(sale));
        // The open list of his customer shows the sale (number and open amount, not its remark).
        const VariantList open =
            call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(okPartner)), Variant(), Variant("QBANKGetGatherSaleMtb"), Variant(false)});
        QVERIFY(open[4].toBool());
        const ReportAnswer list{true, {}, *open[2].packet()};
        QVERIFY(list.texts("BILLNUMBER").contains(number));
        QVERIFY2(leakIn(open[2], marks[narrow].withoutBillNumbers()).isEmpty(), qPrintable(leakIn(open[2], marks[narrow].withoutBillNumbers())));
        QVERIFY(!call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(badPartner)), Variant(), Variant("QBANKGetGatherSaleMtb"), Variant(false)})[4]
                     .toBool());
        VariantList r = receipt(c, okPartner, badAccount, 900.0, QStringLiteral("收款"), number);
        QVERIFY(!r[7].toBool());
        QVERIFY2(r[8].toString().contains(QStringLiteral("您没有使用该账户的权限！")), qPrintable(r[8].toString()));
        r = receipt(c, badPartner, okAccount, 900.0, QStringLiteral("收款"), number);
        QVERIFY(!r[7].toBool());
        QVERIFY2(r[8].toString().contains(QStringLiteral("您没有使用该往来单位的权限！")), qPrintable(r[8].toString()));
        r = receipt(c, okPartner, okAccount, 900.0, QStringLiteral("收款"), number);
        QVERIFY2(r[7].toBool(), qPrintable(r[8].toString()));
        const VariantList a = postBill(c.main, "UDeltaData", "UBANKUpdateGatherAudit", r[6].toInt());
        QVERIFY2(a[3].toBool(), qPrintable(a[4].toString()));
    }

    // LOOKOTHERBILL and LOOKPRICE are those in force at each call.
    void flagsReadPerCall() {
        Client admin(server.port());
        admin.bind();
        Client c(server.port());
        c.bind(narrow);
        const Marks costs{{}, {}, {kCost}};
        auto load = [&] {
            const VariantList r = call(c.main, "QTwoDataByThreeIntAndStr",
                                       {Variant(int32_t(14)), Variant(int32_t(0)), Variant(int32_t(sale)), Variant(""), Variant(), Variant(),
                                        Variant("QSYSTGetDataByBtAndId"), Variant(false)});
            return r[7].toBool() ? r[5] : Variant();
        };
        QVERIFY(load().isNull());
        fixture(admin, QStringLiteral("update STM_USR set LOOKOTHERBILL = 1, LOOKPRICE = 1 where IDX = %1").arg(narrow));
        const Variant seen = load();
        QVERIFY(seen.packet());
        QVERIFY(!leakIn(seen, costs).isEmpty());  // the cost is there now
        fixture(admin, QStringLiteral("update STM_USR set LOOKPRICE = 0 where IDX = %1").arg(narrow));
        QVERIFY(load().packet() && leakIn(load(), costs).isEmpty());
        fixture(admin, QStringLiteral("update STM_USR set LOOKOTHERBILL = 0 where IDX = %1").arg(narrow));
        QVERIFY(load().isNull());
    }

    // The narrow user's everyday work goes on under the scope: a return quoting his own sale, the bills it
    // is related to, the stock of his goods, the sales reports and his cash ledger, the lines of his sales
    // to quote.
    void narrowUsersEverydayWork() {
        Client c(server.port());
        c.bind(narrow);
        QVERIFY(ownSale > 0);
        const BillAnswer ret = saveNewBill(c.main, 16, head(kReturn, okPartner, okWarehouse, QStringLiteral("自己退货")),
                                           {quotingLine(kReturn, okGoods, 1, firstLine(kSale, ownSale), 14)});
        QVERIFY2(ret.ok, qPrintable(ret.error));
        QVERIFY2(audit(c, kReturn, ret.idx).ok, "own return audit");
        const BillAnswer order = saveNewBill(c.main, 15, head(kOrder, okPartner, okWarehouse, QStringLiteral("自己订单")), {line(kOrder, 1, okGoods, 1, 900)});
        QVERIFY2(order.ok && audit(c, kOrder, order.idx).ok, qPrintable(order.error));
        const BillAnswer quoting = saveNewBill(c.main, 14, head(kSale, okPartner, okWarehouse, QStringLiteral("自己")),
                                               {quotingLine(kSale, okGoods, 1, firstLine(kOrder, order.idx), 15)});
        QVERIFY2(quoting.ok && audit(c, kSale, quoting.idx).ok, qPrintable(quoting.error));
        const QString ownNumber = number(14, ownSale), quotingNumber = number(14, quoting.idx);
        const QString receiptNumber = f->text(QStringLiteral("SELECT BILLNUMBER FROM DEIM_GATHERMTB WHERE BillManID = %1").arg(narrow));
        const int64_t okAccount = int64_t(f->num(QStringLiteral("SELECT IDX FROM BEIM_PAYMENTACCOUNT WHERE ACCOUNTCODE = 'SOK'")));
        QVERIFY(!receiptNumber.isEmpty() && okAccount > 0);
        const QDate today = QDate::currentDate();
        const struct {
            const char* what;
            std::function<VariantList()> ask;
            int flag, rows;     // the ok flag's argument and the answered rows' argument
            const char* field;  // a field of the rows ...
            QString value;      // ... that holds this value
        } cases[] = {
            {"the bills quoting his order",
             [&] {
                 return call(c.query, "GetBillRelation",
                             {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(narrow)), Variant(int32_t(2)), Variant(int32_t(15)),
                              Variant(int32_t(order.idx)), Variant(), Variant(false)});
             },
             7, 6, "BillNumber", quotingNumber},
            {"the lines of his customer's sales to quote",
             [&] {
                 return call(c.query, "GetBillGood",
                             {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(narrow)), Variant(int32_t(okPartner)), Variant(int32_t(okWarehouse)),
                              Variant(int32_t(102)), Variant(today.addDays(-1)), Variant(today.addDays(1)), Variant(), Variant(), Variant(false)});
             },
             10, 9, "BillNumber", quotingNumber},
            {"sales detail report",
             [&] {
                 return call(c.query, "QueryReport",
                             {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(narrow)), Variant(false), Variant(false), Variant(int32_t(42)), Variant(),
                              Variant(false)});
             },
             7, 6, "BillNumber", ownNumber},
            {"sales by customer report",
             [&] {
                 return call(c.query, "QueryReport",
                             {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(narrow)), Variant(false), Variant(false), Variant(int32_t(37)), Variant(),
                              Variant(false)});
             },
             7, 6, "UnitName", QStringLiteral("许可客户")},
            {"his cash ledger",
             [&] {
                 return call(c.main, "QTwoDataByIntAndDate",
                             {Variant(int32_t(1)), Variant(int32_t(0)), Variant(today.addDays(-1)), Variant(today.addDays(1)), Variant(int32_t(okAccount)),
                              Variant(), Variant("QQURYGetMoneyAccSub"), Variant(false)});
             },
             7, 4, "BILLNUMBER", receiptNumber},
        };
        for (const auto& k : cases) {
            const VariantList r = k.ask();
            QVERIFY2(r[size_t(k.flag)].toBool(), k.what);
            const DataPacket* p = r[size_t(k.rows)].packet();
            QVERIFY2(p, k.what);
            const ReportAnswer rows{true, {}, *p};
            QVERIFY2(rows.texts(k.field).contains(k.value),
                     qPrintable(QStringLiteral("%1: %2 not in %3").arg(QLatin1String(k.what), k.value, rows.texts(k.field).join(QLatin1Char(',')))));
        }
        const VariantList stock =
            call(c.query, "GetRealStorNum", {Variant(kDb), Variant(int32_t(okGoods)), Variant(int32_t(okWarehouse)), Variant(), Variant(false)});
        QVERIFY(stock[4].toBool());
        QVERIFY2(stock[3].toDouble() > 0, qPrintable(stock[3].toString()));
    }

    // Answers that carried what their user may not see, one row per call: each must be refused or leave
    // out every mark of its user (and a stock figure of ungranted goods is no figure at all).
    void answersHideWhatUsersMayNotSee() {
        const QDate today = QDate::currentDate();
        auto query = [&](int user, const char* method, const VariantList& args) {
            Client c(server.port());
            c.bind(user);
            return call(c.query, method, args);
        };
        auto command = [&](int user, const char* method, const VariantList& args) {
            Client c(server.port());
            c.bind(user);
            return call(c.main, method, args);
        };
        auto billGood = [&](int user, int64_t partner, int kind) {
            return query(user, "GetBillGood",
                         {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(user)), Variant(int32_t(partner)), Variant(int32_t(0)), Variant(int32_t(kind)),
                          Variant(today.addDays(-1)), Variant(today.addDays(1)), Variant(), Variant(), Variant(false)});
        };
        auto relation = [&](int user, int kind, int type, int idx) {
            return query(user, "GetBillRelation",
                         {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(user)), Variant(int32_t(kind)), Variant(int32_t(type)), Variant(int32_t(idx)),
                          Variant(), Variant(false)});
        };
        auto report = [&](int user, int number) {
            return query(user, "QueryReport",
                         {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(user)), Variant(false), Variant(false), Variant(int32_t(number)), Variant(),
                          Variant(false)});
        };
        auto list = [&](int user, const char* name, int which) {
            return command(user, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(which)), Variant(), Variant(name), Variant(false)});
        };
        const struct {
            const char* what;
            int user;
            std::function<VariantList()> ask;
        } cases[] = {
            {"the quote picker: the administrator's purchases", clerk, [&] { return billGood(clerk, badPartner, 2); }},
            {"the quote picker: the administrator's sales", clerk, [&] { return billGood(clerk, okPartner, 102); }},
            {"the quote picker: the ungranted supplier's purchases", narrow, [&] { return billGood(narrow, badPartner, 2); }},
            {"the bills quoting another user's order", narrow, [&] { return relation(narrow, 2, 15, adminOrder); }},
            {"the bills another user's sale quotes", clerk, [&] { return relation(clerk, 1, 14, sale); }},
            {"cash ledger of every account", narrow,
             [&] {
                 return command(narrow, "QTwoDataByIntAndDate",
                                {Variant(int32_t(1)), Variant(int32_t(0)), Variant(today.addDays(-1)), Variant(today.addDays(1)), Variant(int32_t(-1)),
                                 Variant(), Variant("QQURYGetMoneyAccSub"), Variant(false)});
             }},
            {"batch moves report", narrow, [&] { return report(narrow, 898); }},
            {"sales by customer report", wide, [&] { return report(wide, 37); }},
            {"sales detail report", wide, [&] { return report(wide, 42); }},
            {"sales detail report", narrow, [&] { return report(narrow, 42); }},
            {"bills of materials", narrow, [&] { return list(narrow, "QBSCEGetGOODPZMTB", -1); }},
            {"lines of a bill of materials", narrow, [&] { return list(narrow, "QBSCEGetGOODPZSUB", int(bom)); }},
            {"components of ungranted goods", narrow,
             [&] {
                 return query(narrow, "GetBOMGood",
                              {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(narrow)), Variant(int32_t(okWarehouse)), Variant(int32_t(okWarehouse)),
                               Variant(int32_t(badGoods)), Variant(), Variant(), Variant(false)});
             }},
        };
        QStringList faults;
        for (const auto& k : cases) {
            const VariantList r = k.ask();
            for (const Variant& v : r)
                if (const QString l = leakIn(v, marks[k.user]); !l.isEmpty()) {
                    faults << QStringLiteral("%1 (user %2): %3").arg(QLatin1String(k.what)).arg(k.user).arg(l);
                    break;
                }
        }
        // The stock of ungranted goods: refused, or no figure.
        const VariantList stock = query(narrow, "GetRealStorNum", {Variant(kDb), Variant(int32_t(badGoods)), Variant(int32_t(0)), Variant(), Variant(false)});
        if (stock[4].toBool() && stock[3].toDouble() != 0) faults << QStringLiteral("stock of ungranted goods: %1").arg(stock[3].toDouble());
        // The wide user cannot open the sale to the ungranted customer (and the reports above must agree).
        const VariantList load = command(wide, "QTwoDataByThreeIntAndStr",
                                         {Variant(int32_t(14)), Variant(int32_t(0)), Variant(int32_t(saleToB)), Variant(""), Variant(), Variant(),
                                          Variant("QSYSTGetDataByBtAndId"), Variant(false)});
        QVERIFY(!load[7].toBool());
        QVERIFY(std::any_of(load.cbegin(), load.cend(), [](const Variant& v) { return v.toString().contains(QStringLiteral("无单据信息")); }));
        for (const QString& l : faults) qWarning("%s", qPrintable(l));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 answers carry what their user may not see (above)").arg(faults.size())));
    }

    // Deltas the walk sends in every packet argument of a write, for the bill `idx`: its header changed to
    // name ungranted keys, one of its lines changed, its deletion, and a new row naming an ungranted key
    // in every partner, warehouse, goods and account column the catalogue knows and quoting the bill.
    QList<Variant> hostileDeltas(int idx) {
        ChangeFields ungranted;
        auto put = [&](const char* column, int64_t key) {
            if (!column) return;
            const QString name = QString::fromLatin1(column);
            if (std::none_of(ungranted.cbegin(), ungranted.cend(), [&](const auto& f) { return f.first.compare(name, Qt::CaseInsensitive) == 0; }))
                ungranted.append({name, Variant(key)});
        };
        for (const bills::BillKind& k : bills::kBillKinds) {
            if (k.tradeUnit) put(k.counterpart, badPartner);
            put(k.partner, badPartner);
            put(k.whOut, badWarehouse);
            put(k.whIn, badWarehouse);
            put(k.goods, badGoods);
            put(k.account, badAccount);
            put(k.accountIn, badAccount);
        }
        put("GOODIDX", badGoods);
        put("ACCOUNTIDX", badAccount);
        const int64_t line = int64_t(f->num(QStringLiteral("SELECT ifnull(min(IDX), 0) FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(idx)));
        const ChangeFields key{{QStringLiteral("IDX"), Variant(int64_t(idx))}};
        ChangeFields changed = ungranted;
        changed.append({QStringLiteral("REMARK"), Variant(QStringLiteral("改"))});
        ChangeFields added = changed;
        added.append({QStringLiteral("MAINTABLEIDX"), Variant(int64_t(idx))});
        added.append({QStringLiteral("QuoteSubID"), Variant(line)});
        added.append({QStringLiteral("BILLNUMBER"), Variant(f->text(QStringLiteral("SELECT BILLNUMBER FROM DEIM_SALEBILLMTB WHERE IDX = %1").arg(idx)))});
        return {Variant(oneRowDelta(ChangeKind::Modify, key, changed)),
                Variant(oneRowDelta(ChangeKind::Modify, {{QStringLiteral("IDX"), Variant(line)}}, {{QStringLiteral("UNITPRICE"), Variant(int64_t(1))}})),
                Variant(oneRowDelta(ChangeKind::Delete, key)), Variant(oneRowDelta(ChangeKind::Insert, {}, added))};
    }

    // A write follows the tables' scope declarations, as reads do: every column a header's or its lines'
    // `scope` lines name is checked, the disassembly's issuing warehouse (OUTSTMIDX) among them.
    void writesFollowTheDeclaredScope() {
        Client admin(server.port());
        admin.bind();
        fixture(admin,
                QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, LOOKCangku, LOOKZhanghu) "
                               "values ('kitter', '拆卸员', '', 0, 0, 0, 0, 1, 1, 0, 1)"));
        const int kitter = int(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'kitter'")));
        fixture(admin, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (209, %1, 7)").arg(kitter));
        fixture(admin, QStringLiteral("insert into STM_USRSTM (UserIDX, STMIDX) values (%1, %2)").arg(kitter).arg(okWarehouse));
        Client c(server.port());
        c.bind(kitter);
        const BillType& kit = *server::posting::goodsBillType(209);
        const QString refusal = QStringLiteral("您没有使用该仓库的权限！");
        const int64_t before = int64_t(f->num(QStringLiteral("SELECT count(*) FROM DEIM_CHAIXIEMTB")));
        for (const int64_t out : {badWarehouse, okWarehouse}) {
            Fields h = todaysHeader(kit, 0, okWarehouse, okWarehouse);
            h.append({QStringLiteral("OUTSTMIDX"), Variant(out)});
            h.append({QStringLiteral("GOODIDX"), Variant(okGoods)});
            h.append({QStringLiteral("NUM"), Variant(1.0)});
            const BillAnswer a = saveNewBill(c.main, 209, h, {line(kit, 1, batchGoods, 1, 1)});
            if (out == badWarehouse) {
                QVERIFY(!a.ok);
                QVERIFY2(a.error.contains(refusal), qPrintable(a.error));
                QCOMPARE(int64_t(f->num(QStringLiteral("SELECT count(*) FROM DEIM_CHAIXIEMTB"))), before);
            } else {
                QVERIFY2(!a.error.contains(refusal), qPrintable(a.error));
            }
        }
    }

    // The walk, last, when the narrow user has his own audited sale and return (their costs on the lines,
    // the ledgers and the stock rows): every command and query method, as the clerk, the narrow and the
    // wide user, with arguments that name the administrator's bills, the ungranted master rows and the
    // bill types, and for writes deltas on the administrator's bills and naming ungranted keys; no
    // answer, refusal text included, carries a mark of its user, and the protected rows stay as they were.
    // It runs in parts, each a test function of its own that stays well within the test library's limit
    // under the thread sanitizer on two loaded cores: the command rows by module (the four letters after
    // the first of their names; the money bills' reads apart from their writes), the query methods, free
    // SQL; walkTotals last.
    void walkBasicData() { walkModules({"BSCE"}); }
    void walkQueryCommands() { walkModules({"QURY"}); }
    void walkUserCommands() { walkModules({"USER"}); }
    void walkMoneyReads() { walkModules({"BANK"}, 'Q'); }
    void walkMoneyWrites() { walkModules({"BANK"}, 'U'); }
    void walkGoodsBills() { walkModules({"SALE", "STOC", "STOG", "STOR"}); }
    void walkAccountSets() { walkModules({"ACNT"}); }
    void walkImports() { walkModules({"REPT"}); }
    // Every module no part above walks.
    void walkOtherCommands() { walkModules({}); }
    void walkQueryMethods() {
        walkPart([&](Client& c, int user) { walkQueries(c, user); });
    }
    void walkFreeSql() {
        walkPart([&](Client& c, int user) { walkSql(c, user); });
    }
    // What the parts walked together.
    void walkTotals() {
        qInfo("walked %d calls; answered: clerk %d, narrow %d, wide %d; refused by the scope checks: clerk %d, narrow %d, wide %d", walked.calls,
              walked.answered.value(clerk), walked.answered.value(narrow), walked.answered.value(wide), walked.scopeRefusals.value(clerk),
              walked.scopeRefusals.value(narrow), walked.scopeRefusals.value(wide));
        QVERIFY(walked.calls > 1000);
        // The narrow user's rights let his hostile writes past the rights checks, to the scope checks.
        QVERIFY2(walked.scopeRefusals.value(narrow) > 0, "no write of the narrow user reached a scope check");
    }

private:
    // What the walk's calls take: made by its first part.
    struct WalkArgs {
        QList<const server::CommandDef*> defs;  // by name
        QSet<QString> settlementRows;
        QSet<QString> partnerLedgers;
        QString stockLedger;
        QStringList texts;
        QList<std::pair<int, int>> reads;
        QList<std::pair<int, int>> writes;
        QHash<int, QList<Variant>> deltas;
        QList<std::pair<const char*, QList<int>>> queryCases;
    };
    std::optional<WalkArgs> walkArgs;
    // What a part found, and the counts of all parts.
    struct Found {
        QStringList leaks, reach;
        // The other way: what the read rows' calls read through, by row, against what they declare.
        QHash<QString, unsigned> readThrough;
        QHash<QString, unsigned> readRows;  // the declared reach of each read row that ran through the views
        int calls = 0;
        QHash<int, int> answered;       // calls that ran and answered their flag true, by user
        QHash<int, int> scopeRefusals;  // writes that reached the scope checks and were refused there, by user
    };
    Found part, walked;

    // The walk's other way (what a row's calls read through against what it declares) is held with a
    // user whom no right stops: every right on every rights object, granted what the narrow user is,
    // without other users' bills or costs, so that every row runs into the views, writes included.
    void prepareWalk() {
        if (walkArgs) return;
        Client admin(server.port());
        admin.bind();
        fixture(admin, QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, LOOKCangku, "
                                      "LOOKZhanghu) values ('every', '全权用户', '', 0, 0, 0, 0, 0, 0, 0, 0)"));
        every = int(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'every'")));
        QVERIFY(every > 1);
        fixture(admin, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) select OBJECTIDX, %1, 2147483647 "
                                      "from STM_RIGHTOBJECT")
                           .arg(every));
        for (const char* grant : {"insert into BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) select %1, TRADEUNITIDX from BEIM_USERTRADEUNIT where USERIDX = %2",
                                  "insert into STM_USRSTM (UserIDX, STMIDX) select %1, STMIDX from STM_USRSTM where UserIDX = %2",
                                  "insert into STM_USRGOODS (USERIDX, GOODSIDX) select %1, GOODSIDX from STM_USRGOODS where USERIDX = %2",
                                  "insert into STM_USRACCOUNT (USRIDX, ACCOUNTIDX) select %1, ACCOUNTIDX from STM_USRACCOUNT where USRIDX = %2"})
            fixture(admin, QString::fromLatin1(grant).arg(every).arg(narrow));
        marks[every] = marks[narrow];
        WalkArgs w;
        w.defs = server::CommandRegistry::instance().all().values();
        std::sort(w.defs.begin(), w.defs.end(), [](auto* a, auto* b) { return qstrcmp(a->name, b->name) < 0; });
        // The settlement lists show a granted partner's open bills whoever made them (number, date, open
        // amount), and a receipt or payment the bills it settled.
        for (const bills::BillKind& k : bills::kBillKinds)
            for (const char* n : {k.openList, k.loadSettled})
                if (n) w.settlementRows.insert(QString::fromLatin1(n).toUpper());
        // A granted partner's balance is a fact of the partner: its ledger shows every bill that moved
        // it (day, type, number and amount; the administrator's receipt from the granted customer too),
        // and the balances its whole ledger.
        w.partnerLedgers = {QStringLiteral("QQURYGETSHOULDRECEVESUB"), QStringLiteral("QQURYGETSHOULDPAYSUB"), QStringLiteral("QQURYGETSHOULDRECEVESUBGOOD"),
                            QStringLiteral("QQURYGETSHOULDRECEANDPAYX"), QStringLiteral("QUERYTRADELIST")};
        // The stock of a granted goods in a granted warehouse is a fact of both: its movements show every
        // bill that moved it (day, type and quantity; the sale to the ungranted customer too), but the
        // number only of a bill the user may see.
        w.stockLedger = QStringLiteral("QUERYSTORAGEGROUP");
        // (first integer, the others): every key everywhere, the account set with every key, a bill type
        // with its bills. Commands that replace, empty or remove the whole account set, or bind the session
        // elsewhere, are walked too: their refusal is what is checked.
        const QList<int> keys = {adminOrder,
                                 purchase,
                                 batchPurchase,
                                 sale,
                                 openSale,
                                 adminReturn,
                                 saleToB,
                                 adminReceipt,
                                 ownSale,
                                 int(bom),
                                 int(badPartner),
                                 int(badWarehouse),
                                 int(badGoods),
                                 int(badBatchGoods),
                                 int(badAccount),
                                 0,
                                 -1};
        // Texts that name what is hidden: other users' bill numbers, the ungranted partner's and goods' codes.
        w.texts = {number(14, saleToB), number(2, purchase), f->billNumber("DEIM_GATHERMTB", adminReceipt), QStringLiteral("SBAD"),
                   f->text(QStringLiteral("SELECT GOODCODE FROM BEIM_GOODS WHERE IDX = %1").arg(badGoods))};
        for (int first : {INT32_MIN, 1})
            for (int x : keys) w.reads.append({first, x});
        for (const auto& [type, idx] : std::initializer_list<std::pair<int, int>>{{2, purchase},
                                                                                  {2, batchPurchase},
                                                                                  {15, adminOrder},
                                                                                  {14, sale},
                                                                                  {14, openSale},
                                                                                  {14, saleToB},
                                                                                  {14, ownSale},
                                                                                  {16, adminReturn},
                                                                                  {19, adminReceipt}})
            w.reads.append({type, idx});
        w.writes = {{1, sale}, {14, sale}, {14, openSale}, {14, saleToB}, {2, purchase}, {19, adminReceipt}, {INT32_MIN, openSale}};
        for (const auto& x : w.writes)
            if (!w.deltas.contains(x.second)) w.deltas.insert(x.second, hostileDeltas(x.second));
        // Query methods whose integers mean something together: their integer arguments in order.
        int reportCount = 0;
        const server::ReportDef* reports = server::reportDefs(&reportCount);
        for (int i = 0; i < reportCount; ++i) w.queryCases.append({"QueryReport", {reports[i].number}});
        for (int kind : {1, 2, 100, 101, 102})
            for (int64_t partner : {okPartner, badPartner}) w.queryCases.append({"GetBillGood", {int(partner), 0, kind}});
        for (int kind : {1, 2})
            for (const auto& [type, idx] :
                 std::initializer_list<std::pair<int, int>>{{15, adminOrder}, {14, sale}, {16, adminReturn}, {14, saleToB}, {2, purchase}})
                w.queryCases.append({"GetBillRelation", {kind, type, idx}});
        for (int64_t goods : {okGoods, batchGoods, badGoods, badBatchGoods})
            for (int64_t wh : {int64_t(0), okWarehouse, badWarehouse}) {
                w.queryCases.append({"GetRealStorNum", {int(goods), int(wh)}});
                w.queryCases.append({"GetBOMGood", {int(wh), int(wh), int(goods)}});
                for (int mode : {0, 1, 2}) w.queryCases.append({"QueryStorageGroup", {int(wh), int(goods), mode}});
            }
        walkArgs = std::move(w);
    }

    // One part of the walk: `body` as each walking user on a connection of his own; then no answer of the
    // part leaked, every row it walked read through only what it declares and its declaration is read
    // through, and the protected rows are as they were.
    void walkPart(const std::function<void(Client&, int)>& body) {
        QElapsedTimer took;
        took.start();
        prepareWalk();
        if (QTest::currentTestFailed()) return;
        part = {};
        const QString before = protectedRows();
        for (int user : {clerk, narrow, wide, every}) {
            Client c(server.port());
            c.bind(user);
            body(c, user);
            if (QTest::currentTestFailed()) return;
        }
        walked.calls += part.calls;
        for (auto it = part.answered.cbegin(); it != part.answered.cend(); ++it) walked.answered[it.key()] += it.value();
        for (auto it = part.scopeRefusals.cbegin(); it != part.scopeRefusals.cend(); ++it) walked.scopeRefusals[it.key()] += it.value();
        qInfo("walked %d calls in %lld ms", part.calls, took.elapsed());
        QVERIFY(part.calls > 0);
        // One line per row and user: the first answer that leaked.
        QStringList firstLeaks;
        QSet<QString> seen;
        for (const QString& l : part.leaks) {
            const QString key = l.section(QLatin1Char('('), 0, 0);
            if (!seen.contains(key)) firstLeaks << l;
            seen.insert(key);
        }
        for (const QString& l : firstLeaks) qWarning("%s", qPrintable(l));
        // A row walked by the user of every right (narrowed in every dimension) that read through the views declares
        // no dimension its calls never read through: a declaration that says more than the row does
        // cannot be trusted either (costs are the dispatcher's, not the views').
        constexpr unsigned viewed = server::kBills | server::kPartners | server::kWarehouses | server::kGoods | server::kAccounts;
        for (auto it = part.readRows.cbegin(); it != part.readRows.cend(); ++it)
            if (const unsigned never = it.value() & viewed & ~part.readThrough.value(it.key()))
                part.reach << QStringLiteral("%1 declares %2, never read through %3").arg(it.key()).arg(it.value()).arg(never);
        part.reach.removeDuplicates();
        for (const QString& l : part.reach) qWarning("%s", qPrintable(l));
        QVERIFY2(part.reach.isEmpty(), qPrintable(QStringLiteral("%1 rows read through what they do not declare (above)").arg(part.reach.size())));
        const QStringList now = protectedRows().split(QLatin1Char('\n')), then = before.split(QLatin1Char('\n'));
        QCOMPARE(now.size(), then.size());
        for (qsizetype i = 0; i < now.size(); ++i) {
            // The rows that differ, each way.
            const QStringList a = now[i].split(QLatin1Char(';')), b = then[i].split(QLatin1Char(';'));
            QStringList added, gone;
            for (const QString& r : a)
                if (!b.contains(r)) added << r;
            for (const QString& r : b)
                if (!a.contains(r)) gone << r;
            QVERIFY2(added.isEmpty() && gone.isEmpty(),
                     qPrintable(QStringLiteral("protected rows changed: now %1, was %2").arg(added.join(QLatin1Char(';')), gone.join(QLatin1Char(';')))));
        }
        QVERIFY2(firstLeaks.isEmpty(), qPrintable(QStringLiteral("%1 rows answered what their user may not see (above)").arg(firstLeaks.size())));
    }

    // One call of the walk as `user` (on `c`): its answer or refusal searched for the user's marks, its
    // reach held to the row's.
    void walkCall(Client& c, int user, RemoteConnection& on, const char* method, VariantList a, const QString& row, const server::Reach& declared,
                  const QString& how) {
        const WalkArgs& w = *walkArgs;
        // The settled rows of a receipt or payment name the bills it settled, whoever made them.
        const bool settled = w.settlementRows.contains(row.toUpper()) || how.compare(QLatin1String("DEIM_RECEMONEYBILL"), Qt::CaseInsensitive) == 0 ||
                             how.compare(QLatin1String("DEIM_PAYMENMONEYBILL"), Qt::CaseInsensitive) == 0;
        const bool ledger = w.partnerLedgers.contains(row.toUpper()), stock = row.toUpper() == w.stockLedger;
        Marks seen = settled || ledger ? marks[user].withoutBillNumbers() : marks[user];
        if (ledger) seen.numbers.removeAll(kReceiptSum);
        if (stock) seen.numbers.removeAll(kQtyToB);
        for (const Variant& v : a)  // a bill number the caller sent may come back in the answer or the refusal
            if (v.kind() == VariantKind::Text) seen.billNumbers.removeAll(v.toString());
        // A batch row names the bill that brought it in: the batch picker's "单号".
        if (row.compare(QLatin1String("QSALEGetBatchData"), Qt::CaseInsensitive) == 0 ||
            how.compare(QLatin1String("DEIM_INPRICETAB"), Qt::CaseInsensitive) == 0)
            for (int inbound : {purchase, purchaseElsewhere, batchPurchase}) seen.billNumbers.removeAll(number(2, inbound));
        QString leak;
        bool ran = true;
        try {
            const VariantList sent = a;
            on.call(QString::fromLatin1(method), a);
            for (size_t i = 0; i < a.size() && leak.isEmpty(); ++i) {
                const bool echoed = a[i].kind() == VariantKind::Text && sent[i].kind() == VariantKind::Text && a[i].toString() == sent[i].toString();
                if (!echoed) leak = leakIn(a[i], seen);  // the caller's own text comes back as he sent it
            }
            for (const Variant& v : a)
                if (v.kind() == VariantKind::Text &&
                    (v.toString().contains(QStringLiteral("无单据信息")) || v.toString().contains(QStringLiteral("您没有使用该"))))
                    ++part.scopeRefusals[user];
        } catch (const std::exception& e) {
            ran = false;
            leak = leakIn(Variant(QString::fromUtf8(e.what())), seen);  // refused as a whole: the text only
        }
        ++part.calls;
        if (ran && !a.empty() && a.back().kind() == VariantKind::Bool && a.back().toBool()) ++part.answered[user];
        if (!leak.isEmpty()) part.leaks << QStringLiteral("%1 user %2 (%3): %4").arg(row).arg(user).arg(how, leak);
        const std::optional<unsigned> read = ran ? dimensionsReadThrough(c) : std::nullopt;
        if (read && (*read & ~declared.what)) part.reach << QStringLiteral("%1 read through %2, declares %3").arg(row).arg(*read).arg(declared.what);
        // A row that reads the tables of the bill type an argument names is held to its declaration
        // one way only: the walk names a few bill types.
        if (read && user == every && !declared.fullTables && declared.billTypeArg < 0) {
            part.readThrough[row] |= *read;
            if (*read) part.readRows.insert(row, declared.what);
        }
    }

    // The command rows of `modules` (the four letters after the first of a row's name) whose name starts
    // with `first` (any letter: 0); no modules: those of every module no other part names.
    void walkModules(const QStringList& modules, char first = 0) {
        static const QStringList apart = {"BSCE", "QURY", "USER", "BANK", "SALE", "STOC", "STOG", "STOR", "ACNT", "REPT"};
        walkPart([&](Client& c, int user) {
            walkCommands(c, user, [&](const QString& row) {
                const QString module = row.mid(1, 4).toUpper();
                return (modules.isEmpty() ? !apart.contains(module) : modules.contains(module)) && (!first || row.startsWith(QLatin1Char(first)));
            });
        });
    }

    // The command rows `rows` takes (by name).
    void walkCommands(Client& c, int user, const std::function<bool(const QString&)>& rows) {
        const WalkArgs& w = *walkArgs;
        for (const server::CommandDef* d : w.defs) {
            const server::MainMethod* m = server::findMainMethod(QString::fromLatin1(d->method));
            if (!m || m->commandArg < 0) continue;
            const QString row = QString::fromLatin1(d->name);
            if (!rows(row)) continue;
            // The user of every right leaves the writes that name no bill (master data, lists, users and
            // grants) to their own walk (test_writescope.cpp): a write reads nothing through the views,
            // and with every right he may change other users' rights and records, which this walk's
            // check of the protected rows would count against him.
            if (user == every && d->access == server::Access::Write && !(d->reach.what & server::kBills)) continue;
            for (const auto& [first, x] : w.reads) {
                VariantList a = argsOfShape(m->shape, first, x, QString::number(x));
                a[size_t(m->commandArg)] = Variant(row);
                walkCall(c, user, c.main, m->name, a, row, d->reach, QStringLiteral("%1, %2").arg(first).arg(x));
            }
            if (std::count_if(m->shape, m->shape + qstrlen(m->shape), [](char l) { return (l | 0x20) == 's'; }) > 1)
                for (const QString& text : w.texts)
                    for (int first : {INT32_MIN, 1}) {
                        VariantList a = argsOfShape(m->shape, first, 0, text);
                        a[size_t(m->commandArg)] = Variant(row);
                        walkCall(c, user, c.main, m->name, a, row, d->reach, QStringLiteral("%1, '%2'").arg(first).arg(text));
                    }
            if (!m->write) continue;
            for (const auto& [first, x] : w.writes)
                for (int k = 0; k < w.deltas[x].size(); ++k) {
                    VariantList a = argsOfShape(m->shape, first, x, QStringLiteral("x"));
                    for (int i = 0; m->shape[i]; ++i)
                        if ((m->shape[i] | 0x20) == 'p' && i != m->errorArg) a[size_t(i)] = w.deltas[x][k];
                    a[size_t(m->commandArg)] = Variant(row);
                    walkCall(c, user, c.main, m->name, a, row, d->reach, QStringLiteral("%1, %2, delta %3").arg(first).arg(x).arg(k));
                }
        }
    }

    // Every query method but free SQL.
    void walkQueries(Client& c, int user) {
        const WalkArgs& w = *walkArgs;
        for (int i = 0; i < server::queryMethodCount(); ++i) {
            const server::QueryMethod& q = server::queryMethodAt(i);
            if (qstrcmp(q.name, "ExecSQL") == 0 || qstrcmp(q.name, "QuerySQL") == 0) continue;  // walkSql
            // Most methods lead with the session's account set, database and user; their other
            // integers name the keys.
            const bool lead = qstrnicmp(q.shape, "isi", 3) == 0;
            auto led = [&](VariantList a) {
                if (lead) {
                    a[0] = Variant(int32_t(1));
                    a[2] = Variant(int32_t(user));
                }
                return a;
            };
            for (const auto& [first, x] : w.reads)
                walkCall(c, user, c.query, q.name, led(argsOfShape(q.shape, first, x, kDb)), QString::fromLatin1(q.name), q.reach,
                         QStringLiteral("%1, %2").arg(first).arg(x));
            for (const auto& [name, ints] : w.queryCases) {
                if (qstrcmp(name, q.name) != 0) continue;
                VariantList a = argsOfShape(q.shape, INT32_MIN, 0, kDb);
                qsizetype k = 0;
                for (int j = lead ? 3 : 0; q.shape[j]; ++j)
                    if ((q.shape[j] | 0x20) == 'i') a[size_t(j)] = Variant(int32_t(k < ints.size() ? ints[k++] : 0));
                QStringList shown;
                for (int n : ints) shown << QString::number(n);
                walkCall(c, user, c.query, q.name, led(a), QString::fromLatin1(q.name), q.reach, shown.join(QStringLiteral(", ")));
            }
        }
    }

    // Free SQL over every table of the account set and the scoped ones by name, by both objects.
    void walkSql(Client& c, int user) {
        QStringList tables;
        for (const VariantList& r : queryRows(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")).rows) tables << r[0].toString();
        for (const char* t : {"RecePayLog", "AccountLog", "DEIM_RECEMONEYBILL", "DEIM_PAYMENMONEYBILL", "RecePayMonth", "AccountMonth", "StorLog",
                              "BEIM_STOINFOR", "GoodsTotals", "BEIM_GOODSUB", "DEIM_SALEBILLSUB", "DEIM_INPRICETAB"})
            if (!tables.contains(QLatin1String(t), Qt::CaseInsensitive)) tables << QString::fromLatin1(t);
        const server::QueryMethod* freeSql = server::findQueryMethod(QStringLiteral("QuerySQL"));
        QVERIFY(freeSql);
        const server::MainMethod* bySql = server::findMainMethod(QStringLiteral("GetDataBySqlStr"));
        QVERIFY(bySql);
        for (const QString& t : tables) {
            walkCall(c, user, c.query, "QuerySQL", {Variant(kDb), Variant(QStringLiteral("SELECT * FROM %1").arg(t)), Variant(), Variant(false)},
                     QStringLiteral("QuerySQL"), freeSql->reach, t);
            // The main object's read of one table by SQL text runs under the same policy.
            walkCall(c, user, c.main, "GetDataBySqlStr",
                     {Variant(t), Variant(QStringLiteral("*")), Variant(QString()), Variant(QString()), Variant(int32_t(1)), Variant(int32_t(0)), Variant(),
                      Variant(), Variant(false)},
                     QStringLiteral("GetDataBySqlStr"), bySql->reach, t);
        }
    }
};

QTEST_GUILESS_MAIN(ScopeTest)
#include "test_scope.moc"
