#pragma once
// A trigger that stops level opponents where they are (held kinematic).
#include "platform/core/Core.h"

class carstop : public engine::Component {
public:
    void OnEnterTrigger(engine::Shape& other) override;
    BOOST_DESCRIBE_CLASS(carstop, (engine::Component), (), (), ())
};
