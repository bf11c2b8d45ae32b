#pragma once
// The replay panel's position bar: a slider on its own object that follows the replay as it
// plays and, dragged, takes the replay to that moment of the race (paused or not).
#include "platform/core/Core.h"

namespace engine {
class Slider;
}

namespace Vanta {

class ReplaySeekBar : public engine::Component {
public:
    void OnFirstFrame() override;
    void OnFrame() override;

    BOOST_DESCRIBE_CLASS(ReplaySeekBar, (engine::Component), (), (), ())

private:
    engine::Ref<engine::Slider> slider_;
};

}  // namespace Vanta
