/*
 * Serves three client methods on the session's account-set database. GetDataBySqlStr builds a
 * select from client text, but only after the account set, the table name and the table's
 * existence check out. It runs the select only if the text translates to one statement that SQLite
 * reports as read-only, and sends the rows back in wire form. GetGridData reads a grid's stored
 * layout. UpdateGridData writes the layout back, limited to the GridItem columns free SQL may
 * change and to the grid's own items, then checks the stored rows against the settings bounds.
 */
#include "ServiceMethods.h"

#include "QueryMethods.h"
#include "store/Packet.h"
#include "store/Resolver.h"
#include "store/SqlText.h"

#include <QRegularExpression>

#include <QSet>
#include <optional>

namespace belq::server {

namespace {

// True for a null pointer, an empty text or one of only whitespace; after sqlite3_prepare_v2 it
// tells whether the leftover tail could hold a second statement.
bool onlyBlanks(const char* p) {
    for (; p && *p; ++p)
        if (!isspace(static_cast<unsigned char>(*p))) return false;
    return true;
}

}  // namespace

void mainGetDataBySqlStr(VariantList& args, const Identity& who, DbPool& pool, EncodedArgs* encoded) {
    QString error;
    bool ok = false;
    std::shared_ptr<const wire::EncodedPacket> result;
    try {
        // Accepts a bare identifier, optionally in brackets and optionally after a dbo. prefix,
        // and captures the name alone: "[dbo].[GridItem]" and "dbo.GridItem" both give GridItem,
        // while "other.GridItem" or "GridItem x" fail to match.
        static const QRegularExpression ident(QStringLiteral("^(?:\\[?dbo\\]?\\.)?\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?$"),
                                              QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = ident.match(args[0].toString().trimmed());
        // The checks run in order and the first that fails sets the only error text: no account
        // set in the session, an account-set argument other than the session's, then a name the
        // pattern rejects.
        if (!who.hasAccount()) {
            error = QStringLiteral("未选择帐套");
        } else if (args[4].toInt() != who.accountIdx) {
            error = QStringLiteral("拒绝访问：只能查询当前帐套");
        } else if (!m.hasMatch()) {
            error = QStringLiteral("表名不正确");
        } else {
            sqlite3* db = pool.get(who.databaseName);
            const QString table = m.captured(1);
            // A name with no columns in this database counts as no table; the name echoed back is
            // cut to 64 characters.
            if (tableColumns(db, table).isEmpty()) {
                error = QStringLiteral("表 %1 不存在").arg(table.left(64));
            } else {
                // The select list and the two trailing texts go in verbatim, so they may carry
                // joins, where and order clauses; the result is held in check by the tests after
                // translation, not by this string.
                const QString tsql =
                    QStringLiteral("select ") + args[1].toString() + QStringLiteral(" from ") + table + args[2].toString() + args[3].toString();
                QStringList statements;
                // A failed translation leaves its own text in error; more than one statement is
                // refused before anything is prepared.
                if (translateBatch(tsql, &statements, &error)) {
                    if (statements.size() != 1) {
                        error = QStringLiteral("只能执行一条查询语句");
                    } else {
                        // Ends before the server commits.
                        std::optional<FreeSqlGuard> guard(std::in_place, db, freeSqlCaller(who), statements.front());
                        const QByteArray u = statements.front().toUtf8();
                        sqlite3_stmt* raw = nullptr;
                        const char* tail = nullptr;
                        // A prepare failure is thrown and becomes the error text in the catch
                        // below, and the guard ends as the stack unwinds.
                        if (sqlite3_prepare_v2(db, u.constData(), int(u.size()), &raw, &tail) != SQLITE_OK) throw DbError(errorText(db));
                        // Finalizes the statement on every way out of this block, including a
                        // throw from stepToWire.
                        struct Fin {
                            sqlite3_stmt* s;
                            ~Fin() { sqlite3_finalize(s); }
                        } fin{raw};
                        // The prepared text must be all of the statement (only blanks after it),
                        // SQLite must report it read-only, and it must return columns; a write, a
                        // second statement past the first, or a statement with no result columns
                        // is refused.
                        if (!raw || !onlyBlanks(tail) || !sqlite3_stmt_readonly(raw) || sqlite3_column_count(raw) == 0) {
                            error = QStringLiteral("只能执行一条查询语句");
                        } else {
                            result = stepToWire(raw, true);
                            ok = true;
                        }
                        // Ends the guard explicitly once the rows are read, while the statement is
                        // still open; fin finalizes it only at the end of the block.
                        guard.reset();
                    }
                }
            }
        }
    } catch (const DbError& e) {
        // Any DbError from the pool, the table lookup or the statement clears the flag and becomes
        // the error text.
        ok = false;
        error = e.text();
    }
    // The rows go out in their wire form, in place of the packet argument.
    args[6] = ok ? Variant() : Variant(error);
    args[8] = Variant(ok);
    // Only a success adds an encoded entry, so a refusal answers with the text alone in argument
    // 6.
    if (ok) encoded->emplace_back(6, std::move(result));
}

// Reads the grid's frozen-column count and record limit, then its items in display order
// (ItemIndex, ties broken by ID); a grid with no GridList row keeps 0 and -1, and a null
// RecordLimit also answers -1.
void queryGetGridData(QueryContext& c) {
    guardedMethod(c, 6, "GetGridData", [&](QString* error) {
        if (!leadIsSession(c, error)) return false;
        sqlite3* db = c.pool.get(c.who.databaseName);
        const int64_t grid = c.args[3].toInt();
        int frozen = 0;
        int limit = -1;
        {
            Stmt st(db, QStringLiteral("SELECT FixedCols, RecordLimit FROM GridList WHERE ID = ?1"));
            st.bind(1, grid);
            if (st.step()) {
                // The stored 64-bit values are cut to int here, as both answer arguments are
                // 32-bit.
                frozen = int(st.int64(0));
                limit = st.isNull(1) ? -1 : int(st.int64(1));
            }
        }
        Stmt items(db, QStringLiteral("SELECT ID, ListID, ItemIndex, ItemName, ShowName, FieldName, Width, Color, Visible, "
                                      "SumType, FieldType FROM GridItem WHERE ListID = ?1 ORDER BY ItemIndex, ID"));
        items.bind(1, grid);
        c.args[4] = Variant(int32_t(frozen));
        c.args[5] = Variant(int32_t(limit));
        answerArg(c.args, c.encoded, 6, items.get());
        return true;
    });
}

// The argument kind, the settings right and the grid's existence are all checked before anything
// is written; then the two numbers are written, then each changed editable column of each item,
// and last the stored rows are checked against the bounds.
void queryUpdateGridData(QueryContext& c) {
    guardedMethod(c, 6, "UpdateGridData", [&](QString* error) {
        if (!leadIsSession(c, error)) return false;
        const Variant& d = c.args[6];
        const DeltaPacket* delta = d.delta();
        // Accepts a null argument, a delta, or a plain packet with no rows (nothing to change);
        // any other packet is refused.
        if (!d.isNull() && !delta && !(d.packet() && d.packet()->rows.empty())) {
            *error = QStringLiteral("参数不是变更数据包");
            return false;
        }
        sqlite3* db = c.pool.get(c.who.databaseName);
        // The layouts are shared by every user: the grid configuration's right, as free SQL's writes of
        // GridItem ask.
        if (const QString refused = settingsRightRefusal(db, c.who.userIdx, "GRIDITEM"); !refused.isEmpty()) {
            *error = refused;
            return false;
        }
        const int64_t grid = c.args[3].toInt64();
        {
            Stmt st(db, QStringLiteral("SELECT count(*) FROM GridList WHERE ID = ?1"));
            st.bind(1, grid);
            st.step();
            if (st.int64(0) == 0) {
                *error = QStringLiteral("单据格式 %1 不存在").arg(grid);
                return false;
            }
        }
        // Stored as sent (never cut to 32 bits): the bounds below judge them.
        exec(db, QStringLiteral("UPDATE GridList SET FixedCols = ?1, RecordLimit = ?2 WHERE ID = ?3"), c.args[4].toInt64(), c.args[5].toInt64(), grid);
        std::vector<int64_t> written;
        if (delta) {
            // The columns any layout write may change (those of free SQL's rule for GridItem: caption,
            // width, visibility, order, colour); the item's key, grid, field and type never change.
            QStringList editable;
            // A field name reaches the UPDATE text below only if it passed this test.
            for (const FieldDef& f : delta->fields)
                if (freeSqlWriteAllowed("GRIDITEM", SQLITE_UPDATE, f.name.toUtf8().constData())) editable << f.name;
            const int idField = delta->fieldIndex(QStringLiteral("ID"));
            if (idField < 0) {
                *error = QStringLiteral("变更数据包缺少 ID");
                return false;
            }
            // The columns are held to what the client loaded, field by field, as every delta is.
            DeltaPacket loaded = *delta;
            for (DeltaRow& r : loaded.rows) {
                // An insert or delete is refused before any item is written.
                if (r.kind != ChangeKind::Modify) {
                    *error = QStringLiteral("单据格式只能修改已有的列");
                    return false;
                }
                // A shorter change mask is padded with false so that every field index can be
                // cleared.
                if (r.changed.size() < size_t(loaded.fields.size())) r.changed.resize(size_t(loaded.fields.size()), false);
                for (int f = 0; f < loaded.fields.size(); ++f)
                    if (!editable.contains(loaded.fields[f].name)) r.changed[size_t(f)] = false;
            }
            refuseStaleRows(db, QStringLiteral("GridItem"), loaded, QStringLiteral("ID"));
            for (const DeltaRow& r : delta->rows) {
                // The row is keyed by its original ID, not by a value the client may have changed.
                const int64_t id = r.original.at(size_t(idField)).toInt64();
                written.push_back(id);
                for (const QString& col : editable) {
                    const int f = delta->fieldIndex(col);
                    // A field beyond the row's change mask counts as unchanged.
                    if (f < 0 || size_t(f) >= r.changed.size() || !r.changed[size_t(f)]) continue;
                    Stmt up(db, QStringLiteral("UPDATE GridItem SET %1 = ?1 WHERE ID = ?2 AND ListID = ?3").arg(col));
                    bindVariant(up.get(), 1, r.current.at(size_t(f)));
                    up.bind(2, id).bind(3, grid);
                    up.step();
                    // No changed row means no item with that ID in this grid, so an item of
                    // another grid cannot be edited through this one.
                    if (sqlite3_changes(db) == 0) {
                        *error = QStringLiteral("单据格式的列 %1 不属于该单据").arg(id);
                        return false;
                    }
                }
            }
        }
        // What was written keeps the bounds free SQL's writes keep: the grid still loads.
        for (const auto& [table, keys] : {std::pair{"GRIDLIST", std::vector<int64_t>{grid}}, std::pair{"GRIDITEM", written}}) {
            *error = settingsRowRefusal(db, table, keys);
            if (!error->isEmpty()) return false;
        }
        return true;
    });
}

}  // namespace belq::server
