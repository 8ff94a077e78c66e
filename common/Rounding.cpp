#include "Rounding.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace belq {

namespace {

constexpr double kPow10[16] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

double roundTo(double value, int places) {
    if (!std::isfinite(value) || value == 0.0) return value;
    if (places < 0) places = 0;
    if (places > 15) places = 15;
    const double a = std::fabs(value);
    // Already on the grid: a is the double nearest to n / 10^places for an integer n of at most 15
    // digits, so its 15 significant digits are exactly those of n / 10^places, nothing is dropped
    // and the decimal rounding below would give the value back unchanged. Most money and prices
    // read from the books are such values.
    {
        const double scale = kPow10[places];
        const double m = a * scale;
        if (m < 1e15 && m == std::floor(m) && m / scale == a) return value;
    }
    // The value as 15 significant decimal digits: d.dddddddddddddde±x.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', size_t(res.ptr - buf)));
    if (!e) return value;
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), res.ptr, exponent);
    char digits[32];  // the 15 digits without the point
    int nDigits = 0;
    digits[nDigits++] = buf[0];
    for (const char* p = buf + 2; p < e && nDigits < 31; ++p) digits[nDigits++] = *p;
    // Position of the first dropped digit, counted in `digits`.
    const int keep = exponent + 1 + places;
    if (keep >= nDigits) return value;  // nothing to round away
    if (keep < 0) return 0.0 * (value < 0 ? -1 : 1);
    const bool up = digits[keep] >= '5';
    char kept[40];
    int nKept = 0;
    if (up) kept[nKept++] = '0';  // room for a carry into a new leading digit
    std::memcpy(kept + nKept, digits, size_t(keep));
    const int first = nKept;
    nKept += keep;
    int exp10 = exponent;
    int lead = first;
    if (up) {
        int i = nKept - 1;
        while (i >= first && kept[i] == '9') kept[i--] = '0';
        if (i >= first)
            kept[i]++;
        else {
            kept[first - 1] = '1';
            lead = first - 1;
            ++exp10;
        }
    }
    if (nKept == lead) return 0.0;
    // d.ddd e x (at least one digit after the point), read back as the nearest double.
    char out[64];
    int n = 0;
    out[n++] = kept[lead];
    out[n++] = '.';
    if (nKept - lead > 1) {
        std::memcpy(out + n, kept + lead + 1, size_t(nKept - lead - 1));
        n += nKept - lead - 1;
    } else {
        out[n++] = '0';
    }
    out[n++] = 'e';
    n = int(std::to_chars(out + n, out + sizeof out, exp10).ptr - out);
    double r = 0;
    std::from_chars(out, out + n, r);
    return value < 0 ? -r : r;
}

}  // namespace belq
