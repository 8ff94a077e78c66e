// Throughput of the pinyin-initials conversion over 1 MB of mixed GBK text, beside a plain copy of the
// same buffer. Prints medians over several rounds and the median ratio conversion / copy.
#include "pinyin/Pindrel.h"
#include "pinyin/pinyin_core.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr size_t kSize = 1 << 20;
constexpr int kRuns = 41;

// Names and addresses as they occur in master data: Chinese characters from both GB2312 levels,
// Latin words, digits, blanks and full-width punctuation.
std::vector<unsigned char> makeText() {
    std::mt19937 rng(20050204);
    std::vector<unsigned char> t;
    t.reserve(kSize + 16);
    const char* words[] = {"Ltd", "M6", "x20", "No.", "ABC", "2024", "kg", "PCS", " ", "-", "/"};
    while (t.size() < kSize) {
        const unsigned kind = rng() % 10;
        if (kind < 6) {  // a run of level-1 characters
            for (unsigned n = 2 + rng() % 6; n > 0; --n) {
                t.push_back(static_cast<unsigned char>(0xB0 + rng() % 0x28));
                t.push_back(static_cast<unsigned char>(0xA1 + rng() % 94));
            }
        } else if (kind < 7) {  // level-2 characters
            for (unsigned n = 1 + rng() % 3; n > 0; --n) {
                t.push_back(static_cast<unsigned char>(0xD8 + rng() % 0x20));
                t.push_back(static_cast<unsigned char>(0xA1 + rng() % 94));
            }
        } else if (kind < 8) {  // full-width punctuation
            t.push_back(0xA3);
            t.push_back(static_cast<unsigned char>(0xA1 + rng() % 94));
        } else {
            const char* w = words[rng() % (sizeof words / sizeof words[0])];
            t.insert(t.end(), w, w + std::strlen(w));
        }
    }
    t.resize(kSize);
    return t;
}

template <typename F>
double mbps(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    return static_cast<double>(kSize) / (1024.0 * 1024.0) / std::chrono::duration<double>(t1 - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

volatile unsigned char sink;

}  // namespace

int main() {
    const std::vector<unsigned char> text = makeText();
    std::vector<unsigned char> out(kSize);
    size_t outLen = 0;

    // Warm up both paths once.
    std::memcpy(out.data(), text.data(), kSize);
    outLen = pindrel_hz_to_py(text.data(), kSize, out.data());

    // Copy and conversion run in turns, so that each round sees the same machine; the ratio is taken
    // per round.
    std::vector<double> copyRates, convRates, convRatios, exportRates;
    for (int r = 0; r < kRuns; ++r) {
        const double copy = mbps([&] {
            std::memcpy(out.data(), text.data(), kSize);
            sink = out[kSize / 2];
        });
        const double conv = mbps([&] {
            outLen = pindrel_hz_to_py(text.data(), kSize, out.data());
            sink = out[outLen / 2];
        });
        copyRates.push_back(copy);
        convRates.push_back(conv);
        convRatios.push_back(conv / copy);
    }
    // The library export also decodes its result to UTF-16 (code page 936) and answers it in new memory;
    // beside it, a copy into new memory of the result's size (malloc, memcpy, free), in turns.
    std::vector<double> freshCopyRates, exportRatios;
    const size_t resultBytes = (outLen + 1) * sizeof(char16_t);
    for (int r = 0; r < kRuns; ++r) {
        const double fresh = mbps([&] {
            auto* p = static_cast<unsigned char*>(std::malloc(resultBytes));
            std::memcpy(p, text.data(), std::min(resultBytes, kSize));
            if (resultBytes > kSize) std::memset(p + kSize, 0, resultBytes - kSize);
            sink = p[resultBytes / 2];
            std::free(p);
        });
        const double exported = mbps([&] {
            size_t n = 0;
            char16_t* w = HzToPy(reinterpret_cast<const char*>(text.data()), kSize, &n);
            sink = static_cast<unsigned char>(n);
            std::free(w);
        });
        freshCopyRates.push_back(fresh);
        exportRates.push_back(exported);
        exportRatios.push_back(exported / fresh);
    }

    std::printf("input: %zu bytes of mixed GBK text, result %zu bytes; median of %d rounds\n", kSize, outLen, kRuns);
    std::printf("memcpy                     %10.1f MB/s\n", median(copyRates));
    std::printf("pindrel_hz_to_py           %10.1f MB/s   ratio to memcpy %.3f (target >= 0.100)\n", median(convRates), median(convRatios));
    std::printf("HzToPy export (+UTF-16)    %10.1f MB/s   ratio to memcpy %.3f\n", median(exportRates), median(exportRates) / median(copyRates));
    std::printf("copy into new memory       %10.1f MB/s   (malloc, memcpy, free of the export's result size)\n", median(freshCopyRates));
    std::printf("HzToPy export / new-memory copy        ratio %.3f\n", median(exportRatios));
    return 0;
}
