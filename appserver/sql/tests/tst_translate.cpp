// The rewriter's text output for the cases where a token-blind rewrite would go wrong, and the batch
// splitting of scripts.
#include "appserver/sql/Dialect.h"

#include <QTest>

using belq::sql::splitGoBatches;
using belq::sql::translate;

// Qt Test runs each slot once per row that the matching _data slot adds, and QFETCH reads that
// row's columns by name. The class is declared in this .cpp file, so the moc include at the end is
// what provides its meta-object.
class TranslateTest : public QObject {
    Q_OBJECT

private slots:
    void rewrites_data();
    void rewrites();
    void refusals_data();
    void refusals();
    void goBatches_data();
    void goBatches();
};

// The expected text is compared character for character, so each row also pins the output's
// spacing: one blank after each comma, no blank before a column list's parenthesis, and the
// surrounding whitespace trimmed.
void TranslateTest::rewrites_data() {
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("sqlite");  // statements joined by a line break

    // Everything inside the literal is plain text and must come through unchanged. The + outside
    // it has a column operand, so it becomes tsql_plus.
    QTest::newRow("quote and comment marks inside a string") << "select 'it''s -- no comment /* nor this */ [x] + dbo.y' + Name from T"
                                                             << "select tsql_plus('it''s -- no comment /* nor this */ [x] + dbo.y', Name) from T";
    QTest::newRow("comments, nested block comments") << "select 1 -- first\n, 2 /* a /* nested */ b */ from T"
                                                     << "select 1, 2 from T";
    // A product with a column such as a * 2 still counts as numeric, so this + stays. A bare
    // column, as in the next rows, forces tsql_plus instead.
    QTest::newRow("plus between numbers stays numeric") << "select 1 + 2, 1.5 + a * 2, (1 + 2) * 3 + 4, -1 + 2 from T"
                                                        << "select 1 + 2, 1.5 + a * 2, (1 + 2) * 3 + 4, -1 + 2 from T";
    // Only when every operand is a literal text or a text function does + become ||. The N prefix
    // is dropped.
    QTest::newRow("plus between texts concatenates") << "select N'中文' + N'x' + upper('y') from T"
                                                     << "select '中文' || 'x' || upper('y') from T";
    // A chain folds left to right, so a.x + ' ' + b.y nests as tsql_plus(tsql_plus(a.x, ' '),
    // b.y). The aliases stay after the call.
    QTest::newRow("plus with a column is decided at run time") << "select a.x + ' ' + b.y nm, IDX + 1 n from T a, U b"
                                                               << "select tsql_plus(tsql_plus(a.x, ' '), b.y) nm, tsql_plus(IDX, 1) n from T a, U b";
    // Minus and plus have equal precedence and group left to right, so "a - b" is the left
    // argument, not tsql_plus(b, c).
    QTest::newRow("plus after minus keeps the order") << "select a - b + c from T"
                                                      << "select tsql_plus(a - b, c) from T";
    // A whole CASE expression is one operand, and the + inside its THEN branch is rewritten on its
    // own.
    QTest::newRow("plus inside CASE and around it") << "select case when a > 0 then 'x' + b else 'y' end + c from T"
                                                    << "select tsql_plus(case when a > 0 then tsql_plus('x', b) else 'y' end, c) from T";
    // LIKE stays the engine's own (an index serves a fixed start) only where its pattern is one text whose
    // every % stands at its end; any other LIKE, and like() by name, is the bounded comparison REGEXP.
    QTest::newRow("LIKE with a fixed start or none stays")
        << "select a from T where a like 'PG0-1_' and b not like N'货%' and c like 'x%%' escape '!' and d like ''"
        << "select a from T where a like 'PG0-1_' and b not like '货%' and c like 'x%%' escape '!' and d like ''";
    // A parenthesised pattern is not taken as a single text even though its only % is at the end.
    // It comes out as a lowercase "regexp".
    QTest::newRow("LIKE searching past a % or with a computed pattern is bounded")
        << "select a from T where a like '%x' or a not like 'PG%1' escape '!' or a like 'x' + b or a like b or a like ('x%')"
        << "select a from T where a REGEXP '%x' or a not REGEXP 'PG%1' escape '!' or a REGEXP tsql_plus('x', b) or a REGEXP b or a regexp ('x%')";
    // Each WHEN is judged on its own pattern. like called as a function, bare or bracketed, is
    // written "regexp (" with a blank.
    QTest::newRow("LIKE inside CASE, like() by name in any quoting")
        << "select case when a like '%x%' then 1 when a like 'x%' then 2 end, like('%a', b), [like]('a', b) from T"
        << "select case when a REGEXP '%x%' then 1 when a like 'x%' then 2 end, regexp ('%a', b), regexp ('a', b) from T";
    // Brackets become double quotes and the dbo owner is dropped wherever it stands. Other.dbo.V
    // keeps its database as Other.V, and the empty owner in W..X collapses to W.X.
    QTest::newRow("bracketed names and owner prefixes") << "select [Order Name], T.[x], dbo.T.y from [dbo].[My Table] T, dbo.U, Other.dbo.V, W..X"
                                                        << "select \"Order Name\", T.\"x\", T.y from \"My Table\" T, U, Other.V, W.X";
    // Limit and Offset are keywords to SQLite, so as column names they must be quoted.
    QTest::newRow("SQLite-only keywords used as names are quoted") << "select Limit, Offset from T"
                                                                   << "select \"Limit\", \"Offset\" from T";
    // Date-part names become text literals. convert and cast both become tsql_convert with the
    // type as text in first place; cast passes no style argument.
    QTest::newRow("functions") << "select isnull(a, 0), len(b), left(c, 2), right(c, 1), getdate(), datediff(day, getdate(), d), "
                                  "dateadd(mm, 1, d), convert(varchar(10), d, 21), cast(e as int) from T"
                               << "select ifnull(a, 0), len(b), tsql_left(c, 2), tsql_right(c, 1), getdate(), datediff('day', getdate(), d), "
                                  "dateadd('mm', 1, d), tsql_convert('varchar(10)', d, 21), tsql_convert('int', e) from T";
    // left followed by join rather than "(" is the join keyword, not the function that the
    // previous row turns into tsql_left.
    QTest::newRow("LEFT JOIN stays a join") << "select * from A left join B on A.x = B.x left outer join (select y from C) D on D.y = A.y"
                                            << "select * from A left join B on A.x = B.x left outer join (select y from C) D on D.y = A.y";
    // The name = value item becomes value AS "name" whether the name is bare, bracketed or a
    // string literal.
    QTest::newRow("alias = expression") << "select distinct begindate = '2024-01-01', [end date] = '2024-01-31', 'n' = 1 from DEIM_STM"
                                        << "select distinct '2024-01-01' AS \"begindate\", '2024-01-31' AS \"end date\", 1 AS \"n\" from DEIM_STM";
    // Each TOP becomes a LIMIT at the end of its own SELECT, after ORDER BY. The subquery gets its
    // limit inside its own parentheses, and "(1)" keeps its parentheses.
    QTest::newRow("TOP with ORDER BY and in a subquery") << "select top 5 a from T where b in (select top (1) b from U order by c desc) order by a"
                                                         << "select a from T where b in (select b from U order by c desc LIMIT (1)) order by a LIMIT 5";
    // A LIMIT written before UNION would not belong to that member alone, so the member is wrapped
    // as SELECT * FROM (...) to keep its row count its own.
    QTest::newRow("TOP in a member of a UNION") << "select top 2 a from T union select a from U order by a"
                                                << "SELECT * FROM (select a from T LIMIT 2) union select a from U order by a";
    // Statements are split where a new statement keyword begins; "union all select" continues the
    // same statement. Only the UPDATE target and SET column are quoted here; ID in the WHERE
    // clause is not.
    QTest::newRow("statements without semicolons")
        << " UPDATE Report SET isDefault = 0 \r\n UPDATE Report SET isDefault = 1 WHERE ID = 7 select 1 union all select 2"
        << "UPDATE \"Report\" SET \"isDefault\" = 0\n"
           "UPDATE \"Report\" SET \"isDefault\" = 1 WHERE ID = 7\n"
           "select 1 union all select 2";
    // INTO is supplied and the table and column list are quoted. max(idx) is not known to be
    // numeric, so the +1 becomes tsql_plus.
    QTest::newRow("INSERT without INTO, with SELECT and with VALUES")
        << "INSERT STM_IDX (TBLNAM,DTE,IDXVAL) select 'G','2024-01-05',isnull(max(idx),0)+1 from G "
           "insert T values (1, N'a') insert T (a) select 1"
        << "INSERT INTO \"STM_IDX\"(\"TBLNAM\", \"DTE\", \"IDXVAL\") select 'G', '2024-01-05', tsql_plus(ifnull(max(idx), 0), 1) from G\n"
           "INSERT INTO \"T\" values (1, 'a')\n"
           "INSERT INTO \"T\"(\"a\") select 1";
    // The whole sysobjects existence test and the DROP that follows it collapse to one statement,
    // named from the DROP.
    QTest::newRow("existence test before DROP TABLE") << "if exists (select * from dbo.sysobjects where id = object_id('[dbo].[GoodTemp]') and "
                                                         "OBJECTPROPERTY(id, 'IsUserTable') = 1)  drop table [dbo].[GoodTemp] "
                                                      << "DROP TABLE IF EXISTS \"GoodTemp\"";
    // The view becomes DROP VIEW IF EXISTS, while the procedure's test and drop yield no
    // statement, so only one line is expected.
    QTest::newRow("existence test before DROP VIEW and a procedure")
        << "if exists (select * from sysobjects where id = object_id(N'[dbo].[V]') and OBJECTPROPERTY(id, N'IsView') = 1) "
           "drop view [dbo].[V] "
           "if exists (select * from sysobjects where id = object_id(N'[dbo].[P]') and OBJECTPROPERTY(id, N'IsProcedure') = 1) "
           "drop procedure [dbo].[P]"
        << "DROP VIEW IF EXISTS \"V\"";
    // The SETs, sp_configure and reconfigure produce no statement. Other procedures are refused,
    // as the refusal rows show.
    QTest::newRow("session SETs and server options are no-ops") << "SET NOCOUNT ON SET ANSI_NULLS ON\nselect 1\n"
                                                                   "exec sp_configure 'show advanced options',1 reconfigure "
                                                                << "select 1";
    // The identity column becomes INTEGER PRIMARY KEY AUTOINCREMENT, and the table key on that
    // same column disappears. The source COLLATE is replaced, and the text types varchar, text and
    // nvarchar get COLLATE NOCASE after their nullness, while image does not. Defaults lose one
    // layer of parentheses: ((-1)) becomes -1. getdate() becomes a local-time strftime. Constraint
    // names, fill factor and filegroups are dropped.
    QTest::newRow("CREATE TABLE with identity, types, defaults, key, filegroup")
        << "CREATE TABLE [dbo].[Report] ([ID] [int] IDENTITY (1, 1) NOT NULL , "
           "[ReportName] [varchar] (50) COLLATE Chinese_PRC_CI_AS NULL , "
           "[isDefault] [bit] NOT NULL CONSTRAINT [DF_Report_isDefault] DEFAULT (0), [Stamp] datetime DEFAULT (getdate()), "
           "[Price] money NULL DEFAULT ((-1)), [Note] text NULL, [Pic] [image] NULL, [Big] nvarchar(max) NULL, "
           "CONSTRAINT [PK_Report] PRIMARY KEY  CLUSTERED ([ID]) WITH  FILLFACTOR = 90  ON [PRIMARY] ) "
           "ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]"
        << "CREATE TABLE \"Report\"(\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
           "\"ReportName\" varchar(50) NULL COLLATE NOCASE, \"isDefault\" bit NOT NULL DEFAULT 0, "
           "\"Stamp\" datetime DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now','localtime')), \"Price\" money NULL DEFAULT -1, "
           "\"Note\" text NULL COLLATE NOCASE, \"Pic\" image NULL, \"Big\" nvarchar NULL COLLATE NOCASE)";
    // The identity column still becomes the rowid key, so the declared key on A, B becomes UNIQUE.
    // Seed 100 is stored in sqlite_sequence as 99, so the first row gets 100.
    QTest::newRow("identity with a seed, key on other columns")
        << "CREATE TABLE dbo.X (IDX int NOT NULL IDENTITY (100, 1), A int NOT NULL, B int NOT NULL, "
           "CONSTRAINT PK_X PRIMARY KEY NONCLUSTERED (A, B))"
        << "CREATE TABLE \"X\"(\"IDX\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"A\" int NOT NULL, \"B\" int NOT NULL, "
           "UNIQUE (\"A\", \"B\"))\n"
           "INSERT INTO sqlite_sequence (name, seq) VALUES ('X', 99)";
    // One ALTER TABLE gives two statements. The added default becomes a tsql_set_default call with
    // the value as text, and the added key becomes a unique index named after the constraint, with
    // IF NOT EXISTS.
    QTest::newRow("indexes and later constraints")
        << "CREATE  UNIQUE  CLUSTERED  INDEX [IX_R] ON [dbo].[Report]([GroupID], [ID] DESC) WITH  FILLFACTOR = 90 ON [PRIMARY] "
           "ALTER TABLE [dbo].[Report] ADD CONSTRAINT [DF_Report_isDelete] DEFAULT (0) FOR [isDelete], "
           "CONSTRAINT [PK_R2] PRIMARY KEY CLUSTERED ([Code]) ON [PRIMARY]"
        << "CREATE UNIQUE INDEX \"IX_R\" ON \"Report\"(\"GroupID\", \"ID\" DESC)\n"
           "SELECT tsql_set_default('Report', 'isDelete', '0')\n"
           "CREATE UNIQUE INDEX IF NOT EXISTS \"PK_R2\" ON \"Report\"(\"Code\")";
    // The target is also the FROM entry aliased B. B's rowid and each SET value (__v0) are
    // therefore selected in a subquery and matched back by rowid. The subquery keeps the source
    // names unquoted.
    QTest::newRow("UPDATE whose target is a FROM entry")
        << "Update STM_OPRATORPURVIEW Set PURVIEWIDX = A.LV  FROM (Select OBJECTIDX,PURVIEWIDX as LV FROM "
           "STM_OPRATORPURVIEW Where OPRATORIDX=2) A  INNER JOIN STM_OPRATORPURVIEW B ON A.OBJECTIDX=B.OBJECTIDX "
           "WHERE B.OPRATORIDX=3 "
        << "UPDATE \"STM_OPRATORPURVIEW\" SET \"PURVIEWIDX\" = \"__s\".\"__v0\" FROM (SELECT \"B\".rowid AS \"__rid\", "
           "A.LV AS \"__v0\" FROM (Select OBJECTIDX, PURVIEWIDX as LV FROM STM_OPRATORPURVIEW Where OPRATORIDX = 2) A "
           "INNER JOIN STM_OPRATORPURVIEW B ON A.OBJECTIDX = B.OBJECTIDX WHERE B.OPRATORIDX = 3) AS \"__s\" "
           "WHERE \"STM_OPRATORPURVIEW\".rowid = \"__s\".\"__rid\"";
    // The rows to delete are chosen by the rowid of the named alias A inside the join.
    QTest::newRow("DELETE with a join") << "delete A from T A inner join U B on A.id = B.id where B.x = 1"
                                        << "DELETE FROM \"T\" WHERE rowid IN (SELECT \"A\".rowid FROM T A inner join U B on A.id = B.id WHERE B.x = 1)";
    // Hints in both forms, WITH (...) and bare (NOLOCK), are removed.
    QTest::newRow("table hints") << "select * from T with (nolock) inner join U (NOLOCK) on T.a = U.a"
                                 << "select * from T inner join U on T.a = U.a";
}

// A row fails first on any reported error, showing its text, and only then on the statements
// joined by '\n'.
void TranslateTest::rewrites() {
    QFETCH(QString, tsql);
    QFETCH(QString, sqlite);
    const auto t = translate(tsql);
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    QCOMPARE(t.statements.join(u'\n'), sqlite);
}

// The message column only needs to appear somewhere in the error text.
void TranslateTest::refusals_data() {
    QTest::addColumn<QString>("tsql");
    QTest::addColumn<QString>("message");  // a part of the error text

    QTest::newRow("unclosed string") << "select 'abc"
                                     << "Unclosed quotation mark";
    QTest::newRow("unbalanced parenthesis") << "select (1 from T"
                                            << "missing ')'";
    QTest::newRow("variables") << "declare @x int select @x = 1"
                               << "Variables";
    // An IF other than the sysobjects existence test before a DROP is refused.
    QTest::newRow("general IF") << "if (select count(*) from T) > 0 delete from T"
                                << "existence test";
    // A procedure call other than the accepted server options is refused.
    QTest::newRow("stored procedure") << "exec sp_who"
                                      << "not supported";
    QTest::newRow("TOP PERCENT") << "select top 10 percent a from T"
                                 << "PERCENT";
    QTest::newRow("SELECT INTO") << "select a into X from T"
                                 << "INTO";
}

// A refusal must produce no statements at all, not a partial translation.
void TranslateTest::refusals() {
    QFETCH(QString, tsql);
    QFETCH(QString, message);
    const auto t = translate(tsql);
    QVERIFY(t.statements.isEmpty());
    QVERIFY2(t.error.contains(message), qPrintable(t.error));
}

// A batch ends at a line that holds only GO, in any letter case and between blanks. A batch's
// lines are joined with one blank.
void TranslateTest::goBatches_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("batches");

    QTest::newRow("lines joined with a blank") << "create table A (x int)\r\ninsert A values (1)\r\nGO\r\nselect 1\r\nGO\r\n"
                                               << QStringList{"create table A (x int) insert A values (1)", "select 1"};
    QTest::newRow("go in any case and between blanks") << "select 1\n  go  \nselect 2\n\tGo\n" << QStringList{"select 1", "select 2"};
    // None of these lines is GO alone, so all of them join one batch that ends at the final go.
    QTest::newRow("GO with a count, a semicolon or GOTO is text") << "select 1\nGO 2\nGO;\nGOTO x\ngo\n" << QStringList{"select 1 GO 2 GO; GOTO x"};
    // GO lines with nothing but blank lines since the previous separator emit no batch.
    QTest::newRow("no empty batches") << "GO\n\nGO\nselect 1\nGO\nGO\n" << QStringList{"select 1"};
    // A batch is emitted only when a GO closes it, so trailing text without GO is dropped.
    QTest::newRow("text after the last GO is not sent") << "select 1\nGO\nselect 2\n" << QStringList{"select 1"};
    QTest::newRow("bare carriage returns end lines too") << "select 1\rGO\r" << QStringList{"select 1"};
}

// QCOMPARE on the lists checks the number, order and exact text of the batches.
void TranslateTest::goBatches() {
    QFETCH(QString, script);
    QFETCH(QStringList, batches);
    QCOMPARE(splitGoBatches(script), batches);
}

// Qt Test's main runs every slot without creating a GUI application.
QTEST_GUILESS_MAIN(TranslateTest)
#include "tst_translate.moc"
