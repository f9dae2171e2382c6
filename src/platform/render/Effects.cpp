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

void ParticleEmitter::Stream::Age(float dt) {
    clock += dt;
    // The oldest go first; a faded one behind a live older one waits for it (drawing skips it).
    LetOldestGo(particles, first, [&](const Particle& p) { return Faded(p); });

    const ObjectRows& rows = ObjectRows::Live();
    const uint32_t row = objectRow = rows.RowOfSlot(objectSlot, objectRow);
    const Vec3 here = rows.Position(row);
    const Vec3 back = -(rows.Rotation(row) * kForward);
    carry += rate * dt;
    const int n = static_cast<int>(carry);
    carry -= static_cast<float>(n);
    // Gone ones stay at the front until they are half the list: room for twice the live stream.
    const auto steady = static_cast<size_t>(2.0f * rate * life) + 16;
    if (n > 0 && particles.capacity() < steady) particles.reserve(steady + steady / 2);
    RenderLists::VisualRandom rng(spread);
    for (int i = 0; i < n; ++i) {
        // Spread the new ones along the path moved this frame so a fast ship leaves an even stream.
        const float f = (static_cast<float>(i) + 1.0f) / static_cast<float>(n);
        Particle p;
        p.velocity = back * speed + rng.Direction() * (speed * 0.15f);
        p.born = clock - (1.0f - f) * dt;
        p.life = life * rng.Range(0.8f, 1.0f);
        p.origin = glm::mix(lastPosition, here, f);
        particles.push_back(p);
    }
    lastPosition = here;
    spread = rng.State();
}

ParticleEmitter::Stream* ParticleEmitter::Listed() {
    return RenderLists::StateAt(RenderLists::Streams(), renderIndex);
}
const ParticleEmitter::Stream* ParticleEmitter::Listed() const {
    return RenderLists::StateAt(RenderLists::Streams(), renderIndex);
}

void ParticleEmitter::SetRate(float perSecond) {
    rate_ = perSecond;
    if (Stream* s = Listed()) s->rate = perSecond;
}
void ParticleEmitter::SetLife(float seconds) {
    life_ = seconds;
    if (Stream* s = Listed()) s->life = seconds;
}
void ParticleEmitter::SetSpeed(float speed) {
    speed_ = speed;
    if (Stream* s = Listed()) s->speed = speed;
}

std::span<const ParticleEmitter::Particle> ParticleEmitter::Particles() const {
    const Stream* s = Listed();
    return s ? s->Particles() : std::span<const Particle>();
}
float ParticleEmitter::AgeOf(const Particle& p) const {
    const Stream* s = Listed();
    return s ? s->AgeOf(p) : 0.0f;
}
size_t ParticleEmitter::Capacity() const {
    const Stream* s = Listed();
    return s ? s->particles.capacity() : 0;
}

void ParticleEmitter::Start() {
    if (Stream* s = Listed()) s->started = true;
}

void ParticleEmitter::OnEnable() {
    Stream& s = RenderLists::Add(RenderLists::Emitters(), RenderLists::Streams(), this);
    s.particles.clear();
    s.first = 0;
    s.clock = 0.0f;
    s.carry = 0.0f;
    s.spread = (static_cast<uint64_t>(RenderLists::Visual().Next()) << 32) | RenderLists::Visual().Next();
    s.lastPosition = Object().Position();
    s.rate = rate_;
    s.life = life_;
    s.speed = speed_;
    s.objectSlot = Object().Slot();
    s.objectRow = ObjectRows::Live().RowOfSlot(s.objectSlot);
    s.started = Started();
}
void ParticleEmitter::OnDisable() {
    RenderLists::Remove(RenderLists::Emitters(), RenderLists::Streams(), this);
}
ParticleEmitter::~ParticleEmitter() {
    RenderLists::Remove(RenderLists::Emitters(), RenderLists::Streams(), this);
}

// --- trail -----------------------------------------------------------------------------------------

void Trail::Ribbon::Age(float dt) {
    clock += dt;
    // Every point lasts as long: they age out in the order they were laid.
    LetOldestGo(points, first, [&](const Point& p) { return AgeOf(p) >= time; });
    const ObjectRows& rows = ObjectRows::Live();
    objectRow = rows.RowOfSlot(objectSlot, objectRow);
    points.push_back({rows.Position(objectRow), clock});
}

Trail::Ribbon* Trail::Listed() {
    return RenderLists::StateAt(RenderLists::Ribbons(), renderIndex);
}
const Trail::Ribbon* Trail::Listed() const {
    return RenderLists::StateAt(RenderLists::Ribbons(), renderIndex);
}

void Trail::SetTime(float seconds) {
    time_ = seconds;
    if (Ribbon* r = Listed()) r->time = seconds;
}

std::span<const Trail::Point> Trail::Points() const {
    const Ribbon* r = Listed();
    return r ? r->Points() : std::span<const Point>();
}
float Trail::AgeOf(const Point& p) const {
    const Ribbon* r = Listed();
    return r ? r->AgeOf(p) : 0.0f;
}

void Trail::Start() {
    if (Ribbon* r = Listed()) r->started = true;
}

void Trail::OnEnable() {
    Ribbon& r = RenderLists::Add(RenderLists::Trails(), RenderLists::Ribbons(), this);
    r.points.clear();
    r.first = 0;
    r.clock = 0.0f;
    r.time = time_;
    r.objectSlot = Object().Slot();
    r.objectRow = ObjectRows::Live().RowOfSlot(r.objectSlot);
    r.started = Started();
    r.points.push_back({Object().Position(), 0.0f});
}
void Trail::OnDisable() {
    RenderLists::Remove(RenderLists::Trails(), RenderLists::Ribbons(), this);
}
Trail::~Trail() {
    RenderLists::Remove(RenderLists::Trails(), RenderLists::Ribbons(), this);
}

// --- the frame's ageing ----------------------------------------------------------------------------

namespace {

const std::vector<ParticleEmitter::Particle>& PointsOf(const ParticleEmitter::Stream& s) {
    return s.particles;
}
const std::vector<Trail::Point>& PointsOf(const Trail::Ribbon& r) {
    return r.points;
}

/// Ageing reads the oldest point and writes after the newest: asks for both.
template <class Effect>
void PrefetchEnds(const Effect& e) {
    const auto& points = PointsOf(e);
    __builtin_prefetch(points.data() + e.first);
    __builtin_prefetch(points.data() + points.size());
}

/// Ages the streams or ribbons [begin, end). They lie side by side, so the loop streams through
/// them; what it waits on is each one's object row and that row's parent (the list is in no useful
/// order after a long battle) and the ends of its points, asked for in stages: the row and the
/// points furthest ahead, the parent's row nearest, so that each stage finds what it reads fetched.
template <class Effect>
void AgeRange(std::vector<Effect>& list, size_t begin, size_t end, float dt) {
    constexpr size_t kRowAhead = 16, kParentAhead = 8;
    const ObjectRows& rows = ObjectRows::Live();
    for (size_t i = begin; i < end; ++i) {
        if (i + kRowAhead < end) {
            const Effect& ahead = list[i + kRowAhead];
            rows.PrefetchRowAt(ahead.objectRow);
            PrefetchEnds(ahead);
        }
        if (i + kParentAhead < end) {
            const Effect& ahead = list[i + kParentAhead];
            if (ahead.started) rows.PrefetchParentOf(rows.RowOfSlot(ahead.objectSlot, ahead.objectRow));
        }
        Effect& e = list[i];
        if (e.started && !rows.Destroying(rows.RowOfSlot(e.objectSlot, e.objectRow))) e.Age(dt);
    }
}

}  // namespace

void RenderLists::AgeEffects(float dt) {
    if (dt <= 0.0f) return;
    // Each stream and ribbon writes only its own points, so they age on the frame's workers in any
    // order with the same outcome. As in the frame's walk, ones not started yet and ones whose
    // objects go at the end of this frame are left alone.
    // One loop over both lists, emitters first, so that the workers are woken once a frame.
    constexpr size_t kChunk = 256;
    std::vector<ParticleEmitter::Stream>& streams = Streams();
    std::vector<Trail::Ribbon>& ribbons = Ribbons();
    const size_t split = streams.size();
    Jobs::For(split + ribbons.size(), kChunk, [&](size_t begin, size_t end) {
        if (begin < split) AgeRange(streams, begin, std::min(end, split), dt);
        if (end > split) AgeRange(ribbons, std::max(begin, split) - split, end - split, dt);
    });
}

namespace {
// The frame ages the effects through the World's server slot, after the per-frame steps: the World
// includes nothing of the render side. Filled in before main, wherever emitters and trails are linked.
[[maybe_unused]] const bool kServed = [] {
    World::Servers().ageEffects = &RenderLists::AgeEffects;
    return true;
}();
}  // namespace

}  // namespace qd
