// Rights and reads on every path, tried as an insider with a narrow log-in would: user administration
// decides on the stored rows, keys and bill numbers belong to the server, free-SQL writes carry the
// rights of the window that owns the table, and free SQL and the commands show a user the same data
// (cost columns, granted partners, his own bills).
#include "LiveAppServer.h"
#include "ServerSession.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace belq;
using namespace belq::test;

namespace {

const QString kDb = QStringLiteral("Quorvel_demo");

// Fixtures through the server's own statements (the test hook): users, rights, grants and bills are
// not tables a client may write with its own SQL.
void fixture(Client& c, const QString& sql) { call(c.main, "TestExecSQL", {Variant(sql)}); }

Variant scalar(Client& c, const QString& sql) {
    const FreeSqlAnswer a = freeSqlAnswer(c, true, sql);
    return a.ok ? a.first() : Variant(QStringLiteral("<%1>").arg(a.error));
}

// One modify row of the user records: the fields named, with the originals the client claims and the
// values it sends, every field marked changed.
DeltaPacket userRow(int idx, const QList<std::tuple<QString, Variant, Variant>>& fields) {
    DeltaPacket d;
    d.fields.push_back(FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false});
    DeltaRow r;
    r.kind = ChangeKind::Modify;
    r.original.push_back(Variant(int32_t(idx)));
    r.current.push_back(Variant());
    r.changed.push_back(false);
    // The client sends the whole record; code and name unchanged.
    for (const char* f : {"USRCOD", "USRNAM"}) {
        d.fields.push_back(FieldDef{QString::fromLatin1(f), FieldType::String, 0, false});
        r.original.push_back(Variant(QStringLiteral("claimed")));
        r.current.push_back(Variant());
        r.changed.push_back(false);
    }
    for (const auto& [name, before, after] : fields) {
        d.fields.push_back(FieldDef{name, FieldType::String, 0, false});
        r.original.push_back(before);
        r.current.push_back(after);
        r.changed.push_back(true);
    }
    d.rows.push_back(r);
    return d;
}
std::pair<bool, QString> updateUser(Client& c, const DeltaPacket& d) {
    const VariantList r = call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("x"), Variant(d), Variant(false), Variant(), Variant("UUSERUpdateUser")});
    return {r[3].toBool(), r[4].toString()};
}

const QString kDigest = QStringLiteral("0123456789ABCDEF");

// An answer's flag and text.
struct Said {
    bool ok = false;
    QString text;
};
Said said(const VariantList& r, size_t flag, size_t text) { return {r[flag].toBool(), r[text].toString()}; }

// UDeltaData(account set or user, name or page, delta, flag, parameter, command).
Said deltaCall(Client& c, const char* command, const Variant& first, const Variant& second, const DeltaPacket& d, const Variant& param = Variant()) {
    return said(call(c.main, "UDeltaData", {first, second, Variant(d), Variant(false), param, Variant(command)}), 3, 4);
}
// UTwoDeltaData(kind, operator, '', packet or source, account set, flag, error, command): the rights commands.
Said rightsCall(Client& c, const char* command, int kind, int op, const Variant& packet) {
    return said(call(c.main, "UTwoDeltaData",
                     {Variant(int32_t(kind)), Variant(int32_t(op)), Variant(""), packet, Variant(int32_t(1)), Variant(false), Variant(), Variant(command)}),
                5, 6);
}
// The rights window's save rows: (rights row key, new mask).
Variant maskRows(const QList<std::pair<int64_t, int>>& rows) {
    DataPacket p;
    p.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("LimitVal"), FieldType::Integer, 0, false}};
    for (const auto& [idx, mask] : rows) p.rows.push_back({Variant(int32_t(idx)), Variant(int32_t(mask))});
    return Variant(std::move(p));
}

}  // namespace

class RightsTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    // manager: user management (212) without SYS; admin2: a system user; clerk: no rights at all,
    // no price visibility, no other users' bills, one partner granted.
    int manager = 0, admin2 = 0, clerk = 0;

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), "AppServer did not start");
        Client c(server.port());
        c.bind();
        manager = addUser(c, "mgr", QStringLiteral("经理"));
        admin2 = addUser(c, "adm2", QStringLiteral("管理员二"), true, true, true);
        clerk = addUser(c, "clerk", QStringLiteral("店员"));
        QVERIFY(manager > 1 && admin2 > 1 && clerk > 1);
        fixture(
            c, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (212, %1, 7), (212, %2, 7)").arg(manager).arg(admin2));
    }

    // The user records: what a row changes is read from the database, whatever the delta claims.
    void userAdministrationDecidesOnStoredRows() {
        Client c(server.port());
        c.bind();
        Client mgr(server.port());
        mgr.bind(manager);
        Client adm(server.port());
        adm.bind(admin2);
        const Variant t(true), f(false);
        const struct {
            const char* what;
            Client* who;
            int target;
            QList<std::tuple<QString, Variant, Variant>> fields;
            bool ok;
            const char* text;
        } cases[] = {
            {"own flags claimed as already set",
             &mgr,
             manager,
             {{"SYS", t, t}, {"LOOKPRICE", t, t}, {"LOOKOTHERBILL", t, t}},
             false,
             "不能修改自己的用户资料（密码除外）！"},
            {"own flags raised openly", &mgr, manager, {{"LOOKPRICE", f, t}}, false, "不能修改自己的用户资料（密码除外）！"},
            {"a system user's password", &mgr, admin2, {{"PWD", Variant(""), Variant(kDigest)}}, false, "只有管理员才能修改管理员的用户资料！"},
            {"a system user's name", &mgr, admin2, {{"USRNAM", Variant("管理员二"), Variant("x")}}, false, "只有管理员才能修改管理员的用户资料！"},
            // The clerk holds nothing the manager does not: the manager might have made him with a password.
            {"the password of a user who holds no more than he", &mgr, clerk, {{"PWD", Variant(""), Variant(kDigest)}}, true, ""},
            {"SYS given by a non-administrator", &mgr, clerk, {{"SYS", t, t}}, false, "只有管理员才能设置管理员！"},
            {"an administrator raising his own price flag", &adm, admin2, {{"LOOKPRICE", t, t}, {"LOOKDanwei", t, t}}, false, "不能提高自己的权限！"},
            {"another user's price flag the manager does not hold", &mgr, clerk, {{"LOOKPRICE", f, t}}, false, "不能授予或取消自己没有的权限：查看成本价！"},
            // what the window is for
            {"own password", &mgr, manager, {{"PWD", Variant(""), Variant(kDigest)}}, true, ""},
            {"another user's name, the password sent as given",
             &mgr,
             clerk,
             {{"USRNAM", Variant("店员"), Variant("店员甲")}, {"PWD", Variant(""), Variant("")}},
             true,
             ""},
            {"the administrator resets a password", &adm, clerk, {{"PWD", Variant(""), Variant("")}}, true, ""},
            {"an administrator lowers his own flag", &adm, admin2, {{"LOOKOTHERBILL", t, f}}, true, ""},
        };
        // The manager and the clerk start without SYS and without price visibility; adm2's LOOKPRICE is
        // stored 1, LOOKDanwei 0.
        fixture(c, QStringLiteral("update STM_USR set LOOKPRICE = 1, LOOKDanwei = 0 where IDX = %1").arg(admin2));
        for (const auto& k : cases) {
            const auto [ok, text] = updateUser(*k.who, userRow(k.target, k.fields));
            QVERIFY2(ok == k.ok, k.what);
            if (!k.ok) QVERIFY2(text.contains(QString::fromUtf8(k.text)), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.what), text)));
        }
        QCOMPARE(scalar(c, QStringLiteral("select SYS + LOOKPRICE + LOOKOTHERBILL from STM_USR where IDX = %1").arg(manager)).toInt(), 0);
        QCOMPARE(scalar(c, QStringLiteral("select LOOKPRICE from STM_USR where IDX = %1").arg(clerk)).toInt(), 0);
        QCOMPARE(scalar(c, QStringLiteral("select LOOKDanwei from STM_USR where IDX = %1").arg(admin2)).toInt(), 0);
        QCOMPARE(scalar(c, QStringLiteral("select USRNAM from STM_USR where IDX = %1").arg(admin2)).toString(), QStringLiteral("管理员二"));
        // Written: the manager's own password, the administrator's own flag; never another record of an
        // administrator (PWD itself reads as NULL through free SQL).
        QCOMPARE(scalar(c, QStringLiteral("select ifnull(UPDATEDEGREE, 0) from STM_USR where IDX = %1").arg(manager)).toInt(), 1);
        QCOMPARE(scalar(c, QStringLiteral("select ifnull(UPDATEDEGREE, 0) from STM_USR where IDX = %1").arg(admin2)).toInt(), 1);
        // A non-administrator gives himself no grants or price columns either, nor does a SYS user.
        for (Client* who : {&mgr, &adm}) {
            DeltaPacket g;
            g.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("USERIDX"), FieldType::Integer, 0, false},
                        FieldDef{QStringLiteral("TRADEUNITIDX"), FieldType::Integer, 0, false}};
            DeltaRow r;
            r.kind = ChangeKind::Insert;
            const int self = who == &mgr ? manager : admin2;
            r.current = {Variant(), Variant(int32_t(self)), Variant(int32_t(1))};  // a partner for himself
            g.rows.push_back(r);
            fixture(c, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (215, %1, 7)").arg(self));
            const VariantList a = call(who->main, "UDeltaData",
                                       {Variant(int32_t(self)), Variant("0"), Variant(g), Variant(false), Variant(int32_t(1)), Variant("UUSERUpdateJBXXQX")});
            QVERIFY(!a[3].toBool());
            QCOMPARE(a[4].toString(), QStringLiteral("不能修改自己的授权！"));
        }
    }

    // Nobody hands on more than he holds. The deputy administers users, rights, grants and price columns
    // (212, 214, 215, 217) without being an administrator: he sees costs but not other users' bills, is
    // granted one partner and one warehouse, holds Look and Add of the sales bill (14) and the sales price
    // column. The teller is his colleague; adm2 a system user.
    void handingOnIsBoundedByWhatOneHolds() {
        Client c(server.port());
        c.bind();
        const int deputy = addUser(c, "deputy", QStringLiteral("副手"), false, true, false);
        const int teller = addUser(c, "teller", QStringLiteral("出纳"));
        QVERIFY(deputy > 1 && teller > 1);
        const int partnerA = scalar(c, QStringLiteral("select min(IDX) from BEIM_TRADEUNIT")).toInt();
        const int partnerB = scalar(c, QStringLiteral("select max(IDX) from BEIM_TRADEUNIT")).toInt();
        const int storeW = scalar(c, QStringLiteral("select min(IDX) from DEIM_STM")).toInt();
        const int storeW2 = scalar(c, QStringLiteral("select max(IDX) from DEIM_STM")).toInt();
        QVERIFY(partnerA != partnerB && storeW != storeW2);
        fixture(c, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (212, %1, 7), (214, %1, 7), (215, %1, 7), "
                                  "(217, %1, 7), (14, %1, 3), (14, %2, 64), (14, %3, 1023)")
                       .arg(deputy)
                       .arg(teller)
                       .arg(admin2));
        fixture(c, QStringLiteral("insert into BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) values (%1, %2), (%3, %4); "
                                  "insert into STM_USRSTM (UserIDX, STMIDX) values (%1, %5); insert into STM_USRPRICE (USERIDX, SALEPRICE) values (%1, 1)")
                       .arg(deputy)
                       .arg(partnerA)
                       .arg(teller)
                       .arg(partnerB)
                       .arg(storeW));
        Client dep(server.port());
        dep.bind(deputy);
        auto count = [&](const QString& sql) { return scalar(c, sql).toInt(); };
        auto mask = [&](int user, int object) {
            return count(QStringLiteral("select PURVIEWIDX from STM_OPRATORPURVIEW where OPRATORIDX = %1 and OBJECTIDX = %2").arg(user).arg(object));
        };
        auto check = [](const char* what, const Said& got, bool ok, const QString& text) {
            QVERIFY2(got.ok == ok, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(what), got.text)));
            if (!ok) QVERIFY2(got.text.contains(text), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(what), got.text)));
        };
        const QString beyond = QStringLiteral("不能授予或取消自己没有的权限：");
        const QString adminRights = QStringLiteral("只有管理员才能修改管理员的权限！");

        // Grants: only items granted to the deputy are given or taken away; the administrator is unbounded.
        {
            auto grants = [&](Client& who, int page, ChangeKind kind, const char* userColumn, const char* keyColumn, int item) {
                const ChangeFields row{{QStringLiteral("IDX"), Variant()},
                                       {QLatin1String(userColumn), Variant(int64_t(teller))},
                                       {QLatin1String(keyColumn), Variant(int64_t(item))}};
                return deltaCall(who, "UUSERUpdateJBXXQX", Variant(int32_t(teller)), Variant(QString::number(page)),
                                 kind == ChangeKind::Insert ? oneRowDelta(kind, {}, row) : oneRowDelta(kind, row), Variant(int32_t(1)));
            };
            const QString partnerRefused = QStringLiteral("您没有使用该往来单位的权限！"), storeRefused = QStringLiteral("您没有使用该仓库的权限！");
            const QString tellerPartner = QStringLiteral("select count(*) from BEIM_USERTRADEUNIT where USERIDX = %1 and TRADEUNITIDX = %2").arg(teller);
            const QString tellerStore = QStringLiteral("select count(*) from STM_USRSTM where UserIDX = %1 and STMIDX = %2").arg(teller);
            check("partner A given", grants(dep, 0, ChangeKind::Insert, "USERIDX", "TRADEUNITIDX", partnerA), true, {});
            QCOMPARE(count(tellerPartner.arg(partnerA)), 1);
            check("partner B taken away", grants(dep, 0, ChangeKind::Delete, "USERIDX", "TRADEUNITIDX", partnerB), false, partnerRefused);
            QCOMPARE(count(tellerPartner.arg(partnerB)), 1);
            check("warehouse W given", grants(dep, 1, ChangeKind::Insert, "UserIDX", "STMIDX", storeW), true, {});
            check("warehouse W2 given", grants(dep, 1, ChangeKind::Insert, "UserIDX", "STMIDX", storeW2), false, storeRefused);
            QCOMPARE(count(tellerStore.arg(storeW2)), 0);
            check("partner A taken away", grants(dep, 0, ChangeKind::Delete, "USERIDX", "TRADEUNITIDX", partnerA), true, {});
            QCOMPARE(count(tellerPartner.arg(partnerA)), 0);
            // Two such colleagues cannot open everything to each other: the teller, given the grants
            // window and granted partner B, gives it to nobody he does not hold it for.
            check("warehouse W2 given by the administrator", grants(c, 1, ChangeKind::Insert, "UserIDX", "STMIDX", storeW2), true, {});
            QCOMPARE(count(tellerStore.arg(storeW2)), 1);
            check("warehouse W2 taken away by the deputy", grants(dep, 1, ChangeKind::Delete, "UserIDX", "STMIDX", storeW2), false, storeRefused);
            QCOMPARE(count(tellerStore.arg(storeW2)), 1);
            // An administrator's grants are not his to change.
            const ChangeFields adm2Row{{QStringLiteral("IDX"), Variant()},
                                       {QStringLiteral("USERIDX"), Variant(int64_t(admin2))},
                                       {QStringLiteral("TRADEUNITIDX"), Variant(int64_t(partnerA))}};
            check(
                "a grant to a system user",
                deltaCall(dep, "UUSERUpdateJBXXQX", Variant(int32_t(admin2)), Variant("0"), oneRowDelta(ChangeKind::Insert, {}, adm2Row), Variant(int32_t(1))),
                false, adminRights);
        }

        // Rights masks, bit by bit: only bits of his own mask of the object, either way.
        fixture(c, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) select OBJECTIDX, %1, 0 from STM_RIGHTOBJECT "
                                  "where OBJECTIDX not in (select OBJECTIDX from STM_OPRATORPURVIEW where OPRATORIDX = %1)")
                       .arg(teller));
        const int64_t tellerSales = count(QStringLiteral("select IDX from STM_OPRATORPURVIEW where OPRATORIDX = %1 and OBJECTIDX = 14").arg(teller));
        const int64_t adm2Sales = count(QStringLiteral("select IDX from STM_OPRATORPURVIEW where OPRATORIDX = %1 and OBJECTIDX = 14").arg(admin2));
        const int salesLimit = count(QStringLiteral("select LimitType from STM_RIGHTOBJECT where OBJECTIDX = 14"));
        QVERIFY((salesLimit & (3 | 64 | 128)) == (3 | 64 | 128));
        {
            const struct {
                const char* what;
                int64_t row;
                int to;
                bool ok;
                QString text;
                int after;  // the row's mask after the call
            } cases[] = {
                {"Look and Add given (his own)", tellerSales, 64 | 3, true, {}, 64 | 3},
                {"Audit taken away (not his)", tellerSales, 3, false, beyond + QStringLiteral("销售"), 64 | 3},
                {"UnAudit given (not his)", tellerSales, 64 | 128 | 3, false, beyond, 64 | 3},
                {"Add taken away (his own)", tellerSales, 64 | 1, true, {}, 64 | 1},
                {"a system user's mask lowered", adm2Sales, 1, false, adminRights, 1023},
            };
            for (const auto& k : cases) {
                check(k.what, rightsCall(dep, "USYSTUpdateOpraPruview", 0, 0, maskRows({{k.row, k.to}})), k.ok, k.text);
                QVERIFY2(count(QStringLiteral("select PURVIEWIDX from STM_OPRATORPURVIEW where IDX = %1").arg(k.row)) == k.after, k.what);
            }
        }
        // "All" is all he holds: set all gives his bits of each object and leaves the teller's others;
        // clear all takes his bits away and leaves the others; nothing of an object he holds nothing of.
        const int backupBefore = mask(teller, 219);
        check("set all", rightsCall(dep, "USYSTUpdateAllPruview", 1, teller, Variant()), true, {});
        QCOMPARE(mask(teller, 14), 64 | 3);
        QCOMPARE(mask(teller, 212), 7 & count(QStringLiteral("select LimitType from STM_RIGHTOBJECT where OBJECTIDX = 212")));
        QCOMPARE(mask(teller, 219), backupBefore);
        check("clear all", rightsCall(dep, "USYSTUpdateAllPruview", 2, teller, Variant()), true, {});
        QCOMPARE(mask(teller, 14), 64);
        QCOMPARE(mask(teller, 212), 0);
        // A copy gives exactly the source's masks: from the system user (every bit) it is refused whole.
        check("copy from a system user", rightsCall(dep, "USYSTUpdateAllPruview", 3, teller, Variant(int32_t(admin2))), false, beyond);
        QCOMPARE(mask(teller, 14), 64);
        // An administrator's rights: not by set all, clear all or copy.
        for (int kind : {1, 2, 3}) {
            check("an administrator's rights in bulk", rightsCall(dep, "USYSTUpdateAllPruview", kind, admin2, Variant(int32_t(teller))), false, adminRights);
            QCOMPARE(mask(admin2, 14), 1023);
        }

        // User flags, on a new user and an existing one: only those he holds (LOOKPRICE), never the
        // others, so no second account of more than his own.
        {
            auto newUser = [&](Client& who, const char* code, const ChangeFields& flags) {
                ChangeFields row{{QStringLiteral("IDX"), Variant()},
                                 {QStringLiteral("USRCOD"), Variant(QString::fromLatin1(code))},
                                 {QStringLiteral("USRNAM"), Variant(QString::fromLatin1(code))},
                                 {QStringLiteral("GRPIDX"), Variant(int64_t(1))},
                                 {QStringLiteral("PWD"), Variant(kDigest)},
                                 {QStringLiteral("SYS"), Variant(false)}};
                row += flags;
                return deltaCall(who, "UUSERUpdateUser", Variant(int32_t(1)), Variant("x"), oneRowDelta(ChangeKind::Insert, {}, row));
            };
            const Variant t(true), f(false);
            const ChangeFields allOn{{QStringLiteral("LOOKPRICE"), t}, {QStringLiteral("LOOKOTHERBILL"), t}, {QStringLiteral("LOOKDanwei"), t},
                                     {QStringLiteral("LOOKGoods"), t}, {QStringLiteral("LOOKCangku"), t},    {QStringLiteral("LOOKZhanghu"), t}};
            const struct {
                const char* what;
                const char* code;
                ChangeFields flags;
                bool ok;
                const char* text;
            } cases[] = {
                // Every flag he lacks, named at once.
                {"the window's new user: every flag", "dep1", allOn, false,
                 "不能授予或取消自己没有的权限：查看他人单据、所有往来单位使用权、所有货品使用权、所有仓库使用权、所有银行帐户使用权！"},
                {"all warehouses",
                 "dep2",
                 {{QStringLiteral("LOOKPRICE"), f}, {QStringLiteral("LOOKOTHERBILL"), f}, {QStringLiteral("LOOKCangku"), t}},
                 false,
                 "所有仓库使用权"},
                {"all money accounts",
                 "dep3",
                 {{QStringLiteral("LOOKPRICE"), f}, {QStringLiteral("LOOKOTHERBILL"), f}, {QStringLiteral("LOOKZhanghu"), t}},
                 false,
                 "所有银行帐户使用权"},
                {"costs, which he sees", "dep4", {{QStringLiteral("LOOKPRICE"), t}, {QStringLiteral("LOOKOTHERBILL"), f}}, true, ""},
                // Other users' bills are a new user's by default (the column's default): not from him.
                {"the flags left to their defaults", "dep5", {}, false, "查看他人单据"},
            };
            for (const auto& k : cases) check(k.what, newUser(dep, k.code, k.flags), k.ok, QString::fromUtf8(k.text));
            QCOMPARE(count(QStringLiteral("select count(*) from STM_USR where USRCOD in ('dep1', 'dep2', 'dep3', 'dep5')")), 0);
            QCOMPARE(count(QStringLiteral(
                         "select LOOKPRICE + LOOKOTHERBILL + LOOKDanwei + LOOKGoods + LOOKCangku + LOOKZhanghu from STM_USR where USRCOD = 'dep4'")),
                     1);
            // The new user's rights: "all" is what the deputy holds.
            const int dep4 = count(QStringLiteral("select IDX from STM_USR where USRCOD = 'dep4'"));
            check("set all on his new user", rightsCall(dep, "USYSTUpdateAllPruview", 1, dep4, Variant()), true, {});
            QCOMPARE(mask(dep4, 14), 3);
            QCOMPARE(mask(dep4, 219), 0);
            QCOMPARE(count(QStringLiteral("select sum(PURVIEWIDX) from STM_OPRATORPURVIEW where OPRATORIDX = %1").arg(dep4)),
                     count(QStringLiteral("select sum(PURVIEWIDX & o.LimitType) from STM_OPRATORPURVIEW p join STM_RIGHTOBJECT o on o.OBJECTIDX = p.OBJECTIDX "
                                          "where p.OPRATORIDX = %1")
                               .arg(deputy)));
            const auto [danweiOk, danweiText] = updateUser(dep, userRow(teller, {{"LOOKDanwei", f, t}}));
            check("an existing user's all-partners flag", Said{danweiOk, danweiText}, false, QStringLiteral("所有往来单位使用权"));
            QCOMPARE(count(QStringLiteral("select LOOKDanwei from STM_USR where IDX = %1").arg(teller)), 0);
            const auto [priceOk, priceText] = updateUser(dep, userRow(teller, {{"LOOKPRICE", f, t}}));
            QVERIFY2(priceOk, qPrintable(priceText));
            // The administrator is unbounded.
            check("the administrator's new user: every flag", newUser(c, "adm9", allOn), true, {});
        }

        // Price columns: the sales price column, which he sees; not the purchase price.
        {
            auto priceRow = [&](const char* column) {
                const ChangeFields row{
                    {QStringLiteral("IDX"), Variant()}, {QStringLiteral("USERIDX"), Variant(int64_t(teller))}, {QLatin1String(column), Variant(true)}};
                return deltaCall(dep, "UUSERUpdateUsrPrice", Variant(int32_t(1)), Variant("x"), oneRowDelta(ChangeKind::Insert, {}, row));
            };
            check("the purchase price column", priceRow("STOCKPRICE"), false, beyond + QStringLiteral("采购单价"));
            check("the sales price column", priceRow("SALEPRICE"), true, {});
            QCOMPARE(count(QStringLiteral("select SALEPRICE + STOCKPRICE from STM_USRPRICE where USERIDX = %1").arg(teller)), 1);
        }

        // The administrator gives every right, whoever held what.
        check("the administrator's set all", rightsCall(c, "USYSTUpdateAllPruview", 1, teller, Variant()), true, {});
        QCOMPARE(mask(teller, 14), salesLimit & 1023);
    }

    // A user who manages users without being an administrator resets the password of a user who holds
    // nothing he does not (the user he might have made with that password), and is told what the user
    // holds beyond him otherwise: a rights bit, a flag, a price column, a grant. An administrator's
    // password is not his to set; the administrator sets any but user 1's.
    void aDeputyResetsWhomHeCouldHaveMade() {
        Client c(server.port());
        c.bind();
        const int deputy = addUser(c, "resetter", QStringLiteral("副手二"));
        QVERIFY(deputy > 1);
        const int warehouse = scalar(c, QStringLiteral("select min(IDX) from DEIM_STM")).toInt();
        const int otherWarehouse = scalar(c, QStringLiteral("select max(IDX) from DEIM_STM")).toInt();
        QVERIFY(warehouse != otherWarehouse);
        fixture(c, QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (212, %1, 7), (14, %1, 3); "
                                  "insert into STM_USRSTM (UserIDX, STMIDX) values (%1, %2); insert into STM_USRPRICE (USERIDX, SALEPRICE) values (%1, 1)")
                       .arg(deputy)
                       .arg(warehouse));
        struct Target {
            const char* code;
            std::function<QString(int)> holds;  // the statements that give the user what he holds
            const char* refusal;                // empty: reset
        };
        const Target targets[] = {
            {"rs_same",
             [&](int u) {
                 return QStringLiteral(
                            "insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (14, %1, 1); insert into STM_USRSTM "
                            "(UserIDX, STMIDX) values (%1, %2); insert into STM_USRPRICE (USERIDX, SALEPRICE) values (%1, 1)")
                     .arg(u)
                     .arg(warehouse);
             },
             ""},
            {"rs_bit", [](int u) { return QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (14, %1, 64)").arg(u); },
             "的权限"},
            {"rs_flag", [](int u) { return QStringLiteral("update STM_USR set LOOKPRICE = 1, LOOKCangku = 1 where IDX = %1").arg(u); },
             "查看成本价、所有仓库使用权"},
            {"rs_price", [](int u) { return QStringLiteral("insert into STM_USRPRICE (USERIDX, STOCKPRICE) values (%1, 1)").arg(u); }, "采购单价"},
            {"rs_grant", [&](int u) { return QStringLiteral("insert into STM_USRSTM (UserIDX, STMIDX) values (%1, %2)").arg(u).arg(otherWarehouse); },
             "仓库授权（1项）"},
            {"rs_admin", [](int u) { return QStringLiteral("update STM_USR set SYS = 1 where IDX = %1").arg(u); }, "只有管理员才能修改管理员的密码！"},
        };
        Client dep(server.port());
        dep.bind(deputy);
        auto reset = [&](Client& who, int user, const QString& digest) {
            return said(call(who.main, "UDeltaData",
                             {Variant(int32_t(user)), Variant(digest), Variant(int32_t(1)), Variant(false), Variant(), Variant("UUSERUpdateNewPass")}),
                        3, 4);
        };
        // Whether the user logs in with the digest (the stored password is never read back).
        auto logsIn = [&](int user, const QString& digest) {
            Client probe(server.port());
            probe.bind();
            return call(probe.main, "QDataByIntAndStr",
                        {Variant(int32_t(1)), Variant(int32_t(user)), Variant(digest), Variant(), Variant("QUSERCheckLogin"), Variant(false)})[5]
                .toBool();
        };
        for (const Target& t : targets) {
            const int user = addUser(c, t.code, QString::fromLatin1(t.code));
            QVERIFY(user > 1);
            fixture(c, t.holds(user));
            const Said got = reset(dep, user, kDigest);
            const bool refused = *t.refusal != 0;
            QVERIFY2(got.ok == !refused, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(t.code), got.text)));
            if (refused) {
                QVERIFY2(got.text.contains(QString::fromUtf8(t.refusal)), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(t.code), got.text)));
                if (qstrcmp(t.code, "rs_admin") != 0) QVERIFY2(got.text.startsWith(QStringLiteral("不能修改该用户的密码：")), qPrintable(got.text));
            }
            QVERIFY2(logsIn(user, refused ? QString() : kDigest), t.code);
            // The administrator resets every one of them.
            const Said byAdmin = reset(c, user, QString());
            QVERIFY2(byAdmin.ok, qPrintable(byAdmin.text));
            QVERIFY2(logsIn(user, QString()), t.code);
        }
        // The same rule through the user record's save.
        const int same = scalar(c, QStringLiteral("select IDX from STM_USR where USRCOD = 'rs_same'")).toInt();
        const int priced = scalar(c, QStringLiteral("select IDX from STM_USR where USRCOD = 'rs_price'")).toInt();
        QVERIFY(updateUser(dep, userRow(same, {{"PWD", Variant(""), Variant(kDigest)}})).first);
        QVERIFY(logsIn(same, kDigest));
        const auto [pricedOk, pricedText] = updateUser(dep, userRow(priced, {{"PWD", Variant(""), Variant(kDigest)}}));
        QVERIFY(!pricedOk);
        QVERIFY2(pricedText.contains(QStringLiteral("采购单价")), qPrintable(pricedText));
        // Without the modify right of the user management no other user's password at all.
        fixture(c, QStringLiteral("update STM_OPRATORPURVIEW set PURVIEWIDX = 1 where OPRATORIDX = %1 and OBJECTIDX = 212").arg(deputy));
        const Said noRight = reset(dep, same, QString());
        QVERIFY(!noRight.ok);
        QCOMPARE(noRight.text, QStringLiteral("只能修改自己的密码！"));
    }

    // Key counters and bill numbers are the server's: no free SQL writes them or a key column, a full
    // day answers so, and a key past what the books hold is refused instead of cut.
    void keysAndNumbersBelongToTheServer_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("key counter to 2^32 + 5") << QStringLiteral("update stm_idx set IDXVAL = 4294967301 where TBLNAM = 'BEIM_UNIT'");
        QTest::newRow("key counter to 2^63 - 1") << QStringLiteral("update stm_idx set IDXVAL = 9223372036854775807");
        QTest::newRow("counters deleted") << QStringLiteral("DELETE FROM stm_idx");
        QTest::newRow("number counter to 99999") << QStringLiteral("update stm_idx set idxval = 99999 where pfx = 'XSKD'");
        QTest::newRow("the client's own bump") << QStringLiteral("update stm_idx set idxval=idxval+1 where pfx='XSKD' and dte='2026-01-05'");
        QTest::newRow("a counter row added") << QStringLiteral("INSERT INTO stm_idx (pfx, dte, idxval) VALUES ('XSKD', '2026-01-06', -5)");
        QTest::newRow("a category key moved") << QStringLiteral("update BEIM_GOODSORT set IDX = 4294967301 where IDX = (select max(IDX) from BEIM_GOODSORT)");
        QTest::newRow("a category re-parented") << QStringLiteral("update BEIM_GOODSORT set PareantIDX = 0");
        QTest::newRow("a layout key moved") << QStringLiteral("update Report set ID = ID + 1000000");
        QTest::newRow("a category inserted") << QStringLiteral("insert into BEIM_GOODSORT (IDX, SortCode, SortName) values (2147483647, '999', 'x')");
    }
    void keysAndNumbersBelongToTheServer() {
        QFETCH(QString, sql);
        Client c(server.port());
        c.bind();  // even the super user
        const FreeSqlAnswer a = freeSqlAnswer(c, false, sql);
        QVERIFY2(!a.ok, qPrintable(sql));
        // The refusal names the table it refused.
        QVERIFY2(a.error.startsWith(QStringLiteral("拒绝执行：语句中有不允许的操作（")), qPrintable(a.error));
        static const QRegularExpression target(QStringLiteral(R"(^(?:update|delete from|insert into) (\w+))"), QRegularExpression::CaseInsensitiveOption);
        const QString table = target.match(sql).captured(1);
        QVERIFY(!table.isEmpty());
        QVERIFY2(a.error.contains(table, Qt::CaseInsensitive), qPrintable(a.error));
    }

    void fullDaysAndUsedUpKeys() {
        Client c(server.port());
        c.bind();
        auto code = [&](const QString& day, bool take, QString* error = nullptr) {
            VariantList a{Variant(int32_t(14)),
                          Variant(int32_t(1)),
                          Variant(QDate::fromString(day, Qt::ISODate)),
                          Variant(0.0),
                          Variant(),
                          Variant(),
                          Variant("QSYSTGetCodeByDJAndDate"),
                          Variant(take)};
            c.main.call(QStringLiteral("QTwoDataByIntAndDate"), a);
            if (error) *error = a[4].toString() + a[5].toString();
            return a[7].toBool() ? a[4].toString() : QString();
        };
        fixture(c, QStringLiteral("insert into stm_idx (pfx, dte, idxval) values ('XSKD', '2031-03-01', 9998), ('XSKD', '2031-03-02', -5), "
                                  "('XSKD', '2031-03-03', 99999)"));
        QCOMPARE(code(QStringLiteral("2031-03-01"), true), QStringLiteral("XSKD203103019999"));
        QString error;
        QCOMPARE(code(QStringLiteral("2031-03-01"), false, &error), QString());
        QVERIFY2(error.contains(QStringLiteral("单据编号已用完")), qPrintable(error));
        QCOMPARE(code(QStringLiteral("2031-03-03"), true, &error), QString());
        QVERIFY2(error.contains(QStringLiteral("单据编号已用完")), qPrintable(error));
        QCOMPARE(code(QStringLiteral("2031-03-02"), false), QStringLiteral("XSKD203103020001"));

        // Keys: a counter beyond the 32 bits the books and windows hold, or at the end of 64 bits, is a
        // clear refusal; the counter and the table stay usable once it is set right.
        auto addUnit = [&](const QString& name, QString* err) {
            DeltaPacket d;
            d.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("UNIT"), FieldType::WideString, 50, false}};
            DeltaRow r;
            r.kind = ChangeKind::Insert;
            r.current = {Variant(), Variant(name)};
            d.rows.push_back(r);
            const VariantList a =
                call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("x"), Variant(d), Variant(false), Variant(), Variant("UBSCEUpdateUnitType")});
            *err = a[4].toString();
            return a[3].toBool();
        };
        for (const char* counter : {"4294967301", "9223372036854775807", "2147483648"}) {
            fixture(c, QStringLiteral(
                           "delete from stm_idx where TBLNAM = 'BEIM_UNIT'; insert into stm_idx (TBLNAM, DTE, IDXVAL) values ('BEIM_UNIT', '2026-01-01', %1)")
                           .arg(QLatin1String(counter)));
            QVERIFY2(!addUnit(QStringLiteral("u%1").arg(QLatin1String(counter)), &error), counter);
            QVERIFY2(error.contains(QStringLiteral("键值已用完")), qPrintable(error));
        }
        fixture(c, QStringLiteral("delete from stm_idx where TBLNAM = 'BEIM_UNIT'"));
        QVERIFY2(addUnit(QStringLiteral("after"), &error), qPrintable(error));
        QVERIFY(scalar(c, QStringLiteral("select max(IDX) from BEIM_UNIT")).toInt64() < 100000);
    }

    // Free-SQL writes need the right of the window that owns the table, touch only the caller's own
    // rows of a per-user table, and leave no reference dangling.
    void writesCarryTheWindowsRights() {
        Client c(server.port());
        c.bind();
        fixture(
            c, QStringLiteral(
                   "delete from Report; insert into Report (ID, GroupID, ReportName, ReportFile) values (1, 14, 'a', ''), (2, 2, 'b', ''), (3, 200, 'c', '')"));
        fixture(c, QStringLiteral(
                       "delete from UserCustom; insert into UserCustom (OPERID, TableFlag, OperFlag1) values (1, 234, 'GoodCode'), (%1, 234, 'GoodCode')")
                       .arg(clerk));
        fixture(c,
                QStringLiteral("insert into BEIM_GOODSORT (IDX, PareantIDX, SortCode, SortName) values (9001, 0, '901', 'used'), (9002, 0, '902', 'empty')"));
        fixture(c, QStringLiteral("update BEIM_GOODS set SORTIDX = 9001 where IDX = (select min(IDX) from BEIM_GOODS)"));
        Client u(server.port());
        u.bind(clerk);
        const struct {
            const char* sql;
            bool clerkOk;  // before the clerk holds any right
            const char* text;
        } cases[] = {
            {"DELETE FROM Report", false, "打印设置"},
            {"UPDATE Report SET ReportName = 'x' WHERE ID = 1", false, "打印设置"},
            {"DELETE FROM BEIM_GOODSORT WHERE IDX = 9002", false, "您没有修改货品类别的权限！"},
            {"DELETE FROM BEIM_TRADEUNITSORT", false, "您没有修改往来单位类别的权限！"},
            {"UPDATE UserCustom SET OperFlag1 = 'x'", false, "只能修改自己的设置"},
            {"DELETE FROM UserCustom WHERE OPERID = 1", false, "只能修改自己的设置"},
            {"INSERT INTO UserCustom (OPERID, TableFlag) VALUES (1, 235)", false, "只能修改自己的设置"},
            {"UPDATE UserCustom SET OperFlag1 = 'GoodName' WHERE OPERID = %1", true, ""},
        };
        for (const auto& k : cases) {
            QString sql = QString::fromUtf8(k.sql);
            if (sql.contains(QLatin1String("%1"))) sql = sql.arg(clerk);
            const FreeSqlAnswer a = freeSqlAnswer(u, false, sql);
            QVERIFY2(a.ok == k.clerkOk, k.sql);
            if (!k.clerkOk) QVERIFY2(a.error.contains(QString::fromUtf8(k.text)), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.sql), a.error)));
        }
        QCOMPARE(scalar(c, QStringLiteral("select count(*) from Report")).toInt(), 3);
        QCOMPARE(scalar(c, QStringLiteral("select OperFlag1 from UserCustom where OPERID = 1")).toString(), QStringLiteral("GoodCode"));

        // With print setup on sales bills (14) and assembly (208, printed as group 200), only their layouts.
        fixture(
            c,
            QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (14, %1, 16), (208, %1, 16), (234, %1, 4)").arg(clerk));
        QVERIFY(!freeSqlAnswer(u, false, QStringLiteral("DELETE FROM Report")).ok);
        QVERIFY(freeSqlAnswer(u, false, QStringLiteral("UPDATE Report SET ReportName = 'x' WHERE GroupID IN (14, 200)")).ok);
        QVERIFY(!freeSqlAnswer(u, false, QStringLiteral("UPDATE Report SET GroupID = 2 WHERE ID = 1")).ok);
        QVERIFY(freeSqlAnswer(u, false, QStringLiteral("DELETE FROM Report WHERE ID = 1")).ok);
        QCOMPARE(scalar(c, QStringLiteral("select group_concat(ID) from Report")).toString(), QStringLiteral("2,3"));
        // A category that goods name stays, for everybody; an empty one goes with the modify right.
        for (Client* who : {&u, &c}) {
            const FreeSqlAnswer a = freeSqlAnswer(*who, false, QStringLiteral("DELETE FROM BEIM_GOODSORT WHERE IDX = 9001"));
            QVERIFY(!a.ok);
            QVERIFY2(a.error.contains(QStringLiteral("不能删除")), qPrintable(a.error));
        }
        QVERIFY(freeSqlAnswer(u, false, QStringLiteral("UPDATE BEIM_GOODSORT SET SortName = 'renamed' WHERE IDX = 9002")).ok);
        QVERIFY(freeSqlAnswer(u, false, QStringLiteral("DELETE FROM BEIM_GOODSORT WHERE IDX = 9002")).ok);
        QCOMPARE(scalar(c, QStringLiteral("select count(*) from BEIM_GOODSORT where IDX in (9001, 9002)")).toInt(), 1);
        // Partner categories that partners name stay even for the super user: deleting them all is refused
        // as a whole.
        const QString sorts = QStringLiteral("select count(*) from BEIM_TRADEUNITSORT");
        const int before = scalar(c, sorts).toInt();
        QVERIFY(scalar(c, QStringLiteral("select count(*) from BEIM_TRADEUNIT where SORTIDX in (select IDX from BEIM_TRADEUNITSORT)")).toInt() > 0);
        const FreeSqlAnswer all = freeSqlAnswer(c, false, QStringLiteral("DELETE FROM BEIM_TRADEUNITSORT"));
        QVERIFY(!all.ok);
        QVERIFY2(all.error.contains(QStringLiteral("不能删除")), qPrintable(all.error));
        QCOMPARE(scalar(c, sorts).toInt(), before);
    }

    // The clerk reads through free SQL what the commands show him: no costs, his partner, his bills.
    void readsRespectPricesGrantsAndOwnBills() {
        Client c(server.port());
        c.bind();
        fixture(c, QStringLiteral("delete from BEIM_USERTRADEUNIT where USERIDX = %1; insert into BEIM_USERTRADEUNIT (USERIDX, TRADEUNITIDX) "
                                  "select %1, min(IDX) from BEIM_TRADEUNIT")
                       .arg(clerk));
        // The goods his bill's lines name (lines of goods not granted to him are out of his scope).
        fixture(c, QStringLiteral("insert into STM_USRGOODS (USERIDX, GOODSIDX) values (%1, 1)").arg(clerk));
        const int partner = scalar(c, QStringLiteral("select min(IDX) from BEIM_TRADEUNIT")).toInt();
        const int other = scalar(c, QStringLiteral("select max(IDX) from BEIM_TRADEUNIT")).toInt();
        const int partners = scalar(c, QStringLiteral("select count(*) from BEIM_TRADEUNIT")).toInt();
        QVERIFY(partners > 1);
        fixture(c, QStringLiteral(
                       "insert into DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLTYPEIDX, AUDIT, ISCANCLE, BillManID, SUMMONEY, COSTPRICE, GROSSPROFIT) values "
                       "(70001, 'R1', 14, 0, 0, %1, 100, 60, 40), (70002, 'R2', 14, 0, 0, 1, 5000, 3000, 2000)")
                       .arg(clerk));
        fixture(c, QStringLiteral("insert into DEIM_SALEBILLSUB (MAINTABLEIDX, SNO, GoodID, NUMBER) values (70001, 1, 1, 1), (70002, 1, 1, 7)"));
        fixture(c, QStringLiteral("update BEIM_STOINFOR set COSTPRICE = 12.5"));
        Client u(server.port());
        u.bind(clerk);
        const struct {
            const char* sql;
            const char* admin;  // "*" any non-null answer
            const char* clerk;  // "-" null; "!" refused
        } cases[] = {
            {"select max(COSTPRICE) from BEIM_STOINFOR", "12.5", "-"},
            {"select sum(STORAGENUMBER * COSTPRICE) from BEIM_STOINFOR where COSTPRICE > 0", "*", "-"},
            {"select count(*) from BEIM_STOINFOR where COSTPRICE > 12", "*", "0"},
            {"select max(GROSSPROFIT) from DEIM_SALEBILLMTB where IDX = 70001", "40", "-"},
            {"select count(*) from DEIM_SALEBILLMTB where IDX in (70001, 70002)", "2", "1"},
            {"select sum(SUMMONEY) from dbo.DEIM_SALEBILLMTB where IDX in (70001, 70002)", "5100", "100"},
            {"select sum(NUMBER) from DEIM_SALEBILLSUB where MAINTABLEIDX in (70001, 70002)", "8", "1"},
            {"select count(*) from main.DEIM_SALEBILLMTB", "*", "!"},
            {"select count(*) from (select * from main.BEIM_TRADEUNIT)", "*", "!"},
            {"select count(*) from BEIM_TRADEUNIT", "*", "1"},
            {"select count(*) from BEIM_TRADEUNIT t join DEIM_SALEBILLMTB b on 1 = 1 where b.IDX = 70001", "*", "1"},
            {"select count(*) from STM_USR", "*", "*"},
        };
        for (const auto& k : cases) {
            for (const bool asClerk : {false, true}) {
                const FreeSqlAnswer a = freeSqlAnswer(asClerk ? u : c, true, QString::fromLatin1(k.sql));
                const QString want = QString::fromLatin1(asClerk ? k.clerk : k.admin);
                const QString got = !a.ok ? QStringLiteral("!") : a.first().isNull() ? QStringLiteral("-") : a.first().toString();
                const bool match = want == QLatin1String("*") ? a.ok && !a.first().isNull() : got == want;
                QVERIFY2(match, qPrintable(QStringLiteral("%1 as %2: %3 (%4)")
                                               .arg(QLatin1String(k.sql), asClerk ? QStringLiteral("clerk") : QStringLiteral("admin"), got, a.error)));
            }
        }
        QCOMPARE(scalar(c, QStringLiteral("select count(*) from BEIM_TRADEUNIT")).toInt(), partners);
        // The temporary views live only for the call: the server's own statements see every row (the
        // connection keeps only its write triggers).
        QCOMPARE(scalar(u, QStringLiteral("select count(*) from sqlite_temp_master where not (type = 'trigger' and (name like 'belq_scope_%' or "
                                          "name like 'belq_key_%'))"))
                     .toInt(),
                 0);

        // The commands: the bill loader empties cost columns, the partner cards show granted partners.
        const VariantList bill = call(u.main, "QTwoDataByThreeIntAndStr",
                                      {Variant(int32_t(14)), Variant(int32_t(0)), Variant(int32_t(70001)), Variant(""), Variant(int32_t(1)),
                                       Variant(int32_t(clerk)), Variant("QSYSTGetDataByBtAndId"), Variant(false)});
        QVERIFY(bill[7].toBool());
        const DataPacket* head = bill[4].packet();
        for (const char* f : {"COSTPRICE", "GROSSPROFIT"}) {
            const int i = head->fieldIndex(QString::fromLatin1(f));
            QVERIFY2(i >= 0, f);
            QVERIFY2(head->rows.at(0)[size_t(i)].isNull(), f);
        }
        QCOMPARE(head->rows.at(0)[size_t(head->fieldIndex(QStringLiteral("SUMMONEY")))].toDouble(), 100.0);
        auto cards = [&](Client& who, const char* command, int key) {
            const VariantList r = call(who.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(key)), Variant(), Variant(command), Variant(false)});
            return r[4].toBool() && r[2].packet() ? int(r[2].packet()->rows.size()) : -1;
        };
        QCOMPARE(cards(u, "QBSCEGetTradeunit", 0), 1);
        QCOMPARE(cards(c, "QBSCEGetTradeunit", 0), partners);
        QCOMPARE(cards(u, "QBSCEGetTradeunit", partner), 1);
        QCOMPARE(cards(u, "QBSCEGetTradeunit", other), 0);
        QCOMPARE(cards(u, "QBSCEGetTradutByTrdUtID", other), 0);
        QCOMPARE(cards(c, "QBSCEGetTradutByTrdUtID", other), 1);
    }
};

QTEST_GUILESS_MAIN(RightsTest)
#include "test_rights.moc"
