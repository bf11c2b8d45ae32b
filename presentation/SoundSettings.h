#pragma once
// The player's music and effects volumes, set with two sliders (the race's pause panel has
// them) and stored, so they hold for every later race and menu. A slider left unassigned is
// simply not there; a change is heard at once, even while the race is paused and muted.
#include "platform/core/Core.h"

namespace engine {
class Slider;
}

namespace Vanta {

class SoundSettings : public engine::Component {
public:
    engine::Ref<engine::Slider> musicSlider;
    engine::Ref<engine::Slider> effectsSlider;

    void OnFirstFrame() override;

    // Stores the sliders' values and applies them.
    void SetMusicVolume(float v);
    void SetEffectsVolume(float v);

    BOOST_DESCRIBE_CLASS(SoundSettings, (engine::Component), (musicSlider, effectsSlider), (), ())
};

}  // namespace Vanta
