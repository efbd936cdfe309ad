#pragma once

// The user-visible texts of the playlist repository, and its playlist name rule.

#include <string>
#include <string_view>

namespace zuno {

inline constexpr std::string_view playlistNameText = "Enter a playlist name of 1–80 characters.";
inline constexpr std::string_view m3uFileMissingText = "Choose the M3U file again to refresh this playlist.";
inline constexpr std::string_view m3uLinkText = "Enter the M3U link.";
inline constexpr std::string_view notM3uText = "The link did not return an M3U playlist.";
inline constexpr std::string_view usernamePasswordText = "Enter a username and password.";
inline constexpr std::string_view usernameText = "Enter a username.";
inline constexpr std::string_view playlistPasswordText = "Enter the password for this playlist.";
inline constexpr std::string_view playlistRemovedText = "This playlist has been removed.";
inline constexpr std::string_view unlockCredentialsText =
    "Credentials could not be unlocked. Edit this playlist and enter the password again.";
inline constexpr std::string_view refreshCancelledText = "Refresh cancelled.";
inline constexpr std::string_view localCatalogText = "Could not update the local catalog. Check device storage.";
inline constexpr std::string_view chooseEpisodeText = "Choose an episode to play.";
inline constexpr std::string_view refreshFailedText = " refresh failed. ";

// The trimmed name; ValidationError playlistNameText unless it has 1 to 80 characters (UTF-16
// code units) and no control characters.
std::string validPlaylistName(std::string_view text);

}  // namespace zuno
