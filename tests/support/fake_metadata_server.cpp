/*
 * Answers metadata requests over HTTP with bodies the test has set, and can hold or fail them on
 * demand. The routes turn request parameters into a list of keys, and serve() picks the first with
 * an answer, waits while that key is held, then applies a failure or sends the body. The test's
 * thread and the server's handlers share the answers, holds, counters and failure settings, so one
 * mutex guards them all.
 */
#include "support/fake_metadata_server.h"

#include <stdexcept>

#include "support/file_text.h"

namespace zuno::test {

namespace {

// Every query name passed to serve() needs an entry here, because at() throws for an unknown one.
const std::map<std::string, std::string>& notFound() {
    static const std::map<std::string, std::string> bodies = {
        {"lookup", R"({"source":"none","media":null})"},
        {"people", R"({"people":[]})"},
        {"person", R"({"person":null,"credits":[]})"},
        {"related", R"({"similar":[],"recommendations":[]})"},
    };
    return bodies;
}

}  // namespace

FakeMetadataServer::FakeMetadataServer(std::string host) : server_(std::move(host)) {
    server_.get("/v1/lookup", [this](const httplib::Request& request, httplib::Response& response) {
        std::vector<std::string> keys;
        // The id is tried before the title: tmdbId=5 with title=Film gives "tmdb:5", then "Film",
        // then the empty key that serve() adds.
        if (request.has_param("tmdbId")) keys.push_back("tmdb:" + request.get_param_value("tmdbId"));
        keys.push_back(request.get_param_value("title"));
        serve("lookup", std::move(keys), response);
    });
    server_.get("/v1/people", [this](const httplib::Request& request, httplib::Response& response) {
        serve("people", {request.get_param_value("query")}, response);
    });
    server_.get("/v1/person", [this](const httplib::Request& request, httplib::Response& response) {
        serve("person", {request.get_param_value("id")}, response);
    });
    server_.get("/v1/related", [this](const httplib::Request& request, httplib::Response& response) {
        serve("related", {request.get_param_value("kind") + ":" + request.get_param_value("id")}, response);
    });
}

FakeMetadataServer::~FakeMetadataServer() {
    // Held requests must end before the server can stop serving.
    release();
}

void FakeMetadataServer::answer(std::string query, std::string key, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[{std::move(query), std::move(key)}] = std::move(body);
}

void FakeMetadataServer::fail(int status) {
    std::lock_guard lock(mutex_);
    failStatus_ = status;
    // A count of -1 never runs down, so the failure lasts until the setting is changed; status 0
    // ends it.
    failCount_ = status == 0 ? 0 : -1;
}

void FakeMetadataServer::failNext(int count, int status) {
    std::lock_guard lock(mutex_);
    failStatus_ = status;
    failCount_ = count;
}

void FakeMetadataServer::hold(std::string query, std::string key) {
    std::lock_guard lock(mutex_);
    held_.emplace(std::move(query), std::move(key));
}

void FakeMetadataServer::release() {
    {
        std::lock_guard lock(mutex_);
        held_.clear();
    }
    // The holds are cleared under the mutex first, so a woken request finds its condition true.
    released_.notify_all();
}

int FakeMetadataServer::requests(const std::string& query) const {
    std::lock_guard lock(mutex_);
    const auto found = requests_.find(query);
    return found == requests_.end() ? 0 : found->second;
}

std::string FakeMetadataServer::fixture(std::string_view name) {
    const std::string path = std::string(ZUNO_FIXTURES_DIR) + "/metadata/" + std::string(name);
    std::string text = readFile(path);
    // An empty fixture counts as missing too.
    if (text.empty()) throw std::runtime_error("missing fixture " + path);
    return text;
}

void FakeMetadataServer::serve(const std::string& query, std::vector<std::string> keys, httplib::Response& response) {
    std::string body;
    int status = 0;
    {
        std::unique_lock lock(mutex_);
        // Counted before any wait, so a test can see that a held request has arrived.
        ++requests_[query];
        keys.emplace_back();
        auto found = answers_.end();
        for (const auto& key : keys) {
            found = answers_.find({query, key});
            if (found != answers_.end()) break;
        }
        // A hold is matched against the key that has an answer, or the empty key when none has;
        // holding an unanswered title therefore stops nothing.
        const std::string key = found != answers_.end() ? found->first.second : std::string();
        released_.wait(lock, [&] { return !held_.contains({query, key}); });
        if (failCount_ != 0) {
            status = failStatus_;
            if (failCount_ > 0) --failCount_;
        }
        // The wait gives up the mutex, so the answer may have been replaced meanwhile and is
        // looked up again.
        found = answers_.find({query, key});
        body = found != answers_.end() ? found->second : notFound().at(query);
    }
    // Status -1 stands for a page that arrives as a success but is not JSON.
    if (status == -1) {
        response.set_content("<html>maintenance</html>", "text/html");
    } else if (status != 0) {
        response.status = status;
        if (status == 429) response.set_header("Retry-After", "60");
        response.set_content("failure", "text/plain");
    } else {
        response.set_content(body, "application/json");
    }
}

}  // namespace zuno::test
