// The Pindrel shared library: exports HzToPy, GetNetMac, GetVersion and GetDescription (see Pindrel.h).
#include "pinyin/Pindrel.h"

#include "pinyin/pinyin_core.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

// Gives the four functions C linkage and default visibility, so their plain names stay exported
// even when the rest of the library is built hidden.
#define PINDREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Each byte becomes one unit of the same value, so only ASCII keeps its meaning; the malloc'd,
// 0-terminated result belongs to the caller, and null means allocation failed.
char16_t* newAsciiText(std::string_view text) {
    auto* p = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    if (p == nullptr) return nullptr;
    for (size_t i = 0; i < text.size(); ++i) p[i] = static_cast<unsigned char>(text[i]);
    p[text.size()] = u'\0';
    return p;
}

struct Adapter {
    int ifindex;
    unsigned char addr[6];
};

// An empty list comes back when getifaddrs fails.
std::vector<Adapter> listAdapters() {
    std::vector<Adapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return adapters;
    for (const ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
        if (ifa->ifa_addr == nullptr || ifa->ifa_addr->sa_family != AF_PACKET) continue;
        if (ifa->ifa_flags & IFF_LOOPBACK) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(ifa->ifa_addr);
        // Only 6-byte hardware addresses fit the "XX-XX-XX-XX-XX-XX" form GetNetMac prints.
        if (ll->sll_halen != 6) continue;
        Adapter a{};
        a.ifindex = ll->sll_ifindex;
        std::memcpy(a.addr, ll->sll_addr, 6);
        if (std::all_of(a.addr, a.addr + 6, [](unsigned char b) { return b == 0; })) continue;
        adapters.push_back(a);
    }
    freeifaddrs(list);
    // Sorting by interface index keeps a given GetNetMac index on the same adapter while the
    // interfaces stay unchanged.
    std::sort(adapters.begin(), adapters.end(), [](const Adapter& x, const Adapter& y) { return x.ifindex < y.ifindex; });
    return adapters;
}

}  // namespace

PINDREL_EXPORT char16_t* HzToPy(const char* text, size_t len, size_t* out_len) {
    if (out_len != nullptr) *out_len = 0;
    // A null text is treated as empty, so nothing is read from it.
    if (text == nullptr) len = 0;
    // The initials (never longer than the input) go to a scratch buffer, then decode into the result.
    auto* bytes = static_cast<unsigned char*>(std::malloc(len > 0 ? len : 1));
    if (bytes == nullptr) return nullptr;
    // With len 0 the core conversion is skipped and the answer is an empty text.
    const size_t n = len > 0 ? pindrel_hz_to_py(reinterpret_cast<const unsigned char*>(text), len, bytes) : 0;
    auto* result = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
    if (result != nullptr) {
        // Decoding gives at most one unit per byte, so n + 1 units hold the text and its
        // terminator.
        const size_t units = pindrel_gbk_decode_utf16(bytes, n, result);
        result[units] = u'\0';
        if (out_len != nullptr) *out_len = units;
    }
    // The scratch buffer is freed even when the result allocation failed; *out_len then stays 0.
    std::free(bytes);
    return result;
}

PINDREL_EXPORT char16_t* GetNetMac(int32_t index) {
    // Seventeen characters plus the terminator; it stays empty unless an adapter matches the
    // index.
    char mac[18] = "";
    try {
        const std::vector<Adapter> adapters = listAdapters();
        if (index >= 0 && static_cast<size_t>(index) < adapters.size()) {
            const unsigned char* a = adapters[static_cast<size_t>(index)].addr;
            std::snprintf(mac, sizeof mac, "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
        }
    } catch (...) {  // the result stays empty
        mac[0] = '\0';
    }
    return newAsciiText(mac);
}

PINDREL_EXPORT char16_t* GetVersion(void) { return newAsciiText("1.0.0.3 ~ 20050204"); }

PINDREL_EXPORT char16_t* GetDescription(void) {
    return newAsciiText(
        "GetDescription():widestring;\r"
        "GetVersion():widestring;\r"
        "GetNetMac(index:integer=0):widestring;\r"
        "HzToPy(str:string): widestring;");
}
