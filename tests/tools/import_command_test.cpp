// zuno-tool import as a user runs it: a playlist added into a data directory through the real
// services, against a loopback provider or a file; and a run killed in the middle of its writes,
// which must leave a database that opens with every library either absent or complete.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "data/storage/app_database.h"
#include "support/fake_provider.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the tool
// inherits the test's environment.
extern char** environ;

namespace zuno {
namespace {

namespace fs = std::filesystem;

const fs::path tool = fs::path(ZUNO_BIN_DIR) / "zuno-tool";

// The tool started with its standard input from `input` and its output into files.
class ToolProcess {
public:
    // Plain files instead of pipes mean the tool never blocks on a full pipe and its output can be
    // read while it runs. The file names are fixed, so a second process in the same directory
    // overwrites the first one's output: read that before starting another.
    ToolProcess(const std::vector<std::string>& args, const fs::path& directory, const std::string& input = "")
        : out_(directory / "out.txt"), err_(directory / "err.txt") {
        const fs::path in = directory / "in.txt";
        // The temporary stream closes at the end of this statement, so the input is completely
        // written before the child opens it.
        std::ofstream(in) << input;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child and put the files on descriptors 0, 1 and 2; the test's
        // own streams stay as they are.
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> all{tool.string()};
        all.insert(all.end(), args.begin(), args.end());
        // The pointers refer to the strings in `all`, which must not change or go away before the
        // spawn. The null entry ends the list.
        std::vector<char*> argv;
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // The exit status; -1 when the process ended by a signal.
    int wait() {
        // Waiting also reaps the process, so call this once per object, and not after kill9().
        int status = 0;
        waitpid(pid_, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Kills the process at once; true when it was still running.
    bool kill9() {
        // With WNOHANG, 0 means the child has not ended yet. A child that already ended is reaped
        // here and gives false.
        const bool running = waitpid(pid_, nullptr, WNOHANG) == 0;
        ::kill(pid_, SIGKILL);
        // Blocks until the killed process is really gone, so that it no longer holds the database
        // files when the test opens them.
        waitpid(pid_, nullptr, 0);
        return running;
    }
    // Read afresh on each call, so a caller can poll a running process.
    std::string out() const { return test::readFile(out_); }
    std::string err() const { return test::readFile(err_); }
    bool started() const { return pid_ > 0; }

private:
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
};

// A playlist with `live` channels, `movies` movies and `series` series of two episodes each.
std::string generatedPlaylist(int live, int movies, int series) {
    std::string text = "#EXTM3U\n";
    for (int i = 0; i < live; ++i) {
        // Groups repeat by remainder: channel 8 falls into "News 1", so there are at most seven
        // live groups.
        text += "#EXTINF:-1 group-title=\"News " + std::to_string(i % 7) + "\",Channel " + std::to_string(i) +
                "\nhttp://tv.example/live/u/p/" + std::to_string(i) + ".ts\n";
    }
    for (int i = 0; i < movies; ++i) {
        text += "#EXTINF:-1 group-title=\"Films " + std::to_string(i % 11) + "\",Film " + std::to_string(i) +
                " (2001)\nhttp://tv.example/movie/u/p/" + std::to_string(i) + ".mp4\n";
    }
    for (int i = 0; i < series; ++i) {
        for (int e = 1; e <= 2; ++e) {
            // The address number stays unique because the episode is a single digit: show 3,
            // episode 2 gives 32 and the title "Show 3 S01E02".
            text += "#EXTINF:-1 group-title=\"Shows\",Show " + std::to_string(i) + " S01E0" + std::to_string(e) +
                    "\nhttp://tv.example/series/u/p/" + std::to_string(i * 10 + e) + ".mkv\n";
        }
    }
    return text;
}

// Counts titles, not rows: entries with a parent are left out, so a series counts once however
// many episodes it has. A COUNT query always yields a row, hence the single step.
long long topLevel(AppDatabase& database, const char* library) {
    auto statement = database.connection().prepare(
        "SELECT COUNT(*) FROM items WHERE library = ?1 AND parentId IS NULL");
    statement.bind(1, library);
    statement.step();
    return statement.integer(0);
}

class ImportCommandTest : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so a build without the tool reports
    // skipped tests instead of failures.
    void SetUp() override {
        if (!fs::exists(tool)) GTEST_SKIP() << "zuno-tool is not built";
    }
    // googletest builds a new fixture for each test, so no two tests share this directory object.
    test::TempDir directory;
};

TEST_F(ImportCommandTest, ImportsAFileIntoTheGivenDataDirectory) {
    const fs::path file = directory / "list.m3u";
    std::ofstream(file) << generatedPlaylist(5, 4, 3);
    const fs::path data = directory / "data";
    ToolProcess run({"import", file.string(), "--data-dir", data.string()}, directory.path());
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.wait(), 0) << run.err();
    const nlohmann::json result = nlohmann::json::parse(run.out());
    // Three shows of two episodes are six playlist entries, yet SERIES must say 3.
    EXPECT_EQ(result["items"], nlohmann::json::parse(R"({"LIVE":5,"MOVIES":4,"SERIES":3})"));
    // Channels 0 to 4 have different remainders by 7, so each brings its own category.
    EXPECT_EQ(result["categories"]["LIVE"], 5);
    EXPECT_GT(result["seconds"].get<double>(), 0);
    EXPECT_NE(run.err().find("COMPLETE"), std::string::npos) << "progress goes to standard error";
    // The database is opened only after the tool has exited, and the playlist is looked up by the
    // id the tool printed.
    auto database = AppDatabase::open((data / "zuno.db").string());
    EXPECT_EQ(database->playlist(result["playlistId"].get<std::string>())->type, PlaylistType::m3uFile);
}

TEST_F(ImportCommandTest, ImportsAnXtreamAccountWithThePasswordFromStandardInput) {
    test::FakeProvider provider;
    provider.setAction("get_live_categories", R"([{"category_id":"1","category_name":"News"}])");
    provider.setAction("get_live_streams", R"([{"stream_id":1,"name":"One","category_id":"1"}])");
    // No series action is set up, and the expected result is a count of 0, not a failure.
    provider.setAction("get_vod_streams", R"([{"stream_id":2,"name":"Film"},{"stream_id":3,"name":"Other"}])");
    ToolProcess run({"import", "--xtream", provider.baseUrl(), "user"}, directory.path(), "secret\n");
    ASSERT_EQ(run.wait(), 0) << run.err();
    const nlohmann::json result = nlohmann::json::parse(run.out());
    EXPECT_EQ(result["items"], nlohmann::json::parse(R"({"LIVE":1,"MOVIES":2,"SERIES":0})"));
    // The password must appear in neither stream, on success here and on refusal below.
    EXPECT_EQ(run.out().find("secret"), std::string::npos);
    EXPECT_EQ(run.err().find("secret"), std::string::npos);

    // This run reuses the output files, so all checks of the first run have to stand above it.
    ToolProcess refused({"import", "--xtream", provider.baseUrl(), "user"}, directory.path(), "wrong\n");
    EXPECT_EQ(refused.wait(), 2);
    EXPECT_EQ(refused.out(), "");
    EXPECT_NE(refused.err().find("The provider account is inactive or the credentials are incorrect."),
              std::string::npos);
    EXPECT_EQ(refused.err().find("wrong"), std::string::npos);
}

// The refusals of `zuno-tool m3u` for the same files, word for word: the two read files alike.
TEST_F(ImportCommandTest, RefusesWhatItCannotImport) {
    // A plain open for reading would block on a FIFO that nobody writes to, and wait() has no time
    // limit, so the tool has to refuse it without such an open.
    const fs::path fifo = directory / "fifo.m3u";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path page = directory / "page.m3u";
    std::ofstream(page) << "<html><body>Sign in</body></html>";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    // "/proc/self/mem" resolves inside the tool's process to its own memory: it can be opened, but
    // reading from its start fails because nothing is mapped there. That reaches the read error,
    // not the open error.
    const Case cases[] = {
        {"a missing file", {(directory / "nothing.m3u").string()}, "Choose the M3U file again to refresh this playlist.\n"},
        {"a directory", {directory.path().string()}, "Choose an M3U file, not a folder or a device.\n"},
        {"a FIFO without a writer", {fifo.string()}, "Choose an M3U file, not a folder or a device.\n"},
        {"an unreadable file", {"/proc/self/mem"}, "The M3U file could not be read. Check that it may be opened.\n"},
        {"not a playlist", {page.string()}, "The file is not an M3U playlist.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"import"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolProcess run(args, directory.path());
        EXPECT_EQ(run.wait(), 2);
        EXPECT_TRUE(run.err().ends_with(c.err)) << run.err();  // after any progress lines
        // Standard output is reserved for the JSON result, so a refused import leaves it empty.
        EXPECT_EQ(run.out(), "");
    }
    ToolProcess noArguments({"import"}, directory.path());
    EXPECT_EQ(noArguments.wait(), 2);
}

// A playlist with bytes that are not UTF-8, under a name that is not UTF-8 either, imports.
TEST_F(ImportCommandTest, ImportsAFileInAnotherEncoding) {
    // A hex escape runs on through every hex digit, so the character after it must not be one.
    // Here "t" and "." end the escapes, and "s" and "n" do so in the content below.
    const fs::path file = directory / "liste-\xE9t\xE9.m3u";
    std::ofstream(file, std::ios::binary) << "#EXTM3U\n#EXTINF:-1 group-title=\"Actualit\xE9s\",Cha\xEEne\n"
                                             "http://tv.example/live/1.ts\n";
    const fs::path data = directory / "data";
    ToolProcess run({"import", file.string(), "--data-dir", data.string()}, directory.path());
    ASSERT_EQ(run.wait(), 0) << run.err();
    // The JSON parser rejects text that is not valid UTF-8, so parsing also checks that the output
    // is well formed despite the input's bytes.
    EXPECT_EQ(nlohmann::json::parse(run.out())["items"]["LIVE"], 1);
}

// An Xtream server that sends an endless answer costs a bounded read and ends with a message.
TEST_F(ImportCommandTest, AnEndlessXtreamAnswerEndsWithAMessage) {
    test::FakeProvider provider;
    // A request without an action is the account check and gets a normal active answer, so the
    // import goes on to the requests that never end.
    provider.server().get("/player_api.php", [&provider](const httplib::Request& request, httplib::Response& response) {
        if (!request.has_param("action")) {
            response.set_content(R"({"user_info":{"auth":1,"status":"Active"}})", "application/json");
            return;
        }
        response.set_chunked_content_provider("application/json", [&provider](std::size_t, httplib::DataSink& sink) {
            // Each piece opens another array and pads it with 64 KiB of spaces. However many
            // arrive, the text is still the start of valid JSON, so no syntax error ends the read
            // early.
            static const std::string piece = "[" + std::string(64 * 1024, ' ');
            // The library calls this again until the answer is finished or it returns false, which
            // happens when the server stops or the client has hung up.
            return !provider.server().stopping() && sink.write(piece.data(), piece.size());
        });
    });
    ToolProcess run({"import", "--xtream", provider.baseUrl(), "user"}, directory.path(), "secret\n");
    EXPECT_EQ(run.wait(), 2);
    EXPECT_NE(run.err().find("The provider's answer is too large for this device."), std::string::npos) << run.err();
}

// Kills runs at several points after their library writes began (the first "IMPORTING" report).
// Whatever the moment, the database opens and each library holds either nothing or all of its
// titles.
TEST_F(ImportCommandTest, AKilledImportLeavesEveryLibraryWholeOrAbsent) {
    // The lists are large so that the writes last long enough for a kill to land among them.
    const int live = 20000, movies = 20000, series = 10000;
    const fs::path file = directory / "big.m3u";
    std::ofstream(file) << generatedPlaylist(live, movies, series);
    int killedWhileWriting = 0;
    for (const int delayMs : {0, 300, 800, 1500, 2500, 4000}) {
        // Each delay gets its own data directory, so rows from an earlier run cannot pass for this
        // one's.
        const fs::path data = directory / ("data" + std::to_string(delayMs));
        ToolProcess run({"import", file.string(), "--data-dir", data.string(), "--keep"}, directory.path());
        // Must hold before kill9(): a failed start leaves the id at -1, and a signal to -1 goes to
        // every process the user may signal.
        ASSERT_TRUE(run.started());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Delays count from the first report, not from process start, so reading the playlist does
        // not use them up. The limit keeps a run that never reports from hanging the test.
        while (run.err().find("IMPORTING") == std::string::npos && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // Adds 1 only if the process was still running; a run that finished before its delay
        // passed counts 0.
        killedWhileWriting += run.kill9();
        // Declared outside the assertion because the macro puts its statement in a block of its
        // own, and the checks below need the database.
        std::unique_ptr<AppDatabase> database;
        ASSERT_NO_THROW(database = AppDatabase::open((data / "zuno.db").string())) << delayMs;
        const long long liveRows = topLevel(*database, "LIVE");
        const long long movieRows = topLevel(*database, "MOVIES");
        const long long seriesRows = topLevel(*database, "SERIES");
        // Libraries are judged separately: complete channels beside no movies pass, but 12345 of
        // the 20000 channels would be a half-written library and fail.
        EXPECT_TRUE(liveRows == 0 || liveRows == live) << delayMs << " ms: " << liveRows;
        EXPECT_TRUE(movieRows == 0 || movieRows == movies) << delayMs << " ms: " << movieRows;
        EXPECT_TRUE(seriesRows == 0 || seriesRows == series) << delayMs << " ms: " << seriesRows;
        std::printf("killed %d ms into the writes: LIVE %lld, MOVIES %lld, SERIES %lld\n", delayMs, liveRows,
                    movieRows, seriesRows);
    }
    // Without this, a machine fast enough to finish each import before its kill would pass without
    // having tested an interruption.
    EXPECT_GT(killedWhileWriting, 0) << "at least one run was killed while it worked";
}

}  // namespace
}  // namespace zuno
