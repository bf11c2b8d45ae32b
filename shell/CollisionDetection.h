#pragma once
// The finish of a level: the player wins by arriving while at least one opponent is still on
// the way; once every opponent has arrived first, the level is lost.
#include <vector>

#include "platform/core/Core.h"

class GamePlay;

class CollisionDetection : public engine::Component {
public:
    int TotalOpponents = 0;

    void OnFirstFrame() override;
    void OnEnterTrigger(engine::Shape& other) override;

    int reached() const { return carsReached; }

    BOOST_DESCRIBE_CLASS(CollisionDetection, (engine::Component), (TotalOpponents), (), ())

private:
    engine::Ref<GamePlay> complete;
    int carsReached = 0;
    bool isWin = false;
    // Each vehicle counts once, however many of its colliders cross, and however often.
    std::vector<engine::Ref<engine::SceneObject>> arrived;
};
