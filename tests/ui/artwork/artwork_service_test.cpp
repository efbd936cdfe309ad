// The artwork service against a real loopback host: pictures from files and the network kept in
// memory and on disk, hostile answers (a 200 MB body, a 30 000 × 30 000 picture) refused without
// the process growing, one host never given more than a few connections at once, and pictures
// loaded only for tiles that come into view.

#include "ui/artwork/artwork_service.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/window.h>
#include <unistd.h>
#include <zlib.h>

#include "base/io_transport.h"
#include "base/task_scope.h"
#include "support/loop_wait.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/window_input.h"
#include "ui/controls/art_tile.h"
#include "ui/controls/media_art.h"
#include "ui/controls/rail.h"

namespace zuno {
namespace {

// A 2 × 3 PNG.
std::string pngBytes() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 2, 3);
    // The picture has no alpha channel, so the last byte of the colour has no effect.
    gdk_pixbuf_fill(pixbuf, 0x3DD68CFF);
    gchar* buffer = nullptr;
    gsize size = 0;
    // The first null declines error details, the second ends the variable list of options. The
    // buffer belongs to the caller, so it is copied into the string before g_free().
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

// Appends one PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// checksum covers type and data. For the 13 bytes of IHDR the length is 13, the checksum runs over
// 17 bytes and the chunk takes 25.
void chunk(std::string& png, const char* type, const std::string& data) {
    const auto be32 = [&](unsigned long value) {
        // PNG numbers have the most significant byte first: 30000 is 0x7530 and becomes 00 00 75
        // 30.
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    be32(data.size());
    const std::string typed = std::string(type) + data;
    png += typed;
    be32(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
}

// A valid PNG header for a `width` × `height` RGBA picture, with the start of its pixel rows.
std::string giantPng(unsigned width, unsigned height) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    for (unsigned value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    // The explicit length is needed because the literal contains zero bytes and would otherwise
    // end after the second. With width and height this makes the 13 bytes IHDR must have.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    chunk(png, "IHDR", header);
    // One row of a 30000 pixel wide picture takes 30000 × 4 + 1 = 120001 bytes, so these 64 KiB
    // are not even a full row. Decoded whole, the picture would need 3.6 GB, yet the file stays
    // tiny.
    std::string rows(64 * 1024, '\0');
    uLongf size = compressBound(rows.size());
    std::string packed(size, '\0');
    // `size` goes in as the room available, the worst case from compressBound(), and comes out as
    // the length really used. The resize below cuts the string to that.
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), rows.size());
    packed.resize(size);
    chunk(png, "IDAT", packed);
    return png;
}

// Memory of this process that is in RAM now. The second field of statm counts pages, hence the
// multiplication; if the file cannot be read the result is 0.
long residentBytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Runs the event loop until the load has finished, so tests can be written in sequence. A refused
// picture comes back as an empty pointer, not as an exception.
Glib::RefPtr<Gdk::Pixbuf> load(ArtworkService& service, const std::string& address) {
    return runUntilComplete(service.load(address));
}

TEST(ArtworkService, LoadsFileAndHttpPicturesAndKeepsThemInMemoryAndOnDisk) {
    test::TempDir dir;
    const std::string png = pngBytes();
    test::LoopbackServer server;
    server.get("/poster.png", [&png](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    IoTransport transport;
    ArtworkService service(&transport, dir / "artwork");
    std::ofstream(dir / "local.png", std::ios::binary) << png;

    const struct {
        const char* name;
        std::string address;
        bool loads;
    } rows[] = {
        {"empty", "", false},
        {"ftp", "ftp://example.com/a.png", false},
        {"smb", "smb://server/share/a.png", false},
        {"relative", "posters/a.png", false},
        {"missing file", "file://" + (dir / "none.png").string(), false},
        {"not found", server.url("/missing.png"), false},
        {"file", "file://" + (dir / "local.png").string(), true},
        {"http", server.url("/poster.png"), true},
    };
    // The last row fetches /poster.png for the first time. That is the single request the count at
    // the end allows.
    for (const auto& row : rows) EXPECT_EQ(static_cast<bool>(load(service, row.address)), row.loads) << row.name;

    // Memory first, then the disk copy: no second request.
    const std::string http = server.url("/poster.png");
    EXPECT_TRUE(service.cached(http));
    EXPECT_TRUE(std::filesystem::exists(service.diskPath(http)));
    // Leaves the copy on disk as the only one, so the next load has to use it. Going back to the
    // network would raise the count to 2.
    service.clearMemory();
    EXPECT_TRUE(load(service, http));
    EXPECT_EQ(server.requestCount("/poster.png"), 1u);
}

TEST(ArtworkService, RefusesHugeBodiesAndPicturesWithoutGrowingPastTheCap) {
    test::LoopbackServer server;
    constexpr std::size_t kHuge = 200u << 20;
    // Streamed without a length, and announced with one.
    std::atomic<std::size_t> streamed{0};
    server.get("/streamed.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("image/png", [&](std::size_t, httplib::DataSink& sink) {
            static const std::string piece(1u << 20, 'x');
            // Ends the body properly after 200 MB, so a client without a cap would receive all of
            // it and fail the checks below instead of hanging.
            if (streamed >= kHuge) {
                sink.done();
                return true;
            }
            streamed += piece.size();
            // Once the client has closed the connection the write fails, and returning false ends
            // the transfer. The piece was counted before the write, so `streamed` can be slightly
            // ahead of what was sent.
            return sink.write(piece.data(), piece.size());
        });
    });
    server.get("/announced.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(kHuge, "image/png", [](std::size_t, std::size_t length, httplib::DataSink& sink) {
            static const std::string piece(1u << 20, 'y');
            // `length` is what is still owed of the announced size. The server calls again with a
            // new offset until all of it is sent or a write fails.
            return sink.write(piece.data(), std::min(length, piece.size()));
        });
    });
    // Only a few bytes travel, so the cap on the body cannot catch this one. It has to be refused
    // for the size its header declares.
    const std::string giant = giantPng(30000, 30000);
    server.get("/giant.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(giant, "image/png"); });

    test::TempDir dir;
    IoTransport transport;
    ArtworkService service(&transport, dir / "artwork");
    // Measured once the server, transport and service exist, so their own memory does not count as
    // growth.
    const long before = residentBytes();
    for (const char* path : {"/streamed.png", "/announced.png", "/giant.png"}) {
        EXPECT_FALSE(load(service, server.url(path))) << path;
    }
    const long grown = residentBytes() - before;
    // The server runs in this same process, so its pieces and buffers are part of the growth. The
    // factor of three leaves room for that and is still far below the 3.6 GB of the decoded
    // picture.
    EXPECT_LT(grown, 3 * static_cast<long>(service.limits().maxBodyBytes)) << grown / (1 << 20) << " MB";
    // Half of the 200 MB, not the exact cap, because socket buffers accept data that the client
    // never reads.
    EXPECT_LT(streamed.load(), kHuge / 2) << "the transfer stopped at the cap";
    EXPECT_FALSE(std::filesystem::exists(service.diskPath(server.url("/giant.png"))));

    // The same refusal for a file on disk.
    std::ofstream(dir / "giant.png", std::ios::binary) << giant;
    EXPECT_FALSE(load(service, "file://" + (dir / "giant.png").string()));
}

TEST(ArtworkService, OneHostNeverGetsMoreThanItsConnectionsAndDroppedLoadsPassTheirTurn) {
    const std::string png = pngBytes();
    test::LoopbackServer server("127.0.0.1", 32);
    std::atomic<int> active{0}, peak{0};
    server.fallback([&](const httplib::Request&, httplib::Response& res) {
        const int now = ++active;
        int seen = peak.load();
        // Raises `peak` to `now` unless another handler thread has already stored more. A failed
        // exchange reloads `seen`: with now = 3 and seen = 2, if another thread stores 4 first,
        // seen becomes 4 and the loop ends.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        // Holds each request open long enough for others to overlap with it. With instant answers
        // the peak could stay at 1 whatever the limit.
        server.pause(std::chrono::milliseconds(15));
        --active;
        res.set_content(png, "image/png");
    });
    test::TempDir dir;
    IoTransport transport;
    ArtworkService service(&transport, dir / "artwork");

    // Loads that are dropped while they wait give their turns on.
    {
        TaskScope dropped;
        // The lambda object dies with this statement while its coroutine lives on, so it captures
        // nothing. What the coroutine needs comes in as parameters, and the address is taken by
        // value so that the coroutine keeps its own copy.
        for (int i = 0; i < 20; ++i) dropped.spawn([](ArtworkService& s, std::string a) -> Task<void> { co_await s.load(a); }(service, server.url("/dropped/" + std::to_string(i) + ".png")), "load");
        // The condition is never true, so this simply runs the loop for 5 ms. That is shorter than
        // the 15 ms an answer takes, so the loads are dropped while still under way or waiting.
        test::runLoopUntil([] { return false; }, std::chrono::milliseconds(5));
    }
    // The server finishes the answers nobody waits for any more before counting starts.
    ASSERT_TRUE(test::runLoopUntil([&] { return active == 0; }));
    // Forgets the peak of the dropped loads, so the limits below judge only the second batch.
    peak = 0;

    TaskScope loads;
    int pictures = 0;
    // Each address is different, so no picture can come from memory or disk and all 200 need a
    // request.
    for (int i = 0; i < 200; ++i) {
        loads.spawn([](ArtworkService& s, std::string address, int& count) -> Task<void> {
            if (co_await s.load(address)) ++count;
        }(service, server.url("/poster/" + std::to_string(i) + ".png"), pictures), "load");
    }
    // If dropped loads kept their turns, the loads waiting here would be held up and the count
    // would not reach 200 in time.
    EXPECT_TRUE(test::runLoopUntil([&] { return pictures == 200; }, std::chrono::seconds(30)));
    EXPECT_EQ(pictures, 200);
    EXPECT_LE(peak.load(), service.limits().connectionsPerHost);
    // Loading one picture after another would also respect the limit, so a lower bound is needed
    // too.
    EXPECT_GE(peak.load(), 2) << "loads of one host still overlap";
}

TEST(ArtworkService, OnlyTilesThatComeIntoViewLoad) {
    const std::string png = pngBytes();
    test::LoopbackServer server;
    server.fallback([&](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    test::TempDir dir;
    IoTransport transport;
    ArtworkService service(&transport, dir / "artwork");

    Gtk::Window window;
    Rail rail("Favorites");
    window.add(rail);
    std::vector<std::string> keys;
    for (int i = 0; i < 50; ++i) keys.push_back(std::to_string(i));
    rail.update(
        keys, 150,
        [&](std::size_t) {
            auto tile = std::make_unique<ArtTile>(ArtTile::Shape::poster, 150);
            tile->setArtwork(&service);
            return tile;
        },
        [&](Gtk::Widget& widget, std::size_t i) {
            // The cast relies on the callback above, which makes nothing but ArtTile. That one
            // also sets the service, so it is in place before an address is bound.
            static_cast<ArtTile&>(widget).bind({.title = keys[i], .artwork = server.url("/poster/" + keys[i] + ".png")});
        });
    test::showWindow(window, 800, 400);
    // A tile the rail has not made yet is a null pointer and counts as not loaded.
    const auto loaded = [&](int i) {
        auto* tile = static_cast<ArtTile*>(rail.madeTileAt(i));
        return tile != nullptr && tile->art().hasPicture();
    };
    ASSERT_TRUE(test::waitUntil([&] { return loaded(0); }));
    // Gives tiles out of view time to ask for their pictures if they were going to. Counting at
    // once could pass too early.
    test::pause(std::chrono::milliseconds(100));
    // A window 800 wide shows at most 800 / 150 = 5.3 tiles, so five whole ones and part of a
    // sixth.
    EXPECT_LE(server.requestCount(), 6u) << "only the tiles in view";
    EXPECT_FALSE(loaded(49));

    auto adjustment = rail.scroller().get_hadjustment();
    // The furthest scroll position is the upper end less one page. Jumping there passes over the
    // tiles in the middle.
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    EXPECT_TRUE(test::waitUntil([&] { return loaded(49); })) << "the last tile loads once it is in view";
    // About six tiles at each end make 12 requests. Staying below 20 shows that the tiles jumped
    // over were not loaded.
    EXPECT_LT(server.requestCount(), 20u);
}

}  // namespace
}  // namespace zuno
