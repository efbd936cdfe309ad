#include "data/providers/xtream/xtream_urls.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace zuno {
namespace {

constexpr const char* completeText = "Enter a complete http:// or https:// server URL.";
constexpr const char* loginText = "Enter credentials in the username and password fields.";
constexpr const char* httpText = "Enable HTTP compatibility for this provider, or use HTTPS.";

// The base URL, or the ValidationError text.
std::string normalized(const char* text, bool allowHttp) {
    try {
        return XtreamUrls::normalize(text, allowHttp);
    } catch (const ValidationError& error) {
        return error.what();
    }
}

TEST(XtreamUrlsTest, NormalizeBaseUrl) {
    const std::vector<std::tuple<const char*, const char*, bool, std::string>> cases = {
        {"folder, endpoint file, query", "HTTP://Example.COM:8080/folder/get.php?username=a&password=b", true,
         "http://example.com:8080/folder/"},
        {"https without path", "https://example.com", false, "https://example.com/"},
        {"trimmed, player_api.php", "  https://example.com/player_api.php \t", false, "https://example.com/"},
        {"default port, xmltv.php", "https://example.com:443/xmltv.php", false, "https://example.com/"},
        {"folder without slash", "https://example.com/a/b", false, "https://example.com/a/b/"},
        {"endpoint file not last", "https://example.com/get.php/x", false, "https://example.com/get.php/x/"},
        {"other file kept", "https://example.com/index.php", false, "https://example.com/index.php/"},
        {"fragment dropped", "https://example.com/#top", false, "https://example.com/"},
        {"IPv6 in brackets", "https://[2001:DB8::1]:8443/", false, "https://[2001:DB8::1]:8443/"},
        {"space in folder", "https://example.com/my folder/", false, "https://example.com/my%20folder/"},
        {"plain http refused", "http://example.com", false, httpText},
        {"no scheme", "example.com", true, completeText},
        {"other scheme", "ftp://example.com", true, completeText},
        {"empty", "", true, completeText},
        {"user and password", "https://user:pass@example.com/", false, loginText},
        {"user only, before http check", "http://user@example.com/", false, loginText},
    };
    for (const auto& [name, text, allowHttp, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(normalized(text, allowHttp), expected);
    }
}

CatalogItem item(ContentKind kind, std::string remoteId, std::string extension) {
    CatalogItem result;
    result.kind = kind;
    result.remoteId = std::move(remoteId);
    result.extension = std::move(extension);
    return result;
}

TEST(XtreamUrlsTest, StreamUrlEscapesTheLogin) {
    const Credentials login{"john doe", "p@ss/w?rd#%"};
    const std::string base = "https://h.example/";
    const std::string escaped = "john%20doe/p@ss%2Fw%3Frd%23%25/";
    const std::vector<std::tuple<const char*, CatalogItem, std::string>> cases = {
        {"movie", item(ContentKind::MOVIE, "7", "mkv"), base + "movie/" + escaped + "7.mkv"},
        {"live", item(ContentKind::LIVE, "95439", "ts"), base + "live/" + escaped + "95439.ts"},
        {"episode", item(ContentKind::EPISODE, "935666", "MP4"), base + "series/" + escaped + "935666.MP4"},
        {"extension with ?", item(ContentKind::MOVIE, "7", "m?v"), base + "movie/" + escaped + "7.mp4"},
        {"extension of 9 characters", item(ContentKind::MOVIE, "7", "abcdefghi"), base + "movie/" + escaped + "7.mp4"},
        {"extension of 8 characters", item(ContentKind::MOVIE, "7", "abcdefgh"), base + "movie/" + escaped + "7.abcdefgh"},
        {"no extension", item(ContentKind::MOVIE, "7", ""), base + "movie/" + escaped + "7.mp4"},
        {"remote id escaped", item(ContentKind::MOVIE, "a/b c", "mp4"), base + "movie/" + escaped + "a%2Fb%20c.mp4"},
    };
    for (const auto& [name, catalogItem, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(XtreamUrls::stream(base, login, catalogItem), expected);
    }
    try {
        XtreamUrls::stream(base, login, item(ContentKind::SERIES, "9", "mp4"));
        FAIL() << "a series got a stream";
    } catch (const ValidationError& error) {
        EXPECT_STREQ(error.what(), "Choose an episode to play.");
    }
}

TEST(XtreamUrlsTest, PublicArtworkKeepsCredentialsOut) {
    const std::vector<std::tuple<const char*, std::optional<std::string_view>, std::optional<std::string>>> cases = {
        {"plain", "https://img.example/p.jpg", "https://img.example/p.jpg"},
        {"normalised", "HTTPS://IMG.example:443/a b.png", "https://img.example/a%20b.png"},
        {"harmless query", "https://img.example/p.jpg?w=300&tok=1", "https://img.example/p.jpg?w=300&tok=1"},
        {"token", "https://img.example/p.jpg?token=abc", std::nullopt},
        {"Token", "https://img.example/p.jpg?Token=abc", std::nullopt},
        {"auth among others", "https://img.example/p.jpg?x=1&auth=2", std::nullopt},
        {"USERNAME", "https://img.example/p.jpg?USERNAME=a", std::nullopt},
        {"password without value", "https://img.example/p.jpg?password", std::nullopt},
        {"escaped name", "https://img.example/p.jpg?t%6Fken=abc", std::nullopt},
        {"login in the authority", "http://u:p@img.example/p.jpg", std::nullopt},
        {"relative path", "imagepath.jpg", std::nullopt},
        {"other scheme", "ftp://img.example/p.jpg", std::nullopt},
        {"blank", "   ", std::nullopt},
        {"empty", "", std::nullopt},
        {"absent", std::nullopt, std::nullopt},
    };
    for (const auto& [name, text, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(XtreamUrls::publicArtwork(text), expected);
    }
}

}  // namespace
}  // namespace zuno
