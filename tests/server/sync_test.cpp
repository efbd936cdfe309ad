// Key parameters, push, pull and reset: row-level security, conflicts, merges, retries and the
// pull cursor under concurrent pushes.

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "server/sync_server_fixture.h"

namespace zuno::test {
namespace {

using nlohmann::json;

// The push helper fills this in when a test names no verifier, so a test about a wrong or outdated
// one depends on what the account holds at that moment.
const std::string verifier = "dmVyaWZpZXJ2ZXJpZmllcnZlcmlmaWVydmVyaWZpZXI=";

// Everything an account's devices would see from `since` on, page by page, the newest version
// of each record winning: kind -> record key -> record.
struct Pulled {
    // Where the pull stopped. Handing it to the next pull as `since` asks only for what changed
    // afterwards.
    long long cursor = 0;
    // A kind gets an entry only when one of its records arrives, so an empty outer map means that
    // no record of any kind was sent.
    std::map<std::string, std::map<std::string, json>> records;
    // Stays null unless a page carries settings; a later page replaces an earlier one.
    json settings;
    // Empty when the last page's verifier was not a string, which is how a reset account shows
    // itself.
    std::string verifier;
};

// Builds the key under which a newer version replaces an older one. Progress and favorites need
// four fields to be told apart: progress("p1", "film", ...) becomes "p1|pl-1|film|MOVIE".
std::string recordKey(const std::string& kind, const json& record) {
    if (kind == "profiles" || kind == "playlists") return record["id"];
    if (kind == "progress" || kind == "favorites") {
        return record["profile_id"].get<std::string>() + "|" + record["playlist_id"].get<std::string>() + "|" +
               record["content_ref"].get<std::string>() + "|" + record["kind"].get<std::string>();
    }
    // The remaining kinds, such as preferences and sorting, are keyed by the profile alone, so a
    // profile has one record of each.
    return record["profile_id"];
}

// The helpers are static and keep nothing between calls. The concurrent test relies on that when
// its writer threads and its reader call them at the same time.
class SyncTest : public SyncServerTest {
protected:
    // Takes the changes by value, so adding the verifier leaves the caller's JSON as it was and
    // the same object can be pushed again as a retry. A status other than the expected one is
    // recorded as a failure, but the body still comes back, which lets callers read the message of
    // a refusal.
    static json push(const SignedIn& who, json changes, int expected = 200) {
        if (!changes.contains("verifier")) changes["verifier"] = verifier;
        auto reply = server().rpc("sync_push", {{"changes", changes}}, who.accessToken);
        EXPECT_EQ(reply.status, expected) << reply.body;
        return reply.body;
    }

    // Asks page after page, each from the cursor the previous one returned, until the server says
    // there is no more. A smaller maxRows forces more round trips without changing what the caller
    // gets in the end.
    static Pulled pull(const SignedIn& who, long long since = 0, int maxRows = 500) {
        Pulled out;
        // Set before the first request so that a pull which fails at once hands the caller its own
        // position back.
        out.cursor = since;
        for (;;) {
            auto reply = server().rpc("sync_pull", {{"since", out.cursor}, {"max_rows", maxRows}}, who.accessToken);
            EXPECT_EQ(reply.status, 200) << reply.body;
            // The expectation above does not stop the loop. An error body need not have a cursor
            // or `more`, and converting a missing value to a number throws, so whatever was
            // gathered so far is returned instead.
            if (reply.status != 200) return out;
            for (const char* kind : {"profiles", "playlists", "progress", "favorites", "preferences", "sorting", "profile_settings"}) {
                // A kind missing from the page counts as an empty list. Assigning rather than
                // inserting lets a version on a later page replace the one from an earlier page.
                for (const auto& record : reply.body.value(kind, json::array())) out.records[kind][recordKey(kind, record)] = record;
            }
            if (reply.body.contains("settings")) out.settings = reply.body["settings"];
            out.verifier = reply.body["verifier"].is_string() ? reply.body["verifier"].get<std::string>() : "";
            // Equality is allowed because a pull that finds nothing new stays where it is; going
            // backwards would hand out old records again.
            EXPECT_GE(reply.body["cursor"].get<long long>(), out.cursor);
            out.cursor = reply.body["cursor"];
            if (!reply.body["more"].get<bool>()) return out;
        }
    }

    // A deleted profile has its name replaced by "-" and its avatar by 0, whatever name was
    // passed. The conflict test compares whole records, so these blanks must match the deleted row
    // as the server returns it.
    static json profile(const std::string& id, const std::string& name, long long at, bool deleted = false) {
        return {{"id", id}, {"name", deleted ? "-" : name}, {"avatar", deleted ? 0 : 3}, {"updated_at", at}, {"deleted", deleted}};
    }

    // Playlist and kind are fixed, so two records are the same one exactly when profile and ref
    // agree. No test here pushes a playlist called pl-1, so it has no twin to be merged into.
    static json progress(const std::string& profileId, const std::string& ref, long long position, long long at) {
        return {{"profile_id", profileId}, {"playlist_id", "pl-1"}, {"content_ref", ref}, {"kind", "MOVIE"},
                {"position_ms", position}, {"duration_ms", 7200000}, {"updated_at", at}};
    }
};

TEST_F(SyncTest, KeyParametersAreOneRowPerAccount) {
    // Signed in without keys, unlike the tests that push, because this one has to see the account
    // before its key row exists.
    SignedIn who = server().signIn(uniqueEmail("keys"));
    auto empty = server().call("GET", "/rest/v1/sync_keys?select=salt,iterations,verifier", nullptr, who.accessToken);
    EXPECT_EQ(empty.body, json::array());
    json parameters{{"salt", "c2FsdHNhbHRzYWx0c2FsdA=="}, {"iterations", 150000}, {"verifier", verifier}};
    EXPECT_EQ(server().call("POST", "/rest/v1/sync_keys", parameters, who.accessToken, {{"Prefer", "return=minimal"}}).status, 201);
    // Differs from the first row in all three fields, so the read below would show it if any part
    // had been overwritten.
    auto second = server().call("POST", "/rest/v1/sync_keys", {{"salt", "b3RoZXI="}, {"iterations", 1}, {"verifier", "other"}},
                                who.accessToken);
    EXPECT_EQ(second.status, 409);
    auto read = server().call("GET", "/rest/v1/sync_keys?select=salt,iterations,verifier", nullptr, who.accessToken);
    EXPECT_EQ(read.body, json::array({parameters}));
    // The account already has a row, yet the answer is 400 and not 409: the wrong type of the salt
    // is reported ahead of the conflict.
    EXPECT_EQ(server().call("POST", "/rest/v1/sync_keys", {{"salt", 5}, {"iterations", 1}, {"verifier", "v"}}, who.accessToken).status,
              400);
}

TEST_F(SyncTest, NoUserReachesAnotherUsersRows) {
    SignedIn a = server().signInWithKeys(uniqueEmail("alice"), verifier);
    SignedIn b = server().signInWithKeys(uniqueEmail("bob"), verifier);
    // Both accounts use the same profile id and the same verifier, which leaves the user as the
    // only thing that keeps their rows apart.
    push(a, {{"profiles", {profile("shared-id", "Alice", 10)}}, {"progress", {progress("shared-id", "m1", 500, 10)}}});

    // Same ids, whatever the body says, land in B's own account.
    push(b, {{"profiles", {profile("shared-id", "Mallory", 99)}}, {"user_id", a.userId}});
    EXPECT_TRUE(pull(b).records["progress"].empty());
    EXPECT_EQ(pull(b).records["profiles"]["shared-id"]["name"], "Mallory");
    // Succeeds, but on the caller's own account: the user_id in the body changes nothing for A,
    // and the count of B's key rows further down is zero.
    EXPECT_EQ(server().rpc("sync_reset", {{"user_id", a.userId}}, b.accessToken).status, 200);
    Pulled seenByA = pull(a);
    // B's edit carries time 99 against A's 10. In a shared row it would have won, and the name
    // here would be Mallory.
    EXPECT_EQ(seenByA.records["profiles"]["shared-id"]["name"], "Alice");
    EXPECT_EQ(seenByA.records["progress"].size(), 1u);
    EXPECT_EQ(seenByA.verifier, verifier);

    // Behind the HTTP layer: the request role sees and changes only the signed-in user's rows.
    auto conn = server().requestConnection();
    conn->exec("begin");
    // The role, and the user id set with `true` as last argument, last only until the transaction
    // ends. The rollback therefore gives the connection its former role back, and each block has
    // to set the role again.
    conn->exec("set local role authenticated");
    conn->exec("select set_config('request.jwt.claim.sub', $1, true)", {b.userId});
    // A has a profile and a progress record stored, so zero means the rows are filtered out. A
    // read of hidden rows is no error, only an empty result.
    EXPECT_EQ(conn->exec("select count(*) from public.sync_records where user_id = $1", {a.userId}).text(0, 0), "0");
    EXPECT_EQ(conn->exec("select count(*) from public.sync_keys").text(0, 0), "0");  // B reset its own
    // `returning 1` gives one result row for each changed record, so rows() counts what the update
    // touched.
    EXPECT_EQ(conn->exec("update public.sync_records set data = '{}' where user_id = $1 returning 1", {a.userId}).rows(), 0);
    // Unlike the read and the update, writing a row for another user raises an error. PostgreSQL
    // then accepts nothing but the end of the transaction, so this has to be the last statement
    // before the rollback.
    EXPECT_THROW(conn->exec("insert into public.sync_records (user_id, kind, record_key, seq, updated_at, data) "
                            "values ($1, 'profile', 'x', 1, 1, '{}')",
                            {a.userId}),
                 server::PgError);
    conn->exec("rollback");
    // Signed out, the tables and the private sign-in data are closed.
    conn->exec("begin");
    conn->exec("set local role anon");
    // Here even the count throws, where the signed-in role got a filtered result: this role has no
    // access to the table at all.
    EXPECT_THROW(conn->exec("select count(*) from public.sync_records"), server::PgError);
    conn->exec("rollback");
    conn->exec("begin");
    conn->exec("set local role authenticated");
    EXPECT_THROW(conn->exec("select count(*) from zuno_auth.sessions"), server::PgError);
    conn->exec("rollback");
}

TEST_F(SyncTest, ConflictingEditsEndTheSameOnBothDevices) {
    SignedIn who = server().signInWithKeys(uniqueEmail("conflict"), verifier);
    struct Case {
        const char* name;
        json first;   // pushed by device 1
        json second;  // pushed by device 2, after device 1
        json expected;
    };
    // Each case has its own profile id and runs on the same account without disturbing the others.
    // The later time wins regardless of arrival, and at equal times a deletion beats an edit: for
    // p5 the deletion comes first and for p6 second, and both end deleted.
    const Case cases[] = {
        {"newer edit second", profile("p1", "Old 1", 100), profile("p1", "New 1", 200), profile("p1", "New 1", 200)},
        {"newer edit first", profile("p2", "New 2", 200), profile("p2", "Old 2", 100), profile("p2", "New 2", 200)},
        {"delete after edit", profile("p3", "Kept 3", 100), profile("p3", "", 200, true), profile("p3", "", 200, true)},
        {"edit after delete", profile("p4", "", 100, true), profile("p4", "Back 4", 200), profile("p4", "Back 4", 200)},
        {"delete and edit at one time", profile("p5", "", 300, true), profile("p5", "Edit 5", 300), profile("p5", "", 300, true)},
        {"edit and delete at one time", profile("p6", "Edit 6", 300), profile("p6", "", 300, true), profile("p6", "", 300, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before either push, this is where device 2 starts, so its pull covers both
        // changes.
        long long before = pull(who).cursor;
        push(who, {{"profiles", {c.first}}});
        long long device1 = pull(who, before).cursor;  // device 1 pulled after its push
        push(who, {{"profiles", {c.second}}});
        // Each device pulls from where it stopped and applies what it gets.
        auto pulled1 = pull(who, device1).records["profiles"];
        // Device 1 may be sent nothing new if the second push lost, and then its own record
        // stands. For p2 the edit at 200 came first and the one at 100 is refused, so "New 2" is
        // right whether the server sends the row again or not.
        json seen1 = pulled1.count(c.expected["id"]) ? pulled1[c.expected["id"]] : c.first;
        json seen2 = pull(who, before).records["profiles"][c.expected["id"]];
        EXPECT_EQ(seen1, c.expected);
        EXPECT_EQ(seen2, c.expected);
    }

    // Equal times, different edits: either order of arrival ends with the same row. (Names that
    // match another profile would merge, so these two swap names in one push each.)
    push(who, {{"profiles", {profile("q1", "Anna", 500), profile("q2", "Bert", 500)}}});
    push(who, {{"profiles", {profile("q1", "Bert", 500), profile("q2", "Anna", 500)}}});
    auto rows = pull(who).records["profiles"];
    // q1 gets Anna then Bert, q2 gets Bert then Anna, all at time 500. If the last arrival won,
    // the rows would read Bert and Anna; if the first won, Anna and Bert. Only a rule that looks
    // at the content alone gives both the same name, and which one it picks is left open.
    EXPECT_EQ(rows["q1"]["name"], rows["q2"]["name"]);

    // A device whose clock is behind pushes an older edit after it pulled the newer one: the
    // newer row comes back to it on its next pull.
    push(who, {{"progress", {progress("p1", "film", 9000, 2000)}}});
    // Read after the newer edit was stored, so the row can show up in the next pull only if the
    // refused push gave it a new position.
    long long cursor = pull(who).cursor;
    push(who, {{"progress", {progress("p1", "film", 10, 1000)}}});
    auto again = pull(who, cursor).records["progress"];
    // Stops the test on an empty map, since the next line reads through begin().
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.begin()->second["position_ms"], 9000);
}

TEST_F(SyncTest, TwinsMergeOnceAndARetriedPushDuplicatesNothing) {
    SignedIn who = server().signInWithKeys(uniqueEmail("twins"), verifier);
    push(who, {{"profiles", {profile("kids-a", "Kids", 100)}},
               {"playlists", {{{"id", "pl-a"}, {"fingerprint", "fp1"}, {"payload", "sealed-a"}, {"updated_at", 100}, {"deleted", false}}}}});
    // " kids " matches the stored "Kids" in spite of spaces and case, and pl-b matches pl-a by its
    // fingerprint. adults-b has no twin and is stored as a new profile.
    json secondDevice{{"profiles", {profile("kids-b", " kids ", 150), profile("adults-b", "Adults", 150)}},
                      {"playlists", {{{"id", "pl-b"}, {"fingerprint", "fp1"}, {"payload", "sealed-b"}, {"updated_at", 150}, {"deleted", false}}}},
                      {"settings", {{"active_playlist_id", "pl-b"}, {"updated_at", 150}}}};
    json merged = push(who, secondDevice);
    // The reply leads from the pushed id to the id that was kept, so a device can rename its own
    // copy. adults-b is absent because it was not merged.
    EXPECT_EQ(merged["profiles"], json({{"kids-b", "kids-a"}}));
    EXPECT_EQ(merged["playlists"], json({{"pl-b", "pl-a"}}));
    long long cursor = pull(who).cursor;

    // The reply was lost; the same push comes again and gets the same answer, storing nothing new.
    EXPECT_EQ(push(who, secondDevice), merged);
    // An unmoved cursor shows that the repeated push gave no record, not even adults-b, a new
    // position.
    EXPECT_EQ(pull(who).cursor, cursor);

    // Records that still name the merged ids land on the twins.
    push(who, {{"progress", {progress("kids-b", "film", 42, 200)}}});
    // The same record again, this time under an id that was merged in an earlier push, so the
    // retry has to find the row stored under kids-a.
    push(who, {{"progress", {progress("kids-b", "film", 42, 200)}}});
    Pulled all = pull(who);
    // Of the two identical pushes the first stores one record and moves the cursor by one; the
    // second adds nothing.
    EXPECT_EQ(all.cursor, cursor + 1);
    EXPECT_EQ(all.records["profiles"].size(), 2u);  // kids-a and adults-b
    EXPECT_EQ(all.records["playlists"].size(), 1u);
    ASSERT_EQ(all.records["progress"].size(), 1u);
    // The id was merged two pushes earlier, so the server keeps the link from kids-b to kids-a
    // beyond the push that made it.
    EXPECT_EQ(all.records["progress"].begin()->second["profile_id"], "kids-a");
    EXPECT_EQ(all.records["progress"].begin()->second["playlist_id"], "pl-1");
    // The settings named pl-b in the very push that merged it away, so references inside one push
    // are redirected as well.
    EXPECT_EQ(all.settings["active_playlist_id"], "pl-a");
    // The twins keep their own values; the payload stays the one sealed to the twin's id.
    EXPECT_EQ(all.records["profiles"]["kids-a"]["name"], "Kids");
    EXPECT_EQ(all.records["playlists"]["pl-a"]["payload"], "sealed-a");
}

TEST_F(SyncTest, ConcurrentPushesLeaveNoGapInTheCursor) {
    SignedIn who = server().signInWithKeys(uniqueEmail("busy"), verifier);
    // Together 4 * 8 * 25 = 800 records, all for one account, so the writers compete for the same
    // run of positions.
    constexpr int writers = 4, pushesEach = 8, recordsEach = 25;
    std::atomic<int> running{writers};
    // Needs no lock: only the reader thread touches it, and the main thread looks at it after
    // joining that thread.
    std::set<std::string> seen;
    std::thread reader([&] {
        long long cursor = 0;
        // Keep pulling while the writers run, then once more after they are done.
        for (bool last = false; !last;) {
            // Read before the pull, not after it. Otherwise a writer could finish between the pull
            // and the check, and its last records would be missed without another round.
            last = running == 0;
            // Pages of 60 rows do not line up with pushes of 25, so a page can end in the middle
            // of a push.
            Pulled page = pull(who, cursor, 60);
            for (const auto& [key, record] : page.records["progress"]) seen.insert(key);
            // The reader does not look behind this point again. A record that became visible later
            // with a lower position would be lost to it, and `seen` would stay below 800.
            cursor = page.cursor;
        }
    });
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            for (int p = 0; p < pushesEach; ++p) {
                json batch = json::array();
                for (int r = 0; r < recordsEach; ++r) {
                    // The refs do not repeat across writers and pushes: writer 2, push 3, record 4
                    // gives "w2-79", as 3 * 25 + 4 is 79.
                    batch.push_back(progress("prof", "w" + std::to_string(w) + "-" + std::to_string(p * recordsEach + r), r, 1000 + r));
                }
                push(who, {{"progress", batch}});
            }
            // Counted down after the writer's last reply has arrived, so zero means that all
            // pushes are done.
            --running;
        });
    }
    for (auto& t : threads) t.join();
    reader.join();
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(writers * pushesEach * recordsEach));
    auto positions = server().ownerConnection()->exec(
        "select count(*), max(seq) - min(seq) + 1, (select last_seq from public.sync_accounts where user_id = $1) "
        "from public.sync_records where user_id = $1",
        {who.userId});
    // 800 records must span exactly 800 positions. A skipped number would make the span larger
    // than the count, and a shared one with none skipped would make it smaller.
    EXPECT_EQ(positions.text(0, 0), positions.text(0, 1));
    // The account's own counter has to agree too, so no position was handed out without a record
    // behind it.
    EXPECT_EQ(positions.text(0, 0), positions.text(0, 2));
}

TEST_F(SyncTest, AResetMakesTheOldVerifierAKeyChange) {
    SignedIn who = server().signInWithKeys(uniqueEmail("reset"), verifier);
    push(who, {{"profiles", {profile("p", "Before", 1)}}});
    EXPECT_EQ(server().rpc("sync_reset", json::object(), who.accessToken).status, 200);

    // Sends the old verifier by default. The account has no key row at this point, and its later
    // time of 2 does not help the edit.
    auto refused = push(who, {{"profiles", {profile("p", "Stale", 2)}}}, 400);
    EXPECT_EQ(refused["message"], "sync_key_changed");
    Pulled afterReset = pull(who);
    EXPECT_EQ(afterReset.verifier, "");
    EXPECT_TRUE(afterReset.records.empty());

    std::string newVerifier = "bmV3dmVyaWZpZXJuZXd2ZXJpZmllcm5ld3ZlcmlmaWU=";
    // Accepted with 201, although a second key row for an account is answered with 409: the reset
    // removed the first.
    ASSERT_EQ(server().call("POST", "/rest/v1/sync_keys", {{"salt", "bmV3c2FsdG5ld3NhbHRuZQ=="}, {"iterations", 150000}, {"verifier", newVerifier}},
                            who.accessToken)
                  .status,
              201);
    // The same refusal in the other situation: now there is a key row, but with a different
    // verifier.
    EXPECT_EQ(push(who, {{"verifier", verifier}, {"profiles", {profile("p", "Stale", 2)}}}, 400)["message"], "sync_key_changed");
    push(who, {{"verifier", newVerifier}, {"profiles", {profile("p", "After", 3)}}});
    Pulled fresh = pull(who);
    EXPECT_EQ(fresh.verifier, newVerifier);
    EXPECT_EQ(fresh.records["profiles"]["p"]["name"], "After");
}

TEST_F(SyncTest, MalformedChangesAreRefusedWithoutDatabaseText) {
    SignedIn who = server().signInWithKeys(uniqueEmail("malformed"), verifier);
    // Where the changes are an object they name the right verifier, so the refusal comes from the
    // malformed part. The "time as text" case puts a valid progress record beside a bad favorite,
    // which would stay behind if the good part of a push were stored.
    const std::pair<const char*, json> cases[] = {
        {"changes not an object", json::array()},
        {"profiles not a list", {{"verifier", verifier}, {"profiles", "x"}}},
        {"id missing", {{"verifier", verifier}, {"profiles", {{{"name", "x"}, {"updated_at", 1}}}}}},
        {"time as text", {{"verifier", verifier}, {"progress", {progress("p", "m", 1, 1)}}, {"favorites", {{{"profile_id", "p"}, {"updated_at", "soon"}}}}}},
        {"time beyond 64 bits", {{"verifier", verifier}, {"progress", {progress("p", "m", 1, 1)}}}},
    };
    for (const auto& [name, changes] : cases) {
        SCOPED_TRACE(name);
        json body = changes;
        // Replaced here so that the value is a floating-point number; a signed 64-bit integer ends
        // near 9.2e18, far below 1e30.
        if (std::string(name) == "time beyond 64 bits") body["progress"][0]["updated_at"] = 1e30;
        // Calls the server directly because the push helper would add a verifier by key, which
        // throws on the JSON array of the first case.
        auto reply = server().rpc("sync_push", {{"changes", body}}, who.accessToken);
        EXPECT_EQ(reply.status, 400);
        std::string text = reply.body.dump();
        // Words that occur in database errors. Finding one in the reply would mean that an error
        // text was passed on as it came.
        for (const char* leak : {"select", "insert", "sync_records", "bigint", "line ", "PL/pgSQL"}) {
            EXPECT_EQ(text.find(leak), std::string::npos) << text;
        }
    }
    // Nothing of a refused push was stored.
    EXPECT_TRUE(pull(who).records.empty());
    EXPECT_EQ(server().rpc("sync_pull", {{"since", "zero"}}, who.accessToken).status, 400);
    // Succeeds without arguments, so both `since` and `max_rows` are optional.
    EXPECT_EQ(server().call("POST", "/rest/v1/rpc/sync_pull", nullptr, who.accessToken, {{"Content-Type", "application/json"}}).status, 200);
}

TEST_F(SyncTest, PushesAndTheirFreeFormFieldsAreBoundedAndPagesStaySmall) {
    SignedIn who = server().signInWithKeys(uniqueEmail("bounded"), verifier);
    // The fingerprint is derived from the id, so no two of these playlists merge and the count of
    // 120 at the end holds.
    auto playlist = [](const std::string& id, std::size_t payloadBytes) {
        return json{{"id", id}, {"fingerprint", "fp-" + id}, {"payload", std::string(payloadBytes, 'p')}, {"updated_at", 1}};
    };
    json manyProfiles = json::array();
    // One more than the limit, with distinct ids and names so that none of them is another's twin.
    for (int i = 0; i < 1001; ++i) manyProfiles.push_back(profile("p" + std::to_string(i), "n" + std::to_string(i), 1));
    json manyRecords = json::array();
    // Exactly at the limit for one kind. Five kinds of 1000 and one profile make 5001, so only the
    // total can be the reason for the refusal.
    for (int i = 0; i < 1000; ++i) manyRecords.push_back(progress("p", "m" + std::to_string(i), 1, 1));
    // Too many records gives 413, while a single field that is too large or of the wrong type
    // gives 400. The payload of 70000 bytes is over 64 * 1024 = 65536; the ones of 60000 further
    // down pass.
    const struct {
        const char* name;
        json changes;
        int status;
    } cases[] = {
        {"more than 1000 of a kind", {{"profiles", manyProfiles}}, 413},
        {"more than 5000 in all",
         {{"progress", manyRecords}, {"favorites", manyRecords}, {"preferences", manyRecords}, {"sorting", manyRecords},
          {"profile_settings", manyRecords}, {"profiles", {profile("p", "x", 1)}}},
         413},
        {"an avatar that is not a number", {{"profiles", {{{"id", "p"}, {"name", "x"}, {"avatar", std::string(5000, 'a')}, {"updated_at", 1}}}}}, 400},
        {"a payload over 64 KiB", {{"playlists", {playlist("l", 70000)}}}, 400},
        {"settings data that is not an object", {{"preferences", {{{"profile_id", "p"}, {"data", json::array({1, 2})}, {"updated_at", 1}}}}}, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json changes = c.changes;
        changes["verifier"] = verifier;
        auto reply = server().rpc("sync_push", {{"changes", changes}}, who.accessToken);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_TRUE(reply.body.contains("message"));
    }
    EXPECT_TRUE(pull(who).records.empty());

    // 120 playlists of 60 KiB: a page holds about 4 MiB of them, and every one arrives.
    json big = json::array();
    for (int i = 0; i < 120; ++i) big.push_back(playlist("big" + std::to_string(i), 60000));
    push(who, {{"playlists", big}});
    auto first = server().rpc("sync_pull", {{"since", 0}}, who.accessToken);
    ASSERT_EQ(first.status, 200);
    EXPECT_TRUE(first.body["more"].get<bool>());
    // 4 MiB is 4194304 bytes, which holds about 69 payloads of 60000, so a page ends well before
    // the 120 playlists do.
    EXPECT_LT(first.body["playlists"].size(), 80u);
    EXPECT_EQ(pull(who).records["playlists"].size(), 120u);
}

TEST_F(SyncTest, AnAccountAtItsQuotaIsToldSo) {
    SignedIn who = server().signInWithKeys(uniqueEmail("quota"), verifier);
    push(who, {{"progress", {progress("p", "first", 1, 1)}}});
    // Filled directly, since at 1000 records a push this would take 100 pushes. The filler takes
    // positions 2 to 100001, after the first record, and last_seq is set to match. The rows are
    // selected from the updated account, so without an account row nothing would be inserted.
    server().ownerConnection()->exec(
        "with filled as (update public.sync_accounts set last_seq = 100001 where user_id = $1::uuid returning user_id) "
        "insert into public.sync_records (user_id, kind, record_key, seq, updated_at, data) "
        "select f.user_id, 'progress', 'filler' || n, 1 + n, 1, '{}'::jsonb from filled f, generate_series(1, 100000) n",
        {who.userId});
    // Uses a new ref, so it would add a record and not merely update the one already there.
    auto refused = server().rpc("sync_push", {{"changes", {{"verifier", verifier}, {"progress", {progress("p", "more", 1, 1)}}}}},
                                who.accessToken);
    EXPECT_EQ(refused.status, 413);
    EXPECT_NE(refused.body.value("message", "").find("100000"), std::string::npos) << refused.body;

    // The data quota: counted as pushes add to it, and exactly once that count passes it.
    SignedIn heavy = server().signInWithKeys(uniqueEmail("heavy"), verifier);
    push(heavy, {{"progress", {progress("p", "first", 1, 1)}}});
    // Sets the account's byte count to any figure, whatever is really stored, and adds `rows`
    // records of about 60000 bytes. Their positions start at 1001 and stay below the last_seq of
    // 10000 for the 4500 used here. With zero rows the update still takes effect, because
    // PostgreSQL runs a data-changing `with` part in full.
    auto claim = [&](long long bytes, int rows) {
        server().ownerConnection()->exec(
            "with claimed as (update public.sync_accounts set stored_bytes = $2::bigint, last_seq = 10000 "
            "                 where user_id = $1::uuid returning user_id) "
            "insert into public.sync_records (user_id, kind, record_key, seq, updated_at, data) "
            "select c.user_id, 'preferences', 'big' || n, 1000 + n, 1, jsonb_build_object('blob', repeat('b', 60000)) "
            "from claimed c, generate_series(1, $3::integer) n",
            {heavy.userId, std::to_string(bytes), std::to_string(rows)});
    };
    auto stored = [&] {
        return std::stoll(server().ownerConnection()->exec("select stored_bytes from public.sync_accounts where user_id = $1::uuid",
                                                           {heavy.userId}).text(0, 0));
    };
    claim(268435456, 0);  // at the quota by the count, far below it in fact: counted again, let through
    push(heavy, {{"progress", {progress("p", "second", 1, 1)}}});
    // The claimed 268435456, which is 256 * 1024 * 1024, has been replaced by the real size of two
    // small records.
    EXPECT_LT(stored(), 10000);
    // 4500 * 60000 = 270000000, above the quota of 268435456. The claimed count is now backed by
    // real data, so counting again cannot bring it under the limit.
    claim(270000000, 4500);  // 270 MB of records
    auto full = server().rpc("sync_push", {{"changes", {{"verifier", verifier}, {"progress", {progress("p", "third", 1, 1)}}}}},
                             heavy.accessToken);
    EXPECT_EQ(full.status, 413);
    EXPECT_NE(full.body.value("message", "").find("256 MiB"), std::string::npos) << full.body;
}

}  // namespace
}  // namespace zuno::test
