#pragma once
// A slow circle around the player (a showroom view that also turns while paused).
#include "platform/core/Core.h"

namespace Vanta {

class OrbitAroundCamera : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    float distance = 7.f;
    float height = 1.f;
    float rotateSpeed = 5.f;  // degrees per second

    void OnFrame() override;
    void OnAfterFrame() override;

    BOOST_DESCRIBE_CLASS(OrbitAroundCamera, (engine::Component), (target, distance, height, rotateSpeed), (), ())

private:
    float x = 0.f;
};

}  // namespace Vanta
