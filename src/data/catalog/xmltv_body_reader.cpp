#include "data/catalog/xmltv_body_reader.h"

#include <utility>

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
    gunzip_.finish();
    const std::string rest = decoder_.finish();
    if (!rest.empty()) parser_.write(rest);
    return parser_.finish();
}

}  // namespace zuno
