/*
 * Converts between a drop-down row, its text and the stored scale, checking a row against the
 * fixed list before using it as an index.
 */
#include "ui/RenderScaleChoice.h"

#include <cmath>

#include "platform/storage/Storage.h"
#include "world/Vocabulary.h"

namespace qd::RenderScaleChoice {

std::string RowText(int row) {
    if (row <= 0 || row >= static_cast<int>(kScales.size())) return "Automatic";
    return std::to_string(static_cast<int>(std::lround(kScales[static_cast<size_t>(row)] * 100.0f))) + "%";
}

int StoredRow() {
    const float stored = StoredFloat(Keys::RenderScale);
    // Zero, negative values and NaN all fail this comparison and mean automatic.
    if (!(stored > 0.0f)) return 0;
    // Starting past automatic's 0 makes a stored 0.1 give row 4, not row 0.
    int best = 1;
    for (int row = 2; row < static_cast<int>(kScales.size()); ++row) {
        if (std::fabs(kScales[static_cast<size_t>(row)] - stored) <
            std::fabs(kScales[static_cast<size_t>(best)] - stored))
            best = row;
    }
    return best;
}

void Store(int row) {
    if (row < 0 || row >= static_cast<int>(kScales.size())) return;
    Settings::SetFloat(Keys::RenderScale, kScales[static_cast<size_t>(row)]);
    Settings::Save();
}

}  // namespace qd::RenderScaleChoice
