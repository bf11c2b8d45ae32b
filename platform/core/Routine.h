#pragma once
// Timed routines: C++20 coroutines that a component starts and the engine resumes
// between frames. A routine reads like the algorithm it runs:
//
//     Routine Countdown(float delay) {
//         co_await WaitSeconds(delay);      // game time: stops while the time scale is 0
//         co_await NextFrame();             // the next frame's routine pass
//         co_await EndOfFrame();            // after this frame is drawn
//         co_await WaitRealSeconds(1);      // unscaled time
//         co_await OtherRoutine();          // runs a nested routine to its end
//     }
//
// A routine belongs to the component that starts it and ends, without running further,
// when that component's object is destroyed or deactivated.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "platform/core/Object.h"

namespace engine {

using RoutineId = uint64_t;

enum class WaitKind : uint8_t { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, Until };

// The engine's record of one started routine (the outermost coroutine and the innermost
// one that is waiting now).
struct RoutineState {
    RoutineId id = 0;
    Handle owner;
    std::coroutine_handle<> root;
    std::coroutine_handle<> leaf;
    WaitKind kind = WaitKind::None;
    double resumeAt = 0;
    uint64_t suspendFrame = 0;
    std::function<bool()> until;
    bool running = false;
    bool stopped = false;
};

struct WaitSeconds { float seconds; };
struct WaitRealSeconds { float seconds; };
struct NextFrame {};
struct EndOfFrame {};
struct WaitUntil { std::function<bool()> condition; };

namespace routine_detail {
// Records what the waiting coroutine waits for; defined with the scheduler.
void Suspend(RoutineState* state, std::coroutine_handle<> leaf, WaitKind kind, double amount,
             std::function<bool()> until = {});
}  // namespace routine_detail

// Coroutine frames by size class: a freed frame is kept for the next of its class.
class RoutineFrames {
public:
    static void* Take(std::size_t size);
    static void Give(void* frame, std::size_t size) noexcept;
};

class Routine {
public:
    struct promise_type;
    using handle_type = std::coroutine_handle<promise_type>;

    struct WaitAwaiter {
        RoutineState* state;
        WaitKind kind;
        double amount;
        std::function<bool()> until;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            routine_detail::Suspend(state, h, kind, amount, std::move(until));
        }
        void await_resume() const noexcept {}
    };

    struct ChildAwaiter;

    struct promise_type {
        RoutineState* state = nullptr;
        std::coroutine_handle<> parent;

        // Frames come from pools kept per size: a driver starts a routine at every overtake,
        // and a full grid overtakes every few frames.
        static void* operator new(std::size_t size) { return RoutineFrames::Take(size); }
        static void operator delete(void* frame, std::size_t size) { RoutineFrames::Give(frame, size); }

        Routine get_return_object() { return Routine(handle_type::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() const noexcept { return false; }
            std::coroutine_handle<> await_suspend(handle_type h) noexcept {
                auto parent = h.promise().parent;
                if (parent) {
                    if (h.promise().state) h.promise().state->leaf = parent;
                    return parent;
                }
                return std::noop_coroutine();
            }
            void await_resume() const noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() { std::terminate(); }

        WaitAwaiter await_transform(WaitSeconds w) { return {state, WaitKind::GameSeconds, w.seconds, {}}; }
        WaitAwaiter await_transform(WaitRealSeconds w) { return {state, WaitKind::RealSeconds, w.seconds, {}}; }
        WaitAwaiter await_transform(NextFrame) { return {state, WaitKind::NextFrame, 0, {}}; }
        WaitAwaiter await_transform(EndOfFrame) { return {state, WaitKind::EndOfFrame, 0, {}}; }
        WaitAwaiter await_transform(WaitUntil w) { return {state, WaitKind::Until, 0, std::move(w.condition)}; }
        ChildAwaiter await_transform(Routine&& child);
    };

    Routine() = default;
    explicit Routine(handle_type h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return bool(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    handle_type release() { return std::exchange(handle_, {}); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    handle_type handle_;
};

struct Routine::ChildAwaiter {
    Routine child;
    bool await_ready() const noexcept { return !child.handle_ || child.handle_.done(); }
    std::coroutine_handle<> await_suspend(handle_type parent) {
        promise_type& p = child.handle_.promise();
        p.parent = parent;
        p.state = parent.promise().state;
        if (p.state) p.state->leaf = child.handle_;
        return child.handle_;
    }
    void await_resume() const noexcept {}
};


inline Routine::ChildAwaiter Routine::promise_type::await_transform(Routine&& child) {
    return ChildAwaiter{std::move(child)};
}

}  // namespace engine
