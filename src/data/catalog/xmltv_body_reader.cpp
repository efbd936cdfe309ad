#include "data/catalog/xmltv_body_reader.h"

#include <exception>
#include <utility>

#include "data/providers/provider_exception.h"

namespace zuno {

namespace {

// Where the last complete character of `bytes` ends: before a multi-byte character cut off at
// the end, else at the end.
std::size_t completeCharacters(std::string_view bytes) {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        const std::size_t length = byte < 0x80 ? 1 : (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3
                                               : (byte & 0xF8) == 0xF0 ? 4 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

}  // namespace

XmlTvBodyReader::XmlTvBodyReader(std::string playlistId, long long nowMs, std::size_t characterLimit)
    : parser_(std::move(playlistId), nowMs, characterLimit), gunzip_([this](std::string_view bytes) { decode(bytes); }) {}

void XmlTvBodyReader::decode(std::string_view bytes) {
    // Guides are almost always valid UTF-8: such text goes to the parser as it stands, without
    // the copy the decoder makes; only a character cut off at the end waits in the decoder.
    if (bytes.empty()) return;
    if (decoderEmpty_) {
        const std::string_view whole = bytes.substr(0, completeCharacters(bytes));
        if (text::isValidUtf8(whole)) {
            if (!whole.empty()) parser_.write(whole);
            bytes.remove_prefix(whole.size());
            if (bytes.empty()) return;
        }
    }
    const std::string text = decoder_.feed(bytes);
    // An ASCII byte at the end ends whatever the decoder held; otherwise it may hold the start of
    // a character, and the next piece goes through it too.
    decoderEmpty_ = static_cast<unsigned char>(bytes.back()) < 0x80;
    if (!text.empty()) parser_.write(text);
}

void XmlTvBodyReader::feed(std::string_view bytes) { gunzip_.feed(bytes); }

std::vector<Programme> XmlTvBodyReader::finish() {
    // A cut gzip stream is reported only once the parser has read all the text it gave: expat
    // may still hold small pieces it has not parsed, and what they hold must decide the outcome
    // the same way however the download was cut.
    std::exception_ptr cut;
    try {
        gunzip_.finish();
    } catch (const ProviderException&) {
        cut = std::current_exception();
    }
    const std::string rest = decoder_.finish();
    if (!rest.empty()) parser_.write(rest);
    std::vector<Programme> programmes = parser_.finish();
    if (cut) std::rethrow_exception(cut);
    return programmes;
}

}  // namespace zuno
