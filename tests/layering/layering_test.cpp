/*
 * Runs the include checker on the project's own tree, on a small fixture tree with planted
 * mistakes, and on malformed table text. The first two tests load the same table file, so a change
 * to that table can break the fixture's expected list as well as the check of the real tree. Paths
 * come from compile-time definitions, so the tests do not depend on the working directory.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layering/include_rules.h"

namespace zuno::layering {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = ZUNO_SOURCE_DIR;
const fs::path kTable = kRoot / "tests/layering/allowed_includes.txt";
const std::vector<std::string> kChecked = {"src", "tools", "server"};

std::vector<std::string> described(const std::vector<IncludeViolation>& violations) {
    std::vector<std::string> lines;
    for (const IncludeViolation& violation : violations) lines.push_back(violation.describe());
    return lines;
}

TEST(Layering, EveryIncludeOfTheTreeIsAllowed) {
    const auto violations = IncludeTable::load(kTable).check(kRoot, kChecked);
    std::string report;
    // The violations are joined into one message, so a single failure lists them all.
    for (const std::string& line : described(violations)) report += "\n  " + line;
    EXPECT_TRUE(violations.empty()) << "includes against " << kTable.string() << ":" << report;
}

// A small tree with upward includes planted in each layer, checked against the real table:
// each plant is found, and nothing that the layering allows is.
TEST(Layering, PlantedUpwardIncludesAreFound) {
    const auto violations = IncludeTable::load(kTable).check(fs::path(ZUNO_FIXTURES_DIR) / "layering", kChecked);
    std::vector<std::string> found;
    for (const IncludeViolation& violation : violations) {
        found.push_back(violation.file + ":" + std::to_string(violation.line) + " " + violation.include);
    }
    const std::vector<std::string> expected = {
        "src/base/text.h:3 <gtkmm/label.h>",                                // GTK in the platform layer
        "src/data/providers/xtream/client.h:3 <mpv/client.h>",              // mpv outside the player
        "src/data/records/row.h:2 \"state/model.h\"",                       // data includes state
        "src/data/storage/store.cpp:3 \"data/providers/xtream/client.h\"",  // storage includes a provider
        "src/state/model.h:3 \"ui/theme.h\"",                               // state includes ui
        "src/widgets/knob.h:0 ",                                            // a folder the table does not name
        "tools/tool.cpp:3 \"ui/theme.h\"",                                  // the tool includes the window layer
    };
    EXPECT_EQ(found, expected);

    // Stops the test before the indexing below when nothing was found.
    ASSERT_FALSE(violations.empty());
    EXPECT_EQ(violations[0].describe(),
              "src/base/text.h:3: <gtkmm/label.h>: only src/ui, src/player, src/app, src/runner, tools/gallery may include <gtk*>");
    // Index 3 is the store.cpp entry in the list above. The text repeats the allowed list in the
    // order of the table's line, so reordering that line changes it.
    EXPECT_EQ(violations[3].reason,
              "src/data/storage may not include src/data/providers/xtream (it may include src/data/records, src/base, "
              "src/data/sync/sync_journal.h)");
}

TEST(Layering, TableLinesOfTheWrongShapeAreRefused) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"no colon", "src/base src/base\n", "include table line 1: expected"},
        {"blank folder", "# header\n\n : src/base\n", "include table line 3: expected"},
        {"folder with a space", "src/da ta: src/base\n", "include table line 1: expected"},
        {"unclosed pattern", "src/base:\n<gtk*: src/ui\n", "include table line 2: pattern <gtk* must be written <...>"},
        {"folder twice", "src/base: src/base\nsrc/base/: src/data\n", "include table line 2: src/base is named twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            IncludeTable::parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const IncludeTableError& error) {
            // rfind() with position 0 can only match at the start, so this compares the beginning
            // of the message and leaves its tail free.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

}  // namespace
}  // namespace zuno::layering
