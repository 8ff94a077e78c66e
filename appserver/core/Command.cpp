/*
 * Implements the command context's account lookup and answer writing, the case-insensitive command
 * registry and the rights check. answer() streams a statement's rows into an argument's wire form,
 * empties cost columns when the dispatcher set hiddenCostTable, and records which arguments it
 * emptied. answerRowsOf builds on accountDb() and answer().
 */
#include "Command.h"

namespace belq::server {

sqlite3* CommandContext::accountDb() {
    if (!who.hasAccount()) throw DbError(QStringLiteral("未选择帐套"));
    return pool.get(who.databaseName);
}

void CommandContext::answer(size_t arg, sqlite3_stmt* st, const AnswerShape* shape) {
    if (!hiddenCostTable) return answerArg(args, encoded, arg, st, shape);
    // Works on a local copy of the shape (or a default one), so blankCosts leaves the caller's
    // shape unchanged.
    AnswerShape shaped = shape ? *shape : AnswerShape();
    shaped.blankCosts(st, hiddenCostTable);
    answerArg(args, encoded, arg, st, &shaped);
    costsHiddenIn.push_back(arg);
}

bool CommandContext::answerRowsOf(const QString& sql) {
    Stmt st(accountDb(), sql);
    // The integer comes from argument 1 and is bound as ?1; the rows answer argument 2.
    st.bind(1, int64_t(args[1].toInt()));
    answer(2, st.get());
    return true;
}

void CommandRegistry::add(std::span<const CommandDef> table) {
    for (const CommandDef& d : table) {
        const QString key = QString::fromLatin1(d.name).toUpper();
        // Q_ASSERT_X checks only in debug builds; otherwise a repeated name replaces the earlier
        // row in the hash.
        Q_ASSERT_X(!byName_.contains(key), "CommandRegistry", d.name);
        byName_.insert(key, &d);
    }
}

const CommandDef* CommandRegistry::find(const QString& name) const { return byName_.value(name.toUpper(), nullptr); }

bool userHasRight(sqlite3* db, int userIdx, int rightsObject, int bits) {
    // User 1 and a non-positive rights object pass without a query.
    if (userIdx == 1 || rightsObject <= 0) return true;
    Stmt st(db, QStringLiteral("SELECT PURVIEWIDX FROM STM_OPRATORPURVIEW WHERE OPRATORIDX = ?1 AND OBJECTIDX = ?2"));
    st.bind(1, int64_t(userIdx)).bind(2, int64_t(rightsObject));
    // A user may hold several rows for one object; any row sharing a bit passes. With bits 0x2 and
    // rows 0x1 and 0x3, the second gives 0x3 & 0x2 = 0x2, so the result is true.
    while (st.step())
        if ((st.int64(0) & bits) != 0) return true;
    return false;
}

}  // namespace belq::server
