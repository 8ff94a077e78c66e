// The demo account set's goods catalogue: a two-level category tree, the usual units and about
// thirty goods with list prices, some with a second unit, the electronics costed by batch. Written
// through the same delta routines as the goods commands.
#include "demo/Demo.h"

#include "commands/BSCE_goods.h"
#include "pinyin/pinyin_core.h"
#include "store/Resolver.h"

namespace belq::server {

namespace {

// WideString fields are given a size of 100 and every other type a size of 0, and the last flag is
// always false.
FieldDef field(const char* name, FieldType type) { return FieldDef{QLatin1String(name), type, type == FieldType::WideString ? 100 : 0, false}; }

// Wraps each value list as an Insert row with empty side lists, which gives the delta form that
// applyDelta and saveGoods take from a Variant.
Variant insertRows(QVector<FieldDef> fields, std::vector<VariantList> rows) {
    DeltaPacket d;
    d.fields = std::move(fields);
    for (VariantList& r : rows) d.rows.push_back(DeltaRow{ChangeKind::Insert, {}, std::move(r), {}});
    return Variant(std::move(d));
}

struct DemoSort {
    const char* code;
    const char* name;
};
constexpr DemoSort kSorts[] = {
    {"001", "食品"},   {"001001", "饼干糕点"}, {"001002", "糖果巧克力"}, {"002", "饮料"},     {"002001", "饮用水"},   {"002002", "茶饮果汁"},
    {"003", "日用品"}, {"003001", "纸品"},     {"003002", "清洁用品"},   {"004", "电子产品"}, {"004001", "电脑配件"}, {"004002", "手机配件"},
};

constexpr const char* kUnits[] = {"个", "包", "条", "箱", "瓶", "盒", "台", "卷", "袋", "件", "提"};

// Each entry is one goods row plus its units. rate2 is how many base units make one second unit,
// and it is ignored when unit2 is null.
struct DemoGoods {
    const char* code;
    const char* name;
    const char* standard;  // GOODSPEC
    const char* barcode;
    const char* sort;   // category code
    const char* unit;   // base unit
    const char* unit2;  // second unit or nullptr
    double rate2;
    double retail, wholesale, promotion, member, purchase;
    // Copied unchanged into COSTCHECKIDX.
    int cost;
};
constexpr DemoGoods kDemoGoods[] = {
    {"SP0001", "苏打饼干", "400g", "6901234500011", "001001", "包", "箱", 24, 8.5, 7.2, 7.9, 8.0, 6.0, 10002},
    {"SP0002", "夹心饼干", "250g", "6901234500028", "001001", "包", "箱", 30, 6.8, 5.6, 6.2, 6.5, 4.6, 10002},
    {"SP0003", "蛋黄派", "6枚装", "6901234500035", "001001", "盒", "箱", 12, 12.9, 10.8, 11.9, 12.5, 9.0, 10002},
    {"SP0004", "手撕面包", "500g", "6901234500042", "001001", "袋", nullptr, 0, 15.8, 13.0, 14.5, 15.0, 11.0, 10002},
    {"SP0005", "牛奶巧克力", "100g", "6901234500059", "001002", "个", "盒", 20, 9.9, 8.0, 8.8, 9.5, 6.5, 10002},
    {"SP0006", "水果硬糖", "500g", "6901234500066", "001002", "袋", "箱", 20, 14.5, 12.0, 13.5, 14.0, 10.0, 10002},
    {"SP0007", "薄荷糖", "35g", "6901234500073", "001002", "盒", "箱", 48, 5.5, 4.4, 5.0, 5.2, 3.5, 10002},
    {"YL0001", "矿泉水", "550ml", "6902345600010", "002001", "瓶", "箱", 24, 2.0, 1.4, 1.8, 1.9, 1.0, 10002},
    {"YL0002", "纯净水", "5L", "6902345600027", "002001", "瓶", "箱", 4, 9.0, 7.5, 8.5, 8.8, 6.0, 10002},
    {"YL0003", "苏打水", "410ml", "6902345600034", "002001", "瓶", "箱", 15, 4.5, 3.6, 4.0, 4.2, 2.8, 10002},
    {"YL0004", "绿茶饮料", "500ml", "6902345600041", "002002", "瓶", "箱", 15, 3.5, 2.8, 3.2, 3.3, 2.2, 10002},
    {"YL0005", "冰红茶", "500ml", "6902345600058", "002002", "瓶", "箱", 15, 3.5, 2.8, 3.2, 3.3, 2.2, 10002},
    {"YL0006", "橙汁", "1L", "6902345600065", "002002", "瓶", "箱", 12, 11.8, 9.6, 10.8, 11.2, 8.0, 10002},
    {"YL0007", "苹果汁", "1L", "6902345600072", "002002", "瓶", "箱", 12, 11.8, 9.6, 10.8, 11.2, 8.0, 10002},
    {"RY0001", "抽纸", "3层130抽", "6903456700019", "003001", "包", "提", 6, 4.5, 3.6, 4.0, 4.2, 2.9, 10002},
    {"RY0002", "卷纸", "4层140g", "6903456700026", "003001", "卷", "提", 10, 3.2, 2.5, 2.9, 3.0, 2.0, 10002},
    {"RY0003", "湿巾", "80片", "6903456700033", "003001", "包", "箱", 40, 9.9, 7.9, 8.9, 9.5, 6.0, 10002},
    {"RY0004", "洗衣液", "2kg", "6903456700040", "003002", "瓶", "箱", 6, 39.9, 32.0, 35.0, 37.0, 26.0, 10002},
    {"RY0005", "洗洁精", "1.5kg", "6903456700057", "003002", "瓶", "箱", 8, 15.9, 12.5, 13.9, 14.9, 9.5, 10002},
    {"RY0006", "洗手液", "500ml", "6903456700064", "003002", "瓶", "箱", 12, 19.9, 15.5, 17.9, 18.5, 11.5, 10002},
    {"RY0007", "垃圾袋", "50只", "6903456700071", "003002", "卷", "箱", 50, 6.5, 5.0, 5.9, 6.0, 3.8, 10002},
    {"DZ0001", "无线鼠标", "2.4G", "6904567800018", "004001", "个", "箱", 50, 69.0, 55.0, 59.0, 65.0, 38.0, 10003},
    {"DZ0002", "机械键盘", "104键", "6904567800025", "004001", "个", nullptr, 0, 299.0, 250.0, 269.0, 289.0, 180.0, 10003},
    {"DZ0003", "U盘", "64GB", "6904567800032", "004001", "个", "盒", 10, 49.0, 40.0, 45.0, 47.0, 28.0, 10003},
    {"DZ0004", "移动硬盘", "1TB", "6904567800049", "004001", "个", nullptr, 0, 399.0, 350.0, 369.0, 389.0, 280.0, 10003},
    {"DZ0005", "显示器", "24英寸", "6904567800056", "004001", "台", nullptr, 0, 899.0, 780.0, 849.0, 879.0, 650.0, 10003},
    {"DZ0006", "数据线", "Type-C 1m", "6904567800063", "004002", "条", "盒", 20, 19.9, 14.0, 16.9, 18.9, 8.0, 10002},
    {"DZ0007", "充电器", "20W", "6904567800070", "004002", "个", "箱", 40, 59.0, 45.0, 52.0, 56.0, 30.0, 10003},
    {"DZ0008", "手机壳", "通用款", "6904567800087", "004002", "件", "盒", 10, 29.0, 20.0, 25.0, 27.0, 9.0, 10002},
    {"DZ0009", "蓝牙耳机", "入耳式", "6904567800094", "004002", "个", nullptr, 0, 159.0, 130.0, 139.0, 149.0, 90.0, 10003},
};

}  // namespace

bool seedDemoGoods(sqlite3* db, QString* error) {
    const QString user = QStringLiteral("admin");
    // Categories, parents first.
    QHash<QString, int64_t> sortIdx;
    for (const DemoSort& s : kSorts) {
        const QString code = QLatin1String(s.code);
        // For a code such as "001001", the parent key is the one stored for "001". A top-level
        // code, or a parent that is missing, gives 0.
        const int64_t parent = code.size() > 3 ? sortIdx.value(code.left(code.size() - 3)) : 0;
        const Variant d = insertRows({field("PareantIDX", FieldType::Integer), field("SortCode", FieldType::String), field("SortName", FieldType::WideString)},
                                     {{Variant(parent), Variant(code), Variant(QString::fromUtf8(s.name))}});
        // applyDelta returns the keys of the inserted rows, and front() is the key of this single
        // row.
        sortIdx.insert(code, applyDelta(db, QStringLiteral("BEIM_GOODSORT"), *d.delta(), user).front());
    }
    // Units (the ones a list seeded before may already have are kept).
    QHash<QString, int64_t> unitIdx;
    {
        // Units that are already in the table are indexed by their exact name, so they are reused
        // rather than inserted twice.
        Stmt st(db, QStringLiteral("SELECT IDX, UNIT FROM BEIM_UNIT"));
        while (st.step()) unitIdx.insert(st.text(1), st.int64(0));
    }
    for (const char* u : kUnits) {
        const QString name = QString::fromUtf8(u);
        if (unitIdx.contains(name)) continue;
        const Variant d = insertRows({field("UNIT", FieldType::WideString)}, {{Variant(name)}});
        unitIdx.insert(name, applyDelta(db, QStringLiteral("BEIM_UNIT"), *d.delta(), user).front());
    }
    // Every goods item gets one zero-limit stock row for each warehouse in the table, including
    // any stopped warehouse that seedDemoLists added.
    QList<int64_t> warehouses;
    {
        Stmt st(db, QStringLiteral("SELECT IDX FROM DEIM_STM ORDER BY IDX"));
        while (st.step()) warehouses << st.int64(0);
    }
    const QVector<FieldDef> goodsFields{
        field("GOODCODE", FieldType::String), field("GOODNAME", FieldType::WideString),  field("GOODSPEC", FieldType::WideString),
        field("TIAOMA", FieldType::String),   field("PINYINCODE", FieldType::String),    field("SORTIDX", FieldType::Integer),
        field("STOPUSE", FieldType::Boolean), field("COSTCHECKIDX", FieldType::Integer), field("LingShouJia", FieldType::Float),
        field("PiFaJia", FieldType::Float),   field("CuXiaoJia", FieldType::Float),      field("HuiYuanJia", FieldType::Float),
        field("CaiGouJia", FieldType::Float)};
    const QVector<FieldDef> unitFields{field("UNITIDX", FieldType::Integer), field("BASICUNIT", FieldType::Boolean), field("UNITRATE", FieldType::Float)};
    const QVector<FieldDef> stockFields{field("STMIDX", FieldType::Integer), field("STOUP", FieldType::Float), field("STODOWN", FieldType::Float)};
    for (const DemoGoods& g : kDemoGoods) {
        const QString name = QString::fromUtf8(g.name);
        // The pinyin column holds the initials computed from the UTF-8 name.
        const QString pinyin = QString::fromStdString(pindrel_initials_utf8(name.toStdString()));
        const Variant goods =
            insertRows(goodsFields, {{Variant(QLatin1String(g.code)), Variant(name), Variant(QString::fromUtf8(g.standard)), Variant(QLatin1String(g.barcode)),
                                      Variant(pinyin), Variant(sortIdx.value(QLatin1String(g.sort))), Variant(false), Variant(int32_t(g.cost)),
                                      Variant(g.retail), Variant(g.wholesale), Variant(g.promotion), Variant(g.member), Variant(g.purchase)}});
        // The base unit always has a rate of 1.0. For SP0001, the second unit is a case (箱) with a
        // rate of 24, meaning 24 packs make one case.
        std::vector<VariantList> units{{Variant(unitIdx.value(QString::fromUtf8(g.unit))), Variant(true), Variant(1.0)}};
        if (g.unit2) units.push_back({Variant(unitIdx.value(QString::fromUtf8(g.unit2))), Variant(false), Variant(g.rate2)});
        std::vector<VariantList> limits;
        for (int64_t w : warehouses) limits.push_back({Variant(w), Variant(0.0), Variant(0.0)});
        GoodsSave saved;
        // If there are no warehouses, a null Variant is passed instead of an empty delta. The
        // first goods item that fails stops the seeding with saveGoods's error text.
        if (!saveGoods(db, user, 0, goods, insertRows(unitFields, std::move(units)), limits.empty() ? Variant() : insertRows(stockFields, std::move(limits)),
                       &saved, error))
            return false;
    }
    return true;
}

}  // namespace belq::server
