#pragma once
// The on-screen controls of a race: shows the touch or the tilt panel according to the
// stored choice and connects the on-screen buttons to the input bindings, the respawn,
// the camera switch and the pause.
#include <vector>

#include "platform/core/Core.h"

namespace Vanta {

class PlayerControl;
class UIButton;

class MobileControlManager : public engine::Component {
public:
    static inline thread_local engine::Ref<MobileControlManager> instance;

    engine::Ref<engine::SceneObject> touchPanel;  // on-screen steering buttons
    engine::Ref<engine::SceneObject> tiltPanel;   // tilt steering

    void OnCreate() override;
    void OnDestroyed() override;
    // Hides the shown panel while the race is not being driven (paused, over, replayed).
    void OnFrame() override;

    // Applies the stored steering mode to the panels and to `control`, remembers it,
    // then wires the buttons.
    void UpdateControls(PlayerControl* control);
    // Binds every visible on-screen button to its input slot or click action.
    void SetMobileUiButtons();

    BOOST_DESCRIBE_CLASS(MobileControlManager, (engine::Component), (touchPanel, tiltPanel), (), ())

private:
    engine::Ref<PlayerControl> playerControl;  // the player control that last asked for set-up
    std::vector<engine::Ref<UIButton>> wiredButtons;  // command buttons that already have their handler
    bool touchShown_ = false, tiltShown_ = false;      // the panel the stored choice shows
    bool shownWhileDriving_ = true;                    // the race is being driven
};

}  // namespace Vanta
