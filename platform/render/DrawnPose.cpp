/*
 * Keeps the last two physics poses of non-kinematic bodies on parentless objects and blends them
 * for drawing. Remember, run from the phase hook that SetEnabled installs, refreshes a per-world
 * table; Correction reads it and returns the matrix that carries the latest pose to the blended
 * one, which Position and Rotation apply to a single transform. With the switch off, or for a root
 * that is not in the table, the correction is the identity, so callers need no check.
 */
#include "platform/render/DrawnPose.h"

#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/World.h"
#include "platform/physics/RigidBody.h"

namespace engine {

namespace {

struct Poses {
    Vector3 previousPosition, latestPosition;
    Quaternion previousRotation, latestRotation;
    uint64_t seenFrame = 0;
};

struct State {
    bool enabled = false;
    int hook = -1;
    std::unordered_map<const SceneObject*, Poses> bodies;
    std::vector<RigidBody*> scratch;
    uint64_t tick = 0;
};

State& S() {
    return World::Current().Part<State, struct SPart>();
}

// A body that jumped further than this in one tick was put somewhere (a respawn), not moved.
constexpr float kTeleport = 8.f;

}  // namespace

void DrawnPose::SetEnabled(bool on) {
    State& s = S();
    s.enabled = on;
    // With an empty table the next Remember sees each body as fresh and makes both poses equal, so
    // old poses are not blended with new ones.
    s.bodies.clear();
    if (on && s.hook < 0) s.hook = Engine::AddPhaseHook(EnginePhase::InputRefresh, [] { Remember(); });
    if (!on && s.hook >= 0) {
        Engine::RemovePhaseHook(s.hook);
        s.hook = -1;
    }
}

bool DrawnPose::enabled() { return S().enabled; }

void DrawnPose::Forget() {
    S().bodies.clear();
    // The id is only reset, not removed, which fits shutdown; to switch off while running use
    // SetEnabled(false).
    S().hook = -1;
    S().enabled = false;
}

// The engine drops every phase hook when it shuts down; so does this.
static const bool kModule = Engine::RegisterModule("drawn poses", 150, nullptr, [] { DrawnPose::Forget(); });

void DrawnPose::Remember() {
    State& s = S();
    if (!s.enabled) return;
    ++s.tick;
    const int steps = Engine::lastTickPhysicsSteps();
    for (RigidBody* rb : Scene::FindAll<RigidBody>()) {
        if (rb->kinematic) continue;
        const SceneObject* root = &rb->sceneObject();
        if (root->transform().parent()) continue;
        const Transform& t = rb->transform();
        auto [it, fresh] = s.bodies.try_emplace(root);
        Poses& p = it->second;
        const Vector3 pos = t.position();
        const Quaternion rot = t.rotation();
        if (fresh || glm::length(pos - p.latestPosition) > kTeleport) {
            p.previousPosition = p.latestPosition = pos;
            p.previousRotation = p.latestRotation = rot;
        } else if (steps > 0) {
            // With several steps in one tick the step before the latest lies on the way.
            const float back = static_cast<float>(steps - 1) / static_cast<float>(steps);
            // With 3 steps and a move from x = 0 to 3, back is 2/3 and the previous pose lands at
            // 2, one step behind. This must come before latestPosition is overwritten.
            p.previousPosition = glm::mix(p.latestPosition, pos, back);
            p.previousRotation = glm::slerp(p.latestRotation, rot, back);
            p.latestPosition = pos;
            p.latestRotation = rot;
        }
        // Stamped even when no step ran, or the sweep below would drop the body.
        p.seenFrame = s.tick;
    }
    // Bodies gone since: forget them (their objects' addresses may be reused).
    for (auto it = s.bodies.begin(); it != s.bodies.end();) it = it->second.seenFrame == s.tick ? std::next(it) : s.bodies.erase(it);
}

Matrix4 DrawnPose::Correction(const SceneObject& object) {
    State& s = S();
    if (!s.enabled || s.bodies.empty()) return Matrix4(1.f);
    const SceneObject* root = &object.transform().root().sceneObject();
    auto it = s.bodies.find(root);
    if (it == s.bodies.end()) return Matrix4(1.f);
    const Poses& p = it->second;
    const float a = Clock::stepFraction();
    const Vector3 pos = glm::mix(p.previousPosition, p.latestPosition, a);
    const Quaternion rot = glm::slerp(p.previousRotation, p.latestRotation, a);
    const Matrix4 drawn = glm::translate(Matrix4(1.f), pos) * glm::mat4_cast(rot);
    const Matrix4 latest = glm::translate(Matrix4(1.f), p.latestPosition) * glm::mat4_cast(p.latestRotation);
    // Undoes the latest pose, then applies the drawn one: with x = 2 and 3 and a fraction of 0.25
    // the body is drawn at 2.25, a shift of -0.75.
    return drawn * glm::inverse(latest);
}

Vector3 DrawnPose::Position(const Transform& t) {
    return Vector3(Correction(t.sceneObject()) * Vector4(t.position(), 1.f));
}

Quaternion DrawnPose::Rotation(const Transform& t) {
    return glm::quat_cast(glm::mat3(Correction(t.sceneObject()))) * t.rotation();
}

}  // namespace engine
