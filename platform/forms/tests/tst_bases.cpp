// The category tree list's code levels and node placement, and the item editor's copy.
#include "FrmSxjg.h"
#include "FrmZlItem.h"
#include "MsgBox.h"

#include <QTest>
#include <QTreeWidget>

using namespace belq;

namespace {

// A category list over SortCode/SortName columns, so that tree building can be run on chosen
// codes.
class CategoryList : public TFRM_Sxjg {
public:
    CategoryList() {
        FNameField = QStringLiteral("SortName");
        FCodeField = QStringLiteral("SortCode");
    }
    void setRows(const QStringList& codes) {
        cltdsCtg.close();
        // Each call rebuilds the category rows from scratch; IDX is numbered from 1 in list order.
        cltdsCtg.createDataSet({{QStringLiteral("IDX"), FieldType::Integer, 0},
                                {QStringLiteral("SortCode"), FieldType::String, 20},
                                {QStringLiteral("SortName"), FieldType::String, 50}});
        int idx = 0;
        for (const QString& code : codes) {
            cltdsCtg.append();
            cltdsCtg.fieldByName(QStringLiteral("IDX")).setValue(Variant(++idx));
            cltdsCtg.fieldByName(QStringLiteral("SortCode")).setValue(Variant(code));
            // Names are "类" plus the code, which shape() cuts off again.
            cltdsCtg.fieldByName(QStringLiteral("SortName")).setValue(Variant(QStringLiteral("类") + code));
            cltdsCtg.post();
        }
    }
    bool build(const QStringList& codes) {
        tvwCtg->clear();
        setRows(codes);
        // The tree is cleared first, so only the given codes are placed.
        return BuildCategoryTree();
    }
};

// The tree as "text[children]" in the tree's order.
QString shape(QTreeWidgetItem* node) {
    // A node text such as "(001)类001" becomes "(001)". The root "类别" has nothing before the cut
    // and is kept whole.
    QString s = node->text(0).section(QChar(u'类'), 0, 0);
    if (node->text(0) == QStringLiteral("类别")) s = QStringLiteral("类别");
    if (node->childCount() == 0) return s;
    QStringList kids;
    for (int i = 0; i < node->childCount(); ++i) kids << shape(node->child(i));
    return s + QLatin1Char('[') + kids.join(QLatin1Char(',')) + QLatin1Char(']');
}

// An editor whose LoadRecord fills one known row and whose SaveRecord counts its calls and answers
// saveOk.
class ItemEditor : public TFRM_ZLITEM {
public:
    bool saveOk = true;
    int saves = 0;
    static QVector<FieldDef> fields() {
        return {{QStringLiteral("IDX"), FieldType::Integer, 0},          {QStringLiteral("UNITCODE"), FieldType::String, 20},
                {QStringLiteral("UNITNAME"), FieldType::String, 50},     {QStringLiteral("PyxNam"), FieldType::String, 20},
                {QStringLiteral("CRTTIM"), FieldType::DateTime, 0},      {QStringLiteral("BUILDPSN"), FieldType::String, 30},
                {QStringLiteral("UPDATEDEGREE"), FieldType::Integer, 0}, {QStringLiteral("PRICE"), FieldType::Float, 0},
                {QStringLiteral("NOTE"), FieldType::String, 50}};
    }
    // idx below 0 leaves an open, empty data set with the columns, which lets NewRecord append its
    // row.
    void LoadRecord(int idx) override {
        cltdsMain.close();
        cltdsMain.createDataSet(fields());
        if (idx < 0) return;
        cltdsMain.append();
        // The values follow fields() column by column; PyxNam is in mixed case to show that the
        // exclusions are matched without regard to case, and NOTE stays null.
        const VariantList values{Variant(idx),    Variant("U01"), Variant("箱"), Variant("x"), Variant(QDateTime(QDate(2024, 5, 6), QTime(7, 8))),
                                 Variant("张三"), Variant(3),     Variant(2.5),  Variant()};
        for (int f = 0; f < int(values.size()); ++f) cltdsMain.field(f).setValue(values[size_t(f)]);
        cltdsMain.post();
        // The change log is merged so that the row stands as loaded data, not as a pending insert.
        cltdsMain.mergeChangeLog();
    }
    bool SaveRecord() override {
        ++saves;
        return saveOk;
    }
};

}  // namespace

class TestBases : public QObject {
    Q_OBJECT
private slots:
    void codeLevels_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("parentLength");
        // Ten levels of three characters each.
        const QString f = QStringLiteral("3333333333");
        QTest::newRow("3 chars") << f << "001" << 1 << 0;
        // "001002" is 6 characters, so it is level 2, and its parent code is the first 3.
        QTest::newRow("6 chars") << f << "001002" << 2 << 3;
        // A length that is not a sum of the leading level widths fits no level: -1.
        QTest::newRow("4 chars") << f << "0011" << -1 << 0;
        QTest::newRow("trimmed") << f << " 001 " << 1 << 0;
        // 30 characters use all ten levels (level 10, parent 27); 33 is past the last level, so
        // -1.
        QTest::newRow("30 chars") << f << QString(30, QChar(u'1')) << 10 << 27;
        QTest::newRow("33 chars") << f << QString(33, QChar(u'1')) << -1 << 0;
        QTest::newRow("empty code") << f << "" << -1 << 0;
        QTest::newRow("both empty") << ""
                                    << "" << 0 << 0;
        QTest::newRow("no format") << ""
                                   << "001" << -1 << 0;
        // With widths 2 and 4, "12" is level 1 and "123456" (2+4) is level 2 with a parent of
        // length 2.
        QTest::newRow("uneven 2/4") << "24"
                                    << "12" << 1 << 0;
        QTest::newRow("uneven 6") << "24"
                                  << "123456" << 2 << 2;
    }
    void codeLevels() {
        QFETCH(QString, format);
        QFETCH(QString, code);
        CategoryList w;
        w.FCodeFormat = format;
        QTEST(w.CodeLevel(code), "level");
        QTEST(w.ParentCodeLength(code), "parentLength");
    }

    void placement_data() {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("placedAll");
        QTest::addColumn<QString>("tree");
        QTest::newRow("two levels") << QStringList{"001", "001001", "001002", "002"} << true << "类别[(001)[(001001),(001002)],(002)]";
        // A level-3 code whose level-2 parent is missing is placed directly under "001".
        QTest::newRow("skipped level lands one down") << QStringList{"001", "001001001"} << true << "类别[(001)[(001001001)]]";
        QTest::newRow("back two levels") << QStringList{"001", "001001", "001001001", "001002", "002"} << true
                                         << "类别[(001)[(001001)[(001001001)],(001002)],(002)]";
        // The build stops at "0011": "002" is never placed and the answer is false.
        QTest::newRow("code fitting no level stops") << QStringList{"001", "0011", "002"} << false << "类别[(001)]";
        QTest::newRow("no rows") << QStringList{} << true << "类别";
    }
    void placement() {
        QFETCH(QStringList, codes);
        CategoryList w;
        w.FCodeFormat = QStringLiteral("3333333333");
        QTEST(w.build(codes), "placedAll");
        QTEST(shape(w.RootNode()), "tree");
    }

    void nodesAndCodes() {
        CategoryList w;
        // With no category rows the build fails and no root node is made.
        QVERIFY(!w.BuildCategoryTree());  // categories not loaded
        QCOMPARE(w.RootNode(), nullptr);
        w.FCodeFormat = QStringLiteral("3333333333");
        // "0011" comes first and fails, but the rows stay loaded, with IDX 1 to 5 in list order,
        // for the lookups below.
        QVERIFY(w.build({"0011", "001", "001002", "A01", "a01001"}) == false);  // 0011 fits no level
        // Put a "(0011)" node before "(001)": the closing bracket keeps "001" from matching it.
        w.tvwCtg->clear();
        auto* root = new QTreeWidgetItem(w.tvwCtg, QStringList{QStringLiteral("类别")});
        new QTreeWidgetItem(root, QStringList{QStringLiteral("(0011)甲")});
        auto* n001 = new QTreeWidgetItem(root, QStringList{QStringLiteral("(001)乙")});
        auto* n001002 = new QTreeWidgetItem(n001, QStringList{QStringLiteral("(001002)丙")});
        QCOMPARE(w.FindNodeByCode("001"), n001);
        QCOMPARE(w.FindNodeByCode("001002"), n001002);
        QCOMPARE(w.FindNodeByCode("002"), nullptr);
        QCOMPARE(w.ParentNode("001002"), n001);
        QCOMPARE(w.ParentNode("001"), nullptr);
        QCOMPARE(TFRM_Sxjg::CodeOfNodeText(QStringLiteral("类别")), QString());
        QCOMPARE(TFRM_Sxjg::CodeOfNodeText(QStringLiteral("(001002)丙")), QStringLiteral("001002"));
        // Without a closing bracket the text holds no code.
        QCOMPARE(TFRM_Sxjg::CodeOfNodeText(QStringLiteral("(001")), QString());

        // Children: prefix match without regard to case; a leaf has none.
        QVERIFY(w.HasChildCategories("001"));
        QVERIFY(!w.HasChildCategories("001002"));
        QVERIFY(w.HasChildCategories("a01"));
        QVERIFY(!w.HasChildCategories("a01001"));
        // A code with a quote in it is answered with false.
        QVERIFY(!w.HasChildCategories("00'1"));
        // "001002" is the third row, so its IDX is 3.
        QCOMPARE(w.IdOfCode("001002"), 3);
        // "00" is only a prefix of stored codes, and IdOfCode needs an exact code.
        QCOMPARE(w.IdOfCode("00"), -1);
        QVERIFY(!w.CategoryIsUnused("001"));
    }

    void copyDropsExcludedColumns() {
        msgbox::script::begin();
        ItemEditor ed;
        ed.LoadRecord(7);
        QVERIFY(ed.CopyRecord());
        QCOMPARE(ed.saves, 1);
        // The untouched empty row was cancelled, so the copy is the only row, still in Insert
        // state and not yet saved.
        QCOMPARE(ed.cltdsMain.recordCount(), 1);
        QCOMPARE(ed.cltdsMain.state(), DataSetState::Insert);
        for (const char* excluded : {"IDX", "PyxNam", "CRTTIM", "BUILDPSN", "UPDATEDEGREE"})
            QVERIFY2(ed.cltdsMain.value(QString::fromLatin1(excluded)).isNull(), excluded);
        QCOMPARE(ed.cltdsMain.value("UNITCODE").toString(), QStringLiteral("U01"));
        QCOMPARE(ed.cltdsMain.value("UNITNAME").toString(), QStringLiteral("箱"));
        QCOMPARE(ed.cltdsMain.value("PRICE").toDouble(), 2.5);
        QVERIFY(ed.cltdsMain.value("NOTE").isNull());

        // A refused save copies nothing and leaves the record as it was.
        ItemEditor refused;
        refused.saveOk = false;
        refused.LoadRecord(7);
        QVERIFY(!refused.CopyRecord());
        QCOMPARE(refused.cltdsMain.recordCount(), 1);
        // The refused copy stops before NewRecord, so the loaded row is still there in Browse
        // state.
        QCOMPARE(refused.cltdsMain.state(), DataSetState::Browse);
        QCOMPARE(refused.cltdsMain.value("IDX").toInt(), 7);
        msgbox::script::end();
    }

    void cancelClosesTheEditor() {
        ItemEditor ed;
        ed.show();
        ed.actCancelRec->trigger();
        // Cancel closes the dialog without a call to SaveRecord.
        QVERIFY(!ed.isVisible());
        QCOMPARE(ed.saves, 0);
    }
};

QTEST_MAIN(TestBases)
#include "tst_bases.moc"
