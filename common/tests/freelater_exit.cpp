// Ends with large decoded packets still queued for the background thread, and releases one more from a
// static object's destructor after that thread has stopped. Prints "done" and exits 0 with nothing on
// stderr (under ASan: no leak, no use after free, no crash at exit).
#include "FreeLater.h"
#include "Wire.h"

#include <cstdio>

using namespace belq;

namespace {

// Made before main, so destroyed after the exit handler that stops the thread.
struct Late {
    std::shared_ptr<const DataPacket> packet;
    ~Late() {
        if (packet && packet->rows.back()[1].toString() != QStringLiteral("货品%1").arg(packet->rows.size() - 1)) std::abort();
    }
} late;

}  // namespace

int main() {
    DataPacket p;
    p.fields = {{QStringLiteral("IDX"), FieldType::Integer, 0, false}, {QStringLiteral("NAME"), FieldType::WideString, 40, false}};
    for (int i = 0; i < 20000; ++i) p.rows.push_back({Variant(int32_t(i)), Variant(QStringLiteral("货品%1").arg(i))});
    const QByteArray bytes = wire::encodeValue(Variant(p));
    std::vector<Variant> decoded;
    for (int i = 0; i < 16; ++i) {
        Variant v;
        QString error;
        if (!wire::decodeValue(bytes, &v, &error) || !freelater::freedInBackground(v.packetPtr())) return 2;
        decoded.push_back(std::move(v));
    }
    late.packet = decoded[0].packetPtr();
    decoded.clear();
    std::puts("done");
    return 0;
}
