/*
 * Serves canned provider answers over loopback HTTP and spoils them on demand. A request enters
 * serve(), which first claims at most one fault through takeFault(), then waits, answers an error
 * or redirects as that fault says, or looks up the content. Player API requests go through
 * answerPlayerApi(), other paths through the registered resources, and every answer but a redirect
 * ends in deliver(), which paces, cuts or compresses the body. Test threads change the registered
 * state while server threads read it, so mutex_ guards it, and it is released before waits,
 * handlers and sending.
 */
#include "support/fake_provider.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <zlib.h>

namespace zuno::test {

namespace {

constexpr const char* playerApiPath = "/player_api.php";
// Piece size when the fault sets none: a body of 150000 bytes goes out as 65536, 65536 and 18928.
constexpr std::size_t defaultPieceBytes = 64 * 1024;

std::shared_ptr<const std::string> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("FakeProvider: cannot read " + file.string());
    return std::make_shared<const std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The factories set only the fields they are about and leave the rest neutral, so a caller can set
// further fields on the result to combine faults.
Fault Fault::httpStatus(int status, std::string retryAfter) {
    Fault fault;
    fault.status = status;
    fault.retryAfter = std::move(retryAfter);
    return fault;
}

Fault Fault::redirectTo(std::string baseUrl) {
    Fault fault;
    fault.redirectBase = std::move(baseUrl);
    return fault;
}

Fault Fault::delayed(std::chrono::milliseconds delay) {
    Fault fault;
    fault.delay = delay;
    return fault;
}

Fault Fault::slow(std::size_t pieceBytes, std::chrono::milliseconds interval) {
    Fault fault;
    fault.pieceBytes = pieceBytes;
    fault.pieceInterval = interval;
    return fault;
}

Fault Fault::truncated(std::size_t sentBytes) {
    Fault fault;
    fault.truncateAfter = sentBytes;
    return fault;
}

Fault Fault::gzipped() {
    Fault fault;
    fault.gzip = true;
    return fault;
}

// server_ is declared last and so built last: the mutex and maps already exist when the handler is
// installed. The handler captures `this`, so the object must stay where it is.
FakeProvider::FakeProvider(std::string host) : server_(std::move(host)) {
    server_.fallback([this](const httplib::Request& request, httplib::Response& response) { serve(request, response); });
}

// Both values change under one lock, so no request is checked against a new name with an old
// password.
void FakeProvider::setCredentials(std::string username, std::string password) {
    std::lock_guard lock(mutex_);
    username_ = std::move(username);
    password_ = std::move(password);
}

std::string FakeProvider::username() const {
    std::lock_guard lock(mutex_);
    return username_;
}

std::string FakeProvider::password() const {
    std::lock_guard lock(mutex_);
    return password_;
}

void FakeProvider::setAccount(std::string json) {
    std::lock_guard lock(mutex_);
    account_ = std::move(json);
}

void FakeProvider::setAction(std::string action, std::string json) {
    setActionHandler(std::move(action), [json = std::move(json)](const httplib::Request&) { return json; });
}

// The file is read before setActionHandler() takes the lock, so disk access holds up no request.
// Each answer is a copy of the contents read here; later changes to the file don't show.
void FakeProvider::setActionFile(std::string action, const std::filesystem::path& file) {
    auto contents = readFile(file);
    setActionHandler(std::move(action), [contents](const httplib::Request&) { return *contents; });
}

// Replaces an earlier answer for the same action. The handler runs on a server thread without
// mutex_, so it may call this object's methods, but it must guard any state it shares with the
// test.
void FakeProvider::setActionHandler(std::string action, std::function<std::string(const httplib::Request&)> answer) {
    std::lock_guard lock(mutex_);
    actions_[std::move(action)] = std::move(answer);
}

// Replacing a path's body leaves an answer already being sent intact, because that answer holds
// its own shared pointer to the old text.
void FakeProvider::setBody(std::string path, std::string body, std::string contentType) {
    std::lock_guard lock(mutex_);
    resources_[std::move(path)] = Resource{std::make_shared<const std::string>(std::move(body)), std::move(contentType)};
}

void FakeProvider::setFile(std::string path, const std::filesystem::path& file, std::string contentType) {
    auto contents = readFile(file);
    std::lock_guard lock(mutex_);
    resources_[std::move(path)] = Resource{std::move(contents), std::move(contentType)};
}

void FakeProvider::failNext(Fault fault, int count) {
    std::lock_guard lock(mutex_);
    faults_.push_back(FaultRule{FaultRule::Scope::Next, "", std::move(fault), count});
}

void FakeProvider::failPath(std::string path, Fault fault, int count) {
    std::lock_guard lock(mutex_);
    faults_.push_back(FaultRule{FaultRule::Scope::Path, std::move(path), std::move(fault), count});
}

void FakeProvider::failAction(std::string action, Fault fault, int count) {
    std::lock_guard lock(mutex_);
    faults_.push_back(FaultRule{FaultRule::Scope::Action, std::move(action), std::move(fault), count});
}

void FakeProvider::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

// Picks the fault for one request and uses up one of its counts. With a next-2 rule and a path
// rule for "/b" registered, a request for "/b" takes the path rule and the next-2 rule keeps both
// its counts.
std::optional<Fault> FakeProvider::takeFault(const std::string& path, const std::string& action) {
    std::lock_guard lock(mutex_);
    auto matches = [&](const FaultRule& rule) {
        switch (rule.scope) {
            case FaultRule::Scope::Path:
                return rule.key == path;
            case FaultRule::Scope::Action:
                // A missing "action" parameter reads as an empty string, which is how a rule with
                // an empty key matches the account request.
                return path == playerApiPath && rule.key == action;
            case FaultRule::Scope::Next:
                return false;
        }
        return false;
    };
    // Rules are searched in the order they were added, so of two that match, the older is used
    // until it runs out.
    auto found = std::find_if(faults_.begin(), faults_.end(), matches);
    if (found == faults_.end()) {
        found = std::find_if(faults_.begin(), faults_.end(),
                             [](const FaultRule& rule) { return rule.scope == FaultRule::Scope::Next; });
    }
    if (found == faults_.end()) return std::nullopt;
    // Copied first, because the erase below destroys the rule it comes from.
    Fault fault = found->fault;
    // A count of 2 drops to 1, then to 0 and the rule goes. A count that starts below zero is not
    // touched, so the rule stays.
    if (found->remaining > 0 && --found->remaining == 0) faults_.erase(found);
    return fault;
}

void FakeProvider::serve(const httplib::Request& request, httplib::Response& response) {
    auto action = request.get_param_value("action");
    auto fault = takeFault(request.path, action).value_or(Fault{});
    // The wait comes before any answer and without mutex_, so other requests are served meanwhile.
    // When pause() returns false, the request ends here with nothing filled in.
    if (fault.delay.count() > 0 && !server_.pause(fault.delay)) return;

    if (fault.status != 0) {
        if (!fault.retryAfter.empty()) response.set_header("Retry-After", fault.retryAfter);
        // The fault is passed on, so its gzip, pacing and truncation also shape the short error
        // text.
        deliver(response, fault.status,
                Resource{std::make_shared<const std::string>("HTTP " + std::to_string(fault.status)), "text/plain"},
                fault);
        return;
    }
    if (!fault.redirectBase.empty()) {
        // The target still carries the query, so "/get.php?username=user" arrives at the other
        // host with its parameters.
        response.set_redirect(fault.redirectBase + request.target, 302);
        return;
    }

    std::optional<Resource> resource;
    // Tested before the resources, so a body registered under the player API path is not served
    // from here.
    if (request.path == playerApiPath) {
        resource = answerPlayerApi(request);
    } else {
        std::lock_guard lock(mutex_);
        // Copies the shared pointer, not the bytes, so the lock is held only briefly even for a
        // large file.
        if (auto found = resources_.find(request.path); found != resources_.end()) resource = found->second;
    }
    if (!resource) {
        deliver(response, 404, Resource{std::make_shared<const std::string>("Not found"), "text/plain"}, fault);
        return;
    }
    deliver(response, 200, std::move(*resource), fault);
}

std::optional<FakeProvider::Resource> FakeProvider::answerPlayerApi(const httplib::Request& request) {
    std::unique_lock lock(mutex_);
    auto json = [](std::string text) { return Resource{std::make_shared<const std::string>(std::move(text)), "application/json"}; };
    // Checked before the action is looked at, so wrong credentials get the same answer whatever
    // was asked. A parameter left out counts as empty.
    if (request.get_param_value("username") != username_ || request.get_param_value("password") != password_) {
        return json(R"({"user_info":{"auth":0}})");
    }
    // Presence decides, not content: "action=" with no value skips the account answer and is
    // looked up as an action with an empty name.
    if (!request.has_param("action")) {
        if (account_) return json(*account_);
        auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        nlohmann::json account = {
            {"user_info",
             {{"username", username_},
              {"password", password_},
              {"message", ""},
              {"auth", 1},
              {"status", "Active"},
              {"exp_date", "4102444800"},
              {"is_trial", "0"},
              {"active_cons", "0"},
              {"created_at", "1700000000"},
              {"max_connections", "1"},
              {"allowed_output_formats", {"m3u8", "ts"}}}},
            {"server_info",
             {{"url", server_.host()},
              {"port", std::to_string(server_.port())},
              {"https_port", ""},
              {"server_protocol", "http"},
              {"rtmp_port", ""},
              {"timezone", "UTC"},
              {"timestamp_now", now}}}};
        return json(account.dump());
    }
    auto found = actions_.find(request.get_param_value("action"));
    if (found == actions_.end()) return json("[]");
    // A copy, because once the lock is gone another thread may replace the map's entry while this
    // handler still runs.
    auto answer = found->second;
    lock.unlock();  // the answer may take its time; requests to other paths go on meanwhile
    return json(answer(request));
}

void FakeProvider::deliver(httplib::Response& response, int status, Resource resource, const Fault& fault) {
    // Left unset for 200, the server library answers 206 when a range was asked for.
    if (status != 200) response.status = status;
    auto body = resource.body;
    // Compression comes before the sizes are taken, so length, ranges, pieces and truncation all
    // count encoded bytes.
    if (fault.gzip) {
        body = std::make_shared<const std::string>(gzip(*body));
        response.set_header("Content-Encoding", "gzip");
    }
    // With no bytes to hand out there is nothing to pace or cut, so the provider below is skipped.
    // A gzipped empty body does not end here, since its header and trailer make it non-empty.
    if (body->empty()) {
        response.set_content("", resource.contentType);
        return;
    }
    response.set_header("Accept-Ranges", "bytes");
    // Capped at the body's size: for 56 bytes, truncating after 10 gives 10 and truncating after
    // 100 gives 56.
    auto limit = std::min(fault.truncateAfter.value_or(body->size()), body->size());
    auto piece = fault.pieceBytes > 0 ? fault.pieceBytes : defaultPieceBytes;
    auto interval = fault.pieceInterval;
    // The callback runs once per piece and has to remember whether it has run before; the shared
    // flag keeps that memory even if the callback is copied.
    auto first = std::make_shared<bool>(true);
    // A provider with a length is never re-encoded by the server library, and it is handed the
    // requested range, so the bytes on the wire are exactly the ones chosen here.
    response.set_content_provider(
        body->size(), resource.contentType,
        [this, body, limit, piece, interval, first](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (!*first && interval.count() > 0 && !server_.pause(interval)) return false;
            *first = false;
            // `limit` counts from the start of the whole body, so a range that begins beyond it
            // gets no bytes.
            if (offset >= limit) return false;  // truncated: the connection closes short
            // For a 56-byte body in pieces of 5, the call at offset 5 has length 51 and ends at
            // min(56, 10, 56) = 10, so it sends 5 bytes.
            auto end = std::min({offset + length, offset + piece, limit});
            return sink.write(body->data() + offset, end - offset);
        });
}

std::string FakeProvider::httpDate(std::chrono::system_clock::time_point time) {
    // Fixed English names, because HTTP dates must not follow the locale. The indexes are those of
    // std::tm: Sunday and January are 0.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    // Fills the local `parts` instead of a buffer shared between threads, as plain gmtime() would.
    gmtime_r(&seconds, &parts);
    char text[40];
    std::snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT", days[parts.tm_wday], parts.tm_mday,
                  months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string FakeProvider::gzip(const std::string& bytes) {
    z_stream stream{};
    // 15 + 16: the largest window, with a gzip header and trailer.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("FakeProvider: deflateInit2 failed");
    }
    // deflate() is called only once, so the output must have room for the worst case;
    // deflateBound() needs the initialised stream to work that out.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&stream, Z_FINISH);
    // Frees the stream before the result is checked, so the throw leaks nothing. total_out can
    // still be read afterwards.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("FakeProvider: deflate failed");
    out.resize(stream.total_out);
    return out;
}

}  // namespace zuno::test
