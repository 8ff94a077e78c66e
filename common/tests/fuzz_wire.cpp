// libFuzzer entry: every input must decode to a value or an error, nothing else.
#include "Wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    belq::Variant v;
    QString err;
    if (belq::wire::decodeValue(bytes, &v, &err)) belq::wire::encodeValue(v);
    belq::wire::Message m;
    if (belq::wire::decodeMessage(bytes, &m, &err)) {
        // A decoded message encodes again to one that decodes the same way (unchanged marks included).
        belq::wire::Message again;
        if (!belq::wire::decodeMessage(belq::wire::encodeMessage(m), &again, &err) || again.unchangedArgs != m.unchangedArgs) __builtin_trap();
    }
    belq::wire::FrameBuffer fb;
    fb.append(bytes);
    QByteArray payload;
    while (fb.take(&payload, &err) == belq::wire::FrameBuffer::Result::Frame) {
    }
    // As frames with width hints arrive in pieces: the rows decoded ahead change nothing in what a
    // frame's message decodes to.
    belq::wire::FrameBuffer hinted(true, true);
    belq::wire::EarlyRows early;
    for (qsizetype at = 0; at < bytes.size(); at += 64) {
        hinted.append(bytes.mid(at, 64));
        belq::wire::FrameBuffer::Result r;
        while ((r = hinted.take(&payload, &err)) == belq::wire::FrameBuffer::Result::Frame) {
            early.taken(hinted, payload);
            belq::wire::Message with, without;
            QString errWith, errWithout;
            const bool ok = belq::wire::decodeMessage(payload, &with, &errWith, &early);
            if (ok != belq::wire::decodeMessage(payload, &without, &errWithout) || errWith != errWithout) __builtin_trap();
        }
        if (r == belq::wire::FrameBuffer::Result::Error) break;
        early.advance(hinted, 16);
    }
    return 0;
}
