// Feeds arbitrary bytes to every decoder of the metadata server's answers (title lookup for
// both kinds, people, person credits, related titles) and to the stored-form round trip. A
// decoder may refuse the input with JsonFormatError and nothing else; whatever it accepts must
// survive being stored and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json.h"
#include "data/catalog/metadata_answers.h"
#include "data/catalog/related_title_rules.h"

namespace {

using namespace zuno;

void roundTrip(const MediaMetadata& media) {
    JsonReader reader;
    const auto stored = metadataAnswers::toJson(media).dump();
    if (metadataAnswers::decodeMedia(reader.parse(stored)) != media) std::abort();
}

template <typename Decode>
void refusedOrDecoded(Decode decode) {
    try {
        decode();
    } catch (const JsonFormatError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (ContentKind kind : {ContentKind::MOVIE, ContentKind::SERIES}) {
        refusedOrDecoded([&] {
            if (auto media = metadataAnswers::parseLookup(body, kind)) roundTrip(*media);
        });
        refusedOrDecoded([&] { RelatedTitleRules::parse(body, kind); });
    }
    refusedOrDecoded([&] { metadataAnswers::parsePeople(body); });
    refusedOrDecoded([&] { metadataAnswers::parseFilmography(body, 6384); });
    return 0;
}
