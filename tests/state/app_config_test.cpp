/*
 * Checks how AppConfig::fromBuildSetting() turns a build setting and a default address into the
 * metadata URL: blank selects the default, a word for "off" gives an empty URL, and other text is
 * kept as the address after trimming.
 */
#include "state/app_config.h"

#include <string>

#include <gtest/gtest.h>

namespace zuno {
namespace {

constexpr const char* kDefault = "https://metadata.example";

TEST(AppConfig, MetadataUrlFromTheBuildSetting) {
    struct Case {
        const char* name;
        const char* setting;
        std::string expected;
    };
    // Off words count only as the whole trimmed text in any case: "  Off\t" gives "", while
    // "offline" stays an address.
    const Case cases[] = {
        {"empty selects the default", "", kDefault},
        {"blank selects the default", " \t\n", kDefault},
        {"off", "off", ""},
        {"off in capitals", "OFF", ""},
        {"off mixed case and padded", "  Off\t", ""},
        {"zero", "0", ""},
        {"false", "FALSE", ""},
        {"no", "No", ""},
        {"off as part of a word is an address", "offline", "offline"},
        {"off with trailing text", "off/", "off/"},
        {"address is trimmed", "  https://meta.example/api  ", "https://meta.example/api"},
        {"trailing slashes stay for the settings store", "https://meta.example//", "https://meta.example//"},
        {"non-breaking space is trimmed", "\u00a0https://meta.example\u00a0", "https://meta.example"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppConfig::fromBuildSetting(c.setting, kDefault).metadataUrl, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zuno
