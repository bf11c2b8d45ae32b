#pragma once
// A floating label above an opponent: its race position, its name and its distance from
// the player in metres. The race manager makes one per opponent from the label template,
// sets `target` and calls Initialize; from then on the label rides on the racer.
//
// The label's visible parts are its direct children, shown and hidden together: only while
// racing, and only for a racer near the player and not behind it (by default only the
// racer one place ahead of the player).
#include "platform/core/Core.h"

namespace engine {
class WorldText;
}

namespace Vanta {

class Statistics;

class RacerName : public engine::Component {
public:
    enum class DisplayMode { OnlyRankAhead = 0, AlwaysDisplay = 1 };
    BOOST_DESCRIBE_NESTED_ENUM(DisplayMode, OnlyRankAhead, AlwaysDisplay)

    DisplayMode displayMode = DisplayMode::OnlyRankAhead;
    engine::Ref<engine::Transform> target;  // the labelled racer
    engine::Ref<engine::WorldText> racerPosition;
    engine::Ref<engine::WorldText> racerName;
    engine::Ref<engine::WorldText> racerDistance;
    engine::Vector3 positionOffset{0.f, 1.5f, 0.5f};  // from the racer at Initialize, world axes, m
    float visibleDistance = 30.f;                     // m

    void Initialize();
    void OnFrame() override;

    float GetDistanceFromPlayer() const;
    // True when the target lies behind the player (z < 0 in the player's own axes).
    bool IsPlayerAhead() const;
    void Display();

    BOOST_DESCRIBE_CLASS(RacerName, (engine::Component),
                         (displayMode, target, racerPosition, racerName, racerDistance, positionOffset,
                          visibleDistance),
                         (), ())

private:
    static constexpr float kReadableAt = 12.f;  // metres from the view at which the label has its own size
    void KeepReadable();

    engine::Vector3 baseScale_{1.f, 1.f, 1.f};
    engine::Ref<Statistics> target_stats;
    engine::Ref<engine::SceneObject> player;  // taken once, at Initialize
};

}  // namespace Vanta
