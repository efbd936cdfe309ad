// Fuzz target: the M3U parser fed in pieces. The input's last bytes choose where the text is
// cut (as a download hands it over), the rest is the playlist. Whatever the cuts, the list must
// equal the one parsed from the whole text in one push.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "data/providers/m3u/m3u_parser.h"

namespace {

std::string describe(const zuno::M3uList& list) {
    std::string out;
    for (const zuno::M3uEntry& entry : list.entries) {
        out.append(entry.name()).append("|").append(entry.url()).append("|").append(entry.group());
        out.append("|").append(entry.logo().value_or("-")).append("|").append(entry.tvgId().value_or("-"));
        out.append("|").append(zuno::name(entry.kind())).append("|").append(entry.show().value_or("-"));
        out += "|" + std::to_string(entry.season()) + "|" + std::to_string(entry.episode()) + "|";
        out.append(entry.afterEpisodeMarker()).append("\n");
    }
    for (const std::string& url : list.guideUrls) out.append("guide ").append(url).append("\n");
    out += list.truncated ? "truncated" : "complete";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::size_t> pieces(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (std::size_t& piece : pieces) piece = input.ConsumeIntegralInRange<std::size_t>(0, 300);
    const std::string text = input.ConsumeRemainingBytesAsString();

    zuno::M3uParser parser;
    std::string_view rest = text;
    for (std::size_t i = 0; !rest.empty(); ++i) {
        // The chosen piece sizes in turn, then the remainder at once; a zero size is an empty push.
        const std::size_t piece = i < pieces.size() ? pieces[i] : rest.size();
        parser.push(rest.substr(0, piece));
        rest.remove_prefix(std::min(piece, rest.size()));
    }
    const zuno::M3uList inPieces = parser.finish();
    if (describe(inPieces) != describe(zuno::parseM3u(text))) std::abort();
    return 0;
}
