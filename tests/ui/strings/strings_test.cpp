#include "ui/strings/strings.h"

#include <gtest/gtest.h>

#include "ui/strings/languages.h"

namespace zuno {
namespace {

TEST(StringTables, EveryEntryOfEveryTableIsFilled) {
    for (const LanguageInfo& language : supportedLanguages()) {
        const Strings& table = stringTable(language.code);
        forEachEntry(table, [&](std::string_view name, const auto& value) {
            EXPECT_FALSE(value.empty()) << language.code << " " << name;
        });
    }
}

}  // namespace
}  // namespace zuno
