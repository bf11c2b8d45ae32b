/*
 * Keeps one rules pointer per race type, filled by the units' static registrations, and falls back
 * to the base class's defaults for an empty slot.
 */
#include "race/rules/RaceRules.h"

#include <array>

#include "presentation/RaceUI.h"

namespace Vanta {

namespace {

constexpr size_t kTypes = 16;  // room for the race types there are and a few more

// A local static exists whichever unit registers first; unfilled slots stay null.
std::array<const RaceRules*, kTypes>& Table() {
    static std::array<const RaceRules*, kTypes> table{};
    return table;
}

// A negative value wraps to a huge index, so the callers' single bound check rejects it too.
size_t Index(RaceManager::RaceType type) { return static_cast<size_t>(type); }

}  // namespace

bool RaceRules::Register(RaceType type, const RaceRules& rules) {
    if (Index(type) >= kTypes) return false;
    // Only the address is kept: the rules must outlive every lookup.
    Table()[Index(type)] = &rules;
    return true;
}

bool RaceRules::Registered(RaceType type) { return Index(type) < kTypes && Table()[Index(type)]; }

const RaceRules& RaceRules::Of(RaceType type) {
    static const RaceRules circuit;
    const RaceRules* rules = Index(type) < kTypes ? Table()[Index(type)] : nullptr;
    return rules ? *rules : circuit;
}

void RaceRules::ShowLines(RaceUI& ui) const { ui.DefaultUI(); }
void RaceRules::ShowResults(RaceUI& ui) const { ui.ShowRaceResults(); }

}  // namespace Vanta
