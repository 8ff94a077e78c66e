// The line arithmetic of both pricing families, the figures of picked and quoted lines, a line posted
// as the books keep it, and the state of a bill -> the actions it allows.
#include "GoodsBillRules.h"

#include "ClientDataSet.h"

#include <QTest>

#include <cmath>

using namespace belq::goodsbill;

Q_DECLARE_METATYPE(LinePricing)
Q_DECLARE_METATYPE(LineField)

namespace {
bool near(double a, double b) { return std::fabs(a - b) < 1e-9; }
}  // namespace

class TestBillRules : public QObject {
    Q_OBJECT
private slots:
    // One row per change of a line: the figures going in, the field that changed, the figures coming
    // out and the message shown before a corrected value.
    void arithmetic_data() {
        QTest::addColumn<LinePricing>("pricing");
        QTest::addColumn<LineField>("field");
        // rate, numbill, beunitpricebill, NUMBER, UNITPRICE, AGIO, MORELESSNUM
        QTest::addColumn<QList<double>>("in");
        QTest::addColumn<double>("newRate");
        // rate, numbill, beunitpricebill, NUMBER, UNITPRICE, AGIO, MORELESSNUM, UNITPRICEBILL, before, after, leave
        QTest::addColumn<QList<double>>("out");
        QTest::addColumn<QString>("message");
        const auto S = LinePricing::BeforeDiscount;
        const auto P = LinePricing::AfterDiscount;
        // 100 per box of 10, 10 % off, 2 boxes.
        QTest::newRow("sales price") << S << LineField::Price << QList<double>{10, 2, 100, 20, 0, 0.9, 0} << 0.0
                                     << QList<double>{10, 2, 100, 20, 10, 0.9, 0, 90, 200, 180, 2} << QString();
        QTest::newRow("sales agio below 0") << S << LineField::Agio << QList<double>{10, 2, 100, 20, 10, -0.5, 0} << 0.0
                                            << QList<double>{10, 2, 100, 20, 10, 1, 0, 100, 200, 200, 2} << QStringLiteral("折扣不可小于0！");
        // 3 boxes of 12 in stock beside the 2 on the line; quantity 0 becomes 1.
        QTest::newRow("sales quantity 0") << S << LineField::Number << QList<double>{12, 0, 120, 24, 10, 1, 3} << 0.0
                                          << QList<double>{12, 1, 120, 12, 10, 1, 4, 0, 120, 120, 1} << QStringLiteral("数量不可小于等于0！");
        QTest::newRow("sales negative price") << S << LineField::Price << QList<double>{1, 2, -5, 2, 1, 1, 0} << 0.0
                                              << QList<double>{1, 2, 0, 2, 0, 1, 0, 0, 0, 0, 2} << QStringLiteral("单价不可小于0！");
        // Box (12) to piece: quantity stays 2, NUMBER 2, the bill price follows the base price, stock
        // (2 + 3 boxes = 60 pieces) minus 2.
        QTest::newRow("sales unit box to piece") << S << LineField::Unit << QList<double>{12, 2, 120, 24, 10, 1, 3} << 1.0
                                                 << QList<double>{1, 2, 10, 2, 10, 1, 58, 10, 20, 20, 2} << QString();
        QTest::newRow("sales unit agio 0") << S << LineField::Unit << QList<double>{12, 2, 120, 24, 10, 0, 0} << 1.0
                                           << QList<double>{1, 2, 0, 2, 0, 0, 22, 0, 0, 0, 2} << QString();
        // A scan merged into the line raised NUMBER from 1 to 2 (rate 1): the bill quantity follows.
        QTest::newRow("sales scan merge") << S << LineField::UnitNum << QList<double>{1, 1, 5, 2, 5, 1, 9} << 0.0
                                          << QList<double>{1, 2, 5, 2, 5, 1, 8, 0, 10, 10, 2} << QString();
        QTest::newRow("purchase price") << P << LineField::Price << QList<double>{12, 5, 24, 60, 0, 0.9, 0} << 0.0
                                        << QList<double>{12, 5, 24, 60, 1.8, 0.9, 0, 21.6, 120, 108, 5} << QString();
        QTest::newRow("purchase quantity") << P << LineField::Number << QList<double>{3, -1, 6, 0, 2, 1, 0} << 0.0
                                           << QList<double>{3, 1, 6, 3, 2, 1, 0, 0, 6, 6, 1} << QStringLiteral("数量不可小于等于0！");
        // A unit change keeps UNITPRICE and cuts NUMBER to six decimals.
        QTest::newRow("purchase unit") << P << LineField::Unit << QList<double>{1, 3, 2, 3, 2, 1, 0} << 0.3333333
                                       << QList<double>{0.3333333, 3, 0.6666666, 1, 2, 1, 0, 0.6666666, 2.0, 2, 3} << QString();
        QTest::newRow("purchase unit agio 0") << P << LineField::Unit << QList<double>{1, 3, 2, 3, 2, 0, 0} << 12.0
                                              << QList<double>{12, 3, 0, 36, 0, 0, 0, 0, 0, 0, 3} << QString();
        // A unit not in the goods' list changes nothing but the common tail.
        QTest::newRow("unit not found") << S << LineField::Unit << QList<double>{12, 2, 120, 24, 10, 1, 3} << 0.0
                                        << QList<double>{12, 2, 120, 24, 10, 1, 3, 0, 240, 240, 2} << QString();
    }
    void arithmetic() {
        QFETCH(LinePricing, pricing);
        QFETCH(LineField, field);
        QFETCH(QList<double>, in);
        QFETCH(double, newRate);
        QFETCH(QList<double>, out);
        QFETCH(QString, message);
        LineFigures f;
        f.unitrate = in[0];
        f.numbill = in[1];
        f.beunitpricebill = in[2];
        f.NUMBER = in[3];
        f.UNITPRICE = in[4];
        f.AGIO = in[5];
        f.MORELESSNUM = in[6];
        const std::optional<double> rate = newRate > 0 ? std::optional<double>(newRate) : std::nullopt;
        QCOMPARE(RecalcLine(pricing, field, f, rate), message);
        const QList<double> got{f.unitrate,    f.numbill,       f.beunitpricebill, f.NUMBER,      f.UNITPRICE,   f.AGIO,
                                f.MORELESSNUM, f.UNITPRICEBILL, f.amountBefore,    f.amountAfter, f.LEAVENUMbill};
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(std::fabs(got[i] - out[i]) < 1e-6, qPrintable(QStringLiteral("figure %1: %2, expected %3").arg(i).arg(got[i], 0, 'g', 12).arg(out[i])));
    }

    void pickedAndQuotedLines() {
        // Sales pick: the proposal is the base price before discount.
        LineFigures s = PickedLine(LinePricing::BeforeDiscount, 10.005, 0.9, 1, 7);
        QVERIFY(near(s.UNITPRICE, 10.005) && near(s.UNITPRICEBILL, 9.0045) && near(s.amountBefore, 10.01) && near(s.amountAfter, 9.0));
        QVERIFY(near(s.MORELESSNUM, 6) && near(s.NUMBER, 1) && near(s.numbill, 1) && near(s.LEAVENUMbill, 1));
        // Purchase pick: the proposal is the price after discount.
        LineFigures p = PickedLine(LinePricing::AfterDiscount, 9, 0.9, 1, 0);
        QVERIFY(near(p.UNITPRICE, 9) && near(p.UNITPRICEBILL, 9) && near(p.beunitpricebill, 10) && near(p.amountBefore, 10) && near(p.amountAfter, 9));
        LineFigures p0 = PickedLine(LinePricing::AfterDiscount, 9, 0, 1, 0);
        QVERIFY(near(p0.beunitpricebill, 9) && near(p0.amountBefore, 9));
        // Sales quote: 5 of 8 boxes of 12 open at 120 a box, 100 pieces in stock.
        LineFigures q = QuotedLine(LinePricing::BeforeDiscount, 120, 1, 12, 5, 100);
        QVERIFY(near(q.numbill, 5) && near(q.NUMBER, 60) && near(q.UNITPRICE, 10) && near(q.beunitpricebill, 120));
        QVERIFY(near(q.MORELESSNUM, 100.0 / 12 - 5) && near(q.amountAfter, 600));
        // Purchase quote: LEAVENUM 5, rate 12, price 24, discount 0.9.
        LineFigures r = QuotedLine(LinePricing::AfterDiscount, 24, 0.9, 12, 5, 0);
        QVERIFY(near(r.NUMBER, 60) && near(r.beunitpricebill, 24) && near(r.UNITPRICEBILL, 21.6) && near(r.UNITPRICE, 1.8) && near(r.amountBefore, 120) &&
                near(r.amountAfter, 108) && near(r.LEAVENUMbill, 5));
    }

    // state -> text, label, save, audit, reversal, void, unvoid, print, memo, read-only
    // A line posted as the books keep it: its money at the cents, its prices at 12 places, its
    // quantities, rates and discount as typed; an empty figure stays empty.
    void linePostedAsKept() {
        belq::ClientDataSet line;
        using belq::FieldType;
        line.createDataSet({{QStringLiteral("NUMBER"), FieldType::Float},
                            {QStringLiteral("UNITPRICE"), FieldType::Float},
                            {QStringLiteral("AGIO"), FieldType::Float},
                            {QStringLiteral("AFAGIOPRICE"), FieldType::Float},
                            {QStringLiteral("AFDISCOUNTMONEY"), FieldType::Float},
                            {QStringLiteral("SUMMONEY"), FieldType::Float},
                            {QStringLiteral("GoodID"), FieldType::Integer}});
        line.beforePost = [](belq::ClientDataSet& d) { KeepLineFigures(d); };
        line.append();
        const double n = 30.0000005, u = 19.98750000000004;
        line.fieldByName(QStringLiteral("NUMBER")).setValue(belq::Variant(n));
        line.fieldByName(QStringLiteral("UNITPRICE")).setValue(belq::Variant(u));
        line.fieldByName(QStringLiteral("AGIO")).setValue(belq::Variant(0.123456789));
        line.fieldByName(QStringLiteral("AFAGIOPRICE")).setValue(belq::Variant(30 * 19.9875));
        line.fieldByName(QStringLiteral("AFDISCOUNTMONEY")).setValue(belq::Variant(3 * 5.555));
        line.fieldByName(QStringLiteral("GoodID")).setValue(belq::Variant(int32_t(7)));
        line.post();
        QCOMPARE(line.fieldByName(QStringLiteral("NUMBER")).asFloat(), n);
        QCOMPARE(line.fieldByName(QStringLiteral("UNITPRICE")).asFloat(), 19.9875);
        QCOMPARE(line.fieldByName(QStringLiteral("AGIO")).asFloat(), 0.123456789);
        QCOMPARE(line.fieldByName(QStringLiteral("AFAGIOPRICE")).asFloat(), 599.63);
        QCOMPARE(line.fieldByName(QStringLiteral("AFDISCOUNTMONEY")).asFloat(), 16.67);
        QVERIFY(line.fieldByName(QStringLiteral("SUMMONEY")).isNull());
        QCOMPARE(line.fieldByName(QStringLiteral("GoodID")).asInteger(), 7);
    }

    void states_data() {
        QTest::addColumn<bool>("audited");
        QTest::addColumn<bool>("voided");
        QTest::addColumn<int>("hongchong");
        QTest::addColumn<int>("idx");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flags");  // save audit reversal void unvoid print memo readOnly
        QTest::newRow("new") << false << false << 0 << -1 << "未审核"
                             << "10000000";
        QTest::newRow("saved") << false << false << 0 << 5 << "未审核"
                               << "11010100";
        QTest::newRow("audited") << true << false << 0 << 5 << "已审核"
                                 << "00100101";
        QTest::newRow("reversed") << true << false << 1 << 5 << "已红冲"
                                  << "00000111";
        QTest::newRow("reversing bill") << true << false << 2 << 6 << "红冲单"
                                        << "00000111";
        QTest::newRow("void") << false << true << 0 << 5 << "已作废"
                              << "00001101";
        QTest::newRow("void wins over audit") << true << true << 0 << 5 << "已作废"
                                              << "00001101";
    }
    void states() {
        QFETCH(bool, audited);
        QFETCH(bool, voided);
        QFETCH(int, hongchong);
        QFETCH(int, idx);
        QFETCH(QString, text);
        QFETCH(QString, flags);
        BillStateInput in;
        in.audited = audited;
        in.voided = voided;
        in.hongchong = hongchong;
        in.idx = idx;
        const BillStateView v = BillStateFor(in);
        QCOMPARE(v.text, text);
        QCOMPARE(v.label, text == QStringLiteral("未审核") ? QString() : text);
        const bool got[] = {v.save, v.audit, v.reversal, v.voidBill, v.unvoid, v.print, v.memoVisible, v.readOnly};
        QString g;
        for (bool b : got) g += b ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(g, flags);
    }
    void noHeaderNoText() {
        BillStateInput in;
        in.headerOpen = false;
        QCOMPARE(BillStateFor(in).text, QString());
    }

    // The refusals of a stale copy (the server's three texts for a row changed or deleted since, and its
    // three for a bill audited, voided or stopped since: a window saves only a bill it shows as none of
    // those) offer the stored bill, and keep the refused values as a bill never saved under a state that
    // says why; other refusals of a save do neither.
    void staleCopyRefusals() {
        const std::pair<const char*, const char*> refusals[] = {
            {"该记录在您打开后已被其他用户修改，不能保存！请重新打开后再修改。", "未保存（该单据已被他人修改）"},
            {"该记录在您打开后已被其他用户修改，不能删除！请重新打开后再操作。", "未保存（该单据已被他人修改）"},
            {"该记录在您打开后已被其他用户删除，请重新打开！", "未保存（该单据已被他人修改或删除）"},
            {"单据已审核，不能修改！", "未保存（该单据已被他人审核）"},
            {"单据已作废，不能修改！", "未保存（该单据已被他人作废）"},
            {"订单已终止，不能修改！", "未保存（该订单已被他人终止）"}};
        for (const auto& [t, copy] : refusals) {
            QVERIFY2(IsStaleCopyRefusal(QString::fromUtf8(t)), t);
            QCOMPARE(UnsavedCopyStateText(QString::fromUtf8(t)), QString::fromUtf8(copy));
        }
        for (const char* t : {"系统未开帐，请先开帐!", "", "记录在您打开后已被其他用户修改", "单据已审核，不能重复审核！"}) {
            QVERIFY2(!IsStaleCopyRefusal(QString::fromUtf8(t)), t);
            QVERIFY2(UnsavedCopyStateText(QString::fromUtf8(t)).isEmpty(), t);
        }
    }

    // The values of a bill whose save was refused for its state, kept as a bill never saved, show the
    // copy's text and the actions of a new bill; once saved (an IDX) the bill's own state again.
    void unsavedCopyState() {
        BillStateInput in;
        in.idx = -1;
        in.unsavedCopy = QStringLiteral("未保存（该单据已被他人审核）");
        BillStateView v = BillStateFor(in);
        QCOMPARE(v.text, in.unsavedCopy);
        QCOMPARE(v.label, QStringLiteral("未保存"));
        QVERIFY(v.save && !v.readOnly && !v.audit && !v.voidBill && !v.reversal && !v.print);
        in.idx = 12;
        v = BillStateFor(in);
        QCOMPARE(v.text, QStringLiteral("未审核"));
        QCOMPARE(v.label, QString());
    }
};

QTEST_GUILESS_MAIN(TestBillRules)
#include "tst_goodsbill_rules.moc"
