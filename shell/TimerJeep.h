#pragma once
// The level's time limit: counts down on the label as "m : ss" and ends the level once when
// the time runs out.
#include "platform/core/Core.h"
#include "platform/ui/UI.h"

class GamePlay;

class TimerJeep : public engine::Component {
public:
    engine::Ref<GamePlay> timer;
    float totalTime = 60.f;  // seconds left
    engine::Ref<engine::Text> timeText;
    bool functionCalled = true;  // the time-out is still to be handled

    void OnFirstFrame() override;
    void OnFrame() override;

    // The label for a number of seconds left: 2 : 05, 00 : 59, 10 : 00.
    static std::string Format(float secondsLeft);

    BOOST_DESCRIBE_CLASS(TimerJeep, (engine::Component), (timer, totalTime, timeText, functionCalled), (), ())
};
