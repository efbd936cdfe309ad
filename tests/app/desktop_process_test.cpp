// zuno-desktop as the user starts it, under a virtual X server: its windows are found by
// process and title with xdotool.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The program in the build tree, which startDesktop() runs unless a test names another one.
const fs::path kDesktop = fs::path(ZUNO_BIN_DIR) / "zuno-desktop";

// Checks the condition before looking at the clock, so it is evaluated at least once, then again
// after pauses of 100 ms until 20 seconds have passed. The limit is tested between evaluations, so
// a slow condition can run past it.
bool pollUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// A child process that is ended (and reaped) when the test is done with it. A quiet child's
// standard output is read by the test and its standard error discarded.
class Child {
public:
    // Takes argv by value because GLib wants mutable strings: args holds pointers into these
    // copies, which live until the constructor returns.
    Child(std::vector<std::string> argv, const std::vector<std::pair<std::string, std::string>>& env,
          bool quiet = false, const std::string& workingDirectory = {}) {
        // A copy of this process's environment, so the overrides reach the child without changing
        // the test itself. Setting a variable may move the array, hence the reassignment.
        char** environment = g_get_environ();
        for (const auto& [name, value] : env) {
            environment = g_environ_setenv(environment, name.c_str(), value.c_str(), TRUE);
        }
        std::vector<char*> args;
        for (std::string& argument : argv) args.push_back(argument.data());
        args.push_back(nullptr);
        GError* error = nullptr;
        // Without the do-not-reap flag GLib would detach the child, and neither running() nor the
        // destructor could wait for it. The PATH is not searched, so argv[0] has to be a path to
        // the program.
        started_ = g_spawn_async_with_pipes(workingDirectory.empty() ? nullptr : workingDirectory.c_str(),
                                            args.data(), environment,
                                            quiet ? GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD |
                                                                G_SPAWN_STDERR_TO_DEV_NULL)
                                                  : G_SPAWN_DO_NOT_REAP_CHILD,
                                            nullptr, nullptr, &pid_, nullptr,
                                            quiet ? &stdout_ : nullptr, nullptr, &error);
        // A failed start is recorded as a test failure but does not stop the test, so callers
        // check started() before relying on the child.
        if (error != nullptr) {
            ADD_FAILURE() << "cannot start " << argv[0] << ": " << error->message;
            g_error_free(error);
        }
        g_strfreev(environment);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // Asks the child to end and then blocks until it has, so a later removal of the test's folder
    // does not race with a program still writing there.
    ~Child() {
        if (!started_) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        g_spawn_close_pid(pid_);
        if (stdout_ >= 0) close(stdout_);
    }

    bool started() const { return started_; }
    GPid pid() const { return pid_; }
    // With WNOHANG the call returns 0 while the child has not exited. The child's pid, returned
    // once it has, and -1, returned when there is nothing left to wait for, both count as not
    // running.
    bool running() const { return started_ && waitpid(pid_, nullptr, WNOHANG) == 0; }

    // The first line the child writes to its standard output.
    std::string firstLine() const {
        // Reads byte by byte so that nothing after the newline is consumed. It blocks until a
        // newline or the end of the output; without a pipe the descriptor is -1, the first read
        // fails and the line stays empty.
        std::string line;
        char c = 0;
        while (read(stdout_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

private:
    bool started_ = false;
    GPid pid_ = 0;
    // Stays -1 unless the child is quiet, as only then is a pipe requested.
    int stdout_ = -1;
};

// The visible windows titled "ZUNO" that belong to `pid`.
std::vector<std::string> zunoWindowsOf(GPid pid) {
    // xdotool joins its conditions with "or" by default, so --all is needed to require both the
    // process and the title. The anchors keep out titles that merely contain the name.
    const std::string command =
        "xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^ZUNO$'";
    char* output = nullptr;
    int status = 0;
    std::vector<std::string> windows;
    // The exit status is not examined: a search without a match just gives an empty list, which is
    // what the polling tests wait on.
    if (g_spawn_command_line_sync(command.c_str(), &output, nullptr, &status, nullptr)) {
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) windows.push_back(line);
        }
    }
    g_free(output);
    return windows;
}

// Gives each test its own temporary folder and, where dbus-daemon is found, its own session bus.
// The programs a test starts are local to its body, so they end before TearDown() stops the bus
// and deletes the folder.
class DesktopProcess : public testing::Test {
protected:
    void SetUp() override {
        // An array rather than a literal, because g_mkdtemp writes the generated name into it.
        char rootTemplate[] = "/tmp/zuno-desktop-XXXXXX";
        ASSERT_NE(g_mkdtemp(rootTemplate), nullptr);
        root_ = rootTemplate;
        // A session bus of our own, shared by every start: with it, a second start of a
        // single-instance application would hand over to the first instead of opening a window.
        g_autofree char* busDaemon = g_find_program_in_path("dbus-daemon");
        if (busDaemon != nullptr) {
            // --nofork keeps the daemon as the very process this Child holds, so ending the Child
            // ends the bus. The address goes to descriptor 1, the pipe of a quiet child, and
            // reading it also waits until the daemon has got that far.
            bus_ = std::make_unique<Child>(
                std::vector<std::string>{busDaemon, "--session", "--nofork", "--print-address=1"},
                std::vector<std::pair<std::string, std::string>>{}, true);
            busAddress_ = bus_->firstLine();
        }
    }
    void TearDown() override {
        bus_.reset();
        fs::remove_all(root_);
    }

    // The fixture's variables are appended after the test's own and Child applies them in order,
    // so on a clash the fixture's value wins. Starts within one test share the same data folder.
    std::unique_ptr<Child> startDesktop(const fs::path& program = kDesktop,
                                        std::vector<std::pair<std::string, std::string>> env = {},
                                        const std::string& workingDirectory = {}) {
        // No accessibility bridge: it would start accessibility services on the test's bus.
        env.emplace_back("XDG_DATA_HOME", (root_ / "data").string());
        env.emplace_back("NO_AT_BRIDGE", "1");
        // Without a bus of its own the program inherits the address, if any, from the test's
        // environment.
        if (!busAddress_.empty()) env.emplace_back("DBUS_SESSION_BUS_ADDRESS", busAddress_);
        return std::make_unique<Child>(std::vector<std::string>{program.string()}, env, false,
                                       workingDirectory);
    }

    fs::path root_;
    std::unique_ptr<Child> bus_;
    std::string busAddress_;
};

TEST_F(DesktopProcess, OpensAWindowTitledZunoAndCreatesTheDatabase) {
    auto desktop = startDesktop();
    ASSERT_TRUE(desktop->started());
    EXPECT_TRUE(pollUntil([&] { return zunoWindowsOf(desktop->pid()).size() == 1; }))
        << "no visible window titled ZUNO";
    const fs::path database = root_ / "data" / "com.morvane.apps.zuno" / "zuno.db";
    EXPECT_TRUE(pollUntil([&] { return fs::is_regular_file(database); })) << database;
    // Rules out a program that showed its window and then exited.
    EXPECT_TRUE(desktop->running());
}

TEST_F(DesktopProcess, EveryStartOpensItsOwnWindow) {
    auto first = startDesktop();
    // The second start waits for the first one's window, so a running first instance is there to
    // hand over to if the application were single-instance.
    ASSERT_TRUE(pollUntil([&] { return !zunoWindowsOf(first->pid()).empty(); }));
    auto second = startDesktop();
    ASSERT_TRUE(pollUntil([&] { return !zunoWindowsOf(second->pid()).empty(); }))
        << "the second start opened no window of its own";

    const auto firstWindows = zunoWindowsOf(first->pid());
    const auto secondWindows = zunoWindowsOf(second->pid());
    EXPECT_EQ(firstWindows.size(), 1u);
    EXPECT_EQ(secondWindows.size(), 1u);
    EXPECT_NE(firstWindows, secondWindows);
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(second->running());
}

// Returns what the command printed whatever its exit status, and an empty string if it could not
// be started. No shell is involved, so variables have to be set through env.
std::string commandOutput(const std::string& command) {
    char* output = nullptr;
    int status = 0;
    std::string text;
    if (g_spawn_command_line_sync(command.c_str(), &output, nullptr, &status, nullptr)) text = output;
    g_free(output);
    return text;
}

// The kernel lists the path of each mapped file in this table, so a substring match shows that the
// process has it mapped. If the process is gone the file cannot be opened and the result is false.
bool mapsFileUnder(GPid pid, const std::string& folder) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(folder) != std::string::npos) return true;
    }
    return false;
}

// What the dynamic loader resolves before main(), as ldd lists it: the application code, but not
// the player library nor libmpv and its codecs, which come after the first frame.
TEST_F(DesktopProcess, StartsWithoutThePlayersLibraries) {
    // With this variable set the loader prints the libraries it resolves and exits before the
    // program's own code runs.
    const std::string loaded = commandOutput("env LD_TRACE_LOADED_OBJECTS=1 " + kDesktop.string());
    // Also guards the two checks below, which would pass on empty output.
    EXPECT_NE(loaded.find("libzuno-app.so"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("libzuno-player.so"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("libmpv.so"), std::string::npos) << loaded;
}

// `cmake --install` into a prefix of its own, then the installed program started from an
// unrelated directory: it opens its window with its own name and icon, draws with the fonts of
// its installation and loads the player library installed beside its own.
TEST_F(DesktopProcess, InstalledProgramRunsFromAnyDirectoryWithItsNameAndIcon) {
    const fs::path prefix = root_ / "prefix";
    const std::string install = "cmake --install " + std::string(ZUNO_BUILD_DIR) + " --prefix " + prefix.string();
    int status = -1;
    g_autofree char* errors = nullptr;
    ASSERT_TRUE(g_spawn_command_line_sync(install.c_str(), nullptr, &errors, &status, nullptr));
    // The call above only tells that cmake could be run; whether the installation succeeded is in
    // its exit status.
    ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << errors;

    const std::string id = ZUNO_APP_ID;
    std::vector<fs::path> expected = {
        "bin/zuno-desktop",
        "lib/zuno/zuno-desktop",
        "lib/zuno/lib/libzuno-app.so",
        "lib/zuno/lib/libzuno-player.so",
        "share/applications/" + id + ".desktop",
        "share/metainfo/" + id + ".metainfo.xml",
        "share/icons/hicolor/scalable/apps/" + id + ".svg",
        "share/zuno/fonts/Outfit-latin-400.ttf",
        "share/zuno/fonts/OFL-Outfit.txt",
    };
    for (const char* size : {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256", "512x512"}) {
        expected.push_back(fs::path("share/icons/hicolor") / size / "apps" / (id + ".png"));
    }
    for (const fs::path& file : expected) EXPECT_TRUE(fs::exists(prefix / file)) << file;
    EXPECT_TRUE(fs::is_symlink(prefix / "bin/zuno-desktop"));
    // A relative link still resolves when the whole prefix is moved.
    EXPECT_EQ(fs::read_symlink(prefix / "bin/zuno-desktop").is_relative(), true);

    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere);
    // The prefix comes first in the data directories, so its icons and other shared files are
    // found before those of the system.
    auto desktop = startDesktop(prefix / "bin/zuno-desktop",
                                {{"XDG_DATA_DIRS", (prefix / "share").string() + ":/usr/share"}},
                                elsewhere.string());
    ASSERT_TRUE(desktop->started());
    std::vector<std::string> windows;
    // The assignment inside the condition keeps the list that satisfied it, so front() below has
    // an element.
    ASSERT_TRUE(pollUntil([&] { return (windows = zunoWindowsOf(desktop->pid())).size() == 1; }))
        << "the installed program opened no window";
    const std::string properties = commandOutput("xprop -id " + windows.front() + " WM_CLASS _NET_WM_ICON");
    EXPECT_NE(properties.find("WM_CLASS(STRING) = \"" + id + "\""), std::string::npos) << properties;
    // xprop prints this form, type included, when the property is set; a missing property is
    // reported in other words.
    EXPECT_NE(properties.find("_NET_WM_ICON(CARDINAL) = "), std::string::npos) << properties;
    EXPECT_TRUE(pollUntil([&] { return mapsFileUnder(desktop->pid(), (prefix / "share/zuno/fonts").string()); }))
        << "the installed program does not draw with its installed fonts";
    // Polled rather than checked once, because this library is loaded after start-up.
    EXPECT_TRUE(pollUntil([&] { return mapsFileUnder(desktop->pid(), (prefix / "lib/zuno/lib/libzuno-player.so").string()); }))
        << "the installed program does not load its player library";
    EXPECT_TRUE(desktop->running());
}

}  // namespace
