// Reading the M3U file chosen on the playlist form: what cannot be a playlist is refused before
// it is read (so nothing hangs or fills memory), and what is read must be text with an entry;
// a playlist in another encoding is read with its bad bytes repaired.

#include "data/providers/m3u/m3u_file_reader.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/event_loop.h"
#include "data/providers/m3u/m3u_parser.h"
#include "data/providers/provider_exception.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotM3u = "The link did not return an M3U playlist.";
constexpr const char* kTooLarge = "The M3U playlist is too large for this device.";
constexpr const char* kNotAFile = "Choose an M3U file, not a folder or a device.";
constexpr const char* kGone = "Choose the M3U file again to refresh this playlist.";

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The refusal of reading `path` on the reader's worker, or "" when it was read.
std::string refusalOf(M3uFileReader& reader, const fs::path& path) {
    try {
        runUntilComplete(reader.read(path.string()));
    } catch (const ProviderException& error) {
        return error.what();
    }
    return "";
}

TEST(M3uFileReader, RefusesWhatIsNoPlaylistAtOnce) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Sparse: 300 MB long without taking the disk space.
    { std::ofstream(dir / "huge.m3u"); }
    fs::resize_file(dir / "huge.m3u", 300ull * 1000 * 1000);
    std::ofstream(dir / "just-over.m3u");
    fs::resize_file(dir / "just-over.m3u", M3uFileReader::maximumBytes + 1);
    writeFile(dir / "binary.m3u",
              "#EXTM3U\n#EXTINF:-1,News\nhttp://tv.example/" + std::string("\xff\xfe\0\x01", 4) + ".ts\n");
    writeFile(dir / "no-entries.m3u", "#EXTM3U\n#EXTINF:-1,A title without an address\n\n# a comment\n");
    writeFile(dir / "empty.m3u", "");
    fs::create_directory(dir / "folder.m3u");

    struct Case {
        const char* name;
        fs::path path;
        const char* message;
    };
    const Case cases[] = {
        {"a FIFO without a writer", dir / "fifo", kNotAFile},
        {"a device that never ends", "/dev/zero", kNotAFile},
        {"a 300 MB file", dir / "huge.m3u", kTooLarge},
        {"one byte over the limit", dir / "just-over.m3u", kTooLarge},
        {"binary bytes", dir / "binary.m3u", kNotM3u},
        {"a playlist without entries", dir / "no-entries.m3u", kNotM3u},
        {"an empty file", dir / "empty.m3u", kNotM3u},
        {"a folder", dir / "folder.m3u", kNotAFile},
        {"a file that is gone", dir / "gone.m3u", kGone},
    };
    M3uFileReader reader;
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(refusalOf(reader, c.path), c.message) << c.name;
        // Refused before reading, not after: the bound only guards against a hang.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name;
    }
}

TEST(M3uFileReader, ReadsAPlaylistInAnotherEncodingWithItsBadBytesRepaired) {
    test::TempDir dir;
    writeFile(dir / "latin1.m3u", "#EXTM3U\n#EXTINF:-1,Caf\xe9\nhttp://tv.example/1.ts\n");
    const M3uFile file = M3uFileReader::readNow((dir / "latin1.m3u").string());
    EXPECT_EQ(file.text, "#EXTM3U\n#EXTINF:-1,Caf\uFFFD\nhttp://tv.example/1.ts\n");
}

TEST(M3uFileReader, KeepsTheNameAndTheWholeTextOfAPlaylist) {
    test::TempDir dir;
    const std::string text = "\xef\xbb\xbf#EXTM3U\r\n#EXTINF:-1 tvg-id=\"n1\",Ünïcødé News\r\nhttp://tv.example/1.ts\r\n";
    writeFile(dir / "mine.m3u8", text);
    const M3uFile file = M3uFileReader::readNow((dir / "mine.m3u8").string());
    EXPECT_EQ(file.name, "mine.m3u8");
    EXPECT_EQ(file.text, text);

    // Through a link, as a chooser may hand over.
    fs::create_symlink(dir / "mine.m3u8", dir / "link.m3u");
    EXPECT_EQ(M3uFileReader::readNow((dir / "link.m3u").string()).text, text);
}

TEST(M3uFileReader, ReadsARealPlaylistOnItsWorker) {
    const fs::path path = fs::path(ZUNO_TESTDATA_DIR) / "m3u" / "iptv-org-all.m3u";
    ZUNO_SKIP_WITHOUT_TEST_DATA(path);
    M3uFileReader reader;
    const M3uFile file = runUntilComplete(reader.read(path.string()));
    EXPECT_EQ(file.name, "iptv-org-all.m3u");
    EXPECT_EQ(file.text, test::readFile(path));
    EXPECT_GT(parseM3u(file.text).entries.size(), 20000u);
}

}  // namespace
}  // namespace zuno
