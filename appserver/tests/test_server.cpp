// The application server as a client sees it: both objects, every method shape, commands in one
// transaction, keys and bill numbers under concurrency, free SQL rules, typed packets, and a live
// server facing garbage, oversized and half-open connections.
#include "LiveAppServer.h"
#include "ServerSession.h"
#include "TestThread.h"
#include "TestTls.h"

#include "Wire.h"
#include "net/Methods.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <cstring>

using namespace belq;
using namespace belq::test;

namespace {

const QString kDb = QStringLiteral("Quorvel_demo");

Variant sample(char letter) {
    switch (letter | 0x20) {
        case 'i':
            return Variant(int32_t(0));
        case 's':
            return Variant(QString());
        case 'd':
            return Variant(QDate::currentDate());
        case 'b':
            return Variant(false);
        default:
            return Variant();
    }
}

VariantList argsFor(const char* shape) {
    VariantList a;
    for (const char* p = shape; *p; ++p) a.push_back(sample(*p));
    return a;
}

DeltaPacket unitDelta() {
    DeltaPacket d;
    d.table = QStringLiteral("BEIM_UNIT");
    d.fields = {FieldDef{QStringLiteral("IDX"), FieldType::Integer, 0, false}, FieldDef{QStringLiteral("UNIT"), FieldType::WideString, 50, false},
                FieldDef{QStringLiteral("BUILDPSN"), FieldType::WideString, 30, false}};
    return d;
}

void addInsert(DeltaPacket& d, const QString& unit) {
    DeltaRow r;
    r.kind = ChangeKind::Insert;
    r.current = {Variant(), Variant(unit), Variant(QStringLiteral("mallory"))};
    d.rows.push_back(r);
}

// UDeltaData(account set, user name, delta, flag, parameter, command); returns the flag.
bool updateUnits(RemoteConnection& c, const DeltaPacket& d, QString* error = nullptr) {
    VariantList a{
        Variant(int32_t(1)), Variant(QStringLiteral("mallory")), Variant(d), Variant(false), Variant(), Variant(QStringLiteral("UBSCEUpdateUnitType"))};
    c.call(QStringLiteral("UDeltaData"), a);
    if (error) *error = a[4].toString();
    return a[3].toBool();
}

DataPacket readUnits(RemoteConnection& c) {
    VariantList a{Variant(int32_t(1)), Variant(int32_t(-1)), Variant(int32_t(1)), Variant(QStringLiteral("QBSCEGetUnitType")), Variant(false)};
    c.call(QStringLiteral("QDataByInt"), a);
    if (!a[4].toBool() || !a[2].packet()) return {};
    return *a[2].packet();
}

bool querySql(RemoteConnection& q, const QString& db, const QString& sql, DataPacket* out, QString* error = nullptr) {
    VariantList a{Variant(db), Variant(sql), Variant(), Variant(false)};
    q.call(QStringLiteral("QuerySQL"), a);
    if (a[3].toBool() && a[2].packet())
        *out = *a[2].packet();
    else if (error)
        *error = a[2].toString();
    return a[3].toBool();
}

bool execSql(RemoteConnection& q, const QString& db, const QString& sql, QString* error = nullptr) {
    VariantList a{Variant(db), Variant(sql), Variant(), Variant(false)};
    q.call(QStringLiteral("ExecSQL"), a);
    if (error) *error = a[2].toString();
    return a[3].toBool();
}

// QTwoDataByIntAndDate(bill type, account set, date, 0, packet, packet, command, flag).
QString billCode(RemoteConnection& c, int type, const QDate& day, bool take) {
    VariantList a{
        Variant(int32_t(type)), Variant(int32_t(1)), Variant(day), Variant(0.0), Variant(), Variant(), Variant(QStringLiteral("QSYSTGetCodeByDJAndDate")),
        Variant(take)};
    c.call(QStringLiteral("QTwoDataByIntAndDate"), a);
    return a[7].toBool() ? a[4].toString() : QString();
}

// One call on a connection of its own in `session`, whose hello announced protocol `version`: the
// reply as it came, the unchanged marks listed and not filled in (an empty message when none came).
// `call` is the call message's bytes.
wire::Message rawExchange(int port, int version, const QString& session, const QByteArray& call, bool mainObject = true) {
    QSslSocket s;
    if (!connectEncrypted(s, port)) return {};
    wire::Message hello =
        wire::Message::hello(QString::fromLatin1(mainObject ? kMain : kQuery), QString::fromLatin1(mainObject ? kMainGuid : kQueryGuid), session);
    hello.version = version;
    s.write(wire::frameMessage(hello));
    s.write(wire::frame(call));
    wire::FrameBuffer fb;
    QDeadlineTimer deadline(30000);
    for (int answers = 0; !deadline.hasExpired();) {
        QByteArray payload;
        QString err;
        if (fb.take(&payload, &err) == wire::FrameBuffer::Result::Frame) {
            wire::Message m;
            if (!wire::decodeMessage(payload, &m, &err)) return {};
            if (++answers == 2 || m.kind == wire::MessageKind::Exception) return m;  // the hello's answer first
            continue;
        }
        if (!s.waitForReadyRead(200) && s.state() != QAbstractSocket::ConnectedState) break;
        fb.append(s.readAll());
    }
    return {};
}

wire::Message rawCall(int port, int version, const QString& session, const QString& method, const VariantList& args, bool mainObject = true) {
    return rawExchange(port, version, session, wire::encodeMessage(wire::Message::call(method, args)), mainObject);
}

}  // namespace

class AppServerTest : public QObject {
    Q_OBJECT
    LiveAppServer server;

private slots:
    void initTestCase() { QVERIFY2(server.start({QStringLiteral("--io-timeout"), QStringLiteral("1500")}), "AppServer did not start"); }

    void helloChecksObjectAndGuid() {
        RemoteConnection wrong(QString::fromLatin1(kMain), QString::fromLatin1(kQueryGuid));
        wrong.setPort(server.port());
        QVERIFY_THROWS_EXCEPTION(ServerError, wrong.open());
        RemoteConnection unknown(QStringLiteral("Other.Object"), QString::fromLatin1(kMainGuid));
        unknown.setPort(server.port());
        QVERIFY_THROWS_EXCEPTION(ServerError, unknown.open());
        Client c(server.port());
        c.main.open();
        c.query.open();
        QVERIFY(c.main.connected() && c.query.connected());
    }

    // Without --test-hooks the session-binding method does not exist, on either object, and a session
    // it would have bound stays without an account set.
    void testHookNeedsTheFlag() {
        LiveAppServerOptions o;
        o.testHooks = false;
        LiveAppServer plain(o);
        QVERIFY2(plain.start(), "AppServer did not start");
        Client c(plain.port());
        QVERIFY_THROWS_EXCEPTION(ServerError, c.bind());
        VariantList a{Variant(int32_t(1)), Variant(int32_t(1)), Variant(int32_t(1))};
        QVERIFY_THROWS_EXCEPTION(ServerError, c.query.call(QStringLiteral("TestBindSession"), a));
        DataPacket p;
        QString err;
        QVERIFY(!querySql(c.query, kDb, QStringLiteral("select 1"), &p, &err));
        QVERIFY2(plain.stop(), qPrintable(plain.errorString()));
    }

    // Every method of both objects: the right shape is dispatched (an unknown command answers flag false
    // with its text), a wrong count or kind answers an exception.
    void everyMethodShape() {
        Client c(server.port());
        c.bind();
        for (int i = 0; i < server::mainMethodCount(); ++i) {
            const server::MainMethod& m = server::mainMethodAt(i);
            const QString name = QString::fromLatin1(m.name);
            VariantList a = argsFor(m.shape);
            if (m.testHook) continue;
            if (m.commandArg >= 0) {
                a[size_t(m.commandArg)] = Variant(QStringLiteral("QNOSUCHCommand"));
                c.main.call(name, a);
                QCOMPARE(a[size_t(m.flagArg)], Variant(false));
                if (m.errorArg >= 0) QVERIFY2(a[size_t(m.errorArg)].toString().contains(QStringLiteral("未知的命令")), m.name);
            } else if (name == QLatin1String("ServerIfCarried")) {
                c.main.call(name, a);
                QCOMPARE(a[3], Variant(false));
            } else if (name == QLatin1String("GetDataBySqlStr")) {
                // No table named: refused with the flag, not with an exception.
                c.main.call(name, a);
                QCOMPARE(a[8], Variant(false));
            } else {
                QVERIFY_THROWS_EXCEPTION(ServerError, c.main.call(name, a));
            }
            VariantList shortArgs = argsFor(m.shape);
            shortArgs.pop_back();
            QVERIFY_THROWS_EXCEPTION(ServerError, c.main.call(name, shortArgs));
            VariantList wrongKind = argsFor(m.shape);
            wrongKind[0] = Variant(QByteArray("x"));
            QVERIFY_THROWS_EXCEPTION(ServerError, c.main.call(name, wrongKind));
        }
        for (int i = 0; i < server::queryMethodCount(); ++i) {
            const server::QueryMethod& m = server::queryMethodAt(i);
            const QString name = QString::fromLatin1(m.name);
            VariantList a = argsFor(m.shape);
            if (m.handler) {
                c.query.call(name, a);  // an empty SQL text on an empty database name: refused, flag false
                QCOMPARE(a.back(), Variant(false));
            } else {
                try {
                    c.query.call(name, a);
                    QFAIL(m.name);
                } catch (const ServerError& e) {
                    QVERIFY(e.text().contains(QStringLiteral("not implemented")));
                }
            }
            VariantList longArgs = argsFor(m.shape);
            longArgs.push_back(Variant(int32_t(1)));
            QVERIFY_THROWS_EXCEPTION(ServerError, c.query.call(name, longArgs));
        }
        VariantList none;
        QVERIFY_THROWS_EXCEPTION(ServerError, c.main.call(QStringLiteral("NoSuchMethod"), none));
        QVERIFY_THROWS_EXCEPTION(ServerError, c.query.call(QStringLiteral("NoSuchMethod"), none));
        // A command sent through another method than its own is refused like an unknown one.
        VariantList a{Variant(int32_t(1)), Variant(int32_t(1)), Variant(), Variant(), Variant(QStringLiteral("QBSCEGetUnitType")), Variant(false)};
        c.main.call(QStringLiteral("QTwoDataByTwoInt"), a);
        QCOMPARE(a[5], Variant(false));
    }

    void deltaResolverAndTypedRead() {
        Client c(server.port());
        c.bind();
        DeltaPacket d = unitDelta();
        addInsert(d, QStringLiteral("测试个"));
        addInsert(d, QStringLiteral("测试箱"));
        QString err;
        QVERIFY2(updateUnits(c.main, d, &err), qPrintable(err));
        const DataPacket p = readUnits(c.main);
        const int iIdx = p.fieldIndex(QStringLiteral("IDX")), iUnit = p.fieldIndex(QStringLiteral("UNIT")), iPsn = p.fieldIndex(QStringLiteral("BUILDPSN")),
                  iDate = p.fieldIndex(QStringLiteral("BUILDATE"));
        QVERIFY(iIdx >= 0 && iUnit >= 0 && iPsn >= 0 && iDate >= 0);
        QCOMPARE(p.fields[iIdx].type, FieldType::Integer);
        QCOMPARE(p.fields[iUnit].type, FieldType::WideString);
        QCOMPARE(p.fields[iUnit].size, 50);
        QCOMPARE(p.fields[iDate].type, FieldType::DateTime);
        QVERIFY(p.rows.size() >= 2);
        // The two rows inserted here (the demo account set has units of its own).
        int r0 = -1, r1 = -1;
        for (int i = 0; i < int(p.rows.size()); ++i) {
            if (p.rows[size_t(i)][size_t(iUnit)].toString() == QStringLiteral("测试个")) r0 = i;
            if (p.rows[size_t(i)][size_t(iUnit)].toString() == QStringLiteral("测试箱")) r1 = i;
        }
        QVERIFY(r0 >= 0 && r1 >= 0);
        // The audit columns come from the session's user, not from the argument or the delta.
        for (const auto& row : p.rows) {
            QCOMPARE(row[size_t(iPsn)].toString(), QStringLiteral("admin"));
            QCOMPARE(row[size_t(iDate)].kind(), VariantKind::DateTime);
            QCOMPARE(row[size_t(iDate)].toDateTime().date(), QDate::currentDate());
        }
        // Modify writes only the changed field; delete by the original key.
        DeltaPacket m = unitDelta();
        DeltaRow mod;
        mod.kind = ChangeKind::Modify;
        mod.original = p.rows[size_t(r0)];
        mod.original.resize(3);
        mod.original[0] = p.rows[size_t(r0)][size_t(iIdx)];
        mod.original[1] = p.rows[size_t(r0)][size_t(iUnit)];
        mod.current = mod.original;
        mod.current[1] = Variant(QStringLiteral("测试件"));
        mod.changed = {false, true, false};
        m.rows.push_back(mod);
        DeltaRow del;
        del.kind = ChangeKind::Delete;
        del.original = {p.rows[size_t(r1)][size_t(iIdx)], p.rows[size_t(r1)][size_t(iUnit)], Variant()};
        m.rows.push_back(del);
        QVERIFY2(updateUnits(c.main, m, &err), qPrintable(err));
        const DataPacket after = readUnits(c.main);
        QCOMPARE(after.rows.size(), p.rows.size() - 1);
        QCOMPARE(after.rows[size_t(r0)][size_t(iUnit)].toString(), QStringLiteral("测试件"));
        QCOMPARE(after.rows[size_t(r0)][size_t(after.fieldIndex(QStringLiteral("UPDATEDEGREE")))].toInt(), 1);
    }

    // A client that announced the unchanged mark gets it for every argument it already has: the
    // by-value ones and the by-reference ones the call left as they came (a delta by identity, a
    // scalar by value); what a call changed arrives as before. An older client gets every argument.
    void repliesMarkWhatTheCallerHas() {
        Client c(server.port());
        c.bind();
        DeltaPacket d = unitDelta();
        addInsert(d, QStringLiteral("标记个"));
        const auto sent = std::make_shared<const DeltaPacket>(d);
        const VariantList args{
            Variant(int32_t(1)), Variant(QStringLiteral("mallory")), Variant(sent), Variant(false), Variant(), Variant(QStringLiteral("UBSCEUpdateUnitType"))};
        // Through the client: the flag arrives, the caller's own delta stays (the very same value).
        VariantList a = args;
        c.main.call(QStringLiteral("UDeltaData"), a);
        QVERIFY2(a[3].toBool(), qPrintable(a[4].toString()));
        QCOMPARE(a[2].delta(), sent.get());
        QCOMPARE(a[5], args[5]);

        // On the wire: everything but the flag is the mark for a client of this version ...
        DeltaPacket box = unitDelta();
        addInsert(box, QStringLiteral("标记箱"));
        VariantList b = args;
        b[2] = Variant(box);
        wire::Message r = rawCall(server.port(), wire::kProtocolVersion, c.main.sessionId(), QStringLiteral("UDeltaData"), b);
        QCOMPARE(r.kind, wire::MessageKind::Reply);
        QCOMPARE(r.unchangedArgs, (std::vector<size_t>{0, 1, 2, 4, 5}));
        QCOMPARE(r.args[3], Variant(true));
        // ... and nothing for a client of the first version: every argument as today.
        DeltaPacket old = unitDelta();
        addInsert(old, QStringLiteral("标记件"));
        b[2] = Variant(old);
        r = rawCall(server.port(), 1, c.main.sessionId(), QStringLiteral("UDeltaData"), b);
        QCOMPARE(r.kind, wire::MessageKind::Reply);
        QVERIFY(r.unchangedArgs.empty());
        QCOMPARE(r.args.size(), b.size());
        for (size_t i = 0; i < b.size(); ++i)
            if (i != 3) QVERIFY2(r.args[i] == b[i], qPrintable(QString::number(i)));
        QCOMPARE(r.args[3], Variant(true));
        QVERIFY(readUnits(c.main).rows.size() >= 4);

        // A refused write: the failure text arrives; the delta, and the flag that came false and stays
        // false, are the mark.
        r = rawCall(server.port(), wire::kProtocolVersion, c.main.sessionId(), QStringLiteral("UDeltaData"), b);
        QCOMPARE(r.unchangedArgs, (std::vector<size_t>{0, 1, 2, 3, 5}));
        QVERIFY2(r.args[4].toString().contains(QStringLiteral("重复键")), qPrintable(r.args[4].toString()));
        a = b;
        c.main.call(QStringLiteral("UDeltaData"), a);
        QCOMPARE(a[3], Variant(false));
        QVERIFY(a[4].toString().contains(QStringLiteral("重复键")));

        // A read: the packet it answers arrives (from a null and from a packet that came), the integers
        // as they came go as the mark.
        for (const Variant& in : {Variant(int32_t(1)), Variant(DataPacket(readUnits(c.main)))}) {
            const VariantList q{Variant(int32_t(1)), Variant(int32_t(-1)), in, Variant(QStringLiteral("QBSCEGetUnitType")), Variant(false)};
            r = rawCall(server.port(), wire::kProtocolVersion, c.main.sessionId(), QStringLiteral("QDataByInt"), q);
            QCOMPARE(r.unchangedArgs, (std::vector<size_t>{0, 1, 3}));
            QVERIFY(r.args[2].packet() && r.args[2].packet()->rows.size() >= 4);
            QCOMPARE(r.args[4], Variant(true));
        }
        // The query object: its answer packet arrives, the SQL text and database (by reference, left)
        // go as the mark; the client keeps its own.
        const VariantList q{Variant(kDb), Variant(QStringLiteral("select UNIT from BEIM_UNIT where UNIT like '标记%' order by UNIT")), Variant(),
                            Variant(false)};
        r = rawCall(server.port(), wire::kProtocolVersion, c.main.sessionId(), QStringLiteral("QuerySQL"), q, false);
        QCOMPARE(r.unchangedArgs, (std::vector<size_t>{0, 1}));
        QVERIFY(r.args[2].packet());
        QCOMPARE(r.args[2].packet()->rows.size(), size_t(3));
        QCOMPARE(r.args[3], Variant(true));
        DataPacket p;
        QVERIFY(querySql(c.query, kDb, q[1].toString(), &p));
        QCOMPARE(p.rows.size(), size_t(3));
        // A free-SQL refusal: its text arrives in the packet's place (the flag stays false: the mark).
        r = rawCall(server.port(), wire::kProtocolVersion, c.main.sessionId(), QStringLiteral("QuerySQL"),
                    {Variant(kDb), Variant(QStringLiteral("delete from BEIM_UNIT")), Variant(), Variant(false)}, false);
        QCOMPARE(r.unchangedArgs, (std::vector<size_t>{0, 1, 3}));
        QCOMPARE(r.args[2].kind(), VariantKind::Text);
        // The methods answered before the command table: the closed-month question and the server's
        // read by SQL text mark what they left and send what they set.
        r = rawCall(server.port(), wire::kProtocolVersion, c.main.sessionId(), QStringLiteral("ServerIfCarried"),
                    {Variant(int32_t(1)), Variant(QDate(2000, 1, 1)), Variant(true), Variant(true)});
        QCOMPARE(r.unchangedArgs, (std::vector<size_t>{0, 1, 2}));
        QCOMPARE(r.args[3], Variant(false));
        r = rawCall(server.port(), wire::kProtocolVersion, c.main.sessionId(), QStringLiteral("GetDataBySqlStr"),
                    {Variant(QStringLiteral("BEIM_UNIT")), Variant(QStringLiteral("UNIT")), Variant(QStringLiteral(" where UNIT like '标记%'")),
                     Variant(QString()), Variant(int32_t(1)), Variant(int32_t(0)), Variant(), Variant(), Variant(false)});
        QCOMPARE(r.args[8], Variant(true));
        QVERIFY(std::find(r.unchangedArgs.begin(), r.unchangedArgs.end(), size_t(8)) == r.unchangedArgs.end());
        QVERIFY(r.args[6].packet());
        QCOMPARE(r.args[6].packet()->rows.size(), size_t(3));
    }

    // The mark is the server's to send: a call carrying it anywhere is a bad message (the connection
    // lives on), and a hello announcing a version the server does not speak is refused.
    void clientsCannotSendTheMark() {
        Client c(server.port());
        c.bind();
        const VariantList args{Variant(int32_t(1)), Variant(int32_t(-1)), Variant(), Variant(QStringLiteral("QBSCEGetUnitType")), Variant(false)};
        const QByteArray good = wire::encodeMessage(wire::Message::call(QStringLiteral("QDataByInt"), args));
        QByteArray marked = good;
        marked[marked.indexOf(char(0xF6))] = char(0xF7);  // the packet argument
        wire::Message r = rawExchange(server.port(), wire::kProtocolVersion, c.main.sessionId(), marked);
        QCOMPARE(r.kind, wire::MessageKind::Exception);
        QVERIFY2(r.text.startsWith(QStringLiteral("Bad message")), qPrintable(r.text));
        VariantList nested = args;
        nested[2] = Variant(VariantList{Variant()});
        marked = wire::encodeMessage(wire::Message::call(QStringLiteral("QDataByInt"), nested));
        marked[marked.indexOf(char(0xF6))] = char(0xF7);
        QCOMPARE(rawExchange(server.port(), wire::kProtocolVersion, c.main.sessionId(), marked).kind, wire::MessageKind::Exception);
        for (const int version : {0, wire::kProtocolVersion + 1}) {
            r = rawExchange(server.port(), version, c.main.sessionId(), good);
            QCOMPARE(r.kind, wire::MessageKind::Exception);
            QCOMPARE(r.text, QStringLiteral("Bad protocol version"));
        }
        for (const int version : {1, wire::kProtocolVersion}) {
            r = rawExchange(server.port(), version, c.main.sessionId(), good);
            QCOMPARE(r.kind, wire::MessageKind::Reply);
            QCOMPARE(r.args[4], Variant(true));
        }
    }

    // A failing command leaves no half-written row; the texts the client maps.
    void failuresRollBackWhole() {
        Client c(server.port());
        c.bind();
        const size_t before = readUnits(c.main).rows.size();
        DeltaPacket d = unitDelta();
        addInsert(d, QStringLiteral("新单位"));
        DeltaRow ghost;
        ghost.kind = ChangeKind::Modify;
        ghost.original = {Variant(int32_t(987654)), Variant(QStringLiteral("x")), Variant()};
        ghost.current = {Variant(int32_t(987654)), Variant(QStringLiteral("y")), Variant()};
        ghost.changed = {false, true, false};
        d.rows.push_back(ghost);
        QString err;
        QVERIFY(!updateUnits(c.main, d, &err));
        QVERIFY(!err.isEmpty());
        QCOMPARE(readUnits(c.main).rows.size(), before);

        DeltaPacket dup = unitDelta();
        addInsert(dup, QStringLiteral("双"));
        addInsert(dup, QStringLiteral("双"));
        QVERIFY(!updateUnits(c.main, dup, &err));
        QVERIFY2(err.contains(QStringLiteral("重复键")), qPrintable(err));
        QCOMPARE(readUnits(c.main).rows.size(), before);

        // A unit used by a goods unit row cannot be deleted.
        DeltaPacket one = unitDelta();
        addInsert(one, QStringLiteral("被引用"));
        QVERIFY(updateUnits(c.main, one, &err));
        DataPacket p;
        QVERIFY(querySql(c.query, kDb, QStringLiteral("select IDX from BEIM_UNIT where UNIT = '被引用'"), &p));
        const int unitIdx = p.rows.at(0).at(0).toInt();
        call(c.main, "TestExecSQL",
             {Variant(QStringLiteral("insert into BEIM_GOODSUB (MAINTABLEIDX, UNITIDX, BASICUNIT, UNITRATE) values (1, %1, 1, 1)").arg(unitIdx))});
        DeltaPacket del = unitDelta();
        DeltaRow r;
        r.kind = ChangeKind::Delete;
        r.original = {Variant(int32_t(unitIdx)), Variant(QStringLiteral("被引用")), Variant()};
        del.rows.push_back(r);
        QVERIFY(!updateUnits(c.main, del, &err));
        QVERIFY2(err.contains(QStringLiteral("DELETE")), qPrintable(err));
    }

    // Two clients inserting at once never get the same key.
    void concurrentInsertsGetDistinctKeys() {
        std::atomic<int> failures{0};
        auto worker = [&](int id) {
            try {
                Client c(server.port());
                c.bind();
                for (int i = 0; i < 500; ++i) {
                    DeltaPacket d = unitDelta();
                    addInsert(d, QStringLiteral("w%1-%2").arg(id).arg(i));
                    if (!updateUnits(c.main, d)) ++failures;
                }
            } catch (...) {
                ++failures;
            }
        };
        TestThread a([&] { worker(1); }), b([&] { worker(2); });
        QVERIFY_THREAD(a);
        QVERIFY_THREAD(b);
        QCOMPARE(failures.load(), 0);
        Client c(server.port());
        c.bind();
        DataPacket p;
        QVERIFY(querySql(c.query, kDb, QStringLiteral("select count(*) n, count(distinct IDX) d from BEIM_UNIT where UNIT like 'w%'"), &p));
        QCOMPARE(p.rows[0][0].toInt(), 1000);
        QCOMPARE(p.rows[0][1].toInt(), 1000);
    }

    void billNumbers() {
        Client c(server.port());
        c.bind();
        const QDate day(2024, 3, 5);
        const QString first = billCode(c.main, 14, day, false);
        QCOMPARE(first, QStringLiteral("XSKD202403050001"));
        QCOMPARE(billCode(c.main, 14, day, false), first);  // a proposal does not consume
        QCOMPARE(billCode(c.main, 208, day, false), QStringLiteral("ZZD202403050001"));
        QVERIFY(billCode(c.main, 3, day, true).isEmpty());  // no such bill type

        QSet<QString> seen;
        std::mutex m;
        std::atomic<int> failures{0};
        auto worker = [&] {
            try {
                Client w(server.port());
                w.bind();
                for (int i = 0; i < 200; ++i) {
                    const QString code = billCode(w.main, 14, day, true);
                    std::lock_guard<std::mutex> g(m);
                    if (code.isEmpty() || seen.contains(code)) ++failures;
                    seen.insert(code);
                }
            } catch (...) {
                ++failures;
            }
        };
        TestThread a(worker), b(worker);
        QVERIFY_THREAD(a);
        QVERIFY_THREAD(b);
        QCOMPARE(failures.load(), 0);
        QCOMPARE(seen.size(), 400);
        QVERIFY(seen.contains(QStringLiteral("XSKD202403050001")) && seen.contains(QStringLiteral("XSKD202403050400")));
        QCOMPARE(billCode(c.main, 14, day, false), QStringLiteral("XSKD202403050401"));
        // The counters are the server's alone: neither a bump nor the key rows can be written by a
        // client's own SQL.
        QString err;
        QVERIFY(!execSql(c.query, kDb, QStringLiteral("update stm_idx set idxval=idxval+1 where pfx='XSKD' and dte='2024-03-05'"), &err));
        QCOMPARE(billCode(c.main, 14, day, false), QStringLiteral("XSKD202403050401"));
        QVERIFY(!execSql(c.query, kDb, QStringLiteral("DELETE FROM STM_IDX WHERE TBLNAM = 'BEIM_UNIT' "), &err));
        QVERIFY(!execSql(c.query, kDb, QStringLiteral("INSERT STM_IDX (TBLNAM,DTE,IDXVAL) select 'BEIM_UNIT','2024-03-05',isnull(max(idx),0)+1 from BEIM_UNIT"),
                         &err));
        DeltaPacket d = unitDelta();
        addInsert(d, QStringLiteral("after-refusals"));
        QVERIFY2(updateUnits(c.main, d, &err), qPrintable(err));
    }

    void typedQueryPackets() {
        Client c(server.port());
        c.bind();
        DataPacket p;
        QString err;
        QVERIFY2(
            querySql(c.query, kDb,
                     QStringLiteral("select IDX, USRCOD, USRNAM, SYS, BUILDATE, IDX * 2 as twice, 'x' + USRCOD as tag from STM_USR where IDX = 1"), &p, &err),
            qPrintable(err));
        QCOMPARE(p.rows.size(), size_t(1));
        QCOMPARE(p.fields[0].type, FieldType::Integer);
        QCOMPARE(p.fields[1].type, FieldType::String);
        QCOMPARE(p.fields[1].size, 50);
        QCOMPARE(p.fields[2].type, FieldType::WideString);
        QCOMPARE(p.fields[3].type, FieldType::Boolean);
        QCOMPARE(p.rows[0][3], Variant(true));
        QCOMPARE(p.fields[4].type, FieldType::DateTime);
        QCOMPARE(p.fields[5].type, FieldType::Integer);
        QCOMPARE(p.rows[0][5].toInt(), 2);
        QCOMPARE(p.rows[0][6].toString(), QStringLiteral("xadmin"));
        QVERIFY(querySql(c.query, kDb, QStringLiteral("select UNITRATE from BEIM_GOODSUB"), &p));
        QCOMPARE(p.fields[0].type, FieldType::Float);
        QVERIFY(!querySql(c.query, kDb, QStringLiteral("select * from NoSuchTable"), &p, &err));
        QVERIFY(err.contains(QStringLiteral("NoSuchTable"), Qt::CaseInsensitive));
    }

    void freeSqlStaysInTheSession() {
        Client c(server.port());
        DataPacket p;
        QString err;
        QVERIFY(!querySql(c.query, kDb, QStringLiteral("select 1"), &p, &err));  // no account set bound yet
        c.bind();
        QVERIFY(!querySql(c.query, QStringLiteral("Quorvel_other"), QStringLiteral("select 1"), &p, &err));
        QVERIFY(!err.isEmpty());
        QVERIFY(!execSql(c.query, QStringLiteral("../MySystem"), QStringLiteral("select 1"), &err));
        QVERIFY(!querySql(c.query, QStringLiteral("MySystem"), QStringLiteral("select * from DEIM_CORP"), &p, &err));
        QVERIFY(!execSql(c.query, QStringLiteral("MySystem"), QStringLiteral("delete from DEIM_SYSACT"), &err));
        QVERIFY(!execSql(c.query, QStringLiteral("MySystem"), QStringLiteral("Update DEIM_SYSACT Set BillStyle=2 Where IDX=7"), &err));
        QVERIFY(!execSql(c.query, QStringLiteral("MySystem"), QStringLiteral("Update DEIM_SYSACT Set BillStyle=2 Where IDX=1; delete from DEIM_CORP"), &err));
        QVERIFY2(execSql(c.query, QStringLiteral("MySystem"), QStringLiteral("Update DEIM_SYSACT Set BillStyle=2 Where IDX=1"), &err), qPrintable(err));
        // Free SQL on the own database cannot reach other files.
        const QString outside = QDir(server.dataDir()).absoluteFilePath(QStringLiteral("../outside.db"));
        for (const QString& sql : {QStringLiteral("ATTACH DATABASE '%1' AS x").arg(outside), QStringLiteral("VACUUM INTO '%1'").arg(outside),
                                   QStringLiteral("select load_extension('%1')").arg(outside)}) {
            QVERIFY2(!execSql(c.query, kDb, sql, &err), qPrintable(sql));
            QVERIFY(!querySql(c.query, kDb, sql, &p, &err));
        }
        QVERIFY(!QFileInfo::exists(outside));

        // No composed text carries a password digest out: read directly, copied by ExecSQL, or picked
        // through GetDataBySqlStr, the column reads as NULL; as a filter it matches nothing.
        QVERIFY2(querySql(c.query, kDb, QStringLiteral("select USRCOD, PWD from STM_USR where IDX = 1"), &p, &err), qPrintable(err));
        QCOMPARE(p.rows.size(), size_t(1));
        QCOMPARE(p.rows[0][0].toString(), QStringLiteral("admin"));
        QVERIFY(p.rows[0][1].isNull());
        QVERIFY(querySql(c.query, kDb, QStringLiteral("select count(*) from STM_USR where PWD is not null"), &p, &err));
        QCOMPARE(p.rows[0][0].toInt(), 0);
        // Copying it into a table of one's own is no way out: free SQL makes no tables.
        QVERIFY(!execSql(c.query, kDb, QStringLiteral("create table PwdCopy (p varchar(64)); insert into PwdCopy select PWD from STM_USR"), &err));
        const VariantList a = getDataBySqlStr(c.main, QStringLiteral("STM_USR"), QStringLiteral("IDX, PWD"), QStringLiteral(" where IDX = 1"), QString(), 1, 0);
        QVERIFY2(a[8].toBool() && a[6].packet(), qPrintable(a[6].toString()));
        QCOMPARE(a[6].packet()->rows.size(), size_t(1));
        QVERIFY(a[6].packet()->rows[0][1].isNull());
    }

    // The query object's writes run in the transaction the dispatcher opens: a method that fails leaves
    // nothing it wrote, a write that succeeds is there for the next call; QuerySQL without a result set
    // keeps what its statements wrote.
    void queryObjectWritesWholeOrAbsent_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("ExecSQL, a later statement refused")
            << "ExecSQL"
            << "UPDATE Report SET ReportName = '%1' WHERE ID = 3; UPDATE stm_idx SET idxval = 99999" << false << false;
        QTest::newRow("ExecSQL, a later statement fails") << "ExecSQL"
                                                          << "UPDATE Report SET ReportName = '%1' WHERE ID = 3; UPDATE NoSuchTable SET X = 1" << false << false;
        QTest::newRow("QuerySQL, the select fails") << "QuerySQL"
                                                    << "UPDATE Report SET ReportName = '%1' WHERE ID = 3; SELECT * FROM NoSuchTable" << false << false;
        QTest::newRow("ExecSQL") << "ExecSQL"
                                 << "UPDATE Report SET ReportName = '%1' WHERE ID = 3" << true << true;
        QTest::newRow("QuerySQL, write then select") << "QuerySQL"
                                                     << "UPDATE Report SET ReportName = '%1' WHERE ID = 3; SELECT ReportName FROM Report WHERE ID = 3" << true
                                                     << true;
        QTest::newRow("QuerySQL without a result set") << "QuerySQL"
                                                       << "UPDATE Report SET ReportName = '%1' WHERE ID = 3" << false << true;
    }
    void queryObjectWritesWholeOrAbsent() {
        QFETCH(QString, method);
        QFETCH(QString, sql);
        QFETCH(bool, answer);
        QFETCH(bool, kept);
        Client c(server.port());
        c.bind();
        DataPacket p;
        QString err;
        QVERIFY(querySql(c.query, kDb, QStringLiteral("SELECT ReportName FROM Report WHERE ID = 3"), &p, &err));
        const QString before = p.rows.at(0).at(0).toString();
        const QString name = QStringLiteral("名称%1").arg(QTest::currentDataTag());
        const QString text = sql.arg(name);
        const bool ok = method == QLatin1String("ExecSQL") ? execSql(c.query, kDb, text, &err) : querySql(c.query, kDb, text, &p, &err);
        QVERIFY2(ok == answer, qPrintable(err));
        if (!ok) QVERIFY(!err.isEmpty());
        QVERIFY(querySql(c.query, kDb, QStringLiteral("SELECT ReportName FROM Report WHERE ID = 3"), &p, &err));
        QCOMPARE(p.rows.at(0).at(0).toString(), kept ? name : before);
    }

    // Garbage, oversized frames and half-open connections do not stop the server serving others.
    void survivesHostileConnections() {
        std::vector<std::unique_ptr<QTcpSocket>> bad;
        // Plain TCP: the server expects a TLS handshake.
        auto openPlain = [&] {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QStringLiteral("127.0.0.1"), quint16(server.port()));
            QVERIFY(s->waitForConnected(5000));
            bad.push_back(std::move(s));
        };
        // Inside TLS: hostile frames.
        auto open = [&] {
            auto s = std::make_unique<QSslSocket>();
            QVERIFY(connectEncrypted(*s, server.port()));
            bad.push_back(std::move(s));
        };
        // Garbage instead of a handshake, and a hello in the clear: neither gets any answer in the clear.
        openPlain();
        bad.back()->write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        bad.back()->waitForBytesWritten(1000);
        {
            QTcpSocket plain;
            plain.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.port()));
            QVERIFY(plain.waitForConnected(5000));
            plain.write(wire::frameMessage(wire::Message::hello(QString::fromLatin1(kMain), QString::fromLatin1(kMainGuid), QString())));
            QByteArray got;
            QElapsedTimer w;
            w.start();
            while (plain.state() == QAbstractSocket::ConnectedState && w.elapsed() < 15000) {
                plain.waitForReadyRead(200);
                got += plain.readAll();
            }
            got += plain.readAll();
            QCOMPARE(plain.state(), QAbstractSocket::UnconnectedState);
            wire::FrameBuffer fb;
            fb.append(got);
            QByteArray payload;
            QString err;
            wire::Message m;
            const bool frame = fb.take(&payload, &err) == wire::FrameBuffer::Result::Frame && wire::decodeMessage(payload, &m, &err);
            QVERIFY2(!frame, "a plain hello was answered in the clear");
            QVERIFY(!got.contains("ServerBelq"));
        }
        // A frame that announces 1 GiB.
        open();
        bad.back()->write(QByteArray::fromHex("40000000") + QByteArray(1000, 'x'));
        bad.back()->waitForBytesWritten(1000);
        // After a good hello: an oversized frame, then a frame of bad CBOR.
        open();
        bad.back()->write(wire::frameMessage(wire::Message::hello(QString::fromLatin1(kMain), QString::fromLatin1(kMainGuid), QString())));
        bad.back()->write(QByteArray::fromHex("7fffffff"));
        bad.back()->waitForBytesWritten(1000);
        // After a good hello: a chunk of a frame (only replies come in chunks; the server reads none).
        open();
        bad.back()->write(wire::frameMessage(wire::Message::hello(QString::fromLatin1(kMain), QString::fromLatin1(kMainGuid), QString())));
        bad.back()->write(wire::chunkHead(3) + "abc" + wire::frame("x"));
        bad.back()->waitForBytesWritten(1000);
        // Half-open: two bytes of a header, and many that never send anything (half of them not even a handshake).
        open();
        bad.back()->write("\x00\x00", 2);
        bad.back()->waitForBytesWritten(1000);
        for (int i = 0; i < 20; ++i) open();
        for (int i = 0; i < 20; ++i) openPlain();

        Client c(server.port());
        c.bind();
        QVERIFY(readUnits(c.main).rows.size() > 0);
        // A bad message inside a good connection answers an exception and the connection lives on.
        QSslSocket s;
        QVERIFY(connectEncrypted(s, server.port()));
        s.write(wire::frameMessage(wire::Message::hello(QString::fromLatin1(kQuery), QString::fromLatin1(kQueryGuid), QString())));
        s.write(wire::frame(QByteArray("\xff\xff\xff", 3)));
        wire::FrameBuffer fb;
        QByteArray payload;
        QString err;
        int frames = 0;
        QElapsedTimer t;
        t.start();
        wire::Message last;
        while (frames < 2 && t.elapsed() < 10000) {
            if (s.bytesAvailable() == 0) s.waitForReadyRead(500);
            fb.append(s.readAll());
            while (fb.take(&payload, &err) == wire::FrameBuffer::Result::Frame) {
                ++frames;
                QVERIFY(wire::decodeMessage(payload, &last, &err));
            }
        }
        QCOMPARE(frames, 2);
        QCOMPARE(last.kind, wire::MessageKind::Exception);

        // Every hostile connection is closed by the server within its I/O time.
        QElapsedTimer w;
        w.start();
        for (auto& b : bad) {
            while (b->state() == QAbstractSocket::ConnectedState && w.elapsed() < 15000) b->waitForDisconnected(200);
            QVERIFY(b->state() != QAbstractSocket::ConnectedState);
        }
        QVERIFY(server.running());
        QVERIFY(readUnits(c.main).rows.size() > 0);
    }

    void sessionSharedAndIdentityFromSession() {
        // What this case logs (earlier cases log refused statements that name the column on purpose).
        const qsizetype logged = server.stderrText().size();
        Client a(server.port());
        a.bind();
        QCOMPARE(a.main.sessionId().size(), 32);  // issued by the server
        // The query connection of the same session sees the binding made on the main one.
        DataPacket p;
        QVERIFY(querySql(a.query, kDb, QStringLiteral("select count(*) from STM_USR"), &p));
        QCOMPARE(a.query.sessionId(), a.main.sessionId());
        Client other(server.port());
        QVERIFY(!querySql(other.query, kDb, QStringLiteral("select count(*) from STM_USR"), &p));
        QVERIFY(other.query.sessionId() != a.main.sessionId());
        const QByteArray log = server.stderrText();
        QVERIFY(log.contains("connection"));
        QVERIFY(!log.mid(logged).contains("PWD"));
    }

    // Both connections break and the client reconnects with its session id: the log-in is still there.
    // A session without a logged-in user is not kept: its id starts a new, empty session.
    void reconnectKeepsTheLogIn() {
        QString session, anonymous;
        DataPacket p;
        const qsizetype logged = server.stderrText().size();
        {
            Client a(server.port());
            a.bind();
            session = a.main.sessionId();
            Client b(server.port());
            QVERIFY(querySql(b.query, kDb, QStringLiteral("select 1"), &p) == false);
            anonymous = b.query.sessionId();
            a.main.close();
            a.query.close();
        }
        // The server has released the sessions once it logged the end of every connection opened above.
        const auto allClosed = [&] {
            const QString log = QString::fromUtf8(server.stderrText().mid(logged));
            static const QRegularExpression opened(QStringLiteral(R"(connection (\S+) \S+ session )"));
            int n = 0;
            for (auto m = opened.globalMatch(log); m.hasNext(); ++n)
                if (!log.contains(QStringLiteral("connection %1 closed\n").arg(m.next().captured(1)))) return false;
            return n > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allClosed(), 30000);
        Client again(server.port(), session);
        QVERIFY(querySql(again.query, kDb, QStringLiteral("select count(*) from STM_USR"), &p));
        QCOMPARE(again.query.sessionId(), session);
        Client stranger(server.port(), anonymous);
        QVERIFY(!querySql(stranger.query, kDb, QStringLiteral("select count(*) from STM_USR"), &p));
        QVERIFY(stranger.query.sessionId() != anonymous);
    }
};

QTEST_GUILESS_MAIN(AppServerTest)
#include "test_server.moc"
