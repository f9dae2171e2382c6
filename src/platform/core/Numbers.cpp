// Parsing through fast_float (the algorithm the standard libraries took up); formatting through the C
// library's correctly rounded printf, trying precisions from the fewest digits up until the text reads
// back exactly. The game never switches the C locale from "C", so printf writes "." as the point.
#include "platform/core/Numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fast_float/fast_float.h>

namespace qd::Numbers {
namespace {

// True when the number's digits, before any exponent, hold one other than 0.
bool HasNonZeroDigit(std::string_view text) {
    for (const char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

template <typename T>
bool ParseAs(std::string_view text, T* out) {
    if (text.empty()) return false;
    T value{};
    const auto [end, error] = fast_float::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    // fast_float rounds an out-of-range text to infinity or zero; the standard refuses it.
    const bool literal = text.find_first_of("iInN") != std::string_view::npos;
    if (std::isinf(value) && !literal) return false;
    if (value == 0 && HasNonZeroDigit(text)) return false;
    *out = value;
    return true;
}

bool ReadsBack(const char* text, float value) {
    float back = 0;
    const std::string_view t(text);
    return fast_float::from_chars(t.data(), t.data() + t.size(), back).ec == std::errc() && back == value;
}
bool ReadsBack(const char* text, double value) {
    double back = 0;
    const std::string_view t(text);
    return fast_float::from_chars(t.data(), t.data() + t.size(), back).ec == std::errc() && back == value;
}

// The exponent as std::to_chars writes it: a sign and at least two digits.
void AppendExponent(std::string* out, int exponent) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out->append(buf);
}

// "d.ddde±XX" (of either sign) raised by one in its last digit, carrying into the exponent.
bool NextUp(char* sci) {
    char* e = std::strchr(sci, 'e');
    if (!e) return false;
    char* p = e - 1;
    for (; p >= sci && (*p == '9' || *p == '.'); --p)
        if (*p == '9') *p = '0';
    if (p < sci || *p < '0' || *p > '8') {
        // 9.99e+X became 0.00e+X: it is 1.00e+(X+1)
        char* first = sci + (sci[0] == '-' ? 1 : 0);
        *first = '1';
        std::string exponent;
        AppendExponent(&exponent, std::atoi(e + 1) + 1);
        std::memcpy(e, exponent.c_str(), exponent.size() + 1);  // at most "e+309": the buffer holds it
        return true;
    }
    ++*p;
    return true;
}

template <typename T>
std::string ShortestOf(T value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    // The fewest significant digits that read back exactly, from "%.*e": d.ddde±XX.
    // Where the value is a power of two the gap below it is half the gap above, so the nearest
    // text of a length may miss while the one a last digit above still reads back: try it too.
    char sci[48];
    const int most = std::numeric_limits<T>::max_digits10;
    for (int digits = 1; digits <= most; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
        if (ReadsBack(sci, value)) break;
        if (digits < most && NextUp(sci) && ReadsBack(sci, value)) break;
    }
    const std::string_view s(sci);
    const bool negative = s.front() == '-';
    const size_t e = s.find('e');
    std::string digits;  // the significant digits, without the point
    for (const char c : s.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.') digits += c;
    const int exponent = std::atoi(sci + e + 1);
    const int n = static_cast<int>(digits.size());

    std::string scientific = negative ? "-" : "";
    scientific += digits[0];
    if (n > 1) scientific.append(".").append(digits, 1, std::string::npos);
    AppendExponent(&scientific, exponent);

    std::string fixed = negative ? "-" : "";
    if (exponent >= 0) {
        if (n <= exponent + 1) {
            // A whole number: std::to_chars writes its exact digits, not the shortest ones padded
            // with zeros (the two are the same length).
            return fixed.size() + static_cast<size_t>(exponent + 1) <= scientific.size()
                       ? Fixed(static_cast<double>(value), 0)
                       : scientific;
        } else {
            fixed.append(digits, 0, static_cast<size_t>(exponent + 1))
                .append(".")
                .append(digits, static_cast<size_t>(exponent + 1), std::string::npos);
        }
    } else {
        fixed.append("0.").append(static_cast<size_t>(-exponent - 1), '0').append(digits);
    }
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

}  // namespace

bool Parse(std::string_view text, float* out) {
    return ParseAs(text, out);
}
bool Parse(std::string_view text, double* out) {
    return ParseAs(text, out);
}

std::string Shortest(float value) {
    return ShortestOf(value);
}
std::string Shortest(double value) {
    return ShortestOf(value);
}

std::string Fixed(double value, int decimals) {
    char buf[384];  // the largest double in full is 309 digits
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return std::string(buf, n > 0 ? std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1) : 0);
}

std::string General(double value, int precision) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    return std::string(buf, n > 0 ? std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1) : 0);
}

}  // namespace qd::Numbers
