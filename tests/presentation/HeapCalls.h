#pragma once
// Every allocation through operator new in the display's test program is counted, so a
// test can tell that the display runs its frames without one.

namespace vanta_test {

long long HeapCalls();

}  // namespace vanta_test
