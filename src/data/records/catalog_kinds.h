#pragma once

// The closed sets of the catalog: the three libraries of a playlist, the kinds of content and
// the kinds of playlist, with their stored names and tolerant readers.

#include <optional>
#include <string>
#include <string_view>

namespace zuno {

// The three catalog sections of a playlist.
enum class Library { LIVE, MOVIES, SERIES };

// What one catalog item is: a SERIES item is a series whose episodes are EPISODE items.
enum class ContentKind { MOVIE, EPISODE, LIVE, SERIES };

// NULL in the playlists.type column is an Xtream account.
enum class PlaylistType { xtream, m3uUrl, m3uFile };

// The stored (and synchronised) form: the value's name.
std::string_view name(Library library);
std::string_view name(ContentKind kind);

// The library that lists a kind of item: an episode's is its series'.
Library libraryOf(ContentKind kind);

// Readers for stored or received texts; an unknown text gives LIVE / MOVIE.
Library libraryFrom(std::string_view text);
ContentKind contentKindFrom(std::string_view text);

// The playlists.type column: none for xtream, "m3u-url", "m3u-file".
std::optional<std::string> storedText(PlaylistType type);
// The type whose stored text equals `text`; xtream when none does, a missing text included.
PlaylistType playlistTypeOf(const std::optional<std::string>& text);

}  // namespace zuno
