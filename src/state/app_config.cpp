/*
 * Turns the metadata build setting into the given address, the default address or none, and keeps
 * the result for the life of the program.
 */
#include "state/app_config.h"

#include "base/text.h"

// Both values are compiled in by the build (cmake/modules/state.cmake).
#ifndef ZUNO_METADATA_URL
#error "ZUNO_METADATA_URL must be defined by the build"
#endif
#ifndef ZUNO_DEFAULT_METADATA_URL
#error "ZUNO_DEFAULT_METADATA_URL must be defined by the build"
#endif

namespace zuno {

namespace {

bool turnsMetadataOff(std::string_view value) {
    const std::string lower = text::toLower(value);
    return lower == "0" || lower == "false" || lower == "no" || lower == "off";
}

}  // namespace

AppConfig AppConfig::fromBuildSetting(std::string_view metadataSetting,
                                      std::string_view defaultMetadataUrl) {
    const std::string_view value = text::trim(metadataSetting);
    // Tested before the off words: a setting of blanks alone trims to empty and selects the
    // default, while " Off " turns the server off.
    if (value.empty()) return AppConfig{std::string(defaultMetadataUrl)};
    if (turnsMetadataOff(value)) return AppConfig{};
    return AppConfig{std::string(value)};
}

const AppConfig& AppConfig::current() {
    // Built once, on the first call, so the returned reference stays valid until the program ends.
    static const AppConfig config = fromBuildSetting(ZUNO_METADATA_URL, ZUNO_DEFAULT_METADATA_URL);
    return config;
}

}  // namespace zuno
