// The renderer's lists of what to draw, kept by the components themselves as they are enabled and
// disabled. Each component stores its slot; removal swaps the last entry into it, so neither
// registration nor removal searches. Internal to the platform.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/render/Render.h"

namespace qd::RenderLists {

std::vector<MeshRenderer*>& MeshRenderers();
std::vector<ParticleBurst*>& Bursts();
std::vector<ParticleEmitter*>& Emitters();
std::vector<Trail*>& Trails();
/// The listed emitters' streams and trails' ribbons, each at its component's place in the list.
std::vector<ParticleEmitter::Stream>& Streams();
std::vector<Trail::Ribbon>& Ribbons();
std::vector<DirectionalLight*>& Lights();

/// Appends `item` and records its slot in `item->renderIndex`.
template <class T>
void Add(std::vector<T*>& list, T* item) {
    if (item->renderIndex >= 0) return;
    item->renderIndex = static_cast<int>(list.size());
    list.push_back(item);
}

/// Removes `item` by its stored slot, moving the last entry into the gap.
template <class T>
void Remove(std::vector<T*>& list, T* item) {
    const int i = item->renderIndex;
    if (i < 0 || i >= static_cast<int>(list.size()) || list[static_cast<size_t>(i)] != item) return;
    T* last = list.back();
    list[static_cast<size_t>(i)] = last;
    last->renderIndex = i;
    list.pop_back();
    item->renderIndex = -1;
}

/// Add for a list that keeps each item's state beside it, at the same place: returns the item's
/// state, a fresh one when the item was not listed.
template <class T, class State>
State& Add(std::vector<T*>& list, std::vector<State>& states, T* item) {
    if (item->renderIndex < 0) {
        Add(list, item);
        states.emplace_back();
    }
    return states[static_cast<size_t>(item->renderIndex)];
}

/// A listed item's state by its slot; nullptr when it is not listed.
template <class State>
State* StateAt(std::vector<State>& states, int renderIndex) {
    return renderIndex >= 0 ? &states[static_cast<size_t>(renderIndex)] : nullptr;
}

/// Remove for such a list: the last item's state moves with it.
template <class T, class State>
void Remove(std::vector<T*>& list, std::vector<State>& states, T* item) {
    const int i = item->renderIndex;
    if (i < 0 || i >= static_cast<int>(list.size()) || list[static_cast<size_t>(i)] != item) return;
    if (static_cast<size_t>(i) + 1 < states.size()) states[static_cast<size_t>(i)] = std::move(states.back());
    states.pop_back();
    Remove(list, item);
}

/// A small fast generator for the look of effects only (spread of sparks, jitter of engine glow).
/// Kept apart from the game's seeded generator so that effects never change how a battle plays.
class VisualRandom {
  public:
    explicit VisualRandom(uint64_t seed = 0x9E3779B97F4A7C15ull) : state_(seed | 1u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<uint32_t>(state_ >> 32);
    }
    /// Uniform over [0, 1).
    float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    /// Uniform direction on the unit sphere.
    Vec3 Direction();
    /// The generator's state, to carry on from where it stopped.
    uint64_t State() const { return state_; }

  private:
    uint64_t state_;
};

/// The one generator every effect draws from (an emitter draws its own generator's seed from it).
VisualRandom& Visual();

/// Ages every listed emitter and trail by `dt`, on the frame's worker threads (Jobs). Runs once a
/// frame after every component's Update, on the main thread.
void AgeEffects(float dt);

}  // namespace qd::RenderLists
