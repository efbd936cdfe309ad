// Two processes on one data directory: the test program starts a copy of itself that takes the
// lock, and checks that it cannot have it until that process is gone.

#include "state/background_lock.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include "support/loop_wait.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* childDirectoryVariable = "ZUNO_BACKGROUND_LOCK_CHILD";

// The other process: takes the lock, says so in "child.held", and runs until it is killed.
TEST(BackgroundLockChild, HoldsTheLockUntilKilled) {
    const char* directory = std::getenv(childDirectoryVariable);
    if (directory == nullptr) GTEST_SKIP() << "run by BackgroundLock.OnlyOneProcessRunsTheWork";
    bool acquired = false;
    BackgroundLock lock(directory, [&] { acquired = true; }, 50);
    lock.start();
    ASSERT_TRUE(test::runLoopUntil([&] { return acquired; }, 10s));
    std::ofstream(fs::path(directory) / "child.held") << "held";
    test::runLoopUntil([] { return false; }, 60s);
}

TEST(BackgroundLock, OnlyOneProcessRunsTheWorkAndTheOtherTakesOver) {
    test::TempDir dir;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string variable = std::string(childDirectoryVariable) + "=" + dir.path().string();
    gchar* argv[] = {const_cast<gchar*>(self.c_str()), const_cast<gchar*>("--gtest_filter=BackgroundLockChild.*"), nullptr};
    gchar** environment = g_environ_setenv(g_get_environ(), childDirectoryVariable, dir.path().c_str(), TRUE);
    GPid child = 0;
    GError* error = nullptr;
    ASSERT_TRUE(g_spawn_async(nullptr, argv, environment,
                              static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                              nullptr, &child, &error))
        << (error ? error->message : "spawn failed");
    g_strfreev(environment);
    ASSERT_TRUE(test::runLoopUntil([&] { return fs::exists(dir / "child.held"); }, 20s));

    int runs = 0;
    BackgroundLock lock(dir.path(), [&] { ++runs; }, 50);
    lock.start();
    test::runLoopUntil([] { return false; }, 300ms);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(runs, 0);

    ::kill(child, SIGKILL);  // however the holder ends, the system frees its lock
    int status = 0;
    ::waitpid(child, &status, 0);
    g_spawn_close_pid(child);
    EXPECT_TRUE(test::runLoopUntil([&] { return lock.held(); }, 5s));
    EXPECT_EQ(runs, 1);
    lock.start();  // already held: nothing runs twice
    EXPECT_EQ(runs, 1);

    // A second holder in this process waits as well: one lock per data directory.
    int secondRuns = 0;
    BackgroundLock second(dir.path(), [&] { ++secondRuns; }, 50);
    second.start();
    test::runLoopUntil([] { return false; }, 200ms);
    EXPECT_EQ(secondRuns, 0);
}

}  // namespace
}  // namespace zuno
