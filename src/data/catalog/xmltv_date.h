#pragma once

// XmlTv: the time stamps of XMLTV guides ("20240101120000 +0100"), read into wall-clock
// milliseconds. Pure functions.

#include <optional>
#include <string_view>

namespace zuno {

class XmlTv {
public:
    // "YYYYMMDDhhmmss" (a longer first word is cut to its first 14 characters), optionally
    // followed by white space and "Z" or an offset "+hh", "+hhmm", "+hh:mm", "+hhmmss" or
    // "+hh:mm:ss" (sign + or -, hours at most 18). Without an offset the time is UTC. Returns the
    // moment in ms since the epoch, or none when the text does not have that form or names a day
    // that does not exist (30 February). Anything after the offset is ignored.
    static std::optional<long long> date(std::string_view text);
};

}  // namespace zuno
