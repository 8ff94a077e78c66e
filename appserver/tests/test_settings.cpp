// Shared settings change only under the rights their windows ask, with values every user's windows
// can load, and what a user keeps for himself is bounded: the category trees (the tree command and
// free SQL), the print layouts (SaveReport and free SQL), the grid layouts (UpdateGridData, the
// bill-type grid command and free SQL) and the picker settings (UserCustom).
#include "LiveAppServer.h"
#include "ServerSession.h"

#include <QTest>

using namespace belq;
using namespace belq::test;

namespace {

// Database name passed to every query-connection call here (SaveReport, UpdateGridData,
// GetGridData); the main-connection UDeltaData calls take no database argument.
const QString kDb = QStringLiteral("Quorvel_demo");

// A server reply reduced to success and message; each helper fills it from a different position of
// the reply list, because each command places them differently.
struct Answer {
    bool ok = false;
    QString text;
};

// Sends the delta through UDeltaData on the main connection, always named UBSCEUpdateGoodsort; the
// kind argument alone chooses the tree (1 goods, 2 partners, 3 areas, as the refusal table below
// pairs them). Success is reply item 3 and the message item 4.
Answer sortCommand(Client& c, int kind, const DeltaPacket& d) {
    const VariantList r =
        call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("x"), Variant(d), Variant(false), Variant(int32_t(kind)), Variant("UBSCEUpdateGoodsort")});
    return {r[3].toBool(), r[4].toString()};
}

// An insert whose IDX is null, so the server must create the category; only parent, code and name
// are supplied.
DeltaPacket newSort(int parent, const QString& code, const QString& name) {
    return insertRows({{{QStringLiteral("IDX"), Variant()},
                        {QStringLiteral("PareantIDX"), Variant(int32_t(parent))},
                        {QStringLiteral("SortCode"), Variant(code)},
                        {QStringLiteral("SortName"), Variant(name)}}});
}

// A recode as the tree's "保存顺序" sends it: the row's new code and parent (a copy that carries no
// other values: for refusals that come before the row is read).
DeltaPacket moveSort(int idx, int parent, const QString& code) {
    // Keyed by IDX only, so any check that needs the stored row's other values cannot have run
    // when the refusal comes; movedSort builds the same change from the stored row instead.
    return oneRowDelta(ChangeKind::Modify, {{QStringLiteral("IDX"), Variant(int32_t(idx))}},
                       {{QStringLiteral("PareantIDX"), Variant(int32_t(parent))}, {QStringLiteral("SortCode"), Variant(code)}});
}

// Wraps one layout as a two-column packet (ID, ReportFile as blob) and calls SaveReport on the
// query connection; success is reply item 2, the message item 0.
Answer saveReport(Client& c, int id, const QByteArray& layout) {
    DataPacket p;
    p.fields = {{QStringLiteral("ID"), FieldType::Integer, 0}, {QStringLiteral("ReportFile"), FieldType::Blob, 0}};
    p.rows.push_back(VariantList{Variant(int32_t(id)), Variant(layout)});
    const VariantList r = call(c.query, "SaveReport", {Variant(kDb), Variant(p), Variant(false)});
    return {r[2].toBool(), r[0].toString()};
}

// Frozen columns and record limit are 64-bit so values past 32 bits reach the server intact; an
// empty delta changes only those two grid values. Success is reply item 7, the message item 6.
Answer updateGrid(Client& c, int user, int grid, int64_t frozen, int64_t limit, const Variant& delta) {
    const VariantList r =
        call(c.query, "UpdateGridData",
             {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(user)), Variant(int32_t(grid)), Variant(frozen), Variant(limit), delta, Variant(false)});
    return {r[7].toBool(), r[6].toString()};
}

}  // namespace

// All slots share one running server and database, so rows one test seeds stay for the next; each
// test uses its own IDs (7001.., 7101.., 9001, 9002, 9014) to keep the sets apart.
class SettingsTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    // clerk: no rights at all; keeper: modify on the goods, partner and area trees (234, 235, 244);
    // designer: print setup on sales bills (14); configurer: the grid configuration (216, view).
    int clerk = 0, keeper = 0, designer = 0, configurer = 0;

    // Runs one read as the administrator on a fresh connection and returns its first value; on
    // failure it returns the error wrapped in angle brackets, so a comparison fails and shows the
    // message instead of matching an empty value.
    Variant scalar(const QString& sql) {
        Client c(server.port());
        c.bind();
        const FreeSqlAnswer a = freeSqlAnswer(c, true, sql);
        return a.ok ? a.first() : Variant(QStringLiteral("<%1>").arg(a.error));
    }
    // Seeds or cleans data as the administrator; the statement text is printed when it fails.
    void fixture(const QString& sql) {
        Client c(server.port());
        c.bind();
        QVERIFY2(execFixture(c, sql), qPrintable(sql));
    }
    // A change of a stored row as a client that loaded it sends it (loaded by the administrator).
    DeltaPacket loaded(const char* table, const char* key, int k, const ChangeFields& current) {
        Client c(server.port());
        c.bind();
        return storedRowChange(c, QString::fromLatin1(table), QString::fromLatin1(key), k, current);
    }
    // A recode built from the stored row, for refusals the server can only reach after reading the
    // row (cycle and missing-parent checks).
    DeltaPacket movedSort(int idx, int parent, const QString& code) {
        return loaded("BEIM_GOODSORT", "IDX", idx, {{QStringLiteral("PareantIDX"), Variant(int32_t(parent))}, {QStringLiteral("SortCode"), Variant(code)}});
    }
    // A one-column change of a stored GridItem row, as the layout editor sends it.
    DeltaPacket loadedGridItem(int id, const QString& column, const Variant& value) { return loaded("GridItem", "ID", id, {{column, value}}); }

private slots:
    // Creates the four users as the administrator and grants each only the rights named in the
    // class comment; rows are (object, operator, purview).
    void initTestCase() {
        QVERIFY2(server.start(), "AppServer did not start");
        Client c(server.port());
        c.bind();
        clerk = addUser(c, "clerk", QStringLiteral("店员"));
        keeper = addUser(c, "keeper", QStringLiteral("类别管理"));
        designer = addUser(c, "designer", QStringLiteral("样式设计"));
        configurer = addUser(c, "configurer", QStringLiteral("单据配置"));
        // Every user ID must be above 1.
        QVERIFY(clerk > 1 && keeper > 1 && designer > 1 && configurer > 1);
        fixture(QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (234, %1, 5), (235, %1, 5), (244, %1, 5), "
                               "(14, %2, 25), (216, %3, 1)")
                    .arg(keeper)
                    .arg(designer)
                    .arg(configurer));
    }

    // The tree command asks the tree's own modify right, for every kind and every action: the clerk
    // neither adds, renames, moves nor deletes a category of the goods, partner or area tree.
    void treeCommandNeedsTheTreesRight() {
        // The same IDs, 7001 a top category with child 7002, in each of the three tree tables, so
        // one set of deltas serves every kind.
        fixture(QStringLiteral(
            "insert into BEIM_GOODSORT (IDX, PareantIDX, SortCode, SortName) values (7001, 0, '701', 'g-top'), (7002, 7001, '701001', 'g-leaf');"
            "insert into BEIM_TRADEUNITSORT (IDX, PareantIDX, SortCode, SortName) values (7001, 0, '701', 'p-top'), (7002, 7001, '701001', 'p-leaf');"
            "insert into AreaSort (IDX, PareantIDX, SortCode, SortName) values (7001, 0, '701', 'a-top'), (7002, 7001, '701001', 'a-leaf')"));
        // Pairs each kind with its table and the exact refusal text expected for it.
        const struct {
            int kind;
            const char* table;
            const char* text;
        } trees[] = {{1, "BEIM_GOODSORT", "您没有修改货品类别的权限！"},
                     {2, "BEIM_TRADEUNITSORT", "您没有修改往来单位类别的权限！"},
                     {3, "AreaSort", "您没有修改地区的权限！"}};
        // The clerk's one connection sends every change of every tree.
        Client u(server.port());
        u.bind(clerk);
        for (const auto& t : trees) {
            // Concatenates every row of the tree table, so an added, renamed, moved or deleted row
            // would change the string.
            const QString before =
                scalar(QStringLiteral("select group_concat(IDX || PareantIDX || SortCode || SortName) from %1").arg(QLatin1String(t.table))).toString();
            // The re-parent would make 7001 hang under its own child; since the test expects the
            // rights message, the rights check must come before the shape checks.
            const struct {
                const char* what;
                DeltaPacket d;
            } changes[] = {
                {"add", newSort(7001, QStringLiteral("701002"), QStringLiteral("new"))},
                {"rename", oneRowDelta(ChangeKind::Modify, {{QStringLiteral("IDX"), Variant(int32_t(7002))}}, {{QStringLiteral("SortName"), Variant("x")}})},
                {"re-parent under its child", moveSort(7001, 7002, QStringLiteral("701001001"))},
                {"delete", oneRowDelta(ChangeKind::Delete, {{QStringLiteral("IDX"), Variant(int32_t(7002))}})},
            };
            // Each action must be refused with the tree's exact rights message.
            for (const auto& ch : changes) {
                const Answer a = sortCommand(u, t.kind, ch.d);
                QVERIFY2(!a.ok, ch.what);
                QVERIFY2(a.text == QString::fromUtf8(t.text), qPrintable(QStringLiteral("%1 %2: %3").arg(t.kind).arg(QLatin1String(ch.what), a.text)));
            }
            // Nothing in the table may have changed after all four refusals.
            QCOMPARE(scalar(QStringLiteral("select group_concat(IDX || PareantIDX || SortCode || SortName) from %1").arg(QLatin1String(t.table))).toString(),
                     before);
        }
        // The view right alone (the goods list opens with it) changes nothing either.
        fixture(QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (234, %1, 1)").arg(clerk));
        // The clerk now holds purview 1 on object 234, and a goods-tree insert is still refused.
        QVERIFY(!sortCommand(u, 1, newSort(7001, QStringLiteral("701002"), QStringLiteral("new"))).ok);
        // Removes the grant, so later tests again see a clerk with no rights.
        fixture(QStringLiteral("delete from STM_OPRATORPURVIEW where OPRATORIDX = %1").arg(clerk));
    }

    // With the right (and for the administrator), categories are added, renamed, moved and deleted as
    // the tree windows do it; no path makes a category its own ancestor or hangs it under nothing.
    void treesKeepTheirShape() {
        // A chain 7101 > 7102 > 7103 plus an unrelated top category 7104.
        fixture(
            QStringLiteral("insert into BEIM_GOODSORT (IDX, PareantIDX, SortCode, SortName) values (7101, 0, '711', 'top'), (7102, 7101, '711001', 'mid'), "
                           "(7103, 7102, '711001001', 'leaf'), (7104, 0, '712', 'other')"));
        Client k(server.port());
        k.bind(keeper);
        Client admin(server.port());
        admin.bind();
        // Each row as IDX:parent:code in IDX order, e.g. at first "7101:0:711 7102:7101:711001
        // 7103:7102:711001001 7104:0:712".
        const QString shape = QStringLiteral(
            "select group_concat(IDX || ':' || PareantIDX || ':' || SortCode, ' ') from (select * from BEIM_GOODSORT "
            "where IDX between 7101 and 7104 order by IDX)");
        const QString before = scalar(shape).toString();
        // Each bad change with the text its refusal must contain; the delete of 7102 is refused
        // because 7103 still hangs under it.
        const struct {
            const char* what;
            DeltaPacket d;
            const char* text;
        } refused[] = {
            {"its own parent", movedSort(7101, 7101, QStringLiteral("719001")), "类别不能移到它自己或它的下级类别之下！"},
            {"under its grandchild", movedSort(7101, 7103, QStringLiteral("719001001001")), "类别不能移到它自己或它的下级类别之下！"},
            {"under a category that is not there", movedSort(7104, 7999, QStringLiteral("799001")), "上级类别不存在！"},
            {"new, under a category that is not there", newSort(7999, QStringLiteral("799001"), QStringLiteral("orphan")), "上级类别不存在！"},
            {"a name of 51 characters", newSort(7101, QStringLiteral("711002"), QString(51, QLatin1Char('n'))), "类别名称不能超过 50 个字符！"},
            {"delete a category with a child", oneRowDelta(ChangeKind::Delete, {{QStringLiteral("IDX"), Variant(int32_t(7102))}}), "不能删除"},
        };
        // The same refusals hold for the administrator as for the right's holder: the shape rules
        // do not depend on rights.
        for (Client* who : {&k, &admin})
            for (const auto& t : refused) {
                const Answer a = sortCommand(*who, 1, t.d);
                QVERIFY2(!a.ok, t.what);
                QVERIFY2(a.text.contains(QString::fromUtf8(t.text)), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(t.what), a.text)));
            }
        // All twelve refusals left the four rows unchanged.
        QCOMPARE(scalar(shape).toString(), before);

        // The legitimate paths of the holder of the right: add, rename (free SQL, as the tree window),
        // move a branch under another category (the recode of "保存顺序"), delete an empty one.
        Answer a = sortCommand(k, 1, newSort(7104, QStringLiteral("712001"), QStringLiteral("added")));
        QVERIFY2(a.ok, qPrintable(a.text));
        // The server assigns the new IDX, so it is found by the unique name.
        const int added = scalar(QStringLiteral("select IDX from BEIM_GOODSORT where SortName = 'added'")).toInt();
        QVERIFY(added > 0);
        // The rename goes through the write path of free SQL, as the tree window sends it.
        const FreeSqlAnswer renamed = freeSqlAnswer(k, false, QStringLiteral("UPDATE BEIM_GOODSORT SET SortName='renamed' WHERE IDX=%1").arg(added));
        QVERIFY2(renamed.ok, qPrintable(renamed.error));
        // A branch move sends the moved row and each descendant's recode in one delta: 7102 goes
        // under 7104 as 712002, and 7103 keeps parent 7102 but becomes 712002001.
        DeltaPacket move = movedSort(7102, 7104, QStringLiteral("712002"));
        const DeltaPacket child = movedSort(7103, 7102, QStringLiteral("712002001"));
        move.rows.push_back(child.rows.front());
        a = sortCommand(k, 1, move);
        QVERIFY2(a.ok, qPrintable(a.text));
        // After the move 7102 hangs under 7104 and its child follows it; 7101 is left with no
        // child.
        QCOMPARE(scalar(shape).toString(), QStringLiteral("7101:0:711 7102:7104:712002 7103:7102:712002001 7104:0:712"));
        // Deleting 7101 is allowed now because its only child moved away.
        a = sortCommand(k, 1, oneRowDelta(ChangeKind::Delete, {{QStringLiteral("IDX"), Variant(int32_t(7101))}}));
        QVERIFY2(a.ok, qPrintable(a.text));
        const FreeSqlAnswer removed = freeSqlAnswer(k, false, QStringLiteral("DELETE FROM BEIM_GOODSORT WHERE IDX=%1").arg(added));
        QVERIFY2(removed.ok, qPrintable(removed.error));
        // Both the empty category and the one added above are gone.
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_GOODSORT where IDX in (7101, %1)").arg(added)).toInt(), 0);
        // Free SQL never writes a parent at all.
        const FreeSqlAnswer loop = freeSqlAnswer(admin, false, QStringLiteral("UPDATE BEIM_GOODSORT SET PareantIDX = 7103 WHERE IDX = 7102"));
        // Refused even for the administrator and even though the parent exists.
        QVERIFY(!loop.ok);
    }

    // A print layout is every user's: SaveReport asks the print-setup right of the layout's group, the
    // same as free SQL, and keeps a layout within its bound on both paths.
    void printLayoutsNeedPrintSetup() {
        // One layout in group 14 (sales bills, the designer's group) and one in group 2.
        fixture(
            QStringLiteral("insert into Report (ID, GroupID, ReportName, MaxRow, ReportFile) values (9014, 14, 'sales', 1, 'seeded'), "
                           "(9002, 2, 'purchase', 1, 'seeded')"));
        // Both files as text in ID order (9002 first); the refusals must leave "seeded,seeded".
        const QString files =
            QStringLiteral("select group_concat(CAST(ReportFile AS TEXT)) from (select ReportFile from Report where ID in (9014, 9002) order by ID)");
        Client u(server.port());
        u.bind(clerk);
        Client d(server.port());
        d.bind(designer);
        // A small layout body used for every accepted and refused save below.
        const QByteArray layout = QByteArrayLiteral("{\"format\":\"belq-report\",\"version\":1}");
        // The designer's right covers group 14 only, so the purchase layout in group 2 is refused
        // to him as to the clerk.
        const struct {
            const char* what;
            Client* who;
            int id;
        } refused[] = {
            {"the clerk, a sales layout", &u, 9014}, {"the clerk, a purchase layout", &u, 9002}, {"the sales designer, a purchase layout", &d, 9002}};
        for (const auto& t : refused) {
            const Answer a = saveReport(*t.who, t.id, layout);
            QVERIFY2(!a.ok, t.what);
            QVERIFY2(a.text.contains(QStringLiteral("打印设置")), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(t.what), a.text)));
        }
        // No refused save wrote either file.
        QCOMPARE(scalar(files).toString(), QStringLiteral("seeded,seeded"));

        // Designing and saving a layout of his group.
        Answer a = saveReport(d, 9014, layout);
        QVERIFY2(a.ok, qPrintable(a.text));
        // The stored file equals the bytes sent.
        QCOMPARE(scalar(QStringLiteral("select CAST(ReportFile AS TEXT) from Report where ID = 9014")).toString(), QString::fromUtf8(layout));

        // A layout over 1 MB, by either path, even for the administrator; one at the bound is kept.
        Client admin(server.port());
        admin.bind();
        // One byte over 1 MiB: 1048577 bytes.
        const QByteArray big((1 << 20) + 1, 'x');
        for (Client* who : {&d, &admin}) {
            a = saveReport(*who, 9014, big);
            QVERIFY(!a.ok);
            QVERIFY2(a.text.contains(QStringLiteral("打印样式过大")), qPrintable(a.text));
            // The same size through free SQL: printf pads 'x' to 1048577 characters.
            const FreeSqlAnswer f = freeSqlAnswer(*who, false, QStringLiteral("UPDATE Report SET ReportFile = printf('%-1048577s', 'x') WHERE ID = 9014"));
            QVERIFY(!f.ok);
            QVERIFY2(f.error.contains(QStringLiteral("打印样式过大")), qPrintable(f.error));
        }
        // Exactly 1048576 bytes is accepted, so the bound is inclusive.
        a = saveReport(d, 9014, QByteArray(1 << 20, 'x'));
        QVERIFY2(a.ok, qPrintable(a.text));
        // A group's layouts together: copies of a large layout stop at 16 MB.
        int copies = 0;
        for (; copies < 20; ++copies) {
            const FreeSqlAnswer f = freeSqlAnswer(
                d, false,
                QStringLiteral(
                    "INSERT INTO Report (GroupID,ReportName,isBasic,MaxRow,ReportFile) SELECT 14,'copy%1',0,MaxRow+1,ReportFile FROM Report WHERE ID = 9014")
                    .arg(copies));
            // The first refused insert must name the limit; the counter then holds the number of
            // successful copies.
            if (!f.ok) {
                QVERIFY2(f.error.contains(QStringLiteral("已达上限")), qPrintable(f.error));
                break;
            }
        }
        // The group held the seeded layout and one of 1 MB: 14 copies fit, the next one crosses 16 MB.
        QCOMPARE(copies, 14);
        const qint64 total = scalar(QStringLiteral("select sum(length(ReportFile)) from Report where GroupID = 14")).toInt64();
        // With 14 copies the group holds 15 MiB plus the small seeded layout: at most 16 MiB, yet
        // one more 1 MiB copy would pass 16 MiB.
        QVERIFY(total <= (16 << 20) && total + (1 << 20) > (16 << 20));
    }

    // The company's print data heads every user's bill prints: it changes only under the right of the
    // account set's set-up (opening the books, 224); a clerk is refused and nothing changes.
    void companyPrintDataNeedsItsRight() {
        // A fifth user, created as the administrator and holding only object 224.
        const int keeperOfBooks = [&] {
            Client c(server.port());
            c.bind();
            return addUser(c, "books", QStringLiteral("帐套管理"));
        }();
        QVERIFY(keeperOfBooks > 1);
        fixture(QStringLiteral("insert into STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) values (224, %1, 1)").arg(keeperOfBooks));
        // The lowest-idx row of the company data; the database must already hold one.
        const int row = scalar(QStringLiteral("select min(idx) from BEIM_TRADEUNITBEN")).toInt();
        QVERIFY(row > 0);
        // Name and phone joined by '|', a null phone read as empty.
        const QString stored = QStringLiteral("select unitname || '|' || ifnull(dianhua, '') from BEIM_TRADEUNITBEN where idx = %1").arg(row);
        const QString before = scalar(stored).toString();
        // Builds the change from the stored row as the administrator, then sends it as the given
        // user through UDeltaData with no kind, named UBSCEUpdateTradeUtben.
        auto rename = [&](int user, const QString& name) {
            Client c(server.port());
            c.bind(user);
            const DeltaPacket d = loaded("BEIM_TRADEUNITBEN", "idx", row,
                                         {{QStringLiteral("unitname"), Variant(name)}, {QStringLiteral("dianhua"), Variant(QStringLiteral("110"))}});
            const VariantList r =
                call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("x"), Variant(d), Variant(false), Variant(), Variant("UBSCEUpdateTradeUtben")});
            return Answer{r[3].toBool(), r[4].toString()};
        };
        // The designer and configurer hold other rights, yet none of 224, so they are refused like
        // the clerk.
        for (int user : {clerk, designer, configurer}) {
            const Answer a = rename(user, QStringLiteral("冒名公司"));
            QVERIFY2(!a.ok, qPrintable(QString::number(user)));
            // The refusal is the exact general rights message, and the stored row must stay as it
            // was.
            QCOMPARE(a.text, QStringLiteral("您没有执行该操作的权限！"));
            QCOMPARE(scalar(stored).toString(), before);
        }
        const Answer a = rename(keeperOfBooks, QStringLiteral("本公司新名"));
        QVERIFY2(a.ok, qPrintable(a.text));
        // The accepted change wrote both values: "本公司新名|110".
        QCOMPARE(scalar(stored).toString(), QStringLiteral("本公司新名|110"));
    }

    // Grid layouts change only under the grid configuration's right, and only to values that every
    // user's grids can load: the same bounds on UpdateGridData and on free SQL.
    void gridLayoutsStayLoadable() {
        const int grid = 14;
        // The lowest visible column of the grid; more than two columns are needed for the swap and
        // the hide-all case below.
        const int item = scalar(QStringLiteral("select min(ID) from GridItem where ListID = %1 and Visible = 1").arg(grid)).toInt();
        const int items = scalar(QStringLiteral("select count(*) from GridItem where ListID = %1").arg(grid)).toInt();
        QVERIFY(item > 0 && items > 2);
        // Every column's caption, width, visibility, order and colour, plus the grid's frozen
        // columns and record limit, in one string.
        const QString layout = QStringLiteral(
                                   "select group_concat(ID || ShowName || Width || Visible || ItemIndex || ifnull(Color, ''), ',') || '|' || "
                                   "(select FixedCols || RecordLimit from GridList where ID = %1) from GridItem where ListID = %1")
                                   .arg(grid);
        const QString before = scalar(layout).toString();
        Client u(server.port());
        u.bind(clerk);
        // 2^40, the same number as the literal 1099511627776 in the SQL below.
        const Variant wide(int64_t(1) << 40);
        // The clerk has no grid right, so both paths must name the grid configuration in their
        // refusal.
        Answer a = updateGrid(u, clerk, grid, 0, -1, Variant(loadedGridItem(item, QStringLiteral("Width"), wide)));
        QVERIFY(!a.ok);
        QVERIFY2(a.text.contains(QStringLiteral("单据配置")), qPrintable(a.text));
        const FreeSqlAnswer clerkSql = freeSqlAnswer(u, false, QStringLiteral("UPDATE GridItem SET Width = 1099511627776 WHERE ID = %1").arg(item));
        QVERIFY2(!clerkSql.ok && clerkSql.error.contains(QStringLiteral("单据配置")), qPrintable(clerkSql.error));

        Client g(server.port());
        g.bind(configurer);
        // Each bad value is sent once as an UpdateGridData delta and once as free SQL, and both
        // messages must name the same field.
        const struct {
            const char* what;
            const char* sql;  // free SQL, %1 the item, %2 the grid
            QString column;
            Variant value;
            const char* text;
        } bad[] = {
            {"width 2^40", "UPDATE GridItem SET Width = 1099511627776 WHERE ID = %1", QStringLiteral("Width"), wide, "列宽"},
            {"width -5", "UPDATE GridItem SET Width = -5 WHERE ID = %1", QStringLiteral("Width"), Variant(int32_t(-5)), "列宽"},
            {"visible 'abc'", "UPDATE GridItem SET Visible = 'abc' WHERE ID = %1", QStringLiteral("Visible"), Variant(QStringLiteral("abc")), "显示"},
            {"order 2^40", "UPDATE GridItem SET ItemIndex = 1099511627776 WHERE ID = %1", QStringLiteral("ItemIndex"), wide, "顺序"},
            {"caption of 41 characters", "UPDATE GridItem SET ShowName = printf('%41d', 1) WHERE ID = %1", QStringLiteral("ShowName"),
             Variant(QString(41, QLatin1Char('c'))), "列标题"},
            {"colour text", "UPDATE GridItem SET Color = 'red; x' WHERE ID = %1", QStringLiteral("Color"), Variant(QStringLiteral("red; x")), "颜色"},
        };
        // The configurer holds the right, so these refusals come from the value bounds alone.
        for (const auto& t : bad) {
            a = updateGrid(g, configurer, grid, 0, -1, Variant(loadedGridItem(item, t.column, t.value)));
            QVERIFY2(!a.ok && a.text.contains(QString::fromUtf8(t.text)),
                     qPrintable(QStringLiteral("UpdateGridData %1: %2").arg(QLatin1String(t.what), a.text)));
            const FreeSqlAnswer f = freeSqlAnswer(g, false, QString::fromUtf8(t.sql).arg(item));
            QVERIFY2(!f.ok && f.error.contains(QString::fromUtf8(t.text)), qPrintable(QStringLiteral("free SQL %1: %2").arg(QLatin1String(t.what), f.error)));
        }
        // Every column hidden, by either path; frozen columns and the record limit as the editor bounds them.
        DeltaPacket hideAll;
        {
            // The administrator lists every column of the grid, so the delta hides all of them.
            Client admin(server.port());
            admin.bind();
            const DataPacket ids = queryRows(admin, QStringLiteral("select ID from GridItem where ListID = %1 order by ID").arg(grid));
            for (const VariantList& r : ids.rows) {
                const DeltaPacket one = loadedGridItem(r[0].toInt(), QStringLiteral("Visible"), Variant(false));
                // The fields are taken from the first row built; every row hides the same single
                // column.
                if (hideAll.fields.empty()) hideAll.fields = one.fields;
                hideAll.rows.push_back(one.rows.front());
            }
        }
        // Hiding every column is refused on both paths with a message naming all columns.
        a = updateGrid(g, configurer, grid, 0, -1, Variant(hideAll));
        QVERIFY2(!a.ok && a.text.contains(QStringLiteral("所有列")), qPrintable(a.text));
        const FreeSqlAnswer f = freeSqlAnswer(g, false, QStringLiteral("UPDATE GridItem SET Visible = 0 WHERE ListID = %1").arg(grid));
        QVERIFY2(!f.ok && f.error.contains(QStringLiteral("所有列")), qPrintable(f.error));
        // Frozen counts past the grid's columns, negative, or 2^32+1 (whose low 32 bits are 1) are
        // refused, as are limits of 0, 1001 and 2^32+500 (low 32 bits 500).
        for (const auto& [frozen, limit, text] : {std::tuple<int64_t, int64_t, const char*>{items + 1, -1, "左固定列"},
                                                  {-3, -1, "左固定列"},
                                                  {(int64_t(1) << 32) + 1, -1, "左固定列"},
                                                  {0, 0, "记录上限"},
                                                  {0, 1001, "记录上限"},
                                                  {0, (int64_t(1) << 32) + 500, "记录上限"}}) {
            // No delta is sent, so only the frozen count and the limit are checked.
            a = updateGrid(g, configurer, grid, frozen, limit, Variant());
            QVERIFY2(!a.ok && a.text.contains(QString::fromUtf8(text)), qPrintable(QStringLiteral("%1/%2: %3").arg(frozen).arg(limit).arg(a.text)));
        }
        // None of the refusals changed any column or grid value.
        QCOMPARE(scalar(layout).toString(), before);

        // What the layout editor does: caption, width, order (two columns swapped), one column hidden,
        // colour, frozen columns up to the grid's columns, a limit of 1000.
        const int second = scalar(QStringLiteral("select min(ID) from GridItem where ListID = %1 and ID > %2").arg(grid).arg(item)).toInt();
        const int i1 = scalar(QStringLiteral("select ItemIndex from GridItem where ID = %1").arg(item)).toInt();
        const int i2 = scalar(QStringLiteral("select ItemIndex from GridItem where ID = %1").arg(second)).toInt();
        // The first column takes the second's order value and the second the first's, so their
        // places swap; the first is also hidden.
        DeltaPacket edit = loaded("GridItem", "ID", item,
                                  {{QStringLiteral("ShowName"), Variant(QStringLiteral("新标题"))},
                                   {QStringLiteral("Width"), Variant(int32_t(150))},
                                   {QStringLiteral("Visible"), Variant(false)},
                                   {QStringLiteral("ItemIndex"), Variant(int32_t(i2))},
                                   {QStringLiteral("Color"), Variant(QStringLiteral("$00C0DCC0"))}});
        const DeltaPacket swap = loaded("GridItem", "ID", second,
                                        {{QStringLiteral("ShowName"), Variant(QStringLiteral("标题2"))},
                                         {QStringLiteral("Width"), Variant(int32_t(60))},
                                         {QStringLiteral("Visible"), Variant(true)},
                                         {QStringLiteral("ItemIndex"), Variant(int32_t(i1))},
                                         {QStringLiteral("Color"), Variant(QStringLiteral("clRed"))}});
        edit.rows.push_back(swap.rows.front());
        // Frozen columns equal to the grid's column count and a limit of 1000 are the upper
        // bounds, accepted.
        a = updateGrid(g, configurer, grid, items, 1000, Variant(edit));
        QVERIFY2(a.ok, qPrintable(a.text));
        // Caption, width 150, hidden 0 and the order check 1 concatenate to "新标题15001".
        QCOMPARE(scalar(QStringLiteral("select ShowName || Width || Visible || (ItemIndex = %2) from GridItem where ID = %1").arg(item).arg(i2)).toString(),
                 QStringLiteral("新标题15001"));
        const FreeSqlAnswer shown = freeSqlAnswer(g, false, QStringLiteral("UPDATE GridItem SET Visible = 1 WHERE ItemName = '批号' "));
        QVERIFY2(shown.ok, qPrintable(shown.error));
        // The clerk still loads the grid.
        const VariantList r = call(u.query, "GetGridData",
                                   {Variant(int32_t(1)), Variant(kDb), Variant(int32_t(clerk)), Variant(int32_t(grid)), Variant(int32_t(0)),
                                    Variant(int32_t(0)), Variant(), Variant(false)});
        QVERIFY2(r[7].toBool(), qPrintable(r[6].toString()));
        // Every column is still returned, the hidden one included.
        QCOMPARE(r[4].toInt(), items);
        QVERIFY(r[6].packet() && int(r[6].packet()->rows.size()) == items);

        // The bill-type grid columns: captions bounded on the command, visibility on free SQL.
        fixture(QStringLiteral(
            "insert into STM_GRIDECONFIG (IDX, TYPEIDX, ITEMNAME, XIANSHINAME, NAMECAPTION, ISVISIBLE) values (9001, 1, 'Batch', '批号', '批号', 1)"));
        const int column = 9001;
        // A 101-character caption sent through UDeltaData named UUSERUpdateGride is refused with a
        // message naming the displayed name.
        const VariantList c =
            call(g.main, "UDeltaData",
                 {Variant(int32_t(1)), Variant("x"),
                  Variant(loaded("STM_GRIDECONFIG", "IDX", column, {{QStringLiteral("NAMECAPTION"), Variant(QString(101, QLatin1Char('c')))}})), Variant(false),
                  Variant(), Variant("UUSERUpdateGride")});
        QVERIFY(!c[3].toBool());
        QVERIFY2(c[4].toString().contains(QStringLiteral("显示名称")), qPrintable(c[4].toString()));
        // ISVISIBLE 7 is refused through free SQL with a message naming the visibility flag.
        const FreeSqlAnswer v = freeSqlAnswer(g, false, QStringLiteral("UPDATE STM_GRIDECONFIG SET ISVISIBLE = 7 WHERE IDX = %1").arg(column));
        QVERIFY2(!v.ok && v.error.contains(QStringLiteral("是否可视")), qPrintable(v.error));
    }

    // What a user keeps for himself (his picker settings) is bounded per value and in total, with a
    // clear refusal; his own settings still save as the pickers write them.
    void ownSettingsAreBounded() {
        // Emptied first, so each user's row count starts at zero.
        fixture(QStringLiteral("delete from UserCustom"));
        Client u(server.port());
        u.bind(clerk);
        const QString me = QString::number(clerk);
        // The goods picker's statements.
        for (const QString& sql :
             {QStringLiteral(" insert into UserCustom (OPERID,TableFlag,TableName,OperFlag1,OperName1,OperFlag2,OperName2)  values "
                             "(%1,14,'','GoodCode','货品编码','','') "),
              QStringLiteral(" update UserCustom set OperFlag1 = 'GoodName',OperName1 = '货品名称'  where OPERID = %1 and TableFlag = 14")}) {
            // Both of the goods picker's own statements must succeed as the clerk.
            const FreeSqlAnswer a = freeSqlAnswer(u, false, sql.arg(me));
            QVERIFY2(a.ok, qPrintable(a.error));
        }
        QCOMPARE(scalar(QStringLiteral("select OperName1 from UserCustom where OPERID = %1 and TableFlag = 14").arg(me)).toString(),
                 QStringLiteral("货品名称"));
        // A 51-character flag, a 16,000,000-character name, a 51-character table name and a
        // non-numeric window number are each refused.
        const struct {
            const char* sql;
            const char* text;
        } refused[] = {
            {"update UserCustom set OperFlag1 = printf('%51d', 1) where OPERID = %1", "过长"},
            {"update UserCustom set OperName2 = printf('%16000000d', 1) where OPERID = %1", "过长"},
            {"insert into UserCustom (OPERID, TableFlag, TableName) values (%1, 15, printf('%51d', 1))", "过长"},
            {"update UserCustom set TableFlag = 'abc' where OPERID = %1", "窗口编号"},
        };
        for (const auto& t : refused) {
            const FreeSqlAnswer a = freeSqlAnswer(u, false, QString::fromUtf8(t.sql).arg(me));
            QVERIFY2(!a.ok && a.error.contains(QString::fromUtf8(t.text)), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(t.sql), a.error)));
        }
        // 100 rows a user: the 101st is refused, another user's rows do not count.
        for (int i = 1; i <= 99; ++i)
            QVERIFY2(freeSqlAnswer(u, false, QStringLiteral("insert into UserCustom (OPERID, TableFlag) values (%1, %2)").arg(me).arg(1000 + i)).ok, "row");
        QCOMPARE(scalar(QStringLiteral("select count(*) from UserCustom where OPERID = %1").arg(me)).toInt(), 100);
        // The 101st row is refused with the limit message.
        const FreeSqlAnswer full = freeSqlAnswer(u, false, QStringLiteral("insert into UserCustom (OPERID, TableFlag) values (%1, 2000)").arg(me));
        QVERIFY(!full.ok);
        QVERIFY2(full.error.contains(QStringLiteral("个人设置已达上限")), qPrintable(full.error));
        Client d(server.port());
        d.bind(designer);
        // The designer's insert succeeds while the clerk is at 100, so the count is per user.
        QVERIFY(freeSqlAnswer(d, false, QStringLiteral("insert into UserCustom (OPERID, TableFlag) values (%1, 14)").arg(designer)).ok);
        // At the limit the clerk may still update a row he already has.
        QVERIFY(freeSqlAnswer(u, false, QStringLiteral("update UserCustom set OperFlag1 = 'GoodCode' where OPERID = %1 and TableFlag = 14").arg(me)).ok);
    }
};

// Runs the slots in declaration order without a GUI application.
QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
