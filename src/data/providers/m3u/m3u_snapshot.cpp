/*
 * Writes a playlist snapshot as JSON text, reads it back, and looks up stream URLs and episode
 * lists by id. Reading copies the ids, titles and stream URLs out of the JSON parser's memory into
 * one text store, which the finished snapshot then holds, so its views stay valid after the parser
 * is gone. Series are indexed on construction, streams on the first lookup. The writing and
 * reading sides spell the same keys separately, so a key renamed in one must be renamed in the
 * other.
 */
#include "data/providers/m3u/m3u_snapshot.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "base/json.h"

namespace zuno {
namespace {

// Copies unescaped stretches in one go: `plain` marks where the current stretch begins, and it is
// flushed when a character needs escaping and once more at the end. For a"b the quote at index 1
// flushes a, sets `plain` to 2 and writes \", then the final append adds b.
void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The unsigned cast keeps UTF-8 bytes from 0x80 up out of the control range; as negative
        // chars they would fail the 0x20 test and be escaped one by one.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default:
                out.append("\\u00");
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
        }
    }
    out.append(text.substr(plain));
    out.push_back('"');
}

void appendNumber(std::string& out, int value) {
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion cannot run out
    // of room and its error code needs no check. No terminator is written; the end comes from
    // `result.ptr`.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

[[noreturn]] void malformed(const std::string& what) {
    throw JsonFormatError("Invalid M3U snapshot: " + what);
}

// The range is tested only after the 64-bit read succeeded, and before the cast, so 3000000000 is
// rejected rather than wrapped. A fraction such as 1.5 already fails the read.
int readInt(simdjson::ondemand::value value, const char* field) {
    std::int64_t number = 0;
    if (value.get_int64().get(number) != simdjson::SUCCESS || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max()) {
        malformed(std::string("episode ") + field + " is not an integer");
    }
    return static_cast<int>(number);
}

// The view points into the parser's own memory, so callers copy it, into the text store or a
// string, before the parser goes away.
std::string_view readString(simdjson::ondemand::value value, const char* field) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) malformed(std::string(field) + " is not a string");
    return text;
}

// Fields may come in any order and unknown ones are passed over. The flags record presence apart
// from the values, so an empty title or season 0 still counts as given.
M3uEpisode readEpisode(simdjson::ondemand::object object, M3uTextStore& text) {
    M3uEpisode episode;
    bool id = false, title = false, extension = false, season = false, number = false;
    for (auto field : object) {
        const std::string_view key = field.unescaped_key().value();
        simdjson::ondemand::value value = field.value().value();
        if (key == "id") {
            episode.id = text.add(readString(value, "episode id"));
            id = true;
        } else if (key == "title") {
            episode.title = text.add(readString(value, "episode title"));
            title = true;
        } else if (key == "extension") {
            // Interned because a playlist's episodes share a handful of extensions; ids and titles
            // differ and are simply added.
            episode.extension = text.intern(readString(value, "episode extension"));
            extension = true;
        } else if (key == "season") {
            episode.season = readInt(value, "season");
            season = true;
        } else if (key == "episode") {
            episode.episode = readInt(value, "episode");
            number = true;
        } else if (key == "logo") {
            std::string_view logo;
            // A logo that is not a string, such as the null toJson writes, becomes the empty view
            // that means none. That is why it has no flag in the check below.
            episode.logo = value.get_string().get(logo) == simdjson::SUCCESS ? text.add(logo) : std::string_view();
        }
    }
    if (!(id && title && extension && season && number)) malformed("an episode misses a field");
    return episode;
}

}  // namespace

M3uSnapshot::M3uSnapshot(std::shared_ptr<M3uTextStore> text, M3uArray<M3uStream> streams,
                         std::vector<M3uSeriesEpisodes> series, std::vector<std::string> guideUrls)
    : text_(std::move(text)), streams_(std::move(streams)), series_(std::move(series)), guideUrls_(std::move(guideUrls)) {
    // Indices rather than pointers, so the map does not depend on where the vector's elements
    // live. Its keys are views into the text that `text_` keeps alive. If a series id repeats, the
    // later entry wins.
    for (std::size_t i = 0; i < series_.size(); ++i) seriesById_[series_[i].seriesId] = i;
}

std::optional<std::string_view> M3uSnapshot::stream(std::string_view id) const {
    // Differing sizes mean the index has not been built. With no streams both sizes are 0, nothing
    // is sorted and the search below ends in none.
    if (byId_.size() != streams_.size()) {
        byId_.resize(streams_.size());
        for (std::uint32_t i = 0; i < byId_.size(); ++i) byId_[i] = i;
        // Stable, so that of two equal ids the later one is found, as a JSON reader keeps it.
        std::stable_sort(byId_.begin(), byId_.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return streams_[a].id < streams_[b].id; });
    }
    // Finds the first entry past the id, so the one before it is the last equal id, if there is
    // one. With ids b, a, b the index is 1, 0, 2: looking up b steps back from the end to stream
    // 2, while c lands there too and fails the equality test.
    auto found = std::upper_bound(byId_.begin(), byId_.end(), id,
                                  [this](std::string_view key, std::uint32_t index) { return key < streams_[index].id; });
    if (found == byId_.begin()) return std::nullopt;
    const M3uStream& candidate = streams_[*std::prev(found)];
    if (candidate.id != id) return std::nullopt;
    return candidate.url;
}

const std::vector<M3uEpisode>& M3uSnapshot::episodes(std::string_view seriesId) const {
    // A shared empty list gives the returned reference something lasting to point to when the id
    // is unknown.
    static const std::vector<M3uEpisode> none;
    auto found = seriesById_.find(seriesId);
    return found == seriesById_.end() ? none : series_[found->second].episodes;
}

std::string M3uSnapshot::toJson() const {
    // An estimate that avoids regrowing the string for large playlists; escapes and guide URLs are
    // not counted and may still make it grow. An episode needs at most 69 bytes of keys and
    // punctuation, which leaves 27 of its 96 for two numbers of up to 11 characters each.
    std::size_t size = 64;
    for (const M3uStream& stream : streams_) size += stream.id.size() + stream.url.size() + 8;
    for (const M3uSeriesEpisodes& entry : series_) {
        size += entry.seriesId.size() + 8;
        for (const M3uEpisode& episode : entry.episodes) {
            size += 96 + episode.id.size() + episode.title.size() + episode.extension.size() + episode.logo.size();
        }
    }
    std::string out;
    out.reserve(size);
    out.append("{\"v\":1,\"streams\":{");
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        if (i > 0) out.push_back(',');
        appendJsonString(out, streams_[i].id);
        out.push_back(':');
        appendJsonString(out, streams_[i].url);
    }
    out.append("},\"guideUrls\":[");
    for (std::size_t i = 0; i < guideUrls_.size(); ++i) {
        if (i > 0) out.push_back(',');
        appendJsonString(out, guideUrls_[i]);
    }
    out.append("],\"episodes\":{");
    for (std::size_t i = 0; i < series_.size(); ++i) {
        if (i > 0) out.push_back(',');
        appendJsonString(out, series_[i].seriesId);
        out.append(":[");
        const std::vector<M3uEpisode>& episodes = series_[i].episodes;
        for (std::size_t k = 0; k < episodes.size(); ++k) {
            const M3uEpisode& episode = episodes[k];
            if (k > 0) out.push_back(',');
            out.append("{\"id\":");
            appendJsonString(out, episode.id);
            out.append(",\"title\":");
            appendJsonString(out, episode.title);
            out.append(",\"season\":");
            appendNumber(out, episode.season);
            out.append(",\"episode\":");
            appendNumber(out, episode.episode);
            out.append(",\"extension\":");
            appendJsonString(out, episode.extension);
            out.append(",\"logo\":");
            if (episode.logo.empty()) {
                out.append("null");
            } else {
                appendJsonString(out, episode.logo);
            }
            out.push_back('}');
        }
        out.push_back(']');
    }
    out.append("}}");
    return out;
}

M3uSnapshot M3uSnapshot::fromJson(std::string json) {
    auto text = std::make_shared<M3uTextStore>();
    M3uArray<M3uStream> streams;
    std::vector<M3uSeriesEpisodes> series;
    std::vector<std::string> guideUrls;
    bool sawStreams = false;
    bool sawEpisodes = false;
    JsonReader reader;
    try {
        // Parsing happens lazily while the loops below walk the document, so `json` and `reader`
        // must both outlive them. Errors can therefore surface at any step, and the try block
        // spans the whole walk.
        simdjson::ondemand::document& document = reader.iterate(json);
        simdjson::ondemand::object root;
        if (document.get_object().get(root) != simdjson::SUCCESS) malformed("not an object");
        for (auto field : root) {
            const std::string_view key = field.unescaped_key().value();
            simdjson::ondemand::value value = field.value().value();
            if (key == "streams") {
                simdjson::ondemand::object object;
                if (value.get_object().get(object) != simdjson::SUCCESS) malformed("streams is not an object");
                // If the key appears twice, the later object replaces the earlier one; the other
                // two sections do the same.
                streams.clear();
                for (auto stream : object) {
                    const std::string_view id = text->add(stream.unescaped_key().value());
                    // Repeated ids are all kept here, in file order; the choice between them is
                    // left to `stream`.
                    streams.push_back({id, text->add(readString(stream.value().value(), "stream URL"))});
                }
                sawStreams = true;
            } else if (key == "guideUrls") {
                simdjson::ondemand::array array;
                if (value.get_array().get(array) != simdjson::SUCCESS) malformed("guideUrls is not an array");
                guideUrls.clear();
                for (auto url : array) guideUrls.emplace_back(readString(url.value(), "guide URL"));
            } else if (key == "episodes") {
                simdjson::ondemand::object object;
                if (value.get_object().get(object) != simdjson::SUCCESS) malformed("episodes is not an object");
                series.clear();
                for (auto entry : object) {
                    M3uSeriesEpisodes listed{text->add(entry.unescaped_key().value()), {}};
                    simdjson::ondemand::array array;
                    if (entry.value().get_array().get(array) != simdjson::SUCCESS) malformed("episodes of a series");
                    for (auto item : array) {
                        simdjson::ondemand::object episode;
                        if (item.get_object().get(episode) != simdjson::SUCCESS) malformed("episode is not an object");
                        listed.episodes.push_back(readEpisode(episode, *text));
                    }
                    series.push_back(std::move(listed));
                }
                sawEpisodes = true;
            }
        }
    } catch (const simdjson::simdjson_error& error) {
        // Failures thrown by `value()` or by the iteration itself, in `readEpisode` too, leave as
        // the same exception type as the explicit checks.
        malformed(error.what());
    }
    // Empty objects pass, since only presence counts. Guide URLs may be absent and are then an
    // empty list.
    if (!sawStreams || !sawEpisodes) malformed("streams or episodes missing");
    // Moving the pointer does not move the store, so the views already held by the streams and
    // series remain valid.
    return M3uSnapshot(std::move(text), std::move(streams), std::move(series), std::move(guideUrls));
}

}  // namespace zuno
