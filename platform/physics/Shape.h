#pragma once
// Colliders: the shapes of bodies and of the static scene, and trigger volumes. A collider
// belongs to the nearest RigidBody on its object or above it (that body's compound shape);
// without one it is static. The layer that counts is the collider's own object's layer,
// read again every physics step.
//
// Physic materials are shared by name from content/physics_materials.json:
//     {"Road": {"dynamicFriction": 1.0, "staticFriction": 1.0, "bounciness": 0.0}, ...}
// Copying an object (Copy) gives each copied material field its own copy of the
// material, named "<name> (Instance)", so that changing one racer's material never changes
// another's; the original keeps the shared one. Code that matches surfaces by name strips
// the suffix.
#include <memory>
#include <string>
#include <string_view>

#include <boost/describe.hpp>

#include "platform/core/Component.h"
#include "platform/core/Mesh.h"
#include "platform/core/Reflection.h"
#include "platform/math/Maths.h"
#include "platform/physics/Physics.h"

namespace engine {

class RigidBody;

namespace physics_detail {
struct ShapeState;
class Membership;
}

struct PhysicMaterial {
    std::string name;
    float dynamicFriction = 0.6f;  // friction coefficient while sliding
    float staticFriction = 0.6f;   // friction coefficient at rest
    float bounciness = 0;          // 0 no bounce .. 1 elastic

    // A shared material by name (content/physics_materials.json); an unknown name gives a
    // default material of that name after a warning.
    static std::shared_ptr<PhysicMaterial> Load(std::string_view name);
};

// Physic material fields: read by name, copied as instances (see above).
template <>
struct FieldTraits<std::shared_ptr<PhysicMaterial>> {
    static constexpr bool custom = true;
    static void Read(std::shared_ptr<PhysicMaterial>& out, const Json& j, ReadContext& ctx);
    static void Copy(std::shared_ptr<PhysicMaterial>& dst, const std::shared_ptr<PhysicMaterial>& src, const CopyMap& map);
};

class Shape : public Component {
public:
    bool isTrigger = false;
    Vector3 center{0, 0, 0};  // shape centre in the object's space
    std::shared_ptr<PhysicMaterial> material;  // by name; nullptr: default friction

    ~Shape() override;

    // The body this collider is part of (nullptr for a static collider).
    RigidBody* attachedRigidBody() const;
    // World-space box around the shape (zero size before the collider joins the world).
    struct WorldBounds {
        Vector3 min{0, 0, 0}, max{0, 0, 0};
    };
    WorldBounds bounds() const;

    // A ray cast against this collider alone (triggers included), as Physics::CastRay.
    bool CastRay(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance) const;

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    BOOST_DESCRIBE_CLASS(Shape, (Component), (isTrigger, center, material), (), ())

protected:
    // Shape settings changed at run time: rebuilt before the next step.
    void MarkShapeChanged();

private:
    friend class physics_detail::Membership;
    physics_detail::ShapeState* state_ = nullptr;
};

class BoxShape : public Shape {
public:
    Vector3 size{1, 1, 1};  // metres, in the object's space (scaled by the object)
    BOOST_DESCRIBE_CLASS(BoxShape, (Shape), (size), (), ())
};

class SphereShape : public Shape {
public:
    float radius = 0.5f;  // metres (scaled by the largest axis of the object's scale)
    BOOST_DESCRIBE_CLASS(SphereShape, (Shape), (radius), (), ())
};

class CapsuleShape : public Shape {
public:
    float radius = 0.5f;  // metres
    float height = 2;     // metres, end to end including the caps
    int direction = 1;    // axis of the capsule: 0 X, 1 Y, 2 Z
    BOOST_DESCRIBE_CLASS(CapsuleShape, (Shape), (radius, height, direction), (), ())
};

class MeshShape : public Shape {
public:
    std::shared_ptr<Mesh> mesh;  // by resource name
    // true: the convex hull of the vertices (usable on moving bodies);
    // false: the exact triangles, for the static track (on a body it is treated as convex).
    bool convex = false;
    BOOST_DESCRIBE_CLASS(MeshShape, (Shape), (mesh, convex), (), ())
};

}  // namespace engine
