// The client's SQL texts run on a small fixture database, with the rows SQL Server gives.
#include "appserver/sql/Dialect.h"

#include <QDate>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>

using belq::sql::execBatch;
using belq::sql::translate;

namespace {

// Returns today's local date shifted by offset whole days, as yyyy-MM-dd text, the form the
// fixture stores whole-day dates in. For example, day(-10) is ten days back and day(3) is three
// days ahead. Fixture rows and expected rows both use it, so the alert cases hold on any run date.
QString day(int offset) { return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")); }

// Runs a batch; the rows of its last statement, columns joined by '|', NULL as "NULL".
QStringList rows(sqlite3* db, const QString& tsql, QString* error = nullptr) {
    // The SQL Server text is rewritten before anything reaches SQLite. A non-empty error means
    // nothing ran, and the caller gets a single "ERROR: " row instead of an exception, so a
    // failing QCOMPARE shows the reason in its diff.
    const auto t = translate(tsql);
    if (!t.error.isEmpty()) {
        if (error) *error = t.error;
        return {QStringLiteral("ERROR: ") + t.error};
    }
    QStringList out;
    // Each translated statement is prepared and stepped in order, so earlier ones (DELETE, INSERT)
    // take effect before the last statement's SELECT is read. The counter-row and missing-unit
    // cases rely on this order.
    for (int i = 0; i < t.statements.size(); ++i) {
        sqlite3_stmt* st = nullptr;
        const QByteArray q = t.statements[i].toUtf8();
        // On a prepare failure st stays null, so there is nothing to finalize. The translated
        // statement is appended so the message points at the SQLite text that failed.
        if (sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr) != SQLITE_OK) {
            const QString e = QString::fromUtf8(sqlite3_errmsg(db));
            if (error) *error = e;
            return {QStringLiteral("ERROR: ") + e + QStringLiteral(" in ") + t.statements[i]};
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // Rows of every statement but the last are stepped through and dropped; only the final
            // result set is returned.
            if (i + 1 < t.statements.size()) continue;
            QStringList cols;
            // Each column is read as text, and SQLite's NULL becomes the word NULL. That keeps a
            // NULL apart from an empty string in the joined row: "|NULL|" versus "||".
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cols << (sqlite3_column_type(st, c) == SQLITE_NULL ? QStringLiteral("NULL")
                                                                   : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
            out << cols.join(u'|');
        }
        // Anything other than SQLITE_DONE after the loop is a run-time error, such as a failed
        // conversion or a value too big. The statement is finalized before returning so no open
        // statement stays on the shared connection.
        if (rc != SQLITE_DONE) {
            const QString e = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            if (error) *error = e;
            return {QStringLiteral("ERROR: ") + e};
        }
        sqlite3_finalize(st);
    }
    // An empty list means the last statement ran and gave no rows, which differs from an "ERROR: "
    // row.
    return out;
}

// The fixture, written as an account-set script would write it.
const char* kSchema[] = {
    "CREATE TABLE [dbo].[STM_OPRATORPURVIEW] ([IDX] [int] IDENTITY (1, 1) NOT NULL , [OPRATORIDX] [int] NOT NULL , "
    "[OBJECTIDX] [int] NOT NULL , [PURVIEWIDX] [int] NOT NULL CONSTRAINT [DF_OP_P] DEFAULT (0), "
    "CONSTRAINT [PK_STM_OPRATORPURVIEW] PRIMARY KEY  CLUSTERED ([IDX])  ON [PRIMARY] ) ON [PRIMARY]",
    "CREATE TABLE dbo.deim_stockordermtb (IDX int NOT NULL PRIMARY KEY, BILLNUMBER varchar(30) NULL, "
    "BILLDATE datetime NULL, ARRICETIME datetime NULL, AUDIT bit NOT NULL DEFAULT (0), ISHONGCHONG int NOT NULL "
    "DEFAULT (0), PRIVIDERIDX int NULL)",
    "CREATE TABLE dbo.deim_stockordersub (IDX int IDENTITY (1, 1) NOT NULL, MAINTABLEIDX int NOT NULL, GOODID int, "
    "NUMBER float, UNITRATE float, LEAVENUMBILL float, REMARK nvarchar(50), GOODUNIT nvarchar(20))",
    "CREATE TABLE dbo.beim_tradeunit (IDX int NOT NULL PRIMARY KEY, UNITNAME nvarchar(50) NULL)",
    "CREATE TABLE dbo.beim_goods (IDX int NOT NULL PRIMARY KEY, GOODCODE nvarchar(30), GOODNAME nvarchar(50), "
    "GOODSPEC nvarchar(50), TiaoMa nvarchar(30) NULL, ZiDingYi1 nvarchar(50) NULL, ZiDingYi2 nvarchar(50) NULL, "
    "ZiDingYi3 nvarchar(50) NULL)",
    "CREATE TABLE [dbo].[BEIM_STOINFOR] ([IDX] [int] IDENTITY (1, 1) NOT NULL, [GOODSIDX] [int] NOT NULL, [STMIDX] [int] "
    "NOT NULL, [STOUP] [float] NULL DEFAULT (0), [STODOWN] [float] NULL DEFAULT (0), [STORAGENUMBER] [float] NULL DEFAULT "
    "(0), [COSTPRICE] [float] NULL DEFAULT (0))",
    "CREATE TABLE [dbo].[DEIM_SALEBILLSUB] ([IDX] [int] IDENTITY (1, 1) NOT NULL, [MAINTABLEIDX] [int] NOT NULL, "
    "[GoodID] [int] NOT NULL, [Number] [float] NULL, [CostID] [int] NULL)",
    "CREATE TABLE [dbo].[DEIM_STM] ([IDX] [int] NOT NULL, [STMNAM] [nvarchar] (50) NULL, [IsStop] [bit] NULL DEFAULT (0))",
    "CREATE TABLE [dbo].[BEIM_GoodSUB] ([IDX] [int] NOT NULL, [MAINTABLEIDX] [int] NOT NULL, [UNITIDX] [int] NULL, "
    "[BASICUNIT] [bit] NULL)",
    "CREATE TABLE [dbo].[STM_USRSTM] ([UserIDX] [int] NOT NULL, [STMIDX] [int] NOT NULL)",
    "CREATE TABLE dbo.deim_salebillmtb (IDX int NOT NULL PRIMARY KEY, BILLNUMBER varchar(30), BILLDATE datetime, "
    "TRADEUNITIDX int, PROMPT datetime, AFDISCNTMONEY money, RECEVEMONEY money, REMARK nvarchar(50), AUDIT bit, "
    "ISHONGCHONG int, HAVECHARGE bit)",
    "CREATE TABLE dbo.DEIM_SALERECEDEMTB (IDX int NOT NULL PRIMARY KEY, BILLNUMBER varchar(30), BILLDATE datetime, "
    "TRADEUNITIDX int, GATHERINGTERM datetime, AFDISCOUNTMONEY money, RECEVEMONEY money, REMARK nvarchar(50), "
    "AUDIT bit, ISHONGCHONG int, HAVECHARGE bit)",
    "CREATE TABLE [dbo].[BEIM_Unit] ([IDX] [int] NOT NULL, [Unit] [nvarchar] (20) NULL, [buildpsn] [varchar] (20) NULL)",
    "CREATE TABLE [dbo].[STM_IDX] ([TBLNAM] [varchar] (30) NOT NULL, [PFX] [varchar] (10) NULL, [DTE] [datetime] NULL, "
    "[IDXVAL] [int] NULL)",
    "CREATE TABLE [dbo].[Report] ([ID] [int] IDENTITY (1, 1) NOT NULL , [GroupID] [int] NULL , "
    "[ReportName] [varchar] (50) NULL , [isDefault] [bit] NOT NULL CONSTRAINT [DF_Report_isDefault] DEFAULT (0), "
    "[isBasic] [bit] NULL, [MaxRow] [int] NULL, [FillSpace] [bit] NULL, [ReportFile] [image] NULL , [isDelete] [bit] NULL, "
    "CONSTRAINT [PK_Report] PRIMARY KEY CLUSTERED ([ID]) ON [PRIMARY] ) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]",
    "ALTER TABLE [dbo].[Report] ADD CONSTRAINT [DF_Report_isDelete] DEFAULT (0) FOR [isDelete]",
    "CREATE TABLE GridGroup (ID int NOT NULL, ListIndex int NOT NULL, GroupName nvarchar(50))",
    "CREATE TABLE GridList (ID int NOT NULL, GroupID int NOT NULL, ListIndex int NOT NULL, GridName nvarchar(50))",
    "CREATE TABLE BEIM_GOODSORT (IDX int NOT NULL, PareantIDX int NOT NULL, SortCode varchar(30), SortName nvarchar(30))",
    "CREATE TABLE UserCustom (OPERID int, TableFlag int, TableName varchar(50), OperFlag1 varchar(50), "
    "OperName1 nvarchar(50), OperFlag2 varchar(50), OperName2 nvarchar(50))",
    "CREATE TABLE DateFix (IDX int NOT NULL, D datetime NULL, C nvarchar(20) NULL)",
};

// A nullptr entry marks the orders batch, whose dates depend on the run day and are therefore
// built in initTestCase. Every other entry runs verbatim as one batch.
const char* kData[] = {
    // rights: operator 2 is the copy source, 3 the target, 4 a bystander
    "INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (2, 1, 7) "
    "INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (2, 2, 15) "
    "INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (3, 1, 0) "
    "INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (3, 3, 1) "
    "INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (4, 1, 0) "
    "INSERT INTO STM_OPRATORPURVIEW (OPRATORIDX, OBJECTIDX, PURVIEWIDX) VALUES (4, 2, 0)",
    "insert beim_tradeunit values (1, N'供应商甲') insert beim_tradeunit values (2, N'Customer B')",
    "insert beim_goods (IDX, GOODCODE, GOODNAME, GOODSPEC, TiaoMa) values (1, 'G001', N'螺丝', 'M3', '690001') "
    "insert beim_goods (IDX, GOODCODE, GOODNAME, GOODSPEC, TiaoMa) values (2, 'g002', 'Nut', 'M4', '')",
    // stock: goods 1 above its upper limit in warehouse 1 (and in 2, which user 1 may not see), goods 2 below
    // its lower limit in warehouse 1
    "insert DEIM_STM (IDX, STMNAM) values (1, N'总仓') insert DEIM_STM (IDX, STMNAM) values (2, N'分仓') "
    "insert BEIM_STOINFOR (GOODSIDX, STMIDX, STOUP, STORAGENUMBER) values (1, 1, 10, 12) "
    "insert BEIM_STOINFOR (GOODSIDX, STMIDX, STODOWN, STORAGENUMBER) values (2, 1, 5, 3) "
    "insert BEIM_STOINFOR (GOODSIDX, STMIDX, STOUP, STORAGENUMBER) values (1, 2, 100, 120) "
    "insert BEIM_GoodSUB values (1, 1, 1, 1) insert STM_USRSTM values (1, 1) "
    "insert DEIM_SALEBILLSUB (MAINTABLEIDX, GoodID, Number, CostID) values (1, 1, 5, 10002) "
    "insert DEIM_SALEBILLSUB (MAINTABLEIDX, GoodID, Number, CostID) values (1, 1, 8, 10002) "
    "insert DEIM_SALEBILLSUB (MAINTABLEIDX, GoodID, Number, CostID) values (1, 2, 2, 10002) "
    "insert DEIM_SALEBILLSUB (MAINTABLEIDX, GoodID, Number, CostID) values (1, 2, 9, 10003)",
    nullptr,  // orders: relative to today, filled in initTestCase
    "insert BEIM_Unit (IDX, Unit, buildpsn) values (1, N'个', 'admin')",
    "insert Report (GroupID, ReportName, isBasic, MaxRow, ReportFile) values (5, 'Base', 1, 20, 'layout') "
    "insert Report (GroupID, ReportName, isBasic, MaxRow) values (5, 'Second', 0, 0) "
    "insert Report (GroupID, ReportName, isDefault, isBasic, MaxRow) values (6, 'Other', 1, 0, 0)",
    "insert GridGroup values (1, 2, N'采购') insert GridGroup values (2, 1, N'销售') "
    "insert GridList values (11, 1, 3, N'采购订单') insert GridList values (21, 2, 1, N'销售开单')",
    "insert BEIM_GOODSORT values (1, 0, '001', 'A') insert BEIM_GOODSORT values (2, 1, '001001', 'B') "
    "insert BEIM_GOODSORT values (3, 1, '001007', 'C') insert BEIM_GOODSORT values (4, 0, '002', 'D')",
    // dates stored as the server stores them; C holds texts that look like dates
    "INSERT INTO DateFix VALUES (1, '2026-12-14', '2026-12-14') INSERT INTO DateFix VALUES (2, '2026-12-15', '20261214') "
    "INSERT INTO DateFix VALUES (3, '2026-12-14 08:30:00.000', '20261399')",
};

}  // namespace

// QtTest runs the slots in declaration order on the one connection db_. Several slots change the
// fixture (counter rows, units, rights, Report rows), so expected rows in later slots assume the
// earlier slots have run.
class ExecTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void queries_data();
    void queries();
    void updateFromChangesOnlyTheTarget();
    void updateFromReadsTheOldValues();
    void deleteWithJoin();
    void batchCountsChanges();
    void defaultsAndTemporaryTable();
    void errors();
    void dateLiterals_data();
    void dateLiterals();
    void isnumericAndLaterConversions();
    void externalSourcesRefused();
    void searchesAnswerAsSqlite();
    void callBeyondItsWorkIsRefused();

private:
    // Opened in initTestCase and closed in cleanupTestCase; every slot and both helpers use this
    // single in-memory connection, with the dialect's functions registered.
    sqlite3* db_ = nullptr;
};

void ExecTest::initTestCase() {
    // An in-memory database starts empty on each run, so the batches below are the whole state.
    QCOMPARE(sqlite3_open(":memory:", &db_), SQLITE_OK);
    // Registration comes before any batch so that translated texts run afterwards can call the
    // dialect's functions.
    QVERIFY(belq::sql::registerFunctions(db_));
    QString err;
    // Each schema entry is a whole batch in SQL Server script form. execBatch gives a negative
    // count on failure, and the message names the failing script.
    for (const char* s : kSchema) QVERIFY2(execBatch(db_, QString::fromUtf8(s), &err) >= 0, qPrintable(err + " / " + s));
    for (const char* s : kData) {
        // Placeholders: %1 = day(-10), %2 = day(0), %3 = day(3), %4 = day(4). With N = 3 in the
        // alerts, order 1 (ten days late) and order 2 (due in three days) fall inside. Order 3
        // (four days out) falls outside, and order 4 is dropped by AUDIT = 0.
        if (!s) {
            const QString orders = QStringLiteral(
                                       "insert deim_stockordermtb (IDX, BILLNUMBER, BILLDATE, ARRICETIME, AUDIT, ISHONGCHONG, PRIVIDERIDX) "
                                       "values (1, 'CGDD-1', '%1', '%1', 1, 0, 1) "
                                       "insert deim_stockordermtb (IDX, BILLNUMBER, BILLDATE, ARRICETIME, AUDIT, ISHONGCHONG, PRIVIDERIDX) "
                                       "values (2, 'CGDD-2', '%2', '%3', 1, 0, 1) "
                                       "insert deim_stockordermtb (IDX, BILLNUMBER, BILLDATE, ARRICETIME, AUDIT, ISHONGCHONG, PRIVIDERIDX) "
                                       "values (3, 'CGDD-3', '%2', '%4', 1, 0, 1) "
                                       "insert deim_stockordermtb (IDX, BILLNUMBER, BILLDATE, ARRICETIME, AUDIT, ISHONGCHONG, PRIVIDERIDX) "
                                       "values (4, 'CGDD-4', '%2', '%2', 0, 0, 1) "
                                       "insert deim_stockordersub (MAINTABLEIDX, GOODID, NUMBER, UNITRATE, LEAVENUMBILL, REMARK, GOODUNIT) "
                                       "values (1, 1, 20, 2, 5, 'late', N'盒') "
                                       "insert deim_stockordersub (MAINTABLEIDX, GOODID, NUMBER, UNITRATE, LEAVENUMBILL, REMARK, GOODUNIT) "
                                       "values (2, 2, 3, 1, 3, '', 'pc') "
                                       "insert deim_stockordersub (MAINTABLEIDX, GOODID, NUMBER, UNITRATE, LEAVENUMBILL, REMARK, GOODUNIT) "
                                       "values (3, 2, 3, 1, 3, '', 'pc') "
                                       "insert deim_stockordersub (MAINTABLEIDX, GOODID, NUMBER, UNITRATE, LEAVENUMBILL, REMARK, GOODUNIT) "
                                       "values (4, 2, 3, 1, 3, '', 'pc') "
                                       "insert deim_salebillmtb values (1, 'XSKD-1', '2024-01-05', 2, '%1', 100, 40, 'a', 1, 0, 0) "
                                       "insert deim_salebillmtb values (2, 'XSKD-2', '2024-01-06', 2, '%4', 100, 0, 'b', 1, 0, 0) "
                                       "insert deim_salebillmtb values (3, 'XSKD-3', '2024-01-31', 2, '%1', 100, 100, 'c', 1, 0, 0) "
                                       "insert DEIM_SALERECEDEMTB values (1, 'XSTH-1', '2024-02-01', 2, '%2', 30, 10, 'r', 1, 0, 0)")
                                       .arg(day(-10), day(0), day(3), day(4));
            // The following continue keeps the null entry away from fromUtf8 on the verbatim path
            // below.
            QVERIFY2(execBatch(db_, orders, &err) >= 0, qPrintable(err));
            continue;
        }
        QVERIFY2(execBatch(db_, QString::fromUtf8(s), &err) >= 0, qPrintable(err + " / " + s));
    }
}

void ExecTest::cleanupTestCase() { sqlite3_close(db_); }

// Each row pairs a SQL Server text, as the client sends it, with the rows that rows() must return,
// columns joined by '|'. Rows that change data (counter row, missing unit) leave those changes for
// later rows and slots.
void ExecTest::queries_data() {
    QTest::addColumn<QString>("tsql");
    // In the first row only orders 1 and 2 qualify, ordered by arrival day. The quantity column is
    // NUMBER/UNITRATE, so 20/2 gives 10.0, and order 1's LEAVENUMBILL of 5 keeps it open.
    QTest::addColumn<QStringList>("expected");

    // alert queries: datediff in days from now, past dates count, N = 3
    QTest::newRow("purchase orders due within N days")
        << " select a.billnumber,a.billdate,c.unitname providername,convert(char(10),a.arricetime,21) arrivetime,  "
           "d.goodcode,d.goodname,d.goodspec,(b.number/b.unitrate) number,b.leavenumbill,b.remark,a.idx,b.goodunit  "
           "from deim_stockordermtb a  inner join deim_stockordersub b on a.idx=b.maintableidx  inner join beim_tradeunit c "
           "on a.privideridx=c.idx  inner join beim_goods d on b.goodid=d.idx  where a.audit=1 and a.ishongchong=0 and "
           "b.leavenumbill>0 and datediff(day,getdate(),a.arricetime)<=3 order by a.arricetime "
        << QStringList{QStringLiteral("CGDD-1|%1|供应商甲|%1|G001|螺丝|M3|10.0|5.0|late|1|盒").arg(day(-10)),
                       QStringLiteral("CGDD-2|%1|供应商甲|%2|g002|Nut|M4|3.0|3.0||2|pc").arg(day(0), day(3))};
    // XSKD-1 is due day(-10) with 100 − 40 = 60 left, so it is kept. XSKD-2 is due day(4), past N.
    // XSKD-3 is fully paid. The return XSTH-1 is due today with 30 − 10 = 20 left and comes out
    // negated. ORDER BY uses the gatherdate alias across the UNION.
    QTest::newRow("receivables with returns, union and ordering by alias")
        << " select a.billnumber,a.billdate,b.unitname custname,convert(char(10),a.prompt,21) gatherdate,  "
           "a.AFDISCNTMONEY,a.RECEVEMONEY,(a.AFDISCNTMONEY-a.RECEVEMONEY) leavemoney,a.remark  from deim_salebillmtb a  "
           "inner join beim_tradeunit b on a.TRADEUNITIDX=b.idx  where a.audit=1 and a.ishongchong=0 and a.HAVECHARGE=0 "
           "and datediff(day,getdate(),a.prompt)<= 3 and a.AFDISCNTMONEY-a.RECEVEMONEY >0  union  select a.billnumber,"
           "a.billdate,b.unitname custname,convert(char(10),a.GATHERINGTERM,21) gatherdate,  -a.AFDISCOUNTMONEY,"
           "-a.RECEVEMONEY,-(a.AFDISCOUNTMONEY-a.RECEVEMONEY) leavemoney,a.remark  from DEIM_SALERECEDEMTB a  "
           "inner join beim_tradeunit b on a.TRADEUNITIDX=b.idx  where a.audit=1 and a.ishongchong=0 and a.HAVECHARGE=0 "
           "and datediff(day,getdate(),a.GATHERINGTERM)<= 3 and a.AFDISCOUNTMONEY-a.RECEVEMONEY >0  order by gatherdate "
        << QStringList{QStringLiteral("XSKD-1|2024-01-05|Customer B|%1|100|40|60|a").arg(day(-10)),
                       QStringLiteral("XSTH-1|2024-02-01|Customer B|%1|-30|-10|-20|r").arg(day(0))};
    // whole-day dates against 'yyyy-MM-dd' texts, integers against quoted numbers, text without case
    QTest::newRow("bill found on its day, idx quoted")
        << "select billnumber from deim_salebillmtb where idx='1' and billdate='2024-01-05' " << QStringList{"XSKD-1"};
    // The same idx on a different day gives no rows, which shows the date comparison filters
    // rather than matching everything.
    QTest::newRow("bill on another day") << "select * from deim_salebillmtb where idx='1' and billdate='2024-01-06' " << QStringList{};
    // Both bounds include their whole day: 2024-01-06 and 2024-01-31 are kept, and 2024-01-05 is
    // not.
    QTest::newRow("date range") << "select billnumber from deim_salebillmtb where billdate >= '2024-01-06' and billdate <= '2024-01-31' order by idx"
                                << QStringList{"XSKD-2", "XSKD-3"};
    // 'g001' finds the stored 'G001' and 'NU%' finds 'Nut', so both equality and LIKE ignore case.
    QTest::newRow("text compares without case") << "select IDX from beim_goods where GOODCODE = 'g001' or GOODNAME like 'NU%'" << QStringList{"1", "2"};
    // '2' matches the integer IDX 2, and '3' matches no row.
    QTest::newRow("integer column against quoted numbers in IN") << "select IDX from beim_goods where IDX in ('2', '3')" << QStringList{"2"};
    // Goods 1 has 5 + 8 = 13 under cost 10002 against 12 in warehouse 1, a shortfall of 1. Goods 2
    // has only 2 under 10002 (its 9 is under 10003) against 3 in stock, so it drops out. Floats
    // print as 13.0 and 12.0.
    QTest::newRow("goods that would go short") << "SELECT B.IDX,B.GoodCode,B.GoodName,B.GoodSpec,a.LLNumber,c.STORAGENUMBER FROM (SELECT GoodID,Sum(Number) "
                                                  "LLNumber FROM DEIM_SALEBILLSUB WHERE MAINTABLEIDX = 1 AND CostID = 10002 GROUP BY GoodID) A INNER JOIN "
                                                  "BEIM_GOODS B ON A.GoodID = B.IDX INNER JOIN BEIM_STOINFOR C ON ((C.GOODSIDX = A.GoodID) AND (C.StmIDX=1)) "
                                                  "WHERE (a.LLNumber-c.STORAGENUMBER)>0.000000001"
                                               << QStringList{"1|G001|螺丝|M3|13.0|12.0"};
    // Goods 1 in warehouse 1 is over its upper limit of 10 with 12, giving ZCNum 2. Its warehouse
    // 2 row is dropped because user 1 is linked only to warehouse 1. Goods 2 is under its lower
    // limit of 5 with 3, giving ZCNum −2, and has no unit row, so GoodUnit is NULL.
    QTest::newRow("stock outside its limits, warehouses of the user")
        << " select C.STMNAM STMName, A.GoodCode, A.GoodName, A.GoodSpec, A.ZiDingYi1, A.ZiDingYi2, A.ZiDingYi3, E.Unit "
           "GoodUnit, B.STODOWN DownNum, B.STOUP UpNum, B.STORAGENUMBER Number, (B.STORAGENUMBER - B.STOUP) ZCNum  from "
           "BEIM_GOODS A INNER JOIN BEIM_STOINFOR B ON A.IDX = B.GOODSIDX  INNER JOIN DEIM_STM      C ON B.STMIDX = C.IDX  "
           "LEFT  JOIN BEIM_GoodSUB  D ON ((A.IDX=D.MainTableIDX) and (D.BasicUnit=1))  LEFT  JOIN BEIM_Unit     E ON "
           "D.UnitIDX=E.IDX  INNER JOIN STM_USRSTM  S ON ((S.STMIDX = B.STMIDX) and (S.UserIDX=1)) WHERE B.STOUP > 0 AND "
           "B.STOUP < B.STORAGENUMBER Union  SELECT  C.STMNAM STMName, A.GoodCode, A.GoodName, A.GoodSpec, A.ZiDingYi1, "
           "A.ZiDingYi2, A.ZiDingYi3, E.Unit GoodUnit, B.STODOWN DownNum, B.STOUP UpNum, B.STORAGENUMBER Number, "
           "(B.STORAGENUMBER - B.STODOWN) ZCNum  FROM BEIM_GOODS A INNER JOIN BEIM_STOINFOR B ON A.IDX = B.GOODSIDX  "
           "INNER JOIN DEIM_STM      C ON B.STMIDX = C.IDX  LEFT  JOIN BEIM_GoodSUB  D ON ((A.IDX=D.MainTableIDX) and "
           "(D.BasicUnit=1))  LEFT  JOIN BEIM_Unit     E ON D.UnitIDX=E.IDX INNER JOIN STM_USRSTM  S ON ((S.STMIDX = "
           "B.STMIDX) and (S.UserIDX=1))WHERE B.STODOWN > 0 AND  B.STODOWN > B.STORAGENUMBER "
        << QStringList{"总仓|G001|螺丝|M3|NULL|NULL|NULL|个|0.0|10.0|12.0|2.0", "总仓|g002|Nut|M4|NULL|NULL|NULL|NULL|5.0|0.0|3.0|-2.0"};
    // All four orders name partner 1 and no sale bill does (they name 2), so the union is the four
    // order IDXs. With no ORDER BY, queries() sorts both lists.
    QTest::newRow("partner in use: union of IDX lists")
        << "SELECT IDX FROM deim_stockordermtb    where PRIVIDERIDX = 1 union SELECT IDX FROM deim_salebillmtb      "
           "where TRADEUNITIDX = 1"
        << QStringList{"1", "2", "3", "4"};
    // Group codes are ListIndex*100 + ID, so group 2 gives 102 and group 1 gives 201. A grid's
    // code is its group's code times 1000 plus its own ListIndex: grid 21 gives 102001 and grid 11
    // gives 201003. Sorted as text, each group comes just before its grids.
    QTest::newRow("category tree of the grid layouts")
        << "SELECT * FROM (SELECT ID AS IDX, convert(varchar(3),ListIndex*100+Abs(ID)) SortCode, GroupName AS SortName "
           "FROM GridGroup UNION SELECT A.ID IDX, convert(varchar(6),(B.ListIndex*100+Abs(B.ID))*1000+A.ListIndex) "
           "SortCode, A.GridName SortName FROM GridList A INNER JOIN GridGroup B ON A.GroupID = B.ID ) A ORDER BY SortCode "
        << QStringList{"2|102|销售", "21|102001|销售开单", "1|201|采购", "11|201003|采购订单"};
    // Children of 1 have codes 001001 and 001007. Their last three characters start at 6 − 3 + 1 =
    // 4, giving 001 and 007, so the maximum 7 plus 1 is 8.
    QTest::newRow("next number among siblings") << "select  max(cast(substring(SortCode,len(SortCode)-3+1,len(SortCode)) as int))+1 idx  from  BEIM_GOODSORT  "
                                                   "where PareantIDX = 1"
                                                << QStringList{"8"};
    // The alias = expression form names the select columns, and DISTINCT folds the four order rows
    // into one.
    QTest::newRow("report header: alias = expression")
        << "select  distinct begindate = '2024-01-01', enddate = '2024-01-31' from   deim_stockordermtb" << QStringList{"2024-01-01|2024-01-31"};
    // Report 3 belongs to group 6 and is left out. isDelete is 0 on both rows through the ALTER
    // TABLE default, and FillSpace was never set, so it is NULL.
    QTest::newRow("styles of a group") << "SELECT ID,ReportName,isDefault,isBasic,MaxRow,FillSpace FROM Report WHERE GroupID = 5 AND isDelete = 0 "
                                       << QStringList{"1|Base|0|1|20|NULL", "2|Second|0|0|0|NULL"};
    // 'base' finds 'Base' without case, and ID <>-1 excludes no row.
    QTest::newRow("print style name taken") << "SELECT ID FROM Report WHERE GroupID = 5 AND ReportName = 'base' AND ID <>-1" << QStringList{"1"};
    // The counter row is deleted and rewritten in one batch. With goods IDX 1 and 2,
    // isnull(max(idx),0)+1 gives 3, and only the final SELECT's rows are compared.
    QTest::newRow("counter row with today's date")
        << "DELETE FROM STM_IDX WHERE TBLNAM = 'BEIM_GOODS' "
           "INSERT STM_IDX (TBLNAM,DTE,IDXVAL) select 'BEIM_GOODS','2024-03-01',isnull(max(idx),0)+1 from beim_goods "
           "select TBLNAM, DTE, IDXVAL from STM_IDX where DTE = '2024-03-01'"
        << QStringList{"BEIM_GOODS|2024-03-01|3"};
    // The new unit gets IDX max(1) + 1 = 2. The row stays in the fixture for later slots.
    QTest::newRow("missing unit added with the next IDX")
        << "insert into BEIM_Unit (idx,Unit,buildpsn) select (max(idx)+1) as idx,'箱' as unit,'admin' as buildpsn from "
           "BEIM_Unit  select IDX, Unit from BEIM_Unit order by IDX"
        << QStringList{"1|个", "2|箱"};
    // The bill dates are 2024-01-05, 2024-01-06 and 2024-01-31; sorted descending, TOP 1 keeps
    // XSKD-3.
    QTest::newRow("TOP with ORDER BY") << "select top 1 BILLNUMBER from deim_salebillmtb order by BILLDATE desc" << QStringList{"XSKD-3"};
    // len ignores trailing spaces, giving 2. substring from 0 for 3 covers positions 0 to 2 and so
    // yields two characters. charindex finds 'C' at 3 without case. The concatenated column ends
    // in '|', which joins with the next separator as "||".
    QTest::newRow("functions") << "select len('ab  '), left('abcdef', 2), right('abcdef', 2), substring('abcdef', 0, 3), charindex('C', 'abc'), "
                                  "upper('x') + lower('Y') + ltrim('  z') + rtrim('w  ') + '|', isnull(null, 'n')"
                               << QStringList{"2|ab|ef|ab|3|Xyzw||n"};
    // datediff counts crossed boundaries, not elapsed time. Two seconds across midnight is 1 day,
    // Jan 31 to Feb 1 is 1 month, and 10:59 to 11:00 is 1 hour. Saturday 2024-01-06 to Sunday
    // 2024-01-07 is 1 week. A later start gives a negative count: Mar 10 to Mar 1 is −9.
    QTest::newRow("datediff counts boundaries")
        << "select datediff(day, '2024-01-31 23:59:59', '2024-02-01 00:00:01'), datediff(dd, '2024-03-10', '2024-03-01'), "
           "datediff(month, '2024-01-31', '2024-02-01'), datediff(m, '2024-03-01', '2024-01-31'), "
           "datediff(yyyy, '2024-12-31', '2025-01-01'), datediff(hour, '2024-01-01 10:59', '2024-01-01 11:00'), "
           "datediff(week, '2024-01-06', '2024-01-07'), datediff(minute, '2024-01-01 10:00:59', '2024-01-01 10:01:00')"
        << QStringList{"1|-9|1|-2|1|1|1|1"};
    // One month after Jan 31 clamps to Feb 29 in 2024, and one year after Feb 29 gives Feb 28,
    // 2025. A day-only input moved by days stays day-only. A time in the input, or an hour unit,
    // gives the full form with milliseconds.
    QTest::newRow("dateadd keeps the month's end and whole days")
        << "select dateadd(day, 1, '2024-01-31'), dateadd(month, 1, '2024-01-31'), dateadd(mm, -1, '2024-03-31 10:00:00'), "
           "dateadd(yy, 1, '2024-02-29'), dateadd(hour, 3, '2024-01-01'), dateadd(d, -1, '2024-03-01')"
        << QStringList{"2024-02-01|2024-02-29|2024-02-29 10:00:00.000|2025-02-28|2024-01-01 03:00:00.000|2024-02-29"};
    // Styles 21, 120, 121, 112 and 111 each reformat the date, and 120 drops the fraction. 12.345
    // to decimal(10,2) rounds to 12.35. 123 does not fit varchar(2) and gives '*'. char(4) pads
    // 'ab' to four characters. numeric without a scale rounds 2.5 to 3.
    QTest::newRow("convert and cast") << "select convert(char(10), '2024-01-05', 21), convert(varchar(30), '2024-01-05 10:11:12.5', 120), "
                                         "convert(varchar(23), '2024-01-05', 121), convert(varchar(8), '2024-01-05', 112), "
                                         "convert(varchar(10), '2024-01-05', 111), convert(int, '12'), convert(decimal(10,2), 12.345), "
                                         "convert(varchar(2), 123), convert(datetime, '20240105'), cast('5' as int) + 1, cast(12 as varchar(10)) + 'x', "
                                         "convert(char(4), 'ab') + '|', convert(numeric, 2.5)"
                                      << QStringList{
                                             "2024-01-05|2024-01-05 10:11:12|2024-01-05 00:00:00.000|20240105|2024/01/05|12|12.35|*|"
                                             "2024-01-05|6|12x|ab  ||3"};
    // Rounding works on the decimal digits as written, so 1.005 gives 1.01 and ±0.285 gives ±0.29,
    // with halves going away from zero.
    QTest::newRow("decimal conversion rounds on the decimal digits")
        << "select convert(decimal(10,2), 1.005), convert(decimal(10,2), 0.285), convert(decimal(10,2), -0.285)" << QStringList{"1.01|0.29|-0.29"};
    // The operands decide what + does. Text plus a number adds ('1' + 1 = 2, and IDX 1 + '1' = 2).
    // Two texts concatenate ('11'), and text columns join as text.
    QTest::newRow("plus decided by the values") << "select '1' + 1, '1' + '1', 1 + 1.5, GOODCODE + '-' + GOODSPEC, IDX + '1' from beim_goods where IDX = 1"
                                                << QStringList{"2|11|2.5|G001-M3|2"};
    // getdate's text is 23 characters, yyyy-MM-dd HH:mm:ss.zzz. The literal is taken while the row
    // is built, shortly before the query runs, so the second difference divided by 60 in integer
    // arithmetic is 0 when both sides are local time.
    QTest::newRow("getdate is local time in the stored form")
        << "select len(getdate()), datediff(second, getdate(), '" + QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz") + "') / 60"
        << QStringList{"23|0"};
    // The registered pinyin function's result has 'x' appended, so the call must return text that
    // + concatenates.
    QTest::newRow("pinyin initials of names") << "select dbo.fun_GetPY(N'螺丝') + 'x'" << QStringList{"lsx"};
}

void ExecTest::queries() {
    QFETCH(QString, tsql);
    QFETCH(QStringList, expected);
    // Parse errors and run-time errors both arrive as an "ERROR: " row and fail the comparison
    // with the message visible.
    QStringList actual = rows(db_, tsql);
    // Without ORDER BY or TOP the row order is unspecified, so both lists are sorted before
    // comparing. The check is a case-insensitive text search over the whole batch.
    if (!tsql.contains(QLatin1String("order by"), Qt::CaseInsensitive) && !tsql.contains(QLatin1String(" top "), Qt::CaseInsensitive)) {
        actual.sort();  // no ORDER BY: SQL Server promises no order either
        expected.sort();
    }
    QCOMPARE(actual, expected);
}

// Operator 3 has rows for objects 1 and 3, and operator 2 for 1 and 2. Only object 1 is shared, so
// exactly one row, (3,1), changes from 0 to 7, and the count returned is 1.
void ExecTest::updateFromChangesOnlyTheTarget() {
    // copy the rights of operator 2 onto operator 3, for the objects both have a row for
    QString err;
    QCOMPARE(execBatch(db_,
                       "Update STM_OPRATORPURVIEW Set PURVIEWIDX = A.LV  FROM (Select OBJECTIDX,PURVIEWIDX as LV FROM "
                       "STM_OPRATORPURVIEW Where OPRATORIDX=2) A  INNER JOIN STM_OPRATORPURVIEW B ON "
                       "A.OBJECTIDX=B.OBJECTIDX WHERE B.OPRATORIDX=3 ",
                       &err),
             1);
    // The rows of operators 2 and 4 are unchanged, which shows only the target rows named through
    // B were written.
    QCOMPARE(rows(db_, "select OPRATORIDX, OBJECTIDX, PURVIEWIDX from STM_OPRATORPURVIEW order by 1, 2"),
             (QStringList{"2|1|7", "2|2|15", "3|1|7", "3|3|1", "4|1|0", "4|2|0"}));
    // the target named by its alias
    QCOMPARE(execBatch(db_,
                       "UPDATE B SET PURVIEWIDX = B.PURVIEWIDX + A.PURVIEWIDX FROM STM_OPRATORPURVIEW A, STM_OPRATORPURVIEW B "
                       "WHERE A.OBJECTIDX = B.OBJECTIDX AND A.OPRATORIDX = 2 AND B.OPRATORIDX = 4",
                       &err),
             2);
    // Operator 4's objects 1 and 2 become 0 + 7 and 0 + 15.
    QCOMPARE(rows(db_, "select PURVIEWIDX from STM_OPRATORPURVIEW where OPRATORIDX = 4 order by OBJECTIDX"), (QStringList{"7", "15"}));
    // Operator 4 goes back to 0 on both rows, so the fixture's rights end as they were before this
    // second update.
    QCOMPARE(execBatch(db_, "Update STM_OPRATORPURVIEW Set PURVIEWIDX = 0 WHERE OPRATORIDX=4 ", &err), 2);
}

void ExecTest::updateFromReadsTheOldValues() {
    // a swap: every new value comes from the rows as they were before the statement
    QString err;
    QVERIFY(execBatch(db_,
                      "create table Swap (id int, v int) insert Swap values (1, 10) insert Swap values (2, 20) "
                      "insert Swap values (3, 30)",
                      &err) >= 0);
    // A.id = 3 − B.id pairs 1 with 2 and 2 with 1. Row 3 would need id 0, so it keeps 30. Each new
    // value is the pre-statement value of the partner row, so 10 and 20 trade places.
    QCOMPARE(execBatch(db_, "update B set v = A.v from Swap A inner join Swap B on A.id = 3 - B.id", &err), 2);
    QCOMPARE(rows(db_, "select id, v from Swap order by id"), (QStringList{"1|20", "2|10", "3|30"}));
    // the table named twice without saying which one is refused, as SQL Server refuses it
    QCOMPARE(execBatch(db_, "update Swap set v = A.v from Swap A inner join Swap B on A.id = B.id", &err), -1);
    QVERIFY2(err.contains("ambiguous"), qPrintable(err));
}

void ExecTest::deleteWithJoin() {
    QString err;
    QVERIFY(execBatch(db_,
                      "create table DelA (id int, k int) create table DelB (k int, gone bit) "
                      "insert DelA values (1, 1) insert DelA values (2, 2) insert DelA values (3, 1) "
                      "insert DelB values (1, 1) insert DelB values (2, 0)",
                      &err) >= 0);
    // DelB marks key 1 as gone, so DelA rows 1 and 3 (both k = 1) are deleted and row 2 stays.
    QCOMPARE(execBatch(db_, "delete A from DelA A inner join DelB B on A.k = B.k where B.gone = 1", &err), 2);
    QCOMPARE(rows(db_, "select id from DelA"), QStringList{"2"});
    // The second FROM supplies the join. DelA now holds only k = 2, so DelB's k = 2 row is deleted
    // and the k = 1 row stays.
    QCOMPARE(execBatch(db_, "delete from DelB from DelA where DelA.k = DelB.k", &err), 1);
    QCOMPARE(rows(db_, "select k from DelB"), QStringList{"1"});
}

void ExecTest::batchCountsChanges() {
    QString err;
    // two statements separated only by a line break; the first touches every row
    QCOMPARE(execBatch(db_, " UPDATE Report SET isDefault = 0 \r\n UPDATE Report SET isDefault = 1 WHERE ID = 2", &err), 4);
    QCOMPARE(rows(db_, "select ID from Report where isDefault = 1"), QStringList{"2"});
    // Style 1 is copied into group 5 as ID 4. MaxRow becomes 20 + 1 = 21 and the image column is
    // copied as it is.
    QCOMPARE(execBatch(db_,
                       "INSERT INTO Report (GroupID,ReportName,isBasic,MaxRow,ReportFile) SELECT 5,'Copy',0,MaxRow+1,"
                       "ReportFile FROM Report WHERE ID = 1",
                       &err),
             1);
    // the new style takes isDefault and isDelete from the defaults (isDelete's came from ALTER TABLE)
    QCOMPARE(rows(db_, "select ReportName, isDefault, isDelete, MaxRow, ReportFile from Report where ID = 4"), QStringList{"Copy|0|0|21|layout"});
    // A SET option changes no rows, so the batch succeeds with 0.
    QCOMPARE(execBatch(db_, "SET NOCOUNT ON", &err), 0);
}

void ExecTest::defaultsAndTemporaryTable() {
    QString err;
    const QString drop =
        "if exists (select * from dbo.sysobjects where id = object_id('[dbo].[GoodTemp]') and OBJECTPROPERTY(id, "
        "'IsUserTable') = 1)  drop table [dbo].[GoodTemp] ";
    // The sysobjects check runs while GoodTemp does not exist yet; it must succeed without
    // dropping anything.
    QVERIFY2(execBatch(db_, drop, &err) >= 0, qPrintable(err));  // not there yet
    const QString create =
        "CREATE TABLE dbo.GoodTemp ( IDX int NOT NULL IDENTITY (1, 1),  GoodCode nvarchar(100) NULL,  GoodName "
        "nvarchar(100) NULL,  GoodSpec nvarchar(100) NULL,  PinYinCode nvarchar(100) NULL,  TiaoMa nvarchar(100) NULL,  "
        "CostID nvarchar(10) NULL,  jqj nvarchar(20) NULL,  num nvarchar(20) NULL,  Unit nvarchar(20) NULL,  UnitIDX int "
        "NULL,  lsj nvarchar(20) NULL,  pfj nvarchar(20) NULL,  hyj nvarchar(20) NULL,  cxj nvarchar(20) NULL  )  ON "
        "[PRIMARY] ";
    QVERIFY2(execBatch(db_, create, &err) >= 0, qPrintable(err));
    // The three inserts count 3. IDX comes from the identity column and numbers the rows 1 to 3 in
    // insert order.
    QVERIFY2(execBatch(db_,
                       "insert GoodTemp (GoodCode, GoodName, TiaoMa, CostID, num, jqj, Unit) values ('A1', N'螺丝', '690001', "
                       "'10002', '5', '1.5', N'个') "
                       "insert GoodTemp (GoodCode, GoodName, TiaoMa, CostID, num, jqj, Unit) values ('a1', 'Nut', '', "
                       "'10003', 'x', '', N'箱') "
                       "insert GoodTemp (GoodCode, GoodName, TiaoMa, CostID, num, jqj, Unit) values ('B2', 'Bolt', '', "
                       "'9', ' 2 ', '1e2', NULL)",
                       &err) == 3,
             qPrintable(err));
    // the import checks
    QCOMPARE(rows(db_, "SELECT IDX 序号,GoodName 货品名称 FROM GoodTemp WHERE CostID = 10003"), QStringList{"2|Nut"});
    // In Num, '5' and ' 2 ' count as numeric and 'x' does not.
    QCOMPARE(rows(db_, "SELECT IDX FROM GoodTemp WHERE ISNUMERIC(Num) = 0"), QStringList{"2"});
    // In jqj, '1.5' and '1e2' are numeric, and the empty text is not.
    QCOMPARE(rows(db_, "SELECT IDX FROM GoodTemp WHERE ISNUMERIC(jqj) = 0"), QStringList{"2"});
    // CostID is a text column here. '10002' and '10003' match the integers, and '9' does not.
    QCOMPARE(rows(db_, "SELECT IDX FROM GoodTemp WHERE CostID not in (10002,10003)"), QStringList{"3"});
    // Row 3's Unit was inserted as NULL.
    QCOMPARE(rows(db_, "SELECT IDX FROM GoodTemp WHERE Unit is null"), QStringList{"3"});
    // GoodCode 'A1' and 'a1' group together without case, so both rows count as duplicates.
    QCOMPARE(rows(db_,
                  " SELECT IDX FROM GoodTemp  WHERE EXISTS (SELECT A.GoodCode FROM  (SELECT GoodCode ,COUNT(IDX) AS RC "
                  "FROM GoodTemp GROUP BY GoodCode  HAVING COUNT(IDX) > 1 ) A WHERE A.GoodCode = GoodTemp.GoodCode) "),
             (QStringList{"1", "2"}));
    // Only row 1's barcode '690001' exists in beim_goods. The <> '' guard keeps the empty barcodes
    // of rows 2 and 3 from matching goods 2's empty TiaoMa.
    QCOMPARE(rows(db_,
                  " SELECT IDX FROM GoodTemp  WHERE EXISTS (SELECT A.TiaoMa FROM  beim_goods A WHERE A.TiaoMa = "
                  "GoodTemp.TiaoMa AND GoodTemp.TiaoMa <> '') "),
             QStringList{"1"});
    // Only row 1 holds the fixture unit 1's text.
    QCOMPARE(execBatch(db_, "UPDATE GoodTemp SET UnitIDX=1 WHERE Unit='个'", &err), 1);
    // Every row is updated, so the count is 3.
    QCOMPARE(execBatch(db_, "UPDATE GoodTemp SET PinYinCode=dbo.fun_GetPY(GoodName)", &err), 3);
    QCOMPARE(rows(db_, " SELECT Count(IDX) AS RecCount FROM GoodTemp "), QStringList{"3"});
    QCOMPARE(rows(db_, "select PinYinCode, UnitIDX from GoodTemp where IDX = 1"), QStringList{"ls|1"});
    // This time the existence check is true, so the table is dropped.
    QVERIFY2(execBatch(db_, drop, &err) >= 0, qPrintable(err));
    QCOMPARE(rows(db_, "select count(*) from sqlite_schema where name = 'GoodTemp'"), QStringList{"0"});
}

void ExecTest::errors() {
    QString err;
    // 'x' plus an integer column asks for a numeric addition that cannot convert 'x', so the batch
    // fails at run time with -1.
    QCOMPARE(execBatch(db_, "select 'x' + IDX from beim_goods", &err), -1);
    QVERIFY2(err.contains("Conversion failed"), qPrintable(err));
    // Unknown tables keep SQLite's own message.
    QCOMPARE(execBatch(db_, "select * from NoSuchTable", &err), -1);
    QVERIFY2(err.contains("no such table"), qPrintable(err));
    // Variable declarations are refused with a message that names them.
    QCOMPARE(execBatch(db_, "declare @n int", &err), -1);
    QVERIFY2(err.contains("Variables"), qPrintable(err));
}

// Date literals in SQL Server's usual forms against a day-only stored date, and a text column that
// holds the same characters as a literal (it still matches what it holds).
void ExecTest::dateLiterals_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("ids");
    const QStringList first{"1"};
    // Every form of Dec 14 without a time finds only row 1. Row 2 is the next day, and row 3
    // carries 08:30.
    QTest::newRow("yyyyMMdd") << "D = '20261214'" << first;
    QTest::newRow("iso day") << "D = '2026-12-14'" << first;
    QTest::newRow("iso with midnight") << "D = '2026-12-14 00:00:00'" << first;
    QTest::newRow("iso with midnight and ms") << "D = '2026-12-14 00:00:00.000'" << first;
    QTest::newRow("slashes") << "D = '2026/12/14'" << first;
    // The literal may stand on either side, and the column may be qualified by the alias.
    QTest::newRow("literal first") << "'20261214' = T.D" << first;
    QTest::newRow("qualified column") << "T.D = '20261214'" << first;
    // A literal with a time matches only the row stored with that exact time.
    QTest::newRow("with a time") << "D = '2026-12-14 08:30:00'" << QStringList{"3"};
    QTest::newRow("not equal") << "D <> '20261214'" << QStringList{"2", "3"};
    // The half-open day range takes both the day-only row and the 08:30 row.
    QTest::newRow("range") << "D >= '20261214' AND D < '20261215'" << QStringList{"1", "3"};
    QTest::newRow("range, literal first") << "'20261215' > D" << QStringList{"1", "3"};
    // The upper bound includes the day's last second, so row 3 at 08:30 is inside.
    QTest::newRow("between") << "D BETWEEN '20261201' AND '2026-12-14 23:59:59'" << QStringList{"1", "3"};
    // A text column still matches the text it holds; the literal's date form matches too (an equality
    // keeps both forms, since the column's type is not known here).
    QTest::newRow("text column keeps its text") << "C = '20261214'" << QStringList{"1", "2"};
    // Only row 1 holds this exact text. Row 2's '20261214' is not matched by the iso form.
    QTest::newRow("text column, iso") << "C = '2026-12-14'" << QStringList{"1"};
    // '20261399' is not a valid date, so only the plain text comparison applies and it finds row
    // 3.
    QTest::newRow("not a date") << "C = '20261399'" << QStringList{"3"};
    // Style 112 turns the D values of rows 1 and 3 into '20261214', and the comparison is made on
    // that text.
    QTest::newRow("a converted column is compared as text") << "CONVERT(varchar(10), D, 112) = '20261214'" << QStringList{"1", "3"};
}

void ExecTest::dateLiterals() {
    QFETCH(QString, where);
    QFETCH(QStringList, ids);
    // ORDER BY T.IDX makes ids an ordered list, so no sorting is needed.
    QCOMPARE(rows(db_, "SELECT T.IDX FROM DateFix T WHERE " + where + " ORDER BY T.IDX"), ids);
}

// ISNUMERIC as SQL Server answers it for the forms the client's texts meet, and a conversion guarded by
// it does not fail afterwards.
void ExecTest::isnumericAndLaterConversions() {
    // Each case gives a text, the ISNUMERIC answer expected for it, and the money value expected
    // when it is numeric.
    struct Case {
        const char* text;
        int isNumeric;
        const char* money;  // CONVERT(money, ...) when numeric
    };
    // For example, '1,000' is numeric and converts to 1000, and a lone '-', '+', '.' or '$'
    // converts to 0. '1.2.3' and the empty text are not numeric, and the guarded CASE gives −1 for
    // them.
    const Case cases[] = {
        {"-", 1, "0"},     {"+", 1, "0"},     {"$12", 1, "12"}, {"1,000", 1, "1000"}, {".", 1, "0"}, {"-$3.5", 1, "-3.5"},
        {" 42 ", 1, "42"}, {"1e2", 1, "100"}, {"", 0, nullptr}, {"abc", 0, nullptr},  {"$", 1, "0"}, {"1.2.3", 0, nullptr},
    };
    for (const Case& c : cases) {
        // Each text is quoted to become a SQL literal, so ' 42 ' keeps its spaces.
        const QString lit = QStringLiteral("'%1'").arg(QString::fromUtf8(c.text));
        QCOMPARE(rows(db_, "SELECT ISNUMERIC(" + lit + ")"), QStringList{QString::number(c.isNumeric)});
        // The CASE must not evaluate the CONVERT for a non-numeric text; otherwise the row would
        // be an error row.
        const QStringList guarded = rows(db_, "SELECT CASE WHEN ISNUMERIC(" + lit + ") = 1 THEN CONVERT(money, " + lit + ") ELSE -1 END");
        QCOMPARE(guarded.size(), 1);
        QVERIFY2(!guarded[0].startsWith("ERROR"), qPrintable(guarded[0]));
        // The values are compared as doubles, so "12" and "12.0000" both match 12.
        QCOMPARE(guarded[0].toDouble(), c.money ? QByteArray(c.money).toDouble() : -1.0);
        if (c.isNumeric) {
            // decimal and float targets, and the implicit conversion of an addition, read it the same way
            QVERIFY2(!rows(db_, "SELECT CONVERT(decimal(18,2), " + lit + ")").join(QString()).startsWith("ERROR"), c.text);
            QVERIFY2(!rows(db_, "SELECT CAST(" + lit + " AS float) + 1").join(QString()).startsWith("ERROR"), c.text);
        }
    }
    // Where SQL Server itself would still fail (int from "1,000"), the text converts as ISNUMERIC read it.
    QCOMPARE(rows(db_, "SELECT CONVERT(int, '1,000'), CONVERT(int, '-')"), QStringList{"1000|0"});
    // A text that ISNUMERIC rejects still fails to convert.
    QVERIFY(rows(db_, "SELECT CONVERT(int, 'abc')").join(QString()).startsWith("ERROR"));
}

// Reading a workbook through the database server is refused with a text that says so.
void ExecTest::externalSourcesRefused() {
    const QString sql = QStringLiteral(
        "INSERT INTO GoodTemp (GoodCode,GoodName) SELECT 货品编码,货品名称 FROM OpenDataSource('Microsoft.Jet.OLEDB.4.0', "
        "'Data Source=C:\\x.xls;User ID=Admin;Password=;Extended Properties=\"Excel 8.0;IMEX=1\"')...[货品资料基本信息$] ");
    // translate reports the refusal on its own, before any execution.
    const auto t = translate(sql);
    QVERIFY(t.error.contains(QStringLiteral("OPENDATASOURCE is not supported")));
    QString err;
    // execBatch carries the same refusal out as -1 with its message.
    QCOMPARE(execBatch(db_, sql, &err), -1);
    QVERIFY2(err.contains(QStringLiteral("not supported")), qPrintable(err));
    // OPENROWSET is refused in the same way.
    QVERIFY(translate("SELECT * FROM OPENROWSET('x', 'y', 'z')").error.contains(QStringLiteral("OPENROWSET is not supported")));
}

// The one value of a plain SQLite statement: its type and text, or the error.
QString answer(sqlite3* db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    // A prepare failure becomes the answer text, so differing errors show up as differing answers.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
    QString out;
    if (sqlite3_step(st) == SQLITE_ROW) {
        // Indexed by SQLite's type codes 1 to 5, so the names line up with SQLITE_INTEGER through
        // SQLITE_NULL.
        static const char* types[] = {"", "integer", "real", "text", "blob", "null"};
        const int type = sqlite3_column_type(st, 0);
        // The raw bytes are read for every type. SQLite renders numbers as text through this call,
        // and a NULL gives zero bytes, so a NULL answers as "null ".
        const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
        // Blobs are shown in hex so that embedded zero bytes are compared exactly.
        out = QString::fromLatin1(types[type]) + QLatin1Char(' ') + (type == SQLITE_BLOB ? QString::fromLatin1(bytes.toHex()) : QString::fromUtf8(bytes));
    } else {
        // No row means the step failed, so the connection's message is the answer.
        out = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    return out;
}

// The searches the dialect registers over SQLite's own (to bound one call's work) answer every ordinary
// call as SQLite's own do: texts, numbers, blobs, NULLs, escapes, characters beyond ASCII and the errors;
// so does REGEXP, which the translation writes for a LIKE it does not keep.
void ExecTest::searchesAnswerAsSqlite() {
    // A fresh connection without the dialect's functions gives the reference answers.
    sqlite3* own = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &own), SQLITE_OK);
    const char* calls[] = {
        "instr('goods name 12', 'name')",
        "instr('货品名称', '名称')",
        "instr('abc', '')",
        "instr(NULL, 'a')",
        "instr('a', NULL)",
        "instr(x'00616263', x'6263')",
        "instr(x'616263', 'bc')",
        "instr(12345, 34)",
        "instr('abc', 'x')",
        "instr('aab', 'ab')",
        "instr('库存库存a', '存a')",
        "instr('abc', 'abcd')",
        "instr('', 'a')",
        "instr(x'', x'00')",
        "instr(x'0102', x'')",
        "instr('ab', x'62')",
        "instr(1.5, '.')",
        "replace('a-b-c', '-', '+')",
        "replace('a-b', '', 'x')",
        "replace(NULL, 'a', 'b')",
        "replace('abc', 'b', NULL)",
        "replace(x'616263', 'b', 'x')",
        "replace(1212, 2, 3)",
        "replace('仓库一仓库', '仓库', '库')",
        "replace('aaaa', 'aa', 'b')",
        "replace('abab', 'ab', 'xyz')",
        "replace('ab', 'ab', '')",
        "replace('', 'a', 'b')",
        "replace('abc', 'abcd', 'x')",
        "replace(printf('%.*c', 40, 'a'), 'a', 'bc')",
        "replace(x'00610062', 'a', 'c')",
        "replace('a', 'a', x'6263')",
        "replace(12.5, '.', ',')",
        "trim('xxaxx', 'x')",
        "ltrim('xyaxy', 'yx')",
        "rtrim('axyx', 'xy')",
        "trim('  a  ', NULL)",
        "trim('  a  ')",
        "ltrim(' a ')",
        "rtrim(' a ')",
        "trim('库a库', '库')",
        "trim(x'61626162', 'a')",
        "trim(123321, 13)",
        "'Abc' LIKE 'a%'",
        "'abc' LIKE '_B_'",
        "'货品' LIKE '货%'",
        "'ÄB' LIKE 'äb'",
        "NULL LIKE 'a'",
        "'a' LIKE NULL",
        "'a%c' LIKE 'a\\%c' ESCAPE '\\'",
        "'abc' LIKE 'a\\%' ESCAPE '\\'",
        "'a_c' LIKE 'a!_c' ESCAPE '!'",
        "'abc' LIKE 'a%' ESCAPE '%'",
        "'a%' LIKE 'a%%' ESCAPE '%'",
        "'abc' LIKE 'a_c' ESCAPE '_'",
        "'abc' LIKE 'abc' ESCAPE NULL",
        "'abc' LIKE 'abc' ESCAPE 'ab'",
        "'abc' LIKE 'abc' ESCAPE ''",
        "'abc' LIKE 'abc' ESCAPE '库'",
        "'a库c' LIKE 'a库_' ESCAPE '库'",
        "x'616263' LIKE 'abc'",
        "'abc' LIKE x'616263'",
        "123 LIKE '1%'",
        "12.5 LIKE '%.5'",
        "'abc' GLOB 'a*'",
        "'Abc' GLOB 'a*'",
        "'abc' GLOB '[a-c]?c'",
        "'a*c' GLOB 'a[*]c'",
        "x'616263' GLOB 'a*'",
        "NULL GLOB '*'",
        "printf('%d-%s', 5, 'x')",
        "format('%.3f', 2)",
        "printf(NULL)",
        "printf('%5.2s|', 'abc')",
    };
    QStringList differ;
    // The call on the dialect's connection: LIKE as the translation writes it where it does not keep it.
    const auto bounded = [](QString sql) { return sql.replace(QLatin1String(" LIKE "), QLatin1String(" REGEXP ")); };
    for (const char* call : calls) {
        const QString sql = QStringLiteral("SELECT ") + QString::fromUtf8(call);
        const QString expected = answer(own, sql);
        // Differences are collected instead of failing at once, so one QVERIFY lists every call
        // that disagrees.
        if (const QString got = answer(db_, bounded(sql)); got != expected)
            differ << QStringLiteral("%1: %2, SQLite's own %3").arg(bounded(sql), got, expected);
    }
    // A pattern longer than the connection allows.
    for (sqlite3* db : {own, db_}) sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 4);
    // With a pattern limit of 4 bytes, each six-byte pattern and the escaped three-byte one must
    // answer the same on both connections, whether that is a result or a too-long error.
    for (const char* call : {"'abcdef' LIKE 'abcdef'", "'abcdef' GLOB 'abcdef'", "'abc' LIKE 'abc' ESCAPE '!'", "NULL LIKE 'abcdef'"}) {
        const QString sql = QStringLiteral("SELECT ") + QString::fromUtf8(call);
        if (const QString got = answer(db_, bounded(sql)); got != answer(own, sql)) differ << bounded(sql) + QStringLiteral(": ") + got;
    }
    // 50000 is SQLite's default pattern limit. Restoring it on db_ keeps the later slot's LIKE and
    // GLOB calls clear of the 4-byte limit.
    for (sqlite3* db : {own, db_}) sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 50000);
    sqlite3_close(own);
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u'\n')));
}

// One call may compare at most four bytes per byte of the connection's bound of one value: a search past
// that is refused before it starts, naming the function, and one within it answers.
void ExecTest::callBeyondItsWorkIsRefused() {
    // sqlite3_limit returns the previous bound, kept for the restore.
    const int before = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, 100000);  // 400,000 comparisons
    // The guard restores the bound whenever the slot leaves, including when a QVERIFY returns
    // early.
    const auto restore = qScopeGuard([&] { sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, before); });
    // This makes 99,000 'a' characters, just under the 100,000 bound, so the text itself is never
    // too big.
    const QString text = QStringLiteral("printf('%.*c', 99000, 'a')");
    const struct {
        const char* function;
        QString beyond, within, answers;
    } cases[] = {
        // the text's length times the pattern's
        {"instr", QStringLiteral("instr(%1, 'aaaab')"), QStringLiteral("instr(%1, 'aab')"), QStringLiteral("0")},
        {"replace", QStringLiteral("length(replace(%1, 'aaaab', ''))"), QStringLiteral("length(replace(%1, 'aab', ''))"), QStringLiteral("99000")},
        {"trim", QStringLiteral("length(trim(%1, 'bcdea'))"), QStringLiteral("length(trim(%1, 'ba'))"), QStringLiteral("0")},
        {"ltrim", QStringLiteral("length(ltrim(%1, 'bcdea'))"), QStringLiteral("length(ltrim(%1, 'ba'))"), QStringLiteral("0")},
        {"rtrim", QStringLiteral("length(rtrim(%1, 'bcdea'))"), QStringLiteral("length(rtrim(%1, 'ba'))"), QStringLiteral("0")},
        {"charindex", QStringLiteral("charindex('aaaab', %1)"), QStringLiteral("charindex('aab', %1)"), QStringLiteral("0")},
        // what follows the pattern's first wildcard, at every place; what stands before it, once
        {"like", QStringLiteral("CASE WHEN %1 LIKE '%aaab' THEN 1 ELSE 0 END"), QStringLiteral("CASE WHEN %1 LIKE 'aaaaaaaa%b' THEN 1 ELSE 0 END"),
         QStringLiteral("0")},
        {"like", QStringLiteral("CASE WHEN %1 LIKE 'a%aaab' ESCAPE '!' THEN 1 ELSE 0 END"),
         QStringLiteral("CASE WHEN %1 LIKE '%a' ESCAPE '!' THEN 1 ELSE 0 END"), QStringLiteral("1")},
        {"glob", QStringLiteral("glob('*aaab', %1)"), QStringLiteral("glob('aaaaaaaa*b', %1)"), QStringLiteral("0")},
    };
    // For instr, 'aaaab' against 99,000 characters is 99,000 × 5 = 495,000 comparisons, over
    // 400,000, so it is refused. 'aab' is 297,000 and runs. For trim, 'bcdea' is 495,000 and 'ba'
    // is 198,000.
    for (const auto& c : cases) {
        // The refusal is rows()'s single "ERROR: " row, and its text names the function.
        const QStringList refused = rows(db_, QStringLiteral("SELECT ") + c.beyond.arg(text));
        QVERIFY2(refused.size() == 1 && refused[0].contains(QStringLiteral("语句中的值过大：函数 %1 ").arg(QLatin1String(c.function))),
                 qPrintable(c.beyond + QStringLiteral(": ") + refused.join(u'|')));
        // For the allowed calls: replace finds no 'aab', so the length stays 99000. trim with 'ba'
        // strips every 'a', giving 0. The '%a' pattern matches a text ending in 'a', giving 1.
        QCOMPARE(rows(db_, QStringLiteral("SELECT ") + c.within.arg(text)), QStringList{c.answers});
    }
    // A conversion wider than the bound of one value is too big.
    QCOMPARE(rows(db_, "SELECT printf('%.*c', 100001, 'x')"), QStringList{"ERROR: string or blob too big"});
    QCOMPARE(rows(db_, "SELECT length(printf('%.*c', 99000, 'x'))"), QStringList{"99000"});
    // A short call is never refused, whatever the bound.
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, 100);
    // The text is 99 'a' characters then 'b', 100 in all. 'aaaaaaab' (eight characters) first
    // occurs at 100 − 8 + 1 = 93. The bound stays at 100 until the scope guard restores it.
    QCOMPARE(rows(db_, "SELECT instr(printf('%.*cb', 99, 'a'), 'aaaaaaab')"), QStringList{"93"});
}

// Runs the slots with a QCoreApplication and no GUI. The moc include supplies the Q_OBJECT code
// for a class defined in this .cpp.
QTEST_GUILESS_MAIN(ExecTest)
#include "tst_exec.moc"
