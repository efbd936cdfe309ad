#pragma once

// Guide time stamps for test and benchmark guides.

#include <ctime>
#include <string>

namespace zuno::test {

// "YYYYMMDDhhmmss +0000": the guide's form of `ms` since the epoch, in UTC.
inline std::string xmltvTime(long long ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S +0000", &utc);
    return text;
}

}  // namespace zuno::test
