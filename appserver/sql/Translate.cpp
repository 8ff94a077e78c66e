// T-SQL batch -> SQLite statements. Works on the token tree of Tokenizer.h; nothing here rewrites raw text.
#include "Dialect.h"
#include "Tokenizer.h"

#include <QDeadlineTimer>
#include <QSet>

namespace belq::sql {

using namespace detail;

namespace {

// Whether SQLite's own LIKE may compare with `pattern` on any text within the bound of one value: its
// work is linear in the pattern and the text where every % stands at the pattern's end (a fixed start,
// which the planner may search an index for, then anything); a literal after a % is tried at every place
// of the text.
bool linearLikePattern(const QString& pattern) {
    // Only % is examined: for example 'ab%%' is linear because nothing but % follows the first %,
    // while 'a%b' and 'a%_' are not. Characters before the first %, including _, never affect the
    // result.
    const qsizetype first = pattern.indexOf(u'%');
    // A pattern without any % is compared position by position, so it counts as linear.
    if (first < 0) return true;
    for (qsizetype i = first; i < pattern.size(); ++i)
        if (pattern[i] != u'%') return false;
    return true;
}

// LIKE stays SQLite's own where its pattern is one text of linear work (linearLikePattern); every other
// LIKE, and every call of like() by name, becomes REGEXP, which calls regexp(pattern, text [, escape]):
// the same comparison within the bound of one call's work (Functions.cpp). REGEXP takes LIKE's place in
// the grammar, NOT and ESCAPE included. Whether it changed anything.
bool boundLikes(Seq& s) {
    // The result is the OR of the changes made at this level and in every group or CASE block
    // below it.
    bool changed = false;
    for (size_t i = 0; i < s.size(); ++i) {
        Node& n = s[i];
        if (n.kind == Kind::Group) {
            // The recursive call sits on the left of the ||, so it runs even after `changed` is
            // already true. Swapping the operands would skip every group after the first change.
            changed = boundLikes(n.kids) || changed;
            continue;
        }
        // A Raw node with kids is a block folded by foldCase. Its printed text is cached in
        // n.text, so it must be rebuilt from the rewritten parts, or the output would still show
        // the old LIKE.
        if (n.kind == Kind::Raw && !n.kids.empty()) {
            // A CASE block, whose text was written from its parts.
            if (boundLikes(n.kids)) n.text = sqlText(n.kids), changed = true;
            continue;
        }
        // Matches both the bare keyword and a quoted name spelled LIKE, ignoring case; the quoted
        // form is kept only when it is called.
        const bool named = (n.kind == Kind::Word || n.kind == Kind::Name) && n.text.compare(QLatin1String("LIKE"), Qt::CaseInsensitive) == 0;
        if (!named) continue;
        // LIKE directly followed by a parenthesized group is the function form like(...), which is
        // always rewritten.
        const bool call = i + 1 < s.size() && s[i + 1].kind == Kind::Group;
        if (n.kind == Kind::Name && !call) continue;  // a quoted name, not the operator
        // Only the operator form counts as linear, and only with a string literal right after it
        // that passes linearLikePattern. Nothing may follow that literal that could extend or
        // change the pattern: an operator (as in 'ab%' || x), a dot, a group or COLLATE sends it
        // to REGEXP. A following ESCAPE word is allowed.
        const bool linear =
            !call && i + 1 < s.size() && s[i + 1].kind == Kind::String && linearLikePattern(s[i + 1].text) &&
            (i + 2 >= s.size() || (s[i + 2].kind != Kind::Op && s[i + 2].kind != Kind::Dot && s[i + 2].kind != Kind::Group && !s[i + 2].isWord("COLLATE")));
        // The node is replaced in place, so a call keeps its argument group behind it, and the
        // operator form keeps any NOT before it and ESCAPE after it.
        if (!linear) n = raw(call ? QStringLiteral("regexp") : QStringLiteral("REGEXP")), changed = true;
    }
    return changed;
}

// Reserved words: never a name, a function or the start of an operand.
const QSet<QString>& keywords() {
    // Entries are upper case; every lookup goes through Node::upper(), so matching ignores the
    // case of the source text.
    static const QSet<QString> k = {"ADD",    "ALL",          "ALTER",     "AND",        "ANY",       "AS",         "ASC",    "BEGIN",  "BETWEEN",  "BY",
                                    "CASE",   "CHECK",        "CLUSTERED", "COLLATE",    "COMMIT",    "CONSTRAINT", "CREATE", "CROSS",  "DECLARE",  "DEFAULT",
                                    "DELETE", "DESC",         "DISTINCT",  "DROP",       "ELSE",      "END",        "ESCAPE", "EXCEPT", "EXEC",     "EXECUTE",
                                    "EXISTS", "FOR",          "FOREIGN",   "FROM",       "FULL",      "GO",         "GROUP",  "HAVING", "IDENTITY", "IF",
                                    "IN",     "INDEX",        "INNER",     "INSERT",     "INTERSECT", "INTO",       "IS",     "JOIN",   "KEY",      "LEFT",
                                    "LIKE",   "NONCLUSTERED", "NOT",       "NULL",       "ON",        "OR",         "ORDER",  "OUTER",  "PERCENT",  "PRIMARY",
                                    "PRINT",  "PROC",         "PROCEDURE", "REFERENCES", "RIGHT",     "ROLLBACK",   "SELECT", "SET",    "SOME",     "TABLE",
                                    "THEN",   "TOP",          "TRUNCATE",  "UNION",      "UNIQUE",    "UPDATE",     "USE",    "VALUES", "VIEW",     "WHEN",
                                    "WHERE",  "WITH",         "RETURN",    "WHILE",      "APPLY",     "OPTION",     "USING"};
    return k;
}

// Raw nodes count too, so a raw AS or FROM made by a rewrite is treated as reserved. A Raw whose
// whole text is several words, such as "DELETE FROM", matches no entry.
bool isKeyword(const Node& n) { return (n.kind == Kind::Word || n.kind == Kind::Raw) && keywords().contains(n.upper()); }

// A quoted name is a name even when spelled like a reserved word, as in [order]; a bare word is a
// name only when it is not reserved.
bool isNameNode(const Node& n) { return n.kind == Kind::Name || (n.kind == Kind::Word && !isKeyword(n)); }

const QSet<QString>& statementStarters() {
    // splitStatements begins a new statement at any of these words when it appears at the top
    // level outside CASE, unless its continuation rules keep it in the current statement. GO,
    // GRANT and RECONFIGURE are here only so that they end the statement before them.
    static const QSet<QString> k = {"SELECT",  "INSERT", "UPDATE", "DELETE",   "CREATE",   "DROP",   "ALTER",       "IF",
                                    "DECLARE", "SET",    "EXEC",   "EXECUTE",  "TRUNCATE", "PRINT",  "RECONFIGURE", "USE",
                                    "GO",      "BEGIN",  "COMMIT", "ROLLBACK", "WHILE",    "RETURN", "GRANT",       "ELSE"};  // ELSE only outside CASE
    return k;
}

const QSet<QString>& tableHints() {
    // Upper-case hint names, looked up through Node::upper().
    static const QSet<QString> k = {"NOLOCK",   "READUNCOMMITTED", "ROWLOCK", "UPDLOCK", "HOLDLOCK",      "TABLOCK",      "TABLOCKX",
                                    "READPAST", "NOWAIT",          "PAGLOCK", "XLOCK",   "READCOMMITTED", "SERIALIZABLE", "REPEATABLEREAD"};
    return k;
}

bool isHintGroup(const Node& n) {
    // A group is a hint list only when it is not empty and every element other than a comma is a
    // listed hint word. So (NOLOCK, ROWLOCK) qualifies, while (), (NOLOCK, x) or f(a) do not.
    if (n.kind != Kind::Group || n.kids.empty()) return false;
    for (const Node& k : n.kids) {
        if (k.kind == Kind::Comma) continue;
        if (k.kind != Kind::Word || !tableHints().contains(k.upper())) return false;
    }
    return true;
}

// Builds alias.rowid, with the alias as a quoted name. UPDATE and DELETE with FROM use it to match
// rows of the target table.
Seq rowidOf(const QString& alias) {
    Node d;
    d.kind = Kind::Dot;
    d.text = QStringLiteral(".");
    return Seq{name(alias), d, raw(QStringLiteral("rowid"))};
}

// Looks only at the first node, descending through leading parentheses. So ((SELECT 1)) UNION
// SELECT 2 is a query, while a sequence starting with WITH or VALUES is not.
bool isQuery(const Seq& s) {
    if (s.empty()) return false;
    if (s[0].isWord("SELECT")) return true;
    return s[0].kind == Kind::Group && isQuery(s[0].kids);
}

// The end is clamped to the size, and an empty range gives an empty sequence. So slice(s, 3, 99)
// on five nodes returns nodes 3 and 4.
Seq slice(const Seq& s, size_t b, size_t e) {
    if (e > s.size()) e = s.size();
    if (b >= e) return {};
    return Seq(s.begin() + static_cast<long>(b), s.begin() + static_cast<long>(e));
}

// Appends a copy of every node of `from` at the end of `to`.
void append(Seq& to, const Seq& from) { to.insert(to.end(), from.begin(), from.end()); }

// Splits only at this level, because separators inside a group live in its kids. An empty input
// gives no parts, but "a," gives two parts, the second empty, and a lone separator gives two empty
// parts.
std::vector<Seq> splitTop(const Seq& s, Kind sep) {
    std::vector<Seq> parts(1);
    for (const Node& n : s) {
        if (n.kind == sep)
            parts.emplace_back();
        else
            parts.back().push_back(n);
    }
    // Without this, an empty sequence would yield one empty part and callers would see a single
    // blank item.
    if (parts.size() == 1 && parts[0].empty()) parts.clear();
    return parts;
}

// Searches only the top level from index `from` on and returns the first node matching any of the
// words, or -1. Callers cast the result back to size_t after checking it is not negative.
int findWord(const Seq& s, size_t from, std::initializer_list<const char*> words) {
    for (size_t i = from; i < s.size(); ++i)
        for (const char* w : words)
            if (s[i].isWord(w)) return static_cast<int>(i);
    return -1;
}

// The inverse of splitTop: puts one comma node between consecutive parts. No parts gives an empty
// sequence.
Seq joinWithCommas(const std::vector<Seq>& parts) {
    Seq out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back(comma());
        append(out, parts[i]);
    }
    return out;
}

// A dotted name at s[i]: returns the index after it.
size_t nameEnd(const Seq& s, size_t i) {
    // Returns i itself when s[i] is not a name, which callers take as "no name here". For [a . b .
    // c] from 0 it returns 5; a trailing dot is not taken, so in [a . b .] the name ends after b.
    if (i >= s.size() || !isNameNode(s[i])) return i;
    size_t j = i + 1;
    while (j + 1 < s.size() && s[j].kind == Kind::Dot && isNameNode(s[j + 1])) j += 2;
    return j;
}

// The text of the final node, for example c for a.b.c; empty for an empty sequence.
QString lastPart(const Seq& nameSeq) { return nameSeq.empty() ? QString() : nameSeq.back().text; }

// Name parts are shown as quoted names: [x], "x" and x all become "x".
Seq normalName(const Seq& nameSeq) {
    Seq out;
    // Only bare words are converted; quoted names, dots and any other node are copied unchanged.
    for (const Node& n : nameSeq) out.push_back(n.kind == Kind::Word ? name(n.text) : n);
    return out;
}

// ---------------------------------------------------------------------------------------------------
class Translator {
public:
    // Translates a whole batch into `out`, one SQLite statement per entry. On failure it returns
    // false with the first error in `error`; `out` may then hold the statements already made.
    bool run(const QString& tsql, QStringList& out, QString& error);

private:
    // Holds only the first message, because fail() never overwrites it. An error raised while
    // unwinding from an earlier one cannot replace the original cause.
    QString err_;
    // Points at the caller's list for the duration of run(); put() and the direct appends of DDL
    // helpers write through it.
    QStringList* out_ = nullptr;
    // The deadline starts when the Translator is constructed; translate() constructs one right
    // before calling run().
    QDeadlineTimer deadline_{kMaxTranslateMs};
    // Counts overTime() calls, so that the clock is read only now and then.
    unsigned ticks_ = 0;

    // True once the time of the batch is spent (then err_ holds the refusal); checked in every loop.
    bool overTime() {
        // The clock is read only on every 1024th call, when the low ten bits of the counter wrap
        // to zero. On the other calls this returns true only if a time-out was already recorded
        // and err_ is set, so every loop unwinds on its next check once the limit has been hit.
        if ((++ticks_ & 1023) != 0 || !deadline_.hasExpired()) return !err_.isEmpty() && timedOut_;
        timedOut_ = true;
        fail(QStringLiteral("The batch is too complex: its translation took longer than %1 seconds.").arg(kMaxTranslateMs / 1000));
        return true;
    }
    // Separates a time-out from other errors in err_. Only a time-out makes overTime() report
    // true; ordinary errors travel through the false return values instead.
    bool timedOut_ = false;

    // Always returns false, so a caller can write `return fail(...)`.
    bool fail(const QString& msg) {
        if (err_.isEmpty()) err_ = msg;
        return false;
    }
    // Every statement emitted through put() gets the LIKE bound. The few statements appended to
    // out_ directly (the sqlite_sequence insert and the tsql_set_default calls) do not pass
    // through boundLikes.
    void put(const Seq& s) {
        // Works on a copy, so the caller's sequence keeps its LIKE nodes.
        Seq bounded = s;
        boundLikes(bounded);
        out_->append(sqlText(bounded));
    }

    void stripSchemas(Seq& flat);
    std::vector<Seq> splitStatements(const Seq& all);
    bool statement(Seq s);

    // expressions and queries
    bool rx(Seq& s);
    // Rewrites a query in place, including compound members, TOP and each member's clauses.
    bool rq(Seq& s);
    // Dispatches on the first node only: a leading SELECT, even inside parentheses, is treated as
    // a query; anything else as an expression.
    bool rxAny(Seq& s) { return isQuery(s) ? rq(s) : rx(s); }
    // Rewrites one SELECT member. A TOP count is moved out into `limit`, which the caller appends
    // as LIMIT.
    bool selectMember(Seq& m, Seq& limit);
    bool functionCall(const Node& fn, const Node& args, Seq& out);
    void foldCase(Seq& s);
    bool plusPass(Seq& s);
    void datePass(Seq& s);

    // statements
    bool selectStmt(Seq& s);
    bool insertStmt(Seq& s);
    bool updateStmt(Seq& s);
    bool deleteStmt(Seq& s);
    bool createStmt(Seq& s, bool ifNotExists);
    bool createTable(Seq& s, size_t at, bool ifNotExists);
    bool createIndex(Seq& s, size_t at, bool unique, bool ifNotExists);
    bool dropStmt(Seq& s, bool ifExists);
    bool alterStmt(Seq& s);
    bool ifStmt(const Seq& cond, Seq body);
    bool columnDef(const Seq& def, Seq& out, QString* identityCol, qint64* seed, bool forAlter, QStringList* laterDefaults);
    bool defaultExpr(const Seq& s, size_t& i, QString& text, bool& literal);
};

bool Translator::run(const QString& tsql, QStringList& out, QString& error) {
    out_ = &out;
    // The length is checked before tokenizing, so an oversized batch costs no parsing work.
    if (tsql.size() > kMaxBatchChars) {
        error = QStringLiteral("The batch is too long: %1 characters, at most %2.").arg(tsql.size()).arg(kMaxBatchChars);
        return false;
    }
    Seq flat;
    if (!tokenize(tsql, flat, &err_)) {
        error = err_;
        return false;
    }
    {
        // Nesting is counted on the flat tokens, before any step that recurses into it.
        int depth = 0, cases = 0;
        // The tokens are still flat here, so each Group token is one bracket: "(" opens a level
        // and any other text closes one. CASE opens a level too, but END closes one only while a
        // CASE is open, so the END of BEGIN ... END cannot push the count down. For example,
        // ((CASE WHEN a THEN 1 END)) reaches depth 3.
        for (const Node& t : flat) {
            if (t.kind == Kind::Group)
                depth += t.text == QLatin1String("(") ? 1 : -1;
            else if (t.isWord("CASE"))
                ++depth, ++cases;
            else if (t.isWord("END") && cases > 0)
                --depth, --cases;
            if (depth > kMaxNesting) {
                error = QStringLiteral("The batch is nested too deeply: at most %1 levels of parentheses and CASE.").arg(kMaxNesting);
                return false;
            }
        }
    }
    // Runs on the flat tokens, where a dotted chain is still a run of neighbouring nodes, before
    // buildTree groups them.
    stripSchemas(flat);
    Seq tree;
    if (!buildTree(flat, tree, &err_)) {
        error = err_;
        return false;
    }
    // Each entry holds at least one node, because splitStatements drops empty statements; the s[0]
    // accesses below rely on that.
    std::vector<Seq> stmts = splitStatements(tree);
    // Stops at the first error or time-out; later statements are not translated.
    for (size_t i = 0; i < stmts.size() && err_.isEmpty() && !overTime(); ++i) {
        Seq& s = stmts[i];
        // An IF statement ends where the next statement starter begins, so the statement it guards
        // is the next entry. It is consumed together with the IF, hence the extra ++i.
        if (s[0].isWord("IF")) {
            if (i + 1 >= stmts.size()) {
                fail(QStringLiteral("Incorrect syntax near the end of the batch: IF without a statement."));
                break;
            }
            // The condition is passed without the IF word itself.
            ifStmt(slice(s, 1, s.size()), stmts[i + 1]);
            ++i;
            continue;
        }
        statement(s);
    }
    // On failure translate() clears every statement collected so far, so callers never run part of
    // a batch.
    error = err_;
    return err_.isEmpty();
}

// dbo.X, [dbo].[X], D.dbo.X, D..X: the owner part goes; a database part stays as the schema name.
void Translator::stripSchemas(Seq& flat) {
    Seq out;
    for (size_t i = 0; i < flat.size();) {
        // Only a word or a quoted name followed by a dot starts a chain; every other node is
        // copied as it is.
        const bool startsName = flat[i].kind == Kind::Word || flat[i].kind == Kind::Name;
        if (!startsName || i + 1 >= flat.size() || flat[i + 1].kind != Kind::Dot) {
            out.push_back(flat[i++]);
            continue;
        }
        // collect the chain: parts separated by single dots, an empty part for ".."
        std::vector<Node> parts;
        parts.push_back(flat[i]);
        size_t j = i + 1;
        // Walks the dot-separated parts. A ".." adds an empty Raw part for the missing owner and
        // advances by one, so the second dot starts the next step; a part may also be *, as in
        // dbo.t.*. For D..X the parts are D, an empty part and X.
        while (j < flat.size() && flat[j].kind == Kind::Dot) {
            if (j + 1 < flat.size() && flat[j + 1].kind == Kind::Dot) {
                parts.push_back(raw(QString()));  // empty owner
                j += 1;
                continue;
            }
            if (j + 1 < flat.size() && (flat[j + 1].kind == Kind::Word || flat[j + 1].kind == Kind::Name || flat[j + 1].isOp("*"))) {
                parts.push_back(flat[j + 1]);
                j += 2;
                continue;
            }
            // A dot followed by anything else ends the chain. That dot is left at j, where the
            // outer loop copies it on its next round.
            break;
        }
        int owner = -1;
        // Searches backwards from the second-to-last part for the owner, which is an empty part or
        // dbo. The last part is never taken, so a column named dbo, as in t.dbo, stays. With
        // S.dbo.T.c the owner is found at index 1.
        for (int k = static_cast<int>(parts.size()) - 2; k >= 0; --k) {
            const Node& p = parts[static_cast<size_t>(k)];
            if ((p.kind == Kind::Raw && p.text.isEmpty()) ||
                ((p.kind == Kind::Word || p.kind == Kind::Name) && p.text.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)) {
                owner = k;
                break;
            }
        }
        std::vector<Node> kept;
        if (owner < 0) {
            kept = parts;
        } else {
            // Only the part right before the owner is kept. Anything earlier, such as the server
            // in S.D.dbo.X, is dropped, giving D.X.
            if (owner >= 1) kept.push_back(parts[static_cast<size_t>(owner - 1)]);  // database -> schema
            for (size_t k = static_cast<size_t>(owner) + 1; k < parts.size(); ++k) kept.push_back(parts[k]);
        }
        // The chain is rebuilt with fresh dot nodes, one between each pair of kept parts: dbo.X
        // becomes X alone.
        for (size_t k = 0; k < kept.size(); ++k) {
            if (k) {
                Node d;
                d.kind = Kind::Dot;
                d.text = QStringLiteral(".");
                out.push_back(d);
            }
            out.push_back(kept[k]);
        }
        // Continues right after the chain. Tokens consumed as parts are not looked at again.
        i = j;
    }
    flat = std::move(out);
}

std::vector<Seq> Translator::splitStatements(const Seq& all) {
    std::vector<Seq> stmts;
    Seq cur;
    // The upper-cased first word of the current statement; it is empty when the statement starts
    // with a group.
    QString kind;
    // These let exactly one SET continue an UPDATE and one query continue an INSERT; a second one
    // starts a new statement.
    bool sawSet = false, sawQuery = false;
    // Tracks CASE nesting over the whole batch. flush() does not reset it, so an unclosed CASE
    // keeps every later starter inside the statement.
    int caseDepth = 0;
    auto flush = [&]() {
        if (!cur.empty()) stmts.push_back(cur);
        cur.clear();
        kind.clear();
        sawSet = sawQuery = false;
    };
    for (const Node& n : all) {
        if (n.kind == Kind::Semicolon) {
            flush();
            continue;
        }
        const bool word = n.kind == Kind::Word;
        const QString u = word ? n.upper() : QString();
        // A GO at the start of a statement is skipped. After other nodes it flushes the statement
        // and is dropped below, so GO never reaches statement().
        if (word && u == QLatin1String("GO") && cur.empty()) continue;
        if (word && u == QLatin1String("CASE")) ++caseDepth;
        if (word && u == QLatin1String("END") && caseDepth > 0) --caseDepth;
        // Only top-level words are looked at, since the loop never enters groups. So a SELECT
        // inside a subquery or EXISTS (...) can never split a statement.
        if (word && !cur.empty() && caseDepth == 0 && statementStarters().contains(u)) {
            const Node& prev = cur.back();
            bool cont = false;
            // After IF, every starter ends the condition. For IF OBJECT_ID('t') IS NOT NULL DROP
            // TABLE t, the DROP begins the next entry, which run() pairs with the IF.
            if (kind == QLatin1String("IF")) {
                cont = false;
            } else if (u == QLatin1String("SELECT")) {
                // The SELECT after a set operator is the next member of the same compound query.
                if (prev.isWord("UNION") || prev.isWord("ALL") || prev.isWord("EXCEPT") || prev.isWord("INTERSECT"))
                    cont = true;
                else if (kind == QLatin1String("INSERT") && !sawQuery)
                    cont = sawQuery = true;
                else if (kind == QLatin1String("CREATE") && prev.isWord("AS"))
                    cont = true;
            } else if (u == QLatin1String("SET")) {
                // The first SET after UPDATE is the statement's own SET clause.
                if (kind == QLatin1String("UPDATE") && !sawSet)
                    cont = sawSet = true;
                else if (prev.isWord("DELETE") || prev.isWord("UPDATE"))
                    cont = true;  // ON DELETE SET NULL
            } else if (u == QLatin1String("UPDATE") || u == QLatin1String("DELETE")) {
                // ON UPDATE and ON DELETE inside a foreign-key clause are actions, not new
                // statements.
                cont = prev.isWord("ON");
            } else if (u == QLatin1String("DROP")) {
                // ALTER TABLE ... DROP keeps its DROP.
                cont = kind == QLatin1String("ALTER");
            }
            if (!cont) {
                flush();
                // The GO that triggered the flush is dropped instead of starting a statement.
                if (u == QLatin1String("GO")) continue;
            }
        }
        if (cur.empty()) kind = word ? u : QString();
        // Marks the INSERT as already having its row source, so a later SELECT starts a new
        // statement.
        if (kind == QLatin1String("INSERT") && (n.isWord("VALUES") || n.isWord("DEFAULT"))) sawQuery = true;
        cur.push_back(n);
    }
    flush();
    return stmts;
}

bool Translator::statement(Seq s) {
    // s is never empty: splitStatements pushes only non-empty statements.
    const Node& first = s[0];
    // Covers a statement that starts with a parenthesized query, as in (SELECT 1) UNION SELECT 2.
    if (first.kind == Kind::Group && isQuery(first.kids)) return selectStmt(s);
    if (first.kind != Kind::Word) return fail(QStringLiteral("Incorrect syntax near '%1'.").arg(sqlOf(first)));
    const QString u = first.upper();
    if (u == QLatin1String("SELECT")) return selectStmt(s);
    if (u == QLatin1String("INSERT")) return insertStmt(s);
    if (u == QLatin1String("UPDATE")) return updateStmt(s);
    if (u == QLatin1String("DELETE")) return deleteStmt(s);
    if (u == QLatin1String("CREATE")) return createStmt(s, false);
    if (u == QLatin1String("DROP")) return dropStmt(s, false);
    if (u == QLatin1String("ALTER")) return alterStmt(s);
    if (u == QLatin1String("SET")) {
        // Any of these session options is accepted and produces no SQLite statement, whatever
        // value follows it.
        static const QSet<QString> session = {"NOCOUNT",
                                              "ANSI_NULLS",
                                              "QUOTED_IDENTIFIER",
                                              "ANSI_PADDING",
                                              "ANSI_WARNINGS",
                                              "ARITHABORT",
                                              "CONCAT_NULL_YIELDS_NULL",
                                              "NUMERIC_ROUNDABORT",
                                              "XACT_ABORT",
                                              "DATEFORMAT",
                                              "DATEFIRST",
                                              "LANGUAGE",
                                              "IDENTITY_INSERT",
                                              "TRANSACTION",
                                              "LOCK_TIMEOUT",
                                              "DEADLOCK_PRIORITY",
                                              "TEXTSIZE",
                                              "IMPLICIT_TRANSACTIONS",
                                              "CURSOR_CLOSE_ON_COMMIT",
                                              "ANSI_NULL_DFLT_ON",
                                              "ANSI_NULL_DFLT_OFF",
                                              "ANSI_DEFAULTS"};
        if (s.size() >= 2 && s[1].kind == Kind::Word && session.contains(s[1].upper())) return true;
        // Only SET ROWCOUNT 0 is accepted, as a no-op; any other count is refused below as an
        // unsupported option.
        if (s.size() == 3 && s[1].isWord("ROWCOUNT") && s[2].kind == Kind::Number && s[2].text.toDouble() == 0) return true;
        if (s.size() >= 2 && s[1].kind == Kind::Variable) return fail(QStringLiteral("Variables are not supported."));
        return fail(QStringLiteral("Unsupported SET option."));
    }
    if (u == QLatin1String("EXEC") || u == QLatin1String("EXECUTE")) {
        if (s.size() >= 2 && s[1].isWord("sp_configure")) return true;  // server options: nothing to set here
        return fail(QStringLiteral("Stored procedures are not supported."));
    }
    // Accepted without output, like the sp_configure call it usually follows.
    if (u == QLatin1String("RECONFIGURE")) return true;
    // Only TRUNCATE TABLE name with nothing after it; it becomes DELETE FROM with the name in
    // quoted form.
    if (u == QLatin1String("TRUNCATE")) {
        if (s.size() < 3 || !s[1].isWord("TABLE")) return fail(QStringLiteral("Incorrect syntax near 'TRUNCATE'."));
        const size_t e = nameEnd(s, 2);
        if (e != s.size()) return fail(QStringLiteral("Incorrect syntax near 'TRUNCATE'."));
        Seq o{raw("DELETE FROM")};
        append(o, normalName(slice(s, 2, e)));
        put(o);
        return true;
    }
    if (u == QLatin1String("DECLARE")) return fail(QStringLiteral("Variables are not supported."));
    if (u == QLatin1String("ELSE")) return fail(QStringLiteral("IF ... ELSE is not supported."));
    return fail(QStringLiteral("Unsupported statement '%1'.").arg(first.text));
}

// ---------------------------------------------------------------------------------------------------
// Expressions

const QSet<QString>& numericFunctions() {
    // Upper-case names of functions whose result plusPass treats as a number. Since plusPass runs
    // after renaming, the SQLite names substituted for @@IDENTITY and @@ROWCOUNT are listed as
    // well.
    static const QSet<QString> k = {"COUNT", "SUM", "AVG",     "ABS",   "ROUND", "LEN",  "LENGTH",    "CHARINDEX", "DATEDIFF",          "DATEPART", "YEAR",
                                    "MONTH", "DAY", "CEILING", "FLOOR", "POWER", "SQRT", "ISNUMERIC", "SIGN",      "LAST_INSERT_ROWID", "CHANGES"};
    return k;
}
const QSet<QString>& textFunctions() {
    // Names whose result plusPass treats as text, including the tsql_left and tsql_right names
    // made by functionCall.
    static const QSet<QString> k = {"UPPER",     "LOWER",   "LTRIM", "RTRIM",     "TSQL_LEFT", "TSQL_RIGHT",
                                    "SUBSTRING", "REPLACE", "SPACE", "REPLICATE", "FUN_GETPY", "GETDATE"};
    return k;
}
bool isCharType(const QString& t) {
    // Only the base name before any "(" counts, lowercased: 'NVARCHAR(50)' is char, 'int' is not.
    const QString b = t.section(u'(', 0, 0).trimmed().toLower();
    return b == QLatin1String("char") || b == QLatin1String("varchar") || b == QLatin1String("nchar") || b == QLatin1String("nvarchar") ||
           b == QLatin1String("text") || b == QLatin1String("ntext") || b == QLatin1String("sysname");
}
bool isNumericType(const QString& t) {
    static const QSet<QString> k = {"int", "bigint", "smallint", "tinyint", "bit", "decimal", "numeric", "money", "smallmoney", "float", "real"};
    // The base name before any "(", lowercased, is looked up: 'decimal(10,2)' is numeric.
    return k.contains(t.section(u'(', 0, 0).trimmed().toLower());
}

bool Translator::functionCall(const Node& fn, const Node& argsNode, Seq& out) {
    const QString u = fn.upper();
    // These are refused outright, before any argument is looked at.
    if (u == QLatin1String("OPENDATASOURCE") || u == QLatin1String("OPENROWSET") || u == QLatin1String("OPENQUERY"))
        return fail(QStringLiteral("%1 is not supported: this server reads no external data sources (workbooks, other servers).").arg(u));
    // Arguments are split at the top-level commas of the group; commas inside nested calls stay
    // inside their own group.
    std::vector<Seq> args = splitTop(argsNode.kids, Kind::Comma);
    // Rewrites the arguments from index `from` on, in place, stopping at the first one that fails.
    auto rewriteArgs = [&](size_t from) {
        for (size_t i = from; i < args.size(); ++i)
            if (!rxAny(args[i])) return false;
        return true;
    };
    // Appends the function name as a word, followed by a group holding the arguments joined by
    // commas.
    auto call = [&](const QString& nameText, const std::vector<Seq>& a) {
        out.push_back(word(nameText));
        out.push_back(group(joinWithCommas(a)));
    };
    if (u == QLatin1String("CONVERT")) {
        if (args.size() < 2 || args.size() > 3) return fail(QStringLiteral("CONVERT takes 2 or 3 arguments."));
        // The type's text is taken before any rewrite and passed as a string first argument.
        // CONVERT(varchar(10), d, 120) becomes tsql_convert with the text of varchar(10) as a
        // string, then d, then 120.
        const QString type = sqlText(args[0]);
        if (!rewriteArgs(1)) return false;
        std::vector<Seq> a{Seq{str(type)}, args[1]};
        if (args.size() == 3) a.push_back(args[2]);
        call(QStringLiteral("tsql_convert"), a);
        return true;
    }
    if (u == QLatin1String("CAST")) {
        // Finds the last AS among the group's top-level nodes; an AS inside a nested group is not
        // seen. as < 1 rejects both a missing AS and an AS with nothing before it. CAST(a AS
        // varchar(5)) gives the expression a and the type varchar(5).
        int as = -1;
        for (size_t i = 0; i < argsNode.kids.size(); ++i)
            if (argsNode.kids[i].isWord("AS")) as = static_cast<int>(i);
        if (as < 1) return fail(QStringLiteral("Incorrect syntax near 'CAST'."));
        Seq expr = slice(argsNode.kids, 0, static_cast<size_t>(as));
        const QString type = sqlText(slice(argsNode.kids, static_cast<size_t>(as) + 1, argsNode.kids.size()));
        if (!rxAny(expr)) return false;
        call(QStringLiteral("tsql_convert"), {Seq{str(type)}, expr});
        return true;
    }
    if (u == QLatin1String("DATEDIFF") || u == QLatin1String("DATEADD") || u == QLatin1String("DATEPART") || u == QLatin1String("DATENAME")) {
        if (args.empty()) return fail(QStringLiteral("%1 needs a date part.").arg(fn.text));
        // A bare date-part word, plain or quoted, becomes a lowercase string: DATEDIFF(Day, a, b)
        // becomes datediff('day', a, b). The first argument is never passed to rx, so any other
        // form is copied unchanged.
        if (args[0].size() == 1 && (args[0][0].kind == Kind::Word || args[0][0].kind == Kind::Name)) args[0] = Seq{str(args[0][0].text.toLower())};
        if (!rewriteArgs(1)) return false;
        // The function name is the one written, lowercased, so dateadd, datename and the others
        // keep their own names.
        call(fn.text.toLower(), args);
        return true;
    }
    // Every other function has all its arguments rewritten, and then only the names below are
    // mapped to other ones.
    if (!rewriteArgs(0)) return false;
    // Names without a mapping keep their spelling as written.
    QString target = fn.text;
    if (u == QLatin1String("ISNULL"))
        target = QStringLiteral("ifnull");
    else if (u == QLatin1String("LEFT"))
        target = QStringLiteral("tsql_left");
    else if (u == QLatin1String("RIGHT"))
        target = QStringLiteral("tsql_right");
    else if (u == QLatin1String("GETDATE"))
        target = QStringLiteral("getdate");
    else if (u == QLatin1String("SCOPE_IDENTITY"))
        target = QStringLiteral("last_insert_rowid");
    call(target, args);
    return true;
}

bool Translator::rx(Seq& s) {
    Seq out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Checked once per node, so a very long expression is cut off by the deadline.
        if (overTime()) return false;
        Node& n = s[i];
        // A non-reserved word followed by a group is either a table with hints, as in t (NOLOCK),
        // or a function call. For the hints, only the name is kept and the group is dropped.
        const bool callable = n.kind == Kind::Word && !isKeyword(n) && i + 1 < s.size() && s[i + 1].kind == Kind::Group;
        if (callable) {
            if (isHintGroup(s[i + 1])) {  // table (NOLOCK)
                out.push_back(n);
                ++i;
                continue;
            }
            if (!functionCall(n, s[i + 1], out)) return false;
            ++i;
            continue;
        }
        // LEFT and RIGHT are reserved for joins, so the check above skips them. Only when a group
        // follows directly are they the string functions: LEFT(x, 2) is a call, LEFT JOIN is not.
        if ((n.isWord("LEFT") || n.isWord("RIGHT")) && i + 1 < s.size() && s[i + 1].kind == Kind::Group) {
            if (!functionCall(n, s[i + 1], out)) return false;
            ++i;
            continue;
        }
        // WITH (NOLOCK) and similar hint lists vanish entirely, WITH included.
        if (n.isWord("WITH") && i + 1 < s.size() && isHintGroup(s[i + 1])) {
            ++i;
            continue;
        }
        // Groups are rewritten recursively, as a query or as an expression, in place through the
        // reference n, and then copied out.
        if (n.kind == Kind::Group) {
            if (!rxAny(n.kids)) return false;
            out.push_back(n);
            continue;
        }
        // Only these two system variables have a SQLite counterpart; any other variable ends the
        // translation.
        if (n.kind == Kind::Variable) {
            const QString u = n.upper();
            if (u == QLatin1String("@@IDENTITY")) {
                out.push_back(word(QStringLiteral("last_insert_rowid")));
                out.push_back(group({}));
                continue;
            }
            if (u == QLatin1String("@@ROWCOUNT")) {
                out.push_back(word(QStringLiteral("changes")));
                out.push_back(group({}));
                continue;
            }
            return fail(QStringLiteral("Variables are not supported (%1).").arg(n.text));
        }
        // T-SQL's "not less than" and "not greater than" become their SQLite equivalents.
        if (n.isOp("!<")) {
            out.push_back(op(QStringLiteral(">=")));
            continue;
        }
        if (n.isOp("!>")) {
            out.push_back(op(QStringLiteral("<=")));
            continue;
        }
        // CURRENT_TIMESTAMP becomes a call of getdate(), the same function GETDATE maps to.
        if (n.isWord("CURRENT_TIMESTAMP")) {
            out.push_back(word(QStringLiteral("getdate")));
            out.push_back(group({}));
            continue;
        }
        out.push_back(n);
    }
    // datePass runs first, so comparisons that will end up inside a CASE block are still visible
    // at this level. foldCase must come before plusPass, which treats each folded block as one
    // operand.
    datePass(out);
    foldCase(out);
    if (!plusPass(out)) return false;
    s = std::move(out);
    return true;
}

// Date literals compared with a column: SQL Server converts '20261214', '2026-12-14' or
// '2026-12-14 00:00:00' to the date, so each equals a day stored as "2026-12-14". Here the literal is
// written in the stored form: in a range comparison (< <= > >= BETWEEN) it stands for the moment;
// an equality (= <> !=) keeps the literal as written beside it (col IN ('20261214', '2026-12-14')), so
// a text column holding that very text still matches. Literals that are not dates, and comparisons of
// anything but a plain column, stay as they are.
void Translator::datePass(Seq& s) {
    // A column part is a non-reserved word or a quoted name.
    auto isColumnPart = [](const Node& n) { return (n.kind == Kind::Word && !isKeyword(n)) || n.kind == Kind::Name; };
    // [begin, end) of a column reference ending just before `end` / starting at `begin`; empty when none.
    auto columnBefore = [&](size_t end) -> size_t {
        // Walks back over name.name pairs. If a dot or a group sits right before the start, the
        // reference is part of something larger, such as f(x).c, and "none" is reported.
        if (end == 0 || !isColumnPart(s[end - 1])) return end;
        size_t b = end - 1;
        while (b >= 2 && s[b - 1].kind == Kind::Dot && isColumnPart(s[b - 2])) b -= 2;
        if (b > 0 && (s[b - 1].kind == Kind::Dot || s[b - 1].kind == Kind::Group)) return end;
        return b;
    };
    auto columnAfter = [&](size_t begin) -> size_t {
        // Mirrors columnBefore forward; in either direction, returning the starting index means no
        // plain column is there.
        if (begin >= s.size() || !isColumnPart(s[begin])) return begin;
        size_t e = begin + 1;
        while (e + 1 < s.size() && s[e].kind == Kind::Dot && isColumnPart(s[e + 1])) e += 2;
        if (e < s.size() && (s[e].kind == Kind::Group || s[e].kind == Kind::Dot)) return begin;  // a call
        return e;
    };
    // True for a string literal that storedDateOfLiteral accepts as a date; `out` then receives
    // the date in its stored form.
    auto stored = [](const Node& n, QString* out) { return n.kind == Kind::String && storedDateOfLiteral(n.text, out); };
    // Builds column [NOT] IN ('as written', 'stored'), so either spelling matches.
    auto inList = [](const Seq& column, const QString& written, const QString& day, bool negate) {
        Seq r = column;
        if (negate) r.push_back(word(QStringLiteral("NOT")));
        r.push_back(word(QStringLiteral("IN")));
        r.push_back(group({str(written), comma(), str(day)}));
        return r;
    };
    for (size_t k = 0; k < s.size(); ++k) {
        const Node& o = s[k];
        QString day;
        // BETWEEN is handled only after a plain column. The nodes at k+1 and k+3, the two bounds
        // of col BETWEEN x AND y, are replaced when they are date strings.
        if (o.isWord("BETWEEN")) {
            if (columnBefore(k) == k) continue;
            for (size_t j = k + 1; j < s.size() && j <= k + 3; j += 2)
                if (stored(s[j], &day)) s[j] = str(day);
            continue;
        }
        if (o.kind != Kind::Op) continue;
        // Equality operators may get the IN list; range operators only ever get the stored form.
        const bool equality = o.isOp("=") || o.isOp("<>") || o.isOp("!=");
        const bool range = o.isOp("<") || o.isOp("<=") || o.isOp(">") || o.isOp(">=");
        if (!equality && !range) continue;
        const size_t colBegin = columnBefore(k);
        // The case of a column on the left of the operator and a date literal right after it.
        if (colBegin < k && k + 1 < s.size() && stored(s[k + 1], &day)) {
            // column op 'literal'; a literal followed by more of an expression is left alone
            if (k + 2 < s.size() && (s[k + 2].kind == Kind::Op || s[k + 2].kind == Kind::Dot)) continue;
            // A range operator, or a literal already in stored form, is replaced in place. An
            // equality with another spelling becomes the IN list: d <> '20261214' becomes d NOT IN
            // ('20261214', '2026-12-14').
            if (range || day == s[k + 1].text) {
                s[k + 1] = str(day);
            } else {
                const Seq r = inList(slice(s, colBegin, k), s[k + 1].text, day, !o.isOp("="));
                // Removes the column, the operator and the literal (through k+1) and puts the list
                // in their place. k then moves to the list's last node, so the loop resumes after
                // it.
                s.erase(s.begin() + long(colBegin), s.begin() + long(k) + 2);
                s.insert(s.begin() + long(colBegin), r.begin(), r.end());
                k = colBegin + r.size() - 1;
            }
            continue;
        }
        // The mirrored case: a date literal, then the operator, then a plain column.
        const size_t colEnd = columnAfter(k + 1);
        if (colEnd > k + 1 && k > 0 && stored(s[k - 1], &day)) {
            // 'literal' op column
            if (k >= 2 && (s[k - 2].kind == Kind::Op || s[k - 2].kind == Kind::Dot)) continue;
            if (range || day == s[k - 1].text) {
                s[k - 1] = str(day);
            } else {
                const Seq r = inList(slice(s, k + 1, colEnd), s[k - 1].text, day, !o.isOp("="));
                // Removes the literal, the operator and the column, inserts the list at the
                // literal's place, and sets k to the list's last node.
                s.erase(s.begin() + long(k) - 1, s.begin() + long(colEnd));
                s.insert(s.begin() + long(k) - 1, r.begin(), r.end());
                k = k - 1 + r.size() - 1;
            }
        }
    }
}

// CASE ... END becomes one node (Raw, its text the whole block, its parts kept in kids) so that it is one
// operand for the `+` decision; its inside gets the `+` pass of its own.
void Translator::foldCase(Seq& s) {
    // One pass that copies each node once; a block's inside is folded by the recursion, which the
    // nesting limit bounds.
    Seq out;
    // Each node is moved at most once into `out`.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (overTime()) return;
        if (!s[i].isWord("CASE")) {
            out.push_back(std::move(s[i]));
            continue;
        }
        // depth counts nested CASE words, so the END found is the one that matches this CASE.
        int depth = 0;
        size_t j = i;
        for (; j < s.size(); ++j) {
            if (s[j].isWord("CASE"))
                ++depth;
            else if (s[j].isWord("END") && --depth == 0)
                break;
        }
        if (j >= s.size()) {  // unbalanced: leave the rest to SQLite's error
            for (; i < s.size(); ++i) out.push_back(std::move(s[i]));
            break;
        }
        // The nodes between CASE and its END are moved out and folded on their own, so nested
        // blocks become single nodes first.
        Seq inner(std::make_move_iterator(s.begin() + static_cast<long>(i) + 1), std::make_move_iterator(s.begin() + static_cast<long>(j)));
        foldCase(inner);
        plusPass(inner);
        Node block;
        block.kind = Kind::Raw;
        // The block's parts are CASE, the folded inside and END. Its text is printed once here for
        // output, and its parts stay in kids so that boundLikes can still reach LIKE inside.
        Seq whole{std::move(s[i])};
        append(whole, inner);
        whole.push_back(std::move(s[j]));
        block.text = sqlText(whole);
        block.kids = std::move(whole);
        out.push_back(std::move(block));
        // Jumps to the END; the loop's ++i continues after the block.
        i = j;
    }
    s = std::move(out);
}

namespace plus {

// Only foldCase makes Raw nodes with kids, so this identifies a folded CASE block.
bool isCaseBlock(const Node& n) { return n.kind == Kind::Raw && !n.kids.empty(); }

// Returns the index after the operand at i, or i when there is none. Operands are literals,
// groups, folded CASE blocks, NULL, dotted names such as t.* and calls. For [t . x] it returns 3;
// for [f (...)] it returns 2.
size_t primaryEnd(const Seq& s, size_t i) {
    if (i >= s.size()) return i;
    const Node& n = s[i];
    switch (n.kind) {
        case Kind::Number:
        case Kind::String:
        case Kind::Blob:
        case Kind::Group:
            return i + 1;
        case Kind::Raw:
            return isCaseBlock(n) ? i + 1 : i;
        case Kind::Word:
            if (n.isWord("NULL")) return i + 1;
            if (isKeyword(n)) return i;
            // A non-reserved word is handled like a quoted name.
            [[fallthrough]];
        case Kind::Name: {
            size_t j = i + 1;
            while (j + 1 < s.size() && s[j].kind == Kind::Dot && (s[j + 1].kind == Kind::Word || s[j + 1].kind == Kind::Name || s[j + 1].isOp("*"))) j += 2;
            // Only a single bare word followed by a group is a call. In a.f(...) the name ends
            // after f, and the group is left over.
            if (n.kind == Kind::Word && j == i + 1 && j < s.size() && s[j].kind == Kind::Group) ++j;  // call
            return j;
        }
        default:
            return i;
    }
}

// Skips any unary -, + or ~. If no operand follows them, it returns i, so a lone sign is no factor
// at all.
size_t factorEnd(const Seq& s, size_t i) {
    size_t k = i;
    while (k < s.size() && (s[k].isOp("-") || s[k].isOp("+") || s[k].isOp("~"))) ++k;
    const size_t e = primaryEnd(s, k);
    return e == k ? i : e;
}

// A term is factors joined by *, / or %. A trailing operator without an operand stops the term
// before it: for [2 * x + 1] the term ends at 3.
size_t termEnd(const Seq& s, size_t i) {
    size_t e = factorEnd(s, i);
    if (e == i) return i;
    while (e < s.size() && (s[e].isOp("*") || s[e].isOp("/") || s[e].isOp("%"))) {
        const size_t e2 = factorEnd(s, e + 1);
        if (e2 == e + 1) break;
        e = e2;
    }
    return e;
}

bool numericExpr(const Seq& s);

// Any multiplicative operator makes the term numeric. Otherwise, after the unary signs, the single
// operand must be a number, a group holding a numeric expression, a listed numeric function, or
// tsql_convert to a numeric type. A plain column is never numeric.
bool numericTerm(const Seq& t) {
    for (const Node& n : t)
        if (n.isOp("*") || n.isOp("/") || n.isOp("%")) return true;
    size_t k = 0;
    while (k < t.size() && t[k].kind == Kind::Op) ++k;
    if (k >= t.size()) return false;
    const Node& p = t[k];
    if (p.kind == Kind::Number) return t.size() == k + 1;
    if (p.kind == Kind::Group) return t.size() == k + 1 && numericExpr(p.kids);
    if (p.kind == Kind::Word && t.size() == k + 2 && t[k + 1].kind == Kind::Group) {
        const QString u = p.upper();
        if (numericFunctions().contains(u)) return true;
        // Reads the type string that functionCall placed as the first argument of tsql_convert.
        if (u == QLatin1String("TSQL_CONVERT") && !t[k + 1].kids.empty() && t[k + 1].kids[0].kind == Kind::String) return isNumericType(t[k + 1].kids[0].text);
    }
    return false;
}

// Only a lone string literal, a listed text function, or tsql_convert to a char type. Unary signs
// or a column make the term neither text nor numeric.
bool textTerm(const Seq& t) {
    if (t.size() == 1 && t[0].kind == Kind::String) return true;
    if (t.size() == 2 && t[0].kind == Kind::Word && t[1].kind == Kind::Group) {
        const QString u = t[0].upper();
        if (textFunctions().contains(u)) return true;
        if (u == QLatin1String("TSQL_CONVERT") && !t[1].kids.empty() && t[1].kids[0].kind == Kind::String) return isCharType(t[1].kids[0].text);
    }
    return false;
}

// terms always holds one more entry than ops: term 0, op 0, term 1 and so on. end is the index
// after the last term.
struct Chain {
    std::vector<Seq> terms;
    std::vector<Node> ops;
    size_t end = 0;
};

// Every additive and bitwise operator links terms. An operator without a term after it is left
// outside the chain. The caller makes sure a term starts at i.
Chain parseChain(const Seq& s, size_t i) {
    Chain c;
    size_t e = termEnd(s, i);
    c.terms.push_back(slice(s, i, e));
    while (e < s.size() && (s[e].isOp("+") || s[e].isOp("-") || s[e].isOp("&") || s[e].isOp("|") || s[e].isOp("^"))) {
        const size_t e2 = termEnd(s, e + 1);
        if (e2 == e + 1) break;
        c.ops.push_back(s[e]);
        c.terms.push_back(slice(s, e + 1, e2));
        e = e2;
    }
    c.end = e;
    return c;
}

// The whole sequence must be one chain of numeric terms: (1 + 2) is numeric, (a + 1) is not.
bool numericExpr(const Seq& s) {
    if (s.empty()) return false;
    const Chain c = parseChain(s, 0);
    if (c.end != s.size()) return false;
    for (const Seq& t : c.terms)
        if (!numericTerm(t)) return false;
    return true;
}

}  // namespace plus

bool Translator::plusPass(Seq& s) {
    Seq out;
    size_t i = 0;
    while (i < s.size()) {
        if (overTime()) return false;
        // Nodes that start no term are copied one by one: keywords, commas, comparison operators
        // and the like.
        if (plus::termEnd(s, i) == i) {
            out.push_back(s[i++]);
            continue;
        }
        const plus::Chain c = plus::parseChain(s, i);
        // A mixed chain becomes nested calls, one level per `+`: as deep as SQLite lets an expression be.
        if (c.ops.size() >= 1000) return fail(QStringLiteral("The expression is too long: at most 1000 operators in a row."));
        bool hasPlus = false;
        for (const Node& o : c.ops) hasPlus = hasPlus || o.isOp("+");
        // A chain without any + is copied unchanged, since the other operators need no choice
        // between addition and concatenation.
        if (!hasPlus) {
            append(out, slice(s, i, c.end));
            i = c.end;
            continue;
        }
        // Each term is classified independently; text concatenation also requires that every
        // operator is +.
        bool allNumeric = true, allText = true;
        for (const Seq& t : c.terms) {
            allNumeric = allNumeric && plus::numericTerm(t);
            allText = allText && plus::textTerm(t);
        }
        for (const Node& o : c.ops) allText = allText && o.isOp("+");
        // All numeric: + stays addition, as in 1 + LEN(x).
        if (allNumeric) {
            append(out, slice(s, i, c.end));
        } else if (allText) {
            for (size_t k = 0; k < c.terms.size(); ++k) {
                if (k) out.push_back(op(QStringLiteral("||")));
                append(out, c.terms[k]);
            }
        } else {
            // Mixed, or anything unknown such as a column: the chain is folded from the left and
            // each + wraps the accumulated left side with the next term. a + b + 1 becomes
            // tsql_plus(tsql_plus(a, b), 1), so the choice is made for each value when the query
            // runs.
            Seq acc = c.terms[0];
            for (size_t k = 0; k < c.ops.size(); ++k) {
                if (c.ops[k].isOp("+")) {
                    Seq args = std::move(acc);
                    args.push_back(comma());
                    append(args, c.terms[k + 1]);
                    acc = Seq{word(QStringLiteral("tsql_plus")), group(std::move(args))};
                } else {
                    bool binary = false;  // acc holds a binary operator: keep the left-to-right order explicit
                    // binary is true when an operator follows a non-operator node, meaning acc is
                    // an infix expression and not just a signed term. So a - b & c becomes (a - b)
                    // & c, while tsql_plus(a, b) - c needs no parentheses.
                    for (size_t x = 1; x < acc.size(); ++x) binary = binary || (acc[x].kind == Kind::Op && acc[x - 1].kind != Kind::Op);
                    Seq next = binary ? Seq{group(std::move(acc))} : std::move(acc);
                    next.push_back(c.ops[k]);
                    append(next, c.terms[k + 1]);
                    acc = std::move(next);
                }
            }
            append(out, acc);
        }
        i = c.end;
    }
    s = std::move(out);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Queries

bool Translator::rq(Seq& s) {
    // members of a compound query
    std::vector<Seq> members(1);
    // seps[k] is the operator between member k and member k+1, with its ALL when present.
    std::vector<Seq> seps;
    for (size_t i = 0; i < s.size(); ++i) {
        // Splits only at the top level; set operators inside subqueries are handled by their own
        // rq call.
        if (s[i].isWord("UNION") || s[i].isWord("EXCEPT") || s[i].isWord("INTERSECT")) {
            Seq sep{s[i]};
            if (i + 1 < s.size() && s[i + 1].isWord("ALL")) sep.push_back(s[++i]);
            seps.push_back(sep);
            members.emplace_back();
            continue;
        }
        members.back().push_back(s[i]);
    }
    const bool compound = members.size() > 1;
    Seq out;
    for (size_t m = 0; m < members.size(); ++m) {
        Seq& mem = members[m];
        Seq tail;  // the compound's ORDER BY, found in its last member
        // Only the last member's ORDER BY belongs to the whole compound. It is rewritten
        // separately and placed after the last member, outside any wrapping.
        if (compound && m + 1 == members.size()) {
            const int ord = findWord(mem, 0, {"ORDER"});
            // ord > 0 keeps a member that starts with ORDER from being emptied.
            if (ord > 0) {
                tail = slice(mem, static_cast<size_t>(ord), mem.size());
                mem = slice(mem, 0, static_cast<size_t>(ord));
                if (!rx(tail)) return false;
            }
        }
        Seq limit;
        // A member that is itself a parenthesized query is rewritten and then used as a subquery
        // in FROM, so the compound joins plain SELECT members.
        if (mem.size() == 1 && mem[0].kind == Kind::Group && isQuery(mem[0].kids)) {
            Seq inner = mem[0].kids;
            if (!rq(inner)) return false;
            mem = Seq{raw(QStringLiteral("SELECT * FROM")), group(inner)};
        } else if (!selectMember(mem, limit)) {
            return false;
        }
        // A TOP count becomes LIMIT. In a compound the member is wrapped in its own subquery so
        // the limit applies to it alone: SELECT TOP 5 a FROM t UNION SELECT b FROM u becomes
        // SELECT * FROM (SELECT a FROM t LIMIT 5) UNION SELECT b FROM u.
        if (!limit.empty()) {
            if (compound) {
                Seq inner = mem;
                inner.push_back(raw(QStringLiteral("LIMIT")));
                append(inner, limit);
                mem = Seq{raw(QStringLiteral("SELECT * FROM")), group(inner)};
            } else {
                mem.push_back(raw(QStringLiteral("LIMIT")));
                append(mem, limit);
            }
        }
        if (m) append(out, seps[m - 1]);
        append(out, mem);
        append(out, tail);
    }
    s = std::move(out);
    return true;
}

bool Translator::selectMember(Seq& m, Seq& limit) {
    if (m.empty() || !m[0].isWord("SELECT")) return fail(QStringLiteral("Incorrect syntax: SELECT expected."));
    size_t idx = 1;
    // DISTINCT or ALL is kept in place; TOP may come after it.
    if (idx < m.size() && (m[idx].isWord("DISTINCT") || m[idx].isWord("ALL"))) ++idx;
    if (idx < m.size() && m[idx].isWord("TOP")) {
        if (idx + 1 >= m.size()) return fail(QStringLiteral("Incorrect syntax near 'TOP'."));
        // The count is a number, or a parenthesized expression that is rewritten here.
        Node count = m[idx + 1];
        if (count.kind == Kind::Group) {
            if (!rx(count.kids)) return false;
        } else if (count.kind != Kind::Number) {
            return fail(QStringLiteral("TOP needs a number."));
        }
        size_t drop = 2;
        // TOP 100 PERCENT means every row, so it is accepted and adds no limit; any other
        // percentage is refused.
        if (idx + 2 < m.size() && m[idx + 2].isWord("PERCENT")) {
            const QString v = count.kind == Kind::Number ? count.text : sqlText(count.kids);
            if (v.toDouble() != 100) return fail(QStringLiteral("TOP ... PERCENT is not supported."));
            drop = 3;
        } else {
            limit.push_back(count);
        }
        if (idx + drop + 1 < m.size() && m[idx + drop].isWord("WITH") && m[idx + drop + 1].isWord("TIES"))
            return fail(QStringLiteral("TOP ... WITH TIES is not supported."));
        // Removes TOP, its count and any PERCENT, so the select list starts at idx.
        m.erase(m.begin() + static_cast<long>(idx), m.begin() + static_cast<long>(idx + drop));
    }
    // select list: alias = expr -> expr AS alias
    int listEnd = findWord(m, idx, {"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER"});
    if (listEnd < 0) listEnd = static_cast<int>(m.size());
    if (static_cast<size_t>(listEnd) < m.size() && m[static_cast<size_t>(listEnd)].isWord("INTO"))
        return fail(QStringLiteral("SELECT ... INTO is not supported."));
    std::vector<Seq> items = splitTop(slice(m, idx, static_cast<size_t>(listEnd)), Kind::Comma);
    for (Seq& item : items) {
        // T-SQL's alias = expression form. The alias may be a name, a quoted name, a string or a
        // non-reserved word: total = price * qty becomes price * qty AS "total". A variable on the
        // left means assignment and is refused.
        if (item.size() >= 3 && item[1].isOp("=")) {
            if (item[0].kind == Kind::Variable) return fail(QStringLiteral("Variables are not supported (%1).").arg(item[0].text));
            if (item[0].kind == Kind::Name || item[0].kind == Kind::String || (item[0].kind == Kind::Word && !isKeyword(item[0]))) {
                Seq e = slice(item, 2, item.size());
                e.push_back(raw(QStringLiteral("AS")));
                e.push_back(name(item[0].text));
                item = e;
            }
        }
    }
    // The member is reassembled and then rewritten as a whole, so function calls, hints, dates and
    // + are handled in every clause.
    Seq rebuilt = slice(m, 0, idx);
    append(rebuilt, joinWithCommas(items));
    append(rebuilt, slice(m, static_cast<size_t>(listEnd), m.size()));
    if (!rx(rebuilt)) return false;
    m = std::move(rebuilt);
    return true;
}

bool Translator::selectStmt(Seq& s) {
    if (!rq(s)) return false;
    put(s);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// INSERT, UPDATE, DELETE

bool Translator::insertStmt(Seq& s) {
    size_t i = 1;
    // INTO is optional in T-SQL.
    if (i < s.size() && s[i].isWord("INTO")) ++i;
    const size_t e = nameEnd(s, i);
    if (e == i) return fail(QStringLiteral("Incorrect syntax near 'INSERT'."));
    Seq o{raw(QStringLiteral("INSERT INTO"))};
    append(o, normalName(slice(s, i, e)));
    i = e;
    // A column list (a group that is not a subquery) has its bare words quoted; anything else in
    // it is copied as is.
    if (i < s.size() && s[i].kind == Kind::Group && !isQuery(s[i].kids)) {
        Node cols = s[i];
        for (Node& c : cols.kids)
            if (c.kind == Kind::Word) c = name(c.text);
        o.push_back(cols);
        ++i;
    }
    // What remains is VALUES (...), DEFAULT VALUES or a query. Through rxAny, a query is rewritten
    // with rq, and the groups of VALUES are rewritten by rx.
    Seq rest = slice(s, i, s.size());
    if (rest.empty()) return fail(QStringLiteral("Incorrect syntax near 'INSERT'."));
    if (rest[0].isWord("EXEC") || rest[0].isWord("EXECUTE")) return fail(QStringLiteral("INSERT ... EXEC is not supported."));
    if (!rxAny(rest)) return false;
    append(o, rest);
    put(o);
    return true;
}

struct FromRef {
    // Used for matching only; the schema part of the name is not kept.
    QString table;  // last name part; empty for a derived table
    QString alias;
};

// Walks the top level of a FROM clause. A table is expected at the start and after each comma or
// JOIN, and the ON conditions in between are skipped. Hints, an optional AS and an alias are read
// after each table or derived table.
std::vector<FromRef> fromRefs(const Seq& from) {
    std::vector<FromRef> refs;
    size_t i = 0;
    bool expect = true;
    while (i < from.size()) {
        if (expect) {
            expect = false;
            FromRef r;
            if (from[i].kind == Kind::Group) {
                ++i;
            } else {
                const size_t e = nameEnd(from, i);
                // A node that is not a name is skipped, and a table is still expected.
                if (e == i) {
                    ++i;
                    continue;
                }
                r.table = lastPart(slice(from, i, e));
                i = e;
            }
            if (i < from.size() && from[i].isWord("WITH") && i + 1 < from.size() && isHintGroup(from[i + 1])) i += 2;
            if (i < from.size() && isHintGroup(from[i])) ++i;
            if (i < from.size() && from[i].isWord("AS")) ++i;
            if (i < from.size() && isNameNode(from[i])) r.alias = from[i++].text;
            refs.push_back(r);
            continue;
        }
        // Only a comma or JOIN starts the next entry, so words like LEFT or INNER before JOIN are
        // just skipped.
        if (from[i].kind == Kind::Comma || from[i].isWord("JOIN")) expect = true;
        ++i;
    }
    return refs;
}

// The FROM entry that names the statement's target: by alias, else by the table's own name (which must
// then occur once). 0: not in FROM, 1: found, -1: ambiguous.
int findTarget(const std::vector<FromRef>& refs, const QString& target, FromRef* hit) {
    // A match by alias wins at once, even if a table of that name also appears.
    for (const FromRef& r : refs)
        if (!r.alias.isEmpty() && r.alias.compare(target, Qt::CaseInsensitive) == 0) {
            *hit = r;
            return 1;
        }
    int found = 0;
    // Every entry whose table name matches is counted. Two of them, as in FROM t JOIN t AS t2,
    // make the target ambiguous.
    for (const FromRef& r : refs)
        if (!r.table.isEmpty() && r.table.compare(target, Qt::CaseInsensitive) == 0) {
            *hit = r;
            // Without an alias, the table's own name serves as the alias, so rowidOf(hit.alias)
            // refers to the right entry.
            if (hit->alias.isEmpty()) hit->alias = r.table;
            ++found;
        }
    return found > 1 ? -1 : found;
}

bool Translator::updateStmt(Seq& s) {
    // The first top-level SET after UPDATE; a SET inside a group is never found.
    const int set = findWord(s, 1, {"SET"});
    if (set < 0) return fail(QStringLiteral("Incorrect syntax near 'UPDATE'."));
    Seq targetSeq;
    // The target is everything between UPDATE and SET, with hints removed, and it must be exactly
    // one dotted name.
    for (size_t i = 1; i < static_cast<size_t>(set); ++i)
        if (!isHintGroup(s[i]) && !s[i].isWord("WITH")) targetSeq.push_back(s[i]);
    if (targetSeq.empty() || nameEnd(targetSeq, 0) != targetSeq.size()) return fail(QStringLiteral("Incorrect syntax near 'UPDATE'."));
    const int from = findWord(s, static_cast<size_t>(set) + 1, {"FROM"});
    // WHERE is looked for after FROM when there is one, otherwise after SET.
    const int where = findWord(s, static_cast<size_t>(from >= 0 ? from : set) + 1, {"WHERE"});
    // The assignments end at FROM, else at WHERE, else at the end of the statement.
    const size_t assignEnd = static_cast<size_t>(from >= 0 ? from : (where >= 0 ? where : static_cast<int>(s.size())));
    std::vector<Seq> assigns = splitTop(slice(s, static_cast<size_t>(set) + 1, assignEnd), Kind::Comma);
    std::vector<Node> cols;
    std::vector<Seq> values;
    for (Seq& a : assigns) {
        int eq = -1;
        for (size_t k = 0; k < a.size(); ++k)
            if (a[k].isOp("=")) {
                eq = static_cast<int>(k);
                break;
            }
        // Each assignment needs a dotted name followed by =. Only the last part is kept as the
        // column: t.col = 1 assigns "col".
        if (eq < 1 || nameEnd(a, 0) != static_cast<size_t>(eq)) return fail(QStringLiteral("Incorrect syntax in SET."));
        cols.push_back(name(a[static_cast<size_t>(eq) - 1].text));
        Seq v = slice(a, static_cast<size_t>(eq) + 1, a.size());
        if (v.empty()) return fail(QStringLiteral("Incorrect syntax in SET."));
        if (!rxAny(v)) return false;
        values.push_back(v);
    }
    Seq fromSeq = from >= 0 ? slice(s, static_cast<size_t>(from) + 1, where >= 0 ? static_cast<size_t>(where) : s.size()) : Seq{};
    Seq whereSeq = where >= 0 ? slice(s, static_cast<size_t>(where) + 1, s.size()) : Seq{};
    // The FROM entries are read before rx rewrites fromSeq, so hint groups and aliases are still
    // in their original places.
    const std::vector<FromRef> refs = fromRefs(fromSeq);
    if (!fromSeq.empty() && !rx(fromSeq)) return false;
    if (!whereSeq.empty() && !rx(whereSeq)) return false;

    FromRef hit;
    const QString target = lastPart(targetSeq);
    // Without FROM the target is never looked up, and the plain UPDATE below is used.
    const int placed = from >= 0 ? findTarget(refs, target, &hit) : 0;
    if (placed < 0) return fail(QStringLiteral("The table '%1' is ambiguous.").arg(target));
    if (placed > 0) {
        // The target is one of the FROM entries (SQL Server's meaning): compute the new values per target row
        // once, from the state before the update, and join them back by rowid.
        if (hit.table.isEmpty()) return fail(QStringLiteral("The UPDATE target must be a table."));
        const QString realTable = hit.table;
        // In outline, UPDATE x SET c = y.v FROM t AS x JOIN u AS y ON ... becomes UPDATE t SET c =
        // __s.__v0 FROM (SELECT x.rowid AS __rid, y.v AS __v0 FROM t AS x JOIN u AS y ON ...) AS
        // __s WHERE t.rowid = __s.__rid.
        Seq sub{raw(QStringLiteral("SELECT"))};
        append(sub, rowidOf(hit.alias));
        sub.push_back(raw(QStringLiteral("AS \"__rid\"")));
        for (size_t k = 0; k < values.size(); ++k) {
            sub.push_back(comma());
            append(sub, values[k]);
            sub.push_back(raw(QStringLiteral("AS")));
            // The values are named __v0, __v1, ... in the same order as cols, which the SET list
            // below relies on.
            sub.push_back(name(QStringLiteral("__v%1").arg(k)));
        }
        sub.push_back(raw(QStringLiteral("FROM")));
        append(sub, fromSeq);
        if (!whereSeq.empty()) {
            sub.push_back(raw(QStringLiteral("WHERE")));
            append(sub, whereSeq);
        }
        Seq o{raw(QStringLiteral("UPDATE")), name(realTable), raw(QStringLiteral("SET"))};
        for (size_t k = 0; k < cols.size(); ++k) {
            if (k) o.push_back(comma());
            o.push_back(cols[k]);
            o.push_back(op(QStringLiteral("=")));
            o.push_back(raw(QStringLiteral("\"__s\".") + quoteName(QStringLiteral("__v%1").arg(k))));
        }
        o.push_back(raw(QStringLiteral("FROM")));
        o.push_back(group(sub));
        o.push_back(raw(QStringLiteral("AS \"__s\" WHERE")));
        // Links each row of the real table to its precomputed values by rowid.
        append(o, rowidOf(realTable));
        o.push_back(raw(QStringLiteral("= \"__s\".\"__rid\"")));
        put(o);
        return true;
    }
    // Without FROM, or when the target is not among the FROM entries, the statement stays a plain
    // UPDATE, with any FROM copied after SET.
    Seq o{raw(QStringLiteral("UPDATE"))};
    append(o, normalName(targetSeq));
    o.push_back(raw(QStringLiteral("SET")));
    for (size_t k = 0; k < cols.size(); ++k) {
        if (k) o.push_back(comma());
        o.push_back(cols[k]);
        o.push_back(op(QStringLiteral("=")));
        append(o, values[k]);
    }
    if (!fromSeq.empty()) {
        o.push_back(raw(QStringLiteral("FROM")));
        append(o, fromSeq);
    }
    if (!whereSeq.empty()) {
        o.push_back(raw(QStringLiteral("WHERE")));
        append(o, whereSeq);
    }
    put(o);
    return true;
}

bool Translator::deleteStmt(Seq& s) {
    size_t i = 1;
    // The first FROM is optional: DELETE t and DELETE FROM t name the same target.
    if (i < s.size() && s[i].isWord("FROM")) ++i;
    const size_t e = nameEnd(s, i);
    if (e == i) return fail(QStringLiteral("Incorrect syntax near 'DELETE'."));
    Seq targetSeq = slice(s, i, e);
    i = e;
    while (i < s.size() && (isHintGroup(s[i]) || (s[i].isWord("WITH") && i + 1 < s.size() && isHintGroup(s[i + 1])))) ++i;
    Seq fromSeq, whereSeq;
    // A second FROM is T-SQL's join form, DELETE t FROM ... WHERE ....
    if (i < s.size() && s[i].isWord("FROM")) {
        const int where = findWord(s, i + 1, {"WHERE"});
        fromSeq = slice(s, i + 1, where >= 0 ? static_cast<size_t>(where) : s.size());
        if (where >= 0) whereSeq = slice(s, static_cast<size_t>(where) + 1, s.size());
    } else if (i < s.size() && s[i].isWord("WHERE")) {
        whereSeq = slice(s, i + 1, s.size());
    } else if (i < s.size()) {
        return fail(QStringLiteral("Incorrect syntax near '%1'.").arg(sqlOf(s[i])));
    }
    const std::vector<FromRef> refs = fromRefs(fromSeq);
    if (!fromSeq.empty() && !rx(fromSeq)) return false;
    if (!whereSeq.empty() && !rx(whereSeq)) return false;
    // Without a join, a plain DELETE with the optional WHERE is enough.
    if (fromSeq.empty()) {
        Seq o{raw(QStringLiteral("DELETE FROM"))};
        append(o, normalName(targetSeq));
        if (!whereSeq.empty()) {
            o.push_back(raw(QStringLiteral("WHERE")));
            append(o, whereSeq);
        }
        put(o);
        return true;
    }
    FromRef hit;
    const QString target = lastPart(targetSeq);
    Seq sub{raw(QStringLiteral("SELECT"))};
    QString realTable;
    const int found = findTarget(refs, target, &hit);
    if (found < 0) return fail(QStringLiteral("The table '%1' is ambiguous.").arg(target));
    // Found in FROM: the subquery selects that entry's rowid. Not found: the target table is put
    // in front of the FROM entries, joined by a comma. DELETE FROM t FROM u WHERE t.id = u.id
    // becomes DELETE FROM t WHERE rowid IN (SELECT t.rowid FROM t, u WHERE t.id = u.id).
    if (found > 0) {
        if (hit.table.isEmpty()) return fail(QStringLiteral("The DELETE target must be a table."));
        realTable = hit.table;
        append(sub, rowidOf(hit.alias));
        sub.push_back(raw(QStringLiteral("FROM")));
    } else {
        realTable = target;
        append(sub, rowidOf(target));
        sub.push_back(raw(QStringLiteral("FROM")));
        append(sub, normalName(targetSeq));
        sub.push_back(comma());
    }
    append(sub, fromSeq);
    if (!whereSeq.empty()) {
        sub.push_back(raw(QStringLiteral("WHERE")));
        append(sub, whereSeq);
    }
    // Rows are chosen by rowid, so the joined tables only decide which rows go.
    Seq o{raw(QStringLiteral("DELETE FROM")), name(realTable), raw(QStringLiteral("WHERE rowid IN")), group(sub)};
    put(o);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// DDL

// Drops index/storage options: CLUSTERED, NONCLUSTERED, WITH (...), WITH FILLFACTOR = n, ON [filegroup],
// TEXTIMAGE_ON [filegroup], NOT FOR REPLICATION.
Seq stripStorage(const Seq& s) {
    Seq out;
    for (size_t i = 0; i < s.size(); ++i) {
        const Node& n = s[i];
        if (n.isWord("CLUSTERED") || n.isWord("NONCLUSTERED")) continue;
        // WITH followed by any group is dropped together with the group, for index options such as
        // (PAD_INDEX = ON).
        if (n.isWord("WITH") && i + 1 < s.size() && s[i + 1].kind == Kind::Group) {
            ++i;
            continue;
        }
        // WITH FILLFACTOR = n is four nodes: three are skipped here and the loop's ++i skips the
        // fourth.
        if (n.isWord("WITH") && i + 3 < s.size() && s[i + 1].isWord("FILLFACTOR") && s[i + 2].isOp("=")) {
            i += 3;
            continue;
        }
        // ON or TEXTIMAGE_ON is dropped with a following quoted name or PRIMARY, unless a group
        // comes next. So ON [t] (col) is left alone. An unquoted filegroup word after ON is not
        // removed.
        if ((n.isWord("ON") || n.isWord("TEXTIMAGE_ON")) && i + 1 < s.size() && (s[i + 1].kind == Kind::Name || s[i + 1].isWord("PRIMARY")) &&
            !(i + 2 < s.size() && s[i + 2].kind == Kind::Group)) {
            ++i;
            continue;
        }
        // The three words NOT FOR REPLICATION are dropped together.
        if (n.isWord("NOT") && i + 2 < s.size() && s[i + 1].isWord("FOR") && s[i + 2].isWord("REPLICATION")) {
            i += 2;
            continue;
        }
        out.push_back(n);
    }
    return out;
}

bool Translator::createStmt(Seq& s, bool ifNotExists) {
    size_t i = 1;
    bool unique = false;
    // UNIQUE, CLUSTERED and NONCLUSTERED may come in any order before INDEX; only UNIQUE is
    // remembered.
    while (i < s.size() && (s[i].isWord("UNIQUE") || s[i].isWord("CLUSTERED") || s[i].isWord("NONCLUSTERED"))) {
        unique = unique || s[i].isWord("UNIQUE");
        ++i;
    }
    if (i >= s.size()) return fail(QStringLiteral("Incorrect syntax near 'CREATE'."));
    if (s[i].isWord("TABLE")) return createTable(s, i + 1, ifNotExists);
    if (s[i].isWord("INDEX")) return createIndex(s, i + 1, unique, ifNotExists);
    // The view body after AS must be a query, and it is rewritten with rq.
    if (s[i].isWord("VIEW")) {
        const size_t e = nameEnd(s, i + 1);
        if (e == i + 1 || e >= s.size() || !s[e].isWord("AS")) return fail(QStringLiteral("Incorrect syntax near 'VIEW'."));
        Seq body = slice(s, e + 1, s.size());
        if (!rq(body)) return false;
        Seq o{raw(ifNotExists ? QStringLiteral("CREATE VIEW IF NOT EXISTS") : QStringLiteral("CREATE VIEW"))};
        append(o, normalName(slice(s, i + 1, e)));
        o.push_back(raw(QStringLiteral("AS")));
        append(o, body);
        put(o);
        return true;
    }
    return fail(QStringLiteral("CREATE %1 is not supported.").arg(s[i].text.toUpper()));
}

// s[i] is the first node after DEFAULT. Sets the SQLite text of the default: a literal as it is,
// anything else in parentheses; advances i past it.
bool Translator::defaultExpr(const Seq& s, size_t& i, QString& text, bool& literal) {
    Seq expr;
    // A group's parentheses are removed, repeatedly: DEFAULT ((0)) yields the literal 0.
    if (i < s.size() && s[i].kind == Kind::Group) {
        expr = s[i].kids;
        ++i;
        while (expr.size() == 1 && expr[0].kind == Kind::Group) {
            Seq inner = expr[0].kids;
            // The inner sequence is copied first, because expr[0] is part of expr and would go
            // away during the assignment.
            expr = inner;
        }
    } else if (i + 1 < s.size() && (s[i].isOp("-") || s[i].isOp("+")) && s[i + 1].kind == Kind::Number) {
        expr = slice(s, i, i + 2);
        i += 2;
    } else if (i + 1 < s.size() && s[i].kind == Kind::Word && s[i + 1].kind == Kind::Group) {
        expr = slice(s, i, i + 2);
        i += 2;
    } else if (i < s.size()) {
        // Otherwise one node, such as a string, a number or NULL.
        expr = slice(s, i, i + 1);
        ++i;
    } else {
        return fail(QStringLiteral("Incorrect syntax near 'DEFAULT'."));
    }
    // A literal is a single string, number, blob or NULL, or a signed number. Such a default is
    // written without parentheses.
    literal = (expr.size() == 1 && (expr[0].kind == Kind::String || expr[0].kind == Kind::Number || expr[0].kind == Kind::Blob || expr[0].isWord("NULL"))) ||
              (expr.size() == 2 && (expr[0].isOp("-") || expr[0].isOp("+")) && expr[1].kind == Kind::Number);
    // GETDATE() or CURRENT_TIMESTAMP becomes the current local time as text with fractional
    // seconds, in parentheses.
    const bool now = (expr.size() == 2 && expr[0].isWord("GETDATE") && expr[1].kind == Kind::Group && expr[1].kids.empty()) ||
                     (expr.size() == 1 && expr[0].isWord("CURRENT_TIMESTAMP"));
    if (literal) {
        text = sqlText(expr);
    } else if (now) {
        text = QStringLiteral("(strftime('%Y-%m-%d %H:%M:%f','now','localtime'))");
    } else {
        // Any other default is rewritten and wrapped in parentheses, which SQLite needs for a
        // default that is an expression.
        if (!rx(expr)) return false;
        text = u'(' + sqlText(expr) + u')';
    }
    return true;
}

bool Translator::columnDef(const Seq& defIn, Seq& out, QString* identityCol, qint64* seed, bool forAlter, QStringList* laterDefaults) {
    Seq def = stripStorage(defIn);
    if (def.empty() || !isNameNode(def[0])) return fail(QStringLiteral("Incorrect column definition."));
    // The name is kept as written, then emitted as a quoted name.
    const QString col = def[0].text;
    out.push_back(name(col));
    size_t i = 1;
    QString typeBase;
    // A computed column becomes AS (expr), without PERSISTED, and none of the rules below apply to
    // it.
    if (i < def.size() && def[i].isWord("AS")) {  // computed column
        Seq expr = slice(def, i + 1, def.size());
        if (!expr.empty() && expr.back().isWord("PERSISTED")) expr.pop_back();
        if (!rx(expr)) return false;
        out.push_back(raw(QStringLiteral("AS")));
        out.push_back(group(expr));
        return true;
    }
    // The type is optional: it is the next non-reserved word or quoted name, lowercased.
    if (i < def.size() && (def[i].kind == Kind::Word || def[i].kind == Kind::Name) && !isKeyword(def[i])) {
        typeBase = def[i].text.toLower();
        ++i;
    }
    Node typeArgs;
    bool hasArgs = false;
    if (i < def.size() && def[i].kind == Kind::Group) {
        typeArgs = def[i];
        // (MAX) is dropped, so varchar(max) becomes plain varchar.
        hasArgs = !(typeArgs.kids.size() == 1 && typeArgs.kids[0].isWord("MAX"));
        ++i;
    }
    // sysname is written as nvarchar(128); it stays a char type, so it also gets NOCASE below.
    if (typeBase == QLatin1String("sysname")) {
        typeBase = QStringLiteral("nvarchar");
        typeArgs = group({raw(QStringLiteral("128"))});
        hasArgs = true;
    }
    bool identity = false;
    Seq cons;
    bool inlinePk = false;
    for (; i < def.size(); ++i) {
        const Node& n = def[i];
        // IDENTITY may have (seed, increment). The seed is parsed with spaces removed; text that
        // is not a number gives 0. An increment other than 1 is refused. Without arguments the
        // seed keeps its value from the caller.
        if (n.isWord("IDENTITY")) {
            identity = true;
            if (i + 1 < def.size() && def[i + 1].kind == Kind::Group) {
                const auto parts = splitTop(def[i + 1].kids, Kind::Comma);
                if (!parts.empty()) {
                    const QString v = sqlText(parts[0]).remove(u' ');
                    if (seed) *seed = v.toLongLong();
                }
                if (parts.size() > 1 && sqlText(parts[1]).remove(u' ') != QLatin1String("1"))
                    return fail(QStringLiteral("IDENTITY with an increment other than 1 is not supported."));
                ++i;
            }
            continue;
        }
        if (n.isWord("COLLATE")) {
            ++i;  // the collation name; text columns get NOCASE below
            continue;
        }
        if (n.isWord("ROWGUIDCOL") || n.isWord("SPARSE") || n.isWord("FILESTREAM")) continue;
        // defaultExpr moves j past the default; i = j - 1 because the loop's ++i follows.
        if (n.isWord("DEFAULT")) {
            size_t j = i + 1;
            QString text;
            bool literal = false;
            if (!defaultExpr(def, j, text, literal)) return false;
            // ADD COLUMN accepts only a constant default; another one is set on the schema afterwards
            if (forAlter && !literal) {
                if (laterDefaults) laterDefaults->append(text);
            } else {
                cons.push_back(raw(QStringLiteral("DEFAULT ") + text));
            }
            i = j - 1;
            continue;
        }
        // PRIMARY KEY with an optional ASC or DESC is remembered and written after the type.
        if (n.isWord("PRIMARY") && i + 1 < def.size() && def[i + 1].isWord("KEY")) {
            inlinePk = true;
            ++i;
            while (i + 1 < def.size() && (def[i + 1].isWord("ASC") || def[i + 1].isWord("DESC"))) ++i;
            continue;
        }
        // The CHECK condition is rewritten like any expression.
        if (n.isWord("CHECK") && i + 1 < def.size() && def[i + 1].kind == Kind::Group) {
            Node g = def[i + 1];
            if (!rx(g.kids)) return false;
            cons.push_back(n);
            cons.push_back(g);
            ++i;
            continue;
        }
        if (n.isWord("CONSTRAINT") && i + 1 < def.size()) {
            // the name is dropped: SQL Server names are database-wide, ours are not needed
            ++i;
            continue;
        }
        // Anything else is copied as written: NULL, NOT NULL, UNIQUE, REFERENCES t (c) and the
        // like.
        cons.push_back(n);
    }
    // An identity column drops its declared type and any PRIMARY KEY for INTEGER PRIMARY KEY
    // AUTOINCREMENT, which makes it the rowid. For example, id int IDENTITY(1,1) PRIMARY KEY
    // becomes "id" INTEGER PRIMARY KEY AUTOINCREMENT.
    if (identity) {
        if (identityCol) *identityCol = col;
        out.push_back(raw(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")));
    } else {
        if (!typeBase.isEmpty()) {
            out.push_back(word(typeBase));
            if (hasArgs) out.push_back(typeArgs);
        }
        if (inlinePk) out.push_back(raw(QStringLiteral("PRIMARY KEY")));
    }
    append(out, cons);
    // Char columns get NOCASE at the end, after any constraints, in place of the dropped COLLATE.
    if (isCharType(typeBase)) out.push_back(raw(QStringLiteral("COLLATE NOCASE")));
    return true;
}

bool Translator::createTable(Seq& s, size_t at, bool ifNotExists) {
    const size_t e = nameEnd(s, at);
    // The name must be followed directly by the group holding the column list.
    if (e == at || e >= s.size() || s[e].kind != Kind::Group) return fail(QStringLiteral("Incorrect syntax near 'TABLE'."));
    const Seq tableName = normalName(slice(s, at, e));
    // After the column list, only storage options may follow; they are dropped.
    const Seq after = stripStorage(slice(s, e + 1, s.size()));
    if (!after.empty()) return fail(QStringLiteral("Incorrect syntax near '%1'.").arg(sqlOf(after[0])));
    std::vector<Seq> defs = splitTop(s[e].kids, Kind::Comma);
    QString identityCol;
    qint64 seed = 1;
    std::vector<Seq> columns;
    std::vector<Seq> tableCons;
    for (const Seq& d : defs) {
        if (d.empty()) return fail(QStringLiteral("Incorrect syntax in CREATE TABLE."));
        size_t k = 0;
        // A CONSTRAINT name prefix takes two nodes and is skipped.
        if (d[0].isWord("CONSTRAINT")) k = 2;
        if (k < d.size() && (d[k].isWord("PRIMARY") || d[k].isWord("UNIQUE") || d[k].isWord("FOREIGN") || d[k].isWord("CHECK"))) {
            Seq c = stripStorage(slice(d, k, d.size()));
            // The column lists of key constraints have their bare words quoted, one level deep;
            // CHECK groups are left to rx.
            for (Node& n : c)
                if (n.kind == Kind::Group && !c.empty() && !c[0].isWord("CHECK")) {
                    for (Node& x : n.kids)
                        if (x.kind == Kind::Word && !isKeyword(x)) x = name(x.text);
                }
            if (c[0].isWord("CHECK")) {
                for (Node& n : c)
                    if (n.kind == Kind::Group && !rx(n.kids)) return false;
            }
            tableCons.push_back(c);
            continue;
        }
        Seq col;
        if (!columnDef(d, col, &identityCol, &seed, false, nullptr)) return false;
        columns.push_back(col);
    }
    // with an identity column (the rowid), a primary key on it is implied; another one becomes UNIQUE
    std::vector<Seq> keptCons;
    // SQLite allows one primary key. With an identity column, a PRIMARY KEY on that column alone
    // is dropped, and any other becomes UNIQUE: PRIMARY KEY (a, b) becomes UNIQUE (a, b). c[2] is
    // taken as the column group, after PRIMARY KEY.
    for (Seq& c : tableCons) {
        if (!identityCol.isEmpty() && c.size() >= 3 && c[0].isWord("PRIMARY")) {
            const Node& g = c[2];
            Seq colsOnly;
            for (const Node& x : g.kids)
                if (x.kind != Kind::Comma && !x.isWord("ASC") && !x.isWord("DESC")) colsOnly.push_back(x);
            if (colsOnly.size() == 1 && colsOnly[0].text.compare(identityCol, Qt::CaseInsensitive) == 0) continue;
            Seq u{raw(QStringLiteral("UNIQUE"))};
            append(u, slice(c, 2, c.size()));
            keptCons.push_back(u);
            continue;
        }
        keptCons.push_back(c);
    }
    // Columns come first and then table constraints, in that order.
    std::vector<Seq> all = columns;
    all.insert(all.end(), keptCons.begin(), keptCons.end());
    Seq o{raw(ifNotExists ? QStringLiteral("CREATE TABLE IF NOT EXISTS") : QStringLiteral("CREATE TABLE"))};
    append(o, tableName);
    o.push_back(group(joinWithCommas(all)));
    put(o);
    // A seed other than 1 is set up by inserting seed - 1 into sqlite_sequence after the table is
    // created: IDENTITY(100,1) stores 99, so the first row gets 100.
    if (!identityCol.isEmpty() && seed != 1) {
        out_->append(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (%1, %2)").arg(quoteString(lastPart(tableName))).arg(seed - 1));
    }
    return true;
}

bool Translator::createIndex(Seq& s, size_t at, bool unique, bool ifNotExists) {
    const size_t e = nameEnd(s, at);
    // The index name must be followed by ON.
    if (e == at || e >= s.size() || !s[e].isWord("ON")) return fail(QStringLiteral("Incorrect syntax near 'INDEX'."));
    const Seq indexName = normalName(slice(s, at, e));
    const size_t te = nameEnd(s, e + 1);
    // The table name must be followed by the column group.
    if (te == e + 1 || te >= s.size() || s[te].kind != Kind::Group) return fail(QStringLiteral("Incorrect syntax near 'INDEX'."));
    Node cols = s[te];
    // Column words are quoted; ASC and DESC are reserved and stay as they are.
    for (Node& x : cols.kids)
        if (x.kind == Kind::Word && !isKeyword(x)) x = name(x.text);
    // After the columns, storage options are removed. A WHERE filter is rewritten, INCLUDE and
    // everything after it are dropped, and anything else is refused.
    const Seq rest = stripStorage(slice(s, te + 1, s.size()));
    Seq o{raw(QStringLiteral("CREATE"))};
    if (unique) o.push_back(raw(QStringLiteral("UNIQUE")));
    o.push_back(raw(ifNotExists ? QStringLiteral("INDEX IF NOT EXISTS") : QStringLiteral("INDEX")));
    append(o, indexName);
    o.push_back(raw(QStringLiteral("ON")));
    append(o, normalName(slice(s, e + 1, te)));
    o.push_back(cols);
    if (!rest.empty()) {
        if (rest[0].isWord("WHERE")) {
            Seq w = slice(rest, 1, rest.size());
            if (!rx(w)) return false;
            o.push_back(raw(QStringLiteral("WHERE")));
            append(o, w);
        } else if (!rest[0].isWord("INCLUDE")) {
            return fail(QStringLiteral("Incorrect syntax near '%1'.").arg(sqlOf(rest[0])));
        }
    }
    put(o);
    return true;
}

bool Translator::dropStmt(Seq& s, bool ifExists) {
    if (s.size() < 3) return fail(QStringLiteral("Incorrect syntax near 'DROP'."));
    const QString what = s[1].upper();
    // DROP PROCEDURE, PROC or FUNCTION guarded by an existence test does nothing; without the
    // guard it is refused.
    if (what == QLatin1String("PROCEDURE") || what == QLatin1String("PROC") || what == QLatin1String("FUNCTION")) {
        if (ifExists) return true;  // there are none
        return fail(QStringLiteral("DROP %1 is not supported.").arg(what));
    }
    if (what != QLatin1String("TABLE") && what != QLatin1String("VIEW") && what != QLatin1String("INDEX") && what != QLatin1String("TRIGGER"))
        return fail(QStringLiteral("DROP %1 is not supported.").arg(s[1].text));
    size_t i = 2;
    // DROP TABLE IF EXISTS ... written directly in the batch is also accepted.
    if (i + 1 < s.size() && s[i].isWord("IF") && s[i + 1].isWord("EXISTS")) {
        ifExists = true;
        i += 2;
    }
    // Each comma-separated name gets its own DROP statement.
    std::vector<Seq> names = splitTop(slice(s, i, s.size()), Kind::Comma);
    for (Seq& n : names) {
        Seq objName;
        if (what == QLatin1String("INDEX")) {
            // DROP INDEX ix ON t keeps ix. DROP INDEX t.ix has at least three nodes and keeps only
            // its last node, ix.
            const int on = findWord(n, 0, {"ON"});
            if (on >= 0)
                objName = slice(n, 0, static_cast<size_t>(on));
            else
                objName = n.size() >= 3 ? Seq{n.back()} : n;  // table.index
        } else {
            objName = n;
        }
        if (objName.empty() || nameEnd(objName, 0) != objName.size()) return fail(QStringLiteral("Incorrect syntax near 'DROP'."));
        // `what` is already upper case, so the output reads DROP TABLE, DROP VIEW and so on.
        Seq o{raw(QStringLiteral("DROP ") + what + (ifExists ? QStringLiteral(" IF EXISTS") : QString()))};
        append(o, normalName(objName));
        put(o);
    }
    return true;
}

bool Translator::alterStmt(Seq& s) {
    if (s.size() < 4 || !s[1].isWord("TABLE")) return fail(QStringLiteral("ALTER %1 is not supported.").arg(s.size() > 1 ? s[1].text : QString()));
    const size_t e = nameEnd(s, 2);
    if (e == 2 || e >= s.size()) return fail(QStringLiteral("Incorrect syntax near 'ALTER TABLE'."));
    const Seq table = normalName(slice(s, 2, e));
    const QString tableText = lastPart(table);
    size_t i = e;
    // WITH CHECK or WITH NOCHECK before ADD only controls checking of existing rows and is
    // skipped.
    if (i + 1 < s.size() && s[i].isWord("WITH") && (s[i + 1].isWord("NOCHECK") || s[i + 1].isWord("CHECK"))) i += 2;
    if (i >= s.size()) return fail(QStringLiteral("Incorrect syntax near 'ALTER TABLE'."));
    if (s[i].isWord("NOCHECK") || s[i].isWord("CHECK")) return true;  // constraint checking switches
    if (s[i].isWord("DROP")) {
        ++i;
        if (i < s.size() && s[i].isWord("CONSTRAINT")) return true;  // constraints are not named here
        if (i < s.size() && s[i].isWord("COLUMN")) ++i;
        // Each dropped column gets its own ALTER TABLE statement, and each entry must be a single
        // name.
        for (const Seq& c : splitTop(slice(s, i, s.size()), Kind::Comma)) {
            if (c.size() != 1 || !isNameNode(c[0])) return fail(QStringLiteral("Incorrect syntax near 'DROP'."));
            Seq o{raw(QStringLiteral("ALTER TABLE"))};
            append(o, table);
            o.push_back(raw(QStringLiteral("DROP COLUMN")));
            o.push_back(name(c[0].text));
            put(o);
        }
        return true;
    }
    if (!s[i].isWord("ADD")) return fail(QStringLiteral("ALTER TABLE ... %1 is not supported.").arg(s[i].text));
    ++i;
    for (const Seq& part : splitTop(slice(s, i, s.size()), Kind::Comma)) {
        if (part.empty()) return fail(QStringLiteral("Incorrect syntax near 'ADD'."));
        size_t k = 0;
        QString consName;
        // A constraint name is remembered; only PRIMARY KEY and UNIQUE use it, as the index name.
        if (part[0].isWord("CONSTRAINT")) {
            if (part.size() < 3) return fail(QStringLiteral("Incorrect syntax near 'CONSTRAINT'."));
            consName = part[1].text;
            k = 2;
        }
        // DEFAULT ... FOR column becomes a call of tsql_set_default with the table name, the
        // column name and the default's SQLite text, all as strings.
        if (part[k].isWord("DEFAULT")) {
            size_t j = k + 1;
            QString text;
            bool literal = false;
            if (!defaultExpr(part, j, text, literal)) return false;
            if (j + 1 >= part.size() || !part[j].isWord("FOR") || !isNameNode(part[j + 1]))
                return fail(QStringLiteral("Incorrect syntax: DEFAULT ... FOR column expected."));
            out_->append(QStringLiteral("SELECT tsql_set_default(%1, %2, %3)").arg(quoteString(tableText), quoteString(part[j + 1].text), quoteString(text)));
            continue;
        }
        // An added PRIMARY KEY or UNIQUE constraint becomes a unique index, named by the
        // constraint or UQ_ followed by the table name. The words of its column group are quoted.
        if (part[k].isWord("PRIMARY") || part[k].isWord("UNIQUE")) {
            Seq c = stripStorage(slice(part, k, part.size()));
            int g = -1;
            for (size_t x = 0; x < c.size(); ++x)
                if (c[x].kind == Kind::Group) {
                    g = static_cast<int>(x);
                    break;
                }
            if (g < 0) return fail(QStringLiteral("Incorrect syntax near '%1'.").arg(part[k].text));
            Node cols = c[static_cast<size_t>(g)];
            for (Node& x : cols.kids)
                if (x.kind == Kind::Word && !isKeyword(x)) x = name(x.text);
            const QString idx = consName.isEmpty() ? QStringLiteral("UQ_%1").arg(tableText) : consName;
            Seq o{raw(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS")), name(idx), raw(QStringLiteral("ON"))};
            append(o, table);
            o.push_back(cols);
            put(o);
            continue;
        }
        if (part[k].isWord("FOREIGN") || part[k].isWord("CHECK")) continue;  // SQLite cannot add these later
        // Anything else is a new column. Its non-constant defaults are collected in `later` and
        // set afterwards with tsql_set_default on the column named by the first node.
        Seq col;
        QStringList later;
        if (!columnDef(part, col, nullptr, nullptr, true, &later)) return false;
        Seq o{raw(QStringLiteral("ALTER TABLE"))};
        append(o, table);
        o.push_back(raw(QStringLiteral("ADD COLUMN")));
        append(o, col);
        put(o);
        for (const QString& d : later)
            out_->append(QStringLiteral("SELECT tsql_set_default(%1, %2, %3)").arg(quoteString(tableText), quoteString(part[0].text), quoteString(d)));
    }
    return true;
}

// Looks at words and quoted names at every group depth, but does not enter folded CASE blocks.
bool containsWordDeep(const Seq& s, const QSet<QString>& words) {
    for (const Node& n : s) {
        if ((n.kind == Kind::Word || n.kind == Kind::Name) && words.contains(n.upper())) return true;
        if (n.kind == Kind::Group && containsWordDeep(n.kids, words)) return true;
    }
    return false;
}

// IF is taken only as the existence test that guards a DROP or a CREATE.
bool Translator::ifStmt(const Seq& cond, Seq body) {
    // The condition is never evaluated. It only has to mention one of these names somewhere to be
    // taken as an existence test.
    static const QSet<QString> existence = {"OBJECT_ID", "SYSOBJECTS", "OBJECTS", "TABLES", "INFORMATION_SCHEMA", "SYSINDEXES", "INDEXES", "VIEWS"};
    if (!containsWordDeep(cond, existence)) return fail(QStringLiteral("IF is supported only as an existence test before DROP or CREATE."));
    // Negative means "does not exist": a leading NOT, as in IF NOT EXISTS (...), or IS NULL
    // anywhere, as in OBJECT_ID('t') IS NULL. IS NOT NULL is positive, since its IS is followed by
    // NOT.
    bool negative = !cond.empty() && cond[0].isWord("NOT");
    for (size_t i = 0; i + 1 < cond.size(); ++i)
        if (cond[i].isWord("IS") && cond[i + 1].isWord("NULL")) negative = true;
    // "Exists" guarding a DROP becomes DROP ... IF EXISTS, and "does not exist" guarding a CREATE
    // becomes CREATE ... IF NOT EXISTS. For example, IF OBJECT_ID('t') IS NOT NULL DROP TABLE t
    // becomes DROP TABLE IF EXISTS t. Any other pairing is refused.
    if (!negative && body[0].isWord("DROP")) return dropStmt(body, true);
    if (negative && body[0].isWord("CREATE")) return createStmt(body, true);
    return fail(QStringLiteral("IF is supported only as an existence test before DROP or CREATE."));
}

}  // namespace

// A new Translator per call, so the deadline and the error state start fresh for each batch.
Translation translate(const QString& tsql) {
    Translation t;
    Translator tr;
    // On failure no statements are returned, only the message, so a batch is never run in part.
    if (!tr.run(tsql, t.statements, t.error)) t.statements.clear();
    return t;
}

}  // namespace belq::sql
