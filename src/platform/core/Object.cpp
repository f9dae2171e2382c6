/*
 * Carries out changes to game objects and keeps their own fields, their rows in ObjectRows and the
 * World's tag index and step lists in step. Transform values live in the row, while the hierarchy
 * is held twice: as parent_ pointers here and as parent row numbers there. Activity is passed down
 * through the World, starting from the parent's state.
 */
#include "platform/core/Object.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Component.h"
#include "platform/core/World.h"

namespace qd {

ObjectRef::ObjectRef(const GameObject* object) {
    if (object && !object->removed_) {
        index_ = object->slot_;
        generation_ = object->generation_;
    }
}

GameObject* ObjectRef::Get() const {
    if (index_ == UINT32_MAX) return nullptr;
    return World::Get().Resolve(index_, generation_);
}

void ObjectRef::Prefetch() const {
    if (index_ == UINT32_MAX) return;
    World::Get().PrefetchSlot(index_);
    ObjectRows::Live().PrefetchSlot(index_);
}

GameObject::~GameObject() = default;

void GameObject::SetTag(std::string_view tag) {
    if (tag_ == tag) return;
    World& w = World::Get();
    // Taken out while tag_ still holds the old tag, and listed again only once the new one is
    // stored.
    w.UnindexTag(this);
    tag_.assign(tag);
    w.IndexTag(this);
    // By index: a hook must not add components, but the list is not held across the calls either.
    for (size_t i = 0; i < components_.size(); ++i)
        components_[i]->OnTagChanged();
}

void GameObject::SetActive(bool active) {
    activeSelf_ = active;
    // A root counts as having an active parent, so its own flag alone decides.
    World::Get().SetActiveRecursive(this, parent_ ? parent_->ActiveInHierarchy() : true);
}

void GameObject::RefreshActiveInHierarchy() {
    World::Get().SetActiveRecursive(this, parent_ ? parent_->ActiveInHierarchy() : true);
}

void GameObject::SetRotation(Quat q) {
    Rows().SetRotation(row_, q);
}

Mat4 GameObject::WorldMatrix() const {
    ObjectRows& rows = Rows();
    // Scale acts on a point first, then rotation, then position; the parent's matrix stands on the
    // left so that it acts last.
    Mat4 local =
        glm::translate(Mat4(1.0f), rows.LocalPositionOf(row_)) * glm::mat4_cast(rows.LocalRotationOf(row_));
    local = glm::scale(local, rows.LocalScaleOf(row_));
    return parent_ ? parent_->WorldMatrix() * local : local;
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == parent_ || parent == this) return;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    // The row needs the link too, since world positions and rotations are derived from rows alone;
    // a null parent makes it a root there.
    Rows().SetParent(row_, parent_ ? parent_->row_ : ObjectRows::kNone);
    if (parent_) parent_->children_.push_back(this);
    if (parent_ && parent_->prototype_) prototype_ = true;
    RefreshActiveInHierarchy();
}

GameObject* GameObject::FindChild(std::string_view name) const {
    for (GameObject* child : children_) {
        if (child->name_ == name) return child;
        if (GameObject* found = child->FindChild(name)) return found;
    }
    return nullptr;
}

GameObject* GameObject::Root() {
    GameObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o;
}

void GameObject::Attach(std::unique_ptr<Component> component, bool updates, bool drawsGui) {
    component->object_ = this;
    component->updates_ = updates;
    component->drawsGui_ = drawsGui;
    // Taken before the push_back, so it equals the component's position in components_.
    component->index_ = static_cast<uint16_t>(components_.size());
    Component* raw = component.get();
    if (updates && !prototype_) World::Get().JoinStepList(raw, false);
    if (drawsGui && !prototype_) World::Get().JoinStepList(raw, true);
    components_.push_back(std::move(component));
    World::Get().ComponentAdded(raw);
}

}  // namespace qd
