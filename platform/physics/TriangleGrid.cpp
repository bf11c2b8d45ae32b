// TriangleGrid: the static meshes' triangles by place, for rays.
#include "platform/physics/TriangleGrid.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <LinearMath/btAabbUtil2.h>

#include "platform/physics/PhysicsWorld.h"

namespace engine::physics_detail {

namespace {

// Margin around triangle boxes and grid cells, in metres. A flat triangle's box would otherwise
// have no thickness, and a ray running along a border could be lost to rounding.
constexpr float kTrianglePad = 0.01f;
constexpr int kMaxCellsPerSide = 1024;
constexpr int kWideCells = 8;  // a triangle reaching over more cells than this on a side is tested always

}  // namespace

// Objects without an owner and colliders that belong to a body are turned down. The trigger flag
// is not looked at, so callers that want solid ground test it themselves.
bool IsStaticMesh(const btCollisionObject* o) {
    auto* owner = static_cast<const Owner*>(o->getUserPointer());
    return owner && owner->kind == Owner::kCollider && !owner->collider->body &&
           o->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE;
}

// The triangle was tested in the mesh's own space, so the normal is rotated into the world here,
// and the final true tells the callback so. The hit fraction needs no conversion: it is the same
// along the ray in both spaces.
btScalar TriangleRay::reportHit(const btVector3& hitNormalLocal, btScalar hitFraction, int partId, int triangleIndex) {
    btCollisionWorld::LocalShapeInfo shapeInfo;
    shapeInfo.m_shapePart = partId;
    shapeInfo.m_triangleIndex = triangleIndex;
    const btVector3 hitNormalWorld = object->getWorldTransform().getBasis() * hitNormalLocal;
    btCollisionWorld::LocalRayResult r(object, &shapeInfo, hitNormalWorld, hitFraction);
    return result.addSingleResult(r, true);
}

// Keeps the plane along with the corners: a point p lies on it when p.dot(normal) equals offset.
// The normal is not unit length; corners (0,0,0), (2,0,0), (0,0,2) give (0,-4,0), twice the area
// long.
void CachedTriangle::Set(const btVector3* vertices, int partId, int triangleIndex) {
    v[0] = vertices[0], v[1] = vertices[1], v[2] = vertices[2];
    lo = hi = v[0];
    for (int k = 1; k < 3; ++k) lo.setMin(v[k]), hi.setMax(v[k]);
    lo -= btVector3(kTrianglePad, kTrianglePad, kTrianglePad);
    hi += btVector3(kTrianglePad, kTrianglePad, kTrianglePad);
    const btVector3 e1 = v[1] - v[0], e2 = v[2] - v[0];
    normal = e1.cross(e2);
    offset = v[0].dot(normal);
    part = partId;
    index = triangleIndex;
}

// Rebuilds everything from the current static meshes. The grid keeps raw object pointers and
// copied transforms, so it holds good only while the world's staticEpoch stays the same, which
// CastRay checks before each use.
void TriangleGrid::Build(World& world) {
    epoch_ = world.staticEpoch;
    meshes_.clear();
    triangles_.clear();
    cellStart_.clear();
    cellLow_.clear();
    cellHigh_.clear();
    items_.clear();
    wide_.clear();
    nx_ = nz_ = 0;

    struct Collect final : btTriangleCallback {
        Collect(std::vector<Entry>& out, uint32_t mesh) : out(out), mesh(mesh) {}
        void processTriangle(btVector3* v, int part, int index) override {
            Entry& e = out.emplace_back();
            e.t.Set(v, part, index);
            e.mesh = mesh;
        }
        std::vector<Entry>& out;
        uint32_t mesh;
    };
    for (auto& cp : world.members.colliders) {
        const ShapeState& c = *cp;
        if (c.body || c.key.trigger || !c.inWorld || !c.object || !IsStaticMesh(c.object.get())) continue;
        const btCollisionObject* o = c.object.get();
        const auto mesh = static_cast<uint32_t>(meshes_.size());
        // With the inverse at hand, a ray is moved into the mesh's space once instead of moving
        // each triangle into the world.
        meshes_.push_back(MeshEntry{o, o->getWorldTransform().inverse()});
        const auto* shape = static_cast<const btBvhTriangleMeshShape*>(o->getCollisionShape());
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        Collect collect(triangles_, mesh);
        // The query box is a metre larger on each side, so triangles on the very border of the
        // mesh are not dropped.
        shape->processAllTriangles(&collect, lo - btVector3(1, 1, 1), hi + btVector3(1, 1, 1));
    }
    // No triangle counts as tested yet: the first ray raises the stamp to 1, which differs from
    // these zeros.
    stamps_.assign(triangles_.size(), 0);
    stamp_ = 0;
    local_.resize(meshes_.size());
    // Leaves nx_ and nz_ at 0. CastRay stops on the same condition, before it would clamp to an
    // empty range.
    if (triangles_.empty()) return;

    // Each triangle's box on the ground plane, in the world.
    std::vector<btVector3> worldLo(triangles_.size()), worldHi(triangles_.size());
    btVector3 areaLo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), areaHi = -areaLo;
    for (size_t i = 0; i < triangles_.size(); ++i) {
        const Entry& e = triangles_[i];
        const btTransform& toWorld = meshes_[e.mesh].object->getWorldTransform();
        btTransformAabb(e.t.lo, e.t.hi, kTrianglePad, toWorld, worldLo[i], worldHi[i]);
        areaLo.setMin(worldLo[i]);
        areaHi.setMax(worldHi[i]);
    }
    const float span = std::max(areaHi.x() - areaLo.x(), areaHi.z() - areaLo.z());
    // Cells are 4 m wide until the area outgrows the limit per side: a span of 8192 m gives cells
    // of 8 m.
    cell_ = std::max(4.f, span / static_cast<float>(kMaxCellsPerSide));
    x0_ = areaLo.x();
    z0_ = areaLo.z();
    // The extra cell takes the far edge: 100 m in cells of 4 m gives 26, and the point at 100 m
    // falls into cell 25.
    nx_ = std::clamp(static_cast<int>((areaHi.x() - x0_) / cell_) + 1, 1, kMaxCellsPerSide + 1);
    nz_ = std::clamp(static_cast<int>((areaHi.z() - z0_) / cell_) + 1, 1, kMaxCellsPerSide + 1);
    auto cellRange = [&](size_t i, int& cx0, int& cx1, int& cz0, int& cz1) {
        cx0 = std::clamp(static_cast<int>((worldLo[i].x() - x0_) / cell_), 0, nx_ - 1);
        cx1 = std::clamp(static_cast<int>((worldHi[i].x() - x0_) / cell_), 0, nx_ - 1);
        cz0 = std::clamp(static_cast<int>((worldLo[i].z() - z0_) / cell_), 0, nz_ - 1);
        cz1 = std::clamp(static_cast<int>((worldHi[i].z() - z0_) / cell_), 0, nz_ - 1);
        // False sends the triangle to the wide list. Cells 3 to 10 are eight and still go into the
        // grid; 3 to 11 are too many.
        return cx1 - cx0 < kWideCells && cz1 - cz0 < kWideCells;
    };
    cellStart_.assign(static_cast<size_t>(nx_) * nz_ + 1, 0);
    for (size_t i = 0; i < triangles_.size(); ++i) {
        int cx0, cx1, cz0, cz1;
        if (!cellRange(i, cx0, cx1, cz0, cz1)) continue;
        for (int z = cz0; z <= cz1; ++z)
            for (int x = cx0; x <= cx1; ++x) ++cellStart_[static_cast<size_t>(z) * nx_ + x + 1];
    }
    // Counts were stored one slot late so that this running sum turns them into starts. Cells
    // holding 2, 0 and 3 items are stored as 0, 2, 0, 3 and become 0, 2, 2, 5, so the last cell
    // owns items 2 to 4.
    for (size_t k = 1; k < cellStart_.size(); ++k) cellStart_[k] += cellStart_[k - 1];
    items_.resize(cellStart_.back());
    // The next free slot of each cell, advanced in a copy because cellStart_ must stay intact.
    // This pass has to use the same cellRange as the count, or items would spill into a
    // neighbouring cell.
    std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < triangles_.size(); ++i) {
        CellItem item;
        for (int k = 0; k < 3; ++k) item.lo[k] = worldLo[i][k], item.hi[k] = worldHi[i][k];
        item.triangle = static_cast<uint32_t>(i);
        int cx0, cx1, cz0, cz1;
        if (!cellRange(i, cx0, cx1, cz0, cz1)) {
            wide_.push_back(item);
            continue;
        }
        for (int z = cz0; z <= cz1; ++z)
            for (int x = cx0; x <= cx1; ++x) items_[fill[static_cast<size_t>(z) * nx_ + x]++] = item;
    }
    const size_t cells = cellStart_.size() - 1;
    // The bounds start inverted, so a cell without items fails the height test in CastRay for any
    // ordinary ray.
    cellLow_.assign(cells, BT_LARGE_FLOAT);
    cellHigh_.assign(cells, -BT_LARGE_FLOAT);
    for (size_t c = 0; c < cells; ++c)
        for (uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
            cellLow_[c] = std::min(cellLow_[c], items_[k].lo[1]);
            cellHigh_[c] = std::max(cellHigh_[c], items_[k].hi[1]);
        }
}

void TriangleGrid::Test(const CellItem& item, const float rayLo[3], const float rayHi[3], RayCallback& cb) {
    if (item.lo[0] > rayHi[0] || item.hi[0] < rayLo[0] || item.lo[1] > rayHi[1] || item.hi[1] < rayLo[1] ||
        item.lo[2] > rayHi[2] || item.hi[2] < rayLo[2])
        return;
    const uint32_t i = item.triangle;
    // A triangle is listed in each cell its box touches; the stamp lets a ray test it once,
    // however many of those cells it crosses.
    if (stamps_[i] == stamp_) return;
    stamps_[i] = stamp_;
    Entry& e = triangles_[i];
    const LocalRay& ray = local_[e.mesh];
    if (!ray.active) return;
    TriangleRay tr(ray.from, ray.to, cb, meshes_[e.mesh].object);
    // Starting from the closest fraction the callback holds lets triangles behind an earlier hit
    // be turned down.
    tr.m_hitFraction = cb.m_closestHitFraction;
    tr.Test(e.t);
}

void TriangleGrid::CastRay(World& world, const btVector3& from, const btVector3& to, RayCallback& cb) {
    if (epoch_ != world.staticEpoch) Build(world);
    if (triangles_.empty()) return;
    // When the counter wraps to 0, old stamps could match new ones and hide triangles, so all are
    // cleared and counting restarts at 1.
    if (++stamp_ == 0) {
        std::fill(stamps_.begin(), stamps_.end(), 0);
        stamp_ = 1;
    }
    // The meshes the world query would look into: those the filter allows and whose
    // broadphase box the ray crosses.
    const BroadphaseRay broadphaseRay(from, to);
    bool any = false;
    for (size_t m = 0; m < meshes_.size(); ++m) {
        LocalRay& ray = local_[m];
        const btCollisionObject* o = meshes_[m].object;
        ray.active = cb.filter.ObjectMayHit(o) && broadphaseRay.Crosses(o->getBroadphaseHandle());
        if (!ray.active) continue;
        any = true;
        ray.from = meshes_[m].toLocal * from;
        ray.to = meshes_[m].toLocal * to;
    }
    if (!any) return;
    float rayLo[3], rayHi[3];
    for (int k = 0; k < 3; ++k) rayLo[k] = std::min(from[k], to[k]), rayHi[k] = std::max(from[k], to[k]);

    // Wide triangles are in no cell, so the walk below would never meet them.
    for (const CellItem& item : wide_) Test(item, rayLo, rayHi, cb);

    // The cells the ray's shadow on the ground plane passes through.
    const float eps = kTrianglePad;
    const float fx = from.x(), fz = from.z(), dx = to.x() - fx, dz = to.z() - fz;
    // A ray beyond the grid is clamped to the border cells, which the crossing test below then
    // rejects if it does not reach them.
    const int cx0 = std::clamp(static_cast<int>((std::min(fx, fx + dx) - eps - x0_) / cell_), 0, nx_ - 1);
    const int cx1 = std::clamp(static_cast<int>((std::max(fx, fx + dx) + eps - x0_) / cell_), 0, nx_ - 1);
    const int cz0 = std::clamp(static_cast<int>((std::min(fz, fz + dz) - eps - z0_) / cell_), 0, nz_ - 1);
    const int cz1 = std::clamp(static_cast<int>((std::max(fz, fz + dz) + eps - z0_) / cell_), 0, nz_ - 1);
    // Narrows t0..t1, the part of the ray within one strip of the grid. Calling it for x and then
    // z with the same pair asks whether the ray is in both strips at once. From f = 2 with d = 8,
    // the strip 4 to 8 leaves 0.25 to 0.75.
    auto crosses = [&](float lo, float hi, float f, float d, float& t0, float& t1) {
        // A ray that does not move along this axis, such as a vertical one, cannot be divided by
        // d; it is either within the strip for its whole length or never.
        if (std::fabs(d) < 1e-12f) return f >= lo && f <= hi;
        float a = (lo - f) / d, b = (hi - f) / d;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return t0 <= t1;
    };
    for (int z = cz0; z <= cz1; ++z) {
        for (int x = cx0; x <= cx1; ++x) {
            float t0 = 0, t1 = 1;
            const float xl = x0_ + x * cell_ - eps, zl = z0_ + z * cell_ - eps;
            if (!crosses(xl, xl + cell_ + 2 * eps, fx, dx, t0, t1) || !crosses(zl, zl + cell_ + 2 * eps, fz, dz, t0, t1))
                continue;
            const size_t c = static_cast<size_t>(z) * nx_ + x;
            // Skips the whole cell when the ray stays above or below everything listed in it.
            if (rayLo[1] > cellHigh_[c] || rayHi[1] < cellLow_[c]) continue;
            for (uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) Test(items_[k], rayLo, rayHi, cb);
        }
    }
}

}  // namespace engine::physics_detail
