#include "app/PlayCommand.h"

#include <iostream>

namespace app {

// Placeholder until the play front end lands.
int RunPlayCommand(const std::vector<std::string>& /*args*/) {
    std::cerr << "vanta play: not built yet\n";
    return 1;
}

}  // namespace app
