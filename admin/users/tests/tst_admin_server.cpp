// The administration commands against a real AppServer: an administrator makes a group and a clerk,
// grants him a warehouse, a partner and some rights, and the clerk, logged in for real, gets exactly
// those; a clerk cannot raise his own rights or grants nor reset the password of a user who holds more
// than he; rights set, clear
// and copy; menu-form grants need a group; backup names, restore and clearing need the administrator's
// confirmation and a good backup; the SQL executor is refused for a clerk and logged for an
// administrator. Every reply of the file is scanned: none carries a password hash or digest.
#include "LiveAppServer.h"
#include "ServerSession.h"
#include "Wire.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace belq;
using namespace belq::test;

namespace {

// Database name passed on every query-connection call and every rights check made through this
// file.
const QString kDb = QStringLiteral("Quorvel_demo");

// The short MD5Text digest of an ASCII text (for ASCII the client's digest is the standard MD5's middle).
QString digestOf(const QString& text) {
    // The hex MD5 is 32 uppercase characters, and mid(8, 16) keeps the 16 starting at index 8.
    // toLatin1 keeps each character intact only for Latin-1 text, and every password used here is
    // ASCII.
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex().toUpper()).mid(8, 16);
}

// Every digest a test sends, and what a reply must never carry.
QStringList gSecrets;
// Counts every leaked value over the whole run. Only cleanupTestCase checks it, so a leak fails
// the run at its end rather than inside the test that caused it.
int gLeaks = 0;
// Walks a reply value. Texts are checked against the "$argon2" prefix of encoded Argon2 hashes and
// against gSecrets, skipping empty texts before the lookup. Arrays and packet rows are walked
// recursively. Every other kind, and a packet's field definitions, are not looked at.
void scan(const Variant& v) {
    switch (v.kind()) {
        case VariantKind::Text: {
            const QString t = v.toString();
            if (t.contains(QLatin1String("$argon2")) || (!t.isEmpty() && gSecrets.contains(t))) ++gLeaks;
            break;
        }
        case VariantKind::Array:
            for (const Variant& x : v.list()) scan(x);
            break;
        case VariantKind::Packet:
            for (const VariantList& r : v.packet()->rows)
                for (const Variant& x : r) scan(x);
            break;
        default:
            break;
    }
}
// Scans what the server answers: every argument it changed (what comes back as it was sent is the
// test's own).
VariantList send(RemoteConnection& c, const char* method, VariantList args) {
    // The copy is taken before args is moved into call, so each reply slot can be compared with
    // what was sent.
    const VariantList sent = args;
    VariantList r = call(c, method, std::move(args));
    // Slots past the sent count are always scanned. Sent slots are scanned only if the server
    // changed them. For example, logIn sends a digest at index 2; if it comes back unchanged it is
    // not counted as a leak.
    for (size_t i = 0; i < r.size(); ++i)
        if (i >= sent.size() || !(r[i] == sent[i])) scan(r[i]);
    return r;
}

QString scalar(Client& c, const QString& sql) {
    const VariantList r = send(c.query, "QuerySQL", {Variant(kDb), Variant(sql), Variant(), Variant(false)});
    if (!r[3].toBool() || r[2].packet()->rows.empty()) return QStringLiteral("<none>");
    return r[2].packet()->rows[0][0].toString();
}
// QDataByInt replies carry the packet in r[2] and the success flag in r[4]. A missing packet
// becomes an empty DataPacket, so column() on a failed read yields an empty list.
std::pair<bool, DataPacket> read(Client& c, const char* command, int value) {
    const VariantList r = send(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(value)), Variant(), Variant(command), Variant(false)});
    return {r[4].toBool(), r[2].packet() ? *r[2].packet() : DataPacket{}};
}
// Yields one entry per row. If the field is absent, each entry is "?", so a comparison still shows
// the row count. Values are trimmed so padded texts compare equal to plain ones.
QStringList column(const DataPacket& p, const char* field) {
    QStringList out;
    const int i = p.fieldIndex(QString::fromLatin1(field));
    for (const VariantList& r : p.rows) out << (i >= 0 ? r[size_t(i)].toString().trimmed() : QStringLiteral("?"));
    return out;
}

using Row = ChangeFields;
// UDeltaData takes (first, text, delta, flag, param, command) and answers the flag in r[3] and the
// error text in r[4]. Callers reuse first for a user or group IDX and text for a grant page or a
// new password digest. param carries the old digest or a page option.
std::pair<bool, QString> update(Client& c, const char* command, const Variant& d, int first = 1, const QString& text = QStringLiteral("x"),
                                const Variant& param = Variant()) {
    const VariantList r = send(c.main, "UDeltaData", {Variant(int32_t(first)), Variant(text), d, Variant(false), param, Variant(command)});
    return {r[3].toBool(), r[4].toString()};
}
// UTwoDeltaData(value1, value2, text, delta1, delta2, flag, error, command).
std::pair<bool, QString> update2(Client& c, const char* command, int v1, int v2, const Variant& d1) {
    // The delta2 slot is always sent as the integer 1. The reply's flag is read from slot 5 and
    // the error text from slot 6.
    const VariantList r = send(c.main, "UTwoDeltaData",
                               {Variant(int32_t(v1)), Variant(int32_t(v2)), Variant(""), d1, Variant(int32_t(1)), Variant(false), Variant(), Variant(command)});
    return {r[5].toBool(), r[6].toString()};
}
// Asks, through the session's own log-in, whether the current user holds bit on object. The answer
// comes back in the flag slot, r[5].
bool hasRight(Client& c, int object, int bit) {
    const VariantList r = send(c.main, "QTwoDataByTwoInt",
                               {Variant(int32_t(object)), Variant(int32_t(bit)), Variant(), Variant(kDb), Variant("QSYSTPersonHasPur"), Variant(false)});
    return r[5].toBool();
}
// The rights rows of an operator: object name -> (row IDX, mask).
QHash<QString, QPair<int, int>> rights(Client& c, int op) {
    // The ok flag of the read is ignored. A failed read gives an empty packet, so the hash is
    // empty and every later value() lookup returns (0, 0). Rows with the same OBJECTNAME overwrite
    // each other, so the last one wins.
    QHash<QString, QPair<int, int>> out;
    const auto [ok, p] = read(c, "QSYSTGetOpraPruview", op);
    const int n = p.fieldIndex(QStringLiteral("OBJECTNAME")), i = p.fieldIndex(QStringLiteral("IDX")), m = p.fieldIndex(QStringLiteral("PURVIEWIDX"));
    for (const VariantList& r : p.rows) out.insert(r[size_t(n)].toString(), {r[size_t(i)].toInt(), r[size_t(m)].toInt()});
    return out;
}
// Builds a delta of (rights row IDX, mask) pairs in the IDX and LimitVal columns. A mask is a bit
// set: for example, 1 | 2 is stored as 3.
Variant maskRows(const QList<QPair<int, int>>& rows) {
    DataPacket p;
    p.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0}, FieldDef{QStringLiteral("LimitVal"), FieldType::Integer, 0}};
    for (const auto& r : rows) p.rows.push_back({Variant(int32_t(r.first)), Variant(int32_t(r.second))});
    return Variant(std::move(p));
}
// A real log-in: the demo company, then the user with the digest of his password.
bool logIn(Client& c, int user, const QString& password) {
    // The first step must answer both a true success flag and a true value in r[2] for company
    // "demo" before the user step is tried. An empty password sends a null text instead of a
    // digest.
    VariantList r = send(c.main, "QDataByStr",
                         {Variant(int32_t(0)), Variant("demo"), Variant(VariantList{Variant("demo")}), Variant("QSYSTGetPassByCode"), Variant(false)});
    if (!(r[4].toBool() && r[2] == Variant(true))) return false;
    r = send(c.main, "QDataByIntAndStr",
             {Variant(int32_t(1)), Variant(int32_t(user)), Variant(password.isEmpty() ? QString() : digestOf(password)), Variant(), Variant("QUSERCheckLogin"),
              Variant(false)});
    return r[5].toBool();
}
// Gives the administrator's confirmation on user 0. The backup tests show it is spent by the next
// restore or clearing attempt, so each attempt needs its own call.
bool confirmAdmin(Client& c, const QString& password) {
    const VariantList r = send(
        c.main, "QDataByInt",
        {Variant(int32_t(1)), Variant(int32_t(0)), Variant(password.isEmpty() ? QString() : digestOf(password)), Variant("QUSERGetAdminPass"), Variant(false)});
    return r[4].toBool() && r[2] == Variant(true);
}

}  // namespace

// QtTest runs the private slots in declaration order, and the tests share the server and these
// IDs. clerkCannotRaiseHimself relies on the mask of 3 granted in clerkGetsExactlyHisGrants, and
// the restore relies on the clerk existing before the backup.
class AdminServerTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    // Filled by initTestCase; they stay 0 if that fails.
    int group = 0, clerk = 0, other = 0, stmA = 0, stmB = 0, unitA = 0, unitB = 0;

    // Inserts one STM_USR row in the shared group with every LOOK flag false, then looks up its
    // IDX by code. A refused insert logs the server's text and returns 0.
    int newUser(Client& admin, const QString& code, const QString& password, bool sys = false) {
        const auto [ok, text] = update(admin, "UUSERUpdateUser",
                                       Variant(oneRowDelta(ChangeKind::Insert, {},
                                                           {{"USRCOD", Variant(code)},
                                                            {"USRNAM", Variant(code + QStringLiteral("名"))},
                                                            {"GRPIDX", Variant(int32_t(group))},
                                                            {"PWD", Variant(digestOf(password))},
                                                            {"SYS", Variant(sys)},
                                                            {"LOOKCangku", Variant(false)},
                                                            {"LOOKDanwei", Variant(false)},
                                                            {"LOOKGoods", Variant(false)},
                                                            {"LOOKZhanghu", Variant(false)}})));
        if (!ok) qWarning("%s", qPrintable(text));
        return ok ? scalar(admin, QStringLiteral("select IDX from STM_USR where USRCOD = '%1'").arg(code)).toInt() : 0;
    }

private slots:
    void initTestCase() {
        // Set before any call, so every reply from the first one on is checked against the digests
        // of all three passwords this file uses, including the later "new-pw".
        gSecrets = {digestOf(QStringLiteral("clerk-pw")), digestOf(QStringLiteral("new-pw")), digestOf(QStringLiteral("other-pw"))};
        // Every later call goes to this server's port; the clients below are opened and bound
        // against it.
        QVERIFY2(server.start(), "AppServer did not start");
        Client admin(server.port());
        admin.bind();
        // Fixed IDX values let later grants and expected lists name these warehouses and partners
        // directly.
        QVERIFY(execFixture(admin, QStringLiteral("insert into DEIM_STM (IDX, STMCOD, STMNAM) values (901, 'A', '甲仓'), (902, 'B', '乙仓')")));
        QVERIFY(execFixture(admin, QStringLiteral("insert into BEIM_TRADEUNIT (IDX, UnitCode, UnitName) values (951, 'U1', '客户一'), (952, 'U2', '客户二')")));
        stmA = 901, stmB = 902, unitA = 951, unitB = 952;
        const auto [ok, text] = update(admin, "UUSERUpdateUsrGroup", Variant(oneRowDelta(ChangeKind::Insert, {}, {{"GRPNAM", Variant("柜台")}})));
        QVERIFY2(ok, qPrintable(text));
        const auto [gok, groups] = read(admin, "QUSERGetUserGroup", -1);
        QVERIFY(gok);
        // Takes the last row as the new group; the name check on the next line confirms that this
        // row is the one just inserted.
        group = column(groups, "IDX").last().toInt();
        QCOMPARE(column(groups, "GRPNAM").last(), QStringLiteral("柜台"));
        clerk = newUser(admin, QStringLiteral("c01"), QStringLiteral("clerk-pw"));
        other = newUser(admin, QStringLiteral("c02"), QStringLiteral("other-pw"));
        // User 1 is the administrator, so a real new user must have a larger IDX. other being
        // larger than clerk shows two distinct rows were made in order.
        QVERIFY(clerk > 1 && other > clerk);
    }

    // Every list the grants window reads answers on the demo with the columns the window shows (a
    // renamed column of an item table fails the page's query).
    void grantPagesAnswer() {
        Client admin(server.port());
        admin.bind();
        // A value of 0 reads a list page; a value of clerk reads that user's own grant table for
        // the page.
        const struct {
            const char* command;
            int value;
            QStringList columns;
        } reads[] = {
            {"QUSEROpenFormTradeUnit", 0, {"IDX", "SEL", "UNITNAME", "UNITCODE", "LINKMAN", "TELEPHONE", "SORTCODE"}},
            {"QUSEROpenFormStm", 0, {"IDX", "SEL", "STMCOD", "STMNAM"}},
            {"QUSEROpenFormGoods", 0, {"IDX", "SEL", "GOODNAME", "GOODCODE", "GOODSPEC", "SORTCODE"}},
            {"QUSEROpenFormZhanghu", 0, {"IDX", "SEL", "ACCOUNTCODE", "GATHERINGPAYMENTACCOUNT"}},
            {"QUSEROpenUsrDanwei", clerk, {"IDX", "USERIDX", "TRADEUNITIDX"}},
            {"QUSEROpenUsrCangku", clerk, {"IDX", "USERIDX", "STMIDX"}},
            {"QUSEROpenUsrHuopin", clerk, {"IDX", "USERIDX", "GOODSIDX"}},
            {"QUSEROpenUsrZhanghu", clerk, {"IDX", "USRIDX", "ACCOUNTIDX"}},
            {"QBSCEGetTraUnitSortByStId", 0, {"SORTCODE", "SORTNAME"}},
        };
        for (const auto& r : reads) {
            // Each command is read raw through send, so a missing packet or a missing column names
            // the command in the failure message.
            const VariantList a =
                send(admin.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(r.value)), Variant(), Variant(r.command), Variant(false)});
            QVERIFY2(a[4].toBool(), r.command);
            const DataPacket* p = a[2].packet();
            QVERIFY2(p, r.command);
            for (const QString& c : r.columns) QVERIFY2(p->fieldIndex(c) >= 0, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(r.command), c)));
            // Only the list pages must be non-empty. The clerk's grant tables are still empty
            // here, because this test runs before any grant.
            if (r.value == 0) QVERIFY2(!p->rows.empty(), r.command);
        }
        // Only success is checked, for the code format of the partner sort table.
        const VariantList f =
            send(admin.main, "QDataByStr", {Variant(int32_t(1)), Variant("BEIM_TRADEUNITSORT"), Variant(), Variant("QSYSTGetCodeFormat"), Variant(false)});
        QVERIFY(f[4].toBool());
    }

    // The administrator grants; the clerk, logged in for real, gets exactly that.
    void clerkGetsExactlyHisGrants() {
        Client admin(server.port());
        admin.bind();
        // A new user starts with mask 0 on 销售开单, so each bit seen later comes from the grant
        // below.
        const auto r = rights(admin, clerk);
        QVERIFY(r.contains(QStringLiteral("销售开单")) && r.contains(QStringLiteral("仓库")));
        QCOMPARE(r.value(QStringLiteral("销售开单")).second, 0);
        // Bits beyond the object's applicable ones are dropped (reports take view, print, design, export).
        auto [ok, text] = update2(admin, "USYSTUpdateOpraPruview", 0, 0,
                                  maskRows({{r.value(QStringLiteral("销售开单")).first, 1 | 2},
                                            {r.value(QStringLiteral("仓库")).first, 1},
                                            {r.value(QStringLiteral("库存汇总")).first, 1 | 2 | 4}}));
        QVERIFY2(ok, qPrintable(text));
        QCOMPARE(rights(admin, clerk).value(QStringLiteral("库存汇总")).second, 1);
        // Page "1" grants a warehouse through STMIDX, and page "0" grants a partner through
        // TRADEUNITIDX. In both cases the clerk's IDX goes in first, and the integer 1 goes in
        // param.
        for (auto [page, key] : {std::pair{"1", stmA}, std::pair{"0", unitA}}) {
            const char* column = QByteArray(page) == "1" ? "STMIDX" : "TRADEUNITIDX";
            std::tie(ok, text) = update(admin, "UUSERUpdateJBXXQX", Variant(oneRowDelta(ChangeKind::Insert, {}, {{column, Variant(int32_t(key))}})), clerk,
                                        QString::fromLatin1(page), Variant(int32_t(1)));
            QVERIFY2(ok, qPrintable(text));
        }
        QCOMPARE(column(read(admin, "QUSEROpenUsrDanwei", clerk).second, "TRADEUNITIDX"), QStringList{QString::number(unitA)});

        // c is opened first; wrong lives only in the inner block, so its failed session ends
        // before c logs in.
        Client c(server.port());
        {
            Client wrong(server.port());
            // other's IDX with the clerk's password is refused, so the password is matched per
            // user.
            QVERIFY(!logIn(wrong, other, QStringLiteral("clerk-pw")));
        }
        // Log-in must succeed, or hasRight below would be asked without a user.
        QVERIFY(logIn(c, clerk, QStringLiteral("clerk-pw")));
        const struct {
            int object, bit;
            bool granted;
        } checks[] = {{14, 1, true}, {14, 2, true}, {14, 4, false}, {236, 1, true}, {236, 2, false}, {176, 1, true}, {176, 2, false}, {2, 1, false}};
        // Every bit not granted above must answer false, as must an object that got no grant at
        // all.
        for (const auto& k : checks) QVERIFY2(hasRight(c, k.object, k.bit) == k.granted, qPrintable(QStringLiteral("%1/%2").arg(k.object).arg(k.bit)));
        // stmB exists too, so a one-element list shows the warehouse list is filtered by the
        // grant.
        QCOMPARE(column(read(c, "QBSCEGetStorInfByUsr", clerk).second, "IDX"), QStringList{QString::number(stmA)});
        QCOMPARE(column(read(c, "QUSEROpenUsrCangku", clerk).second, "STMIDX"), QStringList{QString::number(stmA)});
        // The partner lists narrowed to his granted partner.
        QCOMPARE(column(read(c, "QBSCEGetProvideInfo", 0).second, "IDX"), QStringList{QString::number(unitA)});
        // His own record, without any password.
        const auto [mine, rec] = read(c, "QUSERGetUserByUserId", clerk);
        QVERIFY(mine);
        // The PWD column is still sent, with an empty value for his own row.
        QCOMPARE(column(rec, "PWD"), QStringList{QString()});
        // Another user's record or rights are not his to read.
        QVERIFY(!read(c, "QUSERGetUserByUserId", other).first);
        // The clerk may read his own rights, as clerkCannotRaiseHimself does, but not another
        // user's.
        QVERIFY(!read(c, "QSYSTGetOpraPruview", other).first);
    }

    // Even with the modify rights of the administration windows a clerk changes nothing of his own but
    // his password, and resets no one else's password.
    void clerkCannotRaiseHimself() {
        Client admin(server.port());
        admin.bind();
        const auto r = rights(admin, clerk);
        // Mask 7 on the four administration objects gives the clerk the rights these windows check
        // before they change anything.
        auto [ok, text] = update2(admin, "USYSTUpdateOpraPruview", 0, 0,
                                  maskRows({{r.value(QStringLiteral("操作员权限管理")).first, 7},
                                            {r.value(QStringLiteral("基本信息授权")).first, 7},
                                            {r.value(QStringLiteral("用户管理")).first, 7},
                                            {r.value(QStringLiteral("用户单价配置")).first, 7}}));
        QVERIFY2(ok, qPrintable(text));
        Client c(server.port());
        QVERIFY(logIn(c, clerk, QStringLiteral("clerk-pw")));
        const auto own = rights(c, clerk);
        const int ownRow = own.value(QStringLiteral("销售开单")).first;
        QVERIFY(!update2(c, "USYSTUpdateOpraPruview", 0, 0, maskRows({{ownRow, 1023}})).first);
        // Mode 1 of USYSTUpdateAllPruview grants every right; the clerk may not apply it to
        // himself.
        QVERIFY(!update2(c, "USYSTUpdateAllPruview", 1, clerk, Variant()).first);
        QVERIFY(!update(c, "UUSERUpdateJBXXQX", Variant(oneRowDelta(ChangeKind::Insert, {}, {{"STMIDX", Variant(int32_t(stmB))}})), clerk, QStringLiteral("1"))
                     .first);
        // The original-values side carries IDX, code, name and the current SYS, so the server sees
        // a Modify of his own row turning SYS on.
        QVERIFY(
            !update(c, "UUSERUpdateUser",
                    Variant(oneRowDelta(ChangeKind::Modify,
                                        {{"IDX", Variant(int32_t(clerk))}, {"USRCOD", Variant("c01")}, {"USRNAM", Variant("c01名")}, {"SYS", Variant(false)}},
                                        {{"SYS", Variant(true)}})))
                 .first);
        QVERIFY(!update(c, "UUSERUpdateUser",
                        Variant(oneRowDelta(
                            ChangeKind::Modify,
                            {{"IDX", Variant(int32_t(clerk))}, {"USRCOD", Variant("c01")}, {"USRNAM", Variant("c01名")}, {"LOOKCangku", Variant(false)}},
                            {{"LOOKCangku", Variant(true)}})))
                     .first);
        // Giving himself a price column through UUSERUpdateUsrPrice is refused like the other
        // self-changes.
        QVERIFY(!update(c, "UUSERUpdateUsrPrice",
                        Variant(oneRowDelta(ChangeKind::Insert, {}, {{"USERIDX", Variant(int32_t(clerk))}, {"SALEPRICE", Variant(true)}})))
                     .first);
        // Another user's password: not of a user who holds what he does not (the purchase price).
        QVERIFY(execFixture(admin, QStringLiteral("insert into STM_USRPRICE (USERIDX, STOCKPRICE) values (%1, 1)").arg(other)));
        // The new digest travels in text and the target's IDX in first. The refusal text names
        // 采购单价, the right the target holds over him.
        std::tie(ok, text) = update(c, "UUSERUpdateNewPass", Variant(int32_t(1)), other, digestOf(QStringLiteral("new-pw")));
        QVERIFY(!ok);
        QVERIFY2(text.contains(QStringLiteral("采购单价")), qPrintable(text));
        // other's old password still works, so the refused reset stored nothing.
        QVERIFY(logIn(c, other, QStringLiteral("other-pw")));
        // Nothing of that reached the database.
        QCOMPARE(rights(admin, clerk).value(QStringLiteral("销售开单")).second, 3);
        // SYS + LOOKCangku is 0 only if both stayed false.
        QCOMPARE(scalar(admin, QStringLiteral("select SYS + LOOKCangku from STM_USR where IDX = %1").arg(clerk)), QStringLiteral("0"));
        // One row: the stmA grant from the earlier test.
        QCOMPARE(scalar(admin, QStringLiteral("select count(*) from STM_USRSTM where UserIDX = %1").arg(clerk)), QStringLiteral("1"));
        // User 1 keeps everything and is never stopped, whoever asks.
        std::tie(ok, text) =
            update(admin, "UUSERUpdateUser",
                   Variant(oneRowDelta(ChangeKind::Modify,
                                       {{"IDX", Variant(int32_t(1))}, {"USRCOD", Variant("admin")}, {"USRNAM", Variant("admin")}, {"CNL", Variant(false)}},
                                       {{"CNL", Variant(true)}})));
        // Setting CNL on user 1 is refused even for the administrator.
        QVERIFY(!ok);
        QVERIFY(
            !update(admin, "UUSERUpdateUser", Variant(oneRowDelta(ChangeKind::Delete, {{"IDX", Variant(int32_t(other))}, {"USRCOD", Variant("c02")}}))).first);
    }

    void passwordChange() {
        Client c(server.port());
        QVERIFY(logIn(c, other, QStringLiteral("other-pw")));
        const struct {
            const char* old;
            bool ok;
        } cases[] = {{"wrong", false}, {"", false}, {"other-pw", true}};
        for (const auto& k : cases) {
            const QString old = QString::fromLatin1(k.old);
            // The old password's digest goes in param, and an empty one is sent as a null text;
            // the new digest goes in text.
            const auto [ok, text] = update(c, "UUSERUpdateNewPass", Variant(int32_t(1)), other, digestOf(QStringLiteral("new-pw")),
                                           Variant(old.isEmpty() ? QString() : digestOf(old)));
            QVERIFY2(ok == k.ok, k.old);
            // Both refusals, a wrong old password and a missing one, name 原密码 in their text.
            if (!ok) QVERIFY(text.contains(QStringLiteral("原密码")));
        }
        Client again(server.port());
        // A fresh session proves the stored password changed, not just this session's state.
        QVERIFY(!logIn(again, other, QStringLiteral("other-pw")));
        QVERIFY(logIn(again, other, QStringLiteral("new-pw")));
        // An administrator resets another user's password without the old one.
        Client admin(server.port());
        admin.bind();
        // Without param: the administrator needs no old password. The password goes back to
        // "other-pw", which later tests log in with.
        QVERIFY(update(admin, "UUSERUpdateNewPass", Variant(int32_t(1)), other, digestOf(QStringLiteral("other-pw"))).first);
        QVERIFY(logIn(again, other, QStringLiteral("other-pw")));
        // A malformed digest is refused rather than stored.
        QVERIFY(!update(admin, "UUSERUpdateNewPass", Variant(int32_t(1)), other, QStringLiteral("plain text")).first);
    }

    void setClearCopyRights() {
        Client admin(server.port());
        admin.bind();
        // Mode 1 grants every right to other.
        QVERIFY(update2(admin, "USYSTUpdateAllPruview", 1, other, Variant()).first);
        const auto all = rights(admin, other);
        // 1023 is every one of ten bits on an object that takes them all.
        QCOMPARE(all.value(QStringLiteral("销售开单")).second, 1023);
        // Each object gets only its applicable bits: for the report, 1 + 8 + 16 + 32 = 57.
        QCOMPARE(all.value(QStringLiteral("库存汇总")).second, 1 | 8 | 16 | 32);
        // Mode 2 clears every right.
        QVERIFY(update2(admin, "USYSTUpdateAllPruview", 2, other, Variant()).first);
        QCOMPARE(rights(admin, other).value(QStringLiteral("销售开单")).second, 0);
        // Mode 3 copies the rights of the user given in the delta slot, here the clerk, whose 销售开单
        // mask is 3.
        QVERIFY(update2(admin, "USYSTUpdateAllPruview", 3, other, Variant(int32_t(clerk))).first);
        QCOMPARE(rights(admin, other).value(QStringLiteral("销售开单")).second, 3);
        // User 1 cannot be the target of a rights change.
        QVERIFY(!update2(admin, "USYSTUpdateAllPruview", 1, 1, Variant()).first);
    }

    void menuFormGrantsNeedAGroup() {
        Client admin(server.port());
        admin.bind();
        const Variant row(oneRowDelta(ChangeKind::Insert, {}, {{"USERGROUPIDX", Variant(int32_t(0))}, {"MENUFRMORDER", Variant(int32_t(1))}}));
        // Group 0 in both the row and first is refused.
        QVERIFY(!update(admin, "UUSERUpdateGrpForm", row, 0).first);
        const auto [ok, text] =
            update(admin, "UUSERUpdateGrpForm",
                   Variant(oneRowDelta(ChangeKind::Insert, {}, {{"USERGROUPIDX", Variant(int32_t(group))}, {"MENUFRMORDER", Variant(int32_t(2))}})), group);
        QVERIFY2(ok, qPrintable(text));
        // A single row holding order 2 shows the refused insert stored nothing.
        QCOMPARE(column(read(admin, "QUSEROpenGrpForm", group).second, "MENUFRMORDER"), QStringList{QStringLiteral("2")});
    }

    void sqlExecutor() {
        Client c(server.port());
        QVERIFY(logIn(c, clerk, QStringLiteral("clerk-pw")));
        // The clerk has no right to run free SQL.
        QVERIFY(!update(c, "UUSERExecSQL", Variant("update DEIM_STM set STMNAM = 'x'")).first);
        Client admin(server.port());
        admin.bind();
        const struct {
            const char* sql;
            bool ok;
        } cases[] = {{"update DEIM_STM set STMNAM = '丙仓' where IDX = 902", true},
                     {"update STM_SQLLOG set SQLTEXT = ''", false},
                     {"attach database 'x.db' as x", false},
                     {"select nothing from nowhere", false}};
        // Each statement is run in order. Only the first is expected to succeed; writing the log
        // table, attaching a database and a broken select are refused.
        for (const auto& k : cases) QVERIFY2(update(admin, "UUSERExecSQL", Variant(QString::fromUtf8(k.sql))).first == k.ok, k.sql);
        QCOMPARE(scalar(admin, QStringLiteral("select STMNAM from DEIM_STM where IDX = 902")), QStringLiteral("丙仓"));
        // All four administrator attempts are logged, the refused ones included. The clerk's
        // attempt is under his own IDX, not 1.
        QCOMPARE(scalar(admin, QStringLiteral("select count(*) from STM_SQLLOG where USERIDX = 1")), QStringLiteral("4"));
        QCOMPARE(scalar(admin, QStringLiteral("select sum(SUCCEEDED) from STM_SQLLOG")), QStringLiteral("1"));
        // The earliest log row holds the first statement, so this assumes the log was empty before
        // this test.
        QVERIFY(scalar(admin, QStringLiteral("select top 1 SQLTEXT from STM_SQLLOG order by IDX")).contains(QStringLiteral("丙仓")));
        // Free SQL still may not write the log.
        const VariantList r = send(admin.query, "ExecSQL", {Variant(kDb), Variant("delete from STM_SQLLOG"), Variant(), Variant(false)});
        QVERIFY(!r[3].toBool());
    }

    void backupRestoreAndClearing() {
        Client admin(server.port());
        admin.bind();
        // Backs up under "before"; the restore below uses the name "before.bak".
        QVERIFY(update(admin, "UUSERUpdateBackUp", Variant("before"), 1).first);
        QVERIFY(execFixture(admin, QStringLiteral("insert into DEIM_STM (IDX, STMCOD, STMNAM) values (903, 'C', '新仓')")));
        const struct {
            const char* name;
            bool ok;
        } names[] = {{"../before", false}, {"MySystem", false}, {"mysystem.bak", false}, {"a b", false}, {"", false}, {"missing", false}};
        for (const auto& k : names) {
            // A fresh confirmation before each name shows the name alone causes each refusal.
            QVERIFY(confirmAdmin(admin, QString()));
            QVERIFY2(!update(admin, "UUSERUpdateReBackUp", Variant(QString::fromLatin1(k.name))).first, k.name);
        }
        // No confirmation: refused. With it, the database is replaced under every client working on it.
        QVERIFY(!update(admin, "UUSERUpdateReBackUp", Variant("before.bak")).first);
        Client clerkSession(server.port());
        QVERIFY(logIn(clerkSession, clerk, QStringLiteral("clerk-pw")));
        QVERIFY(read(clerkSession, "QBSCEGetStorInfByUsr", clerk).first);
        QVERIFY(confirmAdmin(admin, QString()));
        const auto [ok, text] = update(admin, "UUSERUpdateReBackUp", Variant("before.bak"));
        QVERIFY2(ok, qPrintable(text));
        // Every session on it, the restoring one too, is told that its log-in ended.
        auto endedByRestore = [&](Client& c, const char* command, int value) {
            try {
                read(c, command, value);
                return false;
            } catch (const RemoteException& e) {
                return e.text() == QString::fromUtf8(wire::kLoginEndedByRestore);
            }
        };
        QVERIFY(endedByRestore(clerkSession, "QBSCEGetStorInfByUsr", clerk));
        QVERIFY(endedByRestore(admin, "QUSERGetUserGroup", -1));
        // A fresh bound session, because both earlier ones were ended by the restore.
        Client after(server.port());
        after.bind();
        QCOMPARE(scalar(after, QStringLiteral("select count(*) from DEIM_STM where IDX = 903")), QStringLiteral("0"));
        // The clerk existed before the backup, so he survives the restore.
        QCOMPARE(scalar(after, QStringLiteral("select count(*) from STM_USR where IDX = %1").arg(clerk)), QStringLiteral("1"));

        // Clearing: a bill goes, only after the confirmation and a backup that succeeded.
        QVERIFY(
            execFixture(after, QStringLiteral("insert into DEIM_SALEBILLMTB (IDX, BILLNUMBER, BILLTYPEIDX, AUDIT, ISCANCLE) values (70, 'XSKD70', 14, 1, 0)")));
        DataPacket flags;
        // DaiChuLi is sent false and KuCun true; these are the same flags each clearing attempt
        // below sends.
        flags.fields = {FieldDef{QStringLiteral("DaiChuLi"), FieldType::Boolean, 0}, FieldDef{QStringLiteral("KuCun"), FieldType::Boolean, 0}};
        flags.rows = {{Variant(false), Variant(true)}};
        // Refused: the last confirmation was spent on the restore.
        QVERIFY(!update(after, "UUSERUpdateQingkong", Variant(flags)).first);
        {
            Client c(server.port());
            QVERIFY(logIn(c, clerk, QStringLiteral("clerk-pw")));
            // A clerk is refused even on his own session.
            QVERIFY(!update(c, "UUSERUpdateQingkong", Variant(flags)).first);
        }
        // A backup that cannot be written stops the clearing.
        const QString folder = server.dataDir() + QStringLiteral("/backup/demo");
        // Replaces the backup folder with a plain file at its path, so the backup the clearing
        // makes first cannot be written.
        QVERIFY(QDir(folder).removeRecursively());
        {
            QFile block(folder);
            QVERIFY(block.open(QIODevice::WriteOnly));
        }
        QVERIFY(confirmAdmin(after, QString()));
        QVERIFY(!update(after, "UUSERUpdateQingkong", Variant(flags)).first);
        // Bill 70 is still there, so a failed backup stops the clearing before anything is
        // deleted.
        QCOMPARE(scalar(after, QStringLiteral("select count(*) from DEIM_SALEBILLMTB where IDX = 70")), QStringLiteral("1"));
        QVERIFY(QFile::remove(folder));
        QVERIFY(confirmAdmin(after, QString()));
        const auto [cleared, why] = update(after, "UUSERUpdateQingkong", Variant(flags));
        QVERIFY2(cleared, qPrintable(why));
        QCOMPARE(scalar(after, QStringLiteral("select count(*) from DEIM_SALEBILLMTB")), QStringLiteral("0"));
        // The clearing left a backup file whose name matches *_clean_*.db.
        QVERIFY(!QDir(folder).entryList({QStringLiteral("*_clean_*.db")}).isEmpty());

        // The keep flags: a kept balance reads the same after the clearing, carried as an opening
        // balance; one not kept is gone. Ledger rows of a partner (opening 100 audited, a sale of 50,
        // a payable of 30), an account (opening 200 audited, a receipt of 50) and a batch of stock.
        const QString ledgers = QStringLiteral(
            "delete from RecePayLog; delete from AccountLog; delete from StorLog; delete from DEIM_SHOUDRECEVEINI; "
            "delete from DEIM_OUGHTPAYINI; delete from DEIM_ACCOUNTINI; "
            "insert into DEIM_SHOUDRECEVEINI (IDX, TRADEUNITIDX, ACCOUNTBALANCE, AUDIT) values (901, 77, 100, 1); "
            "insert into RecePayLog (BillType, BillID, BillNo, BillDate, TradeID, ReceMoney, PayMoney) values "
            "(-2, 901, '期初应收', '1900-01-01 00:00:00', 77, 100, 0), (14, 70, 'XSKD70', '2026-01-05 00:00:00', 77, 50, 0), (2, 71, 'CGKD71', '2026-01-06 "
            "00:00:00', 77, 0, 30); "
            "insert into DEIM_ACCOUNTINI (IDX, ACCOUNTIDX, SUMMONEY, AUDIT) values (902, 1, 200, 1); "
            "insert into AccountLog (BillType, BillID, BillNo, BillDate, AccountID, InMoney, OutMoney) values "
            "(-1, 902, '期初余额', '1900-01-01 00:00:00', 1, 200, 0), (19, 72, 'SK72', '2026-01-07 00:00:00', 1, 50, 0); "
            "insert into StorLog (BillNo, BillDate, BillID, GoodID, StmID, BatchID, Batch, Number, UnitPrice, InOutType, BillType, Amount) values "
            "('CGKD71', '2026-01-06 00:00:00', 71, 101, 1, 5, 'B5', 10, 3, 1, 2, 30), ('XSKD70', '2026-01-07 00:00:00', 70, 101, 1, 5, 'B5', 4, 3, 2, 14, 12); "
            "insert into MonthClose (YEARMONTH, BEGINDATE, ENDDATE) values (202601, '2026-01-01', '2026-01-31 00:00:00')");
        struct Case {
            bool keep;
            const char* rece;
            const char* pay;
            const char* money;
            const char* stock;
            const char* stockAmount;
        };
        // Kept figures follow from the fixture. Receivable is 100 opening + 50 sale = 150, and the
        // payable of 30 is carried. The account holds 200 + 50 = 250. Stock is 10 in − 4 out = 6
        // units, with amount 30 − 12 = 18. Not kept, everything is 0.
        for (const Case& k : {Case{true, "150", "30", "250", "6", "18"}, Case{false, "0", "0", "0", "0", "0"}}) {
            // The fixture first deletes the ledgers and openings, so both cases start from the
            // same rows.
            QVERIFY(execFixture(after, ledgers));
            DataPacket all;
            all.fields = {FieldDef{QStringLiteral("DaiChuLi"), FieldType::Boolean, 0}, FieldDef{QStringLiteral("KuCun"), FieldType::Boolean, 0},
                          FieldDef{QStringLiteral("YingShouYingFu"), FieldType::Boolean, 0}, FieldDef{QStringLiteral("XianJinYinHang"), FieldType::Boolean, 0}};
            // Each keep flag is set from the case.
            all.rows = {{Variant(false), Variant(k.keep), Variant(k.keep), Variant(k.keep)}};
            QVERIFY(confirmAdmin(after, QString()));
            const auto [done, text] = update(after, "UUSERUpdateQingkong", Variant(all));
            QVERIFY2(done, qPrintable(text));
            auto number = [&](const QString& sql) { return QString::number(scalar(after, sql).toDouble()); };
            QCOMPARE(number(QStringLiteral("select isnull(sum(ReceMoney), 0) from RecePayLog where TradeID = 77")), QLatin1String(k.rece));
            // The kept receivable also appears as partner 77's audited opening row.
            QCOMPARE(number(QStringLiteral("select isnull(sum(ACCOUNTBALANCE), 0) from DEIM_SHOUDRECEVEINI where TRADEUNITIDX = 77 and AUDIT = 1")),
                     QLatin1String(k.rece));
            // The carried payable is a BillType -3 row.
            QCOMPARE(number(QStringLiteral("select isnull(sum(PayMoney), 0) from RecePayLog where TradeID = 77 and BillType = -3")), QLatin1String(k.pay));
            QCOMPARE(number(QStringLiteral("select isnull(sum(InMoney - OutMoney), 0) from AccountLog where AccountID = 1")), QLatin1String(k.money));
            QCOMPARE(number(QStringLiteral(
                         "select isnull(sum(case InOutType when 1 then Number else -Number end), 0) from StorLog where GoodID = 101 and BatchID = 5")),
                     QLatin1String(k.stock));
            QCOMPARE(number(QStringLiteral("select isnull(sum(case InOutType when 1 then Amount else -Amount end), 0) from StorLog where GoodID = 101")),
                     QLatin1String(k.stockAmount));
            // A carried row starts the cleared books from nothing: the cost before it is 0, never unknown.
            QCOMPARE(scalar(after, QStringLiteral("select count(*) from StorLog where CostBefore is null or CostBefore <> 0")), QStringLiteral("0"));
            // One carried stock row for the single batch when kept; none otherwise.
            QCOMPARE(scalar(after, QStringLiteral("select count(*) from StorLog where BillNo = '结存'")), QLatin1String(k.keep ? "1" : "0"));
            // Every carried row lies before any bill; the closings went with the bills.
            QCOMPARE(scalar(after, QStringLiteral("select count(*) from RecePayLog where BillType > 0")), QStringLiteral("0"));
            // Every MonthClose row is removed together with the bills.
            QCOMPARE(scalar(after, QStringLiteral("select count(*) from MonthClose")), QStringLiteral("0"));
        }
    }

    // Checked last, so leaks from every earlier test are counted.
    void cleanupTestCase() { QCOMPARE(gLeaks, 0); }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(AdminServerTest)
#include "tst_admin_server.moc"
