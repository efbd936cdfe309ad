#pragma once

// Decoding of the metadata server's answers (a title lookup, a people search, a person's
// credits) and the stored form of one title's metadata. Every address that leaves here is an
// http(s) address; the trailer only an https watch page of the one video site the detail page
// opens. Pure functions; a malformed answer raises JsonFormatError with the texts below.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "data/catalog/metadata_records.h"

namespace zuno::metadataAnswers {

// A lookup answer {"source", "media"} for an item of `kind` (MOVIE or SERIES). None when
// "media" is null (the server knows no such title). verified is true exactly when "source" is
// "provider-id", "imdb-id" or "search". Raises "Expected { media }" when the body is not an
// object with "media", "Unexpected media" when the media does not decode or is of another kind.
std::optional<MediaMetadata> parseLookup(std::string_view body, ContentKind kind);

// One media object, from an answer or a cache entry; none when "tmdbId" is not an integer,
// "title" or "overview" not a text or "genres" not a list. Entries of wrong types are dropped
// one by one; image addresses that are not http(s) and trailers that are not a plain watch page
// are left out. `verified` replaces the object's own "verified" when given.
std::optional<MediaMetadata> decodeMedia(JsonValue media, std::optional<bool> verified = std::nullopt);

// The stored form: the keys in their fixed order, absent values as null.
nlohmann::ordered_json toJson(const MediaMetadata& media);
nlohmann::ordered_json toJson(const MediaCredit& credit);

// A people answer {"people": [...]}: people with an id of at least 1 and a name that is not
// blank, at most 8. Raises "Expected { people }".
std::vector<PersonResult> parsePeople(std::string_view body);

// A person answer {"person", "credits"} for the person `personId`; none when "person" is null.
// Raises "Expected { person }", or "Unexpected person" when the person is not an object with
// this integer id and a text name.
std::optional<Filmography> parseFilmography(std::string_view body, long long personId);

// The credits of a person or related answer: objects with an integer "tmdbId", a "kind" of
// exactly "MOVIE" or "SERIES", a text "title" and a list "keys"; other entries are skipped.
std::vector<PersonCredit> parseCredits(JsonValue list);

// An https image of the metadata image host: "/t/p/" + size + "/" + file name.
bool isImageUrl(std::string_view url);
// An https watch page of the video site whose only parameter is "v" with a video id.
bool isTrailerUrl(std::string_view url);

// The public web page of the title on the metadata source's site.
std::string metadataSourceUrl(const MediaMetadata& media);

}  // namespace zuno::metadataAnswers
