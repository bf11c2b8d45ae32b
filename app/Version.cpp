#include "app/Version.h"

#include "BuildInfo.h"  // written by the build (tools/BuildInfo.cmake)

namespace app {

std::string VersionText() { return std::string(VANTA_VERSION) + " (commit " + VANTA_COMMIT + ")"; }

}  // namespace app
