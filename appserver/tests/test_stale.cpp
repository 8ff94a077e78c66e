// Two colleagues at one record, each a clerk of every right: a change or delete made from a copy that
// the other has changed since it was loaded is refused, and nothing of that save is stored; changes to
// different fields of one record both stand. Over every kind of delta write (bill headers and lines, a
// receipt's lines and settled bills, partners, goods, their prices and stock limits, kit parts, units,
// warehouses, opening balances, categories, grid layouts, the company's print data, the alert
// settings), a partner removed from its list, and the rights grid, which sends masks and keeps the bits
// its sender did not change; and every write row of the registry has its answer to a stale copy.
#include "BillCalls.h"
#include "LiveBooks.h"

#include "core/Command.h"
#include "net/Methods.h"

#include <QTest>

#include <functional>

using namespace belq;
using namespace belq::test;

namespace {

constexpr int kStaleCases = 20;

const QString kChangedSince = QStringLiteral("该记录在您打开后已被其他用户修改，不能保存！请重新打开后再修改。");
const QString kChangedBeforeDelete = QStringLiteral("该记录在您打开后已被其他用户修改，不能删除！请重新打开后再操作。");

struct Answer {
    bool ok = false;
    QString text;
};

// The row of `table` whose `key` column is `k`, as the client's copy of it: typed as the server
// answers it.
DataPacket loadRow(Client& c, const QString& table, const QString& key, int64_t k) {
    return queryRows(c, QStringLiteral("select * from %1 where %2 = %3").arg(table, key).arg(k));
}

// The change of the first row of a loaded copy that sets `fields`, as a client's data set sends it:
// every field with its loaded value, the set ones marked changed.
DeltaPacket modify(const DataPacket& loaded, const QList<std::pair<QString, Variant>>& fields) {
    DeltaPacket d;
    d.fields = loaded.fields;
    DeltaRow r;
    r.kind = ChangeKind::Modify;
    r.original = loaded.rows.at(0);
    r.current = r.original;
    r.changed.assign(r.original.size(), false);
    for (const auto& [name, value] : fields) {
        const int i = loaded.fieldIndex(name);
        if (i < 0) qFatal("no field %s", qPrintable(name));
        r.current[size_t(i)] = value;
        r.changed[size_t(i)] = true;
    }
    d.rows.push_back(std::move(r));
    return d;
}

DeltaPacket remove(const DataPacket& loaded) {
    DeltaPacket d;
    d.fields = loaded.fields;
    DeltaRow r;
    r.kind = ChangeKind::Delete;
    r.original = loaded.rows.at(0);
    d.rows.push_back(std::move(r));
    return d;
}

Answer udelta(Client& c, const char* command, const Variant& delta, const Variant& param = Variant()) {
    const VariantList r = call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("x"), delta, Variant(false), param, Variant(command)});
    return {r[3].toBool(), r[4].toString()};
}

// A bill's save with a header delta and a lines delta (goods bills) or the settled bills' delta
// (a receipt), as the bill windows send them.
Answer saveBillParts(Client& c, int type, int64_t bill, const Variant& header, const Variant& lines, const Variant& settled = Variant()) {
    const server::posting::BillType* money = server::posting::moneyBillType(type);
    const VariantList r =
        call(c.main, "UTwoDeltaDataAndOutInt",
             {Variant(int32_t(1)), Variant(int32_t(money ? -1 : 0)), Variant(QDate::currentDate()), Variant("x"), header, lines, Variant(int32_t(bill)),
              Variant(false), money ? settled : Variant(int32_t(type)), Variant(money ? money->cash->save : "USTOGUpdateProductInSto")});
    return {r[7].toBool(), r[8].toString()};
}

}  // namespace

class StaleTest : public LiveBooks {
    Q_OBJECT
    int64_t warehouse = 0, customer = 0, goods = 0, sale = 0, receipt = 0;
    // Two clerks of every right who see every bill, partner, warehouse, goods and account: the two
    // colleagues of each case.
    int64_t clerkA = 0, clerkB = 0;
    int64_t limitGoods = 0;  // the goods of the stock-limit case
    QHash<const Client*, int64_t> userOf;

    // Binds the session of `c` to the clerk `user`.
    void bindAs(Client& c, int64_t user) {
        c.bind(int(user));
        userOf.insert(&c, user);
    }

    QString stored(const char* table, const char* key, int64_t k, const QString& field) {
        return f->text(QStringLiteral("SELECT ifnull(%1, '') FROM %2 WHERE %3 = %4").arg(field, QLatin1String(table), QLatin1String(key)).arg(k));
    }
    // A sale of the goods to the customer, of two lines, not audited; answers its IDX.
    int64_t newSale() {
        const auto& t = typeOf(14);
        Client c(server.port());
        c.bind();
        const BillAnswer a =
            saveNewBill(c.main, 14, todaysHeader(t, customer, warehouse, warehouse), {billLine(t, 1, goods, 1, 50), billLine(t, 2, goods, 1, 50)});
        return a.ok ? a.idx : 0;
    }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), "AppServer did not start");
        warehouse = newWarehouse(QStringLiteral("并发仓库"));
        customer = newPartner(QStringLiteral("CC1"), QStringLiteral("并发客户"));
        goods = nextGoods(QStringLiteral("CG"), QStringLiteral("并发货品"));
        f->exec(QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE) VALUES (%1, %2, 100, 10)").arg(goods).arg(warehouse));
        Client c(server.port());
        c.bind();
        // An audited sale of 100.00 and a receipt of 50.00 that settles part of it.
        const auto& t = typeOf(14);
        const BillAnswer s = saveNewBill(c.main, 14, todaysHeader(t, customer, warehouse, warehouse), {billLine(t, 1, goods, 2, 50)});
        QVERIFY2(s.ok, qPrintable(s.error));
        QVERIFY(postBillAnswer(c.main, t.audit, t.auditMethod, s.idx).ok);
        const int64_t account = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('并发账户', 'CA')"));
        const VariantList r = saveMoneyBill(
            c.main, "UBANKUpdateGather", QDate::currentDate(),
            {{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
             {QStringLiteral("PAYUNITIDX"), Variant(customer)},
             {QStringLiteral("DepartID"), Variant(int64_t(1))},
             {QStringLiteral("OperID"), Variant(int64_t(1))}},
            {{{QStringLiteral("ACCOUNTIDX"), Variant(account)}, {QStringLiteral("SUMMONEY"), Variant(50.0)}}},
            Variant(insertRows({{{QStringLiteral("BILLNUMBER"), Variant(f->billNumber(t.header, s.idx))}, {QStringLiteral("RECEMONEY"), Variant(50.0)}}})),
            "x");
        QVERIFY2(r[7].toBool(), qPrintable(r[8].toString()));
        receipt = r[6].toInt();
        sale = newSale();
        QVERIFY(sale > 0);
        clerkA = f->newUser(QStringLiteral("sa"), QStringLiteral("并发甲"), true, true);
        clerkB = f->newUser(QStringLiteral("sb"), QStringLiteral("并发乙"), true, true);
        for (const int64_t u : {clerkA, clerkB})
            f->exec(
                QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) SELECT %1, OBJECTIDX, 1023 FROM STM_RIGHTOBJECT").arg(u));
    }

    // Per kind of record: two sessions load the same row; the first saves a change of a field; the
    // second's change of that field from his copy is refused with the system's text and stores nothing
    // of his save (not even his change of another field); his change of another field alone stands
    // beside the first's; his delete from the old copy is refused; a copy loaded afresh saves.
    void staleCopyIsRefused_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < kStaleCases; ++i) QTest::newRow(std::to_string(i).c_str()) << i;
    }
    void staleCopyIsRefused() {
        QFETCH(int, row);
        struct Case {
            const char* what;
            const char* table;
            const char* key;
            std::function<int64_t()> make;  // the row's key
            std::function<Answer(Client&, int64_t, const DeltaPacket&)> save;
            const char* field;
            Variant mine, theirs;
            const char* other;  // a field that changes apart from `field` (null: none that may)
            Variant otherValue;
            bool deletes;
        };
        const auto& st = typeOf(14);
        auto lineOf = [&](int sno) {
            return [&, sno] {
                return int64_t(f->num(QStringLiteral("SELECT IDX FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1 AND SNO = %2").arg(sale).arg(sno)));
            };
        };
        const Case cases[] = {
            {"bill header", st.header, "IDX", [&] { return sale; },
             [&](Client& c, int64_t, const DeltaPacket& d) { return saveBillParts(c, 14, sale, Variant(d), Variant()); }, "REMARK", Variant("甲的备注"),
             Variant("乙的备注"), "LINKMAN", Variant("乙"), true},
            {"bill line", st.lines, "IDX", lineOf(1),
             [&](Client& c, int64_t, const DeltaPacket& d) { return saveBillParts(c, 14, sale, Variant(), Variant(d)); }, "REMARK", Variant("甲改明细"),
             Variant("乙改明细"), "ZiDingYi1", Variant("乙的自定义"), true},
            {"settled bill of a receipt", "DEIM_RECEMONEYBILL", "IDX",
             [&] { return int64_t(f->num(QStringLiteral("SELECT IDX FROM DEIM_RECEMONEYBILL WHERE MAINTABLEIDX = %1").arg(receipt))); },
             [&](Client& c, int64_t, const DeltaPacket& d) { return saveBillParts(c, 19, receipt, Variant(), Variant(), Variant(d)); }, "REMARK",
             Variant("甲结算"), Variant("乙结算"), nullptr, Variant(), false},
            {"partner", "BEIM_TRADEUNIT", "IDX", [&] { return newPartner(QStringLiteral("CP%1").arg(row), QStringLiteral("并发单位%1").arg(row)); },
             [&](Client& c, int64_t, const DeltaPacket& d) { return udelta(c, "UBSCEUpdateTradeUt", Variant(d)); }, "LINKMAN", Variant("张三"), Variant("李四"),
             "TELEPHONE", Variant("12345"), true},
            {"goods", "BEIM_GOODS", "IDX",
             [&] {
                 const int64_t g = nextGoods(QStringLiteral("CX"), QStringLiteral("并发改货品"));
                 f->exec(
                     QStringLiteral("INSERT INTO BEIM_GOODSUB (MAINTABLEIDX, UNITIDX, BASICUNIT, UNITRATE) SELECT %1, min(IDX), 1, 1 FROM BEIM_UNIT").arg(g));
                 return g;
             },
             [&](Client& c, int64_t k, const DeltaPacket& d) {
                 const VariantList r = call(
                     c.main, "UTwoDeltaData",
                     {Variant(int32_t(k)), Variant(int32_t(1)), Variant("1"), Variant(d), Variant(), Variant(false), Variant(), Variant("UBSCEUpdateGoods")});
                 return Answer{r[5].toBool(), r[6].toString()};
             },
             "GOODSPEC", Variant("甲规格"), Variant("乙规格"), "ReMark", Variant("乙备注"), true},
            {"goods prices", "BEIM_GOODS", "IDX", [&] { return nextGoods(QStringLiteral("CJ"), QStringLiteral("并发价格")); },
             [&](Client& c, int64_t, const DeltaPacket& d) { return udelta(c, "UBSCEUpdateGoodJia", Variant(d)); }, "LINGSHOUJIA", Variant(12.5),
             Variant(13.25), "PIFAJIA", Variant(11.0), false},
            {"opening receivable", "DEIM_SHOUDRECEVEINI", "IDX",
             [&] {
                 return f->insert(QStringLiteral("INSERT INTO DEIM_SHOUDRECEVEINI (BOOKINDATE, TRADEUNITIDX, ACCOUNTBALANCE, INVOICEBALANCE) "
                                                 "VALUES ('1900-01-01 00:00:00', %1, 10, 0)")
                                      .arg(newPartner(QStringLiteral("CO%1").arg(row), QStringLiteral("期初单位%1").arg(row))));
             },
             [&](Client& c, int64_t, const DeltaPacket& d) { return udelta(c, "UBSCEUpdateShouRece", Variant(d)); }, "ACCOUNTBALANCE", Variant(100.0),
             Variant(200.0), "INVOICEBALANCE", Variant(5.0), true},
            {"goods category", "BEIM_GOODSORT", "IDX",
             [&] {
                 return f->insert(QStringLiteral("INSERT INTO BEIM_GOODSORT (PareantIDX, SortCode, SortName) VALUES (0, '9%1', '并发类别')")
                                      .arg(row, 2, 10, QLatin1Char('0')));
             },
             [&](Client& c, int64_t, const DeltaPacket& d) { return udelta(c, "UBSCEUpdateGoodsort", Variant(d), Variant(int32_t(1))); }, "SortName",
             Variant("甲类别"), Variant("乙类别"), nullptr, Variant(), true},
            {"partner category", "BEIM_TRADEUNITSORT", "IDX",
             [&] {
                 return f->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNITSORT (PareantIDX, SortCode, SortName) VALUES (0, '9%1', '并发单位类别')")
                                      .arg(row, 2, 10, QLatin1Char('0')));
             },
             [&](Client& c, int64_t, const DeltaPacket& d) { return udelta(c, "UBSCEUpdateGoodsort", Variant(d), Variant(int32_t(2))); }, "SortName",
             Variant("甲单位类别"), Variant("乙单位类别"), nullptr, Variant(), true},
            {"grid layout", "GridItem", "ID", [&] { return int64_t(f->num(QStringLiteral("SELECT min(ID) FROM GridItem WHERE ListID = 14"))); },
             [&](Client& c, int64_t, const DeltaPacket& d) {
                 const VariantList r = call(c.query, "UpdateGridData",
                                            {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(userOf.value(&c))), Variant(int32_t(14)), Variant(int64_t(0)),
                                             Variant(int64_t(-1)), Variant(d), Variant(false)});
                 return Answer{r[7].toBool(), r[6].toString()};
             },
             "ShowName", Variant("甲列名"), Variant("乙列名"), "Width", Variant(int32_t(91)), false},
            {"bill-type grid configuration", "STM_GRIDECONFIG", "IDX",
             [&] {
                 const int64_t type = f->insert(QStringLiteral("INSERT INTO STM_GRIDETYPE (TYPECODE, TYPENAME) VALUES ('99', '并发')"));
                 return f->insert(QStringLiteral("INSERT INTO STM_GRIDECONFIG (TYPEIDX, ITEMNAME, XIANSHINAME, NAMECAPTION, ISVISIBLE) "
                                                 "VALUES (%1, 'REMARK', '备注', '备注', 1)")
                                      .arg(type));
             },
             [&](Client& c, int64_t, const DeltaPacket& d) { return udelta(c, "UUSERUpdateGride", Variant(d)); }, "NAMECAPTION", Variant("甲标题"),
             Variant("乙标题"), "ISVISIBLE", Variant(false), false},
            {"line of a receipt", server::posting::moneyBillType(19)->lines, "IDX",
             [&] { return int64_t(f->num(QStringLiteral("SELECT min(IDX) FROM DEIM_GATHERSUB WHERE MAINTABLEIDX = %1").arg(receipt))); },
             [&](Client& c, int64_t, const DeltaPacket& d) { return saveBillParts(c, 19, receipt, Variant(), Variant(d)); }, "REMARK", Variant("甲收款"),
             Variant("乙收款"), "ACCOUNTNAME", Variant("乙账户"), true},
            {"kit part", "BEIM_GOODPEIZHISUB", "IDX",
             [&] {
                 const int64_t kit = nextGoods(QStringLiteral("CK"), QStringLiteral("并发套件"));
                 const int64_t part = nextGoods(QStringLiteral("CK"), QStringLiteral("并发配件"));
                 const int64_t bom = f->insert(QStringLiteral("INSERT INTO BEIM_GOODPEIZHIMTB (GOODIDX, NUM) VALUES (%1, 1)").arg(kit));
                 return f->insert(QStringLiteral("INSERT INTO BEIM_GOODPEIZHISUB (MAINTABLEIDX, GOODIDX, NUM) VALUES (%1, %2, 1)").arg(bom).arg(part));
             },
             [&](Client& c, int64_t k, const DeltaPacket& d) {
                 const int bom = int(f->num(QStringLiteral("SELECT MAINTABLEIDX FROM BEIM_GOODPEIZHISUB WHERE IDX = %1").arg(k)));
                 const VariantList r = call(c.main, "UTwoDeltaData",
                                            {Variant(int32_t(1)), Variant(int32_t(bom)), Variant("x"), Variant(), Variant(d), Variant(false), Variant(),
                                             Variant("UBSCEUpdateGOODPZMTB")});
                 return Answer{r[5].toBool(), r[6].toString()};
             },
             "NUM", Variant(2.0), Variant(3.0), nullptr, Variant(), true},
            {"stock limits of a goods", "BEIM_STOINFOR", "IDX",
             [&] {
                 limitGoods = nextGoods(QStringLiteral("CL"), QStringLiteral("并发库存上下限"));
                 f->exec(QStringLiteral("INSERT INTO BEIM_GOODSUB (MAINTABLEIDX, UNITIDX, BASICUNIT, UNITRATE) SELECT %1, min(IDX), 1, 1 FROM BEIM_UNIT")
                             .arg(limitGoods));
                 return f->insert(
                     QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STOUP, STODOWN) VALUES (%1, %2, 100, 1)").arg(limitGoods).arg(warehouse));
             },
             [&](Client& c, int64_t, const DeltaPacket& d) {
                 const VariantList r = call(c.main, "UTwoDeltaData",
                                            {Variant(int32_t(limitGoods)), Variant(int32_t(1)), Variant("1"), Variant(), Variant(), Variant(false), Variant(d),
                                             Variant("UBSCEUpdateGoods")});
                 return Answer{r[5].toBool(), r[6].toString()};
             },
             "STOUP", Variant(200.0), Variant(300.0), "STODOWN", Variant(5.0), false},
            {"unit", "BEIM_UNIT", "IDX", [&] { return f->insert(QStringLiteral("INSERT INTO BEIM_UNIT (UNIT) VALUES ('并发单位%1')").arg(row)); },
             [&](Client& c, int64_t, const DeltaPacket& d) { return udelta(c, "UBSCEUpdateUnitType", Variant(d)); }, "UNIT", Variant("甲的单位"),
             Variant("乙的单位"), nullptr, Variant(), true},
            {"warehouse", "DEIM_STM", "IDX", [&] { return newWarehouse(QStringLiteral("并发库%1").arg(row)); },
             [&](Client& c, int64_t, const DeltaPacket& d) { return udelta(c, "UBSCEUpdateStorageInfo", Variant(d)); }, "STMNAM", Variant("甲的仓库"),
             Variant("乙的仓库"), "STMCOD", Variant("C9"), true},
            {"opening payable", "DEIM_OUGHTPAYINI", "IDX",
             [&] {
                 return f->insert(
                     QStringLiteral("INSERT INTO DEIM_OUGHTPAYINI (BOOKINDATE, PROVIDERIDX, ACCOUNTSUM, BILLSUM) VALUES ('1900-01-01 00:00:00', %1, 10, 0)")
                         .arg(newPartner(QStringLiteral("CQ%1").arg(row), QStringLiteral("期初供应商%1").arg(row))));
             },
             [&](Client& c, int64_t, const DeltaPacket& d) { return udelta(c, "UBSCEUpdateShouPay", Variant(d)); }, "ACCOUNTSUM", Variant(100.0),
             Variant(200.0), "BILLSUM", Variant(5.0), true},
            {"opening money", "DEIM_ACCOUNTINI", "IDX",
             [&] {
                 const int64_t account =
                     f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('期初账户%1', 'CI%1')").arg(row));
                 return f->insert(QStringLiteral("INSERT INTO DEIM_ACCOUNTINI (ACCOUNTIDX, SUMMONEY) VALUES (%1, 10)").arg(account));
             },
             [&](Client& c, int64_t, const DeltaPacket& d) { return udelta(c, "UBSCEUpdateBankInI", Variant(d)); }, "SUMMONEY", Variant(100.0), Variant(200.0),
             nullptr, Variant(), true},
            {"company print data", "BEIM_TRADEUNITBEN", "idx",
             [&] { return f->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNITBEN (unitname, dianhua) VALUES ('并发公司', '1')")); },
             [&](Client& c, int64_t, const DeltaPacket& d) { return udelta(c, "UBSCEUpdateTradeUtben", Variant(d)); }, "dianhua", Variant("甲电话"),
             Variant("乙电话"), "dizhi", Variant("乙地址"), true},
            {"alert settings", "BEIM_ALARMCOMPUTE", "IDX",
             [&] { return int64_t(f->num(QStringLiteral("SELECT min(IDX) FROM BEIM_ALARMCOMPUTE WHERE ALARMCOMPUTE = '应收款'"))); },
             [&](Client& c, int64_t, const DeltaPacket& d) { return udelta(c, "UQURYUpdateBaojingInfo", Variant(d)); }, "daycount", Variant(int32_t(5)),
             Variant(int32_t(9)), nullptr, Variant(), false},
        };
        static_assert(std::size(cases) == kStaleCases);
        const Case& k = cases[row];
        const QString table = QString::fromLatin1(k.table), key = QString::fromLatin1(k.key), field = QString::fromLatin1(k.field);
        const int64_t id = k.make();
        QVERIFY2(id > 0, k.what);
        Client a(server.port()), b(server.port());
        bindAs(a, clerkA);
        bindAs(b, clerkB);
        const DataPacket loaded = loadRow(a, table, key, id);
        QCOMPARE(loaded.rows.size(), size_t(1));
        QCOMPARE(loadRow(b, table, key, id).rows, loaded.rows);
        const QString before = stored(k.table, k.key, id, field);

        Answer r = k.save(a, id, modify(loaded, {{field, k.mine}}));
        QVERIFY2(r.ok, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), r.text)));
        const QString mine = stored(k.table, k.key, id, field);
        QVERIFY2(mine != before, k.what);

        // The same field from the old copy, with a change of another field in the same save.
        QList<std::pair<QString, Variant>> theirs{{field, k.theirs}};
        QString otherBefore;
        if (k.other) {
            otherBefore = stored(k.table, k.key, id, QString::fromLatin1(k.other));
            theirs.append({QString::fromLatin1(k.other), k.otherValue});
        }
        r = k.save(b, id, modify(loaded, theirs));
        QVERIFY2(!r.ok, k.what);
        QCOMPARE(r.text, kChangedSince);
        QCOMPARE(stored(k.table, k.key, id, field), mine);
        if (k.other) QCOMPARE(stored(k.table, k.key, id, QString::fromLatin1(k.other)), otherBefore);

        // Another field from the same old copy: both changes stand.
        if (k.other) {
            r = k.save(b, id, modify(loaded, {{QString::fromLatin1(k.other), k.otherValue}}));
            QVERIFY2(r.ok, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), r.text)));
            QCOMPARE(stored(k.table, k.key, id, field), mine);
            QVERIFY2(stored(k.table, k.key, id, QString::fromLatin1(k.other)) != otherBefore, k.what);
        }
        // A delete from the old copy.
        if (k.deletes) {
            r = k.save(b, id, remove(loaded));
            QVERIFY2(!r.ok, k.what);
            QCOMPARE(r.text, kChangedBeforeDelete);
            QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = %3").arg(table, key).arg(id)), 1.0);
        }
        // A copy loaded afresh changes the field.
        r = k.save(b, id, modify(loadRow(b, table, key, id), {{field, k.theirs}}));
        QVERIFY2(r.ok, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), r.text)));
        QVERIFY2(stored(k.table, k.key, id, field) != mine, k.what);
    }

    // A stale line in a save whose header change would otherwise stand: the whole save is refused, the
    // header keeps what it had.
    void staleLineTakesTheWholeSave() {
        const int64_t bill = newSale();
        QVERIFY(bill > 0);
        const auto& t = typeOf(14);
        Client a(server.port()), b(server.port());
        a.bind();
        b.bind();
        const int64_t line = int64_t(f->num(QStringLiteral("SELECT IDX FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = %1 AND SNO = 2").arg(bill)));
        const DataPacket head = loadRow(b, QLatin1String(t.header), QStringLiteral("IDX"), bill);
        const DataPacket lineCopy = loadRow(b, QLatin1String(t.lines), QStringLiteral("IDX"), line);
        QVERIFY(saveBillParts(a, 14, bill, Variant(), Variant(modify(lineCopy, {{QStringLiteral("REMARK"), Variant("甲")}}))).ok);
        const Answer r = saveBillParts(b, 14, bill, Variant(modify(head, {{QStringLiteral("REMARK"), Variant("乙的表头")}})),
                                       Variant(modify(lineCopy, {{QStringLiteral("REMARK"), Variant("乙")}})));
        QVERIFY(!r.ok);
        QCOMPARE(r.text, kChangedSince);
        QCOMPARE(f->text(QStringLiteral("SELECT ifnull(REMARK, '') FROM %1 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(bill)), QString());
        QCOMPARE(f->text(QStringLiteral("SELECT REMARK FROM %1 WHERE IDX = %2").arg(QLatin1String(t.lines)).arg(line)), QStringLiteral("甲"));
        // A line another user deleted since: refused as gone, not as a line of another bill.
        f->exec(QStringLiteral("DELETE FROM %1 WHERE IDX = %2").arg(QLatin1String(t.lines)).arg(line));
        const Answer gone = saveBillParts(b, 14, bill, Variant(), Variant(modify(lineCopy, {{QStringLiteral("ZiDingYi1"), Variant("乙")}})));
        QVERIFY(!gone.ok);
        QCOMPARE(gone.text, QStringLiteral("该记录在您打开后已被其他用户删除，请重新打开！"));
    }

    // A partner removed from the list goes with the list's row as loaded: one another clerk changed
    // since is not removed (his change kept); from a list loaded afresh it goes.
    void partnerDeletedFromTheList() {
        const int64_t partner = newPartner(QStringLiteral("CD1"), QStringLiteral("列表删除单位"));
        Client a(server.port()), b(server.port());
        bindAs(a, clerkA);
        bindAs(b, clerkB);
        auto listRow = [&](Client& c) {
            const VariantList r =
                call(c.main, "QDataByStr", {Variant(int32_t(1)), Variant(QString()), Variant(), Variant("QBSCEGetTraUnitBySDUSRID"), Variant(false)});
            DataPacket row;
            if (!r[4].toBool() || !r[2].packet()) return row;
            row.fields = r[2].packet()->fields;
            const int fi = row.fieldIndex(QStringLiteral("IDX"));
            for (const VariantList& v : r[2].packet()->rows)
                if (v[size_t(fi)].toInt64() == partner) row.rows.push_back(v);
            return row;
        };
        auto removeFromList = [&](Client& c, const DataPacket& row) {
            const VariantList r =
                call(c.main, "UDeltaData",
                     {Variant(int32_t(1)), Variant("x"), Variant(remove(row)), Variant(false), Variant(int32_t(partner)), Variant("UBSCEDeleteTradeUnit")});
            return Answer{r[3].toBool(), r[4].toString()};
        };
        const DataPacket listed = listRow(b);
        QCOMPARE(listed.rows.size(), size_t(1));
        const Answer changed = udelta(a, "UBSCEUpdateTradeUt",
                                      Variant(modify(loadRow(a, QStringLiteral("BEIM_TRADEUNIT"), QStringLiteral("IDX"), partner),
                                                     {{QStringLiteral("TELEPHONE"), Variant("甲改的电话")}})));
        QVERIFY2(changed.ok, qPrintable(changed.text));
        const Answer stale = removeFromList(b, listed);
        QVERIFY(!stale.ok);
        QCOMPARE(stale.text, kChangedBeforeDelete);
        QCOMPARE(stored("BEIM_TRADEUNIT", "IDX", partner, QStringLiteral("TELEPHONE")), QStringLiteral("甲改的电话"));
        const Answer fresh = removeFromList(b, listRow(b));
        QVERIFY2(fresh.ok, qPrintable(fresh.text));
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(partner)), 0.0);
    }

    // A bill another clerk audited (or voided) since it was opened keeps what was audited: the save from
    // the open window is refused with the bill's own text.
    void billAuditedMeanwhile() {
        const int64_t bill = newSale();
        QVERIFY(bill > 0);
        const auto& t = typeOf(14);
        Client a(server.port()), b(server.port());
        bindAs(a, clerkA);
        bindAs(b, clerkB);
        const DataPacket head = loadRow(b, QLatin1String(t.header), QStringLiteral("IDX"), bill);
        QVERIFY(postBillAnswer(a.main, t.audit, t.auditMethod, int(bill)).ok);
        const Answer r = saveBillParts(b, 14, bill, Variant(modify(head, {{QStringLiteral("REMARK"), Variant("审核后改")}})), Variant());
        QVERIFY(!r.ok);
        QCOMPARE(r.text, QStringLiteral("单据已审核，不能修改！"));
        QCOMPARE(f->text(QStringLiteral("SELECT ifnull(REMARK, '') FROM %1 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(bill)), QString());
    }

    // A clerk who may not see costs loads a bill with its cost figures empty: his delete of a line or of
    // the bill that nobody changed goes through, a line changed since is still refused, and his change
    // of a line leaves its cost as stored.
    void copyWithoutCostsIsNoStaleCopy() {
        const int64_t bill = newSale();
        QVERIFY(bill > 0);
        const auto& t = typeOf(14);
        const int64_t blind = f->newUser(QStringLiteral("sc"), QStringLiteral("并发丙"), false, true);
        f->exec(
            QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) SELECT %1, OBJECTIDX, 1023 FROM STM_RIGHTOBJECT").arg(blind));
        f->exec(QStringLiteral("UPDATE %1 SET COSTPRICE = 7 WHERE MAINTABLEIDX = %2").arg(QLatin1String(t.lines)).arg(bill));
        f->exec(QStringLiteral("UPDATE %1 SET COSTPRICE = 14, GROSSPROFIT = 86 WHERE IDX = %2").arg(QLatin1String(t.header)).arg(bill));
        Client c(server.port());
        bindAs(c, blind);
        auto lineOf = [&](int sno) {
            return int64_t(f->num(QStringLiteral("SELECT IDX FROM %1 WHERE MAINTABLEIDX = %2 AND SNO = %3").arg(QLatin1String(t.lines)).arg(bill).arg(sno)));
        };
        const DataPacket first = loadRow(c, QLatin1String(t.lines), QStringLiteral("IDX"), lineOf(1));
        QVERIFY(first.rows.at(0).at(size_t(first.fieldIndex(QStringLiteral("COSTPRICE")))).isNull());
        const DataPacket second = loadRow(c, QLatin1String(t.lines), QStringLiteral("IDX"), lineOf(2));
        Answer r = saveBillParts(c, 14, bill, Variant(), Variant(remove(first)));
        QVERIFY2(r.ok, qPrintable(r.text));
        f->exec(QStringLiteral("UPDATE %1 SET REMARK = '甲' WHERE IDX = %2").arg(QLatin1String(t.lines)).arg(lineOf(2)));
        r = saveBillParts(c, 14, bill, Variant(), Variant(remove(second)));
        QVERIFY(!r.ok);
        QCOMPARE(r.text, kChangedBeforeDelete);
        // What he sends in a cost column he could not see changes nothing of it; the rest of his change stands.
        const DataPacket third = loadRow(c, QLatin1String(t.lines), QStringLiteral("IDX"), lineOf(2));
        r = saveBillParts(c, 14, bill, Variant(),
                          Variant(modify(third, {{QStringLiteral("COSTPRICE"), Variant(0.0)}, {QStringLiteral("ZiDingYi1"), Variant("丙")}})));
        QVERIFY2(r.ok, qPrintable(r.text));
        QCOMPARE(f->text(QStringLiteral("SELECT COSTPRICE || '|' || ZiDingYi1 FROM %1 WHERE IDX = %2").arg(QLatin1String(t.lines)).arg(lineOf(2))),
                 QStringLiteral("7|丙"));
        // The bill itself, its cost and gross profit unseen.
        r = saveBillParts(c, 14, bill, Variant(remove(loadRow(c, QLatin1String(t.header), QStringLiteral("IDX"), bill))), Variant());
        QVERIFY2(r.ok, qPrintable(r.text));
    }

    // Every write of the registry has its answer to a colleague's stale copy: its changes come as
    // deltas held to what the client loaded (a case above names it), or it sends no copy (an action on
    // the stored row whose state it checks, grants given or taken by key, new rows only), or it saves one
    // value whole where the last save stands. A write row added without a decision fails here.
    void everyWriteAnswersStaleCopies() {
        enum How { Delta, Action, Grants, Whole, NewRows };
        struct Write {
            const char* name;
            How how;
        };
        static constexpr Write kWrites[] = {
            // Deltas through the resolver (the case of staleCopyIsRefused or the test above that shows it).
            {"USTOGUpdateProductInSto", Delta},  // bill header, bill line
            {"UBSCEUpdateGoods", Delta},         // goods, stock limits
            {"UBSCEUpdateGoodJia", Delta},       // goods prices
            {"UBSCEUpdateTradeUt", Delta},       // partner
            {"UBSCEDeleteTradeUnit", Delta},     // partnerDeletedFromTheList
            {"UBSCEUpdateShouRece", Delta},      // opening receivable
            {"UBSCEUpdateShouPay", Delta},       // opening payable
            {"UBSCEUpdateBankInI", Delta},       // opening money
            {"UBSCEUpdateGoodsort", Delta},      // categories
            {"UUSERUpdateGride", Delta},         // bill-type grid configuration
            {"UpdateGridData", Delta},           // grid layout
            {"UBSCEUpdateGOODPZMTB", Delta},     // kit part
            {"UBSCEUpdateUnitType", Delta},      // unit
            {"UBSCEUpdateStorageInfo", Delta},   // warehouse
            {"UBSCEUpdateTradeUtben", Delta},    // company print data
            {"UQURYUpdateBaojingInfo", Delta},   // alert settings
            {"USYSTUpdateOpraPruview", Delta},   // rightsSaveKeepsOthersBits: the mask loaded beside the mask sent
            // Deltas through the same resolver, without a case of their own.
            {"UBSCEUpdateAreaInfo", Delta},
            {"UBSCEUpdateDepartmentInfo", Delta},
            {"UBSCEUpdateWorkShopInfo", Delta},
            {"UBSCEUpdateInvoiceType", Delta},
            {"UBSCEUpdateBalanceMode", Delta},
            {"UBSCEUpdateIncomPaySort", Delta},
            {"UBSCEUpdateSaveGdType", Delta},
            {"UBSCEUpdateOutInStoType", Delta},
            {"UBSCEUpdateExpenSeitmInfo", Delta},
            {"UBSCEUpdateOtherInCome", Delta},
            {"UBSCEUpdatePaymentAccount", Delta},
            {"UBSCEUpdateUserStm", Delta},
            {"UBSCEUpdateUserTradeUnt", Delta},
            {"UBSCEUpdateAccountSort", Delta},
            {"UBSCEUpdateAccountItem", Delta},
            {"UBSCEUpdateEmployee", Delta},
            {"UBSCEUpdateEmployeeSortInfo", Delta},
            {"UUSERUpdateUser", Delta},
            {"UUSERUpdateUsrGroup", Delta},
            {"UUSERUpdateUsrPrice", Delta},
            {"UUSERUpdateGrpForm", Delta},
            {"UUSERUpdateDesc", Delta},
            // Actions on the stored rows, whose state they check: no copy travels.
            {"USYSTUpdateCancleBill", Action},
            {"UBANKBankIniAudit", Action},
            {"UBANKUpdateShouReceAudit", Action},
            {"UBANKUpdateShouReceUnAudit", Action},
            {"UBANKUpdateShouPayAudit", Action},
            {"UBANKUpdateShouPayUnAudit", Action},
            {"UACNTMONTHBALANCE", Action},
            {"UACNTUNBALANMONTH", Action},
            {"UACNTSYSYEARBALANCE", Action},
            {"UACNTOPENSYSACCOUT", Action},
            {"UACNTUNOPENSYSACCOUT", Action},
            {"UACNTDELETEACCOUNT", Action},
            {"USYSTUpdateAllPruview", Action},    // every right, none, or another operator's
            {"UBSCEUpdateGoodsPinyin", Action},   // initials from the stored names
            {"QBSCEGetCostCompute", Action},      // the one default method
            {"QSYSTGetCodeByDJAndDate", Action},  // the next bill number
            {"QSYSTGetOpraPruview", Action},      // an operator's missing rights rows
            {"UUSERUpdateReBackUp", Action},
            {"UUSERUpdateQingkong", Action},
            {"UUSERExecSQL", Action},  // the caller's own statements
            {"ExecSQL", Action},
            {"UUSERUpdateJBXXQX", Grants},
            // One value saved whole: the last save stands.
            {"SaveReport", Whole},          // a print layout
            {"QSYSTGetBackUpSelf", Whole},  // the two backup times of a set
            {"UUSERUpdateNewPass", Whole},
            {"UUSERUpdateCorpPass", Whole},
            {"UREPTExcelImportGoods", NewRows},
            {"UREPTExcelSaveDelta", NewRows},
            {"UACNTCREATEDATABASE", NewRows},
            {"UACNTADDACCOUNT", NewRows},
        };
        QHash<QString, How> decided;
        for (const Write& w : kWrites) decided.insert(QString::fromLatin1(w.name).toUpper(), w.how);
        // The bill catalogue's own rows: a money bill's save sends deltas (line of a receipt, settled
        // bill of a receipt); audits, red reversals and stops act on the stored bill.
        for (const server::posting::BillType& t : server::posting::allBillTypes()) {
            for (const char* c : {t.audit, t.unaudit, t.stop})
                if (c) decided.insert(QString::fromLatin1(c).toUpper(), Action);
            if (const server::posting::MoneyBill* m = t.cash) {
                decided.insert(QString::fromLatin1(m->save).toUpper(), Delta);
                for (const char* c : {m->audit, m->unaudit})
                    if (c) decided.insert(QString::fromLatin1(c).toUpper(), Action);
            }
        }
        QStringList writes, undecided;
        for (const server::CommandDef* d : server::CommandRegistry::instance().all())
            if (d->access == server::Access::Write) writes << QString::fromLatin1(d->name).toUpper();
        for (int i = 0; i < server::queryMethodCount(); ++i)
            if (server::queryMethodAt(i).access == server::Access::Write) writes << QString::fromLatin1(server::queryMethodAt(i).name).toUpper();
        for (const QString& w : writes)
            if (!decided.contains(w)) undecided << w;
        QVERIFY2(undecided.isEmpty(), qPrintable(QStringLiteral("write rows without a decision on stale copies: ") + undecided.join(QLatin1Char(' '))));
        for (const Write& w : kWrites) QVERIFY2(writes.contains(QString::fromLatin1(w.name).toUpper()), w.name);
    }

    // The rights grid sends whole masks: a save changes only the bits its sender changed, so the right a
    // second administrator granted meanwhile stands, and a bit the sender cleared goes.
    void rightsSaveKeepsOthersBits() {
        Client a(server.port()), b(server.port());
        a.bind();
        b.bind();
        const int64_t op = f->newUser(QStringLiteral("cop"), QStringLiteral("并发操作员"), false, false);
        QVERIFY(op > 1);
        // The rights rows are made when the grid is first read.
        QVERIFY(call(a.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(op)), Variant(), Variant("QSYSTGetOpraPruview"), Variant(false)})[4].toBool());
        const int64_t idx = int64_t(f->num(QStringLiteral("SELECT p.IDX FROM STM_OPRATORPURVIEW p JOIN STM_RIGHTOBJECT o ON o.OBJECTIDX = p.OBJECTIDX "
                                                          "WHERE p.OPRATORIDX = %1 AND (o.LimitType & 7) = 7 ORDER BY p.IDX LIMIT 1")
                                               .arg(op)));
        QVERIFY(idx > 0);
        f->exec(QStringLiteral("UPDATE STM_OPRATORPURVIEW SET PURVIEWIDX = 4 WHERE IDX = %1").arg(idx));
        auto save = [&](Client& c, int sent, int old) {
            DataPacket p;
            p.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0}, FieldDef{QStringLiteral("LimitVal"), FieldType::Integer, 0},
                        FieldDef{QStringLiteral("LimitOld"), FieldType::Integer, 0}};
            p.rows.push_back({Variant(int32_t(idx)), Variant(int32_t(sent)), Variant(int32_t(old))});
            const VariantList r = call(c.main, "UTwoDeltaData",
                                       {Variant(int32_t(0)), Variant(int32_t(0)), Variant(""), Variant(p), Variant(int32_t(1)), Variant(false), Variant(),
                                        Variant("USYSTUpdateOpraPruview")});
            return r[5].toBool();
        };
        auto mask = [&] { return int(f->num(QStringLiteral("SELECT PURVIEWIDX FROM STM_OPRATORPURVIEW WHERE IDX = %1").arg(idx))); };
        // Both loaded 4; the first grants 1, the second grants 2 and withdraws 4.
        QVERIFY(save(a, 4 | 1, 4));
        QCOMPARE(mask(), 5);
        QVERIFY(save(b, 2, 4));
        QCOMPARE(mask(), 3);
    }
};

QTEST_GUILESS_MAIN(StaleTest)
#include "test_stale.moc"
