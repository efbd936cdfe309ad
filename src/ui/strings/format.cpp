/*
 * Turns times, speeds and names into display text and keeps no state of its own. The clock and
 * date formatters share one conversion to local time, so both follow the process's time zone; the
 * date also takes its month name and wording from the string table in use. The two text helpers
 * work on UTF-8.
 */
#include "ui/strings/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <glib.h>

#include "ui/strings/strings.h"

namespace zuno::format {

namespace {

std::tm localTime(std::int64_t epochMs) {
    const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

}  // namespace

// Fractions of a second are dropped. 3725000 ms gives 3725 s: 1 hour, 62 % 60 = 2 minutes and 5
// seconds, so "1:02:05".
std::string formatTime(std::int64_t ms) {
    const std::int64_t total = ms < 0 ? 0 : ms / 1000;
    const std::int64_t hours = total / 3600;
    const std::int64_t minutes = (total / 60) % 60;
    const std::int64_t seconds = total % 60;
    char buffer[48];
    if (hours == 0) {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(minutes),
                      static_cast<long long>(seconds));
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes), static_cast<long long>(seconds));
    }
    return buffer;
}

std::string clock(std::int64_t epochMs) {
    const std::tm parts = localTime(epochMs);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", parts.tm_hour, parts.tm_min);
    return buffer;
}

std::string dateTime(std::int64_t epochMs) {
    const std::tm parts = localTime(epochMs);
    const Strings& S = currentStrings();
    // tm_mon counts from 0 and so indexes monthsShort directly; tm_year counts from 1900.
    return S.dateTimeLabel(parts.tm_mday, S.monthsShort.at(static_cast<std::size_t>(parts.tm_mon)),
                           parts.tm_year + 1900, clock(epochMs));
}

std::string speedText(double speed) {
    char buffer[64];
    if (std::isfinite(speed) && speed == std::floor(speed)) {
        std::snprintf(buffer, sizeof buffer, "%.1f", speed);
        return buffer;
    }
    // Shortest form that reads back as the same number.
    for (int precision = 1; precision <= 17; ++precision) {
        // 1.25 fails with one and two digits and stops at three. NaN never compares equal, so it
        // runs the loop out.
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, speed);
        if (std::strtod(buffer, nullptr) == speed) break;
    }
    return buffer;
}

std::string isolate(std::string_view text) {
    return "\u2068" + std::string(text) + "\u2069";
}

bool hasArabicScript(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const gunichar ch = g_utf8_get_char_validated(p, end - p);
        if (ch == static_cast<gunichar>(-1) || ch == static_cast<gunichar>(-2)) {
            // Invalid or cut-off bytes are skipped singly, because g_utf8_next_char may only step
            // over valid text.
            ++p;
            continue;
        }
        if ((ch >= 0x0600 && ch <= 0x06FF) || (ch >= 0x0750 && ch <= 0x077F) ||
            (ch >= 0x0870 && ch <= 0x08FF) || (ch >= 0xFB50 && ch <= 0xFDFF) ||
            (ch >= 0xFE70 && ch <= 0xFEFC))
            return true;
        p = g_utf8_next_char(p);
    }
    return false;
}

}  // namespace zuno::format
