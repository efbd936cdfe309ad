/*
 * Speaks to the sync service over HTTP and keeps the signed-in session that most requests need.
 * Each operation builds a JSON body, sends it through call, and maps the status to a SyncError or
 * a result; rpc adds the handling shared by push, pull and reset. For authenticated requests call
 * obtains a token from validSession, which refreshes one close to expiry, and repeats the request
 * once after a 401. The session lives in memory and is copied to the store; storeSession is the
 * way to replace it, so that both stay in step. The refresh request goes straight to the
 * transport, because call itself depends on it.
 */
#include "data/sync/sync_service_client.h"

#include "data/records/error_text.h"
#include "data/sync/sync_error.h"

namespace zuno {
namespace {

// A session is used while it has more than this left; otherwise it is refreshed first.
constexpr long long refreshMarginMs = 60000;
// Used when a reply gives no usable expiry at all.
constexpr long long defaultLifetimeSeconds = 3600;
constexpr int pullPageRows = 500;

bool succeeded(int status) { return status >= 200 && status <= 299; }
// These statuses mean the token or code itself was turned down. Other failures, such as a 500, say
// nothing about it, so callers must not drop the session for them.
bool refused(int status) { return status == 400 || status == 401 || status == 403; }

// The pointer leads into the body and is valid only while that body lives unchanged. Null covers a
// missing body, one that is not an object and a missing member, so callers need one test.
const Json* memberOf(const std::optional<Json>& body, const char* name) {
    if (!body || !body->is_object()) return nullptr;
    auto found = body->find(name);
    return found == body->end() ? nullptr : &*found;
}

std::optional<std::string> optionalText(const Json& object, const char* name) {
    auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Pairing replies: 200 or 400 with an object body give that object, anything else none.
std::optional<Json> pairingObject(int status, const std::optional<Json>& body) {
    if ((status != 200 && status != 400) || !body || !body->is_object()) return std::nullopt;
    return body;
}

}  // namespace

// Trailing slashes are cut because the paths appended later begin with one.
SyncServiceClient::SyncServiceClient(SessionStore& store, JsonTransport transport, std::string baseUrl,
                                     std::string clientKey, Clock& clock)
    : store_(store), transport_(std::move(transport)), baseUrl_(std::move(baseUrl)), clientKey_(std::move(clientKey)),
      clock_(clock) {
    while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
}

void SyncServiceClient::requireConfigured() const {
    if (!configured()) throw SyncError(SyncErrorKind::config, errorText::syncUnavailable);
}

// Sent with every request. The client key identifies the program; the user's token is added
// separately in call.
std::map<std::string, std::string> SyncServiceClient::baseHeaders() const {
    return {{"apikey", clientKey_}, {"Content-Type", "application/json"}, {"Accept", "application/json"}};
}

// The store is read on first use and then not again: a failed load counts as signed out for the
// rest of the run, unless a session is stored later.
Task<std::optional<Session>> SyncServiceClient::currentSession() {
    if (!sessionLoaded_) {
        std::optional<Session> loaded;
        try {
            loaded = co_await store_.load();
        } catch (const std::exception&) {
            loaded.reset();
        }
        // A session stored while the load was pending is newer than what was loaded.
        if (!sessionLoaded_) {
            session_ = std::move(loaded);
            sessionLoaded_ = true;
        }
    }
    co_return session_;
}

// Memory changes before the first await, so a caller that runs during the save already sees the
// new session. A failed save of a session is raised to the caller with memory already updated,
// whereas a failed removal is swallowed.
Task<void> SyncServiceClient::storeSession(std::optional<Session> session) {
    session_ = session;
    sessionLoaded_ = true;
    if (session) {
        co_await store_.save(std::move(session));
        co_return;
    }
    try {
        co_await store_.save(std::nullopt);
    } catch (const std::exception&) {
        // Memory already holds none for this run; a stale stored session fails its next refresh.
    }
}

// Both tokens and a user with an id are required; anything less raises, so a half-filled session
// is never stored. The email is optional and falls back to the one the caller knows.
Session SyncServiceClient::sessionFromReply(const std::optional<Json>& body, const std::string& fallbackEmail) const {
    const Json* access = memberOf(body, "access_token");
    const Json* refreshToken = memberOf(body, "refresh_token");
    const Json* user = memberOf(body, "user");
    if (access == nullptr || !access->is_string() || refreshToken == nullptr || !refreshToken->is_string() ||
        user == nullptr || !user->is_object()) {
        throw SyncError(SyncErrorKind::server, errorText::syncReply);
    }
    auto id = user->find("id");
    if (id == user->end() || id->is_null() || !(id->is_string() || id->is_number_integer())) {
        throw SyncError(SyncErrorKind::server, errorText::syncReply);
    }
    Session session;
    // A numeric id is kept as its digits: 42 becomes "42".
    session.userId = id->is_string() ? id->get<std::string>() : id->dump();
    session.email = optionalText(*user, "email").value_or(fallbackEmail);
    session.accessToken = access->get<std::string>();
    session.refreshToken = refreshToken->get<std::string>();
    const Json* expiresAt = memberOf(body, "expires_at");
    const Json* expiresIn = memberOf(body, "expires_in");
    // The absolute time wins over the lifetime, as it does not depend on the local clock at
    // arrival. Both come in seconds and are stored in milliseconds: with the clock at 1000000 and
    // a lifetime of 3600, the session expires at 4600000.
    if (expiresAt != nullptr && expiresAt->is_number()) {
        session.expiresAt = static_cast<long long>(expiresAt->get<double>() * 1000);
    } else {
        const double seconds = expiresIn != nullptr && expiresIn->is_number() ? expiresIn->get<double>()
                                                                              : defaultLifetimeSeconds;
        session.expiresAt = clock_.nowMs() + static_cast<long long>(seconds * 1000);
    }
    return session;
}

// The margin keeps a token from expiring while a request is on its way. With 61 seconds left the
// session is used as it is; with exactly 60 it is refreshed first.
Task<Session> SyncServiceClient::validSession() {
    auto session = co_await currentSession();
    if (!session) throw SyncError(SyncErrorKind::auth, errorText::signInToSync);
    if (session->expiresAt - clock_.nowMs() > refreshMarginMs) co_return *session;
    co_return co_await refresh(false);
}

// The lock lets one refresh run at a time, so two callers do not spend the same refresh token in
// parallel. `forced` is for a token the service has rejected although its expiry still looks good.
Task<Session> SyncServiceClient::refresh(bool forced) {
    co_return co_await refreshLock_.withLock([this, forced] { return refreshNow(forced); });
}

// Call it only through refresh(), which holds the lock. The session is read here, inside the lock,
// so a caller that waited works with the token the previous refresh stored.
Task<Session> SyncServiceClient::refreshNow(bool forced) {
    auto current = co_await currentSession();
    if (!current) throw SyncError(SyncErrorKind::auth, errorText::signInToSync);
    // Another caller may have refreshed while this one waited for the lock.
    if (!forced && current->expiresAt - clock_.nowMs() > refreshMarginMs) co_return *current;
    JsonRequest request{"POST", baseUrl_ + "/auth/v1/token?grant_type=refresh_token", baseHeaders(),
                        Json{{"refresh_token", current->refreshToken}}};
    JsonResponse reply = co_await transport_(std::move(request));
    // The refresh token no longer works, so the session is dropped and the user has to sign in
    // again. The other failures below leave it in place, and a later call can try once more.
    if (refused(reply.status)) {
        co_await storeSession(std::nullopt);
        throw SyncError(SyncErrorKind::auth, errorText::signedOut);
    }
    if (!succeeded(reply.status)) throw SyncError(SyncErrorKind::server, errorText::syncUnreachable);
    // A refresh reply without an email keeps the one already known.
    Session session = sessionFromReply(reply.body, current->email);
    co_await storeSession(session);
    co_return session;
}

// Returns whatever status the service gave, except for a 401 that survives the retry; judging the
// rest is up to the caller. Extra headers replace base headers of the same name.
Task<SyncServiceClient::Reply> SyncServiceClient::call(std::string method, std::string path, std::optional<Json> body,
                                                       bool authenticated,
                                                       std::map<std::string, std::string> extraHeaders) {
    requireConfigured();
    JsonRequest request{std::move(method), baseUrl_ + path, baseHeaders(), std::move(body)};
    for (auto& [name, value] : extraHeaders) request.headers[name] = std::move(value);
    if (!authenticated) {
        JsonResponse reply = co_await transport_(std::move(request));
        co_return Reply{reply.status, std::move(reply.body)};
    }
    Session session = co_await validSession();
    request.headers["Authorization"] = "Bearer " + session.accessToken;
    // Passed as a copy, because the same request may be needed again below; the second sending can
    // give it away.
    JsonResponse reply = co_await transport_(request);
    // The service can reject a token before its expiry, so the time test in validSession is not
    // enough. One forced refresh and one repeat follow; a second 401 ends the session, which also
    // keeps this from looping.
    if (reply.status == 401) {
        session = co_await refresh(true);
        request.headers["Authorization"] = "Bearer " + session.accessToken;
        reply = co_await transport_(std::move(request));
        if (reply.status == 401) {
            co_await storeSession(std::nullopt);
            throw SyncError(SyncErrorKind::auth, errorText::signedOut);
        }
    }
    co_return Reply{reply.status, std::move(reply.body)};
}

// Runs a named database function as the signed-in user. A 2xx reply is returned even without a
// body, so callers that need one must test for it.
Task<SyncServiceClient::Reply> SyncServiceClient::rpc(std::string name, Json parameters) {
    Reply reply = co_await call("POST", "/rest/v1/rpc/" + name, std::move(parameters), true);
    if (reply.status >= 400) {
        const Json* message = memberOf(reply.body, "message");
        // The service reports a changed sync key by this message, whatever the error status. It
        // gets its own error kind so that callers can tell it from an ordinary failed save.
        if (message != nullptr && *message == "sync_key_changed") {
            throw SyncError(SyncErrorKind::keyChanged, errorText::keyChanged);
        }
    }
    if (!succeeded(reply.status)) throw SyncError(SyncErrorKind::server, errorText::syncSave);
    co_return reply;
}

// Needs no session, as it is the first step of signing in; verifyCode completes it with the code
// the user received.
Task<void> SyncServiceClient::sendCode(std::string email) {
    Json body{{"email", email}, {"create_user", true}};
    Reply reply = co_await call("POST", "/auth/v1/otp", std::move(body), false);
    // 429 means too many requests, so the user is told to wait instead of seeing a general
    // failure.
    if (reply.status == 429) throw SyncError(SyncErrorKind::auth, errorText::tooManyCodes);
    if (!succeeded(reply.status)) throw SyncError(SyncErrorKind::server, errorText::sendCode);
}

// Raises kind `code` for a rejected code and `server` for other failures, so a typing mistake can
// be told from an outage. The session is stored before it is returned, and later calls use it at
// once.
Task<Session> SyncServiceClient::verifyCode(std::string email, std::string code) {
    Json body{{"type", "email"}, {"email", email}, {"token", code}};
    Reply reply = co_await call("POST", "/auth/v1/verify", std::move(body), false);
    if (refused(reply.status)) throw SyncError(SyncErrorKind::code, errorText::wrongCode);
    if (!succeeded(reply.status)) throw SyncError(SyncErrorKind::server, errorText::verifyCode);
    Session session = sessionFromReply(reply.body, email);
    co_await storeSession(session);
    co_return session;
}

// The same exchange with a token hash in place of a typed code. No email is known here, so the
// session's email is empty when the reply has none.
Task<Session> SyncServiceClient::verifyTokenHash(std::string type, std::string hash) {
    Json body{{"type", type}, {"token_hash", hash}};
    Reply reply = co_await call("POST", "/auth/v1/verify", std::move(body), false);
    if (refused(reply.status)) throw SyncError(SyncErrorKind::code, errorText::pairExpired);
    if (!succeeded(reply.status)) throw SyncError(SyncErrorKind::server, errorText::verifyCode);
    Session session = sessionFromReply(reply.body, "");
    co_await storeSession(session);
    co_return session;
}

// The service is told first, while the token still exists, and then the local session is dropped
// whatever came of it. An unconfigured client raises before anything is touched.
Task<void> SyncServiceClient::signOut() {
    requireConfigured();
    if (co_await currentSession()) {
        try {
            co_await call("POST", "/auth/v1/logout?scope=local", Json::object(), true);
        } catch (const std::exception&) {
            // Signing out here never depends on the service.
        }
    }
    co_await storeSession(std::nullopt);
}

// Having no row is a normal answer and gives none, while a row with missing or mistyped members
// raises. Keeping the two apart matters: a damaged reply must not look like an account without key
// parameters.
Task<std::optional<KeyParameters>> SyncServiceClient::keyParameters() {
    Reply reply = co_await call("GET", "/rest/v1/sync_keys?select=salt,iterations,verifier", std::nullopt, true);
    if (!succeeded(reply.status)) throw SyncError(SyncErrorKind::server, errorText::readSyncSettings);
    if (!reply.body || !reply.body->is_array() || reply.body->empty()) co_return std::nullopt;
    const Json& row = reply.body->front();
    if (!row.is_object()) throw SyncError(SyncErrorKind::server, errorText::syncReply);
    auto salt = optionalText(row, "salt");
    auto verifier = optionalText(row, "verifier");
    auto iterations = row.find("iterations");
    if (!salt || !verifier || iterations == row.end() || !iterations->is_number()) {
        throw SyncError(SyncErrorKind::server, errorText::syncReply);
    }
    const double count = iterations->get<double>();
    // Bounded before conversion: a huge count must not even reach the integer.
    if (!(count >= syncCrypto::minimumIterations && count <= syncCrypto::maximumIterations)) {
        throw SyncError(SyncErrorKind::server, errorText::syncReply);
    }
    co_return KeyParameters{*salt, static_cast<long long>(count), *verifier};
}

// A 409 conflict gives false and not an error, so the caller can handle parameters that are
// already there.
Task<bool> SyncServiceClient::createKeyParameters(KeyParameters parameters) {
    Json body{{"salt", parameters.salt}, {"iterations", parameters.iterations}, {"verifier", parameters.verifier}};
    // Asks the service not to send the created row back, as the reply's body is not read.
    std::map<std::string, std::string> headers{{"Prefer", "return=minimal"}};
    Reply reply = co_await call("POST", "/rest/v1/sync_keys", std::move(body), true, std::move(headers));
    if (reply.status == 409) co_return false;
    if (!succeeded(reply.status)) throw SyncError(SyncErrorKind::server, errorText::savePassphrase);
    co_return true;
}

// The body may be missing even though the push succeeded; pushMergesFromJson accepts that.
Task<std::optional<Json>> SyncServiceClient::push(Json changes) {
    Json parameters{{"changes", std::move(changes)}};
    Reply reply = co_await rpc("sync_push", std::move(parameters));
    co_return std::move(reply.body);
}

// Fetches a single page and does not follow `more`; continuing is the caller's part. Unlike push,
// a missing body is an error here, since without it there is no cursor.
Task<PullReply> SyncServiceClient::pull(long long since) {
    Json parameters{{"since", since}, {"max_rows", pullPageRows}};
    Reply reply = co_await rpc("sync_pull", std::move(parameters));
    if (!reply.body) throw SyncError(SyncErrorKind::server, errorText::syncReply);
    co_return pullReplyFromJson(*reply.body);
}

// A missing body becomes a JSON null, so the caller receives a value in either case.
Task<Json> SyncServiceClient::reset() {
    Reply reply = co_await rpc("sync_reset", Json::object());
    co_return reply.body.value_or(Json());
}

// An unusable reply gives none instead of raising, though failures of the transport still pass
// through. Missing text members become empty strings, so callers should look at the status before
// relying on the codes.
Task<std::optional<PairStart>> SyncServiceClient::pairStart(std::string platform, std::string deviceName) {
    Json body{{"platform", platform}, {"deviceName", deviceName}};
    Reply reply = co_await call("POST", "/functions/v1/pair-start", std::move(body), false);
    auto object = pairingObject(reply.status, reply.body);
    if (!object) co_return std::nullopt;
    auto status = optionalText(*object, "status");
    // An absent status differs from both texts and leaves here too, so the optional holds a value
    // below.
    if (status != "pending" && status != "slowDown") co_return std::nullopt;
    PairStart start;
    start.status = *status;
    start.deviceCode = optionalText(*object, "deviceCode").value_or("");
    start.userCode = optionalText(*object, "userCode").value_or("");
    start.verificationUrl = optionalText(*object, "verificationUrl").value_or("");
    auto interval = object->find("interval");
    if (interval != object->end() && interval->is_number()) {
        // Clamped while still a double, because converting one beyond the long long range is
        // undefined: 1e30 becomes 1000000000.
        start.interval = static_cast<long long>(std::clamp(interval->get<double>(), -1e9, 1e9));
    }
    auto retryIn = object->find("retryIn");
    if (retryIn != object->end() && retryIn->is_number()) {
        start.retryIn = static_cast<long long>(std::clamp(retryIn->get<double>(), -1e9, 1e9));
    }
    co_return start;
}

// Raises where pairStart gives none. Any status text is passed on unjudged, and members the reply
// lacks stay empty, so the caller must test each before use.
Task<PairPoll> SyncServiceClient::pairPoll(std::string deviceCode) {
    Json body{{"deviceCode", deviceCode}};
    Reply reply = co_await call("POST", "/functions/v1/pair-poll", std::move(body), false);
    auto object = pairingObject(reply.status, reply.body);
    auto status = object ? optionalText(*object, "status") : std::nullopt;
    if (!status) throw SyncError(SyncErrorKind::server, errorText::pairPhoneUnavailable);
    co_return PairPoll{*status, optionalText(*object, "tokenHash"), optionalText(*object, "tokenType"),
                       optionalText(*object, "sealedKeys")};
}

// Runs on the device that is already signed in, hence the authenticated call. 404 and 410 both
// mean the code is not there to approve, so they are reported as an expired pairing.
Task<void> SyncServiceClient::pairApprove(std::string userCode, std::string sealedKeys) {
    Json body{{"userCode", userCode}, {"sealedKeys", sealedKeys}};
    Reply reply = co_await call("POST", "/functions/v1/pair-approve", std::move(body), true);
    if (reply.status == 404 || reply.status == 410) throw SyncError(SyncErrorKind::code, errorText::pairExpired);
    if (!succeeded(reply.status)) throw SyncError(SyncErrorKind::server, errorText::pairPhoneUnavailable);
}

// Maps failures exactly as pairApprove does, but sends no keys.
Task<void> SyncServiceClient::pairDeny(std::string userCode) {
    Json body{{"userCode", userCode}};
    Reply reply = co_await call("POST", "/functions/v1/pair-deny", std::move(body), true);
    if (reply.status == 404 || reply.status == 410) throw SyncError(SyncErrorKind::code, errorText::pairExpired);
    if (!succeeded(reply.status)) throw SyncError(SyncErrorKind::server, errorText::pairPhoneUnavailable);
}

}  // namespace zuno
