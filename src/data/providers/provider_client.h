#pragma once

// The provider client interface that the playlist repository uses for every playlist: the
// Xtream player API client and the M3U client both implement it. Runs on the main loop.

#include <optional>
#include <string>
#include <vector>

#include "base/task.h"
#include "data/providers/credentials.h"
#include "data/records/catalog.h"
#include "data/records/rows.h"

namespace zuno {

// One library of a playlist, as rows ready to be stored.
struct LibrarySnapshot {
    std::vector<CategoryRow> categories;
    std::vector<ItemRow> items;
};

// The details of one title: its description, a series' episodes, the TMDB id.
struct DetailSnapshot {
    std::string description;
    std::optional<std::vector<ItemRow>> episodes;
    std::optional<long long> tmdbId;
};

class ProviderClient {
public:
    virtual ~ProviderClient() = default;
    // Completes when the account is usable; raises ProviderException otherwise. `key` is the
    // playlist id, used only by the M3U implementation.
    virtual Task<void> validate(std::string baseUrl, Credentials credentials,
                                std::optional<std::string> key = std::nullopt) = 0;
    virtual Task<LibrarySnapshot> library(std::string playlistId, std::string baseUrl,
                                          Credentials credentials, Library library) = 0;
    virtual Task<DetailSnapshot> details(std::string baseUrl, Credentials credentials, ItemRow item) = 0;
};

}  // namespace zuno
