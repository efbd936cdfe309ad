#pragma once

// XmlTvParser: reads an XMLTV guide while it downloads and keeps the programmes of one playlist
// that fall in the window around the present (from 24 hours back to 48 hours ahead). The text is
// fed piece by piece to a streaming XML reader, so a guide is never held whole; what is kept is
// bounded by the programme and text limits below. A document type declaration with an internal
// subset is refused before any of it is read, and no external entity or DTD is ever loaded.
// Single-threaded; one parser per download.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/records/catalog.h"

namespace zuno {

// A guide that is not a usable XMLTV document or passes the size limits. Its message is for
// diagnostics; the user is shown the guide's fallback text.
class XmlTvFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class XmlTvParser {
public:
    static constexpr std::size_t maximumCharacters = 67108864;  // of guide text, UTF-16 code units
    static constexpr std::size_t maximumProgrammes = 100000;
    static constexpr std::size_t titleLimit = 300;
    static constexpr std::size_t descriptionLimit = 4000;
    static constexpr std::size_t channelLimit = 512;
    static constexpr long long pastWindowMs = 86400000;
    static constexpr long long futureWindowMs = 172800000;

    // `nowMs`: the moment the window is centred on. `characterLimit` is maximumCharacters for
    // every guide the program reads; only measurements of larger guides pass another.
    XmlTvParser(std::string playlistId, long long nowMs, std::size_t characterLimit = maximumCharacters);
    XmlTvParser(const XmlTvParser&) = delete;
    XmlTvParser& operator=(const XmlTvParser&) = delete;
    ~XmlTvParser();

    // The next piece of the guide's text (UTF-8). Raises XmlTvFormatError for a document that is
    // not a guide ("Unsupported guide"), malformed XML, more text than the character limit or
    // more programmes than maximumProgrammes; ProviderException "Internal guide entities are
    // unsupported." for an internal DTD subset and "Unsupported guide format." for a DTD inside
    // a programme. After an error every further call raises it again.
    void write(std::string_view text);

    // The end of the text. Returns the programmes in document order. Raises ProviderException
    // "The provider guide is incomplete." when the text stops inside a programme, and
    // XmlTvFormatError "Empty guide document" when it held no element.
    std::vector<Programme> finish();

    // Programmes kept so far.
    std::size_t size() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zuno
