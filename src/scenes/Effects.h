// Effect templates and the small visual parts every ship shares: explosions, impact sparks, the
// mine's area blast, engine glow and shot trails. Effects remove themselves when they have faded.
#pragma once

#include <array>

#include "platform/core/Math.h"
#include "platform/core/World.h"

namespace qd::Effects {

/// A unit's death: a fireball with a flash and the blast sound.
TemplateRef AddExplosion();
/// The light death effect: a flash and a handful of sparks.
TemplateRef AddExplosionFlash();
/// The death of a capital ship or a hard point: a much larger fireball.
TemplateRef AddBigExplosion();
TemplateRef AddBigExplosionFlash();
/// The mine's area blast, tagged "Explosion", with a trigger sphere that reaches `radius`.
TemplateRef AddMineBlast(float radius);
/// Sparks in the team's colour where a shot strikes; `light` is the reduced variant.
TemplateRef AddImpact(int team, bool light);

/// An engine glow: a child of `parent` at `localPosition`, streaming particles backward.
GameObject* AddEngineGlow(GameObject* parent, Vec3 localPosition, float size, Vec4 color);
/// A ribbon trail child of `parent` in the team's colour; the returned object is the trail.
GameObject* AddTrail(GameObject* parent, int team, float width, float time);

}  // namespace qd::Effects
