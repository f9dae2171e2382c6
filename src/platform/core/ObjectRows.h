// What the frame's walks read of every object, packed in rows beside the objects: the local
// transform, the parent's row, and the active and destroying flags. The frame walk, the physics
// module's transform push and its write-back read these rows and never touch the objects, which
// after a long battle lie scattered across the pools. A row is one cache line: the walks visit rows
// in their own order, not the rows', so each visit costs one line of a few megabytes rather than a
// line of each of several arrays.
//
// Rows are dense: an object's row is one of 0 … Count() − 1, and when an object is removed the last
// row moves into its place. A handle's slot never changes while its object lives; RowOfSlot() follows
// the row wherever it moves. Only the World adds and removes rows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace qd {

class GameObject;

class ObjectRows {
  public:
    static constexpr uint32_t kNone = UINT32_MAX;  // no row (a root's parent)
    static constexpr uint8_t kActive = 1;          // active itself and every ancestor active
    static constexpr uint8_t kDestroying = 2;      // asked to be destroyed; removed at the end of the frame

    /// The rows of the running world.
    static ObjectRows& Live() { return live_; }

    /// A new row for `owner`, whose handle slot is `slot`: at the origin, unturned, unscaled, a root,
    /// active. Returns its row.
    uint32_t Add(GameObject* owner, uint32_t slot);
    /// Removes the row; the last row moves into it, and its object, its slot and its children's
    /// parent rows follow. Returns the object whose row moved, or nullptr when the last row went.
    GameObject* Remove(uint32_t row);
    /// Drops every row (scene change).
    void Clear();
    uint32_t Count() const { return static_cast<uint32_t>(rows_.size()); }

    uint32_t RowOfSlot(uint32_t slot) const { return rowOfSlot_[slot]; }
    /// Asks for the row of a live object's slot ahead of its use (walks call it a few places ahead).
    void PrefetchRow(uint32_t slot) const { __builtin_prefetch(&rows_[rowOfSlot_[slot]]); }
    /// The same for a slot that may be free or unknown (a handle's, whose object may be gone).
    void PrefetchRowIfAny(uint32_t slot) const {
        if (slot < rowOfSlot_.size()) PrefetchRowAt(rowOfSlot_[slot]);
    }
    /// Asks for where a slot's row is, a stage before PrefetchRow.
    void PrefetchSlot(uint32_t slot) const {
        if (slot < rowOfSlot_.size()) __builtin_prefetch(&rowOfSlot_[slot]);
    }
    /// The row of a live object's slot, trying `guess` (where it was found before) first. A row
    /// moves only when the last row fills a removed one's place, so a walk that keeps its guesses
    /// reads the row it needs and mostly skips the slot's look-up.
    uint32_t RowOfSlot(uint32_t slot, uint32_t guess) const {
        return guess < rows_.size() && rows_[guess].slot == slot ? guess : rowOfSlot_[slot];
    }
    /// Asks for the row at `row`, when there is one (a guess may be past the end).
    void PrefetchRowAt(uint32_t row) const {
        if (row < rows_.size()) __builtin_prefetch(&rows_[row]);
    }
    /// Asks for the parent's row of a row already fetched, when it has a parent.
    void PrefetchParentOf(uint32_t row) const {
        const uint32_t parent = rows_[row].parent;
        if (parent != kNone) __builtin_prefetch(&rows_[parent]);
    }
    GameObject* Owner(uint32_t row) const { return rows_[row].owner; }
    uint32_t Parent(uint32_t row) const { return rows_[row].parent; }
    void SetParent(uint32_t row, uint32_t parentRow) { Touch(row).parent = parentRow; }

    bool Active(uint32_t row) const { return (rows_[row].flags & kActive) != 0; }
    bool Destroying(uint32_t row) const { return (rows_[row].flags & kDestroying) != 0; }
    /// Active and not being destroyed: runs, collides and is found.
    bool Running(uint32_t row) const { return rows_[row].flags == kActive; }
    void SetFlag(uint32_t row, uint8_t flag, bool on) {
        uint8_t& flags = Touch(row).flags;
        flags = static_cast<uint8_t>(on ? flags | flag : flags & ~flag);
    }

    // For writing: each marks the row's slot as touched (see TakeTouched).
    Vec3& LocalPosition(uint32_t row) { return Touch(row).localPosition; }
    Quat& LocalRotation(uint32_t row) { return Touch(row).localRotation; }
    Vec3& LocalScale(uint32_t row) { return Touch(row).localScale; }
    // For reading.
    Vec3 LocalPositionOf(uint32_t row) const { return rows_[row].localPosition; }
    Quat LocalRotationOf(uint32_t row) const { return rows_[row].localRotation; }
    Vec3 LocalScaleOf(uint32_t row) const { return rows_[row].localScale; }

    /// Whether anything wrote the row of this slot's object (its transform, parent or flags) since
    /// the last call for the slot, which clears the mark. A new row starts marked. The physics step
    /// reads a body's row only when it was touched: a shot in flight is moved by nothing else.
    bool TakeTouched(uint32_t slot) {
        const bool touched = touched_[slot] != 0;
        touched_[slot] = 0;
        return touched;
    }
    bool Touched(uint32_t slot) const { return touched_[slot] != 0; }
    /// Sets a root's position without marking it touched: the physics step's own write-back.
    void SetRootPositionQuietly(uint32_t row, Vec3 p) { rows_[row].localPosition = p; }

    // World values, derived from the parents' rows up to the root.
    Vec3 Position(uint32_t row) const {
        const Row& r = rows_[row];
        return r.parent == kNone ? r.localPosition : TransformPoint(r.parent, r.localPosition);
    }
    Quat Rotation(uint32_t row) const {
        const Row& r = rows_[row];
        return r.parent == kNone ? r.localRotation : Rotation(r.parent) * r.localRotation;
    }
    /// A point in the row's own frame (scale included) in world space.
    Vec3 TransformPoint(uint32_t row, Vec3 local) const;
    /// A world point in the row's own frame.
    Vec3 InverseTransformPoint(uint32_t row, Vec3 world) const;
    /// Sets the world position by the local one (through the parents when there are any).
    void SetPosition(uint32_t row, Vec3 p);
    /// Sets the world rotation by the local one (through the parents when there are any).
    void SetRotation(uint32_t row, Quat q);

  private:
    struct alignas(64) Row {
        Quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vec3 localPosition{0.0f};
        Vec3 localScale{1.0f};
        uint32_t parent = kNone;  // the parent's row, kNone for a root
        uint32_t slot = 0;        // the owner's handle slot
        GameObject* owner = nullptr;
        uint8_t flags = kActive;  // kActive | kDestroying
    };
    static_assert(sizeof(Row) == 64, "a row is one cache line");

    Row& Touch(uint32_t row) {
        Row& r = rows_[row];
        touched_[r.slot] = 1;
        return r;
    }

    static ObjectRows live_;

    std::vector<Row> rows_;
    std::vector<uint32_t> rowOfSlot_;  // kNone for a free slot
    std::vector<uint8_t> touched_;     // by slot
};

inline ObjectRows ObjectRows::live_;

}  // namespace qd
