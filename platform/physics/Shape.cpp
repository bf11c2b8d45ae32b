// Colliders: joining the world, and physic materials by name.
#include "platform/physics/Shape.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace engine {

// --- physic materials -------------------------------------------------------------------

namespace {

// The leading space is part of the suffix, so code that strips it has to take off all 11
// characters to get back to the shared name.
constexpr const char* kInstanceSuffix = " (Instance)";

// The less<> comparator lets Load look up a string_view without building a std::string. The cache
// belongs to the current World, so another World starts with its own.
std::map<std::string, std::shared_ptr<PhysicMaterial>, std::less<>>& MaterialCache() {
    return World::Current().Part<std::map<std::string, std::shared_ptr<PhysicMaterial>, std::less<>>, struct CachePart>();
}

// content/physics_materials.json, read once per engine start.
struct MaterialFileRead {
    Json file;
    std::string loadedFrom;
    // Set once a read was tried, whether or not it succeeded.
    bool loaded = false;
};
const Json& MaterialFile() {
    MaterialFileRead& read = World::Current().Part<MaterialFileRead>();
    Json& file = read.file;
    std::string& loadedFrom = read.loadedFrom;
    bool& loaded = read.loaded;
    const std::string path = App::contentPath() + "/physics_materials.json";
    // Read again only when the content path changes. Because loaded is set before the file is
    // opened, a missing or broken file is tried once and not at every Load.
    if (loaded && loadedFrom == path) return file;
    loaded = true;
    loadedFrom = path;
    // Every early return below hands back this empty object, in which Load simply finds no
    // materials.
    file = Json::object();
    std::ifstream in(path);
    if (!in) return file;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, a syntax error gives a discarded value, which is not an object and so
    // ends in the same warning as a file holding, say, an array.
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
// Colliders keep the materials they hold; only later Loads make new ones. The parsed file stays as
// it is, so this alone doesn't pick up edits on disk.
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
        // A missing key silently leaves the struct's default, and a value of the wrong type leaves
        // it with a warning; the other keys are still read.
        auto number = [&](const char* key, float& out) {
            auto f = it->find(key);
            if (f == it->end()) return;
            if (f->is_number()) out = f->get<float>();
            else Log::Warning("Physic material \"" + m->name + "\": " + key + " must be a number");
        };
        number("dynamicFriction", m->dynamicFriction);
        number("staticFriction", m->staticFriction);
        number("bounciness", m->bounciness);
        // Friction has no upper limit: -0.2 becomes 0, but 1.5 stays. Bounciness is held to 0..1,
        // so 1.5 becomes 1.
        m->dynamicFriction = std::max(0.f, m->dynamicFriction);
        m->staticFriction = std::max(0.f, m->staticFriction);
        m->bounciness = std::clamp(m->bounciness, 0.f, 1.f);
    }
    // Unknown names are cached too, so each warns once and everyone asking for it shares the same
    // default material.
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
    // The copy doesn't enter the cache, so Load never returns it and changes to it stay with its
    // holder.
    auto copy = std::make_shared<PhysicMaterial>(*src);
    const std::string suffix = kInstanceSuffix;
    // The length test comes first because the subtraction is unsigned: for "Road", 4 - 11 would
    // wrap round and compare would throw. Copying a copy keeps the single suffix.
    if (copy->name.size() < suffix.size() || copy->name.compare(copy->name.size() - suffix.size(), suffix.size(), suffix) != 0)
        copy->name += suffix;
    dst = std::move(copy);
}

// --- the component ----------------------------------------------------------------------

Shape::~Shape() {
    // Same rule as for bodies: the world's record must not outlive the component.
    if (state_)
        if (auto* w = physics_detail::TheWorld()) w->members.RemoveCollider(*this);
}

RigidBody* Shape::attachedRigidBody() const {
    // Once attached, the world's record answers, and a null body there means a static collider.
    // Before that the hierarchy is searched upwards from the collider's own object, passing over
    // disabled bodies.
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
    // A collider with a collision object of its own takes its pose from there. One that is part of
    // a body is placed by the body's pose times its child's pose in the compound: with no
    // rotation, a body at x = 10 and a child at x = 2 give 12. An index outside the compound gives
    // the zero box.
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
    // Passing state_ narrows the world's query to this collider, so hits are worked out just as
    // for a ray through the whole scene.
    return w->queries.CastRay(origin, direction, hit, maxDistance, Layers::kAllLayers, true, nullptr, -1, state_);
}

void Shape::OnEnabled() {
    if (auto* w = physics_detail::TheWorld()) w->members.AddCollider(*this);
}

void Shape::OnDisabled() {
    if (auto* w = physics_detail::TheWorld()) w->members.RemoveCollider(*this);
}

void Shape::OnDestroyed() {
    if (auto* w = physics_detail::TheWorld()) w->members.RemoveCollider(*this);
}

void Shape::MarkShapeChanged() {
    // Only makes the two signatures differ, so that ShapeBuilder::Build reads the object's scale
    // again. Build still compares the settings and keeps the present shape if they come out equal.
    if (state_) state_->scaleSignature = state_->poseSignature + 1;
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::BoxShape)
ENGINE_REGISTER_COMPONENT(engine::SphereShape)
ENGINE_REGISTER_COMPONENT(engine::CapsuleShape)
ENGINE_REGISTER_COMPONENT(engine::MeshShape)
