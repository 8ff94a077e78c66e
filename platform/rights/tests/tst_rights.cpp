// Rights checks, price visibility, rounding, bill dates and the small texts.
#include "AppClient.h"
#include "DataModule.h"
#include "FakeServer.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "Rights.h"
#include "TestAppClient.h"

#include <QApplication>
#include <QTest>

using namespace belq;
namespace mb = belq::msgbox;

namespace {
// Builds a rights packet with OBJECTIDX and PURVIEWIDX columns, one row per (object, mask) pair.
DataPacket rightsPacket(const QVector<QPair<int, int>>& rows) {
    DataPacket p;
    p.fields = {{QStringLiteral("OBJECTIDX"), FieldType::Integer, 0}, {QStringLiteral("PURVIEWIDX"), FieldType::Integer, 0}};
    for (const auto& r : rows) p.rows.push_back({r.first, r.second});
    return p;
}
// Builds a one-row price packet with 15 boolean columns, two more than SetPriceFlags maps. Only
// STOCKORDERPRICE and SALEPRICE are true.
DataPacket pricePacket() {
    DataPacket p;
    const char* cols[] = {"STOCKORDERPRICE", "STOCKPRICE",   "STOCKRECEDEPRICE", "SALEORDERPRICE", "SALEPRICE",
                          "SALERECEDEPRICE", "DRAWPRICE",    "RESTUFFPRICE",     "BSCINPRICE",     "BSCOUTPRICE",
                          "PRODUCTINPRICE",  "PANDIANPRICE", "DIAOBOPRICE",      "ZUZHUANGPRICE",  "CHAIXIEPRICE"};
    VariantList row;
    for (const char* c : cols) {
        p.fields.push_back({QString::fromLatin1(c), FieldType::Boolean, 0});
        // purchase orders and sales bills show prices, nothing else does
        row.push_back(qstrcmp(c, "STOCKORDERPRICE") == 0 || qstrcmp(c, "SALEPRICE") == 0);
    }
    p.rows.push_back(row);
    return p;
}
}  // namespace

// Each slot runs against tables set by init, so its changes to UserIdx or the tables do not carry
// into the next slot.
class TestRights : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeServer> server_;

private slots:
    // A single fake server serves the whole run; init and cleanup swap only the client.
    void initTestCase() { server_ = test::startFakeServer(); }

    void init() {
        // The values 1, "demo" and 2 come back as the first three arguments of the server call
        // checked in loadFromServer.
        test::newFakeServerClient(*server_, 1, QStringLiteral("demo"), 2);
        BelquarDataModule = new TBelquarDataModule;
        // Object 2 holds only bit 1. Object 14 holds all ten bits, since 1023 = 1+2+4+…+512.
        BelquarDataModule->cdsLimit.setData(Variant(rightsPacket({{2, 1}, {14, 1023}})));
        // This sets the same index LoadRightsAndPrices sets, so lookups here behave as after a
        // real log-in.
        BelquarDataModule->cdsLimit.setIndexFieldNames(QStringLiteral("OBJECTIDX"));
        BelquarDataModule->cdsPrice.setData(Variant(pricePacket()));
        // Calls made while setting up are dropped, so call counts start at zero.
        server_->clear();
    }

    void cleanup() { test::releaseFakeServerClient(); }

    // Each bit: granted passes silently; missing refuses with its own text, print setup silently.
    void maskTable_data() {
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("name");
        QTest::newRow("view") << 1 << "查看";
        QTest::newRow("add") << 2 << "添加";
        QTest::newRow("modify") << 4 << "修改";
        QTest::newRow("print") << 8 << "打印";
        QTest::newRow("print setup") << 16 << "打印设置";
        QTest::newRow("export") << 32 << "导出";
        QTest::newRow("audit") << 64 << "审核";
        QTest::newRow("unaudit") << 128 << "反审核";
        QTest::newRow("void") << 256 << "作废";
        QTest::newRow("unvoid") << 512 << "反作废";
    }
    void maskTable() {
        QFETCH(int, bit);
        QFETCH(QString, name);
        const QString refusal = QStringLiteral("您没有【") + name + QStringLiteral("】该单据的权限！");
        QCOMPARE(GetRightRefusalText(bit), refusal);

        // Both a mask equal to the bit and the full mask pass, and neither shows a box.
        QVERIFY(CheckRight(bit, bit));
        QVERIFY(CheckRight(1023, bit));
        QCOMPARE(mb::script::count(), 0);

        // 1023 & ~bit clears only the tested bit (for bit 4 it gives 1019), so the check must
        // refuse.
        QVERIFY(!CheckRight(1023 & ~bit, bit));
        // Print setup is the one refusal without a message box.
        if (bit == kRightDesign) {
            QCOMPARE(mb::script::count(), 0);
        } else {
            QCOMPARE(mb::script::count(), 1);
            QCOMPARE(mb::script::last().text, refusal);
            QCOMPARE(mb::script::last().caption, QStringLiteral("提示信息"));
            QCOMPARE(mb::script::last().kind, 1);
        }
        QCOMPARE(GetRightTick(bit, bit), QStringLiteral("√"));
        QCOMPARE(GetRightTick(1023 & ~bit, bit), QString());

        // The super user passes every check without a mask and without a message.
        mb::script::clearShown();
        // Setting UserIdx to 1 turns the same client into the super user.
        AppClient->UserIdx = 1;
        QCOMPARE(GetRightsMask(14), 0);
        QVERIFY(CheckRight(0, bit));
        QVERIFY(!HasRightBit(0, bit));  // the plain bit test gives no pass
        QCOMPARE(mb::script::count(), 0);
    }

    void masksAndPricesFromTheTables() {
        // These masks come straight from the rows set in init.
        QCOMPARE(GetRightsMask(2), 1);
        QCOMPARE(GetRightsMask(14), 1023);
        QCOMPARE(GetRightsMask(99), 0);  // no row: every check refuses
        QVERIFY(!CheckRight(GetRightsMask(99), kRightLook));
        // 3 combines view and add, so it has no refusal text.
        QCOMPARE(GetRightRefusalText(3), QString());

        // Only the STOCKORDERPRICE and SALEPRICE columns are true, so bill types 1 and 14 must map
        // to one of those two.
        QVERIFY(CanSeePrices(1));
        QVERIFY(CanSeePrices(14));
        // Bill type 2 maps to a column that is false in the test row.
        QVERIFY(!CanSeePrices(2));
        QVERIFY(!CanSeePrices(11));  // revaluation has no column
        QVERIFY(!CanSeePrices(19));  // nor do the money bills
        QVERIFY(CanSeePrices(193));  // the bill journal always shows prices
        // As the super user, even a bill type without a column shows prices.
        AppClient->UserIdx = 1;
        QVERIFY(CanSeePrices(11));
        QVERIFY(CanSeePrices(2));
    }

    void loadFromServer() {
        QVERIFY(AppClient->ConnectAppServer());
        QVERIFY(ConnectQueryServer());
        // The handler answers GetLimitPrice through its output arguments: rights in a[3], prices
        // in a[4] and success in a[5].
        server_->setHandler([](const QString&, const QString& method, VariantList& a, QString&) {
            if (method != QLatin1String("GetLimitPrice")) return;
            a[3] = Variant(rightsPacket({{15, 3}, {1, 1}}));
            a[4] = Variant(pricePacket());
            a[5] = true;
        });
        server_->clear();
        QVERIFY(LoadRightsAndPrices());
        const auto calls = server_->calls();
        // Exactly one server call fetches both tables.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].args[0].toInt(), 1);
        QCOMPARE(calls[0].args[1].toString(), QStringLiteral("demo"));
        QCOMPARE(calls[0].args[2].toInt(), 2);
        QCOMPARE(BelquarDataModule->cdsLimit.indexFieldNames(), QStringLiteral("OBJECTIDX"));
        QCOMPARE(GetRightsMask(15), 3);
        // The whole table is replaced, so object 14 from init has no row any more.
        QCOMPARE(GetRightsMask(14), 0);  // replaced

        // Refused: the server's text is shown and the old tables stay.
        server_->setHandler([](const QString&, const QString&, VariantList& a, QString&) {
            // A refusal puts the server's text in a[3] and false in a[5].
            a[3] = QStringLiteral("no such user");
            a[5] = false;
        });
        QVERIFY(!LoadRightsAndPrices());
        QCOMPARE(mb::script::last().text, QStringLiteral("no such user"));
        // The failed load left the previous table in place.
        QCOMPARE(GetRightsMask(15), 3);

        // The super user fetches nothing.
        server_->clear();
        AppClient->UserIdx = 1;
        QVERIFY(LoadRightsAndPrices());
        // The super user's load makes no server call.
        QCOMPARE(server_->calls().size(), 0);
    }

    void rounding_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("money");
        QTest::addColumn<double>("expected");
        QTest::newRow("half up") << 0.125 << true << 0.13;
        QTest::newRow("half away from zero") << -0.125 << true << -0.13;
        QTest::newRow("down") << 1.234 << true << 1.23;
        // The double nearest 1.005 lies just below it, yet the expected result is 1.01, because
        // rounding works on the decimal digits.
        QTest::newRow("1.005") << 1.005 << true << 1.01;
        QTest::newRow("integer") << 7.0 << true << 7.0;
        QTest::newRow("third") << 1.0 / 3.0 << false << 0.333333333333;
        // The half falls on the 13th decimal, so the 12th decimal rounds up.
        QTest::newRow("price half") << 0.0000000000005 << false << 0.000000000001;
        QTest::newRow("price -half") << -2.0000000000005 << false << -2.000000000001;
        // A value that already has 12 decimals comes back unchanged.
        QTest::newRow("price keeps 12") << 12.345678901234 << false << 12.345678901234;
    }
    void rounding() {
        QFETCH(double, value);
        QFETCH(bool, money);
        QFETCH(double, expected);
        // QCOMPARE compares doubles fuzzily, so results need only match to within floating-point
        // noise.
        QCOMPARE(money ? RoundMoney(value) : RoundPrice(value), expected);
    }

    void billDates() {
        AppClient->BooksOpened = false;
        // The opening time is 10:00, later than the same-day bill at 8:00 below.
        AppClient->OpenDate = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
        QVERIFY(!ValidateBillDate(QDateTime(QDate(2024, 5, 1), QTime(0, 0))));
        QCOMPARE(mb::script::last().text, QStringLiteral("系统未开帐，请先开帐!"));
        AppClient->BooksOpened = true;
        mb::script::clearShown();
        // Only the day counts, so 8:00 on the opening day passes.
        QVERIFY(ValidateBillDate(QDateTime(QDate(2024, 3, 1), QTime(8, 0))));  // same day, earlier hour
        QCOMPARE(mb::script::count(), 0);
        // A minute before the opening day is refused, with the opening day in the message.
        QVERIFY(!ValidateBillDate(QDateTime(QDate(2024, 2, 29), QTime(23, 59))));
        QCOMPARE(mb::script::last().text, QStringLiteral("日期不能选择开帐日期2024-03-01以前!"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("提示信息"));
    }

    void texts() {
        QCOMPARE(GetBillStateText(false, false, false), QStringLiteral("未审核"));
        QCOMPARE(GetBillStateText(true, false, true), QStringLiteral("已审核(已终止)"));
        QCOMPARE(GetBillStateText(true, true, false), QStringLiteral("已作废"));
        // Stopped without audit still gets the suffix.
        QCOMPARE(GetBillStateText(false, false, true), QStringLiteral("未审核(已终止)"));
        QCOMPARE(GetCostMethodName(10002), QStringLiteral("移动加权"));
        QCOMPARE(GetCostMethodName(10003), QStringLiteral("个别计价"));
        // An unknown cost method gives an empty name.
        QCOMPARE(GetCostMethodName(0), QString());
    }
};

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
