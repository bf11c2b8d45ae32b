// World-level settings and queries: gravity, the layer matrix, ray and sphere casts.
// (The casts themselves are in Queries.cpp.)
#include "platform/physics/Physics.h"

#include <cmath>

#include "platform/physics/PhysicsWorld.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {

// Settings made while no world exists (before Engine::Init) wait for none: they are lost
// with the next Init, which reads build.json again.
physics_detail::World* W() { return physics_detail::TheWorld(); }

// A layer outside 0..31 gives an empty mask rather than an undefined shift; layer 3 gives 8.
uint32_t Bit(int layer) { return (layer >= 0 && layer < 32) ? (1u << layer) : 0u; }

}  // namespace

Vector3 Physics::gravity() { return W() ? W()->gravity : Vector3(0, -9.81f, 0); }

// Bodies outside the world are passed over: RebuildBody reads the world's gravity through
// ApplySettings when it adds them.
void Physics::SetGravity(const Vector3& g) {
    auto* w = W();
    if (!w) return;
    w->gravity = g;
    for (auto& b : w->members.bodies) {
        if (!b->inWorld) continue;
        b->body->setGravity(b->useGravity ? ToBt(g) : btVector3(0, 0, 0));
        // A sleeping body is not moved by its new gravity until it is woken.
        b->body->activate(true);
    }
}

// Both rows are written because the broadphase filter wants each side to accept the other, and
// LayersCollide reads row a alone. For layers 3 and 5, row 3 changes bit 5 and row 5 changes bit
// 3. PreStep then works out the bodies' masks again and re-adds those whose mask differs.
void Physics::SetLayersCollide(int a, int b, bool collide) {
    auto* w = W();
    if (!w || a < 0 || a >= 32 || b < 0 || b >= 32) return;
    if (collide) {
        w->collisionMask[a] |= Bit(b);
        w->collisionMask[b] |= Bit(a);
    } else {
        w->collisionMask[a] &= ~Bit(b);
        w->collisionMask[b] &= ~Bit(a);
    }
}

bool Physics::LayersCollide(int a, int b) {
    auto* w = W();
    if (!w || a < 0 || a >= 32 || b < 0 || b >= 32) return true;
    return (w->collisionMask[a] & Bit(b)) != 0;
}

uint32_t Physics::CollisionMaskOf(int layer) {
    auto* w = W();
    if (!w || layer < 0 || layer >= 32) return 0xFFFFFFFFu;
    return w->collisionMask[layer];
}

void Physics::ResetSettings() {
    if (auto* w = W()) {
        w->ResetSettings();
        // The world's own reset writes only its gravity field; this call hands the value on to the
        // bodies and wakes them.
        SetGravity(w->gravity);
    }
}

Physics::WheelRayCounts Physics::wheelRayCounts() {
    auto* w = W();
    return w ? w->wheelRays : WheelRayCounts{};
}

void Physics::CrossCheckWheelRays(bool on) {
    if (auto* w = W()) w->crossCheckWheelRays = on;
}

void Physics::PassOverClearTrackPairs(bool on) {
    if (auto* w = W()) w->passOverClearTrackPairs = on;
}

Physics::StaticMeetings Physics::staticMeetings() {
    auto* w = W();
    if (!w) return {};
    // The cast holds because World's constructor always makes this type of broadphase.
    const auto& b = static_cast<const physics_detail::Broadphase&>(*w->broadphase);
    return {b.keptMeetings, b.walkedMeetings};
}

void Physics::MeetStaticsFromKeptBoxes(bool on) {
    if (auto* w = W()) static_cast<physics_detail::Broadphase&>(*w->broadphase).keepStatics = on;
}

bool Physics::CastRay(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance, int layerMask,
                      bool hitTriggers) {
    auto* w = W();
    if (!w) return false;
    // Colliders and bodies changed since the last step are taken in first, so the ray does not
    // meet an outdated set.
    w->Sync();
    return w->queries.CastRay(origin, direction, hit, maxDistance, layerMask, hitTriggers, nullptr, -1);
}

bool Physics::CastRay(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask) {
    RayHit hit;
    return CastRay(origin, direction, hit, maxDistance, layerMask, false);
}

// The test compares boxes, so true means only "perhaps": a slanting ray's box from (0,0,0) to
// (10,0,10) also takes in a body near (9,0,1), which the ray itself misses.
bool Physics::RayMayMeetBody(const Vector3& origin, const Vector3& direction, float maxDistance,
                             const RigidBody* except) {
    auto* w = W();
    if (!w) return false;
    w->Sync();
    btVector3 from, to, lo, hi;
    float reach = 0;
    if (!physics_detail::RaySegment(origin, direction, maxDistance, from, to, reach)) return false;
    physics_detail::SegmentBox(from, to, lo, hi);
    const btCollisionObject* skip = except && except->state_ ? except->state_->body.get() : nullptr;
    return w->bodyBoxes.Any(*w, lo, hi, skip);
}

bool Physics::CastLine(const Vector3& start, const Vector3& end, RayHit& hit, int layerMask) {
    const Vector3 d = end - start;
    const float len = Magnitude(d);
    // Equal ends are refused before the division by len. From (0,0,0) to (0,0,5), the ray runs
    // along (0,0,1) for at most 5.
    if (len <= 0) return false;
    return CastRay(start, d / len, hit, len, layerMask, false);
}

bool Physics::CastSphere(const Vector3& origin, float radius, const Vector3& direction, RayHit& hit, float maxDistance,
                         int layerMask) {
    auto* w = W();
    if (!w) return false;
    w->Sync();
    return w->queries.CastSphere(origin, radius, direction, hit, maxDistance, layerMask);
}

}  // namespace engine
