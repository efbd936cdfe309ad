#pragma once

// The user-visible texts of the playlist repository, and its playlist name rule.

#include <string>
#include <string_view>

#include "data/records/error_text.h"

namespace zuno {

inline constexpr ErrorText playlistNameText = errorText::playlistName;
inline constexpr ErrorText m3uFileMissingText = errorText::m3uFileMissing;
inline constexpr ErrorText m3uLinkText = errorText::m3uLink;
inline constexpr ErrorText notM3uText = errorText::notM3u;
inline constexpr ErrorText usernamePasswordText = errorText::usernamePassword;
inline constexpr ErrorText usernameText = errorText::username;
inline constexpr ErrorText playlistPasswordText = errorText::playlistPassword;
inline constexpr ErrorText playlistRemovedText = errorText::playlistRemoved;
inline constexpr ErrorText unlockCredentialsText = errorText::unlockCredentials;
inline constexpr ErrorText refreshCancelledText = errorText::refreshCancelled;
inline constexpr ErrorText localCatalogText = errorText::localCatalog;
inline constexpr ErrorText chooseEpisodeText = errorText::chooseEpisode;

// The trimmed name; ValidationError playlistNameText unless it has 1 to 80 characters (UTF-16
// code units) and no control characters.
std::string validPlaylistName(std::string_view text);

}  // namespace zuno
