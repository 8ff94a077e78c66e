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

#define PINDREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Copies text into a malloc'd, 0-terminated UTF-16 buffer.
char16_t* newText(std::u16string_view text) {
    auto* p = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    if (p == nullptr) return nullptr;
    std::memcpy(p, text.data(), text.size() * sizeof(char16_t));
    p[text.size()] = u'\0';
    return p;
}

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

std::vector<Adapter> listAdapters() {
    std::vector<Adapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return adapters;
    for (const ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
        if (ifa->ifa_addr == nullptr || ifa->ifa_addr->sa_family != AF_PACKET) continue;
        if (ifa->ifa_flags & IFF_LOOPBACK) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(ifa->ifa_addr);
        if (ll->sll_halen != 6) continue;
        Adapter a{};
        a.ifindex = ll->sll_ifindex;
        std::memcpy(a.addr, ll->sll_addr, 6);
        if (std::all_of(a.addr, a.addr + 6, [](unsigned char b) { return b == 0; })) continue;
        adapters.push_back(a);
    }
    freeifaddrs(list);
    std::sort(adapters.begin(), adapters.end(),
              [](const Adapter& x, const Adapter& y) { return x.ifindex < y.ifindex; });
    return adapters;
}

}  // namespace

PINDREL_EXPORT char16_t* HzToPy(const char* text, size_t len, size_t* out_len) {
    if (out_len != nullptr) *out_len = 0;
    try {
        std::string bytes;
        if (text != nullptr && len > 0) {
            bytes.assign(text, len);
            auto* p = reinterpret_cast<unsigned char*>(bytes.data());
            bytes.resize(pindrel_hz_to_py(p, bytes.size(), p));
        }
        const std::u16string wide = pindrel_gbk_to_utf16(bytes);
        char16_t* result = newText(wide);
        if (result != nullptr && out_len != nullptr) *out_len = wide.size();
        return result;
    } catch (...) {  // out of memory: nothing may leave the C interface
        return nullptr;
    }
}

PINDREL_EXPORT char16_t* GetNetMac(int32_t index) {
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

PINDREL_EXPORT char16_t* GetVersion(void) {
    return newAsciiText("1.0.0.3 ~ 20050204");
}

PINDREL_EXPORT char16_t* GetDescription(void) {
    return newAsciiText(
        "GetDescription():widestring;\r"
        "GetVersion():widestring;\r"
        "GetNetMac(index:integer=0):widestring;\r"
        "HzToPy(str:string): widestring;");
}
