// Colliders: joining the world, their shapes, and physic materials by name.
#include "platform/physics/Shape.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "platform/physics/PhysicsWorld.h"

namespace engine {

// --- physic materials -------------------------------------------------------------------

namespace {

constexpr const char* kInstanceSuffix = " (Instance)";

std::map<std::string, std::shared_ptr<PhysicMaterial>, std::less<>>& MaterialCache() {
    static std::map<std::string, std::shared_ptr<PhysicMaterial>, std::less<>> cache;
    return cache;
}

// content/physics_materials.json, read once per engine start.
const Json& MaterialFile() {
    static Json file;
    static std::string loadedFrom;
    static bool loaded = false;
    const std::string path = App::contentPath() + "/physics_materials.json";
    if (loaded && loadedFrom == path) return file;
    loaded = true;
    loadedFrom = path;
    file = Json::object();
    std::ifstream in(path);
    if (!in) return file;
    std::stringstream text;
    text << in.rdbuf();
    Json parsed = Json::parse(text.str(), nullptr, false);
    if (!parsed.is_object()) {
        Log::Warning("physics_materials.json is not an object of materials; using default friction everywhere");
        return file;
    }
    file = std::move(parsed);
    return file;
}

}  // namespace

namespace physics_detail {
void ClearMaterialCache() { MaterialCache().clear(); }
}  // namespace physics_detail

std::shared_ptr<PhysicMaterial> PhysicMaterial::Load(std::string_view name) {
    auto& cache = MaterialCache();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    auto m = std::make_shared<PhysicMaterial>();
    m->name = std::string(name);
    const Json& file = MaterialFile();
    auto it = file.find(m->name);
    if (it == file.end() || !it->is_object()) {
        Log::Warning("Physic material \"" + m->name + "\" is not in physics_materials.json; using default friction");
    } else {
        auto number = [&](const char* key, float& out) {
            auto f = it->find(key);
            if (f == it->end()) return;
            if (f->is_number()) out = f->get<float>();
            else Log::Warning("Physic material \"" + m->name + "\": " + key + " must be a number");
        };
        number("dynamicFriction", m->dynamicFriction);
        number("staticFriction", m->staticFriction);
        number("bounciness", m->bounciness);
        m->dynamicFriction = std::max(0.f, m->dynamicFriction);
        m->staticFriction = std::max(0.f, m->staticFriction);
        m->bounciness = std::clamp(m->bounciness, 0.f, 1.f);
    }
    cache.emplace(m->name, m);
    return m;
}

void FieldTraits<std::shared_ptr<PhysicMaterial>>::Read(std::shared_ptr<PhysicMaterial>& out, const Json& j,
                                                       ReadContext& ctx) {
    if (j.is_null()) {
        out.reset();
        return;
    }
    if (!j.is_string()) ctx.Fail("expected a physic material name, got " + reflect_detail::TypeName(j));
    out = PhysicMaterial::Load(j.get<std::string>());
}

void FieldTraits<std::shared_ptr<PhysicMaterial>>::Copy(std::shared_ptr<PhysicMaterial>& dst,
                                                       const std::shared_ptr<PhysicMaterial>& src, const CopyMap&) {
    if (!src) {
        dst.reset();
        return;
    }
    auto copy = std::make_shared<PhysicMaterial>(*src);
    const std::string suffix = kInstanceSuffix;
    if (copy->name.size() < suffix.size() || copy->name.compare(copy->name.size() - suffix.size(), suffix.size(), suffix) != 0)
        copy->name += suffix;
    dst = std::move(copy);
}

// --- the component ----------------------------------------------------------------------

Shape::~Shape() {
    if (state_)
        if (auto* w = physics_detail::TheWorld()) w->RemoveCollider(*this);
}

RigidBody* Shape::attachedRigidBody() const {
    if (state_ && state_->attached) return state_->body ? state_->body->raw : nullptr;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* rb = t->sceneObject().Get<RigidBody>(); rb && rb->enabled()) return rb;
    return nullptr;
}

Shape::WorldBounds Shape::bounds() const {
    WorldBounds out;
    auto* w = physics_detail::TheWorld();
    if (!state_ || !w) return out;
    w->Sync();
    const physics_detail::ShapeState& c = *state_;
    if (!c.shape) return out;
    btTransform pose;
    if (c.object) pose = c.object->getWorldTransform();
    else if (c.body && c.childIndex >= 0 && c.childIndex < c.body->compound->getNumChildShapes())
        pose = c.body->body->getWorldTransform() * c.body->compound->getChildTransform(c.childIndex);
    else return out;
    btVector3 lo, hi;
    c.shape->getAabb(pose, lo, hi);
    out.min = physics_detail::FromBt(lo);
    out.max = physics_detail::FromBt(hi);
    return out;
}

bool Shape::CastRay(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance) const {
    auto* w = physics_detail::TheWorld();
    if (!state_ || !w) return false;
    w->Sync();
    return w->CastRay(origin, direction, hit, maxDistance, Layers::kAllLayers, true, nullptr, -1, state_);
}

void Shape::OnEnabled() {
    if (auto* w = physics_detail::TheWorld()) w->AddCollider(*this);
}

void Shape::OnDisabled() {
    if (auto* w = physics_detail::TheWorld()) w->RemoveCollider(*this);
}

void Shape::OnDestroyed() {
    if (auto* w = physics_detail::TheWorld()) w->RemoveCollider(*this);
}

void Shape::MarkShapeChanged() {
    if (state_) state_->scaleSignature = state_->poseSignature + 1;
}

// --- shapes -----------------------------------------------------------------------------

namespace physics_detail {

namespace {

float Positive(float v, float floor = 1e-3f) {
    v = std::fabs(v);
    return std::isfinite(v) ? std::max(v, floor) : floor;
}

Vector3 AbsScale(const Transform& t) {
    Vector3 s = t.lossyScale();
    return Vector3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
}

std::shared_ptr<TerrainData> TerrainDataOf(Shape& c) {
    auto& tc = static_cast<TerrainShape&>(c);
    if (tc.terrainData) return tc.terrainData;
    if (auto* t = c.Get<Terrain>()) return t->terrainData;
    return nullptr;
}

}  // namespace

void World::BuildShape(ShapeState& c) {
    Shape& col = *c.raw;
    ShapeKey k;
    k.kind = c.kind;
    k.trigger = col.isTrigger;
    k.center = col.center;
    if (c.scaleSignature != c.poseSignature || !c.data) {
        k.scale = AbsScale(col.transform());
        c.scaleSignature = c.poseSignature;
    } else {
        k.scale = c.key.scale;
    }
    std::shared_ptr<TerrainData> terrain;
    switch (c.kind) {
        case ShapeKind::Box: {
            auto& b = static_cast<BoxShape&>(col);
            k.p[0] = b.size.x, k.p[1] = b.size.y, k.p[2] = b.size.z;
            break;
        }
        case ShapeKind::Sphere: k.p[0] = static_cast<SphereShape&>(col).radius; break;
        case ShapeKind::Capsule: {
            auto& cc = static_cast<CapsuleShape&>(col);
            k.p[0] = cc.radius, k.p[1] = cc.height, k.p[2] = static_cast<float>(cc.direction);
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
                k.p[0] = terrain->size.x, k.p[1] = terrain->size.y, k.p[2] = terrain->size.z;
                k.p[3] = static_cast<float>(terrain->heights.size());
            }
            break;
    }
    // Friction and bounciness are read every time: the game swaps materials at run time.
    c.friction = col.material ? col.material->dynamicFriction : 0.6f;
    c.restitution = col.material ? col.material->bounciness : 0.f;
    if (c.object) {
        c.object->setFriction(c.friction);
        c.object->setRestitution(c.restitution);
    }
    if (c.data && k == c.key) return;

    if (c.data) retiredShapes.push_back(std::move(c.data));
    c.key = k;
    auto d = std::make_unique<ShapeData>();
    const Vector3 s = k.scale;
    c.shapeOffset = btTransform(btQuaternion::getIdentity(), ToBt(k.center * s));
    switch (c.kind) {
        case ShapeKind::Box: {
            btVector3 half(Positive(k.p[0] * s.x) * 0.5f, Positive(k.p[1] * s.y) * 0.5f, Positive(k.p[2] * s.z) * 0.5f);
            auto box = std::make_unique<btBoxShape>(half);
            box->setMargin(std::min(0.04f, 0.2f * half[half.minAxis()]));  // small boxes keep their size
            d->shape = std::move(box);
            break;
        }
        case ShapeKind::Sphere:
            d->shape = std::make_unique<btSphereShape>(Positive(k.p[0] * std::max({s.x, s.y, s.z})));
            break;
        case ShapeKind::Capsule: {
            int axis = static_cast<int>(k.p[2]);
            if (axis < 0 || axis > 2) axis = 1;
            const float axisScale = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
            const float otherScale = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            const float r = Positive(k.p[0] * otherScale);
            const float h = std::max(0.f, Positive(k.p[1] * axisScale) - 2 * r);
            if (axis == 0) d->shape = std::make_unique<btCapsuleShapeX>(r, h);
            else if (axis == 1) d->shape = std::make_unique<btCapsuleShape>(r, h);
            else d->shape = std::make_unique<btCapsuleShapeZ>(r, h);
            break;
        }
        case ShapeKind::Mesh: {
            c.shapeOffset.setIdentity();
            const Mesh* mesh = static_cast<const Mesh*>(k.data);
            if (!mesh || mesh->triangleCount() == 0 || mesh->vertices.empty()) {
                if (!mesh) Log::Warning("MeshShape on \"" + col.sceneObject().name + "\" has no mesh; it collides with nothing");
                d->shape = std::make_unique<btEmptyShape>();
                break;
            }
            d->vertices.reserve(mesh->vertices.size());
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
            if (!t || w < 2 || h < 2 || t->heights.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) {
                Log::Warning("TerrainShape on \"" + col.sceneObject().name + "\" has no usable height field; it collides with nothing");
                d->shape = std::make_unique<btEmptyShape>();
                break;
            }
            const float top = Positive(t->size.y * s.y);
            d->heights.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
            for (size_t i = 0; i < d->heights.size(); ++i) d->heights[i] = std::clamp(t->heights[i], 0.f, 1.f) * top;
            auto field = std::make_unique<btHeightfieldTerrainShape>(w, h, d->heights.data(), 0.f, top, 1, false);
            const float sx = Positive(t->size.x * s.x), sz = Positive(t->size.z * s.z);
            field->setLocalScaling(btVector3(sx / static_cast<float>(w - 1), 1.f, sz / static_cast<float>(h - 1)));
            // Bullet centres the field on its box; the terrain's corner sits at the object.
            c.shapeOffset.setOrigin(btVector3(sx * 0.5f, top * 0.5f, sz * 0.5f));
            d->shape = std::move(field);
            break;
        }
    }
    d->shape->setUserPointer(&c.owner);
    c.shape = d->shape.get();
    c.data = std::move(d);
}

}  // namespace physics_detail

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::BoxShape)
ENGINE_REGISTER_COMPONENT(engine::SphereShape)
ENGINE_REGISTER_COMPONENT(engine::CapsuleShape)
ENGINE_REGISTER_COMPONENT(engine::MeshShape)
