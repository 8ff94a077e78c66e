#include "FreeLater.h"
#include "Wire.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtTest>

#include <string_view>
#include <thread>

using namespace std::literals;

using namespace belq;
using namespace belq::wire;

Q_DECLARE_METATYPE(belq::Variant)

namespace {

DataPacket samplePacket(int rows) {
    DataPacket p;
    p.fields = {{"IDX", FieldType::Integer, 0, true},    {"NAME", FieldType::WideString, 40, false}, {"PRICE", FieldType::Float, 0, false},
                {"BILLDATE", FieldType::Date, 0, false}, {"AUDIT", FieldType::Boolean, 0, false},    {"PIC", FieldType::Blob, 0, false}};
    for (int i = 0; i < rows; ++i) {
        p.rows.push_back({Variant(int32_t(i + 1)), Variant(QStringLiteral("货品%1").arg(i)), Variant(i * 1.25), Variant(QDate(2026, 1, 1).addDays(i % 365)),
                          Variant(i % 2 == 0), i % 3 ? Variant() : Variant(QByteArray("\x00\x01", 2))});
    }
    return p;
}

DeltaPacket sampleDelta() {
    DeltaPacket d;
    d.table = QStringLiteral("BEIM_GOODS");
    d.fields = {{"IDX", FieldType::Integer, 0, true}, {"NAME", FieldType::String, 20, false}};
    d.rows.push_back({ChangeKind::Insert, {}, {Variant(), Variant("新")}, {}});
    d.rows.push_back({ChangeKind::Modify, {Variant(int32_t(7)), Variant("旧")}, {Variant(int32_t(7)), Variant("改")}, {false, true}});
    d.rows.push_back({ChangeKind::Delete, {Variant(int32_t(9)), Variant("删")}, {}, {}});
    return d;
}

// Texts that repeat down a column, alternate, change by one byte, or repeat another column's text.
DataPacket repeatingTexts() {
    DataPacket p;
    p.fields = {{"KIND", FieldType::WideString, 20, false}, {"CODE", FieldType::String, 20, false}, {"NOTE", FieldType::WideString, 50, false}};
    const char* kinds[] = {"销售单", "销售单", "收款单", "销售单", "", "", "销售单"};
    const char* codes[] = {"A1", "A1", "A2", "销售单", "A1", "", "A1"};
    for (int i = 0; i < 7; ++i)
        p.rows.push_back({Variant(QString::fromUtf8(kinds[i])), i == 4 ? Variant() : Variant(QString::fromUtf8(codes[i])),
                          i % 2 ? Variant(int32_t(i)) : Variant(QStringLiteral("备注"))});
    return p;
}

// Cells past a writer's block (PacketWriter::kBlock): rows that fill blocks, then a text longer than a
// block, then more rows.
DataPacket pastBlocks() {
    DataPacket p;
    p.fields = {{"IDX", FieldType::Integer, 0, true}, {"NOTE", FieldType::WideString, 0, false}};
    const auto row = [&](int i, const QString& note) { p.rows.push_back({Variant(int32_t(i)), Variant(note)}); };
    for (int i = 0; i < 40000; ++i) row(i, QStringLiteral("第%1行的备注，写满几块").arg(i));
    row(-1, QString(int(PacketWriter::kBlock * 3 / 4), QChar(u'长')));
    for (int i = 0; i < 100; ++i) row(i, QStringLiteral("后%1").arg(i));
    return p;
}

// Cells of every scalar kind and head size in packet rows.
DataPacket everyScalar() {
    DataPacket p;
    for (int f = 0; f < 6; ++f) p.fields.append({QStringLiteral("F%1").arg(f), FieldType::WideString, 10, false});
    p.rows.push_back(
        {Variant(int32_t(0)), Variant(int32_t(23)), Variant(int32_t(24)), Variant(int32_t(65536)), Variant(int32_t(INT32_MAX)), Variant(int32_t(INT32_MIN))});
    p.rows.push_back({Variant(int64_t(5)), Variant(int64_t(INT64_MAX)), Variant(int64_t(INT64_MIN)), Variant(-0.0), Variant(1e308), Variant(-24)});
    p.rows.push_back({Variant(true), Variant(false), Variant(), Variant(QDateTime(QDate(2026, 12, 14), QTime(1, 2, 3, 4))), Variant(QDate(1899, 12, 30)),
                      Variant(QByteArray("\x01", 1))});
    return p;
}

// One value of every kind and head size: its encoding below is the wire format and must not change.
Variant goldenValue() {
    DataPacket p;
    p.fields = {{"IDX", FieldType::Integer, 0, true}, {"名称", FieldType::WideString, 40, false}, {"D", FieldType::DateTime, 0, false}};
    p.rows.push_back({Variant(int32_t(1)), Variant(QStringLiteral("销售单")), Variant(QDateTime(QDate(2026, 12, 14), QTime(0, 0)))});
    p.rows.push_back({Variant(int32_t(-70000)), Variant(QString()), Variant()});
    DeltaPacket d;
    d.table = QStringLiteral("T");
    d.fields = {{"A", FieldType::Integer, 0, false}, {"B", FieldType::String, 9, false}};
    d.rows.push_back({ChangeKind::Insert, {}, {Variant(int32_t(1)), Variant("x")}, {}});
    d.rows.push_back({ChangeKind::Modify, {Variant(int32_t(2)), Variant("y")}, {Variant(int32_t(2)), Variant("z")}, {false, true}});
    d.rows.push_back({ChangeKind::Delete, {Variant(int32_t(3)), Variant("w")}, {}, {}});
    const QChar lone[] = {QChar(u'a'), QChar(char16_t(0xD800)), QChar(u'b')};
    return Variant(VariantList{Variant(),
                               Variant(true),
                               Variant(false),
                               Variant(int32_t(0)),
                               Variant(int32_t(23)),
                               Variant(int32_t(24)),
                               Variant(int32_t(255)),
                               Variant(int32_t(256)),
                               Variant(int32_t(65535)),
                               Variant(int32_t(65536)),
                               Variant(int32_t(INT32_MAX)),
                               Variant(int32_t(-1)),
                               Variant(int32_t(-24)),
                               Variant(int32_t(-25)),
                               Variant(int32_t(INT32_MIN)),
                               Variant(int64_t(5)),
                               Variant(int64_t(INT64_MIN)),
                               Variant(-1234.5678),
                               Variant(QString()),
                               Variant("abc"),
                               Variant(QString(300, QLatin1Char('q'))),
                               Variant(QStringLiteral("销售单")),
                               Variant(QStringLiteral("a\U0001F600b")),
                               Variant(QString(lone, 3)),
                               Variant(QDateTime(QDate(1899, 12, 30), QTime(1, 2, 3, 4))),
                               Variant(QByteArray("\x00\xff", 2)),
                               Variant(std::move(p)),
                               Variant(std::move(d))});
}

// A reply with the unchanged mark at two of its arguments.
QByteArray markedReply() {
    Message m = Message::reply({Variant(int32_t(1)), Variant(sampleDelta()), Variant(false), Variant("e")});
    m.unchangedArgs = {1, 3};
    return encodeMessage(m);
}

QByteArray head(uint8_t major, uint64_t v) {
    QByteArray out;
    out.append(char((major << 5) | 27));
    for (int s = 56; s >= 0; s -= 8) out.append(char(v >> s));
    return out;
}

// A reply whose packet (argument 1) has its cells sent ahead in chunks of its frame, cut at `cut` rows
// (empty pieces send nothing): the chunks, and the rest of the frame (what follows the cells, then the
// message up to them). `plain` is the message the whole frame carries.
struct AheadReply {
    QByteArray ahead, rest, plain;
    size_t restParts = 0;
};
AheadReply aheadReply(const DataPacket& p, const Variant& first, const std::vector<size_t>& cut, const Variant& before = Variant()) {
    AheadReply out;
    out.plain = encodeMessage(Message::reply({first, Variant(p), Variant("tail"), before}));
    auto packet = std::make_shared<EncodedPacket>();
    packet->fields = p.fields;
    packet->rows = qint64(p.rows.size());
    packet->sentAhead = true;
    for (size_t k = 0; k + 1 < cut.size(); ++k) {
        PacketWriter piece(p.fields);
        for (size_t r = cut[k]; r < cut[k + 1]; ++r) {
            for (const Variant& v : p.rows[r]) piece.value(v);
            piece.endRow();
        }
        const QByteArray cells = piece.takeCells();
        if (!cells.isEmpty()) out.ahead += chunkHead(cells.size()) + cells;
    }
    Message reply = Message::reply({first, Variant(), Variant("tail"), before});
    reply.encodedArgs.emplace_back(1, packet);
    const std::vector<QByteArray> parts = frameMessageParts(reply);
    out.restParts = parts.size();
    for (const QByteArray& part : parts) out.rest += part;
    return out;
}
}  // namespace

class TestWire : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data() {
        QTest::addColumn<Variant>("value");
        QTest::newRow("null") << Variant();
        QTest::newRow("true") << Variant(true);
        QTest::newRow("false") << Variant(false);
        QTest::newRow("int32 min") << Variant(int32_t(INT32_MIN));
        QTest::newRow("int32 max") << Variant(int32_t(INT32_MAX));
        QTest::newRow("int64 small stays int64") << Variant(int64_t(5));
        QTest::newRow("int64 min") << Variant(int64_t(INT64_MIN));
        QTest::newRow("double") << Variant(-1234.5678);
        QTest::newRow("chinese text") << Variant(QStringLiteral("插入了重复记录"));
        QTest::newRow("empty text") << Variant(QString());
        QTest::newRow("text led by U+FEFF") << Variant(QStringLiteral("\uFEFF编号"));
        QTest::newRow("date-time ms") << Variant(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 58, 999)));
        QTest::newRow("early date") << Variant(QDate(1899, 12, 30));
        QTest::newRow("bytes") << Variant(QByteArray("\x00\xff\x10", 3));
        QTest::newRow("nested arrays") << Variant(VariantList{Variant(int32_t(1)), Variant(VariantList{Variant("a"), Variant(VariantList{})})});
        QTest::newRow("packet 0 rows") << Variant(samplePacket(0));
        QTest::newRow("packet 10000 rows") << Variant(samplePacket(10000));
        QTest::newRow("delta") << Variant(sampleDelta());
        QTest::newRow("packet with repeating texts") << Variant(repeatingTexts());
        QTest::newRow("packet of every scalar") << Variant(everyScalar());
        QTest::newRow("packet in array") << Variant(VariantList{Variant(samplePacket(3)), Variant(sampleDelta())});
    }
    void roundTrip() {
        QFETCH(Variant, value);
        Variant back;
        QString err;
        QVERIFY2(decodeValue(encodeValue(value), &back, &err), qPrintable(err));
        QCOMPARE(back.kind(), value.kind());
        QVERIFY(back == value);
    }

    // Texts outside the basic plane and an unpaired surrogate (which goes as U+FFFD), the heads of
    // every size, the tags of our own, packets and deltas, byte for byte.
    void encodingIsStable() {
        const QByteArray golden = QByteArray::fromHex(
            "981cf6f5f40017181818ff19010019ffff1a000100001a7fffffff203738183a7fffffffd99c4105d99c413b7ffffffffffffffffbc0934a456d5cfaad6063616263"
            "79012c" +
            QByteArray(300, 'q').toHex() +
            "7a00000009e99480e594aee58d957a0000000661f09f9880627a0000000561efbfbd62d99c421b00003680b61acafc4200ffd99c4383838463494458"
            "0300f5847a00000006e5908de7a7b0021828f48461440a00f40286017a00000009e99480e594aee58d95d99c421b00003a25840634003a0001116f60f6"
            "d99c44836154828461410300f48461420109f48384018082016178408402820261798202617a41028403820361778040");
        QCOMPARE(encodeValue(goldenValue()).toHex(), golden.toHex());
        QByteArray appended("prefix");
        encodeValue(goldenValue(), appended);
        QCOMPARE(appended, QByteArray("prefix") + golden);
        QCOMPARE(frameMessage(Message::reply({goldenValue()})), frame(encodeMessage(Message::reply({goldenValue()}))));
    }

    // An unpaired surrogate at the end of a text goes as U+FFFD as one in the middle does, as a value
    // and as a cell of a packet written row by row.
    void unpairedSurrogateAtTheEnd() {
        for (const char16_t last : {char16_t(0xD800), char16_t(0xDC00)}) {
            const QChar chars[] = {QChar(u'销'), QChar(last)};
            const QString text(chars, 2);
            Variant back;
            QString err;
            QVERIFY2(decodeValue(encodeValue(Variant(text)), &back, &err), qPrintable(err));
            QCOMPARE(back.toString(), QStringLiteral("销\uFFFD"));
            PacketWriter w({FieldDef{QStringLiteral("T"), FieldType::WideString, 10, false}});
            w.text(text);
            w.endRow();
            const Message m = Message::reply({Variant()});
            Message withPacket = m;
            withPacket.encodedArgs.emplace_back(0, w.take());
            Message decoded;
            QVERIFY2(decodeMessage(encodeMessage(withPacket), &decoded, &err), qPrintable(err));
            QVERIFY(decoded.args[0].packet());
            QCOMPARE(decoded.args[0].packet()->rows.at(0).at(0).toString(), QStringLiteral("销\uFFFD"));
        }
    }

    void dateTimeText() {
        const Variant v(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
        QCOMPARE(v.toString(), QStringLiteral("2026-03-04 05:06:07.089"));
        QCOMPARE(Variant(QDate(2026, 3, 4)).toString(), QStringLiteral("2026-03-04"));
        DateTimeValue dt;
        QVERIFY(DateTimeValue::fromText("2026-03-04 05:06:07.089", &dt));
        QCOMPARE(dt, v.toDateTime());
        QVERIFY(!DateTimeValue::fromText("2026-13-04", &dt));
        // Dates whose milliseconds do not fit in 64 bits become the empty date instead of overflowing.
        QVERIFY(QDate(2000000000, 1, 1).isValid());
        QCOMPARE(DateTimeValue::fromDate(QDate(2000000000, 1, 1)).msecs, 0);
        QCOMPARE(DateTimeValue::fromQDateTime(QDateTime(QDate(-2000000000, 1, 1), QTime(1, 0))).msecs, 0);
        QCOMPARE(DateTimeValue::fromDate(QDate(200000000, 1, 1)).date(), QDate(200000000, 1, 1));
    }

    void messages() {
        const Message msgs[] = {Message::hello("ServerBelq.ServerRDataModule", "{E4DB460D}", "s1"),
                                Message::call("QDataByInt", {Variant(int32_t(1)), Variant(samplePacket(2)), Variant("QBSCEGetTradeunit"), Variant(false)}),
                                Message::reply({Variant(true)}, 0), Message::exception("未知方法")};
        for (const Message& m : msgs) {
            Message back;
            QString err;
            QVERIFY2(decodeMessage(encodeMessage(m), &back, &err), qPrintable(err));
            QCOMPARE(int(back.kind), int(m.kind));
            QCOMPARE(back.objectName, m.objectName);
            QCOMPARE(back.sessionId, m.sessionId);
            QCOMPARE(back.method, m.method);
            QVERIFY(back.args == m.args);
            QCOMPARE(back.text, m.text);
        }
    }

    void framing() {
        FrameBuffer fb;
        const QByteArray a = frame("hello"), b = frame(QByteArray(100000, 'x'));
        const QByteArray all = a + b;
        QByteArray payload;
        // Byte by byte for the first frame, then the rest at once.
        for (int i = 0; i < a.size() - 1; ++i) {
            fb.append(all.constData() + i, 1);
            QCOMPARE(fb.take(&payload, nullptr), FrameBuffer::Result::NeedMore);
        }
        fb.append(all.mid(a.size() - 1));
        QCOMPARE(fb.take(&payload, nullptr), FrameBuffer::Result::Frame);
        QCOMPARE(payload, QByteArray("hello"));
        QCOMPARE(fb.take(&payload, nullptr), FrameBuffer::Result::Frame);
        QCOMPARE(payload.size(), 100000);
        QCOMPARE(fb.take(&payload, nullptr), FrameBuffer::Result::NeedMore);
        // A drained buffer takes the next frames, one of them in two pieces with the start of another.
        const QByteArray c = frame(QByteArray(70000, 'c')), d = frame("d");
        fb.append(c.left(10));
        QCOMPARE(fb.take(&payload, nullptr), FrameBuffer::Result::NeedMore);
        fb.append(c.mid(10) + d.left(2));
        QCOMPARE(fb.take(&payload, nullptr), FrameBuffer::Result::Frame);
        QCOMPARE(payload, QByteArray(70000, 'c'));
        QCOMPARE(fb.take(&payload, nullptr), FrameBuffer::Result::NeedMore);
        fb.append(d.mid(2));
        QCOMPARE(fb.take(&payload, nullptr), FrameBuffer::Result::Frame);
        QCOMPARE(payload, QByteArray("d"));
        QCOMPARE(fb.buffered(), qsizetype(0));

        FrameBuffer over;
        over.append(QByteArray("\x04\x00\x00\x01", 4));  // 64 MiB + 1
        QString err;
        QCOMPARE(over.take(&payload, &err), FrameBuffer::Result::Error);
        QVERIFY(!err.isEmpty());
    }

    // A reply whose packet's cells went ahead in chunks of its frame (a client of protocol 3): read whole,
    // byte by byte or after a dropped answer, the frame is the message the plain frame carries; a plain
    // frame before and after it reads as before. The last part may be longer than the room kept for it.
    void chunkedFrames() {
        for (const bool longHead : {false, true}) {
            const DataPacket p = samplePacket(900);
            const Variant first = longHead ? Variant(QString(6000, QLatin1Char('h'))) : Variant(int32_t(7));
            // The cells in three pieces, the middle one empty (it sends nothing).
            const AheadReply r = aheadReply(p, first, {0, 400, 400, p.rows.size()});
            const QByteArray &ahead = r.ahead, &rest = r.rest, &plain = r.plain;
            QCOMPARE(r.restParts, size_t(2));  // what follows the cells, then the message up to them
            // An answer begun and dropped, the chunked frame, then a plain one.
            const QByteArray dropped = chunkHead(5) + "xxxxx" + chunkHead(3) + "yyy" + dropChunk();
            const QByteArray stream = frame("before") + dropped + ahead + rest + frame("after");
            // Appended, or written into the room the buffer makes (as the client reads its socket).
            for (const qsizetype step : {qsizetype(1), qsizetype(7000), stream.size(), -qsizetype(1), -qsizetype(5000)}) {
                FrameBuffer fb;
                QList<QByteArray> got;
                for (qsizetype i = 0; i < stream.size();) {
                    if (step > 0) {
                        fb.append(stream.mid(i, step));
                        i += step;
                    } else {
                        qsizetype n = 0;
                        char* at = fb.room(std::min(-step, stream.size() - i), &n);
                        QVERIFY(n > 0);
                        const qsizetype k = step == -1 ? n : std::max<qsizetype>(1, n / 2);  // fewer than the room, too
                        std::memcpy(at, stream.constData() + i, size_t(k));
                        fb.received(k);
                        i += k;
                    }
                    QByteArray payload;
                    QString err;
                    FrameBuffer::Result r;
                    while ((r = fb.take(&payload, &err)) == FrameBuffer::Result::Frame) got << payload;
                    QVERIFY2(r == FrameBuffer::Result::NeedMore, qPrintable(err));
                }
                QCOMPARE(got.size(), 3);
                QCOMPARE(got[0], QByteArray("before"));
                QCOMPARE(got[1].toHex(), plain.toHex());
                QCOMPARE(fb.lastChunkBytes(), qsizetype(0));
                QCOMPARE(got[2], QByteArray("after"));
                QCOMPARE(fb.buffered(), qsizetype(0));
                Message back;
                QString err;
                QVERIFY2(decodeMessage(got[1], &back, &err), qPrintable(err));
                QVERIFY(back.args[1] == Variant(p));
            }
        }
    }

    // Rows decoded while a hinted chunked frame arrives (EarlyRows) give the message decoded without
    // them, whatever the steps the bytes come in and however many rows each step decodes: with a last
    // part longer than the room kept for it (the chunks move), a hint that is not the packet's width,
    // another packet before the one sent ahead, a dropped answer before, and cells that do not decode
    // (the same error either way).
    void rowsDecodedAhead_data() {
        QTest::addColumn<int>("hintDelta");
        QTest::addColumn<bool>("longHead");
        QTest::addColumn<bool>("packetBefore");
        QTest::addColumn<int>("spoilRow");
        QTest::newRow("rows ahead") << 0 << false << false << -1;
        QTest::newRow("a long last part") << 0 << true << false << -1;
        QTest::newRow("a packet before") << 0 << false << true << -1;
        QTest::newRow("a hint of another width") << 1 << false << false << -1;
        QTest::newRow("a bad text in row 700") << 0 << false << false << 700;
        QTest::newRow("a bad text in the last row") << 0 << true << false << 899;
    }
    void rowsDecodedAhead() {
        QFETCH(int, hintDelta);
        QFETCH(bool, longHead);
        QFETCH(bool, packetBefore);
        QFETCH(int, spoilRow);
        DataPacket p = samplePacket(900);
        const QString marker = QStringLiteral("ZZZZ");
        if (spoilRow >= 0) p.rows[size_t(spoilRow)][1] = Variant(marker);
        const Variant first = longHead ? Variant(QString(6000, QLatin1Char('h'))) : Variant(int32_t(7));
        const AheadReply r = aheadReply(p, first, {0, 250, 250, 600, p.rows.size()}, packetBefore ? Variant(samplePacket(3)) : Variant());
        const QByteArray dropped = widthHint(6) + chunkHead(5) + "xxxxx" + dropChunk();
        QByteArray stream = frame("before") + dropped + widthHint(int(p.fields.size()) + hintDelta) + r.ahead + r.rest;
        QByteArray plain = r.plain;
        if (spoilRow >= 0) {
            // "ZZZZ" (4 ASCII bytes) becomes an overlong form, which no reader accepts.
            for (QByteArray* b : {&stream, &plain}) {
                const qsizetype at = b->indexOf("ZZZZ");
                QVERIFY(at > 0);
                b->replace(at, 2, "\xC0\xAF");
            }
        }
        Message want;
        QString wantErr;
        const bool wantOk = decodeMessage(plain, &want, &wantErr);
        QCOMPARE(wantOk, spoilRow < 0);
        for (const qsizetype step : {qsizetype(1), qsizetype(333), qsizetype(16384), stream.size()}) {
            for (const int maxRows : {1, 256, INT_MAX}) {
                FrameBuffer fb(true, true);
                EarlyRows early;
                QList<QByteArray> got;
                qsizetype mostAhead = 0;
                for (qsizetype i = 0; i < stream.size(); i += step) {
                    qsizetype n = 0;
                    const qsizetype k = std::min(step, stream.size() - i);
                    char* at = fb.room(k, &n);
                    std::memcpy(at, stream.constData() + i, size_t(n));
                    fb.received(n);
                    if (n < k) fb.append(stream.constData() + i + n, k - n);
                    QByteArray payload;
                    QString err;
                    FrameBuffer::Result res;
                    while ((res = fb.take(&payload, &err)) == FrameBuffer::Result::Frame) {
                        if (!got.isEmpty()) early.taken(fb, payload);
                        got << payload;
                    }
                    QVERIFY2(res == FrameBuffer::Result::NeedMore, qPrintable(err));
                    while (early.advance(fb, maxRows)) {
                    }
                    mostAhead = std::max(mostAhead, early.rows());
                }
                QCOMPARE(got.size(), 2);
                QCOMPARE(got[1].toHex(), plain.toHex());
                if (step < stream.size() && hintDelta == 0) QVERIFY(mostAhead > 0);
                Message m;
                QString err;
                QCOMPARE(decodeMessage(got[1], &m, &err, &early), wantOk);
                if (!wantOk) {
                    QCOMPARE(err, wantErr);
                    continue;
                }
                QCOMPARE(m.args.size(), want.args.size());
                for (size_t a = 0; a < m.args.size(); ++a) QVERIFY2(m.args[a] == want.args[a], qPrintable(QString::number(a)));
                // The texts read from the rows that were decoded ahead point into the message's bytes.
                const DataPacket& back = *m.args[1].packet();
                QCOMPARE(back.rows[5][1].toString(), QStringLiteral("货品5"));
                QCOMPARE(back.rows[899][1].toString(), QStringLiteral("货品899"));
            }
        }
    }

    // Mutated hinted frames: whatever a frame holds, the rows decoded ahead change nothing in what its
    // message decodes to, or in the error it gives.
    void rowsDecodedAheadFromMutatedFrames() {
        QRandomGenerator rng(777);
        DataPacket p = everyScalar();
        for (const auto& row : samplePacket(40).rows) p.rows.push_back(row);
        const AheadReply r = aheadReply(p, Variant(int32_t(7)), {0, 2, 20, p.rows.size()});
        const QByteArray seed = widthHint(int(p.fields.size())) + r.ahead + r.rest;
        int decoded = 0, taken = 0;
        for (int i = 0; i < 3000; ++i) {
            QByteArray stream = seed;
            // Flips in the cells and the last part, never in the length words (they would only end the frame).
            const int flips = 1 + rng.bounded(3);
            for (int f = 0; f < flips; ++f) {
                const qsizetype at = 14 + rng.bounded(int(stream.size() - 14));
                stream[at] = char(rng.bounded(256));
            }
            FrameBuffer fb(true, true);
            EarlyRows early;
            const qsizetype step = 1 + rng.bounded(300);
            QByteArray payload;
            bool frame = false, failed = false;
            for (qsizetype at = 0; at < stream.size() && !frame && !failed; at += step) {
                fb.append(stream.mid(at, step));
                QString err;
                switch (fb.take(&payload, &err)) {
                    case FrameBuffer::Result::Frame:
                        early.taken(fb, payload);
                        frame = true;
                        break;
                    case FrameBuffer::Result::Error:
                        failed = true;
                        break;
                    case FrameBuffer::Result::NeedMore:
                        early.advance(fb, 1 + rng.bounded(8));
                        break;
                }
            }
            if (!frame) continue;
            Message with, without;
            QString errWith, errWithout;
            const qsizetype ahead = early.rows();
            const bool okWith = decodeMessage(payload, &with, &errWith, &early);
            const bool okWithout = decodeMessage(payload, &without, &errWithout);
            QCOMPARE(okWith, okWithout);
            QCOMPARE(errWith, errWithout);
            if (!okWith) continue;
            ++decoded;
            if (ahead > 0) ++taken;
            QCOMPARE(with.args.size(), without.args.size());
            for (size_t a = 0; a < with.args.size(); ++a) QVERIFY(with.args[a] == without.args[a]);
        }
        QVERIFY(decoded > 100);
        QVERIFY(taken > 50);
    }

    // Chunks a reader refuses: beyond the frame limit all parts together, a drop of nothing, and any
    // chunk where chunked frames were not announced. The limit is checked on the length words, before
    // the bytes are waited for.
    void chunkedFramesRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("chunks");
        QTest::addColumn<bool>("hints");
        const QByteArray some = chunkHead(100) + QByteArray(100, 'a');
        auto word = [](quint32 w) {
            QByteArray b(4, '\0');
            qToBigEndian(w, b.data());
            return b;
        };
        QTest::newRow("a chunk over the limit") << chunkHead(kMaxFrame + 1) << true << false;
        QTest::newRow("chunks over the limit") << some + chunkHead(kMaxFrame - 99) << true << false;
        QTest::newRow("last part over the limit") << some + word(quint32(kMaxFrame - 99)) << true << false;
        QTest::newRow("the largest length word") << word(0xFFFFFFFFu) << true << false;
        QTest::newRow("a drop of nothing") << dropChunk() << true << false;
        QTest::newRow("a drop after a drop") << some + dropChunk() + dropChunk() << true << false;
        QTest::newRow("a drop after a frame") << frame("x") + dropChunk() << true << false;
        QTest::newRow("a chunk not announced") << some << false << false;
        QTest::newRow("a drop not announced") << dropChunk() << false << false;
        const auto hint = [&](const QByteArray& body) { return word(quint32(body.size()) | kMoreChunks | kHintChunk) + body; };
        QTest::newRow("a width hint not announced") << widthHint(12) + some << true << false;
        QTest::newRow("a hint of no bytes") << hint("") + some << true << true;
        QTest::newRow("a hint of ten bytes") << hint(QByteArray("\x1b\0\0\0\0\0\0\0\x0c\0", 10)) + some << true << true;
        QTest::newRow("a hint of 0") << hint(QByteArray(1, '\0')) + some << true << true;
        QTest::newRow("a hint of 65536") << hint(QByteArray("\x1a\x00\x01\x00\x00", 5)) + some << true << true;
        QTest::newRow("a hint of -1") << hint("\x20") + some << true << true;
        QTest::newRow("a hint of text") << hint("\x61\x41") + some << true << true;
        QTest::newRow("a hint with a byte after it") << hint(QByteArray("\x0c\x00", 2)) + some << true << true;
        QTest::newRow("a hint after a chunk") << some + widthHint(12) << true << true;
        QTest::newRow("two hints") << widthHint(12) + widthHint(12) + some << true << true;
        QTest::newRow("a drop after a hint alone") << widthHint(12) + dropChunk() << true << true;
    }

    void chunkedFramesRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, chunks);
        QFETCH(bool, hints);
        FrameBuffer fb(chunks, hints);
        fb.append(bytes);
        QByteArray payload;
        QString err;
        FrameBuffer::Result r;
        while ((r = fb.take(&payload, &err)) == FrameBuffer::Result::Frame) {
        }
        QCOMPARE(r, FrameBuffer::Result::Error);
        QVERIFY(!err.isEmpty());
        // Just within the limit: waits for the bytes.
        FrameBuffer within;
        within.append(chunkHead(100) + QByteArray(100, 'a') + chunkHead(kMaxFrame - 100));
        QCOMPARE(within.take(&payload, &err), FrameBuffer::Result::NeedMore);
    }

    void malformed_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = encodeValue(Variant(samplePacket(3)));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated packet") << good.left(good.size() - 1);
        QTest::newRow("trailing byte") << good + '\x00';
        QTest::newRow("huge array count") << head(4, 0xFFFFFFFFFFFFull);
        QTest::newRow("huge text length") << head(3, 0x7FFFFFFFFFFFFFFFull);
        QTest::newRow("indefinite length") << QByteArray("\x9f\x01\xff", 3);
        QTest::newRow("unknown tag") << QByteArray("\xc1\x01", 2);
        QTest::newRow("half float") << QByteArray("\xf9\x3c\x00", 3);
        QTest::newRow("deep nesting") << QByteArray(200, '\x81') + '\x01';
        QTest::newRow("packet with zero fields but rows") << QByteArray("\xd9\x9c\x43\x83\x80\x05\x80", 7);
        QByteArray overflow("\xd9\x9c\x43\x83", 4);
        overflow += QByteArray("\x82", 1);
        for (int i = 0; i < 2; ++i) overflow += QByteArray("\x84\x61\x41\x03\x00\xf4", 6);
        overflow += head(0, 0x8000000000000000ull >> 1);  // rows * width wraps around 64 bits
        overflow += QByteArray("\x80", 1);
        QTest::newRow("row count overflow") << overflow;
        QTest::newRow("array inside packet row") << QByteArray("\xd9\x9c\x43\x83\x81\x84\x61\x41\x03\x00\xf4\x01\x81\x80", 14);
        QTest::newRow("bad field type") << QByteArray("\xd9\x9c\x43\x83\x81\x84\x61\x41\x18\x63\x00\xf4\x00\x80", 14);
        QTest::newRow("invalid UTF-8") << QByteArray("\x63\x61\xff\x62", 4);
        QTest::newRow("UTF-8 cut inside a character") << QByteArray("\x62\xe4\xb8", 3);
        QTest::newRow("invalid UTF-8 in a packet cell") << QByteArray("\xd9\x9c\x43\x83\x81\x84\x61\x41\x02\x00\xf4\x01\x81\x62\xc3\x28", 16);
        QTest::newRow("surrogate in a packet cell") << QByteArray("\xd9\x9c\x43\x83\x81\x84\x61\x41\x02\x00\xf4\x01\x81\x63\xed\xa0\x80", 17);
        QTest::newRow("packet cell text past the end") << QByteArray("\xd9\x9c\x43\x83\x81\x84\x61\x41\x02\x00\xf4\x01\x81\x65\x61\x62", 16);
        QTest::newRow("overlong UTF-8 in a field name") << QByteArray("\xd9\x9c\x43\x83\x81\x84\x62\xc0\x80\x03\x00\xf4\x00\x80", 14);
        QTest::newRow("delta kind 9") << QByteArray("\xd9\x9c\x44\x83\x60\x80\x81\x84\x09\x80\x80\x40", 12);
        // Element budget: refused from the counts, before the values are built.
        const qint64 overBudget = kMaxElements + 1;
        QTest::newRow("array over the element budget") << head(4, uint64_t(overBudget)) + QByteArray(qsizetype(overBudget), '\xf6');
        // One-field packet whose rows, each a container of its own, exceed the budget though its cells do not.
        const qint64 rows = kMaxElements / kContainerWeight;
        QByteArray manyRows("\xd9\x9c\x43\x83\x81\x84\x61\x41\x03\x00\xf4", 11);
        manyRows += head(0, uint64_t(rows)) + head(4, uint64_t(rows)) + QByteArray(qsizetype(rows), '\xf6');
        QTest::newRow("packet rows over the element budget") << manyRows;
    }
    void malformed() {
        QFETCH(QByteArray, bytes);
        Variant v;
        QString err;
        QVERIFY(!decodeValue(bytes, &v, &err));
        QVERIFY(!err.isEmpty());
        if (QByteArray(QTest::currentDataTag()).contains("budget")) QCOMPARE(err, QStringLiteral("too many elements"));
    }

    // A packet written cell by cell is the packet the encoder writes: a reply carrying it in place of
    // an argument is the same bytes as a reply carrying the values; with its texts given as UTF-8 (the
    // database's way, with the shortest heads) the reader still gets the same values back.
    void packetWriterMatchesEncoder() {
        for (const DataPacket& p : {samplePacket(0), samplePacket(300), samplePacket(3000), repeatingTexts(), everyScalar(), pastBlocks()}) {
            const Message plain = Message::reply({Variant(int32_t(7)), Variant(p), Variant("tail")});
            for (const bool asUtf8 : {false, true}) {
                PacketWriter w(p.fields);
                for (const VariantList& row : p.rows) {
                    for (const Variant& v : row) {
                        if (asUtf8 && v.kind() == VariantKind::Text) {
                            const QByteArray u = v.toString().toUtf8();
                            w.utf8(u.constData(), u.size());
                        } else {
                            w.value(v);
                        }
                    }
                    w.endRow();
                }
                QVERIFY(w.fits());
                Message streamed = Message::reply({Variant(int32_t(7)), Variant(), Variant("tail")});
                const std::shared_ptr<const EncodedPacket> e = w.take();
                streamed.encodedArgs.emplace_back(1, e);
                if (!asUtf8) QCOMPARE(frameMessage(streamed).toHex(), frameMessage(plain).toHex());
                // A long answer lies in blocks of at most kBlock, but for a cell longer than that.
                const size_t blocks = 1 + e->moreCells.size();
                QCOMPARE(blocks, p.rows.size() > 40000 ? size_t(4) : size_t(1));
                for (const QByteArray& more : e->moreCells) QVERIFY(more.size() <= PacketWriter::kBlock || more.size() > PacketWriter::kBlock * 2);
                // Sent in parts (the cells of a large packet out of their own buffers: the head, each block but
                // a short last one, the rest), the frame is the same bytes.
                const std::vector<QByteArray> parts = frameMessageParts(streamed);
                QCOMPARE(parts.size(), p.rows.size() > 40000 ? size_t(5) : p.rows.size() == 3000 ? size_t(3) : size_t(1));
                QByteArray joined;
                for (const QByteArray& part : parts) joined += part;
                QCOMPARE(joined.toHex(), frameMessage(streamed).toHex());
                Message back;
                QString err;
                QVERIFY2(decodeMessage(encodeMessage(streamed), &back, &err), qPrintable(err));
                QVERIFY(back.args == plain.args);
                // Written in three pieces whose cells go out one after another (the first, a middle
                // one that may be empty, the rest): the same frame, whole or in parts.
                if (asUtf8) continue;
                auto pieces = std::make_shared<EncodedPacket>();
                pieces->fields = p.fields;
                pieces->rows = qint64(p.rows.size());
                const size_t cut[] = {0, p.rows.size() / 3, p.rows.size() / 3, p.rows.size()};
                for (int k = 0; k < 3; ++k) {
                    PacketWriter piece(p.fields);
                    for (size_t r = cut[k]; r < cut[k + 1]; ++r) {
                        for (const Variant& v : p.rows[r]) piece.value(v);
                        piece.endRow();
                    }
                    (k == 0 ? pieces->cells : pieces->moreCells.emplace_back()) = piece.takeCells();
                }
                Message inPieces = Message::reply({Variant(int32_t(7)), Variant(), Variant("tail")});
                inPieces.encodedArgs.emplace_back(1, pieces);
                QCOMPARE(frameMessage(inPieces).toHex(), frameMessage(plain).toHex());
                QByteArray pieceParts;
                for (const QByteArray& part : frameMessageParts(inPieces)) pieceParts += part;
                QCOMPARE(pieceParts.toHex(), frameMessage(plain).toHex());
            }
        }
    }

    // The unchanged mark: a reply may carry it at any argument position (an encoded answer wins over a
    // mark asked for at its position); decoded, the position is listed and its argument is null.
    void unchangedMarkInReplies() {
        const DataPacket answer = samplePacket(3);
        PacketWriter w(answer.fields);
        for (const VariantList& row : answer.rows) {
            for (const Variant& v : row) w.value(v);
            w.endRow();
        }
        Message reply = Message::reply({Variant(samplePacket(2)), Variant(), Variant(sampleDelta()), Variant(true), Variant("x")});
        reply.encodedArgs.emplace_back(1, w.take());
        reply.unchangedArgs = {0, 1, 2, 4};
        const QByteArray bytes = encodeMessage(reply);
        // [3, 0, [mark, packet, mark, true, mark]]
        QCOMPARE(bytes.left(5).toHex(), QByteArray("830300"
                                                   "85"
                                                   "f7"));
        QCOMPARE(bytes.right(2).toHex(), QByteArray("f5f7"));
        QByteArray joined;
        for (const QByteArray& part : frameMessageParts(reply)) joined += part;
        QCOMPARE(joined.toHex(), frameMessage(reply).toHex());
        Message back;
        QString err;
        QVERIFY2(decodeMessage(bytes, &back, &err), qPrintable(err));
        QCOMPARE(back.unchangedArgs, (std::vector<size_t>{0, 2, 4}));
        QCOMPARE(back.args.size(), size_t(5));
        QVERIFY(back.args[0].isNull() && back.args[2].isNull() && back.args[4].isNull());
        QVERIFY(back.args[1] == Variant(answer));
        QVERIFY(back.args[3] == Variant(true));
        // A reply without marks decodes with none.
        QVERIFY(decodeMessage(encodeMessage(Message::reply({Variant(int32_t(1))})), &back, &err));
        QVERIFY(back.unchangedArgs.empty());
    }

    // The mark is never a value: anywhere but as a reply's argument the message or value is malformed.
    void unchangedMarkElsewhere_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("message");
        // Each case: a message or value with one null (0xF6) where the mark then stands.
        auto marked = [](QByteArray b) {
            const qsizetype at = b.lastIndexOf(char(0xF6));
            Q_ASSERT(at >= 0);
            b[at] = char(0xF7);
            return b;
        };
        DataPacket p;
        p.fields = {FieldDef{QStringLiteral("A"), FieldType::Integer, 0, false}};
        p.rows = {{Variant()}};
        DeltaPacket d;
        d.table = QStringLiteral("T");
        d.fields = p.fields;
        d.rows = {DeltaRow{ChangeKind::Insert, {}, {Variant()}, {}}};
        QTest::newRow("a value") << QByteArray(1, char(0xF7)) << false;
        QTest::newRow("inside an array value") << marked(encodeValue(Variant(VariantList{Variant(int32_t(1)), Variant()}))) << false;
        QTest::newRow("a call's argument") << marked(encodeMessage(Message::call("UDeltaData", {Variant(int32_t(1)), Variant()}))) << true;
        QTest::newRow("inside a reply's array") << marked(encodeMessage(Message::reply({Variant(VariantList{Variant()})}))) << true;
        QTest::newRow("a reply's packet cell") << marked(encodeMessage(Message::reply({Variant(p)}))) << true;
        QTest::newRow("a reply's delta cell") << marked(encodeMessage(Message::reply({Variant(d)}))) << true;
        QTest::newRow("as a reply's status") << QByteArray("\x83\x03\xf7\x80", 4) << true;
        QTest::newRow("as a reply's argument list") << QByteArray("\x83\x03\x00\xf7", 4) << true;
        QTest::newRow("as a hello's version") << marked(encodeMessage(Message::hello("o", "g", "s")).chopped(1) + char(0xF6)) << true;
    }
    void unchangedMarkElsewhere() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, message);
        QString err;
        if (message) {
            Message m;
            QVERIFY(!decodeMessage(bytes, &m, &err));
        } else {
            Variant v;
            QVERIFY(!decodeValue(bytes, &v, &err));
        }
        QVERIFY(!err.isEmpty());
    }

    // Texts from the database are copied as they stand only when the reader accepts them; anything the
    // reader would refuse goes the lenient way, so one bad stored byte never loses the whole answer.
    void databaseTexts_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QByteArray("BL00012 abc");
        QTest::newRow("chinese") << QStringLiteral("销售单 应收").toUtf8();
        QTest::newRow("outside the basic plane") << QStringLiteral("a\U0001F600b").toUtf8();
        QTest::newRow("leading BOM") << QByteArray("\xEF\xBB\xBFx");
        QTest::newRow("U+FFFF") << QByteArray("\xEF\xBF\xBF");
        QTest::newRow("U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF");
        QTest::newRow("NUL inside") << QByteArray("a\0b", 3);
        QTest::newRow("lone continuation") << QByteArray("ab\x80cdefgh");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF");
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF");
        QTest::newRow("overlong four bytes") << QByteArray("\xF0\x80\x80\xAF");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
        QTest::newRow("F5 lead") << QByteArray("\xF5\x80\x80\x80");
        QTest::newRow("cut off after 7 ascii") << QByteArray("abcdefg\xE9\x94");
        QTest::newRow("latin-1 é") << QByteArray("caf\xE9");
    }
    void databaseTexts() {
        QFETCH(QByteArray, bytes);
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString strictText = strict.decode(bytes);
        QCOMPARE(isValidUtf8(bytes.constData(), bytes.size()), !strict.hasError());

        DataPacket p;
        p.fields = {{"T", FieldType::WideString, 50, false}};
        p.rows.push_back({Variant(QString::fromUtf8(bytes))});
        PacketWriter w(p.fields);
        w.utf8(bytes.constData(), bytes.size());
        w.endRow();
        Message streamed = Message::reply({Variant()});
        streamed.encodedArgs.emplace_back(0, w.take());
        Message back;
        QString err;
        QVERIFY2(decodeMessage(encodeMessage(streamed), &back, &err), qPrintable(err));
        QVERIFY(back.args[0].packet());
        QCOMPARE(back.args[0].packet()->rows[0][0].toString(), strict.hasError() ? QString::fromUtf8(bytes) : strictText);
    }

    // The texts of a decoded packet stay in the received bytes until read. Re-encoded they are the
    // same bytes; a value copied out of the packet, or a copy of the packet, lives on after the packet
    // and the bytes are gone; bytes the decoder does not own (raw data) are not referred to afterwards.
    void packetTextsInReceivedBytes() {
        DataPacket p;
        p.fields = {{"T", FieldType::WideString, 50, false}, {"N", FieldType::Integer, 0, false}};
        const QString texts[] = {QStringLiteral("BL00012"),      QString(),
                                 QStringLiteral("销售单 应收"),  QStringLiteral("\uFEFF编号"),
                                 QStringLiteral("a\U0001F600b"), QString::fromUtf8("a\0b", 3),
                                 QString(200, QLatin1Char('x'))};
        for (const QString& t : texts) p.rows.push_back({Variant(t), Variant(int32_t(p.rows.size()))});
        const Variant original(p);
        const QByteArray encoded = encodeValue(original);

        QByteArray bytes = encoded;
        bytes.detach();
        auto back = std::make_unique<Variant>();
        QString err;
        QVERIFY2(decodeValue(bytes, back.get(), &err), qPrintable(err));
        QCOMPARE(encodeValue(*back), encoded);
        QVERIFY(*back == original);
        QVERIFY(original == *back);
        const DataPacket& got = *back->packet();
        QVERIFY(!got.storage.isNull());
        QCOMPARE(got.rows[2][0].kind(), VariantKind::Text);
        QVERIFY(got.rows[2][0] == got.rows[2][0]);
        QVERIFY(got.rows[2][0] != got.rows[3][0]);
        QCOMPARE(got.rows[0][0].toBytes(), QByteArray("BL00012"));
        QCOMPARE(got.rows[5][0].toString(), QString::fromUtf8("a\0b", 3));

        std::vector<Variant> copies;
        for (const VariantList& row : got.rows) copies.push_back(row[0]);
        const DataPacket copy = got;
        back.reset();
        bytes = QByteArray();
        for (size_t i = 0; i < copies.size(); ++i) {
            QCOMPARE(copies[i].toString(), texts[i]);
            QCOMPARE(copy.rows[i][0].toString(), texts[i]);
        }
        QCOMPARE(encodeValue(Variant(copy)), encoded);

        QByteArray scratch = encoded;
        Variant fromRaw;
        QVERIFY2(decodeValue(QByteArray::fromRawData(scratch.constData(), scratch.size()), &fromRaw, &err), qPrintable(err));
        scratch.fill('\0');
        QCOMPARE(fromRaw.packet()->rows[2][0].toString(), texts[2]);
        QCOMPARE(encodeValue(fromRaw), encoded);

        // A packet without texts keeps no received bytes alive.
        DataPacket numbers;
        numbers.fields = {{"N", FieldType::Integer, 0, false}};
        numbers.rows = {{Variant(int32_t(1))}, {Variant()}};
        Variant n;
        QVERIFY(decodeValue(encodeValue(Variant(numbers)), &n, &err));
        QVERIFY(n.packet()->storage.isNull());

        // Moving such a cell out of its row takes a QString as well.
        QByteArray cell = QStringLiteral("收款单").toUtf8();
        VariantList row;
        row.emplace_back(PacketText{cell.constData(), uint32_t(cell.size()), false});
        Variant moved = std::move(row[0]);
        Variant assigned;
        assigned = row[0];
        cell.fill('?');
        QCOMPARE(moved.toString(), QStringLiteral("收款单"));
        QCOMPARE(assigned.toString(), QStringLiteral("收款单"));
    }

    // A packet's cells, read in place, answer as the general reader does: the same value or the same
    // error, for cells of every head form, every cut of them and single-byte changes, in rows whose
    // texts stay in the received bytes and in rows over raw data.
    void packetCellsReadAsValues() {
        QList<QByteArray> cells;
        for (const VariantList& row : everyScalar().rows)
            for (const Variant& v : row) cells << encodeValue(v);
        for (const QString& t : {QString(), QStringLiteral("abc"), QString(30, QLatin1Char('a')), QString(300, QLatin1Char('b')), QStringLiteral("销售单"),
                                 QStringLiteral("a\U0001F600")})
            cells << encodeValue(Variant(t));
        const std::string_view raw[] = {
            "\x18\x05"sv,
            "\x19\x00\x05"sv,
            "\x1a\x00\x00\x00\x05"sv,
            "\x1b\x00\x00\x00\x00\x00\x00\x00\x05"sv,
            "\x1b\xff\xff\xff\xff\xff\xff\xff\xff"sv,
            "\x3a\x7f\xff\xff\xff"sv,
            "\x3a\x80\x00\x00\x00"sv,
            "\x3b\x80\x00\x00\x00\x00\x00\x00\x00"sv,
            "\x1c"sv,
            "\x3f"sv,
            "\xd9\x9c\x41\x3b\x7f\xff\xff\xff\xff\xff\xff\xff"sv,
            "\xd9\x9c\x41\x1b\x80\x00\x00\x00\x00\x00\x00\x00"sv,
            "\xd9\x9c\x42\x61\x61"sv,
            "\xd9\x9c\x42\xf6"sv,
            "\xd9\x9c\x41\x19\x01\x00"sv,
            "\xd9\x9c\x45\x01"sv,
            "\xd9\x9c\x43\x83\x80\x00\x80"sv,
            "\xd9\x9c\x44\x83\x60\x80\x80"sv,
            "\xc1\x01"sv,
            "\xda\x00\x00\x9c\x41\x01"sv,
            "\x78\x03"
            "abc"sv,
            "\x79\x00\x03"
            "abc"sv,
            "\x7a\x00\x00\x00\x03"
            "abc"sv,
            "\x7b\x00\x00\x00\x00\x00\x00\x00\x03"
            "abc"sv,
            "\x7f\x61\x61\xff"sv,
            "\x62\xc3\xa9"sv,
            "\x63\xe2\x82\xac"sv,
            "\x62\xc0\x80"sv,
            "\x64\xf4\x90\x80\x80"sv,
            "\x43\x01\x02\x03"sv,
            "\x58\x01\x00"sv,
            "\x5f\xff"sv,
            "\x81\x01"sv,
            "\x80"sv,
            "\xa0"sv,
            "\xf7"sv,
            "\xf9\x3c\x00"sv,
            "\xfa\x3f\x80\x00\x00"sv,
            "\xfc"sv,
            "\xff"sv,
        };
        for (std::string_view r : raw) cells << QByteArray(r.data(), qsizetype(r.size()));
        QList<QByteArray> cases;
        for (const QByteArray& c : cells) {
            cases << c;
            for (qsizetype cut = 1; cut < c.size(); ++cut) cases << c.left(cut);
            for (qsizetype i = 0; i < c.size(); ++i)
                for (char x : {'\x01', '\x20', '\x80', '\xff'}) {
                    QByteArray m = c;
                    m[i] = char(m[i] ^ x);
                    cases << m;
                }
        }
        const QByteArray rowHead("\xd9\x9c\x43\x83\x81\x84\x61\x41\x02\x00\xf4\x01\x81", 13);
        for (const QByteArray& c : cases) {
            Variant bare;
            QString bareErr;
            const bool bareOk = decodeValue(c, &bare, &bareErr);
            QByteArray owned = rowHead + c;
            QByteArray scratch = owned;
            for (const QByteArray& bytes : {owned, QByteArray::fromRawData(scratch.constData(), scratch.size())}) {
                Variant inRow;
                QString rowErr;
                const bool rowOk = decodeValue(bytes, &inRow, &rowErr);
                const QByteArray what = c.toHex(' ');
                if (bareOk && (bare.kind() == VariantKind::Array || bare.kind() == VariantKind::Packet || bare.kind() == VariantKind::Delta)) {
                    QVERIFY2(!rowOk, what.constData());
                    QCOMPARE(rowErr, QStringLiteral("nested value inside a packet row"));
                    continue;
                }
                QVERIFY2(rowOk == bareOk, what.constData());
                if (!bareOk && bareErr == QStringLiteral("trailing bytes after value")) continue;  // a row may see a nested value first
                if (bareOk) {
                    QVERIFY2(inRow.packet()->rows[0][0] == bare, what.constData());
                    QCOMPARE(inRow.packet()->rows[0][0].kind(), bare.kind());
                } else {
                    QCOMPARE(rowErr, bareErr);
                }
            }
        }
        // Short texts followed by bytes with the high bit set (the next cell): only the text's own bytes count.
        const QByteArray twoFields("\xd9\x9c\x43\x83\x82\x84\x61\x41\x02\x00\xf4\x84\x61\x42\x07\x00\xf4\x01\x82", 19);
        const QByteArray next("\xfb\xff\xff\xff\xff\xff\xff\xff\xff", 9);
        const char* texts[] = {"\x60",
                               "\x61"
                               "a",
                               "\x67"
                               "abcdefg",
                               "\x68"
                               "abcdefgh",
                               "\x62\xc3\xa9",
                               "\x63\xe2\x82\xac",
                               "\x61\x80",
                               "\x62\xc3\x28",
                               "\x63\xed\xa0\x80",
                               "\x67"
                               "abcdef\xff",
                               "\x68"
                               "abcdefg\xc3",
                               "\x69"
                               "abcdefgh\xff"};
        for (const char* t : texts) {
            const QByteArray cell(t);
            Variant bare, inRow;
            QString bareErr, rowErr;
            const bool bareOk = decodeValue(cell, &bare, &bareErr);
            QCOMPARE(decodeValue(twoFields + cell + next, &inRow, &rowErr), bareOk);
            if (bareOk)
                QCOMPARE(inRow.packet()->rows[0][0].toString(), bare.toString());
            else
                QCOMPARE(rowErr, bareErr);
            if (bareOk) QCOMPARE(encodeValue(inRow), twoFields + encodeValue(bare) + next);
        }
    }

    // The UTF-8 check agrees with the strict decoder on every three-byte lead with every second byte,
    // alone and between other characters.
    void utf8CheckMatchesDecoder() {
        for (int lead = 0xC0; lead <= 0xF4; ++lead)
            for (int second = 0; second <= 0xFF; ++second)
                for (const char third : {'\x80', '\xbf', 'A'}) {
                    const QByteArray ch = QByteArray(1, char(lead)) + char(second) + third;
                    for (const QByteArray& text : {ch, QByteArray("销") + ch + QByteArray("售单ab"), ch + ch + QByteArray("x")}) {
                        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
                        const QString decoded = dec.decode(text);
                        QVERIFY2(isValidUtf8(text.constData(), text.size()) == !dec.hasError(), text.toHex(' ').constData());
                    }
                }
    }

    // A large packet received in a frame outlives the frame buffer and the bytes it arrived in; once its
    // last reference goes (on this thread or others) it is freed in the background, and what was
    // copied out of it stays. A small packet is freed in place.
    void largePacketsFreedInBackground() {
        DataPacket p;
        p.fields = {{"IDX", FieldType::Integer, 0, true},
                    {"NAME", FieldType::WideString, 40, false},
                    {"CODE", FieldType::String, 20, false},
                    {"SUM", FieldType::Float, 0, false}};
        const int rows = int(freelater::kMinCells / 4) + 1;
        for (int i = 0; i < rows; ++i)
            p.rows.push_back({Variant(int32_t(i)), Variant(QStringLiteral("货品%1").arg(i)), Variant(QStringLiteral("G%1").arg(i)), Variant(i * 0.5)});
        const QByteArray frame = frameMessage(Message::reply({Variant(int32_t(1)), Variant(p)}));

        std::vector<std::shared_ptr<const DataPacket>> kept;
        std::vector<Variant> cells;
        for (int k = 0; k < 8; ++k) {
            auto buffer = std::make_unique<FrameBuffer>();
            buffer->append(frame.left(1000));
            buffer->append(frame.mid(1000));
            QByteArray payload;
            QString err;
            QCOMPARE(buffer->take(&payload, &err), FrameBuffer::Result::Frame);
            Message m;
            QVERIFY2(decodeMessage(payload, &m, &err), qPrintable(err));
            buffer.reset();
            payload = QByteArray();
            auto packet = m.args[1].packetPtr();
            QVERIFY(packet);
            QVERIFY(freelater::freedInBackground(packet));
            QVERIFY(!packet->storage.isNull());
            cells.push_back(packet->rows[size_t(k)][1]);
            kept.push_back(std::move(packet));
        }
        // Dropped from two other threads at once, then from this one.
        std::thread a([&] {
            for (size_t i = 0; i < 3; ++i) kept[i].reset();
        });
        std::thread b([&] {
            for (size_t i = 3; i < 6; ++i) kept[i].reset();
        });
        a.join();
        b.join();
        QVERIFY(*kept[6] == p);
        QCOMPARE(encodeValue(Variant(kept[7])), encodeValue(Variant(p)));
        kept.clear();
        freelater::drain();
        for (size_t k = 0; k < cells.size(); ++k) QCOMPARE(cells[k].toString(), QStringLiteral("货品%1").arg(k));

        Variant small;
        QString err;
        QVERIFY(decodeValue(encodeValue(Variant(samplePacket(4))), &small, &err));
        QVERIFY(!freelater::freedInBackground(small.packetPtr()));
        QVERIFY(freelater::freedInBackground(freelater::share(samplePacket(1))));
    }

    // A program that ends with packets still queued (and one released after the thread stopped)
    // exits cleanly.
    void exitWithPacketsQueued() {
        QProcess child;
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/common_freelater_exit"), {});
        QVERIFY2(child.waitForFinished(120000), qPrintable(child.errorString()));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromLocal8Bit(child.readAllStandardError()), QString());
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray("done\n"));
    }

    // The budget still admits large real results: 100,000 rows of 20 fields.
    void largePacketWithinBudget() {
        DataPacket p;
        for (int f = 0; f < 20; ++f) p.fields.append({QStringLiteral("F%1").arg(f), FieldType::Integer, 0, false});
        p.rows.assign(100000, VariantList(20, Variant(int32_t(1))));
        Variant back;
        QString err;
        QVERIFY2(decodeValue(encodeValue(Variant(p)), &back, &err), qPrintable(err));
        QCOMPARE(back.packet()->rows.size(), size_t(100000));
    }

    void malformedMessages() {
        const QByteArray cases[] = {
            encodeValue(Variant(int32_t(1))),                                                                     // not an array
            encodeValue(Variant(VariantList{Variant(int32_t(9)), Variant("x")})),                                 // unknown kind
            encodeValue(Variant(VariantList{Variant(int32_t(2)), Variant(int32_t(5)), Variant(VariantList{})})),  // method not text
            encodeValue(Variant(VariantList{Variant(int32_t(2)), Variant("m"), Variant("not a list")})),
            encodeValue(Variant(VariantList{Variant(int32_t(3)), Variant(int64_t(1) << 40), Variant(VariantList{})})),
        };
        for (const QByteArray& c : cases) {
            Message m;
            QString err;
            QVERIFY(!decodeMessage(c, &m, &err));
        }
    }

    // Random and mutated inputs: always an answer, never a crash.
    void randomInputs() {
        QRandomGenerator rng(12345);
        const QByteArray seeds[] = {encodeValue(Variant(samplePacket(4))), encodeValue(Variant(sampleDelta())),
                                    encodeMessage(Message::call("QDataByInt", {Variant(int32_t(1)), Variant("x")})), markedReply()};
        int decoded = 0;
        for (int i = 0; i < 10000; ++i) {
            QByteArray bytes;
            if (i % 2) {
                bytes.resize(rng.bounded(64));
                for (auto& c : bytes) c = char(rng.bounded(256));
            } else {
                bytes = seeds[i % 4];
                const int flips = 1 + rng.bounded(4);
                for (int f = 0; f < flips; ++f) bytes[rng.bounded(int(bytes.size()))] = char(rng.bounded(256));
                if (rng.bounded(4) == 0) bytes.truncate(rng.bounded(int(bytes.size())));
            }
            Variant v;
            QString err;
            if (decodeValue(bytes, &v, &err)) {
                ++decoded;
                encodeValue(v);
            } else {
                QVERIFY(!err.isEmpty());
            }
            Message m;
            if (decodeMessage(bytes, &m, &err)) {
                // What decodes encodes again to a message that decodes the same, marks included.
                Message again;
                QVERIFY2(decodeMessage(encodeMessage(m), &again, &err), qPrintable(err));
                QCOMPARE(again.unchangedArgs, m.unchangedArgs);
            }
        }
        QVERIFY(decoded < 10000);
    }
};

QTEST_GUILESS_MAIN(TestWire)
#include "tst_wire.moc"
