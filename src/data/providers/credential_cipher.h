#pragma once

// Seals device-local secrets (playlist logins, the sync session and keys) with AES-256-GCM under
// this device's own random 256-bit key, kept as Base64 in "device.key" in the
// application-support directory. Losing or changing that file makes everything sealed on the
// device unreadable; callers report that in their own words. Called on the main loop; texts of
// a megabyte and more (an M3U playlist's snapshot) are sealed and opened on a worker meanwhile.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/aes_gcm.h"
#include "base/task.h"
#include "base/worker_thread.h"
#include "data/providers/credentials.h"

namespace zuno {

// The device key file cannot be used: "Invalid device key" when its content is not the Base64
// of exactly 32 bytes. Never carries key material.
class DeviceKeyError : public std::runtime_error {
public:
    explicit DeviceKeyError(const std::string& message) : std::runtime_error(message) {}
};

class CredentialCipher {
public:
    virtual ~CredentialCipher() = default;

    // Seals the login as the compact JSON object {"username":…,"password":…}, in that order.
    virtual Task<std::string> encrypt(Credentials credentials);
    // Opens a sealed login; CipherFormatError "Invalid credentials" when the opened text is not
    // an object with string "username" and "password".
    virtual Task<Credentials> decrypt(std::string sealed);

    // Seals UTF-8 text under the device key, without version byte or associated data.
    virtual Task<std::string> seal(std::string text) = 0;
    // Opens what seal produced: CipherFormatError for text that is not Base64 or too short, or
    // whose content is not UTF-8; CipherAuthenticationError for any changed byte or other key.
    virtual Task<std::string> open(std::string sealed) = 0;
};

// The one implementation. The key is created on the first use on a new device and cached for
// the life of the object; a key file that cannot be used fails every operation with
// DeviceKeyError and is tried again on the next one.
class FileKeyCredentialCipher final : public CredentialCipher {
public:
    // `directory` is the application-support directory (created when missing).
    explicit FileKeyCredentialCipher(std::filesystem::path directory);
    ~FileKeyCredentialCipher() override;

    Task<std::string> encrypt(Credentials credentials) override;
    Task<Credentials> decrypt(std::string sealed) override;
    Task<std::string> seal(std::string text) override;
    Task<std::string> open(std::string sealed) override;

    const std::filesystem::path& keyFile() const noexcept { return keyFile_; }

private:
    // Loads or creates the key on first use. Loading never suspends, so on the one loop no other
    // caller can start a second load meanwhile; another process is kept out by the file itself
    // (a key is placed only where none exists).
    ByteView deviceKey();

    std::filesystem::path keyFile_;
    std::optional<std::vector<unsigned char>> key_;
    WorkerThread large_;  // its jobs hold copies of the key, so it may outlive key_ by a moment
};

}  // namespace zuno
