// The Graphics panel's choice of render scale: automatic (from the screen's density and the frame
// time) or one of a few fixed scales, stored as the "Render scale" setting.
#pragma once

#include <array>
#include <string>

namespace qd::RenderScaleChoice {

/// The rows' scales, in the drop-down's order; 0 is automatic.
inline constexpr std::array<float, 5> kScales = {0.0f, 1.0f, 0.75f, 0.5f, 0.35f};

/// A row's text: "Automatic", then the scale as a percentage ("75%").
std::string RowText(int row);
/// The row of the stored setting: the nearest fixed scale for a value set by hand (which stays
/// stored as it is until a row is chosen), the first row for automatic.
int StoredRow();
/// Stores and saves the row's scale (a row outside the list is ignored).
void Store(int row);

}  // namespace qd::RenderScaleChoice
