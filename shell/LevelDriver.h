#pragma once
// A level vehicle's computer driver: full of purpose and short of skill, it drives at a set
// throttle through the road's points in turn, then toward a target (the level's finish), and
// steers to keep the next one ahead. Level opponents
// carry one; it writes the vehicle's input fields like every other driver.
#include <vector>

#include "platform/core/Core.h"

class LevelDriver : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    std::vector<engine::Ref<engine::Transform>> waypoints;  // driven through in order before the target
    float reach = 7;  // metres from a point that count as through it
    float throttle = 0.6f;      // 0..1
    float fullSteerAngle = 25;  // degrees off the target that give full steer

    void OnFrame() override;

    BOOST_DESCRIBE_CLASS(LevelDriver, (engine::Component), (target, waypoints, reach, throttle, fullSteerAngle), (), ())

private:
    size_t next_ = 0;
};
