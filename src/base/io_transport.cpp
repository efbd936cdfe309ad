#include "base/io_transport.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <coroutine>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <curl/curl.h>
#include <glib-unix.h>
#include <glib.h>

#include "base/event_loop.h"
#include "base/text.h"

namespace zuno {

namespace {

constexpr const char* userAgent = "ZUNO/1.0 (Desktop)";
constexpr long connectTimeoutMs = 20000;
constexpr long maximumRedirects = 5;
constexpr const char* allowedProtocols = "http,https";
constexpr curl_off_t maximumReservation = 256 * 1024 * 1024;  // bytes reserved up front at most

constexpr const char* timedOutText = "Timed out";
constexpr const char* failureText = "Transport failure";

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// Only absolute http(s) URLs with a host are handed to curl: anything else (file:, ftp:, a
// relative path) could make the transfer reach something other than a web server.
bool isAbsoluteHttpUrl(const std::string& url) {
    if (url.find('\0') != std::string::npos) return false;
    auto scheme = asciiLower(std::string_view(url).substr(0, 8));
    if (!scheme.starts_with("http://") && !scheme.starts_with("https://")) return false;
    CURLU* parsed = curl_url();
    if (parsed == nullptr) return false;
    bool valid = false;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* host = nullptr;
        valid = curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host != nullptr &&
                *host != '\0';
        curl_free(host);
    }
    curl_url_cleanup(parsed);
    return valid;
}

// A line break in a header would let a value smuggle further headers into the request.
bool isSafeHeader(const std::string& name, const std::string& value) {
    auto breaksLine = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
    if (name.empty() || name.find(':') != std::string::npos) return false;
    return std::none_of(name.begin(), name.end(), breaksLine) &&
           std::none_of(value.begin(), value.end(), breaksLine);
}

bool isTlsFailure(CURLcode code) {
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED:
            return true;
        default:
            return false;
    }
}

TransportError errorFor(CURLcode code) {
    if (code == CURLE_OPERATION_TIMEDOUT) return TransportError(false, timedOutText);
    if (code == CURLE_PARTIAL_FILE) return TransportError(false, failureText, true);
    return TransportError(isTlsFailure(code), failureText);
}

#ifdef CURL_WRITEFUNC_ERROR
constexpr std::size_t abortTransfer = CURL_WRITEFUNC_ERROR;
#else
constexpr std::size_t abortTransfer = 0;
#endif

class Transfer;

}  // namespace

// The multi handle and the loop sources that drive it: one fd watch per socket curl asks about
// and one timeout for curl's timer, all at loopPriority::background so that a socket that keeps
// having data never holds up the window or the tasks it wakes. curl_multi_* is called only from these loop callbacks and
// from code running on the loop, never from inside a curl callback.
struct IoTransport::Impl {
    CURLM* multi = nullptr;
    guint timerId = 0;
    std::unordered_map<curl_socket_t, guint> watches;
    std::unordered_set<Transfer*> transfers;  // alive, whether running or finished

    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void drive(curl_socket_t socket, int events);
    void completeFinished();

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* userp, void* socketp);
    static int onTimer(CURLM* multi, long timeoutMs, void* userp);
    static gboolean onSocketReady(gint fd, GIOCondition condition, gpointer data);
    static gboolean onTimeout(gpointer data);
};

namespace {

// One GET in flight. It lives in the frame of IoTransport::call, so destroying that frame
// removes the easy handle from the multi handle before anything else can arrive for it.
class Transfer {
public:
    Transfer(IoTransport::Impl& owner, HttpRequest request, bool followRedirects = true);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Awaiting the transfer starts it and resumes the caller on a later loop turn once curl
    // has finished with it.
    bool await_ready() const noexcept { return finished_; }
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const noexcept {}

    // Called by the owner when curl reports the transfer done.
    void finish(CURLcode result);
    // Called by the owner when it goes away first: the transfer stops, and its caller resumes
    // with "Transport failure".
    void orphan();

    // The outcome: the response, or the error the exchange ended with.
    HttpResponse response();
    // Where a redirect that was not followed points, if the response was one.
    std::optional<std::string> redirectUrl() const;

private:
    enum class BodyMode { Undecided, Collect, Stream, Raw, Discard };

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* userp);
    static gboolean onResumeCheck(gpointer data);
    void stopResumeChecks();
    // The first-byte and stall time-outs: one timer, re-armed from the last progress.
    std::optional<std::chrono::milliseconds> silenceLimit() const;
    void armWatchdog();
    void stopWatchdog();
    static gboolean onWatchdog(gpointer data);
    void noteProgress();
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* userp);
    std::size_t receiveBody(std::string_view bytes);
    void receiveHeader(std::string_view line);
    long status() const;

    IoTransport::Impl* owner_;
    HttpRequest request_;
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    bool running_ = false;  // the easy handle is in the multi handle
    bool finished_ = false;
    CURLcode result_ = CURLE_OK;

    // Headers and body of the latest response: a redirect's are dropped when the next starts.
    std::map<std::string, std::string> headers_;
    std::string lastHeaderName_;
    BodyMode mode_ = BodyMode::Undecided;
    std::string collected_;  // raw bytes, decoded once complete
    text::Utf8StreamDecoder decoder_;
    std::exception_ptr callbackError_;  // raised inside a curl callback, rethrown on the loop
    guint resumeCheckId_ = 0;  // while the body is paused for its consumer
    guint watchdogId_ = 0;
    std::chrono::steady_clock::time_point lastProgress_;
    bool answered_ = false;  // a byte of the answer has arrived
    std::size_t bodyBytes_ = 0;  // of the latest response's body

    std::coroutine_handle<> waiter_;
    LoopResumer resumer_;
};

Transfer::Transfer(IoTransport::Impl& owner, HttpRequest request, bool followRedirects)
    : owner_(&owner), request_(std::move(request)) {
    easy_ = curl_easy_init();
    if (easy_ == nullptr) throw TransportError(false, failureText);
    for (const auto& [name, value] : request_.headers) {
        // "Name;" is curl's form for a header sent with an empty value.
        auto line = value.empty() ? name + ";" : name + ": " + value;
        headerList_ = curl_slist_append(headerList_, line.c_str());
    }
    if (request_.method == "POST") {
        // No "Expect: 100-continue" round trip before the body.
        headerList_ = curl_slist_append(headerList_, "Expect:");
    }
    auto timeoutMs = std::clamp<long long>(request_.timeout.count(), 1, LONG_MAX);

    curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
    if (request_.method == "POST") {
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());  // request_ outlives the transfer
    } else {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, allowedProtocols);
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, allowedProtocols);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, maximumRedirects);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, userAgent);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
    if (!request_.onBytes) curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");  // every encoding curl decodes
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    owner_->transfers.insert(this);
}

Transfer::~Transfer() {
    stopResumeChecks();
    stopWatchdog();
    if (owner_ != nullptr) {
        if (running_) curl_multi_remove_handle(owner_->multi, easy_);
        owner_->transfers.erase(this);
    }
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headerList_);
}

void Transfer::await_suspend(std::coroutine_handle<> waiter) {
    waiter_ = waiter;
    if (owner_ != nullptr && curl_multi_add_handle(owner_->multi, easy_) == CURLM_OK) {
        running_ = true;
        lastProgress_ = std::chrono::steady_clock::now();
        armWatchdog();
        return;
    }
    finished_ = true;
    result_ = CURLE_FAILED_INIT;
    resumer_.schedule(waiter_);
}

void Transfer::finish(CURLcode result) {
    stopResumeChecks();
    stopWatchdog();
    if (running_) curl_multi_remove_handle(owner_->multi, easy_);
    running_ = false;
    finished_ = true;
    result_ = result;
    if (waiter_) resumer_.schedule(waiter_);
}

void Transfer::orphan() {
    stopResumeChecks();
    stopWatchdog();
    if (running_) curl_multi_remove_handle(owner_->multi, easy_);
    running_ = false;
    owner_ = nullptr;
    // Even a transfer that had finished ends in failure: what its caller would do next (follow
    // a redirect) needs the transport that has gone.
    finished_ = true;
    result_ = CURLE_ABORTED_BY_CALLBACK;
    if (waiter_) resumer_.schedule(waiter_);
}

long Transfer::status() const {
    long code = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::size_t Transfer::onBody(char* data, std::size_t size, std::size_t count, void* userp) {
    auto& self = *static_cast<Transfer*>(userp);
    try {
        return self.receiveBody(std::string_view(data, size * count));
    } catch (...) {
        // Whatever onChunk raised (or a failed allocation) ends the transfer and is rethrown to
        // the caller once curl has let go of it.
        self.callbackError_ = std::current_exception();
        return abortTransfer;
    }
}

void Transfer::stopResumeChecks() {
    if (resumeCheckId_ != 0) g_source_remove(resumeCheckId_);
    resumeCheckId_ = 0;
}

// Runs on the loop, outside every curl callback, so the transfer may be resumed from here. The
// kept piece may be handed over inside curl_easy_pause itself; what its consumer raises there
// ends the transfer like a failure in any other piece.
gboolean Transfer::onResumeCheck(gpointer data) {
    auto& self = *static_cast<Transfer*>(data);
    try {
        if (!self.request_.canReceive()) return G_SOURCE_CONTINUE;
    } catch (...) {
        self.callbackError_ = std::current_exception();
    }
    self.resumeCheckId_ = 0;
    if (self.callbackError_) {
        self.finish(CURLE_WRITE_ERROR);
        return G_SOURCE_REMOVE;
    }
    const CURLcode result = curl_easy_pause(self.easy_, CURLPAUSE_CONT);
    if (result != CURLE_OK || self.callbackError_) self.finish(result != CURLE_OK ? result : CURLE_WRITE_ERROR);
    return G_SOURCE_REMOVE;
}

std::optional<std::chrono::milliseconds> Transfer::silenceLimit() const {
    if (!answered_ && request_.firstByteTimeout) return request_.firstByteTimeout;
    return request_.stallTimeout;
}

void Transfer::armWatchdog() {
    const auto limit = silenceLimit();
    if (!limit) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        lastProgress_ + *limit - std::chrono::steady_clock::now());
    const auto waitMs = std::clamp<long long>(left.count(), 1, G_MAXINT);
    watchdogId_ = g_timeout_add_full(loopPriority::background, static_cast<guint>(waitMs), &Transfer::onWatchdog,
                                     this, nullptr);
}

void Transfer::stopWatchdog() {
    if (watchdogId_ != 0) g_source_remove(watchdogId_);
    watchdogId_ = 0;
}

// Runs on the loop, outside every curl callback. Progress only moves lastProgress_ forward, so
// the timer is re-armed from it here rather than on every piece.
gboolean Transfer::onWatchdog(gpointer data) {
    auto& self = *static_cast<Transfer*>(data);
    self.watchdogId_ = 0;
    // Waiting for a slow consumer is not the server's silence.
    if (self.resumeCheckId_ != 0) self.lastProgress_ = std::chrono::steady_clock::now();
    const auto limit = self.silenceLimit();
    if (limit && std::chrono::steady_clock::now() - self.lastProgress_ >= *limit) {
        self.finish(CURLE_OPERATION_TIMEDOUT);
        return G_SOURCE_REMOVE;
    }
    self.armWatchdog();
    return G_SOURCE_REMOVE;
}

void Transfer::noteProgress() {
    if (watchdogId_ == 0) return;  // no silence limit
    lastProgress_ = std::chrono::steady_clock::now();
    if (answered_) return;
    // From the first byte on, the stall limit counts instead: the timer is set for it now.
    answered_ = true;
    stopWatchdog();
    armWatchdog();
}

std::size_t Transfer::receiveBody(std::string_view bytes) {
    noteProgress();
    if (mode_ == BodyMode::Undecided) {
        long code = status();
        if (request_.maximumBodyBytes) {
            curl_off_t announced = -1;
            curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            if (announced > 0 && static_cast<std::uint64_t>(announced) > *request_.maximumBodyBytes) {
                throw BodyTooLargeError();
            }
        }
        if (code >= 400 && !request_.keepErrorBody) {
            mode_ = BodyMode::Discard;
        } else if (request_.onBytes && code >= 200 && code <= 299) {
            mode_ = !request_.onHead || request_.onHead(static_cast<int>(code), headers_) ? BodyMode::Raw
                                                                                           : BodyMode::Discard;
        } else if (request_.onChunk && code >= 200 && code <= 299) {
            mode_ = BodyMode::Stream;
        } else {
            mode_ = BodyMode::Collect;
            // Large answers (tens of megabytes) are collected without repeated regrowth.
            curl_off_t announced = -1;
            curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            if (announced > 0 && announced <= maximumReservation) collected_.reserve(static_cast<std::size_t>(announced));
        }
    }
    if ((mode_ == BodyMode::Stream || mode_ == BodyMode::Raw) && request_.canReceive && !request_.canReceive()) {
        if (resumeCheckId_ == 0) {
            resumeCheckId_ = g_timeout_add_full(loopPriority::background, 1, &Transfer::onResumeCheck, this, nullptr);
        }
        return CURL_WRITEFUNC_PAUSE;
    }
    // Every body counts, a dropped one too: an endless error page would hold the request open.
    bodyBytes_ += bytes.size();
    if (request_.maximumBodyBytes && bodyBytes_ > *request_.maximumBodyBytes) throw BodyTooLargeError();
    switch (mode_) {
        case BodyMode::Collect:
            collected_.append(bytes);
            break;
        case BodyMode::Stream: {
            const std::string_view piece = decoder_.feedView(bytes);  // valid text is not copied
            if (!piece.empty()) request_.onChunk(piece);
            break;
        }
        case BodyMode::Raw:
            request_.onBytes(bytes);
            break;
        case BodyMode::Discard:
        case BodyMode::Undecided:
            break;
    }
    return bytes.size();
}

std::size_t Transfer::onHeader(char* data, std::size_t size, std::size_t count, void* userp) {
    auto& self = *static_cast<Transfer*>(userp);
    try {
        self.receiveHeader(std::string_view(data, size * count));
        return size * count;
    } catch (...) {
        self.callbackError_ = std::current_exception();
        return abortTransfer;
    }
}

void Transfer::receiveHeader(std::string_view line) {
    noteProgress();
    if (line.starts_with("HTTP/")) {
        bodyBytes_ = 0;
        // A new response begins (after a redirect or an interim answer): forget the last one.
        headers_.clear();
        lastHeaderName_.clear();
        mode_ = BodyMode::Undecided;
        collected_.clear();
        decoder_ = text::Utf8StreamDecoder();
        return;
    }
    auto content = trimSpaces(line);
    if (content.empty()) return;
    if (line.front() == ' ' || line.front() == '\t') {
        // An obsolete folded continuation of the previous header.
        if (!lastHeaderName_.empty()) headers_[lastHeaderName_].append(" ").append(content);
        return;
    }
    auto colon = content.find(':');
    if (colon == std::string_view::npos) return;
    lastHeaderName_ = asciiLower(trimSpaces(content.substr(0, colon)));
    headers_[lastHeaderName_] = std::string(trimSpaces(content.substr(colon + 1)));
}

HttpResponse Transfer::response() {
    if (callbackError_) std::rethrow_exception(callbackError_);
    if (result_ != CURLE_OK) throw errorFor(result_);

    HttpResponse response;
    response.statusCode = static_cast<int>(status());
    long redirects = 0;
    curl_easy_getinfo(easy_, CURLINFO_REDIRECT_COUNT, &redirects);
    char* effectiveUrl = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
    // curl writes the URL in its own normal form; without a redirect the caller's text stands.
    response.url = redirects > 0 && effectiveUrl != nullptr ? std::string(effectiveUrl) : request_.url;
    response.headers = std::move(headers_);

    if (mode_ == BodyMode::Stream) {
        auto rest = decoder_.finish();
        if (!rest.empty()) request_.onChunk(rest);
    } else if (mode_ == BodyMode::Raw || mode_ == BodyMode::Discard) {
        // Passed on or dropped as it arrived.
    } else if (response.statusCode < 400 || request_.keepErrorBody) {
        response.body = request_.binaryBody || text::isValidUtf8(collected_)
                            ? std::move(collected_)
                            : text::sanitizeUtf8(collected_);
    }
    return response;
}

std::optional<std::string> Transfer::redirectUrl() const {
    char* location = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr) return std::nullopt;
    return std::string(location);
}

// The scheme and host of an absolute URL in lower case, as one text; empty when it has none.
std::string originOf(const std::string& url) {
    std::string origin;
    CURLU* parsed = curl_url();
    if (parsed == nullptr) return origin;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            origin = asciiLower(std::string(scheme) + "://" + host);
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(parsed);
    return origin;
}

}  // namespace

IoTransport::Impl::Impl() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi = curl_multi_init();
    if (multi == nullptr) throw TransportError(false, failureText);
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Impl::onSocket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Impl::onTimer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
}

IoTransport::Impl::~Impl() {
    for (auto* transfer : transfers) transfer->orphan();
    transfers.clear();
    // Cleaning up may still report sockets and the timer through the callbacks above.
    curl_multi_cleanup(multi);
    for (const auto& [socket, source] : watches) g_source_remove(source);
    if (timerId != 0) g_source_remove(timerId);
}

void IoTransport::Impl::drive(curl_socket_t socket, int events) {
    int running = 0;
    curl_multi_socket_action(multi, socket, events, &running);
    completeFinished();
}

void IoTransport::Impl::completeFinished() {
    int left = 0;
    // One message at a time: finishing a transfer removes its handle, which invalidates the
    // message just read.
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        CURLcode result = message->data.result;
        char* userData = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &userData);
        if (userData != nullptr) static_cast<Transfer*>(static_cast<void*>(userData))->finish(result);
    }
}

int IoTransport::Impl::onSocket(CURL*, curl_socket_t socket, int what, void* userp, void*) {
    auto& self = *static_cast<Impl*>(userp);
    if (auto found = self.watches.find(socket); found != self.watches.end()) {
        g_source_remove(found->second);
        self.watches.erase(found);
    }
    if (what == CURL_POLL_REMOVE) return 0;
    unsigned condition = G_IO_ERR | G_IO_HUP;
    if ((what & CURL_POLL_IN) != 0) condition |= G_IO_IN;
    if ((what & CURL_POLL_OUT) != 0) condition |= G_IO_OUT;
    self.watches[socket] = g_unix_fd_add_full(loopPriority::background, socket, static_cast<GIOCondition>(condition),
                                              &Impl::onSocketReady, &self, nullptr);
    return 0;
}

gboolean IoTransport::Impl::onSocketReady(gint fd, GIOCondition condition, gpointer data) {
    auto& self = *static_cast<Impl*>(data);
    if ((condition & G_IO_NVAL) != 0) {
        // The socket went away behind curl's back; stop polling it rather than spin.
        self.watches.erase(fd);
        return G_SOURCE_REMOVE;
    }
    int events = 0;
    if ((condition & (G_IO_IN | G_IO_HUP)) != 0) events |= CURL_CSELECT_IN;
    if ((condition & G_IO_OUT) != 0) events |= CURL_CSELECT_OUT;
    if ((condition & G_IO_ERR) != 0) events |= CURL_CSELECT_ERR;
    self.drive(fd, events);
    // If curl replaced or removed this watch meanwhile, GLib has already dropped this source.
    return G_SOURCE_CONTINUE;
}

int IoTransport::Impl::onTimer(CURLM*, long timeoutMs, void* userp) {
    auto& self = *static_cast<Impl*>(userp);
    if (self.timerId != 0) {
        g_source_remove(self.timerId);
        self.timerId = 0;
    }
    if (timeoutMs >= 0) {
        self.timerId = g_timeout_add_full(loopPriority::background, static_cast<guint>(std::min<long>(timeoutMs, G_MAXINT)),
                                          &Impl::onTimeout, &self, nullptr);
    }
    return 0;
}

gboolean IoTransport::Impl::onTimeout(gpointer data) {
    auto& self = *static_cast<Impl*>(data);
    // This source ends here; curl may arm a new timer from inside the call below.
    self.timerId = 0;
    self.drive(CURL_SOCKET_TIMEOUT, 0);
    return G_SOURCE_REMOVE;
}

IoTransport::IoTransport() : impl_(std::make_unique<Impl>()) {}

IoTransport::~IoTransport() = default;

Task<HttpResponse> IoTransport::call(HttpRequest request) {
    if (!isAbsoluteHttpUrl(request.url)) throw TransportError(false, failureText);
    if (request.method != "GET" && request.method != "POST") throw TransportError(false, failureText);
    for (const auto& [name, value] : request.headers) {
        if (!isSafeHeader(name, value)) throw TransportError(false, failureText);
    }
    if (!request.sameHostRedirectsOnly) {
        Transfer transfer(*impl_, std::move(request));
        co_await transfer;
        co_return transfer.response();
    }

    // Redirects are followed here, hop by hop, only while they stay on the same scheme and
    // host; the time-out still covers the whole exchange.
    const auto deadline = std::chrono::steady_clock::now() + request.timeout;
    const std::string origin = originOf(request.url);
    std::string url = request.url;
    for (long hop = 0;; ++hop) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw TransportError(false, "Timed out");
        HttpRequest step = request;
        step.url = url;
        step.timeout = left;
        Transfer transfer(*impl_, std::move(step), false);
        co_await transfer;
        HttpResponse response = transfer.response();
        response.url = url;
        auto location = transfer.redirectUrl();
        if (response.statusCode < 300 || response.statusCode >= 400 || !location) co_return response;
        if (originOf(*location) != origin) {
            response.url = *location;
            co_return response;
        }
        if (hop >= maximumRedirects) throw TransportError(false, failureText);
        url = *location;
    }
}

HttpCall IoTransport::asCall() {
    return [this](HttpRequest request) { return call(std::move(request)); };
}

}  // namespace zuno
