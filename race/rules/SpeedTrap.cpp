// Speed trap: the laps of a circuit, but the racers rank by the sum of the speeds the speed
// traps took of them, as the standings stand when each finishes; the standings and results
// show each sum beside the name.
#include "race/rules/RaceRules.h"

#include "race/TrackMarkers.h"

namespace Vanta {
namespace {

class SpeedTrap final : public RaceRules {
public:
    bool CountsCheckpoint(Checkpoint::CheckpointType kind) const override {
        return kind == Checkpoint::CheckpointType::Speedtrap;
    }
    bool RanksByCrossing() const override { return false; }
    bool RanksBySpeedRecord() const override { return true; }
    std::string Missing(const RaceManager& race) const override {
        return race.CountMarkers(Checkpoint::CheckpointType::Speedtrap) > 0 ? "" : "speed traps";
    }
};

const SpeedTrap rules;
const bool registered = RaceRules::Register(RaceManager::RaceType::SpeedTrap, rules);

}  // namespace
}  // namespace Vanta
