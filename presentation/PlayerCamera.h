#pragma once
// The player camera's driver: a damped chase view behind the player's vehicle, and the
// fixed and first-person views taken from ChildCameraPosition markers on the vehicle,
// cycled by the switch-camera input (chase, marker 0, marker 1, ..., chase). It finds the
// "Player"-tagged vehicle by itself and places the camera after every frame.
#include <vector>

#include "platform/core/Core.h"

namespace engine {
class MeshDrawer;
class RigidBody;
}

namespace Vanta {

class ChildCameraPosition;

class PlayerCamera : public engine::Component {
public:
    enum class CameraMode { Chase = 0, Fixed = 1, FirstPerson = 2 };
    BOOST_DESCRIBE_NESTED_ENUM(CameraMode, Chase, Fixed, FirstPerson)

    CameraMode cameraMode = CameraMode::Chase;
    engine::Ref<engine::Transform> target;
    float distance = 5.f;
    float height = 1.5f;
    float lookAtHeight = 0.5f;
    float heightDamping = 5.f;
    float rotationDamping = 2.5f;
    float distanceZoomSpeed = 5.f;
    float distanceMultiplier = 0.05f;
    bool distanceBasedOnVelocity = true;
    engine::Vector3 velocityDir{0, 0, 0};
    bool lookLeft = false, lookRight = false, lookBack = false;
    float xSpeed = 100.f, ySpeed = 100.f;
    float yMinLimit = -20.f, yMaxLimit = 30.f;
    float xMinLimit = -60.f, xMaxLimit = 60.f;
    bool allowOrbit = true;
    bool autoSnapRotation = true;
    float orbitX = 0.f, orbitY = 0.f;

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnAfterFrame() override;

    void SwitchCameras();
    void CycleCameraPositions();
    void GetFixedCameraPositions();
    void GetCameraInput();
    void ChaseCamera();
    void FixedCamera();
    void FirstPersonCamera();
    static float ClampAngle(float angle, float min, float max);

    int viewIndex() const { return index; }
    float chaseDistance() const { return currentDistance; }
    float orbitYaw() const { return x; }
    float orbitPitch() const { return y; }
    const std::vector<engine::Ref<engine::Transform>>& markers() const { return fixedCamPosition; }

    BOOST_DESCRIBE_CLASS(PlayerCamera, (engine::Component),
                         (cameraMode, target, distance, height, lookAtHeight, heightDamping, rotationDamping,
                          distanceZoomSpeed, distanceMultiplier, distanceBasedOnVelocity, velocityDir, lookLeft,
                          lookRight, lookBack, xSpeed, ySpeed, yMinLimit, yMaxLimit, xMinLimit, xMaxLimit,
                          allowOrbit, autoSnapRotation, orbitX, orbitY, riseOverRacers),
                         (), ())

    // The chase view keeps the player in sight: it rises this far over a racer between them
    // and comes in short of the world (walls, banks, trees) rather than go through it.
    float riseOverRacers = 3.f;

private:
    static constexpr float kViewRadius = 0.3f;  // metres kept clear around the view
    static constexpr float kNearest = 1.5f;     // the view comes no nearer the player than this
    engine::Vector3 KeepInSight(const engine::Vector3& lookAt, engine::Vector3 wanted, float dt);
    void HidePartsFor(ChildCameraPosition* marker);
    struct Kept {
        float height = 0.f;   // the chase height before the clearance
        float rise = 0.f;     // metres risen over a racer in the way
        float reach = 1e6f;   // metres from the player the world leaves the view
        bool adjusted = false;
    } kept_;

    engine::Ref<engine::RigidBody> rigid;
    float currentDistance = 0.f;
    float wantedRotationAngle = 0.f;
    float wantedHeight = 0.f;
    float currentRotationAngle = 45.f;
    float currentHeight = 0.f;
    engine::Quaternion currentRotation{1, 0, 0, 0};
    engine::Vector3 wantedPosition{0, 0, 0};
    float x = 0.f, y = 0.f;
    float autoSnapTimer = 0.f;
    std::vector<engine::Ref<engine::Transform>> fixedCamPosition;
    int index = -1;
    engine::Ref<ChildCameraPosition> hiddenFor_;  // the marker whose hidden parts are hidden now
};

// A view pose on a vehicle: its object's position and rotation, used as a fixed or a
// first-person view by the player camera. `hiddenParts` are the vehicle's own parts the
// view looks out through from inside (a car's glass round the driver's eyes): the player
// camera leaves them undrawn while it shows this view, and draws them again after.
// `levelling` (0..1) is the share of the marker's roll a first-person view takes back out:
// a rider's eyes stay nearer level than the bike he leans.
class ChildCameraPosition : public engine::Component {
public:
    PlayerCamera::CameraMode mode = PlayerCamera::CameraMode::Fixed;
    std::vector<engine::Ref<engine::MeshDrawer>> hiddenParts;
    float levelling = 0.f;
    BOOST_DESCRIBE_CLASS(ChildCameraPosition, (engine::Component), (mode, hiddenParts, levelling), (), ())
};

}  // namespace Vanta
