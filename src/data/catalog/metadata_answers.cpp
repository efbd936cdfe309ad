/*
 * Turns JSON bodies of the metadata server into plain records and writes a title's record back to
 * JSON. The functions that take a body go through parseObject, which checks the envelope and
 * raises the shape error. Small typed readers then turn fields into optionals, so a value of the
 * wrong type looks the same as an absent one. Missing required fields drop an entry or fail the
 * answer, while optional ones just stay empty. decodeMedia reads the keys that toJson writes, so a
 * stored title passes the same field checks as a fresh answer.
 */
#include "data/catalog/metadata_answers.h"

#include <limits>

#include "base/regex.h"
#include "base/text.h"
#include "base/url.h"
#include "data/records/metadata_site.h"

namespace zuno::metadataAnswers {

namespace {

constexpr std::size_t peopleLimit = 8;
constexpr std::size_t knownForLimit = 3;

// Takes whole numbers only, by their JSON type: 5 passes, while 5.5 and the text "5" give none.
std::optional<long long> integerOf(std::optional<JsonValue> value) {
    if (!value) return std::nullopt;
    if (value->is_int64()) return value->get_int64().value();
    if (value->is_uint64()) {
        const auto number = value->get_uint64().value();
        // An unsigned value above the signed maximum, such as 9223372036854775808, gives none
        // instead of wrapping to a negative id.
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) return static_cast<long long>(number);
    }
    return std::nullopt;
}

// The text is copied into its own string, so a record stays usable after the JsonReader it came
// from is gone.
std::optional<std::string> textOf(std::optional<JsonValue> value) {
    if (!value || !value->is_string()) return std::nullopt;
    return std::string(value->get_string().value());
}

// Whole numbers are widened, so a rating sent as 8 is kept as 8.0 and not dropped.
std::optional<double> numberOf(std::optional<JsonValue> value) {
    if (!value || !value->is_number()) return std::nullopt;
    if (value->is_double()) return value->get_double().value();
    if (value->is_int64()) return static_cast<double>(value->get_int64().value());
    return static_cast<double>(value->get_uint64().value());
}

// An absent value counts as no list, so callers need no separate presence check.
bool isArray(std::optional<JsonValue> value) { return value && value->is_array(); }

// Keeps the order and skips what is not a text: ["Drama", 7, "Crime"] gives Drama and Crime. An
// absent value, a non-list and an empty list all give an empty vector.
std::vector<std::string> textsOf(std::optional<JsonValue> value) {
    std::vector<std::string> texts;
    if (!isArray(value)) return texts;
    const JsonArray entries = asArray(*value);
    for (JsonValue entry : entries) {
        if (auto text = textOf(entry)) texts.push_back(std::move(*text));
    }
    return texts;
}

// A text field that is http(s) when present; anything else is dropped.
std::optional<std::string> webAddressOf(std::optional<JsonValue> value) {
    auto text = textOf(value);
    // The size comparison refuses an address with blanks around it instead of trimming it, so the
    // returned text is exactly the text that was checked.
    if (!text || !parseHttpUrl(*text) || text::trim(*text).size() != text->size()) return std::nullopt;
    return text;
}

// Stricter than webAddressOf: the address must match the image host pattern. People and their
// credits use this one, while a title's poster, backdrop and billed persons accept other http(s)
// hosts.
std::optional<std::string> imageOf(std::optional<JsonValue> value) {
    auto text = textOf(value);
    if (!text || !isImageUrl(*text)) return std::nullopt;
    return text;
}

std::vector<MediaCredit> creditsOf(std::optional<JsonValue> list) {
    std::vector<MediaCredit> credits;
    if (!isArray(list)) return credits;
    const JsonArray entries = asArray(*list);
    for (JsonValue entry : entries) {
        if (!entry.is_object()) continue;
        auto id = integerOf(member(entry, "id"));
        auto name = textOf(member(entry, "name"));
        // Only the id and the name are required. A missing role becomes an empty text and a
        // refused profile address is left out, with the credit kept.
        if (!id || !name) continue;
        credits.push_back({*id, std::move(*name), textOf(member(entry, "role")).value_or(""),
                           webAddressOf(member(entry, "profileUrl"))});
    }
    return credits;
}

// An absent value is written as null and not omitted, so stored objects have the same set of keys.
nlohmann::ordered_json optionalJson(const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// Each caller declares the reader before the root and keeps it until its records are built, so the
// returned value never outlives it. The key only has to be present; what a null under it means is
// left to the caller.
JsonValue parseObject(JsonReader& reader, std::string_view body, const char* shapeError, const char* key) {
    JsonValue root;
    try {
        root = reader.parse(body);
    } catch (const JsonFormatError&) {
        // The parser's own message is replaced, so a body that is not JSON and one of the wrong
        // shape raise the same text.
        throw JsonFormatError(shapeError);
    }
    if (!root.is_object() || !member(root, key)) throw JsonFormatError(shapeError);
    return root;
}

}  // namespace

bool isImageUrl(std::string_view url) {
    // Compiled once, on the first call. The anchors make the whole address count, and the last
    // class has neither "/" nor "?", so "/t/p/w500/a.jpg" passes while a deeper folder or an added
    // query fails.
    static const Regex pattern(R"(^https://image\.tmdb\.org/t/p/\w+/[\w.-]+$)");
    return pattern.test(url);
}

bool isTrailerUrl(std::string_view url) {
    // The id class has no "&", so a watch address followed by "&t=30" is refused, as is anything
    // that does not start with https.
    static const Regex pattern(R"(^https://(?:www\.)?youtube\.com/watch\?v=[A-Za-z0-9_-]+$)");
    return pattern.test(url);
}

std::string metadataSourceUrl(const MediaMetadata& media) {
    return metadataSiteTitleUrl(media.kind, media.tmdbId);
}


std::optional<MediaMetadata> decodeMedia(JsonValue media, std::optional<bool> verified) {
    if (!media.is_object()) return std::nullopt;
    const auto tmdbId = integerOf(member(media, "tmdbId"));
    auto title = textOf(member(media, "title"));
    auto overview = textOf(member(media, "overview"));
    const auto genres = member(media, "genres");
    // Required fields are checked before the record is built, so no half-filled title is returned.
    // An empty genres list passes; a missing one rejects the whole title.
    if (!tmdbId || !title || !overview || !isArray(genres)) return std::nullopt;
    MediaMetadata result;
    result.tmdbId = *tmdbId;
    // Anything but "MOVIE", an absent kind included, reads as SERIES here; callers that need the
    // exact kind must compare the text themselves, as parseLookup does.
    result.kind = textOf(member(media, "kind")) == "MOVIE" ? ContentKind::MOVIE : ContentKind::SERIES;
    result.title = std::move(*title);
    result.overview = std::move(*overview);
    result.posterUrl = webAddressOf(member(media, "posterUrl"));
    result.releaseDate = textOf(member(media, "releaseDate"));
    result.rating = numberOf(member(media, "rating"));
    result.genres = textsOf(genres);
    result.backdropUrl = webAddressOf(member(media, "backdropUrl"));
    result.tagline = textOf(member(media, "tagline"));
    // The range is tested before narrowing, so a number too large for int leaves the runtime empty
    // instead of being cut to a wrong value.
    if (auto runtime = integerOf(member(media, "runtimeMinutes"));
        runtime && *runtime >= std::numeric_limits<int>::min() && *runtime <= std::numeric_limits<int>::max()) {
        result.runtimeMinutes = static_cast<int>(*runtime);
    }
    result.cast = creditsOf(member(media, "cast"));
    result.crew = creditsOf(member(media, "crew"));
    if (auto trailer = textOf(member(media, "trailerUrl")); trailer && isTrailerUrl(*trailer)) result.trailerUrl = trailer;
    // A verdict from the caller wins. Without one, only a JSON true counts, so a missing flag or
    // the text "true" means not verified.
    if (verified) {
        result.verified = *verified;
    } else {
        const auto flag = member(media, "verified");
        result.verified = flag && flag->is_bool() && flag->get_bool().value();
    }
    return result;
}

std::optional<MediaMetadata> parseLookup(std::string_view body, ContentKind kind) {
    JsonReader reader;
    const JsonValue root = parseObject(reader, body, "Expected { media }", "media");
    const JsonValue media = *member(root, "media");
    if (media.is_null()) return std::nullopt;
    if (!media.is_object()) throw JsonFormatError("Unexpected media");
    const auto source = textOf(member(root, "source"));
    // An empty optional equals none of these texts, so an answer without a source is kept but
    // counts as not verified.
    const bool verified = source == "provider-id" || source == "imdb-id" || source == "search";
    auto decoded = decodeMedia(media, verified);
    // The sent text is compared as well because decodeMedia reads unknown kinds as SERIES: for a
    // series lookup, a kind of "OTHER" passes the second test and is caught by the third.
    if (!decoded || decoded->kind != kind || textOf(member(media, "kind")) != name(kind)) {
        throw JsonFormatError("Unexpected media");
    }
    return decoded;
}

nlohmann::ordered_json toJson(const MediaCredit& credit) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = credit.id;
    json["name"] = credit.name;
    json["role"] = credit.role;
    json["profileUrl"] = optionalJson(credit.profileUrl);
    return json;
}

nlohmann::ordered_json toJson(const MediaMetadata& media) {
    nlohmann::ordered_json cast = nlohmann::ordered_json::array(), crew = nlohmann::ordered_json::array();
    for (const auto& credit : media.cast) cast.push_back(toJson(credit));
    for (const auto& credit : media.crew) crew.push_back(toJson(credit));
    // ordered_json keeps keys in the order of assignment, so the order of these lines is the
    // stored order. A key renamed here must be renamed in decodeMedia too, or the value is lost on
    // reading back.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["tmdbId"] = media.tmdbId;
    json["kind"] = std::string(name(media.kind));
    json["title"] = media.title;
    json["overview"] = media.overview;
    json["posterUrl"] = optionalJson(media.posterUrl);
    json["releaseDate"] = optionalJson(media.releaseDate);
    json["rating"] = media.rating ? nlohmann::ordered_json(*media.rating) : nlohmann::ordered_json(nullptr);
    json["genres"] = media.genres;
    json["backdropUrl"] = optionalJson(media.backdropUrl);
    json["tagline"] = optionalJson(media.tagline);
    json["runtimeMinutes"] = media.runtimeMinutes ? nlohmann::ordered_json(*media.runtimeMinutes) : nlohmann::ordered_json(nullptr);
    json["cast"] = std::move(cast);
    json["crew"] = std::move(crew);
    json["trailerUrl"] = optionalJson(media.trailerUrl);
    json["verified"] = media.verified;
    return json;
}

std::vector<PersonResult> parsePeople(std::string_view body) {
    JsonReader reader;
    const JsonValue root = parseObject(reader, body, "Expected { people }", "people");
    const JsonValue list = *member(root, "people");
    if (!list.is_array()) throw JsonFormatError("Expected { people }");
    std::vector<PersonResult> people;
    const JsonArray entries = asArray(list);
    for (JsonValue entry : entries) {
        // The limit counts accepted people, not entries: ten entries with two broken ones among
        // them still give eight people.
        if (people.size() >= peopleLimit) break;
        if (!entry.is_object()) continue;
        const auto id = integerOf(member(entry, "id"));
        auto name = textOf(member(entry, "name"));
        if (!id || *id < 1 || !name || text::isBlank(*name)) continue;
        std::vector<std::string> knownFor = textsOf(member(entry, "knownFor"));
        // Cut after non-texts are dropped, so ["A", 5, "B", "C", "D"] gives A, B and C.
        if (knownFor.size() > knownForLimit) knownFor.resize(knownForLimit);
        people.push_back({*id, std::move(*name), imageOf(member(entry, "profileUrl")), textOf(member(entry, "department")),
                          std::move(knownFor)});
    }
    return people;
}

// A value that is not a list gives no credits instead of an error, so a person with a malformed
// credits field is still returned.
std::vector<PersonCredit> parseCredits(JsonValue list) {
    std::vector<PersonCredit> credits;
    if (!list.is_array()) return credits;
    const JsonArray entries = asArray(list);
    for (JsonValue entry : entries) {
        if (!entry.is_object()) continue;
        const auto tmdbId = integerOf(member(entry, "tmdbId"));
        const auto kind = textOf(member(entry, "kind"));
        const auto keys = member(entry, "keys");
        // The title must be a text but is not stored, as the record carries only the keys. An
        // absent kind differs from both names and is skipped here, which makes reading *kind below
        // valid.
        if (!tmdbId || (kind != "MOVIE" && kind != "SERIES") || !textOf(member(entry, "title")) || !isArray(keys)) continue;
        PersonCredit credit;
        credit.tmdbId = *tmdbId;
        credit.kind = *kind == "MOVIE" ? ContentKind::MOVIE : ContentKind::SERIES;
        // A year outside the int range is left empty and the credit stays; episodes follow the
        // same rule.
        if (auto year = integerOf(member(entry, "year")); year && *year >= std::numeric_limits<int>::min() &&
                                                           *year <= std::numeric_limits<int>::max()) {
            credit.year = static_cast<int>(*year);
        }
        credit.role = textOf(member(entry, "role")).value_or("");
        credit.departments = textsOf(member(entry, "departments"));
        credit.posterUrl = imageOf(member(entry, "posterUrl"));
        credit.popularity = numberOf(member(entry, "popularity")).value_or(0);
        if (auto episodes = integerOf(member(entry, "episodes")); episodes && *episodes >= std::numeric_limits<int>::min() &&
                                                                   *episodes <= std::numeric_limits<int>::max()) {
            credit.episodes = static_cast<int>(*episodes);
        }
        for (std::string& key : textsOf(keys)) {
            // Empty keys are dropped one by one; a credit left without keys is still returned.
            if (!key.empty()) credit.keys.push_back(std::move(key));
        }
        credits.push_back(std::move(credit));
    }
    return credits;
}

std::optional<Filmography> parseFilmography(std::string_view body, long long personId) {
    JsonReader reader;
    const JsonValue root = parseObject(reader, body, "Expected { person }", "person");
    const JsonValue person = *member(root, "person");
    if (person.is_null()) return std::nullopt;
    if (!person.is_object()) throw JsonFormatError("Unexpected person");
    auto name = textOf(member(person, "name"));
    // An answer about another person is refused. A missing id compares unequal to personId and is
    // refused the same way.
    if (integerOf(member(person, "id")) != personId || !name) throw JsonFormatError("Unexpected person");
    Filmography filmography;
    filmography.person = {std::move(*name), imageOf(member(person, "profileUrl")), textOf(member(person, "department"))};
    // Without credits in the answer the list stays empty and the person is still returned.
    if (auto credits = member(root, "credits")) filmography.credits = parseCredits(*credits);
    return filmography;
}

}  // namespace zuno::metadataAnswers
