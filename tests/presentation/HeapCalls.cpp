#include "tests/presentation/HeapCalls.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Under the address sanitizer its own operator new stays, for the checks it makes on every
// delete; nothing is counted there.
#if !defined(__SANITIZE_ADDRESS__)

namespace {
std::atomic<long long> gCalls{0};

void* Counted(std::size_t n) noexcept {
    gCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
}  // namespace

// In a file of their own, so that no caller sees new and delete meet in malloc and free.
// Every form that one of these deletes may free is replaced together.
void* operator new(std::size_t n) {
    if (void* p = Counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vanta_test {
bool HeapCallsCounted() { return true; }
long long HeapCalls() { return gCalls.load(std::memory_order_relaxed); }
}  // namespace vanta_test

#else

namespace vanta_test {
bool HeapCallsCounted() { return false; }
long long HeapCalls() { return 0; }
}  // namespace vanta_test

#endif
