#pragma once
// Every allocation through operator new in the display's test program is counted, so a
// test can tell that the display runs its frames without one.

namespace vanta_test {

// False in a build whose sanitizer keeps its own allocator; HeapCalls is then always 0.
bool HeapCallsCounted();
long long HeapCalls();

}  // namespace vanta_test
