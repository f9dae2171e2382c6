// The World owns every object of the running scene, the tag index, the templates, the scheduled
// calls, game time, and the scene registry. One frame (Step) runs, in this order: time, creation steps
// of objects made since the last frame, physics with contact dispatch, creation steps of objects the
// contact handlers made, per-frame steps, the ageing of the particle and trail effects, due scheduled
// calls, end-of-frame removal and scene switch. Rendering and the GUI pass are driven by the
// application after Step. The physics and the effects are servers above the World: it steps them
// through FrameServers and includes neither.
//
// Sections: objects and templates | tag index | time | scheduled calls | scenes | frame
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace qd {

/// The servers that a frame steps between the World's own parts, and that a cleared scene resets.
/// Each server fills in its own slots once, during static initialisation of its own file
/// (physics/Physics.cpp, render/Effects.cpp), which every program that makes a body or an effect
/// links; an empty slot is skipped, as a program without physics has no bodies to step.
struct FrameServers {
    /// Each frame after the first creation steps: the fixed physics steps and their contact steps.
    /// Must not switch the scene itself (a contact step may ask for a switch at the end of the frame).
    void (*stepPhysics)(float deltaTime) = nullptr;
    /// Each frame after the per-frame steps, before the scheduled calls: ages the particle streams
    /// and trails. Must not create, destroy or move objects.
    void (*ageEffects)(float deltaTime) = nullptr;
    /// At the end of every scene clear, once every object is gone: drops the physics world. Must not
    /// create objects.
    void (*sceneCleared)() = nullptr;
};

/// A named builder of an object hierarchy. The World keeps one inactive prototype of each, so code
/// can read a template's fields without cloning; cloning runs the builder again, so references that
/// the builder sets inside the hierarchy point into the new copy.
class Template {
  public:
    using Builder = std::function<GameObject*()>;
    Template(std::string name, Builder builder) : name_(std::move(name)), builder_(std::move(builder)) {}

    const std::string& Name() const { return name_; }
    /// The inactive prototype, built on first use. Read only: it never runs and is never found.
    GameObject* Prototype() const;
    /// A component of the prototype, for reading template fields.
    template <class T>
    T* Get() const {
        return Prototype()->GetComponent<T>();
    }

  private:
    friend class World;
    std::string name_;
    Builder builder_;
    mutable GameObject* prototype_ = nullptr;
};

/// A reference to a template; none is nullptr.
using TemplateRef = const Template*;

class World {
  public:
    static World& Get();

    /// Removes every object, template and scheduled call, and puts time back to 0 at time scale 1.
    /// Scenes stay registered.
    void Reset();
    /// As Reset leaves it: no object, template, scheduled call or scene, time 0 at time scale 1.
    bool AtStart() const;

    // --- objects and templates -------------------------------------------------------------------
    /// A new empty active object (a child of `parent` when given).
    GameObject* Create(std::string name, GameObject* parent = nullptr);
    /// Clones a template at a world position and rotation. The clone's load steps have run; its
    /// creation steps run before its first frame, so the caller may still set its fields.
    GameObject* Instantiate(const Template& t, Vec3 position, Quat rotation);
    GameObject* Instantiate(TemplateRef t, Vec3 position, Quat rotation) {
        return t ? Instantiate(*t, position, rotation) : nullptr;
    }
    /// Registers a template with the running scene; it lives until the scene is unloaded.
    Template* AddTemplate(std::string name, Template::Builder builder);
    /// Destroys at the end of this frame (delay 0) or after `delay` seconds of game time.
    void Destroy(GameObject* object, float delay = 0.0f);
    void Destroy(ObjectRef object, float delay = 0.0f) { Destroy(object.Get(), delay); }
    /// Live objects in creation order (for tools and tests; game code searches by tag).
    size_t ObjectCount() const { return live_.size() - liveHoles_; }
    GameObject* Resolve(uint32_t index, uint32_t generation) const;
    /// Asks for the slot Resolve() will read (see ObjectRef::Prefetch).
    void PrefetchSlot(uint32_t index) const {
        if (index < slots_.size()) __builtin_prefetch(&slots_[index]);
    }

    // --- tag index ---------------------------------------------------------------------------------
    /// One active object with the tag, or nullptr. Costs the number of distinct tags, not objects.
    GameObject* FindWithTag(std::string_view tag) const;
    /// All active objects with the tag. The span is valid until objects are created, retagged,
    /// activated, deactivated or removed.
    std::span<GameObject* const> FindAllWithTag(std::string_view tag) const;
    /// For a walk over such a list that reads each object's handle, flags and transform: asks for
    /// the object some places ahead and for the row of a nearer one, whose object has arrived.
    static void PrefetchAhead(std::span<GameObject* const> objects, size_t i);

    // --- time --------------------------------------------------------------------------------------
    /// Game time in seconds: the sum of scaled frame times.
    float Time() const { return static_cast<float>(time_); }
    double TimeExact() const { return time_; }
    /// This frame's game time step (real step × time scale).
    float DeltaTime() const { return deltaTime_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
    uint64_t FrameCount() const { return frameCount_; }

    // --- scheduled calls ---------------------------------------------------------------------------
    /// Runs `method` on `component` once after `delay` seconds of game time. Ends with the object.
    template <class T>
    void Invoke(T* component, void (T::*method)(), float delay) {
        Schedule(component, static_cast<Method>(method), delay, 0.0f);
    }
    /// Runs `method` after `firstDelay`, then every `period` seconds of game time, for the life of
    /// the object.
    template <class T>
    void InvokeRepeating(T* component, void (T::*method)(), float firstDelay, float period) {
        Schedule(component, static_cast<Method>(method), firstDelay, period > 0.0001f ? period : 0.0001f);
    }
    size_t ScheduledCount() const { return schedule_.size(); }

    // --- scenes ------------------------------------------------------------------------------------
    using SceneBuilder = std::function<void()>;
    static void RegisterScene(std::string name, SceneBuilder builder);
    static bool HasScene(std::string_view name);
    /// Registered names in alphabetical order.
    static std::vector<std::string> SceneNames();
    /// Switches scene at the end of the frame; with `afterNextFrame`, at the end of the next one, so
    /// that a screen shown with the request (a loading screen) is drawn once before the switch.
    /// Returns false for an unknown name.
    bool LoadScene(std::string_view name, bool afterNextFrame = false);
    /// Switches at once (start-up and tests). Returns false for an unknown name.
    bool LoadSceneNow(std::string_view name);
    const std::string& ActiveScene() const { return activeScene_; }
    /// Scene loads so far (tests use it to see a reload).
    uint64_t SceneLoadCount() const { return sceneLoads_; }
    /// Called just before a scene's builder runs, with the scene's name (the replays take the random
    /// generator's and the settings' state there). Must not create objects or load scenes.
    using SceneLoadHook = std::function<void(std::string_view scene)>;
    void SetSceneLoadHook(SceneLoadHook hook) { sceneLoadHook_ = std::move(hook); }
    /// Puts the clock where a recorded battle's first frame began: game time, frames stepped and the
    /// time scale (replays). Call between frames only.
    void RestoreClock(double time, uint64_t frameCount, float timeScale) {
        time_ = time;
        frameCount_ = frameCount;
        SetTimeScale(timeScale);
    }
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // --- frame -------------------------------------------------------------------------------------
    /// The longest real time one frame steps: a stall must not fling the battle forward.
    static constexpr double kMaxFrameTime = 0.1;
    /// A frame's real time as the frame steps it: capped at kMaxFrameTime, in single precision. Live
    /// play and replays step with exactly this.
    static float CappedFrameTime(double realDt) {
        return static_cast<float>(realDt > kMaxFrameTime ? kMaxFrameTime : realDt);
    }
    /// One frame of `realDt` seconds of real time (already capped by the caller).
    void Step(float realDt);
    /// The servers' slots (see FrameServers); constant-initialised, so filling them in during static
    /// initialisation is safe.
    static FrameServers& Servers();
    /// The GUI pass: OnGui of every started component of every active object, in creation order.
    void GuiPass();
    /// Runs load (and enable) steps of objects built since the last flush. Called by Instantiate,
    /// after a scene builder, and at the start of each frame.
    void FlushLoads();
    /// Removes the objects destroyed so far (end-of-frame work, also usable by tests).
    void FlushDestroyed();
    /// Every live object in creation order; the span is invalidated by creation and removal.
    std::span<GameObject* const> LiveObjects() {
        CloseLiveGaps();
        return live_;
    }

  private:
    friend class GameObject;
    friend class Template;
    friend class Component;
    using Method = void (Component::*)();
    struct Scheduled {
        double due;
        uint64_t seq;
        ObjectRef object;
        Component* component;  // nullptr: a delayed destruction of `object`
        Method method;
        double period;  // 0: once
        bool operator>(const Scheduled& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct TagBucket {
        std::string tag;
        std::vector<GameObject*> objects;
    };
    struct Slot {
        GameObject* object = nullptr;
        uint32_t generation = 1;
    };

    World();
    void Schedule(Component* component, Method method, float delay, float period);
    void RunStarts();
    void RunUpdates();
    void RunScheduled();
    void ClearScene();
    /// Closes the live list's gaps: when they are an eighth of it at the end of a frame, or when
    /// someone asks for the list.
    void CloseLiveGaps();
    void RemoveObject(GameObject* object);
    void IndexTag(GameObject* object);
    void UnindexTag(GameObject* object);
    void SetActiveRecursive(GameObject* object, bool parentActive);
    void ComponentAdded(Component* component);
    GameObject* BuildPrototype(const Template& t);
    int BucketFor(std::string_view tag, bool create);

    /// The components that have their own per-frame (or GUI) step, in the order of their objects'
    /// creation and then their order on the object, so that a frame walks those and not every mesh
    /// child of every ship.
    struct StepEntry {
        Component* component;  // nullptr where one was removed
        uint32_t slot;         // its object's handle slot, for the object's row
        bool asleep;           // the component's step sleeps: the walk passes by
    };
    struct StepList {
        std::vector<StepEntry> entries;
        std::vector<std::pair<ObjectRef, Component*>> joining;  // attached since the last walk
        size_t holeCount = 0;                                   // removed entries not yet closed
        size_t firstHole = SIZE_MAX;  // the earliest removed entry since the last compaction
    };
    void JoinStepList(Component* component, bool gui);
    /// Copies a component's sleep into its listed entry, if it has one yet.
    void SetStepAwake(Component* component, int list, bool awake);
    void SyncStepList(StepList& list, bool gui);
    void CompactStepList(StepList& list, bool gui);
    /// Runs ahead of a step walk over the entries that will run, asking for what their steps read:
    /// in a big battle most listed steps sleep (the shots'), so a distance counted in entries would
    /// be a unit or two. The walk calls AskForNext once per entry it runs.
    class StepLookahead {
      public:
        explicit StepLookahead(const std::vector<StepEntry>& list);
        void AskForNext();

      private:
        static constexpr size_t kComponentAhead = 16, kRowAhead = 8;
        size_t Awake(size_t from) const;
        const std::vector<StepEntry>& list_;
        size_t far_ = 0, near_ = 0, passed_ = 0;
    };
    /// Runs one step (Update or OnGui) of every listed component whose object is active, in order.
    template <void (Component::*Hook)()>
    void WalkStepList(StepList& list, bool gui);

    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<GameObject*> live_;    // creation order; nullptr where one went (see CloseLiveGaps)
    std::vector<uint64_t> liveOrder_;  // beside it: each one's CreationOrder(), to find it by
    uint64_t nextOrder_ = 0;
    std::vector<Component*> pendingLoad_;
    std::vector<std::pair<ObjectRef, Component*>> pendingStart_;
    // By handle: an object queued may be gone by its turn (removed with an ancestor queued before
    // it), and its memory given to an object made by a removal handler.
    std::vector<ObjectRef> destroyQueue_;
    std::vector<ObjectRef> destroyBatch_;  // scratch storage, kept between frames
    std::vector<GameObject*> destroyStack_;
    std::vector<std::pair<ObjectRef, Component*>> startBatch_, startWaiting_;
    StepList updateList_;
    StepList guiList_;
    std::vector<TagBucket> buckets_;
    std::vector<std::unique_ptr<Template>> templates_;
    std::priority_queue<Scheduled, std::vector<Scheduled>, std::greater<>> schedule_;
    uint64_t scheduleSeq_ = 0;
    // While the due calls run: the due time of the one running, and the calls that asked for a later
    // time the clock cannot tell from it, held back to the next frame.
    bool runningScheduled_ = false;
    double runningDue_ = 0.0;
    std::vector<Scheduled> heldBack_;
    int buildingPrototype_ = 0;
    size_t liveHoles_ = 0;             // removed objects not yet closed over in `live_`
    size_t liveFirstHole_ = SIZE_MAX;  // the earliest removed object since the last compaction

    double time_ = 0.0;
    float deltaTime_ = 0.0f;
    float timeScale_ = 1.0f;
    uint64_t frameCount_ = 0;

    std::string activeScene_;
    std::string pendingScene_;
    bool holdPendingScene_ = false;  // wait one more frame before switching
    uint64_t sceneLoads_ = 0;
    SceneLoadHook sceneLoadHook_;
    bool quitRequested_ = false;
};

}  // namespace qd
