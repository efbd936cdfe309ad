#pragma once

// The secret half of an imported M3U playlist: the map from each opaque stream id to its full
// stream URL (which usually carries the account's login), the episodes of each series and the
// guide URLs of the playlist header. The catalog tables only ever see the ids; this snapshot is
// stored sealed with the device key and never shown. Immutable; shared by the client's caches.

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/providers/m3u/m3u_parser.h"

namespace zuno {

// One episode of an M3U series. Texts are views into the text store of the snapshot (or
// catalog) that holds the episode; an empty logo is none.
struct M3uEpisode {
    std::string_view id;  // stream id
    std::string_view title;
    int season = 0;
    int episode = 0;
    std::string_view extension;
    std::string_view logo;

    bool operator==(const M3uEpisode&) const = default;
};

struct M3uStream {
    std::string_view id;
    std::string_view url;
};

struct M3uSeriesEpisodes {
    std::string_view seriesId;
    std::vector<M3uEpisode> episodes;  // in playlist order
};

class M3uSnapshot {
public:
    M3uSnapshot() = default;
    // `text` holds every text the streams and episodes view; streams and series in playlist
    // order, ids distinct.
    M3uSnapshot(std::shared_ptr<M3uTextStore> text, M3uArray<M3uStream> streams,
                std::vector<M3uSeriesEpisodes> series, std::vector<std::string> guideUrls);

    // The stream URL of a stream id.
    std::optional<std::string_view> stream(std::string_view id) const;
    // The episodes of a series id, empty when none are listed.
    const std::vector<M3uEpisode>& episodes(std::string_view seriesId) const;
    const std::vector<std::string>& guideUrls() const noexcept { return guideUrls_; }
    const M3uArray<M3uStream>& streams() const noexcept { return streams_; }
    const std::vector<M3uSeriesEpisodes>& series() const noexcept { return series_; }

    // The stored form: {"v":1,"streams":{id:url},"guideUrls":[...],"episodes":{seriesId:[...]}}.
    std::string toJson() const;
    // Reads the stored form; raises JsonFormatError when it is malformed or misses the streams
    // or episodes objects, or an episode lacks one of its fields.
    static M3uSnapshot fromJson(std::string json);

    // Never shows content.
    std::string toString() const { return "M3uSnapshot([redacted])"; }

private:
    std::shared_ptr<M3uTextStore> text_;
    M3uArray<M3uStream> streams_;
    // Indices into streams_ sorted by id, built on the first lookup: an import does not need
    // it, and playing is what looks streams up.
    mutable std::vector<std::uint32_t> byId_;
    std::vector<M3uSeriesEpisodes> series_;
    std::unordered_map<std::string_view, std::size_t> seriesById_;
    std::vector<std::string> guideUrls_;
};

inline std::ostream& operator<<(std::ostream& out, const M3uSnapshot& snapshot) {
    return out << snapshot.toString();
}

}  // namespace zuno
