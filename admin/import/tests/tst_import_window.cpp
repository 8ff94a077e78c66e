// The import window offscreen against a real AppServer with the demo data: the checks of "确定" in
// their order, a goods workbook imported through the window (asked about goods costed by batch, then
// imported; the second time the error list and no success), the trade-unit sheet read by the client and
// saved (the second time the duplicate list), the launcher opening the window, and the right check.
#include "AdminRegister.h"
#include "AppClient.h"
#include "DataImport.h"
#include "Dispatcher.h"
#include "ImportFixtures.h"
#include "ImportLauncher.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "TestAppClient.h"
#include "store/Store.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace belq;
using namespace belq::admin;
using namespace belq::test;
namespace mb = belq::msgbox;

namespace {

// Runs the query on the account database and returns the first column of its first row. It returns
// an empty Variant when the query fails, yields no packet or has no rows.
Variant scalar(const QString& sql) {
    Variant data;
    if (!QueryAccountSQL(sql, data) || !data.packet() || data.packet()->rows.empty()) return Variant();
    return data.packet()->rows[0][0];
}

// Records one call of the window's showList hook. The kind starts at -100, which matches none of
// the kinds the tests expect (99, -1 and 1), so an unset record cannot pass by accident.
struct Shown {
    int kind = -100;
    QString text;
    DataPacket rows;
};

}  // namespace

// The server and the temporary directory last for the whole test case. Each test gets a new window
// and a fresh lists from init, so the indices into lists count from zero in every test.
class ImportWindowTest : public QObject {
    Q_OBJECT
    LiveAppServer server{LiveAppServerOptions{true, true, true}};
    QTemporaryDir dir;
    std::unique_ptr<TFRM_DATAINPORT> w;
    QList<Shown> lists;

    // The window as a user leaves it before "确定".
    void choose(const QString& kind, const QString& file, const QString& sheet) {
        w->comType->setEditText(kind);
        // An empty path clears the file box rather than selecting a workbook, so "确定" reaches the
        // missing-file check.
        if (!file.isEmpty())
            w->SelectWorkbook(file);
        else
            w->edtFile->clear();
        // findText gives -1 for a sheet that is not listed, such as "none", and index -1 leaves
        // the sheet box with no selection; that is the case behind "请选择表！".
        w->cmbFileName->setCurrentIndex(w->cmbFileName->findText(sheet));
    }
    // Gives the text of the newest message box recorded by the script.
    QString lastBox() { return mb::script::last().text; }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        const QString err = startDemoClient(server);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // The goods import needs a warehouse for the opening stock.
        if (scalar(QStringLiteral("select count(*) from DEIM_STM")).toInt() == 0)
            QVERIFY(ExecAccountSQL(QStringLiteral("insert into DEIM_STM (STMCOD, STMNAM) values ('01', '总仓')")));
    }
    // Stops the client and server started in initTestCase, once after the last test.
    void cleanupTestCase() { stopDemoClient(server); }

    // The message-box script starts before the window exists, so boxes raised while the window
    // shows are recorded too.
    void init() {
        mb::script::begin();
        lists.clear();
        w = std::make_unique<TFRM_DATAINPORT>();
        // Replaces the window's list display with a recorder. It copies the packet when there is
        // one and stores an empty packet otherwise.
        w->showList = [this](const Variant& p, int kind, const QString& text) { lists << Shown{kind, text, p.packet() ? *p.packet() : DataPacket()}; };
        w->show();  // loads the category boxes
    }
    void cleanup() {
        // The window is destroyed while the script is still active, and only then is the script
        // ended.
        w.reset();
        mb::script::end();
    }

    // Each case fails exactly one check, and the checks are met in their order. A blank kind of
    // two spaces counts as none. A trade kind paired with the goods sheet is refused as a
    // mismatch.
    void checksInOrder() {
        QVERIFY(w->RzComboBox1->count() > 0);
        QVERIFY(w->RzComboBox2->count() > 0);
        const QString goodsBook = dir.filePath(QStringLiteral("g.xls"));
        // The workbook holds only the template header, since the checks never read the data rows.
        QVERIFY(writeBook(goodsBook, TFRM_DATAINPORT::kGoodsKind, templateHeader(TFRM_DATAINPORT::kGoodsKind), {}));
        const struct {
            QString kind, file, sheet, message;
        } cases[] = {
            {QString(), goodsBook, QStringLiteral("货品资料基本信息$"), QStringLiteral("请选择资料类型！")},
            {QStringLiteral("  "), goodsBook, QStringLiteral("货品资料基本信息$"), QStringLiteral("请选择资料类型！")},
            {TFRM_DATAINPORT::kGoodsKind, QString(), QString(), QStringLiteral("请选择EXCEL文件！")},
            {TFRM_DATAINPORT::kGoodsKind, goodsBook, QStringLiteral("none"), QStringLiteral("请选择表！")},
            {TFRM_DATAINPORT::kTradeKind, goodsBook, QStringLiteral("货品资料基本信息$"), QStringLiteral("请选择匹配的数据库！")},
        };
        for (const auto& k : cases) {
            // Clearing the recorded boxes before each case makes a count of 1 mean that this case
            // raised exactly one box.
            mb::script::clearShown();
            choose(k.kind, k.file, k.sheet);
            w->actNext->trigger();
            QCOMPARE(mb::script::count(), 1);
            QCOMPARE(lastBox(), k.message);
            QCOMPARE(mb::script::last().caption, QStringLiteral("数据导入"));
        }
        // Choosing the kind leaves only its category box.
        w->comType->setEditText(TFRM_DATAINPORT::kTradeKind);
        QVERIFY(w->RzComboBox1->isHidden());
        QVERIFY(!w->RzComboBox2->isHidden());
    }

    void goodsThroughTheWindow() {
        const QString book = dir.filePath(QStringLiteral("goods.xls"));
        QVERIFY(writeBook(book, TFRM_DATAINPORT::kGoodsKind, templateHeader(TFRM_DATAINPORT::kGoodsKind),
                          {{"WIN01", "窗口导入", "S", {}, 10002, 2.5, 8, "个", 3, 3, 3, 3}, {"WIN02", "窗口批次", {}, {}, 10003, 4, 5, "个", 6, 6, 6, 6}}));
        choose(TFRM_DATAINPORT::kGoodsKind, book, QStringLiteral("货品资料基本信息$"));
        QCOMPARE(w->cmbFileName->currentText(), QStringLiteral("货品资料基本信息$"));
        const int before = scalar(QStringLiteral("select count(*) from BEIM_GOODS")).toInt();

        // "查看详情": the list of goods costed by batch, nothing imported.
        mb::script::queue(mb::No);
        w->actNext->trigger();
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists[0].kind, 99);
        // The first recorded box is that question, and it counts 1 such good among the two rows.
        QVERIFY(mb::script::shown().first().text.startsWith(QStringLiteral("共计有 1 个货品是个别计价")));
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_GOODS")).toInt(), before);

        // "继续": imported, with the success message.
        mb::script::clearShown();
        mb::script::queue(mb::Yes);
        w->actNext->trigger();
        QCOMPARE(lastBox(), QStringLiteral("导入成功！"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_GOODS")).toInt(), before + 2);
        // The pinyin code is stored for WIN01 with the value the import derives from its name.
        QCOMPARE(scalar(QStringLiteral("select PINYINCODE from BEIM_GOODS where GOODCODE = 'WIN01'")).toString(), QStringLiteral("ckdr"));
        // WIN02 is imported with a stock sum of zero in BEIM_STOINFOR.
        QCOMPARE(scalar(QStringLiteral("select sum(STORAGENUMBER) from BEIM_STOINFOR S join BEIM_GOODS G on G.IDX = S.GOODSIDX where G.GOODCODE = 'WIN02'"))
                     .toDouble(),
                 0.0);
        // The progress bar is hidden again once the import ends.
        QVERIFY(w->ProgressBar1->isHidden());

        // Again: the error list, no success message, nothing added.
        mb::script::clearShown();
        // Importing the same codes a second time gives a kind -1 error list holding both rows, and
        // the success box is never shown.
        mb::script::queue(mb::Yes);
        w->actNext->trigger();
        QCOMPARE(lists.size(), 2);
        QCOMPARE(lists[1].kind, -1);
        QCOMPARE(int(lists[1].rows.rows.size()), 2);
        for (const mb::ShownBox& b : mb::script::shown()) QVERIFY(b.text != QStringLiteral("导入成功！"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_GOODS")).toInt(), before + 2);
    }

    void tradeUnitsThroughTheWindow() {
        const QString book = dir.filePath(QStringLiteral("units.xls"));
        QStringList header = templateHeader(TFRM_DATAINPORT::kTradeKind);
        QVERIFY(header.size() >= 3);
        QList<Cells> rows;
        for (const char* code : {"WU01", "WU02"}) {
            Cells r;
            for (const QString& h : header)
                r << (h == QStringLiteral("单位编码")   ? QVariant(QString::fromLatin1(code))
                      : h == QStringLiteral("往来单位") ? QVariant(QStringLiteral("窗口单位'") + QLatin1String(code))
                                                        : QVariant());
            rows << r;
        }
        QVERIFY(writeBook(book, TFRM_DATAINPORT::kTradeKind, header, rows));
        w->RzComboBox2->setCurrentIndex(0);
        choose(TFRM_DATAINPORT::kTradeKind, book, QStringLiteral("往来单位信息$"));
        const int before = scalar(QStringLiteral("select count(*) from BEIM_TRADEUNIT")).toInt();
        w->actNext->trigger();
        QCOMPARE(lastBox(), QStringLiteral("导入成功！"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_TRADEUNIT")).toInt(), before + 2);
        QCOMPARE(scalar(QStringLiteral("select UNITNAME from BEIM_TRADEUNIT where UNITCODE = 'WU02'")).toString(), QStringLiteral("窗口单位'WU02"));
        QCOMPARE(scalar(QStringLiteral("select SORTIDX from BEIM_TRADEUNIT where UNITCODE = 'WU02'")).toInt(), w->TradeSortIdx);

        mb::script::clearShown();
        // The second save of the same codes gives a kind-1 duplicate list naming the code column,
        // raises no message box and adds no row.
        w->actNext->trigger();
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists[0].kind, 1);
        QCOMPARE(lists[0].text, QStringLiteral("[单位编码]"));
        QCOMPARE(mb::script::count(), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from BEIM_TRADEUNIT")).toInt(), before + 2);
    }

    // A workbook whose texts include zero-length ones lists its sheets; one that cannot be read says why
    // and leaves no sheet of the workbook chosen before.
    void workbookSheetsOrWhyNot() {
        mb::script::clearShown();
        // The workbook is read from the source tree found through the BELQ_SOURCE_DIR environment
        // variable.
        w->SelectWorkbook(qEnvironmentVariable("BELQ_SOURCE_DIR") + QStringLiteral("/common/tests/data/empty_texts_small.xls"));
        QCOMPARE(mb::script::count(), 0);
        QStringList listed;
        for (int i = 0; i < w->cmbFileName->count(); ++i) listed << w->cmbFileName->itemText(i);
        QCOMPARE(listed, (QStringList{QStringLiteral("往来单位信息$"), QStringLiteral("第二页$")}));
        const QString bad = dir.filePath(QStringLiteral("坏的.xls"));
        // Writes plain text under an .xls name so the workbook reader fails on it.
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("这不是EXCEL文件");
        f.close();
        w->SelectWorkbook(bad);
        QCOMPARE(mb::script::count(), 1);
        QVERIFY2(lastBox().startsWith(QStringLiteral("无法读取EXCEL文件“坏的.xls”")), qPrintable(lastBox()));
        QCOMPARE(mb::script::last().caption, QStringLiteral("数据导入"));
        // After the failure the sheet box is empty, while the file box still shows the path that
        // was chosen.
        QCOMPARE(w->cmbFileName->count(), 0);
        QCOMPARE(w->edtFile->text(), bad);
    }

    // The launcher's import buttons open the window modally through the dispatcher key.
    void launcherOpensTheWindow() {
        // Clears the registered form openers before registerImport, so the dispatcher key resolves
        // to the import registration alone.
        mainwin::ClearFormOpeners();
        belq::admin::registerImport();
        std::unique_ptr<printing::TFRM_Daoru> launcher(printing::ShowDaoru());
        QVERIFY(launcher);
        bool seen = false;
        // click() does not return until the modal window closes. The lambda therefore polls
        // through zero-delay timers until the import window is the active modal widget, then
        // cancels it to end the modal loop.
        std::function<void()> answer = [&] {
            auto* d = qobject_cast<TFRM_DATAINPORT*>(QApplication::activeModalWidget());
            if (!d) return QTimer::singleShot(0, answer);
            seen = true;
            d->btnCancle->click();
        };
        // Scheduled before the click, because the click blocks inside the modal loop.
        QTimer::singleShot(0, answer);
        launcher->btnUnitsImport->click();
        QVERIFY(seen);
    }

    // Without right 223 the window does not open.
    void rightRefused() {
        {
            // Adds user 90 as a user with SYS 0. INSERT OR IGNORE lets the test run again on data
            // that already has that row.
            sqlite3* db = server::Store(server.dataDir()).open(QStringLiteral("Quorvel_demo"));
            server::exec(db, "INSERT OR IGNORE INTO STM_USR (IDX, USRCOD, USRNAM, SYS) VALUES (90, 'nobody', 'nobody', 0)");
            sqlite3_close(db);
        }
        // Binds the session and the client to user 90, so the rights check runs for that user.
        bindSession(*AppClient->Connection, 1, 1, 90);
        AppClient->UserIdx = 90;
        QVERIFY(!ShowDataInport());
        QCOMPARE(lastBox(), QStringLiteral("您没有查看该单据的权限！"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("资料导入"));
        // Rebinds the demo session, so the client no longer acts as user 90.
        bindDemoSession(*AppClient);
    }
};

// QTEST_MAIN builds the QApplication that the windows and modal loops need.
QTEST_MAIN(ImportWindowTest)
#include "tst_import_window.moc"
