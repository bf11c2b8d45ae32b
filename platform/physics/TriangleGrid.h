#pragma once
// Every triangle of the static meshes (the track), filed by where it lies on the ground
// plane, so that a long ray (a driver's sensor looking 18 m ahead) tests the few dozen
// triangles along its way instead of walking each mesh's tree and the broadphase. Each
// triangle is tested by the same routine as in the world's ray query, in its mesh's own
// frame, so the hits are that query's; only between two hits at exactly the same distance
// may another triangle win. Built again whenever the static world changes.
#include <cstdint>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/NearbyTriangles.h"
#include "platform/physics/Queries.h"

namespace engine::physics_detail {

struct World;

// The object of a static triangle-mesh collider: its triangles are tested from copies.
bool IsStaticMesh(const btCollisionObject* o);

// One triangle tested against a ray in its mesh's frame, the hit handed on as the world query
// hands on a mesh hit: the normal turned into the world, the fraction along the ray.
struct TriangleRay final : btTriangleRaycastCallback {
    TriangleRay(const btVector3& from, const btVector3& to, RayCallback& cb, const btCollisionObject* object)
        : btTriangleRaycastCallback(from, to, cb.m_flags), result(cb), object(object) {}
    btScalar reportHit(const btVector3& hitNormalLocal, btScalar hitFraction, int partId, int triangleIndex) override;
    // The library's own test of the ray against one triangle, step for step and so to the
    // bit, with the plane kept beside the triangle instead of worked out again, and no call
    // for a triangle the ray misses: most of those a wheel ray's box takes in.
    void Test(const CachedTriangle& t) {
        const btVector3& n = t.normal;
        btScalar a = n.dot(m_from);
        a -= t.offset;
        btScalar b = n.dot(m_to);
        b -= t.offset;
        if (a * b >= btScalar(0)) return;  // both ends on one side of the plane
        if ((m_flags & kF_FilterBackfaces) != 0 && a <= btScalar(0)) return;
        const btScalar fraction = a / (a - b);
        if (!(fraction < m_hitFraction)) return;
        const btScalar tolerance = n.length2() * btScalar(-0.0001);  // an edge hit counts
        btVector3 point;
        point.setInterpolate3(m_from, m_to, fraction);
        const btVector3 p0 = t.v[0] - point, p1 = t.v[1] - point;
        if (!(btScalar(p0.cross(p1).dot(n)) >= tolerance)) return;
        const btVector3 p2 = t.v[2] - point;
        if (!(btScalar(p1.cross(p2).dot(n)) >= tolerance)) return;
        if (!(btScalar(p2.cross(p0).dot(n)) >= tolerance)) return;
        btVector3 unit = n;
        unit.normalize();
        if ((m_flags & kF_KeepUnflippedNormal) == 0 && a <= btScalar(0)) unit = -unit;
        m_hitFraction = reportHit(unit, fraction, t.part, t.index);
    }
    RayCallback& result;
    const btCollisionObject* object;
};

class TriangleGrid {
public:
    // Tests the ray from → to (world) against the static mesh triangles along it that the
    // callback's filter lets through, handing the hits to the callback.
    void CastRay(World& world, const btVector3& from, const btVector3& to, RayCallback& cb);

private:
    struct MeshEntry {
        const btCollisionObject* object = nullptr;
        btTransform toLocal;  // world to the mesh's frame, as the world query computes it
    };
    struct Entry {
        CachedTriangle t;
        uint32_t mesh = 0;
    };
    struct LocalRay {
        bool active = false;
        btVector3 from, to;
    };
    // A cell's entry: the triangle's box in the world (a little padded) kept beside its
    // number, so that a ray reads a cell's boxes in one run and looks up only the
    // triangles whose box it reaches.
    struct CellItem {
        float lo[3], hi[3];
        uint32_t triangle;
    };

    void Build(World& world);
    void Test(const CellItem& item, const float rayLo[3], const float rayHi[3], RayCallback& cb);

    uint64_t epoch_ = ~uint64_t{0};
    std::vector<MeshEntry> meshes_;
    std::vector<Entry> triangles_;
    // Cells of the ground plane, each listing the triangles whose box reaches into it;
    // triangles wider than many cells (a ground plate) are tested for every ray.
    float cell_ = 4, x0_ = 0, z0_ = 0;
    int nx_ = 0, nz_ = 0;
    std::vector<uint32_t> cellStart_;
    // The heights each cell's triangles span: a driver's sensor rays pass over the road, and
    // a cell whose triangles all lie below (or above) a ray is passed over without reading them.
    std::vector<float> cellLow_, cellHigh_;
    std::vector<CellItem> items_, wide_;
    // Per ray: the ray in each mesh's frame, and which triangles it tested already.
    std::vector<LocalRay> local_;
    std::vector<uint32_t> stamps_;
    uint32_t stamp_ = 0;
};

}  // namespace engine::physics_detail
