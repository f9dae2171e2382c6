// The low-poly meshes of the battles, composed in code from the engine's primitives. Each hull comes
// as separate parts so that the neutral plating, the team paint and the glowing bits can carry
// their own materials. Meshes are built once per run and shared.
#pragma once

#include "platform/render/Render.h"

namespace qd::Hulls {

/// The parts of a composed model; a part may be empty (nullptr).
struct Parts {
    MeshPtr hull;    // neutral plating
    MeshPtr paint;   // team colour
    MeshPtr canopy;  // dark glass
    MeshPtr glow;    // lit details (engine rings, windows)
};

Parts Fighter();  // a dart with swept wings, about 5 long
Parts Gunship();  // a heavy slab with side pods, about 9 long (turrets come separately)
Parts Bomber();   // a broad flying wing with pylons, about 8 long and 10 wide
Parts Capital();  // a long warship, about 80 long (hard points come separately)
Parts Factory();  // a drone factory: base, tower, hangar ring and beacon, about 30 tall
Parts PlayerShip();

MeshPtr Turret();     // a small gun turret: drum and twin barrels along +z
MeshPtr HardPoint();  // a heavy emplacement: armoured base and long barrel along +z
MeshPtr MissileModel();
MeshPtr LaserBolt();  // a stretched bolt along z, 1 long
MeshPtr PlasmaBall();
MeshPtr Mine();
MeshPtr MineSpikes();
MeshPtr HealthCross();
MeshPtr AmmoShells();
MeshPtr MissileCrate();
MeshPtr PickupShell();  // a faceted ring around each pickup

/// Lumpy rocks, `variant` 0..3, about 1 across.
MeshPtr Asteroid(int variant);
/// A finely faceted sphere of diameter 1 (planets, suns).
MeshPtr SmoothSphere();

// The orbital platform's pieces.
MeshPtr StationHub();
MeshPtr StationRing();
MeshPtr StationPanels();
MeshPtr StationWindows();
MeshPtr RadarDish();

}  // namespace qd::Hulls
