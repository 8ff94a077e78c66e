// The user's scope beneath the handlers, against a live server: the views a narrowed caller's reads go
// through (store/ScopeViews.h) keep other users' bills and ungranted partners, warehouses, goods and
// accounts out of pickers, query methods and reports that never asked for the scope themselves; a
// narrow user's own work goes on; and, without a server, the schema's scope declarations cover every
// scoped column the bill catalogue and the posting name, a straight read of a shadowed table is
// refused unless the row declares it, and a statement prepared before the views were made cannot read
// past them.
#include "BillCalls.h"
#include "LiveBooks.h"
#include "ReportCalls.h"

#include "core/Command.h"
#include "net/Methods.h"
#include "posting/BillTypes.h"
#include "posting/UserScope.h"
#include "store/ScopeViews.h"
#include "store/Store.h"

#include <QTest>

using namespace belq;
using namespace belq::test;
using belq::server::posting::BillType;

namespace {

const QString kMark = QStringLiteral("禁区");  // in the names of what lies outside the users' scopes

// Whether any text or number in the packet shows the mark or one of the texts.
bool shows(const Variant& v, const QStringList& texts = {}) {
    const DataPacket* p = v.packet();
    if (!p) return false;
    for (const VariantList& r : p->rows)
        for (const Variant& cell : r) {
            const QString s = cell.toString();
            if (s.contains(kMark)) return true;
            for (const QString& t : texts)
                if (!t.isEmpty() && s == t) return true;
        }
    return false;
}

int rowsOf(const Variant& v) { return v.packet() ? int(v.packet()->rows.size()) : -1; }

// A connection of its own to the account set in `dataDir`, as a server thread holds one, with the
// scope that keeps its views.
struct OwnConnection {
    OwnConnection(const QString& dataDir, const QString& database)
        : store(dataDir), pool(store), db(pool.get(database)), scope(server::ConnectionScope::of(db)) {}
    server::Store store;
    server::DbPool pool;
    sqlite3* db;
    server::ConnectionScope& scope;
};

struct LastScope {
    int bits = -1;
    QString words;
};
LastScope lastScope(Client& c) {
    const VariantList r = call(c.main, "TestLastScope", {Variant(int32_t(0)), Variant(QString())});
    return {r[0].toInt(), r[1].toString()};
}

}  // namespace

class ScopeViewsTest : public LiveBooks {
    Q_OBJECT
    int narrow = 0, clerk = 0, wide = 0;
    int64_t okPartner = 0, badPartner = 0, okWarehouse = 0, badWarehouse = 0, okGoods = 0, badGoods = 0, okAccount = 0, badAccount = 0;
    int purchase = 0, badSale = 0, okSale = 0;  // the administrator's audited bills
    int order = 0;                              // the narrow user's purchase order
    QString purchaseNo, badSaleNo;
    const BillType& kSale = typeOf(14);
    const BillType& kPurchase = typeOf(2);

    // The narrow user's scope: his own bills only with `ownBills`, and `dims` narrowed to his grants.
    server::ScopeKey narrowKey(bool ownBills, std::initializer_list<server::ScopeDim> dims) const {
        server::ScopeKey k;
        k.user = narrow;
        k.ownBills = ownBills;
        for (server::ScopeDim d : dims) k.narrowed[d] = true;
        return k;
    }
    void fixture(Client& c, const QString& sql) { QVERIFY2(execFixture(c, sql), qPrintable(sql)); }
    // The one number `sql` answers, read through the connection's views during a narrowed call (-1: none).
    static int64_t readInCall(server::ConnectionScope& s, sqlite3* db, const QString& sql) {
        s.beginCall(false);
        int64_t n = -1;
        {
            server::Stmt st(db, sql);
            if (st.step()) n = st.int64(0);
        }
        s.endCall();
        return n;
    }
    Fields line(const BillType& t, int sno, int64_t goods, double q, double price, const QString& batch = QString()) {
        return billLine(t, sno, goods, q, price, batch);
    }
    int postedBill(Client& c, const BillType& t, int64_t partner, int64_t wh, const std::vector<Fields>& lines) {
        const BillAnswer a = saveNewBill(c.main, t.type, todaysHeader(t, partner, wh, wh), lines);
        if (!a.ok) qWarning("%s", qPrintable(a.error));
        const BillAnswer p = postBillAnswer(c.main, t.audit, t.auditMethod, a.idx);
        if (!p.ok) qWarning("%s", qPrintable(p.error));
        return a.ok && p.ok ? a.idx : 0;
    }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), "AppServer did not start");
        okPartner = newPartner(QStringLiteral("VOK"), QStringLiteral("许可客户"));
        badPartner = newPartner(QStringLiteral("VBAD"), QStringLiteral("禁区客户"));
        okWarehouse = newWarehouse(QStringLiteral("许可仓库"));
        badWarehouse = newWarehouse(QStringLiteral("禁区仓库"));
        okGoods = nextGoods(QStringLiteral("VG"), QStringLiteral("许可货品"));
        badGoods = nextGoods(QStringLiteral("VG"), QStringLiteral("禁区货品"), 10003);  // costed by batch
        okAccount = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('许可账户', 'VOK')"));
        badAccount = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('禁区账户', 'VBAD')"));
        Client admin(server.port());
        admin.bind();
        // narrow: his own bills, one customer, warehouse, goods and account; clerk: nothing granted;
        // wide: every user's bills, every warehouse, goods and account, but one customer.
        fixture(admin, QStringLiteral("insert into STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, LOOKCangku, "
                                      "LOOKZhanghu) values ('vnarrow', '窄', '', 0, 0, 0, 0, 0, 0, 0, 0), ('vclerk', '员', '', 0, 0, 0, 0, 0, 0, 0, 0), "
                                      "('vwide', '宽', '', 0, 0, 1, 1, 0, 1, 1, 1)"));
        narrow = int(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'vnarrow'")));
        clerk = int(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'vclerk'")));
        wide = int(f->num(QStringLiteral("SELECT IDX FROM STM_USR WHERE USRCOD = 'vwide'")));
        QVERIFY(narrow > 1 && clerk > 1 && wide > 1);
        for (int user : {narrow, wide}) {
            fixture(admin, QStringLiteral("insert into BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) values (%1, %2)").arg(user).arg(okPartner));
            // sales (14), cash and bank detail (182), the sales reports 37 and 42, the batch moves 898
            fixture(admin, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (14, %1, 1023), (182, %1, 1), "
                                          "(37, %1, 1), (42, %1, 1), (898, %1, 1)")
                               .arg(user));
        }
        fixture(admin, QStringLiteral("insert into STM_USRSTM (UserIDX, STMIDX) values (%1, %2)").arg(narrow).arg(okWarehouse));
        fixture(admin, QStringLiteral("insert into STM_USRGOODS (USERIDX, GOODSIDX) values (%1, %2)").arg(narrow).arg(okGoods));
        fixture(admin, QStringLiteral("insert into STM_USRACCOUNT (USRIDX, ACCOUNTIDX) values (%1, %2)").arg(narrow).arg(okAccount));

        // The administrator's purchase of both goods from the ungranted supplier into the granted
        // warehouse, a sale to the ungranted customer and one to the granted customer.
        purchase = postedBill(admin, kPurchase, badPartner, okWarehouse,
                              {line(kPurchase, 1, okGoods, 10, 5), line(kPurchase, 2, badGoods, 10, 5, QStringLiteral("VB1"))});
        QVERIFY(purchase > 0);
        purchaseNo = f->billNumber(kPurchase.header, purchase);
        const int64_t purchaseLine = int64_t(f->num(QStringLiteral("SELECT IDX FROM DEIM_STOCKSUB WHERE MAINTABLEIDX = %1 AND SNO = 1").arg(purchase)));
        // The narrow user's own purchase order, from which the administrator's purchase was made.
        order = int(f->insert(QStringLiteral("INSERT INTO DEIM_STOCKORDERMTB (BILLNUMBER, BILLDATE, BILLTYPEIDX, PRIVIDERIDX, AUDIT, ISCANCLE, BillManID) "
                                             "VALUES ('VORD-1', date('now'), 1, %1, 1, 0, %2)")
                                  .arg(okPartner)
                                  .arg(narrow)));
        const int64_t orderLine =
            f->insert(QStringLiteral("INSERT INTO DEIM_STOCKORDERSUB (MAINTABLEIDX, SNO, GoodID, NUMBER) VALUES (%1, 1, %2, 10)").arg(order).arg(okGoods));
        f->exec(QStringLiteral("UPDATE DEIM_STOCKSUB SET QuoteSubID = %1, QuoteBillType = 1 WHERE IDX = %2").arg(orderLine).arg(purchaseLine));
        badSale = postedBill(admin, kSale, badPartner, okWarehouse, {line(kSale, 1, okGoods, 1, 9)});
        okSale = postedBill(admin, kSale, okPartner, okWarehouse, {line(kSale, 1, okGoods, 1, 9)});
        QVERIFY(badSale > 0 && okSale > 0);
        badSaleNo = f->billNumber(kSale.header, badSale);
        // A receipt of the administrator into the ungranted account, as the ledger of accounts holds it.
        f->exec(QStringLiteral("INSERT INTO AccountLog (BillType, BillID, BillNo, BillDate, AccountID, InMoney, TradeID) "
                               "VALUES (19, 0, 'VSK-1', datetime('now', 'start of day'), %1, 123, %2)")
                    .arg(badAccount)
                    .arg(okPartner));
        // A kit of the ungranted goods.
        f->exec(QStringLiteral("INSERT INTO BEIM_GOODPEIZHIMTB (GOODIDX, GOODNAME, GOODCODE, NUM) VALUES (%1, '禁区套件', 'VKIT', 1)").arg(badGoods));
    }

    // The quote picker and the stock of one goods: nothing of the administrator's bills for a clerk,
    // no stock of an ungranted goods.
    void quotePickerAndStock() {
        Client c(server.port());
        c.bind(clerk);
        const QDate today = QDate::currentDate();
        for (int kind : {2, 102}) {
            for (int64_t partner : {okPartner, badPartner}) {
                const VariantList r =
                    call(c.query, "GetBillGood",
                         {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(clerk)), Variant(int32_t(partner)), Variant(int32_t(0)), Variant(int32_t(kind)),
                          Variant(today.addDays(-1)), Variant(today.addDays(1)), Variant(int32_t(0)), Variant(), Variant(false)});
                QVERIFY(r[10].toBool());
                QCOMPARE(rowsOf(r[8]), 0);
                QCOMPARE(rowsOf(r[9]), 0);
            }
        }
        // The administrator himself still finds his purchase to quote.
        Client admin(server.port());
        admin.bind();
        VariantList r = call(admin.query, "GetBillGood",
                             {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(int32_t(badPartner)), Variant(int32_t(0)), Variant(int32_t(2)),
                              Variant(today.addDays(-1)), Variant(today.addDays(1)), Variant(int32_t(0)), Variant(), Variant(false)});
        QVERIFY(r[10].toBool());
        QVERIFY(shows(r[8], {purchaseNo}));

        Client n(server.port());
        n.bind(narrow);
        auto stock = [&](int64_t goods) {
            const VariantList s = call(n.query, "GetRealStorNum", {Variant(kDb), Variant(int32_t(goods)), Variant(int32_t(0)), Variant(), Variant(false)});
            return std::make_pair(s[4].toBool(), s[3].toDouble());
        };
        QCOMPARE(stock(okGoods), std::make_pair(true, 8.0));  // 10 bought, two sold
        QCOMPARE(stock(badGoods).second, 0.0);
        const LastScope last = lastScope(n);
        QVERIFY2(last.words.contains(QLatin1String("goods")) && last.words.contains(QLatin1String("warehouses")), qPrintable(last.words));
    }

    // Related bills, an account's ledger and the batch moves: nothing of another user's bills or of an
    // ungranted account or goods.
    void relationsLedgersAndBatches() {
        Client admin(server.port());
        admin.bind();
        // The bills made from the narrow user's order: the administrator's purchase, which only the
        // administrator is told of.
        auto madeFrom = [&](Client& c, int user) {
            return call(c.query, "GetBillRelation",
                        {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(user)), Variant(int32_t(2)), Variant(int32_t(1)), Variant(int32_t(order)),
                         Variant(), Variant(false)});
        };
        const VariantList mine = madeFrom(admin, 1);
        QVERIFY(mine[7].toBool());
        QVERIFY2(shows(mine[6], {purchaseNo}), "the administrator sees the purchase made from the order");
        Client n(server.port());
        n.bind(narrow);
        const VariantList r = madeFrom(n, narrow);
        QVERIFY(r[7].toBool());
        QCOMPARE(rowsOf(r[6]), 0);

        const QDate today = QDate::currentDate();
        for (int account : {-1, int(badAccount)}) {
            const VariantList l =
                twoDatesCall(n.main, "QQURYGetMoneyAccSub", 0, Variant(today.addDays(-1)), Variant(today.addDays(1)), Variant(int32_t(account)));
            QVERIFY2(!shows(l[4], {QStringLiteral("VSK-1")}), "another's receipt into an ungranted account");
        }
        QVERIFY(lastScope(n).words.contains(QLatin1String("accounts")));

        const VariantList b = call(n.query, "QueryReport",
                                   {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(narrow)), Variant(false), Variant(false), Variant(int32_t(898)),
                                    conditionPacket(), Variant(false)});
        QVERIFY2(b[7].toBool(), qPrintable(b[6].toString()));
        QVERIFY(!shows(b[6], {purchaseNo}));
        const VariantList all = call(
            admin.query, "QueryReport",
            {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(false), Variant(false), Variant(int32_t(898)), conditionPacket(), Variant(false)});
        QVERIFY2(shows(all[6], {purchaseNo}), "the administrator's batch moves list his purchase");
    }

    // A user who sees every user's bills but only one customer: the reports list no sale to another
    // customer, as the sale itself cannot be loaded.
    void reportsReadOnlyTheGranted() {
        Client w(server.port());
        w.bind(wide);
        const VariantList load = call(w.main, "QTwoDataByThreeIntAndStr",
                                      {Variant(int32_t(14)), Variant(int32_t(0)), Variant(int32_t(badSale)), Variant(""), Variant(), Variant(),
                                       Variant("QSYSTGetDataByBtAndId"), Variant(false)});
        QVERIFY(!load[7].toBool());
        for (int number : {37, 42}) {
            const VariantList r = call(w.query, "QueryReport",
                                       {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(wide)), Variant(false), Variant(true), Variant(int32_t(number)),
                                        conditionPacket(), Variant(false)});
            QVERIFY2(r[7].toBool(), qPrintable(r[6].toString()));
            QVERIFY2(!shows(r[6], {badSaleNo}), qPrintable(QStringLiteral("report %1").arg(number)));
            QVERIFY2(rowsOf(r[6]) > 0, "the sale to the granted customer stays");
        }
        const LastScope last = lastScope(w);
        QCOMPARE(last.words, QStringLiteral("partners"));
    }

    // The kits: only those of granted goods, and the walk can tell.
    void kitsOfGrantedGoods() {
        Client n(server.port());
        n.bind(narrow);
        const VariantList r = call(n.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(-1)), Variant(), Variant("QBSCEGetGOODPZMTB"), Variant(false)});
        QVERIFY(r[4].toBool());
        QVERIFY(!shows(r[2]));
        QVERIFY(lastScope(n).bits & server::kGoods);
        // The administrator reads every kit, and nothing narrowed his call.
        Client admin(server.port());
        admin.bind();
        const VariantList all =
            call(admin.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(-1)), Variant(), Variant("QBSCEGetGOODPZMTB"), Variant(false)});
        QVERIFY(shows(all[2]));
        QCOMPARE(lastScope(admin).bits, 0);
    }

    // The narrow user's everyday work: a sale of his granted customer, warehouse and goods, its load, a
    // receipt's list of his customer's open bills (the administrator's sale among them).
    void narrowWorkGoesOn() {
        Client n(server.port());
        n.bind(narrow);
        const BillAnswer a = saveNewBill(n.main, 14, todaysHeader(kSale, okPartner, okWarehouse, okWarehouse), {line(kSale, 1, okGoods, 1, 9)});
        QVERIFY2(a.ok, qPrintable(a.error));
        QVERIFY(postBillAnswer(n.main, kSale.audit, kSale.auditMethod, a.idx).ok);
        const VariantList load = call(n.main, "QTwoDataByThreeIntAndStr",
                                      {Variant(int32_t(14)), Variant(int32_t(0)), Variant(int32_t(a.idx)), Variant(""), Variant(), Variant(),
                                       Variant("QSYSTGetDataByBtAndId"), Variant(false)});
        QVERIFY(load[7].toBool());
        QCOMPARE(rowsOf(load[5]), 1);
        const VariantList open =
            call(n.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(okPartner)), Variant(), Variant("QBANKGetGatherSaleMtb"), Variant(false)});
        QVERIFY(open[4].toBool());
        QVERIFY(shows(open[2], {f->billNumber(kSale.header, okSale)}));
        QVERIFY(shows(open[2], {f->billNumber(kSale.header, a.idx)}));
    }

    // Every column the bill catalogue and the posting name a partner, warehouse, goods or account by is
    // declared on its table, lines go with their header, and the tables a narrowed call reads past are
    // declared by their rows.
    void declarationsCoverTheCatalogue() {
        QStringList missing;
        auto has = [&](const char* table, int dim, const char* column) {
            if (!table || !column) return;
            const server::ScopeTable* t = server::scopeTable(QString::fromLatin1(table));
            bool found = false;
            if (t)
                for (const QString& c : t->keys[dim]) found = found || c.compare(QLatin1String(column), Qt::CaseInsensitive) == 0;
            if (!found) missing << QStringLiteral("%1.%2").arg(QLatin1String(table), QLatin1String(column));
        };
        for (const BillType& t : server::posting::allBillTypes()) {
            const server::ScopeTable* h = server::scopeTable(QString::fromLatin1(t.header));
            if (!h || h->owner.isEmpty()) missing << QStringLiteral("%1 owner").arg(QLatin1String(t.header));
            if (t.lines) {
                const server::ScopeTable* l = server::scopeTable(QString::fromLatin1(t.lines));
                if (!l || l->header.compare(QLatin1String(t.header), Qt::CaseInsensitive) != 0)
                    missing << QStringLiteral("%1 lines of %2").arg(QLatin1String(t.lines), QLatin1String(t.header));
            }
            if (t.tradeUnit) has(t.header, server::kScopePartner, t.counterpart);
            has(t.header, server::kScopeWarehouse, t.whOut);
            has(t.header, server::kScopeWarehouse, t.whIn);
            has(t.header, server::kScopeGoods, t.kit.goods);
            if (t.lines) has(t.lines, server::kScopeGoods, t.goods);
            if (const server::posting::MoneyBill* m = t.cash) {
                has(t.header, server::kScopePartner, m->partner);
                const bool onLines = m->account == server::posting::AccountFrom::Lines;
                if (m->account != server::posting::AccountFrom::None) has(onLines ? t.lines : t.header, server::kScopeAccount, m->accountColumn);
                has(t.header, server::kScopeAccount, m->accountIn);
                if (m->settled) {
                    const server::ScopeTable* s = server::scopeTable(QString::fromLatin1(m->settled));
                    if (!s || s->header.compare(QLatin1String(t.header), Qt::CaseInsensitive) != 0) missing << QString::fromLatin1(m->settled);
                }
            }
        }
        for (const char* ledger : {"StorLog", "RecePayLog", "AccountLog"}) {
            const server::ScopeTable* t = server::scopeTable(QString::fromLatin1(ledger));
            if (!t || !t->ledger) missing << QString::fromLatin1(ledger);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));

        // The rows that read full tables, each with its reason.
        QStringList full;
        for (const server::CommandDef* d : server::CommandRegistry::instance().all())
            if (d->reach.fullTables) full << QString::fromLatin1(d->name);
        for (int i = 0; i < server::queryMethodCount(); ++i)
            if (server::queryMethodAt(i).reach.fullTables) full << QString::fromLatin1(server::queryMethodAt(i).name);
        full.sort(Qt::CaseInsensitive);
        // Pinned: a row that newly reads full tables is a decision to see here.
        const QString pinned = QStringLiteral(
            "CheckSortHaveSub GetBillGood QBANKGetGatherSaleMtb QBANKGetPayMentStockMtb QBSCEGetStorageUse "
            "QBSCEIfExistByCode QBSCEIsHaveTiaoma QQURYGetBankRollMid QQURYGetBaojing QQURYGetBaojingCount "
            "QQURYGetFareStatusItem QQURYGetFareStatusMtb QQURYGetGlideBill QQURYGetMoneyAccMtb QQURYGetMoneyAccSub "
            "QQURYGetProfitByEmplyMtb QQURYGetRestockProfitMtb QQURYGetRestockProfitSub QQURYGetSaleProfitHZ QQURYGetShouKuanQK "
            "QQURYGetShouldPaySub QQURYGetShouldReceAndPayx QQURYGetShouldReceveSub QQURYGetShouldReceveSubGood QQURYGetXiaoshouMaoliBill "
            "QSELEGetCustorSaleConpo QSELEGetOperatorSaleConpo QueryReport QueryStorageGroup QueryTradeList");
        QCOMPARE(full, pinned.split(QLatin1Char(' ')));
    }

    // On one connection: a view shadows its table for unqualified names, a statement prepared before
    // the view was made reads through it once it is (the temp schema's change expires it), and the
    // grants are read when the statement runs.
    void viewsOnOneConnection() {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        server::exec(db, QStringLiteral("CREATE TABLE BEIM_GOODS (IDX INTEGER PRIMARY KEY, GOODNAME TEXT); "
                                        "CREATE TABLE STM_USRGOODS (IDX INTEGER PRIMARY KEY, USERIDX INT, GOODSIDX INT); "
                                        "INSERT INTO BEIM_GOODS VALUES (1, 'a'), (2, 'b'); INSERT INTO STM_USRGOODS (USERIDX, GOODSIDX) VALUES (5, 2)"));
        // The goods view as the owner makes it, on a connection that has just the goods and their grants.
        server::ScopeKey k;
        k.user = 5;
        k.narrowed[server::kScopeGoods] = true;
        const QString where = server::scopeCondition(k, QStringLiteral("BEIM_GOODS"), QStringLiteral("main.\"BEIM_GOODS\""));
        QVERIFY(!where.isEmpty());
        server::Stmt cached(db, QStringLiteral("SELECT group_concat(GOODNAME) FROM BEIM_GOODS"));
        QVERIFY(cached.step());
        QCOMPARE(cached.text(0), QStringLiteral("a,b"));
        sqlite3_reset(cached.get());
        server::exec(db, QStringLiteral("CREATE TEMP VIEW \"BEIM_GOODS\" AS SELECT * FROM main.\"BEIM_GOODS\" WHERE %1").arg(where));
        QVERIFY(cached.step());
        QCOMPARE(cached.text(0), QStringLiteral("b"));
        sqlite3_reset(cached.get());
        // A grant given later holds from the next statement on, with the same views.
        server::exec(db, QStringLiteral("INSERT INTO STM_USRGOODS (USERIDX, GOODSIDX) VALUES (5, 1)"));
        QVERIFY(cached.step());
        QCOMPARE(cached.text(0), QStringLiteral("a,b"));
        sqlite3_reset(cached.get());
        server::exec(db, QStringLiteral("DROP VIEW temp.\"BEIM_GOODS\""));
        cached = server::Stmt();  // a statement left open would keep the connection from closing
        QCOMPARE(sqlite3_close(db), SQLITE_OK);
    }

    // The owner of a live connection's views: a straight read refused, a declared one allowed, the views
    // and the statements over them kept from call to call, the views made again when the scope changes.
    void ownerKeepsViews() {
        OwnConnection conn(server.dataDir(), kDb);
        sqlite3* db = conn.db;
        server::ConnectionScope& s = conn.scope;
        server::ScopeKey k = narrowKey(true, {server::kScopeGoods});
        s.useViews(k);
        s.useViews(k);
        QCOMPARE(s.builds(), 1);
        const auto count = [&](const char* sql, bool fullTables, bool* refused) {
            s.beginCall(fullTables);
            double n = -1;
            try {
                server::Stmt st(db, QString::fromUtf8(sql));
                n = st.step() ? st.real(0) : -1;
                *refused = false;
            } catch (const server::DbError&) {
                *refused = true;
            }
            s.endCall();
            return n;
        };
        bool refused = false;
        QCOMPARE(count("SELECT count(*) FROM BEIM_GOODS WHERE GOODNAME LIKE '禁区%'", false, &refused), 0.0);
        QVERIFY(!refused);
        count("SELECT count(GOODNAME) FROM main.BEIM_GOODS WHERE GOODNAME LIKE '禁区%'", false, &refused);
        QVERIFY(refused);
        QCOMPARE(count("SELECT count(GOODNAME) FROM main.BEIM_GOODS WHERE GOODNAME LIKE '禁区%'", true, &refused), 1.0);
        QVERIFY(!refused);
        // The statement kept for a call that reads full tables is not handed to one that does not.
        count("SELECT count(GOODNAME) FROM main.BEIM_GOODS WHERE GOODNAME LIKE '禁区%'", false, &refused);
        QVERIFY(refused);
        // A kept statement over the views answers as a new one, the dimension it applied counted again.
        s.beginCall(false);
        {
            server::Stmt st(db, QStringLiteral("SELECT count(*) FROM BEIM_GOODS WHERE GOODNAME LIKE '禁区%'"));
            QVERIFY(st.step());
            QCOMPARE(st.int64(0), int64_t(0));
        }
        QVERIFY(s.endCall() & server::kGoods);
        // A read that names no column of a shadowed table reads it all the same.
        for (const char* sql :
             {"SELECT count(*) FROM main.BEIM_GOODS", "SELECT EXISTS (SELECT 1 FROM main.BEIM_GOODS WHERE 1)", "SELECT count(*) FROM MAIN.\"beim_goods\"",
              "SELECT 1 FROM main.BEIM_GOODS LIMIT 1", "SELECT (SELECT count(*) FROM BEIM_GOODS), (SELECT count(*) FROM main.BEIM_GOODS)",
              "SELECT (SELECT count(*) FROM main.BEIM_GOODS), (SELECT count(*) FROM BEIM_GOODS)"}) {
            count(sql, false, &refused);
            QVERIFY2(refused, sql);
        }
        // The caller's own view joined and none of its columns used is no read past it.
        QCOMPARE(count("SELECT count(*) FROM STM_USR U LEFT JOIN BEIM_GOODS G ON G.IDX = NULL", false, &refused),
                 0.0 + count("SELECT count(*) FROM STM_USR", false, &refused));
        QVERIFY(!refused);
        for (const char* sql : {"SELECT count(*) FROM BEIM_GOODS", "SELECT count(*) FROM BEIM_GOODS WHERE IDX > 0", "SELECT count(*) FROM DEIM_SALEBILLMTB"}) {
            count(sql, false, &refused);
            QVERIFY2(!refused, sql);
        }
        // The full table beside the view in one query, read without a column: beside a view left without
        // a column too, beside one whose column the query read, and beside a view whose condition reads a
        // column of its table (a bill's maker).
        for (const char* sql :
             {"SELECT count(*) FROM BEIM_GOODS, main.BEIM_GOODS M", "SELECT count(*) FROM main.BEIM_GOODS M, BEIM_GOODS",
              "SELECT count(*) FROM BEIM_GOODS G, main.BEIM_GOODS M WHERE G.IDX > 0",
              "SELECT count(*) FROM BEIM_GOODS G, main.BEIM_GOODS M WHERE G.GOODNAME IS NOT NULL",
              "SELECT count(*) FROM DEIM_SALEBILLMTB B, main.DEIM_SALEBILLMTB M", "SELECT count(*) FROM main.DEIM_SALEBILLMTB M, DEIM_SALEBILLMTB B"}) {
            count(sql, false, &refused);
            QVERIFY2(refused, sql);
        }
        k.narrowed[server::kScopeGoods] = false;
        s.useViews(k);
        QCOMPARE(s.builds(), 2);
        QCOMPARE(count("SELECT count(GOODNAME) FROM main.BEIM_GOODS WHERE GOODNAME LIKE '禁区%'", false, &refused), 1.0);
        QVERIFY(!refused);

        // A view that cannot be dropped stays known: the call that needed it gone fails, the next drops it.
        const auto tempViews = [&] {
            server::Stmt st(db, QStringLiteral("SELECT count(*) FROM sqlite_temp_schema WHERE type = 'view'"));
            return st.step() ? st.int64(0) : -1;
        };
        QVERIFY(tempViews() > 0);
        // (Walled against every write, the temporary schema too: the connection's own wall, which lifts
        // for its views, is taken off first.)
        server::forgetReadingConnection(db);
        server::exec(db, QStringLiteral("PRAGMA query_only = 1"));
        QVERIFY_THROWS_EXCEPTION(server::DbError, s.useViews(server::ScopeKey{}));
        QCOMPARE(count("SELECT count(*) FROM main.DEIM_SALEBILLMTB", false, &refused), -1.0);
        QVERIFY2(refused, "a view left behind is no longer guarded");
        server::makeReadingConnection(db);
        s.useViews(server::ScopeKey{});
        QCOMPARE(tempViews(), int64_t(0));

        // A caller of the account set before his log-in (no user yet) reads through nobody's views.
        server::Session session(QStringLiteral("scopeviews"));
        server::Identity who;
        who.companyIdx = 1;
        who.accountIdx = 1;
        who.databaseName = kDb;
        who.userIdx = narrow;
        const server::Reach reads = server::scopedBy(server::kGoods, "test");
        { server::NarrowedReads r(conn.pool, who, reads, session); }
        QVERIFY(tempViews() > 0);
        who.userIdx = 0;
        { server::NarrowedReads r(conn.pool, who, reads, session); }
        QCOMPARE(tempViews(), int64_t(0));
    }

    // A clerk who opens one window after another: the statements of many calls in turn are all kept
    // (each runs again as the one prepared before), within the connection's bound of memory.
    void ownerKeepsManyStatements() {
        server::Store store(server.dataDir());
        server::DbPool pool(store);
        sqlite3* db = pool.get(kDb);
        server::ConnectionScope& s = server::ConnectionScope::of(db);
        server::ScopeKey k;
        k.user = narrow;
        k.ownBills = true;
        k.narrowed[server::kScopeGoods] = true;
        s.useViews(k);
        const auto runs = [&](int i) {
            s.beginCall(false);
            int n = 0;
            {
                server::Stmt st(db, QStringLiteral("SELECT count(*) + %1 FROM BEIM_GOODS WHERE GOODNAME LIKE '%%'").arg(i));
                st.step();
                n = sqlite3_stmt_status(st.get(), SQLITE_STMTSTATUS_RUN, 0);
            }
            s.endCall();
            return n;
        };
        for (int i = 0; i < 80; ++i) QCOMPARE(runs(i), 1);
        for (int i = 0; i < 80; ++i) QCOMPARE(runs(i), 2);
        QVERIFY(s.keptBytes() > 0 && s.keptBytes() <= server::ConnectionScope::kKeptBytes);
        QVERIFY(server::ConnectionScope::allKeptBytes() >= s.keptBytes());
    }

    // The handler views test grants in sets kept per connection: a grant given or taken holds from the
    // next statement (a kept one too), written by another connection (the views' own only reads), for
    // either of a kind's grant tables; a key that names nothing passes, one of another value is refused.
    void keptGrantSets() {
        OwnConnection conn(server.dataDir(), kDb);
        sqlite3* db = conn.db;
        server::ConnectionScope& s = conn.scope;
        server::ScopeKey k = narrowKey(false, {server::kScopeGoods, server::kScopeWarehouse});
        s.useViews(k);
        const int64_t goods = nextGoods(QStringLiteral("VK"), QStringLiteral("授权试验货品"));
        const int64_t wh = newWarehouse(QStringLiteral("授权试验仓库"));
        // 10 for the goods, 1 for the warehouse, read through the views during a narrowed call.
        const QString seenSql =
            QStringLiteral("SELECT (SELECT count(*) FROM BEIM_GOODS WHERE IDX = %1) * 10 + (SELECT count(*) FROM DEIM_STM WHERE IDX = %2)").arg(goods).arg(wh);
        const auto seen = [&] { return readInCall(s, db, seenSql); };
        const QString u = QString::number(narrow);
        const struct {
            QString sql;
            int64_t seen;
        } steps[] = {
            {QString(), 0},
            {QStringLiteral("INSERT INTO STM_USRGOODS (USERIDX, GOODSIDX) VALUES (%1, %2)").arg(u).arg(goods), 10},
            {QStringLiteral("INSERT INTO BEIM_USERSTM (USERIDX, STORAGEIDX) VALUES (%1, %2)").arg(u).arg(wh), 11},
            {QStringLiteral("DELETE FROM STM_USRGOODS WHERE USERIDX = %1 AND GOODSIDX = %2").arg(u).arg(goods), 1},
            {QStringLiteral("INSERT INTO STM_USRSTM (UserIDX, STMIDX) VALUES (%1, %2)").arg(u).arg(wh), 1},
            {QStringLiteral("DELETE FROM BEIM_USERSTM WHERE USERIDX = %1 AND STORAGEIDX = %2").arg(u).arg(wh), 1},
            {QStringLiteral("DELETE FROM STM_USRSTM WHERE UserIDX = %1 AND STMIDX = %2").arg(u).arg(wh), 0},
        };
        for (const auto& step : steps) {
            if (!step.sql.isEmpty()) f->exec(step.sql);
            QVERIFY2(seen() == step.seen, qPrintable(step.sql));
        }
        // The test itself, over pairs of kind and key.
        f->exec(QStringLiteral("INSERT INTO STM_USRGOODS (USERIDX, GOODSIDX) VALUES (%1, %2)").arg(u).arg(goods));
        const QString g = QString::number(int(server::kScopeGoods)), w = QString::number(int(server::kScopeWarehouse));
        const struct {
            QString args;
            int passes;
        } cases[] = {
            {g + QStringLiteral(", NULL"), 1},
            {g + QStringLiteral(", 0"), 1},
            {g + QStringLiteral(", -3"), 1},
            {g + QStringLiteral(", 'x'"), 0},
            {g + QStringLiteral(", %1").arg(goods), 1},
            {g + QStringLiteral(", %1.0").arg(goods), 1},
            {g + QStringLiteral(", %1.5").arg(goods), 0},
            {g + QStringLiteral(", '%1'").arg(goods), 1},
            {w + QStringLiteral(", %1").arg(goods), 0},
            {g + QStringLiteral(", %1, %2, NULL").arg(goods).arg(w), 1},
            {g + QStringLiteral(", %1, %2, %3").arg(goods).arg(w).arg(wh), 0},
        };
        for (const auto& c : cases) {
            server::Stmt st(db, QStringLiteral("SELECT belq_scope_granted(%1, %2)").arg(u, c.args));
            QVERIFY(st.step());
            QVERIFY2(st.int64(0) == c.passes, qPrintable(c.args));
        }
        f->exec(QStringLiteral("DELETE FROM STM_USRGOODS WHERE USERIDX = %1 AND GOODSIDX = %2").arg(u).arg(goods));
    }

    // A connection keeps its verdict on each bill that a line or header read judged: a change of the
    // bill's partner, made on another connection (this one only reads), holds from the next statement,
    // and the verdicts of one scope are not taken for another.
    void keptBillVerdicts() {
        OwnConnection conn(server.dataDir(), kDb);
        sqlite3* db = conn.db;
        server::ConnectionScope& s = conn.scope;
        const server::ScopeKey others = narrowKey(false, {server::kScopePartner});  // every user's bills, the granted partners
        const server::ScopeKey own = narrowKey(true, {server::kScopePartner});      // his own bills only
        // 10 for the sale's line, 1 for its header; an orphan line (its header gone) never counts.
        const int64_t orphan = f->insert(QStringLiteral("INSERT INTO DEIM_SALEBILLSUB (MAINTABLEIDX, SNO, GoodID, NUMBER) VALUES (%1, 1, %2, 1)")
                                             .arg(f->num(QStringLiteral("SELECT max(IDX) + 1000 FROM DEIM_SALEBILLMTB")))
                                             .arg(okGoods));
        const QString seenSql = QStringLiteral(
                                    "SELECT (SELECT count(*) FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1) * 10 + "
                                    "(SELECT count(*) FROM DEIM_SALEBILLMTB WHERE IDX = %1) + "
                                    "(SELECT count(*) FROM DEIM_SALEBILLSUB WHERE IDX = %2) * 100")
                                    .arg(okSale)
                                    .arg(orphan);
        const auto seen = [&](const server::ScopeKey& k) {
            s.useViews(k);
            return readInCall(s, db, seenSql);
        };
        const QString toBad = QStringLiteral("UPDATE main.DEIM_SALEBILLMTB SET TRADEUNITIDX = %1 WHERE IDX = %2").arg(badPartner).arg(okSale);
        const QString toOk = QStringLiteral("UPDATE main.DEIM_SALEBILLMTB SET TRADEUNITIDX = %1 WHERE IDX = %2").arg(okPartner).arg(okSale);
        QCOMPARE(seen(others), int64_t(11));
        QCOMPARE(seen(others), int64_t(11));  // kept
        QCOMPARE(seen(own), int64_t(0));      // the administrator's bill
        QCOMPARE(seen(others), int64_t(11));
        f->exec(toBad);  // another connection (this one only reads)
        QCOMPARE(seen(others), int64_t(0));
        f->exec(toOk);
        QCOMPARE(seen(others), int64_t(11));
        s.dropViews();
        f->exec(QStringLiteral("DELETE FROM DEIM_SALEBILLSUB WHERE IDX = %1").arg(orphan));
    }
};

QTEST_GUILESS_MAIN(ScopeViewsTest)
#include "test_scopeviews.moc"
