/*
 * Qt Test suite for ClientDataSet. It covers the change log and its delta, merge and cancel, the
 * DataSetError texts raised on misuse, sorting, filter expressions, locate and lookup, cursor
 * moves with their event hooks, calculated fields, appending and creating data, and packets
 * decoded from their wire form. Each slot builds its own data set from fixturePacket or
 * receivedFixture, so no state passes between slots. sort and filter are data driven: QTest runs
 * them once per row of sort_data and filter_data and reads the row through QFETCH. applyEdits
 * produces the same fixed change log for the two change-log tests.
 */
#include "ClientDataSet.h"
#include "Fixture.h"
#include "Wire.h"

#include <QtTest>

using namespace belq;
using belq::test::fixturePacket;
using belq::test::receivedFixture;
using belq::test::visibleIds;

namespace {

// Returns whether a row with this ID was found among the visible rows; when none is found, the
// cursor stays where it was.
bool locateId(ClientDataSet& ds, int id) { return ds.locate("ID", Variant(id)); }

// The edits both change-log tests apply: a modify, a delete, an insert, an insert deleted again,
// a modify undone by hand, and a row modified twice.
void applyEdits(ClientDataSet& ds) {
    // A failing QVERIFY here returns from this helper only: the test is marked failed, but the
    // caller carries on.
    QVERIFY(locateId(ds, 2));
    ds.edit();
    // The lower-case field name works because field lookup ignores case. This is the first change
    // logged, a Modify of ID 2.
    ds.fieldByName("name").setValue("Banana2");
    ds.post();
    QVERIFY(locateId(ds, 4));
    ds.deleteRecord();
    // The appended row gets only ID and NAME; its other four fields stay null in the delta's
    // Insert row.
    ds.append();
    ds.fieldByName("ID").setValue(7);
    ds.fieldByName("NAME").setValue(QStringLiteral("新"));
    ds.post();
    // A row inserted and then deleted before any merge leaves no entry in the change log.
    ds.insert();
    ds.fieldByName("ID").setValue(8);
    ds.post();
    ds.deleteRecord();
    QVERIFY(locateId(ds, 5));
    // QTY of ID 5 goes 2.5 → 3.0 and then back to 2.5; the text "2.5" is parsed into the Float
    // field. The row ends equal to its original, so no change is logged for it.
    ds.edit();
    ds.fieldByName("QTY").setValue(3.0);
    ds.post();
    ds.edit();
    ds.fieldByName("QTY").setValue("2.5");
    ds.post();
    // Two posts on ID 1 fold into one Modify entry that flags both QTY and OK. The log therefore
    // holds 4 entries: modify 2, delete 4, insert 7, modify 1.
    QVERIFY(locateId(ds, 1));
    ds.edit();
    ds.fieldByName("QTY").setValue(6);
    ds.post();
    ds.edit();
    ds.fieldByName("OK").setValue(false);
    ds.post();
}

}  // namespace

class ClientDataSetTest : public QObject {
    Q_OBJECT
private slots:
    void deltaCarriesExactlyTheChanges();
    void mergeAndCancel();
    void misuseRaises();
    void sort_data();
    void sort();
    void postRepositionsInSortedAndFilteredSets();
    void filter_data();
    void filter();
    void locateAndLookup();
    void cursorAndHooks();
    void calculatedFields();
    void appendDataAndCreate();
    void receivedPacket();
};

void ClientDataSetTest::deltaCarriesExactlyTheChanges() {
    const DataPacket loaded = fixturePacket();
    ClientDataSet ds;
    ds.setTableName("goods");
    ds.setData(Variant(loaded));
    applyEdits(ds);
    QCOMPARE(ds.changeCount(), 4);

    // The table name comes from setTableName, and the fields are the loaded ones in their loaded
    // order.
    const DeltaPacket d = ds.deltaPacket();
    QCOMPARE(d.table, QStringLiteral("goods"));
    QCOMPARE(d.fields, loaded.fields);
    QCOMPARE(d.rows.size(), size_t(4));
    // In the order the rows were first changed.
    VariantList cur2 = loaded.rows[1];
    cur2[1] = Variant("Banana2");
    // A DeltaRow holds the kind, the original row, the current row and one changed-flag per field;
    // here only NAME (index 1) is flagged.
    QCOMPARE(d.rows[0], (DeltaRow{ChangeKind::Modify, loaded.rows[1], cur2, {false, true, false, false, false, false}}));
    // A Delete carries only the original row and an Insert only the current one. ID 1 is listed
    // last even though it is first in natural order, because it was changed last.
    QCOMPARE(d.rows[1], (DeltaRow{ChangeKind::Delete, loaded.rows[3], {}, {}}));
    const VariantList ins{7, QStringLiteral("新"), Variant(), Variant(), Variant(), Variant()};
    QCOMPARE(d.rows[2], (DeltaRow{ChangeKind::Insert, {}, ins, {}}));
    VariantList cur1 = loaded.rows[0];
    // setValue(6) on a Float field is stored as 6.0, so it compares equal to Variant(6.0).
    cur1[2] = Variant(6.0);
    cur1[4] = Variant(false);
    QCOMPARE(d.rows[3], (DeltaRow{ChangeKind::Modify, loaded.rows[0], cur1, {false, false, true, false, true, false}}));

    // The delta travels: the wire codec accepts its shape.
    Variant back;
    QString error;
    // The delta goes round through encode and decode; on failure, the codec's error text is shown.
    QVERIFY2(wire::decodeValue(wire::encodeValue(ds.delta()), &back, &error), qPrintable(error));
    QCOMPARE(*back.delta(), d);

    // Data carries the current rows in their natural order.
    const DataPacket now = *ds.data().packet();
    // Six rows: ID 4 is gone and ID 7 is added at the end. So index 3 holds loaded row 4 (ID 5,
    // its edit undone), index 4 holds ID 6 unchanged, and index 5 holds the insert.
    QCOMPARE(now.rows.size(), size_t(6));
    QCOMPARE(now.rows[0], cur1);
    QCOMPARE(now.rows[1], cur2);
    QCOMPARE(now.rows[2], loaded.rows[2]);
    QCOMPARE(now.rows[3], loaded.rows[4]);
    QCOMPARE(now.rows[5], ins);
}

void ClientDataSetTest::mergeAndCancel() {
    const DataPacket loaded = fixturePacket();
    ClientDataSet ds;
    // The index is set before loading, to show that the index applies to a packet loaded after it.
    ds.setIndexFieldNames("NAME");  // the change log does not depend on the order
    ds.loadPacket(loaded);
    applyEdits(ds);
    ds.cancelUpdates();
    QCOMPARE(ds.changeCount(), 0);
    QVERIFY(ds.deltaPacket().rows.empty());
    QCOMPARE(*ds.data().packet(), loaded);
    // Sorted by NAME with case ignored: the null (6) comes first, then "Apple" (1) and "apple" (4)
    // in their natural order, then 2 and 5, and the row 3 text last.
    QCOMPARE(visibleIds(ds), (QList<int>{6, 1, 4, 2, 5, 3}));

    applyEdits(ds);
    const DataPacket edited = *ds.data().packet();
    // mergeChangeLog empties the log but keeps the edited rows. recordCount stays 6: six loaded,
    // one deleted, one inserted.
    ds.mergeChangeLog();
    QCOMPARE(ds.changeCount(), 0);
    QVERIFY(ds.deltaPacket().rows.empty());
    QCOMPARE(*ds.data().packet(), edited);
    QCOMPARE(ds.recordCount(), 6);

    // After the merge the merged values are the originals; cancel returns to them.
    QVERIFY(locateId(ds, 2));
    ds.edit();
    ds.fieldByName("QTY").setValue(9);
    ds.post();
    const DeltaPacket d = ds.deltaPacket();
    QCOMPARE(d.rows.size(), size_t(1));
    // The original NAME is now "Banana2", the merged value, not the loaded "banana".
    QCOMPARE(d.rows[0].original[1], Variant("Banana2"));
    QCOMPARE(d.rows[0].current[2], Variant(9.0));
    ds.cancelUpdates();
    QCOMPARE(*ds.data().packet(), edited);
}

// Each case runs on a fresh, loaded data set and must raise DataSetError with exactly the given
// text.
void ClientDataSetTest::misuseRaises() {
    struct Case {
        const char* name;
        std::function<void(ClientDataSet&)> act;
        QString message;
    };
    const std::vector<Case> cases = {
        {"unknown field", [](ClientDataSet& ds) { ds.fieldByName("NOPE"); }, QStringLiteral("找不到字段 'NOPE'")},
        {"post while browsing", [](ClientDataSet& ds) { ds.post(); }, QStringLiteral("数据集不在编辑或插入状态")},
        {"set while browsing", [](ClientDataSet& ds) { ds.fieldByName("NAME").setValue("x"); }, QStringLiteral("数据集不在编辑或插入状态")},
        {"required field empty",
         [](ClientDataSet& ds) {
             // ID is the fixture's required field, so a post with only NAME set is refused.
             ds.append();
             ds.fieldByName("NAME").setValue("x");
             ds.post();
         },
         QStringLiteral("字段 'ID' 必须有值")},
        {"read only",
         [](ClientDataSet& ds) {
             ds.setReadOnly(true);
             ds.edit();
         },
         QStringLiteral("数据集是只读的，不能修改")},
        {"not a number",
         [](ClientDataSet& ds) {
             ds.edit();
             ds.fieldByName("QTY").setValue("abc");
         },
         QStringLiteral("'abc' 不是有效的数值")},
        {"not a date",
         [](ClientDataSet& ds) {
             ds.edit();
             ds.fieldByName("BILLDATE").setValue("2024-13-01");
         },
         QStringLiteral("'2024-13-01' 不是有效的日期")},
        {"filter on unknown field",
         [](ClientDataSet& ds) {
             // This case sets the filter before enabling it and the next ones do the reverse; both
             // orders must report the error.
             ds.setFilter("FOO = 1");
             ds.setFiltered(true);
         },
         QStringLiteral("过滤条件中的字段 'FOO' 不存在")},
        {"filter syntax",
         [](ClientDataSet& ds) {
             ds.setFiltered(true);
             // "ID = " has five characters; the error points at character 6, one past the end,
             // where a name or value is expected.
             ds.setFilter("ID = ");
         },
         QStringLiteral("过滤条件有误：此处需要字段名或值（第 6 个字符）")},
        {"filter quote",
         [](ClientDataSet& ds) {
             ds.setFiltered(true);
             // The reported character 8 is the opening quote of the unterminated text: N A M E,
             // space, =, space, then the quote.
             ds.setFilter("NAME = 'a");
         },
         QStringLiteral("过滤条件有误：文本缺少结尾的引号（第 8 个字符）")},
        {"filter nested too deep",
         [](ClientDataSet& ds) {
             ds.setFiltered(true);
             // The error is reported at character 201, the 201st parenthesis, so nesting deeper
             // than 200 levels is refused before any deep recursion.
             ds.setFilter(QString(100000, QLatin1Char('(')) + "ID = 1" + QString(100000, QLatin1Char(')')));
         },
         QStringLiteral("过滤条件有误：嵌套层数过多（第 201 个字符）")},
        {"filter NOT nested too deep",
         [](ClientDataSet& ds) {
             ds.setFiltered(true);
             // Each "NOT " is four characters, and 801 = 200 × 4 + 1 is the start of the 201st
             // NOT, so NOT nesting counts against the same limit as parentheses.
             ds.setFilter(QStringLiteral("NOT ").repeated(100000) + "ID = 1");
         },
         QStringLiteral("过滤条件有误：嵌套层数过多（第 801 个字符）")},
        {"index on unknown field", [](ClientDataSet& ds) { ds.setIndexFieldNames("ID;FOO"); }, QStringLiteral("找不到字段 'FOO'")},
        {"unknown index", [](ClientDataSet& ds) { ds.setIndexName("nope"); }, QStringLiteral("找不到索引 'nope'")},
        {"delete on empty",
         [](ClientDataSet& ds) {
             ds.emptyDataSet();
             ds.deleteRecord();
         },
         QStringLiteral("数据集为空，没有可删除的记录")},
        {"write to a calculated field",
         [](ClientDataSet& ds) {
             // A calculated field added after loading can still be read, but setValue outside
             // onCalcFields is refused.
             ds.addCalcField({"C", FieldType::Float});
             ds.edit();
             ds.fieldByName("C").setValue(1);
         },
         QStringLiteral("计算字段 'C' 只能在计算时赋值")},
        // A read the server refused answers its reason in place of the packet: that is what is said.
        {"server's reason for a packet", [](ClientDataSet& ds) { ds.setData(Variant(QStringLiteral("未选择帐套"))); }, QStringLiteral("未选择帐套")},
        {"a value for a packet", [](ClientDataSet& ds) { ds.setData(Variant(int32_t(3))); }, QStringLiteral("数据包无效")},
        {"a blank for a packet", [](ClientDataSet& ds) { ds.setData(Variant(QStringLiteral(" "))); }, QStringLiteral("数据包无效")},
    };
    // got stays empty when nothing is thrown, so a case that does not raise fails with its name in
    // the message.
    for (const Case& c : cases) {
        ClientDataSet ds;
        ds.loadPacket(fixturePacket());
        QString got;
        try {
            c.act(ds);
        } catch (const DataSetError& e) {
            got = e.text();
            // The exception's what() must be the UTF-8 form of text().
            QCOMPARE(QString::fromUtf8(e.what()), got);
        }
        QVERIFY2(got == c.message, qPrintable(QStringLiteral("%1: got \"%2\"").arg(c.name, got)));
    }
    // A refused filter leaves the previous view alone.
    ClientDataSet ds;
    ds.loadPacket(fixturePacket());
    ds.setFilter("ID > 4");
    ds.setFiltered(true);
    // The refused filter leaves the old filter text and its view (IDs 5 and 6) in place.
    QVERIFY_THROWS_EXCEPTION(DataSetError, ds.setFilter("ID >"));
    QCOMPARE(ds.filter(), QStringLiteral("ID > 4"));
    QCOMPARE(visibleIds(ds), (QList<int>{5, 6}));
}

void ClientDataSetTest::sort_data() {
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("descFields");
    QTest::addColumn<QList<int>>("ids");
    // Empty descFields: IndexFieldNames; otherwise a named index.
    QTest::newRow("natural") << ""
                             << "" << QList<int>{1, 2, 3, 4, 5, 6};
    // Lower-case "name" shows that index field names ignore case.
    QTest::newRow("text: null first, case ignored, ties stable") << "name"
                                                                 << "" << QList<int>{6, 1, 4, 2, 5, 3};
    // The null QTY (3) comes first, then the 2.5 ties (2 and 5) on the same date in natural order,
    // then 5.0 (1), 7.0 (6) and 10.0 (4).
    QTest::newRow("float then date") << "QTY;BILLDATE"
                                     << "" << QList<int>{3, 2, 5, 1, 6, 4};
    // The null date (4) comes first, then 2024-01-01 with IDs 2 and 5, then 01-03 (1), 02-10 (3)
    // and 03-05 (6).
    QTest::newRow("date then integer") << "BILLDATE;ID"
                                       << "" << QList<int>{4, 2, 5, 1, 3, 6};
    // false sorts before true, and the ties keep their natural order.
    QTest::newRow("boolean") << "OK"
                             << "" << QList<int>{2, 4, 6, 1, 3, 5};
    // Only QTY is descending: 10 (4), 7 (6), 5 (1), then the 2.5 tie by ascending ID (2, 5), and
    // the null (3) last.
    QTest::newRow("descending float, ascending id") << "QTY;ID"
                                                    << "qty" << QList<int>{4, 6, 1, 2, 5, 3};
    // Descending dates: 6, 3, 1, then the 01-01 pair by descending ID (5, 2), and the null date
    // (4) last.
    QTest::newRow("both descending") << "BILLDATE;ID"
                                     << "BILLDATE;ID" << QList<int>{6, 3, 1, 5, 2, 4};
}

void ClientDataSetTest::sort() {
    QFETCH(QString, fields);
    QFETCH(QString, descFields);
    QFETCH(QList<int>, ids);
    ClientDataSet ds;
    ds.loadPacket(fixturePacket());
    QVERIFY(locateId(ds, 3));
    if (descFields.isEmpty()) {
        ds.setIndexFieldNames(fields);
    } else {
        ds.addIndex("ix", fields, descFields);
        // The index is added as "ix" and selected as "IX", which shows that index names ignore
        // case.
        ds.setIndexName("IX");
    }
    QCOMPARE(ds.fieldByName("ID").asInteger(), 3);  // the cursor stays on its record
    QCOMPARE(visibleIds(ds), ids);
    // The order holds across a reload, also of the packet as received.
    ds.loadPacket(fixturePacket());
    QCOMPARE(visibleIds(ds), ids);
    ds.loadPacket(receivedFixture());
    QCOMPARE(visibleIds(ds), ids);
}

void ClientDataSetTest::postRepositionsInSortedAndFilteredSets() {
    ClientDataSet ds;
    ds.loadPacket(fixturePacket());
    ds.setIndexFieldNames("NAME");
    QVERIFY(locateId(ds, 5));
    ds.edit();
    // The posted row moves to its sorted place after the null NAME (6), so recNo becomes 2 while
    // the cursor keeps ID 5.
    ds.fieldByName("NAME").setValue("Aardvark");
    ds.post();
    QCOMPARE(ds.fieldByName("ID").asInteger(), 5);
    QCOMPARE(ds.recNo(), 2);
    QCOMPARE(visibleIds(ds), (QList<int>{6, 5, 1, 4, 2, 3}));
    ds.append();
    ds.fieldByName("ID").setValue(9);
    ds.fieldByName("NAME").setValue("b");
    // "b" sorts between "apple" (4) and "banana" (2), so the new row lands at recNo 5.
    ds.post();
    QCOMPARE(ds.recNo(), 5);
    QCOMPARE(visibleIds(ds), (QList<int>{6, 5, 1, 4, 9, 2, 3}));

    // A posted row that no longer passes the filter leaves the view; the cursor takes the next row.
    ds.setFilter("QTY < 8");
    ds.setFiltered(true);
    // IDs 4 (10.0), 9 and 3 (null QTY, unknown) drop out; the sum is 7 + 2.5 + 5 + 2.5 = 17 over 4
    // values.
    QCOMPARE(visibleIds(ds), (QList<int>{6, 5, 1, 2}));
    QCOMPARE(ds.sum("QTY"), 7.0 + 2.5 + 5.0 + 2.5);
    QCOMPARE(ds.count("QTY"), 4);
    QVERIFY(locateId(ds, 1));
    ds.edit();
    ds.fieldByName("QTY").setValue(50);
    // ID 1 no longer passes the filter, so it leaves the view. The cursor goes to the next visible
    // row, ID 2, because 4 and 9 are hidden.
    ds.post();
    QCOMPARE(ds.recordCount(), 3);
    QCOMPARE(ds.fieldByName("ID").asInteger(), 2);
    // Clearing the filter shows all 7 rows again and leaves the cursor on ID 2.
    ds.setFiltered(false);
    QCOMPARE(ds.recordCount(), 7);
    QCOMPARE(ds.fieldByName("ID").asInteger(), 2);
}

void ClientDataSetTest::filter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("empty") << "" << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("integer >") << "ID > 3" << QList<int>{4, 5, 6};
    QTest::newRow("text = ignores case") << "NAME = 'APPLE'" << QList<int>{1, 4};
    QTest::newRow("Chinese text, field name in any case") << QStringLiteral("name = '苹果'") << QList<int>{3};
    QTest::newRow("like prefix") << "NAME LIKE 'a%'" << QList<int>{1, 4};
    QTest::newRow("like infix") << "NAME like '%AN%'" << QList<int>{2};
    QTest::newRow("like single character") << "NAME LIKE '_pple'" << QList<int>{1, 4};
    QTest::newRow("doubled quote") << "MEMO = 'it''s'" << QList<int>{3};
    QTest::newRow("range with AND") << "QTY >= 2.5 AND QTY < 7" << QList<int>{1, 2, 5};
    QTest::newRow("OR") << "QTY = 2.5 OR ID = 6" << QList<int>{2, 5, 6};
    QTest::newRow("NOT and parentheses") << "NOT (ID < 5)" << QList<int>{5, 6};
    // Read as ID = 1 OR (ID = 2 AND OK = 0), this keeps 1 and 2.
    QTest::newRow("AND binds tighter than OR") << "ID = 1 OR ID = 2 AND OK = 0" << QList<int>{1, 2};
    QTest::newRow("parentheses change it") << "(ID = 1 OR ID = 2) AND OK = 0" << QList<int>{2};
    QTest::newRow("boolean as text") << "ok = 'true' and id <> 3" << QList<int>{1, 5};
    // ID 4 has a null date, and null compares below everything, so it is left out.
    QTest::newRow("date >=, null below everything") << "BILLDATE >= '2024-01-03'" << QList<int>{1, 3, 6};
    QTest::newRow("date =") << "BILLDATE = '2024-01-01'" << QList<int>{2, 5};
    // Case is ignored, which drops 1 and 4. The null NAME of 6 gives unknown, which does not pass.
    QTest::newRow("bracketed name, null is unknown") << "[NAME] <> 'apple'" << QList<int>{2, 3, 5};
    // QTY < 8 is true for 1, 2, 5 and 6, unknown for 3 (null) and false for 4. NOT leaves only 4
    // true; 3 stays unknown and is left out.
    QTest::newRow("NOT of unknown stays unknown") << "NOT QTY < 8" << QList<int>{4};
    QTest::newRow("IS NULL") << "NAME IS NULL OR BILLDATE is null" << QList<int>{4, 6};
    QTest::newRow("IS NOT NULL") << "QTY IS NOT NULL AND ID > 4" << QList<int>{5, 6};
    QTest::newRow("negative number") << "QTY > -1 AND ID <= 2" << QList<int>{1, 2};
    // The rows that pass: 1 < 5, 2 < 2.5, 4 < 10 and 6 < 7. Row 5 fails on 5 < 2.5, and row 3's
    // null QTY makes the comparison unknown.
    QTest::newRow("field against field") << "ID < QTY" << QList<int>{1, 2, 4, 6};
    QTest::newRow("literal on the left") << "3 >= ID" << QList<int>{1, 2, 3};
    // Row 3: an unknown QTY OR OK = 1 gives true. Row 2: false OR false gives false.
    QTest::newRow("unknown OR true is true, unknown OR false stays out") << "QTY > 6 OR OK = 1" << QList<int>{1, 3, 4, 5, 6};
    // ID = 3 is false for every row but 3, so NOT makes them pass. Row 3 gives unknown AND true
    // AND true, which is unknown, and stays out.
    QTest::newRow("unknown AND false is false, NOT of it passes") << "NOT (QTY > 1 AND OK = 1 AND ID = 3)" << QList<int>{1, 2, 4, 5, 6};
    // Generated lists of conditions: long, but only as deep as their parentheses.
    QString many = QStringLiteral("ID = 100000");
    // The terms check even IDs from 0 upward plus 100000, so 2, 4 and 6 match. The chain is flat
    // and must not hit the nesting limit.
    for (int i = 0; i < 100000; ++i) many += QStringLiteral(" OR ID = %1").arg(i * 2);
    QTest::newRow("100000 ORs") << many << QList<int>{2, 4, 6};
    QString manyAnd = QStringLiteral("ID > 1");
    // Every excluded ID is 100 or more, so no fixture row is dropped by them. ID > 1 leaves 2–6,
    // and the final condition keeps 6 (null NAME) and 2.
    for (int i = 0; i < 100000; ++i) manyAnd += QStringLiteral(" AND ID <> %1").arg(i * 3 + 100);
    QTest::newRow("100000 ANDs inside parentheses") << "(" + manyAnd + ") AND (NAME IS NULL OR ID < 3)" << QList<int>{2, 6};
}

void ClientDataSetTest::filter() {
    QFETCH(QString, filter);
    QFETCH(QList<int>, ids);
    // Every filter runs twice, on the in-memory packet and on the decoded one.
    for (const auto& packet : {std::make_shared<const DataPacket>(fixturePacket()), receivedFixture()}) {
        ClientDataSet ds;
        ds.loadPacket(packet);
        ds.setFilter(filter);
        ds.setFiltered(true);
        QCOMPARE(visibleIds(ds), ids);
    }
}

void ClientDataSetTest::locateAndLookup() {
    struct Case {
        QString fields;
        Variant values;
        LocateOptions options;
        int id;  // 0: not found
    };
    const std::vector<Case> cases = {
        {"NAME", "apple", 0, 4},
        {"NAME", "APPLE", LocateCaseInsensitive, 1},
        {"NAME", "App", LocatePartialKey, 1},
        {"NAME", "app", LocatePartialKey, 4},
        {"NAME", "APP", LocatePartialKey | LocateCaseInsensitive, 1},
        {"NAME", "appl", 0, 0},
        {"QTY;BILLDATE", VariantList{2.5, QDate(2024, 1, 1)}, 0, 2},
        {"qty;id", VariantList{2.5, "5"}, 0, 5},
        {"QTY", Variant(), 0, 3},
        {"BILLDATE", "2024-02-10", 0, 3},
        {"OK;NAME", VariantList{false, Variant()}, 0, 6},
    };
    // For the decoded packet only the found flag is checked.
    ClientDataSet received;
    received.loadPacket(receivedFixture());
    for (const Case& c : cases) {
        QVERIFY(locateId(received, 3));
        QCOMPARE(received.locate(c.fields, c.values, c.options), c.id != 0);
    }
    ClientDataSet ds;
    ds.loadPacket(fixturePacket());
    for (const Case& c : cases) {
        QVERIFY(locateId(ds, 3));
        const bool found = ds.locate(c.fields, c.values, c.options);
        QCOMPARE(found, c.id != 0);
        // When nothing is found, the cursor must still be on ID 3, where it was placed before the
        // call.
        QCOMPARE(ds.fieldByName("ID").asInteger(), c.id ? c.id : 3);  // not found: the cursor stays
    }
    // Locate sees only the visible rows.
    ds.setFilter("ID <> 4");
    ds.setFiltered(true);
    // With ID 4 hidden, the exact "apple" is no longer found.
    QVERIFY(!ds.locate("NAME", "apple"));

    QVERIFY(locateId(ds, 2));
    // lookup returns field values of the matching row without moving the cursor, as the check on
    // ID 2 below confirms.
    QCOMPARE(ds.lookup("ID", 3, "NAME"), Variant(QStringLiteral("苹果")));
    QCOMPARE(ds.lookup("ID", 99, "NAME"), Variant());
    // Two result fields come back as a VariantList in the order asked.
    QCOMPARE(ds.lookup("NAME;QTY", VariantList{"Cherry", 2.5}, "ID;MEMO"), Variant(VariantList{5, "c%"}));
    QCOMPARE(ds.fieldByName("ID").asInteger(), 2);
    // Two key fields with a single key value is refused.
    QVERIFY_THROWS_EXCEPTION(DataSetError, ds.lookup("ID;NAME", 3, "NAME"));
}

void ClientDataSetTest::cursorAndHooks() {
    ClientDataSet ds;
    QStringList log;
    // Each hook appends to log, so the expected lists fix both which events fire and their order.
    ds.afterScroll = [&](ClientDataSet& d) { log << QStringLiteral("scroll %1").arg(d.recNo()); };
    ds.onNewRecord = [&](ClientDataSet& d) {
        d.fieldByName("ID").setValue(100);
        log << "new";
    };
    ds.beforePost = [&](ClientDataSet& d) {
        // A beforePost that throws stops the post.
        if (d.fieldByName("NAME").asString() == "bad") throw DataSetError("refused");
        log << "beforePost";
    };
    ds.afterPost = [&](ClientDataSet&) { log << "afterPost"; };
    ds.beforeDelete = [&](ClientDataSet& d) { log << QStringLiteral("beforeDelete %1").arg(d.fieldByName("ID").asInteger()); };
    ds.afterDelete = [&](ClientDataSet&) { log << "afterDelete"; };

    ds.createDataSet(fixturePacket().fields);
    // An empty created set has bof and eof both true and recNo 0.
    QVERIFY(ds.isEmpty() && ds.bof() && ds.eof());
    QCOMPARE(ds.recNo(), 0);
    ds.loadPacket(fixturePacket());
    // Loading fires afterScroll twice, at recNo 0 and then at recNo 1.
    QCOMPARE(log, QStringList({"scroll 0", "scroll 1"}));
    log.clear();

    // Walk forwards and backwards.
    QList<int> down, up;
    for (ds.first(); !ds.eof(); ds.next()) down << ds.recNo();
    QCOMPARE(down, (QList<int>{1, 2, 3, 4, 5, 6}));
    // next() past the last row sets eof but leaves recNo on 6.
    QCOMPARE(ds.recNo(), 6);
    for (ds.last(); !ds.bof(); ds.prior()) up << ds.recNo();
    QCOMPARE(up, (QList<int>{6, 5, 4, 3, 2, 1}));
    log.clear();
    ds.setRecNo(4);
    QVERIFY(!ds.bof() && !ds.eof());
    QCOMPARE(ds.fieldByName("id").asInteger(), 4);
    QCOMPARE(log, QStringList({"scroll 4"}));
    log.clear();

    // A new record left untouched after its defaults goes away when the cursor moves.
    ds.append();
    QCOMPARE(ds.state(), DataSetState::Insert);
    QCOMPARE(ds.fieldByName("ID").asInteger(), 100);
    QCOMPARE(ds.recordCount(), 7);
    ds.first();
    QCOMPARE(ds.recordCount(), 6);
    QCOMPARE(ds.changeCount(), 0);
    // A modified one is posted.
    ds.insert();
    ds.fieldByName("NAME").setValue("n");
    ds.next();
    QCOMPARE(ds.recordCount(), 7);
    QCOMPARE(ds.changeCount(), 1);
    QCOMPARE(log, QStringList({"new", "scroll 7", "scroll 1", "new", "scroll 1", "beforePost", "afterPost", "scroll 2"}));
    ds.first();
    QCOMPARE(ds.fieldByName("ID").asInteger(), 100);  // inserted before the first row
    log.clear();

    // beforePost refuses: the record stays in edit state with its values.
    ds.edit();
    ds.fieldByName("NAME").setValue("bad");
    // The refused post leaves the Edit state and the "bad" value in the buffer; cancel brings back
    // "n".
    QVERIFY_THROWS_EXCEPTION(DataSetError, ds.post());
    QCOMPARE(ds.state(), DataSetState::Edit);
    QCOMPARE(ds.fieldByName("NAME").asString(), QStringLiteral("bad"));
    ds.cancel();
    QCOMPARE(ds.fieldByName("NAME").asString(), QStringLiteral("n"));

    // Deleting a row inserted since the last merge leaves no change behind.
    ds.deleteRecord();
    QCOMPARE(ds.changeCount(), 0);
    QCOMPARE(ds.fieldByName("ID").asInteger(), 1);
    QCOMPARE(log, QStringList({"beforeDelete 100", "afterDelete", "scroll 1"}));

    // Values by type, through the field accessor.
    QVERIFY(locateId(ds, 1));
    // A date reads as ISO text and as a date-time at midnight; QTY 5.0 reads as "5".
    QCOMPARE(ds.fieldByName("BILLDATE").asString(), QStringLiteral("2024-01-03"));
    QCOMPARE(ds.fieldByName("BILLDATE").asDateTime(), QDateTime(QDate(2024, 1, 3), QTime(0, 0)));
    QCOMPARE(ds.fieldByName("OK").asBoolean(), true);
    QCOMPARE(ds.fieldByName("QTY").asString(), QStringLiteral("5"));
    QVERIFY(ds.locate("ID", 2));
    QVERIFY(ds.fieldByName("MEMO").isNull());
    ds.edit();
    // A date field drops the time part of a date-time, as value() shows after the post.
    ds.fieldByName("BILLDATE").setValue(QDateTime(QDate(2024, 5, 6), QTime(13, 14)));  // a date field keeps the day
    ds.fieldByName("QTY").clear();
    ds.post();
    QCOMPARE(ds.value("BILLDATE"), Variant(QDate(2024, 5, 6)));
    QVERIFY(ds.fieldByName("QTY").isNull());

    // A read-only set refuses every change.
    ds.setReadOnly(true);
    QVERIFY_THROWS_EXCEPTION(DataSetError, ds.append());
    QVERIFY_THROWS_EXCEPTION(DataSetError, ds.deleteRecord());
}

void ClientDataSetTest::calculatedFields() {
    ClientDataSet ds;
    // The calculated field is added before loading and becomes field index 6, after the six packet
    // fields.
    ds.addCalcField({"AMOUNT", FieldType::Float});
    int calls = 0;
    ds.onCalcFields = [&](ClientDataSet& d) {
        ++calls;
        if (!d.fieldByName("QTY").isNull()) d.fieldByName("AMOUNT").setValue(d.fieldByName("QTY").asFloat() * 2);
    };
    ds.loadPacket(fixturePacket());
    QCOMPARE(ds.fieldCount(), 7);
    QVERIFY(ds.isCalcField(6));
    // QTY sums to 27 over five non-null values, doubled to 54. Row 3 has a null QTY, so its AMOUNT
    // stays null.
    QCOMPARE(ds.sum("AMOUNT"), 2 * 27.0);
    QCOMPARE(ds.count("AMOUNT"), 5);
    ds.setFilter("AMOUNT > 10");
    ds.setFiltered(true);
    // The AMOUNT values are 10, 5, null, 20, 5 and 14 by ID, so only 4 (20) and 6 (14) exceed 10.
    QCOMPARE(visibleIds(ds), (QList<int>{4, 6}));
    ds.setFiltered(false);
    ds.setIndexFieldNames("AMOUNT");
    // The order is null (3), the 5 tie (2, 5), 10 (1), 14 (6) and 20 (4).
    QCOMPARE(visibleIds(ds), (QList<int>{3, 2, 5, 1, 6, 4}));
    const int before = calls;
    ds.sum("AMOUNT");
    QCOMPARE(calls, before);  // values are kept until the row changes

    QVERIFY(locateId(ds, 2));
    ds.edit();
    ds.fieldByName("QTY").setValue(100);
    // The calculated value is recomputed from the edit buffer before the post. After the post the
    // row sorts last, at recNo 6.
    QCOMPARE(ds.fieldByName("AMOUNT").asFloat(), 200.0);  // follows the edit buffer
    ds.post();
    QCOMPARE(ds.recNo(), 6);
    QCOMPARE(ds.fieldByName("AMOUNT").asFloat(), 200.0);
    QVERIFY(ds.deltaPacket().fields.size() == 6);  // calculated fields do not travel
}

void ClientDataSetTest::appendDataAndCreate() {
    ClientDataSet ds;
    ds.loadPacket(fixturePacket());
    ds.setIndexFieldNames("ID");
    // Fields matched by name, whatever their order; missing fields come in as null.
    DataPacket more;
    // The fields are given in a different order than the data set's; they are matched by name.
    more.fields = {{"NAME", FieldType::WideString, 20}, {"ID", FieldType::Integer}};
    more.rows = {{"z", 0}, {"y", 10}};
    QVERIFY(ds.appendData(more));
    // Appended rows become plain data, not logged inserts, so the change log stays empty.
    QCOMPARE(ds.changeCount(), 0);
    QCOMPARE(visibleIds(ds), (QList<int>{0, 1, 2, 3, 4, 5, 6, 10}));
    QVERIFY(ds.locate("ID", 10));
    QCOMPARE(ds.fieldByName("NAME").asString(), QStringLiteral("y"));
    QVERIFY(ds.fieldByName("QTY").isNull());
    DataPacket bad;
    bad.fields = more.fields;
    bad.rows = {{"short"}};
    // A row shorter than its field list is refused by both calls, and the 8 rows already loaded
    // are kept.
    QVERIFY(!ds.appendData(bad));
    QVERIFY(!ds.loadPacket(bad));
    QCOMPARE(ds.recordCount(), 8);

    // An empty set made from field definitions collects inserts.
    ClientDataSet made;
    made.createDataSet(fixturePacket().fields);
    QVERIFY(made.active());
    made.append();
    // The text "42" is stored as the integer 42 in the Insert row.
    made.fieldByName("ID").setValue("42");
    made.post();
    const DeltaPacket d = made.deltaPacket();
    QCOMPARE(d.rows.size(), size_t(1));
    QCOMPARE(d.rows[0].kind, ChangeKind::Insert);
    QCOMPARE(d.rows[0].current[0], Variant(42));
    // emptyDataSet also drops the logged insert.
    made.emptyDataSet();
    QVERIFY(made.isEmpty());
    QCOMPARE(made.changeCount(), 0);
    made.close();
    // After close, data() is null and append raises.
    QVERIFY(!made.active());
    QVERIFY(made.data().isNull());
    QVERIFY_THROWS_EXCEPTION(DataSetError, made.append());
}

// A packet as received (its texts still in the received bytes) is edited, logged and handed back as
// one built in memory is; a value read from one of its cells converts to a field's type as a text does.
void ClientDataSetTest::receivedPacket() {
    const QByteArray sent = wire::encodeValue(Variant(fixturePacket()));
    ClientDataSet ds;
    {
        Variant v;
        // The bytes are copied and decoded inside the block, so the copy and v are gone before ds
        // is used; ds must hold the packet itself.
        QVERIFY(wire::decodeValue(QByteArray(sent.constData(), sent.size()), &v, nullptr));
        ds.setData(v);
    }
    // Untouched, the data set hands back the packet it got: the same bytes again.
    QCOMPARE(wire::encodeValue(ds.data()), sent);
    QCOMPARE(ds.fieldByName("NAME").asString(), QStringLiteral("Apple"));
    QVERIFY(locateId(ds, 3));
    ds.edit();
    ds.fieldByName("NAME").setValue(QStringLiteral("苹果（红）"));
    ds.post();
    QVERIFY(locateId(ds, 5));
    ds.deleteRecord();
    const DeltaPacket d = ds.deltaPacket();
    QCOMPARE(d.rows.size(), size_t(2));
    QCOMPARE(d.rows[0].original[1].toString(), QStringLiteral("苹果"));
    QCOMPARE(d.rows[0].current[1].toString(), QStringLiteral("苹果（红）"));
    QCOMPARE(d.rows[0].original[5].toString(), QStringLiteral("it's"));
    QCOMPARE(d.rows[1].original[1].toString(), QStringLiteral("Cherry"));
    // A deleted row's original from the decoded packet compares equal to the in-memory fixture
    // row.
    QCOMPARE(d.rows[1].original, fixturePacket().rows[4]);

    // Texts of a received packet set into fields of other types: numbers and dates parsed, an empty
    // text makes null, a bad one is refused.
    DataPacket texts;
    texts.fields = {{"T", FieldType::WideString, 20}};
    // The four cells test parsing into a number, the empty-to-null rule, refusal of a bad number,
    // and parsing a date.
    texts.rows = {{"2.5"}, {""}, {"x"}, {"2024-05-06"}};
    Variant v;
    QVERIFY(wire::decodeValue(wire::encodeValue(Variant(texts)), &v, nullptr));
    const auto& cell = v.packet()->rows;
    ClientDataSet target;
    target.loadPacket(fixturePacket());
    target.edit();
    target.fieldByName("QTY").setValue(cell[0][0]);
    QCOMPARE(target.fieldByName("QTY").asFloat(), 2.5);
    target.fieldByName("QTY").setValue(cell[1][0]);
    QVERIFY(target.fieldByName("QTY").isNull());
    QVERIFY_THROWS_EXCEPTION(DataSetError, target.fieldByName("QTY").setValue(cell[2][0]));
    target.fieldByName("BILLDATE").setValue(cell[3][0]);
    QCOMPARE(target.fieldByName("BILLDATE").asDateTime().date(), QDate(2024, 5, 6));
    // MEMO is a text field, so "x", refused for QTY, is stored as is.
    target.fieldByName("MEMO").setValue(cell[2][0]);
    target.post();
    QCOMPARE(target.fieldByName("MEMO").asString(), QStringLiteral("x"));
}

// The macro builds main with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(ClientDataSetTest)
#include "tst_clientdataset.moc"
