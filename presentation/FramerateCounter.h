#pragma once
// Shows the frame rate on the text label of its object, averaged over each update
// interval: green when smooth (above 30), yellow above 20, red below. The label is drawn only
// when the player asked for it (the stored "FpsCounter" setting, or alwaysShown from the
// command line); it counts all the same.
#include "platform/core/Core.h"

namespace engine {
class Text;
}

namespace Vanta {

class FramerateCounter : public engine::Component {
public:
    float updateInterval = 0.5f;
    // Shown whatever the stored setting says (vanta play --fps-counter).
    static inline bool alwaysShown = false;

    void OnFirstFrame() override;
    void OnFrame() override;

    BOOST_DESCRIBE_CLASS(FramerateCounter, (engine::Component), (updateInterval), (), ())

private:
    void ShowIfAsked();

    engine::Ref<engine::Text> fpsText;
    float accum = 0.f;
    int frames = 0;
    float timeleft = 0.f;
    engine::Color color = engine::Color::white;
};

}  // namespace Vanta
