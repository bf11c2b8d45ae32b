/*
 * Copies stored race preferences into the current race manager, one independent block per key. A
 * key that is not stored leaves the manager's own value in place, and without a manager nothing is
 * read. The values must be loaded before the manager uses them to set up the race.
 */
#include "race/DataLoader.h"

#include "platform/store/Store.h"
#include "race/RaceManager.h"
#include "race/SavedKeys.h"

namespace Vanta {

using engine::Log;
using engine::Store;

void DataLoader::LoadRacePreferences() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;

    if (Store::Has(SavedKeys::PlayerVehicle)) {
        const std::string vehicle = Store::GetString(SavedKeys::PlayerVehicle);
        Log::Info("Loading Player Vehicle : " + vehicle);
        // A name without a template leaves the race without a player vehicle, which the
        // race manager reports when it spawns.
        const std::string path = ResourceFolder + vehicle;
        // A missing template clears playerCar instead of keeping the scene's car, so a wrong name
        // does not quietly start the race with another vehicle.
        race->playerCar = engine::Content::TemplateExists(path) ? engine::Content::LoadTemplate(path) : nullptr;
    }

    if (Store::Has(SavedKeys::PlayerName1)) {
        const std::string name = Store::GetString(SavedKeys::PlayerName1);
        // A stored but empty name keeps the name the race manager already has.
        if (!name.empty()) {
            Log::Info("Loading Player Name : " + name);
            race->playerName = name;
        }
    }

    if (Store::Has(SavedKeys::Laps)) {
        const int laps = Store::GetInt(SavedKeys::Laps);
        Log::Info("Loading Laps : " + std::to_string(laps));
        race->totalLaps = laps;
    }

    if (Store::Has(SavedKeys::Opponents)) {
        const int opponents = Store::GetInt(SavedKeys::Opponents);
        Log::Info("Loading Racers : " + std::to_string(opponents + 1));
        // The store counts opponents only, while the race manager counts the player too: 5
        // opponents make 6 racers.
        race->totalRacers = opponents + 1;
    }

    if (Store::Has(SavedKeys::AiDifficulty)) {
        using D = OpponentControl::AiDifficulty;
        const std::string text = Store::GetString(SavedKeys::AiDifficulty);
        // The race menu writes the middle level as the enumeration spells it; the plain
        // spelling is taken too. "Custom" keeps the scene's own setting.
        bool matched = true;
        // Only a placeholder: it is not written to the race, because matched is false unless one
        // of the texts below replaced it.
        D difficulty = D::Custom;
        if (text == "Easy") difficulty = D::Easy;
        else if (text == "Medium" || text == "Meduim") difficulty = D::Meduim;
        else if (text == "Hard") difficulty = D::Hard;
        else matched = false;
        if (matched) {
            Log::Info("Loading AI Difficulty : " + engine::EnumName(difficulty));
            race->aiDifficulty = difficulty;
        }
    }

    if (Store::Has(SavedKeys::RaceType)) {
        const std::string text = Store::GetString(SavedKeys::RaceType);
        // Parsed into a local first, so a text that names no race type leaves the manager's
        // _raceType as it was.
        RaceManager::RaceType type{};
        if (text.empty()) {
            Log::Info("Race type was not loaded");
        } else if (engine::EnumFromName(text, type)) {
            Log::Info("Loading Race Type : " + text);
            race->_raceType = type;
        }
    }
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::DataLoader)
