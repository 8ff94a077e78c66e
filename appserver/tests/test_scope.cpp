// One scope for every command, against a live server: a narrow user (sales rights, no LOOKPRICE, no
// LOOKOTHERBILL, grants of one customer, one warehouse and two goods) and a clerk (no rights, no
// grants) walk every row of the command registry and every query method, and no answer carries a row
// of another user's bills, an ungranted partner, warehouse, goods or money account, or a cost; no write
// changes such a row. Then the write paths one by one (save, lines-only save, header save, delete,
// void, audit, red reversal) on another user's bill and with ungranted keys, the four commands that
// read past the scope, cost columns in bill lines, flags read per call, and NUMBER against numbill.
#include "BillCalls.h"
#include "LiveBooks.h"

#include "core/Command.h"
#include "net/Methods.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace belq;
using namespace belq::test;
using belq::server::posting::BillType;

namespace {

// Marks of what lies outside the narrow user's scope: the names of the ungranted master rows, the
// remark of the administrator's bills and the cost every stock row carries.
const QString kForbidden = QStringLiteral("禁区");
const QString kOtherRemark = QStringLiteral("外人单据");
constexpr double kCost = 777.77;

// Where in an answer a mark shows, or an empty text.
QString leakIn(const Variant& v, int depth = 0) {
    if (depth > 8) return {};
    switch (v.kind()) {
        case VariantKind::Text: {
            const QString s = v.toString();
            if (s.contains(kForbidden) || s.contains(kOtherRemark)) return s.left(120);
            return {};
        }
        case VariantKind::Double:
        case VariantKind::Int32:
        case VariantKind::Int64: {
            const double d = v.toDouble();
            return std::fabs(d - kCost) < 0.005 || std::fabs(d + kCost) < 0.005 ? QStringLiteral("cost %1").arg(d) : QString();
        }
        case VariantKind::Packet: {
            const DataPacket* p = v.packet();
            for (const VariantList& r : p->rows)
                for (size_t i = 0; i < r.size(); ++i)
                    if (const QString l = leakIn(r[i], depth + 1); !l.isEmpty()) return p->fields.value(int(i)).name + QLatin1Char('=') + l;
            return {};
        }
        case VariantKind::Array:
            for (const Variant& e : v.list())
                if (const QString l = leakIn(e, depth + 1); !l.isEmpty()) return l;
            return {};
        default:
            return {};
    }
}

// The arguments of a method's shape: integers and packets `x` (the first integer `first` when given),
// dates around today, flags false, texts `text`.
VariantList argsOf(const char* shape, int first, int x, const QString& text) {
    VariantList a;
    bool firstInt = true;
    for (const char* s = shape; *s; ++s) {
        switch (*s | 0x20) {
            case 'i':
                a.push_back(Variant(int32_t(firstInt && first != INT32_MIN ? first : x)));
                firstInt = false;
                break;
            case 'd':
                a.push_back(Variant(QDate::currentDate().addDays(a.size() % 2 ? 1 : -400)));
                break;
            case 'b':
                a.push_back(Variant(false));
                break;
            case 's':
                a.push_back(Variant(text));
                break;
            default:
                a.push_back(Variant(int32_t(x)));
                break;
        }
    }
    return a;
}

}  // namespace

class ScopeTest : public LiveBooks {
    Q_OBJECT
    int narrow = 0, clerk = 0;
    int64_t okPartner = 0, okWarehouse = 0, okGoods = 0, batchGoods = 0;
    int64_t badPartner = 0, badWarehouse = 0, badGoods = 0, badAccount = 0;
    int purchase = 0, sale = 0, openSale = 0;  // the administrator's bills
    int ownSale = 0;                           // the narrow user's audited sale
    const BillType& kSale = typeOf(14);
    const BillType& kPurchase = typeOf(2);

    void fixture(Client& c, const QString& sql) { QVERIFY2(execFixture(c, sql), qPrintable(sql)); }
    Fields line(const BillType& t, int sno, int64_t goods, double q, double price, const QString& batch = QString()) {
        Fields l{{QStringLiteral("IDX"), Variant(int64_t(-sno))}, {QStringLiteral("SNO"), Variant(int64_t(sno))},
                 {QString::fromLatin1(t.goods), Variant(goods)},  {QString::fromLatin1(t.qty), Variant(q)},
                 {QStringLiteral("numbill"), Variant(q)},         {QStringLiteral("unitrate"), Variant(1.0)},
                 {QString::fromLatin1(t.price), Variant(price)},  {QString::fromLatin1(t.amount), Variant(q * price)}};
        if (!batch.isEmpty()) l.append({QStringLiteral("Batch"), Variant(batch)});
        return l;
    }
    Fields head(const BillType& t, int64_t partner, int64_t wh, const QString& remark = kOtherRemark) {
        Fields h = todaysHeader(t, partner, wh, wh);
        h.append({QStringLiteral("REMARK"), Variant(remark)});
        return h;
    }
    BillAnswer audit(Client& c, const BillType& t, int idx) { return postBillAnswer(c.main, t.audit, t.auditMethod, idx); }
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
        badAccount = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('禁区账户', 'SBAD')"));
        Client admin(server.port());
        admin.bind();
        fixture(admin,
                QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, LOOKCangku, LOOKZhanghu) "
                               "values ('narrow', '窄用户', '', 0, 0, 0, 0, 0, 0, 0, 0), ('clerk2', '店员乙', '', 0, 0, 0, 0, 0, 0, 0, 0)"));
        narrow = int(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'narrow'")));
        clerk = int(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'clerk2'")));
        QVERIFY(narrow > 1 && clerk > 1);
        // Sales rights: add, modify, audit, red reversal, void, unvoid of the sale (object 14).
        fixture(admin, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (14, %1, %2)")
                           .arg(narrow)
                           .arg(1 | 2 | 4 | 64 | 128 | 256 | 512));
        fixture(admin, QStringLiteral("insert into BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) values (%1, %2)").arg(narrow).arg(okPartner));
        fixture(admin, QStringLiteral("insert into STM_USRSTM (UserIDX, STMIDX) values (%1, %2)").arg(narrow).arg(okWarehouse));
        fixture(admin, QStringLiteral("insert into STM_USRGOODS (USERIDX, GOODSIDX) values (%1, %2), (%1, %3)").arg(narrow).arg(okGoods).arg(batchGoods));
        // The administrator's bills: a purchase from the ungranted supplier into both warehouses at the
        // cost every stock row then carries, an audited sale to the granted customer and an open one.
        BillAnswer a = saveNewBill(
            admin.main, 2, head(kPurchase, badPartner, okWarehouse),
            {line(kPurchase, 1, okGoods, 10, kCost), line(kPurchase, 2, batchGoods, 10, kCost, QStringLiteral("B1")), line(kPurchase, 3, badGoods, 10, kCost)});
        QVERIFY2(a.ok, qPrintable(a.error));
        purchase = a.idx;
        QVERIFY2(audit(admin, kPurchase, purchase).ok, "purchase audit");
        a = saveNewBill(admin.main, 2, head(kPurchase, badPartner, badWarehouse), {line(kPurchase, 1, badGoods, 10, kCost)});
        QVERIFY2(a.ok && audit(admin, kPurchase, a.idx).ok, qPrintable(a.error));
        a = saveNewBill(admin.main, 14, head(kSale, okPartner, okWarehouse), {line(kSale, 1, okGoods, 1, 900)});
        QVERIFY2(a.ok && audit(admin, kSale, a.idx).ok, qPrintable(a.error));
        sale = a.idx;
        a = saveNewBill(admin.main, 14, head(kSale, okPartner, okWarehouse), {line(kSale, 1, okGoods, 1, 900)});
        QVERIFY2(a.ok, qPrintable(a.error));
        openSale = a.idx;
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
        QCOMPARE(f->num(QStringLiteral("SELECT CostPrice FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1").arg(a.idx)), kCost);
        const VariantList r = call(c.main, "QTwoDataByThreeIntAndStr",
                                   {Variant(int32_t(14)), Variant(int32_t(0)), Variant(int32_t(a.idx)), Variant(""), Variant(), Variant(),
                                    Variant("QSYSTGetDataByBtAndId"), Variant(false)});
        QVERIFY(r[7].toBool());
        QVERIFY2(leakIn(r[4]).isEmpty() && leakIn(r[5]).isEmpty(), "cost in the bill load");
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
            QVERIFY2(leakIn(r[4]).isEmpty(), qPrintable(leakIn(r[4])));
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
        QVERIFY2(leakIn(r[2]).isEmpty(), qPrintable(leakIn(r[2])));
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
        QVERIFY2(leakIn(open[2]).isEmpty(), qPrintable(leakIn(open[2])));
        QVERIFY(!call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(badPartner)), Variant(), Variant("QBANKGetGatherSaleMtb"), Variant(false)})[4]
                     .toBool());
        auto receipt = [&](int64_t partner, int64_t account) {
            const FixtureFields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
                                  {QStringLiteral("PAYUNITIDX"), Variant(partner)},
                                  {QStringLiteral("DepartID"), Variant(int64_t(1))},
                                  {QStringLiteral("OperID"), Variant(int64_t(1))},
                                  {QStringLiteral("REMARK"), Variant(QStringLiteral("收款"))}};
            const DeltaPacket settled = insertRows({{{QStringLiteral("BILLNUMBER"), Variant(number)}, {QStringLiteral("RECEMONEY"), Variant(900.0)}}});
            return saveMoneyBill(c.main, "UBANKUpdateGather", QDate::currentDate(), h,
                                 {{{QStringLiteral("ACCOUNTIDX"), Variant(account)}, {QStringLiteral("SUMMONEY"), Variant(900.0)}}}, Variant(settled), "x");
        };
        VariantList r = receipt(okPartner, badAccount);
        QVERIFY(!r[7].toBool());
        QVERIFY2(r[8].toString().contains(QStringLiteral("您没有使用该账户的权限！")), qPrintable(r[8].toString()));
        r = receipt(badPartner, okAccount);
        QVERIFY(!r[7].toBool());
        QVERIFY2(r[8].toString().contains(QStringLiteral("您没有使用该往来单位的权限！")), qPrintable(r[8].toString()));
        r = receipt(okPartner, okAccount);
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
        QVERIFY(!leakIn(seen).isEmpty());  // the cost is there now
        fixture(admin, QStringLiteral("update STM_USR set LOOKPRICE = 0 where IDX = %1").arg(narrow));
        QVERIFY(load().packet() && leakIn(load()).isEmpty());
        fixture(admin, QStringLiteral("update STM_USR set LOOKOTHERBILL = 0 where IDX = %1").arg(narrow));
        QVERIFY(load().isNull());
    }

    // The walk, last, when the narrow user has his own audited sale (its costs on the lines, the
    // ledgers and the stock rows): every command and query method, as the narrow user and as the clerk,
    // with arguments that name the administrator's bills, the ungranted master rows and the bill types;
    // no answer carries a mark, and the protected rows stay as they were.
    void walkEveryRow() {
        const QString before = protectedRows();
        QList<const server::CommandDef*> defs = server::CommandRegistry::instance().all().values();
        std::sort(defs.begin(), defs.end(), [](auto* a, auto* b) { return qstrcmp(a->name, b->name) < 0; });
        // Commands that replace, empty or remove the whole account set, or bind the session elsewhere,
        // are walked too, but only with arguments that name nothing (their refusal is what is checked).
        const QList<int> keys = {purchase, sale, openSale, ownSale, int(badPartner), int(badWarehouse), int(badGoods), int(badAccount), 0};
        const QList<int> firsts = {INT32_MIN, 1, 2, 14, 0};
        QStringList leaks;
        int calls = 0;
        for (int user : {narrow, clerk}) {
            Client c(server.port());
            c.bind(user);
            for (const server::CommandDef* d : defs) {
                const server::MainMethod* m = server::findMainMethod(QString::fromLatin1(d->method));
                if (!m || m->commandArg < 0) continue;
                for (int first : firsts) {
                    for (int x : keys) {
                        VariantList a = argsOf(m->shape, first, x, QString::number(x));
                        a[size_t(m->commandArg)] = Variant(QString::fromLatin1(d->name));
                        try {
                            c.main.call(QString::fromLatin1(m->name), a);
                        } catch (const std::exception&) {
                            continue;  // refused as a whole
                        }
                        ++calls;
                        for (const Variant& v : a)
                            if (const QString l = leakIn(v); !l.isEmpty()) {
                                leaks << QStringLiteral("%1 user %2 (%3, %4): %5").arg(QLatin1String(d->name)).arg(user).arg(first).arg(x).arg(l);
                                break;
                            }
                    }
                }
            }
            for (int i = 0; i < server::queryMethodCount(); ++i) {
                const server::QueryMethod& q = server::queryMethodAt(i);
                if (qstrcmp(q.name, "ExecSQL") == 0 || qstrcmp(q.name, "QuerySQL") == 0) continue;  // below
                for (int first : firsts)
                    for (int x : keys) {
                        VariantList a = argsOf(q.shape, first, x, kDb);
                        try {
                            c.query.call(QString::fromLatin1(q.name), a);
                        } catch (const std::exception&) {
                            continue;
                        }
                        ++calls;
                        for (const Variant& v : a)
                            if (const QString l = leakIn(v); !l.isEmpty()) {
                                leaks << QStringLiteral("%1 user %2 (%3, %4): %5").arg(QLatin1String(q.name)).arg(user).arg(first).arg(x).arg(l);
                                break;
                            }
                    }
            }
            // Free SQL over every table of the account set and the scoped ones by name.
            QStringList tables;
            for (const VariantList& r : queryRows(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")).rows) tables << r[0].toString();
            for (const char* t : {"RecePayLog", "AccountLog", "DEIM_RECEMONEYBILL", "DEIM_PAYMENMONEYBILL", "RecePayMonth", "AccountMonth", "StorLog",
                                  "BEIM_STOINFOR", "GoodsTotals", "BEIM_GOODSUB", "DEIM_SALEBILLSUB", "DEIM_INPRICETAB"})
                if (!tables.contains(QLatin1String(t), Qt::CaseInsensitive)) tables << QString::fromLatin1(t);
            for (const QString& t : tables) {
                VariantList a{Variant(kDb), Variant(QStringLiteral("SELECT * FROM %1").arg(t)), Variant(), Variant(false)};
                try {
                    c.query.call(QStringLiteral("QuerySQL"), a);
                } catch (const std::exception&) {
                    continue;
                }
                ++calls;
                if (const QString l = leakIn(a[2]); !l.isEmpty()) leaks << QStringLiteral("QuerySQL %1 user %2: %3").arg(t).arg(user).arg(l);
            }
        }
        qInfo("walked %d calls", calls);
        // One line per row and user: the first answer that leaked.
        QStringList firstLeaks;
        QSet<QString> seen;
        for (const QString& l : leaks) {
            const QString key = l.section(QLatin1Char('('), 0, 0);
            if (!seen.contains(key)) firstLeaks << l;
            seen.insert(key);
        }
        leaks = firstLeaks;
        QVERIFY(calls > 1000);
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('\n'))));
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
    }
};

QTEST_GUILESS_MAIN(ScopeTest)
#include "test_scope.moc"
