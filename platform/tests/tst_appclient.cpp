// The application-server client against a scripted server: error display after failed writes,
// argument order, transport failures, ready-made calls and the open-window registry.
#include "AppClient.h"
#include "FakeForm.h"
#include "FakeServer.h"
#include "MainMethods.h"
#include "MsgBox.h"
#include "RemoteConnection.h"
#include "TestAppClient.h"

#include <QApplication>
#include <QTcpServer>
#include <QTest>

#include <functional>
#include <vector>

using namespace belq;
namespace mb = belq::msgbox;

namespace {

// Builds a one-row packet of goods name and quantity that stands in for the error argument in the
// shortage rows of errorDisplay; the stock-shortage handler must receive a packet that compares
// equal to a freshly built one.
DataPacket shortagePacket() {
    DataPacket p;
    p.fields = {{QStringLiteral("GOODNAME"), FieldType::String, 50}, {QStringLiteral("QUENUM"), FieldType::Float, 0}};
    p.rows.push_back({QStringLiteral("螺丝"), 3.0});
    return p;
}

// A hosted window as the registry sees it: the steps of its showing in order.
class FakeForm : public test::FakeForm {
public:
    // The log records each showing step in call order, and openWindowRegistry compares it against
    // SetLeft, SetTop, BeforeShow, Show.
    explicit FakeForm(const QString& name) : test::FakeForm(name, name) { style = 1; }
    QStringList log;
    HResult Show() override { return step("Show"); }
    // The base setter runs first so the stored left value is kept; openWindowRegistry reads
    // goods.left after the form is opened.
    HResult SetLeft(int l) override {
        test::FakeForm::SetLeft(l);
        return step("SetLeft");
    }
    HResult SetTop(int t) override {
        test::FakeForm::SetTop(t);
        return step("SetTop");
    }
    HResult BeforeShow() override { return step("BeforeShow"); }

private:
    // Every step succeeds with kSOk, so a showing is never cut short by the fake form itself.
    HResult step(const char* name) {
        log << QLatin1String(name);
        return kSOk;
    }
};

}  // namespace

class TestAppClient : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeServer> server_;
    // Both lists fill in parallel from the stock-shortage handler installed in initTestCase; init
    // empties them so each data row counts only its own calls.
    QVector<Variant> shortages_;
    QVector<ShortageOf> shortagesOf_;

    // Answers every write with a false flag and the given texts in the error/message positions.
    void failWritesWith(const Variant& error, const QString& message) {
        // Flag and error positions follow each method's argument order: UDeltaData(id, name,
        // delta, ok, param, command) puts the flag at 3 and the error at 4; UTwoDeltaData has two
        // ids and two deltas before them, so 5 and 6; UDeltaDataAudit also carries the message, at
        // 5. Any other method is left as the server received it.
        server_->setHandler([error, message](const QString&, const QString& method, VariantList& a, QString&) {
            if (method == QLatin1String("UDeltaData")) {
                a[3] = false;
                a[4] = error;
            } else if (method == QLatin1String("UTwoDeltaData")) {
                a[5] = false;
                a[6] = error;
            } else if (method == QLatin1String("UDeltaDataAudit")) {
                a[3] = false;
                a[4] = error;
                a[5] = message;
            }
        });
    }

private slots:
    // The fake server and the shortage handler live for the whole run; only the client is rebuilt
    // per test.
    void initTestCase() {
        server_ = test::startFakeServer();
        stockShortageHandler() = [this](const Variant& p, ShortageOf what) {
            shortages_ << p;
            shortagesOf_ << what;
        };
    }

    // Per-test reset: olderServer lowers the server's newest version and tests may switch on
    // dropping, so both are put back before a fresh client is made with account set 7 and database
    // demo_db. The server's record is cleared after connecting so the connection's own traffic
    // does not count in tests such as argumentOrder, which expects exactly three calls.
    void init() {
        shortages_.clear();
        shortagesOf_.clear();
        server_->setDropAfterHello(false);
        server_->setNewestVersion(wire::kProtocolVersion);
        test::newFakeServerClient(*server_, 7, QStringLiteral("demo_db"), 5);
        QVERIFY(AppClient->ConnectAppServer());
        server_->clear();
    }

    // Deleting the client must also clear both global pointers, AppClient and AppClientIntf; the
    // next init builds a new client from nothing.
    void cleanup() {
        delete AppClient;
        QVERIFY(!AppClient);
        QVERIFY(!AppClientIntf);
        mainWindowHooks() = {};
        mb::script::end();
    }

    // One row per command letter and server text; an empty caption means no box may appear, and
    // shortage means the error slot carries shortagePacket instead of a text.
    void errorDisplay_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");  // empty: no box
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shortage");
        QTest::addColumn<bool>("reversal");  // the shortage list says the red reversal was refused
        const QString dup = QStringLiteral("不能在对象中插入重复键。");
        const QString both = QStringLiteral("connection lost during DELETE");
        const QString del = QStringLiteral("The DELETE statement conflicted with the REFERENCE constraint");
        const QString other = QStringLiteral("货品编码不能为空");
        const QString E = QStringLiteral("错误"), EP = QStringLiteral("错误提示"), EI = QStringLiteral("错误信息");
        const QString dupShown = QStringLiteral("插入了重复记录"), conn = QStringLiteral("连接错误"), used = QStringLiteral("该记录已被引用");
        // Display A: U and Q both map.
        QTest::newRow("A U dup") << "UDeltaData"
                                 << "UBSCEGoods" << dup << "" << E << dupShown << false << false;
        // The text holds both "connection" and "DELETE"; it is shown as the connection error, so
        // the connection match is chosen before the DELETE match.
        QTest::newRow("A U connection+DELETE") << "UDeltaData"
                                               << "UBSCEGoods" << both << "" << E << conn << false << false;
        QTest::newRow("A U DELETE") << "UDeltaData"
                                    << "UBSCEGoods" << del << "" << E << used << false << false;
        QTest::newRow("A U other") << "UDeltaData"
                                   << "UBSCEGoods" << other << "" << EP << other << false << false;
        QTest::newRow("A U empty") << "UDeltaData"
                                   << "UBSCEGoods"
                                   << ""
                                   << "" << EP << "" << false << false;
        QTest::newRow("A Q dup") << "UDeltaData"
                                 << "QBSCEGoods" << dup << "" << E << dupShown << false << false;
        // Only the upper-case DELETE is mapped: "delete refused" comes out unchanged under 错误提示.
        QTest::newRow("A lower-case delete") << "UDeltaData"
                                             << "UX"
                                             << "delete refused"
                                             << "" << EP << "delete refused" << false << false;
        // A command starting with neither U nor Q shows nothing at all, even for a duplicate-key
        // text.
        QTest::newRow("A other letter") << "UDeltaData"
                                        << "SBSCEGoods" << dup << ""
                                        << ""
                                        << "" << false << false;
        // Display B: U maps, Q shows the raw text under 错误信息.
        QTest::newRow("B U dup") << "UTwoDeltaData"
                                 << "USTOCBill" << dup << "" << E << dupShown << false << false;
        // Under UTwoDeltaData a Q command gets no mapping: the duplicate-key text appears as sent,
        // under 错误信息 instead of 错误.
        QTest::newRow("B Q dup raw") << "UTwoDeltaData"
                                     << "QSTOCBill" << dup << "" << EI << dup << false << false;
        QTest::newRow("B Q connection raw") << "UTwoDeltaData"
                                            << "QSTOCBill" << both << "" << EI << both << false << false;
        QTest::newRow("B other letter") << "UTwoDeltaData"
                                        << "ZSTOCBill" << dup << ""
                                        << ""
                                        << "" << false << false;
        // Display C: U shows the message, or the shortage list when it is empty; Q maps the error packet.
        QTest::newRow("C U message") << "UDeltaDataAudit"
                                     << "USTOCAudit"
                                     << "" << del << E << used << false << false;
        // With an empty message the shortage packet goes to the stock-shortage handler as an audit
        // shortage and no box is shown.
        QTest::newRow("C U empty message") << "UDeltaDataAudit"
                                           << "USTOCAudit"
                                           << ""
                                           << ""
                                           << ""
                                           << "" << true << false;
        // The red reversal of a purchase bill (a reversal command of the catalogue) refused for stock.
        QTest::newRow("C U reversal empty message") << "UDeltaDataAudit"
                                                    << "USTOCUpdateUnAuditStoc"
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "" << true << true;
        // A command other than the USTOCAudit spelling still takes the shortage path, reported as
        // Audit rather than Reversal.
        QTest::newRow("C U audit named in the catalogue") << "UDeltaDataAudit"
                                                          << "USTORUpdateBscOutAudit"
                                                          << ""
                                                          << ""
                                                          << ""
                                                          << "" << true << false;
        // For a Q command under UDeltaDataAudit the error slot is mapped like display A: a
        // connection text becomes 连接错误.
        QTest::newRow("C Q connection") << "UDeltaDataAudit"
                                        << "QSTOCAudit" << both << "" << E << conn << false << false;
    }
    // Installs the failing handler for this row, issues the one write the row names, then checks
    // the box, the shortage handler's call count and the shortage kind.
    void errorDisplay() {
        QFETCH(QString, method);
        QFETCH(QString, command);
        QFETCH(QString, serverText);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(bool, shortage);
        QFETCH(bool, reversal);
        // Shortage rows send the packet in the error slot; all others send the server text.
        const Variant error = shortage ? Variant(shortagePacket()) : Variant(serverText);
        failWritesWith(error, message);

        bool ok = true;
        Variant delta, delta2, err, param(QStringLiteral("param"));
        QString msg;
        if (method == QLatin1String("UDeltaData"))
            OleCheck(AppClientIntf->UDeltaData(7, QStringLiteral("张三"), delta, ok, param, command));
        else if (method == QLatin1String("UTwoDeltaData"))
            OleCheck(AppClientIntf->UTwoDeltaData(1, 2, QStringLiteral("张三"), delta, delta2, ok, err, command));
        else
            OleCheck(AppClientIntf->UDeltaDataAudit(7, QStringLiteral("张三"), delta, ok, err, msg, command));
        // Every row forces a failed write, so the flag must come back false whatever is displayed.
        QVERIFY(!ok);

        if (caption.isEmpty()) {
            QCOMPARE(mb::script::count(), 0);
        } else {
            QCOMPARE(mb::script::count(), 1);
            QCOMPARE(mb::script::last().caption, caption);
            QCOMPARE(mb::script::last().text, text);
            // Kind 0 holds for every error box here; CheckBillDate's refusal uses kind 1.
            QCOMPARE(mb::script::last().kind, 0);
        }
        // The handler fires once for shortage rows and never otherwise; for USTOCUpdateUnAuditStoc
        // it must be told Reversal, for the other shortage rows Audit.
        QCOMPARE(shortages_.size(), shortage ? 1 : 0);
        if (shortage) QCOMPARE(*shortages_.first().packet(), shortagePacket());
        if (shortage) QCOMPARE(shortagesOf_.first(), reversal ? ShortageOf::Reversal : ShortageOf::Audit);
    }

    // Successful writes and failed reads show nothing.
    void silentPaths() {
        // The write answers success while also putting text in its error slot, and the read
        // answers failure with text in its data slot (QDataByInt has data at 2 and the flag at 4);
        // neither may show a box.
        server_->setHandler([](const QString&, const QString& method, VariantList& a, QString&) {
            if (method == QLatin1String("UDeltaData")) {
                a[3] = true;
                a[4] = QStringLiteral("重复键");
            }
            if (method == QLatin1String("QDataByInt")) {
                a[2] = QStringLiteral("重复键");
                a[4] = false;
            }
        });
        bool ok = false;
        Variant d, p;
        OleCheck(AppClientIntf->UDeltaData(7, QStringLiteral("u"), d, ok, p, QStringLiteral("UBSCE")));
        QVERIFY(ok);
        OleCheck(AppClientIntf->QDataByInt(7, 1, d, QStringLiteral("QBSCEGetTradeunit"), ok));
        QVERIFY(!ok);
        // The failed read's text still comes back to the caller through the data argument.
        QCOMPARE(d.toString(), QStringLiteral("重复键"));
        QCOMPARE(mb::script::count(), 0);
    }

    // Arguments travel in the interface's order; the two "ByStr" reads put the account set first.
    void argumentOrder() {
        // Setting the last argument true answers every call with success; the recorded arguments
        // keep the values as sent, which is why each ends with false.
        server_->setHandler([](const QString&, const QString&, VariantList& a, QString&) { a.back() = true; });
        bool ok = false;
        Variant d;
        OleCheck(AppClientIntf->QDataByStr(QStringLiteral("G001"), d, QStringLiteral("QBSCEIfExistByCode"), ok));
        ok = false;
        OleCheck(AppClientIntf->QDataByIntAndStr(3, QStringLiteral("x"), d, QStringLiteral("QCMD"), ok));
        Variant d2;
        ok = false;
        OleCheck(AppClientIntf->QTwoDataByInt(9, d, d2, QStringLiteral("QCMD2"), ok));
        const auto calls = server_->calls();
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].object, kMainServerName);
        QCOMPARE(calls[0].method, QStringLiteral("QDataByStr"));
        // The 7 in front is the account set given to the client in init; QDataByStr and
        // QDataByIntAndStr insert it first, while QTwoDataByInt sends its own 9 and no account.
        // Output packets go out empty.
        QCOMPARE(calls[0].args, (VariantList{7, QStringLiteral("G001"), Variant(), QStringLiteral("QBSCEIfExistByCode"), false}));
        QCOMPARE(calls[1].args, (VariantList{7, 3, QStringLiteral("x"), Variant(), QStringLiteral("QCMD"), false}));
        QCOMPARE(calls[2].args, (VariantList{9, Variant(), Variant(), QStringLiteral("QCMD2"), false}));
    }

    // Every method of the main object's table goes out in the shape the table gives it (the server's
    // dispatch reads the same table), and each by-reference packet, flag, number and text the
    // interface takes comes back into the caller's variable.
    void everyMethodInItsShape() {
        server_->setHandler([](const QString&, const QString& method, VariantList& a, QString& ex) {
            const wire::MainShape* m = wire::findMainShape(method);
            if (!m) ex = QStringLiteral("unknown method");
            if (!m || !wire::checkShape(m->name, m->shape, a, &ex)) return;
            for (size_t i = 0; i < a.size(); ++i) {
                if (m->shape[i] == 'I') a[i] = Variant(int32_t(100 + i));
                if (m->shape[i] == 'B') a[i] = Variant(true);
                if (m->shape[i] == 'P' || m->shape[i] == 'S') a[i] = Variant(QStringLiteral("back %1").arg(i));
            }
        });
        // Up to three packets, two flags, one number and one text are the most any method here
        // takes back; the loop resets them before each call.
        Variant p[3];
        bool ok = false, ok2 = false;
        int n = 0;
        QString msg;
        const QString t = QStringLiteral("t"), q = QStringLiteral("QCMD"), u = QStringLiteral("UCMD");
        const QDateTime d(QDate(2024, 1, 2), QTime(0, 0));
        IAppClient& c = *AppClientIntf;
        // Each lambda captures by reference, so whatever the client writes back lands in p, ok,
        // ok2, n and msg for the checks after it.
        const std::vector<std::pair<const char*, std::function<HResult()>>> calls = {
            {"QDataByInt", [&] { return c.QDataByInt(1, 2, p[0], q, ok); }},
            {"QTwoDataByInt", [&] { return c.QTwoDataByInt(1, p[0], p[1], q, ok); }},
            {"QThreeDataByInt", [&] { return c.QThreeDataByInt(1, p[0], p[1], p[2], q, ok); }},
            {"QDataByStr", [&] { return c.QDataByStr(t, p[0], q, ok); }},
            {"QTwoDataByStr", [&] { return c.QTwoDataByStr(t, p[0], p[1], q, ok); }},
            {"QThreeDataByStr", [&] { return c.QThreeDataByStr(t, p[0], p[1], p[2], q, ok); }},
            {"QDataByIntAndStr", [&] { return c.QDataByIntAndStr(1, t, p[0], q, ok); }},
            {"QTwoDataByIntAndStr", [&] { return c.QTwoDataByIntAndStr(1, t, p[0], p[1], q, ok); }},
            {"QThreeDataByIntAndStr", [&] { return c.QThreeDataByIntAndStr(1, t, p[0], p[1], p[2], q, ok); }},
            {"QTwoDataByTwoInt", [&] { return c.QTwoDataByTwoInt(1, 2, p[0], p[1], q, ok); }},
            {"QThreeDataByTwoInt", [&] { return c.QThreeDataByTwoInt(1, 2, p[0], p[1], p[2], q, ok); }},
            {"QTwoDataByTwoStr", [&] { return c.QTwoDataByTwoStr(t, t, p[0], p[1], q, ok); }},
            {"QThreeDataByTwoStr", [&] { return c.QThreeDataByTwoStr(t, t, p[0], p[1], p[2], q, ok); }},
            {"QTwoDataByIntAndDate", [&] { return c.QTwoDataByIntAndDate(1, 2, d, d, p[0], p[1], q, ok); }},
            {"QTwoDataByThreeIntAndStr", [&] { return c.QTwoDataByThreeIntAndStr(1, 2, 3, t, p[0], p[1], q, ok); }},
            {"QTwoDataByTwoIntAndTwoStr", [&] { return c.QTwoDataByTwoIntAndTwoStr(1, 2, t, t, p[0], p[1], q, ok); }},
            {"UDeltaData", [&] { return c.UDeltaData(1, t, p[0], ok, p[1], u); }},
            {"UTwoDeltaData", [&] { return c.UTwoDeltaData(1, 2, t, p[0], p[1], ok, p[2], u); }},
            {"UTwoDeltaDataAndOutInt", [&] { return c.UTwoDeltaDataAndOutInt(1, 2, d, t, p[0], p[1], n, ok, p[2], u); }},
            {"UDeltaDataByIntAndStr", [&] { return c.UDeltaDataByIntAndStr(1, t, t, p[0], ok, p[1], u); }},
            {"UtwoDeltaDataByThree", [&] { return c.UtwoDeltaDataByThree(1, 2, t, t, p[0], p[1], ok, p[2], u); }},
            {"UDeltaDataAudit", [&] { return c.UDeltaDataAudit(1, t, p[0], ok, p[1], msg, u); }},
            {"GetDataBySqlStr", [&] { return c.GetDataBySqlStr(t, t, t, t, 1, 2, p[0], p[1], ok); }},
            {"ServerIfCarried", [&] { return c.ServerIfCarried(1, d, ok, ok2); }},
        };
        // Methods that answered correctly; compared at the end with the shape table so no method
        // outside the test hooks goes untested.
        QStringList served;
        for (const auto& [method, call] : calls) {
            p[0] = p[1] = p[2] = Variant();
            ok = ok2 = false;
            n = 0;
            msg.clear();
            server_->clear();
            QCOMPARE(call(), kSOk);
            // Each interface call must cost exactly one server method, named as in the table.
            QCOMPARE(server_->methods(), QStringList{QLatin1String(method)});
            // What the caller holds now, read from the shape: the packets in their order, the flags, the
            // one number and the one text the interface takes back.
            const char* shape = wire::findMainShape(QLatin1String(method))->shape;
            // Expected results come from the shape alone: packets fill p in the order they appear,
            // B entries are counted, and an S entry becomes the expected message.
            Variant want[3];
            int packets = 0, flags = 0, wantN = 0;
            QString wantMsg;
            for (int i = 0; shape[i]; ++i) {
                if (shape[i] == 'P') want[packets++] = Variant(QStringLiteral("back %1").arg(i));
                if (shape[i] == 'B') ++flags;
                if (shape[i] == 'S') wantMsg = QStringLiteral("back %1").arg(i);
                // Only UTwoDeltaDataAndOutInt returns a number; its int output is argument 6, so
                // 106 is expected and every other method leaves n at 0.
                if (shape[i] == 'I' && qstrcmp(method, "UTwoDeltaDataAndOutInt") == 0 && i == 6) wantN = 100 + i;
            }
            QCOMPARE(p[0], want[0]);
            QCOMPARE(p[1], want[1]);
            QCOMPARE(p[2], want[2]);
            // The first flag is always true; the second is true only for a shape with two flags,
            // as ServerIfCarried has.
            QVERIFY2(ok && ok2 == (flags == 2), method);
            QCOMPARE(n, wantN);
            QCOMPARE(msg, wantMsg);
            served << QLatin1String(method);
        }
        QCOMPARE(mb::script::count(), 0);
        // Coverage check against the full table, skipping entries marked as test hooks.
        for (const wire::MainShape& m : wire::mainShapes())
            if (!m.testHook) QVERIFY2(served.contains(QLatin1String(m.name)), m.name);
    }

    // A transport or server failure is a failure code, which the caller turns into an exception.
    void failuresBecomeExceptions() {
        // An exception text from the server comes back as kEUnexpected with no box; a ready-made
        // call such as GetGoodCostPrice turns the same failure into OleSysError.
        server_->setHandler([](const QString&, const QString&, VariantList&, QString& ex) { ex = QStringLiteral("boom"); });
        bool ok = true;
        Variant d, p;
        QCOMPARE(AppClientIntf->QDataByInt(7, 1, d, QStringLiteral("QX"), ok), kEUnexpected);
        QCOMPARE(AppClientIntf->UDeltaData(7, QStringLiteral("u"), d, ok, p, QStringLiteral("UX")), kEUnexpected);
        QCOMPARE(mb::script::count(), 0);
        QVERIFY_THROWS_EXCEPTION(OleSysError, AppClient->GetGoodCostPrice(1));

        // A dropped connection takes the same route as a server exception.
        server_->setHandler([](const QString&, const QString&, VariantList&, QString& ex) { ex = QLatin1String(FakeServer::kDrop); });
        QCOMPARE(AppClientIntf->QDataByInt(7, 1, d, QStringLiteral("QX"), ok), kEUnexpected);
        QVERIFY_THROWS_EXCEPTION(OleSysError, AppClient->IsDateCarried(7, QDateTime::currentDateTime()));
        QCOMPARE(mb::script::count(), 0);
    }

    // What a window can show of a transport failure is Chinese, never the socket layer's English.
    void transportFailuresReadChinese() {
        // Any ASCII letter fails the check and an empty text fails too; digits, spaces and
        // punctuation are allowed.
        auto isChinese = [](const QString& t) {
            for (QChar c : t)
                if (c.isLetter() && c.unicode() < 0x80) return false;
            return !t.isEmpty();
        };
        bool ok = true;
        Variant d;
        // The server drops the connection in the middle of a call.
        server_->setHandler([](const QString&, const QString&, VariantList&, QString& ex) { ex = QLatin1String(FakeServer::kDrop); });
        QCOMPARE(AppClientIntf->QDataByInt(7, 1, d, QStringLiteral("QX"), ok), kEUnexpected);
        QVERIFY2(isChinese(AppClient->LastFailureText), qPrintable(AppClient->LastFailureText));
        // Nobody listens at the address.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        RemoteConnection c(QStringLiteral("ServerBelq.ServerRDataModule"), QStringLiteral("{E4DB460D-1D71-48F7-9498-B2B84F404F6D}"));
        c.setPort(port);
        try {
            c.open();
            QFAIL("connected to a closed port");
        } catch (const TransportError& e) {
            QCOMPARE(e.text(), QStringLiteral("连接服务器失败！"));
        }
    }

    // A server that speaks only the first protocol refuses the hello of this client; the connection
    // says hello again in that protocol, calls, and stays on it when it reconnects.
    void olderServer() {
        // The server now accepts only the oldest protocol and answers any call by adding one to
        // its first argument, e.g. 41 comes back as 42.
        server_->setNewestVersion(wire::kOldestProtocolVersion);
        server_->setHandler([](const QString&, const QString&, VariantList& a, QString&) { a[0] = Variant(int32_t(a[0].toInt() + 1)); });
        RemoteConnection c(QStringLiteral("ServerBelq.ServerRDataModule"), QStringLiteral("{E4DB460D-1D71-48F7-9498-B2B84F404F6D}"));
        c.setPort(server_->port());
        // Before any hello the connection reports the newest version.
        QCOMPARE(c.protocolVersion(), wire::kProtocolVersion);
        for (int round = 0; round < 2; ++round) {
            VariantList a{Variant(int32_t(41))};
            QCOMPARE(c.call(QStringLiteral("Anything"), a), 0);
            QCOMPARE(a[0].toInt(), 42);
            QCOMPARE(c.protocolVersion(), wire::kOldestProtocolVersion);
            c.close();
        }
        // Three hellos: the newest, refused, then the oldest in round one; round two's reconnect
        // starts directly with the oldest.
        QCOMPARE(server_->helloVersions(), (QVector<int>{wire::kProtocolVersion, wire::kOldestProtocolVersion, wire::kOldestProtocolVersion}));
        // Any other refusal of the hello stays an error.
        server_->setNewestVersion(0);
        RemoteConnection refused(QStringLiteral("ServerBelq.ServerRDataModule"), QStringLiteral("{E4DB460D-1D71-48F7-9498-B2B84F404F6D}"));
        refused.setPort(server_->port());
        VariantList a{Variant(int32_t(1))};
        QVERIFY_THROWS_EXCEPTION(ServerError, refused.call(QStringLiteral("Anything"), a));
    }

    void hasRight() {
        // The handler grants the right only when position 2 holds 5.
        server_->setHandler([](const QString&, const QString&, VariantList& a, QString&) { a[5] = a[2].toInt() == 5; });
        AppClient->UserIdx = 1;
        // User 1 is granted everything without asking the server.
        QVERIFY(AppClient->HasRight(99, 12, 2));
        QVERIFY(server_->calls().isEmpty());
        AppClient->UserIdx = 5;
        // The first argument of HasRight travels third, after the two others and before the
        // database name; HasRight(6, ...) sends 6 there and is refused.
        QVERIFY(AppClient->HasRight(5, 12, 2));
        QVERIFY(!AppClient->HasRight(6, 12, 2));
        const auto calls = server_->calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].method, QStringLiteral("QTwoDataByTwoInt"));
        QCOMPARE(calls[0].args, (VariantList{12, 2, 5, QStringLiteral("demo_db"), QStringLiteral("QSYSTPersonHasPur"), false}));
    }

    void isDateCarried_data() {
        QTest::addColumn<bool>("f1");
        QTest::addColumn<bool>("f2");
        QTest::newRow("both") << true << true;
        QTest::newRow("first only") << true << false;
        QTest::newRow("second only") << false << true;
        QTest::newRow("none") << false << false;
    }
    // The answer is the AND of the two flags the server writes back, so only the "both" row is
    // carried; the flags go out false.
    void isDateCarried() {
        QFETCH(bool, f1);
        QFETCH(bool, f2);
        server_->setHandler([=](const QString&, const QString& method, VariantList& a, QString& ex) {
            if (method != QLatin1String("ServerIfCarried")) {
                ex = QStringLiteral("unexpected");
                return;
            }
            a[2] = f1;
            a[3] = f2;
        });
        const QDateTime d(QDate(2024, 3, 5), QTime(10, 0));
        QCOMPARE(AppClient->IsDateCarried(7, d), f1 && f2);
        QCOMPARE(server_->calls().first().args, (VariantList{7, d, false, false}));
    }

    // Without opened books every date is refused with an information box of kind 1.
    void checkBillDate() {
        AppClient->BooksOpened = false;
        QVERIFY(!AppClient->CheckBillDate(QDateTime::currentDateTime()));
        QCOMPARE(mb::script::last().text, QStringLiteral("系统未开帐!"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("提示信息"));
        QCOMPARE(mb::script::last().kind, 1);

        mb::script::clearShown();
        AppClient->BooksOpened = true;
        AppClient->OpenDate = QDateTime(QDate(2024, 1, 1), QTime(15, 30));
        // The books open at 15:30 yet midnight of that day passes, so only the date part is
        // compared; the day before is refused with the opening date in yyyy-MM-dd form.
        QVERIFY(AppClient->CheckBillDate(QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
        QVERIFY(AppClient->CheckBillDate(QDateTime(QDate(2024, 1, 1), QTime(23, 59, 59))));
        QVERIFY(AppClient->CheckBillDate(QDateTime(QDate(2024, 6, 1), QTime(0, 0))));
        QCOMPARE(mb::script::count(), 0);
        QVERIFY(!AppClient->CheckBillDate(QDateTime(QDate(2023, 12, 31), QTime(23, 59))));
        QCOMPARE(mb::script::last().text, QStringLiteral("日期不能选择开帐日期2024-01-01以前!"));
    }

    // The handler chooses by the command in the second-to-last argument, except the void-bill
    // write, which is matched by method.
    void readyMadeCalls() {
        server_->setHandler([](const QString&, const QString& method, VariantList& a, QString&) {
            const QString cmd = a[a.size() - 2].toString();
            if (cmd == QLatin1String("QSYSTGetCodeByDJAndDate")) {
                // The number ending 0002 is returned only when the flag arrives true, so
                // GetBillCodeForSave must send it set while GetBillCode sends false, as the
                // recorded arguments show.
                a[4] = a[7].toBool() ? QStringLiteral("XSKD-20240105-0002") : QStringLiteral("XSKD-20240105-0001");
                a[7] = true;
            } else if (cmd == QLatin1String("QSYSTGetUpdateIdValue")) {
                a[4] = 42;
                a[7] = true;
            } else if (cmd == QLatin1String("QSYSTGetDataByBtAndId")) {
                a[7] = a[5].toInt() == 5;
            } else if (method == QLatin1String("UTwoDeltaData")) {
                a[5] = true;
            } else if (cmd == QLatin1String("QBSCEIfExistByCode")) {
                a[2] = a[2].toInt() == 2 ? 1 : 0;
                a[4] = true;
            } else if (cmd == QLatin1String("QBSCEGetTradeunitben")) {
                DataPacket p;
                p.fields = {{QStringLiteral("UNITNAME"), FieldType::String, 50}, {QStringLiteral("dianhua"), FieldType::String, 50}};
                p.rows.push_back({QStringLiteral("本公司"), QStringLiteral("010-1234")});
                a[2] = p;
                a[4] = true;
            }
        });
        const QDateTime day(QDate(2024, 1, 5), QTime(0, 0));
        QCOMPARE(AppClient->GetBillCode(12, 7, day), QStringLiteral("XSKD-20240105-0001"));
        QCOMPARE(AppClient->GetBillCodeForSave(12, 7, day), QStringLiteral("XSKD-20240105-0002"));
        QCOMPARE(server_->calls().first().args, (VariantList{12, 7, day, zeroDate(), Variant(), Variant(), QStringLiteral("QSYSTGetCodeByDJAndDate"), false}));
        QCOMPARE(AppClient->GetUpdateIdValue(2, day), 42);

        // The flag becomes true only if position 5 holds 5; position 3 must go out as an empty
        // string.
        Variant master(7), detail;
        bool ok = false;
        AppClient->GetBillData(12, 2, 100, master, detail, ok);
        QVERIFY(ok);
        QCOMPARE(server_->calls().last().args.at(3), Variant(QString()));

        server_->clear();
        ok = false;
        // The void sends bill type, bill id, user name and the given value, then the account set
        // 7, the flag and an empty error slot, under USYSTUpdateCancleBill.
        AppClient->VoidBill(12, 100, QStringLiteral("张三"), Variant(1), ok);
        QVERIFY(ok);
        QCOMPARE(server_->calls().first().args,
                 (VariantList{12, 100, QStringLiteral("张三"), 1, 7, false, Variant(), QStringLiteral("USYSTUpdateCancleBill")}));

        // The result is the number the server writes into position 2, 1 for the first request and
        // 0 for the second.
        QCOMPARE(AppClient->CodeExists(QStringLiteral("1|G001"), 2), 1);
        QCOMPARE(AppClient->CodeExists(QStringLiteral("G001"), 1), 0);

        // Name and phone come from UNITNAME and dianhua; the packet has no address field, so the
        // address ends up empty.
        AppClient->LoadOwnCompanyInfo();
        QCOMPARE(AppClient->CompanyName, QStringLiteral("本公司"));
        QCOMPARE(AppClient->CompanyPhone, QStringLiteral("010-1234"));
        QCOMPARE(AppClient->CompanyAddress, QString());
    }

    // The factory counts every creation request, including refused ones; the splitter hook gives
    // 25 and the first window is expected at left 200, top 0.
    void openWindowRegistry() {
        FakeForm goods(QStringLiteral("FRM_GOODS")), stock(QStringLiteral("FRM_STOCK"));
        int made = 0;
        QList<int> removed, activated;
        mainWindowHooks().createFormByClass = [&](const QString& cls) -> IFormInformation* {
            ++made;
            if (cls == QLatin1String("TFRM_Goods")) return &goods;
            if (cls == QLatin1String("TFRM_Stock")) return &stock;
            return nullptr;
        };
        mainWindowHooks().splitterLeft = [] { return 25; };
        mainWindowHooks().removeTab = [&](int i) { removed << i; };
        mainWindowHooks().activateTab = [&](int i) { activated << i; };

        QCOMPARE(AppClient->OpenClassForm(QStringLiteral("TFRM_Goods")), 0);
        QCOMPARE(goods.log, (QStringList{QStringLiteral("SetLeft"), QStringLiteral("SetTop"), QStringLiteral("BeforeShow"), QStringLiteral("Show")}));
        QCOMPARE(goods.left, 200);
        QCOMPARE(goods.top, 0);
        // Already open: same index, no second window, whatever the letter case.
        QCOMPARE(AppClient->OpenClassForm(QStringLiteral("tfrm_goods")), 0);
        // Lookup ignores letter case: the second open returns index 0 without a second creation.
        QCOMPARE(made, 1);
        // An unknown class gives -1 and registers nothing; TFRM_Stock then takes index 1.
        QCOMPARE(AppClient->OpenClassForm(QStringLiteral("TFRM_Unknown")), -1);
        QCOMPARE(AppClient->OpenClassForm(QStringLiteral("TFRM_Stock")), 1);
        // Registering an existing key, in any case, returns its index and adds no entry, even with
        // a different form pointer.
        QCOMPARE(AppClient->RegisterOpenForm(QStringLiteral("TFRM_STOCK"), &goods), 1);
        QCOMPARE(AppClient->OpenFormKeys.count(), 2);

        IFormInformation* f = nullptr;
        AppClient->GetOpenForm(1, f);
        QCOMPARE(f, static_cast<IFormInformation*>(&stock));
        // An index past the end leaves the output pointer as it was, still the stock form.
        AppClient->GetOpenForm(5, f);
        QCOMPARE(f, static_cast<IFormInformation*>(&stock));

        // Unregistering is by window name, case-insensitively; an unknown name removes nothing and
        // touches no tab.
        AppClient->UnregisterOpenForm(QStringLiteral("FRM_NOPE"));
        QCOMPARE(AppClient->OpenFormNames.count(), 2);
        QVERIFY(removed.isEmpty());

        // Removing index 0 removes tab 0 and activates tab 0, the window that moved up; removing
        // the last window removes its tab and activates nothing.
        AppClient->UnregisterOpenForm(QStringLiteral("frm_goods"));
        QCOMPARE(AppClient->OpenFormKeys.strings(), QStringList{QStringLiteral("TFRM_Stock")});
        QCOMPARE(AppClient->OpenFormNames.strings(), QStringList{QStringLiteral("FRM_STOCK")});
        QCOMPARE(removed, QList<int>{0});
        QCOMPARE(activated, QList<int>{0});
        AppClient->UnregisterOpenForm(QStringLiteral("FRM_STOCK"));
        QCOMPARE(removed, (QList<int>{0, 0}));
        QCOMPARE(activated, QList<int>{0});  // no tab left to activate

        // Report windows are keyed by their number.
        mainWindowHooks().createReportForm = [&](int no) -> IFormInformation* { return no == 23 ? &goods : nullptr; };
        // Numbered windows use the decimal number as their key; a number the factory refuses gives
        // -1.
        QCOMPARE(AppClient->OpenNumberedForm(23), 0);
        QCOMPARE(AppClient->OpenFormKeys.at(0), QStringLiteral("23"));
        QCOMPARE(AppClient->OpenNumberedForm(24), -1);
    }

    // Kind 6 returns 0 without a box; kind 5 shows one and returns the queued Cancel;
    // ShowPromptBox shows nothing, so the count stays 1.
    void messageServices() {
        QCOMPARE(AppClient->ShowMsgBox(QStringLiteral("x"), QStringLiteral("c"), 6), 0);
        QCOMPARE(mb::script::count(), 0);
        mb::script::queue(mb::Cancel);
        QCOMPARE(AppClient->ShowMsgBox(QStringLiteral("保存吗？"), QStringLiteral("c"), 5), int(mb::Cancel));
        QCOMPARE(AppClient->ShowPromptBox(QStringLiteral("x"), 5), 0);
        QCOMPARE(mb::script::count(), 1);
    }
};

QTEST_MAIN(TestAppClient)
#include "tst_appclient.moc"
