/*
 * Takes each frame's time off totalTime and refreshes the label while time remains. Below zero it
 * calls GameOver and clears functionCalled, so later frames do nothing more.
 */
#include "shell/TimerJeep.h"

#include "platform/core/Clock.h"
#include "shell/GamePlay.h"

void TimerJeep::OnFirstFrame() { engine::Clock::SetScale(1.f); }

std::string TimerJeep::Format(float secondsLeft) {
    // The fraction is dropped: 125.9 becomes 125, shown as "2 : 05".
    const int whole = static_cast<int>(secondsLeft);
    const int m = whole / 60;
    const int s = whole % 60;
    return (m == 0 ? std::string("00") : std::to_string(m)) + " : " + (s < 10 ? "0" : "") + std::to_string(s);
}

void TimerJeep::OnFrame() {
    totalTime -= engine::Clock::frameDelta();
    if (totalTime > 0.f) {
        if (timeText) timeText->text = Format(totalTime);
    } else if (totalTime < 0.f && functionCalled) {
        if (timer) timer->GameOver();
        engine::Log::Info("entered");
        functionCalled = false;
    }
}

ENGINE_REGISTER_COMPONENT(TimerJeep)
