// Commands of partners (customers and suppliers), their categories, the own-company print data,
// employees and employee categories, and the open receivables and payables per partner.
//
// Rules the server keeps whatever the client sends:
// - a partner is filed only under a leaf category, its code is unique (without regard to case), and
//   it cannot be stopped while its receivable or payable is not 0;
// - a partner is removed only by "UBSCEDeleteTradeUnit" (or a delete row of "UBSCEUpdateTradeUt"),
//   which refuses a partner with open balances or one that any bill, opening balance or adjustment
//   names, and removes the partner with its user links and price tracks in the same transaction;
// - an employee is filed only under a leaf employee category and its number is unique;
// - a narrowed caller sees only the partners his views show (store/ScopeViews.h), in the lists and in
//   the partner cards alike.
#include "BSCE_lists_util.h"
#include "core/Command.h"

#include "query/TradeList.h"
#include "store/BlankText.h"
#include "store/Packet.h"
#include "store/Resolver.h"

namespace belq::server {

namespace {

constexpr int roBscTradeUnit = 235;
constexpr int roEmployManage = 238;
// The company's own print data (its name, phone, address and note on every user's bill prints) belongs to
// the account set's set-up: it changes under the right of opening the books, the set-up window of the same
// menu ("帐套管理").
constexpr int roOpenAccount = 224;

int64_t argInt(const Variant& v) { return v.toInt64(); }

// Answers argument `arg` with the rows of `sql` (its parameters bound in order), streamed.
void answerRows(CommandContext& c, size_t arg, sqlite3* db, const QString& sql, const std::vector<Variant>& binds = {}) {
    Stmt st(db, sql);
    for (size_t i = 0; i < binds.size(); ++i) bindVariant(st.get(), int(i + 1), binds[i]);
    c.answer(arg, st.get());
}

int64_t count(sqlite3* db, const QString& sql, const std::vector<Variant>& binds = {}) {
    Stmt st(db, sql);
    for (size_t i = 0; i < binds.size(); ++i) bindVariant(st.get(), int(i + 1), binds[i]);
    return st.step() ? st.int64(0) : 0;
}

// The value a delta row leaves in a field.
Variant valueOf(const DeltaPacket& d, const DeltaRow& r, const char* field) { return lists::valueAfter(d, r, QString::fromLatin1(field)); }

// Whether a row sets the field: every inserted row does, whether or not it carries the field.
bool changedField(const DeltaPacket& d, const DeltaRow& r, const char* field) {
    return r.kind == ChangeKind::Insert || lists::changes(d, r, QString::fromLatin1(field));
}

// The stored row's IDX (0 for an inserted row).
int64_t rowKey(const DeltaPacket& d, const DeltaRow& r) { return lists::valueBefore(d, r, QStringLiteral("IDX")).toInt64(); }

// ------------------------------------------------------------------------------------ employees

// QDataByInt: -1 or 0 all categories, else the category of that IDX.
bool getEmployeeSortInfo(CommandContext& c) {
    const int64_t key = argInt(c.args[1]);
    if (key <= 0)
        answerRows(c, 2, c.accountDb(), QStringLiteral("SELECT * FROM BEIM_EMPLOYEESORT ORDER BY EmployeeSortCode"));
    else
        answerRows(c, 2, c.accountDb(), QStringLiteral("SELECT * FROM BEIM_EMPLOYEESORT WHERE IDX = ?1"), {Variant(key)});
    return true;
}

// QDataByStr: the employees of the categories whose code begins with the code; all for an empty code.
bool getEmployeeBySort(CommandContext& c) {
    const QString code = c.args[1].toString().trimmed();
    answerRows(c, 2, c.accountDb(),
               QStringLiteral("SELECT E.* FROM BEIM_EMPLOYEE E WHERE ?1 = '' OR E.PERSONSORTIDX IN "
                              "(SELECT IDX FROM BEIM_EMPLOYEESORT WHERE substr(EmployeeSortCode, 1, length(?1)) = ?1 COLLATE NOCASE) "
                              "ORDER BY E.EMPLOYEENUMBER"),
               {Variant(code)});
    return true;
}

// QDataByInt: -1 an empty record (the structure), -2 and 0 all employees (the salesman picker asks
// with 0; no employee has IDX 0), else the employee of that IDX.
bool getEmployee(CommandContext& c) {
    const int64_t key = argInt(c.args[1]);
    sqlite3* db = c.accountDb();
    if (key == -1)
        answerRows(c, 2, db, QStringLiteral("SELECT * FROM BEIM_EMPLOYEE WHERE 0"));
    else if (key == -2 || key == 0)
        answerRows(c, 2, db, QStringLiteral("SELECT * FROM BEIM_EMPLOYEE ORDER BY EMPLOYEENUMBER"));
    else
        answerRows(c, 2, db, QStringLiteral("SELECT * FROM BEIM_EMPLOYEE WHERE IDX = ?1"), {Variant(key)});
    return true;
}

// QDataByIntAndStr(account set, level, parent code, var packet): the categories of that level under
// the parent code, ordered by code (the last row holds the highest code).
bool getBrotherEmploy(CommandContext& c) {
    const int64_t level = argInt(c.args[1]);
    const QString parent = c.args[2].toString().trimmed();
    answerRows(c, 3, c.accountDb(),
               QStringLiteral("SELECT * FROM BEIM_EMPLOYEESORT WHERE LEVLE = ?1 AND substr(EmployeeSortCode, 1, length(?2)) = ?2 "
                              "COLLATE NOCASE ORDER BY length(EmployeeSortCode), EmployeeSortCode"),
               {Variant(level), Variant(parent)});
    return true;
}

// QDataByInt: the number of employees filed under the category.
bool getEplQtyBySortId(CommandContext& c) {
    c.args[2] =
        Variant(int32_t(count(c.accountDb(), QStringLiteral("SELECT count(*) FROM BEIM_EMPLOYEE WHERE PERSONSORTIDX = ?1"), {Variant(argInt(c.args[1]))})));
    return true;
}

// True when another employee category's code begins with the code of category `idx`.
bool employeeSortHasChildren(sqlite3* db, int64_t idx) {
    return count(db,
                 QStringLiteral("SELECT count(*) FROM BEIM_EMPLOYEESORT C, BEIM_EMPLOYEESORT P WHERE P.IDX = ?1 AND C.IDX <> P.IDX "
                                "AND substr(C.EmployeeSortCode, 1, length(P.EmployeeSortCode)) = P.EmployeeSortCode COLLATE NOCASE"),
                 {Variant(idx)}) > 0;
}

bool updateEmployee(CommandContext& c) {
    bool result = true;
    const DeltaPacket* delta = lists::deltaToApply(c, 0, &result);
    if (!delta) return result;
    sqlite3* db = c.accountDb();
    for (const DeltaRow& r : delta->rows) {
        if (r.kind == ChangeKind::Delete) {
            // An employee a bill names as its salesman or handler stays.
            const int64_t key = rowKey(*delta, r);
            if (const auto use = lists::firstUse(db, {QStringLiteral("OPERID"), QStringLiteral("HANDLEMANIDX")}, key, {QStringLiteral("BEIM_EMPLOYEE")}))
                return c.fail(QStringLiteral("员工已被单据引用（%1），不能删除！").arg(*use));
            continue;
        }
        // A name or number written blank is refused by the writer's triggers (store/WriteScope.cpp,
        // kRequiredColumns) with this same text; asked here too, before the number is looked up as a
        // duplicate. An employee stored blank keeps its other columns changeable.
        for (const char* field : {"EMPLOYEENAME", "EMPLOYEENUMBER"})
            if (changedField(*delta, r, field) && blankText(valueOf(*delta, r, field).toString()))
                return c.fail(QStringLiteral("员工名称，编码必须不能为空！"));
        const QString number = valueOf(*delta, r, "EMPLOYEENUMBER").toString().trimmed();
        if (changedField(*delta, r, "EMPLOYEENUMBER") &&
            count(db, QStringLiteral("SELECT count(*) FROM BEIM_EMPLOYEE WHERE EMPLOYEENUMBER = ?1 COLLATE NOCASE AND IDX <> ?2"),
                  {Variant(number), Variant(r.kind == ChangeKind::Insert ? int64_t(0) : rowKey(*delta, r))}) > 0)
            return c.fail(QStringLiteral("该编号已经存在！（重复键 %1）").arg(number.left(30)));
        if (!changedField(*delta, r, "PERSONSORTIDX")) continue;
        const int64_t sort = valueOf(*delta, r, "PERSONSORTIDX").toInt64();
        if (sort <= 0 || count(db, QStringLiteral("SELECT count(*) FROM BEIM_EMPLOYEESORT WHERE IDX = ?1"), {Variant(sort)}) == 0)
            return c.fail(QStringLiteral("必须选择员工类别！"));
        if (employeeSortHasChildren(db, sort)) return c.fail(QStringLiteral("当前类别不是最末级结点！"));
    }
    applyDelta(db, QStringLiteral("BEIM_EMPLOYEE"), *delta, c.who.userName);
    return true;
}

// Category changes: a category with sub-categories or employees is not removed.
bool updateEmployeeSort(CommandContext& c) {
    bool result = true;
    const DeltaPacket* delta = lists::deltaToApply(c, 0, &result);
    if (!delta) return result;
    sqlite3* db = c.accountDb();
    for (const DeltaRow& r : delta->rows) {
        // A blank code is refused by the writer's triggers (store/WriteScope.cpp, kRequiredColumns).
        if (r.kind != ChangeKind::Delete) continue;
        const int64_t key = rowKey(*delta, r);
        if (employeeSortHasChildren(db, key)) return c.fail(QStringLiteral("非末结点不能删除！"));
        if (count(db, QStringLiteral("SELECT count(*) FROM BEIM_EMPLOYEE WHERE PERSONSORTIDX = ?1"), {Variant(key)}) > 0)
            return c.fail(QStringLiteral("该结点已被其它表引用，无法删除！"));
    }
    applyDelta(db, QStringLiteral("BEIM_EMPLOYEESORT"), *delta, c.who.userName);
    return true;
}

// ------------------------------------------------------------------------------------ partners

// QDataByInt: -1 the structure of an empty partner record, else the partner of that IDX.
bool getTradutByTrdUtID(CommandContext& c) {
    answerRows(c, 2, c.accountDb(), QStringLiteral("SELECT * FROM BEIM_TRADEUNIT WHERE IDX = ?1"), {Variant(argInt(c.args[1]))});
    return true;
}

// QDataByInt: -1 or 0 every partner category, else the category of that IDX.
bool getTraUnitSortByStId(CommandContext& c) {
    const int64_t key = argInt(c.args[1]);
    const QString cols = QStringLiteral("SELECT IDX, PareantIDX, SortCode, SortName FROM BEIM_TRADEUNITSORT");
    if (key <= 0)
        answerRows(c, 2, c.accountDb(), cols + QStringLiteral(" ORDER BY SortCode"));
    else
        answerRows(c, 2, c.accountDb(), cols + QStringLiteral(" WHERE IDX = ?1"), {Variant(key)});
    return true;
}

// QDataByInt: the partner card (one partner; every partner for 0 or less). An unknown IDX answers
// an empty packet.
bool getTradeunit(CommandContext& c) {
    const int64_t key = argInt(c.args[1]);
    const QString cols = QStringLiteral(
        "SELECT IDX, UNITNAME, UNITCODE, SPELLCODE, AREAIDX, LINKMAN, SORTIDX, TELEPHONE, HANDSET, FAX, ADRRESS, RECEIVE, "
        "TRANSITTYPEIDX, DEAL, OPENBANK, OPENACCOUNT, RETEPAYINGID, SHORTNAME FROM BEIM_TRADEUNIT");
    if (key <= 0)
        answerRows(c, 2, c.accountDb(), cols + QStringLiteral(" WHERE 1 = 1") + QStringLiteral(" ORDER BY UNITCODE"));
    else
        answerRows(c, 2, c.accountDb(), cols + QStringLiteral(" WHERE IDX = ?1"), {Variant(key)});
    return true;
}

// The list rows of the partner list window for a code: empty = every partner; "," + field number +
// "," + text = the partners whose field holds the text; otherwise a category code and its subtree.
bool listPartners(CommandContext& c, const QString& code, int packetArg) {
    sqlite3* db = c.accountDb();
    PartnerFilter f;
    QString error;
    if (!parseListCode(code, &f, &error)) return c.fail(error);
    c.args[size_t(packetArg)] = Variant(partnerListRows(db, f));
    return true;
}

bool getTraUnitBySortCode(CommandContext& c) { return listPartners(c, c.args[1].toString(), 2); }
bool getProvideInfo(CommandContext& c) { return listPartners(c, QString(), 2); }

// QDataByInt: the number of partners filed under the category.
bool getTraUtQTyBySortID(CommandContext& c) {
    c.args[2] = Variant(int32_t(count(c.accountDb(), QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNIT WHERE SORTIDX = ?1"), {Variant(argInt(c.args[1]))})));
    return true;
}

bool updateTradeUt(CommandContext& c) {
    bool result = true;
    const DeltaPacket* delta = lists::deltaToApply(c, 0, &result);
    if (!delta) return result;  // nothing changed: a successful no-op
    sqlite3* db = c.accountDb();
    // A partner deleted here goes by its key: every row is held to what the client loaded first.
    refuseStaleRows(db, QStringLiteral("BEIM_TRADEUNIT"), *delta);
    DeltaPacket rest = *delta;
    rest.rows.clear();
    for (const DeltaRow& r : delta->rows) {
        if (r.kind == ChangeKind::Delete) {
            QString error;
            if (!deletePartner(db, rowKey(*delta, r), &error)) return c.fail(error);
            continue;
        }
        // A name or code written blank is refused by the writer's triggers (store/WriteScope.cpp,
        // kRequiredColumns) with this same text; asked here too, before the code is looked up as a
        // duplicate. A partner stored blank keeps its other columns changeable.
        for (const char* field : {"UNITNAME", "UNITCODE"})
            if (changedField(*delta, r, field) && blankText(valueOf(*delta, r, field).toString()))
                return c.fail(QStringLiteral("单位名称，编码必须不能为空！"));
        const QString code = valueOf(*delta, r, "UNITCODE").toString().trimmed();
        const int64_t self = r.kind == ChangeKind::Insert ? 0 : rowKey(*delta, r);
        if (changedField(*delta, r, "UNITCODE") &&
            count(db, QStringLiteral("SELECT count(*) FROM BEIM_TRADEUNIT WHERE UNITCODE = ?1 COLLATE NOCASE AND IDX <> ?2"), {Variant(code), Variant(self)}) >
                0)
            return c.fail(QStringLiteral("该编号已经存在！（重复键 %1）").arg(code.left(30)));
        if (changedField(*delta, r, "SORTIDX")) {
            QString error;
            if (!partnerSortIsLeaf(db, valueOf(*delta, r, "SORTIDX").toInt64(), &error)) return c.fail(error);
        }
        if (r.kind == ChangeKind::Modify && changedField(*delta, r, "STOPUSE") && valueOf(*delta, r, "STOPUSE").toBool()) {
            const PartnerBalance b = partnerBalance(db, self);
            if (b.receivable != 0.0 || b.payable != 0.0) return c.fail(QStringLiteral("有往来账不能停用！"));
        }
        rest.rows.push_back(r);
    }
    if (!rest.rows.empty()) applyDelta(db, QStringLiteral("BEIM_TRADEUNIT"), rest, c.who.userName, StaleRows::Checked);
    return true;
}

// UDeltaData(account set, user name, var delta, var flag, var IDX of the partner, command). The delta,
// where the list sends one, is the partner's row as the list loaded it, deleted: a partner another user
// changed since is refused rather than removed with his change (store/Resolver.h).
bool deleteTradeUnit(CommandContext& c) {
    const int64_t idx = c.args[4].toInt64();
    if (idx <= 0) return c.fail(QStringLiteral("没有指定往来单位"));
    if (const DeltaPacket* loaded = c.args[2].delta()) {
        for (const DeltaRow& r : loaded->rows)
            if (r.kind != ChangeKind::Delete || rowKey(*loaded, r) != idx) return c.fail(QStringLiteral("没有指定往来单位"));
        refuseStaleRows(c.accountDb(), QStringLiteral("BEIM_TRADEUNIT"), *loaded);
    }
    QString error;
    if (!deletePartner(c.accountDb(), idx, &error)) return c.fail(error);
    return true;
}

// UDeltaData with an empty delta: the pinyin initials of every partner name.
bool updateGoodsPinyin(CommandContext& c) {
    exec(c.accountDb(), "UPDATE BEIM_TRADEUNIT SET SPELLCODE = fun_GetPY(UNITNAME)");
    return true;
}

bool updateTradeUtben(CommandContext& c) {
    if (!c.who.hasUser()) return c.fail(QStringLiteral("用户未登录"));
    bool result = true;
    const DeltaPacket* delta = lists::deltaToApply(c, 0, &result);
    if (!delta) return result;
    // A blank short name is refused by the writer's triggers (store/WriteScope.cpp, kRequiredColumns).
    applyDelta(c.accountDb(), QStringLiteral("BEIM_TRADEUNITBEN"), *delta, c.who.userName);
    return true;
}

constexpr Reach kEmployees = unscoped("employees and their categories");
constexpr Reach kPartnerLists = scopedBy(kPartners, "partner lists and maintenance: the pickers answer the granted partners");
constexpr CommandDef kBSCEPartnersCommands[] = {
    {"QBSCEGetEmployeeSortInfo", "QDataByInt", Access::Read, 0, 0, &getEmployeeSortInfo, Scope::Account, kEmployees},
    {"QBSCEGetEmployeeBySort", "QDataByStr", Access::Read, 0, 0, &getEmployeeBySort, Scope::Account, kEmployees},
    {"QBSCEGetEmployee", "QDataByInt", Access::Read, 0, 0, &getEmployee, Scope::Account, kEmployees},
    {"QBSCEGetBrotherEmploy", "QDataByIntAndStr", Access::Read, 0, 0, &getBrotherEmploy, Scope::Account, kEmployees},
    {"QBSCEGetEplQtyBySortId", "QDataByInt", Access::Read, 0, 0, &getEplQtyBySortId, Scope::Account, kEmployees},
    {"UBSCEUpdateEmployee", "UDeltaData", Access::Write, roEmployManage, 2 | 4, &updateEmployee, Scope::Account, kEmployees},
    {"UBSCEUpdateEmployeeSortInfo", "UDeltaData", Access::Write, roEmployManage, 2 | 4, &updateEmployeeSort, Scope::Account, kEmployees},
    {"QBSCEGetTradutByTrdUtID", "QDataByInt", Access::Read, 0, 0, &getTradutByTrdUtID, Scope::Account, kPartnerLists},
    {"QBSCEGetTraUnitSortByStId", "QDataByInt", Access::Read, 0, 0, &getTraUnitSortByStId, Scope::Account, kPartnerLists},
    {"QBSCEGetTradeunit", "QDataByInt", Access::Read, 0, 0, &getTradeunit, Scope::Account, kPartnerLists},
    {"QBSCEGetTraUnitBySortCode", "QDataByStr", Access::Read, 0, 0, &getTraUnitBySortCode, Scope::Account, kPartnerLists},
    {"QBSCEGetTraUnitBySDUSRID", "QDataByStr", Access::Read, 0, 0, &getTraUnitBySortCode, Scope::Account, kPartnerLists},
    {"QBSCEGetProvideInfo", "QDataByInt", Access::Read, 0, 0, &getProvideInfo, Scope::Account, kPartnerLists},
    {"QBSCEGetTraUtQTyBySortID", "QDataByInt", Access::Read, 0, 0, &getTraUtQTyBySortID, Scope::Account, kPartnerLists},
    {"UBSCEUpdateTradeUt", "UDeltaData", Access::Write, roBscTradeUnit, 2 | 4, &updateTradeUt, Scope::Account, kPartnerLists},
    // There is no delete bit in a rights mask: removing a partner takes the right to change partners.
    {"UBSCEDeleteTradeUnit", "UDeltaData", Access::Write, roBscTradeUnit, 4, &deleteTradeUnit, Scope::Account, kPartnerLists},
    {"UBSCEUpdateGoodsPinyin", "UDeltaData", Access::Write, roBscTradeUnit, 2 | 4, &updateGoodsPinyin, Scope::Account,
     writingPast(kPartnerLists, "the pinyin initials of every partner are made from its name, for every user")},
    {"UBSCEUpdateTradeUtben", "UDeltaData", Access::Write, roOpenAccount, 1, &updateTradeUtben, Scope::Account, kPartnerLists},
};

}  // namespace

void registerBSCEPartners(CommandRegistry& r) { r.add(kBSCEPartnersCommands); }

}  // namespace belq::server
