/*
 * Reduces the configured address to its base, so blanks or slashes alone leave metadata off.
 */
#include "data/catalog/metadata_settings_store.h"

#include "base/text.h"

namespace zuno {

MetadataSettingsStore::MetadataSettingsStore(std::string_view configuredUrl) : baseUrl_(text::trim(configuredUrl)) {
    while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
}

}  // namespace zuno
