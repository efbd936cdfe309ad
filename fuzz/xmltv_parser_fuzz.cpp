// Fuzz target: the guide reader fed in pieces, plain or gzip. The input's first bytes choose
// where the body is cut (as a download hands it over) and whether it is sent compressed; the
// rest is the guide (a gzip seed stays gzip). Whatever the cuts and the compression, the outcome (the programmes, or the
// refusal's type and message) must equal the one of the whole plain text read in one piece, and
// nothing but the reader's own errors may come out.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <zlib.h>

#include "data/catalog/xmltv_body_reader.h"
#include "data/catalog/xmltv_parser.h"
#include "data/providers/provider_exception.h"

namespace {

constexpr long long now = 1704067200000;  // 2024-01-01T00:00:00Z

std::string gzip(const std::string& bytes, int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string outcome(std::string_view body, const std::vector<std::size_t>& pieces) {
    zuno::XmlTvBodyReader reader("p", now);
    try {
        std::string_view rest = body;
        for (std::size_t i = 0; !rest.empty(); ++i) {
            const std::size_t piece = i < pieces.size() ? pieces[i] : rest.size();
            reader.feed(rest.substr(0, piece));
            rest.remove_prefix(std::min(piece, rest.size()));
        }
        std::string out;
        for (const zuno::Programme& p : reader.finish()) {
            out += p.channelId + "|" + std::to_string(p.startsAt) + "|" + std::to_string(p.endsAt) + "|" + p.title +
                   "|" + p.description + "\n";
        }
        return out;
    } catch (const zuno::ProviderException& e) {
        return "provider: " + e.message();
    } catch (const zuno::XmlTvFormatError& e) {
        // Where expat notices a syntax error may depend on the cuts; that it is one may not.
        const std::string message = e.what();
        return "format: " + message.substr(0, message.find(" (line"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool compressed = input.ConsumeBool();
    const int level = input.ConsumeIntegralInRange<int>(0, 9);
    std::vector<std::size_t> pieces(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (std::size_t& piece : pieces) piece = input.ConsumeIntegralInRange<std::size_t>(0, 300);
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::string whole = outcome(text, {});
    // A text that is itself gzip is read as such either way; compressing it again would make a
    // body that is only unpacked once, which the whole read cannot be compared with.
    const bool textIsGzip = text.size() >= 2 && text[0] == '\x1f' && text[1] == '\x8b';
    const std::string body = compressed && !textIsGzip ? gzip(text, level) : text;
    const std::string inPieces = outcome(body, pieces);
    if (whole != inPieces) {
        std::fprintf(stderr, "whole: %.300s\nin pieces: %.300s\n", whole.c_str(), inPieces.c_str());
        std::abort();
    }
    return 0;
}
