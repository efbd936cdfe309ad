#include "base/url.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(ParseHttpUrlTest, SplitsAbsoluteHttpUrls) {
    struct Case {
        const char* name;
        const char* text;
        std::string scheme, host;
        std::optional<int> port;
        std::string path;
        std::optional<std::string> userInfo, query, fragment;
    };
    const std::vector<Case> cases = {
        {"all parts", "https://Example.COM:8443/a/b?x=1#f", "https", "Example.COM", 8443, "/a/b", std::nullopt, "x=1", "f"},
        {"upper-case scheme, no path", "HTTP://host", "http", "host", std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
        {"surrounding white space", "  http://host/ \n", "http", "host", std::nullopt, "/", std::nullopt, std::nullopt, std::nullopt},
        {"login", "http://user:p%40ss@host/x", "http", "host", std::nullopt, "/x", "user:p%40ss", std::nullopt, std::nullopt},
        {"@ in the login", "http://us@r:pw@host/", "http", "host", std::nullopt, "/", "us@r:pw", std::nullopt, std::nullopt},
        {"IPv6 with port", "http://[::1]:8080/x", "http", "::1", 8080, "/x", std::nullopt, std::nullopt, std::nullopt},
        {"empty port", "http://host:/x", "http", "host", std::nullopt, "/x", std::nullopt, std::nullopt, std::nullopt},
        {"query without path", "http://host?a=1", "http", "host", std::nullopt, "", std::nullopt, "a=1", std::nullopt},
        {"login and port", "http://u:p@host:81/x", "http", "host", 81, "/x", "u:p", std::nullopt, std::nullopt},
        {"escape in the host", "http://ho%41st/", "http", "ho%41st", std::nullopt, "/", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = parseHttpUrl(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->userInfo, c.userInfo);
        EXPECT_EQ(url->query, c.query);
        EXPECT_EQ(url->fragment, c.fragment);
    }
}

TEST(ParseHttpUrlTest, RefusesWhatIsNotAnHttpUrlWithAHost) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"empty", ""},
        {"no scheme", "example.com/path"},
        {"other scheme", "ftp://example.com/"},
        {"file", "file:///etc/passwd"},
        {"one slash", "http:/example.com"},
        {"no host", "http://"},
        {"port only", "http://:80/"},
        {"login only", "http://user@/"},
        {"port too big", "http://host:65536/"},
        {"port with letters", "http://host:8a/"},
        {"space in host", "http://ho st/"},
        {"two colons in host", "http://a:b:80/"},
        {"two colons after a login", "http://u@a:b:80/"},
        {"broken escape in host", "http://ho%zzst/"},
        {"backslash in host", "http://host\\evil/"},
        {"bad IPv6", "http://[zz]/"},
        {"unclosed IPv6", "http://[::1/"},
        {"line break inside", "http://host/a\nb"},
        {"tab inside", "http://host/a\tb"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(parseHttpUrl(text), std::nullopt);
    }
}

TEST(HttpUrlTest, NormalisedTextForm) {
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"case, default port, escapes", "HTTP://Example.COM:80/a b/%7e?q=a b&Token=1#x y",
         "http://example.com/a%20b/%7E?q=a%20b&Token=1#x%20y"},
        {"empty path", "https://host", "https://host/"},
        {"https default port", "https://host:443/x", "https://host/x"},
        {"other port kept", "http://host:8080/x", "http://host:8080/x"},
        {"IPv6 unchanged", "http://[FE80::1]:80/", "http://[FE80::1]/"},
        {"non-ASCII path", "http://host/caf\xC3\xA9.png", "http://host/caf%C3%A9.png"},
        {"lone percent", "http://host/100%", "http://host/100%25"},
        {"already escaped", "http://stolm.live/lives/CANAIS%20ABERTOS/GLOBO%202021.png",
         "http://stolm.live/lives/CANAIS%20ABERTOS/GLOBO%202021.png"},
        {"quotes and brackets", "http://host/a\"<b>{c}", "http://host/a%22%3Cb%3E%7Bc%7D"},
    };
    for (const auto& [name, text, expected] : cases) {
        SCOPED_TRACE(name);
        const auto url = parseHttpUrl(text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->toString(), expected);
    }
}

TEST(HttpUrlTest, PlainUrlsNeedNoNormalising) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"https://image.tmdb.org/t/p/w600_and_h900_bestv2/l4Wz.jpg", true},
        {"http://stolm.live/lives/CANAIS%20ABERTOS/GLOBO%202021.png", true},
        {"http://h-1.example/a:b@c;d=e,f+g$h&i!j~k*l'm(n)o", true},
        {"http://Host.example/x", false},
        {"HTTP://host.example/x", false},
        {"http://host.example/a%2f", false},
        {"http://host.example/a%2F", true},
        {"http://host.example/100%", false},
        {"http://host.example", false},
        {"http://host.example:80/x", false},
        {"http://user@host.example/x", false},
        {"http://host.example/a?token=1", false},
        {"http://host.example/a#top", false},
        {"http://host.example/a b", false},
        {"http://host.example/caf\xC3\xA9", false},
        {"ftp://host.example/x", false},
    };
    for (const auto& [text, plain] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isPlainNormalizedHttpUrl(text), plain);
        if (plain) {
            EXPECT_EQ(parseHttpUrl(text)->toString(), text);
        }
    }
}

TEST(HttpUrlTest, QueryParameterNamesAreDecoded) {
    const auto url = parseHttpUrl("http://host/?a=1&T%6Fken=x&&flag&b+c=2&=v");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->queryParameterNames(), (std::vector<std::string>{"a", "Token", "flag", "b c", ""}));
}

TEST(UrlEncodingTest, Encoders) {
    const std::vector<std::tuple<const char*, std::string, std::string, std::string>> cases = {
        // name, text, query component, path segment
        {"space", "john doe", "john%20doe", "john%20doe"},
        {"query marks", "-_.!~*'()", "-_.!~*'()", "-_.!~*'()"},
        {"delimiters", "a+b&c=d/e?f#g%h", "a%2Bb%26c%3Dd%2Fe%3Ff%23g%25h", "a+b&c=d%2Fe%3Ff%23g%25h"},
        {"login characters", "p@ss:w;rd,$", "p%40ss%3Aw%3Brd%2C%24", "p@ss:w;rd,$"},
        {"unsafe characters", "\"<>^`{}|\\", "%22%3C%3E%5E%60%7B%7D%7C%5C", "%22%3C%3E%5E%60%7B%7D%7C%5C"},
        {"non-ASCII", "\xC3\xA9\xD0\x96", "%C3%A9%D0%96", "%C3%A9%D0%96"},
        {"control and delete", std::string("\x01\x7F", 2), "%01%7F", "%01%7F"},
        {"empty", "", "", ""},
    };
    for (const auto& [name, text, query, path] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(encodeQueryComponent(text), query);
        EXPECT_EQ(encodePathSegment(text), path);
    }
}

TEST(UrlDecodingTest, QueryComponentsAndPathSegments) {
    struct Case {
        const char* text;
        std::string query;                // decodeQueryComponent
        std::optional<std::string> path;  // decodePathSegment
    };
    const std::vector<Case> cases = {
        {"plain", "plain", "plain"},
        {"a+b%20c", "a b c", "a+b c"},
        {"%41%e9%2F", "A\xE9/", "A\xE9/"},
        {"100%", "100%", std::nullopt},
        {"%4", "%4", std::nullopt},
        {"%zz1", "%zz1", std::nullopt},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeQueryComponent(c.text), c.query) << c.text;
        EXPECT_EQ(decodePathSegment(c.text), c.path) << c.text;
    }
}

TEST(UrlEncodingTest, WithQuery) {
    EXPECT_EQ(withQuery("http://h/player_api.php",
                        {{"username", "a b"}, {"password", "p&w=1"}, {"action", "get_live_streams"}}),
              "http://h/player_api.php?username=a%20b&password=p%26w%3D1&action=get_live_streams");
    EXPECT_EQ(withQuery("http://h/x", {}), "http://h/x");
    EXPECT_EQ(withQuery("http://h/x", {{"", ""}}), "http://h/x?=");
}

}  // namespace
}  // namespace zuno
