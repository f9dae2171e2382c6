// What the battle benchmarks and the soak run share: a quiet in-memory game, frames run exactly as
// the application runs them (input, autopilot, World step, GUI pass or rendered frame), the stress
// battle built from the default battle's own templates, and the resident set size.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "ai/AIUnit.h"
#include "ai/DroneBuilder.h"
#include "app/Autopilot.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/sdl/Frontend.h"
#include "platform/storage/Storage.h"
#include "projectiles/Shot.h"
#include "scenes/Scenes.h"
#include "world/Vocabulary.h"

namespace qd::bench {

inline constexpr float kFrameTime = 1.0f / 60.0f;  // the fixed frame time of every measured run
inline constexpr uint64_t kSeed = 20261223;

/// Resident set size in bytes, from /proc/self/statm.
inline double ResidentBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0.0;
    long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0.0;
}
inline double ResidentMB() {
    return ResidentBytes() / (1024.0 * 1024.0);
}

/// A fresh game: quiet log, default settings in memory only, the scenes registered, a mouse player.
inline void FreshGame() {
    static bool registered = false;
    if (!registered) {
        RegisterScenes();
        registered = true;
    }
    Log::SetQuiet(true);
    World::Get().Reset();
    Settings::Clear();
    Input::ResetAll();
    Input::Virtual().mousePresent = true;
    Random::Seed(kSeed);
}

/// One frame as the application runs it: input edges cleared, window events (when rendered), the
/// autopilot, the World's step, then the drawn frame or the headless GUI pass.
inline void RunFrame(Autopilot* pilot, Frontend* frontend, float frameTime = kFrameTime) {
    Input::BeginFrame();
    if (frontend) frontend->PumpEvents();
    if (pilot) pilot->Frame();
    World::Get().Step(frameTime);
    if (frontend) {
        frontend->Render();
    } else {
        Gui::BeginPass();
        World::Get().GuiPass();
    }
}

/// Counts of what is in the battle (a walk over every object: only outside measured frames).
struct BattleCensus {
    size_t objects = 0, units = 0, shots = 0, builders = 0;
};
inline BattleCensus Census() {
    BattleCensus c;
    for (GameObject* o : World::Get().LiveObjects()) {
        ++c.objects;
        if (!o->ActiveInHierarchy() || o->IsDestroying()) continue;
        if (o->GetComponent<AIUnit>()) ++c.units;
        if (o->GetComponent<Shot>()) ++c.shots;
        if (o->GetComponent<DroneBuilder>()) ++c.builders;
    }
    return c;
}

class ShotFeeder;

/// Rides on each fed shot and hands its place back to the feeder when the shot goes, so that the
/// feeder never looks over all its shots: in the 20,000-unit battle that was 50,000 scattered handles
/// a frame, a cost of the benchmark and not of the game.
class FedShot : public Component {
  public:
    Ref<ShotFeeder> feeder;
    uint32_t place = 0;  // its place among the feeder's shots
    /// Removal: tells the feeder. Touches nothing else.
    void OnDestroy() override;
};

/// Keeps a number of shots in flight across the battle field: whenever one of its shots has hit
/// something or run out its life, it fires a new one of the same team from a random point, as a steady
/// exchange of fire would.
class ShotFeeder : public Component {
  public:
    struct Kind {
        TemplateRef shot;
        int team;
    };
    std::vector<Kind> kinds;
    Vec3 centre{0.0f};
    float spread = 900.0f;

    /// Keeps `count` shots in flight from the next frame on.
    void Keep(size_t count) {
        empty_.resize(count);
        std::iota(empty_.begin(), empty_.end(), 0u);
    }
    /// A fed shot has gone: its place is filled next frame.
    void Gone(uint32_t place) { empty_.push_back(place); }

    /// Every frame: replaces the shots that are gone, in the order of their places. Clones, never
    /// destroys.
    void Update() override {
        if (kinds.empty() || empty_.empty()) return;
        std::sort(empty_.begin(), empty_.end());
        filling_.swap(empty_);
        for (const uint32_t i : filling_) {
            const Kind& k = kinds[i % kinds.size()];
            const Vec3 at =
                centre + Vec3(Random::Range(-spread, spread), Random::Range(-spread * 0.3f, spread * 0.3f),
                              Random::Range(-spread, spread));
            const Quat facing =
                EulerDegrees(Vec3(Random::Range(-30.0f, 30.0f), Random::Range(0.0f, 360.0f), 0.0f));
            GameObject* clone = World::Get().Instantiate(k.shot, at, facing);
            if (!clone) {
                empty_.push_back(i);  // tried again next frame
                continue;
            }
            if (auto* s = clone->GetComponent<Shot>()) {
                s->team = k.team;
                if (auto* body = clone->GetComponent<RigidBody>())
                    body->SetVelocity(clone->Forward() * s->shotSpeed);
            }
            auto& fed = clone->AddComponent<FedShot>();
            fed.feeder = this;
            fed.place = i;
        }
        filling_.clear();
    }

  private:
    std::vector<uint32_t> empty_;    // places whose shot has gone (or was never fired)
    std::vector<uint32_t> filling_;  // scratch: this frame's, in order
};

inline void FedShot::OnDestroy() {
    if (ShotFeeder* f = feeder.Get()) f->Gone(place);
}

/// The drone builders of the running battle that have unit templates (a walk over every object).
inline std::vector<DroneBuilder*> Builders() {
    std::vector<DroneBuilder*> builders;
    for (GameObject* o : World::Get().LiveObjects()) {
        if (auto* b = o->GetComponent<DroneBuilder>(); b && !o->IsPrototype() && !b->units.empty())
            builders.push_back(b);
    }
    return builders;
}

inline Vec3 BattleCentre(const std::vector<DroneBuilder*>& builders) {
    Vec3 centre(0.0f);
    for (DroneBuilder* b : builders)
        centre += b->Object().Position();
    return builders.empty() ? centre : centre / static_cast<float>(builders.size());
}

/// Launches `units` more AI units as the builders would (their tag, team and parent), taking turns
/// among the builders, each from one of its own templates, spread over the field around them. The
/// shot templates of the first units launched go to `kinds` when given.
inline void AddUnits(int units, float spread, std::vector<ShotFeeder::Kind>* kinds = nullptr) {
    World& w = World::Get();
    const std::vector<DroneBuilder*> builders = Builders();
    if (builders.empty()) return;
    const Vec3 centre = BattleCentre(builders);
    for (int i = 0; i < units; ++i) {
        DroneBuilder& b = *builders[static_cast<size_t>(i) % builders.size()];
        TemplateRef t = b.units[static_cast<size_t>(Random::Range(0, static_cast<int>(b.units.size())))];
        if (!t) continue;
        const Vec3 origin = b.launchPoint ? b.launchPoint->Position() : b.Object().Position();
        const Vec3 offset(Random::Range(-spread, spread), Random::Range(-spread * 0.3f, spread * 0.3f),
                          Random::Range(-spread, spread));
        const Quat facing = EulerDegrees(Vec3(0.0f, Random::Range(0.0f, 360.0f), 0.0f));
        GameObject* clone = w.Instantiate(t, glm::mix(origin, centre, 0.5f) + offset, facing);
        if (!clone) continue;
        clone->SetTag(b.Object().Tag());
        if (auto* ai = clone->GetComponent<AIUnit>()) {
            ai->SwitchTeams(b.myTeam);
            ai->parent = b.Object().Ref();
            const size_t team = static_cast<size_t>(b.myTeam);
            if (kinds && i < 64 && team < ai->possibleShots.size() && ai->possibleShots[team])
                kinds->push_back({ai->possibleShots[team], b.myTeam});
        }
    }
}

/// The stress battle: the default battle ("MainGame") with `units` more AI units (AddUnits) and
/// `shots` shots kept in flight across the field by a ShotFeeder, each of its team's own shot
/// template. Everything comes from the scene's own templates. Returns false when the scene has no
/// builders to take them from.
inline bool BuildStressBattle(int units, int shots, float spread = 900.0f) {
    World& w = World::Get();
    if (!w.LoadSceneNow(Scenes::MainGame)) return false;
    w.Step(kFrameTime);  // creation steps: builders take their team from their tags
    const std::vector<DroneBuilder*> builders = Builders();
    if (builders.empty()) return false;
    std::vector<ShotFeeder::Kind> kinds;
    AddUnits(units, spread, &kinds);
    if (shots > 0 && !kinds.empty()) {
        auto& feeder = w.Create("ShotFeeder")->AddComponent<ShotFeeder>();
        feeder.kinds = std::move(kinds);
        feeder.centre = BattleCentre(builders);
        feeder.spread = spread;
        feeder.Keep(static_cast<size_t>(shots));
    }
    return true;
}

}  // namespace qd::bench
