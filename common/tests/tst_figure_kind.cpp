// The kind of figure a field name tells, and the form each kind shows and exports with: the names the
// answers and the bill lines really carry, and those whose words would mislead.
#include "FigureKind.h"

#include <QTest>

using namespace belq;

Q_DECLARE_METATYPE(belq::FigureKind)

class TestFigureKind : public QObject {
    Q_OBJECT
private slots:
    void kinds_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<FigureKind>("kind");
        const struct {
            const char* field;
            FigureKind kind;
        } rows[] = {
            // prices and costs
            {"MovePrice", FigureKind::Price},
            {"UNITPRICEBILL", FigureKind::Price},
            {"beunitpricebill", FigureKind::Price},
            {"AFADJUSTPRICE", FigureKind::Price},
            {"CostPrice", FigureKind::Price},
            {"UPRICE", FigureKind::Price},
            {"LingShouJia", FigureKind::Money},  // the goods' list prices: to the cent
            // money: amounts, totals, balances, profit, the amounts spelled as prices
            {"SUMMONEY", FigureKind::Money},
            {"AFAGIOMOMEY", FigureKind::Money},
            {"Amount", FigureKind::Money},
            {"netAmt", FigureKind::Money},
            {"AFDISCOUTPRICE", FigureKind::Money},
            {"COST", FigureKind::Money},
            {"PROFIT", FigureKind::Money},
            {"SHOUDRECEVEBLN", FigureKind::Money},
            {"SHOUDRECEVE", FigureKind::Money},
            {"Receivable", FigureKind::Money},
            {"HAVEPAYSUM", FigureKind::Money},
            {"PROVIDERARREARAGE", FigureKind::Money},
            {"WJJE", FigureKind::Money},
            // quantities, a stock balance among them
            {"NUMBER", FigureKind::Quantity},
            {"numbill", FigureKind::Quantity},
            {"LEAVENUMbill", FigureKind::Quantity},
            {"BalanceNum", FigureKind::Quantity},
            {"SUMNUM", FigureKind::Quantity},
            {"qty", FigureKind::Quantity},
            // the rankings' pinyin names
            {"ZEHOUDANJIA", FigureKind::Price},
            {"ZEHOUJINE", FigureKind::Money},
            {"SHUIE", FigureKind::Money},
            {"JIASHUIHEJI", FigureKind::Money},
            {"MAOLI", FigureKind::Money},
            {"XIAOSHOUSHULIANG", FigureKind::Quantity},
            {"QIZHONGZENGSONGLIANG", FigureKind::Quantity},
            {"XIAOSHOUBIZHONG", FigureKind::None},
            // the titles a printed table of a grid takes as its field names
            {"单价", FigureKind::Price},
            {"成本价", FigureKind::Price},
            {"零售价", FigureKind::Money},
            {"金额", FigureKind::Money},
            {"价税合计", FigureKind::Money},
            {"数量", FigureKind::Quantity},
            {"库存数量", FigureKind::Quantity},
            {"毛利率", FigureKind::None},
            {"单据编号", FigureKind::None},
            {"单位", FigureKind::None},
            // none: keys, codes, names, dates, kinds, rates, flags and numbers that are codes
            {"BILLNUMBER", FigureKind::None},
            {"COSTCHECKIDX", FigureKind::None},
            {"CostID", FigureKind::None},
            {"PROFITTYPEIDX", FigureKind::None},
            {"GOODCODE", FigureKind::None},
            {"UNITRATE", FigureKind::None},
            {"AGIO", FigureKind::None},
            {"MAOLILV", FigureKind::None},
            {"BATCHNUMBER", FigureKind::None},
            {"EMPLOYEENUMBER", FigureKind::None},
            {"SUMTYPE", FigureKind::None},
            {"SNO", FigureKind::None},
            {"", FigureKind::None},
        };
        for (const auto& r : rows) QTest::newRow(*r.field ? r.field : "empty") << QString::fromUtf8(r.field) << r.kind;
    }
    void kinds() {
        QFETCH(QString, field);
        QFETCH(FigureKind, kind);
        QCOMPARE(figureKindOfField(field), kind);
        QCOMPARE(figureKindOfField(QStringLiteral(" ") + field.toLower() + QStringLiteral(" ")), kind);
    }

    // Each kind's decimals and the value it shows: half away from zero at its last place.
    void forms() {
        QCOMPARE(figureDecimals(FigureKind::Money), 2);
        QCOMPARE(figureDecimals(FigureKind::Price), 4);
        QCOMPARE(figureDecimals(FigureKind::Quantity), -1);
        QCOMPARE(figureDecimals(FigureKind::None), -1);
        QCOMPARE(figureDisplayValue(FigureKind::Money, 1.005), 1.01);
        QCOMPARE(figureDisplayValue(FigureKind::Price, 12.077142857), 12.0771);
        QCOMPARE(figureDisplayValue(FigureKind::Quantity, 0.1 + 0.2), 0.3);
        QCOMPARE(figureDisplayValue(FigureKind::None, 0.1 + 0.2), 0.1 + 0.2);
    }
};

QTEST_GUILESS_MAIN(TestFigureKind)
#include "tst_figure_kind.moc"
