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

GameObject::~GameObject() = default;

void GameObject::SetTag(std::string_view tag) {
    if (tag_ == tag) return;
    World& w = World::Get();
    w.UnindexTag(this);
    tag_.assign(tag);
    w.IndexTag(this);
}

void GameObject::SetActive(bool active) {
    activeSelf_ = active;
    World::Get().SetActiveRecursive(this, parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::RefreshActiveInHierarchy() {
    World::Get().SetActiveRecursive(this, parent_ ? parent_->activeInHierarchy_ : true);
}

Vec3 GameObject::Position() const {
    if (!parent_) return localPosition_;
    return parent_->TransformPoint(localPosition_);
}

Vec3 GameObject::TransformPoint(Vec3 local) const {
    // Scale, then rotate, then move, up the chain of parents: what WorldMatrix() does to a point,
    // at a fraction of the cost for the trails and emitters that ask every frame.
    const GameObject* o = this;
    Vec3 p = local;
    while (o) {
        p = o->localPosition_ + o->localRotation_ * (o->localScale_ * p);
        o = o->parent_;
    }
    return p;
}

void GameObject::SetPosition(Vec3 p) {
    if (!parent_) {
        localPosition_ = p;
        return;
    }
    localPosition_ = parent_->InverseTransformPoint(p);
}

Vec3 GameObject::InverseTransformPoint(Vec3 world) const {
    // Undo the chain from the root down, each level's move, turn and scale in reverse: the inverse
    // of the world matrix, for the bodies written back every step, without inverting a matrix.
    const Vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
    return (glm::conjugate(localRotation_) * (inParent - localPosition_)) / localScale_;
}

Quat GameObject::Rotation() const {
    if (!parent_) return localRotation_;
    return parent_->Rotation() * localRotation_;
}

void GameObject::SetRotation(Quat q) {
    if (!parent_) {
        localRotation_ = glm::normalize(q);
        return;
    }
    localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * q);
}

Mat4 GameObject::WorldMatrix() const {
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_);
    local = glm::scale(local, localScale_);
    return parent_ ? parent_->WorldMatrix() * local : local;
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == parent_ || parent == this) return;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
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
    component->index_ = static_cast<uint16_t>(components_.size());
    Component* raw = component.get();
    if (updates && !prototype_) World::Get().JoinStepList(raw, false);
    if (drawsGui && !prototype_) World::Get().JoinStepList(raw, true);
    components_.push_back(std::move(component));
    World::Get().ComponentAdded(raw);
}

}  // namespace qd
