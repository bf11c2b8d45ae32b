/*
 * Drives the player camera in two steps: OnFrame finds the vehicle and reads input, then
 * OnAfterFrame places the camera for the current mode. The view is chosen by index: -1 is chase,
 * and from 0 up it picks a marker in fixedCamPosition, whose own mode decides between fixed and
 * first person. The switch input and the UI action both raise index and let CycleCameraPositions
 * turn it into a mode. The chase view passes its position through KeepInSight, whose kept_ state
 * carries over to the next frame.
 */
#include "presentation/PlayerCamera.h"

#include <algorithm>

#include "control/InputManager.h"
#include "platform/core/App.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawnPose.h"
#include "platform/render/MeshDrawer.h"
#include "platform/ui/Control.h"
#include "presentation/CameraManager.h"
#include "replay/ReplayManager.h"

namespace Vanta {

using engine::Clock;
using engine::Input;
using engine::Vector3;

namespace {

// Where the target is drawn this frame: the camera moves with the vehicle the player sees.
Vector3 TargetPosition(const engine::Transform& t) { return engine::DrawnPose::Position(t); }
engine::Quaternion TargetRotation(const engine::Transform& t) { return engine::DrawnPose::Rotation(t); }

}  // namespace

void PlayerCamera::OnFirstFrame() {
    index = -1;
    if (auto* cam = Get<engine::Camera>()) cam->depth = -1.f;
}

void PlayerCamera::OnFrame() {
    // Tried each frame until a tagged player turns up. Its body and markers are gathered in the
    // same step, since the chase distance and the view cycle depend on them.
    if (!target) {
        if (engine::SceneObject* p = engine::Scene::FindByTag("Player")) {
            target = &p->transform();
            rigid = p->Get<engine::RigidBody>();
            GetFixedCameraPositions();
            if (p->name == "Model_Truck 2") {
                distance = 11.f;
                height = 4.f;
            }
        }
    }
    GetCameraInput();
}

// Markers are stored in the order found, which is the order the views cycle in. One whose object
// is inactive at this moment is left out.
void PlayerCamera::GetFixedCameraPositions() {
    if (!target) return;
    std::vector<engine::Transform*> below{target.get()};
    target->GetDescendants(below);
    for (engine::Transform* t : below) {
        if (t->sceneObject().activeWithParents() && t->sceneObject().Get<ChildCameraPosition>()) fixedCamPosition.emplace_back(t);
    }
}

void PlayerCamera::GetCameraInput() {
    const InputManager* im = InputManager::instance.get();
    if (!im) return;
    bool switchPressed = false, left = false, right = false, back = false;
    std::string xAxis, yAxis;
    switch (im->inputDevice) {
        case InputManager::InputDevice::Keyboard: {
            const auto& k = im->keyboardInput;
            switchPressed = Input::KeyPressed(k.switchCamera);
            left = Input::KeyHeld(k.cameraLookLEFT);
            right = Input::KeyHeld(k.cameraLookRIGHT);
            back = Input::KeyHeld(k.cameraLookBACK);
            xAxis = k.orbitXaxis;
            yAxis = k.orbitYaxis;
            break;
        }
        case InputManager::InputDevice::XboxController: {
            const auto& p = im->xboxControllerInput;
            switchPressed = Input::Pressed(p.switchCamera);
            left = Input::Held(p.cameraLookLEFT);
            right = Input::Held(p.cameraLookRIGHT);
            back = Input::Held(p.cameraLookBACK);
            xAxis = p.orbitXaxis;
            yAxis = p.orbitYaxis;
            break;
        }
        // Any other device leaves the look flags and orbit values as they stand.
        default: return;
    }
    if (switchPressed) {
        ++index;
        CycleCameraPositions();
    }
    lookLeft = left;
    lookRight = right;
    // Left and right together mean back, and so does reversing: velocityDir is in the vehicle's
    // own frame, so z at or below -2 is backward travel. ChaseCamera updates it, so the value read
    // here is from an earlier frame.
    lookBack = (left && right) || back || velocityDir.z <= -2.f;
    orbitX = Input::Axis(xAxis);
    orbitY = Input::Axis(yAxis);
}

void PlayerCamera::OnAfterFrame() {
    ChildCameraPosition* shown = nullptr;
    const auto* cam = Get<engine::Camera>();
    // Parts are hidden only for a marker view on an enabled camera; in every other case shown
    // stays null, which brings them back.
    if (target && cameraMode != CameraMode::Chase && cam && cam->enabled() && index >= 0 &&
        index < static_cast<int>(fixedCamPosition.size()) && fixedCamPosition[static_cast<size_t>(index)])
        shown = fixedCamPosition[static_cast<size_t>(index)]->sceneObject().Get<ChildCameraPosition>();
    // Comes before the target check, so hidden parts are restored even when the target is gone.
    HidePartsFor(shown);
    if (!target) return;
    switch (cameraMode) {
        case CameraMode::Chase: ChaseCamera(); break;
        case CameraMode::Fixed: FixedCamera(); break;
        case CameraMode::FirstPerson: FirstPersonCamera(); break;
    }
}

// The parts a view looks out through are drawn again when the view leaves them (another
// view, the chase view, or another camera taking over the screen).
void PlayerCamera::HidePartsFor(ChildCameraPosition* marker) {
    if (hiddenFor_.get() == marker) return;
    // The old view's parts return before the new view's go, so a part listed by both markers ends
    // up hidden.
    if (hiddenFor_)
        for (auto& part : hiddenFor_->hiddenParts)
            if (part) part->SetEnabled(true);
    hiddenFor_ = marker;
    if (marker)
        for (auto& part : marker->hiddenParts)
            if (part) part->SetEnabled(false);
}

void PlayerCamera::ChaseCamera() {
    const float dt = Clock::frameDelta();
    const Vector3 tp = TargetPosition(*target);
    const float targetYaw = engine::ToEuler(TargetRotation(*target)).y;
    engine::Transform& me = transform();
    wantedHeight = tp.y + height;
    // The height the view eases from is its own, not where the last frame's clearance put it.
    currentHeight = kept_.adjusted ? kept_.height : me.position().y;
    currentRotationAngle = me.worldEulerDegrees().y;
    // While a look flag is set, the wanted angle keeps the value chosen at the end of the previous
    // frame.
    if (!lookLeft && !lookRight && !lookBack) wantedRotationAngle = targetYaw;
    // At 60 frames a second and the default damping of 2.5, each frame closes about 4% of the
    // remaining angle.
    currentRotationAngle = engine::LerpAngle(currentRotationAngle, wantedRotationAngle, dt * rotationDamping);
    currentHeight = engine::Lerp(currentHeight, wantedHeight, heightDamping * dt);
    float wantedDistance = distance;
    // With the defaults, a speed of 40 adds 2 to the distance of 5, giving 7.
    if (distanceBasedOnVelocity && rigid) wantedDistance += engine::Magnitude(rigid->velocity()) * distanceMultiplier;
    currentDistance = engine::Lerp(currentDistance, wantedDistance, distanceZoomSpeed * dt);
    // Yaw only, so the view does not pitch or roll with the vehicle.
    currentRotation = engine::Euler(0.f, currentRotationAngle, 0.f);
    if (rigid) velocityDir = target->ToLocalDirection(rigid->velocity());
    // These angles steer the next frame, as this frame's yaw is already worked out. The last match
    // wins: with targetYaw at 30, lookBack gives 210 even if lookRight is set too.
    if (lookLeft) wantedRotationAngle = targetYaw - 90.f;
    if (lookRight) wantedRotationAngle = targetYaw + 90.f;
    if (lookBack) wantedRotationAngle = targetYaw + 180.f;
    wantedPosition = {tp.x, currentHeight, tp.z};
    const Vector3 lookAt = tp + Vector3(0.f, lookAtHeight, 0.f);
    me.SetPosition(KeepInSight(lookAt, wantedPosition - currentRotation * engine::Vec3::forward * currentDistance, dt));
    me.Face(lookAt);
}

// Lifts the wanted position over a racer in the way, then pulls it in toward lookAt until the
// world is clear. The height is stored before either change, and adjusted tells ChaseCamera to
// ease from it next frame; easing from the moved position would feed the rise back into the
// height.
Vector3 PlayerCamera::KeepInSight(const Vector3& lookAt, Vector3 wanted, float dt) {
    kept_.height = wanted.y;
    kept_.adjusted = false;
    // Only a view someone watches needs to see the player; a headless race casts no rays.
    if (!engine::Display::shown() || !target) return wanted;
    // A racer between the view and the player: the view rises over it, and comes back down
    // once the way is clear.
    bool blocked = false;
    engine::RayHit hit;
    Vector3 from = lookAt;
    // Up to three casts, because the line can cross the player's own body more than once. A wall
    // ends the search, so a racer beyond it does not raise the view.
    for (int i = 0; i < 3 && engine::Physics::CastLine(from, wanted, hit); ++i) {
        if (!hit.body || hit.body == rigid.get()) {  // the player's own parts: look past them
            if (hit.body == rigid.get()) {
                // Restarts slightly past the hit so the next cast does not meet the same surface.
                from = hit.point + engine::Normalized(wanted - lookAt) * 0.05f;
                continue;
            }
            break;  // the world: handled below
        }
        blocked = true;
        break;
    }
    // The step is capped at 1, so a long frame lands on the goal instead of overshooting it.
    kept_.rise = engine::Lerp(kept_.rise, blocked ? riseOverRacers : 0.f, engine::ClampUnit(4.f * dt));
    wanted.y += kept_.rise;
    // The world between: the view comes in to stay a little short of it, at once (never
    // inside a wall or a bank), and eases back out when it can.
    const Vector3 arm = wanted - lookAt;
    const float length = engine::Magnitude(arm);
    float allowed = length;
    // Only static geometry and kinematic bodies shorten the reach; racers are dealt with by the
    // rise above. The length check also keeps the division away from zero.
    if (length > 1e-3f && engine::Physics::CastSphere(lookAt, kViewRadius, arm / length, hit, length, engine::Layers::kAllLayers) &&
        (!hit.body || hit.body->kinematic))
        allowed = std::max(kNearest, hit.distance);
    // Coming in is immediate, going out is eased: from a reach of 3 with 5 allowed, a frame of 0.1
    // seconds gives 3.4.
    kept_.reach = allowed < kept_.reach ? allowed : engine::Lerp(kept_.reach, allowed, engine::ClampUnit(2.f * dt));
    // kNearest can be longer than the arm itself, so the reach is held to the arm's length.
    kept_.reach = std::min(kept_.reach, length);
    kept_.adjusted = kept_.rise > 1e-3f || kept_.reach < length - 1e-3f;
    return length > 1e-3f ? lookAt + arm * (kept_.reach / length) : wanted;
}

void PlayerCamera::FixedCamera() {
    // An index outside the list, or a marker that is gone, leaves the camera where it was.
    if (index < 0 || index >= static_cast<int>(fixedCamPosition.size())) return;
    const engine::Transform* m = fixedCamPosition[static_cast<size_t>(index)].get();
    if (!m) return;
    transform().SetPositionAndRotation(TargetPosition(*m), TargetRotation(*m));
}

void PlayerCamera::FirstPersonCamera() {
    if (index < 0 || index >= static_cast<int>(fixedCamPosition.size())) return;
    const engine::Transform* m = fixedCamPosition[static_cast<size_t>(index)].get();
    if (!m) return;
    const float dt = Clock::frameDelta();
    if (allowOrbit) {
        // x is yaw and y is pitch, both measured from the marker's own facing.
        x += orbitX * xSpeed * dt;
        y -= orbitY * ySpeed * dt;
    }
    if (orbitX != 0.f || orbitY != 0.f) {
        autoSnapTimer = 0.f;
    } else {
        autoSnapTimer += dt;
        // The view drifts back to straight ahead after one second without orbit input; any input
        // restarts the wait.
        if (autoSnapTimer >= 1.f && autoSnapRotation) {
            x = engine::Lerp(x, 0.f, dt * 2.5f);
            y = engine::Lerp(y, 0.f, dt * 2.5f);
        }
    }
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    x = ClampAngle(x, xMinLimit, xMaxLimit);
    engine::Quaternion view = TargetRotation(*m);
    const auto* marker = m->sceneObject().Get<ChildCameraPosition>();
    if (marker && marker->levelling > 0.f) {
        // Roll back toward the up a level head would have about the same line of sight.
        const Vector3 ahead = view * engine::Vec3::forward;
        const Vector3 level = engine::AlongPlane(engine::Vec3::up, ahead);
        // Looking straight up or down leaves no level direction to measure roll against, so the
        // roll stays.
        if (engine::SqrMagnitude(level) > 1e-6f) {
            const float roll = engine::AngleAbout(view * engine::Vec3::up, level, ahead);
            // Turning about the line of sight leaves the aim unchanged. A marker rolled 40 degrees
            // with levelling 0.5 keeps 20 of them.
            view = engine::RotationAbout(roll * engine::ClampUnit(marker->levelling), ahead) * view;
        }
    }
    transform().SetPositionAndRotation(TargetPosition(*m), view * engine::Euler(y, x, 0.f));
}

// Takes off or adds at most one turn before clamping: 370 becomes 10 and -370 becomes -10.
float PlayerCamera::ClampAngle(float angle, float min, float max) {
    if (angle < -360.f) angle += 360.f;
    if (angle > 360.f) angle -= 360.f;
    return engine::Clamp(angle, min, max);
}

void PlayerCamera::SwitchCameras() {
    ++index;
    CycleCameraPositions();
}

// Expects index to have been raised already. With two markers it goes from -1 to 0 and 1; 2 is
// past the end and returns to chase at -1.
void PlayerCamera::CycleCameraPositions() {
    if (index >= 0 && index < static_cast<int>(fixedCamPosition.size())) {
        const engine::Transform* m = fixedCamPosition[static_cast<size_t>(index)].get();
        const ChildCameraPosition* marker = m ? m->sceneObject().Get<ChildCameraPosition>() : nullptr;
        // A missing marker, or one set to Chase, is shown as a fixed view.
        cameraMode = marker && marker->mode == CameraMode::FirstPerson ? CameraMode::FirstPerson : CameraMode::Fixed;
        return;
    }
    if (target) currentRotationAngle = target->worldEulerDegrees().y;
    cameraMode = CameraMode::Chase;
    index = -1;
    const ReplayManager* rm = ReplayManager::instance.get();
    // In a replay the end of the cycle hands over to the cinematic camera. The mode and index are
    // reset first, so coming back starts in the chase view.
    if (rm && rm->replayState == ReplayManager::ReplayState::Playing && CameraManager::instance)
        CameraManager::instance->ActivateCinematicCamera();
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::PlayerCamera)
ENGINE_REGISTER_COMPONENT(Vanta::ChildCameraPosition)

namespace {
// Lets a UI binding call SwitchCameras by name; the cast relies on being handed a PlayerCamera.
[[maybe_unused]] const bool kPlayerCameraActions = engine::UiActions::Register(
    "PlayerCamera", "SwitchCameras",
    [](engine::Component& c, const std::string&) { static_cast<Vanta::PlayerCamera&>(c).SwitchCameras(); });
}  // namespace
