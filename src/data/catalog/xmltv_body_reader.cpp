#include "data/catalog/xmltv_body_reader.h"

#include <exception>
#include <utility>

#include "data/providers/provider_exception.h"

namespace zuno {

XmlTvBodyReader::XmlTvBodyReader(std::string playlistId, long long nowMs, std::size_t characterLimit)
    : parser_(std::move(playlistId), nowMs, characterLimit), gunzip_([this](std::string_view bytes) { decode(bytes); }) {}

void XmlTvBodyReader::decode(std::string_view bytes) {
    // Guides are almost always valid UTF-8: such text goes to the parser as it stands, without a
    // copy; only a character cut off at the end waits in the decoder.
    const std::string_view text = decoder_.feedView(bytes);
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
