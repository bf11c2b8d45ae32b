#pragma once
// `vanta play ...`: the game in a window (or headless with --headless).
#include <string>
#include <vector>

namespace app {

// args are the words after "play". Returns the process exit code.
int RunPlayCommand(const std::vector<std::string>& args);

}  // namespace app
