#pragma once
// A scene object's place: local position, rotation and scale under an optional parent,
// with ordered children. World values are derived from the chain of parents on demand.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Maths.h"

namespace engine {

namespace internal {
struct Core;
}

using Matrix4 = glm::mat4;

class Transform final : public Component {
public:
    // Local pose.
    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    Vector3 localEulerDegrees() const;
    void SetLocalEulerDegrees(const Vector3& e);

    // World pose (a root's is its own, read without a call: vehicles are roots).
    Vector3 position() const { return parent_ ? ParentedPosition() : localPosition_; }
    Quaternion rotation() const { return parent_ ? ParentedRotation() : localRotation_; }
    Vector3 worldEulerDegrees() const;
    Vector3 worldScale() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetWorldEulerDegrees(const Vector3& e);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Matrix4 localToWorldMatrix() const;
    Matrix4 worldToLocalMatrix() const;

    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }

    Vector3 ToWorld(const Vector3& p) const {
        const Vector3 local = localRotation_ * (p * localScale_) + localPosition_;
        return parent_ ? parent_->ToWorld(local) : local;
    }
    Vector3 ToLocal(const Vector3& p) const {
        const Vector3 inParent = parent_ ? parent_->ToLocal(p) : p;
        const Vector3 v = glm::inverse(localRotation_) * (inParent - localPosition_);
        return Vector3(localScale_.x != 0 ? v.x / localScale_.x : 0, localScale_.y != 0 ? v.y / localScale_.y : 0,
                       localScale_.z != 0 ? v.z / localScale_.z : 0);
    }
    Vector3 ToWorldDirection(const Vector3& d) const;
    Vector3 ToLocalDirection(const Vector3& d) const;
    Vector3 ToWorldVector(const Vector3& v) const;  // with scale
    Vector3 ToLocalVector(const Vector3& v) const;

    void Translate(const Vector3& delta, bool worldSpace = false);
    void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);
    void OrbitAbout(const Vector3& point, const Vector3& axis, float degrees);
    void Face(const Vector3& worldPosition, const Vector3& worldUp = Vector3(0, 1, 0));
    void Face(const Transform& target, const Vector3& worldUp = Vector3(0, 1, 0));

    // Hierarchy.
    Transform* parent() const { return parent_; }
    void AttachTo(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* Child(int index) const { return children_[static_cast<size_t>(index)]; }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    Transform& root();
    bool IsChildOf(const Transform& other) const;  // true for itself too
    // Finds a descendant by a slash-separated path of names ("Body/Wheel FL").
    Transform* Find(std::string_view path) const;
    // Every descendant, depth first, this transform excluded.
    void GetDescendants(std::vector<Transform*>& out) const;

    // Bumped by every write so that physics knows when a body was placed by hand.
    uint32_t changeCount() const { return changeCount_; }
    // Physics writes poses back without counting it as a placement.
    void SetWorldPoseFromPhysics(const Vector3& p, const Quaternion& q);

    // Physics watches the transforms its standing colliders hang from (theirs and their
    // parents'): a write to one of them, or a new layer for its object, moves this thread's
    // count on, so that while it stands still nothing of theirs is read each step.
    void Watch() const { watched_ = true; }
    static uint64_t watchedChanges() { return watchedChanges_; }

    BOOST_DESCRIBE_CLASS(Transform, (Component), (), (), ())

private:
    friend class SceneObject;
    friend struct Copier;
    friend class SceneLoader;
    friend struct internal::Core;
    void MarkChanged();
    Vector3 ParentedPosition() const;
    Quaternion ParentedRotation() const;
    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint32_t changeCount_ = 0;
    mutable bool watched_ = false;
    static thread_local uint64_t watchedChanges_;
};

}  // namespace engine
