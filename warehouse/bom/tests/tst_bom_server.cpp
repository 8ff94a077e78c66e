// The bill-of-materials commands against a live server: the rules of a saved BOM (one per finished
// good, no component equal to it or twice, quantities above 0, at least one component), the rights of
// adding, changing and removing one, and GetBOMGood by the finished good.
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "store/Store.h"

#include <QTest>

using namespace belq;
using namespace belq::test;

namespace {

// Every test opens this database, both through the server calls and directly through the store.
const QString kDb = QStringLiteral("Quorvel_demo");
using Fields = FixtureFields;

// A delete of the row with this IDX.
DeltaPacket deletion(int64_t idx) {
    // Only the IDX field is declared, and the row carries only its original value, because a
    // delete needs nothing more to find the row.
    DeltaPacket d;
    d.fields.push_back(FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false});
    DeltaRow r;
    r.kind = ChangeKind::Delete;
    r.original = {Variant(idx)};
    d.rows.push_back(r);
    return d;
}

// The save's outcome as the server reports it: the flag at position 5 of the reply and the error
// text at position 6.
struct Answer {
    bool ok;
    QString error;
};

}  // namespace

// The fixture's goods and warehouse are created once in initTestCase and shared. QtTest runs the
// slots in declaration order, and bomGoods reads the BOM that rules saves, so the slots cannot be
// reordered or run alone.
class BomServerTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    sqlite3* db = nullptr;
    std::unique_ptr<server::Store> store;
    int64_t fin = 0, p1 = 0, p2 = 0, w1 = 0;

    // Returns SQLite's last rowid, which is the new IDX of an autoincrement key.
    int64_t insert(const QString& sql) {
        server::exec(db, sql);
        return sqlite3_last_insert_rowid(db);
    }
    // Reads the first column of the first row as a double, or -1 when the query yields no row, so
    // a missing row cannot pass as a count of 0.
    double num(const QString& sql) {
        server::Stmt st(db, sql);
        return st.step() ? sqlite3_column_double(st.get(), 0) : -1;
    }
    // Index 0 creates a new BOM; an existing BOM's IDX changes or deletes it. head and lines are
    // delta packets, and an empty Variant leaves that part out.
    Answer save(Client& c, int idx, const Variant& head, const Variant& lines) {
        const VariantList r =
            call(c.main, "UTwoDeltaData",
                 {Variant(int32_t(1)), Variant(int32_t(idx)), Variant("admin"), head, lines, Variant(false), Variant(), Variant("UBSCEUpdateGOODPZMTB")});
        return {r[5].toBool(), r[6].toString()};
    }
    // Each component line goes in with IDX -1 as an insert. No parts sends no lines packet at all,
    // which is how the "no component" case reaches the server.
    Answer saveNew(Client& c, int64_t finished, double qty, const std::vector<std::pair<int64_t, double>>& parts) {
        std::vector<Fields> lines;
        for (const auto& [g, q] : parts)
            lines.push_back({{QStringLiteral("IDX"), Variant(int64_t(-1))}, {QStringLiteral("GOODIDX"), Variant(g)}, {QStringLiteral("NUM"), Variant(q)}});
        return save(c, 0, Variant(insertRows({{{QStringLiteral("GOODIDX"), Variant(finished)}, {QStringLiteral("NUM"), Variant(qty)}}})),
                    lines.empty() ? Variant() : Variant(insertRows(lines)));
    }

private slots:
    // p1 gets 7 in stock at cost 2.5 in warehouse w1, and bomGoods checks these figures later. p2
    // is given no stock row.
    void initTestCase() {
        QVERIFY2(server.start(), "AppServer did not start");
        store = std::make_unique<server::Store>(server.dataDir());
        db = store->open(kDb);
        auto goods = [&](const char* code) {
            return insert(QStringLiteral("INSERT INTO BEIM_GOODS (GOODCODE, GOODNAME, GoodUnit, COSTCHECKIDX) VALUES ('%1', '货%1', '个', 10002)")
                              .arg(QLatin1String(code)));
        };
        fin = goods("BOM0");
        p1 = goods("BOM1");
        p2 = goods("BOM2");
        w1 = insert(QStringLiteral("INSERT INTO DEIM_STM (STMCOD, STMNAM) VALUES ('B1', '配仓')"));
        server::exec(db, QStringLiteral("INSERT INTO BEIM_STOINFOR (GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE) VALUES (%1, %2, 7, 2.5)").arg(p1).arg(w1));
    }
    void cleanupTestCase() { sqlite3_close(db); }

    void rules() {
        Client c(server.port());
        c.bind();
        struct Case {
            const char* what;
            int64_t finished;
            double qty;
            std::vector<std::pair<int64_t, double>> parts;
            const char* refusal;  // nullptr: saved
        };
        // Order matters: every refusal before "saved" relies on fin having no BOM yet, and the
        // last case relies on the BOM that "saved" just created.
        const std::vector<Case> cases{
            {"no component", fin, 2, {}, "请维护子货品！"},
            {"component equal to the finished good", fin, 2, {{p1, 3}, {fin, 1}}, "子货品不能是该货品本身！"},
            {"component twice", fin, 2, {{p1, 3}, {p1, 1}}, "子货品不能重复！"},
            {"component quantity 0", fin, 2, {{p1, 0}}, "子货品数量必须大于0！"},
            {"finished quantity 0", fin, 0, {{p1, 1}}, "请填写正确的数量！"},
            {"saved", fin, 2, {{p1, 3}, {p2, 1}}, nullptr},
            {"second BOM of one finished good", fin, 1, {{p2, 1}}, "该货品已经配置！"},
        };
        for (const Case& k : cases) {
            const Answer a = saveNew(c, k.finished, k.qty, k.parts);
            QVERIFY2(a.ok == (k.refusal == nullptr), k.what);
            // The error is matched by containment, so the server may wrap the refusal text in more
            // words.
            if (k.refusal) QVERIFY2(a.error.contains(QString::fromUtf8(k.refusal)), qPrintable(QString::fromLatin1(k.what) + QStringLiteral(": ") + a.error));
        }
        // A refusal leaves nothing behind; the saved BOM carries the goods' names.
        QCOMPARE(num(QStringLiteral("SELECT count(*) FROM BEIM_GOODPEIZHIMTB WHERE GOODIDX = %1").arg(fin)), 1.0);
        // The saved BOM's 2 lines must both have GOODNAME filled in, although the save sent only
        // GOODIDX and NUM.
        QCOMPARE(
            num(QStringLiteral(
                    "SELECT count(*) FROM BEIM_GOODPEIZHISUB l JOIN BEIM_GOODPEIZHIMTB h ON h.IDX = l.MAINTABLEIDX WHERE h.GOODIDX = %1 AND l.GOODNAME <> ''")
                    .arg(fin)),
            2.0);

        // The lists the windows read.
        const VariantList all =
            call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(-1)), Variant(int32_t(1)), Variant("QBSCEGetGOODPZMTB"), Variant(false)});
        // The reply's flag is at position 4 and its rows at position 2. At least one row is
        // required rather than exactly one, because the count only has a lower bound.
        QVERIFY(all[4].toBool() && all[2].packet()->rows.size() >= 1);
        const int bom = int(num(QStringLiteral("SELECT IDX FROM BEIM_GOODPEIZHIMTB WHERE GOODIDX = %1").arg(fin)));
        const VariantList lines =
            call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(bom)), Variant(int32_t(0)), Variant("QBSCEGetGOODPZSUB"), Variant(false)});
        QCOMPARE(lines[2].packet()->rows.size(), size_t(2));
        const VariantList none =
            call(c.main, "QDataByInt", {Variant(int32_t(1)), Variant(int32_t(0)), Variant(int32_t(0)), Variant("QBSCEGetGOODPZMTB"), Variant(false)});
        // A BOM index with no match still returns a packet with its field layout, so a window can
        // bind to it while it is empty.
        QVERIFY(none[2].packet() && none[2].packet()->rows.empty() && none[2].packet()->fieldIndex(QStringLiteral("GOODIDX")) >= 0);

        // Changing a line into a duplicate is refused as well; the lines stay as they were.
        const int64_t line2 = int64_t(num(QStringLiteral("SELECT IDX FROM BEIM_GOODPEIZHISUB WHERE MAINTABLEIDX = %1 AND GOODIDX = %2").arg(bom).arg(p2)));
        DeltaPacket mod;
        mod.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("GOODIDX"), FieldType::Integer, 0, false}};
        DeltaRow r;
        r.kind = ChangeKind::Modify;
        r.original = {Variant(line2), Variant(p2)};
        r.current = {Variant(line2), Variant(p1)};
        r.changed = {false, true};
        mod.rows.push_back(r);
        QVERIFY(!save(c, bom, Variant(), Variant(mod)).ok);
        // The refusal must roll back the change, so the line still holds p2.
        QCOMPARE(num(QStringLiteral("SELECT GOODIDX FROM BEIM_GOODPEIZHISUB WHERE IDX = %1").arg(line2)), double(p2));
    }

    // GetBOMGood by the finished good: its quantity and cost, the components with their stock.
    void bomGoods() {
        Client c(server.port());
        c.bind();
        // The finished good fin is read with w1 as the warehouse in both warehouse arguments,
        // which is where initTestCase put p1's stock.
        const VariantList r = call(c.query, "GetBOMGood",
                                   {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(int32_t(w1)), Variant(int32_t(w1)), Variant(int32_t(fin)),
                                    Variant(true), Variant(true), Variant(false)});
        // The flag is at position 8. On failure, position 6 holds a text, which is printed here.
        QVERIFY2(r[8].toBool(), qPrintable(r[6].toString()));
        const DataPacket& head = *r[6].packet();
        QCOMPARE(head.rows.size(), size_t(1));
        // The header quantity 2 and the component quantity 3 checked below are the figures from
        // the "saved" case in rules.
        QCOMPARE(head.rows[0][size_t(head.fieldIndex(QStringLiteral("NUM")))].toDouble(), 2.0);
        QCOMPARE(head.rows[0][size_t(head.fieldIndex(QStringLiteral("GoodIDX")))].toInt64(), fin);
        const DataPacket& parts = *r[7].packet();
        QCOMPARE(parts.rows.size(), size_t(2));
        const auto& first = parts.rows[0];
        QCOMPARE(first[size_t(parts.fieldIndex(QStringLiteral("IDX")))].toInt64(), p1);
        QCOMPARE(first[size_t(parts.fieldIndex(QStringLiteral("NUM")))].toDouble(), 3.0);
        // The stock and cost come from the BEIM_STOINFOR row written in initTestCase.
        QCOMPARE(first[size_t(parts.fieldIndex(QStringLiteral("StorageNum")))].toDouble(), 7.0);
        QCOMPARE(first[size_t(parts.fieldIndex(QStringLiteral("CostPrice")))].toDouble(), 2.5);
        // A goods without a BOM: the flag is false with a text.
        const VariantList none = call(c.query, "GetBOMGood",
                                      {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(1)), Variant(int32_t(w1)), Variant(int32_t(w1)), Variant(int32_t(p1)),
                                       Variant(true), Variant(true), Variant(false)});
        // p1 is a component and has no BOM of its own.
        QVERIFY(!none[8].toBool() && !none[6].toString().isEmpty());
    }

    // Adding needs the add right, changing and removing the modify right of object 211 (for a user who
    // may use every goods item, so that only the rights decide).
    void rights() {
        // The new user has SYS 0 and no rights rows, so every permission below comes only from
        // STM_OPRATORPURVIEW.
        const int64_t user = insert(QStringLiteral(
            "INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKGoods) VALUES ('bomu', '配置员', '', 0, 0, 1, 1, 1)"));
        Client c(server.port());
        c.bind(int(user));
        // A goods item other than fin is used, so the BOM that rules saved for fin cannot cause an
        // "already configured" refusal.
        const int64_t other = insert(QStringLiteral("INSERT INTO BEIM_GOODS (GOODCODE, GOODNAME, COSTCHECKIDX) VALUES ('BOM9', '货9', 10002)"));
        const Answer refused = saveNew(c, other, 1, {{p1, 1}});
        QVERIFY(!refused.ok);
        QCOMPARE(refused.error, QStringLiteral("您没有执行该操作的权限！"));
        // Right 3 on object 211 lets this user add a BOM; the next step shows it does not let them
        // delete one.
        server::exec(db, QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (%1, 211, 3)").arg(user));
        const Answer granted = saveNew(c, other, 1, {{p1, 1}});
        QVERIFY2(granted.ok, qPrintable(granted.error));
        const int bom = int(num(QStringLiteral("SELECT IDX FROM BEIM_GOODPEIZHIMTB WHERE GOODIDX = %1").arg(other)));
        QVERIFY(!save(c, bom, Variant(deletion(bom)), Variant()).ok);
        QCOMPARE(num(QStringLiteral("SELECT count(*) FROM BEIM_GOODPEIZHIMTB WHERE IDX = %1").arg(bom)), 1.0);
        // Right 7 on the same object allows the delete.
        server::exec(db, QStringLiteral("UPDATE STM_OPRATORPURVIEW SET PURVIEWIDX = 7 WHERE OPRATORIDX = %1 AND OBJECTIDX = 211").arg(user));
        QVERIFY(save(c, bom, Variant(deletion(bom)), Variant()).ok);
        QCOMPARE(num(QStringLiteral("SELECT count(*) FROM BEIM_GOODPEIZHIMTB WHERE IDX = %1").arg(bom)), 0.0);
        // The delete also removes the BOM's component lines.
        QCOMPARE(num(QStringLiteral("SELECT count(*) FROM BEIM_GOODPEIZHISUB WHERE MAINTABLEIDX = %1").arg(bom)), 0.0);
    }
};

// The test runs without a GUI, so it needs no display.
QTEST_GUILESS_MAIN(BomServerTest)
#include "tst_bom_server.moc"
