#pragma once
// A body's own copy of the track triangles around its wheel rays. A wheel ray through the
// world's query walks the broadphase and then each track mesh's tree, every step, for every
// wheel; here the triangles near the rays and along the body's way ahead are gathered once,
// when the rays leave the box they were gathered for, and each ray tests only those whose
// box it crosses.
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
// Its plane is kept too, worked out as the ray test works it out: (v1 − v0) × (v2 − v0)
// and its offset v0 · normal.
struct CachedTriangle {
    btVector3 v[3];
    btVector3 lo, hi;
    btVector3 normal;
    btScalar offset = 0;
    int part = 0, index = 0;
    void Set(const btVector3* vertices, int partId, int triangleIndex);
};

class NearbyTriangles {
public:
    // The closest solid hit of the ray, as Queries::CastRay gives with self skipped and
    // the matrix of casterLayer honoured (no triggers).
    bool CastRay(World& world, const BodyState& self, const Vector3& origin, const Vector3& direction, float maxDistance,
                 int casterLayer, RayHit& hit);

    // How far around the rays the triangles are gathered (m), and how far ahead, as the
    // seconds of the body's present motion (0.3 s: 15 m at racing speed).
    static constexpr float kMargin = 0.5f;
    static constexpr float kLookAhead = 0.3f;

    // Hands `visit` the gathered triangles of `mesh` (mesh frame, in its tree's order) whose
    // box meets localLo..localHi; false, and nothing handed, when the world box lo..hi is not
    // within what was gathered or the static world changed since: ask the mesh then.
    template <class Visit>
    bool ForEachTriangle(const World& world, const btCollisionObject* mesh, const btVector3& lo, const btVector3& hi,
                         const btVector3& localLo, const btVector3& localHi, Visit&& visit) const;

    // Whether the library's contact test of this body against `mesh` would find no triangle:
    // every box of the body, padded as the test pads it, lies clear of the gathered
    // triangles. False when what was gathered does not cover the body's boxes.
    bool ClearOf(const World& world, const btCollisionObject* body, const btCollisionObject* mesh) const;

private:
    struct MeshRange {
        const btCollisionObject* object = nullptr;
        btTransform toLocal;  // world to the mesh's frame, as the world query computes it
        size_t first = 0, count = 0;
        btScalar top = -BT_LARGE_FLOAT;  // the highest of its gathered triangles' boxes (mesh frame)
    };

    void Refresh(World& world, const btVector3& lo, const btVector3& hi);
    // ClearOf for all the body's parts at once, from its broadphase box: true only where
    // ClearOf's test of each part would find them all clear.
    bool BodyBoxClearOf(const World& world, const btCollisionObject* body, const btCollisionObject& mesh,
                        const btVector3& meshLo, const btVector3& meshHi, btScalar pad) const;
    // Whether what was gathered still stands and covers lo..hi.
    bool Holds(const World& world, const btVector3& lo, const btVector3& hi) const;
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

template <class Visit>
bool NearbyTriangles::ForEachTriangle(const World& world, const btCollisionObject* mesh, const btVector3& lo,
                                      const btVector3& hi, const btVector3& localLo, const btVector3& localHi,
                                      Visit&& visit) const {
    if (!Holds(world, lo, hi)) return false;
    for (const MeshRange& m : meshes_) {
        if (m.object != mesh) continue;
        // A sweep above every triangle (a body's spheres over the road) meets none of them.
        if (localLo.y() > m.top) return true;
        for (size_t i = m.first, end = m.first + m.count; i < end; ++i) {
            const CachedTriangle& t = triangles_[i];
            if (localLo.x() <= t.hi.x() && localHi.x() >= t.lo.x() && localLo.y() <= t.hi.y() &&
                localHi.y() >= t.lo.y() && localLo.z() <= t.hi.z() && localHi.z() >= t.lo.z())
                visit(t);
        }
        return true;
    }
    return true;  // gathered around here, and none of its triangles was near
}

}  // namespace engine::physics_detail
