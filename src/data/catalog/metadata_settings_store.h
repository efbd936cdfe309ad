#pragma once

// MetadataSettingsStore: where the metadata server is, as the build configured it. The base
// address is trimmed and loses its trailing "/" characters; an empty one switches every metadata
// feature off. Immutable after construction.

#include <string>
#include <string_view>

namespace zuno {

class MetadataSettingsStore {
public:
    explicit MetadataSettingsStore(std::string_view configuredUrl);

    const std::string& baseUrl() const noexcept { return baseUrl_; }
    bool enabled() const noexcept { return !baseUrl_.empty(); }

private:
    std::string baseUrl_;
};

}  // namespace zuno
