/*
 * Loads M3U files from disk and checks both outcomes: a path that is no readable regular file ends
 * in a ProviderException with a message the user can act on, and a playlist in another encoding
 * comes back as valid UTF-8. outcomeOf turns the exception into a string, so that the refusals fit
 * in one table. The encoding test compares the loaded text with what the parser makes of the raw
 * bytes.
 */
#include "data/providers/m3u/m3u_file.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/text.h"
#include "data/providers/m3u/m3u_parser.h"
#include "data/providers/provider_exception.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

// The text of the ProviderException that reading `path` ends with, or "read".
std::string outcomeOf(const std::string& path) {
    try {
        loadM3uFile(path);
    } catch (const ProviderException& error) {
        return error.what();
    }
    return "read";
}

TEST(M3uFileTest, OnlyARegularFileIsReadAndEveryRefusalSaysWhy) {
    test::TempDir dir;
    const std::string fifo = (dir / "list.m3u").string();
    // With no writer, an ordinary blocking open of this FIFO would wait for ever, so it has to be
    // refused without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char* name;
        std::string path;
        std::string outcome;
    };
    const Row rows[] = {
        {"missing", (dir / "missing.m3u").string(), "Choose the M3U file again to refresh this playlist."},
        {"below a file", "/etc/hostname/list.m3u", "Choose the M3U file again to refresh this playlist."},
        {"a folder", dir.path().string(), "Choose an M3U file, not a folder or a device."},
        {"a FIFO without a writer", fifo, "Choose an M3U file, not a folder or a device."},
        {"a device", "/dev/zero", "Choose an M3U file, not a folder or a device."},
        // A regular file whose reading fails (even for root).
        {"a file that cannot be read", "/proc/self/mem", "The M3U file could not be read. Check that it may be opened."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(outcomeOf(row.path), row.outcome);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
}

TEST(M3uFileTest, TextAndNameInAnotherEncodingAreRepairedAsTheParserReadsThem) {
    test::TempDir dir;
    const std::string raw = "#EXTM3U\n#EXTINF:-1 group-title=\"Actualit\xE9s\",Cha\xEEne\nhttp://tv.example/live/1.ts\n";
    const std::string name = "liste-\xE9t\xE9.m3u";
    std::ofstream(dir / name, std::ios::binary) << raw;

    const M3uFile file = loadM3uFile((dir / name).string());
    // Each lone E9 byte becomes one U+FFFD, written EF BF BD, so the name gets two of them and
    // keeps its ASCII letters.
    EXPECT_EQ(file.name, "liste-\xEF\xBF\xBDt\xEF\xBF\xBD.m3u");
    EXPECT_EQ(file.text, text::sanitizeUtf8(raw));
    const M3uList read = parseM3u(file.text);
    const M3uList parsed = parseM3u(raw);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].name(), parsed.entries[0].name());
    EXPECT_EQ(read.entries[0].group(), parsed.entries[0].group());

    // Repairing in memory must give the same value as loading from disk, and a second repair must
    // change nothing.
    EXPECT_EQ(repairedM3uFile(M3uFile{name, raw}), file);
    EXPECT_EQ(repairedM3uFile(file), file) << "valid text stays as it is";
}

}  // namespace
}  // namespace zuno
