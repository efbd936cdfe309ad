#include "data/catalog/xmltv_gunzip.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "data/catalog/xmltv_parser.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"

namespace zuno {

namespace {

constexpr unsigned char magic0 = 0x1f;
constexpr unsigned char magic1 = 0x8b;
constexpr std::size_t outputSize = 256 * 1024;

bool isGzipStart(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == magic0 &&
           static_cast<unsigned char>(bytes[1]) == magic1;
}

}  // namespace

// The zlib stream with its output buffer; ended once, in the destructor.
struct GunzipIfNeeded::Inflater {
    z_stream stream{};
    std::vector<unsigned char> output = std::vector<unsigned char>(outputSize);
    bool memberEnded = false;  // between two members, or at the end of the last
    std::string between;       // bytes after a member's end, while fewer than two
    bool trailing = false;     // what follows the last member is not another one

    Inflater() {
        // 16 + 15: a gzip header and trailer around a deflate stream with a 32 KiB window.
        if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    }
    ~Inflater() { inflateEnd(&stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

GunzipIfNeeded::GunzipIfNeeded(Sink sink) : sink_(std::move(sink)) {}

GunzipIfNeeded::~GunzipIfNeeded() = default;

void GunzipIfNeeded::feed(std::string_view bytes) {
    if (mode_ == Mode::undecided) {
        if (head_.empty() && bytes.size() >= 2) {
            decide(bytes);
        } else {
            // A body that starts with a one-byte piece: hold it until the second byte comes.
            const std::size_t take = std::min(bytes.size(), 2 - head_.size());
            head_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (head_.size() < 2) return;
            decide(head_);
            pass(std::exchange(head_, {}));
        }
    }
    pass(bytes);
}

void GunzipIfNeeded::decide(std::string_view start) {
    mode_ = isGzipStart(start) ? Mode::gzip : Mode::plain;
    if (mode_ == Mode::gzip) inflater_ = std::make_unique<Inflater>();
}

void GunzipIfNeeded::pass(std::string_view bytes) {
    if (bytes.empty()) return;
    if (mode_ == Mode::plain) {
        sink_(bytes);
        return;
    }
    Inflater& z = *inflater_;
    while (!bytes.empty()) {
        if (!z.memberEnded) {
            bytes.remove_prefix(inflate(bytes));
            continue;
        }
        // After a member ends, another follows only when the next bytes start one; anything
        // else after the last member (padding) is ignored.
        if (z.trailing) return;
        const std::size_t take = std::min(bytes.size(), 2 - z.between.size());
        z.between.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (z.between.size() < 2) return;
        if (!isGzipStart(z.between)) {
            z.trailing = true;
            return;
        }
        inflateReset(&z.stream);
        z.memberEnded = false;
        inflate(std::exchange(z.between, {}));
    }
}

std::size_t GunzipIfNeeded::inflate(std::string_view bytes) {
    Inflater& z = *inflater_;
    z.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.stream.avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
    const std::size_t offered = z.stream.avail_in;
    for (;;) {
        z.stream.next_out = z.output.data();
        z.stream.avail_out = static_cast<uInt>(z.output.size());
        const int result = ::inflate(&z.stream, Z_NO_FLUSH);
        // What came out before a corrupt spot is passed on first, so the reader judges the same
        // text however the body was cut.
        const std::size_t produced = z.output.size() - z.stream.avail_out;
        if (produced > 0) sink_(std::string_view(reinterpret_cast<const char*>(z.output.data()), produced));
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            throw XmlTvFormatError("Corrupt compressed guide");
        }
        if (result == Z_STREAM_END) {
            z.memberEnded = true;
            break;
        }
        // Done with this input once zlib has taken all of it and has no output pending.
        if (result == Z_BUF_ERROR || (z.stream.avail_in == 0 && z.stream.avail_out > 0)) break;
    }
    return offered - z.stream.avail_in;
}

void GunzipIfNeeded::finish() {
    if (mode_ == Mode::undecided) {
        mode_ = Mode::plain;
        if (!head_.empty()) sink_(std::exchange(head_, {}));
        return;
    }
    if (mode_ == Mode::gzip && !inflater_->memberEnded) {
        throw ProviderException(errorText::guideIncomplete);
    }
}

}  // namespace zuno
