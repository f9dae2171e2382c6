// The HUD's colours and the rule they keep: every label reads at 4.5 : 1 or better against whatever
// it can sit on. A label on the open view gets a dark rim round its glyphs (its `outline`), so it is
// read against the rim over the sun as over empty space; a label on a panel or a button is read
// against that backing as it looks over the darkest and the brightest things of the battles.
//
// Contrast is the WCAG ratio (L1 + 0.05) / (L2 + 0.05) of the relative luminances of two sRGB
// colours; a see-through backing is blended over what lies under it as the screen blends, in sRGB.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "platform/core/Math.h"
#include "world/Vocabulary.h"

namespace qd {

class UiLabel;

namespace HudPalette {

inline constexpr float kLeastContrast = 4.5f;

/// The rim every label on the open view wears.
inline constexpr Vec4 kRim{0.0f, 0.0f, 0.0f, 1.0f};
/// Plain HUD text, the weapon line's accent, the read-out's amber, warnings, the friendly mark.
inline constexpr Vec4 kText{0.92f, 0.96f, 1.0f, 1.0f};
inline constexpr Vec4 kAccent{0.55f, 0.85f, 1.0f, 1.0f};
inline constexpr Vec4 kReadout{1.0f, 0.86f, 0.45f, 1.0f};
inline constexpr Vec4 kWarning{1.0f, 0.85f, 0.25f, 1.0f};
inline constexpr Vec4 kLock{1.0f, 0.45f, 0.40f, 1.0f};

/// The HUD's colour of each side, by team number: the side's paint, lightened until it reads on the
/// rim (blue, orange, teal, purple, as the vocabulary names them).
const std::array<Vec4, kTeamCount>& TeamColors();
/// A side's HUD colour, or plain text for no side.
Vec4 TeamColor(int team);

/// What a HUD element can sit on: space, and the brightest things in the battles.
struct Background {
    std::string_view what;
    Vec3 color;  // sRGB, as it reaches the screen
};
std::span<const Background> Backgrounds();

float Luminance(Vec3 srgb);
float Contrast(Vec3 a, Vec3 b);
/// `top` blended over `under` by its alpha.
Vec3 Over(Vec4 top, Vec3 under);

/// The lowest contrast of a label's text (at full strength) against what it can sit on: its rim
/// when it has one, else the nearest panel's or button's backing above it (over every background),
/// else every background itself. Walks the label's parents; changes nothing.
float WorstContrast(const UiLabel& label);

/// Gives a label on the open view the HUD's rim.
void Rim(UiLabel& label);

}  // namespace HudPalette
}  // namespace qd
