// Fuzz target: the pairing replies of the service through the client (start and poll) and the
// pairing state machine on a virtual clock. The first byte is the HTTP status; the rest is the
// body. The client must give a reply, none, or a SyncError; the pairing must reach a state
// without throwing and stop cleanly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/event_loop.h"
#include "data/sync/device_pairing.h"
#include "data/sync/sync_error.h"
#include "data/sync/sync_service_client.h"
#include "support/fake_clock.h"

namespace {

class NoSessions final : public zuno::SessionStore {
public:
    zuno::Task<std::optional<zuno::Session>> load() override { co_return std::nullopt; }
    zuno::Task<void> save(std::optional<zuno::Session>) override { co_return; }
};

zuno::Task<zuno::JsonResponse> answer(zuno::JsonResponse response) { co_return response; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const int statuses[] = {200, 400, 401, 404, 429, 500};
    zuno::JsonResponse response;
    response.status = statuses[data[0] % 6];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    zuno::Json parsed = zuno::Json::parse(body, nullptr, false);
    if (!parsed.is_discarded()) response.body = parsed;

    NoSessions sessions;
    zuno::FakeClock clock;
    zuno::SyncServiceClient client(sessions, [&](zuno::JsonRequest) { return answer(response); }, "https://sync.example",
                                   "key", clock);
    try {
        const auto start = zuno::runUntilComplete(client.pairStart("linux", "den"));
        if (start && start->status != "pending" && start->status != "slowDown") std::abort();
    } catch (const zuno::SyncError&) {
        std::abort();  // a start reply never raises
    }
    try {
        zuno::runUntilComplete(client.pairPoll("device"));
    } catch (const zuno::SyncError& error) {
        if (error.kind() != zuno::SyncErrorKind::server) std::abort();
    }

    // The state machine on the same reply for every request: one start and one poll at most.
    int states = 0;
    zuno::DevicePairing pairing(
        client, "den", [](zuno::PairingApproval) -> zuno::Task<void> { co_return; },
        [&](const zuno::DevicePairingState&) { ++states; }, clock);
    pairing.start();
    zuno::runUntilComplete([](zuno::FakeClock* c) -> zuno::Task<void> { co_await c->delay(zuno::Milliseconds(6000)); }(&clock));
    pairing.stop();
    return 0;
}
