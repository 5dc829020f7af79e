#pragma once
// Placement of a scene object: local position, rotation and scale relative to
// its parent, and the world placement derived from them.
//
// The world matrix, rotation, scale and the inverse matrix are kept until a
// local value up the hierarchy changes (physics and the game read them many
// times a frame). ChangeCount() tells readers that keep their own copy
// (physics) whether to look again.
//
// Axes: +X right, +Y up, +Z forward. Euler angles are in degrees and apply
// about Z, then X, then Y (yaw last), so (0, 90, 0) turns forward to +X.

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Transform;

/// A transform's children in order. The first eight sit inline: an item has a few parts
/// and, on a pile, the next item, so parenting an item allocates nothing; past that
/// they move to a vector with room to spare, which keeps its memory.
class TransformChildren {
public:
    /// Children kept inline; past that, the vector's least room.
    static constexpr std::size_t kInline = 8;
    static constexpr std::size_t kSpillRoom = 16;

    /// Vector-like access for the scene's own bookkeeping (Scene and GameObject edit the list).
    Transform** begin() { return Data(); }
    Transform** end() { return Data() + count; }
    Transform* const* begin() const { return Data(); }
    Transform* const* end() const { return Data() + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    Transform* operator[](std::size_t index) const { return Data()[index]; }
    /// Read-only view, valid until the list changes.
    std::span<Transform* const> View() const { return {Data(), count}; }

    /// Adds at the end; allocates only past the inline slots and the vector's room.
    void push_back(Transform* child) {
        if (!spilled && count < kInline) {
            slots[count++] = child;
            return;
        }
        // Room to spare: an object made with many children takes a few more in play
        // without allocating then.
        if (spill.size() == spill.capacity()) spill.reserve(std::max(kSpillRoom, 2 * spill.capacity()));
        if (!spilled) {
            spill.assign(slots, slots + count);
            spilled = true;
        }
        spill.push_back(child);
        ++count;
    }
    /// Removes [first, last) (pointers into this list), keeping the order of the rest.
    void erase(Transform** first, Transform** last) {
        Transform** stop = end();
        std::size_t removed = static_cast<std::size_t>(last - first);
        for (; last != stop; ++first, ++last) *first = *last;
        count -= removed;
        if (spilled) {
            spill.resize(count);
            if (count == 0) spilled = false;  // the vector keeps its memory for next time
        }
    }

private:
    Transform** Data() { return spilled ? spill.data() : slots; }
    Transform* const* Data() const { return spilled ? spill.data() : slots; }
    Transform* slots[kInline] = {};
    std::vector<Transform*> spill;
    std::size_t count = 0;
    bool spilled = false;
};

class Transform {
public:
    explicit Transform(GameObject& owner) : owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& GetObject() const { return *owner; }

    /// Parent transform, or nullptr at the scene root.
    Transform* Parent() const { return parent; }
    /// Re-parents; keepWorld = true keeps the world placement, false keeps the local values.
    void SetParent(Transform* newParent, bool keepWorld = true);
    /// Direct children in order; valid until a child is added or removed.
    std::span<Transform* const> Children() const { return children.View(); }
    Transform* Child(std::size_t index) const { return index < children.size() ? children[index] : nullptr; }
    std::size_t ChildCount() const { return children.size(); }
    /// First direct child with this name, or nullptr.
    Transform* Find(std::string_view name) const;
    bool IsChildOf(const Transform& ancestor) const;

    glm::vec3 LocalPosition() const { return localPosition; }
    glm::quat LocalRotation() const { return localRotation; }
    glm::vec3 LocalScale() const { return localScale; }
    void SetLocalPosition(const glm::vec3& p) {
        localPosition = p;
        MarkDirty();
    }
    void SetLocalRotation(const glm::quat& q) {
        localRotation = glm::normalize(q);
        MarkDirty();
    }
    void SetLocalScale(const glm::vec3& s) {
        localScale = s;
        MarkDirty();
    }
    /// Local rotation as Euler angles in degrees.
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 Position() const;
    glm::quat Rotation() const;
    /// World scale as the product of the local scales up the hierarchy.
    glm::vec3 LossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);

    glm::vec3 Forward() const;
    glm::vec3 Right() const;
    glm::vec3 Up() const;
    /// Turns so that forward points at the world point (up stays +Y where possible).
    void LookAt(const glm::vec3& worldPoint);

    /// Local-to-world matrix.
    glm::mat4 LocalToWorld() const;
    /// World-to-local matrix, the inverse of LocalToWorld().
    const glm::mat4& WorldToLocal() const;
    /// Goes up whenever the world placement may have changed (a local value of this
    /// transform or of one above it, or the parent). A change after a read of Rotation(),
    /// LossyScale() or LocalToWorld() always counts; changes before the next such read
    /// may count once together (Position() alone does not bring the cache up to date).
    std::uint64_t ChangeCount() const { return changes; }
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;

    /// Euler angles (degrees, Z then X then Y) to a rotation and back.
    static glm::quat FromEuler(const glm::vec3& degrees);
    static glm::vec3 ToEuler(const glm::quat& rotation);
    /// Rotation whose forward is `direction`, with `up` kept as close as possible.
    static glm::quat LookRotation(const glm::vec3& direction, const glm::vec3& up = {0, 1, 0});

private:
    friend class Scene;
    friend class GameObject;
    /// This transform and everything below it must recompute its world placement.
    /// A dirty transform's descendants are all dirty, so the walk stops at one.
    void MarkDirty() {
        if (dirty) return;
        dirty = true;
        ++changes;
        for (Transform* c : children) c->MarkDirty();
    }
    void UpdateWorld() const;
    GameObject* owner;
    Transform* parent = nullptr;
    TransformChildren children;
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};
    mutable glm::mat4 worldMatrix{1.0f};
    mutable glm::quat worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 worldScale{1.0f};
    mutable glm::mat4 inverseWorld{1.0f};
    mutable bool dirty = true;
    mutable bool inverseKnown = false;
    std::uint64_t changes = 0;
};

}  // namespace engine
