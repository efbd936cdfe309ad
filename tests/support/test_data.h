#pragma once

// The real-data corpus that tests read from ../shared/testdata (ZUNO_TESTDATA_DIR). A clone
// without it still passes: tests that need it skip and say why. CI sets ZUNO_REQUIRE_TESTDATA=1,
// and then a missing corpus fails the test instead, so it can never pass there as a skip.

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <gtest/gtest.h>

namespace zuno::test {

inline bool testDataRequired() {
    const char* value = std::getenv("ZUNO_REQUIRE_TESTDATA");
    return value && std::string_view(value) != "" && std::string_view(value) != "0";
}

// True when `path` (a file or folder of the corpus) exists. Otherwise false, and when the corpus
// is required, the running test has failed. For tests that use the corpus only for part of
// their cases; the others use ZUNO_SKIP_WITHOUT_TEST_DATA.
inline bool haveTestData(const std::filesystem::path& path) {
    if (std::filesystem::exists(path)) return true;
    if (testDataRequired()) ADD_FAILURE() << "test data missing at " << path << " (ZUNO_REQUIRE_TESTDATA is set)";
    return false;
}

}  // namespace zuno::test

// Ends the running test as skipped, with the missing path as the reason, when `where` does not
// exist (as failed when the corpus is required).
#define ZUNO_SKIP_WITHOUT_TEST_DATA(where)                             \
    if (const std::filesystem::path zunoTestData = (where);            \
        !::zuno::test::haveTestData(zunoTestData))                     \
    GTEST_SKIP() << "no test data at " << zunoTestData << " (../shared/testdata is not beside the source tree)"
