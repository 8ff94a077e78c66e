#include "Resolver.h"

#include "FreeSqlPolicy.h"
#include "Packet.h"
#include "Store.h"
#include "WriteQueue.h"

#include <QHash>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace belq::server {

namespace {

// References that refuse a delete, for tables whose links are not declared as foreign keys (their
// "none" value is 0, which a foreign key would not accept): parent table, child table, child column.
// Grant rows are no reference: they go with their item (store/WriteScope.h).
struct Reference {
    const char* parent;
    const char* child;
    const char* column;
};
constexpr Reference kReferences[] = {
    {"BEIM_UNIT", "BEIM_GOODSUB", "UNITIDX"}, {"BEIM_GOODS", "BEIM_STOINFOR", "GOODSIDX"}, {"DEIM_STM", "BEIM_STOINFOR", "STMIDX"},
    {"STM_USRGROUP", "STM_USR", "GRPIDX"},    {"BEIM_GOODSORT", "BEIM_GOODS", "SORTIDX"},  {"BEIM_TRADEUNITSORT", "BEIM_TRADEUNIT", "SORTIDX"},
};

void checkReferences(sqlite3* db, const QString& table, int64_t key) {
    for (const Reference& r : kReferences) {
        if (table.compare(QLatin1String(r.parent), Qt::CaseInsensitive) != 0) continue;
        if (!describedTable(r.child).has(r.column)) continue;
        if (exists(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?1 LIMIT 1").arg(QLatin1String(r.child), QLatin1String(r.column)), key))
            throw DbError(
                QStringLiteral("DELETE 语句与 REFERENCE 约束冲突。该冲突发生于表 \"%1\", column '%2'。").arg(QLatin1String(r.child), QLatin1String(r.column)),
                SQLITE_CONSTRAINT_FOREIGNKEY);
    }
}

// The statements of one delta or key reservation: those kept on the writer connection while one of its
// commands runs, else `own` (made for the call).
StmtCache& statementsFor(sqlite3* db, StmtCache& own) {
    StmtCache* kept = WriteQueue::statements(db);
    return kept ? *kept : own;
}

// Inserted rows per statement (fewer when the row's parameters would pass the engine's limit).
constexpr int kRowsPerInsert = 32;

// Whether the write running on this thread is made from copies without cost figures.
thread_local bool tCostsHidden = false;

bool isAudit(const QString& upper) {
    return upper == QLatin1String("BUILDPSN") || upper == QLatin1String("BUILDATE") || upper == QLatin1String("UPDATEPSN") ||
           upper == QLatin1String("UPDATEDAY") || upper == QLatin1String("UPDATEDEGREE");
}

}  // namespace

QString constraintText(int code, const QString& engineText, const QString& table, bool deleting) {
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
        return QStringLiteral("违反了 UNIQUE KEY 约束。不能在对象 '%1' 中插入重复键。(%2)").arg(table, engineText);
    if (code == SQLITE_CONSTRAINT_FOREIGNKEY) {
        const QString where = table.isEmpty() ? QString() : QStringLiteral("表 '%1'。").arg(table);
        if (deleting) return QStringLiteral("DELETE 语句与 REFERENCE 约束冲突。") + where;
        return QStringLiteral("语句与 FOREIGN KEY 约束冲突。") + where;
    }
    return engineText;
}

int64_t takeKeys(sqlite3* db, const QString& table, int64_t count) {
    if (!Store::validName(table)) throw DbError(QStringLiteral("无效的表名"));
    StmtCache own(db);
    StmtCache& cache = statementsFor(db, own);
    int64_t next = 1;
    {
        Stmt& st = cache(QStringLiteral("SELECT max(IDXVAL) FROM stm_idx WHERE TBLNAM = ?1 COLLATE NOCASE"));
        const ResetOnExit done{st.get()};
        st.bind(1, table);
        if (st.step() && !st.isNull(0)) next = st.int64(0);
    }
    {
        Stmt& st = cache(QStringLiteral("SELECT max(IDX) FROM %1").arg(table));
        const ResetOnExit done{st.get()};
        if (st.step() && !st.isNull(0)) {
            const int64_t top = st.int64(0);
            if (top >= kMaxKey) throw DbError(QStringLiteral("表 %1 的键值已用完，不能再添加记录").arg(table));
            next = std::max(next, top + 1);
        }
    }
    if (next < 1) next = 1;
    int64_t after = 0;
    if (count < 1 || __builtin_add_overflow(next, count, &after) || after - 1 > kMaxKey)
        throw DbError(QStringLiteral("表 %1 的键值已用完，不能再添加记录").arg(table));
    Stmt& up = cache(QStringLiteral("UPDATE stm_idx SET IDXVAL = ?1, DTE = ?2 WHERE TBLNAM = ?3 COLLATE NOCASE"));
    const ResetOnExit updated{up.get()};
    up.bind(1, after).bind(2, todayText()).bind(3, table);
    up.step();
    if (sqlite3_changes(db) == 0) {
        Stmt& ins = cache(QStringLiteral("INSERT INTO stm_idx (TBLNAM, DTE, IDXVAL) VALUES (?1, ?2, ?3)"));
        const ResetOnExit inserted{ins.get()};
        ins.bind(1, table).bind(2, todayText()).bind(3, after);
        ins.step();
    }
    return next;
}

std::vector<int64_t> applyDelta(sqlite3* db, const QString& table, const DeltaPacket& delta, const QString& user, StaleRows stale) {
    std::vector<int64_t> keys;
    if (!Store::validName(table)) throw DbError(QStringLiteral("无效的表名"));
    const QHash<QString, QString> cols = tableColumns(db, table);
    if (cols.isEmpty()) throw DbError(QStringLiteral("对象名 '%1' 无效。").arg(table));
    if (stale == StaleRows::Refuse) refuseStaleRows(db, table, delta);
    const bool hasIdx = cols.contains(QStringLiteral("IDX"));

    // Field i of the delta -> real column name, or empty when it is not written.
    const int nf = int(delta.fields.size());
    QVector<QString> colOf(nf);
    int idxField = -1;
    for (int i = 0; i < nf; ++i) {
        const QString up = delta.fields[i].name.toUpper();
        if (up == QLatin1String("IDX")) {
            idxField = i;
            continue;
        }
        if (isAudit(up)) continue;
        auto it = cols.constFind(up);
        if (it != cols.constEnd()) colOf[i] = it.value();
    }
    const bool hasBuildPsn = cols.contains(QStringLiteral("BUILDPSN"));
    const bool hasBuildDate = cols.contains(QStringLiteral("BUILDATE"));
    const bool hasUpdPsn = cols.contains(QStringLiteral("UPDATEPSN"));
    const bool hasUpdDay = cols.contains(QStringLiteral("UPDATEDAY"));
    const bool hasUpdDeg = cols.contains(QStringLiteral("UPDATEDEGREE"));
    const QString now = nowText();

    int64_t inserts = 0;
    for (const DeltaRow& r : delta.rows)
        if (r.kind == ChangeKind::Insert) ++inserts;
    int64_t nextKey = 0;
    if (inserts > 0 && hasIdx) nextKey = takeKeys(db, table, inserts);

    // The audit texts, bound as they stand, and one UTF-8 buffer per row of a statement and field that
    // an inserted row's text is written into and bound from, so a row's texts cost no allocation
    // (each statement is unbound once its rows are in, while these still stand).
    const QByteArray userUtf8 = user.toUtf8(), nowUtf8 = now.toUtf8();
    // Inserted rows that carry the same fields go in statements of several rows each: every statement
    // into a table with an AUTOINCREMENT key looks its counter up in sqlite_sequence, a scan of one row
    // per such table of the account set, which one-row statements paid for every row. The keys are the
    // server's (bound), so each row's key is known as before; without an IDX column a row's key is
    // the engine's rowid, read after each one-row statement.
    const int perRow = (hasIdx ? 1 : 0) + nf + (hasBuildPsn ? 1 : 0) + (hasBuildDate ? 1 : 0) + (hasUpdDeg ? 1 : 0);
    const int rowsPerInsert = hasIdx ? std::max(1, std::min(kRowsPerInsert, sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) / std::max(1, perRow))) : 1;
    std::vector<QByteArray> textOf(static_cast<size_t>(nf) * size_t(rowsPerInsert));
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    StmtCache own(db);
    StmtCache& cache = statementsFor(db, own);
    std::unordered_map<std::string, sqlite3_stmt*> insertFor;
    auto prepared = [&](const QString& sql) { return cache(sql).get(); };
    auto run = [&](sqlite3_stmt* st, bool deleting) {
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            const int code = sqlite3_extended_errcode(db);
            throw DbError(constraintText(code, errorText(db), table, deleting), code);
        }
    };
    auto originalKey = [&](const DeltaRow& r, int64_t* key) {
        const VariantList& src = r.original.empty() ? r.current : r.original;
        if (idxField < 0 || size_t(idxField) >= src.size() || src[size_t(idxField)].isNull()) return false;
        *key = src[size_t(idxField)].toInt64();
        return true;
    };
    // The fields an inserted row carries ('1') pick its columns.
    auto shapeOf = [&](const DeltaRow& r) {
        std::string shape(size_t(nf), '0');
        for (int i = 0; i < nf; ++i)
            if (!colOf[i].isEmpty() && size_t(i) < r.current.size() && !r.current[size_t(i)].isNull()) shape[size_t(i)] = '1';
        return shape;
    };
    // Inserts rows [from, from + n) of one shape with one statement (made once per shape and count).
    auto insertRows = [&](size_t from, int n, const std::string& shape) {
        std::string key = shape;
        key += '#';
        key += std::to_string(n);
        sqlite3_stmt* st;
        auto found = insertFor.find(key);
        if (found != insertFor.end()) {
            st = found->second;
        } else {
            QString names, marks;
            auto add = [&](const QString& name) {
                if (!names.isEmpty()) {
                    names += QLatin1Char(',');
                    marks += QLatin1Char(',');
                }
                names += name;
                marks += QLatin1Char('?');
            };
            if (hasIdx) add(QStringLiteral("IDX"));
            for (int i = 0; i < nf; ++i)
                if (shape[size_t(i)] == '1') add(colOf[i]);
            if (hasBuildPsn) add(QStringLiteral("BUILDPSN"));
            if (hasBuildDate) add(QStringLiteral("BUILDATE"));
            if (hasUpdDeg) add(QStringLiteral("UPDATEDEGREE"));
            if (names.isEmpty()) throw DbError(QStringLiteral("没有可插入的字段"));
            const QString row = QLatin1Char('(') + marks + QLatin1Char(')');
            QString rows = row;
            for (int j = 1; j < n; ++j) rows += QLatin1Char(',') + row;
            st = prepared(QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(table, names, rows));
            insertFor.emplace(std::move(key), st);
        }
        const ResetOnExit done{st};
        int b = 1;
        for (int j = 0; j < n; ++j) {
            const DeltaRow& r = delta.rows[from + size_t(j)];
            if (hasIdx) {
                keys.push_back(nextKey);
                sqlite3_bind_int64(st, b++, nextKey++);
            }
            for (int i = 0; i < nf; ++i) {
                if (shape[size_t(i)] != '1') continue;
                const Variant& v = r.current[size_t(i)];
                if (const PacketText* text = v.get_if<PacketText>()) {
                    // Checked UTF-8 in the bytes the delta arrived in, which outlive the statement.
                    sqlite3_bind_text(st, b++, text->bytes, int(text->size), SQLITE_STATIC);
                } else if (const QString* text = v.get_if<QString>()) {
                    QByteArray& u = textOf[size_t(j) * size_t(nf) + size_t(i)];
                    u.resize(toUtf8.requiredSpace(text->size()));
                    u.truncate(toUtf8.appendToBuffer(u.data(), *text) - u.data());
                    sqlite3_bind_text(st, b++, u.constData(), int(u.size()), SQLITE_STATIC);
                } else {
                    bindVariant(st, b++, v);
                }
            }
            if (hasBuildPsn) sqlite3_bind_text(st, b++, userUtf8.constData(), int(userUtf8.size()), SQLITE_STATIC);
            if (hasBuildDate) sqlite3_bind_text(st, b++, nowUtf8.constData(), int(nowUtf8.size()), SQLITE_STATIC);
            if (hasUpdDeg) sqlite3_bind_int(st, b++, 0);
        }
        run(st, false);
        if (!hasIdx) keys.push_back(sqlite3_last_insert_rowid(db));
    };

    for (size_t at = 0; at < delta.rows.size();) {
        const DeltaRow& r = delta.rows[at];
        switch (r.kind) {
            case ChangeKind::Insert: {
                // The run of inserted rows that follow, of the same shape, up to a statement's worth.
                const std::string shape = shapeOf(r);
                int n = 1;
                while (n < rowsPerInsert && at + size_t(n) < delta.rows.size() && delta.rows[at + size_t(n)].kind == ChangeKind::Insert &&
                       shapeOf(delta.rows[at + size_t(n)]) == shape)
                    ++n;
                insertRows(at, n, shape);
                at += size_t(n);
                continue;
            }
            case ChangeKind::Modify: {
                int64_t key;
                if (!hasIdx || !originalKey(r, &key)) throw DbError(QStringLiteral("修改的记录没有 IDX"));
                QString sets;
                std::vector<const Variant*> vals;
                for (int i = 0; i < nf; ++i) {
                    if (colOf[i].isEmpty() || size_t(i) >= r.current.size()) continue;
                    bool changed;
                    if (size_t(i) < r.changed.size())
                        changed = r.changed[size_t(i)];
                    else
                        changed = size_t(i) >= r.original.size() || !(r.original[size_t(i)] == r.current[size_t(i)]);
                    if (!changed) continue;
                    // A caller who may not see costs changes none: his copy holds them empty.
                    if (tCostsHidden && freeSqlCostColumn(table.toUtf8().constData(), colOf[i].toUtf8().constData())) continue;
                    if (!sets.isEmpty()) sets += QLatin1Char(',');
                    sets += colOf[i] + QStringLiteral("=?");
                    vals.push_back(&r.current[size_t(i)]);
                }
                if (hasUpdPsn) sets += QString(sets.isEmpty() ? "" : ",") + QStringLiteral("UPDATEPSN=?");
                if (hasUpdDay) sets += QString(sets.isEmpty() ? "" : ",") + QStringLiteral("UPDATEDAY=?");
                if (hasUpdDeg) sets += QString(sets.isEmpty() ? "" : ",") + QStringLiteral("UPDATEDEGREE=ifnull(UPDATEDEGREE,0)+1");
                if (vals.empty() && sets.isEmpty()) break;
                sqlite3_stmt* st = prepared(QStringLiteral("UPDATE %1 SET %2 WHERE IDX=?").arg(table, sets));
                const ResetOnExit done{st};
                int b = 1;
                for (const Variant* v : vals) bindVariant(st, b++, *v);
                const QByteArray u = user.toUtf8(), t = now.toUtf8();
                if (hasUpdPsn) sqlite3_bind_text(st, b++, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                if (hasUpdDay) sqlite3_bind_text(st, b++, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(st, b++, key);
                run(st, false);
                if (sqlite3_changes(db) == 0) throw DbError(staleRowText(ChangeKind::Modify, true));
                break;
            }
            case ChangeKind::Delete: {
                int64_t key;
                if (!hasIdx || !originalKey(r, &key)) throw DbError(QStringLiteral("删除的记录没有 IDX"));
                checkReferences(db, table, key);
                sqlite3_stmt* st = prepared(QStringLiteral("DELETE FROM %1 WHERE IDX=?").arg(table));
                const ResetOnExit done{st};
                sqlite3_bind_int64(st, 1, key);
                run(st, true);
                if (sqlite3_changes(db) == 0) throw DbError(staleRowText(ChangeKind::Delete, true));
                break;
            }
        }
        ++at;
    }
    return keys;
}

// ---------------------------------------------------------------- rows changed since they were loaded

CopiesWithoutCosts::CopiesWithoutCosts(bool hidden) : was(tCostsHidden) { tCostsHidden = hidden; }
CopiesWithoutCosts::~CopiesWithoutCosts() { tCostsHidden = was; }

QString staleRowText(ChangeKind kind, bool gone) {
    if (gone) return QStringLiteral("该记录在您打开后已被其他用户删除，请重新打开！");
    if (kind == ChangeKind::Delete) return QStringLiteral("该记录在您打开后已被其他用户修改，不能删除！请重新打开后再操作。");
    return QStringLiteral("该记录在您打开后已被其他用户修改，不能保存！请重新打开后再修改。");
}

bool sameAsStored(sqlite3_stmt* st, int col, const Variant& loaded, FieldType type) {
    const int stored = sqlite3_column_type(st, col);
    auto storedText = [&] { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col)); };
    if (loaded.kind() == VariantKind::Bool || type == FieldType::Boolean) {
        // A flag is set or not, whatever number or word keeps it (none is not set).
        bool is = false;
        if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT)
            is = sqlite3_column_double(st, col) != 0;
        else if (stored == SQLITE_TEXT)
            is = Variant(storedText()).toBool();
        else if (stored != SQLITE_NULL)
            return false;
        return (!loaded.isNull() && loaded.toBool()) == is;
    }
    // None and an empty text are one value to a client's field.
    const bool loadedNone = loaded.isNull() || (loaded.kind() == VariantKind::Text && loaded.toString().isEmpty());
    const bool storedNone = stored == SQLITE_NULL || (stored == SQLITE_TEXT && sqlite3_column_bytes(st, col) == 0);
    if (loadedNone || storedNone) return loadedNone && storedNone;
    if (loaded.kind() == VariantKind::DateTime || type == FieldType::Date || type == FieldType::DateTime) {
        DateTimeValue was, is;
        if (loaded.kind() == VariantKind::DateTime)
            was = loaded.toDateTime();
        else if (!DateTimeValue::fromText(loaded.toString(), &was))
            return false;
        if (stored != SQLITE_TEXT || !DateTimeValue::fromText(storedText(), &is)) return false;
        if (type == FieldType::Date) return was.date() == is.date();
        return was == is;
    }
    switch (loaded.kind()) {
        case VariantKind::Int32:
        case VariantKind::Int64:
        case VariantKind::Double: {
            double is = 0;
            if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT) {
                is = sqlite3_column_double(st, col);
            } else if (stored == SQLITE_TEXT) {
                bool ok = false;
                is = storedText().trimmed().toDouble(&ok);
                if (!ok) return false;
            } else {
                return false;
            }
            if (loaded.kind() != VariantKind::Double && stored == SQLITE_INTEGER) return loaded.toInt64() == sqlite3_column_int64(st, col);
            const double was = loaded.toDouble();
            if (type == FieldType::Currency) return std::llround(was * 10000.0) == std::llround(is * 10000.0);
            return std::fabs(was - is) <= 1e-9 * std::max({1.0, std::fabs(was), std::fabs(is)});
        }
        case VariantKind::Bytes: {
            const QByteArray& b = *loaded.get_if<QByteArray>();
            return stored == SQLITE_BLOB && sqlite3_column_bytes(st, col) == b.size() &&
                   (b.isEmpty() || std::memcmp(sqlite3_column_blob(st, col), b.constData(), size_t(b.size())) == 0);
        }
        default: {
            const QString was = loaded.toString();
            if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT) {
                bool ok = false;
                const double n = was.trimmed().toDouble(&ok);
                return ok && std::fabs(n - sqlite3_column_double(st, col)) <= 1e-9 * std::max(1.0, std::fabs(n));
            }
            if (stored != SQLITE_TEXT) return false;
            const QString is = storedText();
            // A fixed-width text comes back with its trailing blanks cut or kept alike; a date kept as
            // text in a text field by its day and time.
            if (was == is || QStringView(was).trimmed() == QStringView(is).trimmed()) return true;
            DateTimeValue wasDay, isDay;
            return DateTimeValue::fromText(was, &wasDay) && DateTimeValue::fromText(is, &isDay) && wasDay == isDay;
        }
    }
}

void refuseStaleRows(sqlite3* db, const QString& table, const DeltaPacket& delta, const QString& key) {
    if (!Store::validName(table) || !Store::validName(key)) throw DbError(QStringLiteral("无效的表名"));
    const QHash<QString, QString> cols = tableColumns(db, table);
    if (!cols.contains(key.toUpper())) return;
    const int nf = int(delta.fields.size());
    const int idxField = delta.fieldIndex(key);
    StmtCache own(db);
    StmtCache& cache = statementsFor(db, own);
    for (const DeltaRow& r : delta.rows) {
        if (r.kind == ChangeKind::Insert) continue;
        const VariantList& src = r.original.empty() ? r.current : r.original;
        if (idxField < 0 || size_t(idxField) >= src.size() || src[size_t(idxField)].isNull()) continue;  // applyDelta refuses it
        // The fields the row is held to: those a modify changes, every one a delete carries.
        QString names;
        std::vector<int> held;
        for (int i = 0; i < nf; ++i) {
            const QString up = delta.fields[i].name.toUpper();
            if (i == idxField || isAudit(up) || size_t(i) >= r.original.size()) continue;
            const auto column = cols.constFind(up);
            if (column == cols.constEnd()) continue;
            if (tCostsHidden && freeSqlCostColumn(table.toUtf8().constData(), up.toUtf8().constData())) continue;
            if (r.kind == ChangeKind::Modify) {
                const bool changed = size_t(i) < r.changed.size() ? bool(r.changed[size_t(i)])
                                                                  : size_t(i) >= r.current.size() || !(r.original[size_t(i)] == r.current[size_t(i)]);
                if (!changed) continue;
            }
            names += (names.isEmpty() ? QString() : QStringLiteral(",")) + QLatin1Char('"') + column.value() + QLatin1Char('"');
            held.push_back(i);
        }
        Stmt& st = cache(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1").arg(names.isEmpty() ? QStringLiteral("1") : names, table, key));
        const ResetOnExit done{st.get()};
        // A key is a number, or the name that keys a settings row (a text field).
        const Variant& keyValue = src[size_t(idxField)];
        const FieldType keyType = delta.fields[idxField].type;
        if (keyType == FieldType::String || keyType == FieldType::WideString)
            st.bind(1, keyValue.toString());
        else
            st.bind(1, keyValue.toInt64());
        if (!st.step()) throw DbError(staleRowText(r.kind, true));
        for (size_t k = 0; k < held.size(); ++k)
            if (!sameAsStored(st.get(), int(k), r.original[size_t(held[k])], delta.fields[held[k]].type)) throw DbError(staleRowText(r.kind, false));
    }
}

}  // namespace belq::server
