/*
 * Creates battlefield scenery as World objects. Each Add function makes one root object, and the
 * solid bodies hang their visible meshes on it through MeshPart. Components on the root decide
 * what a touch does: asteroids and the station carry ShotAbsorber and the Wall tag, while suns and
 * planets carry DestroyOnCollision. No function here needs another to have run first, and the
 * callers choose every position.
 */
#include "scenes/Scenery.h"

#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "projectiles/WorldEffects.h"
#include "scenes/Hulls.h"
#include "scenes/Layers.h"
#include "scenes/MeshPart.h"
#include "scenes/Palette.h"
#include "scenes/Props.h"
#include "world/Vocabulary.h"

namespace qd::Scenery {
GameObject* AddSunlight(Vec3 direction, Vec3 color, float intensity, Vec3 ambient) {
    GameObject* o = World::Get().Create("Sunlight");
    // The direction is held in the object's rotation alone, so no position is set.
    o->SetRotation(LookRotation(direction));
    auto& light = o->AddComponent<DirectionalLight>();
    light.color = color;
    light.intensity = intensity;
    light.ambient = ambient;
    return o;
}

GameObject* AddAsteroid(Vec3 position, float size, int variant, Quat rotation) {
    GameObject* o = World::Get().Create("Asteroid");
    o->SetTag(Tags::Wall);
    o->SetLocalPosition(position);
    o->SetLocalRotation(rotation);
    // Odd variants take the rock material and even ones the dark rock, so a caller passing a
    // running index gets alternating colours.
    MeshPart(o, "Rock", Hulls::Asteroid(variant), variant % 2 ? Palette::Rock() : Palette::DarkRock(),
             Vec3(0.0f), Vec3(size));
    auto& c = o->AddComponent<SphereCollider>();
    c.radius = size * 0.43f;  // inside the lumps, so shots grazing a bump are not stopped short
    Layers::Set(c, Layers::kDefault);
    o->AddComponent<ShotAbsorber>();
    return o;
}

GameObject* AddSun(Vec3 position, float diameter) {
    GameObject* o = World::Get().Create("Sun");
    o->SetLocalPosition(position);
    MeshPart(o, "Star", Hulls::SmoothSphere(), Palette::Sun(), Vec3(0.0f), Vec3(diameter));
    MeshPart(o, "Corona", Hulls::SmoothSphere(),
             MakeMaterial(Vec4(1.0f, 0.7f, 0.35f, 0.2f), Vec3(0.6f, 0.35f, 0.1f), true, true), Vec3(0.0f),
             Vec3(diameter * 1.25f));
    // The collider ends at the star's surface, not at the corona: a diameter of 1600 gives a
    // radius of 800, while the glow reaches 1000.
    auto& c = o->AddComponent<SphereCollider>();
    c.radius = diameter * 0.5f;
    o->AddComponent<DestroyOnCollision>();
    return o;
}

GameObject* AddPlanet(Vec3 center, float diameter) {
    GameObject* o = World::Get().Create("Planet");
    o->SetLocalPosition(center);
    MeshPart(o, "Surface", Hulls::SmoothSphere(), Palette::PlanetSurface(), Vec3(0.0f), Vec3(diameter));
    auto& c = o->AddComponent<SphereCollider>();
    c.radius = diameter * 0.5f;
    o->AddComponent<DestroyOnCollision>();
    return o;
}

GameObject* AddStation(Vec3 position) {
    GameObject* o = World::Get().Create("Station");
    o->SetTag(Tags::Wall);
    o->SetLocalPosition(position);
    MeshPart(o, "Hub", Hulls::StationHub(), Palette::Station());
    MeshPart(o, "HubLights", Hulls::StationWindows(), Palette::Window());
    GameObject* ring = MeshPart(o, "Ring", Hulls::StationRing(), Palette::Hull());
    ring->AddComponent<SlowlyRotate>().rotateUp = true;
    // Parented to the ring, not the station, so the lights turn with it.
    MeshPart(ring, "RingLights", Hulls::StationWindows(), Palette::Window());
    MeshPart(o, "SolarWings", Hulls::StationPanels(),
             MakeMaterial(Vec4(0.10f, 0.16f, 0.35f, 1.0f), Vec3(0.02f, 0.04f, 0.1f)));
    for (float s : {-1.0f, 1.0f}) {
        GameObject* dish =
            MeshPart(o, "Radar", Hulls::RadarDish(), Palette::Hull(), Vec3(s * 30.0f, 70.0f, 0.0f));
        auto& spin = dish->AddComponent<Spin>();
        // The sign turns the two dishes opposite ways, 30 seconds to a full turn.
        spin.degreesPerSecond = 12.0f * s;
    }
    // The box fits the hub alone: it reaches 22 to each side and 60 up, short of the dishes at 30
    // and 70.
    auto& hub = o->AddComponent<BoxCollider>();
    hub.size = Vec3(44.0f, 120.0f, 44.0f);
    Layers::Set(hub, Layers::kDefault);
    o->AddComponent<ShotAbsorber>();
    return o;
}

Quat Facing(Vec3 from, Vec3 to) {
    Vec3 d = to - from;
    // Dropping the height keeps the facing level, however much higher or lower the target is.
    d.y = 0.0f;
    return LookRotation(NormalizedOrZero(d));
}

}  // namespace qd::Scenery
