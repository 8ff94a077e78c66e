/*
 * Turns SQL text into tokens, nests parenthesised runs into a tree, and prints a tree back out as
 * SQL text. The normal order is tokenize, then buildTree, then sqlText. tokenize strips comments
 * and removes the quoting from strings and names. buildTree replaces each "(" … ")" pair with one
 * Group node that holds its contents. On output, sqlOf and sqlText quote strings and names again,
 * quote SQLite-only keywords used as names, and choose where blanks go. The small builder
 * functions at the end create nodes for generated SQL.
 */
#include "Tokenizer.h"

#include <QSet>

namespace belq::sql::detail {

// Matches only Word and Raw nodes, ignoring case, so a quoted Name or String spelling a keyword
// never counts as that keyword.
bool Node::isWord(const char* upperWord) const {
    return (kind == Kind::Word || kind == Kind::Raw) && text.compare(QLatin1String(upperWord), Qt::CaseInsensitive) == 0;
}

namespace {

// Any code point at or above 0x80 counts as a letter, so non-ASCII names tokenize as words; '$'
// and '@' may appear only after the first character.
bool isIdentStart(QChar c) { return c.isLetter() || c == u'_' || c == u'#' || c.unicode() >= 0x80; }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@' || c.unicode() >= 0x80; }

Node make(Kind k, const QString& t) {
    Node n;
    n.kind = k;
    n.text = t;
    return n;
}

}  // namespace

// Appends to out without clearing it. It stops at the first error and returns false, and any
// tokens already appended stay in out.
bool tokenize(const QString& sql, Seq& out, QString* error) {
    const int n = sql.size();
    int i = 0;
    auto fail = [&](const QString& what) {
        if (error) *error = what;
        return false;
    };
    while (i < n) {
        const QChar c = sql[i];
        // Control characters below 0x20 are skipped just like blanks.
        if (c.isSpace() || c.unicode() < 0x20) {
            ++i;
            continue;
        }
        // A line comment runs up to the newline but not past it; the whitespace branch then skips
        // the newline itself.
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n' && sql[i] != u'\r') ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int depth = 1;  // block comments nest
            i += 2;
            while (i < n && depth > 0) {
                if (sql[i] == u'/' && i + 1 < n && sql[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else if (sql[i] == u'*' && i + 1 < n && sql[i + 1] == u'/') {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            // Reaching the end of input with depth still above zero means some comment was never
            // closed.
            if (depth > 0) return fail(QStringLiteral("Missing end comment mark '*/'."));
            continue;
        }
        // The N prefix is dropped, so N'abc' and 'abc' give identical String tokens and both print
        // as plain 'abc'.
        const bool national = (c == u'N' || c == u'n') && i + 1 < n && sql[i + 1] == u'\'';
        if (c == u'\'' || national) {
            int j = national ? i + 2 : i + 1;
            QString value;
            for (;;) {
                // The message shows the text gathered so far, with doubled quotes already reduced
                // to one.
                if (j >= n) return fail(QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(value));
                if (sql[j] == u'\'') {
                    // A doubled quote is an escaped quote: 'it''s' yields the value it's.
                    if (j + 1 < n && sql[j + 1] == u'\'') {
                        value += u'\'';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += sql[j++];
            }
            out.push_back(make(Kind::String, value));
            i = j;
            continue;
        }
        // Both [..] and ".." become Name tokens. Only a doubled closing character is unescaped, so
        // [a]]b] yields a]b. On output every name is re-quoted with double quotes.
        if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? u']' : u'"';
            int j = i + 1;
            QString value;
            for (;;) {
                if (j >= n) return fail(QStringLiteral("Unclosed quoted name '%1'.").arg(value));
                if (sql[j] == close) {
                    if (j + 1 < n && sql[j + 1] == close) {
                        value += close;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += sql[j++];
            }
            out.push_back(make(Kind::Name, value));
            i = j;
            continue;
        }
        // 0x1F becomes a Blob with text 1F and prints as X'1F'. A bare 0x with no hex digits
        // yields an empty Blob.
        if (c == u'0' && i + 1 < n && (sql[i + 1] == u'x' || sql[i + 1] == u'X')) {
            int j = i + 2;
            while (j < n && (sql[j].isDigit() || QStringLiteral("abcdefABCDEF").contains(sql[j]))) ++j;
            out.push_back(make(Kind::Blob, sql.mid(i + 2, j - i - 2)));
            i = j;
            continue;
        }
        // Reads digits, then an optional fraction, then an optional exponent. 1.5e-3 is one token,
        // but in 1e the e is left for a following Word because no digit follows it.
        if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            int j = i;
            while (j < n && sql[j].isDigit()) ++j;
            if (j < n && sql[j] == u'.') {
                ++j;
                while (j < n && sql[j].isDigit()) ++j;
            }
            if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
                int k = j + 1;
                if (k < n && (sql[k] == u'+' || sql[k] == u'-')) ++k;
                if (k < n && sql[k].isDigit()) {
                    while (k < n && sql[k].isDigit()) ++k;
                    j = k;
                }
            }
            out.push_back(make(Kind::Number, sql.mid(i, j - i)));
            i = j;
            continue;
        }
        // Since '@' is an identifier part, @@ROWCOUNT is a single Variable. A lone @ yields the
        // Variable "@".
        if (c == u'@') {
            int j = i + 1;
            while (j < n && isIdentPart(sql[j])) ++j;
            out.push_back(make(Kind::Variable, sql.mid(i, j - i)));
            i = j;
            continue;
        }
        if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentPart(sql[j])) ++j;
            // Words keep their original case; keyword tests compare without regard to case.
            out.push_back(make(Kind::Word, sql.mid(i, j - i)));
            i = j;
            continue;
        }
        switch (c.unicode()) {
            // Parentheses stay flat Group tokens here; buildTree later pairs them.
            case '(':
                out.push_back(make(Kind::Group, QStringLiteral("(")));
                ++i;
                continue;
            case ')':
                out.push_back(make(Kind::Group, QStringLiteral(")")));
                ++i;
                continue;
            case ',':
                out.push_back(make(Kind::Comma, QStringLiteral(",")));
                ++i;
                continue;
            case ';':
                out.push_back(make(Kind::Semicolon, QStringLiteral(";")));
                ++i;
                continue;
            case '.':
                out.push_back(make(Kind::Dot, QStringLiteral(".")));
                ++i;
                continue;
            default:
                break;
        }
        // Two-character operators are tried first so that <= is not split into < and =. At the end
        // of input mid returns a single character, which matches no pair.
        const QString two = sql.mid(i, 2);
        static const QStringList twoCharOps = {"<=", ">=", "<>", "!=", "!<", "!>", "||"};
        if (twoCharOps.contains(two)) {
            out.push_back(make(Kind::Op, two));
            i += 2;
            continue;
        }
        if (QStringLiteral("=<>+-*/%&|^~").contains(c)) {
            out.push_back(make(Kind::Op, QString(c)));
            ++i;
            continue;
        }
        // Any character not handled above, such as '?' or ':', ends tokenizing with an error.
        return fail(QStringLiteral("Incorrect syntax near '%1'.").arg(c));
    }
    return true;
}

// Keeps a stack of open sequences. "(" pushes a new one, and ")" pops it and appends it to its
// parent as a Group whose text is empty. For example, a (b, c) d becomes [a, Group[b , c], d]. The
// paren tokens themselves are not kept.
bool buildTree(const Seq& flat, Seq& out, QString* error) {
    std::vector<Seq> stack;
    stack.emplace_back();
    for (const Node& t : flat) {
        if (t.kind == Kind::Group && t.text == QLatin1String("(")) {
            stack.emplace_back();
        } else if (t.kind == Kind::Group) {
            // The bottom of the stack is the top level, so a ")" with nothing open to close is an
            // error.
            if (stack.size() < 2) {
                if (error) *error = QStringLiteral("Incorrect syntax near ')'.");
                return false;
            }
            Node g;
            g.kind = Kind::Group;
            g.kids = std::move(stack.back());
            stack.pop_back();
            stack.back().push_back(std::move(g));
        } else {
            stack.back().push_back(t);
        }
    }
    // More than one sequence left means some "(" was never closed.
    if (stack.size() != 1) {
        if (error) *error = QStringLiteral("Incorrect syntax: missing ')'.");
        return false;
    }
    out = std::move(stack.front());
    return true;
}

// a"b becomes "a""b", the same doubling that tokenize undoes.
QString quoteName(const QString& n) {
    QString v = n;
    v.replace(u'"', QStringLiteral("\"\""));
    return u'"' + v + u'"';
}

// it's becomes 'it''s'.
QString quoteString(const QString& value) {
    QString v = value;
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

namespace {

// Words that stay unquoted and get a blank before a following parenthesis.
const QSet<QString>& spacedKeywords() {
    static const QSet<QString> k = {
        "SELECT", "FROM",    "WHERE", "AND",    "OR",        "NOT",     "IN",     "EXISTS", "AS",         "ON",       "JOIN", "INNER",   "LEFT",       "RIGHT",
        "OUTER",  "CROSS",   "UNION", "ALL",    "DISTINCT",  "GROUP",   "BY",     "ORDER",  "HAVING",     "INSERT",   "INTO", "VALUES",  "UPDATE",     "SET",
        "DELETE", "CREATE",  "TABLE", "INDEX",  "VIEW",      "DROP",    "ALTER",  "ADD",    "CONSTRAINT", "PRIMARY",  "KEY",  "FOREIGN", "REFERENCES", "UNIQUE",
        "CHECK",  "DEFAULT", "NULL",  "IS",     "LIKE",      "BETWEEN", "CASE",   "WHEN",   "THEN",       "ELSE",     "END",  "LIMIT",   "OFFSET",     "ASC",
        "DESC",   "COLLATE", "WITH",  "EXCEPT", "INTERSECT", "USING",   "COLUMN", "IF",     "ESCAPE",     "RETURNING"};
    return k;
}

// SQLite keywords that SQL Server allows as plain names: quoted when they appear as a name.
const QSet<QString>& sqliteOnlyKeywords() {
    static const QSet<QString> k = {"LIMIT",     "OFFSET",    "GLOB",      "REGEXP",    "MATCH",    "ISNULL",       "NOTNULL",       "INDEXED", "RETURNING",
                                    "NOTHING",   "DO",        "ABORT",     "ANALYZE",   "ATTACH",   "DETACH",       "AUTOINCREMENT", "PRAGMA",  "VACUUM",
                                    "REINDEX",   "EXCLUSIVE", "IMMEDIATE", "DEFERRED",  "CONFLICT", "RAISE",        "RENAME",        "INSTEAD", "TEMP",
                                    "TEMPORARY", "VIRTUAL",   "WITHOUT",   "GENERATED", "ALWAYS",   "MATERIALIZED", "NULLS"};
    return k;
}

// prev is the token just before a + - or ~ operator. The sign is unary at the start, after an
// operator or comma, or after a keyword. NULL and END are excluded because they end an operand, so
// in END - 1 the minus is binary.
bool isUnarySlot(const Node* prev) {
    if (!prev) return true;
    if (prev->kind == Kind::Op || prev->kind == Kind::Comma) return true;
    if (prev->kind == Kind::Word || prev->kind == Kind::Raw) return spacedKeywords().contains(prev->upper()) && !prev->isWord("NULL") && !prev->isWord("END");
    return false;
}

}  // namespace

// Words, Raw, numbers, variables and operators print exactly as stored. A Group prints its kids
// recursively inside parentheses.
QString sqlOf(const Node& n) {
    switch (n.kind) {
        case Kind::Name:
            return quoteName(n.text);
        case Kind::String:
            return quoteString(n.text);
        case Kind::Blob:
            return QStringLiteral("X'") + n.text + u'\'';
        case Kind::Group:
            return u'(' + sqlText(n.kids) + u')';
        default:
            return n.text;
    }
}

// Puts one blank between tokens by default. The exceptions are no blank before a comma, dot or
// semicolon, none after a dot, none between a non-keyword and the group that follows it, and none
// after a unary sign. For example, a . b , f ( x ) prints as a.b, f(x).
QString sqlText(const Seq& seq) {
    QString out;
    const Node* prev = nullptr;
    const Node* prevPrev = nullptr;
    for (size_t i = 0; i < seq.size(); ++i) {
        const Node& n = seq[i];
        QString text;
        if (n.kind == Kind::Word) {
            // A word followed by a group is treated as a function call, so a call such as
            // match(...) stays unquoted while a column named match prints as "match".
            const bool call = i + 1 < seq.size() && seq[i + 1].kind == Kind::Group;
            text = (!call && sqliteOnlyKeywords().contains(n.upper())) ? quoteName(n.text) : n.text;
        } else {
            text = sqlOf(n);
        }
        bool space = prev != nullptr;
        if (prev) {
            if (n.kind == Kind::Comma || n.kind == Kind::Dot || n.kind == Kind::Semicolon) space = false;
            if (prev->kind == Kind::Dot) space = false;
            // Keywords keep their blank, giving IN (1, 2) but COUNT(*).
            if (n.kind == Kind::Group && (prev->kind == Kind::Word || prev->kind == Kind::Name) && !spacedKeywords().contains(prev->upper())) space = false;
            // In a = -1 the token before the minus is the operator =, so the output is -1 with no
            // blank. In a - 1 it is the word a, which is not a keyword, so the blanks stay.
            if (prev->kind == Kind::Op && (prev->text == QLatin1String("-") || prev->text == QLatin1String("+") || prev->text == QLatin1String("~")) &&
                isUnarySlot(prevPrev))
                space = false;
        }
        if (space) out += u' ';
        out += text;
        // Two tokens of history are tracked because deciding whether a sign is unary depends on
        // the token before the sign.
        prevPrev = prev;
        prev = &n;
    }
    return out;
}

namespace {
Node leaf(Kind kind, const QString& text) {
    Node n;
    n.kind = kind;
    n.text = text;
    return n;
}
}  // namespace

Node word(const QString& text) { return leaf(Kind::Word, text); }
// Raw text is never checked against the SQLite-only keyword list, so it is emitted exactly as
// given.
Node raw(const QString& text) { return leaf(Kind::Raw, text); }
// str and name take unquoted values; quoting is added only when the node is printed.
Node str(const QString& value) { return leaf(Kind::String, value); }
Node name(const QString& value) { return leaf(Kind::Name, value); }
Node op(const QString& text) { return leaf(Kind::Op, text); }
Node comma() { return leaf(Kind::Comma, QStringLiteral(",")); }
// The kids are printed inside parentheses, with spacing chosen by sqlText.
Node group(Seq kids) {
    Node n;
    n.kind = Kind::Group;
    n.kids = std::move(kids);
    return n;
}

}  // namespace belq::sql::detail
