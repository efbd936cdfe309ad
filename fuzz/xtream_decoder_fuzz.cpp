// Fuzz target: the Xtream decoder. Each input is read as the answer to every action (account,
// categories and titles of each library, details of a movie and a series), since a provider may
// send any text to any request. The decoder's own failures (ProviderException,
// JsonFormatError) are expected answers; anything else escaping is a finding.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "data/providers/provider_exception.h"
#include "data/providers/xtream/xtream_decoder.h"

namespace {

template <typename Step>
void expectingRefusal(Step step) {
    try {
        step();
    } catch (const zuno::ProviderException&) {
    } catch (const zuno::JsonFormatError&) {
    }
}

zuno::ItemRow stored(zuno::ContentKind kind, zuno::Library library) {
    zuno::ItemRow item;
    item.id = "pl:item";
    item.playlistId = "pl";
    item.categoryId = "pl:category";
    item.library = library;
    item.remoteId = "1";
    item.kind = kind;
    item.title = "Stored";
    return item;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zuno::Library;
    static zuno::XtreamDecoder decoder;  // kept, as a client keeps its own: reuse is part of the test
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    expectingRefusal([&] { decoder.account(body); });
    for (const Library library : {Library::LIVE, Library::MOVIES, Library::SERIES}) {
        std::vector<zuno::CategoryRow> known;
        expectingRefusal([&] { known = decoder.categories(body, "pl", library); });
        expectingRefusal([&] { decoder.titles(body, "pl", library, std::nullopt); });
        zuno::TitleCounts counts;
        expectingRefusal([&] { decoder.titles(body, "pl", library, known, &counts); });
    }
    expectingRefusal([&] { decoder.details(body, stored(zuno::ContentKind::MOVIE, Library::MOVIES)); });
    expectingRefusal([&] { decoder.details(body, stored(zuno::ContentKind::SERIES, Library::SERIES)); });
    return 0;
}
