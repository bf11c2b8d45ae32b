#pragma once
// The first scene of the game: on the very first run it asks whether ads may be personalised
// and keeps the answer; on every later run it moves on to the menus by itself after a second.
#include "platform/core/Core.h"

class PrivacyPolicyScript : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Dialog;
    engine::Ref<engine::SceneObject> Loading;  // "Loading...": shown once there is something to wait for

    void OnCreate() override;

    void Ok();
    void No();
    void PrivacyPolicyLink();
    void NextLevel();

    BOOST_DESCRIBE_CLASS(PrivacyPolicyScript, (engine::Component), (Dialog, Loading), (), ())
};
