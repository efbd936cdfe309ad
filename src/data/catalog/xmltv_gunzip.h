#pragma once

// GunzipIfNeeded: the bytes of a guide download as they arrive, decompressed when they are a
// gzip file. Providers serve "guide.xml.gz" both with and without a Content-Encoding, so the
// body itself is looked at: when its first two bytes are the gzip magic 0x1f 0x8b the whole body
// goes through a streaming gzip decoder (members written one after another are all read),
// otherwise it passes unchanged. Memory stays bounded by one output buffer whatever the size.
// Runs wherever it is fed; not thread-safe.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zuno {

class GunzipIfNeeded {
public:
    // Receives the body's bytes in order, decompressed when needed. It may raise; the error
    // passes out of feed() or finish() unchanged.
    using Sink = std::function<void(std::string_view bytes)>;

    explicit GunzipIfNeeded(Sink sink);
    GunzipIfNeeded(const GunzipIfNeeded&) = delete;
    GunzipIfNeeded& operator=(const GunzipIfNeeded&) = delete;
    ~GunzipIfNeeded();

    // The next piece of the body. Raises XmlTvFormatError when compressed data is corrupt.
    void feed(std::string_view bytes);
    // The end of the body. Raises ProviderException "The provider guide is incomplete." when a
    // gzip body stops before its end.
    void finish();

    // Whether the body was found to be gzip (known once two bytes have arrived).
    bool compressed() const noexcept { return mode_ == Mode::gzip; }

private:
    enum class Mode { undecided, plain, gzip };
    struct Inflater;

    void decide(std::string_view start);
    void pass(std::string_view bytes);
    // Inflates what it can of `bytes`; returns how many it consumed (all, unless a member ended).
    std::size_t inflate(std::string_view bytes);

    Sink sink_;
    Mode mode_ = Mode::undecided;
    std::string head_;  // the first byte while undecided
    std::unique_ptr<Inflater> inflater_;
};

}  // namespace zuno
