/*
 * Turns playlist link text into the forms the add-playlist form needs. Each public method parses
 * the text afresh with parseHttpUrl and keeps no state between calls. applyPasted relies on
 * xtreamAccount, which reads the login from the query through queryParameter and rebuilds a base
 * URL from the remaining parts. Failures differ: normalize raises through check, while display and
 * xtreamAccount return an empty result.
 */
#include "data/providers/m3u/m3u_urls.h"

#include <array>
#include <utility>
#include <vector>

#include "base/text.h"
#include "base/url.h"
#include "data/records/error_text.h"

namespace zuno {
namespace {

constexpr std::array<std::string_view, 3> endpointFiles = {"get.php", "player_api.php", "xmltv.php"};

// Form decoding of one query name or value, as text.
std::string decodeQueryPart(std::string_view text) {
    // Sanitising comes after decoding, because percent escapes can produce bytes that are not
    // valid UTF-8.
    return text::sanitizeUtf8(decodeQueryComponent(text));
}

// The value of the last query parameter with this name, or none.
std::optional<std::string> queryParameter(std::string_view query, std::string_view name) {
    std::optional<std::string> value;
    while (true) {
        // Pairs are split before decoding, so an escaped "%26" inside a password stays part of its
        // value.
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t equals = pair.find('=');
        if (decodeQueryPart(pair.substr(0, equals)) == name) {
            // Only the first "=" separates, so "password=a=b" gives "a=b". A later bare "password"
            // replaces an earlier value with an empty one, and xtreamAccount then finds no
            // account.
            value = equals == std::string_view::npos ? std::string() : decodeQueryPart(pair.substr(equals + 1));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return value;
}

}  // namespace

std::string M3uUrls::normalize(std::string_view text, bool allowHttp) {
    const auto url = parseHttpUrl(text::trim(text));
    check(url.has_value(), errorText::completeUrl);
    check(url->scheme == "https" || allowHttp, errorText::enableHttp);
    return url->toString();
}

std::string M3uUrls::display(std::string_view url) {
    const auto parsed = parseHttpUrl(url);
    if (!parsed) return {};
    // Copying only chosen fields into a fresh HttpUrl keeps path and query secrets out of the
    // result.
    HttpUrl shown;
    shown.scheme = parsed->scheme;
    shown.host = parsed->host;
    if (parsed->port && *parsed->port != parsed->defaultPort()) shown.port = parsed->port;
    shown.path.push_back('/');
    return shown.toString();
}

std::optional<XtreamAccount> M3uUrls::xtreamAccount(std::string_view text) {
    const auto url = parseHttpUrl(text::trim(text));
    if (!url || !url->query) return std::nullopt;
    std::optional<std::string> username = queryParameter(*url->query, "username");
    std::optional<std::string> password = queryParameter(*url->query, "password");
    if (!username || username->empty() || !password || password->empty()) return std::nullopt;

    // The base URL as an Xtream account has it: the path without its endpoint file, between
    // two "/"; no login, query or fragment.
    std::string path = url->path;
    const std::size_t lastSlash = path.rfind('/');
    const std::string_view last = std::string_view(path).substr(lastSlash == std::string::npos ? 0 : lastSlash + 1);
    for (const std::string_view file : endpointFiles) {
        if (last == file) {
            path.erase(path.size() - file.size());
            // `last` points into `path`, so it must not be read again after the erase.
            break;
        }
    }
    if (path.empty() || path.front() != '/') path = "/" + path;
    // The line above guarantees a non-empty path here. "/c/get.php" has become "/c/", and "/c"
    // gains its closing slash.
    if (path.back() != '/') path.push_back('/');
    HttpUrl base;
    base.scheme = url->scheme;
    base.host = url->host;
    if (url->port && *url->port != url->defaultPort()) base.port = url->port;
    base.path = path;
    return XtreamAccount{base.toString(), std::move(*username), std::move(*password)};
}

PastedForm M3uUrls::applyPasted(PastedForm form, std::string_view text) {
    const std::optional<XtreamAccount> account = xtreamAccount(text);
    if (form.type == PlaylistType::m3uFile || !account) {
        form.url = std::string(text);
        return form;
    }
    if (form.type == PlaylistType::m3uUrl) {
        const auto url = parseHttpUrl(text::trim(text));
        // The leading slash demands a whole file name: "/forget.php" stays a plain link.
        if (!url || !text::asciiLower(url->path).ends_with("/get.php")) {
            form.url = std::string(text);
            return form;
        }
        form.type = PlaylistType::xtream;
    }
    form.url = account->url;
    form.username = account->username;
    form.password = account->password;
    return form;
}

}  // namespace zuno
