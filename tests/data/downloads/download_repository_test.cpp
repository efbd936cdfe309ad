// The download queue against a loopback provider with Range support and failure switches, on a
// real database file and real files in a temporary directory.

#include "data/downloads/download_repository.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "data/providers/credential_cipher.h"
#include "data/storage/app_database.h"
#include "support/fake_clock.h"
#include "support/file_text.h"
#include "support/loop_wait.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::runLoopUntil;

// Each byte depends on its offset, so a resume at the wrong place shows up in the comparison. The
// i / 7 term breaks the repeat after 256 bytes: byte 0 is 0, while byte 256 is 36.
std::string videoBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

// Gives each test its own server, directory, database and repository. The repository is built but
// not started: a test that calls start() has its queue worked on while the event loop runs in the
// wait helpers, and a test that does not can look at the stored rows undisturbed.
class DownloadRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = AppDatabase::open((dir / "zuno.db").string());
        cipher = std::make_unique<FileKeyCredentialCipher>(dir.path());
        // Playlists store the login in sealed form, and the repository receives the same cipher to
        // open it. The login u/p reappears in the movie addresses served below.
        const auto sealed = runUntilComplete(cipher->encrypt(Credentials{"u", "p"}));
        // Both playlists share one server and login, so an item of either one leads to the same
        // addresses.
        for (const char* id : {"p1", "p2"}) {
            database->putPlaylist({.id = id, .name = id, .baseUrl = server.url("/"), .credentials = sealed});
        }
        // An M3U playlist has no account behind it; its titles serve to show that the queue leaves
        // them out.
        database->putPlaylist({.id = "m1", .name = "m1", .baseUrl = server.url("/"), .credentials = sealed,
                               .type = PlaylistType::m3uUrl});
        serveMovie("p", "42", body);
        server.get("/poster.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("PNG", "image/png");
        });
        // Comes last because the repository needs the open database and the cipher.
        makeRepository();
    }

    void makeRepository() {
        // Destroys the old repository first. Assigning alone would build the new one while the old
        // one was still alive on the same database and directory.
        repository.reset();
        repository = std::make_unique<DownloadRepository>(*database, *cipher, dir / "downloads", clock);
        repository->listen([this](const DownloadActivity& activity) { reports.push_back(activity); });
    }

    // Serves `bytes` at the movie address of the login u/p; the server answers Range requests.
    void serveMovie(const std::string& password, const std::string& remoteId, std::string bytes) {
        // The handler takes the bytes over and keeps its own copy, as it runs long after this call
        // has returned. Several tests register an address again to change its answer.
        server.get("/movie/u/" + password + "/" + remoteId + ".mp4",
                   [bytes = std::move(bytes)](const httplib::Request&, httplib::Response& response) {
                       response.set_content(bytes, "video/mp4");
                   });
    }

    static CatalogItem movie(const std::string& playlistId, const std::string& remoteId,
                             ContentKind kind = ContentKind::MOVIE) {
        // The id joins playlist, kind and remote id, so p1 and 42 give "p1:MOVIE:42", which some
        // tests write out by hand.
        return CatalogItem{.id = catalogId(playlistId, kind, remoteId), .playlistId = playlistId,
                           .title = "Title " + remoteId, .kind = kind, .remoteId = remoteId, .extension = "mp4"};
    }

    // Where an unfinished movie is kept, such as downloads/p1/MOVIE-42.mp4.part. It fits movies
    // only, because the kind is fixed in the name.
    fs::path part(const std::string& playlistId, const std::string& remoteId) {
        return dir / "downloads" / playlistId / ("MOVIE-" + remoteId + ".mp4.part");
    }

    bool waitFor(const std::string& id, DownloadState state, std::chrono::milliseconds limit = 10s) {
        // Runs the event loop until the row reaches the state, and returns false when the limit
        // passes first. A row that does not exist yet simply keeps it waiting.
        return runLoopUntil([&] {
            auto row = repository->get(id);
            return row && row->state == state;
        }, limit);
    }

    test::LoopbackServer server;  // before the repository, whose client must close first
    test::TempDir dir;
    FakeClock clock;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<FileKeyCredentialCipher> cipher;
    // Members are destroyed in reverse order, so the repository goes before the cipher, the
    // database, the clock and the directory it was built on.
    std::unique_ptr<DownloadRepository> repository;
    std::vector<DownloadActivity> reports;
    const std::string body = videoBytes(300'000);
    const std::string id42 = catalogId("p1", ContentKind::MOVIE, "42");
};

TEST_F(DownloadRepositoryTest, EnqueueKeepsAccountMoviesAndEpisodesInOrder) {
    // The highest position in the table is 7, on the completed row, so new entries must continue
    // at 8 even though that row is no longer waiting.
    database->connection().execute(
        "INSERT INTO downloads (id, playlistId, kind, remoteId, title, subtitle, description, extension, state, "
        "position, bytesDownloaded, totalBytes, createdAt, error) VALUES "
        "('done', 'p1', 'MOVIE', 'd', 't', '', '', 'mp4', 'COMPLETED', 7, 0, 0, 1, NULL),"
        "('p1:MOVIE:f', 'p1', 'MOVIE', 'f', 't', '', '', 'mp4', 'FAILED', 3, 0, 0, 1, 'The provider returned HTTP 500.')");
    auto series = movie("p1", "77", ContentKind::SERIES);
    series.title = "Show";
    series.artworkUrl = "http://host/series.jpg?password=secret";
    auto episode = movie("p1", "9", ContentKind::EPISODE);
    episode.parentId = series.id;
    episode.artworkUrl = "http://host/e.jpg";
    // Of these ten, the live channel, the series itself, the M3U title and the items with playlist
    // ids "..", "a/b" and "" are left out. The failed title is queued again in its existing row,
    // so three new rows join the two stored ones.
    repository->enqueue({movie("p1", "1"), movie("p1", "1", ContentKind::LIVE), series, movie("m1", "2"),
                         movie("..", "3"), movie("a/b", "4"), movie("", "5"), movie("p2", "6"), episode,
                         movie("p1", "f")},
                        series);
    const auto rows = repository->all();
    std::vector<std::pair<std::string, long long>> queued;
    for (const auto& row : rows) queued.emplace_back(row.id, 0);
    auto position = [&](const std::string& id) {
        // Reads the stored column directly; -1 stands for a row that is not there.
        auto statement = database->connection().prepare("SELECT position FROM downloads WHERE id = ?1");
        statement.bind(1, id);
        return statement.step() ? statement.integer(0) : -1;
    };
    EXPECT_EQ(rows.size(), 5u);
    // The positions 8, 9 and 10 follow the order of the call, and the skipped items in between use
    // up no numbers.
    EXPECT_EQ(position("p1:MOVIE:1"), 8);
    EXPECT_EQ(position("p2:MOVIE:6"), 9);
    EXPECT_EQ(position(episode.id.str()), 10);
    EXPECT_EQ(repository->get("done")->state, DownloadState::COMPLETED);
    EXPECT_EQ(repository->get("p1:MOVIE:f")->state, DownloadState::QUEUED);
    // Queueing a failed title again also clears the old error text.
    EXPECT_EQ(repository->get("p1:MOVIE:f")->error, std::nullopt);
    auto stored = repository->get(episode.id.str());
    // The series passed as second argument is stored along with its episode, so the episode can be
    // shown under its title.
    EXPECT_EQ(stored->seriesTitle, "Show");
    EXPECT_EQ(stored->seriesArtworkUrl, std::nullopt);  // carried a login
    EXPECT_EQ(stored->artworkUrl, "http://host/e.jpg");
    // Nothing was started: this repository's process does not run the queue.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(fs::exists(dir / "downloads"));
}

TEST_F(DownloadRepositoryTest, DownloadsAFileWithItsPosterAndPlaysItFromDisk) {
    auto item = movie("p1", "42");
    item.artworkUrl = server.url("/poster.png");
    repository->start();
    repository->enqueue({item});
    ASSERT_TRUE(waitFor(id42, DownloadState::COMPLETED));
    auto done = repository->local(id42);
    ASSERT_TRUE(done);
    EXPECT_TRUE(test::readFile(*done->filePath) == body) << "file differs from the served body";
    EXPECT_EQ(done->totalBytes, static_cast<long long>(body.size()));
    // Once complete, the item plays from a file address rather than from the provider.
    EXPECT_EQ(done->item().streamUrl, fileUrl(*done->filePath));
    // The poster is stored next to the video with .art added to the name, and the row then points
    // to that copy instead of the server.
    EXPECT_EQ(done->artworkUrl, fileUrl(*done->filePath + ".art"));
    EXPECT_EQ(test::readFile(*done->filePath + ".art"), "PNG");
    EXPECT_FALSE(fs::exists(*done->filePath + ".part"));
    // The row can already be complete while the queue still reports it as active, so the idle
    // report is waited for separately.
    ASSERT_TRUE(runLoopUntil([&] { return !reports.empty() && !reports.back().activeId; }));
    EXPECT_EQ(reports.back().waitReason, std::nullopt);
}

TEST_F(DownloadRepositoryTest, ResumesFromThePartFileWithAByteRange) {
    fs::create_directories(part("p1", "42").parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the queue starts.
    std::ofstream(part("p1", "42"), std::ios::binary) << body.substr(0, 120'000);
    repository->start();
    repository->enqueue({movie("p1", "42")});
    ASSERT_TRUE(waitFor(id42, DownloadState::COMPLETED));
    // The range begins at the first missing byte: offsets 0 to 119999 are already in the part
    // file.
    EXPECT_EQ(server.requests().back().header("range"), "bytes=120000-");
    EXPECT_TRUE(test::readFile(*repository->get(id42)->filePath) == body) << "file differs from the served body";
}

TEST_F(DownloadRepositoryTest, RestartsWhenTheServerIgnoresTheRange) {
    // Sends the whole body with status 200 whatever range was asked for, and in chunks, so no
    // length is announced.
    server.get("/movie/u/p/42.mp4", [this](const httplib::Request&, httplib::Response& response) {
        response.status = 200;
        response.set_chunked_content_provider("video/mp4", [this](std::size_t, httplib::DataSink& sink) {
            sink.write(body.data(), body.size());
            sink.done();
            return true;
        });
    });
    fs::create_directories(part("p1", "42").parent_path());
    // The filler is unlike the real content. If the full answer were appended to it, the file
    // would begin with 5000 wrong bytes and the comparison would fail.
    std::ofstream(part("p1", "42"), std::ios::binary) << std::string(5'000, 'x');
    repository->start();
    repository->enqueue({movie("p1", "42")});
    ASSERT_TRUE(waitFor(id42, DownloadState::COMPLETED));
    // The range was requested, so the fresh start comes from the answer and not from overlooking
    // the part file.
    EXPECT_EQ(server.requests().back().header("range"), "bytes=5000-");
    EXPECT_TRUE(test::readFile(*repository->get(id42)->filePath) == body) << "file differs from the served body";
}

// With the whole body in the part file, the requested range starts right behind the last byte and
// the server answers 416. That is taken as finished, and the total comes out as the size of the
// file.
TEST_F(DownloadRepositoryTest, RangeBeyondTheEndCompletesFromThePartFile) {
    server.get("/movie/u/p/42.mp4", [](const httplib::Request&, httplib::Response& response) {
        response.status = 416;
    });
    fs::create_directories(part("p1", "42").parent_path());
    std::ofstream(part("p1", "42"), std::ios::binary) << body;
    repository->start();
    repository->enqueue({movie("p1", "42")});
    ASSERT_TRUE(waitFor(id42, DownloadState::COMPLETED));
    EXPECT_TRUE(test::readFile(*repository->get(id42)->filePath) == body) << "file differs from the served body";
    EXPECT_EQ(repository->get(id42)->totalBytes, static_cast<long long>(body.size()));
}

TEST_F(DownloadRepositoryTest, RefusalsAndErrorPagesFailTheDownload) {
    struct Case {
        const char* name;
        int status;
        const char* contentType;
        std::string error;
    };
    // The body is the same in every case, so status and content type alone decide. The type is
    // recognised with a charset behind it and in capital letters. All of these fail at once,
    // unlike the 503 answers of the next test, which lead to a wait.
    const std::vector<Case> cases = {
        {"html page", 200, "text/html; charset=utf-8", "The provider returned an error page instead of the video."},
        {"plain text", 200, "TEXT/plain", "The provider returned an error page instead of the video."},
        {"refused", 403, "video/mp4",
         "The provider refused the download (HTTP 403). Another device may be using the connection."},
        {"gone", 404, "video/mp4", "The provider no longer offers this title."},
        {"other", 500, "video/mp4", "The provider returned HTTP 500."},
    };
    repository->start();
    for (const auto& c : cases) {
        // The case is captured by value, because the handler stays registered after this round of
        // the loop.
        server.get("/movie/u/p/42.mp4", [c](const httplib::Request&, httplib::Response& response) {
            response.status = c.status;
            response.set_content("<html>Account expired</html>", c.contentType);
        });
        // Clears the row of the previous case so that each one starts fresh; in the first round
        // there is nothing to remove.
        repository->remove({id42});
        repository->enqueue({movie("p1", "42")});
        ASSERT_TRUE(waitFor(id42, DownloadState::FAILED)) << c.name;
        EXPECT_EQ(repository->get(id42)->error, c.error) << c.name;
        // The error page must not end up under the name of a finished video.
        EXPECT_FALSE(fs::exists(dir / "downloads/p1/MOVIE-42.mp4")) << c.name;
    }
}

TEST_F(DownloadRepositoryTest, BusyProviderBacksOffOneTwoFourMinutesUpToThirty) {
    std::atomic<int> busyAnswers{9};
    server.get("/movie/u/p/42.mp4", [&](const httplib::Request&, httplib::Response& response) {
        // fetch_sub returns the value before the subtraction, so the answers 9 down to 1 are busy
        // and the tenth request gets the file.
        if (busyAnswers.fetch_sub(1) > 0) {
            response.status = 503;
            return;
        }
        response.set_content(body, "video/mp4");
    });
    repository->start();
    repository->enqueue({movie("p1", "42")});
    // The waits add up to 151 minutes on the fake clock; the 30 seconds limit only the real time
    // of the test.
    ASSERT_TRUE(waitFor(id42, DownloadState::COMPLETED, 30s));
    std::vector<long long> waits;
    for (const auto& report : reports) {
        if (report.retryAt) {
            EXPECT_EQ(report.waitReason, DownloadWait::provider);
            waits.push_back(*report.retryAt);
        }
    }
    // Each wait is reported when the clock stands where the previous one ended.
    std::vector<long long> minutes;
    long long previous = FakeClock::defaultStartMs;
    for (auto at : waits) {
        minutes.push_back((at - previous) / 60'000);
        previous = at;
    }
    // The wait doubles from one minute. After 16 it would be 32, which is cut to 30 and stays
    // there.
    EXPECT_EQ(minutes, (std::vector<long long>{1, 2, 4, 8, 16, 30, 30, 30, 30}));
    EXPECT_EQ(server.requestCount("/movie/u/p/42.mp4"), 10u);
}

TEST_F(DownloadRepositoryTest, DroppedConnectionKeepsThePartAndRetriesLater) {
    std::atomic<int> answers{0};
    server.get("/movie/u/p/42.mp4", [&](const httplib::Request& request, httplib::Response& response) {
        // Only the first request is cut off; later ones get the normal answer.
        if (answers++ == 0) {
            // Announces the whole file, sends a third of it and hangs up.
            response.set_content_provider(body.size(), "video/mp4",
                                          [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              // Returning false breaks the transfer: 300000 bytes
                                              // were announced, and it stops once 100000 have been
                                              // sent.
                                              if (offset >= 100'000) return false;
                                              sink.write(body.data(), 100'000);
                                              return true;
                                          });
            return;
        }
        // Proves that the second attempt continues after the bytes kept from the first.
        EXPECT_EQ(request.get_header_value("Range"), "bytes=100000-");
        response.set_content(body, "video/mp4");
    });
    // What the wait looks like when it begins (the fake clock ends it as soon as the loop idles).
    std::optional<Download> waiting;
    std::uintmax_t partSize = 0;
    repository->listen([&](const DownloadActivity& activity) {
        // Keeps the first wait only, so later reports cannot overwrite what was recorded.
        if (!activity.retryAt || waiting) return;
        EXPECT_EQ(activity.waitReason, DownloadWait::network);
        EXPECT_EQ(*activity.retryAt - clock.nowMs(), 60'000);
        // Row and file size are taken inside the callback, since the retry changes both soon
        // afterwards.
        waiting = repository->get(id42);
        partSize = fs::file_size(part("p1", "42"));
    });
    repository->start();
    repository->enqueue({movie("p1", "42")});
    ASSERT_TRUE(runLoopUntil([&] { return waiting.has_value(); }));
    // A lost connection does not fail the download: the row stays queued and the error text only
    // explains the wait.
    EXPECT_EQ(waiting->state, DownloadState::QUEUED);
    EXPECT_EQ(waiting->error, "Connection lost. Resuming when possible.");
    EXPECT_EQ(partSize, 100'000u);
    // The fake clock runs the one-minute wait out as soon as the loop is idle.
    ASSERT_TRUE(waitFor(id42, DownloadState::COMPLETED));
    EXPECT_TRUE(test::readFile(*repository->get(id42)->filePath) == body) << "file differs from the served body";
}

TEST_F(DownloadRepositoryTest, PlaybackHoldSendsThePlaylistBackAndTheQueueMovesOn) {
    // A slow transfer: 8 KB every 20 ms, so it is still running when playback starts.
    const std::string big = videoBytes(2'000'000);
    // 2,000,000 bytes in pieces of 8192 take 245 writes, so at 20 ms each the transfer lasts
    // almost five seconds.
    server.get("/movie/u/p/42.mp4", [&](const httplib::Request&, httplib::Response& response) {
        // The server applies a requested range itself: `offset` is the file offset.
        response.set_content_provider(big.size(), "video/mp4",
                                      [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          server.pause(20ms);
                                          // The min shortens the last write, where only 1152 bytes
                                          // are left.
                                          return sink.write(big.data() + offset, std::min<std::size_t>(8192, big.size() - offset));
                                      });
    });
    serveMovie("p", "7", body);
    repository->start();
    repository->enqueue({movie("p1", "42"), movie("p2", "7")});
    ASSERT_TRUE(runLoopUntil([&] { return repository->activity().activeId == id42; }));
    // Waits for bytes on disk as well, so that the hold interrupts a transfer that has something
    // to keep.
    ASSERT_TRUE(runLoopUntil([&] { return fs::exists(part("p1", "42")) && fs::file_size(part("p1", "42")) > 0; }));

    // Holding p1 stops its running download and keeps its titles waiting, while the queue goes on
    // with p2.
    repository->setPlaybackHold("p1");
    EXPECT_TRUE(waitFor(id42, DownloadState::QUEUED, 3s));
    EXPECT_TRUE(waitFor("p2:MOVIE:7", DownloadState::COMPLETED));
    EXPECT_EQ(repository->get(id42)->state, DownloadState::QUEUED);
    // Making way for playback is not an error, so none is stored.
    EXPECT_EQ(repository->get(id42)->error, std::nullopt);
    // Read after the other download has finished, when this transfer has long stopped; the resume
    // below must start at exactly this size.
    const auto kept = fs::file_size(part("p1", "42"));
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(repository->activity().heldPlaylistId, "p1");

    repository->setPlaybackHold(std::nullopt);
    // The slow handler still applies to the remainder, hence the longer limit.
    ASSERT_TRUE(waitFor(id42, DownloadState::COMPLETED, 60s));
    EXPECT_EQ(server.requests().back().header("range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_TRUE(test::readFile(*repository->get(id42)->filePath) == big) << "file differs from the served body";
}

TEST_F(DownloadRepositoryTest, RemovingAPlaylistRemovesItsRowsAndDirectoryOnly) {
    auto series = movie("p1", "77", ContentKind::SERIES);
    series.artworkUrl = server.url("/poster.png");
    auto episode = movie("p1", "42", ContentKind::EPISODE);
    episode.parentId = series.id;
    // Episodes are fetched below /series/ instead of /movie/, so the fixture's address for 42 does
    // not serve this one.
    server.get("/series/u/p/42.mp4", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, "video/mp4");
    });
    repository->start();
    repository->enqueue({episode}, series);
    repository->enqueue({movie("p2", "7")});
    serveMovie("p", "7", body);
    ASSERT_TRUE(waitFor(episode.id.str(), DownloadState::COMPLETED));
    ASSERT_TRUE(waitFor("p2:MOVIE:7", DownloadState::COMPLETED));
    // The series poster is kept once in the playlist's folder under the id of the series, so it
    // has to disappear with that folder.
    EXPECT_TRUE(fs::exists(dir / "downloads/p1/SERIES-77.art"));

    runUntilComplete(repository->removePlaylist("p1"));
    EXPECT_FALSE(repository->get(episode.id.str()));
    EXPECT_FALSE(fs::exists(dir / "downloads/p1"));
    EXPECT_TRUE(repository->local("p2:MOVIE:7"));

    // Ids that are not one path segment reach no file: not the downloads directory itself, not
    // its parent, not another playlist's folder.
    fs::create_directories(dir / "downloads/a");
    std::ofstream(dir / "downloads/a/b") << "keep";
    // Joined to the downloads directory, ".." would reach the folder with the database, "", "."
    // and "p2/.." the downloads directory itself, "a/b" the file made above, and "../downloads/p2"
    // the folder of p2.
    for (const char* id : {"..", "a/b", "", ".", "p2/..", "../downloads/p2"}) {
        runUntilComplete(repository->removePlaylist(id));
    }
    EXPECT_TRUE(fs::exists(dir / "zuno.db"));
    EXPECT_TRUE(fs::exists(dir / "downloads/a/b"));
    EXPECT_TRUE(repository->local("p2:MOVIE:7"));
}

TEST_F(DownloadRepositoryTest, AProcessKilledMidTransferResumesAtTheNextStart) {
    // A row left DOWNLOADING with its part file, as a killed process leaves them.
    fs::create_directories(part("p1", "42").parent_path());
    std::ofstream(part("p1", "42"), std::ios::binary) << body.substr(0, 64'000);
    // Inserted directly, because the repository's own calls would not leave a row in this state
    // without a running transfer.
    database->connection().execute(
        "INSERT INTO downloads (id, playlistId, kind, remoteId, title, subtitle, description, extension, state, "
        "position, bytesDownloaded, totalBytes, createdAt) VALUES "
        "('p1:MOVIE:42', 'p1', 'MOVIE', '42', 't', '', '', 'mp4', 'DOWNLOADING', 1, 64000, 300000, 1)");
    // A new repository stands for the restarted process. Nothing is enqueued afterwards: start()
    // alone must find the row and go on with it.
    makeRepository();
    repository->start();
    ASSERT_TRUE(waitFor(id42, DownloadState::COMPLETED));
    EXPECT_EQ(server.requests().back().header("range"), "bytes=64000-");
    EXPECT_TRUE(test::readFile(*repository->get(id42)->filePath) == body) << "file differs from the served body";
}

TEST_F(DownloadRepositoryTest, TitlesWhoseRemoteIdsNameOneFileKeepFilesOfTheirOwn) {
    // Two rows naming stream 42 (one under another id), and two remote ids that clean to one name.
    serveMovie("p", "a b", body.substr(0, 1000));
    serveMovie("p", "a_b", body.substr(1000, 2000));
    auto twin = movie("p1", "42");
    // Same playlist and remote id but a different row id, so both rows are fetched from one
    // address and would share one file name.
    twin.id = "p1:MOVIE:42:copy";
    // A file finished before, at the name the plain rule gives: its row keeps reading it.
    fs::create_directories(dir / "downloads/p1");
    std::ofstream(dir / "downloads/p1/MOVIE-a_b.mp4") << "earlier";
    database->connection().execute(
        "INSERT INTO downloads (id, playlistId, kind, remoteId, title, subtitle, description, extension, state, "
        "position, bytesDownloaded, totalBytes, createdAt, filePath) VALUES ('p1:MOVIE:old', 'p1', 'MOVIE', 'a_b', "
        "'t', '', '', 'mp4', 'COMPLETED', 1, 7, 7, 1, '" + (dir / "downloads/p1/MOVIE-a_b.mp4").string() + "')");
    repository->start();
    repository->enqueue({movie("p1", "42"), twin, movie("p1", "a b"), movie("p1", "a_b")});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {id42, body}, {twin.id.str(), body}, {"p1:MOVIE:a b", body.substr(0, 1000)}, {"p1:MOVIE:a_b", body.substr(1000, 2000)}};
    std::set<std::string> paths;
    for (const auto& [id, bytes] : expected) {
        ASSERT_TRUE(waitFor(id, DownloadState::COMPLETED)) << id;
        const auto done = repository->local(id);
        ASSERT_TRUE(done) << id;
        paths.insert(*done->filePath);
        EXPECT_TRUE(test::readFile(*done->filePath) == bytes) << id << ": another title's bytes";
    }
    // Four different paths for four titles: no two rows share a file.
    EXPECT_EQ(paths.size(), expected.size());
    EXPECT_EQ(test::readFile(*repository->local("p1:MOVIE:old")->filePath), "earlier");

    // The old row goes together with its file, while a_b, whose plain name that file had, keeps
    // its own under another name.
    repository->remove({twin.id.str(), "p1:MOVIE:old"});
    // The files are deleted later, while the loop runs, so their absence has to be waited for.
    EXPECT_TRUE(runLoopUntil([&] { return !fs::exists(dir / "downloads/p1/MOVIE-a_b.mp4"); }));
    EXPECT_TRUE(repository->local(id42)) << "removing the twin took the original's file";
    EXPECT_TRUE(repository->local("p1:MOVIE:a_b"));
}

TEST_F(DownloadRepositoryTest, PauseResumeMoveAndRemove) {
    // The queue is never started in this test, so the states change only through the calls made
    // here.
    repository->enqueue({movie("p1", "1"), movie("p1", "2"), movie("p1", "3")});
    repository->moveToFront("p1:MOVIE:3");
    auto rows = repository->all();
    ASSERT_EQ(rows.size(), 3u);
    // all() lists the rows in queue order, which makes the moved title the first one.
    EXPECT_EQ(rows.front().id, "p1:MOVIE:3");
    repository->pause("p1:MOVIE:1");
    EXPECT_EQ(repository->get("p1:MOVIE:1")->state, DownloadState::PAUSED);
    repository->pauseAll();
    for (const auto& row : repository->all()) EXPECT_EQ(row.state, DownloadState::PAUSED) << row.id;
    repository->resume("p1:MOVIE:2");
    EXPECT_EQ(repository->get("p1:MOVIE:2")->state, DownloadState::QUEUED);
    repository->resumeAll();
    for (const auto& row : repository->all()) EXPECT_EQ(row.state, DownloadState::QUEUED) << row.id;

    fs::create_directories(part("p1", "2").parent_path());
    std::ofstream(part("p1", "2")) << "part";
    // An id without a row is passed over, and the others in the list are still removed.
    repository->remove({"p1:MOVIE:2", "missing"});
    EXPECT_FALSE(repository->get("p1:MOVIE:2"));
    EXPECT_TRUE(runLoopUntil([&] { return !fs::exists(part("p1", "2")); }));
    EXPECT_EQ(repository->all().size(), 2u);
    // The completed download counts with its total of 10 although 5 are recorded as downloaded,
    // and the queued one with the 3 bytes it has so far: 10 + 3 = 13.
    EXPECT_EQ(DownloadRules::usedBytes({Download{.state = DownloadState::COMPLETED, .bytesDownloaded = 5,
                                                       .totalBytes = 10, .filePath = "/x"},
                                             Download{.state = DownloadState::QUEUED, .bytesDownloaded = 3, .totalBytes = 10}}),
              13);
}

}  // namespace
}  // namespace zuno
