/*
 * Holds each key's latest change time and an arrival number in a hash map, and mirrors the map as
 * one JSON object in the key-value store. The constructor reads that object back, and its member
 * order alone restores the arrival order. A push runs as beginPush, sending, then confirm, with
 * recordedDuringPush_ telling which keys changed in between. addIfAbsent and remove touch memory
 * only, so a batch of them needs a persist() at its end.
 */
#include "data/sync/sync_outbox.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "data/storage/sqlite_key_value_store.h"

namespace zuno {

SyncOutbox::SyncOutbox(SqliteKeyValueStore& keyValues) : keyValues_(keyValues) {
    auto stored = keyValues_.get(storageKey);
    if (!stored) return;
    // Kept in the stored order, which is the order the keys first arrived.
    auto json = nlohmann::ordered_json::parse(*stored, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) return;
    for (const auto& [key, value] : json.items()) {
        // A value of another type drops its own key; the rest of the outbox still loads.
        if (!value.is_number()) continue;
        double number = value.get<double>();
        if (!std::isfinite(number)) continue;
        // Integers skip the double, which loses exact values above 2^53. A stored 1700.9 becomes
        // 1700.
        put(key, value.is_number_integer() ? value.get<long long>() : static_cast<long long>(std::trunc(number)));
    }
}

void SyncOutbox::put(const std::string& key, long long at) {
    // A key already present keeps its order number, so changing it again does not send it to the
    // back.
    auto [slot, added] = entries_.try_emplace(key, Slot{at, nextOrder_});
    if (added) {
        ++nextOrder_;
    } else {
        slot->second.at = at;
    }
}

void SyncOutbox::record(const std::string& key, long long at) {
    auto found = entries_.find(key);
    // Time never moves back: with 500 stored, recording 400 keeps 500.
    put(key, found == entries_.end() ? at : std::max(at, found->second.at));
    recordedDuringPush_.insert(key);
    persist();
}

void SyncOutbox::addIfAbsent(const std::string& key, long long at) {
    if (!entries_.contains(key)) put(key, at);
}

void SyncOutbox::remove(const std::string& key) { entries_.erase(key); }

void SyncOutbox::clear() {
    entries_.clear();
    recordedDuringPush_.clear();
    persist();
}

void SyncOutbox::beginPush() { recordedDuringPush_.clear(); }

void SyncOutbox::confirm(const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
        // Such a key has a change the push may not have carried, so it stays for the next one.
        if (!recordedDuringPush_.contains(key)) entries_.erase(key);
    }
    persist();
}

std::optional<long long> SyncOutbox::time(const std::string& key) const {
    auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    return found->second.at;
}

std::vector<std::pair<std::string, long long>> SyncOutbox::entries() const {
    std::vector<std::pair<const std::string*, const Slot*>> ordered;
    ordered.reserve(entries_.size());
    for (const auto& [key, slot] : entries_) ordered.emplace_back(&key, &slot);
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& left, const auto& right) { return left.second->order < right.second->order; });
    std::vector<std::pair<std::string, long long>> result;
    result.reserve(ordered.size());
    for (const auto& [key, slot] : ordered) result.emplace_back(*key, slot->at);
    return result;
}

void SyncOutbox::persist() {
    try {
        auto json = nlohmann::ordered_json::object();
        for (const auto& [key, at] : entries()) json[key] = at;
        // The replace handler swaps invalid UTF-8 for a replacement character; the default one
        // would throw and nothing would be stored.
        keyValues_.set(storageKey, json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (const std::exception&) {
        // Memory stays authoritative; the next change writes again.
    }
}

}  // namespace zuno
