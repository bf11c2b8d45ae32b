#pragma once
// `vanta race ...`: one race run by the computer, as fast as the machine allows.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

// args are the words after "race". Returns the process exit code.
int RunRaceCommand(const std::vector<std::string>& args);

struct RaceOptions;

// What is wrong with the options of one race (the words after "race"), or an empty text;
// `parsed`, when given, receives the race they describe.
std::string CheckRaceOptions(const std::vector<std::string>& args, RaceOptions* parsed = nullptr);

// One race of a --seeds sweep (the words after "race", without --headless and --json), run
// in the calling thread in a world of its own: the exit code the race command would end with,
// and in `result` what it would print with --json. Quiet: nothing goes to the console.
int RunRaceInThread(const std::vector<std::string>& args, nlohmann::json& result);

// The most races one --seeds range runs.
constexpr long long kMostSeeds = 100000;

}  // namespace app
