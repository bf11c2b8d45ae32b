#include "app/RaceCommand.h"

#include <iostream>

namespace app {

// Placeholder until the race front end lands.
int RunRaceCommand(const std::vector<std::string>& /*args*/) {
    std::cerr << "vanta race: not built yet\n";
    return 1;
}

}  // namespace app
