#include "data/records/catalog.h"

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(CatalogIdTest, JoinsPlaylistKindAndRemoteId) {
    EXPECT_EQ(catalogId("p1", ContentKind::MOVIE, "123"), "p1:MOVIE:123");
}

}  // namespace
}  // namespace zuno
