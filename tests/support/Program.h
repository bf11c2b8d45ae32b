#pragma once
// Runs a shell command (the real `vanta` executable, as a player or script would) and
// collects what it printed on standard output and its exit code.
#include <string>

namespace vanta_test {

struct ProgramOutput {
    int exitCode = -1;
    std::string out;
};

ProgramOutput RunProgram(const std::string& command);

// `vanta ARGS` through the built executable.
inline ProgramOutput RunVanta(const std::string& arguments, const std::string& redirect = "2>/dev/null") {
    return RunProgram(std::string(VANTA_EXECUTABLE) + " " + arguments + " " + redirect);
}

}  // namespace vanta_test
