// The Excel import commands on a real AppServer, in an account set made from the initial script:
// refusals that write nothing (no category, no warehouse, bad workbooks, rejected rows), the shipped
// templates filled and imported (units, goods, pinyin codes, stock rows and opening ledger rows that
// the stock queries see), a second import of the same workbook that adds nothing, the trade-unit
// steps, and the import right checked by the server.
#include "ImportFixtures.h"
#include "LiveAppServer.h"
#include "ServerSession.h"
#include "TestThread.h"
#include "core/SheetReader.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>

using namespace belq;
using namespace belq::test;

namespace {

const QString kPassword = QStringLiteral("import-pw");
const QString kDb = QStringLiteral("Quorvel_imp");
const QString kGoodsSheet = QStringLiteral("货品资料基本信息");
const QString kTradeSheet = QStringLiteral("往来单位信息");

// Free queries on the imported account set.
DataPacket query(Client& c, const QString& sql) { return queryRows(c, sql, kDb); }
Variant scalar(Client& c, const QString& sql) { return queryScalar(c, sql, kDb); }

// Rows of goods, units, unit rows, stock rows, ledger rows, staged rows and trade units.
QList<int> counts(Client& c) {
    QList<int> n;
    for (const char* t : {"BEIM_GOODS", "BEIM_UNIT", "BEIM_GOODSUB", "BEIM_STOINFOR", "StorLog", "GoodTemp", "BEIM_TRADEUNIT"})
        n << scalar(c, QStringLiteral("select count(*) from %1").arg(QLatin1String(t))).toInt();
    return n;
}

struct Answer {
    bool ok = false;
    QString error;
    int status = -100;
    DataPacket rows;
};

// The bytes of a file of the source tree (empty when it cannot be read).
QByteArray sourceFile(const char* path) {
    QFile f(qEnvironmentVariable("BELQ_SOURCE_DIR") + QLatin1Char('/') + QLatin1String(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The client's file name is a path the server must never use; it names the file to the user.
const QString kClientFileName = QStringLiteral("../../MySystem.db");

Answer importGoods(Client& c, const QByteArray& workbook, int sortIdx, int mode, const QString& fileName = kClientFileName) {
    DataPacket upload;
    upload.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("Image"), FieldType::Blob, 0, false},
                     FieldDef{QStringLiteral("FileName"), FieldType::WideString, 100, false},
                     FieldDef{QStringLiteral("SORTIDX"), FieldType::Integer, 0, false}};
    upload.rows.push_back({Variant(), Variant(workbook), Variant(fileName), Variant(int32_t(sortIdx))});
    const VariantList r =
        call(c.main, "UDeltaData",
             {Variant(int32_t(1)), Variant("admin"), Variant(upload), Variant(false), Variant(int32_t(mode)), Variant("UREPTExcelImportGoods")});
    Answer a;
    a.ok = r[3].toBool();
    if (!a.ok) {
        a.error = r[4].toString();
        return a;
    }
    a.status = r[4].toInt();
    if (r[2].packet()) a.rows = *r[2].packet();
    return a;
}

// Goods rows in the template's column order.
Cells goods(const QVariant& code, const QVariant& name, const QVariant& spec, const QVariant& barcode, const QVariant& cost, const QVariant& price,
            const QVariant& qty, const QVariant& unit, const QVariant& lsj = 2, const QVariant& pfj = 1.8, const QVariant& hyj = 1.9,
            const QVariant& cxj = 1.7) {
    return {code, name, spec, barcode, cost, price, qty, unit, lsj, pfj, hyj, cxj};
}

// The trade-unit record as the import window builds it.
Variant tradePacket(const std::vector<std::pair<QString, QString>>& codeAndName, int sortIdx) {
    DataPacket p;
    for (const char* f : {"IDX", "UNITNAME", "UNITCODE", "LINKMAN", "TELEPHONE", "REMARK", "SORTIDX"})
        p.fields.push_back(
            FieldDef{QLatin1String(f), qstrcmp(f, "IDX") == 0 || qstrcmp(f, "SORTIDX") == 0 ? FieldType::Integer : FieldType::WideString, 100, false});
    int idx = 1;  // a numbering the server must not use as keys
    for (const auto& [code, name] : codeAndName)
        p.rows.push_back({Variant(int32_t(idx++)), name.isNull() ? Variant() : Variant(name), code.isNull() ? Variant() : Variant(code),
                          Variant(QStringLiteral("张三")), Variant(QStringLiteral("0571-1234")), Variant(), Variant(int32_t(sortIdx))});
    return Variant(p);
}

std::pair<bool, Variant> udelta(Client& c, const char* command, const Variant& data, const Variant& param) {
    const VariantList r = call(c.main, "UDeltaData", {Variant(int32_t(1)), Variant("admin"), data, Variant(false), param, Variant(command)});
    return {r[3].toBool(), r[4]};
}

// The server's reader children now running (the processes whose parent is `server` and whose command
// line reads a sheet).
int readerChildren(qint64 server) {
    int n = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid)), cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !cmd.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold blanks, the fields after its ')' do not.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after[1].toLongLong() == server && cmd.readAll().contains(server::kReadSheetArgument)) ++n;
    }
    return n;
}

// A new unit, as the unit list saves it.
DeltaPacket unitDelta(const QString& name) {
    DeltaPacket d;
    d.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("UNIT"), FieldType::WideString, 50, false}};
    DeltaRow r;
    r.kind = ChangeKind::Insert;
    r.current = {Variant(), Variant(name)};
    d.rows.push_back(r);
    return d;
}

QString initialScript() {
    QFile f(qEnvironmentVariable("BELQ_BUILD_DIR") + QStringLiteral("/bin/InitAccount.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class ImportServerTest : public QObject {
    Q_OBJECT
    LiveAppServer server;
    std::unique_ptr<Client> c;
    QTemporaryDir dir;
    QStringList goodsHeader, tradeHeader;
    int account = 0;

    QString path(const QString& name) const { return dir.filePath(name); }
    QByteArray book(const QString& sheet, const QStringList& header, const QList<Cells>& rows) {
        const QString p = path(QStringLiteral("book.xls"));
        if (!writeBook(p, sheet, header, rows)) qWarning("cannot write %s", qPrintable(p));
        return readAll(p);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        goodsHeader = templateHeader(kGoodsSheet);
        tradeHeader = templateHeader(kTradeSheet);
        QCOMPARE(goodsHeader.size(), 12);
        QVERIFY(tradeHeader.contains(QStringLiteral("单位编码")));
        // A reader child's deadline short enough for the test of a hanging one.
        QVERIFY2(server.start({QStringLiteral("--demo-password"), kPassword, QStringLiteral("--sheet-read-ms"), QStringLiteral("4000")}),
                 qPrintable(server.errorString()));
        c = std::make_unique<Client>(server.port());
        // A new account set from the initial script, as account-set creation makes it, costed per goods.
        const VariantList login =
            call(c->main, "QDataByStr",
                 {Variant(int32_t(0)), Variant("demo"), Variant(VariantList{Variant(kPassword)}), Variant("QSYSTGetPassByCode"), Variant(false)});
        QVERIFY(login[4].toBool());
        QVERIFY(udelta(*c, "UACNTCREATEDATABASE", Variant(kDb), Variant()).first);
        const QString script = initialScript();
        QVERIFY(!script.isEmpty());
        QString batch;
        auto run = [&] {
            if (batch.trimmed().isEmpty()) return true;
            const VariantList r = call(c->query, "ExecSQL", {Variant(kDb), Variant(batch), Variant(), Variant(false)});
            batch.clear();
            return r[3].toBool();
        };
        for (const QString& line : script.split(QLatin1Char('\n'))) {
            if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
                QVERIFY(run());
            else
                batch += line + QLatin1Char('\n');
        }
        QVERIFY(run());
        const VariantList add = call(c->main, "UTwoDeltaData",
                                     {Variant(int32_t(2024)), Variant(int32_t(1)), Variant("admin"), Variant(kDb), Variant("导入帐套"), Variant(true),
                                      Variant("0BELQ"), Variant("UACNTADDACCOUNT")});
        QVERIFY2(add[5].toBool(), qPrintable(add[6].toString()));
        const VariantList acts =
            call(c->main, "QDataByInt", {Variant(int32_t(0)), Variant(int32_t(1)), Variant(int32_t(1)), Variant("QUSERGetAct"), Variant(false)});
        const DataPacket* p = acts[2].packet();
        QVERIFY(p);
        for (const VariantList& row : p->rows)
            if (row[size_t(p->fieldIndex(QStringLiteral("DATABASENAME")))].toString() == kDb) account = row[0].toInt();
        QVERIFY(account > 0);
        bindSession(c->main, 1, account, 1);
    }

    // A new account set has no category and no warehouse: both are clear refusals that write nothing.
    void refusalsBeforeTheMasterData() {
        const QByteArray wb = book(kGoodsSheet, goodsHeader, {goods("A1", "甲", {}, {}, 10002, 1, 1, "个")});
        const QList<int> before = counts(*c);
        Answer a = importGoods(*c, wb, 0, 1);
        QVERIFY(!a.ok);
        QVERIFY2(a.error.contains(QStringLiteral("请选择货品类别")), qPrintable(a.error));
        QVERIFY(execFixture(*c, QStringLiteral("insert into BEIM_GOODSORT (IDX, PareantIDX, SortCode, SortName) values (1, 0, '01', '五金'), "
                                               "(2, 1, '0101', '螺丝'), (3, 0, '02', '油漆')")));
        QVERIFY(execFixture(*c, QStringLiteral("insert into BEIM_TRADEUNITSORT (IDX, PareantIDX, SortCode, SortName) values (1, 0, '01', '客户'), "
                                               "(2, 1, '0101', '批发客户')")));
        a = importGoods(*c, wb, 1, 1);
        QVERIFY(!a.ok);
        QVERIFY2(a.error.contains(QStringLiteral("不是最末级类别")), qPrintable(a.error));
        a = importGoods(*c, wb, 2, 1);
        QVERIFY(!a.ok);
        QVERIFY2(a.error.contains(QStringLiteral("没有仓库")), qPrintable(a.error));
        QCOMPARE(counts(*c), before);
        QVERIFY(execFixture(*c, QStringLiteral("insert into DEIM_STM (IDX, STMCOD, STMNAM) values (1, '01', '总仓'), (2, '02', '门市'), (3, '03', '次品仓')")));
        // A goods and a unit that the workbooks below collide with.
        QVERIFY(execFixture(*c, QStringLiteral("insert into BEIM_UNIT (IDX, UNIT) values (1, 'kg')")));
        QVERIFY(execFixture(
            *c, QStringLiteral("insert into BEIM_GOODS (IDX, GOODCODE, GOODNAME, TIAOMA, SORTIDX) values (1, 'OLD1', '旧货品', '6900000000001', 2)")));
    }

    // Workbooks the import refuses as a whole, and rows it rejects: a clear text or the error list by
    // sheet row, and nothing written either way.
    void badWorkbooks() {
        QStringList noQuantity = goodsHeader;
        noQuantity.removeAll(QStringLiteral("数量"));
        QList<Cells> tooMany;
        for (int i = 0; i < xls::kMaxImportRows + 1; ++i) tooMany << goods(QStringLiteral("T%1").arg(i), "货", {}, {}, 10002, 1, 1, "个");
        const struct {
            const char* name;
            QByteArray workbook;
            QString refusal;  // part of the refusal text; empty: rows are rejected
        } refused[] = {
            {"not an xls", QByteArray("这不是EXCEL文件，只是一段文字"), QStringLiteral("不是有效的EXCEL")},
            // A damaged workbook the .xls library crashes on: read apart from the server, which goes on.
            {"damaged", sourceFile("common/tests/data/damaged_crashes_reader.xls"), QStringLiteral("不是有效的EXCEL")},
            {"nothing sent", QByteArray(), QStringLiteral("没有收到EXCEL文件")},
            {"too large", QByteArray(xls::kMaxImportBytes + 1, 'x'), QStringLiteral("过大")},
            {"wrong sheet", book(QStringLiteral("Sheet1"), goodsHeader, {goods("A1", "甲", {}, {}, 10002, 1, 1, "个")}),
             QStringLiteral("没有工作表【货品资料基本信息】")},
            {"missing column", book(kGoodsSheet, noQuantity, {{"A1", "甲"}}), QStringLiteral("缺少列：数量")},
            {"header only", book(kGoodsSheet, goodsHeader, {}), QStringLiteral("没有可导入的数据")},
            {"too many rows", book(kGoodsSheet, goodsHeader, tooMany), QStringLiteral("超过 20000 行")},
        };
        const QList<int> before = counts(*c);
        for (const auto& k : refused) {
            const Answer a = importGoods(*c, k.workbook, 2, 1);
            QVERIFY2(!a.ok, k.name);
            QVERIFY2(a.error.contains(k.refusal), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(k.name), a.error)));
            QCOMPARE(counts(*c), before);
        }
        // An unreadable workbook is named as its user knows it (the name without its folders), whether
        // the reader said so or crashed; never by the server's own copy.
        for (const char* name : {"not an xls", "damaged"}) {
            const auto& k = *std::find_if(std::begin(refused), std::end(refused), [&](const auto& r) { return qstrcmp(r.name, name) == 0; });
            const Answer a = importGoods(*c, k.workbook, 2, 1, QStringLiteral("我的货品.xls"));
            QVERIFY2(a.error.startsWith(QStringLiteral("无法读取EXCEL文件“我的货品.xls”")),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), a.error)));
            QVERIFY2(importGoods(*c, k.workbook, 2, 1).error.contains(QStringLiteral("“MySystem.db”")), name);
        }

        // Row problems, several in one row joined; row 6 is left blank and the numbering keeps the
        // sheet's rows.
        const QByteArray rows = book(kGoodsSheet, goodsHeader,
                                     {goods("A1", "甲", {}, {}, 10002, 1, 1, "个"),                             // row 2
                                      goods("a1", "乙", {}, {}, 10002, 1, 1, "个"),                             // row 3: same code, other case
                                      goods({}, {}, {}, {}, 10002, 1, 1, "个"),                                 // row 4
                                      goods("OLD1", "丙", {}, "6900000000001", 10002, 1, 1, "个"),              // row 5
                                      {},                                                                       // row 6
                                      goods("A7", "丁", {}, {}, 10004, 1, 1, {}),                               // row 7
                                      goods("A8", "戊", {}, {}, "x", "abc", "", "个", {}, 1, 1, 1),             // row 8
                                      goods(QString(31, QLatin1Char('Z')), "己", {}, {}, 10002, 1, 1, "个")});  // row 9
        const Answer a = importGoods(*c, rows, 2, 1);
        QVERIFY2(a.ok, qPrintable(a.error));
        QCOMPARE(a.status, -1);
        QMap<int, QString> got;
        for (const VariantList& r : a.rows.rows) got.insert(r[0].toInt(), r[1].toString());
        const QMap<int, QString> want{
            {2, QStringLiteral("●货品编号重复(Excel)")},
            {3, QStringLiteral("●货品编号重复(Excel)")},
            {4, QStringLiteral("●货品编码为空●货品名称为空")},
            {5, QStringLiteral("●货品编号重复(数据库)●条码重复(数据库)")},
            {7, QStringLiteral("●基本单位为空●成本核算ID不在正确范围")},
            {8, QStringLiteral("●成本核算ID为空或非法数值●数量为空或非法数值●加权价为空或非法数值●零售价为空或非法数值")},
            {9, QStringLiteral("●货品编码超过30个字符")},
        };
        QCOMPARE(got, want);
        QCOMPARE(counts(*c), before);

        // Numbers beyond what a bill may carry: opening stock of 1e308 or below 0, a negative price
        // (an infinite one is no number), an opening value beyond the bound of an amount. Nothing is
        // imported.
        const QByteArray numbers = book(kGoodsSheet, goodsHeader,
                                        {goods("N2", "庚", {}, {}, 10002, 1, "1e308", "个"),      // row 2
                                         goods("N3", "辛", {}, {}, 10002, 1, -5, "个"),           // row 3
                                         goods("N4", "壬", {}, {}, 10002, -1, 1, "个", "1e999"),  // row 4
                                         goods("N5", "癸", {}, {}, 10002, 1e9, 1e6, "个"),        // row 5
                                         goods("N6", "子", {}, {}, 10002, 2.5, 4, "个")});        // row 6: sound
        const Answer n = importGoods(*c, numbers, 2, 1);
        QVERIFY2(n.ok, qPrintable(n.error));
        QCOMPARE(n.status, -1);
        got.clear();
        for (const VariantList& r : n.rows.rows) got.insert(r[0].toInt(), r[1].toString());
        const QMap<int, QString> wantNumbers{
            {2, QStringLiteral("●数量超出允许范围（0 至 1000000000）●库存金额超出允许范围")},
            {3, QStringLiteral("●数量超出允许范围（0 至 1000000000）")},
            {4, QStringLiteral("●零售价为空或非法数值●加权价超出允许范围（0 至 1000000000000）")},
            {5, QStringLiteral("●库存金额超出允许范围")},
        };
        QCOMPARE(got, wantNumbers);
        QCOMPARE(counts(*c), before);
    }

    // The workbook is read before the import's transaction: while its reader hangs, a colleague's save of
    // the same account set goes through; the hanging reader is stopped at its deadline (the server runs
    // with --sheet-read-ms) and the import refused naming the user's file, nothing written.
    void aHangingReadHoldsNoSave() {
        const QByteArray wb = book(kGoodsSheet, goodsHeader, {goods("H1", "挂", {}, {}, 10002, 1, 1, "个")});
        const QList<int> before = counts(*c);
        Answer hung;
        std::atomic<bool> answered{false};
        TestThread importer([&] {
            Client importing(server.port());
            bindSession(importing.main, 1, account, 1);
            hung = importGoods(importing, wb, 2, 1, QString::fromLatin1(server::kHangingSheetName));
            answered = true;
        });
        // Its reader child is running, the workbook read underway.
        QTRY_VERIFY_WITH_TIMEOUT(readerChildren(server.pid()) > 0 || answered, 20000);
        QVERIFY(!answered);
        const auto [saved, why] = udelta(*c, "UBSCEUpdateUnitType", Variant(unitDelta(QStringLiteral("挂起时"))), Variant());
        const bool savedWhileHung = !answered;
        QVERIFY_THREAD(importer);
        QVERIFY2(saved, qPrintable(why.toString()));
        QVERIFY(savedWhileHung);
        QVERIFY(!hung.ok);
        QVERIFY2(hung.error.startsWith(QStringLiteral("无法读取EXCEL文件“%1”").arg(QString::fromLatin1(server::kHangingSheetName))), qPrintable(hung.error));
        QCOMPARE(scalar(*c, QStringLiteral("select count(*) from BEIM_UNIT where UNIT = '挂起时'")).toInt(), 1);
        QCOMPARE(counts(*c).mid(0, 1), before.mid(0, 1));
    }

    // The shipped goods template filled with a few rows: asked first about goods costed by batch,
    // then imported whole; the same workbook again adds nothing.
    void goodsTemplateRoundTrip() {
        const QByteArray wb = book(
            kGoodsSheet, goodsHeader,
            {goods("G001", "螺丝钉", "M3", "690001", 10002, 1.5, 100, "个"), goods("G002", "O'Brien的扳手", {}, {}, 10002, 12.345678, 3, "把", 20, 18, 19, 17),
             goods("G003", "批次货", {}, {}, 10003, 5, 7, "个"), goods("G004", "散装钉", {}, {}, "10002", "2.5", "4", "KG")});
        const QList<int> before = counts(*c);
        Answer a = importGoods(*c, wb, 2, 0);
        QVERIFY2(a.ok, qPrintable(a.error));
        QCOMPARE(a.status, 99);
        QCOMPARE(int(a.rows.rows.size()), 1);
        QCOMPARE(a.rows.rows[0][0].toInt(), 3);  // the work-table row: sheet row 4
        QCOMPARE(a.rows.rows[0][1].toString(), QStringLiteral("批次货"));
        QCOMPARE(counts(*c), before);

        a = importGoods(*c, wb, 2, 1);
        QVERIFY2(a.ok, qPrintable(a.error));
        QCOMPARE(a.status, 0);
        QCOMPARE(a.rows.rows[0][0].toInt(), 4);   // goods
        QCOMPARE(a.rows.rows[0][1].toInt(), 2);   // new units 个 and 把; KG is the stored kg
        QCOMPARE(a.rows.rows[0][2].toInt(), 12);  // stock rows, 3 warehouses each
        const QList<int> after = counts(*c);
        QCOMPARE(after[0], before[0] + 4);
        QCOMPARE(after[1], before[1] + 2);
        QCOMPARE(after[2], before[2] + 4);
        QCOMPARE(after[3], before[3] + 12);
        QCOMPARE(after[4], before[4] + 12);
        QCOMPARE(after[5], 0);

        const DataPacket g = query(*c, QStringLiteral("select G.GOODCODE, G.GOODNAME, G.PINYINCODE, G.SORTIDX, G.SortCode, G.COSTCHECKIDX, G.GoodUnit, "
                                                      "G.LingShouJia, G.PiFaJia, G.HuiYuanJia, G.CuXiaoJia, G.BUILDPSN, U.UNIT, S.BASICUNIT, S.UNITRATE "
                                                      "from BEIM_GOODS G join BEIM_GOODSUB S on S.MAINTABLEIDX = G.IDX join BEIM_UNIT U on U.IDX = S.UNITIDX "
                                                      "where G.GOODCODE like 'G00%' order by G.GOODCODE"));
        QCOMPARE(int(g.rows.size()), 4);
        const QStringList names{QStringLiteral("螺丝钉"), QStringLiteral("O'Brien的扳手"), QStringLiteral("批次货"), QStringLiteral("散装钉")};
        const QStringList pinyin{QStringLiteral("lsd"), QStringLiteral("O'Briendbs"), QStringLiteral("pch"), QStringLiteral("szd")};
        const QStringList units{QStringLiteral("个"), QStringLiteral("把"), QStringLiteral("个"), QStringLiteral("kg")};
        for (int i = 0; i < 4; ++i) {
            const VariantList& r = g.rows[size_t(i)];
            QCOMPARE(r[1].toString(), names[i]);
            QCOMPARE(r[2].toString(), pinyin[i]);
            QCOMPARE(r[3].toInt(), 2);
            QCOMPARE(r[4].toString(), QStringLiteral("0101"));
            QCOMPARE(r[5].toInt(), i == 2 ? 10003 : 10002);
            QCOMPARE(r[6].toString(), units[i]);
            QCOMPARE(r[11].toString(), QStringLiteral("admin"));
            QCOMPARE(r[12].toString(), units[i]);
            QVERIFY(r[13].toBool());
            QCOMPARE(r[14].toDouble(), 1.0);
        }
        QCOMPARE(g.rows[1][7].toDouble(), 20.0);
        QCOMPARE(g.rows[1][10].toDouble(), 17.0);

        // Stock: the first warehouse holds the quantity; costed per goods, every row carries the cost.
        const DataPacket s = query(*c, QStringLiteral("select G.GOODCODE, S.STMIDX, S.STORAGENUMBER, S.COSTPRICE, L.Number, L.UnitPrice, L.Amount, "
                                                      "L.InOutType, L.BillType, L.CostBefore from BEIM_STOINFOR S join BEIM_GOODS G on G.IDX = S.GOODSIDX "
                                                      "join StorLog L on L.GoodID = S.GOODSIDX and L.StmID = S.STMIDX "
                                                      "where G.GOODCODE like 'G00%' order by G.GOODCODE, S.STMIDX"));
        QCOMPARE(int(s.rows.size()), 12);
        const double qty[] = {100, 3, 0, 4};
        const double cost[] = {1.5, 12.345678, 5, 2.5};
        for (int i = 0; i < 12; ++i) {
            const VariantList& r = s.rows[size_t(i)];
            const int goodsNo = i / 3;
            const double q = r[1].toInt() == 1 ? qty[goodsNo] : 0.0;
            QCOMPARE(r[2].toDouble(), q);
            QCOMPARE(r[3].toDouble(), cost[goodsNo]);
            QCOMPARE(r[4].toDouble(), q);
            QCOMPARE(r[5].toDouble(), cost[goodsNo]);
            QCOMPARE(r[7].toInt(), 1);
            QCOMPARE(r[8].toInt(), 0);
            // A new goods' stock row held no cost before its opening row: a reversal re-costing later
            // moves starts from 0, never from an unknown cost.
            QVERIFY2(!r[9].isNull(), "the opening row keeps no cost before");
            QCOMPARE(r[9].toDouble(), 0.0);
        }
        QCOMPARE(s.rows[0][6].toDouble(), 150.0);
        QCOMPARE(s.rows[3][6].toDouble(), 37.04);  // 3 x 12.345678 rounded to the cent

        // The stock queries see the opening stock.
        const int g1 = scalar(*c, QStringLiteral("select IDX from BEIM_GOODS where GOODCODE = 'G001'")).toInt();
        VariantList r = call(c->query, "GetRealStorNum", {Variant(kDb), Variant(int32_t(g1)), Variant(int32_t(0)), Variant(), Variant(false)});
        QVERIFY(r[4].toBool());
        QCOMPARE(r[3].toDouble(), 100.0);
        r = call(c->main, "QDataByInt", {Variant(int32_t(account)), Variant(int32_t(g1)), Variant(), Variant("QBSCEGetStorageNum"), Variant(false)});
        QVERIFY(r[4].toBool());
        QCOMPARE(r[2].packet()->rows[0][1].toDouble(), 100.0);

        // New keys continue after the imported ones.
        QVERIFY(scalar(*c, QStringLiteral("select IDXVAL from stm_idx where TBLNAM = 'BEIM_GOODS'")).toInt() >
                scalar(*c, QStringLiteral("select max(IDX) from BEIM_GOODS")).toInt());

        // The same workbook again: every row is a stored code, nothing is added.
        a = importGoods(*c, wb, 2, 1);
        QVERIFY2(a.ok, qPrintable(a.error));
        QCOMPARE(a.status, -1);
        QCOMPARE(int(a.rows.rows.size()), 4);
        for (const VariantList& row : a.rows.rows) QVERIFY(row[1].toString().contains(QStringLiteral("货品编号重复(数据库)")));
        QCOMPARE(counts(*c), after);
    }

    // Trade units: the check, the duplicate list and the save; the second import adds nothing.
    void tradeUnitSteps() {
        const QList<int> before = counts(*c);
        // The check refuses a record without a code and a category that is not a leaf.
        auto [ok, text] = udelta(*c, "UREPTExcelSaveDeltaLs", tradePacket({{"C01", "甲公司"}, {QString(), "乙公司"}}, 2), Variant(int32_t(3)));
        QVERIFY(!ok);
        QVERIFY2(text.toString().contains(QStringLiteral("第2条记录")), qPrintable(text.toString()));
        std::tie(ok, text) = udelta(*c, "UREPTExcelSaveDeltaLs", tradePacket({{"C01", "甲公司"}}, 1), Variant(int32_t(3)));
        QVERIFY(!ok);
        QVERIFY2(text.toString().contains(QStringLiteral("最末级")), qPrintable(text.toString()));

        const Variant units = tradePacket({{"C01", "甲公司"}, {"C02", "O'Neil 贸易"}, {"c01", "丙公司"}}, 2);
        std::tie(ok, text) = udelta(*c, "UREPTExcelSaveDeltaTradeCd", units, Variant());
        QVERIFY(ok);
        QVERIFY(text.packet());
        QCOMPARE(int(text.packet()->rows.size()), 2);  // C01 and c01
        // The save refuses what the duplicate check lists, naming the record.
        std::tie(ok, text) = udelta(*c, "UREPTExcelSaveDelta", units, Variant(int32_t(3)));
        QVERIFY(!ok);
        QVERIFY2(text.toString().contains(QStringLiteral("第1条记录")), qPrintable(text.toString()));
        QCOMPARE(counts(*c), before);

        const Variant good = tradePacket({{"C01", "甲公司"}, {"C02", "O'Neil 贸易"}}, 2);
        QVERIFY(udelta(*c, "UREPTExcelSaveDeltaLs", good, Variant(int32_t(3))).first);
        std::tie(ok, text) = udelta(*c, "UREPTExcelSaveDeltaTradeCd", good, Variant());
        QVERIFY(ok);
        QVERIFY(!text.packet());
        QVERIFY(udelta(*c, "UREPTExcelSaveDelta", good, Variant(int32_t(3))).first);
        const DataPacket t =
            query(*c, QStringLiteral("select UNITCODE, UNITNAME, SPELLCODE, SORTIDX, LINKMAN, BUILDPSN from BEIM_TRADEUNIT order by UNITCODE"));
        QCOMPARE(int(t.rows.size()), 2);
        QCOMPARE(t.rows[1][1].toString(), QStringLiteral("O'Neil 贸易"));
        QCOMPARE(t.rows[0][2].toString(), QStringLiteral("jgs"));
        QCOMPARE(t.rows[1][3].toInt(), 2);
        QCOMPARE(t.rows[0][4].toString(), QStringLiteral("张三"));
        QCOMPARE(t.rows[0][5].toString(), QStringLiteral("admin"));

        // Again: both codes are stored ones.
        std::tie(ok, text) = udelta(*c, "UREPTExcelSaveDeltaTradeCd", good, Variant());
        QVERIFY(ok);
        QVERIFY(text.packet());
        QCOMPARE(int(text.packet()->rows.size()), 2);
        QCOMPARE(text.packet()->rows[0][3].toString(), QStringLiteral("数据库"));
        QVERIFY(!udelta(*c, "UREPTExcelSaveDelta", good, Variant(int32_t(3))).first);
        QCOMPARE(counts(*c)[6], before[6] + 2);
    }

    // An account set made before the work table was part of the initial script gets it on import.
    void workTableMadeWhenMissing() {
        {
            sqlite3* db = server::Store(server.dataDir()).open(kDb);
            server::exec(db, "DROP TABLE GoodTemp");
            sqlite3_close(db);
        }
        const Answer a =
            importGoods(*c, book(kGoodsSheet, goodsHeader, {goods("W1", "甲", {}, {}, 10002, 1, 1, "个"), goods("W1", "乙", {}, {}, 10002, 1, 1, "个")}), 2, 1);
        QVERIFY2(a.ok, qPrintable(a.error));
        QCOMPARE(a.status, -1);
        QCOMPARE(scalar(*c, QStringLiteral("select count(*) from GoodTemp")).toInt(), 0);
    }

    // The import right (rights object 223) is the server's to check.
    void importNeedsTheRight() {
        {
            sqlite3* db = server::Store(server.dataDir()).open(kDb);
            server::exec(db, "INSERT INTO STM_USR (IDX, USRCOD, USRNAM, SYS) VALUES (2, 'clerk', 'clerk', 0)");
            sqlite3_close(db);
        }
        Client clerk(server.port());
        bindSession(clerk.main, 1, account, 2);
        const QList<int> before = counts(*c);
        const Answer a = importGoods(clerk, book(kGoodsSheet, goodsHeader, {goods("R1", "甲", {}, {}, 10002, 1, 1, "个")}), 2, 1);
        QVERIFY(!a.ok);
        QVERIFY2(a.error.contains(QStringLiteral("权限")), qPrintable(a.error));
        const VariantList r =
            call(clerk.main, "UDeltaData",
                 {Variant(int32_t(1)), Variant("clerk"), tradePacket({{"R1", "甲"}}, 2), Variant(false), Variant(int32_t(3)), Variant("UREPTExcelSaveDelta")});
        QVERIFY(!r[3].toBool());
        QCOMPARE(counts(*c), before);
    }
};

QTEST_GUILESS_MAIN(ImportServerTest)
#include "tst_import_server.moc"
