// vanta: the game's one executable. Each subcommand lives in its own file of app/.
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/DriveTestCommand.h"
#include "app/PlayCommand.h"
#include "app/RaceCommand.h"
#include "app/StoreCommand.h"
#include "app/Version.h"

namespace {

constexpr const char* kUsage =
    "usage: vanta COMMAND [options]\n"
    "  play [--scene NAME] [--autopilot] [--headless] [--max-seconds S] [--window]\n"
    "                 the game, from the first scene\n"
    "  race --headless [--track SCENE] [--vehicle NAME] [--type RACETYPE] [--laps N] ...\n"
    "                 one race driven by the computer; see `vanta race --help`\n"
    "  drive-test (--vehicle NAME | --all) [--json]\n"
    "                 a vehicle alone on a flat test pad: launch, top speed, braking, grip, rest\n"
    "  store [--store PATH] dump|get KEY|set KEY TYPE VALUE|delete KEY|path\n"
    "                 the saved settings and progress\n"
    "  --version      the version and the commit this program was built from\n"
    "  COMMAND --help that command's options\n";

int Dispatch(const std::string& command, const std::vector<std::string>& rest) {
    if (command == "play") return app::RunPlayCommand(rest);
    if (command == "race") return app::RunRaceCommand(rest);
    if (command == "store") return app::RunStoreCommand(rest);
    if (command == "drive-test") return app::RunDriveTestCommand(rest);
    if (command == "help" || command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version" || command == "version") {
        std::cout << "vanta " << app::VersionText() << "\n";
        return 0;
    }
    std::cerr << "vanta: unknown command '" << command << "'\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Large blocks (a replay's record as it grows, a long race's tables) come straight from
    // the system and go back to it when freed. Left to itself the C library raises that
    // limit after the first such block is freed, and the grown record's old copies then
    // stay in the heap for the rest of the race.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const int code = Dispatch(command, rest);
    // What was printed must have reached its place: output to a full disk, a closed pipe or
    // a device that refuses it is a failed run, not a quiet success.
    errno = 0;
    std::cout.flush();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        std::cerr << "vanta: could not write the output" << (errno ? std::string(": ") + std::strerror(errno) : "") << "\n";
        return code == 0 ? 1 : code;
    }
    return code;
}
