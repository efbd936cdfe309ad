/*
 * Turns a session into one sealed row of the key-value store and back. Saving builds a JSON
 * object, seals its text and writes the row; loading undoes those steps and checks the members
 * before it builds a session.
 */
#include "data/sync/sync_session.h"

#include "base/json.h"
#include "data/providers/credential_cipher.h"
#include "data/storage/sqlite_key_value_store.h"

namespace zuno {

Task<std::optional<Session>> SealedSessionStore::load() {
    auto sealed = values_.get(sessionStoreKey);
    if (!sealed) co_return std::nullopt;
    std::string text;
    try {
        text = co_await cipher_.open(*sealed);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    // With exceptions off, malformed text parses to a discarded value, which is not an object, so
    // the next check rejects it as well.
    const Json object = Json::parse(text, nullptr, false);
    if (!object.is_object()) co_return std::nullopt;
    auto member = [&](const char* name) -> const Json& {
        // Static because the lambda returns a reference; its null value fails every type check
        // below.
        static const Json none;
        auto found = object.find(name);
        return found == object.end() ? none : *found;
    };
    if (!member("userId").is_string() || !member("email").is_string() || !member("accessToken").is_string() ||
        !member("refreshToken").is_string() || !member("expiresAt").is_number_integer()) {
        co_return std::nullopt;
    }
    co_return Session{member("userId").get<std::string>(), member("email").get<std::string>(),
                      member("accessToken").get<std::string>(), member("refreshToken").get<std::string>(),
                      member("expiresAt").get<long long>()};
}

Task<void> SealedSessionStore::save(std::optional<Session> session) {
    if (!session) {
        values_.remove(sessionStoreKey);
        co_return;
    }
    const Json object{{"userId", session->userId},
                      {"email", session->email},
                      {"accessToken", session->accessToken},
                      {"refreshToken", session->refreshToken},
                      {"expiresAt", session->expiresAt}};
    // Sealing finishes before the row is written, so a cipher failure leaves the previous session
    // stored.
    const std::string sealed = co_await cipher_.seal(object.dump());
    values_.set(sessionStoreKey, sealed);
}

}  // namespace zuno
