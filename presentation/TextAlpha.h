#pragma once
// Makes the text label on its object blink: its alpha runs up and down in a triangle
// wave on the unscaled clock, so it keeps blinking while the game is paused.
#include "platform/core/Core.h"

namespace engine {
class Text;
}

namespace Vanta {

class TextAlpha : public engine::Component {
public:
    float fadeSpeed = 2.f;

    void OnFirstFrame() override;
    void OnFrame() override;

    // The alpha at `seconds` since start-up for `fadeSpeed`.
    static float AlphaAt(float seconds, float fadeSpeed);

    BOOST_DESCRIBE_CLASS(TextAlpha, (engine::Component), (fadeSpeed), (), ())

private:
    engine::Ref<engine::Text> text;
};

}  // namespace Vanta
