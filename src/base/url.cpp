/*
 * Reads, rewrites and encodes http(s) URLs byte by byte, steered by 256-entry tables built at
 * compile time. readHttpUrl cuts the text into views and checks scheme, host and port;
 * parseHttpUrl runs it and copies the views into an HttpUrl that owns its strings. Escapes pass
 * through reading undecoded, and toString later brings them and the other bytes into the
 * normalised form. isPlainNormalizedHttpUrl tests for that form with the same component table, so
 * the two must change together.
 */
#include "base/url.h"

#include <array>

#include "base/text.h"

namespace zuno {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

using text::isAsciiDigit;
using text::isAsciiLetter;

bool isHexDigit(char c) {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Needs a character that isHexDigit accepted. Setting bit 0x20 folds upper case onto lower case,
// so 'B' (0x42) becomes 'b' (0x62) and yields 1 + 10 = 11.
int hexValue(char c) {
    if (isAsciiDigit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

constexpr bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// A "%" followed by two hex digits at `i`.
bool escapeAt(std::string_view text, std::size_t i) {
    // The length is tested before the digits are read: in "a%4" the "%" is at 1, 1 + 2 < 3 fails,
    // and it is no escape. `i` itself must lie inside the text.
    return text[i] == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]);
}

// The byte is unsigned so that the shift gives 0 to 15 from 0x80 up too: 0xE9 indexes 14 and 9 and
// becomes "%E9".
void appendEscaped(std::string& out, unsigned char c) {
    out += '%';
    out += hexDigits[c >> 4];
    out += hexDigits[c & 0x0F];
}

// One table per encoder: true where the byte stays as it is.
using ByteSet = std::array<bool, 256>;

constexpr ByteSet queryComponentBytes() {
    ByteSet keep{};
    // The counter is an int, as an unsigned char could never reach 256 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        keep[c] = isAsciiLetter(static_cast<char>(c)) || isAsciiDigit(static_cast<char>(c));
    }
    for (char c : std::string_view("-_.!~*'()")) keep[static_cast<unsigned char>(c)] = true;
    return keep;
}

constexpr ByteSet pathSegmentBytes() {
    ByteSet keep{};
    for (int c = 33; c <= 126; ++c) keep[c] = true;
    // The "%" is taken out too, so the input counts as raw text: "50%" becomes "50%25", and text
    // already escaped would be escaped twice.
    for (char c : std::string_view("\"<>^`{}|/\\?#%")) keep[static_cast<unsigned char>(c)] = false;
    return keep;
}

// What a path, query, fragment or user info may hold unescaped in the normalised form: the
// unreserved and sub-delimiter characters, ":", "@", "/" and "?".
constexpr ByteSet componentBytes() {
    ByteSet keep = queryComponentBytes();
    // "%" and "#" stay outside the set. appendComponent therefore stops at a "%" to look for an
    // escape, and a "#" inside a part cannot be read back as the start of the fragment.
    for (char c : std::string_view("$&+,;=:@/?")) keep[static_cast<unsigned char>(c)] = true;
    keep[static_cast<unsigned char>('!')] = true;
    return keep;
}

constexpr ByteSet keepInQueryComponent = queryComponentBytes();
constexpr ByteSet keepInPathSegment = pathSegmentBytes();
constexpr ByteSet keepInComponent = componentBytes();

std::string encodeWith(std::string_view text, const ByteSet& keep) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        // char may be signed, and a byte from 0x80 up would then index the table with a negative
        // number.
        const auto byte = static_cast<unsigned char>(c);
        if (keep[byte]) {
            out += c;
        } else {
            appendEscaped(out, byte);
        }
    }
    return out;
}

// A URL component in normalised form: escapes kept with upper-case digits, every other byte
// outside the component set escaped.
void appendComponent(std::string& out, std::string_view text) {
    std::size_t run = 0;  // start of the bytes kept as they are, appended together
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (keepInComponent[byte]) continue;
        // For "a b%2f" the space at 1 flushes "a" and writes "%20", then the "%" at 3 flushes "b"
        // and writes "%2F", giving "a%20b%2F".
        out.append(text.substr(run, i - run));
        if (escapeAt(text, i)) {
            out += '%';
            out += hexDigits[hexValue(text[i + 1])];
            out += hexDigits[hexValue(text[i + 2])];
            i += 2;
        } else {
            // A "%" that starts no escape becomes "%25" here, so a second pass finds a proper
            // escape and changes nothing.
            appendEscaped(out, byte);
        }
        run = i + 1;
    }
    // When nothing needed escaping this appends the whole text at once. After an escape at the
    // very end, run equals the size and substr gives an empty view.
    out.append(text.substr(run));
}

void appendLowerHost(std::string& out, std::string_view host) {
    bool ascii = true;
    for (char c : host) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) {
        out += text::toLower(host);
        return;
    }
    for (char c : host) out += text::asciiLower(c);
}

// A registered name may not hold these (RFC 3986 gen-delims, and bytes never allowed in a URL).
constexpr bool validHostByte(unsigned char c) {
    switch (c) {
    case ' ': case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '}': case '|':
    case '/': case '?': case '#': case '@': case '[': case ']': case ':':
        return false;
    default:
        return !isControl(c);
    }
}

// The bytes a host may hold that need no further look: all but "%" (which must start an escape)
// and those validHostByte refuses.
constexpr ByteSet hostBytesWithoutEscapes() {
    ByteSet plain{};
    for (int c = 0; c < 256; ++c) plain[c] = validHostByte(static_cast<unsigned char>(c)) && c != '%';
    return plain;
}

// Built from validHostByte so that the quick test in readHttpUrl agrees with validHost: a
// non-empty host of these bytes alone would pass there.
constexpr ByteSet plainHostBytes = hostBytesWithoutEscapes();

bool validHost(std::string_view host) {
    if (host.empty()) return false;
    for (std::size_t i = 0; i < host.size(); ++i) {
        const auto byte = static_cast<unsigned char>(host[i]);
        if (!validHostByte(byte)) return false;
        if (byte == '%' && !escapeAt(host, i)) return false;
    }
    return true;
}

bool validIpv6(std::string_view address) {
    // HttpUrl::isIpv6 knows an address by its colon, so one without a colon would lose its
    // brackets in toString.
    if (address.find(':') == std::string_view::npos) return false;
    for (char c : address) {
        if (!isHexDigit(c) && c != ':' && c != '.') return false;
    }
    return true;
}

std::optional<int> parsePort(std::string_view digits, bool& valid) {
    valid = true;
    if (digits.empty()) return std::nullopt;
    long value = 0;
    for (char c : digits) {
        if (!isAsciiDigit(c)) {
            valid = false;
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Tested after each digit, so value never passes 655359 and cannot overflow, however many
        // digits follow.
        if (value > 65535) {
            valid = false;
            return std::nullopt;
        }
    }
    return static_cast<int>(value);
}

}  // namespace

std::optional<HttpUrlParts> readHttpUrl(std::string_view text) {
    // Surrounding spaces and control characters, as a browser's address bar ignores them.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    // Comes after the trimming, so a line break at the end is dropped while one inside the text
    // refuses it.
    if (text::hasControlByte(text)) return std::nullopt;

    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    HttpUrlParts url;
    url.scheme = text.substr(0, colon);
    if (!text::equalsAsciiLower(url.scheme, "http") && !text::equalsAsciiLower(url.scheme, "https")) return std::nullopt;
    std::string_view rest = text.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);

    // One pass over the authority finds its end, its last "@" and ":", and whether any byte
    // needs the full host check.
    std::size_t authorityEnd = 0;
    std::size_t lastAt = std::string_view::npos;
    std::size_t lastColon = std::string_view::npos;
    bool unusual = false;
    for (; authorityEnd < rest.size(); ++authorityEnd) {
        const char c = rest[authorityEnd];
        if (c == '/' || c == '?' || c == '#') break;
        if (c == '@') {
            lastAt = authorityEnd;
        } else if (c == ':') {
            // The user info may hold colons as well, so a second one does not refuse the URL yet;
            // it asks for the full check once the host is known.
            unusual = unusual || lastColon != std::string_view::npos;  // a host holds no ":"
            lastColon = authorityEnd;
        } else if (!plainHostBytes[static_cast<unsigned char>(c)]) {
            unusual = true;
        }
    }
    std::string_view authority = rest.substr(0, authorityEnd);
    rest.remove_prefix(authorityEnd);

    if (lastAt != std::string_view::npos) {
        url.userInfo = authority.substr(0, lastAt);
        authority.remove_prefix(lastAt + 1);
        // The position was counted from the start of the authority, which has just lost lastAt + 1
        // bytes. In "u:p@h:80" the "@" is at 3 and the last colon at 5, which becomes 1 in "h:80".
        // In "u:p@h" the colon belongs to the user info and is forgotten.
        lastColon = lastColon != std::string_view::npos && lastColon > lastAt ? lastColon - (lastAt + 1) : std::string_view::npos;
    }
    std::string_view portText;
    // A bracketed address holds colons of its own, so lastColon is no guide and the port is looked
    // for behind the "]".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view address = authority.substr(1, close - 1);
        if (!validIpv6(address)) return std::nullopt;
        url.host = address;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            portText = after.substr(1);
        }
    } else {
        const std::string_view host = authority.substr(0, lastColon);
        // With plain bytes and at most one colon, validHost could refuse nothing more and is
        // skipped. For "a:b:80" the host is "a:b", which validHost refuses for its colon.
        if (host.empty() || (unusual && !validHost(host))) return std::nullopt;
        url.host = host;
        if (lastColon != std::string_view::npos) portText = authority.substr(lastColon + 1);
    }
    bool validPort = true;
    url.port = parsePort(portText, validPort);
    if (!validPort) return std::nullopt;

    // The fragment comes off first because it may hold a "?" itself: "/p#a?b" has the fragment
    // "a?b" and no query.
    const std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        url.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    url.path = rest;
    return url;
}

std::optional<HttpUrl> parseHttpUrl(std::string_view text) {
    const std::optional<HttpUrlParts> parts = readHttpUrl(text);
    if (!parts) return std::nullopt;
    // Keeps an absent part apart from an empty one: "/p?" has an empty query, which toString
    // prints as a bare "?".
    auto copy = [](const std::optional<std::string_view>& part) {
        return part ? std::optional<std::string>(std::string(*part)) : std::nullopt;
    };
    HttpUrl url;
    url.scheme = text::asciiLower(parts->scheme);
    url.userInfo = copy(parts->userInfo);
    url.host = std::string(parts->host);
    url.port = parts->port;
    url.path = std::string(parts->path);
    url.query = copy(parts->query);
    url.fragment = copy(parts->fragment);
    return url;
}

bool isPlainNormalizedHttpUrl(std::string_view text) {
    std::string_view rest;
    if (text.substr(0, 7) == "http://") {
        rest = text.substr(7);
    } else if (text.substr(0, 8) == "https://") {
        rest = text.substr(8);
    } else {
        return false;
    }
    const std::size_t slash = rest.find('/');
    // Without a slash the path is empty and toString would add "/", so the text is not normalised
    // yet; a slash at 0 means an empty host.
    if (slash == 0 || slash == std::string_view::npos) return false;
    for (char c : rest.substr(0, slash)) {
        const bool hostByte = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!hostByte) return false;
    }
    const std::string_view path = rest.substr(slash);
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        // The component table accepts "?", so it has to be refused before the table is asked.
        if (c == '?') return false;
        if (keepInComponent[static_cast<unsigned char>(c)]) continue;
        if (!escapeAt(path, i)) return false;
        const auto upper = [](char digit) { return (digit >= '0' && digit <= '9') || (digit >= 'A' && digit <= 'F'); };
        if (!upper(path[i + 1]) || !upper(path[i + 2])) return false;
        i += 2;
    }
    return true;
}

std::vector<std::string> HttpUrl::queryParameterNames() const {
    std::vector<std::string> names;
    if (!query) return names;
    std::string_view rest = *query;
    while (true) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        // Splitting comes before decoding, so a "%26" inside a name does not cut it. "a=1&&b&=2"
        // gives "a", "b" and an empty name: empty pairs are skipped, a pair with an empty name is
        // not.
        if (!pair.empty()) names.push_back(decodeQueryComponent(pair.substr(0, pair.find('='))));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return names;
}

std::string HttpUrl::toString() const {
    std::string out;
    out.reserve(scheme.size() + host.size() + path.size() + (query ? query->size() : 0) + 16);
    out += scheme;
    out += "://";
    if (userInfo) {
        appendComponent(out, *userInfo);
        out += '@';
    }
    if (isIpv6()) {
        out += '[';
        out += host;
        out += ']';
    } else {
        appendLowerHost(out, host);
    }
    // Port 80 is dropped for http, but 443 on http is printed, as the default depends on the
    // scheme.
    if (port && *port != defaultPort()) {
        out += ':';
        out += std::to_string(*port);
    }
    if (path.empty()) {
        out += '/';
    } else {
        appendComponent(out, path);
    }
    if (query) {
        out += '?';
        appendComponent(out, *query);
    }
    if (fragment) {
        out += '#';
        appendComponent(out, *fragment);
    }
    return out;
}

std::string encodeQueryComponent(std::string_view text) {
    return encodeWith(text, keepInQueryComponent);
}

std::string encodePathSegment(std::string_view text) {
    return encodeWith(text, keepInPathSegment);
}

std::string decodeQueryComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (escapeAt(text, i)) {
            // "%41" gives 4 * 16 + 1 = 65, the letter "A". A literal plus sign arrives as "%2B"
            // and is decoded here, so it is not taken for a space.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> decodePathSegment(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (!escapeAt(text, i)) return std::nullopt;
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    return out;
}

std::string withQuery(std::string_view url, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string query;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [name, value] = pairs[i];
        if (i > 0) query += '&';
        query += encodeQueryComponent(name);
        query += '=';
        query += encodeQueryComponent(value);
    }
    // A pair adds at least its "=", so an empty text means there were no pairs. The "?" is added
    // without looking at `url`, which must not carry a query or fragment yet.
    if (query.empty()) return std::string(url);
    std::string out(url);
    out += '?';
    out += query;
    return out;
}

}  // namespace zuno
