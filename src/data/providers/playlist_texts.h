#pragma once

// The user-visible texts of the playlist repository, and its playlist name rule.

#include <string>
#include <string_view>

#include "data/records/error_text.h"

namespace zuno {

inline constexpr std::string_view playlistNameText = errorText::playlistName;
inline constexpr std::string_view m3uFileMissingText = errorText::m3uFileMissing;
inline constexpr std::string_view m3uLinkText = errorText::m3uLink;
inline constexpr std::string_view notM3uText = errorText::notM3u;
inline constexpr std::string_view usernamePasswordText = errorText::usernamePassword;
inline constexpr std::string_view usernameText = errorText::username;
inline constexpr std::string_view playlistPasswordText = errorText::playlistPassword;
inline constexpr std::string_view playlistRemovedText = errorText::playlistRemoved;
inline constexpr std::string_view unlockCredentialsText = errorText::unlockCredentials;
inline constexpr std::string_view refreshCancelledText = errorText::refreshCancelled;
inline constexpr std::string_view localCatalogText = errorText::localCatalog;
inline constexpr std::string_view chooseEpisodeText = errorText::chooseEpisode;
inline constexpr std::string_view refreshFailedText = " refresh failed. ";

// The trimmed name; ValidationError playlistNameText unless it has 1 to 80 characters (UTF-16
// code units) and no control characters.
std::string validPlaylistName(std::string_view text);

}  // namespace zuno
