// The text formatters the screens share: play times, speeds, and the isolation of inserted names.

#include "ui/strings/format.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(Format, TimesAndSpeeds) {
    // Milliseconds are cut to whole seconds, so 59'999 stays 0:59, and negative times read as
    // zero. Hours appear from 3'600'000 on, with minutes padded: 36'125'000 is 10 h, 2 min, 5 s.
    const struct {
        long long ms;
        const char* text;
    } times[] = {{-5, "0:00"},           {0, "0:00"},         {59'999, "0:59"},
                 {61'000, "1:01"},       {3'599'999, "59:59"}, {3'600'000, "1:00:00"},
                 {36'125'000, "10:02:05"}};
    for (const auto& row : times) EXPECT_EQ(format::formatTime(row.ms), row.text) << row.ms;

    // At least one decimal is kept, a second when needed: 2 gives 2.0, 1.25 stays.
    const struct {
        double speed;
        const char* text;
    } speeds[] = {{1, "1.0"}, {2, "2.0"}, {1.5, "1.5"}, {1.25, "1.25"}, {0.5, "0.5"}, {0.75, "0.75"}};
    for (const auto& row : speeds) EXPECT_EQ(format::speedText(row.speed), row.text) << row.speed;
}

TEST(Format, ArabicScriptAndIsolation) {
    // One Arabic letter anywhere is enough: the bytes D8 A7 are alef in UTF-8. Broken UTF-8 counts
    // as not Arabic.
    const struct {
        const char* text;
        bool arabic;
    } rows[] = {{"Cairo Nights", false}, {"ليالي القاهرة", true}, {"Film \xD8\xA7", true},
                {"ﻼ presentation form", true}, {"Привет", false}, {"\xFF\xFE broken", false}};
    for (const auto& row : rows) EXPECT_EQ(format::hasArabicScript(row.text), row.arabic) << row.text;
    EXPECT_EQ(format::isolate("Name"), "\u2068Name\u2069");
}

}  // namespace
}  // namespace zuno
