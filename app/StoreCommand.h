#pragma once
// `vanta store ...`: look at and edit the saved settings and progress from the shell.
#include <string>
#include <vector>

namespace app {

// args are the words after "store". Returns the process exit code.
int RunStoreCommand(const std::vector<std::string>& args);

}  // namespace app
