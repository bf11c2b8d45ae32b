#pragma once
// The car-physics package's controller, as far as the game uses it: the race manager
// hands control to the player's car through `canControl` at the start and takes it back
// at the end. The package's own driving model is not part of this game.
#include "platform/core/Core.h"

namespace engine {

class CarPhysicsController : public Component {
public:
    bool canControl = false;  // the player's input drives the car
    BOOST_DESCRIBE_CLASS(CarPhysicsController, (Component), (canControl), (), ())
};

}  // namespace engine
