/*
 * Registers the battle's effects as named world templates, each with a builder that creates an
 * object, fills its components and returns it. Those builders go through Burst for the particles
 * and then Sound for the noise, and the mine blast adds a body and a trigger in between. The
 * engine glow and the trail skip the templates and are created at once as children of the given
 * parent.
 */
#include "scenes/Effects.h"

#include <string>

#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "scenes/Layers.h"
#include "scenes/Palette.h"
#include "scenes/SoundCues.h"
#include "world/Vocabulary.h"

namespace qd::Effects {
namespace {

// Callers fill this by position, so the field order carries the meaning: {70, 6, 34, ...} is 70
// particles at speeds from 6 to 34. Reordering the floats would still compile and silently change
// the effects.
struct BurstLook {
    int count;
    float speedMin, speedMax;
    float lifeMin, lifeMax;
    float sizeStart, sizeEnd;
    Vec4 colorStart, colorEnd;
    float flashSize;
};

GameObject* Burst(const char* name, const BurstLook& look) {
    GameObject* o = World::Get().Create(name);
    auto& b = o->AddComponent<ParticleBurst>();
    b.count = look.count;
    b.speedMin = look.speedMin;
    b.speedMax = look.speedMax;
    b.lifeMin = look.lifeMin;
    b.lifeMax = look.lifeMax;
    b.sizeStart = look.sizeStart;
    b.sizeEnd = look.sizeEnd;
    b.colorStart = look.colorStart;
    b.colorEnd = look.colorEnd;
    b.flashSize = look.flashSize;
    return o;
}

void Sound(GameObject* o, Sounds::Sound sound, float gain, float nearDistance, float minInterval) {
    auto& s = o->AddComponent<SoundOnStart>();
    s.sound = sound;
    s.gain = gain;
    s.nearDistance = nearDistance;
    s.minInterval = minInterval;
}

// Alpha runs from 1 here to 0 in kFireEnd, so fire fades out as it reddens.
const Vec4 kFireStart(1.0f, 0.78f, 0.35f, 1.0f);
const Vec4 kFireEnd(0.9f, 0.15f, 0.02f, 0.0f);

}  // namespace

TemplateRef AddExplosion() {
    return World::Get().AddTemplate("Explosion", [] {
        GameObject* o =
            Burst("Explosion", {70, 6.0f, 34.0f, 0.5f, 1.5f, 3.2f, 0.4f, kFireStart, kFireEnd, 11.0f});
        Sound(o, Sounds::Sound::Explosion, 0.8f, 60.0f, 0.08f);
        return o;
    });
}

TemplateRef AddExplosionFlash() {
    return World::Get().AddTemplate("ExplosionFlash", [] {
        // A fifth of the full explosion's particles, 14 against 70, with shorter lives but nearly
        // the same flash size, 9 against 11.
        GameObject* o =
            Burst("ExplosionFlash", {14, 8.0f, 24.0f, 0.3f, 0.7f, 2.4f, 0.3f, kFireStart, kFireEnd, 9.0f});
        Sound(o, Sounds::Sound::Explosion, 0.6f, 60.0f, 0.08f);
        return o;
    });
}

TemplateRef AddBigExplosion() {
    return World::Get().AddTemplate("BigExplosion", [] {
        GameObject* o =
            Burst("BigExplosion", {160, 10.0f, 80.0f, 0.8f, 2.6f, 8.0f, 1.0f, kFireStart, kFireEnd, 34.0f});
        Sound(o, Sounds::Sound::Explosion, 1.0f, 150.0f, 0.1f);
        return o;
    });
}

TemplateRef AddBigExplosionFlash() {
    return World::Get().AddTemplate("BigExplosionFlash", [] {
        GameObject* o = Burst("BigExplosionFlash",
                              {24, 14.0f, 50.0f, 0.4f, 1.0f, 6.0f, 0.8f, kFireStart, kFireEnd, 26.0f});
        Sound(o, Sounds::Sound::Explosion, 0.9f, 150.0f, 0.1f);
        return o;
    });
}

TemplateRef AddMineBlast(float radius) {
    // The radius is captured by value, so the builder can run after this call has returned. Speeds
    // and flash scale with it: a radius of 10 gives speeds from 6 to 22 and a flash of 11.
    return World::Get().AddTemplate("MineBlast", [radius] {
        const Vec4 white(1.0f, 0.95f, 0.75f, 1.0f), end(1.0f, 0.45f, 0.05f, 0.0f);
        GameObject* o = Burst("MineBlast", {110, radius * 0.6f, radius * 2.2f, 0.35f, 1.0f, 4.0f, 0.5f, white,
                                            end, radius * 1.1f});
        o->SetTag(Tags::Explosion);
        // A body of its own, so that the blast meets units and hard points (kinematic) alike.
        auto& body = o->AddComponent<RigidBody>();
        body.mass = 0.01f;
        // Body and collider each hold their own layer, so both have to be set.
        Layers::Set(body, Layers::kEffects);
        auto& sphere = o->AddComponent<SphereCollider>();
        sphere.radius = radius;
        sphere.isTrigger = true;
        Layers::Set(sphere, Layers::kEffects);
        Sound(o, Sounds::Sound::Explosion, 1.0f, 80.0f, 0.05f);
        return o;
    });
}

TemplateRef AddImpact(int team, bool light) {
    // Teams count from 0 but names from 1: team 0 with light set becomes ImpactFlash1. Team and
    // variant are both in the name, which keeps the templates apart.
    const std::string name = std::string(light ? "ImpactFlash" : "Impact") + std::to_string(team + 1);
    return World::Get().AddTemplate(name, [team, light, name] {
        // Sparks start 45% of the way from the team colour to white and fade to the pure colour.
        const Vec3 c = glm::mix(Palette::TeamColor(team), Vec3(1.0f), 0.45f);
        const Vec4 start(c, 1.0f), end(Palette::TeamColor(team), 0.0f);
        GameObject* o =
            light ? Burst(name.c_str(), {5, 4.0f, 12.0f, 0.12f, 0.3f, 1.0f, 0.1f, start, end, 2.2f})
                  : Burst(name.c_str(), {18, 5.0f, 22.0f, 0.15f, 0.5f, 1.2f, 0.1f, start, end, 3.5f});
        Sound(o, Sounds::Sound::Hit, light ? 0.25f : 0.45f, 30.0f, 0.05f);
        return o;
    });
}

GameObject* AddEngineGlow(GameObject* parent, Vec3 localPosition, float size, Vec4 color) {
    GameObject* o = World::Get().Create("Engine", parent);
    o->SetLocalPosition(localPosition);
    auto& e = o->AddComponent<ParticleEmitter>();
    e.SetRate(30.0f);
    e.SetLife(0.35f);
    // Speed grows with size while life stays fixed, so the plume keeps its proportions: at
    // constant speed, size 1 reaches 1.4 units and size 2 reaches 2.8.
    e.SetSpeed(4.0f * size);
    e.sizeStart = size;
    e.sizeEnd = size * 0.15f;
    // Additive particles pile up behind a ship at rest; a low alpha keeps the stack from burning white.
    e.colorStart = Vec4(Vec3(color), color.a * 0.22f);
    e.colorEnd = Vec4(Vec3(color) * 0.5f, 0.0f);
    return o;
}

GameObject* AddTrail(GameObject* parent, int team, float width, float time) {
    GameObject* o = World::Get().Create("Trail", parent);
    auto& t = o->AddComponent<Trail>();
    const Vec3 c = Palette::TeamColor(team);
    t.SetTime(time);
    t.widthStart = width;
    t.widthEnd = 0.0f;
    t.colorStart = Vec4(glm::mix(c, Vec3(1.0f), 0.3f), 0.85f);
    t.colorEnd = Vec4(c, 0.0f);
    return o;
}

}  // namespace qd::Effects
