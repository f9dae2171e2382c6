// The characters the UI font's atlas holds, from GlyphRanges.inc beside this file: the one list the
// atlas, the texts' check and the browser build's font subsetting all read.
#pragma once

#include <span>

namespace qd::Glyphs {

struct Range {
    char32_t first, last;  // both included
};
/// The atlas's ranges, in the order of GlyphRanges.inc.
std::span<const Range> Ranges();
/// Whether the atlas holds a code point (a line break counts: it is never drawn).
bool Covered(char32_t c);

}  // namespace qd::Glyphs
