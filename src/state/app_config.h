#pragma once

// Configuration fixed when the program is built. There is no configuration file and no
// environment variable: the one value here comes from the build setting ZUNO_METADATA_URL.

#include <string>
#include <string_view>

namespace zuno {

struct AppConfig {
    // Base address of the metadata server; empty when the metadata server is turned off.
    std::string metadataUrl;

    // The configuration this program was built with.
    static const AppConfig& current();

    // Derives the configuration from the raw build setting: after trimming, "0", "false", "no"
    // or "off" in any case turn the metadata server off, an empty value selects
    // `defaultMetadataUrl`, anything else is used as it stands.
    static AppConfig fromBuildSetting(std::string_view metadataSetting,
                                      std::string_view defaultMetadataUrl);

    bool operator==(const AppConfig&) const = default;
};

}  // namespace zuno
