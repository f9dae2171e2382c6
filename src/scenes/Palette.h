// The colours of the battles. The four teams use the Okabe-Ito colours that stay apart for every
// kind of colour vision, and each is also set apart in lightness (blue darkest, then bluish green,
// reddish purple, orange lightest), so the sides read even in grey. Every list here is indexed by
// team number 0..3 and shared by all templates of a run.
#pragma once

#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Render.h"

namespace qd::Palette {

/// The team's colour, linear 0..1.
Vec3 TeamColor(int team);
/// Hull paint: lit, a little self-lit so the colour reads against black space.
const std::vector<MaterialPtr>& TeamPaint();
/// Glowing team colour: engine rings, shots, builder beacons (unlit, bright, drives the bloom).
const std::vector<MaterialPtr>& TeamGlow();

// Neutral surfaces.
MaterialPtr Hull();        // light grey plating
MaterialPtr DarkHull();    // gunmetal
MaterialPtr Canopy();      // dark glass with a faint glint
MaterialPtr Rock();        // asteroid stone
MaterialPtr DarkRock();    // asteroid shadow side
MaterialPtr Station();     // the orbital platform's pale hull
MaterialPtr Window();      // warm lit windows
MaterialPtr EngineGlow();  // white-hot exhaust core
MaterialPtr Warning();     // hazard amber (mines)

// Pickups: one colour per kind, bright and self-lit.
MaterialPtr HealthGlow();   // green-white cross
MaterialPtr GunAmmoGlow();  // yellow
MaterialPtr MissileGlow();  // cyan

// Worlds.
MaterialPtr PlanetSurface();
MaterialPtr PlanetAtmosphere();
MaterialPtr Sun();

}  // namespace qd::Palette
