// Circuit: every racer drives the race's laps; the first across the line after the last lap
// wins, and the others rank in the order they cross it. The shared rules are the circuit's.
#include "race/rules/RaceRules.h"

namespace Vanta {
namespace {

class Circuit final : public RaceRules {
public:
    void Adjust(RaceManager& race) const override { race.timerType = RaceManager::TimerType::CountUp; }
};

const Circuit rules;
const bool registered = RaceRules::Register(RaceManager::RaceType::Circuit, rules);

}  // namespace
}  // namespace Vanta
