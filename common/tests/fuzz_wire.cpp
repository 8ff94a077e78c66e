// libFuzzer entry: every input must decode to a value or an error, nothing else.
#include "Wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    belq::Variant v;
    QString err;
    if (belq::wire::decodeValue(bytes, &v, &err)) belq::wire::encodeValue(v);
    belq::wire::Message m;
    belq::wire::decodeMessage(bytes, &m, &err);
    belq::wire::FrameBuffer fb;
    fb.append(bytes);
    QByteArray payload;
    while (fb.take(&payload, &err) == belq::wire::FrameBuffer::Result::Frame) {}
    return 0;
}
