#pragma once
// Wall time spent per component type and per part of the physics step, gathered only while
// a benchmark switches it on; off, each moment pays one flag test.
#include <chrono>
#include <string_view>
#include <unordered_map>

namespace engine {

class Timings {
public:
    static void Enable(bool on);
    static bool enabled() { return enabled_; }
    static void Clear();
    // Keyed by a name with static lifetime: a component type's mangled name or a literal.
    static void Add(const char* part, double seconds);
    static const std::unordered_map<const char*, double>& parts();

    // Times its own lifetime into `part` when timings are on.
    class Scope {
    public:
        explicit Scope(const char* part) : part_(enabled_ ? part : nullptr) {
            if (part_) start_ = std::chrono::steady_clock::now();
        }
        ~Scope() {
            if (part_) Add(part_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const char* part_;
        std::chrono::steady_clock::time_point start_;
    };

private:
    static inline thread_local bool enabled_ = false;
};

}  // namespace engine
