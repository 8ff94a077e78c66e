// The keys of master data, against a live server. What a narrowed clerk makes is granted to him in the
// grant table the schema names, and he may delete it again: grants are users' rights over an item, not
// uses of it, and go with the item. A bill names only departments, employees and invoice kinds that
// exist, when it is saved and when it is audited, and none of them is deleted while a bill names it;
// so does the workshop of a requisition, a material return, an assembly and a disassembly.
// The partner import refuses a code that a partner the clerk cannot see holds without telling anything
// of that partner.
#include "BillCalls.h"
#include "LiveBooks.h"

#include "GoodsImport.h"
#include "store/BlankText.h"
#include "store/ScopeViews.h"
#include "store/WriteScope.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>
#include <tuple>

using namespace belq;
using namespace belq::test;

class KeysTest : public LiveBooks {
    Q_OBJECT
    int clerk = 0;
    int64_t wh = 0;  // granted to the clerk

    // UDeltaData of a delta by `command`: the refusal, or empty when it answered ok.
    static QString sendDelta(Client& c, const char* command, const Variant& delta, const Variant& param = Variant()) {
        VariantList a{Variant(int32_t(1)), Variant(QStringLiteral("clerk")), delta, Variant(false), param, Variant(QString::fromLatin1(command))};
        c.main.call(QStringLiteral("UDeltaData"), a);
        return a[3].toBool() ? QString() : a[4].toString();
    }
    static Variant onlyKey(int64_t idx) { return Variant(oneRowDelta(ChangeKind::Delete, {{QStringLiteral("IDX"), Variant(idx)}})); }
    static QString deleteGoods(Client& c, int64_t goods) {
        VariantList a{Variant(int32_t(goods)), Variant(int32_t(1)), Variant(QStringLiteral("clerk")),           onlyKey(goods), Variant(),
                      Variant(false),          Variant(),           Variant(QStringLiteral("UBSCEUpdateGoods"))};
        c.main.call(QStringLiteral("UTwoDeltaData"), a);
        return a[5].toBool() ? QString() : a[6].toString();
    }
    // How many grant rows of the kind name the item, in every grant table of the kind.
    int grantsOf(server::ScopeDim d, int64_t item) {
        int n = 0;
        for (const server::ScopeTable& t : server::scopeTables())
            if (t.grantOf == d) n += int(f->num(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE \"%2\" = %3").arg(t.name, t.grantKey).arg(item)));
        return n;
    }
    void grantEverywhere(server::ScopeDim d, int64_t item) {
        for (const server::ScopeTable& t : server::scopeTables())
            if (t.grantOf == d)
                f->exec(QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"%3\") VALUES (%4, %5)").arg(t.name, t.grantUser, t.grantKey).arg(clerk).arg(item));
    }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), "AppServer did not start");
        wh = newWarehouse(QStringLiteral("店员仓库"));
        // The clerk: every right, granted one warehouse; narrowed in every kind.
        clerk =
            int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, "
                                         "LOOKCangku, LOOKZhanghu) VALUES ('clerk', '店员', '', 0, 0, 1, 1, 0, 0, 0, 0)")));
        f->exec(
            QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) SELECT OBJECTIDX, %1, 1023 FROM STM_RIGHTOBJECT").arg(clerk));
        grantEverywhere(server::kScopeWarehouse, wh);
    }

    // A warehouse the clerk makes is his, in the grant table the schema names for new warehouses; what is
    // granted him he deletes with its grants (every grant table of the kind), of every kind of item.
    void madeItemsAreHisAndGoWithTheirGrants() {
        Client c(server.port());
        c.bind(clerk);
        QVERIFY2(sendDelta(c, "UBSCEUpdateStorageInfo",
                           Variant(oneRowDelta(
                               ChangeKind::Insert, {},
                               {{QStringLiteral("STMCOD"), Variant(QStringLiteral("K01"))}, {QStringLiteral("STMNAM"), Variant(QStringLiteral("店员新仓"))}})))
                     .isEmpty(),
                 "the clerk's new warehouse");
        const int64_t made = int64_t(f->num(QStringLiteral("SELECT IDX FROM DEIM_STM WHERE STMNAM = '店员新仓'")));
        const server::ScopeTable* into = nullptr;
        for (const server::ScopeTable& t : server::scopeTables())
            if (t.grantOf == server::kScopeWarehouse && t.takesMade) into = &t;
        QVERIFY(into);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE \"%2\" = %3 AND \"%4\" = %5")
                            .arg(into->name, into->grantUser)
                            .arg(clerk)
                            .arg(into->grantKey)
                            .arg(made)),
                 1.0);
        QCOMPARE(grantsOf(server::kScopeWarehouse, made), 1);
        QCOMPARE(sendDelta(c, "UBSCEUpdateStorageInfo", onlyKey(made)), QString());
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_STM WHERE IDX = %1").arg(made)), 0.0);
        QCOMPARE(grantsOf(server::kScopeWarehouse, made), 0);

        // Items granted him in every grant table of their kind, named by no bill.
        struct Item {
            server::ScopeDim dim;
            int64_t idx;
            std::function<QString()> remove;
        };
        const int64_t store = newWarehouse(QStringLiteral("授权仓库"));
        const int64_t partner = newPartner(QStringLiteral("KP1"), QStringLiteral("授权单位"));
        const int64_t goods = nextGoods(QStringLiteral("KG"), QStringLiteral("授权货品"));
        const int64_t account = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('授权账户', 'K01')"));
        const Item items[] = {
            {server::kScopeWarehouse, store, [&] { return sendDelta(c, "UBSCEUpdateStorageInfo", onlyKey(store)); }},
            {server::kScopePartner, partner, [&] { return sendDelta(c, "UBSCEDeleteTradeUnit", Variant(), Variant(int32_t(partner))); }},
            {server::kScopeGoods, goods, [&] { return deleteGoods(c, goods); }},
            {server::kScopeAccount, account, [&] { return sendDelta(c, "UBSCEUpdatePaymentAccount", onlyKey(account)); }},
        };
        for (const Item& i : items) {
            grantEverywhere(i.dim, i.idx);
            QVERIFY(grantsOf(i.dim, i.idx) > 0);
            QCOMPARE(i.remove(), QString());
            QCOMPARE(grantsOf(i.dim, i.idx), 0);
        }
    }

    // A warehouse named by another user's bill is not deleted or stopped; the refusal names the bill's
    // kind, and its number only to a caller whose reads nothing narrows (the clerk may not see the bill).
    void refusalNamesNoBillTheClerkCannotSee() {
        const int64_t used = newWarehouse(QStringLiteral("他人单据仓"));
        grantEverywhere(server::kScopeWarehouse, used);
        f->insert(QStringLiteral("INSERT INTO DEIM_STOCKMTB (BILLNUMBER, BILLDATE, BILLTYPEIDX, STORAGEIDX, BillManID) "
                                 "VALUES ('CG-OTHERS-1', '2026-12-01 00:00:00', 2, %1, 1)")
                      .arg(used));
        Client clerkSession(server.port());
        clerkSession.bind(clerk);
        Client admin(server.port());
        admin.bind();
        const Variant stop(oneRowDelta(ChangeKind::Modify, {{QStringLiteral("IDX"), Variant(used)}, {QStringLiteral("isstop"), Variant(false)}},
                                       {{QStringLiteral("isstop"), Variant(true)}}));
        for (const Variant& change : {onlyKey(used), stop}) {
            const QString clerks = sendDelta(clerkSession, "UBSCEUpdateStorageInfo", change);
            QVERIFY2(clerks.startsWith(QStringLiteral("仓库“他人单据仓”已被单据引用（")) && !clerks.contains(QStringLiteral("CG-OTHERS-1")),
                     qPrintable(clerks));
            const QString admins = sendDelta(admin, "UBSCEUpdateStorageInfo", change);
            QVERIFY2(admins.contains(QStringLiteral("CG-OTHERS-1")), qPrintable(admins));
        }
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_STM WHERE IDX = %1 AND coalesce(isstop, 0) = 0").arg(used)), 1.0);
    }

    // A bill names a department, an employee or an invoice kind that exists: saved, and audited
    // after the row went behind the server's back; a row a bill names is not deleted.
    void billsNameRowsThatExist() {
        Client admin(server.port());
        admin.bind();
        struct Case {
            const char* master;
            const char* column;
            int type;  // a bill type whose header has the column
            const char* row;
            const char* removal;  // the command that deletes a row of the master
            bool listed;          // the list's own check refuses the delete first (naming the bill), else the books' text
        };
        const Case cases[] = {
            {"BEIM_DEPARTMENT", "DepartID", 2, "INSERT INTO BEIM_DEPARTMENT (DepartmentCode, DepartmentName) VALUES ('K%1', '键部门%1')",
             "UBSCEUpdateDepartmentInfo", true},
            {"BEIM_DEPARTMENT", "ORGANIDX", 5, "INSERT INTO BEIM_DEPARTMENT (DepartmentCode, DepartmentName) VALUES ('KO%1', '领料部门%1')",
             "UBSCEUpdateDepartmentInfo", false},
            {"BEIM_EMPLOYEE", "OperID", 2, "INSERT INTO BEIM_EMPLOYEE (EMPLOYEENUMBER, EMPLOYEENAME) VALUES ('K%1', '键员工%1')", "UBSCEUpdateEmployee", true},
            {"BEIM_InvoiceType", "INVOICEIDX", 2, "INSERT INTO BEIM_InvoiceType (INVOICETYPE) VALUES ('键发票%1')", "UBSCEUpdateInvoiceType", true},
        };
        const int64_t partner = newPartner(QStringLiteral("KBP"), QStringLiteral("键单位"));
        const int64_t goods = nextGoods(QStringLiteral("KBG"), QStringLiteral("键货品"));
        int n = 0;
        for (const Case& k : cases) {
            const QString what = QStringLiteral("%1.%2").arg(QLatin1String(k.master), QLatin1String(k.column));
            const auto& t = typeOf(k.type);
            QVERIFY2(t.audit, qPrintable(what));
            stock(goods);
            auto bill = [&](int64_t key) {
                Fields h = todaysHeader(t, partner, wh, wh);
                h.removeIf([&](const auto& field) { return field.first.compare(QLatin1String(k.column), Qt::CaseInsensitive) == 0; });
                h.append({QString::fromLatin1(k.column), Variant(key)});
                return saveNewBill(admin.main, k.type, h, {billLine(t, 1, goods, 1, 5)});
            };
            const QString missing = server::missingRowText(QLatin1String(k.master));
            // Deleted before the save.
            const int64_t gone = f->insert(QString::fromLatin1(k.row).arg(++n));
            f->exec(QStringLiteral("DELETE FROM \"%1\" WHERE IDX = %2").arg(QLatin1String(k.master)).arg(gone));
            BillAnswer a = bill(gone);
            QVERIFY2(!a.ok, qPrintable(what));
            QCOMPARE(a.error, missing);
            // Named by a saved bill: its delete is refused, and a row gone behind the server's back stops
            // the audit.
            const int64_t named = f->insert(QString::fromLatin1(k.row).arg(++n));
            a = bill(named);
            QVERIFY2(a.ok, qPrintable(what + QLatin1Char(' ') + a.error));
            const QString refused = sendDelta(admin, k.removal, onlyKey(named));
            if (k.listed)
                QVERIFY2(!refused.isEmpty(), qPrintable(what));
            else
                QCOMPARE(refused, server::rowInUseText(QLatin1String(k.master)));
            QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE IDX = %2").arg(QLatin1String(k.master)).arg(named)), 1.0);
            f->exec(QStringLiteral("DELETE FROM \"%1\" WHERE IDX = %2").arg(QLatin1String(k.master)).arg(named));
            const BillAnswer audited = postBillAnswer(admin.main, t.audit, t.auditMethod, a.idx);
            QVERIFY2(!audited.ok, qPrintable(what));
            QVERIFY2(audited.error.contains(missing), qPrintable(what + QLatin1Char(' ') + audited.error));
        }
    }

    // A key that names no row (made up, or negative) is refused when the bill is saved, and, written
    // behind the server's back into a saved bill, when it is audited; of every kind a bill names: the
    // partner, warehouse and money account, the department, the settlement kind, and the transport kind,
    // of which the books keep no rows at all. A key of 0 or none names nothing and passes.
    void madeUpAndNegativeKeys() {
        Client admin(server.port());
        admin.bind();
        const int64_t partner = newPartner(QStringLiteral("KMP"), QStringLiteral("键客户"));
        const int64_t goods = nextGoods(QStringLiteral("KMG"), QStringLiteral("键货品"));
        stock(goods);
        const int64_t mode = int64_t(f->num(QStringLiteral("SELECT min(IDX) FROM DEIM_BALANCEMODE")));
        QVERIFY(mode > 0);
        const QString partnerGone = server::missingKeyText(server::kScopePartner), modeGone = server::missingRowText(QStringLiteral("DEIM_BALANCEMODE")),
                      noTransport = server::missingRowText(QString()), departmentGone = server::missingRowText(QStringLiteral("BEIM_DEPARTMENT"));
        struct Case {
            int type;
            const char* column;
            int64_t key;
            QString refusal;
            QString atAudit = {};  // the audit's refusal, where the posting refuses the key first
        };
        const Case cases[] = {
            {14, "BALANCEMODEIDX", 99999, modeGone},
            {14, "BALANCEMODEIDX", -1, modeGone},
            {2, "BALANCETYPEIDX", 99999, modeGone},
            {15, "BALANCETYPEIDX", -7, modeGone},
            {14, "TRANSPORTMODEIDX", 99999, noTransport},
            {14, "TRANSPORTMODEIDX", -1, noTransport},
            {2, "TRANSTROTMODEIDX", 1, noTransport},
            {15, "TRANSITTYPEIDX", 3, noTransport},
            {14, "DepartID", -5, departmentGone},
            {14, "TRADEUNITIDX", -1, partnerGone},
            {14, "TRADEUNITIDX", 99999, partnerGone},
            {16, "TRADEUNITIDX", -1, partnerGone},
            {2, "PROVIDERIDX", -1, partnerGone},
            {14, "STMIDX", -2, server::missingKeyText(server::kScopeWarehouse), QStringLiteral("请选择仓库！")},
            {2, "BALANCEACCOUNTIDX", -4, server::missingKeyText(server::kScopeAccount)},
        };
        for (const Case& k : cases) {
            const QString what = QStringLiteral("%1 %2 = %3").arg(k.type).arg(QLatin1String(k.column)).arg(k.key);
            const auto& t = typeOf(k.type);
            auto bill = [&](const Variant& key) {
                Fields h = todaysHeader(t, partner, wh, wh);
                h.removeIf([&](const auto& field) { return field.first.compare(QLatin1String(k.column), Qt::CaseInsensitive) == 0; });
                h.append({QString::fromLatin1(k.column), key});
                return saveNewBill(admin.main, k.type, h, {billLine(t, 1, goods, 1, 5)});
            };
            BillAnswer a = bill(Variant(k.key));
            QVERIFY2(!a.ok, qPrintable(what));
            QVERIFY2(a.error == k.refusal, qPrintable(what + QLatin1Char(' ') + a.error));
            // Saved naming a row that is there (a settlement kind that exists) or nothing (a transport
            // kind), then the key written behind the server's back.
            a = bill(k.refusal == modeGone ? Variant(mode) : k.refusal == noTransport ? Variant(int64_t(0)) : h0(t, k.column, partner));
            QVERIFY2(a.ok, qPrintable(what + QLatin1Char(' ') + a.error));
            f->exec(QStringLiteral("UPDATE \"%1\" SET \"%2\" = %3 WHERE IDX = %4").arg(QLatin1String(t.header), QLatin1String(k.column)).arg(k.key).arg(a.idx));
            const BillAnswer audited = postBillAnswer(admin.main, t.audit, t.auditMethod, a.idx);
            QVERIFY2(!audited.ok, qPrintable(what));
            QVERIFY2(audited.error.contains(k.atAudit.isEmpty() ? k.refusal : k.atAudit), qPrintable(what + QLatin1Char(' ') + audited.error));
            QCOMPARE(f->num(QStringLiteral("SELECT AUDIT FROM \"%1\" WHERE IDX = %2").arg(QLatin1String(t.header)).arg(a.idx)), 0.0);
        }
        // A line's key too: a line naming no goods is a blank line at the save (not stored), but one whose
        // goods became negative behind the server's back stops the audit.
        {
            const auto& sale = typeOf(14);
            const BillAnswer a =
                saveNewBill(admin.main, 14, todaysHeader(sale, partner, wh, wh), {billLine(sale, 1, goods, 1, 5), billLine(sale, 2, goods, 1, 5)});
            QVERIFY2(a.ok, qPrintable(a.error));
            f->exec(QStringLiteral("UPDATE DEIM_SALEBILLSUB SET GoodID = -3 WHERE MAINTABLEIDX = %1 AND SNO = 2").arg(a.idx));
            const BillAnswer audited = postBillAnswer(admin.main, sale.audit, sale.auditMethod, a.idx);
            QVERIFY(!audited.ok);
            QVERIFY2(audited.error.contains(server::missingKeyText(server::kScopeGoods)), qPrintable(audited.error));
        }
        // Nothing named passes: a sale of no settlement kind and of transport kind 0, and one of an
        // existing settlement kind, are saved and audited.
        for (const Variant& settlement : {Variant(), Variant(mode)}) {
            Fields h = todaysHeader(typeOf(14), partner, wh, wh);
            h.append({QStringLiteral("BALANCEMODEIDX"), settlement});
            h.append({QStringLiteral("TRANSPORTMODEIDX"), Variant(int64_t(0))});
            const BillAnswer sound = saveNewBill(admin.main, 14, h, {billLine(typeOf(14), 1, goods, 1, 5)});
            QVERIFY2(sound.ok, qPrintable(sound.error));
            const BillAnswer audited = postBillAnswer(admin.main, typeOf(14).audit, typeOf(14).auditMethod, sound.idx);
            QVERIFY2(audited.ok, qPrintable(audited.error));
        }
    }

    // The workshop of a requisition, a material return, an assembly and a disassembly is a key like the
    // department: one that names no workshop (made up, or negative) is refused when the bill is saved
    // and, written behind the server's back into a saved bill, when it is audited; an existing workshop
    // passes (0 names nothing: aBillAuditsOnlyWithItsCounterpart).
    void theWorkshopIsAKey() {
        Client admin(server.port());
        admin.bind();
        const int64_t goods = nextGoods(QStringLiteral("KWG"), QStringLiteral("车间货品")), kit = nextGoods(QStringLiteral("KWK"), QStringLiteral("车间套件"));
        stock(goods);
        stock(kit);
        const int64_t workshop = f->insert(QStringLiteral("INSERT INTO BEIM_WORKSHOP (WorkShopCode, WorkShopName) VALUES ('KW1', '键车间')"));
        const QString missing = server::missingRowText(QStringLiteral("BEIM_WORKSHOP"));
        QCOMPARE(missing, QStringLiteral("生产车间不存在或已被其他用户删除！"));
        const int64_t keys[] = {99999, -1, 0, workshop};
        for (const int type : {5, 6, 208, 209}) {
            const auto& t = typeOf(type);
            QCOMPARE(QLatin1String(t.counterpart), QLatin1String("WORKSHOPIDX"));
            auto bill = [&](int64_t key) {
                Fields h = todaysHeader(t, 0, wh, wh);
                h.removeIf([](const auto& field) { return field.first.compare(QLatin1String("WORKSHOPIDX"), Qt::CaseInsensitive) == 0; });
                h.append({QStringLiteral("WORKSHOPIDX"), Variant(key)});
                if (t.kit.goods) h += Fields{{QString::fromLatin1(t.kit.goods), Variant(kit)}, {QString::fromLatin1(t.kit.qty), Variant(1.0)}};
                return saveNewBill(admin.main, type, h, {billLine(t, 1, goods, 1, 5)});
            };
            for (const int64_t key : keys) {
                const QString what = QStringLiteral("%1 WORKSHOPIDX = %2").arg(type).arg(key);
                // 0 names no workshop and is kept on an unfinished bill; its audit is refused
                // (aBillAuditsOnlyWithItsCounterpart).
                if (key == 0) continue;
                const bool names = key == workshop;
                BillAnswer a = bill(key);
                QVERIFY2(a.ok == names, qPrintable(what + QLatin1Char(' ') + a.error));
                if (!names) {
                    QCOMPARE(a.error, missing);
                    // Saved naming the workshop, then the key written behind the server's back.
                    a = bill(workshop);
                    QVERIFY2(a.ok, qPrintable(what + QLatin1Char(' ') + a.error));
                    f->exec(QStringLiteral("UPDATE \"%1\" SET WORKSHOPIDX = %2 WHERE IDX = %3").arg(QLatin1String(t.header)).arg(key).arg(a.idx));
                }
                const BillAnswer audited = postBillAnswer(admin.main, t.audit, t.auditMethod, a.idx);
                QVERIFY2(audited.ok == names, qPrintable(what + QLatin1Char(' ') + audited.error));
                if (!names) QVERIFY2(audited.error.contains(missing), qPrintable(what + QLatin1Char(' ') + audited.error));
                QCOMPARE(f->num(QStringLiteral("SELECT AUDIT FROM \"%1\" WHERE IDX = %2").arg(QLatin1String(t.header)).arg(a.idx)), names ? 1.0 : 0.0);
            }
        }
        // A workshop a bill names is not deleted.
        QVERIFY(!sendDelta(admin, "UBSCEUpdateWorkShopInfo", onlyKey(workshop)).isEmpty());
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM BEIM_WORKSHOP WHERE IDX = %1").arg(workshop)), 1.0);
    }

    // A bill of a customer or supplier without one (0, or none), and a requisition, material return,
    // assembly or disassembly without its workshop, may be kept unfinished, but its audit is refused as
    // its window refuses it; of every bill type that needs one. A bill audited before (the upgrade set a
    // workshop that was gone to 0) still red-reverses, and its stock comes back.
    void aBillAuditsOnlyWithItsCounterpart() {
        Client admin(server.port());
        admin.bind();
        const int64_t goods = nextGoods(QStringLiteral("KNP"), QStringLiteral("无单位货品")),
                      kit = nextGoods(QStringLiteral("KNK"), QStringLiteral("无车间套件"));
        stock(goods);
        stock(kit);
        const QString noWorkshop = QStringLiteral("生产车间不能为空!");
        int partners = 0;
        QList<int> workshops;
        for (const server::posting::BillType& t : server::posting::allGoodsBillTypes()) {
            if (!t.counterpart || !t.audit) continue;
            const bool workshop = QLatin1String(t.counterpart) == QLatin1String("WORKSHOPIDX");
            if (!t.tradeUnit && !workshop) continue;
            QVERIFY2(t.counterpartNeeded, qPrintable(QString::number(t.type)));
            Fields base = todaysHeader(t, 0, wh, wh);
            base.removeIf([&](const auto& field) { return field.first.compare(QLatin1String(t.counterpart), Qt::CaseInsensitive) == 0; });
            if (t.kit.goods) base += Fields{{QString::fromLatin1(t.kit.goods), Variant(kit)}, {QString::fromLatin1(t.kit.qty), Variant(1.0)}};
            for (const Variant& none : {Variant(int64_t(0)), Variant()}) {
                const QString what =
                    QStringLiteral("%1 %2 %3").arg(t.type).arg(QLatin1String(t.counterpart), none.isNull() ? QStringLiteral("none") : QStringLiteral("0"));
                const BillAnswer a = saveNewBill(admin.main, t.type, base + Fields{{QString::fromLatin1(t.counterpart), none}}, {billLine(t, 1, goods, 1, 5)});
                QVERIFY2(a.ok, qPrintable(what + QLatin1Char(' ') + a.error));
                const BillAnswer audited = postBillAnswer(admin.main, t.audit, t.auditMethod, a.idx);
                QVERIFY2(!audited.ok, qPrintable(what));
                QCOMPARE(audited.error, workshop ? noWorkshop : QStringLiteral("请选择往来单位！"));
                QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM StorLog WHERE BillType = %1 AND BillID = %2").arg(t.type).arg(a.idx)), 0.0);
                if (workshop)
                    workshops << t.type;
                else
                    ++partners;
            }
            if (!workshop) continue;
            // Audited with the demo's first workshop, which then names nothing: the reversal undoes it.
            const auto stockRows = [&] {
                return f->text(QStringLiteral("SELECT group_concat(printf('%d:%d:%.6f:%.9f:%.2f', GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT), ' ') "
                                              "FROM (SELECT * FROM BEIM_STOINFOR WHERE GOODSIDX IN (%1, %2) ORDER BY GOODSIDX, STMIDX)")
                                   .arg(goods)
                                   .arg(kit));
            };
            const QString before = stockRows();
            const BillAnswer a =
                saveNewBill(admin.main, t.type, base + Fields{{QString::fromLatin1(t.counterpart), Variant(int64_t(1))}}, {billLine(t, 1, goods, 1, 5)});
            QVERIFY2(a.ok && postBillAnswer(admin.main, t.audit, t.auditMethod, a.idx).ok, qPrintable(QString::number(t.type) + a.error));
            QVERIFY(stockRows() != before);
            f->exec(QStringLiteral("UPDATE \"%1\" SET WORKSHOPIDX = 0 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(a.idx));
            const BillAnswer reversed = postBillAnswer(admin.main, t.unaudit, t.unauditMethod, a.idx);
            QVERIFY2(reversed.ok, qPrintable(QString::number(t.type) + QLatin1Char(' ') + reversed.error));
            QCOMPARE(stockRows(), before);
        }
        QVERIFY(partners >= 12);  // sale, return, purchase, purchase return and both orders
        QCOMPARE(workshops, (QList<int>{5, 5, 6, 6, 208, 208, 209, 209}));
    }

    // A warehouse has a code, as its add window asks: a new one without (left out, null, empty or
    // blanks) and an existing one's code blanked are refused with the window's text, nothing stored.
    void aWarehouseKeepsItsCode() {
        Client admin(server.port());
        admin.bind();
        const QString refusal = QStringLiteral("请填写完整的信息！");
        const QString name = QStringLiteral("无编码仓库");
        for (const Variant& code : {Variant(), Variant(QString()), Variant(QStringLiteral("   "))}) {
            const QString got =
                sendDelta(admin, "UBSCEUpdateStorageInfo",
                          Variant(oneRowDelta(ChangeKind::Insert, {}, {{QStringLiteral("STMCOD"), code}, {QStringLiteral("STMNAM"), Variant(name)}})));
            QCOMPARE(got, refusal);
        }
        QCOMPARE(sendDelta(admin, "UBSCEUpdateStorageInfo", Variant(oneRowDelta(ChangeKind::Insert, {}, {{QStringLiteral("STMNAM"), Variant(name)}}))),
                 refusal);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_STM WHERE STMNAM = '%1'").arg(name)), 0.0);
        // A stored warehouse: its code is not blanked; its name changes while the code stays.
        const int64_t kept = f->insert(QStringLiteral("INSERT INTO DEIM_STM (STMCOD, STMNAM) VALUES ('KW1', '有编码仓库')"));
        for (const Variant& code : {Variant(), Variant(QString()), Variant(QStringLiteral(" "))}) {
            const QString got = sendDelta(
                admin, "UBSCEUpdateStorageInfo",
                Variant(oneRowDelta(ChangeKind::Modify, {{QStringLiteral("IDX"), Variant(kept)}, {QStringLiteral("STMCOD"), Variant(QStringLiteral("KW1"))}},
                                    {{QStringLiteral("STMCOD"), code}})));
            QCOMPARE(got, refusal);
        }
        QCOMPARE(sendDelta(admin, "UBSCEUpdateStorageInfo",
                           Variant(oneRowDelta(ChangeKind::Modify,
                                               {{QStringLiteral("IDX"), Variant(kept)}, {QStringLiteral("STMNAM"), Variant(QStringLiteral("有编码仓库"))}},
                                               {{QStringLiteral("STMNAM"), Variant(QStringLiteral("改名仓库"))}}))),
                 QString());
        QCOMPARE(f->text(QStringLiteral("SELECT STMCOD || '/' || STMNAM FROM DEIM_STM WHERE IDX = %1").arg(kept)), QStringLiteral("KW1/改名仓库"));
    }

    // A warehouse's code or name of only blanks of any kind (the full-width space, a tab, a line break,
    // the zero-width space, the byte order mark, the no-break space, mixed with spaces) is refused as an
    // empty one, new or changed, through the window's command and through a plain statement on the
    // books; a real name or code with a full-width space inside is stored. A partner's name, a user's code
    // and name and a user group's name (the user management's commands) are held by the same rule.
    void blanksOfEveryKindAreNoName() {
        Client admin(server.port());
        admin.bind();
        const QString noCode = QStringLiteral("请填写完整的信息！"), noName = QStringLiteral("仓库名称不能为空！");
        const int64_t kept = f->insert(QStringLiteral("INSERT INTO DEIM_STM (STMCOD, STMNAM) VALUES ('BW1', '空白检查仓库')"));
        const int before = int(f->num(QStringLiteral("SELECT count(*) FROM DEIM_STM")));
        // A user and a group of the user management, and how many of each there are.
        const int64_t user = f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL) VALUES ('bw_user', '空白检查用户', '', 0, 0)"));
        const int64_t group = f->insert(QStringLiteral("INSERT INTO STM_USRGROUP (GRPNAM) VALUES ('空白检查组')"));
        const QString people = QStringLiteral("SELECT (SELECT count(*) FROM STM_USR) || '/' || (SELECT count(*) FROM STM_USRGROUP)");
        const QString peopleBefore = f->text(people);
        const QString noUser = QStringLiteral("用户名或编号不能为空！"), noGroup = QStringLiteral("用户组名不能为空！");
        // The statement's refusal, or empty when it ran.
        auto plain = [&](const QString& sql, const QString& blank) {
            try {
                call(admin.main, "TestExecSQL", {Variant(QString(sql).replace(QStringLiteral("?"), QStringLiteral("'%1'").arg(blank)))});
                return QString();
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
        };
        const QString blanks[] = {QStringLiteral("\u3000"),
                                  QStringLiteral("\t"),
                                  QStringLiteral("\u200b"),
                                  QStringLiteral(" \u3000 "),
                                  QStringLiteral("\u200b \t\u3000"),
                                  QStringLiteral("\n"),
                                  QStringLiteral("\ufeff\u200c\u200d\u2060"),
                                  QStringLiteral("\u00a0 ")};
        for (const QString& blank : blanks) {
            const QString what = QStringLiteral("U+%1").arg(blank.at(0).unicode(), 4, 16, QLatin1Char('0'));
            const QHash<QString, Variant> stored = {{QStringLiteral("STMCOD"), Variant(QStringLiteral("BW1"))},
                                                    {QStringLiteral("STMNAM"), Variant(QStringLiteral("空白检查仓库"))}};
            for (const auto& [column, other, refusal] : {std::tuple{"STMCOD", "STMNAM", noCode}, std::tuple{"STMNAM", "STMCOD", noName}}) {
                const QString field = QString::fromLatin1(column);
                // The window's command: a new warehouse, and the stored one changed.
                QCOMPARE(sendDelta(admin, "UBSCEUpdateStorageInfo",
                                   Variant(oneRowDelta(ChangeKind::Insert, {},
                                                       {{field, Variant(blank)}, {QString::fromLatin1(other), Variant(QStringLiteral("BW2"))}}))),
                         refusal);
                QCOMPARE(sendDelta(admin, "UBSCEUpdateStorageInfo",
                                   Variant(oneRowDelta(ChangeKind::Modify, {{QStringLiteral("IDX"), Variant(kept)}, {field, stored.value(field)}},
                                                       {{field, Variant(blank)}}))),
                         refusal);
                // A plain statement on the books.
                const QString inserted = plain(QStringLiteral("INSERT INTO DEIM_STM (%1, %2) VALUES (?, 'BW3')").arg(field, QString::fromLatin1(other)), blank);
                QVERIFY2(inserted.contains(refusal), qPrintable(what + QLatin1Char(' ') + inserted));
                const QString updated = plain(QStringLiteral("UPDATE DEIM_STM SET %1 = ? WHERE IDX = %2").arg(field).arg(kept), blank);
                QVERIFY2(updated.contains(refusal), qPrintable(what + QLatin1Char(' ') + updated));
            }
            QCOMPARE(sendDelta(admin, "UBSCEUpdateTradeUt",
                               Variant(oneRowDelta(ChangeKind::Insert, {},
                                                   {{QStringLiteral("UNITCODE"), Variant(QStringLiteral("BWU"))},
                                                    {QStringLiteral("UNITNAME"), Variant(blank)},
                                                    {QStringLiteral("SORTIDX"), Variant(int64_t(1))}}))),
                     QStringLiteral("单位名称，编码必须不能为空！"));
            // The user management's commands: a new user without a code or a name, a user's code or name
            // made blank, a new group or a group's name blank (labelled by the blank and the column).
            // A changed user carries its stored code and name, as the window sends them.
            const ChangeFields userStored{{QStringLiteral("IDX"), Variant(user)},
                                          {QStringLiteral("USRCOD"), Variant(QStringLiteral("bw_user"))},
                                          {QStringLiteral("USRNAM"), Variant(QStringLiteral("空白检查用户"))}};
            for (const auto& [column, other] : {std::pair{"USRCOD", "USRNAM"}, std::pair{"USRNAM", "USRCOD"}}) {
                const QString field = QString::fromLatin1(column), label = what + QLatin1Char(' ') + field + QStringLiteral(": ");
                const QString made = sendDelta(admin, "UUSERUpdateUser",
                                               Variant(oneRowDelta(ChangeKind::Insert, {},
                                                                   {{field, Variant(blank)},
                                                                    {QString::fromLatin1(other), Variant(QStringLiteral("bw_new"))},
                                                                    {QStringLiteral("GRPIDX"), Variant(group)},
                                                                    {QStringLiteral("SYS"), Variant(false)}})));
                QCOMPARE(label + made, label + noUser);
                const QString changed = sendDelta(admin, "UUSERUpdateUser", Variant(oneRowDelta(ChangeKind::Modify, userStored, {{field, Variant(blank)}})));
                QCOMPARE(label + changed, label + noUser);
            }
            const QString label = what + QStringLiteral(" GRPNAM: ");
            const QString newGroup =
                sendDelta(admin, "UUSERUpdateUsrGroup", Variant(oneRowDelta(ChangeKind::Insert, {}, {{QStringLiteral("GRPNAM"), Variant(blank)}})));
            QCOMPARE(label + newGroup, label + noGroup);
            const QString renamed =
                sendDelta(admin, "UUSERUpdateUsrGroup",
                          Variant(oneRowDelta(ChangeKind::Modify,
                                              {{QStringLiteral("IDX"), Variant(group)}, {QStringLiteral("GRPNAM"), Variant(QStringLiteral("空白检查组"))}},
                                              {{QStringLiteral("GRPNAM"), Variant(blank)}})));
            QCOMPARE(label + renamed, label + noGroup);
        }
        QCOMPARE(f->text(people), peopleBefore);
        QCOMPARE(f->text(QStringLiteral("SELECT USRCOD || '/' || USRNAM FROM STM_USR WHERE IDX = %1").arg(user)), QStringLiteral("bw_user/空白检查用户"));
        QCOMPARE(f->text(QStringLiteral("SELECT GRPNAM FROM STM_USRGROUP WHERE IDX = %1").arg(group)), QStringLiteral("空白检查组"));
        QCOMPARE(int(f->num(QStringLiteral("SELECT count(*) FROM DEIM_STM"))), before);
        QCOMPARE(f->text(QStringLiteral("SELECT STMCOD || '/' || STMNAM FROM DEIM_STM WHERE IDX = %1").arg(kept)), QStringLiteral("BW1/空白检查仓库"));
        // A name with a full-width space between its words, and such a code, are names.
        QCOMPARE(sendDelta(admin, "UBSCEUpdateStorageInfo",
                           Variant(oneRowDelta(ChangeKind::Modify,
                                               {{QStringLiteral("IDX"), Variant(kept)}, {QStringLiteral("STMNAM"), Variant(QStringLiteral("空白检查仓库"))}},
                                               {{QStringLiteral("STMNAM"), Variant(QStringLiteral("东区\u3000仓库"))}}))),
                 QString());
        QCOMPARE(plain(QStringLiteral("UPDATE DEIM_STM SET STMCOD = ? WHERE IDX = %1").arg(kept), QStringLiteral("B\u3000W1")), QString());
        QCOMPARE(f->text(QStringLiteral("SELECT STMCOD || '/' || STMNAM FROM DEIM_STM WHERE IDX = %1").arg(kept)), QStringLiteral("B\u3000W1/东区\u3000仓库"));
        QCOMPARE(sendDelta(admin, "UUSERUpdateUser",
                           Variant(oneRowDelta(ChangeKind::Modify,
                                               {{QStringLiteral("IDX"), Variant(user)},
                                                {QStringLiteral("USRCOD"), Variant(QStringLiteral("bw_user"))},
                                                {QStringLiteral("USRNAM"), Variant(QStringLiteral("空白检查用户"))}},
                                               {{QStringLiteral("USRNAM"), Variant(QStringLiteral("王\u3000小明"))}}))),
                 QString());
        QCOMPARE(sendDelta(admin, "UUSERUpdateUsrGroup",
                           Variant(oneRowDelta(ChangeKind::Modify,
                                               {{QStringLiteral("IDX"), Variant(group)}, {QStringLiteral("GRPNAM"), Variant(QStringLiteral("空白检查组"))}},
                                               {{QStringLiteral("GRPNAM"), Variant(QStringLiteral("销售\u3000一组"))}}))),
                 QString());
        QCOMPARE(sendDelta(admin, "UUSERUpdateUser",
                           Variant(oneRowDelta(ChangeKind::Insert, {},
                                               {{QStringLiteral("USRCOD"), Variant(QStringLiteral("bw\u3000new"))},
                                                {QStringLiteral("USRNAM"), Variant(QStringLiteral("李\u3000新"))},
                                                {QStringLiteral("GRPIDX"), Variant(group)},
                                                {QStringLiteral("SYS"), Variant(false)}}))),
                 QString());
        QCOMPARE(sendDelta(admin, "UUSERUpdateUsrGroup",
                           Variant(oneRowDelta(ChangeKind::Insert, {}, {{QStringLiteral("GRPNAM"), Variant(QStringLiteral("采购\u3000二组"))}}))),
                 QString());
        QCOMPARE(f->text(QStringLiteral("SELECT USRNAM FROM STM_USR WHERE USRCOD = 'bw\u3000new'")), QStringLiteral("李\u3000新"));
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM STM_USRGROUP WHERE GRPNAM = '采购\u3000二组'")), 1.0);
        QCOMPARE(f->text(QStringLiteral("SELECT USRNAM FROM STM_USR WHERE IDX = %1").arg(user)), QStringLiteral("王\u3000小明"));
        QCOMPARE(f->text(QStringLiteral("SELECT GRPNAM FROM STM_USRGROUP WHERE IDX = %1").arg(group)), QStringLiteral("销售\u3000一组"));
    }

    // Every master's name and code hold a value whatever writes them. The administrator's SQL executor
    // (no window command on the way) inserting a row with the column blank, or blanking it in a stored
    // row (empty, spaces, a full-width space, a tab, zero-width characters, the braille blank, an
    // unassigned ignorable, a variation selector, a musical beam mark), is refused with the text of the
    // master's own window and changes nothing; a value with a blank between its characters is stored.
    // Each character is judged alike by the rule in C++, by its SQL function and by the triggers. A row
    // stored blank before (an old account set) keeps its other columns changeable. The windows' commands
    // (the goods editor's too) refuse a new row without the name with the same text, and the goods
    // import a sheet row without its code, name or unit, naming the row.
    void mastersKeepTheirNamesAndCodesOnEveryPath() {
        Client admin(server.port());
        admin.bind();
        auto executor = [&](const QString& sql) {
            VariantList a{Variant(int32_t(1)), Variant(QStringLiteral("admin")),       Variant(sql), Variant(false),
                          Variant(),           Variant(QStringLiteral("UUSERExecSQL"))};
            admin.main.call(QStringLiteral("UDeltaData"), a);
            return a[3].toBool() ? QString() : a[4].toString();
        };
        // A stored row of each master (key 70400 + its number), made straight in the books.
        struct Master {
            const char* table;
            const char* columns;
            const char* values;
        };
        const Master masters[] = {
            {"BEIM_TRADEUNIT", "UNITCODE, UNITNAME", "'RQ-P1', '必填单位'"},
            {"BEIM_EMPLOYEE", "EMPLOYEENUMBER, EMPLOYEENAME", "'RQ-E1', '必填员工'"},
            {"BEIM_EMPLOYEESORT", "EmployeeSortCode, EmployeeSortName", "'97', '必填员工类别'"},
            {"BEIM_GOODSORT", "PareantIDX, SortCode, SortName", "0, '997', '必填货品类别'"},
            {"BEIM_TRADEUNITSORT", "PareantIDX, SortCode, SortName", "0, '997', '必填单位类别'"},
            {"AreaSort", "PareantIDX, SortCode, SortName", "0, '997', '必填地区'"},
            {"BEIM_ACCOUNTITEM", "SORTIDX, ITEMCODE, ITEMNAME", "2, 'RQ01', '必填项目'"},
            {"BEIM_TRADEUNITBEN", "unitname", "'必填公司'"},
            {"STM_USR", "USRCOD, USRNAM, PWD, SYS, CNL", "'rq_user', '必填用户', '', 0, 0"},
            {"STM_USRGROUP", "GRPNAM", "'必填用户组'"},
            {"BEIM_GOODS", "GOODCODE, GOODNAME", "'RQ-G1', '必填货品'"},
            {"BEIM_UNIT", "UNIT", "'必填计量单位'"},
            {"BEIM_DEPARTMENT", "DepartmentCode, DepartmentName", "'RQ-D1', '必填部门'"},
            {"BEIM_WORKSHOP", "WorkShopCode, WorkShopName", "'RQ-W1', '必填车间'"},
            {"BEIM_PAYMENTACCOUNT", "ACCOUNTCODE, GATHERINGPAYMENTACCOUNT", "'RQ-A1', '必填账户'"},
        };
        for (int m = 0; m < int(std::size(masters)); ++m)
            f->exec(QStringLiteral("INSERT INTO %1 (IDX, %2) VALUES (%3, %4)")
                        .arg(QLatin1String(masters[m].table), QLatin1String(masters[m].columns))
                        .arg(70400 + m)
                        .arg(QLatin1String(masters[m].values)));
        // The held columns: the master (index above), the column, the other columns a new row needs.
        const QString partner = QStringLiteral("单位名称，编码必须不能为空！"), employee = QStringLiteral("员工名称，编码必须不能为空！");
        const QString sort = QStringLiteral("类别名称不能为空！"), user = QStringLiteral("用户名或编号不能为空！");
        const QString noGoodsCode = QStringLiteral("必须填写货品编码"), noGoodsName = QStringLiteral("必须填写货品名称");
        const QString unit = QStringLiteral("货品单位名称不能为空！"), codeAndName = QStringLiteral("请输入完整的信息再保存!");
        const QString account = QStringLiteral("请填写完整的信息！");
        struct Held {
            int master;
            const char* column;
            const char* columns;
            const char* values;
            QString refusal;
            bool inserted = true;  // false: held once stored (a new employee category may come unnamed)
        };
        const QString code = QStringLiteral("编码不符合规范!"), item = QStringLiteral("项目名称，编码必须不能为空！");
        const Held held[] = {
            {0, "UNITNAME", "UNITCODE", "'RQ-P2'", partner},
            {0, "UNITCODE", "UNITNAME", "'新单位'", partner},
            {1, "EMPLOYEENAME", "EMPLOYEENUMBER", "'RQ-E2'", employee},
            {1, "EMPLOYEENUMBER", "EMPLOYEENAME", "'新员工'", employee},
            {2, "EmployeeSortCode", "EmployeeSortName", "'新类别'", code},
            {2, "EmployeeSortName", "EmployeeSortCode", "'96'", QStringLiteral("名称必须填写！"), false},
            {3, "SortName", "PareantIDX, SortCode", "0, '998'", sort},
            {3, "SortCode", "PareantIDX, SortName", "0, '新货品类别'", code},
            {4, "SortName", "PareantIDX, SortCode", "0, '998'", sort},
            {4, "SortCode", "PareantIDX, SortName", "0, '新单位类别'", code},
            {5, "SortName", "PareantIDX, SortCode", "0, '998'", sort},
            {5, "SortCode", "PareantIDX, SortName", "0, '新地区'", code},
            {6, "ITEMNAME", "SORTIDX, ITEMCODE", "2, 'RQ02'", item},
            {6, "ITEMCODE", "SORTIDX, ITEMNAME", "2, '新项目'", item},
            {7, "unitname", "dianhua", "'123'", QStringLiteral("请填写公司简称！")},
            {8, "USRCOD", "USRNAM, SYS, CNL", "'新用户', 0, 0", user},
            {8, "USRNAM", "USRCOD, SYS, CNL", "'rq_new', 0, 0", user},
            {9, "GRPNAM", "MEMO", "'新组'", QStringLiteral("用户组名不能为空！")},
            {10, "GOODCODE", "GOODNAME", "'新货品'", noGoodsCode},
            {10, "GOODNAME", "GOODCODE", "'RQ-G2'", noGoodsName},
            {11, "UNIT", "BUILDPSN", "'admin'", unit},
            {12, "DepartmentName", "DepartmentCode", "'RQ-D2'", codeAndName},
            {12, "DepartmentCode", "DepartmentName", "'新部门'", codeAndName},
            {13, "WorkShopName", "WorkShopCode", "'RQ-W2'", codeAndName},
            {13, "WorkShopCode", "WorkShopName", "'新车间'", codeAndName},
            {14, "GATHERINGPAYMENTACCOUNT", "ACCOUNTCODE", "'RQ-A2'", account},
            {14, "ACCOUNTCODE", "GATHERINGPAYMENTACCOUNT", "'新账户'", account},
        };
        // "U+3000 U+200B": the code points of a text, for the messages.
        auto codes = [](const QString& text) {
            QStringList out;
            for (const char32_t c : text.toUcs4()) out << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
            return out.isEmpty() ? QStringLiteral("(empty)") : out.join(QLatin1Char(' '));
        };
        auto stored = [&] {
            QStringList rows;
            for (int m = 0; m < int(std::size(masters)); ++m)
                rows << f->text(QStringLiteral("SELECT (SELECT count(*) FROM %1) || '|' || %2 FROM %1 WHERE IDX = %3")
                                    .arg(QLatin1String(masters[m].table),
                                         QString::fromLatin1(masters[m].columns).replace(QStringLiteral(", "), QStringLiteral(" || '|' || ")))
                                    .arg(70400 + m));
            return rows;
        };
        const QStringList before = stored();
        const QString blanks[] = {QString(),
                                  QStringLiteral("  "),
                                  QStringLiteral("\u3000"),
                                  QStringLiteral("\t"),
                                  QStringLiteral("\u200b"),
                                  QStringLiteral("\u2060"),
                                  QStringLiteral("\u2800"),
                                  QStringLiteral("\u2065"),
                                  QString::fromUcs4(U"\U000E0100"),
                                  QString::fromUcs4(U"\U0001D17A")};
        QStringList wrong;
        for (const Held& h : held) {
            const QString table = QLatin1String(masters[h.master].table), column = QLatin1String(h.column);
            for (const QString& blank : blanks) {
                const QString what = QStringLiteral("%1.%2 %3: ").arg(table, column, codes(blank));
                if (h.inserted) {
                    const QString inserted = executor(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (N'%4', %5)")
                                                          .arg(table, column, QLatin1String(h.columns), blank, QLatin1String(h.values)));
                    if (!inserted.contains(h.refusal)) wrong << what + QStringLiteral("insert: ") + inserted;
                }
                const QString updated = executor(QStringLiteral("UPDATE %1 SET %2 = N'%3' WHERE IDX = %4").arg(table, column, blank).arg(70400 + h.master));
                if (!updated.contains(h.refusal)) wrong << what + QStringLiteral("update: ") + updated;
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        QCOMPARE(stored(), before);
        // Each character as the rule judges it in C++ (blankText), in SQL (belq_blank, on a connection of
        // its own) and through the triggers (a goods' name written by the executor): what shows nothing
        // is blank, whatever shows a sign is not.
        const std::pair<QString, bool> judged[] = {
            {QString(), true},
            {QStringLiteral("\u00ad"), true},                              // soft hyphen
            {QStringLiteral("\u0085\u2028\u2029"), true},                  // next line, line and paragraph separators
            {QStringLiteral("\u034f"), true},                              // combining grapheme joiner
            {QStringLiteral("\u115f\u1160\u3164\uffa0"), true},            // the Hangul fillers
            {QStringLiteral("\u180e\u180f"), true},                        // Mongolian vowel separator, variation selector
            {QStringLiteral("\u2800"), true},                              // braille pattern blank
            {QStringLiteral("\u2065\ufff0"), true},                        // unassigned default-ignorables
            {QStringLiteral("\ufe0f\ufeff"), true},                        // variation selector, byte order mark
            {QString::fromUcs4(U"\U0001D173\U0001D17A"), true},            // musical beam and slur marks
            {QString::fromUcs4(U"\U000E0001\U000E007F"), true},            // tags
            {QString::fromUcs4(U"\U000E0100\U000E01EF\U000E0FFF"), true},  // variation selectors, unassigned
            {QStringLiteral(" \u3000\t\u200b\u2060\u200d"), true},
            {QStringLiteral("a"), false},
            {QStringLiteral("\u200b甲\u3000"), false},
            {QStringLiteral("\u0600"), false},  // Arabic number sign: a format character with a sign
            {QStringLiteral("\ufff9"), false},  // interlinear annotation anchor
            {QStringLiteral("\u0301"), false},  // a combining accent, shown on its own
            {QStringLiteral("\u2801"), false},  // a braille dot
            {QStringLiteral("\ue000"), false},  // private use
            {QStringLiteral("\ufffd"), false},
            {QString::fromUcs4(U"\U0001F600"), false},
        };
        sqlite3* own = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &own), SQLITE_OK);
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(own, sqlite3_close);
        QVERIFY(server::registerBlankFunction(own));
        sqlite3_stmt* ask = nullptr;
        QCOMPARE(sqlite3_prepare_v2(own, (QStringLiteral("SELECT ") + server::blankSql(QStringLiteral("?1"))).toUtf8().constData(), -1, &ask, nullptr),
                 SQLITE_OK);
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalizer(ask, sqlite3_finalize);
        for (const auto& [text, blank] : judged) {
            const QByteArray utf8 = text.toUtf8();
            sqlite3_reset(ask);
            sqlite3_bind_text(ask, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            const bool inSql = sqlite3_step(ask) == SQLITE_ROW && sqlite3_column_int(ask, 0) == 1;
            const QString refused = executor(QStringLiteral("UPDATE BEIM_GOODS SET GOODNAME = N'%1' WHERE IDX = 70410").arg(text));
            const QString what = codes(text) + QStringLiteral(": ");
            if (server::blankText(text) != blank) wrong << what + QStringLiteral("blankText");
            if (inSql != blank) wrong << what + QStringLiteral("belq_blank");
            if (refused != (blank ? noGoodsName : QString())) wrong << what + QStringLiteral("trigger: ") + refused;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        // A value with a full-width space or a tab between its characters is one.
        for (int i = 0; i < int(std::size(held)); ++i) {
            const Held& h = held[i];
            const QString value = QStringLiteral("甲\u3000乙\t%1").arg(i);
            const QString table = QLatin1String(masters[h.master].table);
            QCOMPARE(executor(QStringLiteral("UPDATE %1 SET %2 = N'%3' WHERE IDX = %4").arg(table, QLatin1String(h.column), value).arg(70400 + h.master)),
                     QString());
            QCOMPARE(f->text(QStringLiteral("SELECT %1 FROM %2 WHERE IDX = %3").arg(QLatin1String(h.column), table).arg(70400 + h.master)), value);
        }
        // A partner and an employee stored without a name before: read, and their other columns change.
        f->exec(QStringLiteral("UPDATE BEIM_TRADEUNIT SET UNITNAME = '' WHERE IDX = 70400"));
        f->exec(QStringLiteral("UPDATE BEIM_EMPLOYEE SET EMPLOYEENAME = '\u3000' WHERE IDX = 70401"));
        QCOMPARE(executor(QStringLiteral("UPDATE BEIM_TRADEUNIT SET TELEPHONE = '123' WHERE IDX = 70400")), QString());
        QCOMPARE(sendDelta(admin, "UBSCEUpdateEmployee",
                           Variant(oneRowDelta(
                               ChangeKind::Modify,
                               {{QStringLiteral("IDX"), Variant(int64_t(70401))}, {QStringLiteral("EMPLOYEENAME"), Variant(QStringLiteral("\u3000"))}},
                               {{QStringLiteral("TELEPHONE"), Variant(QStringLiteral("456"))}}))),
                 QString());
        QCOMPARE(
            f->text(QStringLiteral("SELECT (SELECT TELEPHONE FROM BEIM_TRADEUNIT WHERE IDX = 70400) || '/' || TELEPHONE FROM BEIM_EMPLOYEE WHERE IDX = 70401")),
            QStringLiteral("123/456"));
        // The goods editor's save ("UBSCEUpdateGoods"): the refusal, or empty when it saved.
        auto goodsEditor = [&](int64_t goods, const Variant& delta) {
            VariantList a{Variant(int32_t(goods)),
                          Variant(int32_t(1)),
                          Variant(QStringLiteral("1")),
                          delta,
                          Variant(),
                          Variant(false),
                          Variant(),
                          Variant(QStringLiteral("UBSCEUpdateGoods"))};
            admin.main.call(QStringLiteral("UTwoDeltaData"), a);
            return a[5].toBool() ? QString() : a[6].toString();
        };
        // A goods stored with a braille blank for its name: the goods editor still changes its GOODSPEC (规格).
        f->exec(QStringLiteral("INSERT INTO BEIM_GOODSUB (MAINTABLEIDX, UNITIDX, BASICUNIT, UNITRATE) VALUES (70410, 70411, 1, 1)"));
        f->exec(QStringLiteral("UPDATE BEIM_GOODS SET GOODNAME = '\u2800' WHERE IDX = 70410"));
        QCOMPARE(goodsEditor(70410, Variant(oneRowDelta(
                                        ChangeKind::Modify,
                                        {{QStringLiteral("IDX"), Variant(int64_t(70410))}, {QStringLiteral("GOODNAME"), Variant(QStringLiteral("\u2800"))}},
                                        {{QStringLiteral("GOODSPEC"), Variant(QStringLiteral("旧货规格"))}}))),
                 QString());
        QCOMPARE(f->text(QStringLiteral("SELECT GOODSPEC FROM BEIM_GOODS WHERE IDX = 70410")), QStringLiteral("旧货规格"));
        // A new goods through the editor's command without its name or its code.
        const int64_t leaf = int64_t(f->num(leafGoodsSortQuery()));
        for (const auto& [code, name, refusal] : {std::tuple{QStringLiteral("RQ-G3"), QStringLiteral("\u2060"), noGoodsName},
                                                  std::tuple{QStringLiteral("\u2800"), QStringLiteral("新货品三"), noGoodsCode}}) {
            const QString got = goodsEditor(0, Variant(oneRowDelta(ChangeKind::Insert, {},
                                                                   {{QStringLiteral("GOODCODE"), Variant(code)},
                                                                    {QStringLiteral("GOODNAME"), Variant(name)},
                                                                    {QStringLiteral("SORTIDX"), Variant(leaf)},
                                                                    {QStringLiteral("COSTCHECKIDX"), Variant(int64_t(10002))}})));
            QCOMPARE(got, refusal);
        }
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM BEIM_GOODS WHERE GOODCODE = 'RQ-G3' OR GOODNAME = '新货品三'")), 0.0);
        // The goods import: a sheet row whose code, name or unit shows nothing (kept by the sheet's own
        // trimming of white space) is listed by its row with its fault, and nothing is imported.
        const std::tuple<QString, QString, QString, QString> sheets[] = {
            {QStringLiteral("RQ-I1"), QStringLiteral("\u200b"), QStringLiteral("个"), QStringLiteral("●货品名称为空")},
            {QStringLiteral("\u2060"), QStringLiteral("导入货品二"), QStringLiteral("个"), QStringLiteral("●货品编码为空")},
            {QStringLiteral("RQ-I3"), QStringLiteral("导入货品三"), QStringLiteral("\u3164"), QStringLiteral("●基本单位为空")},
        };
        const QString goodsBefore = f->text(QStringLiteral("SELECT count(*) || '/' || (SELECT count(*) FROM BEIM_UNIT) FROM BEIM_GOODS"));
        for (const auto& [code, name, unitName, fault] : sheets) {
            const GoodsRow row = {code, name, QVariant(), QVariant(), 10002, 2.0, 0.0, unitName, 3.0, 2.8, 2.9, 2.7};
            VariantList a{Variant(int32_t(1)),
                          Variant(QStringLiteral("admin")),
                          Variant(goodsImportUpload(row, leaf, QStringLiteral("blanks.xls"))),
                          Variant(false),
                          Variant(int32_t(0)),
                          Variant(QStringLiteral("UREPTExcelImportGoods"))};
            admin.main.call(QStringLiteral("UDeltaData"), a);
            const QString label = codes(code + name + unitName) + QStringLiteral(": ");
            QVERIFY2(a[3].toBool(), qPrintable(label + a[4].toString()));
            QCOMPARE(label + QString::number(a[4].toInt()), label + QStringLiteral("-1"));
            const DataPacket* faults = a[2].packet();
            QVERIFY(faults && faults->rows.size() == 1);
            QCOMPARE(label + QString::number(faults->rows[0][0].toInt()) + QLatin1Char(' ') + faults->rows[0][1].toString(),
                     label + QStringLiteral("2 ") + fault);
        }
        QCOMPARE(f->text(QStringLiteral("SELECT count(*) || '/' || (SELECT count(*) FROM BEIM_UNIT) FROM BEIM_GOODS")), goodsBefore);
        // The windows' commands whose own check the writer now makes: a new row without the name.
        struct Window {
            const char* command;
            const char* column;
            ChangeFields others;
            QString refusal;
            Variant param;
        };
        const Window windows[] = {
            {"UBSCEUpdateEmployeeSortInfo",
             "EmployeeSortCode",
             {{QStringLiteral("EmployeeSortName"), Variant(QStringLiteral("新类别"))}},
             QStringLiteral("编码不符合规范!"),
             Variant()},
            {"UBSCEUpdateAccountItem",
             "ITEMNAME",
             {{QStringLiteral("SORTIDX"), Variant(int64_t(2))}, {QStringLiteral("ITEMCODE"), Variant(QStringLiteral("RQ03"))}},
             QStringLiteral("项目名称，编码必须不能为空！"),
             Variant()},
            {"UBSCEUpdateTradeUtben", "unitname", {{QStringLiteral("dianhua"), Variant(QStringLiteral("123"))}}, QStringLiteral("请填写公司简称！"), Variant()},
            {"UBSCEUpdateGoodsort",
             "SortName",
             {{QStringLiteral("PareantIDX"), Variant(int64_t(0))}, {QStringLiteral("SortCode"), Variant(QStringLiteral("996"))}},
             sort,
             Variant(int32_t(1))},
            {"UBSCEUpdateUnitType", "UNIT", {}, unit, Variant()},
            {"UBSCEUpdateDepartmentInfo", "DepartmentName", {{QStringLiteral("DepartmentCode"), Variant(QStringLiteral("RQ-D3"))}}, codeAndName, Variant()},
            {"UBSCEUpdateWorkShopInfo", "WorkShopName", {{QStringLiteral("WorkShopCode"), Variant(QStringLiteral("RQ-W3"))}}, codeAndName, Variant()},
            {"UBSCEUpdatePaymentAccount", "GATHERINGPAYMENTACCOUNT", {{QStringLiteral("ACCOUNTCODE"), Variant(QStringLiteral("RQ-A3"))}}, account, Variant()},
        };
        for (const Window& w : windows) {
            ChangeFields row = w.others;
            row.append({QString::fromLatin1(w.column), Variant(QStringLiteral("\u3000"))});
            const QString label = QLatin1String(w.command) + QStringLiteral(": ");
            QCOMPARE(label + sendDelta(admin, w.command, Variant(oneRowDelta(ChangeKind::Insert, {}, row)), w.param), label + w.refusal);
        }
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM BEIM_EMPLOYEESORT WHERE EmployeeSortName = '新类别'")) +
                     f->num(QStringLiteral("SELECT count(*) FROM BEIM_ACCOUNTITEM WHERE ITEMCODE = 'RQ03'")) +
                     f->num(QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNITBEN WHERE dianhua = '123'")) +
                     f->num(QStringLiteral("SELECT count(*) FROM BEIM_GOODSORT WHERE SortCode = '996'")) +
                     f->num(QStringLiteral("SELECT count(*) FROM BEIM_DEPARTMENT WHERE DepartmentCode = 'RQ-D3'")) +
                     f->num(QStringLiteral("SELECT count(*) FROM BEIM_WORKSHOP WHERE WorkShopCode = 'RQ-W3'")) +
                     f->num(QStringLiteral("SELECT count(*) FROM BEIM_PAYMENTACCOUNT WHERE ACCOUNTCODE = 'RQ-A3'")) +
                     f->num(QStringLiteral("SELECT count(*) FROM BEIM_UNIT WHERE UNIT = '\u3000'")),
                 0.0);
    }

    // A narrowed maintainer with the import right imports goods: the empty stock rows the import keeps
    // for every warehouse are the system's, whatever his grants; the opening stock is his, refused
    // (naming the warehouse, nothing written) in the first warehouse when he may not use it, taken
    // there when he may. What he imports is his.
    void aNarrowedMaintainerImportsGoods() {
        Client c(server.port());
        c.bind(clerk);
        const int64_t first = int64_t(f->num(QStringLiteral("SELECT min(IDX) FROM DEIM_STM")));
        QVERIFY(first != wh);
        const QString firstName = f->text(QStringLiteral("SELECT STMNAM FROM DEIM_STM WHERE IDX = %1").arg(first));
        const int warehouses = int(f->num(QStringLiteral("SELECT count(*) FROM DEIM_STM")));
        QVERIFY(warehouses > 2);
        auto import = [&](const QString& code, double quantity) {
            VariantList a{Variant(int32_t(1)),
                          Variant(QStringLiteral("clerk")),
                          Variant(goodsUpload(code, quantity)),
                          Variant(false),
                          Variant(int32_t(0)),
                          Variant(QStringLiteral("UREPTExcelImportGoods"))};
            c.main.call(QStringLiteral("UDeltaData"), a);
            return a[3].toBool() ? QString() : a[4].toString();
        };
        auto goodsOf = [&](const QString& code) {
            return int64_t(f->num(QStringLiteral("SELECT ifnull(max(IDX), 0) FROM BEIM_GOODS WHERE GOODCODE = '%1'").arg(code)));
        };
        // Without opening stock: made, his, with a stock row in every warehouse.
        QCOMPARE(import(QStringLiteral("KIMP1"), 0), QString());
        const int64_t empty = goodsOf(QStringLiteral("KIMP1"));
        QVERIFY(empty > 0);
        QVERIFY(grantsOf(server::kScopeGoods, empty) > 0);
        QCOMPARE(int(f->num(QStringLiteral("SELECT count(*) FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STORAGENUMBER = 0").arg(empty))), warehouses);
        // Opening stock into a warehouse he may not use: refused, naming it; nothing made.
        const QString refused = import(QStringLiteral("KIMP2"), 5);
        QCOMPARE(refused, QStringLiteral("您没有使用该仓库的权限：期初库存记入仓库“%1”！").arg(firstName));
        QCOMPARE(goodsOf(QStringLiteral("KIMP2")), int64_t(0));
        // Granted that warehouse, he imports his opening stock into it.
        grantEverywhere(server::kScopeWarehouse, first);
        QCOMPARE(import(QStringLiteral("KIMP2"), 5), QString());
        const int64_t stocked = goodsOf(QStringLiteral("KIMP2"));
        QVERIFY(stocked > 0);
        QCOMPARE(f->num(QStringLiteral("SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(stocked).arg(first)), 5.0);
        QCOMPARE(f->num(QStringLiteral("SELECT sum(STORAGENUMBER) FROM BEIM_STOINFOR WHERE GOODSIDX = %1").arg(stocked)), 5.0);
        for (const server::ScopeTable& t : server::scopeTables())
            if (t.grantOf == server::kScopeWarehouse)
                f->exec(QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" = %3 AND \"%4\" = %5").arg(t.name, t.grantUser).arg(clerk).arg(t.grantKey).arg(first));
    }

    // The import of partners refuses a code a partner the clerk cannot see holds: the row of the sheet and
    // its code, as for a partner he sees, and nothing of the other partner.
    void importRefusalTellsNothingOfAHiddenPartner() {
        const int64_t sort = f->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNITSORT (SortCode, SortName) VALUES ('K99', '键类别')"));
        const int64_t hidden = newPartner(QStringLiteral("HIDE7"), QStringLiteral("隐秘客户"));
        const int64_t seen = newPartner(QStringLiteral("SEEN7"), QStringLiteral("可见客户"));
        grantEverywhere(server::kScopePartner, seen);
        QVERIFY(hidden > 0);
        Client c(server.port());
        c.bind(clerk);
        auto import = [&](const QString& code) {
            DataPacket p;
            p.fields = {{QStringLiteral("UNITNAME"), FieldType::WideString, 100, false},
                        {QStringLiteral("UNITCODE"), FieldType::WideString, 30, false},
                        {QStringLiteral("SORTIDX"), FieldType::Integer, 0, false}};
            p.rows.push_back({Variant(QStringLiteral("新客户")), Variant(code), Variant(int32_t(sort))});
            return sendDelta(c, "UREPTExcelSaveDelta", Variant(p), Variant(int32_t(3)));
        };
        const QString toSeen = import(QStringLiteral("seen7"));
        const QString toHidden = import(QStringLiteral("hide7"));
        QVERIFY(!toSeen.isEmpty());
        QCOMPARE(toHidden, QString(toSeen).replace(QLatin1String("seen7"), QLatin1String("hide7")));
        for (const char* told : {"HIDE7", "隐秘客户"}) QVERIFY2(!toHidden.contains(QString::fromUtf8(told)), qPrintable(toHidden));
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNIT WHERE UNITNAME = '新客户'")), 0.0);
    }

private:
    // The import window's upload of a workbook of one goods of that code at cost 2 with `quantity` of
    // opening stock, filed under a goods category without sub-categories.
    DataPacket goodsUpload(const QString& code, double quantity) {
        const GoodsRow row = {code, QStringLiteral("导入%1").arg(code), QVariant(), QVariant(), 10002, 2.0, quantity, QStringLiteral("个"), 3.0, 2.8, 2.9, 2.7};
        return goodsImportUpload(row, int64_t(f->num(leafGoodsSortQuery())), QStringLiteral("keys.xls"));
    }
    // The value the fixture's sound bill of `t` holds in `column` (the partner, the clerk's warehouse,
    // department 1, an existing money account).
    Variant h0(const server::posting::BillType& t, const char* column, int64_t partner) {
        for (const auto& [name, value] : todaysHeader(t, partner, wh, wh))
            if (name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0) return value;
        return Variant(int64_t(f->num(QStringLiteral("SELECT min(IDX) FROM BEIM_PAYMENTACCOUNT"))));
    }
    // Stock of the goods in the clerk's warehouse, for a bill that takes it out.
    void stock(int64_t goods) {
        if (f->num(QStringLiteral("SELECT count(*) FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(goods).arg(wh)) == 0)
            f->exec(QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT) VALUES (%1, %2, 100, 5, 500)")
                        .arg(goods)
                        .arg(wh));
    }
};

QTEST_GUILESS_MAIN(KeysTest)
#include "test_keys.moc"
