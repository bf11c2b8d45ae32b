#pragma once
// Holds a level opponent on the start for five seconds, while the player's countdown runs.
#include "platform/core/Core.h"

class opponentcarsatStart1 : public engine::Component {
public:
    void OnFirstFrame() override;
    BOOST_DESCRIBE_CLASS(opponentcarsatStart1, (engine::Component), (), (), ())
};
