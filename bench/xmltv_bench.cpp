// Guide import figures. Every guide the program reads is refused past 67 108 864 characters;
// the parse and memory figures lift that limit to measure the reader on larger guides, and the
// database import stays under it (60 MB). The guides are synthetic, built from the programme blocks of a real
// guide (../shared/testdata/xmltv, 8 666 programmes over four days) repeated with their times
// shifted by whole copies of its span, so only the copies near "now" fall in the kept window, as
// in a long real guide.
//   BM_ParseGuide/plain, /gzip: a 100 MB guide (in memory, gzip made beforehand) through the
//     reader in 64 KiB pieces; bytes/s counts the uncompressed text.
//   BM_ImportGuideIntoDatabase/plain, /gzip: a 60 MB guide served by a loopback guide host and
//     imported by GuideRepository for an M3U playlist: download, gunzip and parse on the
//     download's reader thread, one transaction on the writer thread. maxStallMs is the longest
//     gap of a 5 ms loop timer meanwhile.
//   BM_ImportGuideFirstRun/plain, /gzip: the same import once in a new process (7 times), the
//     first import after start; with the CPU time and how much the peak resident set grew.
//   BM_GuidePeakMemory: a 1 GB guide generated while it is read (never held), in a fresh
//     process; peakGrowthMB is how much the peak resident set grew.
//   BM_GuidePeakMemoryFullWindow: the same for a guide whose every programme is in the window,
//     just under the 100 000-programme limit: the most a guide can leave in memory.

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "bench_support.h"
#include "loop_stall.h"
#include "data/catalog/guide_repository.h"
#include "data/catalog/xmltv_body_reader.h"
#include "data/catalog/xmltv_client.h"
#include "data/catalog/xmltv_date.h"
#include "data/catalog/xmltv_gunzip.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/m3u/m3u_client.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/xtream/http_xtream_client.h"
#include "data/storage/app_database.h"
#include "support/fake_clock.h"
#include "support/guide_host.h"
#include "support/temp_dir.h"
#include "support/xmltv_time.h"

namespace zuno {
namespace {

constexpr std::size_t pieceBytes = 65536;
constexpr std::size_t hundredMb = 100 * 1000 * 1000;
constexpr std::size_t sixtyMb = 60 * 1000 * 1000;
constexpr std::size_t noLimit = std::numeric_limits<std::size_t>::max();
constexpr std::size_t oneGb = 1000 * 1000 * 1000;
constexpr long long dayMs = 86400000;

// One <programme> element of the real guide: its text with the times cut out.
struct Block {
    std::string beforeStart;  // "<programme start=\""
    long long start = 0;
    std::string betweenTimes;  // " +0000\" stop=\""
    long long stop = 0;
    std::string rest;  // " +0000\" channel=...>...</programme>\n"
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string text;
    GunzipIfNeeded gunzip([&](std::string_view piece) { text.append(piece); });
    gunzip.feed(bytes.str());
    gunzip.finish();
    return text;
}

// The digits of a time stamp; the real guide's own zone text stays around them.
std::string stamp(long long ms) { return zuno::test::xmltvTime(ms).substr(0, 14); }

// The real guide's programme blocks, its first start and its span rounded up to whole days.
struct Source {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    std::vector<Block> blocks;
    long long first = 0;
    long long span = 0;
    std::size_t copyBytes = 0;  // one copy of all blocks as generated

    Source() {
        const std::string text =
            readAll(std::string(ZUNO_TESTDATA_DIR) + "/xmltv/de-takealug-michaz1988-guide.xml");
        long long last = 0;
        first = std::numeric_limits<long long>::max();
        for (std::size_t at = text.find("<programme "); at != std::string::npos;
             at = text.find("<programme ", at + 1)) {
            const std::size_t end = text.find("</programme>", at) + 12;
            const std::string element = text.substr(at, end - at);
            const std::size_t startAt = element.find("start=\"") + 7;
            const std::size_t stopAt = element.find("stop=\"") + 6;
            Block block;
            block.beforeStart = element.substr(0, startAt);
            block.start = *XmlTv::date(element.substr(startAt, 20));
            block.betweenTimes = element.substr(startAt + 14, stopAt - startAt - 14);
            block.stop = *XmlTv::date(element.substr(stopAt, 20));
            block.rest = element.substr(stopAt + 14) + "\n";
            copyBytes += block.beforeStart.size() + block.betweenTimes.size() + block.rest.size() + 28;
            first = std::min(first, block.start);
            last = std::max(last, block.stop);
            blocks.push_back(std::move(block));
        }
        span = ((last - first) / dayMs + 1) * dayMs;
    }
    // "Now" of the generated guides: a day into the first copy.
    long long now() const { return first + dayMs + dayMs / 2; }
};

const Source& source() {
    static const Source shared;
    return shared;
}

// Produces a guide of about `size` bytes piece by piece, copy after copy of the real blocks.
class GuideGenerator {
public:
    // `spread`: each copy moves on by the real guide's span (else all copies share its times,
    // so every copy lands in the window).
    explicit GuideGenerator(std::size_t size, bool spread = true) : size_(size), spread_(spread) {}

    // The next piece of at least pieceBytes (the last may be shorter); empty at the end.
    std::string next() {
        const Source& s = source();
        std::string piece;
        if (produced_ == 0) piece = s.head;
        while (piece.size() < pieceBytes && !ended_) {
            if (produced_ + piece.size() >= size_) {
                piece += "</tv>\n";
                ended_ = true;
                break;
            }
            const Block& block = s.blocks[index_];
            const long long shift = spread_ ? copy_ * s.span : 0;
            piece += block.beforeStart;
            piece += stamp(block.start + shift);
            piece += block.betweenTimes;
            piece += stamp(block.stop + shift);
            piece += block.rest;
            if (++index_ == s.blocks.size()) {
                index_ = 0;
                ++copy_;
            }
        }
        produced_ += piece.size();
        return piece;
    }

private:
    std::size_t size_;
    bool spread_;
    std::size_t produced_ = 0;
    std::size_t index_ = 0;
    long long copy_ = 0;
    bool ended_ = false;
};

std::string gzip(const std::string& bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string generate(std::size_t size) {
    GuideGenerator generator(size);
    std::string all;
    for (std::string piece = generator.next(); !piece.empty(); piece = generator.next()) all += piece;
    return all;
}

const std::string& guide100Mb() {
    static const std::string text = generate(hundredMb);
    return text;
}

const std::string& guide60Mb() {
    static const std::string text = generate(sixtyMb);
    return text;
}

const std::string& guide100MbGzip() {
    static const std::string bytes = gzip(guide100Mb());
    return bytes;
}

std::size_t parse(std::string_view body) {
    XmlTvBodyReader reader("p", source().now(), noLimit);
    for (std::size_t at = 0; at < body.size(); at += pieceBytes) reader.feed(body.substr(at, pieceBytes));
    return reader.finish().size();
}

void BM_ParseGuide(benchmark::State& state) {
    const bool compressed = state.range(0) == 1;
    const std::string& body = compressed ? guide100MbGzip() : guide100Mb();
    std::size_t kept = 0;
    for (auto _ : state) kept = parse(body);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * guide100Mb().size()));
    state.counters["programmes"] = static_cast<double>(kept);
    state.counters["bodyMB"] = static_cast<double>(body.size()) / 1e6;
    state.SetLabel(compressed ? "gzip" : "plain");
}
BENCHMARK(BM_ParseGuide)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A loopback guide host with the 60 MB guide and a one-channel playlist that points at it.
class GuideServer {
public:
    explicit GuideServer(bool compressed) {
        guideUrl_ = host_.serve(compressed ? "/guide.xml.gz" : "/guide.xml", guide60Mb(),
                                compressed ? test::GuideHost::Encoding::gzipFile : test::GuideHost::Encoding::plain);
        host_.provider().setPlaylist("#EXTM3U url-tvg=\"" + guideUrl_ +
                                     "\"\n#EXTINF:-1 tvg-id=\"Das Erste\",Das Erste\nhttp://127.0.0.1:1/1.ts\n");
    }
    std::string playlistUrl() const { return host_.url("/get.php"); }

private:
    test::GuideHost host_;
    std::string guideUrl_;
};

// A new data directory with the playlist of `server` added, ready for its guide import. Everything
// the import uses is made here, so that only the import itself is measured.
class GuideImport {
public:
    explicit GuideImport(const GuideServer& server)
        : id_(runUntilComplete(playlists_.add(PlaylistInput{
              .name = "Guide", .url = server.playlistUrl(), .allowHttp = true, .type = PlaylistType::m3uUrl}))) {}

    // Downloads and imports the guide; returns the number of programmes stored, 0 on failure.
    long long run() {
        runUntilComplete(guide_.sync(id_, true));
        if (guide_.status(id_)->error) return 0;
        auto count = database_->connection().prepare("SELECT COUNT(*) FROM programmes");
        count.step();
        return count.integer(0);
    }

private:
    test::TempDir directory_;
    FakeClock clock_{source().now()};
    KeyValueProviderThrottleStore throttle_{nullptr};
    ProviderRequestGate gate_{throttle_, clock_};
    IoTransport transport_;
    std::unique_ptr<AppDatabase> database_ = AppDatabase::open((directory_ / "zuno.db").string());
    FileKeyCredentialCipher cipher_{directory_.path()};
    HttpXtreamClient xtream_{gate_, transport_.asCall()};
    M3uClient m3u_{gate_, transport_.asCall(), clock_};
    XmlTvClient xmltv_{gate_, transport_.asCall()};
    PlaylistRepository playlists_{*database_, cipher_, xtream_, m3u_, clock_};
    GuideRepository guide_{*database_, cipher_, xmltv_, xtream_, m3u_, playlists_.writer(), clock_};
    std::string id_;
};

void BM_ImportGuideIntoDatabase(benchmark::State& state) {
    const bool compressed = state.range(0) == 1;
    GuideServer server(compressed);
    long long kept = 0;
    double maxStallMs = 0;
    double peakGrowthBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto import = std::make_unique<GuideImport>(server);
        const std::size_t rssBefore = bench::statusBytes("VmRSS:");
        bench::resetPeakRss();
        state.ResumeTiming();

        bench::LoopStallMeter stalls;
        kept = import->run();
        const double longest = stalls.stop();

        state.PauseTiming();
        if (kept == 0) state.SkipWithError("the guide import failed");
        peakGrowthBytes = std::max(peakGrowthBytes, static_cast<double>(bench::statusBytes("VmHWM:") - rssBefore));
        maxStallMs = std::max(maxStallMs, longest);
        import.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * guide60Mb().size()));
    state.counters["programmes"] = static_cast<double>(kept);
    state.counters["maxStallMs"] = maxStallMs;
    state.counters["peakGrowthMB"] = peakGrowthBytes / 1e6;
    state.SetLabel(compressed ? "gzip" : "plain");
}
BENCHMARK(BM_ImportGuideIntoDatabase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The first guide import of a new process: nothing of an earlier import in the allocator, the
// caches or the page tables. The guide is generated and served before the measurement.
bench::FreshRun importGuideFirst(bool compressed) {
    GuideServer server(compressed);
    GuideImport import(server);
    return bench::measureOnce([&import] { return import.run(); }, [](long long kept) { return kept; });
}
const bool registeredImportPlain = bench::registerFreshWork("import-plain", [] { return importGuideFirst(false); });
const bool registeredImportGzip = bench::registerFreshWork("import-gzip", [] { return importGuideFirst(true); });

void BM_ImportGuideFirstRun(benchmark::State& state) {
    const bool compressed = state.range(0) == 1;
    for (auto _ : state) {
        const bench::FreshRun run = bench::runInNewProcess(compressed ? "import-gzip" : "import-plain");
        if (!run.ok || run.count == 0) {
            state.SkipWithError("the guide import failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["cpuMs"] = (run.userSeconds + run.systemSeconds) * 1e3;
        state.counters["peakGrowthMB"] = run.peakGrowthBytes / 1e6;
        state.counters["programmes"] = run.count;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sixtyMb));
    state.SetLabel(compressed ? "gzip" : "plain");
}
BENCHMARK(BM_ImportGuideFirstRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)
    ->UseManualTime();

bench::FreshRun readGigabyteGuide() {
    source();  // the real blocks are loaded before the measurement
    return bench::measureOnce(
        [] {
            XmlTvBodyReader reader("p", source().now(), noLimit);
            GuideGenerator generator(oneGb);
            for (std::string piece = generator.next(); !piece.empty(); piece = generator.next()) reader.feed(piece);
            return reader.finish().size();
        },
        [](std::size_t kept) { return kept; });
}
const bool registered = bench::registerFreshWork("gigabyte", readGigabyteGuide);

// The most a guide can leave in memory: copies at the same times, each in the window, up to
// just under the programme limit.
bench::FreshRun readFullWindowGuide() {
    source();
    // Each copy keeps about 7 860 programmes (those of its blocks inside the window).
    const std::size_t size = 12 * source().copyBytes;
    return bench::measureOnce(
        [size] {
            XmlTvBodyReader reader("p", source().now(), noLimit);
            GuideGenerator generator(size, false);
            for (std::string piece = generator.next(); !piece.empty(); piece = generator.next()) reader.feed(piece);
            return reader.finish().size();
        },
        [](std::size_t kept) { return kept; });
}
const bool registeredFull = bench::registerFreshWork("full-window", readFullWindowGuide);

void BM_GuidePeakMemory(benchmark::State& state) {
    bench::FreshRun run;
    for (auto _ : state) {
        run = bench::runInNewProcess("gigabyte");
        if (!run.ok) state.SkipWithError("the fresh run failed");
        state.SetIterationTime(run.seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * oneGb));
    state.counters["peakGrowthMB"] = run.peakGrowthBytes / 1e6;
    state.counters["programmes"] = run.count;
}
BENCHMARK(BM_GuidePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_GuidePeakMemoryFullWindow(benchmark::State& state) {
    bench::FreshRun run;
    for (auto _ : state) {
        run = bench::runInNewProcess("full-window");
        if (!run.ok) state.SkipWithError("the fresh run failed");
        state.SetIterationTime(run.seconds);
    }
    state.counters["peakGrowthMB"] = run.peakGrowthBytes / 1e6;
    state.counters["programmes"] = run.count;
}
BENCHMARK(BM_GuidePeakMemoryFullWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
}  // namespace zuno

int main(int argc, char** argv) { return zuno::bench::benchmarkMain(argc, argv); }
