/*
 * Decodes the related answer into two credit lists and joins such lists with the titles a playlist
 * holds. parse and rows share no state; the RelatedFeeds value from parse is what rows takes,
 * together with the matched titles. An absent list and an empty one stay distinct in that value,
 * but neither produces a row.
 */
#include "data/catalog/related_title_rules.h"

#include <map>
#include <set>

#include "base/json.h"
#include "data/catalog/metadata_answers.h"

namespace zuno {

namespace {

constexpr std::size_t rowLimit = 12;

std::optional<std::vector<PersonCredit>> feedOf(JsonValue root, std::string_view key, ContentKind kind) {
    const auto list = member(root, key);
    if (!list || !list->is_array()) return std::nullopt;
    std::vector<PersonCredit> credits = metadataAnswers::parseCredits(*list);
    std::erase_if(credits, [kind](const PersonCredit& credit) { return credit.kind != kind; });
    return credits;
}

}  // namespace

RelatedFeeds RelatedTitleRules::parse(std::string_view body, ContentKind kind) {
    JsonReader reader;
    JsonValue root;
    try {
        root = reader.parse(body);
    } catch (const JsonFormatError&) {
        // Raised anew so that unreadable text and a non-object body give the same message.
        throw JsonFormatError("Expected related feeds");
    }
    if (!root.is_object()) throw JsonFormatError("Expected related feeds");
    return {feedOf(root, "similar", kind), feedOf(root, "recommendations", kind)};
}

std::vector<RelatedRow> RelatedTitleRules::rows(const RelatedFeeds& feeds, const std::vector<FilmographyTitle>& matched) {
    std::map<long long, const FilmographyTitle*> byTmdbId;
    // emplace keeps the first title for an id, so later duplicates are never shown. The map points
    // into `matched`.
    for (const auto& title : matched) byTmdbId.emplace(title.credit.tmdbId, &title);
    // Shared by both build calls, so the first row has first claim on a title.
    std::set<std::string> shown;
    std::vector<RelatedRow> rows;
    const auto build = [&](const char* id, const std::optional<std::vector<PersonCredit>>& credits) {
        RelatedRow row{id, {}};
        if (credits) {
            for (const auto& credit : *credits) {
                // Tested before the title enters `shown`: of 15 matching similar titles, the 3 cut
                // off here can still appear among the recommendations.
                if (row.titles.size() >= rowLimit) break;
                const auto found = byTmdbId.find(credit.tmdbId);
                if (found == byTmdbId.end() || !shown.insert(found->second->item.id.str()).second) continue;
                row.titles.push_back(*found->second);
            }
        }
        if (!row.titles.empty()) rows.push_back(std::move(row));
    };
    build("similar-titles", feeds.similar);
    build("you-may-also-like", feeds.recommendations);
    return rows;
}

}  // namespace zuno
