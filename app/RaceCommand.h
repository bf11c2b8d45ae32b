#pragma once
// `vanta race ...`: one race run by the computer, as fast as the machine allows.
#include <string>
#include <vector>

namespace app {

// args are the words after "race". Returns the process exit code.
int RunRaceCommand(const std::vector<std::string>& args);

// What is wrong with the options of one race (the words after "race"), or an empty text.
std::string CheckRaceOptions(const std::vector<std::string>& args);

// The most races one --seeds range runs.
constexpr long long kMostSeeds = 100000;

}  // namespace app
