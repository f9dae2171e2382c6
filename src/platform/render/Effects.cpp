// Particle bursts, steady emitters and ribbon trails: world-space points aged by game time, so a
// paused game (time scale 0) freezes them. Their spread comes from the effects' own generator.
#include <algorithm>
#include <cmath>

#include "platform/core/Jobs.h"
#include "platform/core/ObjectRows.h"
#include "platform/core/World.h"
#include "platform/render/RenderLists.h"

namespace qd {

namespace {
// Sparks slow down as they fly out, which reads as an explosion rather than a spray.
constexpr float kBurstDrag = 1.2f;
}  // namespace

// --- burst -----------------------------------------------------------------------------------------

void ParticleBurst::Start() {
    auto& rng = RenderLists::Visual();
    const Vec3 origin = Object().Position();
    particles.clear();
    particles.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        Particle p;
        p.position = origin;
        p.velocity = rng.Direction() * rng.Range(speedMin, speedMax);
        p.age = 0.0f;
        p.life = std::max(0.001f, rng.Range(lifeMin, lifeMax));
        particles.push_back(p);
    }
    age = 0.0f;
}

void ParticleBurst::Update() {
    const float dt = World::Get().DeltaTime();
    if (dt <= 0.0f || finished) return;
    age += dt;
    const float damp = std::exp(-kBurstDrag * dt);
    bool alive = flashSize > 0.0f && age < lifeMax;
    for (Particle& p : particles) {
        if (p.age >= p.life) continue;
        p.age += dt;
        p.position += p.velocity * dt;
        p.velocity *= damp;
        if (p.age < p.life) alive = true;
    }
    if (!alive) {
        finished = true;
        World::Get().Destroy(&Object());
    }
}

void ParticleBurst::OnEnable() {
    RenderLists::Add(RenderLists::Bursts(), this);
}
void ParticleBurst::OnDisable() {
    RenderLists::Remove(RenderLists::Bursts(), this);
}
ParticleBurst::~ParticleBurst() {
    RenderLists::Remove(RenderLists::Bursts(), this);
}

// --- emitter ---------------------------------------------------------------------------------------

void ParticleEmitter::Age(float dt) {
    // Age and drop the faded ones (oldest first, so they sit at the front).
    size_t keep = 0;
    for (auto& p : particles) {
        p.age += dt;
        if (p.age >= p.life) continue;
        p.position += p.velocity * dt;
        particles[keep++] = p;
    }
    particles.resize(keep);

    // The object's row, not the object: after a long battle the objects lie scattered.
    const ObjectRows& rows = ObjectRows::Live();
    const uint32_t row = rows.RowOfSlot(objectSlot);
    const Vec3 here = rows.Position(row);
    const Vec3 back = -(rows.Rotation(row) * kForward);
    carry += rate * dt;
    const int n = static_cast<int>(carry);
    carry -= static_cast<float>(n);
    if (n > 0 && particles.capacity() < static_cast<size_t>(rate * life) + 8) {
        particles.reserve(static_cast<size_t>(rate * life * 1.5f) + 16);
    }
    RenderLists::VisualRandom rng(spread);
    for (int i = 0; i < n; ++i) {
        // Spread the new ones along the path moved this frame so a fast ship leaves an even stream.
        const float f = (static_cast<float>(i) + 1.0f) / static_cast<float>(n);
        ParticleBurst::Particle p;
        p.velocity = back * speed + rng.Direction() * (speed * 0.15f);
        p.age = (1.0f - f) * dt;
        p.life = life * rng.Range(0.8f, 1.0f);
        p.position = glm::mix(lastPosition, here, f) + p.velocity * p.age;
        particles.push_back(p);
    }
    lastPosition = here;
    spread = rng.State();
}

void ParticleEmitter::OnEnable() {
    objectSlot = Object().Slot();
    particles.clear();
    carry = 0.0f;
    spread = (static_cast<uint64_t>(RenderLists::Visual().Next()) << 32) | RenderLists::Visual().Next();
    lastPosition = Object().Position();
    RenderLists::Add(RenderLists::Emitters(), this);
}
void ParticleEmitter::OnDisable() {
    RenderLists::Remove(RenderLists::Emitters(), this);
    particles.clear();
}
ParticleEmitter::~ParticleEmitter() {
    RenderLists::Remove(RenderLists::Emitters(), this);
}

// --- trail -----------------------------------------------------------------------------------------

void Trail::Age(float dt) {
    size_t keep = 0;
    for (auto& p : points) {
        p.age += dt;
        if (p.age < time) points[keep++] = p;
    }
    points.resize(keep);
    const ObjectRows& rows = ObjectRows::Live();
    points.push_back({rows.Position(rows.RowOfSlot(objectSlot)), 0.0f});
}

void Trail::OnEnable() {
    objectSlot = Object().Slot();
    points.clear();
    points.push_back({Object().Position(), 0.0f});
    RenderLists::Add(RenderLists::Trails(), this);
}
void Trail::OnDisable() {
    RenderLists::Remove(RenderLists::Trails(), this);
    points.clear();
}
Trail::~Trail() {
    RenderLists::Remove(RenderLists::Trails(), this);
}

// --- the frame's ageing ----------------------------------------------------------------------------

namespace {

const void* PointsOf(const ParticleEmitter& e) {
    return e.particles.data();
}
const void* PointsOf(const Trail& t) {
    return t.points.data();
}

/// Ages every effect of the list on the frame's workers. The list is in no useful order after a long
/// battle, so each chunk asks for its effects, and then their points and their objects' rows, a few
/// places ahead; the objects themselves are never visited.
template <class Effect>
void AgeAll(const std::vector<Effect*>& list, float dt) {
    constexpr size_t kChunk = 256;
    const ObjectRows& rows = ObjectRows::Live();
    Jobs::For(list.size(), kChunk, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            if (i + 12 < end) __builtin_prefetch(list[i + 12]);
            if (i + 6 < end) {
                const Effect& ahead = *list[i + 6];
                if (ahead.Started()) rows.PrefetchRow(ahead.objectSlot);
                __builtin_prefetch(PointsOf(ahead));
            }
            Effect* e = list[i];
            if (e->Started() && !rows.Destroying(rows.RowOfSlot(e->objectSlot))) e->Age(dt);
        }
    });
}

}  // namespace

void RenderLists::AgeEffects(float dt) {
    if (dt <= 0.0f) return;
    // Each emitter and trail writes only its own points, so they age on the frame's workers in any
    // order with the same outcome. As in the frame's walk, ones not started yet and ones whose
    // objects go at the end of this frame are left alone.
    AgeAll(Emitters(), dt);
    AgeAll(Trails(), dt);
}

}  // namespace qd
