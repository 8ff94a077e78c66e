// Figures a bill may carry against a live server: hostile numbers refused at the save with the line
// named and nothing written.
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "posting/BillTypes.h"
#include "store/Store.h"

#include <QTest>

#include <cmath>

using namespace belq;
using namespace belq::test;
using belq::server::posting::BillType;

namespace {

const QString kDb = QStringLiteral("Quorvel_demo");
using Fields = FixtureFields;

// Direct reads of the server's databases for checks and fixtures (WAL lets both work at once).
struct Files {
    explicit Files(const QString& dir) : store(dir), db(store.open(kDb)), sys(store.open(QString::fromLatin1(server::Store::kSystemName))) {}
    ~Files() {
        sqlite3_close(db);
        sqlite3_close(sys);
    }
    server::Store store;
    sqlite3* db;
    sqlite3* sys;
    double num(const QString& sql) {
        server::Stmt st(db, sql);
        return st.step() ? sqlite3_column_double(st.get(), 0) : -99999;
    }
    int64_t insert(const QString& sql) {
        server::exec(db, sql);
        return sqlite3_last_insert_rowid(db);
    }
};

struct Answer {
    bool ok = false;
    int idx = 0;
    QString error;
};

Answer saveNew(Client& c, int type, const Fields& header, const std::vector<Fields>& lines, const char* command = "USTOGUpdateProductInSto") {
    const VariantList r = call(c.main, "UTwoDeltaDataAndOutInt",
                               {Variant(int32_t(1)), Variant(int32_t(0)), Variant(QDate::currentDate()), Variant("admin"), Variant(insertRows({header})),
                                Variant(insertRows(lines)), Variant(int32_t(-1)), Variant(false), Variant(int32_t(type)), Variant(command)});
    return {r[7].toBool(), r[6].toInt(), r[8].toString()};
}

Answer post(Client& c, const char* command, const char* method, int idx) {
    if (qstrcmp(method, "UDeltaDataAudit") == 0) {
        const VariantList r = call(c.main, "UDeltaDataAudit",
                                   {Variant(int32_t(idx)), Variant("admin"), Variant("1|1"), Variant(false), Variant(), Variant(""), Variant(command)});
        return {r[3].toBool(), idx, r[5].toString()};
    }
    const VariantList r = call(c.main, "UDeltaData", {Variant(int32_t(idx)), Variant("admin"), Variant("1|1"), Variant(false), Variant(), Variant(command)});
    return {r[3].toBool(), idx, r[4].toString()};
}

const BillType& typeOf(int type) { return *server::posting::goodsBillType(type); }

}  // namespace

class IntegrityTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    std::unique_ptr<Files> f;
    int64_t w1 = 0, w2 = 0, partner = 0;
    int goodsSeq = 0;

    int64_t newGoods() {
        ++goodsSeq;
        return f->insert(QStringLiteral("INSERT INTO BEIM_GOODS (GOODCODE, GOODNAME, COSTCHECKIDX) VALUES ('V%1', '价值%1', 10002)").arg(goodsSeq));
    }
    Fields header(const BillType& t, int64_t out, int64_t in) {
        Fields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())}, {QStringLiteral("DepartID"), Variant(int64_t(1))}, {QStringLiteral("OperID"), Variant(int64_t(1))}};
        if (t.counterpart) h.append({QString::fromLatin1(t.counterpart), Variant(partner)});
        if (t.whOut) h.append({QString::fromLatin1(t.whOut), Variant(out)});
        if (t.whIn && (!t.whOut || qstrcmp(t.whOut, t.whIn) != 0)) h.append({QString::fromLatin1(t.whIn), Variant(in)});
        return h;
    }
    Fields line(const BillType& t, int sno, int64_t goods, const Variant& q, const Variant& price) {
        return {{QStringLiteral("IDX"), Variant(int64_t(-sno))}, {QStringLiteral("SNO"), Variant(int64_t(sno))}, {QString::fromLatin1(t.goods), Variant(goods)},
                {QString::fromLatin1(t.qty), q},                   {QStringLiteral("numbill"), q},               {QStringLiteral("unitrate"), Variant(1.0)},
                {QString::fromLatin1(t.price), price},             {QString::fromLatin1(t.amount), Variant(0.0)}};
    }
    double stockQty(int64_t goods, int64_t stm) {
        return f->num(QStringLiteral("SELECT ifnull(sum(STORAGENUMBER), 0) FROM BEIM_STOINFOR WHERE GOODSIDX = %1 AND STMIDX = %2").arg(goods).arg(stm));
    }

private slots:
    void initTestCase() {
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        f = std::make_unique<Files>(server.dataDir());
        w1 = f->insert(QStringLiteral("INSERT INTO DEIM_STM (STMNAM) VALUES ('甲仓')"));
        w2 = f->insert(QStringLiteral("INSERT INTO DEIM_STM (STMNAM) VALUES ('乙仓')"));
        partner = f->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('V1', '往来甲')"));
    }

    // Hostile figures on the lines and the header of goods and money bills: refused at the save with a
    // text that names the line, nothing stored; the figures a bill kind allows still pass.
    void hostileFigures_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("column");   // the line column set to `value` on line 2 (empty: header)
        QTest::addColumn<Variant>("value");
        QTest::addColumn<QString>("refusal");   // empty: saved
        const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("purchase: NaN price") << 2 << "UNITPRICE" << Variant(nan) << QStringLiteral("第2行：单价（UNITPRICE）不是有效数值！");
        QTest::newRow("purchase: inf quantity") << 2 << "NUMBER" << Variant(inf) << QStringLiteral("第2行：数量（NUMBER）不是有效数值！");
        QTest::newRow("purchase: 1e300 price") << 2 << "UNITPRICE" << Variant(1e300) << QStringLiteral("第2行：单价（UNITPRICE）超出允许范围！");
        QTest::newRow("purchase: -inf amount") << 2 << "AFDISCOUTPRICE" << Variant(-inf) << QStringLiteral("第2行：金额（AFDISCOUTPRICE）不是有效数值！");
        QTest::newRow("purchase: text nan") << 2 << "UNITPRICE" << Variant(QStringLiteral("nan")) << QStringLiteral("第2行：单价（UNITPRICE）不是有效数值！");
        QTest::newRow("purchase: text 1e999") << 2 << "NUMBER" << Variant(QStringLiteral("1e999")) << QStringLiteral("第2行：数量（NUMBER）不是有效数值！");
        QTest::newRow("purchase: text abc") << 2 << "AGIO" << Variant(QStringLiteral("abc")) << QStringLiteral("第2行：折扣（AGIO）不是有效数值！");
        QTest::newRow("purchase: 2e9 quantity") << 2 << "NUMBER" << Variant(2e9) << QStringLiteral("第2行：数量（NUMBER）超出允许范围！");
        QTest::newRow("purchase: quantity × price too large") << 2 << "UNITPRICE" << Variant(5e11) << QStringLiteral("第2行：金额超出允许范围！");
        QTest::newRow("purchase: negative price") << 2 << "UNITPRICE" << Variant(-0.01) << QStringLiteral("第2行：单价（UNITPRICE）不能小于0！");
        QTest::newRow("purchase: negative typed price") << 2 << "beunitpricebill" << Variant(-3.0) << QStringLiteral("第2行：单价（beunitpricebill）不能小于0！");
        QTest::newRow("purchase: negative discount") << 2 << "AGIO" << Variant(-0.5) << QStringLiteral("第2行：折扣不能小于0！");
        QTest::newRow("sale: negative quantity") << 14 << "NUMBER" << Variant(-5.0) << QStringLiteral("第2行：数量必须大于0！");
        QTest::newRow("sale: zero quantity") << 14 << "NUMBER" << Variant(0.0) << QStringLiteral("第2行：数量必须大于0！");
        QTest::newRow("sale: negative bill-unit quantity") << 14 << "numbill" << Variant(-1.0) << QStringLiteral("第2行：数量必须大于0！");
        QTest::newRow("sale: header rebate inf") << 14 << "" << Variant(inf) << QStringLiteral("表头：金额（FAVOURMONEY）不是有效数值！");
        QTest::newRow("transfer: NaN quantity") << 12 << "NUMBER" << Variant(nan) << QStringLiteral("第2行：数量（NUMBER）不是有效数值！");
        QTest::newRow("count: negative counted") << 13 << "ACTUALNUMBER" << Variant(-1.0) << QStringLiteral("第2行：盘点数量不能小于0！");
        QTest::newRow("count: counted nothing") << 13 << "ACTUALNUMBER" << Variant(0.0) << QString();
        QTest::newRow("revaluation: stock on hand below 0") << 11 << "NUMBER" << Variant(-4.0) << QString();
        QTest::newRow("revaluation: negative new cost") << 11 << "AFADJUSTPRICE" << Variant(-2.0) << QStringLiteral("第2行：单价（AFADJUSTPRICE）不能小于0！");
        QTest::newRow("sale: odd but sound figures") << 14 << "UNITPRICE" << Variant(0.0) << QString();
    }
    void hostileFigures() {
        QFETCH(int, type);
        QFETCH(QString, column);
        QFETCH(Variant, value);
        QFETCH(QString, refusal);
        Client c(server.port());
        c.bind();
        const BillType& t = typeOf(type);
        const int64_t g = newGoods();
        Fields h = header(t, w1, t.whOut ? w2 : w1);
        std::vector<Fields> lines{line(t, 1, g, Variant(2.0), Variant(3.5)), line(t, 2, g, Variant(3.0), Variant(4.25))};
        lines[1].append({QStringLiteral("AGIO"), Variant(1.0)});
        lines[1].append({QStringLiteral("beunitpricebill"), Variant(4.25)});
        lines[0].append({QStringLiteral("AGIO"), Variant(1.0)});
        lines[0].append({QStringLiteral("beunitpricebill"), Variant(3.5)});
        auto set = [&](Fields& row, const QString& name) {
            for (auto& field : row)
                if (field.first.compare(name, Qt::CaseInsensitive) == 0) return void(field.second = value);
            row.append({name, value});
        };
        if (column.isEmpty()) set(h, QStringLiteral("FAVOURMONEY"));
        else set(lines[1], column);
        const QString count = QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t.lines));
        const double before = f->num(count);
        const Answer a = saveNew(c, type, h, lines);
        if (refusal.isEmpty()) {
            QVERIFY2(a.ok, qPrintable(a.error));
            QCOMPARE(f->num(count), before + 2);
            return;
        }
        QVERIFY(!a.ok);
        QCOMPARE(a.error, refusal);
        QCOMPARE(f->num(count), before);
    }

    // A money bill's figures: any sign, but finite and bounded.
    void moneyBillFigures() {
        Client c(server.port());
        c.bind();
        const int64_t item = f->insert(QStringLiteral("INSERT INTO BEIM_ACCOUNTITEM (ITEMNAME, SORTIDX) VALUES ('运费', 0)"));
        const Fields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())}, {QStringLiteral("BALANCEACTIDX"), Variant(int64_t(1))}};
        const double before = f->num(QStringLiteral("SELECT count(*) FROM DEIM_EXPENSESUB"));
        for (const Variant& bad : {Variant(std::numeric_limits<double>::infinity()), Variant(-1e300)}) {
            const Answer a = saveNew(c, 17, h,
                                     {{{QStringLiteral("SNO"), Variant(int64_t(1))}, {QStringLiteral("ITEMIDX"), Variant(item)}, {QStringLiteral("SUMMONEY"), Variant(12.5)}},
                                      {{QStringLiteral("SNO"), Variant(int64_t(2))}, {QStringLiteral("ITEMIDX"), Variant(item)}, {QStringLiteral("SUMMONEY"), bad}}},
                                     "UBANKUpdateExpense");
            QVERIFY(!a.ok);
            QVERIFY2(a.error.startsWith(QStringLiteral("第2行：金额（SUMMONEY）")), qPrintable(a.error));
        }
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM DEIM_EXPENSESUB")), before);
    }
};

QTEST_GUILESS_MAIN(IntegrityTest)
#include "test_integrity.moc"
