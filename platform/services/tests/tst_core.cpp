// The shared services without a real server: report tables and condition packets, grid layouts,
// bills by type, the batch-number editor and the bill-window helpers (the helpers that call the
// server talk to a scripted fake).
#include "AppClient.h"
#include "BatchEditor.h"
#include "BillHelpers.h"
#include "ClientDataSet.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FakeServer.h"
#include "GridLayout.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "ReportConditions.h"
#include "SharedRoutines.h"
#include "TestAppClient.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace belq;
namespace mb = belq::msgbox;

namespace {

// Builds an in-memory packet from field definitions and rows. The rows are moved in, so a caller's
// row vector is consumed. The fake server replies, layouts and data sets below are all made with
// it.
DataPacket packetOf(const QVector<FieldDef>& fields, std::vector<VariantList> rows) {
    DataPacket p;
    p.fields = fields;
    p.rows = std::move(rows);
    return p;
}

// Layout rows: ItemIndex, ShowName, FieldName, Width, ItemName, Visible, Color, SumType, FieldType.
Variant layoutOf(std::vector<VariantList> rows) {
    // Layout rows are positional, so the field order here must match the value order that item()
    // produces; a swap would put widths into names and so on.
    return Variant(packetOf({{QStringLiteral("ItemIndex"), FieldType::Integer, 0},
                             {QStringLiteral("ShowName"), FieldType::String, 40},
                             {QStringLiteral("FieldName"), FieldType::String, 50},
                             {QStringLiteral("Width"), FieldType::Integer, 0},
                             {QStringLiteral("ItemName"), FieldType::String, 40},
                             {QStringLiteral("Visible"), FieldType::Boolean, 0},
                             {QStringLiteral("Color"), FieldType::String, 10},
                             {QStringLiteral("SumType"), FieldType::Integer, 0},
                             {QStringLiteral("FieldType"), FieldType::Integer, 0}},
                            std::move(rows)));
}

// One layout row. ShowName is the field upper-cased, Width is 60 plus the index and ItemName is
// "名" plus the index. For example, item(3, "C", true, 1, 5) gives {3, "C", "C", 63, "名3", true,
// "", 1, 5}. The colour defaults to empty text.
VariantList item(int index, const char* field, bool visible, int sum, int type, const char* color = "") {
    return {int32_t(index),
            QString::fromUtf8(field).toUpper(),
            QString::fromUtf8(field),
            int32_t(60 + index),
            QStringLiteral("名") + QString::number(index),
            visible,
            QString::fromUtf8(color),
            int32_t(sum),
            int32_t(type)};
}

// Collects the ID column of every row in packet order, because the tests compare whole ordered
// lists. It expects the Variant to hold a packet with an ID field and does not check for either.
QList<int> ids(const Variant& packet) {
    QList<int> out;
    const DataPacket* p = packet.packet();
    const int f = p->fieldIndex(QStringLiteral("ID"));
    for (const VariantList& r : p->rows) out << r[size_t(f)].toInt();
    return out;
}

// Returns the named field of the first row whose ID matches, converted to a string, or an empty
// QVariant if no row matches. Numeric checks such as QueryType therefore go through toInt() on
// that string.
QVariant cell(const Variant& packet, int id, const char* field) {
    const DataPacket* p = packet.packet();
    const int fi = p->fieldIndex(QStringLiteral("ID"));
    const int ff = p->fieldIndex(QString::fromLatin1(field));
    for (const VariantList& r : p->rows)
        if (r[size_t(fi)].toInt() == id) return r[size_t(ff)].toString();
    return {};
}

// Bill lines: GoodID, SNO, Batch, GoodUnit, NumBill.
Variant linesOf(std::vector<VariantList> rows) {
    return Variant(packetOf({{QStringLiteral("GoodID"), FieldType::Integer, 0},
                             {QStringLiteral("SNO"), FieldType::Integer, 0},
                             {QStringLiteral("Batch"), FieldType::String, 50},
                             {QStringLiteral("GoodUnit"), FieldType::String, 10},
                             {QStringLiteral("NumBill"), FieldType::Float, 0}},
                            std::move(rows)));
}

}  // namespace

// Each private slot is run by QTest in turn. The fake server is owned for the whole run so that
// every connection made in initTestCase talks to it.
class TestServicesCore : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeServer> server_;

    // A grid over a data set with the given fields, so that footers and the first visible column work.
    struct GridFixture {
        // Members are built in declaration order. The data set must come before the model that
        // takes its address, and the model before the grid that shows it.
        ClientDataSet ds;
        DataSetModel model{&ds};
        DBGrid grid;
        // Creates one Float field per name and one posted row, so every sum footer has a known
        // value.
        explicit GridFixture(const QStringList& fields) {
            QVector<FieldDef> defs;
            for (const QString& f : fields) defs.push_back({f, FieldType::Float, 0});
            ds.createDataSet(defs);
            ds.append();
            // Puts 2.5 in every field of the only row, so a summed column's footer reads "2.5".
            for (const QString& f : fields) ds.fieldByName(f).setValue(Variant(2.5));
            ds.post();
            grid.setModel(&model);
        }
    };

private slots:
    // The fake server must be listening, and the account, database and user must be set, before
    // the client connects. The query connection is made after the application server connection.
    void initTestCase() {
        server_ = test::startFakeServer();
        test::newLocalAppClient();
        AppClient->AccountIdx = 7;
        AppClient->DatabaseName = QStringLiteral("demo_db");
        AppClient->UserIdx = 5;
        QVERIFY(AppClient->ConnectAppServer());
        QVERIFY(ConnectQueryServer());
    }
    // Tears down in reverse: the client and query connection go first, and the server they talk to
    // is reset last.
    void cleanupTestCase() {
        delete AppClient;
        ReleaseQueryConnection();
        server_.reset();
    }
    // Gives each test a fresh message-box script and a server with no handler and no recorded
    // calls, so calls().front() and calls().last() refer only to the current test.
    void init() {
        mb::script::begin();
        server_->setHandler({});
        server_->clear();
    }
    // Resets the registered openers so that lambdas capturing a finished test's locals (such as
    // the list of seen calls) can never be called later.
    void cleanup() {
        mb::script::end();
        sharedOpeners() = SharedOpeners{};
    }

    // ---------------------------------------------------------------- report tables

    void reportTables_data() {
        // Columns: the report number, its expected bill type, its detail report (0 for none) and
        // its title (empty for numbers 152 and 500).
        QTest::addColumn<int>("no");
        QTest::addColumn<int>("billType");
        QTest::addColumn<int>("detail");
        QTest::addColumn<QString>("title");
        QTest::newRow("23") << 23 << 1 << 24 << "采购订单汇总_单位";
        QTest::newRow("24") << 24 << 1 << 28 << "采购订单汇总_单号";
        QTest::newRow("28") << 28 << 1 << 0 << "采购订单明细";
        QTest::newRow("29") << 29 << 2 << 26 << "采购开单汇总_货品";
        QTest::newRow("33") << 33 << 10 << 32 << "采购退货汇总_货品";
        QTest::newRow("39") << 39 << 15 << 36 << "销售订单汇总_货品";
        QTest::newRow("41") << 41 << 14 << 38 << "销售开单汇总_货品";
        QTest::newRow("46") << 46 << 16 << 0 << "销售退货明细";
        QTest::newRow("152") << 152 << 5 << 0 << "";
        QTest::newRow("157") << 157 << 6 << 158 << "退料汇总按货品";
        QTest::newRow("161") << 161 << 7 << 162 << "其他收货汇总按货品";
        QTest::newRow("166") << 166 << 8 << 0 << "其他发货明细按仓库";
        QTest::newRow("167") << 167 << 9 << 168 << "产品进仓汇总";
        QTest::newRow("169") << 169 << 12 << 170 << "库存调拨汇总";
        QTest::newRow("172") << 172 << 13 << 0 << "库存盘点明细";
        QTest::newRow("173") << 173 << 11 << 174 << "库存调价汇总";
        QTest::newRow("193") << 193 << 193 << 0 << "流水账";
        QTest::newRow("210") << 210 << 210 << 0 << "待处理";
        QTest::newRow("898") << 898 << 898 << 0 << "货品批次明细";
        QTest::newRow("899") << 899 << 899 << 898 << "货品批次汇总";
        QTest::newRow("997") << 997 << 209 << 996 << "拆卸单汇总";
        QTest::newRow("999") << 999 << 208 << 998 << "组装单汇总";
        QTest::newRow("500") << 500 << 500 << 0 << "";
    }
    // Checks the three per-report lookups against the same table row.
    void reportTables() {
        QFETCH(int, no);
        QFETCH(int, billType);
        QFETCH(int, detail);
        QFETCH(QString, title);
        QCOMPARE(GetReportBillType(no), billType);
        QCOMPARE(GetDetailReport(no), detail);
        QCOMPARE(ReportTitle(no), title);
    }

    // ---------------------------------------------------------------- condition packets

    void conditionRows_data() {
        // Expected condition-row IDs, in order, per bill type. Type 3 expects an empty list, yet
        // the build is still expected to succeed.
        QTest::addColumn<int>("billType");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("1") << 1 << QList<int>{1, 2, 4, 5, 10, 11, 12, 13};
        QTest::newRow("15") << 15 << QList<int>{1, 2, 4, 5, 10, 11, 12, 13};
        // Row names are built from the type number.
        for (int t : {2, 10, 14, 16}) QTest::newRow(qPrintable(QString::number(t))) << t << QList<int>{1, 2, 3, 4, 5, 10, 11, 12, 13};
        for (int t : {5, 6, 7, 8, 9, 11, 13}) QTest::newRow(qPrintable(QString::number(t))) << t << QList<int>{1, 3, 4, 5, 10, 11, 12, 13};
        for (int t : {12, 208, 209}) QTest::newRow(qPrintable(QString::number(t))) << t << QList<int>{1, 3, 4, 5, 10, 11, 12, 13, 15};
        QTest::newRow("193") << 193 << QList<int>{1, 2, 3, 6, 7, 10, 11, 12, 13};
        QTest::newRow("210") << 210 << QList<int>{2, 3, 6, 10, 11, 12, 13};
        QTest::newRow("898") << 898 << QList<int>{3, 4, 5, 16, 99};
        QTest::newRow("899") << 899 << QList<int>{3, 4, 5, 16};
        QTest::newRow("3") << 3 << QList<int>{};
    }
    void conditionRows() {
        QFETCH(int, billType);
        QFETCH(QList<int>, rows);
        Variant packet;
        // A null grid means no column rows are appended, so only the fixed rows of the type
        // appear.
        QVERIFY(BuildReportConditions(billType, nullptr, packet));
        QCOMPARE(ids(packet), rows);
    }

    // Column condition rows get ID 100 plus the column index. Here column 0 (tag 0) and the hidden
    // column 2 give no row, so only 101 and 103 appear.
    void conditionColumnsAndSetters() {
        // Columns: 0 not filterable, 1 text, 2 hidden number, 3 number.
        DBGrid grid;
        // Each condition row's ShowName is expected to come from the column's titleHint, which is
        // "提示" plus the field name here.
        auto col = [](const char* f, int tag, bool visible) {
            DBGridColumn c;
            c.fieldName = QString::fromLatin1(f);
            c.titleHint = QStringLiteral("提示") + c.fieldName;
            c.tag = tag;
            c.visible = visible;
            return c;
        };
        // Tag 0: not expected to get a condition row.
        grid.addColumn(col("IDX", 0, true));
        // Tag -100: expected to become a text condition, "包含" with QueryType 2.
        grid.addColumn(col("BillNumber", -100, true));
        // Filterable tag but invisible, so no row 102 is expected.
        grid.addColumn(col("Hidden", 1, false));
        // A positive tag: expected to become a number condition, "等于".
        grid.addColumn(col("SUMMONEY", 5, true));
        // With this flag off, row 3 is expected to carry "NoFenCang" in QueryStr; turning it on
        // leaves QueryStr empty.
        AppClient->CostPerWarehouse = false;
        Variant packet;
        BuildReportConditions(11, &grid, packet);
        QCOMPARE(ids(packet), (QList<int>{1, 3, 4, 5, 10, 11, 12, 13, 101, 103}));
        QCOMPARE(cell(packet, 3, "QueryStr").toString(), QStringLiteral("NoFenCang"));
        QCOMPARE(cell(packet, 101, "QueryTypeStr").toString(), QStringLiteral("包含"));
        QCOMPARE(cell(packet, 101, "QueryType").toInt(), 2);
        QCOMPARE(cell(packet, 101, "ShowName").toString(), QStringLiteral("提示BillNumber"));
        QCOMPARE(cell(packet, 103, "QueryTypeStr").toString(), QStringLiteral("等于"));
        AppClient->CostPerWarehouse = true;
        BuildReportConditions(11, &grid, packet);
        QCOMPARE(cell(packet, 3, "QueryStr").toString(), QString());

        // Column rows are added once per field.
        Variant type1;
        // Bill type 1 has no row 3, which is why setting a warehouse on it later changes nothing
        // but the column rows.
        BuildReportConditions(1, nullptr, type1);
        // The bill number is expected to land in row 100's QueryVal1.
        SetBillNumberCondition(type1, QStringLiteral("CGDD-1"));
        // Only 103 is added, not 101 for BillNumber, because the bill number row already covers
        // that field.
        AddColumnConditions(&grid, type1);
        QCOMPARE(ids(type1), (QList<int>{1, 2, 4, 5, 10, 11, 12, 13, 100, 103}));
        QCOMPARE(cell(type1, 100, "QueryVal1").toString(), QStringLiteral("CGDD-1"));

        // Setters drop the column rows; without the row nothing else changes.
        Variant w = type1;
        // Setting a warehouse drops rows 100 and 103. Type 1 has no warehouse row to fill, so the
        // list falls back to the fixed rows.
        SetWarehouseCondition(w, 4, QStringLiteral("主仓"));
        QCOMPARE(ids(w), (QList<int>{1, 2, 4, 5, 10, 11, 12, 13}));
        // Row 2 receives the id as text in QueryVal1 and the name in QueryVal2.
        SetTradeUnitCondition(w, 9, QStringLiteral("甲公司"));
        QCOMPARE(cell(w, 2, "QueryVal1").toString(), QStringLiteral("9"));
        QCOMPARE(cell(w, 2, "QueryVal2").toString(), QStringLiteral("甲公司"));
        Variant p2;
        // Type 2 has row 3, so the warehouse id goes to QueryVal1 and its name to QueryStr, not to
        // QueryVal2 as for trade units.
        BuildReportConditions(2, &grid, p2);
        SetWarehouseCondition(p2, 4, QStringLiteral("主仓"));
        QCOMPARE(cell(p2, 3, "QueryVal1").toString(), QStringLiteral("4"));
        QCOMPARE(cell(p2, 3, "QueryStr").toString(), QStringLiteral("主仓"));
        Variant b;
        // Type 898 has a batch row (16) and a goods row (5). The batch text goes to row 16's
        // QueryVal2 and the goods id to row 5's QueryVal1.
        BuildReportConditions(898, nullptr, b);
        SetBatchCondition(b, 12, QStringLiteral("B-12"));
        SetGoodsCondition(b, 3, QStringLiteral("螺丝"));
        QCOMPARE(cell(b, 16, "QueryVal2").toString(), QStringLiteral("B-12"));
        QCOMPARE(cell(b, 5, "QueryVal1").toString(), QStringLiteral("3"));
    }

    // ---------------------------------------------------------------- grid layouts

    void layoutOrderAndFooter() {
        // Three Float fields, each summing to 2.5, so the footer values below are known.
        GridFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        // The rows are given out of order (3, 1, 2) but are expected as columns A, B, C, so
        // ApplyGridLayout orders by ItemIndex. The last argument sets one frozen column. FieldType
        // becomes the column tag: 5 is right-aligned and -100 is not.
        ApplyGridLayout(&f.grid, layoutOf({item(3, "C", true, 1, 5), item(1, "A", true, 0, -100, "clNoSuchColour"), item(2, "B", true, 2, 0, "$000000FF")}), 1);
        const auto cols = f.grid.columns();
        QCOMPARE(int(cols.size()), 3);
        QCOMPARE(cols[0].fieldName, QStringLiteral("A"));
        QCOMPARE(cols[1].fieldName, QStringLiteral("B"));
        QCOMPARE(cols[2].fieldName, QStringLiteral("C"));
        QCOMPARE(cols[2].tag, 5);
        QVERIFY(cols[2].alignment & Qt::AlignRight);
        QCOMPARE(cols[0].tag, -100);
        QVERIFY(!(cols[0].alignment & Qt::AlignRight));
        QCOMPARE(cols[0].titleHint, QStringLiteral("名1"));
        QVERIFY(!cols[0].color.isValid());  // unreadable colour text: default kept
        QCOMPARE(cols[1].color, QColor(255, 0, 0));
        // The frozen count comes straight from the last ApplyGridLayout argument.
        QCOMPARE(f.grid.frozenColumns(), 1);
        QVERIFY(f.grid.footerVisible());
        // A has SumType 0 and is the first visible column, so it is expected to carry the label.
        // B's SumType 2 shows nothing, and C's SumType 1 shows its sum.
        QCOMPARE(f.grid.footerText(QStringLiteral("A")), QStringLiteral("合计"));
        QCOMPARE(f.grid.footerText(QStringLiteral("B")), QString());
        QCOMPARE(f.grid.footerText(QStringLiteral("C")), QStringLiteral("2.5"));
    }

    void layoutFooterCases() {
        {  // The first visible column is itself a sum: no "合计".
            // Both columns sum to 2.5. A is first and summed, so its own value takes the place of
            // the label.
            GridFixture f({QStringLiteral("A"), QStringLiteral("B")});
            ApplyGridLayout(&f.grid, layoutOf({item(1, "A", true, 1, 1), item(2, "B", true, 0, 0)}), 0);
            QVERIFY(f.grid.footerVisible());
            QCOMPARE(f.grid.footerText(QStringLiteral("A")), QStringLiteral("2.5"));
        }
        {  // A hidden sum column keeps its sum but shows no footer.
            GridFixture f({QStringLiteral("A"), QStringLiteral("B")});
            // B is hidden with SumType 1. No footer is shown, but footerValue still holds 2.5.
            ApplyGridLayout(&f.grid, layoutOf({item(1, "A", true, 0, 0), item(2, "B", false, 1, 1)}), 0);
            QVERIFY(!f.grid.footerVisible());
            QCOMPARE(f.grid.footerValue(QStringLiteral("B")).toDouble(), 2.5);
        }
        {  // An empty layout leaves the grid as it was.
            GridFixture f({QStringLiteral("A")});
            // With no rows, neither the column list nor the frozen count (3 is passed) is touched.
            ApplyGridLayout(&f.grid, layoutOf({}), 3);
            QCOMPARE(f.grid.columnListCount(), 0);
            QCOMPARE(f.grid.frozenColumns(), 0);
        }
    }

    // Checks that loading a grid's layout from the server also keeps the record limit the server
    // sends.
    void loadLayoutKeepsRecordLimit() {
        // Fills the out-arguments of GetGridData. a[3] is the grid number sent, a[4] the frozen
        // count, a[5] the record limit (200 only for grid 14), a[6] the layout and a[7] success.
        server_->setHandler([](const QString&, const QString& method, VariantList& a, QString&) {
            if (method != QLatin1String("GetGridData")) return;
            a[4] = int32_t(2);
            a[5] = int32_t(a[3].toInt() == 14 ? 200 : -1);
            a[6] = layoutOf({item(1, "A", true, 0, 0), item(2, "B", true, 1, 1)});
            a[7] = true;
        });
        GridFixture f({QStringLiteral("A"), QStringLiteral("B")});
        // A blank column added first. The count of 2 afterwards shows that the loaded layout
        // replaces existing columns instead of appending to them.
        f.grid.addColumn(DBGridColumn{});
        LoadGridLayout(14, &f.grid);
        QCOMPARE(f.grid.columnListCount(), 2);
        QCOMPARE(GridRecordLimit(&f.grid), 200);
        QCOMPARE(f.grid.frozenColumns(), 2);
        // The grid number passed to LoadGridLayout is sent as argument 3.
        QCOMPARE(server_->calls().front().args[3].toInt(), 14);
    }

    // ---------------------------------------------------------------- bills by type

    void openBillByTypeOverAllTypes() {
        // One record per opener call: which opener ran and the three arguments it received.
        struct Seen {
            QString opener;
            bool existing = false;
            int idx = 0, further = -1;
        };
        QList<Seen> seen;
        // Registers a fake opener under every name in the table. Each returns a dialog that
        // rejects itself on the next event-loop pass, so nothing stays open.
        for (const BillOpenerEntry& e : BillOpenerTable()) {
            const QString name = QString::fromLatin1(e.opener);
            // Captures seen by reference, which is why cleanup() clears the openers.
            sharedOpeners().bills[name] = [&seen, name](bool existing, int idx, int further) -> QWidget* {
                seen << Seen{name, existing, idx, further};
                auto* d = new QDialog;
                QTimer::singleShot(0, d, &QDialog::reject);
                return d;
            };
        }
        // Bill types whose opener is expected to receive 1 as its last argument; every other type
        // expects 0.
        const QSet<int> withFurther{1, 2, 7, 8, 10, 14, 15, 16};
        for (const BillOpenerEntry& e : BillOpenerTable()) {
            seen.clear();
            // Each type is opened with index 100 plus the type, so the index can be checked per
            // type.
            QVERIFY(OpenBillByType(e.billType, 100 + e.billType));
            QCOMPARE(seen.size(), 1);
            QCOMPARE(seen[0].opener, QString::fromLatin1(e.opener));
            QVERIFY(seen[0].existing);
            QCOMPARE(seen[0].idx, 100 + e.billType);
            QCOMPARE(seen[0].further, withFurther.contains(e.billType) ? 1 : 0);
        }
        QCOMPARE(BillOpenerName(14), QStringLiteral("ShowSaleBill"));
        QCOMPARE(BillOpenerName(209), QStringLiteral("ShowChaiXie"));
        seen.clear();
        // Type 3 has no table entry, so no opener runs and the call fails.
        QVERIFY(!OpenBillByType(3, 100));  // no window for type 3
        QVERIFY(seen.isEmpty());
        // An opener that returns no window makes the call fail; type 2 is routed to "ShowStock".
        sharedOpeners().bills[QStringLiteral("ShowStock")] = [](bool, int, int) -> QWidget* { return nullptr; };
        QVERIFY(!OpenBillByType(2, 1));
        // With no openers registered at all, even a type that is in the table fails.
        sharedOpeners().bills.clear();
        QVERIFY(!OpenBillByType(14, 1));  // no opener registered yet
    }

    // Checks the warehouse and trade-unit pickers, the card openers, the batch picker and the
    // goods-search flags.
    void pickersAndCards() {
        int calls = 0;
        // A picker that always chooses warehouse 4, named "主仓", and counts its calls.
        sharedOpeners().selectWarehouse = [&](int& idx, QString& name) {
            ++calls;
            idx = 4;
            name = QStringLiteral("主仓");
            return true;
        };
        // The trade-unit picker shares this lambda and its counter, so calls counts both pickers.
        sharedOpeners().selectTradeUnit = sharedOpeners().selectWarehouse;
        ClientDataSet ds;
        ds.createDataSet({{QStringLiteral("STMIDX"), FieldType::Integer, 0}, {QStringLiteral("STMNAM"), FieldType::String, 50}});
        ds.append();
        ds.fieldByName(QStringLiteral("STMIDX")).setValue(Variant(int32_t(4)));
        ds.post();
        // The picker runs, but choosing the id already in the field returns false.
        QVERIFY(!PickWarehouseInto(ds, QStringLiteral("STMIDX"), QStringLiteral("STMNAM")));  // same warehouse
        QCOMPARE(calls, 1);
        ds.edit();
        ds.fieldByName(QStringLiteral("STMIDX")).setValue(Variant(int32_t(1)));
        ds.post();
        // A different id is written along with the picked name, and the call returns true.
        QVERIFY(PickWarehouseInto(ds, QStringLiteral("STMIDX"), QStringLiteral("STMNAM")));
        QCOMPARE(ds.fieldByName(QStringLiteral("STMNAM")).asString(), QStringLiteral("主仓"));
        // On a read-only data set the picker is not even called.
        ds.setReadOnly(true);
        QVERIFY(!PickTradeUnitInto(ds, QStringLiteral("STMIDX"), QStringLiteral("STMNAM")));
        QCOMPARE(calls, 2);  // no picker for a read-only data set

        int opened = 0;
        // Both card openers bump the same counter, so one number covers both.
        sharedOpeners().showGoodsInfo = [&](int) { ++opened; };
        sharedOpeners().openTradeUnit = [&](int) { ++opened; };
        // An id text of "0" or empty opens nothing; "12" opens once.
        OpenGoodsCard(QStringLiteral("0"));
        OpenTradeUnitCard(QString());
        QCOMPARE(opened, 0);
        OpenGoodsCard(QStringLiteral("12"));
        QCOMPARE(opened, 1);
        int b = 0;
        QString code;
        double q = 0, p = 0;
        // With no batch picker registered, nothing is chosen and the outputs are left alone.
        QVERIFY(!PickBatch(1, 2, b, code, q, p));  // no batch picker yet: nothing chosen

        // Field names are passed wrapped in commas. An unknown name sets no flag, and a reset
        // clears the name flag, turns the search window on and sets the warehouse to -1.
        ResetFindGoodsParams();
        SetGoodsSearchField(QStringLiteral(",GOODNAME,"));
        SetGoodsSearchField(QStringLiteral(",GOODCODE,"));
        SetGoodsSearchField(QStringLiteral(",UNKNOWN,"));
        QVERIFY(FindGoodsParams.FindGoodsByName && FindGoodsParams.FindGoodsByCode && !FindGoodsParams.FindGoodsByBarcode);
        ResetFindGoodsParams();
        QVERIFY(!FindGoodsParams.FindGoodsByName && FindGoodsParams.FindGoodsShowWindow && FindGoodsParams.FindGoodsStmIdx == -1);
    }

    // ---------------------------------------------------------------- batch editor

    void batchEditorNumbering() {
        // Goods 9 with unit "个". Only bill lines of goods 9 matter to the form, and the second
        // form argument is its record limit (10 here).
        const TGoodInfo goods{9, QStringLiteral("G9"), QStringLiteral("螺丝"), QStringLiteral("M6"), QStringLiteral("个")};
        // The goods line without a batch is line 3; other goods fill lines 1, 2 and 4.
        TBatchEditForm form(goods, 10,
                            linesOf({{int32_t(1), int32_t(1), QString(), QStringLiteral("个"), 1.0},
                                     {int32_t(2), int32_t(2), QString(), QStringLiteral("个"), 1.0},
                                     {int32_t(9), int32_t(3), QString(), QStringLiteral("个"), 1.0},
                                     {int32_t(3), int32_t(4), QString(), QStringLiteral("个"), 1.0}}));
        // Lines without a batch are not loaded as batches.
        QCOMPARE(form.batches().recordCount(), 0);
        // In the default mode, entering a batch number adds it at once with quantity 1.
        auto type = [&](const QString& batch) {
            form.batchEdit()->setText(batch);
            form.batchEntered();  // mode "自动": quantity 1
        };
        type(QStringLiteral("B1"));
        type(QStringLiteral("B2"));
        // Repeating B1 adds to its quantity instead of making a new row, leaving 2 rows, with B1
        // at 2.
        type(QStringLiteral("B1"));
        ClientDataSet& list = form.batches();
        QCOMPARE(list.recordCount(), 2);
        list.first();
        // B1 reuses SNO 3, the goods' own unbatched line, so it is not new. B2 takes 5: the bill's
        // largest SNO, 4, plus one.
        QCOMPARE(list.fieldByName(QStringLiteral("SNO")).asInteger(), 3);  // keeps the origin line
        QCOMPARE(list.fieldByName(QStringLiteral("Batch")).asString(), QStringLiteral("B1"));
        QCOMPARE(list.fieldByName(QStringLiteral("Number")).asFloat(), 2.0);
        QVERIFY(!list.fieldByName(QStringLiteral("isNew")).asBoolean());
        QCOMPARE(list.fieldByName(QStringLiteral("GoodUnit")).asString(), QStringLiteral("个"));
        list.next();
        QCOMPARE(list.fieldByName(QStringLiteral("SNO")).asInteger(), 5);  // after the bill's largest line
        QVERIFY(list.fieldByName(QStringLiteral("isNew")).asBoolean());
    }

    void batchEditorLoadsEveryBatchedLine() {
        const TGoodInfo goods{9, QStringLiteral("G9"), QStringLiteral("螺丝"), QString(), QStringLiteral("箱")};
        TBatchEditForm form(goods, 2,
                            linesOf({{int32_t(9), int32_t(7), QStringLiteral("B7"), QStringLiteral("箱"), 4.0},
                                     {int32_t(9), int32_t(3), QStringLiteral("B3"), QStringLiteral("箱"), 2.0},
                                     {int32_t(9), int32_t(5), QString(), QStringLiteral("箱"), 1.0}}));
        QCOMPARE(form.batches().recordCount(), 2);
        // One more than the largest SNO, 7.
        QCOMPARE(form.nextLineNumber(), 8);
        // Mode "回车": an unreadable quantity is refused.
        form.enterMode()->setChecked(true);
        form.batchEdit()->setText(QStringLiteral("B9"));
        form.batchEntered();
        QCOMPARE(form.quantityEdit()->text(), QStringLiteral("1"));
        form.quantityEdit()->setText(QStringLiteral("abc"));
        // "abc" is refused with a message, and the count stays at 2.
        form.addBatch();
        QCOMPARE(mb::script::last().text, QStringLiteral("请输入正确的数量！"));
        QCOMPARE(form.batches().recordCount(), 2);
        form.quantityEdit()->setText(QStringLiteral("3"));
        // A valid quantity adds B9 as a new row numbered 8.
        form.addBatch();
        QCOMPARE(form.batches().recordCount(), 3);
        QVERIFY(form.batches().locate(QStringLiteral("Batch"), Variant(QStringLiteral("B9"))));
        QCOMPARE(form.batches().fieldByName(QStringLiteral("SNO")).asInteger(), 8);
        QVERIFY(form.batches().fieldByName(QStringLiteral("isNew")).asBoolean());
        // Three rows over the limit of two.
        form.confirm();
        QCOMPARE(mb::script::last().text, QStringLiteral("记录超出上限！"));
        QVERIFY(form.result() != QDialog::Accepted);
        // locate left B9 as the current row; deleting it brings the count back to 2, so confirm
        // succeeds.
        form.deleteCurrentRow();
        form.confirm();
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    // EditBatchNumbers runs the form modally, so each step is posted beforehand with a zero-delay
    // timer. It then runs inside the dialog's event loop and reaches the open form through
    // current().
    void editBatchNumbersHandsBackTheList() {
        Variant packet = linesOf({{int32_t(9), int32_t(1), QString(), QStringLiteral("个"), 1.0}});
        const Variant original = packet;
        QTimer::singleShot(0, [] { TBatchEditForm::current()->reject(); });
        // Rejecting returns false and leaves the caller's packet untouched.
        QVERIFY(!EditBatchNumbers(TGoodInfo{9, {}, {}, {}, QStringLiteral("个")}, 5, packet));
        QCOMPARE(packet, original);
        QTimer::singleShot(0, [] {
            TBatchEditForm* f = TBatchEditForm::current();
            f->batchEdit()->setText(QStringLiteral("X1"));
            f->batchEntered();
            f->confirm();
        });
        // Confirming returns true and replaces the packet with the batch list: here one row, with
        // an isNew field that the bill lines did not have.
        QVERIFY(EditBatchNumbers(TGoodInfo{9, {}, {}, {}, QStringLiteral("个")}, 5, packet));
        QVERIFY(packet.packet());
        QCOMPARE(packet.packet()->rows.size(), size_t(1));
        QVERIFY(packet.packet()->fieldIndex(QStringLiteral("isNew")) >= 0);
    }

    // ---------------------------------------------------------------- bill helpers

    void navigateBill_data() {
        // Modes: 0 the same bill, 1 prior, 2 next, 3 first, 4 last. message is the text expected
        // when nothing is found, or empty for none.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("message");
        QTest::newRow("self") << 0 << true << QString();
        QTest::newRow("self missing") << 0 << false << QString();
        QTest::newRow("prior") << 1 << true << QString();
        QTest::newRow("first bill") << 1 << false << QStringLiteral("此单为第一单");
        QTest::newRow("next") << 2 << true << QString();
        QTest::newRow("last bill") << 2 << false << QStringLiteral("此单为最后一单");
        QTest::newRow("first") << 3 << false << QStringLiteral("无单据信息");
        QTest::newRow("last") << 4 << false << QStringLiteral("无单据信息");
    }
    void navigateBill() {
        QFETCH(int, mode);
        QFETCH(bool, found);
        QFETCH(QString, message);
        // Simulates the server's move. a[1] is the mode and a[2] the current id, so from 10, mode
        // 1 gives 9, mode 2 gives 11 and any other mode gives 10. On success a[4] gets a header
        // with that id and a[5] two lines; a[7] is the found flag.
        server_->setHandler([found](const QString&, const QString& method, VariantList& a, QString&) {
            if (method != QLatin1String("QTwoDataByThreeIntAndStr")) return;
            const int next = a[2].toInt() + (a[1].toInt() == 1 ? -1 : a[1].toInt() == 2 ? 1 : 0);
            if (found) {
                a[4] = Variant(packetOf({{QStringLiteral("IDX"), FieldType::Integer, 0}}, {{int32_t(next)}}));
                a[5] = Variant(packetOf({{QStringLiteral("SNO"), FieldType::Integer, 0}}, {{int32_t(1)}, {int32_t(2)}}));
            }
            a[7] = found;
        });
        // Both sets start read-only, so a successful load can be seen to make them editable again.
        ClientDataSet header, lines;
        header.setData(Variant(packetOf({{QStringLiteral("IDX"), FieldType::Integer, 0}}, {{int32_t(10)}})));
        lines.setData(Variant(packetOf({{QStringLiteral("SNO"), FieldType::Integer, 0}}, {{int32_t(9)}})));
        header.setReadOnly(true);
        lines.setReadOnly(true);
        int idx = 10;
        // Bill type 14, current id 10.
        QCOMPARE(NavigateBill(idx, 14, mode, header, lines), found);
        const VariantList sent = server_->calls().last().args;
        QCOMPARE(sent[0].toInt(), 14);
        QCOMPARE(sent[1].toInt(), mode);
        QCOMPARE(sent[2].toInt(), 10);
        // Argument 6 names the query.
        QCOMPARE(sent[6].toString(), QStringLiteral("QSYSTGetDataByBtAndId"));
        if (found) {
            // The same neighbour arithmetic as the handler, checked against both the returned id
            // and the loaded header.
            const int expected = mode == 1 ? 9 : mode == 2 ? 11 : 10;
            QCOMPARE(idx, expected);
            QCOMPARE(header.fieldByName(QStringLiteral("IDX")).asInteger(), expected);
            QCOMPARE(lines.recordCount(), 2);
            QVERIFY(!header.readOnly() && !lines.readOnly());
            QCOMPARE(mb::script::count(), 0);
        } else {
            // On failure the id and the old header and lines stay as they were. Only prior, next,
            // first and last show a message.
            QCOMPARE(idx, 10);
            QCOMPARE(header.fieldByName(QStringLiteral("IDX")).asInteger(), 10);  // data kept
            QCOMPARE(lines.recordCount(), 1);
            QCOMPARE(mb::script::count(), message.isEmpty() ? 0 : 1);
            if (!message.isEmpty()) QCOMPARE(mb::script::last().text, message);
        }
    }

    // Checks that each line's MoreLessNum is filled from the stock the server returns, in the
    // line's own unit.
    void refreshLineStock() {
        // The server reports 60 in a[3] and success in a[4].
        server_->setHandler([](const QString&, const QString& method, VariantList& a, QString&) {
            if (method != QLatin1String("GetRealStorNum")) return;
            a[3] = 60.0;
            a[4] = true;
        });
        ClientDataSet lines;
        lines.createDataSet({{QStringLiteral("GoodID"), FieldType::Integer, 0},
                             {QStringLiteral("UnitRate"), FieldType::Float, 0},
                             {QStringLiteral("NumBill"), FieldType::Float, 0},
                             {QStringLiteral("MoreLessNum"), FieldType::Float, 0},
                             {QStringLiteral("Batch"), FieldType::String, 50},
                             {QStringLiteral("BatchID"), FieldType::Integer, 0}});
        // Each line is goods 5 with batch B1 (id 8), so each line's result can be checked against
        // one stock figure.
        auto add = [&](double rate, double number) {
            lines.append();
            lines.fieldByName(QStringLiteral("GoodID")).setValue(Variant(int32_t(5)));
            lines.fieldByName(QStringLiteral("UnitRate")).setValue(Variant(rate));
            lines.fieldByName(QStringLiteral("NumBill")).setValue(Variant(number));
            lines.fieldByName(QStringLiteral("Batch")).setValue(Variant(QStringLiteral("B1")));
            lines.fieldByName(QStringLiteral("BatchID")).setValue(Variant(int32_t(8)));
            lines.post();
        };
        // Rate 12, number 2: 60 / 12 = 5, minus 2 gives the expected 3.
        add(12, 2);
        // With rate 0 the stock stays 60, so the expected value is 60 - 2 = 58.
        add(0, 2);  // no unit rate: counted in base units, never a division by zero
        // Beyond the stock, the first line's batch text and id are expected to be cleared.
        RefreshLineStock(lines, 3, QStringLiteral("GoodID"), QStringLiteral("Batch"), QStringLiteral("BatchID"));
        lines.first();
        QCOMPARE(lines.fieldByName(QStringLiteral("MoreLessNum")).asFloat(), 3.0);
        QCOMPARE(lines.fieldByName(QStringLiteral("Batch")).asString(), QString());
        QCOMPARE(lines.fieldByName(QStringLiteral("BatchID")).asInteger(), 0);
        lines.next();
        QCOMPARE(lines.fieldByName(QStringLiteral("MoreLessNum")).asFloat(), 58.0);
        // The first call carries the goods id in argument 1 and the integer passed to
        // RefreshLineStock (3) in argument 2.
        const VariantList sent = server_->calls().front().args;
        QCOMPARE(sent[1].toInt(), 5);
        QCOMPARE(sent[2].toInt(), 3);
    }

    // Checks the navigation-key test, discount detection, blank ids, pending changes and the
    // leave-bill confirmation.
    void smallTests() {
        // Qt key codes: a grid's key handler hands over QKeyEvent::key().
        for (int k : {int(Qt::Key_Tab), int(Qt::Key_Left), int(Qt::Key_Up), int(Qt::Key_Right), int(Qt::Key_Down), int(Qt::Key_Insert)})
            QVERIFY2(IsNavigationKey(k), qPrintable(QString::number(k, 16)));
        // Enter, Home, Delete, Backtab, and the characters whose codes equal the old key numbers
        // ('%' '&' '(' '-' and the Tab character): none moves between cells.
        for (int k : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Home), int(Qt::Key_Delete), int(Qt::Key_Backtab), 9, 37, 38, 40, 45, 0})
            QVERIFY2(!IsNavigationKey(k), qPrintable(QString::number(k, 16)));
        {
            // A real key press in a grid reaches the test with the event's own code.
            QKeyEvent ev(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            // Key codes taken from a real key event are expected to be accepted.
            QVERIFY(IsNavigationKey(ev.key()));
        }
        // With every Agio at 1.0 there is no discount and no message. An empty Variant also counts
        // as no discount.
        Variant lines(packetOf({{QStringLiteral("Agio"), FieldType::Float, 0}}, {{1.0}, {1.0}}));
        QVERIFY(!HasDiscountLines(lines));
        QCOMPARE(mb::script::count(), 0);
        QVERIFY(!HasDiscountLines(Variant()));
        // One line at 0.9 counts as a discount and shows the message.
        lines = Variant(packetOf({{QStringLiteral("Agio"), FieldType::Float, 0}}, {{1.0}, {0.9}}));
        QVERIFY(HasDiscountLines(lines));
        QCOMPARE(mb::script::last().text, QStringLiteral("单据明细中有折扣，无法切换单据格式！"));
        ClientDataSet ds;
        // Rows with 0, null and 3. The first two are expected to count as blank and 3 not.
        ds.setData(Variant(packetOf({{QStringLiteral("GoodID"), FieldType::Integer, 0}}, {{int32_t(0)}, {Variant()}, {int32_t(3)}})));
        ds.first();
        QVERIFY(IsBlankId(ds, QStringLiteral("GoodID")));
        ds.next();
        QVERIFY(IsBlankId(ds, QStringLiteral("GoodID")));
        ds.next();
        QVERIFY(!IsBlankId(ds, QStringLiteral("GoodID")));
        ClientDataSet header;
        // Nothing has been edited in ds and the header is empty, so there are no pending changes;
        // after the post below there are.
        QVERIFY(!HasPendingLineChanges(header, ds));
        ds.edit();
        ds.fieldByName(QStringLiteral("GoodID")).setValue(Variant(int32_t(4)));
        ds.post();
        QVERIFY(HasPendingLineChanges(header, ds));
        // The scripted "No" answer makes the confirmation return false.
        mb::script::queue(mb::No);
        QVERIFY(!ConfirmLeaveBill());
        QCOMPARE(mb::script::last().text, QStringLiteral("是否确定退出单据？"));
    }
};

// QApplication is needed because the tests create widgets and dialogs; qExec runs every private
// slot with the command-line options.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestServicesCore t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_core.moc"
