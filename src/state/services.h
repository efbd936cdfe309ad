#pragma once

// The container of every repository and store, built once at start-up on the main loop and
// kept for as long as the program's window lives; no service is disposed before that. It owns
// what it holds, in the order of construction.

#include <memory>
#include <string>

#include "base/task.h"

namespace zuno {

class AppDatabase;
class BackgroundLock;
class Clock;
class CredentialCipher;
class DownloadRepository;
class IoTransport;
class ProviderRequestGate;
class ProviderThrottleStore;
class SqliteKeyValueStore;

class Services {
public:
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
    ~Services();

    // Builds the services on the application-support directory of the current user. Raises
    // when storage cannot be opened (directory, database file, schema migration, key-value load).
    static Task<std::unique_ptr<Services>> create();
    // The same on the given application-support directory, which is created with its missing
    // parents when it does not exist.
    static Task<std::unique_ptr<Services>> create(std::string supportDirectory);

    AppDatabase& database() const noexcept { return *database_; }
    SqliteKeyValueStore& keyValues() const noexcept { return *keyValues_; }
    // Seals logins and other device-local secrets; reads or creates "device.key" on first use.
    CredentialCipher& cipher() const noexcept { return *cipher_; }
    // Every provider, guide and metadata request passes this gate and this transport.
    ProviderRequestGate& gate() const noexcept { return *gate_; }
    IoTransport& transport() const noexcept { return *transport_; }
    // Offline downloads under "downloads" in the support directory (made when first needed).
    DownloadRepository& downloads() const noexcept { return *downloads_; }

    // Starts the background work (the download queue) once this process holds the data
    // directory's background lock: at once when no other window's process has it, else when
    // that process ends. Called once by the application model when it starts.
    void startBackgroundWork();
    bool runsBackgroundWork() const noexcept;

private:
    Services(std::unique_ptr<AppDatabase> database, std::string supportDirectory);

    // In start-up order; each is made only from the ones above it.
    std::unique_ptr<AppDatabase> database_;
    SqliteKeyValueStore* keyValues_;
    std::unique_ptr<CredentialCipher> cipher_;
    std::unique_ptr<ProviderThrottleStore> throttleStore_;
    std::unique_ptr<Clock> gateClock_;
    std::unique_ptr<ProviderRequestGate> gate_;
    std::unique_ptr<IoTransport> transport_;
    std::unique_ptr<DownloadRepository> downloads_;
    std::unique_ptr<BackgroundLock> backgroundLock_;
};

// The per-user directory that holds the database, the device key and the downloads:
// "com.morvane.apps.zuno" in the user's data directory ($XDG_DATA_HOME).
std::string applicationSupportDirectory();

}  // namespace zuno
