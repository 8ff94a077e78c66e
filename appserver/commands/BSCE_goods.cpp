// Commands of the goods record: the goods with its units and stock-limit rows, the list prices, the
// barcode check, the goods card's rows and the default cost method.
#include "BSCE_goods.h"
#include "posting/UserScope.h"

#include "core/Command.h"
#include "store/DeltaValues.h"

#include "posting/Figures.h"
#include "store/Packet.h"
#include "store/Resolver.h"

#include <QSet>

namespace belq::server {

namespace {

constexpr int roBscGoods = 234;

const DeltaPacket* deltaOf(const Variant& v, bool* bad) {
    *bad = false;
    if (v.isNull()) return nullptr;
    if (v.kind() == VariantKind::Text && v.toString().isEmpty()) return nullptr;  // "no changes"
    const DeltaPacket* d = v.delta();
    if (!d) *bad = true;
    return d;
}

using lists::originalIdx;

// A copy of a child delta that belongs to goods `goodsIdx`: inserted rows get `link` = goodsIdx, a
// modified row never moves to another goods, and only `writable` fields of a modified row are
// written (empty: all). Rows that change another goods' children are refused.
bool childDelta(sqlite3* db, const DeltaPacket& in, const char* table, const char* link, int64_t goodsIdx, const QSet<QString>& writable,
                const QSet<QString>& insertNull, DeltaPacket* out, QString* error) {
    *out = in;
    int linkField = out->fieldIndex(QString::fromLatin1(link));
    if (linkField < 0) {
        out->fields.push_back(FieldDef{QString::fromLatin1(link), FieldType::Integer, 0, false});
        linkField = int(out->fields.size()) - 1;
        for (DeltaRow& r : out->rows) {
            if (!r.original.empty()) r.original.push_back(Variant());
            if (!r.current.empty()) r.current.push_back(Variant());
            if (!r.changed.empty()) r.changed.push_back(false);
        }
    }
    Stmt owner(db, QStringLiteral("SELECT %1 FROM %2 WHERE IDX = ?1").arg(QLatin1String(link), QLatin1String(table)));
    for (DeltaRow& r : out->rows) {
        if (r.kind == ChangeKind::Insert) {
            if (r.current.size() < size_t(out->fields.size())) r.current.resize(size_t(out->fields.size()));
            r.current[size_t(linkField)] = Variant(goodsIdx);
            for (int i = 0; i < out->fields.size(); ++i)
                if (insertNull.contains(out->fields[i].name.toUpper())) r.current[size_t(i)] = Variant();
            continue;
        }
        owner.reset();
        owner.bind(1, originalIdx(*out, r));
        if (!owner.step() || owner.int64(0) != goodsIdx) {
            *error = QStringLiteral("表 %1 的记录不属于货品 %2").arg(QLatin1String(table)).arg(goodsIdx);
            return false;
        }
        if (r.kind == ChangeKind::Modify) {
            if (r.changed.size() < size_t(out->fields.size())) {
                // No change marks: compare with the originals.
                const size_t n = size_t(out->fields.size());
                r.changed.resize(n, false);
                for (size_t i = 0; i < n; ++i) r.changed[i] = i < r.current.size() && (i >= r.original.size() || r.original[i] != r.current[i]);
            }
            r.changed[size_t(linkField)] = false;
            if (!writable.isEmpty())
                for (int i = 0; i < out->fields.size(); ++i)
                    if (!writable.contains(out->fields[i].name.toUpper())) r.changed[size_t(i)] = false;
        }
    }
    return true;
}

QVariant scalarOf(sqlite3* db, const QString& sql, int64_t bind) {
    Stmt st(db, sql);
    st.bind(1, bind);
    if (!st.step() || st.isNull(0)) return QVariant();
    if (sqlite3_column_type(st.get(), 0) == SQLITE_INTEGER) return QVariant::fromValue(st.int64(0));
    return st.text(0);
}

bool goodsExists(sqlite3* db, int64_t idx) {
    Stmt st(db, QStringLiteral("SELECT 1 FROM BEIM_GOODS WHERE IDX = ?1"));
    st.bind(1, idx);
    return st.step();
}

// Units: one or two rows, the first the base unit at rate 1, known units, none twice, rates above 0.
bool checkUnits(sqlite3* db, int64_t idx, QString* error) {
    Stmt st(db, QStringLiteral("SELECT S.UNITIDX, S.BASICUNIT, S.UNITRATE, U.IDX FROM BEIM_GOODSUB S LEFT JOIN BEIM_UNIT U ON U.IDX = S.UNITIDX "
                               "WHERE S.MAINTABLEIDX = ?1 ORDER BY S.IDX"));
    st.bind(1, idx);
    QSet<int64_t> seen;
    int n = 0;
    while (st.step()) {
        const int64_t unit = st.int64(0);
        const bool base = st.int64(1) != 0;
        const double rate = sqlite3_column_double(st.get(), 2);
        ++n;
        if (n > 2) return *error = QStringLiteral("货品最多可维护两个单位"), false;
        if (unit <= 0 || st.isNull(3)) return *error = QStringLiteral("货品单位名称不能为空！"), false;
        if (seen.contains(unit)) return *error = QStringLiteral("货品单位不可重复！"), false;
        seen.insert(unit);
        if (n == 1 && (!base || rate != 1.0)) return *error = QStringLiteral("第一个单位必须是基本单位，比率为1"), false;
        if (n == 2 && base) return *error = QStringLiteral("货品只能有一个基本单位"), false;
        if (rate <= 0) return *error = QStringLiteral("单位比率必须大于0"), false;
    }
    if (n == 0) return *error = QStringLiteral("必须维护货品单位"), false;
    return true;
}

bool checkLimits(sqlite3* db, int64_t idx, QString* error) {
    Stmt st(db, QStringLiteral("SELECT M.STMNAM FROM BEIM_STOINFOR S LEFT JOIN DEIM_STM M ON M.IDX = S.STMIDX "
                               "WHERE S.GOODSIDX = ?1 AND S.STODOWN > S.STOUP ORDER BY S.IDX LIMIT 1"));
    st.bind(1, idx);
    if (st.step()) return *error = QStringLiteral("上限必须大于下限（仓库 %1）").arg(st.text(0)), false;
    return true;
}

bool checkBarcode(sqlite3* db, int64_t idx, QString* error) {
    Stmt st(db, QStringLiteral("SELECT G.TIAOMA FROM BEIM_GOODS G JOIN BEIM_GOODS O ON trim(O.TIAOMA) = trim(G.TIAOMA) AND O.IDX <> G.IDX "
                               "WHERE G.IDX = ?1 AND trim(ifnull(G.TIAOMA, '')) <> '' LIMIT 1"));
    st.bind(1, idx);
    if (st.step()) return *error = QStringLiteral("条码已经存在：%1").arg(st.text(0).trimmed()), false;
    return true;
}

void syncGoodsRow(sqlite3* db, int64_t idx) {
    Stmt st(db, QStringLiteral(
                    "UPDATE BEIM_GOODS SET "
                    "GoodUnit = (SELECT U.UNIT FROM BEIM_GOODSUB S JOIN BEIM_UNIT U ON U.IDX = S.UNITIDX WHERE S.MAINTABLEIDX = ?1 ORDER BY S.IDX LIMIT 1), "
                    "UnitRate = 1, "
                    "isMUnit = (SELECT count(*) > 1 FROM BEIM_GOODSUB WHERE MAINTABLEIDX = ?1), "
                    "SortCode = (SELECT SortCode FROM BEIM_GOODSORT WHERE IDX = BEIM_GOODS.SORTIDX) "
                    "WHERE IDX = ?1"));
    st.bind(1, idx);
    st.step();
}

}  // namespace

bool goodsInUse(sqlite3* db, int64_t goodsIdx) {
    try {
        static const QSet<QString> own{QStringLiteral("BEIM_GOODS"), QStringLiteral("BEIM_GOODSUB"), QStringLiteral("BEIM_STOINFOR")};
        static const char* const kColumns[] = {"GOODID", "GOODIDX", "GOODSIDX"};
        for (const QString& t : allTables(db)) {
            // A grant of the goods goes with it.
            if (own.contains(t.toUpper()) || (scopeTable(t) && scopeTable(t)->grantOf == kScopeGoods)) continue;
            const QHash<QString, QString> cols = tableColumns(db, t);
            for (const char* c : kColumns) {
                const auto it = cols.constFind(QString::fromLatin1(c));
                if (it == cols.constEnd()) continue;
                Stmt st(db, QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"%2\" = ?1 LIMIT 1").arg(t, it.value()));
                st.bind(1, goodsIdx);
                if (st.step()) return true;
            }
        }
        return false;
    } catch (const DbError&) {
        return true;  // a check that fails never frees a goods
    }
}

bool saveGoods(sqlite3* db, const QString& user, int64_t goodsIdx, const Variant& goodsDelta, const Variant& unitDelta, const Variant& stockDelta,
               GoodsSave* out, QString* error) {
    bool bad = false;
    const DeltaPacket* goods = deltaOf(goodsDelta, &bad);
    if (bad) return *error = QStringLiteral("货品参数不是变更数据包"), false;
    const DeltaPacket* units = deltaOf(unitDelta, &bad);
    if (bad) return *error = QStringLiteral("单位参数不是变更数据包"), false;
    const DeltaPacket* stock = deltaOf(stockDelta, &bad);
    if (bad) return *error = QStringLiteral("库存参数不是变更数据包"), false;
    if (goods && goods->rows.size() > 1) return *error = QStringLiteral("一次只能保存一个货品"), false;

    int64_t idx = goodsIdx;
    QVariant oldCode, oldCost;
    if (goods && !goods->rows.empty()) {
        const DeltaRow& row = goods->rows.front();
        if (row.kind == ChangeKind::Insert) {
            idx = applyDelta(db, QStringLiteral("BEIM_GOODS"), *goods, user).front();
        } else {
            idx = originalIdx(*goods, row);
            if (goodsIdx > 0 && idx != goodsIdx) return *error = QStringLiteral("货品参数不一致"), false;
            if (!goodsExists(db, idx)) return *error = QStringLiteral("货品不存在或已被其他用户删除"), false;
            if (row.kind == ChangeKind::Delete) {
                Stmt stock(db, QStringLiteral("SELECT 1 FROM BEIM_STOINFOR WHERE GOODSIDX = ?1 AND STORAGENUMBER <> 0 LIMIT 1"));
                stock.bind(1, idx);
                if (stock.step()) return *error = QStringLiteral("该货品有库存，不能删除！"), false;
                if (goodsInUse(db, idx)) return *error = QStringLiteral("DELETE 语句与 REFERENCE 约束冲突。该货品已被引用，不能删除！"), false;
                for (const char* sql : {"DELETE FROM BEIM_GOODSUB WHERE MAINTABLEIDX = ?1", "DELETE FROM BEIM_STOINFOR WHERE GOODSIDX = ?1"}) {
                    exec(db, QString::fromLatin1(sql), idx);
                }
                applyDelta(db, QStringLiteral("BEIM_GOODS"), *goods, user);
                out->goodsIdx = idx;
                out->deleted = true;
                return true;
            }
            oldCode = scalarOf(db, QStringLiteral("SELECT GOODCODE FROM BEIM_GOODS WHERE IDX = ?1"), idx);
            oldCost = scalarOf(db, QStringLiteral("SELECT COSTCHECKIDX FROM BEIM_GOODS WHERE IDX = ?1"), idx);
            applyDelta(db, QStringLiteral("BEIM_GOODS"), *goods, user);
            const QVariant newCode = scalarOf(db, QStringLiteral("SELECT GOODCODE FROM BEIM_GOODS WHERE IDX = ?1"), idx);
            if (newCode.toString() != oldCode.toString()) return *error = QStringLiteral("货品编码不能修改"), false;
            const QVariant newCost = scalarOf(db, QStringLiteral("SELECT COSTCHECKIDX FROM BEIM_GOODS WHERE IDX = ?1"), idx);
            if (oldCost.toLongLong() > 0 && newCost.toLongLong() != oldCost.toLongLong() && goodsInUse(db, idx))
                return *error = QStringLiteral("货品已被单据使用，成本核算方式不能修改"), false;
        }
    } else {
        if (idx <= 0 || !goodsExists(db, idx)) return *error = QStringLiteral("货品不存在或已被其他用户删除"), false;
    }

    if (units) {
        DeltaPacket d;
        if (!childDelta(db, *units, "BEIM_GOODSUB", "MAINTABLEIDX", idx, {}, {}, &d, error)) return false;
        applyDelta(db, QStringLiteral("BEIM_GOODSUB"), d, user);
    }
    if (stock) {
        // The limits are the user's; quantities and costs belong to the postings.
        static const QSet<QString> limits{QStringLiteral("STOUP"), QStringLiteral("STODOWN")};
        static const QSet<QString> posted{QStringLiteral("USEDNUM"), QStringLiteral("FACTNUM"), QStringLiteral("COSTPRICE"), QStringLiteral("STORAGENUMBER"),
                                          QStringLiteral("AMOUNT")};
        DeltaPacket d;
        if (!childDelta(db, *stock, "BEIM_STOINFOR", "GOODSIDX", idx, limits, posted, &d, error)) return false;
        for (const DeltaRow& r : d.rows)
            if (r.kind == ChangeKind::Delete) return *error = QStringLiteral("库存记录不能删除"), false;
        applyDelta(db, QStringLiteral("BEIM_STOINFOR"), d, user);
    }
    if (!checkUnits(db, idx, error) || !checkLimits(db, idx, error) || !checkBarcode(db, idx, error)) return false;
    syncGoodsRow(db, idx);
    out->goodsIdx = idx;
    return true;
}

namespace {

// UTwoDeltaData(goods IDX (0 for a new goods), account set, user, var goods delta, var unit delta,
// var flag, var stock-limit delta (the error text on the way back), command).
bool updateGoods(CommandContext& c) {
    // Removing a goods takes the modify right, not only the add right.
    if (const DeltaPacket* d = c.args[3].delta())
        for (const DeltaRow& r : d->rows)
            if (r.kind == ChangeKind::Delete && !userHasRight(c.accountDb(), c.who.userIdx, roBscGoods, 4))
                return c.fail(QStringLiteral("您没有执行该操作的权限！"));
    GoodsSave saved;
    QString error;
    if (!saveGoods(c.accountDb(), c.who.userName, c.args[0].toInt(), c.args[3], c.args[4], c.args[6], &saved, &error)) return c.fail(error);
    c.args[6] = Variant();
    return true;
}

// UDeltaData(account set, user name, var list delta, var flag, var parameter, command): only the four
// list prices of modified rows change.
bool updateGoodJia(CommandContext& c) {
    const Variant& v = c.args[2];
    if (v.isNull()) return true;
    const DeltaPacket* in = v.delta();
    if (!in) return c.fail(QStringLiteral("参数不是变更数据包"));
    static const QSet<QString> prices{QStringLiteral("LINGSHOUJIA"), QStringLiteral("PIFAJIA"), QStringLiteral("CUXIAOJIA"), QStringLiteral("HUIYUANJIA")};
    DeltaPacket d = *in;
    for (DeltaRow& r : d.rows) {
        if (r.kind != ChangeKind::Modify) return c.fail(QStringLiteral("保存价格只能修改货品的价格"));
        const size_t n = size_t(d.fields.size());
        if (r.changed.size() < n) {
            r.changed.resize(n, false);
            for (size_t i = 0; i < n; ++i) r.changed[i] = i < r.current.size() && (i >= r.original.size() || r.original[i] != r.current[i]);
        }
        for (size_t i = 0; i < n; ++i)
            if (!prices.contains(d.fields[int(i)].name.toUpper())) r.changed[i] = false;
    }
    // The prices written are finite and within the bound of every figure on a bill.
    DeltaPacket written = d;
    for (DeltaRow& r : written.rows)
        for (size_t i = 0; i < r.current.size(); ++i)
            if (i >= r.changed.size() || !r.changed[i]) r.current[i] = Variant();
    QString error;
    if (!posting::checkDeltaFigures(c.accountDb(), QStringLiteral("BEIM_GOODS"), written, false, QString(), &error)) return c.fail(error);
    applyDelta(c.accountDb(), QStringLiteral("BEIM_GOODS"), d, c.who.userName);
    return true;
}

// QDataByInt(account set, goods IDX or 0, var data (in: the barcode), command, var flag): the flag is
// true when another goods carries the barcode.
bool isHaveTiaoma(CommandContext& c) {
    const QString code = c.args[2].toString().trimmed();
    if (code.isEmpty()) return c.fail(QString());
    Stmt st(c.accountDb(), QStringLiteral("SELECT 1 FROM main.BEIM_GOODS WHERE trim(TIAOMA) = ?1 AND IDX <> ?2 LIMIT 1"));
    st.bind(1, code).bind(2, int64_t(c.args[1].toInt()));
    if (!st.step()) return c.fail(QString());
    return true;
}

// QDataByInt(account set, goods IDX, var packet, command, var flag): the stock per warehouse.
bool getStorageNum(CommandContext& c) {
    // The warehouses the caller's views show (the dispatcher checked the goods).
    return c.answerRowsOf(
        QStringLiteral("SELECT M.STMNAM, CAST(ifnull(S.STORAGENUMBER, 0) AS REAL) AS STORAGENUMBER FROM DEIM_STM M "
                       "LEFT JOIN BEIM_STOINFOR S ON S.STMIDX = M.IDX AND S.GOODSIDX = ?1 ORDER BY M.IDX"));
}

// QDataByInt(account set, goods IDX, var packet, command, var flag): the goods card's row.
bool getGoodMtbAndSub(CommandContext& c) {
    return c.answerRowsOf(
        QStringLiteral("SELECT G.IDX, G.COSTCHECKIDX, G.PINYINCODE, '' AS SHORTNAME, G.GOODCODE, G.GOODNAME, "
                       "G.COSTCHECKIDX = 10003 AS BATCHNUMBER, G.GOODSPEC, "
                       "(SELECT U.UNIT FROM BEIM_GOODSUB S JOIN BEIM_UNIT U ON U.IDX = S.UNITIDX WHERE S.MAINTABLEIDX = G.IDX "
                       " ORDER BY S.IDX LIMIT 1) AS UNITNAME, "
                       "CAST(G.CaiGouJia AS REAL) AS CONSULTBUYPRICE, CAST(G.PiFaJia AS REAL) AS CONSULTSELLPRICE, "
                       "CAST(G.HuiYuanJia AS REAL) AS MEMBERPRICE, CAST(G.CaiGouJia AS REAL) AS LASTBUYPRICE, "
                       "CAST(G.LingShouJia AS REAL) AS LASTSALEPRICE, G.TIAOMA AS BARCODE, 1 = 1 AS BASICUNIT "
                       "FROM BEIM_GOODS G WHERE G.IDX = ?1"));
}

// QDataByInt(account set, goods IDX, var packet, command, var flag): the goods row.
// QDataByInt(account set, 0 or the user IDX, var packet, command, var flag): the goods of the report
// pickers (IDX, GOODCODE, GOODNAME, PINYINCODE, SORTIDX, SEL false), in code order: every goods for a
// user who may see them all, else those granted to the session's user (never another user's).
// Answers in argument 2 the goods the session's user may use, by code, with the given select list over
// BEIM_GOODS G.
bool answerGrantedGoods(CommandContext& c, const char* columns, const AnswerShape* shape = nullptr) {
    // The goods the caller's views show (his granted ones without the "all goods" flag).
    Stmt st(c.accountDb(), QStringLiteral("SELECT %1 FROM BEIM_GOODS G ORDER BY G.GOODCODE").arg(QLatin1String(columns)));
    c.answer(2, st.get(), shape);
    return true;
}

bool getGoodsLookup(CommandContext& c) {
    AnswerShape ticks;
    ticks.retype("SEL", FieldType::Boolean, -1);
    return answerGrantedGoods(c,
                              "G.IDX AS IDX, G.GOODCODE AS GOODCODE, G.GOODNAME AS GOODNAME, G.PINYINCODE AS PINYINCODE, "
                              "G.SORTIDX AS SORTIDX, CAST(0 AS BIT) AS SEL",
                              &ticks);
}

// QDataByInt(account set, 0, var packet, "QBSCEGetGoods", var flag): code, name and size of the goods
// the session's user may use, by code.
bool getGoodsList(CommandContext& c) { return answerGrantedGoods(c, "G.IDX AS IDX, G.GOODCODE AS GOODCODE, G.GOODNAME AS GOODNAME, G.GOODSPEC AS GOODSPEC"); }

bool getGoodsByGodID(CommandContext& c) { return c.answerRowsOf(QStringLiteral("SELECT * FROM BEIM_GOODS WHERE IDX = ?1")); }

// QDataByInt(account set, 0 or a cost method, var packet, command, var flag): 0 lists the cost
// methods; 10002 or 10003 makes that method the default (exactly one default) and lists them again.
bool getCostCompute(CommandContext& c) {
    sqlite3* db = c.accountDb();
    const int method = c.args[1].toInt();
    if (method != 0) {
        if (!userHasRight(db, c.who.userIdx, roBscGoods, 2 | 4)) return c.fail(QStringLiteral("您没有执行该操作的权限！"));
        Stmt has(db, QStringLiteral("SELECT 1 FROM BEIM_COSTCOMPUTE WHERE IDX = ?1"));
        has.bind(1, int64_t(method));
        if (!has.step()) return c.fail(QStringLiteral("未知的核算方式：%1").arg(method));
        exec(db, QStringLiteral("UPDATE BEIM_COSTCOMPUTE SET isDefault = (IDX = ?1)"), int64_t(method));
    }
    Stmt st(db, QStringLiteral("SELECT IDX, COSTCOMPUTE, isDefault FROM BEIM_COSTCOMPUTE ORDER BY IDX"));
    c.answer(2, st.get());
    return true;
}

constexpr CommandDef kBSCEGoodsCommands[] = {
    {"UBSCEUpdateGoods", "UTwoDeltaData", Access::Write, roBscGoods, 2 | 4, &updateGoods, Scope::Account,
     scopedBy(kGoods, "goods maintenance under the goods right")},
    {"UBSCEUpdateGoodJia", "UDeltaData", Access::Write, roBscGoods, 4, &updateGoodJia, Scope::Account, scopedBy(kGoods, "goods prices under the goods right")},
    {"QBSCEIsHaveTiaoma", "QDataByInt", Access::Read, 0, 0, &isHaveTiaoma, Scope::Account,
     Reach{.what = kNothingScoped,
           .how = "whether a barcode is taken, no row's contents",
           .fullTables = "a barcode is unique over every goods, the ungranted ones too"}},
    {"QBSCEGetStorageNum", "QDataByInt", Access::Read, 0, 0, &getStorageNum, Scope::Account,
     Reach{.what = kGoods | kWarehouses, .how = "stock of one granted goods", .goodsArg = 1}},
    {"QBSCEGetGoodMtbAndSub", "QDataByInt", Access::Read, 0, 0, &getGoodMtbAndSub, Scope::Account, Reach{.what = kGoods, .goodsArg = 1}},
    {"QBSCEGetGoodsByGodID", "QDataByInt", Access::Read, 0, 0, &getGoodsByGodID, Scope::Account, Reach{.what = kGoods, .goodsArg = 1}},
    {"QBSCEGetBscGoodLookUp", "QDataByInt", Access::Read, 0, 0, &getGoodsLookup, Scope::Account, scopedBy(kGoods, "the granted goods (grantedGoods)")},
    {"QBSCEGetGoodsByUsrId", "QDataByInt", Access::Read, 0, 0, &getGoodsLookup, Scope::Account, scopedBy(kGoods, "the granted goods (grantedGoods)")},
    {"QBSCEGetGoods", "QDataByInt", Access::Read, 0, 0, &getGoodsList, Scope::Account, scopedBy(kGoods, "the granted goods (grantedGoods)")},
    {"QBSCEGetCostCompute", "QDataByInt", Access::Write, 0, 0, &getCostCompute, Scope::Account, unscoped("the cost methods (a list of names)")},
};

}  // namespace

void registerBSCEGoods(CommandRegistry& r) { r.add(kBSCEGoodsCommands); }

}  // namespace belq::server
