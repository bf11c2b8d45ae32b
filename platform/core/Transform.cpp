/*
 * Stores each pose as local values and works out world values by walking up the parent chain on
 * each call. World setters convert their input into the parent's space and keep just the local
 * result, so moving a parent carries its children along without touching their fields or change
 * counts. Writes that count as placements go through MarkChanged. AttachTo edits both ends of a
 * link, the child's parent_ and the parent's children_, which must agree.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/SceneObject.h"

namespace engine {

thread_local uint64_t Transform::watchedChanges_ = 0;

void Transform::MarkChanged() {
    ++changeCount_;
    if (watched_) ++watchedChanges_;
}

void Transform::SetLocalPosition(const Vector3& p) { localPosition_ = p; MarkChanged(); }
// Normalising on each write stops rounding errors from building up over repeated turns.
void Transform::SetLocalRotation(const Quaternion& q) { localRotation_ = glm::normalize(q); MarkChanged(); }
void Transform::SetLocalScale(const Vector3& s) { localScale_ = s; MarkChanged(); }
Vector3 Transform::localEulerDegrees() const { return ToEuler(localRotation_); }
void Transform::SetLocalEulerDegrees(const Vector3& e) { SetLocalRotation(Euler(e)); }

Vector3 Transform::ParentedPosition() const { return parent_->ToWorld(localPosition_); }

Quaternion Transform::ParentedRotation() const { return parent_->rotation() * localRotation_; }

Vector3 Transform::worldEulerDegrees() const { return ToEuler(rotation()); }

// Multiplies axis by axis and takes no account of rotation: (1,1,1) under a parent of (2,1,1)
// gives (2,1,1) however the child is turned.
Vector3 Transform::worldScale() const {
    Vector3 s = localScale_;
    for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->ToLocal(p) : p;
    MarkChanged();
}

// World rotation is parent times local, so the parent's inverse goes on the left: 120 degrees
// about Y under a parent at 90 stores 30.
void Transform::SetRotation(const Quaternion& q) {
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    MarkChanged();
}

void Transform::SetWorldEulerDegrees(const Vector3& e) { SetRotation(Euler(e)); }

// Raises the change count by two, so compare counts for difference, not for a step of one.
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

// Must not call MarkChanged, or physics would take its own result for a placement by hand. A root
// stores q as given, so the caller supplies a unit quaternion.
void Transform::SetWorldPoseFromPhysics(const Vector3& p, const Quaternion& q) {
    if (parent_) {
        localPosition_ = parent_->ToLocal(p);
        localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
    } else {
        localPosition_ = p;
        localRotation_ = q;
    }
}

Matrix4 Transform::localToWorldMatrix() const {
    Matrix4 local = glm::translate(Matrix4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(Matrix4(1.f), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::ToWorldDirection(const Vector3& d) const { return rotation() * d; }
Vector3 Transform::ToLocalDirection(const Vector3& d) const { return glm::inverse(rotation()) * d; }

Vector3 Transform::ToWorldVector(const Vector3& v) const {
    Vector3 local = localRotation_ * (v * localScale_);
    return parent_ ? parent_->ToWorldVector(local) : local;
}

// Undoes the outermost parent first, then this transform. An axis with zero scale yields 0 instead
// of a division by zero.
Vector3 Transform::ToLocalVector(const Vector3& v) const {
    Vector3 inParent = parent_ ? parent_->ToLocalVector(v) : v;
    Vector3 r = glm::inverse(localRotation_) * inParent;
    return Vector3(localScale_.x != 0 ? r.x / localScale_.x : 0, localScale_.y != 0 ? r.y / localScale_.y : 0,
                   localScale_.z != 0 ? r.z / localScale_.z : 0);
}

// The delta is in world units either way: under a parent scaled by 2, a move of 1 changes
// localPosition_ by 0.5.
void Transform::Translate(const Vector3& delta, bool worldSpace) {
    SetPosition(position() + (worldSpace ? delta : ToWorldDirection(delta)));
}

void Transform::Rotate(const Vector3& eulerDegrees, bool worldSpace) {
    Quaternion r = Euler(eulerDegrees);
    // Multiplying on the left turns about the world's axes, on the right about the transform's
    // own.
    if (worldSpace) SetRotation(r * rotation());
    else SetLocalRotation(localRotation_ * r);
}

// The offset and the rotation take the same turn, so the same side keeps facing the point: from
// (3,0,0), 180 degrees about Y around (1,0,0) ends at (-1,0,0).
void Transform::OrbitAbout(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion r = RotationAbout(degrees, axis);
    SetPosition(point + r * (position() - point));
    SetRotation(r * rotation());
}

void Transform::Face(const Vector3& worldPosition, const Vector3& worldUp) {
    Vector3 dir = worldPosition - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(RotationFacing(dir, worldUp));
}

void Transform::Face(const Transform& target, const Vector3& worldUp) { Face(target.position(), worldUp); }

void Transform::AttachTo(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_ || newParent == this) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a loop
    // Read before the link changes; afterwards these calls would answer through the new parent.
    Vector3 p = position();
    Quaternion q = rotation();
    Vector3 s = worldScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(p);
        SetRotation(q);
        Vector3 ps = parent_ ? parent_->worldScale() : Vector3(1);
        // A world scale of 6 under a parent of 3 stores 2; where the parent's axis is 0, the world
        // value is kept.
        localScale_ = Vector3(ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y, ps.z != 0 ? s.z / ps.z : s.z);
    }
    MarkChanged();
    // Comes after relinking, since the new parent decides the active state; a root counts as
    // having active parents.
    sceneObject().RefreshActiveWithParents(parent_ ? parent_->sceneObject().activeWithParents() : true);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // Clamped after the removal, so the upper bound is the end of the list: with three children,
    // index 9 becomes 2.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

// Follows the first child of a matching name at each level and never backtracks to a later
// namesake. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->sceneObject().name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

// Appends without clearing out, each parent ahead of its own children.
void Transform::GetDescendants(std::vector<Transform*>& out) const {
    for (Transform* c : children_) {
        out.push_back(c);
        c->GetDescendants(out);
    }
}

}  // namespace engine
