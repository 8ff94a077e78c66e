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
        if (!belq::wire::decodeMessage(belq::wire::encodeMessage(m), &again, &err) || again.unchangedArgs != m.unchangedArgs)
            __builtin_trap();
    }
    belq::wire::FrameBuffer fb;
    fb.append(bytes);
    QByteArray payload;
    while (fb.take(&payload, &err) == belq::wire::FrameBuffer::Result::Frame) {}
    return 0;
}
