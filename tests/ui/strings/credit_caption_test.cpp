// The caption of a person's title: translated roles, isolated, then the year.

#include "ui/strings/credit_caption.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

// The expected captions show the shape: a role string is split at its commas, each part is
// translated, and the joined result sits in one pair of isolates with the year outside.
TEST(CreditCaption, RolesAreTranslatedOneByOneAndJoinedWithTheYear) {
    const Strings& german = stringTable("de");
    // Built from the table, so rewording a role does not break the rows.
    const std::string isolatedDirectorWriter = "\u2068" + german.crewRole("Director") + ", " + german.crewRole("Writer") + "\u2069";
    const struct {
        const char* what;
        PersonCredit credit;
        const Strings& table;
        std::string caption;
    } rows[] = {
        {"roles and year", {.year = 2019, .role = "Director, Writer"}, german, isolatedDirectorWriter + " · 2019"},
        {"a character name passes unchanged", {.year = 1999, .role = "Neo"}, stringTable("en"), "\u2068Neo\u2069 · 1999"},
        {"year only", {.year = 2004}, german, "2004"},
        {"role only", {.role = "Director, Writer"}, german, isolatedDirectorWriter},
        {"neither", {}, german, ""},
    };
    for (const auto& row : rows) EXPECT_EQ(creditCaption(row.credit, row.table), row.caption) << row.what;
    // Guards the German rows: they call crewRole themselves, so they would still match if it
    // returned its argument.
    EXPECT_NE(german.crewRole("Director"), "Director") << "the table translates the role";
}

}  // namespace
}  // namespace zuno
