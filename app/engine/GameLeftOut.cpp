// The engine-only build (VANTA_WITH_GAME=OFF) has no game: its play, race and drive-test
// commands answer that they are left out, and the store command works as in the full build.
#include <iostream>

#include "app/DriveTestCommand.h"
#include "app/PlayCommand.h"
#include "app/RaceCommand.h"

namespace app {

namespace {
int LeftOut(const char* command) {
    std::cerr << "vanta " << command << ": this build has no game (VANTA_WITH_GAME=OFF)\n";
    return 1;
}
}  // namespace

int RunPlayCommand(const std::vector<std::string>&) { return LeftOut("play"); }
int RunRaceCommand(const std::vector<std::string>&) { return LeftOut("race"); }
int RunDriveTestCommand(const std::vector<std::string>&) { return LeftOut("drive-test"); }

}  // namespace app
