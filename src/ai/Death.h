// What every AI unit and hard point leaves when it dies: the death effect chosen by the stored
// explosion settings.
#pragma once

#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace qd {

/// Clones the death effect at `at` when "UseExplosions" reads exactly 1: `flash` when
/// "LowQualityExplosions" reads exactly 1, `explosion` otherwise.
void SpawnDeathEffect(TemplateRef explosion, TemplateRef flash, const GameObject& at);

}  // namespace qd
