/*
 * Ticks a scheduler by hand and checks in which tick each kind of wait ends, how nested routines
 * pass control back, and what stopping or an exception leaves behind. Start runs a routine at once
 * up to its first wait, and each Tick then closes one frame. A routine started between ticks
 * belongs to the frame that the next Tick closes, so that tick does not resume it, and many of the
 * counts below are one higher than the wait alone suggests. The sample routines report through
 * references to the test's locals, which the test compares between ticks.
 */
#include "engine/RoutineScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::NextFrame;
using engine::Routine;
using engine::RoutineScheduler;
using engine::WaitSeconds;
using engine::WaitUntil;

// Not exact in binary, so adding it up sixty times need not give exactly 1; the frame counts below
// have to hold despite that.
constexpr double kStep = 1.0 / 60.0;

// Waits once per entry, then logs the end: 2 frames give a0, a1, aend. The name is taken by value
// because the coroutine outlives the call, and a reference to the caller's temporary string would
// dangle after the first wait.
Routine Recorder(std::vector<std::string>& log, std::string name, int frames)
{
    for (int i = 0; i < frames; ++i) {
        log.push_back(name + std::to_string(i));
        co_await NextFrame{};
    }
    log.push_back(name + "end");
}

// The frame number is a reference so that it is read on resuming, not when the routine is created.
Routine WaitThenMark(double seconds, int& frameOfResume, const int& frame)
{
    co_await WaitSeconds{seconds};
    frameOfResume = frame;
}

Routine Child(std::vector<std::string>& log)
{
    log.push_back("child-start");
    co_await WaitSeconds{0.5};
    log.push_back("child-end");
}

Routine Parent(std::vector<std::string>& log)
{
    log.push_back("parent-start");
    // The child runs at once to its own first wait, so "child-start" is logged before Start
    // returns to the test.
    co_await Child(log);
    log.push_back("parent-after-child");
    co_await WaitSeconds{0.25};
    log.push_back("parent-end");
}

// The co_return makes this a coroutine, though it ends without ever waiting.
Routine Immediate()
{
    co_return;
}

Routine ManyImmediateChildren(int count, int& done)
{
    for (int i = 0; i < count; ++i) {
        co_await Immediate();
    }
    done = count;
}

// Counts the coroutine locals that exist at the moment, which shows whether a stopped routine's
// frame was really destroyed.
struct Guard {
    int& live;
    explicit Guard(int& l) : live(l) { ++live; }
    ~Guard() { --live; }
};

// Adds two to the count: one guard in this frame and one in the awaited child's. The child's wait
// is far longer than the test runs, so the guards can only go by being stopped.
Routine HoldsGuards(int& live)
{
    Guard outer(live);
    auto inner = [](int& l) -> Routine {
        Guard g(l);
        co_await WaitSeconds{100};
    };
    co_await inner(live);
}

// The handle comes by reference because Start returns it only after this routine has reached its
// first wait; it is read a tick later, when the caller has stored it.
Routine StopsItself(RoutineScheduler& scheduler, engine::RoutineHandle& self, int& after)
{
    co_await NextFrame{};
    scheduler.Stop(self);
    // A later tick must not resume this wait, so the assignment below is never reached.
    co_await NextFrame{};
    after = 1;
}

TEST(RoutineSchedulerTest, StartRunsToFirstWaitAndResumesInStartOrderOncePerFrame)
{
    RoutineScheduler scheduler;
    std::vector<std::string> log;
    scheduler.Start(nullptr, Recorder(log, "a", 2));
    scheduler.Start(nullptr, Recorder(log, "b", 1));
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0"}));

    scheduler.Tick(kStep);  // the frame they were started in does not resume them
    EXPECT_EQ(log.size(), 2u);
    scheduler.Tick(kStep);
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0", "a1", "bend"}));
    scheduler.Tick(kStep);
    EXPECT_EQ(log.back(), "aend");
    EXPECT_EQ(scheduler.RunningCount(), 0u);
}

TEST(RoutineSchedulerTest, WaitSecondsCountsFrameTimeExactly)
{
    // 1 s at 1/60 s steps is 60 frames after the frame it was awaited in, despite rounding;
    // 0.5 s at 0.1 s steps is 5 frames.
    struct Case {
        double seconds;
        double step;
        int expectedFrames;
    };
    for (const Case& c : {Case{1.0, kStep, 60}, Case{0.5, 0.1, 5}, Case{14.2, kStep, 852}, Case{0.0, kStep, 1}}) {
        RoutineScheduler scheduler;
        int frame = 0;
        int resumedAt = -1;
        scheduler.Tick(c.step);  // frame 0 ends
        scheduler.Start(nullptr, WaitThenMark(c.seconds, resumedAt, frame));
        // Started between frames, it belongs to frame 1, whose tick does not count.
        for (frame = 1; frame <= c.expectedFrames + 3 && resumedAt < 0; ++frame) {
            scheduler.Tick(c.step);
        }
        EXPECT_EQ(resumedAt, 1 + c.expectedFrames) << c.seconds << " s at " << c.step;
    }
}

TEST(RoutineSchedulerTest, WaitUntilChecksEachFrameFromTheNext)
{
    RoutineScheduler scheduler;
    bool flag = true;
    int resumed = 0;
    // State is passed as parameters, not captured: captures live in the lambda object, while
    // parameters are kept in the coroutine's frame.
    auto routine = [](bool& f, int& r) -> Routine {
        co_await WaitUntil{[&f] { return f; }};
        r = 1;
    };
    scheduler.Start(nullptr, routine(flag, resumed));
    EXPECT_EQ(resumed, 0);  // never resumes inside the frame that awaited
    // The condition held when it was awaited but no longer does when first checked, so that early
    // true value must leave no trace.
    flag = false;
    scheduler.Tick(kStep);
    scheduler.Tick(kStep);
    EXPECT_EQ(resumed, 0);
    flag = true;
    scheduler.Tick(kStep);
    EXPECT_EQ(resumed, 1);
}

TEST(RoutineSchedulerTest, NestedRoutinesContinueTheParentAfterTheChild)
{
    RoutineScheduler scheduler;
    std::vector<std::string> log;
    scheduler.Start(nullptr, Parent(log));
    EXPECT_EQ(log, (std::vector<std::string>{"parent-start", "child-start"}));
    for (int i = 0; i < 30; ++i) {
        scheduler.Tick(kStep);
    }
    EXPECT_EQ(log.back(), "child-start");
    scheduler.Tick(kStep);  // the first tick belonged to the start frame: 30 counted from here
    EXPECT_EQ(log.back(), "parent-after-child");
    // This wait began inside a tick, not between two, so all of the next 15 ticks count towards
    // its 0.25 s.
    for (int i = 0; i < 15; ++i) {
        scheduler.Tick(kStep);
    }
    EXPECT_EQ(log.back(), "parent-end");
    EXPECT_EQ(scheduler.RunningCount(), 0u);
}

// All the children run inside Start, with no tick. If each one resumed its parent through a nested
// call, 200000 of them would exhaust the stack.
TEST(RoutineSchedulerTest, ChildrenThatEndAtOnceDoNotGrowTheStack)
{
    RoutineScheduler scheduler;
    int done = 0;
    scheduler.Start(nullptr, ManyImmediateChildren(200000, done));
    EXPECT_EQ(done, 200000);
}

TEST(RoutineSchedulerTest, WaitRoutineResumesWhenTheOtherEnds)
{
    RoutineScheduler scheduler;
    std::vector<std::string> log;
    const engine::RoutineHandle worker = scheduler.Start(nullptr, Recorder(log, "w", 3));
    int resumed = 0;
    auto waiter = [](engine::RoutineHandle h, int& r) -> Routine {
        co_await engine::WaitRoutine{h};
        r = 1;
    };
    scheduler.Start(nullptr, waiter(worker, resumed));
    for (int i = 0; i < 3; ++i) {
        scheduler.Tick(kStep);
        EXPECT_EQ(resumed, 0);
    }
    scheduler.Tick(kStep);  // the worker ended this frame, before the waiter's turn
    EXPECT_EQ(resumed, 1);
}

TEST(RoutineSchedulerTest, StopFromOutsideFromInsideAndByOwnerDestroysFrames)
{
    RoutineScheduler scheduler;
    int live = 0;
    int ownerA = 0;
    int ownerB = 0;
    const auto first = scheduler.Start(&ownerA, HoldsGuards(live));
    scheduler.Start(&ownerA, HoldsGuards(live));
    scheduler.Start(&ownerB, HoldsGuards(live));
    // Three routines with two guards each, all created by Start before any tick.
    EXPECT_EQ(live, 6);

    scheduler.Stop(first);
    EXPECT_FALSE(scheduler.IsRunning(first));
    EXPECT_EQ(live, 4);  // root and awaited child locals both destroyed

    // The first routine of this owner is already gone, so only the second is left to stop: 4
    // becomes 2, and the other owner's routine stays.
    scheduler.StopAll(&ownerA);
    EXPECT_EQ(live, 2);
    EXPECT_EQ(scheduler.RunningCount(), 1u);

    engine::RoutineHandle self;
    int after = 0;
    self = scheduler.Start(&ownerB, StopsItself(scheduler, self, after));
    // The first tick closes the starting frame, the second resumes the routine, which stops
    // itself, and the third would resume it again if the stop had failed.
    scheduler.Tick(kStep);
    scheduler.Tick(kStep);
    scheduler.Tick(kStep);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(scheduler.IsRunning(self));
}

// The second tick resumes the starter, whose Start call logs "late0" on the spot; the same tick
// must not go on to resume the new routine.
TEST(RoutineSchedulerTest, RoutineStartedDuringATickFirstResumesNextFrame)
{
    RoutineScheduler scheduler;
    std::vector<std::string> log;
    auto starter = [](RoutineScheduler& s, std::vector<std::string>& l) -> Routine {
        co_await NextFrame{};
        s.Start(nullptr, Recorder(l, "late", 1));
    };
    scheduler.Start(nullptr, starter(scheduler, log));
    scheduler.Tick(kStep);
    scheduler.Tick(kStep);
    EXPECT_EQ(log, (std::vector<std::string>{"late0"}));
    scheduler.Tick(kStep);
    EXPECT_EQ(log, (std::vector<std::string>{"late0", "lateend"}));
}

TEST(RoutineSchedulerTest, AnExceptionEndsOnlyItsRoutine)
{
    RoutineScheduler scheduler;
    auto thrower = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("boom");
    };
    std::vector<std::string> log;
    const auto bad = scheduler.Start(nullptr, thrower());
    // Started after the throwing routine, so its turn follows the throw within the same tick. It
    // needs ticks 2 to 4 to finish.
    scheduler.Start(nullptr, Recorder(log, "ok", 3));
    for (int i = 0; i < 5; ++i) {
        scheduler.Tick(kStep);
    }
    EXPECT_FALSE(scheduler.IsRunning(bad));
    EXPECT_EQ(log.back(), "okend");
}

}  // namespace

namespace {

// Conditions the way pages write them: one holding a shared request (named first, as the
// awaiter's comment asks), one capturing locals by reference.
engine::Routine WaitsOnARequest(std::shared_ptr<bool> done, int& seen)
{
    // Captured by value, so the condition shares ownership of the flag.
    auto finished = engine::WaitUntil([done] { return *done; });
    co_await finished;
    int count = 0;
    // The lambda counts its own checks. Resuming on the third leaves 3 in the counter; one more
    // check after success would make it 4.
    co_await engine::WaitUntil([&count] { return ++count >= 3; });
    seen = count;
}

TEST(RoutineSchedulerTest, WaitUntilKeepsCapturedValuesAliveExactlyOnce)
{
    engine::RoutineScheduler scheduler;
    auto done = std::make_shared<bool>(false);
    int seen = 0;
    scheduler.Start(nullptr, WaitsOnARequest(done, seen));
    EXPECT_EQ(done.use_count(), 3);  // ours, the routine's parameter, the condition's copy
    scheduler.Tick(kStep);
    *done = true;
    for (int i = 0; i < 5; ++i) {
        scheduler.Tick(kStep);
    }
    EXPECT_EQ(seen, 3);
    // The finished routine's frame is gone, along with its parameter and the condition's copy. A
    // leaked copy would leave the count higher, and one destroyed twice would upset it too.
    EXPECT_EQ(done.use_count(), 1);
}

}  // namespace
