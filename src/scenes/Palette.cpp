#include "scenes/Palette.h"

#include <array>

namespace qd::Palette {
namespace {

// Okabe-Ito blue, bluish green, reddish purple and orange, nudged apart in lightness
// (about 45, 55, 65 and 75 L*).
constexpr std::array<Vec3, 4> kTeamColors = {
    Vec3(0.00f, 0.45f, 0.70f),  // Team1: blue, the player's side
    Vec3(0.90f, 0.62f, 0.00f),  // Team2: orange
    Vec3(0.00f, 0.56f, 0.42f),  // Team3: bluish green
    Vec3(0.86f, 0.55f, 0.72f),  // Team4: reddish purple
};

// The same four, brightened for glowing things (shots, beacons) while keeping every channel at or
// under 1, so the bloom does not wash the hues into white.
constexpr std::array<Vec3, 4> kGlowColors = {
    Vec3(0.15f, 0.50f, 1.00f),
    Vec3(1.00f, 0.60f, 0.00f),
    Vec3(0.00f, 0.85f, 0.55f),
    Vec3(0.95f, 0.45f, 0.85f),
};

MaterialPtr Lit(Vec3 color, Vec3 emission = Vec3(0.0f)) {
    return MakeMaterial(Vec4(color, 1.0f), emission);
}
MaterialPtr Glow(Vec3 color, float strength) {
    return MakeMaterial(Vec4(color, 1.0f), color * strength, /*unlit=*/true);
}

}  // namespace

Vec3 TeamColor(int team) {
    return kTeamColors[static_cast<size_t>(team & 3)];
}

const std::vector<MaterialPtr>& TeamPaint() {
    static const std::vector<MaterialPtr> list = [] {
        std::vector<MaterialPtr> v;
        for (const Vec3& c : kTeamColors)
            v.push_back(Lit(c, c * 0.25f));
        return v;
    }();
    return list;
}

const std::vector<MaterialPtr>& TeamGlow() {
    static const std::vector<MaterialPtr> list = [] {
        std::vector<MaterialPtr> v;
        for (const Vec3& c : kGlowColors)
            v.push_back(Glow(c, 0.25f));
        return v;
    }();
    return list;
}

#define QD_MATERIAL(Name, expr)            \
    MaterialPtr Name() {                   \
        static const MaterialPtr m = expr; \
        return m;                          \
    }

QD_MATERIAL(Hull, Lit(Vec3(0.62f, 0.64f, 0.68f)))
QD_MATERIAL(DarkHull, Lit(Vec3(0.22f, 0.24f, 0.28f)))
QD_MATERIAL(Canopy, Lit(Vec3(0.05f, 0.08f, 0.12f), Vec3(0.04f, 0.10f, 0.16f)))
QD_MATERIAL(Rock, Lit(Vec3(0.42f, 0.37f, 0.33f)))
QD_MATERIAL(DarkRock, Lit(Vec3(0.25f, 0.22f, 0.21f)))
QD_MATERIAL(Station, Lit(Vec3(0.78f, 0.80f, 0.84f)))
QD_MATERIAL(Window, Glow(Vec3(1.0f, 0.85f, 0.55f), 1.2f))
QD_MATERIAL(EngineGlow, Lit(Vec3(0.20f, 0.30f, 0.55f), Vec3(0.10f, 0.22f, 0.50f)))
QD_MATERIAL(Warning, Lit(Vec3(0.95f, 0.75f, 0.10f), Vec3(0.5f, 0.35f, 0.0f)))
QD_MATERIAL(HealthGlow, Glow(Vec3(0.25f, 0.95f, 0.35f), 0.6f))
QD_MATERIAL(GunAmmoGlow, Glow(Vec3(1.0f, 0.80f, 0.15f), 0.6f))
QD_MATERIAL(MissileGlow, Glow(Vec3(0.20f, 0.85f, 1.0f), 0.6f))
QD_MATERIAL(PlanetSurface, Lit(Vec3(0.10f, 0.22f, 0.42f), Vec3(0.0f, 0.01f, 0.03f)))
QD_MATERIAL(PlanetAtmosphere,
            MakeMaterial(Vec4(0.35f, 0.6f, 1.0f, 0.25f), Vec3(0.08f, 0.16f, 0.35f), true, true))
QD_MATERIAL(Sun, Glow(Vec3(1.0f, 0.85f, 0.55f), 3.0f))

#undef QD_MATERIAL

}  // namespace qd::Palette
