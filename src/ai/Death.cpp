/*
 * Reads both settings afresh at each call, so a changed setting takes effect from the next death
 * onwards.
 */
#include "ai/Death.h"

#include "world/Vocabulary.h"

namespace qd {

void SpawnDeathEffect(TemplateRef explosion, TemplateRef flash, const GameObject& at) {
    if (StoredInt(Keys::UseExplosions) != 1) return;
    TemplateRef effect = StoredInt(Keys::LowQualityExplosions) == 1 ? flash : explosion;
    World::Get().Instantiate(effect, at.Position(), at.Rotation());
}

}  // namespace qd
