#pragma once

// Small text formatters that several screens share: play times, clocks, dates, speeds, and
// the bidirectional isolation of inserted names.

#include <cstdint>
#include <string>
#include <string_view>

namespace zuno::format {

// "m:ss" below one hour, "h:mm:ss" from one hour; negative times count as 0.
std::string formatTime(std::int64_t ms);

// Local time of day as "HH:MM".
std::string clock(std::int64_t epochMs);

// Day, short month name, year and clock of a local time, in the interface's wording.
std::string dateTime(std::int64_t epochMs);

// A playback speed: whole numbers with one decimal ("1.0"), others in their shortest form.
std::string speedText(double speed);

// `text` between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, for inserting a name whose
// direction may differ from the message around it.
std::string isolate(std::string_view text);

// True when `text` (UTF-8) holds a character of the Arabic blocks.
bool hasArabicScript(std::string_view text);

}  // namespace zuno::format
