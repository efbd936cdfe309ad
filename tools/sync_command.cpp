// zuno-tool sync: a second device on a data directory of its own, signed in to a running sync
// service, for people checking their service and for tests. It runs the program's real services
// and sync engine. Secrets (the mailed code, the passphrase) are read from standard input, never
// from the command line; output is JSON on standard output, failures a message on standard error.

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/event_loop.h"
#include "data/storage/active_playlist_store.h"
#include "data/storage/app_database.h"
#include "data/storage/user_repository.h"
#include "data/providers/playlist_repository.h"
#include "data/sync/device_pairing.h"
#include "data/sync/sync_engine.h"
#include "data/sync/sync_error.h"
#include "data/sync/sync_service_client.h"
#include "state/services.h"

#include "commands.h"

namespace zuno::tool {

namespace {

// Returns the exit status 2 that goes with wrong arguments, so a caller can write return usage().
int usage() {
    std::fputs(
        "usage: zuno-tool sync <command> --data-dir DIR [--service URL --key KEY]\n"
        "  sign-in <email>      sends a code to the address and reads it from standard input\n"
        "  unlock               reads the sync passphrase from standard input\n"
        "  status               prints the sync status\n"
        "  push                 sends this device's queued changes (a whole sync)\n"
        "  pull                 syncs and prints what changed here\n"
        "  pair-approve [link]  approves another device's pairing link (read from standard\n"
        "                       input when not given)\n",
        stderr);
    return 2;
}

// One line of standard input without its line end; echo is off while a terminal types it.
std::string readSecretLine(const char* prompt) {
    std::fputs(prompt, stderr);
    termios saved{};
    // True just when standard input is a terminal and its settings were read into saved. With
    // piped input, as in a test, the settings are neither changed nor put back.
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // At the end of input the line stays empty, and the caller receives an empty string.
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        // Puts back the saved settings, since they belong to the terminal and would outlast this
        // process. The newline goes out because the user's own Enter was not echoed, and it goes
        // to standard error to keep standard output pure JSON.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    // getline drops the "\n" but keeps the "\r" of a CRLF line end, so "1234\r\n" arrives as
    // "1234\r" and leaves as "1234".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

nlohmann::json statusJson(const SyncEngine& engine) {
    const auto& status = engine.status();
    // Tests whether a value is present, not what it is: a passphraseExists that holds false prints
    // false, and one not set prints null.
    auto optional = [](const auto& value) { return value ? nlohmann::json(*value) : nlohmann::json(); };
    return {{"phase", std::string(name(status.phase))},
            {"email", optional(status.email)},
            {"passphraseExists", optional(status.passphraseExists)},
            {"lastSyncAt", optional(status.lastSyncAt)},
            {"error", status.error ? nlohmann::json(status.error->text) : nlohmann::json()},
            {"queued", engine.outbox().size()}};
}

// Prints the status; a failure of the last step goes to standard error and fails the command.
int report(const SyncEngine& engine) {
    std::cout << statusJson(engine).dump() << "\n";
    if (engine.status().error) {
        std::fprintf(stderr, "%s\n", engine.status().error->text.c_str());
        return 1;
    }
    return 0;
}

// What this device holds that sync may change, keyed for comparison.
struct Snapshot {
    // Profiles and playlists are keyed by id, progress and favorites by profile, content and kind
    // together.
    std::map<std::string, nlohmann::json> profiles;
    std::map<std::string, nlohmann::json> playlists;
    std::map<std::string, nlohmann::json> progress;
    std::map<std::string, nlohmann::json> favorites;
    std::optional<std::string> activePlaylist;
};

// The values hold just the fields that pull prints, and these also decide what counts as a change:
// a playlist that differs in something other than its name does not show up.
Snapshot snapshot(Services& services) {
    Snapshot taken;
    for (const auto& profile : services.users().profiles()) {
        taken.profiles[profile.id] = {{"id", profile.id}, {"name", profile.name}, {"avatar", profile.avatar}};
    }
    for (const auto& playlist : runUntilComplete(services.playlists().playlists())) {
        taken.playlists[playlist.id] = {{"id", playlist.id}, {"name", playlist.name}};
    }
    for (const auto& record : runUntilComplete(services.users().progress())) {
        // The newline keeps the parts of the key apart, so "ab" with "c" and "a" with "bc" give
        // different keys. Position and duration stay out of the key, so a moved position is
        // reported as changed and not as one record removed and another added.
        taken.progress[record.profileId + "\n" + record.contentId + "\n" + std::string(name(record.kind))] = {
            {"profileId", record.profileId}, {"contentId", record.contentId},  {"kind", std::string(name(record.kind))},
            {"positionMs", record.positionMs}, {"durationMs", record.durationMs}};
    }
    for (const auto& row : services.database().allFavorites()) {
        // The value repeats just the parts of the key, so a favorite turns up as added or removed,
        // not as changed.
        taken.favorites[row.profileId + "\n" + row.contentId + "\n" + std::string(name(row.kind))] = {
            {"profileId", row.profileId}, {"contentId", row.contentId}, {"kind", std::string(name(row.kind))}};
    }
    taken.activePlaylist = services.activePlaylist().get();
    return taken;
}

// Compares by key, then by value. With before {a:1, b:2} and after {b:3, c:4}, added is [4],
// changed is [3] (the new value) and removed is [1] (the last value known).
nlohmann::json difference(const std::map<std::string, nlohmann::json>& before,
                          const std::map<std::string, nlohmann::json>& after) {
    // Made as arrays explicitly because a default json is null; a list without entries then prints
    // as [].
    nlohmann::json added = nlohmann::json::array();
    nlohmann::json changed = nlohmann::json::array();
    nlohmann::json removed = nlohmann::json::array();
    for (const auto& [key, value] : after) {
        auto old = before.find(key);
        if (old == before.end()) {
            added.push_back(value);
        } else if (old->second != value) {
            changed.push_back(value);
        }
    }
    for (const auto& [key, value] : before) {
        if (!after.contains(key)) removed.push_back(value);
    }
    return {{"added", added}, {"changed", changed}, {"removed", removed}};
}

// The user code ("c" of the query) and the pairing secret ("s" of the fragment) of a link.
std::optional<std::pair<std::string, std::string>> parseLink(const std::string& link) {
    // Returns the text between the marker and the first stop character, or up to the end of the
    // link. A missing marker gives nullopt, while a marker with nothing after it gives an empty
    // string. For "?c=AB12&x=1#s=xyz" the marker "?c=" yields "AB12". Nothing is percent-decoded.
    auto value = [&](std::string_view marker, std::size_t from, std::string_view stops) -> std::optional<std::string> {
        auto at = link.find(marker, from);
        if (at == std::string::npos) return std::nullopt;
        at += marker.size();
        auto end = link.find_first_of(stops, at);
        return link.substr(at, end == std::string::npos ? std::string::npos : end - at);
    };
    const auto fragment = link.find('#');
    if (fragment == std::string::npos) return std::nullopt;
    auto code = value("?c=", 0, "&#");
    // Second try, for a link where c is not the first parameter, such as "?x=1&c=AB12".
    if (!code || code->empty()) code = value("&c=", 0, "&#");
    auto secret = value("#s=", fragment, "&");
    if (!code || !secret || code->empty() || secret->empty()) return std::nullopt;
    return std::pair{*code, *secret};
}

}  // namespace

// Checks all arguments before it opens the data directory, then starts the engine and runs one
// command. Status 2 means the arguments or the link were unusable, 1 that the command itself
// failed.
int runSync(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::optional<std::string> dataDir;
    SyncEndpoint endpoint = SyncEndpoint::fromBuild();
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option given last, without its value, fails this test and falls through to the "--"
        // branch, which prints the usage.
        if (args[i] == "--data-dir" && i + 1 < args.size()) {
            dataDir = args[++i];
        } else if (args[i] == "--service" && i + 1 < args.size()) {
            endpoint.baseUrl = args[++i];
        } else if (args[i] == "--key" && i + 1 < args.size()) {
            endpoint.clientKey = args[++i];
        } else if (args[i].starts_with("--")) {
            return usage();
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.empty() || !dataDir) return usage();
    const std::string command = positional[0];
    static const std::set<std::string> commands = {"sign-in", "unlock", "status", "push", "pull", "pair-approve"};
    if (!commands.contains(command)) return usage();
    // The count includes the command's own name: "sign-in" plus the address makes 2. Zero marks
    // pair-approve, whose link is optional, so the next line lets it have 1 or 2.
    const std::size_t wanted = command == "sign-in" ? 2 : command == "pair-approve" ? 0 : 1;
    if ((wanted != 0 && positional.size() != wanted) || positional.size() > 2) return usage();
    if (endpoint.baseUrl.empty()) {
        std::fputs("Sync is not available in this build. Name a service with --service URL --key KEY.\n", stderr);
        return 2;
    }

    auto services = runUntilComplete(Services::create(*dataDir, sharedProcessClock(), endpoint));
    auto& engine = services->syncEngine();
    // No sync may run yet: pull has to take its first snapshot before the changes arrive, or they
    // would be missing from its output.
    runUntilComplete(engine.start(/*syncAtOnce=*/false));

    // Answered ahead of the ready check below, so it also works on a device that is not signed in.
    if (command == "status") return report(engine);
    if (command == "sign-in") {
        runUntilComplete(engine.sendCode(positional[1]));
        // Without a code on its way there is nothing to ask for, so the status is reported instead
        // of prompting.
        if (engine.status().phase != SyncPhase::codeSent) return report(engine);
        runUntilComplete(engine.verifyCode(readSecretLine("Enter the code from the email: ")));
        return report(engine);
    }
    if (command == "unlock") {
        runUntilComplete(engine.unlock(readSecretLine("Sync passphrase: ")));
        return report(engine);
    }
    // The commands below need an unlocked engine; pair-approve dereferences engine.keys() relying
    // on this check.
    if (engine.status().phase != SyncPhase::ready) {
        std::fputs("Sign in and unlock sync on this device first.\n", stderr);
        return 1;
    }
    if (command == "push") {
        runUntilComplete(engine.syncNow());
        return report(engine);
    }
    if (command == "pull") {
        const auto before = snapshot(*services);
        runUntilComplete(engine.syncNow());
        // After a failed sync the output is the status object with exit status 1, not a list of
        // changes.
        if (engine.status().error) return report(engine);
        const auto after = snapshot(*services);
        nlohmann::json changes = {{"profiles", difference(before.profiles, after.profiles)},
                                  {"playlists", difference(before.playlists, after.playlists)},
                                  {"progress", difference(before.progress, after.progress)},
                                  {"favorites", difference(before.favorites, after.favorites)}};
        // The key is present just when the choice changed: going from a playlist to none prints
        // null, and no change leaves the key out.
        if (before.activePlaylist != after.activePlaylist) {
            changes["activePlaylist"] = after.activePlaylist ? nlohmann::json(*after.activePlaylist) : nlohmann::json();
        }
        std::cout << changes.dump() << "\n";
        return 0;
    }
    if (command == "pair-approve") {
        const std::string link = positional.size() == 2 ? positional[1] : readSecretLine("Pairing link: ");
        auto parts = parseLink(link);
        if (!parts) {
            std::fputs("That is not a pairing link (it needs ?c=CODE and #s=SECRET).\n", stderr);
            return 2;
        }
        // Caught here so that a failed approval exits with 1; an exception that reaches main exits
        // with 2.
        try {
            // parseLink returns the code first and the secret second, while sealing takes the
            // secret first. The service call is then given the code and the sealed keys, not the
            // secret.
            const auto sealed = sealPairingKeys(parts->second, parts->first, *engine.keys());
            runUntilComplete(services->syncClient().pairApprove(parts->first, sealed));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        std::cout << nlohmann::json{{"approved", parts->first}}.dump() << "\n";
        return 0;
    }
    // A name added to the commands set without a branch of its own ends here.
    return usage();
}

}  // namespace zuno::tool
