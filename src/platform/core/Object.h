// Game objects: name, tag, active flag, a transform in a parent/child hierarchy, and the components
// they own. Objects are made and destroyed only through the World; anything that may outlive an
// object holds an ObjectRef (or a Ref<T> to one of its components), which tests as none once the
// object has been removed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/ObjectRows.h"
#include "platform/core/Pool.h"

namespace qd {

class Component;
class GameObject;
class World;

/// Weak handle to a game object: a slot index plus the slot's generation when the handle was made.
class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(const GameObject* object);  // NOLINT: a plain object pointer converts; nullptr is none
    ObjectRef(std::nullptr_t) {}          // NOLINT

    /// The object, or nullptr once it has been removed (or for an empty handle).
    GameObject* Get() const;
    GameObject* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    /// Same slot and generation: two handles to the same object, alive or not.
    bool operator==(const ObjectRef& other) const = default;
    bool operator==(const GameObject* object) const { return *this == ObjectRef(object); }
    void Reset() { *this = ObjectRef(); }
    uint64_t Key() const { return (static_cast<uint64_t>(generation_) << 32) | index_; }
    /// The handle slot it names (UINT32_MAX for none): while Get() finds the object, the slot is the
    /// object's and ObjectRows::Live().RowOfSlot() finds its row without a visit to it.
    uint32_t Slot() const { return index_; }
    /// Asks for what Get() and the row look-up will read, ahead of their use: in a big battle each
    /// is a wait on memory, and a walk that asks for several handles at once overlaps the waits.
    void Prefetch() const;

  private:
    uint32_t index_ = UINT32_MAX;
    uint32_t generation_ = 0;
};

/// Weak handle to a component of type T; none once its object has been removed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* component);      // NOLINT
    Ref(std::nullptr_t) {}  // NOLINT
    T* Get() const { return object_ ? component_ : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    GameObject* Object() const { return object_.Get(); }

  private:
    ObjectRef object_;
    T* component_ = nullptr;
};

// Objects live in a block pool; what the frame's walks read of them (transform, flags) lives in
// their row of ObjectRows.
class GameObject : public pool::Pooled {
  public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    const std::string& Tag() const { return tag_; }
    /// Retags the object; the tag index follows at once, then each component's OnTagChanged.
    void SetTag(std::string_view tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    bool ActiveSelf() const { return activeSelf_; }
    /// Active itself and every ancestor active: only such objects run, collide, render and are found.
    bool ActiveInHierarchy() const { return Rows().Active(row_); }
    void SetActive(bool active);
    /// Asked to be destroyed; removed at the end of the frame.
    bool IsDestroying() const { return Rows().Destroying(row_); }
    /// A template's prototype: never runs and is never found.
    bool IsPrototype() const { return prototype_; }

    // Transform. Local values are relative to the parent; world values are derived on demand.
    Vec3 LocalPosition() const { return Rows().LocalPositionOf(row_); }
    void SetLocalPosition(Vec3 p) { Rows().LocalPosition(row_) = p; }
    Quat LocalRotation() const { return Rows().LocalRotationOf(row_); }
    void SetLocalRotation(Quat q) { Rows().LocalRotation(row_) = q; }
    void SetLocalScale(Vec3 s) { Rows().LocalScale(row_) = s; }
    Vec3 Position() const { return Rows().Position(row_); }
    void SetPosition(Vec3 p) { Rows().SetPosition(row_, p); }
    Quat Rotation() const { return Rows().Rotation(row_); }
    void SetRotation(Quat q);
    Vec3 Forward() const { return Rotation() * kForward; }
    Vec3 Right() const { return Rotation() * kRight; }
    Vec3 Up() const { return Rotation() * kWorldUp; }
    /// Local-to-world matrix including scale.
    Mat4 WorldMatrix() const;
    /// A point in this object's own frame (scale included) in world space, without building matrices.
    Vec3 TransformPoint(Vec3 local) const { return Rows().TransformPoint(row_, local); }
    /// The reverse: a world point in this object's own frame.
    Vec3 InverseTransformPoint(Vec3 world) const { return Rows().InverseTransformPoint(row_, world); }
    /// Turns the object about its own axes by Euler angles in degrees.
    void Rotate(Vec3 eulerDegrees) {
        Quat& q = Rows().LocalRotation(row_);
        q = glm::normalize(q * EulerDegrees(eulerDegrees));
    }

    GameObject* Parent() const { return parent_; }
    /// Re-parents keeping the local transform (builders place children in their parent's frame).
    void SetParent(GameObject* parent);
    const std::vector<GameObject*>& Children() const { return children_; }
    /// First direct or indirect child with this name, depth first.
    GameObject* FindChild(std::string_view name) const;
    GameObject* Root();

    /// Adds a component; it gets its load step with the rest of the object's construction and its
    /// creation step just before the object's first frame.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(alignof(T) <= pool::kAlignment, "components come from 16-byte aligned pools");
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        // Whether T (or a class between it and Component) has its own per-frame and GUI steps: the
        // frame loop walks only components that have one, which keeps a large battle's frame short.
        constexpr bool updates = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        constexpr bool drawsGui = !std::is_same_v<decltype(&T::OnGui), void (Component::*)()>;
        Attach(std::move(owned), updates, drawsGui);
        return ref;
    }
    /// The first component of type T (or derived from it), or nullptr. (Defined in Component.h.)
    template <class T>
    T* GetComponent() const;
    /// The first component of type T on this object or its descendants, depth first.
    template <class T>
    T* GetComponentInChildren() const {
        if (T* t = GetComponent<T>()) return t;
        for (GameObject* child : children_) {
            if (T* t = child->GetComponentInChildren<T>()) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    ObjectRef Ref() const { return ObjectRef(this); }
    /// The object's place in creation order: an object made later has a larger number. Fixed for its
    /// life.
    uint64_t CreationOrder() const { return order_; }
    /// The object's row in ObjectRows::Live() (changes as other objects are removed).
    uint32_t Row() const { return row_; }
    /// The object's handle slot: fixed for its life, and ObjectRows::Live().RowOfSlot() finds its row
    /// without a visit to the object.
    uint32_t Slot() const { return slot_; }

  private:
    friend class World;
    friend class ObjectRef;
    friend class ObjectRows;
    GameObject() = default;
    static ObjectRows& Rows() { return ObjectRows::Live(); }
    void Attach(std::unique_ptr<Component> component, bool updates, bool drawsGui);
    void RefreshActiveInHierarchy();

    std::string name_;
    std::string tag_;
    bool activeSelf_ = true;
    bool prototype_ = false;
    bool removed_ = false;
    uint32_t row_ = ObjectRows::kNone;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    uint32_t slot_ = UINT32_MAX;
    uint32_t generation_ = 0;
    int tagBucket_ = -1;    // index of the tag bucket this object is listed in, -1 when not listed
    uint32_t tagSlot_ = 0;  // position inside that bucket
    uint64_t order_ = 0;
};

template <class T>
Ref<T>::Ref(T* component) : component_(component) {
    if (component) object_ = ObjectRef(&component->Object());
}

}  // namespace qd

template <>
struct std::hash<qd::ObjectRef> {
    size_t operator()(const qd::ObjectRef& r) const noexcept { return std::hash<uint64_t>()(r.Key()); }
};
