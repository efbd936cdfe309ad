#pragma once

// One device for the sync client's tests against the real service: its own database file,
// device key and sealed session, the real transport, a clock that starts at the real time (the
// service's expiry times are real) and a client for `baseUrl`.

#include <memory>
#include <string>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "data/providers/credential_cipher.h"
#include "data/storage/app_database.h"
#include "data/sync/sync_error.h"
#include "data/sync/sync_service_client.h"
#include "data/sync/sync_session.h"
#include "server/sync_server_fixture.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace zuno::test {

struct SyncTestDevice {
    SyncTestDevice(const std::string& baseUrl, const std::string& apiKey)
        : database(AppDatabase::open((dir / "zuno.db").string())), cipher(dir.path()),
          sessions(database->keyValues(), cipher), client(sessions, ioJsonTransport(transport), baseUrl, apiKey, clock) {}

    // Signs in by the code the service mailed; fails the test when that is refused.
    Session signIn(const std::string& email) {
        runUntilComplete(client.sendCode(email));
        return runUntilComplete(client.verifyCode(email, SyncServer::shared().lastCode(email)));
    }

    TempDir dir;
    std::unique_ptr<AppDatabase> database;
    FileKeyCredentialCipher cipher;
    SealedSessionStore sessions;
    FakeClock clock{SystemClock().nowMs()};
    IoTransport transport;
    SyncServiceClient client;
};

// The failure of `task` as its kind and message; {"none", ""} when it succeeds.
template <typename T>
std::pair<std::string, std::string> syncFailureOf(Task<T> task) {
    try {
        runUntilComplete(std::move(task));
    } catch (const SyncError& error) {
        return {std::string(syncErrorKindName(error.kind())), error.what()};
    }
    return {"none", ""};
}

}  // namespace zuno::test
