/*
 * Exercises DataSetModel as a Qt item model over a ClientDataSet: how rows and roles are shown,
 * how column settings apply, how edits reach the data set, and how the model follows the data
 * set's cursor and rows. Each test that builds a model from loaded data also attaches
 * QAbstractItemModelTester, so every signal the model sends is checked for consistency with its
 * row and column counts. Tests that need extra state derive it from the shared fixture packet
 * rather than building data by hand.
 */
#include "DataSetModel.h"
#include "Fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace belq;
using belq::test::fixturePacket;

class DataSetModelTest : public QObject {
    Q_OBJECT
private slots:
    void showsRows();
    void columns();
    void editsWriteThrough();
    void followsTheDataSet();
};

namespace {
// Adds a DateTime field after the fixture's fields: row 0 gets a date with a time, every other row
// a bare date. The two display forms can then be told apart.
DataPacket withStamp() {
    DataPacket p = fixturePacket();
    p.fields.append({"STAMP", FieldType::DateTime});
    p.rows[0].push_back(Variant(QDateTime(QDate(2024, 1, 3), QTime(8, 30, 5))));
    for (size_t r = 1; r < p.rows.size(); ++r) p.rows[r].push_back(Variant(QDate(2024, 1, 4)));
    return p;
}
}  // namespace

void DataSetModelTest::showsRows() {
    ClientDataSet ds;
    ds.loadPacket(withStamp());
    DataSetModel m(&ds);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(m.rowCount(), 6);
    // Seven columns: the fixture's six fields (five shown in columns() plus MEMO) and STAMP.
    QCOMPARE(m.columnCount(), 7);
    // Looks columns up by field name, so the checks do not depend on column positions.
    const auto at = [&](int row, const char* field, int role = Qt::DisplayRole) { return m.data(m.index(row, m.columnOfField(field)), role); };
    QCOMPARE(at(0, "NAME").toString(), QStringLiteral("Apple"));
    QCOMPARE(at(2, "NAME").toString(), QStringLiteral("苹果"));
    QCOMPARE(at(0, "QTY").toString(), QStringLiteral("5"));
    QCOMPARE(at(1, "QTY").toString(), QStringLiteral("2.5"));
    QVERIFY(!at(2, "QTY").isValid());  // null shows nothing
    QCOMPARE(at(0, "BILLDATE").toString(), QStringLiteral("2024-01-03"));
    QCOMPARE(at(0, "STAMP").toString(), QStringLiteral("2024-01-03 08:30:05"));
    QCOMPARE(at(1, "STAMP").toString(), QStringLiteral("2024-01-04"));
    QCOMPARE(at(0, "BILLDATE", Qt::EditRole), QVariant(QDate(2024, 1, 3)));
    // A boolean field answers CheckStateRole and has no display text.
    QCOMPARE(at(0, "OK", Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(at(1, "OK", Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(!at(0, "OK").isValid());
    // Number fields align right and text fields align left, both vertically centred.
    QCOMPARE(at(0, "QTY", Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(at(0, "NAME", Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME"));
    QVERIFY(m.flags(m.index(0, m.columnOfField("OK"))) & Qt::ItemIsUserCheckable);
    QVERIFY(m.flags(m.index(0, m.columnOfField("NAME"))) & Qt::ItemIsEditable);
    // Flags follow the data set at the time they are asked, so read-only takes effect without a
    // reset.
    ds.setReadOnly(true);
    QVERIFY(!(m.flags(m.index(0, m.columnOfField("NAME"))) & Qt::ItemIsEditable));
}

void DataSetModelTest::columns() {
    ClientDataSet ds;
    DataSetModel m(&ds);
    m.setColumnCaption("NAME", QStringLiteral("名称"));
    // Field names match without regard to case: "memo" hides MEMO.
    m.setColumnVisible("memo", false);
    m.setColumnOrder({"QTY", "NAME"});
    ds.loadPacket(fixturePacket());  // settings made before the data arrive still apply
    QCOMPARE(m.columnCount(), 5);
    QStringList shown;
    for (int c = 0; c < m.columnCount(); ++c) shown << m.headerData(c, Qt::Horizontal).toString();
    // The listed order comes first, the other fields follow in field order, and MEMO stays out.
    // NAME shows its caption.
    QCOMPARE(shown, (QStringList{"QTY", QStringLiteral("名称"), "ID", "BILLDATE", "OK"}));
    QCOMPARE(m.fieldOfColumn(1), QStringLiteral("NAME"));
    QCOMPARE(m.columnOfField("MEMO"), -1);
    m.setColumnVisible("MEMO", true);
    // A column shown again goes to the end: after the five shown columns, at index 5.
    QCOMPARE(m.columnOfField("MEMO"), 5);
}

void DataSetModelTest::editsWriteThrough() {
    ClientDataSet ds;
    ds.loadPacket(fixturePacket());
    DataSetModel m(&ds);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    const int name = m.columnOfField("NAME"), qty = m.columnOfField("QTY"), ok = m.columnOfField("OK"), id = m.columnOfField("ID");

    // By default each setData posts at once. recNo counts from 1, so row 1 is record 2.
    QVERIFY(m.setData(m.index(1, name), QStringLiteral("香蕉")));
    QCOMPARE(ds.state(), DataSetState::Browse);  // posted at once
    QCOMPARE(ds.recNo(), 2);
    QVERIFY(m.setData(m.index(2, ok), int(Qt::Unchecked), Qt::CheckStateRole));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(m.data(m.index(1, name)).toString(), QStringLiteral("香蕉"));
    const DeltaPacket d = ds.deltaPacket();
    QCOMPARE(d.rows.size(), size_t(2));
    // Delta values are indexed by field: NAME is field 1 and OK is field 4. An unchecked box is
    // written as false.
    QCOMPARE(d.rows[0].current[1], Variant(QStringLiteral("香蕉")));
    QCOMPARE(d.rows[1].current[4], Variant(false));

    // A refused edit reports the data set's message and leaves the record as it was.
    QVERIFY(!m.setData(m.index(0, id), QVariant()));
    QCOMPARE(m.lastError(), QStringLiteral("字段 'ID' 必须有值"));
    QCOMPARE(ds.state(), DataSetState::Browse);
    QCOMPARE(m.data(m.index(0, id)).toString(), QStringLiteral("1"));

    // Deferred: the row stays in edit state until the cursor leaves it.
    m.setPostMode(DataSetModel::PostMode::Deferred);
    // A deferred edit stays open, yet the model already shows the new value.
    QVERIFY(m.setData(m.index(3, qty), 12.5));
    QCOMPARE(ds.state(), DataSetState::Edit);
    QCOMPARE(m.data(m.index(3, qty)).toString(), QStringLiteral("12.5"));
    m.setCurrentRow(0);
    QCOMPARE(ds.state(), DataSetState::Browse);
    // Three changes: the two immediate edits and the deferred one. The refused edit adds none.
    QCOMPARE(ds.changeCount(), 3);
}

void DataSetModelTest::followsTheDataSet() {
    ClientDataSet ds;
    ds.loadPacket(belq::test::receivedFixture());  // as a client gets it from the server
    DataSetModel m(&ds);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy current(&m, &DataSetModel::currentRowChanged);
    ds.setRecNo(3);
    // setRecNo(3) is model row 2, because record numbers count from 1.
    QCOMPARE(current.last().at(0).toInt(), 2);
    QCOMPARE(m.currentRow(), 2);

    // Rows appear, move and disappear with signals a view can follow.
    ds.setIndexFieldNames("NAME");
    QCOMPARE(m.data(m.index(0, m.columnOfField("ID"))).toString(), QStringLiteral("6"));
    // An appended record is a model row as soon as it exists, before any post.
    ds.append();
    QCOMPARE(m.rowCount(), 7);
    ds.fieldByName("ID").setValue(9);
    ds.fieldByName("NAME").setValue("b");
    ds.post();
    QCOMPARE(m.rowCount(), 7);
    // Posting moves the record to its place in NAME order, row 3, and the current row follows it.
    QCOMPARE(m.data(m.index(3, m.columnOfField("NAME"))).toString(), QStringLiteral("b"));
    QCOMPARE(current.last().at(0).toInt(), 3);
    ds.setFilter("ID > 4");
    ds.setFiltered(true);
    QCOMPARE(m.rowCount(), 3);
    ds.deleteRecord();
    QCOMPARE(m.rowCount(), 2);
    ds.insert();
    // Cancelling the insert removes its row again.
    ds.cancel();
    QCOMPARE(m.rowCount(), 2);
    ds.close();
    QCOMPARE(m.rowCount(), 0);

    // A data set destroyed before its model leaves the model empty, not dangling.
    auto owned = std::make_unique<ClientDataSet>();
    owned->loadPacket(fixturePacket());
    DataSetModel orphan(owned.get());
    QCOMPARE(orphan.rowCount(), 6);
    // Destroying the data set empties the model, so later calls read nothing.
    owned.reset();
    QCOMPARE(orphan.rowCount(), 0);
    QVERIFY(!orphan.data(orphan.index(0, 0)).isValid());
}

QTEST_GUILESS_MAIN(DataSetModelTest)
#include "tst_datasetmodel.moc"
