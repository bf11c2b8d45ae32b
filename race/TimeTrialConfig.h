#pragma once
// Starts a time trial: the player's vehicle begins before the start line (driven there by
// the computer when the race manager asks for it), and the clock starts the moment it
// crosses the line. Added by the race manager to the player's vehicle; removes itself
// once the trial has started, so later crossings are laps only.
#include "platform/core/Core.h"

namespace Vanta {

class TimeTrialConfig : public engine::Component {
public:
    void OnFirstFrame() override;
    void OnEnterTrigger(engine::Shape& other) override;

    // What a trigger volume means here: the start line starts the trial.
    void EnterTrigger(engine::SceneObject& trigger);
    engine::Routine StartTimeTrial();

    BOOST_DESCRIBE_CLASS(TimeTrialConfig, (engine::Component), (), (), ())

private:
    bool runningRoutine = false;
};

}  // namespace Vanta
