#pragma once
// The time-trial ghost. On the player's vehicle it records the lap being driven, one frame
// per physics step; the race manager copies the vehicle at each lap end, and on that copy
// (the ghost) it plays the best lap back, translucent and untouchable, until the frames run
// out.
//
// The best lap of each track is also kept in a ghost file beside the store: the next time
// trial on that track races against it from the start line, and only a faster lap
// replaces it. The chassis frames of a motorbike are cached, restored and cleared with the
// vehicle frames, so the lean a ghost shows is always its own lap's.
#include <string>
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
    std::vector<MotorbikeChassisState> motorbikeChassisStateCache;  // the best lap's chassis frames
    bool record = false;  // append a frame every physics step
    bool play = false;    // this vehicle is a ghost: play vehicleState

    void OnFirstFrame() override;
    void OnPhysicsStep() override;

    void CacheValues();
    void UseCachedValues();
    void ClearValues();
    // The lap-end ghost step, run by the player's statistics at a lap that is not exactly
    // as fast as the best: `bestSoFar` when it is the first lap or beat the best one. The
    // kept lap of an earlier run counts as the best until a lap beats it; a new best lap is
    // kept in the track's ghost file.
    void LapEnded(bool bestSoFar, float lapSeconds);
    // The kept lap of this track, when there is one this game can play.
    bool LoadKeptLap();
    // The lap time of the ghost kept at `path` for `track`, when it is one this game races.
    static bool KeptLapSeconds(const std::string& path, const std::string& track, float& seconds);
    float keptLapSeconds() const { return keptLapSeconds_; }
    // Turns this vehicle into a ghost: no racer, no rank, silent, no lights or effects.
    void StartGhost();
    void SetVehicleStateFromReplayFrame(engine::RigidBody* rigid, const engine::Vector3& Pos,
                                        const engine::Quaternion& Rot, const engine::Vector3& Vel,
                                        const engine::Vector3& aVel, float Throttle, float Brake, float Handbrake,
                                        float Steer, bool normalSpeed);
    void SetMotorbikeChassisRotation(engine::Transform* chassis, const engine::Quaternion& rot);

    int CurrentFrame() const { return CurrentFrame_; }

    BOOST_DESCRIBE_CLASS(GhostVehicle, (engine::Component),
                         (vehicleState, vehicleStateCache, motorbikeChassisState, motorbikeChassisStateCache,
                          record, play),
                         (), ())

private:
    void RecordStep();
    void PlaybackStep();
    void ShowCachedLap();  // a new ghost of the cached lap, starting now
    void KeepLap(float lapSeconds);
    std::string OwnVehicle() const;

    engine::Ref<VehicleController> vehicle;  // the controller in charge
    engine::Ref<engine::Transform> motorbikeChassis;
    int CurrentFrame_ = 0;
    float keptLapSeconds_ = 0;  // the kept lap's time; 0 while none is kept
    std::string cacheVehicle_;  // the vehicle the cached lap was driven with
    bool keptShown_ = false;    // recording has begun (and a kept lap set off with it)
};

}  // namespace Vanta
