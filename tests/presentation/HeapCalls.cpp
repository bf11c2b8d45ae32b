#include "tests/presentation/HeapCalls.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> gCalls{0};
}

// In a file of their own, so that no caller sees new and delete meet in malloc and free.
void* operator new(std::size_t n) {
    gCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vanta_test {

long long HeapCalls() { return gCalls.load(std::memory_order_relaxed); }

}  // namespace vanta_test
