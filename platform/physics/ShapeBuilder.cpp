// Shape building: a collider's settings become a Bullet shape (boxes, spheres, capsules,
// hulls and triangle meshes, height fields), rebuilt only when the settings change.
#include "platform/physics/ShapeBuilder.h"

#include <cmath>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

namespace engine::physics_detail {

namespace {

// Bullet needs sizes that are finite and above zero: -2 becomes 2, while 0, NaN and infinity
// become 0.001.
float Positive(float v, float floor = 1e-3f) {
    v = std::fabs(v);
    return std::isfinite(v) ? std::max(v, floor) : floor;
}

Vector3 AbsScale(const Transform& t) {
    Vector3 s = t.worldScale();
    return Vector3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
}

// Only for colliders of the Terrain kind, since the cast isn't checked. The collider's own data
// wins over that of a Terrain on the same object; with neither the result is null, which Build
// turns into an empty shape.
std::shared_ptr<TerrainData> TerrainDataOf(Shape& c) {
    auto& tc = static_cast<TerrainShape&>(c);
    if (tc.terrainData) return tc.terrainData;
    if (auto* t = c.Get<Terrain>()) return t->terrainData;
    return nullptr;
}

}  // namespace

// Gathers the settings that decide the shape into a key, stops if the key matches the one last
// built, and otherwise builds a new ShapeData and swaps it in. Returns true only when the key
// changed.
bool ShapeBuilder::Build(ShapeState& c) {
    Shape& col = *c.raw;
    if (StillBox(c)) return false;
    ShapeKey k;
    k.kind = c.kind;
    k.trigger = col.isTrigger;
    k.center = col.center;
    // The world scale is worked out again only when the pose signature has moved on,
    // MarkShapeChanged was called or nothing is built yet; otherwise the last key's scale still
    // holds.
    if (c.scaleSignature != c.poseSignature || !c.data) {
        k.scale = AbsScale(col.transform());
        c.scaleSignature = c.poseSignature;
    } else {
        k.scale = c.key.scale;
    }
    // Declared outside the switch to keep the terrain data alive: k.data is a bare pointer that
    // the second switch reads again.
    std::shared_ptr<TerrainData> terrain;
    switch (c.kind) {
        case ShapeKind::Box: {
            auto& b = static_cast<BoxShape&>(col);
            k.size = b.size;
            break;
        }
        case ShapeKind::Sphere: k.radius = static_cast<SphereShape&>(col).radius; break;
        case ShapeKind::Capsule: {
            auto& cc = static_cast<CapsuleShape&>(col);
            k.radius = cc.radius, k.height = cc.height, k.direction = cc.direction;
            break;
        }
        case ShapeKind::Mesh: {
            auto& m = static_cast<MeshShape&>(col);
            k.data = m.mesh.get();
            // A moving body cannot carry a triangle soup: it gets the hull.
            k.convex = m.convex || c.body != nullptr;
            break;
        }
        case ShapeKind::Terrain:
            terrain = TerrainDataOf(col);
            k.data = terrain.get();
            if (terrain) {
                k.size = terrain->size;
                // The size and sample count go into the key beside the address, because they can
                // change inside the same TerrainData.
                k.heightCount = terrain->heights.size();
            }
            break;
    }
    // Has to come before the return below, or a change of material alone would be missed while the
    // shape stays the same.
    ReadMaterial(c);
    if (c.data && k == c.key) return false;

    // The old shape is set aside rather than freed, because Bullet objects may still point at it
    // until the new one is put in its place.
    if (c.data) replaced_.push_back(std::move(c.data));
    // Taken before the key is overwritten. It is false when the data was missing but the key is
    // the same.
    const bool changed = !(k == c.key);
    c.key = k;
    auto d = std::make_unique<ShapeData>();
    const Vector3 s = k.scale;
    // The centre is in object space, so it scales with the object: a centre 1 up at scale 2 lies 2
    // m up.
    c.shapeOffset = btTransform(btQuaternion::getIdentity(), ToBt(k.center * s));
    switch (c.kind) {
        case ShapeKind::Box: {
            // Bullet takes half extents. The floor applies to the full size, so a flat box is
            // still 0.001 thick.
            btVector3 half(Positive(k.size.x * s.x) * 0.5f, Positive(k.size.y * s.y) * 0.5f, Positive(k.size.z * s.z) * 0.5f);
            auto box = std::make_unique<btBoxShape>(half);
            // A box whose smallest half extent is 0.5 gets the usual 0.04, since 0.1 is larger;
            // one of 0.05 gets 0.01.
            box->setMargin(std::min(0.04f, 0.2f * half[half.minAxis()]));  // small boxes keep their size
            d->shape = std::move(box);
            break;
        }
        case ShapeKind::Sphere:
            // A Bullet sphere can't be stretched, so the largest axis counts: radius 0.5 at scale
            // (1, 2, 1) gives 1.
            d->shape = std::make_unique<btSphereShape>(Positive(k.radius * std::max({s.x, s.y, s.z})));
            break;
        case ShapeKind::Capsule: {
            int axis = k.direction;
            // Any direction outside 0..2 is taken as Y.
            if (axis < 0 || axis > 2) axis = 1;
            const float axisScale = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
            const float otherScale = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            const float r = Positive(k.radius * otherScale);
            // Bullet measures only the straight part between the caps, so radius 0.5 and height 2
            // give 1. A height below the diameter gives 0, which is a sphere.
            const float h = std::max(0.f, Positive(k.height * axisScale) - 2 * r);
            if (axis == 0) d->shape = std::make_unique<btCapsuleShapeX>(r, h);
            else if (axis == 1) d->shape = std::make_unique<btCapsuleShape>(r, h);
            else d->shape = std::make_unique<btCapsuleShapeZ>(r, h);
            break;
        }
        case ShapeKind::Mesh: {
            // Vertices are already placed in the object's space, so center doesn't apply to
            // meshes.
            c.shapeOffset.setIdentity();
            const Mesh* mesh = static_cast<const Mesh*>(k.data);
            if (!mesh || mesh->triangleCount() == 0 || mesh->vertices.empty()) {
                if (!mesh) Log::Warning("MeshShape on \"" + col.sceneObject().name + "\" has no mesh; it collides with nothing");
                // An empty shape rather than null, because the lines after the switch use d->shape
                // in every case.
                d->shape = std::make_unique<btEmptyShape>();
                break;
            }
            d->vertices.reserve(mesh->vertices.size());
            // The scale is baked into the vertices, so the Bullet shape needs none of its own, and
            // a change of scale means a rebuild.
            for (const Vector3& v : mesh->vertices) d->vertices.emplace_back(v.x * s.x, v.y * s.y, v.z * s.z);
            if (k.convex) {
                auto hull = std::make_unique<btConvexHullShape>(reinterpret_cast<btScalar*>(d->vertices.data()), static_cast<int>(d->vertices.size()),
                                                                sizeof(btVector3));
                hull->optimizeConvexHull();
                d->shape = std::move(hull);
                break;
            }
            // Only triangles whose indices are in range; a broken one is dropped, not followed.
            const int nv = static_cast<int>(d->vertices.size());
            d->indices.reserve(mesh->triangles.size());
            // One or two indices left over at the end are ignored: 7 indices make two triangles.
            for (size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
                const uint32_t a = mesh->triangles[i], b = mesh->triangles[i + 1], e = mesh->triangles[i + 2];
                if (a >= static_cast<uint32_t>(nv) || b >= static_cast<uint32_t>(nv) || e >= static_cast<uint32_t>(nv)) continue;
                d->indices.push_back(static_cast<int>(a));
                d->indices.push_back(static_cast<int>(b));
                d->indices.push_back(static_cast<int>(e));
            }
            if (d->indices.empty()) {
                d->shape = std::make_unique<btEmptyShape>();
                break;
            }
            // Bullet keeps pointers into the index and vertex arrays, not copies. Both live in d,
            // as does this descriptor, and must not be resized while the shape exists.
            auto arrays = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(d->indices.size() / 3), d->indices.data(), static_cast<int>(3 * sizeof(int)), nv,
                reinterpret_cast<btScalar*>(d->vertices.data()), static_cast<int>(sizeof(btVector3)));
            d->shape = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true, true);
            d->mesh = std::move(arrays);
            break;
        }
        case ShapeKind::Terrain: {
            c.shapeOffset.setIdentity();
            const TerrainData* t = static_cast<const TerrainData*>(k.data);
            const int w = t ? t->heightmapWidth : 0, h = t ? t->heightmapHeight : 0;
            // At least two samples each way, since the spacing below divides by w - 1 and h - 1.
            // The product is taken in size_t so that large maps can't overflow an int.
            if (!t || w < 2 || h < 2 || t->heights.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) {
                Log::Warning("TerrainShape on \"" + col.sceneObject().name + "\" has no usable height field; it collides with nothing");
                d->shape = std::make_unique<btEmptyShape>();
                break;
            }
            const float top = Positive(t->size.y * s.y);
            d->heights.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
            // Samples are fractions of the full height: 0.5 with a top of 600 gives 300. The clamp
            // keeps them within the 0..top range given to Bullet, which keeps a pointer to this
            // array.
            for (size_t i = 0; i < d->heights.size(); ++i) d->heights[i] = std::clamp(t->heights[i], 0.f, 1.f) * top;
            auto field = std::make_unique<btHeightfieldTerrainShape>(w, h, d->heights.data(), 0.f, top, 1, false);
            const float sx = Positive(t->size.x * s.x), sz = Positive(t->size.z * s.z);
            // Bullet spaces samples one unit apart, and w samples span w - 1 gaps: 1000 m over 513
            // samples is 1000 / 512, about 1.95 m each.
            field->setLocalScaling(btVector3(sx / static_cast<float>(w - 1), 1.f, sz / static_cast<float>(h - 1)));
            // Bullet centres the field on its box; the terrain's corner sits at the object.
            c.shapeOffset.setOrigin(btVector3(sx * 0.5f, top * 0.5f, sz * 0.5f));
            d->shape = std::move(field);
            break;
        }
    }
    // Leads from a Bullet shape back to its collider. It points into c, so c must stay at the same
    // address while the shape is in use.
    d->shape->setUserPointer(&c.owner);
    c.shape = d->shape.get();
    // Moves only the owning pointer; the ShapeData stays where it is, so c.shape and Bullet's
    // pointers into the arrays remain valid.
    c.data = std::move(d);
    return changed;
}

}  // namespace engine::physics_detail
