/*
 * Manages which materials a drawer shares and which are its own, and measures world boxes for the
 * visibility test. sharedMaterials holds what each slot draws with, while instances_ runs beside
 * it and marks a slot as owned only while both hold the same pointer. isVisible goes through the
 * virtual bounds(), so each kind of drawer is measured in its own way before its box is tried
 * against the cameras.
 */
#include "platform/render/MeshDrawer.h"

#include "platform/render/Camera.h"

namespace engine {

// --- materials ------------------------------------------------------------------------------

std::shared_ptr<Material> Drawer::assetMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void Drawer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty()) sharedMaterials.resize(1);
    sharedMaterials[0] = std::move(m);
    // Dropping the ownership mark makes the next material() call copy the new asset instead of
    // returning the old instance.
    if (!instances_.empty()) instances_[0] = nullptr;
}

void Drawer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> ms) {
    sharedMaterials = std::move(ms);
    instances_.clear();
}

namespace {
// Slot i's own copy: made once, and kept as long as the slot still holds it.
std::shared_ptr<Material> OwnCopy(std::vector<std::shared_ptr<Material>>& shared,
                                  std::vector<std::shared_ptr<Material>>& instances, size_t i) {
    // sharedMaterials is public and may have grown since the last call, so the two lists are
    // brought level before indexing.
    if (instances.size() < shared.size()) instances.resize(shared.size());
    if (!shared[i]) return nullptr;
    // Comparing pointers catches a slot that was reassigned directly: the old instance no longer
    // matches, and a fresh copy is made from the new occupant.
    if (instances[i] && instances[i] == shared[i]) return instances[i];
    auto copy = std::make_shared<Material>(*shared[i]);
    copy->name += " (Instance)";
    shared[i] = copy;
    instances[i] = copy;
    return copy;
}
}  // namespace

std::shared_ptr<Material> Drawer::material() {
    if (sharedMaterials.empty()) return nullptr;
    return OwnCopy(sharedMaterials, instances_, 0);
}

// Stores m in both lists, so a later material() finds matching pointers and returns m itself
// rather than a renamed copy.
void Drawer::SetMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty()) sharedMaterials.resize(1);
    if (instances_.size() < sharedMaterials.size()) instances_.resize(sharedMaterials.size());
    sharedMaterials[0] = m;
    instances_[0] = std::move(m);
}

// The reference is to the live slot list, so later changes to the slots show through it. Empty
// slots stay null.
const std::vector<std::shared_ptr<Material>>& Drawer::materials() {
    for (size_t i = 0; i < sharedMaterials.size(); ++i) OwnCopy(sharedMaterials, instances_, i);
    return sharedMaterials;
}

void Drawer::SetMaterials(std::vector<std::shared_ptr<Material>> ms) {
    sharedMaterials = std::move(ms);
    instances_ = sharedMaterials;
}

// --- bounds and visibility ------------------------------------------------------------------

Bounds Drawer::bounds() const { return Bounds{transform().position(), {0, 0, 0}}; }

namespace {
// A rotated box no longer lines up with the world axes, so all eight corners are transformed and
// enclosed. The bits of i choose the corner: i = 5 takes hi.x, lo.y, hi.z. Corner 0 seeds the box,
// hence the loop from 1.
Bounds WorldBounds(const Transform& t, const Bounds& local) {
    const Vector3 lo = local.min(), hi = local.max();
    Bounds b{t.ToWorld(lo), {0, 0, 0}};
    for (int i = 1; i < 8; ++i)
        b.Encapsulate(t.ToWorld({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}));
    return b;
}
}  // namespace

Bounds MeshDrawer::bounds() const {
    if (!mesh) return Drawer::bounds();
    return WorldBounds(transform(), mesh->bounds());
}

Bounds SkinnedMeshDrawer::bounds() const {
    if (!mesh) return Drawer::bounds();
    return WorldBounds(transform(), mesh->bounds());
}

bool Drawer::isVisible() const {
    if (!isRunning()) return false;
    const Bounds b = bounds();
    // drawnLayers has one bit per layer: layer 3 tests against 8.
    const int bit = 1 << sceneObject().layer();
    for (Camera* cam : Camera::allCameras()) {
        if (!(cam->drawnLayers & bit)) continue;
        // Visible when any corner or the centre is inside the view volume (a cheap stand-in
        // for a frustum test; good enough for "is anyone looking at it").
        const Vector3 lo = b.min(), hi = b.max();
        // Points 0 to 7 are the corners and 8 is the centre; the first one in view settles the
        // answer.
        for (int i = 0; i < 9; ++i) {
            const Vector3 p = i == 8 ? b.center : Vector3{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
            const Vector3 v = cam->ToViewport(p);
            if (v.z >= cam->nearDistance && v.z <= cam->farDistance && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1)
                return true;
        }
    }
    return false;
}

// --- lines ----------------------------------------------------------------------------------

void LineDrawer::SetPosition(int index, const Vector3& p) {
    if (index >= 0 && index < positionCount()) positions[static_cast<size_t>(index)] = p;
}

Vector3 LineDrawer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions[static_cast<size_t>(index)] : Vector3{0, 0, 0};
}

// Encloses the points alone, without the line's width. They go through the transform only when
// they are stored in local space.
Bounds LineDrawer::bounds() const {
    if (positions.empty()) return Drawer::bounds();
    auto world = [&](const Vector3& p) { return useWorldSpace ? p : transform().ToWorld(p); };
    Bounds b{world(positions[0]), {0, 0, 0}};
    for (auto& p : positions) b.Encapsulate(world(p));
    return b;
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::MeshDrawer)
ENGINE_REGISTER_COMPONENT(engine::SkinnedMeshDrawer)
ENGINE_REGISTER_COMPONENT(engine::LineDrawer)
