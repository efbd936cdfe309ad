#pragma once

// The public web pages of the metadata source's site: a title's and a person's, by their ids on
// that site. The detail and person pages open them in the user's browser.

#include <string>

#include "data/records/catalog_kinds.h"

namespace zuno {

// A movie's page for MOVIE, a series' page for any other kind.
std::string metadataSiteTitleUrl(ContentKind kind, long long tmdbId);
std::string metadataSitePersonUrl(long long personId);

}  // namespace zuno
