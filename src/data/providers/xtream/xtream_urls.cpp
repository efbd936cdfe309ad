/*
 * Works on the addresses of an account in two stages: typed text becomes a base URL ending in "/",
 * and stream addresses are then made by appending encoded segments to it. Picture addresses take a
 * separate path that returns none on unwanted input, where the other two raise an error.
 */
#include "data/providers/xtream/xtream_urls.h"

#include <array>

#include "base/text.h"
#include "base/url.h"
#include "data/records/error_text.h"

namespace zuno {

namespace {

constexpr std::array<std::string_view, 3> endpointFiles = {"get.php", "player_api.php", "xmltv.php"};
constexpr std::array<std::string_view, 4> secretParameters = {"username", "password", "token", "auth"};

// "^[a-zA-Z0-9]{1,8}$"
bool usableExtension(std::string_view extension) {
    // The length test also bounds the loop, and an empty extension is refused because the loop
    // alone would accept it.
    if (extension.empty() || extension.size() > 8) return false;
    for (char c : extension) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

}  // namespace

std::string XtreamUrls::normalize(std::string_view text, bool allowHttp) {
    const auto url = parseHttpUrl(text::trim(text));
    check(url.has_value(), errorText::completeUrl);
    check(!url->userInfo, errorText::credentialsInUrl);
    check(url->scheme == "https" || allowHttp, errorText::enableHttp);

    // The path without a trailing endpoint file, always between two "/". The normalised form of
    // a URL made of the same scheme, host and path gives it its escaping.
    std::string path = url->path.empty() ? std::string("/") : url->path;
    const std::size_t lastSlash = path.rfind('/');
    const std::string_view lastSegment = std::string_view(path).substr(lastSlash == std::string::npos ? 0 : lastSlash + 1);
    for (std::string_view file : endpointFiles) {
        // The whole last segment must match, case included: "/panel/get.php" becomes "/panel/",
        // while "/myget.php" keeps its name and only gains a closing "/".
        if (lastSegment == file) {
            path.erase(path.size() - file.size());
            break;
        }
    }
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    if (path.back() != '/') path += '/';

    HttpUrl base;
    base.scheme = url->scheme;
    base.host = url->host;
    base.port = url->port;
    base.path = path;
    // Query and fragment are dropped simply because they are not copied into `base`.
    return base.toString();
}

std::string XtreamUrls::stream(std::string_view baseUrl, const Credentials& credentials, const CatalogItem& item) {
    check(item.kind != ContentKind::SERIES, errorText::chooseEpisode);
    std::string_view word = "movie";
    if (item.kind == ContentKind::LIVE) word = "live";
    if (item.kind == ContentKind::EPISODE) word = "series";
    // An unusable extension is replaced by "mp4" instead of failing the stream.
    const std::string_view extension = usableExtension(item.extension) ? std::string_view(item.extension) : "mp4";

    std::string url(baseUrl);
    // No "/" is added first, so `baseUrl` must already end in one, as `normalize` ensures.
    url += encodePathSegment(word);
    url += '/';
    url += encodePathSegment(credentials.username);
    url += '/';
    url += encodePathSegment(credentials.password);
    url += '/';
    url += encodePathSegment(item.remoteId.str() + "." + std::string(extension));
    return url;
}

std::optional<std::string> XtreamUrls::publicArtwork(std::optional<std::string_view> text) {
    if (!text || text->empty()) return std::nullopt;
    // Most provider pictures are already plain URLs: kept as they are without taking them apart.
    if (isPlainNormalizedHttpUrl(*text)) return std::string(*text);
    const auto url = parseHttpUrl(*text);
    if (!url || url->userInfo) return std::nullopt;
    // Names are compared whole and in lower case, so "Token" matches. One match rejects the entire
    // URL; the parameter is not cut out.
    for (const std::string& name : url->queryParameterNames()) {
        const std::string lower = text::asciiLower(name);
        for (std::string_view secret : secretParameters) {
            if (lower == secret) return std::nullopt;
        }
    }
    return url->toString();
}

}  // namespace zuno
