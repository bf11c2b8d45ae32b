#pragma once
// Decoration that turns slowly about its own vertical axis.
#include "platform/core/Core.h"

class RotateAround : public engine::Component {
public:
    void OnFrame() override;
    BOOST_DESCRIBE_CLASS(RotateAround, (engine::Component), (), (), ())
};
