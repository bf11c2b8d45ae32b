/*
 * Drains a command's output through a pipe, then waits for its exit code.
 */
#include "tests/support/Program.h"

#include <cstdio>
#include <sys/wait.h>

namespace vanta_test {

ProgramOutput RunProgram(const std::string& command) {
    ProgramOutput run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    int status = pclose(pipe);
    // A shell ended by a signal gives -1, like a failed popen.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace vanta_test
