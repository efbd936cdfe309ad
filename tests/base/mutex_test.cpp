/*
 * Checks that `Mutex` runs coroutine actions one at a time in the order `withLock` was called, and
 * that `KeyedMutex` does so separately for each key. The actions write to a shared log around a
 * timed wait, so the order of the entries reveals any overlap.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/mutex.h"
#include "base/when_all.h"

namespace zuno {
namespace {

// An action that logs its start and end around a wait, so overlapping would show.
auto loggedAction(std::vector<std::string>& log, std::string name, long long ms, bool fail = false) {
    // The log is captured by reference and must outlive the tasks. A coroutine reads its captures
    // from the lambda object, so that object has to stay alive until the action finishes.
    return [&log, name, ms, fail]() -> Task<std::string> {
        log.push_back(name + "+");
        co_await sleepFor(ms);
        log.push_back(name + "-");
        if (fail) throw std::runtime_error(name + " failed");
        co_return name;
    };
}

TEST(Mutex, RunsActionsOneAfterAnotherInCallOrder) {
    Mutex mutex;
    std::vector<std::string> log;
    std::vector<Task<std::string>> tasks;
    tasks.push_back(mutex.withLock(loggedAction(log, "a", 15)));
    tasks.push_back(mutex.withLock(loggedAction(log, "b", 1)));
    tasks.push_back(mutex.withLock(loggedAction(log, "c", 5)));
    // The place in the queue is taken when `withLock` is called. Results therefore follow the
    // reversed task list, while the log keeps a, b, c.
    std::reverse(tasks.begin(), tasks.end());  // awaiting order must not matter
    auto results = runUntilComplete(whenAll(std::move(tasks)));
    EXPECT_EQ(results, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(log, (std::vector<std::string>{"a+", "a-", "b+", "b-", "c+", "c-"}));
}

TEST(Mutex, AFailingActionNeverBlocksTheNextOne) {
    Mutex mutex;
    std::vector<std::string> log;
    auto failing = mutex.withLock(loggedAction(log, "a", 1, true));
    auto next = mutex.withLock(loggedAction(log, "b", 1));
    // The exception must reach the caller of "a" and still release the lock, or "b" would never
    // start.
    EXPECT_THROW(runUntilComplete(std::move(failing)), std::runtime_error);
    EXPECT_EQ(runUntilComplete(std::move(next)), "b");
}

TEST(Mutex, ADroppedActionKeepsTheOrderOfTheRest) {
    Mutex mutex;
    std::vector<std::string> log;
    auto first = mutex.withLock(loggedAction(log, "a", 10));
    { auto dropped = mutex.withLock(loggedAction(log, "x", 1)); }
    // The task for "x" was destroyed without being awaited. Its place must be given up, or "c"
    // would wait for it forever.
    auto third = mutex.withLock(loggedAction(log, "c", 1));
    runUntilComplete(whenAll(std::move(third), std::move(first)));
    EXPECT_EQ(log, (std::vector<std::string>{"a+", "a-", "c+", "c-"}));
}

TEST(KeyedMutex, SerialisesPerKeyOnly) {
    KeyedMutex mutex;
    std::vector<std::string> log;
    std::vector<Task<std::string>> tasks;
    tasks.push_back(mutex.withLock("p1", loggedAction(log, "a", 10)));
    tasks.push_back(mutex.withLock("p2", loggedAction(log, "b", 1)));
    tasks.push_back(mutex.withLock("p1", loggedAction(log, "c", 1)));
    runUntilComplete(whenAll(std::move(tasks)));
    // "b" has its own key and finishes during the 10 ms wait of "a"; "c" shares "p1" and starts
    // only after "a-".
    EXPECT_EQ(log, (std::vector<std::string>{"a+", "b+", "b-", "a-", "c+", "c-"}));
}

}  // namespace
}  // namespace zuno
