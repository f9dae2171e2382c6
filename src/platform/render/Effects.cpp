// Particle bursts, steady emitters and ribbon trails: world-space points aged by game time, so a
// paused game (time scale 0) freezes them. A burst's sparks slow down and are moved every frame; an
// emitter's particles and a trail's points keep when and where they left, so a frame's ageing costs
// each emitter and trail only its oldest and newest points, whatever their number. Their spread
// comes from the effects' own generator.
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

namespace {

/// Lets the oldest points of a stream go while `gone` says so; the storage keeps them at the front
/// until they are half of it, then drops them at once.
template <class Point, class Gone>
void LetOldestGo(std::vector<Point>& points, size_t& first, Gone&& gone) {
    while (first < points.size() && gone(points[first]))
        ++first;
    if (first > 0 && 2 * first >= points.size()) {
        points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(first));
        first = 0;
    }
}

}  // namespace

void ParticleEmitter::Age(float dt) {
    clock_ += dt;
    // The oldest go first; a faded one behind a live older one waits for it (drawing skips it).
    LetOldestGo(particles_, first_, [&](const Particle& p) { return Faded(p); });

    // The object's row, not the object: after a long battle the objects lie scattered.
    const ObjectRows& rows = ObjectRows::Live();
    const uint32_t row = objectRow = rows.RowOfSlot(objectSlot, objectRow);
    const Vec3 here = rows.Position(row);
    const Vec3 back = -(rows.Rotation(row) * kForward);
    carry_ += rate * dt;
    const int n = static_cast<int>(carry_);
    carry_ -= static_cast<float>(n);
    // Gone ones stay at the front until they are half the list: room for twice the live stream.
    const auto steady = static_cast<size_t>(2.0f * rate * life) + 16;
    if (n > 0 && particles_.capacity() < steady) particles_.reserve(steady + steady / 2);
    RenderLists::VisualRandom rng(spread_);
    for (int i = 0; i < n; ++i) {
        // Spread the new ones along the path moved this frame so a fast ship leaves an even stream.
        const float f = (static_cast<float>(i) + 1.0f) / static_cast<float>(n);
        Particle p;
        p.velocity = back * speed + rng.Direction() * (speed * 0.15f);
        p.born = clock_ - (1.0f - f) * dt;
        p.life = life * rng.Range(0.8f, 1.0f);
        p.origin = glm::mix(lastPosition_, here, f);
        particles_.push_back(p);
    }
    lastPosition_ = here;
    spread_ = rng.State();
}

void ParticleEmitter::OnEnable() {
    objectSlot = Object().Slot();
    objectRow = ObjectRows::Live().RowOfSlot(objectSlot);
    particles_.clear();
    first_ = 0;
    clock_ = 0.0f;
    carry_ = 0.0f;
    spread_ = (static_cast<uint64_t>(RenderLists::Visual().Next()) << 32) | RenderLists::Visual().Next();
    lastPosition_ = Object().Position();
    RenderLists::Add(RenderLists::Emitters(), this);
}
void ParticleEmitter::OnDisable() {
    RenderLists::Remove(RenderLists::Emitters(), this);
    particles_.clear();
    first_ = 0;
}
ParticleEmitter::~ParticleEmitter() {
    RenderLists::Remove(RenderLists::Emitters(), this);
}

// --- trail -----------------------------------------------------------------------------------------

void Trail::Age(float dt) {
    clock_ += dt;
    // Every point lasts as long: they age out in the order they were laid.
    LetOldestGo(points_, first_, [&](const Point& p) { return AgeOf(p) >= time; });
    const ObjectRows& rows = ObjectRows::Live();
    objectRow = rows.RowOfSlot(objectSlot, objectRow);
    points_.push_back({rows.Position(objectRow), clock_});
}

void Trail::OnEnable() {
    objectSlot = Object().Slot();
    objectRow = ObjectRows::Live().RowOfSlot(objectSlot);
    points_.clear();
    first_ = 0;
    clock_ = 0.0f;
    points_.push_back({Object().Position(), 0.0f});
    RenderLists::Add(RenderLists::Trails(), this);
}
void Trail::OnDisable() {
    RenderLists::Remove(RenderLists::Trails(), this);
    points_.clear();
    first_ = 0;
}
Trail::~Trail() {
    RenderLists::Remove(RenderLists::Trails(), this);
}

// --- the frame's ageing ----------------------------------------------------------------------------

namespace {

std::span<const ParticleEmitter::Particle> StreamOf(const ParticleEmitter& e) {
    return e.Particles();
}
std::span<const Trail::Point> StreamOf(const Trail& t) {
    return t.Points();
}

// Where the fields an effect's ageing reads end.
const void* HotEnd(const ParticleEmitter& e) {
    return &e.sizeStart;
}
const void* HotEnd(const Trail& t) {
    return &t.widthStart;
}

/// Ageing reads the oldest point and writes after the newest: asks for both.
template <class Effect>
void PrefetchEnds(const Effect& e) {
    const auto points = StreamOf(e);
    __builtin_prefetch(points.data());
    __builtin_prefetch(points.data() + points.size());
}

/// Asks for the cache lines of an effect's own fields that ageing reads: the component's header
/// and the effect's state after it.
template <class Effect>
void PrefetchEffect(const Effect* e) {
    const char* at = reinterpret_cast<const char*>(e);
    const char* end = static_cast<const char*>(HotEnd(*e));
    for (; at < end; at += 64)
        __builtin_prefetch(at);
    __builtin_prefetch(end - 1);
}

/// Ages the effects list[begin, end). The list is in no useful order after a long battle, and each
/// effect leads to its object's row and that row to its parent's: the loop asks for them in stages,
/// an effect's own fields furthest ahead and the parent's row nearest, so that each stage finds what
/// it reads already fetched. The objects themselves are never visited.
template <class Effect>
void AgeRange(const std::vector<Effect*>& list, size_t begin, size_t end, float dt) {
    constexpr size_t kEffectAhead = 24, kRowAhead = 16, kParentAhead = 8;
    const ObjectRows& rows = ObjectRows::Live();
    for (size_t i = begin; i < end; ++i) {
        if (i + kEffectAhead < end) PrefetchEffect(list[i + kEffectAhead]);
        if (i + kRowAhead < end) {
            const Effect& ahead = *list[i + kRowAhead];
            rows.PrefetchRowAt(ahead.objectRow);
            PrefetchEnds(ahead);
        }
        if (i + kParentAhead < end) {
            const Effect& ahead = *list[i + kParentAhead];
            if (ahead.Started()) rows.PrefetchParentOf(rows.RowOfSlot(ahead.objectSlot, ahead.objectRow));
        }
        Effect* e = list[i];
        if (e->Started() && !rows.Destroying(rows.RowOfSlot(e->objectSlot, e->objectRow))) e->Age(dt);
    }
}

}  // namespace

void RenderLists::AgeEffects(float dt) {
    if (dt <= 0.0f) return;
    // Each emitter and trail writes only its own points, so they age on the frame's workers in any
    // order with the same outcome. As in the frame's walk, ones not started yet and ones whose
    // objects go at the end of this frame are left alone.
    // One loop over both lists, emitters first, so that the workers are woken once a frame.
    constexpr size_t kChunk = 256;
    const std::vector<ParticleEmitter*>& emitters = Emitters();
    const std::vector<Trail*>& trails = Trails();
    const size_t split = emitters.size();
    Jobs::For(split + trails.size(), kChunk, [&](size_t begin, size_t end) {
        if (begin < split) AgeRange(emitters, begin, std::min(end, split), dt);
        if (end > split) AgeRange(trails, std::max(begin, split) - split, end - split, dt);
    });
}

}  // namespace qd
