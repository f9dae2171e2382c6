// What every AI unit and hard point does when it dies: the player's score for a kill by the player's
// ship, and the death effect chosen by the stored explosion settings.
#pragma once

#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace qd {

/// True when `source` is the player's ship (only its shots score).
bool IsPlayerShip(const GameObject* source);
/// Adds `points` to the HUD's score when `source` is the player's ship; any other source scores nothing.
void CreditKill(ObjectRef source, int points);
/// Clones the death effect at `at` when "UseExplosions" reads exactly 1: `flash` when
/// "LowQualityExplosions" reads exactly 1, `explosion` otherwise.
void SpawnDeathEffect(TemplateRef explosion, TemplateRef flash, const GameObject& at);

}  // namespace qd
