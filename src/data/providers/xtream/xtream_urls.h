#pragma once

// XtreamUrls: the addresses of an Xtream account. It turns what the user typed into the base
// URL that every request and stream address starts from, builds stream addresses with the
// login escaped into their path, and decides which provider artwork URLs may be stored (never
// one that carries credentials). Pure functions.

#include <optional>
#include <string>
#include <string_view>

#include "data/providers/credentials.h"
#include "data/records/catalog.h"

namespace zuno {

class XtreamUrls {
public:
    // The base URL: lower-case scheme and host, the port only when not the default, the path
    // ending in "/" with a trailing "get.php", "player_api.php" or "xmltv.php" removed; query
    // and fragment dropped. Raises ValidationError when the text is not a complete http(s)
    // URL, carries a login, or uses plain HTTP without `allowHttp`.
    static std::string normalize(std::string_view text, bool allowHttp);

    // base URL + word/user/password/remoteId.extension, each segment path-encoded; the word is
    // "live", "series" (episodes) or "movie". Raises ValidationError for a series, which has no
    // stream of its own.
    static std::string stream(std::string_view baseUrl, const Credentials& credentials, const CatalogItem& item);

    // The normalised URL of a provider picture, or none when it is blank, not an http(s) URL,
    // or carries a login or a "username", "password", "token" or "auth" query parameter.
    static std::optional<std::string> publicArtwork(std::optional<std::string_view> text);
};

}  // namespace zuno
