#pragma once
// A body's own copy of the track triangles around its wheel rays. A wheel ray through the
// world's query walks the broadphase and then each track mesh's tree, every step, for every
// wheel; here the triangles within a couple of metres are gathered once, when the rays
// leave the box they were gathered for, and each ray tests only those whose box it crosses.
// The static colliders the rays may meet (barrier blocks, boxes, height fields) are gathered
// with the triangles; other bodies are found near the body once per step. The hits are the world query's, bit for bit: each triangle is
// tested by the same routine in the mesh's own frame; only between two hits at exactly the
// same distance may another collider win.
#include <cstdint>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/Core.h"
#include "platform/physics/Physics.h"

namespace engine::physics_detail {

struct World;
struct BodyState;

// A triangle as its mesh's tree hands it out (mesh frame), with its box a little padded: a
// hit just outside an edge still counts (the test allows for rounding).
struct CachedTriangle {
    btVector3 v[3];
    btVector3 lo, hi;
    int part = 0, index = 0;
    void Set(const btVector3* vertices, int partId, int triangleIndex);
};

class NearbyTriangles {
public:
    // The closest solid hit of the ray, as Queries::CastRay gives with self skipped and
    // the matrix of casterLayer honoured (no triggers).
    bool CastRay(World& world, const BodyState& self, const Vector3& origin, const Vector3& direction, float maxDistance,
                 int casterLayer, RayHit& hit);

    // How far around the rays the triangles are gathered (m).
    static constexpr float kMargin = 2.f;

private:
    struct MeshRange {
        const btCollisionObject* object = nullptr;
        btTransform toLocal;  // world to the mesh's frame, as the world query computes it
        size_t first = 0, count = 0;
    };

    void Refresh(World& world, const btVector3& lo, const btVector3& hi);
    void GatherBodies(World& world, const BodyState& self, const btVector3& lo, const btVector3& hi);

    btVector3 boxLo_{0, 0, 0}, boxHi_{0, 0, 0};
    uint64_t epoch_ = ~uint64_t{0};
    std::vector<CachedTriangle> triangles_;
    std::vector<MeshRange> meshes_;
    std::vector<const btCollisionObject*> statics_;

    btVector3 bodiesLo_{0, 0, 0}, bodiesHi_{0, 0, 0};
    uint64_t bodiesStep_ = ~uint64_t{0};
    std::vector<const btCollisionObject*> bodies_;
};

}  // namespace engine::physics_detail
