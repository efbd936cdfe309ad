// The detail page's metadata through the model, against a loopback metadata server: an answer
// that arrives after the user moved on, and the second lookup that the provider's own details
// can call for.

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "state/app_model.h"
#include "support/model_harness.h"
#include "support/fake_metadata_server.h"
#include "support/loop_wait.h"

namespace zuno {
namespace {

using test::FakeMetadataServer;
using test::ModelHarness;

std::string lookupAnswer(long long tmdbId, const std::string& title) {
    return R"({"source":"title","media":{"tmdbId":)" + std::to_string(tmdbId) + R"(,"kind":"MOVIE","title":")" + title +
           R"(","overview":"","genres":[]}})";
}

std::optional<long long> shownTmdbId(const AppState& state) {
    if (!state.detail.metadata || state.detail.metadata->itemId != state.detail.selectedId) return std::nullopt;
    return state.detail.metadata->metadata.tmdbId;
}

TEST(AppModelMetadata, AnAnswerForATitleTheUserLeftNeverReachesTheNextOne) {
    FakeMetadataServer server("127.0.0.2");
    server.answer("lookup", "Film", lookupAnswer(100, "Film"));
    server.answer("lookup", "Other Film", lookupAnswer(200, "Other Film"));
    server.hold("lookup", "Film");
    ModelHarness h({}, std::nullopt, server.baseUrl());
    const auto playlist = h.startAtHome();
    auto& m = h.model();
    const auto film = h.item(ModelHarness::movieId(playlist, 10));
    const auto other = h.item(ModelHarness::movieId(playlist, 11));

    // Every state the screens are shown while the second title is open.
    int wrongShown = 0;
    m.addListener([&](SliceMask) {
        const auto& state = h.state();
        if (state.detail.selectedId == other.id && state.detail.metadata && state.detail.metadata->itemId != other.id.str()) ++wrongShown;
    });

    m.selectHomeItem(film);
    EXPECT_TRUE(h.state().detail.metadataLoading);
    ASSERT_TRUE(h.runUntil([&] { return server.requests("lookup") == 1; }));
    m.back();
    m.selectHomeItem(other);
    ASSERT_TRUE(h.runUntil([&] { return h.state().detail.selectedId == other.id && !h.state().detail.metadata; }));
    server.release();
    ASSERT_TRUE(h.runUntilIdle());

    EXPECT_EQ(h.state().detail.selectedId, other.id);
    EXPECT_EQ(shownTmdbId(h.state()), 200);
    EXPECT_FALSE(h.state().detail.metadataLoading);
    EXPECT_EQ(wrongShown, 0) << "the first title's late answer was shown on the second one";

    // The late answer was still kept: the first title shows it again without asking.
    m.back();
    m.selectHomeItem(film);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(shownTmdbId(h.state()), 100);
    EXPECT_EQ(server.requests("lookup"), 2);
}

TEST(AppModelMetadata, AMetadataIdNamedByTheProviderLaterForcesASecondLookup) {
    FakeMetadataServer server("127.0.0.2");
    server.answer("lookup", "Film", lookupAnswer(999, "A Different Film"));
    server.answer("lookup", "tmdb:603", FakeMetadataServer::fixture("lookup_matrix.json"));
    server.answer("lookup", "Other Film", lookupAnswer(200, "Other Film"));
    server.answer("lookup", "tmdb:200", lookupAnswer(200, "Other Film"));
    ModelHarness h({}, std::nullopt, server.baseUrl());
    // The provider's details name the metadata id, but only once the first lookup went out
    // without it, as when the provider answers slower than the metadata server.
    const auto detailsAfterFirstLookup = [&](int lookups, std::string answer) {
        return [&server, lookups, answer](const httplib::Request&) {
            for (int i = 0; i < 500 && server.requests("lookup") < lookups; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return answer;
        };
    };
    h.provider.setActionHandler("get_vod_info", detailsAfterFirstLookup(1, R"({"info":{"plot":"A plot","tmdb_id":"603"}})"));
    const auto playlist = h.startAtHome();
    auto& m = h.model();

    m.selectHomeItem(h.item(ModelHarness::movieId(playlist, 10)));
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(server.requests("lookup"), 2);
    EXPECT_EQ(shownTmdbId(h.state()), 603) << "the forced lookup's answer replaces the title match";
    EXPECT_EQ(h.state().detail.metadata->metadata.title, "The Matrix");
    EXPECT_FALSE(h.state().detail.metadataLoading);

    // Details that name the id the first lookup found ask nothing more.
    h.provider.setActionHandler("get_vod_info", detailsAfterFirstLookup(3, R"({"info":{"plot":"B plot","tmdb_id":"200"}})"));
    m.back();
    m.selectHomeItem(h.item(ModelHarness::movieId(playlist, 11)));
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(shownTmdbId(h.state()), 200);
    EXPECT_EQ(server.requests("lookup"), 3);
}

}  // namespace
}  // namespace zuno
