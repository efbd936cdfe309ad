// Fuzz target: the UTF-8 stream decoder's fast path against the per-character repair. The first
// two bytes of the input seed the piece sizes (1 to 16 bytes, so cuts fall inside characters
// and inside broken sequences), the rest is the text. Fed in those pieces, the decoder must give
// exactly the per-character repair of the whole text; so must the one-shot repair, and the
// validity check must say whether the repair changed anything.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::uint32_t state = static_cast<std::uint32_t>(data[0]) << 8 | data[1];
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

    const std::string expected = zuno::text::sanitizeUtf8PerCharacter(text);
    if (zuno::text::sanitizeUtf8(text) != expected) std::abort();
    if (zuno::text::isValidUtf8(text) != (expected == text)) std::abort();

    zuno::text::Utf8StreamDecoder decoder;
    std::string streamed;
    for (std::size_t at = 0; at < text.size();) {
        state = state * 1664525u + 1013904223u;
        const std::size_t length = 1 + (state >> 16) % 16;
        streamed += decoder.feedView(text.substr(at, length));
        at += length;
    }
    streamed += decoder.finish();
    if (streamed != expected) std::abort();
    return 0;
}
