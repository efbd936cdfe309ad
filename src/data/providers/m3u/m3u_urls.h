#pragma once

// M3uUrls: the addresses of M3U playlists. It checks and normalises a typed link, gives the
// display form that is stored and shown instead of the link (scheme, host and port only, so the
// secret parts never appear), and recognises a pasted link that is really an Xtream account
// ("get.php?username=..&password=.."), so the add-playlist form can fill itself. Pure functions.

#include <optional>
#include <string>
#include <string_view>

#include "data/records/catalog.h"

namespace zuno {

// An Xtream account found in a playlist link.
struct XtreamAccount {
    std::string url;  // the base URL, as the Xtream client expects it
    std::string username;
    std::string password;

    bool operator==(const XtreamAccount&) const = default;
};

// The fields of the add-playlist form that a pasted link can change.
struct PastedForm {
    PlaylistType type = PlaylistType::xtream;
    std::string url;
    std::string username;
    std::string password;

    bool operator==(const PastedForm&) const = default;
};

class M3uUrls {
public:
    // The normalised text form of the trimmed link. Raises ValidationError when it is not a
    // complete http(s) URL, or uses plain HTTP without `allowHttp`.
    static std::string normalize(std::string_view text, bool allowHttp);

    // scheme://host/ (with the port when it is not the scheme's default); empty when the URL
    // does not parse.
    static std::string display(std::string_view url);

    // The account of a link whose query names a non-empty "username" and "password".
    static std::optional<XtreamAccount> xtreamAccount(std::string_view text);

    // The form after `text` was pasted into its address field: a file form, or a link without
    // an account, only takes the text as its address; an Xtream form takes the account; an M3U
    // link form takes the account and turns into an Xtream form when the link's path ends in
    // "/get.php", else only takes the text.
    static PastedForm applyPasted(PastedForm form, std::string_view text);
};

}  // namespace zuno
