// Commands of the bills of materials and the query method that feeds the assembly and disassembly bills.
#include "BSCE_bom.h"

#include "core/Command.h"
#include "posting/Posting.h"
#include "query/QueryMethods.h"
#include "store/DeltaValues.h"
#include "store/Packet.h"
#include "store/Resolver.h"

#include <QSet>

namespace belq::server {

namespace {

// Keeps and reads bills of materials: a header table with one row per finished good, and a line
// table of components tied to it by MAINTABLEIDX. updateBom applies the header delta first to
// learn the BOM IDX. It then rewrites the lines delta so inserted lines point at that BOM and
// existing lines cannot leave it. Only after these writes does checkBom test the saved rows and
// refresh their names and units from the goods. queryGetBOMGood finds the header by finished good
// and uses its IDX to read the components with cost price and stock.
constexpr int kBomRights = 211;
// Quantities at or below this count as zero, so 1e-10 is refused just like 0.
constexpr double kEps = 1e-9;

const char* const kHeaderColumns = "IDX, GOODIDX, GOODNAME, GOODCODE, GOODSPEC, GOODUNIT, NUM";
const char* const kLineColumns = "IDX, GOODIDX, GOODNAME, GOODCODE, GOODSPEC, GOODUNIT, NUM, MAINTABLEIDX";

// QDataByInt(account set, -1 / BOM IDX / 0, var data, command, var flag): every BOM header, one BOM's
// header, or none (the fields of a new BOM).
bool getHeaders(CommandContext& c) {
    // A negative value such as -1 matches every header because ?1 < 0 holds; a positive IDX
    // matches one header; an IDX with no row gives an empty packet that still carries the fields.
    const int which = c.args[1].toInt();
    Stmt st(c.accountDb(),
            QStringLiteral("SELECT %1 FROM BEIM_GOODPEIZHIMTB WHERE ?1 < 0 OR IDX = ?1 ORDER BY GOODCODE, IDX").arg(QLatin1String(kHeaderColumns)));
    st.bind(1, int64_t(which));
    c.answer(2, st.get());
    return true;
}

// QDataByInt(account set, BOM IDX (-1: a new BOM), var data, command, var flag): the BOM's lines.
bool getLines(CommandContext& c) {
    return c.answerRowsOf(QStringLiteral("SELECT %1 FROM BEIM_GOODPEIZHISUB WHERE MAINTABLEIDX = ?1 ORDER BY IDX").arg(QLatin1String(kLineColumns)));
}

using lists::originalIdx;

// Null, an empty delta and an empty plain packet all mean "no change" (nullptr, bad false); any
// other value, a non-empty plain packet included, sets bad.
const DeltaPacket* deltaArg(const Variant& v, bool* bad) {
    *bad = false;
    if (v.isNull()) return nullptr;
    if (const DeltaPacket* d = v.delta()) return d->rows.empty() ? nullptr : d;
    if (const DataPacket* p = v.packet(); p && p->rows.empty()) return nullptr;
    *bad = true;
    return nullptr;
}

// The saved BOM against the rules of BSCE_bom.h; false with the refusal text.
bool checkBom(sqlite3* db, int64_t bom, QString* error) {
    // The checks run in order: header exists, finished good is a goods row, header quantity is
    // positive, no other header uses the same good, then each line.
    Stmt h(db, QStringLiteral("SELECT GOODIDX, NUM FROM BEIM_GOODPEIZHIMTB WHERE IDX = ?1"));
    h.bind(1, bom);
    if (!h.step()) return *error = QStringLiteral("物料清单不存在"), false;
    const int64_t finished = h.int64(0);
    if (finished <= 0 || !exists(db, QStringLiteral("SELECT 1 FROM BEIM_GOODS WHERE IDX = ?1"), finished))
        return *error = QStringLiteral("请选择货品！"), false;
    // A NULL quantity fails here just as a zero or negative one does.
    if (h.isNull(1) || sqlite3_column_double(h.get(), 1) <= kEps) return *error = QStringLiteral("请填写正确的数量！"), false;
    {
        // The header being checked is left out, so saving an unchanged BOM again still passes.
        Stmt st(db, QStringLiteral("SELECT 1 FROM BEIM_GOODPEIZHIMTB WHERE GOODIDX = ?1 AND IDX <> ?2"));
        st.bind(1, finished).bind(2, bom);
        if (st.step()) return *error = QStringLiteral("该货品已经配置！"), false;
    }
    Stmt l(db, QStringLiteral("SELECT GOODIDX, NUM FROM BEIM_GOODPEIZHISUB WHERE MAINTABLEIDX = ?1"));
    l.bind(1, bom);
    // Collects component IDXs to reject repeats; when it stays empty after the loop, the BOM has
    // no lines.
    QSet<int64_t> seen;
    while (l.step()) {
        const int64_t g = l.int64(0);
        if (g <= 0 || !exists(db, QStringLiteral("SELECT 1 FROM BEIM_GOODS WHERE IDX = ?1"), g)) return *error = QStringLiteral("子货品不存在"), false;
        if (g == finished) return *error = QStringLiteral("子货品不能是该货品本身！"), false;
        if (seen.contains(g)) return *error = QStringLiteral("子货品不能重复！"), false;
        if (l.isNull(1) || sqlite3_column_double(l.get(), 1) <= kEps) return *error = QStringLiteral("子货品数量必须大于0！"), false;
        seen.insert(g);
    }
    if (seen.isEmpty()) return *error = QStringLiteral("请维护子货品！"), false;
    // Names and units come from the goods records.
    for (const char* table : {"BEIM_GOODPEIZHIMTB", "BEIM_GOODPEIZHISUB"}) {
        // One statement per table copies name, code, spec and unit from BEIM_GOODS; the header is
        // matched on IDX and its lines on MAINTABLEIDX, picked by the qstrcmp.
        Stmt up(db, QStringLiteral("UPDATE %1 SET GOODNAME = g.GOODNAME, GOODCODE = g.GOODCODE, GOODSPEC = g.GOODSPEC, GOODUNIT = g.GoodUnit "
                                   "FROM BEIM_GOODS g WHERE g.IDX = %1.GOODIDX AND %1.%2 = ?1")
                        .arg(QLatin1String(table), QLatin1String(qstrcmp(table, "BEIM_GOODPEIZHIMTB") == 0 ? "IDX" : "MAINTABLEIDX")));
        up.bind(1, bom);
        up.step();
    }
    return true;
}

// UTwoDeltaData(account set, BOM IDX, user name, var header delta, var lines delta, var flag, var
// error, command): adds, changes or removes one BOM.
bool updateBom(CommandContext& c) {
    sqlite3* db = c.accountDb();
    bool bad = false;
    const DeltaPacket* header = deltaArg(c.args[3], &bad);
    if (bad) return c.fail(QStringLiteral("表头参数不是变更数据包"));
    const DeltaPacket* lines = deltaArg(c.args[4], &bad);
    if (bad) return c.fail(QStringLiteral("明细参数不是变更数据包"));
    // With neither delta present there is nothing to save, and the call succeeds.
    if (!header && !lines) return true;
    if (header && header->rows.size() != 1) return c.fail(QStringLiteral("一次只能保存一个物料清单"));
    // Only an inserted header counts as adding; a modify, a delete or a lines-only save needs the
    // modify right 4.
    const bool adding = header && header->rows.front().kind == ChangeKind::Insert;
    if (!userHasRight(db, c.who.userIdx, kBomRights, adding ? 2 : 4))
        return c.fail(adding ? QStringLiteral("您没有添加物料清单的权限！") : QStringLiteral("您没有修改物料清单的权限！"));

    // Used only when no header delta comes; otherwise the header row decides the BOM.
    int64_t bom = c.args[1].toInt();
    if (header) {
        const DeltaRow& r = header->rows.front();
        if (adding) {
            // One BOM per finished good: told apart from other unique failures by its own text.
            const int f = header->fieldIndex(QStringLiteral("GOODIDX"));
            if (f >= 0 && size_t(f) < r.current.size()) {
                Stmt st(db, QStringLiteral("SELECT 1 FROM BEIM_GOODPEIZHIMTB WHERE GOODIDX = ?1"));
                st.bind(1, r.current[size_t(f)].toInt64());
                if (st.step()) return c.fail(QStringLiteral("该货品已经配置！"));
            }
            // applyDelta returns the IDXs of the inserted rows, and the single header row gives
            // the new BOM's IDX.
            bom = applyDelta(db, QStringLiteral("BEIM_GOODPEIZHIMTB"), *header, c.who.userName).front();
        } else {
            // For a modify or delete, the BOM is named by the row's original IDX, not by args[1].
            bom = originalIdx(*header, r);
            if (!exists(db, QStringLiteral("SELECT 1 FROM BEIM_GOODPEIZHIMTB WHERE IDX = ?1"), bom))
                return c.fail(QStringLiteral("物料清单不存在或已被其他用户删除"));
            if (r.kind == ChangeKind::Delete) {
                // The lines go before the header, so no line is left pointing at a removed BOM;
                // the early return skips checkBom, since a removed BOM has no rules left.
                exec(db, QStringLiteral("DELETE FROM BEIM_GOODPEIZHISUB WHERE MAINTABLEIDX = ?1"), bom);
                applyDelta(db, QStringLiteral("BEIM_GOODPEIZHIMTB"), *header, c.who.userName);
                return true;
            }
            applyDelta(db, QStringLiteral("BEIM_GOODPEIZHIMTB"), *header, c.who.userName);
        }
    } else if (bom <= 0 || !exists(db, QStringLiteral("SELECT 1 FROM BEIM_GOODPEIZHIMTB WHERE IDX = ?1"), bom)) {
        return c.fail(QStringLiteral("物料清单不存在或已被其他用户删除"));
    }
    if (lines) {
        DeltaPacket d = *lines;
        // An inserted line gets the BOM IDX written into MAINTABLEIDX, which also gives lines of a
        // just-added BOM the IDX the client could not know.
        const int fMain = posting::mainTableField(d);
        Stmt owner(db, QStringLiteral("SELECT MAINTABLEIDX FROM BEIM_GOODPEIZHISUB WHERE IDX = ?1"));
        for (DeltaRow& r : d.rows) {
            if (r.kind == ChangeKind::Insert) {
                r.current[size_t(fMain)] = Variant(bom);
                continue;
            }
            // The one prepared statement is reused for each row, so it must be reset before
            // rebinding.
            owner.reset();
            owner.bind(1, originalIdx(d, r));
            // Modified and deleted lines must already belong to this BOM; a line of another BOM
            // refuses the whole save.
            if (!owner.step() || owner.int64(0) != bom) return c.fail(QStringLiteral("明细记录不属于该物料清单"));
            // A line never moves to another BOM.
            if (r.kind == ChangeKind::Modify && size_t(fMain) < r.changed.size()) r.changed[size_t(fMain)] = false;
        }
        applyDelta(db, QStringLiteral("BEIM_GOODPEIZHISUB"), d, c.who.userName);
    }
    QString error;
    // The rules are checked against the rows as saved, after both deltas are written.
    if (!checkBom(db, bom, &error)) return c.fail(error);
    return true;
}

constexpr Reach kBomMasterData = scopedBy(kGoods, "bills of materials are master data of the goods, under the BOM right; no bill, no cost");
constexpr CommandDef kBSCEBomCommands[] = {
    {"QBSCEGetGOODPZMTB", "QDataByInt", Access::Read, 0, 0, &getHeaders, Scope::Account, kBomMasterData},
    {"QBSCEGetGOODPZSUB", "QDataByInt", Access::Read, 0, 0, &getLines, Scope::Account, kBomMasterData},
    {"UBSCEUpdateGOODPZMTB", "UTwoDeltaData", Access::Write, kBomRights, 2 | 4, &updateBom, Scope::Account, kBomMasterData},
};

}  // namespace

void queryGetBOMGood(QueryContext& c) {
    guardedMethod(c, 6, "GetBOMGood", [&](QString* error) {
        if (!leadIsSession(c, error)) return false;
        const int64_t finishedStm = c.args[3].toInt();
        const int64_t partsStm = c.args[4].toInt();
        const int64_t goods = c.args[5].toInt();
        // perWarehouse picks the cost expression: with it, the cost row of the given warehouse;
        // without it, any row of the goods, that warehouse first, then lowest IDX. Both fall back
        // to 0.
        const posting::Settings s = posting::accountSettings(c.pool.system(), c.who.accountIdx);
        sqlite3* db = c.pool.get(c.who.databaseName);
        // The cost price as the postings take it: per warehouse, or the goods' one cost.
        const QString cost =
            s.perWarehouse
                ? QStringLiteral("coalesce((SELECT COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = g.IDX AND STMIDX = %1), 0)")
                : QStringLiteral("coalesce((SELECT COSTPRICE FROM BEIM_STOINFOR WHERE GOODSIDX = g.IDX ORDER BY (STMIDX = %1) DESC, IDX LIMIT 1), 0)");
        int64_t bom = 0;
        DataPacket head;
        {
            Stmt st(db, QStringLiteral("SELECT b.IDX, g.IDX AS GoodIDX, g.GOODNAME AS GoodName, g.GOODCODE AS GoodCode, g.GOODSPEC AS GoodSpec, "
                                       "g.GoodUnit AS UnitName, g.COSTCHECKIDX AS CostCheckIDX, %1 AS CostPrice, b.NUM AS NUM "
                                       "FROM BEIM_GOODPEIZHIMTB b JOIN BEIM_GOODS g ON g.IDX = b.GOODIDX WHERE b.GOODIDX = ?1")
                            .arg(cost.arg(finishedStm)));
            // The header is found by finished good, not by BOM IDX, so goods without a BOM yield
            // no row.
            st.bind(1, goods);
            head = stepToPacket(st.get());  // as values: its first column is read and dropped
        }
        if (head.rows.empty()) return *error = QStringLiteral("该货品没有物料清单！"), false;
        // The BOM IDX is read from the first column and then removed from fields and row, so the
        // answered header starts at GoodIDX.
        bom = head.rows.front()[0].toInt64();
        head.fields.removeFirst();
        head.rows.front().erase(head.rows.front().begin());
        Stmt st(db, QStringLiteral("SELECT g.IDX AS IDX, g.GOODCODE AS GOODCODE, g.GOODNAME AS GOODNAME, g.GOODSPEC AS GOODSPEC, g.GoodUnit AS UnitName, "
                                   "g.COSTCHECKIDX AS CostCheckIDX, %1 AS CostPrice, l.NUM AS NUM, "
                                   "coalesce((SELECT STORAGENUMBER FROM BEIM_STOINFOR WHERE GOODSIDX = g.IDX AND STMIDX = ?2), 0) AS StorageNum, "
                                   "g.ZIDINGYI1 AS zidingyi1, g.ZIDINGYI2 AS zidingyi2, g.ZIDINGYI3 AS zidingyi3 "
                                   "FROM BEIM_GOODPEIZHISUB l JOIN BEIM_GOODS g ON g.IDX = l.GOODIDX WHERE l.MAINTABLEIDX = ?1 ORDER BY l.IDX")
                        .arg(cost.arg(partsStm)));
        // ?2 is the components' warehouse; a component without a stock row there shows StorageNum
        // 0.
        st.bind(1, bom).bind(2, partsStm);
        // Components are answered in argument 7 and the trimmed header in argument 6.
        answerArg(c.args, c.encoded, 7, st.get());
        c.args[6] = Variant(std::move(head));
        return true;
    });
}

// Adds the three BOM commands; queryGetBOMGood is a query method and is not in this table.
void registerBSCEBom(CommandRegistry& r) { r.add(kBSCEBomCommands); }

}  // namespace belq::server
