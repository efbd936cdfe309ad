// The wire forms of sync records: what pushes send and how pull and push replies are read,
// including the replies that must be refused as unexpected.

#include "data/sync/sync_records.h"

#include <string>

#include <gtest/gtest.h>

#include "data/sync/sync_error.h"

namespace zuno {
namespace {

TEST(SyncRecordsTest, PushesCarryTheirListsInTheServiceForm) {
    // The absent settings must still be sent, as an explicit null. The record push below differs:
    // it leaves its empty lists out altogether.
    const AccountPush account{"v", {{"p1", "-", 0, 10, true}}, {{"l1", "-", "", 11, true}}, std::nullopt};
    EXPECT_EQ(toJson(account), Json::parse(R"({"verifier":"v",
        "profiles":[{"id":"p1","name":"-","avatar":0,"updated_at":10,"deleted":true}],
        "playlists":[{"id":"l1","fingerprint":"-","payload":"","updated_at":11,"deleted":true}],
        "settings":null})"));

    // The fields are set by position: in the progress record 5 is the position, 60 the duration
    // and 12 the update time.
    RecordPush records{"v", {{"p1", "l1", "vod:7", "MOVIE", 5, 60, 12}}, {{"p1", "l1", "live:3", "LIVE", 1, 13, false}},
                       {{"p1", Json{{"speed", 1.5}}, 14}}, {}, {}};
    // Const, so the lookups below cannot add a missing key and upset the contains checks.
    const Json sent = toJson(records);
    EXPECT_EQ(sent["progress"][0], Json::parse(R"({"profile_id":"p1","playlist_id":"l1","content_ref":"vod:7",
        "kind":"MOVIE","position_ms":5,"duration_ms":60,"updated_at":12})"));
    EXPECT_EQ(sent["favorites"][0]["deleted"], false);
    EXPECT_EQ(sent["preferences"][0]["data"]["speed"], 1.5);
    // Only lists with something in them.
    EXPECT_FALSE(sent.contains("sorting"));
    EXPECT_FALSE(sent.contains("profile_settings"));
    records.sorting.push_back({"p1", Json::object(), 15});
    EXPECT_TRUE(toJson(records).contains("sorting"));

    // Every record read back from a pull is what was pushed.
    Json page = sent;
    // A push has no cursor, and a pull reply without one is refused, so it is added here. The
    // verifier is carried over from the push, and the profiles come from the account push because
    // both directions share one form.
    page["cursor"] = 3;
    page["settings"] = Json{{"active_playlist_id", "l1"}, {"updated_at", 16}};
    page["profiles"] = toJson(account)["profiles"];
    const PullReply reply = pullReplyFromJson(page);
    EXPECT_EQ(reply.verifier, "v");
    EXPECT_EQ(reply.progress, records.progress);
    EXPECT_EQ(reply.favorites, records.favorites);
    EXPECT_EQ(reply.preferences, records.preferences);
    EXPECT_EQ(reply.profiles, account.profiles);
    EXPECT_EQ(reply.settings, (SettingsRecord{"l1", 16}));
}

TEST(SyncRecordsTest, PullRepliesOfTheWrongShapeAreUnexpected) {
    // Shows what may be absent or loose: a null verifier, a null list, missing lists, a favorite
    // without "deleted" and an extra field such as "created_at".
    const char* accepted[] = {
        R"({"verifier":null,"cursor":0})",
        R"({"verifier":"v","cursor":7.6,"more":false,"profiles":null})",
        R"({"verifier":"v","cursor":1,"favorites":[{"profile_id":"p","playlist_id":"l","content_ref":"c","kind":"LIVE","created_at":1,"updated_at":2}]})",
    };
    for (const char* text : accepted) EXPECT_NO_THROW(pullReplyFromJson(Json::parse(text))) << text;
    // The cursor 7.6 is rounded to 8, not cut to 7.
    EXPECT_EQ(pullReplyFromJson(Json::parse(accepted[1])).cursor, 8);

    // Each text breaks one rule: the wrong JSON type, a missing required field, or a number out of
    // range. The cursor 1e300 does not fit 64 bits, and the avatar 99999999999 is beyond the
    // 32-bit limit of 2147483647. One bad record is enough to refuse the whole reply.
    const char* refused[] = {
        R"([])",
        R"({"cursor":1,"verifier":5})",
        R"({"verifier":"v"})",
        R"({"verifier":"v","cursor":"1"})",
        R"({"verifier":"v","cursor":1e300})",
        R"({"verifier":"v","cursor":1,"more":"yes"})",
        R"({"verifier":"v","cursor":1,"profiles":{}})",
        R"({"verifier":"v","cursor":1,"profiles":[{"id":"p","name":"n","updated_at":1}]})",
        R"({"verifier":"v","cursor":1,"profiles":[{"id":"p","name":"n","avatar":99999999999,"updated_at":1}]})",
        R"({"verifier":"v","cursor":1,"progress":[{"profile_id":"p","playlist_id":"l","content_ref":"c","kind":"MOVIE","position_ms":1,"duration_ms":2}]})",
        R"({"verifier":"v","cursor":1,"preferences":[{"profile_id":"p","data":[],"updated_at":1}]})",
        R"({"verifier":"v","cursor":1,"settings":[]})",
        R"({"verifier":"v","cursor":1,"settings":{"active_playlist_id":4,"updated_at":1}})",
        R"({"verifier":"v","cursor":1,"playlists":[7]})",
    };
    for (const char* text : refused) {
        // A try block is used so that both the kind and the message can be checked. ADD_FAILURE is
        // reached only when the reply was accepted, and an exception of another type escapes and
        // fails the test.
        try {
            pullReplyFromJson(Json::parse(text));
            ADD_FAILURE() << text << " was read";
        } catch (const SyncError& error) {
            EXPECT_EQ(error.kind(), SyncErrorKind::server) << text;
            EXPECT_STREQ(error.what(), "The sync service sent an unexpected reply.");
        }
    }
}

// Push replies are read leniently, unlike pull replies. The pair "c":5 is dropped while "a":"b"
// beside it is kept, and a missing body or lists of the wrong shape give empty merges, not an
// error.
TEST(SyncRecordsTest, PushRepliesMapTwinsAndIgnoreEverythingElse) {
    EXPECT_EQ(pushMergesFromJson(Json::parse(R"({"profiles":{"a":"b","c":5},"playlists":{"x":"y"}})")),
              (PushMerges{{{"a", "b"}}, {{"x", "y"}}}));
    EXPECT_EQ(pushMergesFromJson(std::nullopt), PushMerges{});
    EXPECT_EQ(pushMergesFromJson(Json::parse(R"({"profiles":[],"playlists":"x"})")), PushMerges{});
}

}  // namespace
}  // namespace zuno
