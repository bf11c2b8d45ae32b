#pragma once
// A level vehicle's computer driver: full of purpose and short of skill, it drives at a set
// throttle toward a target (the level's finish) and steers to keep it ahead. Level opponents
// carry one; it writes the vehicle's input fields like every other driver.
#include "platform/core/Core.h"

class LevelDriver : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    float throttle = 0.6f;      // 0..1
    float fullSteerAngle = 25;  // degrees off the target that give full steer

    void OnFrame() override;

    BOOST_DESCRIBE_CLASS(LevelDriver, (engine::Component), (target, throttle, fullSteerAngle), (), ())
};
