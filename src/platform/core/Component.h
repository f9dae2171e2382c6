// The base of every behaviour. The frame loop calls these steps; each says when it runs and what it
// must not do. Public tuning fields with their defaults live in the derived classes.
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "platform/core/Object.h"

namespace qd {

// Components live in block pools by size, packed together for the frame's walks.
class Component : public pool::Pooled {
  public:
    virtual ~Component() = default;

    GameObject& Object() const { return *object_; }
    bool Started() const { return started_; }
    /// Place among its object's components.
    uint16_t Index() const { return index_; }

    /// Runs once when the object is built (scene load or clone), before any field is set from outside.
    /// Must not rely on other objects' creation steps having run.
    virtual void Load() {}
    /// Runs once just before the object's first frame (after a launcher has set fields on a clone),
    /// and only once the object is active. May clone, destroy and schedule.
    virtual void Start() {}
    /// Runs every frame while the object is active, after physics and creation steps.
    /// Must not hold pointers to other objects across frames: keep ObjectRef or Ref<T>.
    virtual void Update() {}
    /// Runs on each GUI pass after the 3D view is drawn, while the object is active.
    /// Draws only; must not change the game state.
    virtual void OnGui() {}
    /// Runs after the physics step when another object first touches this object's trigger volume
    /// (or this object first touches another's). May destroy either object, clone or retag.
    virtual void OnTriggerEnter(GameObject& other) {}
    /// Runs after the physics step when two solid colliders first touch; both objects get it.
    /// May destroy either object, clone or retag.
    virtual void OnCollisionEnter(GameObject& other) {}
    /// Runs when the object is removed at the end of a frame (not when a whole scene is unloaded).
    /// May clone new objects; must not touch the object being removed after returning.
    virtual void OnDestroy() {}
    /// Runs right after SetTag gave the object a different tag, wherever it was set from (a step, a
    /// contact, a scheduled call). Must not retag, destroy or clone: wake the Update to act on it.
    virtual void OnTagChanged() {}

    /// Platform steps: the object became active in the hierarchy (also right after load when it
    /// is active) or stopped being so (also before removal). For engine components (bodies,
    /// renderers) that register with a subsystem; game components rarely need them.
    virtual void OnEnable() {}
    virtual void OnDisable() {}

  protected:
    /// Wakes this component's Update, or puts it to sleep: the frame's walk steps over a sleeping
    /// step without reading the component. For components that wait most frames (a shot flying
    /// straight, a dressing waiting for a new tag); a step woken later runs in its place in the
    /// frame order, this very frame if the walk has not passed it. Callable from any step and from
    /// the constructor.
    void SetUpdating(bool awake);
    /// The same for OnGui (a health bar not shown).
    void SetDrawingGui(bool awake);

  private:
    friend class GameObject;
    friend class World;
    void SetStepAwake(int list, bool awake);
    GameObject* object_ = nullptr;
    bool loaded_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;
    bool updates_ = true;                               // has its own Update (set when attached)
    bool drawsGui_ = true;                              // has its own OnGui
    bool asleep_[2] = {false, false};                   // its Update, its OnGui sleeps (see SetUpdating)
    uint16_t index_ = 0;                                // place among its object's components
    uint32_t stepIndex_[2] = {UINT32_MAX, UINT32_MAX};  // place in the World's update and GUI lists
};

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_) {
        Component& component = *c;
        if constexpr (std::is_final_v<T>) {
            // Nothing derives from T: its exact type says it all, without the cost of a cast that
            // fails on every other component (the radar asks this of every unit every frame).
            if (typeid(component) == typeid(T)) return static_cast<T*>(&component);
        } else if (auto* t = dynamic_cast<T*>(&component)) {
            return t;
        }
    }
    return nullptr;
}

}  // namespace qd
