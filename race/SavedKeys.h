#pragma once
// Every key the game keeps in the saved store, in one place. Keys joined with a name are
// built by the helpers below ("BestTime" + scene name, ...).
#include <string>
#include <string_view>

namespace Vanta::SavedKeys {

// Progress and money.
inline constexpr const char* Currency = "Currency";              // int: kit currency balance
inline constexpr const char* OpenLevel = "OpenLevel";            // int: tracks and levels open beyond the first
inline constexpr const char* levelno = "levelno";                // int: level number of the picked track
inline constexpr const char* Cash = "Cash";                      // int: level-mode money

// Race preferences the race menu writes before loading a track.
inline constexpr const char* PlayerVehicle = "PlayerVehicle";    // string: template name below "PlayerVehicles/"
inline constexpr const char* RaceType = "RaceType";              // string: race type value name
inline constexpr const char* AiDifficulty = "AiDifficulty";      // string: "Custom", "Easy", "Meduim", "Hard"
inline constexpr const char* Opponents = "Opponents";            // int: racers = value + 1
inline constexpr const char* Laps = "Laps";                      // int
inline constexpr const char* RaceReward = "RaceReward";          // int: reward figure of the picked track

// Player settings.
inline constexpr const char* PlayerName1 = "PlayerName1";        // string: the player's name
inline constexpr const char* PlayerName = "PlayerName";          // string: name typed in the kit menu
inline constexpr const char* SelectedVehicle = "SelectedVehicle";  // int
inline constexpr const char* MasterVolume = "MasterVolume";      // float 0..1
inline constexpr const char* GraphicLevel = "GraphicLevel";      // int
inline constexpr const char* AutoAcceleration = "AutoAcceleration";    // string "True" / "False"
inline constexpr const char* MobileControlType = "MobileControlType";  // string "Touch" / "Tilt"
inline constexpr const char* MusicVolume = "MusicVolume";        // float 0..1: the music's share of the master volume
inline constexpr const char* EffectsVolume = "EffectsVolume";    // float 0..1: signals, buttons, engines and crashes
inline constexpr const char* FpsCounter = "FpsCounter";          // int 1: the frame counter is shown

// Level mode and the first run.
inline constexpr const char* Unlock0 = "Unlock0";                // int
inline constexpr const char* CarNo = "CarNo";                    // int
inline constexpr const char* LevelChecker = "LevelChecker";      // int
inline constexpr const char* MainmenuMarketingIndex = "MainmenuMarketingIndex";  // int
inline constexpr const char* PlayFirst = "PlayFirst";            // int
inline constexpr const char* PersonalAds = "PersonalAds";        // int

// Keys made of a literal and a name.
inline std::string BestTime(std::string_view scene) { return "BestTime" + std::string(scene); }            // string
inline std::string BestTimeFloat(std::string_view scene) { return "BestTimeFloat" + std::string(scene); }  // float
inline std::string VehicleStat(std::string_view vehicle, std::string_view stat) {  // float; stat: "speed", ...
    return std::string(vehicle) + std::string(stat);
}
inline std::string BodyColor(int colourId, std::string_view vehicle) {  // int
    return "BodyColor" + std::to_string(colourId) + std::string(vehicle);
}
inline std::string CurrentBodyColor(std::string_view vehicle) { return "CurrentBodyColor" + std::string(vehicle); }
inline std::string VehicleRim(int rimId, std::string_view vehicle) {  // int
    return "VehicleRim" + std::to_string(rimId) + std::string(vehicle);
}
inline std::string CurrentRim(std::string_view vehicle) { return "CurrentRim" + std::string(vehicle); }
// The colours the menu put on a vehicle (its template name, "BikeA"), as "r g b a", so that the
// racer wears them in every race, replay and ghost, also in a run that never opened the menu.
inline std::string BodyPaint(std::string_view vehicleTemplate) { return "BodyPaint" + std::string(vehicleTemplate); }  // string
inline std::string RimPaint(std::string_view vehicleTemplate) { return "RimPaint" + std::string(vehicleTemplate); }    // string
inline std::string Unlock(int vehicleNumber) { return "Unlock" + std::to_string(vehicleNumber); }  // int
// A kit vehicle's or a track's own name is its unlock key (int 1 = owned).

}  // namespace Vanta::SavedKeys
