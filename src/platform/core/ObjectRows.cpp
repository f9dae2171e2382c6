#include "platform/core/ObjectRows.h"

#include "platform/core/Object.h"

namespace qd {

uint32_t ObjectRows::Add(GameObject* owner, uint32_t slot) {
    const auto row = static_cast<uint32_t>(rows_.size());
    Row& r = rows_.emplace_back();
    r.owner = owner;
    r.slot = slot;
    if (slot >= rowOfSlot_.size()) {
        rowOfSlot_.resize(slot + 1, kNone);
        touched_.resize(slot + 1, 1);
    }
    rowOfSlot_[slot] = row;
    touched_[slot] = 1;
    return row;
}

GameObject* ObjectRows::Remove(uint32_t row) {
    const uint32_t last = Count() - 1;
    rowOfSlot_[rows_[row].slot] = kNone;
    GameObject* moved = nullptr;
    if (row != last) {
        rows_[row] = rows_[last];
        rowOfSlot_[rows_[row].slot] = row;
        moved = rows_[row].owner;
        moved->row_ = row;
        for (const GameObject* child : moved->Children())
            rows_[child->row_].parent = row;
    }
    rows_.pop_back();
    return moved;
}

void ObjectRows::Clear() {
    rows_.clear();
    rowOfSlot_.assign(rowOfSlot_.size(), kNone);
}

Vec3 ObjectRows::TransformPoint(uint32_t row, Vec3 local) const {
    // Scale, then rotate, then move, up the chain of parents: what the world matrix does to a point,
    // at a fraction of the cost for the trails and emitters that ask every frame.
    Vec3 p = local;
    for (uint32_t at = row; at != kNone; at = rows_[at].parent) {
        const Row& r = rows_[at];
        p = r.localPosition + r.localRotation * (r.localScale * p);
    }
    return p;
}

Vec3 ObjectRows::InverseTransformPoint(uint32_t row, Vec3 world) const {
    // Undo the chain from the root down, each level's move, turn and scale in reverse: the inverse
    // of the world matrix, for the bodies written back every step, without inverting a matrix.
    const Row& r = rows_[row];
    const Vec3 inParent = r.parent != kNone ? InverseTransformPoint(r.parent, world) : world;
    return (glm::conjugate(r.localRotation) * (inParent - r.localPosition)) / r.localScale;
}

void ObjectRows::SetPosition(uint32_t row, Vec3 p) {
    Row& r = Touch(row);
    r.localPosition = r.parent == kNone ? p : InverseTransformPoint(r.parent, p);
}

void ObjectRows::SetRotation(uint32_t row, Quat q) {
    Row& r = Touch(row);
    r.localRotation =
        r.parent == kNone ? glm::normalize(q) : glm::normalize(glm::inverse(Rotation(r.parent)) * q);
}

}  // namespace qd
