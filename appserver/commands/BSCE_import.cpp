// Commands of the Excel data import: the goods categories of the import window, the goods import of
// an uploaded workbook, and the three steps of the trade-unit import (check, duplicate codes, save).
//
// Every workbook text reaches SQL as a bound parameter. Keys come from the per-table counters
// (takeKeys), so the counters never need resetting afterwards. Every write command runs in the
// dispatcher's one immediate transaction: a refusal or an error rolls everything back.
#include "BSCE_import.h"

#include "core/Command.h"

#include "Rounding.h"
#include "XlsSheet.h"
#include "core/SheetReader.h"
#include "posting/Figures.h"
#include "posting/Ledger.h"
#include "posting/Posting.h"
#include "query/TradeList.h"
#include "store/BlankText.h"
#include "store/Packet.h"
#include "store/Resolver.h"
#include "store/WriteScope.h"

#include <QHash>
#include <QSet>
#include <QTemporaryFile>

#include <QRegularExpression>

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace belq::server {

namespace {

constexpr int roDataImport = 223;
const QString kGoodsSheet = QStringLiteral("货品资料基本信息");
// The opening stock rows of imported goods: no bill, the earliest day the books know.
const QString kOpeningDay = QStringLiteral("1899-12-30");

// The goods sheet's columns by header, in the order of the work table's columns.
struct GoodsColumn {
    const char16_t* header;
    const char* column;
};
constexpr GoodsColumn kGoodsColumns[] = {
    {u"货品编码", "GoodCode"}, {u"货品名称", "GoodName"}, {u"货品规格", "GoodSpec"}, {u"条码", "TiaoMa"}, {u"成本核算ID", "CostID"}, {u"加权价", "jqj"},
    {u"数量", "num"},          {u"基本单位", "Unit"},     {u"零售价", "lsj"},        {u"批发价", "pfj"},  {u"会员价", "hyj"},        {u"促销价", "cxj"},
};

// The row checks, each a query over GoodTemp answering the IDX of the rows that fail it. A row's
// number in the sheet is its IDX + 1. A code, name or unit is missing when it is blank by the one rule
// of required texts (store/BlankText.h: belq_blank), as the goods and units it becomes would be refused.
struct RowCheck {
    const char* sql;
    const char16_t* text;
};
constexpr const char* kSpecific = "isnumeric(CostID) = 1 AND CAST(CostID AS REAL) = 10003";
constexpr RowCheck kRowChecks[] = {
    {"SELECT IDX FROM GoodTemp WHERE belq_blank(GoodCode)", u"货品编码为空"},
    {"SELECT IDX FROM GoodTemp WHERE GoodCode IN (SELECT GoodCode FROM GoodTemp GROUP BY GoodCode HAVING count(*) > 1)", u"货品编号重复(Excel)"},
    {"SELECT T.IDX FROM GoodTemp T WHERE EXISTS (SELECT 1 FROM BEIM_GOODS A WHERE A.GOODCODE = T.GoodCode COLLATE NOCASE)", u"货品编号重复(数据库)"},
    {"SELECT IDX FROM GoodTemp WHERE length(GoodCode) > 30", u"货品编码超过30个字符"},
    {"SELECT IDX FROM GoodTemp WHERE belq_blank(GoodName)", u"货品名称为空"},
    {"SELECT IDX FROM GoodTemp WHERE TiaoMa IN (SELECT TiaoMa FROM GoodTemp WHERE TiaoMa <> '' GROUP BY TiaoMa HAVING count(*) > 1)", u"条码重复(Excel)"},
    {"SELECT T.IDX FROM GoodTemp T WHERE T.TiaoMa <> '' AND EXISTS (SELECT 1 FROM BEIM_GOODS A WHERE trim(A.TIAOMA) = T.TiaoMa COLLATE NOCASE)",
     u"条码重复(数据库)"},
    {"SELECT IDX FROM GoodTemp WHERE length(TiaoMa) > 30", u"条码超过30个字符"},
    {"SELECT IDX FROM GoodTemp WHERE belq_blank(Unit)", u"基本单位为空"},
    {"SELECT IDX FROM GoodTemp WHERE isnumeric(CostID) = 0", u"成本核算ID为空或非法数值"},
    {"SELECT IDX FROM GoodTemp WHERE isnumeric(CostID) = 1 AND CAST(CostID AS REAL) NOT IN (10002, 10003)", u"成本核算ID不在正确范围"},
    {"SELECT IDX FROM GoodTemp WHERE isnumeric(num) = 0", u"数量为空或非法数值"},
    {"SELECT IDX FROM GoodTemp WHERE isnumeric(jqj) = 0", u"加权价为空或非法数值"},
    {"SELECT IDX FROM GoodTemp WHERE isnumeric(lsj) = 0", u"零售价为空或非法数值"},
    {"SELECT IDX FROM GoodTemp WHERE isnumeric(pfj) = 0", u"批发价为空或非法数值"},
    {"SELECT IDX FROM GoodTemp WHERE isnumeric(hyj) = 0", u"会员价为空或非法数值"},
    {"SELECT IDX FROM GoodTemp WHERE isnumeric(cxj) = 0", u"促销价为空或非法数值"},
};

QString u16(const char16_t* s) { return QString::fromUtf16(s); }

FieldDef field(const QString& name, FieldType type, int size = 0) { return FieldDef{name, type, size, false}; }

// Empties the work table when the import leaves, whichever way it leaves.
struct GoodTempGuard {
    sqlite3* db;
    ~GoodTempGuard() {
        try {
            exec(db, "DELETE FROM GoodTemp");
        } catch (const DbError&) {
            // The transaction is being rolled back anyway.
        }
    }
};

bool checkGoodsSort(sqlite3* db, int64_t sortIdx, QString* sortCode, QString* error) {
    Stmt st(db, QStringLiteral("SELECT P.SortCode, P.SortName, (SELECT count(*) FROM BEIM_GOODSORT C WHERE C.IDX <> P.IDX AND "
                               "substr(C.SortCode, 1, length(P.SortCode)) = P.SortCode COLLATE NOCASE) FROM BEIM_GOODSORT P WHERE P.IDX = ?1"));
    st.bind(1, sortIdx);
    if (sortIdx <= 0 || !st.step()) return *error = QStringLiteral("请选择货品类别！（所选的货品类别不存在）"), false;
    if (st.int64(2) > 0) return *error = QStringLiteral("货品类别【%1】不是最末级类别，请选择最末级类别！").arg(st.text(1)), false;
    *sortCode = st.text(0);
    return true;
}

// Loads the sheet's rows into GoodTemp (IDX = sheet row - 1).
void stageGoods(sqlite3* db, const xls::SheetTable& table, const int (&columnOf)[std::size(kGoodsColumns)]) {
    QString names, marks;
    for (size_t i = 0; i < std::size(kGoodsColumns); ++i) {
        names += QStringLiteral(", ") + QLatin1String(kGoodsColumns[i].column);
        marks += QStringLiteral(", ?%1").arg(i + 2);
    }
    Stmt ins(db, QStringLiteral("INSERT INTO GoodTemp (IDX%1) VALUES (?1%2)").arg(names, marks));
    for (const xls::SheetRow& r : table.rows) {
        ins.reset();
        ins.bind(1, int64_t(r.sheetRow - 1));
        for (size_t i = 0; i < std::size(kGoodsColumns); ++i) {
            const QString& v = r.cells.at(columnOf[i]);
            if (v.isNull())
                ins.bindNull(int(i) + 2);
            else
                ins.bind(int(i) + 2, v);
        }
        ins.step();
    }
}

DataPacket specificRows(sqlite3* db) {
    Stmt st(db, QStringLiteral("SELECT IDX AS 序号, GoodName AS 货品名称 FROM GoodTemp WHERE %1 ORDER BY IDX").arg(QLatin1String(kSpecific)));
    return stepToPacket(st.get());  // as values: looked at by the import, answered only as part of its result
}

// The error list: one row per failing sheet row, every problem preceded by "●".
// The sheet's numbers within the bounds of a bill's figures (posting/Figures.h): opening stock is
// not negative and no larger than one line's quantity, prices are not negative, and the opening value
// stays within the bound of an amount.
QList<std::pair<QString, QString>> boundChecks() {
    const QString q = QString::number(posting::kMaxQuantity, 'f', 0), a = QString::number(posting::kMaxAmount, 'f', 0);
    QList<std::pair<QString, QString>> checks{
        {QStringLiteral("SELECT IDX FROM GoodTemp WHERE isnumeric(num) = 1 AND NOT (CAST(num AS REAL) BETWEEN 0 AND %1)").arg(q),
         QStringLiteral("数量超出允许范围（0 至 %1）").arg(q)},
        {QStringLiteral("SELECT IDX FROM GoodTemp WHERE isnumeric(num) = 1 AND isnumeric(jqj) = 1 AND abs(CAST(num AS REAL) * CAST(jqj AS REAL)) > %1").arg(a),
         QStringLiteral("库存金额超出允许范围")}};
    const std::pair<const char*, const char16_t*> prices[] = {
        {"jqj", u"加权价"}, {"lsj", u"零售价"}, {"pfj", u"批发价"}, {"hyj", u"会员价"}, {"cxj", u"促销价"}};
    for (const auto& [col, name] : prices)
        checks.append(
            {QStringLiteral("SELECT IDX FROM GoodTemp WHERE isnumeric(%1) = 1 AND NOT (CAST(%1 AS REAL) BETWEEN 0 AND %2)").arg(QLatin1String(col), a),
             QStringLiteral("%1超出允许范围（0 至 %2）").arg(u16(name), a)});
    return checks;
}

DataPacket rowErrors(sqlite3* db) {
    std::map<int64_t, QString> errors;
    for (const RowCheck& check : kRowChecks) {
        Stmt st(db, QString::fromLatin1(check.sql));
        while (st.step()) errors[st.int64(0) + 1] += QStringLiteral("●") + u16(check.text);
    }
    for (const auto& [sql, text] : boundChecks()) {
        Stmt st(db, sql);
        while (st.step()) errors[st.int64(0) + 1] += QStringLiteral("●") + text;
    }
    DataPacket p;
    p.fields = {field(QStringLiteral("编号"), FieldType::Integer), field(QStringLiteral("错误描述"), FieldType::WideString, 1024)};
    for (const auto& [row, text] : errors) p.rows.push_back({Variant(int32_t(row)), Variant(text)});
    return p;
}

// Adds the units the sheet names and BEIM_UNIT lacks (compared without regard to case, as the unique
// key of BEIM_UNIT compares), then points every work row at its unit.
int fillUnits(sqlite3* db, const QString& user) {
    QStringList missing;
    {
        Stmt st(db, QStringLiteral("SELECT Unit FROM GoodTemp T WHERE NOT EXISTS (SELECT 1 FROM BEIM_UNIT U WHERE U.UNIT = T.Unit COLLATE NOCASE) "
                                   "GROUP BY Unit COLLATE NOCASE ORDER BY min(IDX)"));
        while (st.step()) missing << st.text(0);
    }
    if (!missing.isEmpty()) {
        int64_t key = takeKeys(db, QStringLiteral("BEIM_UNIT"), missing.size());
        Stmt ins(db, QStringLiteral("INSERT INTO BEIM_UNIT (IDX, UNIT, BUILDPSN, BUILDATE, UPDATEDEGREE) VALUES (?1, ?2, ?3, ?4, 0)"));
        const QString now = nowText();
        for (const QString& unit : missing) {
            ins.reset();
            ins.bind(1, key++).bind(2, unit).bind(3, user).bind(4, now);
            ins.step();
        }
    }
    exec(db, "UPDATE GoodTemp SET UnitIDX = (SELECT U.IDX FROM BEIM_UNIT U WHERE U.UNIT = GoodTemp.Unit COLLATE NOCASE)");
    return int(missing.size());
}

// Writes the goods of the work table in sheet order with their unit, stock and opening ledger rows.
void writeGoods(sqlite3* db, const GoodsImportRequest& rq, const QString& sortCode, const std::vector<int64_t>& warehouses, GoodsImportResult* result) {
    int64_t count = 0;
    {
        Stmt st(db, QStringLiteral("SELECT count(*) FROM GoodTemp"));
        st.step();
        count = st.int64(0);
    }
    if (count == 0) return;
    int64_t goodsKey = takeKeys(db, QStringLiteral("BEIM_GOODS"), count);
    int64_t unitKey = takeKeys(db, QStringLiteral("BEIM_GOODSUB"), count);
    int64_t stockKey = takeKeys(db, QStringLiteral("BEIM_STOINFOR"), count * int64_t(warehouses.size()));
    const QString now = nowText();

    Stmt rows(db, QStringLiteral("SELECT GoodCode, GoodName, GoodSpec, TiaoMa, PinYinCode, CAST(CAST(CostID AS REAL) AS INTEGER), "
                                 "CAST(jqj AS REAL), CAST(num AS REAL), (SELECT U.UNIT FROM BEIM_UNIT U WHERE U.IDX = GoodTemp.UnitIDX), UnitIDX, CAST(lsj AS "
                                 "REAL), CAST(pfj AS REAL), "
                                 "CAST(hyj AS REAL), CAST(cxj AS REAL) FROM GoodTemp ORDER BY IDX"));
    Stmt goods(db, QStringLiteral("INSERT INTO BEIM_GOODS (IDX, GOODCODE, GOODNAME, GOODSPEC, TIAOMA, PINYINCODE, SORTIDX, COSTCHECKIDX, "
                                  "GoodUnit, SortCode, UnitRate, isMUnit, LingShouJia, PiFaJia, HuiYuanJia, CuXiaoJia, BUILDPSN, BUILDATE, "
                                  "UPDATEDEGREE) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1, 0, ?11, ?12, ?13, ?14, ?15, ?16, 0)"));
    Stmt unit(db, QStringLiteral("INSERT INTO BEIM_GOODSUB (IDX, MAINTABLEIDX, UNITIDX, BASICUNIT, UNITRATE) VALUES (?1, ?2, ?3, 1, 1)"));
    Stmt stock(db, QStringLiteral("INSERT INTO BEIM_STOINFOR (IDX, GOODSIDX, STMIDX, STORAGENUMBER, COSTPRICE, AMOUNT) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    posting::LedgerWriter ledger(db);
    auto text = [&](int col) { return rows.isNull(col) ? QString() : rows.text(col); };
    auto real = [&](int col) { return sqlite3_column_double(rows.get(), col); };
    while (rows.step()) {
        const int64_t idx = goodsKey++;
        const double price = roundPrice(real(6));
        const double quantity = roundTo(real(7), 6);
        goods.reset();
        goods.bind(1, idx).bind(2, text(0)).bind(3, text(1));
        if (rows.isNull(2))
            goods.bindNull(4);
        else
            goods.bind(4, text(2));
        if (rows.isNull(3))
            goods.bindNull(5);
        else
            goods.bind(5, text(3));
        goods.bind(6, text(4)).bind(7, rq.sortIdx).bind(8, rows.int64(5)).bind(9, text(8)).bind(10, sortCode);
        goods.bind(11, roundPrice(real(10))).bind(12, roundPrice(real(11))).bind(13, roundPrice(real(12))).bind(14, roundPrice(real(13)));
        goods.bind(15, rq.user).bind(16, now);
        goods.step();

        unit.reset();
        unit.bind(1, unitKey++).bind(2, idx).bind(3, rows.int64(9));
        unit.step();

        // The first warehouse holds the opening stock; the others start empty. Costed per goods, every
        // stock row of a goods carries the goods' one cost, as the postings keep it. A row that holds a
        // figure of the sheet in its warehouse (the opening stock, or the cost where each warehouse
        // keeps its own) is the importer's and held to his grants; an empty row, or one with only the
        // goods' one cost, is the system's (the books keep one for every warehouse, as a posting makes
        // one wherever the goods move).
        for (size_t w = 0; w < warehouses.size(); ++w) {
            const double q = w == 0 ? quantity : 0.0;
            const double cost = w == 0 || !rq.perWarehouse ? price : 0.0;
            const bool importers = q != 0 || (rq.perWarehouse && cost != 0);
            std::optional<SystemRows> system;
            if (!importers) system.emplace(db);
            stock.reset();
            stock.bind(1, stockKey++).bind(2, idx).bind(3, warehouses[w]).bind(4, q).bind(5, cost).bind(6, roundMoney(q * cost));
            try {
                stock.step();
            } catch (const DbError& e) {
                if (!importers || e.text() != grantRefusalText(kScopeWarehouse)) throw;
                Stmt name(db, QStringLiteral("SELECT STMNAM FROM DEIM_STM WHERE IDX = ?1"));
                name.bind(1, warehouses[w]);
                // The grant's refusal, naming the warehouse the opening stock goes into.
                throw DbError(
                    QStringLiteral("您没有使用该仓库的权限：期初库存记入仓库“%1”！").arg(name.step() ? name.text(0) : QString::number(warehouses[w])));
            }
            // The opening row of a goods new to the books: its stock row held no cost before.
            posting::LedgerRow opening = posting::openingRow(QStringLiteral(" "), kOpeningDay, idx, warehouses[w], 1, q, cost, roundMoney(q * cost), 0.0);
            opening.operId = 1;
            opening.batch = QStringLiteral(" ");
            ledger.write(opening);
            ++result->stockRows;
        }
        ++result->goods;
    }
}

}  // namespace

bool readGoodsSheet(const QString& path, const QString& shownName, xls::SheetTable* out, QString* error) {
    return readSheetApart(path, kGoodsSheet, shownName, out, error);
}

bool importGoods(sqlite3* db, const GoodsImportRequest& rq, GoodsImportResult* result, QString* error) {
    *result = GoodsImportResult();
    QString sortCode;
    if (!checkGoodsSort(db, rq.sortIdx, &sortCode, error)) return false;
    std::vector<int64_t> warehouses;
    {
        Stmt st(db, QStringLiteral("SELECT IDX FROM DEIM_STM ORDER BY IDX"));
        while (st.step()) warehouses.push_back(st.int64(0));
    }
    if (warehouses.empty()) return *error = QStringLiteral("没有仓库，无法建立货品的库存信息，请先在基础数据中添加仓库！"), false;

    const xls::SheetTable& table = rq.sheet;
    int columnOf[std::size(kGoodsColumns)];
    QStringList missing;
    for (size_t i = 0; i < std::size(kGoodsColumns); ++i) {
        columnOf[i] = table.column(u16(kGoodsColumns[i].header));
        if (columnOf[i] < 0) missing << u16(kGoodsColumns[i].header);
    }
    if (!missing.isEmpty()) return *error = QStringLiteral("EXCEL表【%1】缺少列：%2").arg(kGoodsSheet, missing.join(QStringLiteral("、"))), false;
    if (table.rows.empty()) return *error = QStringLiteral("EXCEL表【%1】中没有可导入的数据！").arg(kGoodsSheet), false;

    // Account sets made before the work table was part of the initial script get it here.
    exec(db,
         "CREATE TABLE IF NOT EXISTS GoodTemp (IDX INTEGER PRIMARY KEY, GoodCode TEXT COLLATE NOCASE, GoodName TEXT COLLATE NOCASE, "
         "GoodSpec TEXT COLLATE NOCASE, PinYinCode TEXT COLLATE NOCASE, TiaoMa TEXT COLLATE NOCASE, CostID TEXT COLLATE NOCASE, "
         "jqj TEXT COLLATE NOCASE, num TEXT COLLATE NOCASE, Unit TEXT COLLATE NOCASE, UnitIDX INTEGER, lsj TEXT COLLATE NOCASE, "
         "pfj TEXT COLLATE NOCASE, hyj TEXT COLLATE NOCASE, cxj TEXT COLLATE NOCASE)");
    GoodTempGuard guard{db};
    exec(db, "DELETE FROM GoodTemp");
    stageGoods(db, table, columnOf);

    DataPacket specific = specificRows(db);
    if (!specific.rows.empty()) {
        if (!rq.goOnWithSpecific) {
            result->status = kGoodsAskSpecific;
            result->rows = std::move(specific);
            return true;
        }
        exec(db, QStringLiteral("UPDATE GoodTemp SET num = '0' WHERE %1").arg(QLatin1String(kSpecific)));
    }
    DataPacket errors = rowErrors(db);
    if (!errors.rows.empty()) {
        result->status = kGoodsRejected;
        result->rows = std::move(errors);
        return true;
    }
    result->newUnits = fillUnits(db, rq.user);
    exec(db, "UPDATE GoodTemp SET PinYinCode = fun_GetPY(GoodName)");
    writeGoods(db, rq, sortCode, warehouses, result);
    return true;
}

namespace {

// ------------------------------------------------------------------------------------ commands

// QDataByInt(account set, 0 or a category IDX, var packet, command, var flag): the goods categories.
bool getGodsortBySortID(CommandContext& c) {
    const int64_t key = c.args[1].toInt64();
    const QString cols = QStringLiteral("SELECT IDX, PareantIDX, SortCode, SortName AS SORTNAME FROM BEIM_GOODSORT");
    Stmt st(c.accountDb(), key <= 0 ? cols + QStringLiteral(" ORDER BY SortCode") : cols + QStringLiteral(" WHERE IDX = ?1"));
    if (key > 0) st.bind(1, key);
    c.answer(2, st.get());
    return true;
}

// UDeltaData(account set, user name, var upload record, var flag, var mode, command). The upload
// record: a data packet of one row with Image (the workbook's bytes), SORTIDX (the goods category)
// and FileName (the client's own name of the file, never used as a path: it names the file in a
// refusal). Mode 0 asks first when goods costed by batch are in the sheet, 1 imports them with no
// stock. Answers: the flag false with the refusal text; else the mode argument holds the status
// (GoodsImportStatus) and the record argument the rows that go with it.
//
// Before the transaction (prepareImportGoods) the upload is checked and its goods sheet read; the
// handler imports what was read.
bool prepareImportGoods(CommandContext& c) {
    const DataPacket* upload = c.args[2].packet();
    if (!upload || upload->rows.size() != 1) return c.fail(QStringLiteral("没有收到EXCEL文件"));
    const int image = upload->fieldIndex(QStringLiteral("Image"));
    const int sort = upload->fieldIndex(QStringLiteral("SORTIDX"));
    if (image < 0 || sort < 0) return c.fail(QStringLiteral("上传的EXCEL文件记录不完整"));
    const VariantList& row = upload->rows.front();
    const QByteArray bytes = size_t(image) < row.size() ? row[size_t(image)].toBytes() : QByteArray();
    if (bytes.isEmpty()) return c.fail(QStringLiteral("没有收到EXCEL文件"));
    if (bytes.size() > xls::kMaxImportBytes) return c.fail(QStringLiteral("EXCEL文件过大（超过 %1 MB），请分成几个文件导入").arg(xls::kMaxImportBytes >> 20));
    const int mode = c.args[4].toInt();
    if (mode != 0 && mode != 1) return c.fail(QStringLiteral("未知的导入方式：%1").arg(mode));
    // The user's name of the file, as a name only (no folder, no control characters, bounded).
    const int named = upload->fieldIndex(QStringLiteral("FileName"));
    QString shown = named >= 0 && size_t(named) < row.size() ? row[size_t(named)].toString() : QString();
    shown = shown.mid(shown.lastIndexOf(QRegularExpression(QStringLiteral("[/\\\\]"))) + 1);
    shown.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    shown = shown.trimmed().left(100);
    if (shown.isEmpty()) shown = QStringLiteral("上传的EXCEL文件");

    // The server names the file, in its own folder of uploads (Store::uploadTemplate); it disappears with
    // this object, and at the next start when the server dies first.
    QTemporaryFile file(c.pool.store().uploadTemplate());
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return c.fail(QStringLiteral("服务器无法保存上传的EXCEL文件"));
    file.close();
    GoodsImportRequest rq;
    QString error;
    if (!readGoodsSheet(file.fileName(), shown, &rq.sheet, &error)) return c.fail(error);
    rq.sortIdx = size_t(sort) < row.size() ? row[size_t(sort)].toInt64() : 0;
    rq.goOnWithSpecific = mode == 1;
    rq.user = c.who.userName;
    c.prepared = std::make_shared<GoodsImportRequest>(std::move(rq));
    return true;
}

bool importGoodsCommand(CommandContext& c) {
    const auto* prepared = std::any_cast<std::shared_ptr<GoodsImportRequest>>(&c.prepared);
    if (!prepared || !*prepared) throw std::logic_error("a goods import without its prepare step");
    GoodsImportRequest& rq = **prepared;
    rq.perWarehouse = posting::accountSettings(c.pool.system(), c.who.accountIdx).perWarehouse;
    GoodsImportResult result;
    QString error;
    if (!importGoods(c.accountDb(), rq, &result, &error)) return c.fail(error);
    c.args[4] = Variant(int32_t(result.status));
    if (result.status == kGoodsImported) {
        DataPacket done;
        done.fields = {field(QStringLiteral("GOODS"), FieldType::Integer), field(QStringLiteral("UNITS"), FieldType::Integer),
                       field(QStringLiteral("STOCKROWS"), FieldType::Integer)};
        done.rows.push_back({Variant(int32_t(result.goods)), Variant(int32_t(result.newUnits)), Variant(int32_t(result.stockRows))});
        c.args[2] = Variant(std::move(done));
    } else {
        c.args[2] = Variant(std::move(result.rows));
    }
    return true;
}

// ---------------------------------------------------------------------------- trade units

// The trade-unit record the import sends: the columns it may fill.
constexpr const char* kTradeFields[] = {"UNITNAME", "UNITCODE", "LINKMAN",     "TELEPHONE",    "HANDSET", "FAX",
                                        "ADRRESS",  "OPENBANK", "OPENACCOUNT", "RETEPAYINGID", "REMARK"};

struct TradeRow {
    int number = 0;                // 1-based record number (the order of the sheet's rows)
    QHash<QString, QString> text;  // trimmed texts by field; a missing or empty one is absent
    int64_t sortIdx = 0;
    QString name() const { return text.value(QStringLiteral("UNITNAME")); }
    QString code() const { return text.value(QStringLiteral("UNITCODE")); }
};

QString rowLabel(const TradeRow& r) { return QStringLiteral("第%1条记录").arg(r.number); }

// The rows of the trade-unit packet (a data packet, or a delta of inserted rows).
bool tradeRows(const Variant& v, std::vector<TradeRow>* out, QString* error) {
    QVector<FieldDef> fields;
    std::vector<const VariantList*> values;
    if (const DataPacket* p = v.packet()) {
        fields = p->fields;
        for (const VariantList& r : p->rows) values.push_back(&r);
    } else if (const DeltaPacket* d = v.delta()) {
        fields = d->fields;
        for (const DeltaRow& r : d->rows) {
            if (r.kind != ChangeKind::Insert) return *error = QStringLiteral("导入只能新增往来单位"), false;
            values.push_back(&r.current);
        }
    } else {
        return *error = QStringLiteral("没有收到往来单位数据"), false;
    }
    if (values.empty()) return *error = QStringLiteral("EXCEL表中没有可导入的往来单位！"), false;
    if (int(values.size()) > xls::kMaxImportRows) return *error = QStringLiteral("往来单位超过 %1 条，请分成几个文件导入").arg(xls::kMaxImportRows), false;
    auto indexOf = [&](const QString& name) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    const int sortField = indexOf(QStringLiteral("SORTIDX"));
    std::vector<std::pair<QString, int>> columns;
    for (const char* f : kTradeFields) {
        const int i = indexOf(QLatin1String(f));
        if (i >= 0) columns.push_back({QLatin1String(f), i});
    }
    out->clear();
    for (size_t n = 0; n < values.size(); ++n) {
        const VariantList& r = *values[n];
        TradeRow t;
        t.number = int(n) + 1;
        for (const auto& [name, i] : columns) {
            const QString s = size_t(i) < r.size() && !r[size_t(i)].isNull() ? r[size_t(i)].toString().trimmed() : QString();
            if (!s.isEmpty()) t.text.insert(name, s);
        }
        t.sortIdx = sortField >= 0 && size_t(sortField) < r.size() ? r[size_t(sortField)].toInt64() : 0;
        out->push_back(std::move(t));
    }
    return true;
}

// The checks every row must pass before any is written: a leaf category, a name and a code.
bool checkTradeRows(sqlite3* db, const std::vector<TradeRow>& rows, QString* error) {
    QSet<int64_t> sorts;
    for (const TradeRow& r : rows) {
        if (blankText(r.name()) || blankText(r.code())) return *error = rowLabel(r) + QStringLiteral("：单位名称，编码必须不能为空！"), false;
        if (r.code().size() > 30) return *error = rowLabel(r) + QStringLiteral("：单位编码【%1】超过30个字符").arg(r.code()), false;
        if (r.name().size() > 100) return *error = rowLabel(r) + QStringLiteral("：往来单位名称超过100个字符"), false;
        if (!sorts.contains(r.sortIdx)) {
            QString e;
            if (!partnerSortIsLeaf(db, r.sortIdx, &e)) return *error = QStringLiteral("往来单位类别：") + e, false;
            sorts.insert(r.sortIdx);
        }
    }
    return true;
}

// The rows whose code another row of the sheet or a stored trade unit already has (without regard to
// case, as the unique key compares): 序号, 单位编码, 往来单位, 重复位置.
DataPacket duplicateCodes(sqlite3* db, const std::vector<TradeRow>& rows) {
    QHash<QString, int> seen;
    for (const TradeRow& r : rows) seen[r.code().toLower()] += 1;
    DataPacket p;
    p.fields = {field(QStringLiteral("序号"), FieldType::Integer), field(QStringLiteral("单位编码"), FieldType::WideString, 30),
                field(QStringLiteral("往来单位"), FieldType::WideString, 100), field(QStringLiteral("重复位置"), FieldType::WideString, 20)};
    Stmt stored(db, QStringLiteral("SELECT 1 FROM BEIM_TRADEUNIT WHERE UNITCODE = ?1 COLLATE NOCASE LIMIT 1"));
    for (const TradeRow& r : rows) {
        if (r.code().isEmpty()) continue;
        QStringList where;
        if (seen.value(r.code().toLower()) > 1) where << QStringLiteral("Excel");
        stored.reset();
        stored.bind(1, r.code());
        if (stored.step()) where << QStringLiteral("数据库");
        if (!where.isEmpty()) p.rows.push_back({Variant(int32_t(r.number)), Variant(r.code()), Variant(r.name()), Variant(where.join(QLatin1Char(',')))});
    }
    return p;
}

// UDeltaData(account set, user name, var packet, var flag, var mode, command): mode 3 checks the
// trade units before their duplicate check and save; nothing is kept.
bool excelSaveDeltaLs(CommandContext& c) {
    if (c.args[4].toInt() != 3) return c.fail(QStringLiteral("未知的导入方式：%1").arg(c.args[4].toInt()));
    std::vector<TradeRow> rows;
    QString error;
    if (!tradeRows(c.args[2], &rows, &error) || !checkTradeRows(c.accountDb(), rows, &error)) return c.fail(error);
    c.args[2] = Variant();
    return true;
}

// UDeltaData(account set, user name, var packet, var flag, var duplicates, command): the duplicate
// codes in the parameter (an empty value when there are none).
bool excelSaveDeltaTradeCd(CommandContext& c) {
    std::vector<TradeRow> rows;
    QString error;
    if (!tradeRows(c.args[2], &rows, &error)) return c.fail(error);
    DataPacket dups = duplicateCodes(c.accountDb(), rows);
    c.args[4] = dups.rows.empty() ? Variant() : Variant(std::move(dups));
    c.args[2] = Variant();
    return true;
}

// UDeltaData(account set, user name, var packet, var flag, var mode 3, command): writes the trade
// units, all or none. Keys come from the table's counter; a key the sheet carries is not used.
bool excelSaveDelta(CommandContext& c) {
    if (c.args[4].toInt() != 3) return c.fail(QStringLiteral("未知的导入方式：%1").arg(c.args[4].toInt()));
    sqlite3* db = c.accountDb();
    std::vector<TradeRow> rows;
    QString error;
    if (!tradeRows(c.args[2], &rows, &error) || !checkTradeRows(db, rows, &error)) return c.fail(error);
    const DataPacket dups = duplicateCodes(db, rows);
    if (!dups.rows.empty()) {
        const VariantList& d = dups.rows.front();
        return c.fail(QStringLiteral("第%1条记录：单位编码【%2】重复（%3）").arg(d[0].toInt()).arg(d[1].toString(), d[3].toString()));
    }
    QString names = QStringLiteral("IDX, SORTIDX, SPELLCODE, AREAIDX, STOPUSE, BUILDPSN, BUILDATE, UPDATEDEGREE");
    QString marks = QStringLiteral("?1, ?2, fun_GetPY(?3), 0, 0, ?4, ?5, 0");
    int n = 5;
    for (const char* f : kTradeFields) {
        names += QStringLiteral(", ") + QLatin1String(f);
        marks += QStringLiteral(", ?%1").arg(++n);
    }
    Stmt ins(db, QStringLiteral("INSERT INTO BEIM_TRADEUNIT (%1) VALUES (%2)").arg(names, marks));
    int64_t key = takeKeys(db, QStringLiteral("BEIM_TRADEUNIT"), int64_t(rows.size()));
    const QString now = nowText();
    for (const TradeRow& r : rows) {
        ins.reset();
        ins.bind(1, key++).bind(2, r.sortIdx).bind(3, r.name()).bind(4, c.who.userName).bind(5, now);
        int i = 5;
        for (const char* f : kTradeFields) {
            const auto it = r.text.constFind(QLatin1String(f));
            if (it == r.text.constEnd())
                ins.bindNull(++i);
            else
                ins.bind(++i, it.value());
        }
        ins.step();
    }
    c.args[2] = Variant();
    return true;
}

constexpr Reach kImports = unscoped("imports of master data (goods, partners, opening figures) under the import right");
constexpr CommandDef kBSCEImportCommands[] = {
    {"QBSCEGetGodsortBySortID", "QDataByInt", Access::Read, 0, 0, &getGodsortBySortID, Scope::Account, kImports},
    {"UREPTExcelImportGoods", "UDeltaData", Access::Write, roDataImport, 1, &importGoodsCommand, Scope::Account, kImports, &prepareImportGoods},
    {"UREPTExcelSaveDeltaLs", "UDeltaData", Access::Read, roDataImport, 1, &excelSaveDeltaLs, Scope::Account, kImports},
    {"UREPTExcelSaveDeltaTradeCd", "UDeltaData", Access::Read, roDataImport, 1, &excelSaveDeltaTradeCd, Scope::Account,
     scopedBy(kPartners, "the duplicate codes of an import of partners among the partners the caller's views show")},
    {"UREPTExcelSaveDelta", "UDeltaData", Access::Write, roDataImport, 1, &excelSaveDelta, Scope::Account, kImports},
};

}  // namespace

void registerBSCEImport(CommandRegistry& r) { r.add(kBSCEImportCommands); }

}  // namespace belq::server
