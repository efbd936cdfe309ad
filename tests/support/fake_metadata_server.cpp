#include "support/fake_metadata_server.h"

#include <stdexcept>

#include "support/file_text.h"

namespace zuno::test {

namespace {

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

FakeMetadataServer::FakeMetadataServer() {
    server_.get("/v1/lookup", [this](const httplib::Request& request, httplib::Response& response) {
        serve("lookup", request.get_param_value("title"), response);
    });
    server_.get("/v1/people", [this](const httplib::Request& request, httplib::Response& response) {
        serve("people", request.get_param_value("query"), response);
    });
    server_.get("/v1/person", [this](const httplib::Request& request, httplib::Response& response) {
        serve("person", request.get_param_value("id"), response);
    });
    server_.get("/v1/related", [this](const httplib::Request& request, httplib::Response& response) {
        serve("related", request.get_param_value("kind") + ":" + request.get_param_value("id"), response);
    });
}

void FakeMetadataServer::answer(std::string query, std::string key, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[{std::move(query), std::move(key)}] = std::move(body);
}

void FakeMetadataServer::fail(int status) {
    std::lock_guard lock(mutex_);
    failStatus_ = status;
    failCount_ = status == 0 ? 0 : -1;
}

void FakeMetadataServer::failNext(int count, int status) {
    std::lock_guard lock(mutex_);
    failStatus_ = status;
    failCount_ = count;
}

std::string FakeMetadataServer::fixture(std::string_view name) {
    const std::string path = std::string(ZUNO_FIXTURES_DIR) + "/metadata/" + std::string(name);
    std::string text = readFile(path);
    if (text.empty()) throw std::runtime_error("missing fixture " + path);
    return text;
}

void FakeMetadataServer::serve(const std::string& query, const std::string& key, httplib::Response& response) {
    std::string body;
    int status = 0;
    {
        std::lock_guard lock(mutex_);
        if (failCount_ != 0) {
            status = failStatus_;
            if (failCount_ > 0) --failCount_;
        }
        auto found = answers_.find({query, key});
        if (found == answers_.end()) found = answers_.find({query, ""});
        body = found != answers_.end() ? found->second : notFound().at(query);
    }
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
