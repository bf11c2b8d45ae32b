#include "presentation/FramerateCounter.h"

#include <cmath>
#include <string>

#include "platform/store/Store.h"
#include "platform/ui/Widget.h"
#include "race/SavedKeys.h"

namespace Vanta {

void FramerateCounter::OnFirstFrame() {
    fpsText = Get<engine::Text>();
    timeleft = updateInterval;
    ShowIfAsked();
}

void FramerateCounter::ShowIfAsked() {
    if (!fpsText) return;
    const bool shown = alwaysShown || engine::Store::GetInt(SavedKeys::FpsCounter, 0) != 0;
    fpsText->SetEnabled(shown);
}

void FramerateCounter::OnFrame() {
    const float dt = engine::Clock::frameDelta();
    timeleft -= dt;
    // A paused frame (no time passing) says nothing about smoothness: it is left out.
    if (dt > 0.f) {
        accum += engine::Clock::scale() / dt;
        ++frames;
    }
    if (timeleft > 0.f) return;
    ShowIfAsked();  // a setting changed in the pause menu shows within half a second
    if (frames > 0) {
        // Summed in floats, a steady 60 comes out a hair under 60: kept to a thousandth, it
        // reads 60 rather than 59, and exactly 30 keeps its colour as it should.
        const float rate = std::round(accum / static_cast<float>(frames) * 1000.f) / 1000.f;
        if (rate > 30.f) color = engine::Color::green;
        else if (rate > 20.f && rate < 30.f) color = engine::Color::yellow;
        else if (rate < 20.f) color = engine::Color::red;
        if (fpsText) {
            fpsText->text = std::to_string(static_cast<long>(rate)) + " FPS";
            fpsText->color = color;
        }
    }
    accum = 0.f;
    frames = 0;
    timeleft = updateInterval;
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::FramerateCounter)
