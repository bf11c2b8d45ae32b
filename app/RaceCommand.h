#pragma once
// `vanta race ...`: one race run by the computer, as fast as the machine allows.
#include <string>
#include <vector>

namespace app {

// args are the words after "race". Returns the process exit code.
int RunRaceCommand(const std::vector<std::string>& args);

}  // namespace app
