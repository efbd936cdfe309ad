/*
 * Reads XMLTV time stamps and compares them with milliseconds since the epoch, where an empty
 * result means that the text was refused. The first test fixes the actual values in a table. The
 * second compares two ways of reading the same text and so depends on the first for correctness.
 */
#include "data/catalog/xmltv_date.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zuno {
namespace {

// 2024-01-01T00:00:00Z.
constexpr long long newYear2024 = 1704067200000;
// Expected values are sums of these units, all in milliseconds.
constexpr long long hour = 3600000;
constexpr long long minute = 60000;

struct DateCase {
    const char* name;
    const char* text;
    std::optional<long long> expected;
};

TEST(XmlTvDate, ReadsTimesAndOffsets) {
    // An offset is subtracted to reach UTC: 12:00 at -0230 is 14:30, and 12:00 at +01:30:15 is
    // 10:29:45. 29 February is 59 days after New Year, 31 for January and 28 for February.
    // Impossible dates are refused and not rolled over into the next month.
    const DateCase cases[] = {
        {"noon without offset is UTC", "20240101120000", newYear2024 + 12 * hour},
        {"negative offset with minutes", "20240101120000 -0230", newYear2024 + 14 * hour + 30 * minute},
        {"positive offset", "20240101120000 +0100", newYear2024 + 11 * hour},
        {"Z", "20240101120000 Z", newYear2024 + 12 * hour},
        {"hours only", "20240101120000 +05", newYear2024 + 7 * hour},
        {"colon form with seconds", "20240101120000 +01:30:15", newYear2024 + 10 * hour + 29 * minute + 45000},
        {"white space around and between", " \t20240101120000 \n +0000 ", newYear2024 + 12 * hour},
        {"words after the offset are ignored", "20240101120000 +0000 extra", newYear2024 + 12 * hour},
        {"longer stamp is cut to 14 digits", "20240101120000123", newYear2024 + 12 * hour},
        {"offset glued to the stamp is cut off", "20240101120000+0100", newYear2024 + 12 * hour},
        {"leap day", "20240229000000", newYear2024 + 59LL * 24 * hour},
        {"offset of 18 hours", "20240101120000 -1800", newYear2024 + 30 * hour},
        {"before the epoch", "19691231235959", -1000},
        {"30 February", "20240230120000", std::nullopt},
        {"29 February of a common year", "20230229120000", std::nullopt},
        {"31 April", "20240431120000", std::nullopt},
        {"month 13", "20241301120000", std::nullopt},
        {"hour 24", "20240101240000", std::nullopt},
        {"second 60", "20240101120060", std::nullopt},
        {"twelve digits without seconds", "202401011200", std::nullopt},
        {"letters in the stamp", "2024010112000x", std::nullopt},
        {"zone name", "20240101120000 BST", std::nullopt},
        {"offset over 18 hours", "20240101120000 +1900", std::nullopt},
        {"offset minutes over 59", "20240101120000 +0160", std::nullopt},
        {"dangling colon", "20240101120000 +01:", std::nullopt},
        {"three-digit offset part", "20240101120000 +01000", std::nullopt},
        {"empty", "", std::nullopt},
        {"white space inside the stamp", "20240101 20000 +0100", std::nullopt},
        {"13 digits before two spaces", "2024010112000  +0100", std::nullopt},
    };
    for (const DateCase& c : cases) {
        EXPECT_EQ(XmlTv::date(c.text), c.expected) << c.name;
    }
}

// "YYYYMMDDhhmmss +hhmm" is read by a shortcut; a trailing space sends the same text down the
// general path, and both must agree, bad stamps and offsets included.
TEST(XmlTvDate, TheCommonFormReadsAsAnyOther) {
    // Several stamps have 14 characters before the space but not 14 digits, because a tab, a sign
    // or a space takes one place. A shortcut that looked only at the length would accept them.
    const char* texts[] = {"20240101120000 +0100", "20240101120000 -2359", "20240101120000 +1900",
                           "20240230120000 +0000", "2024010112000x +0000", "\t2024010112000 +0000",
                           "20240101 20000 +0100", "2024010112000  +0100", "-2024010112000 +0000"};
    // The loop variable is a std::string and not a pointer, so that the trailing space can be
    // appended with a plus.
    for (const std::string text : texts) {
        EXPECT_EQ(XmlTv::date(text), XmlTv::date(text + " ")) << text;
    }
}

}  // namespace
}  // namespace zuno
