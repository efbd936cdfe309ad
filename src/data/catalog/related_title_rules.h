#pragma once

// The related titles of a detail page: decoding the metadata server's related answer and
// turning the titles the playlist carries into the "similar-titles" and "you-may-also-like"
// rows. Pure functions.

#include <string_view>
#include <vector>

#include "data/catalog/metadata_records.h"

namespace zuno {

class RelatedTitleRules {
public:
    // {"similar": [...], "recommendations": [...]}: each list keeps only credits of `kind`, and
    // is none when the answer lacks it or it is not a list. Raises JsonFormatError "Expected
    // related feeds" when the body is not an object.
    static RelatedFeeds parse(std::string_view body, ContentKind kind);

    // "similar-titles" from the similar credits, then "you-may-also-like" from the
    // recommendations, in server order: each credit's matched title (by TMDB id), no title twice
    // across both rows, at most 12 per row; rows without titles are left out.
    static std::vector<RelatedRow> rows(const RelatedFeeds& feeds, const std::vector<FilmographyTitle>& matched);
};

}  // namespace zuno
