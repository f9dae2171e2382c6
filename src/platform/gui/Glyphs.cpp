/*
 * Pairs a flat list of bounds into ranges at compile time, which the lookup then scans.
 */
#include "platform/gui/Glyphs.h"

#include <array>

namespace qd::Glyphs {
namespace {

constexpr char32_t kRangeBounds[] = {
#include "platform/gui/GlyphRanges.inc"
};
// With an odd count, say 5, the halving below would silently drop the last bound.
static_assert(std::size(kRangeBounds) % 2 == 0, "GlyphRanges.inc lists pairs");

constexpr auto kRanges = [] {
    std::array<Range, std::size(kRangeBounds) / 2> r{};
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = Range{kRangeBounds[2 * i], kRangeBounds[2 * i + 1]};
    return r;
}();

}  // namespace

std::span<const Range> Ranges() {
    return kRanges;
}

bool Covered(char32_t c) {
    if (c == U'\n') return true;
    // A linear scan, so the ranges may be unsorted or overlap.
    for (const Range& r : kRanges) {
        if (c >= r.first && c <= r.last) return true;
    }
    return false;
}

}  // namespace qd::Glyphs
