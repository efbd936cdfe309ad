/*
 * Reads and writes the sync state as one JSON row and translates ids between the service and this
 * device. Loading is all or nothing: one member of the wrong type discards the whole stored state,
 * so a cursor is never kept beside maps that could not be read.
 */
#include "data/sync/sync_state.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "data/storage/sqlite_key_value_store.h"

namespace zuno {

namespace {

// Integers from any finite number; none for anything else.
std::optional<long long> integerOf(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_float()) {
        double number = value.get<double>();
        // Drops the fraction toward zero: 12.9 gives 12 and -3.7 gives -3. Infinity and NaN fall
        // through to none.
        if (std::isfinite(number)) return static_cast<long long>(std::trunc(number));
    }
    return std::nullopt;
}

// Raises when the value is not an object of texts.
IdMap mapOf(const nlohmann::json& value) {
    IdMap map;
    // A member missing from the stored object arrives here as null and gives an empty map, not a
    // failure.
    if (value.is_null()) return map;
    if (!value.is_object()) throw std::invalid_argument("map");
    for (const auto& [remote, local] : value.items()) {
        if (!local.is_string()) throw std::invalid_argument("map value");
        map.map(remote, local.get<std::string>());
    }
    return map;
}

nlohmann::json mapJson(const IdMap& map) {
    auto json = nlohmann::json::object();
    for (const auto& [remote, local] : map.entries()) json[remote] = local;
    return json;
}

}  // namespace

std::string IdMap::localId(const std::string& remoteId) const {
    auto found = entries_.find(remoteId);
    return found == entries_.end() ? remoteId : found->second;
}

// Searches by value in order of remote id, so the smallest remote id wins when several share a
// local one: with "a" and "b" both mapped to "x", the answer for "x" is "a".
std::string IdMap::remoteId(const std::string& localId) const {
    for (const auto& [remote, local] : entries_) {
        if (local == localId) return remote;
    }
    return localId;
}

// The cursor stays 0 and both maps stay empty; only the account and the full push differ from the
// default state.
SyncState SyncState::fresh(std::optional<std::string> userId) {
    SyncState state;
    state.userId = std::move(userId);
    state.fullPush = true;
    return state;
}

SyncState SyncState::load(const SqliteKeyValueStore& keyValues) {
    auto stored = keyValues.get(storageKey);
    if (!stored) return {};
    try {
        auto json = nlohmann::json::parse(*stored);
        if (!json.is_object()) return {};
        SyncState state;
        // Gives null for an absent member, so absent and explicit null are treated alike below.
        auto member = [&](const char* name) { return json.contains(name) ? json.at(name) : nlohmann::json(); };
        auto user = member("userId");
        if (user.is_string()) {
            state.userId = user.get<std::string>();
        } else if (!user.is_null()) {
            return {};
        }
        auto cursor = member("cursor");
        if (!cursor.is_null()) {
            auto value = integerOf(cursor);
            if (!value) return {};
            state.cursor = *value;
        }
        // Only a JSON true counts; a missing member, 1 or "true" gives false without discarding
        // the state.
        state.fullPush = member("fullPush") == nlohmann::json(true);
        state.profiles = mapOf(member("profiles"));
        state.playlists = mapOf(member("playlists"));
        auto last = member("lastSyncAt");
        if (!last.is_null()) {
            state.lastSyncAt = integerOf(last);
            if (!state.lastSyncAt) return {};
        }
        return state;
    } catch (const std::exception&) {
        return {};
    }
}

void SyncState::save(SqliteKeyValueStore& keyValues) const {
    try {
        nlohmann::json json = {
            {"userId", userId ? nlohmann::json(*userId) : nlohmann::json()},
            {"cursor", cursor},
            {"fullPush", fullPush},
            {"profiles", mapJson(profiles)},
            {"playlists", mapJson(playlists)},
            {"lastSyncAt", lastSyncAt ? nlohmann::json(*lastSyncAt) : nlohmann::json()},
        };
        // Invalid UTF-8 in an id is written as the replacement character; the strict handler would
        // throw, and the catch below would drop the whole save.
        keyValues.set(storageKey, json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (const std::exception&) {
        // The state in memory stays authoritative until the next save.
    }
}

}  // namespace zuno
