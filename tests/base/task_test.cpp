#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cancel.h"
#include "base/event_loop.h"
#include "base/task.h"
#include "base/task_scope.h"
#include "base/when_all.h"
#include "support/loop_wait.h"

namespace zuno {
namespace {

Task<int> answerAfter(long long ms, int value) {
    co_await sleepFor(ms);
    co_return value;
}

// The message is taken by value so that it lives in the coroutine frame; a reference to the
// caller's temporary could dangle by the time the sleep ends.
Task<int> failAfter(long long ms, std::string message) {
    co_await sleepFor(ms);
    throw std::runtime_error(message);
}

TEST(Task, ResumesOnTheLoopWithItsValue) {
    std::vector<std::string> order;
    // The log is a parameter, not a capture: a coroutine frame keeps its parameters, while
    // captures stay in the lambda object.
    auto outer = [](std::vector<std::string>& log) -> Task<int> {
        log.push_back("start");
        int value = co_await answerAfter(5, 41);
        log.push_back("resumed");
        co_return value + 1;
    };
    auto task = outer(order);
    EXPECT_TRUE(order.empty()) << "a task is lazy";
    EXPECT_EQ(runUntilComplete(std::move(task)), 42);
    EXPECT_EQ(order, (std::vector<std::string>{"start", "resumed"}));
}

TEST(Task, ExceptionReachesTheAwaitingCaller) {
    auto outer = []() -> Task<std::string> {
        try {
            co_await failAfter(1, "boom");
        } catch (const std::runtime_error& e) {
            co_return std::string("caught ") + e.what();
        }
        co_return "not reached";
    };
    EXPECT_EQ(runUntilComplete(outer()), "caught boom");
    EXPECT_THROW(runUntilComplete(failAfter(0, "direct")), std::runtime_error);
}

TEST(Task, DestroyingASuspendedTaskRemovesItsTimer) {
    bool resumed = false;
    {
        // This lambda object is gone at the end of the statement, before the lazy body starts, so
        // a captured flag would be read through a dead object. The parameter is kept in the frame.
        auto task = [](bool& flag) -> Task<void> {
            co_await sleepFor(1);
            flag = true;
        }(resumed);
        TaskScope scope;
        scope.spawn(std::move(task), "sleeper");
        EXPECT_EQ(scope.running(), 1u);
    }  // the scope destroys the running task
    // Running for 20 ms goes well past the 1 ms sleep; a timer that survived the scope would
    // resume the task here.
    runUntilComplete(answerAfter(20, 0));
    EXPECT_FALSE(resumed);
}

TEST(Timer, DestroyedHandleNeverFires) {
    int fired = 0;
    { auto timer = Timer::once(1, [&] { ++fired; }); }
    auto kept = Timer::once(1, [&] { fired += 10; });
    int ticks = 0;
    Timer repeating;
    repeating = Timer::every(1, [&] {
        if (++ticks == 3) repeating.cancel();
    });
    // Waits for the outcome rather than a fixed time: on a loaded machine every timer may come
    // due in one iteration, and the destroyed one would have fired long before the third tick.
    test::runLoopUntil([&] { return fired >= 10 && ticks >= 3; });
    runUntilComplete(answerAfter(5, 0));
    EXPECT_EQ(fired, 10);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(repeating.pending());
}

TEST(CancelSignal, CancelledWaitEndsAtOnceAndStopsTheStep) {
    CancelSignal signal;
    bool stepFinished = false;
    auto longStep = [](bool& flag) -> Task<int> {
        co_await sleepFor(250);
        flag = true;
        co_return 1;
    };
    // The cancel comes at 5 ms, long before the step's 250 ms sleep is over, so the race has to
    // end through the signal.
    auto canceller = Timer::once(5, [&] { signal.cancel(); });
    EXPECT_THROW(runUntilComplete(raceCancel(signal, longStep(stepFinished))), CancelledError);
    // The loop runs on past the step's own end (far enough after the cancel for a loaded
    // machine): a step left running would finish now.
    runUntilComplete(answerAfter(300, 0));
    EXPECT_FALSE(stepFinished);

    // An already cancelled signal refuses to start; a step that wins keeps its value.
    EXPECT_THROW(runUntilComplete(raceCancel(signal, answerAfter(0, 1))), CancelledError);
    // A fresh signal that nobody cancels lets the step win, and its 7 comes through.
    EXPECT_EQ(runUntilComplete(raceCancel(CancelSignal{}, answerAfter(1, 7))), 7);
}

// Marks its flag when the frame that holds it goes away.
struct FrameProbe {
    // A reference, because the flag is read after the frame and this probe are gone.
    bool& destroyed;
    ~FrameProbe() { destroyed = true; }
};

TEST(CancelSignal, CancelledStepIsGoneBeforeTheCallerHearsOfIt) {
    // The raced task is kept in a named variable that outlives the race, and the step would
    // finish soon after the cancellation: it must be destroyed by then, not left to resume a
    // race that has already ended.
    struct Outcome {
        bool stepDestroyed = false;
        bool stepDestroyedWhenCaught = false;
        bool stepFinished = false;
        bool done = false;
    } outcome;
    auto step = [](Outcome& seen) -> Task<int> {
        FrameProbe probe{seen.stepDestroyed};
        co_await sleepFor(200);
        seen.stepFinished = true;
        co_return 1;
    };
    auto caller = [](CancelSignal signal, Task<int> step, Outcome& seen) -> Task<void> {
        auto raced = raceCancel(signal, std::move(step));
        try {
            co_await raced;
        } catch (const CancelledError&) {
            seen.stepDestroyedWhenCaught = seen.stepDestroyed;
        }
        co_await sleepFor(300);  // well past the step's own wake-up
        seen.done = true;
    };
    CancelSignal signal;
    auto canceller = Timer::once(1, [&] { signal.cancel(); });
    runUntilComplete(caller(signal, step(outcome), outcome));
    EXPECT_TRUE(outcome.done);
    EXPECT_TRUE(outcome.stepDestroyedWhenCaught);
    EXPECT_FALSE(outcome.stepFinished);
}

TEST(CancelSignal, FinishedRacesLeaveNothingBehindOnTheSignal) {
    CancelSignal signal;
    for (int round = 0; round < 1000; ++round) {
        // One signal serves a thousand races. A callback left by each finished race would pile up
        // in the count checked below.
        EXPECT_EQ(runUntilComplete(raceCancel(signal, answerAfter(0, round))), round);
    }
    EXPECT_EQ(signal.event().callbackCount(), 0u);
    // A race that is abandoned half-way leaves nothing either.
    {
        TaskScope scope;
        // The one-minute step keeps the race pending until the scope destroys it. The count of 1
        // seen through the outer signal shows that the copy passed in registers on the same event.
        scope.spawn([](CancelSignal s) -> Task<void> { co_await raceCancel(s, answerAfter(60'000, 0)); }(signal),
                    "abandoned race");
        EXPECT_EQ(signal.event().callbackCount(), 1u);
    }
    EXPECT_EQ(signal.event().callbackCount(), 0u);
}

// Awaits that can never complete normally end with AwaitError at the caller instead of a crash,
// a moved-from value or a wait without end.
TEST(Task, AwaitsThatCannotCompleteRaiseAtTheCaller) {
    // Runs the body in a scope and returns the text of the AwaitError it raised, "no error" if it
    // ended normally, or "still waiting" if it did not end within two seconds. A hang thus becomes
    // a failed comparison instead of blocking the test run.
    auto message = [](auto body) -> std::string {
        std::string seen = "no error";
        TaskScope scope;
        bool finished = false;
        scope.spawn([](decltype(body) run, std::string& out, bool& flag) -> Task<void> {
            try {
                co_await run();
            } catch (const AwaitError& error) {
                out = error.what();
            }
            flag = true;
        }(body, seen, finished), "await");
        if (!test::runLoopUntil([&] { return finished; }, std::chrono::seconds(2))) seen = "still waiting";
        return seen;
    };

    EXPECT_EQ(message([]() -> Task<void> { co_await Task<int>{}; }), "Awaited an empty task");
    EXPECT_THROW(runUntilComplete(Task<std::string>{}), AwaitError);

    EXPECT_EQ(message([]() -> Task<void> {
                  // A unique_ptr cannot be copied, so the first await must move the value out,
                  // leaving nothing for a second one.
                  auto task = readyTask(std::make_unique<int>(7));
                  auto first = co_await task;
                  EXPECT_EQ(*first, 7);
                  auto second = co_await task;  // its value has gone to the first caller
                  ADD_FAILURE() << "second await gave " << (second ? "a value" : "null");
              }),
              "Awaited a task whose result was already taken");

    EXPECT_EQ(message([]() -> Task<void> {
                  auto shared = std::make_shared<Task<int>>(answerAfter(10, 3));
                  // Both wrappers await the same task object. The first is still suspended in its
                  // 10 ms sleep when the second tries, and the shared_ptr parameters keep the task
                  // alive for both.
                  auto first = [](std::shared_ptr<Task<int>> task) -> Task<int> { co_return co_await *task; };
                  std::vector<Task<int>> both;
                  both.push_back(first(shared));
                  both.push_back(first(shared));
                  co_await whenAll(std::move(both));
              }),
              "Awaited a task that another caller is already awaiting");

    EXPECT_EQ(message([]() -> Task<void> {
                  auto event = std::make_unique<Event>();
                  // The event is destroyed while the coroutine is suspended in its wait, so the
                  // waiter has to be woken with an error.
                  auto drop = Timer::once(1, [&event] { event.reset(); });
                  co_await event->wait();
              }),
              "Awaited an event that was destroyed");
}

TEST(WhenAll, RunsConcurrentlyAndKeepsOrder) {
    std::vector<Task<int>> tasks;
    tasks.push_back(answerAfter(20, 1));
    tasks.push_back(answerAfter(1, 2));
    tasks.push_back(answerAfter(10, 3));
    // The tasks finish in the order 2, 3, 1, yet the results keep the order in which the tasks
    // were added.
    EXPECT_EQ(runUntilComplete(whenAll(std::move(tasks))), (std::vector<int>{1, 2, 3}));

    auto pair = runUntilComplete(whenAll(answerAfter(1, 5), [] () -> Task<void> { co_return; }()));
    EXPECT_EQ(std::get<0>(pair), 5);

    std::vector<Task<int>> failing;
    failing.push_back(answerAfter(5, 1));
    // This one fails at 1 ms while its sibling still sleeps until 5 ms; the exception must reach
    // the caller of whenAll.
    failing.push_back(failAfter(1, "second"));
    EXPECT_THROW(runUntilComplete(whenAll(std::move(failing))), std::runtime_error);
}

TEST(Detach, ReportsUnexpectedFailures) {
    std::vector<std::string> reports;
    // The reporter writes to a local vector by reference, so the previous one has to be put back
    // before this test returns.
    auto previous = setFailureReporter([&](const std::string& what, const std::string& message) {
        reports.push_back(what + ": " + message);
    });
    detach([]() -> Task<void> {
        co_await failAfter(1, "lost");
    }(), "background job");
    detach([]() -> Task<void> { co_return; }(), "quiet job");
    detach(Task<void>{}, "empty job");
    runUntilComplete(answerAfter(20, 0));
    setFailureReporter(previous);
    // The empty job comes first although it was detached last, because the background job fails
    // only after its sleep. The quiet job succeeds and reports nothing.
    EXPECT_EQ(reports, (std::vector<std::string>{"empty job: Awaited an empty task", "background job: lost"}));
}

}  // namespace
}  // namespace zuno
