#pragma once

// The records of the metadata server's answers: one title's metadata with its cast and crew, a
// person found by a people search, and a person's credits or a title's related titles as the
// filmography matcher reads them. Plain values with value equality.

#include <optional>
#include <string>
#include <vector>

#include "data/records/catalog.h"
#include "data/records/catalog_kinds.h"

namespace zuno {

// One billed person of a title; role is the character or the job, empty when not given.
struct MediaCredit {
    long long id = 0;
    std::string name = {};
    std::string role = {};
    std::optional<std::string> profileUrl = {};

    bool operator==(const MediaCredit&) const = default;
};

// One movie or series as the metadata server describes it. trailerUrl, when present, is an
// https watch page of the one video site the detail page may open; image addresses are http(s).
struct MediaMetadata {
    long long tmdbId = 0;
    ContentKind kind = ContentKind::MOVIE;  // MOVIE or SERIES
    std::string title = {};
    std::string overview = {};
    std::optional<std::string> posterUrl = {};
    std::optional<std::string> releaseDate = {};  // as sent, e.g. "1999-03-31"
    std::optional<double> rating = {};             // average vote, 0–10
    std::vector<std::string> genres = {};
    std::optional<std::string> backdropUrl = {};
    std::optional<std::string> tagline = {};
    std::optional<int> runtimeMinutes = {};
    std::vector<MediaCredit> cast = {};
    std::vector<MediaCredit> crew = {};
    std::optional<std::string> trailerUrl = {};
    // The server matched the title by a reliable key rather than a loose guess.
    bool verified = false;

    bool operator==(const MediaMetadata&) const = default;
};

// A person found by a people search. profileUrl is an https image of the metadata image host.
struct PersonResult {
    long long id = 0;
    std::string name = {};  // as sent, untrimmed
    std::optional<std::string> profileUrl = {};
    std::optional<std::string> department = {};
    std::vector<std::string> knownFor = {};  // at most 3

    bool operator==(const PersonResult&) const = default;
};

// The person of a credits answer.
struct Person {
    std::string name = {};
    std::optional<std::string> profileUrl = {};
    std::optional<std::string> department = {};

    bool operator==(const Person&) const = default;
};

// One title a person worked on, or one related title. keys are the server's normalised title
// keys, in the form titles::titleVariants gives.
struct PersonCredit {
    long long tmdbId = 0;
    ContentKind kind = ContentKind::MOVIE;  // MOVIE or SERIES
    std::optional<int> year = {};
    std::string role = {};
    std::vector<std::string> departments = {};
    std::optional<std::string> posterUrl = {};
    double popularity = 0;
    std::optional<int> episodes = {};  // for series: episodes the person appeared in
    std::vector<std::string> keys = {};

    bool operator==(const PersonCredit&) const = default;
};

struct Filmography {
    Person person = {};
    std::vector<PersonCredit> credits = {};

    bool operator==(const Filmography&) const = default;
};

// The related titles of one title; a list is none when the answer lacked it.
struct RelatedFeeds {
    std::optional<std::vector<PersonCredit>> similar = {};
    std::optional<std::vector<PersonCredit>> recommendations = {};

    bool operator==(const RelatedFeeds&) const = default;
};

// A catalog item of the playlist and the credit it was matched to.
struct FilmographyTitle {
    CatalogItem item = {};
    PersonCredit credit = {};

    bool operator==(const FilmographyTitle&) const = default;
};

// One row of related titles on a detail page: id "similar-titles" or "you-may-also-like".
struct RelatedRow {
    std::string id = {};
    std::vector<FilmographyTitle> titles = {};

    bool operator==(const RelatedRow&) const = default;
};

}  // namespace zuno
