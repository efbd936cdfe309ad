#pragma once

// XmlTvBodyReader: the bytes of a guide file or download turned into programmes: gzip undone
// by its magic bytes, the text decoded as UTF-8 (malformed bytes replaced), and the result fed
// to an XmlTvParser, each piece as it arrives. Single-threaded.

#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "data/catalog/xmltv_gunzip.h"
#include "data/catalog/xmltv_parser.h"

namespace zuno {

class XmlTvBodyReader {
public:
    XmlTvBodyReader(std::string playlistId, long long nowMs,
                    std::size_t characterLimit = XmlTvParser::maximumCharacters);
    XmlTvBodyReader(const XmlTvBodyReader&) = delete;
    XmlTvBodyReader& operator=(const XmlTvBodyReader&) = delete;

    // Raises what the gzip decoder or the parser raise.
    void feed(std::string_view bytes);
    // The parser's programmes (see XmlTvParser::finish).
    std::vector<Programme> finish();

private:
    // Decodes what the gzip stage passes on and feeds it to the parser.
    void decode(std::string_view bytes);

    XmlTvParser parser_;
    text::Utf8StreamDecoder decoder_;
    GunzipIfNeeded gunzip_;
};

}  // namespace zuno
