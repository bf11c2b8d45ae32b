#pragma once
// What this program is: its version and the commit it was built from.
#include <string>

namespace app {

// "0.9.0 (commit 1a2b3c4d5e6f)"
std::string VersionText();

}  // namespace app
