#pragma once
// The after-race replay. It sits on the race manager's object, records every racer's
// pose, velocities and driver inputs once per physics step from the start of the race,
// and plays the race back afterwards on the same vehicle objects: forward at several
// speeds, backwards, paused, looping without end.
//
// The whole race stays in memory, one record per racer per physics step in the replay file's
// compact code (replay/FrameList.h), a few bytes each. It can also be kept in a file (replay/ReplayFile.h) and played again on the same track later.
// The replay panel's controls call ViewReplay, AdjustPlaybackSpeed, PauseReplay,
// RestartReplay, ExitReplay and SaveReplay directly.
#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "replay/FrameList.h"
#include "replay/VehicleState.h"

namespace engine {
class RigidBody;
}

namespace Vanta {

class Statistics;
class VehicleController;
struct Recording;

// Appends one frame. The lists grow by a sixteenth at a time rather than doubling, so a
// long race costs close to its records' own size instead of up to twice that.
template <class T, class... Args>
void AppendFrame(std::vector<T>& frames, Args&&... args) {
    if (frames.size() == frames.capacity()) frames.reserve(frames.capacity() + frames.capacity() / 16 + 256);
    frames.emplace_back(std::forward<Args>(args)...);
}

// Puts one recorded frame on a vehicle; the replay and the ghost both play frames this way.
// At normal speed the physics carries the body between frames (wheels and suspension keep
// acting); at any other speed the body is frozen to the recorded poses.
void ApplyRecordedBody(engine::RigidBody* rigid, const engine::Vector3& Pos, const engine::Quaternion& Rot,
                       const engine::Vector3& Vel, const engine::Vector3& aVel, bool normalSpeed);
// One frame of a vehicle as the replay and the ghost record it.
VehicleState RecordedFrame(const engine::Transform& racer, const VehicleController& vehicle);

class ReplayManager : public engine::Component {
public:
    enum class ReplayState { Recording = 0, Playing = 1, NONE = 2 };
    BOOST_DESCRIBE_NESTED_ENUM(ReplayState, Recording, Playing, NONE)

    // One recorded vehicle.
    struct Racer {
        engine::Ref<engine::Transform> racer;  // the vehicle's root
        FrameList<VehicleState> vehicleState;  // index = frame number
        engine::Ref<VehicleController> vehicle;  // the controller in charge
        engine::Ref<engine::Transform> motorbikeChassis;
        FrameList<MotorbikeChassisState> motorbikeChassisState;  // in step with vehicleState
        BOOST_DESCRIBE_CLASS(Racer, (),
                             (racer, vehicleState, vehicle, motorbikeChassis,
                              motorbikeChassisState),
                             (), ())
    };

    static constexpr int kSlots = 100;  // the most racers a recorded race may hold

    // The scene's replay (empty when the scene has none).
    static inline thread_local engine::Ref<ReplayManager> instance;

    ReplayState replayState = ReplayState::NONE;
    std::vector<Racer> racers = std::vector<Racer>(kSlots);  // cut to the racers when recording starts
    int CurrentFrame = 0;     // frame being played
    int TotalFrames = 0;      // frames recorded, fixed when recording stops
    float ReplayPercent = 0;  // CurrentFrame / TotalFrames, for the progress bar

    void OnCreate() override;
    void OnPhysicsStep() override;
    void OnDestroyed() override;

    // Binds one slot to each racer and starts recording.
    void GetRacersAndStartRecording(const std::vector<Statistics*>& allRacers);
    void StopRecording();
    int GetTotalFrames() const;

    // Replay panel controls.
    void ViewReplay();
    void AdjustPlaybackSpeed(int s);
    // Slow motion: one recorded frame every `divisor` physics steps (2: half speed, 4: a
    // quarter), the poses between blended; pressed twice, normal speed again.
    void SlowMotion(int divisor);
    // Jumps to the moment `fraction` (0..1) of the race and puts every racer there at once.
    void Seek(float fraction);
    int SlowDivisor() const { return slowDivisor_; }
    void PauseReplay();
    void RestartReplay();
    void ExitReplay();

    void DisableInputs();
    void ResetRaceValues();
    void SetVehicleStateFromReplayFrame(engine::RigidBody* rigid, const engine::Vector3& Pos,
                                        const engine::Quaternion& Rot, const engine::Vector3& Vel,
                                        const engine::Vector3& aVel, float Throttle, float Brake, float Handbrake,
                                        float Steer, bool normalSpeed);
    void SetMotorbikeChassisRotation(engine::Transform* chassis, const engine::Quaternion& rot);

    // Keeping replays. TakeRecording is the recorded race as a file holds it (the seed of
    // the run included, so the same field can be spawned again); UseRecording puts a
    // file's race on the racers of the loaded track, ready for ViewReplay, and returns
    // why it cannot when they are not the racers it was recorded with.
    Recording TakeRecording() const;
    // The same, with the frames moved out rather than copied: the replay holds nothing
    // afterwards. For a run that keeps its race in a file and ends (a headless race), so
    // the race is not held twice while it is written.
    Recording HandOverRecording();
    // Before the race manager's first frame: it will spawn exactly the recorded field,
    // whatever the seed does. Returns why not when a recorded vehicle is missing.
    static std::string ArrangeField(const Recording& recording);
    std::string UseRecording(const Recording& recording);
    // The results screen's save button: the race into the replays folder beside the store.
    void SaveReplay();
    std::string savedReplayPath;  // the last file SaveReplay wrote

    int PlaybackSpeed() const { return PlaybackSpeed_; }

    // How far the bodies strayed from the recording during playback at normal speed: at
    // each step, before the next frame is put on, the pose the physics carried each body
    // to against that frame's recorded pose.
    float largestPositionGap = 0;          // metres
    float largestRotationGapDegrees = 0;
    double positionGapSum = 0;  // over every racer's compared steps
    int comparedFrames = 0;
    long long comparedSamples = 0;
    // No vehicle covers this in one step (250 m/s): a longer recorded move is a respawn.
    static constexpr float kMostStepTravel = 5.f;
    static constexpr float kMostStepTurn = 30.f;  // degrees: 1500 a second is an overturned racer righted
    static constexpr float kCloseGap = 0.05f;     // metres: samplesApart counts the gaps above it
    long long samplesApart = 0;
    void ResetPlaybackError();

    BOOST_DESCRIBE_CLASS(ReplayManager, (engine::Component),
                         (replayState, racers, CurrentFrame, TotalFrames, ReplayPercent), (), ())

private:
    Recording DescribedRecording() const;
    void RecordStep();
    void PlaybackStep();
    void SlowStep();

    void MeasureGap();

    int PlaybackSpeed_ = 1;  // frames per physics step; 0 paused; negative plays backwards
    int appliedFrame_ = -1;
    int slowDivisor_ = 1;    // steps per recorded frame in slow motion; 1 at every other speed
    int slowPhase_ = 0;      // steps into the current frame in slow motion  // the frame the last step put on at normal speed, or -1
};

}  // namespace Vanta
