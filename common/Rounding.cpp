#include "Rounding.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace belq {

double roundTo(double value, int places) {
    if (!std::isfinite(value) || value == 0.0) return value;
    if (places < 0) places = 0;
    if (places > 15) places = 15;
    // The value as 15 significant decimal digits: d.dddddddddddddde±x.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    std::string text(buf, res.ptr);
    const auto e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);  // 15 digits
    // Position of the first dropped digit, counted in `digits`.
    const int keep = exponent + 1 + places;
    if (keep >= int(digits.size())) return value;  // nothing to round away
    if (keep < 0) return 0.0 * (value < 0 ? -1 : 1);
    const bool up = digits[size_t(keep)] >= '5';
    std::string kept = digits.substr(0, size_t(keep));
    int exp10 = exponent;
    if (up) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[size_t(i)] == '9') kept[size_t(i--)] = '0';
        if (i >= 0) kept[size_t(i)]++;
        else { kept.insert(kept.begin(), '1'); ++exp10; }
    }
    if (kept.empty()) return 0.0;
    std::string out = kept.substr(0, 1) + "." + (kept.size() > 1 ? kept.substr(1) : "0") + "e" + std::to_string(exp10);
    double r = 0;
    std::from_chars(out.data(), out.data() + out.size(), r);
    return value < 0 ? -r : r;
}

}  // namespace belq
