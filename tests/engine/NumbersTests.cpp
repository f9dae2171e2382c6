// Numbers as text: the game's own parsing and shortest formatting give exactly what the standard
// <charconv> functions give (where the C++ library has them), so a stored file reads back the same
// on every platform; fixed cases pin the texts where it has not.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/Numbers.h"

#if defined(__GLIBCXX__)
#include <charconv>
// __GLIBCXX__ is defined by the library's own headers, so this check must follow at least one
// standard include. The comparisons with <charconv> at the end are built only when this is set;
// the fixed cases run everywhere.
#define QUADRANT_HAVE_FLOAT_CHARCONV 1
#endif

namespace qd::test {
namespace {

TEST(Numbers, ShortestTextsOfTheValuesTheGameStores) {
    // The shorter of plain and exponent notation is expected, with at least two exponent digits:
    // 100 stays "100" because "1e+02" is longer, while 1e7 becomes "1e+07", five characters
    // against eight.
    const std::pair<float, const char*> floats[] = {
        {0.5f, "0.5"},
        {5.0f, "5"},
        {7.9f, "7.9"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},
        {-0.0f, "-0"},
        {0.0f, "0"},
        {1e10f, "1e+10"},
        {123456.0f, "123456"},
        {1e-5f, "1e-05"},
        {0.0001f, "1e-04"},
        {16777216.0f, "16777216"},
        {3.4028235e38f, "3.4028235e+38"},
        {1.1754944e-38f, "1.1754944e-38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {-2.5f, "-2.5"},
        {100.0f, "100"},
        {1e7f, "1e+07"},
        {1.5e8f, "1.5e+08"},
    };
    for (const auto& [value, text] : floats)
        EXPECT_EQ(Numbers::Shortest(value), text) << text;
    // The digits needed depend on the type: a third takes 16 digits as a double but only 8 as a
    // float above.
    const std::pair<double, const char*> doubles[] = {
        {0.1, "0.1"},         {1.0 / 3.0, "0.3333333333333333"},
        {1e23, "1e+23"},      {5e-324, "5e-324"},
        {451.084, "451.084"}, {2.0, "2"},
        {-1e-7, "-1e-07"},
    };
    for (const auto& [value, text] : doubles)
        EXPECT_EQ(Numbers::Shortest(value), text) << text;
    EXPECT_EQ(Numbers::Shortest(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(Numbers::Shortest(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(Numbers::Shortest(std::numeric_limits<float>::quiet_NaN()), "nan");
    // Fixed rounds to the given decimals and keeps trailing zeros, whereas General below drops
    // them.
    EXPECT_EQ(Numbers::Fixed(451.08399999, 4), "451.0840");
    EXPECT_EQ(Numbers::Fixed(0.0, 4), "0.0000");
    EXPECT_EQ(Numbers::General(0.75, 7), "0.75");
    // With 7 significant digits, a million (exponent 6) is still written out; ten million
    // (exponent 7) changes to exponent form.
    EXPECT_EQ(Numbers::General(1.0e6, 7), "1000000");
    EXPECT_EQ(Numbers::General(1.0e7, 7), "1e+07");
}

TEST(Numbers, ParsingTakesTheWholeTextAndRefusesWhatTheStandardRefuses) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // Values outside the float range are refused in both directions: "1e50" does not become
    // infinity, nor "1e-50" zero.
    const Case cases[] = {
        {"0.5", true, 0.5f}, {"-2", true, -2.0f}, {"1e3", true, 1000.0f}, {"1E-2", true, 0.01f},
        {".5", true, 0.5f},  {"5.", true, 5.0f},  {"-0", true, -0.0f},    {"0", true, 0.0f},
        {"", false, 0},      {"+1", false, 0},    {" 1", false, 0},       {"1 ", false, 0},
        {"1.5e", false, 0},  {"0x10", false, 0},  {"1,5", false, 0},      {"--1", false, 0},
        {"1e50", false, 0},  {"-1e39", false, 0}, {"1e-50", false, 0},    {"abc", false, 0},
    };
    for (const Case& c : cases) {
        // No case has the value 42, so any write made by a refused parse shows.
        float value = 42.0f;
        EXPECT_EQ(Numbers::Parse(c.text, &value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
            // -0 equals 0 in a comparison, so the sign needs its own check.
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        } else {
            EXPECT_EQ(value, 42.0f) << "left unchanged: " << c.text;
        }
    }
    float f = 0;
    EXPECT_TRUE(Numbers::Parse("inf", &f) && std::isinf(f));
    EXPECT_TRUE(Numbers::Parse("nan", &f) && std::isnan(f));
    double d = 0;
    // The range follows the type of the target: 1e300 fits a double, though a float refuses even
    // "-1e39".
    EXPECT_TRUE(Numbers::Parse("1e300", &d) && d == 1e300);
    EXPECT_FALSE(Numbers::Parse("1e400", &d));
}

// Calls `check` with every finite float and double made from `count` random bit patterns (a float
// from the low half of each).
template <typename Check>
void ForRandomValues(uint64_t seed, int count, Check check) {
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(seed);
    for (int i = 0; i < count; ++i) {
        const uint64_t bits = random();
        float f;
        const auto low = static_cast<uint32_t>(bits);
        // Copying raw bits reaches all magnitudes, subnormal values included, which a uniform
        // range would hardly touch.
        std::memcpy(&f, &low, sizeof f);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Infinities and NaN are skipped; a NaN would fail the equality check even when read back
        // correctly.
        if (std::isfinite(f)) check(f);
        if (std::isfinite(d)) check(d);
    }
}

TEST(Numbers, EveryShortestTextReadsBackAsTheSameValue) {
    ForRandomValues(7, 200000, [](auto value) {
        decltype(value) back = 0;
        // ASSERT leaves only this lambda, so the loop goes on to the next value after a failure.
        ASSERT_TRUE(Numbers::Parse(Numbers::Shortest(value), &back)) << Numbers::Shortest(value);
        ASSERT_EQ(back, value) << Numbers::Shortest(value);
    });
}

#ifdef QUADRANT_HAVE_FLOAT_CHARCONV
template <typename T>
std::string Standard(T value) {
    // to_chars writes no terminating zero, so the string is cut at the returned end pointer.
    char buf[400];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

TEST(Numbers, TextsAreTheStandardLibrarysCharacterForCharacter) {
    std::mt19937_64 random(11);
    auto same = [](auto value) { ASSERT_EQ(Numbers::Shortest(value), Standard(value)); };
    // Random bit patterns, every power of two (where the gap below a value is half the gap above),
    // and the round numbers that settings and event times hold.
    ForRandomValues(11, 200000, same);
    // 2^-149 is the smallest float above zero and 2^127 the largest power of two a float holds;
    // the next loop does the same for double.
    for (int e = -149; e < 128; ++e)
        same(std::ldexp(1.0f, e));
    for (int e = -1074; e < 1024; ++e)
        same(std::ldexp(1.0, e));
    for (int i = 0; i <= 20000; ++i) {
        same(static_cast<float>(i) / 1000.0f);
        same(static_cast<double>(i) / 60.0);
        same(static_cast<float>(i) * 1e5f);
    }
    for (int i = 0; i < 20000; ++i) {
        // Dropping 11 of 64 bits leaves 53, which a double holds exactly; the scaling then spreads
        // the values over many sizes.
        const double v = std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80));
        char buf[400];
        ASSERT_EQ(Numbers::Fixed(v, 4),
                  std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4).ptr));
        const auto f = static_cast<float>(v);
        ASSERT_EQ(
            Numbers::General(f, 7),
            std::string(buf, std::to_chars(buf, buf + sizeof buf, f, std::chars_format::general, 7).ptr));
    }
}

TEST(Numbers, ParsingAgreesWithTheStandardLibraryOnAnyText) {
    std::mt19937_64 random(13);
    // Holds the letters of "inf", "nan" and "infinity" besides the number characters, so short
    // random texts hit both accepted and refused forms.
    const std::string alphabet = "0123456789.-+eEinfatyINF x";
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        for (size_t n = 1 + random() % 8; n > 0; --n)
            text += alphabet[random() % alphabet.size()];
        float ours = 7, theirs = 7;
        const bool ok = Numbers::Parse(text, &ours);
        const auto r = std::from_chars(text.data(), text.data() + text.size(), theirs);
        // from_chars succeeds on a valid beginning: "1x" reads 1 and stops at the x. Parse takes
        // only whole texts, so the end pointer must be compared too.
        const bool standardOk = r.ec == std::errc() && r.ptr == text.data() + text.size();
        ASSERT_EQ(ok, standardOk) << '"' << text << '"';
        // A NaN never equals itself, so for it only the acceptance is compared.
        if (ok && !std::isnan(ours)) {
            ASSERT_EQ(ours, theirs) << '"' << text << '"';
        }
    }
}
#endif

}  // namespace
}  // namespace qd::test
