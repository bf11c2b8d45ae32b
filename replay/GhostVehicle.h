#pragma once
// The time-trial ghost. On the player's vehicle it records the lap being driven, one frame
// per physics step; the race manager copies the vehicle at each lap end, and on that copy
// (the ghost) it plays the best lap back, translucent and untouchable, until the frames run
// out.
#include <vector>

#include "platform/core/Core.h"
#include "replay/ReplayManager.h"

namespace engine {
class RigidBody;
}

namespace Vanta {

class VehicleController;

class GhostVehicle : public engine::Component {
public:
    // Frame records of the same shape as the replay's.
    using VehicleState = Vanta::VehicleState;
    using MotorbikeChassisState = Vanta::MotorbikeChassisState;

    std::vector<VehicleState> vehicleState;       // the lap being recorded, or the lap to play
    std::vector<VehicleState> vehicleStateCache;  // the best lap so far
    std::vector<MotorbikeChassisState> motorbikeChassisState;  // appended in step with vehicleState
    bool record = false;  // append a frame every physics step
    bool play = false;    // this vehicle is a ghost: play vehicleState

    void OnFirstFrame() override;
    void OnPhysicsStep() override;

    void CacheValues();
    void UseCachedValues();
    void ClearValues();
    // Turns this vehicle into a ghost: no racer, no rank, silent, no lights or effects.
    void StartGhost();
    void SetVehicleStateFromReplayFrame(engine::RigidBody* rigid, const engine::Vector3& Pos,
                                        const engine::Quaternion& Rot, const engine::Vector3& Vel,
                                        const engine::Vector3& aVel, float Throttle, float Brake, float Handbrake,
                                        float Steer, bool normalSpeed);
    void SetMotorbikeChassisRotation(engine::Transform* chassis, const engine::Quaternion& rot);

    int CurrentFrame() const { return CurrentFrame_; }

    BOOST_DESCRIBE_CLASS(GhostVehicle, (engine::Component),
                         (vehicleState, vehicleStateCache, motorbikeChassisState, record, play), (), ())

private:
    void RecordStep();
    void PlaybackStep();

    engine::Ref<VehicleController> vehicle;  // the controller in charge
    engine::Ref<engine::Transform> motorbikeChassis;
    int CurrentFrame_ = 0;
};

}  // namespace Vanta
