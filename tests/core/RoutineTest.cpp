// Timed routines and delayed calls: when they resume, what stops them.
#include <vector>

#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// Tests coroutines and delayed calls that belong to a component, stepping the engine by frames of
// 1/60 s. Waiter supplies the routines and records what ran in steps, resumedFrames and done. Each
// test starts one through StartRoutine or a CallAfter or CallEvery timer, moves time on with
// Frames or Seconds, and then reads those records.
class Waiter : public Component {
public:
    std::vector<uint64_t> resumedFrames;
    std::vector<std::string> steps;
    bool done = false;

    Routine WaitThenMark(float seconds) {
        co_await WaitSeconds(seconds);
        resumedFrames.push_back(Clock::frame());
        done = true;
    }
    Routine Inner() {
        steps.push_back("inner start");
        co_await NextFrame();
        steps.push_back("inner end");
    }
    Routine Outer() {
        steps.push_back("outer start");
        co_await Inner();
        steps.push_back("outer after inner");
        co_await EndOfFrame();
        steps.push_back("outer end of frame");
    }
    Routine Forever() {
        // Has no end of its own, so only stopping it or losing its object can keep steps from
        // growing.
        for (;;) {
            co_await NextFrame();
            steps.push_back("tick");
        }
    }
    BOOST_DESCRIBE_CLASS(Waiter, (Component), (), (), ())
};
ENGINE_REGISTER_COMPONENT(Waiter)

class RoutineTest : public vanta_test::EngineFixture {
protected:
    Waiter* MakeWaiter() { return CreateSceneObject("W")->Add<Waiter>(); }
};

}  // namespace

TEST_F(RoutineTest, GameTimeWaitResumesOnTheFirstFrameAfterItsTime) {
    Waiter* w = MakeWaiter();
    w->StartRoutine(w->WaitThenMark(0.5f));
    Frames(29);  // 29/60 s < 0.5 s
    EXPECT_FALSE(w->done);
    Frames(1);  // 30/60 s: the frame that reaches the time
    ASSERT_TRUE(w->done);
    // Frame 30 is the first at which 30/60 s reaches the 0.5 s asked for.
    EXPECT_EQ(w->resumedFrames.front(), 30u);
}

TEST_F(RoutineTest, GameTimeWaitFreezesAtTimeScaleZero) {
    Waiter* w = MakeWaiter();
    w->StartRoutine(w->WaitThenMark(0.2f));
    Clock::SetScale(0);
    // Long past the 0.2 s wait, but at scale 0 none of it counts as game time.
    Seconds(5);
    EXPECT_FALSE(w->done);
    Clock::SetScale(1);
    Seconds(0.25f);
    EXPECT_TRUE(w->done);
}

TEST_F(RoutineTest, RealTimeWaitIgnoresTheTimeScale) {
    Waiter* w = MakeWaiter();
    // The component is passed as a parameter, not captured: a coroutine keeps its parameters in
    // its own frame, while the lambda object holding any captures is gone after this statement.
    w->StartRoutine([](Waiter* self) -> Routine {
        co_await WaitRealSeconds(0.5f);
        self->done = true;
    }(w));
    Clock::SetScale(0);
    Seconds(0.55f);
    EXPECT_TRUE(w->done);
}

TEST_F(RoutineTest, RoutineEndsWhenItsObjectIsDestroyedOrDeactivated) {
    Waiter* a = MakeWaiter();
    a->StartRoutine(a->Forever());
    Frames(3);
    EXPECT_EQ(a->steps.size(), 3u);
    a->sceneObject().SetActiveFlag(false);
    // Switching the object back on must not revive the routine, so the count stays at 3.
    a->sceneObject().SetActiveFlag(true);
    Frames(3);
    EXPECT_EQ(a->steps.size(), 3u) << "deactivation ends it for good";

    Waiter* b = MakeWaiter();
    Ref<Waiter> bRef = b;
    b->StartRoutine(b->WaitThenMark(0.1f));
    Destroy(&b->sceneObject());
    Frames(20);
    EXPECT_FALSE(bRef);  // and nothing ran on the dead component (ASan would tell)
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
    Waiter* w = MakeWaiter();
    w->StartRoutine(w->Outer());
    EXPECT_EQ(w->steps, (std::vector<std::string>{"outer start", "inner start"})) << "runs at once to its first wait";
    // One frame is enough for the rest: Inner resumes, Outer carries on, and its EndOfFrame wait
    // ends within the same frame.
    Frames(1);
    EXPECT_EQ(w->steps, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer after inner",
                                                  "outer end of frame"}));
}

TEST_F(RoutineTest, StopRoutineEndsOnlyThatRoutine) {
    Waiter* w = MakeWaiter();
    RoutineId forever = w->StartRoutine(w->Forever());
    w->StartRoutine(w->WaitThenMark(0.05f));
    w->StopRoutine(forever);
    // Five frames are about 0.083 s, enough for the 0.05 s wait.
    Frames(5);
    EXPECT_TRUE(w->steps.empty());
    EXPECT_TRUE(w->done);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefusedWithAWarning) {
    Waiter* w = MakeWaiter();
    w->sceneObject().SetActiveFlag(false);
    // 0 is the id returned when nothing was started.
    EXPECT_EQ(w->StartRoutine(w->Forever()), 0u);
    EXPECT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries()[0].level, LogLevel::Warning);
}

TEST_F(RoutineTest, RepeatingCallFiresAfterItsDelayAndThenAtItsRate) {
    Waiter* w = MakeWaiter();
    std::vector<float> times;
    w->CallEvery([&] { times.push_back(Clock::now()); }, 0.1f, 0.5f);
    // 1.7 s lies between the fourth call at 1.6 and a fifth at 2.1.
    Seconds(1.7f);
    ASSERT_EQ(times.size(), 4u);  // 0.1, 0.6, 1.1, 1.6
    const float expected[] = {0.1f, 0.6f, 1.1f, 1.6f};
    // A call fires on a frame, so it may come up to 1/60 s late. The extra 1e-4 covers rounding.
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], expected[i], 1.f / 60 + 1e-4) << i;
    w->CancelCalls();
    Seconds(1);
    EXPECT_EQ(times.size(), 4u);
}

TEST_F(RoutineTest, DelayedCallFiresOnceAndDiesWithItsComponent) {
    Waiter* w = MakeWaiter();
    int fired = 0;
    w->CallAfter([&] { ++fired; }, 0.2f);
    Seconds(1);
    EXPECT_EQ(fired, 1);
    w->CallAfter([&] { ++fired; }, 0.2f);
    // Destroyed before the 0.2 s are up, so the count stays at 1.
    Destroy(&w->sceneObject());
    Seconds(1);
    EXPECT_EQ(fired, 1);
}
