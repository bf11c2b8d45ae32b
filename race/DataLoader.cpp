#include "race/DataLoader.h"

#include "platform/store/Prefs.h"
#include "race/RaceManager.h"
#include "race/SavedKeys.h"

namespace Vanta {

using engine::Debug;
using engine::Prefs;

void DataLoader::LoadRacePreferences() {
    RaceManager* race = RaceManager::instance;
    if (!race) return;

    if (Prefs::HasKey(SavedKeys::PlayerVehicle)) {
        const std::string vehicle = Prefs::GetString(SavedKeys::PlayerVehicle);
        Debug::Log("Loading Player Vehicle : " + vehicle);
        // A name without a template leaves the race without a player vehicle, which the
        // race manager reports when it spawns.
        const std::string path = ResourceFolder + vehicle;
        race->playerCar = engine::Resources::TemplateExists(path) ? engine::Resources::LoadTemplate(path) : nullptr;
    }

    if (Prefs::HasKey(SavedKeys::PlayerName1)) {
        const std::string name = Prefs::GetString(SavedKeys::PlayerName1);
        if (!name.empty()) {
            Debug::Log("Loading Player Name : " + name);
            race->playerName = name;
        }
    }

    if (Prefs::HasKey(SavedKeys::Laps)) {
        const int laps = Prefs::GetInt(SavedKeys::Laps);
        Debug::Log("Loading Laps : " + std::to_string(laps));
        race->totalLaps = laps;
    }

    if (Prefs::HasKey(SavedKeys::Opponents)) {
        const int opponents = Prefs::GetInt(SavedKeys::Opponents);
        Debug::Log("Loading Racers : " + std::to_string(opponents + 1));
        race->totalRacers = opponents + 1;
    }

    if (Prefs::HasKey(SavedKeys::AiDifficulty)) {
        using D = OpponentControl::AiDifficulty;
        const std::string text = Prefs::GetString(SavedKeys::AiDifficulty);
        // The race menu writes the middle level as the enumeration spells it; the plain
        // spelling is taken too. "Custom" keeps the scene's own setting.
        bool matched = true;
        D difficulty = D::Custom;
        if (text == "Easy") difficulty = D::Easy;
        else if (text == "Medium" || text == "Meduim") difficulty = D::Meduim;
        else if (text == "Hard") difficulty = D::Hard;
        else matched = false;
        if (matched) {
            Debug::Log("Loading AI Difficulty : " + engine::EnumName(difficulty));
            race->aiDifficulty = difficulty;
        }
    }

    if (Prefs::HasKey(SavedKeys::RaceType)) {
        const std::string text = Prefs::GetString(SavedKeys::RaceType);
        RaceManager::RaceType type{};
        if (text.empty()) {
            Debug::Log("Race type was not loaded");
        } else if (engine::EnumFromName(text, type)) {
            Debug::Log("Loading Race Type : " + text);
            race->_raceType = type;
        }
    }
}

}  // namespace Vanta

ENGINE_REGISTER_COMPONENT(Vanta::DataLoader)
