// Numbers as text, the same on every platform and C library: parsing of the stored files' floats and
// the shortest text that reads back as the same value. Written apart from <charconv> because the C++
// libraries of the browser build and of older Android toolchains have no floating-point to_chars or
// from_chars; the results are those of the standard functions, character for character.
#pragma once

#include <string>
#include <string_view>

namespace qd::Numbers {

/// The whole of `text` as a number in the "C" format (an optional "-", digits, ".", an exponent),
/// as std::from_chars reads it: no leading "+" or space, nothing after the number. "inf" and "nan"
/// read as themselves; a finite text whose value lies beyond the type's range (1e50 for a float),
/// or underflows to zero, is refused as std::from_chars refuses it. False leaves `*out` unchanged.
bool Parse(std::string_view text, float* out);
bool Parse(std::string_view text, double* out);

/// The shortest text that reads back as exactly `value`, as std::to_chars(first, last, value)
/// writes it: fixed or scientific, whichever is shorter (fixed on a tie), e.g. "5", "0.1", "1e+10".
std::string Shortest(float value);
std::string Shortest(double value);

/// `value` with exactly `decimals` digits after the point ("%.*f" in the "C" locale).
std::string Fixed(double value, int decimals);

/// `value` in the general format with `precision` significant digits ("%.*g" in the "C" locale).
std::string General(double value, int precision);

}  // namespace qd::Numbers
