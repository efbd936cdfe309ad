#pragma once

// A sync service for tests that need a reply the real one never gives, or virtual time: each
// request is answered by `answer` one loop turn later (an exception it raises is the
// transport's failure), and kept. Plus a session store in memory.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/event_loop.h"
#include "data/sync/sync_session.h"
#include "data/sync/sync_transport.h"

namespace zuno::test {

class MemorySessionStore final : public SessionStore {
public:
    Task<std::optional<Session>> load() override { co_return stored; }
    Task<void> save(std::optional<Session> session) override {
        stored = std::move(session);
        co_return;
    }
    std::optional<Session> stored;
};

class ScriptedSyncService {
public:
    std::function<JsonResponse(const JsonRequest&)> answer = [](const JsonRequest&) {
        return JsonResponse{200, Json::object()};
    };
    std::vector<JsonRequest> requests;

    JsonTransport transport() {
        return [this](JsonRequest request) { return reply(this, std::move(request)); };
    }
    // Requests whose address contains `pathPart`.
    std::size_t count(std::string_view pathPart) const {
        std::size_t n = 0;
        for (const auto& r : requests) n += r.url.find(pathPart) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    static Task<JsonResponse> reply(ScriptedSyncService* self, JsonRequest request) {
        self->requests.push_back(request);
        co_await yieldToLoop();
        co_return self->answer(request);
    }
};

}  // namespace zuno::test
