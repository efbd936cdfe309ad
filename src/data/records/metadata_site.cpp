/*
 * Builds page addresses by joining one fixed site prefix, which already ends in a slash, with a
 * path segment and the id in decimal.
 */
#include "data/records/metadata_site.h"

#include <string_view>

namespace zuno {

namespace {

constexpr std::string_view site = "https://www.themoviedb.org/";

}  // namespace

std::string metadataSiteTitleUrl(ContentKind kind, long long tmdbId) {
    return std::string(site) + (kind == ContentKind::MOVIE ? "movie/" : "tv/") + std::to_string(tmdbId);
}

std::string metadataSitePersonUrl(long long personId) { return std::string(site) + "person/" + std::to_string(personId); }

}  // namespace zuno
