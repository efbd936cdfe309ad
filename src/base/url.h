#pragma once

// The URL rules of provider access: reading an absolute http(s) URL into its parts, its
// normalised text form, and the two percent-encoders that build request and stream URLs. Pure
// functions; every URL the program builds from provider or user input goes through them.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuno {

// An absolute http or https URL, split into its parts as written (no decoding).
struct HttpUrl {
    std::string scheme;  // "http" or "https", lower case
    // The text before "@" in the authority (a user name, maybe with a password), when present.
    std::optional<std::string> userInfo;
    std::string host;         // never empty; an IPv6 address without its brackets
    std::optional<int> port;  // when the URL names one
    std::string path;         // may be empty
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool isIpv6() const { return host.find(':') != std::string::npos; }
    // 443 for https, 80 for http.
    int defaultPort() const { return scheme == "https" ? 443 : 80; }
    // The names of the query parameters, percent-decoded ("+" read as a space), in order.
    std::vector<std::string> queryParameterNames() const;
    // The normalised text form: lower-case scheme and host, no default port, "/" for an empty
    // path, percent escapes in upper case, and every byte that a URL may not hold as it is
    // (spaces, quotes, non-ASCII, ...) percent-encoded.
    std::string toString() const;
};

// The parts of an absolute http or https URL as views into the text it was read from, which
// must outlive them. For hot paths that only look at a URL.
struct HttpUrlParts {
    std::string_view scheme;  // as written: "http" or "https" in any case
    std::optional<std::string_view> userInfo;
    std::string_view host;  // never empty; an IPv6 address without its brackets
    std::optional<int> port;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

// Accepts only scheme "http" or "https" (any case) followed by "//" and a non-empty host, a
// port of at most 65535 and no control characters; surrounding white space is ignored.
std::optional<HttpUrl> parseHttpUrl(std::string_view text);
// The same rules, without copying the parts.
std::optional<HttpUrlParts> readHttpUrl(std::string_view text);

// True when `text` is an http(s) URL already in normalised form, with a lower-case host and
// no port, login, query or fragment: then parseHttpUrl(text)->toString() equals `text`. A quick
// test for hot paths; false says nothing about the text.
bool isPlainNormalizedHttpUrl(std::string_view text);

// UTF-8 bytes; ASCII letters and digits and "-_.!~*'()" stay, every other byte becomes "%XX"
// with upper-case hex digits (a space becomes %20).
std::string encodeQueryComponent(std::string_view text);

// UTF-8 bytes; bytes below 33 or above 126 and each of " < > ^ ` { } | / \ ? # % become "%XX"
// with upper-case hex digits; every other byte stays.
std::string encodePathSegment(std::string_view text);

// Form decoding of one query name or value: "+" is a space and "%XX" the byte it names; a "%"
// without two hex digits stays as it is. The result is bytes, not checked as UTF-8.
std::string decodeQueryComponent(std::string_view text);

// Percent-decoding of a path segment: "%XX" is the byte it names, everything else stays ("+"
// too). None when a "%" is not followed by two hex digits. Not checked as UTF-8.
std::optional<std::string> decodePathSegment(std::string_view text);

// `url` + "?" + the pairs as name=value joined by "&", both encoded by encodeQueryComponent;
// `url` unchanged when there are no pairs.
std::string withQuery(std::string_view url, const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace zuno
