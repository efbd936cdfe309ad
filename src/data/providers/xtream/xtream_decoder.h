#pragma once

// XtreamDecoder: turns the text of player API answers into catalog rows: the account check, a
// library's categories and titles, and the details of one movie or series. It is the one place
// that reads Xtream JSON: the HTTP client feeds it what the provider sent, and the command-line
// tool and the benchmarks feed it saved answers. Keeps one JSON reader for its lifetime, so a
// second big list reuses the parser memory of the first. Runs on the main loop (not shared).
//
// Failures: ProviderException for what the answer says (unsupported server, inactive account,
// incomplete catalog, no details), JsonFormatError for text that is not JSON or has the wrong
// shape; callers turn the latter into unsupportedResponseText.

#include <optional>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "data/providers/provider_client.h"
#include "data/records/catalog.h"
#include "data/records/error_text.h"
#include "data/records/rows.h"

namespace zuno {

// The user-visible failure of an answer that is not JSON or not shaped as expected.
inline constexpr ErrorText unsupportedResponseText = errorText::unsupportedResponse;

// How the player API serves one library.
struct LibraryInfo {
    std::string_view categoriesAction;
    std::string_view titlesAction;
    ContentKind kind;

    static const LibraryInfo& of(Library library);
};

// What a titles answer held besides the rows, for diagnostics.
struct TitleCounts {
    std::size_t answered = 0;  // elements of the answer
    std::size_t fallback = 0;  // kept titles placed in "Uncategorized"
};

class XtreamDecoder {
public:
    XtreamDecoder();
    XtreamDecoder(const XtreamDecoder&) = delete;
    XtreamDecoder& operator=(const XtreamDecoder&) = delete;

    // The answer to a request without action: returns when it describes an active account.
    void account(std::string_view body);

    // A categories answer: one row per distinct "category_id", sort order the position.
    std::vector<CategoryRow> categories(std::string_view body, std::string_view playlistId, Library library);

    // A titles answer, with the library's categories from `categories`: the first title of each
    // remote id, placed in its category or, when that is missing or unknown, in
    // "Uncategorized", which is then added after the others. With no `categories` at hand (a
    // saved titles answer on its own) every named category counts as known.
    LibrarySnapshot titles(std::string_view body, std::string_view playlistId, Library library,
                           std::optional<std::vector<CategoryRow>> categories, TitleCounts* counts = nullptr);

    // A "get_vod_info" or "get_series_info" answer for `item`; episodes for a series only.
    DetailSnapshot details(std::string_view body, const ItemRow& item);

private:
    JsonReader reader_;
};

}  // namespace zuno
