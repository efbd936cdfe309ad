/*
 * Drives one pairing attempt after another as a single coroutine, and holds the link rules and key
 * sealing it relies on. The run loop gets a code, makes a fresh secret, publishes both as a link
 * and polls; an approval opens the sealed keys and goes to the approval callback, while a dead
 * code leads back to the top with a notice. The states reach the view through setState, whose
 * callback may call stop(). So the loop checks after each await and callback that its generation
 * is still current before it touches shared members again.
 */
#include "data/sync/device_pairing.h"

#include <algorithm>

#include <unistd.h>

#include "base/aes_gcm.h"
#include "base/base64.h"
#include "base/secure_random.h"
#include "base/text.h"
#include "data/sync/sync_service_client.h"

namespace zuno {
namespace {

constexpr std::size_t secretLength = 32;
// The shortest possible message: version byte, 12-byte nonce, one byte of ciphertext and 16-byte
// tag.
constexpr std::size_t minimumSealedLength = 1 + aesGcmNonceLength + 1 + aesGcmTagLength;  // 30
constexpr std::uint8_t sealedKeysVersion = 1;
constexpr std::size_t deviceNameLength = 60;
// Shared with every approving device: changing it breaks pairing with them.
constexpr std::string_view pairingDataPrefix = "zuno-pairing:";

constexpr long long startRetrySeconds = 15;
// Used when a slowDown reply to the start request names no wait; a named wait is raised to at
// least the minimum below.
constexpr long long slowDownDefaultSeconds = 30;
constexpr long long slowDownMinimumSeconds = 5;

// The decoded bytes are the AES key itself, with no derivation step, so the length must match
// exactly. Sealing and opening both come through here and reject the same secrets.
std::vector<unsigned char> secretKey(std::string_view secret) {
    auto key = fromBase64Url(secret);
    if (!key || key->size() != secretLength) throw CipherFormatError("Invalid pairing secret");
    return *key;
}

// Authenticated but not encrypted: it ties the sealed keys to one user code, so keys sealed for
// another code do not open.
std::string associatedData(std::string_view userCode) {
    return std::string(pairingDataPrefix) + std::string(userCode);
}

// Marks the time spent inside a callback, where the driving task must not be destroyed.
class CallbackDepth {
public:
    // A counter rather than a flag, because callbacks can overlap: if the approval callback is
    // still awaiting while the pairing is stopped and started again, the new task's state callback
    // raises the depth to 2 and must leave it at 1.
    explicit CallbackDepth(int& depth) : depth_(depth) { ++depth_; }
    ~CallbackDepth() { --depth_; }
    CallbackDepth(const CallbackDepth&) = delete;
    CallbackDepth& operator=(const CallbackDepth&) = delete;

private:
    int& depth_;
};

}  // namespace

DevicePairingState DevicePairingState::withPhase(DevicePairingPhase value) const {
    DevicePairingState copy = *this;
    copy.phase = value;
    return copy;
}

DevicePairingState DevicePairingState::withNotice(std::optional<PairingNotice> value) const {
    DevicePairingState copy = *this;
    copy.notice = value;
    return copy;
}

std::string PairingRules::link(std::string_view verificationUrl, std::string_view userCode, std::string_view secret) {
    // The secret follows the "#" because a browser does not send the fragment in its request; the
    // user code is in the query and is sent.
    return std::string(verificationUrl) + "?c=" + std::string(userCode) + "#s=" + std::string(secret);
}

std::string PairingRules::displayCode(std::string_view code) {
    // Eight UTF-16 units in eight bytes means plain ASCII, so the cut after byte 4 cannot split a
    // character.
    if (text::utf16Length(code) != 8 || code.size() != 8) return std::string(code);
    return std::string(code.substr(0, 4)) + "-" + std::string(code.substr(4));
}

long long PairingRules::nextDelay(long long interval, std::string_view status) {
    return status == "slowDown" ? interval + 5 : interval;
}

std::string PairingRules::deviceNameFromHost(std::string_view hostName) {
    std::string_view name = hostName;
    if (name.ends_with(".local")) name.remove_suffix(6);
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!name.empty() && isSpace(name.front())) name.remove_prefix(1);
    while (!name.empty() && isSpace(name.back())) name.remove_suffix(1);
    // The limit counts UTF-16 units, not bytes.
    return std::string(text::utf16Prefix(name, deviceNameLength));
}

bool PairingRules::acceptsVerificationUrl(std::string_view url) {
    for (char c : url) {
        // The cast keeps bytes above 0x7F from counting as negative, which would reject them as
        // control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    }
    const std::string lower = text::asciiLower(url);
    bool secure = lower.starts_with("https://");
    if (!secure && !lower.starts_with("http://")) return false;
    std::string_view rest = std::string_view(lower).substr(secure ? 8 : 7);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    // An IPv6 host contains colons itself, so it is cut at the bracket and not at the first colon:
    // "[::1]:8080" becomes "[::1]".
    if (host.starts_with("[")) {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return false;
        host = host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) return false;
    if (secure) return true;
    // The digits-and-dots test keeps a name such as "127.example.com" from passing as loopback by
    // its prefix alone.
    const bool dottedNumbers = host.find_first_not_of("0123456789.") == std::string_view::npos;
    return host == "localhost" || host == "[::1]" || (dottedNumbers && host.starts_with("127."));
}

std::string newPairingSecret() { return toBase64Url(secureRandomBytes(secretLength)); }

std::string toBase64Url(const std::vector<unsigned char>& bytes) { return base64UrlEncode(bytes); }

std::optional<std::vector<unsigned char>> fromBase64Url(std::string_view text) { return base64UrlDecode(text); }

std::string pairingDeviceName() {
    char host[256] = {};
    // One byte is held back so that the zero-filled buffer stays terminated even when the name is
    // cut.
    if (gethostname(host, sizeof host - 1) != 0) return "";
    return PairingRules::deviceNameFromHost(host);
}

SyncKeys openPairingKeys(std::string_view secret, std::string_view userCode, std::string_view sealedKeys) {
    const auto key = secretKey(secret);
    auto bytes = base64Decode(sealedKeys);
    if (!bytes || bytes->size() < minimumSealedLength || (*bytes)[0] != sealedKeysVersion) {
        throw CipherFormatError("Unsupported pairing keys");
    }
    const std::string aad = associatedData(userCode);
    const auto clear = openAesGcm(key, ByteView(*bytes).subspan(1), asBytes(aad));
    const std::string text(clear.begin(), clear.end());
    if (!text::isValidUtf8(text)) throw CipherFormatError("Invalid pairing keys");
    // Parsing without exceptions yields a discarded value for bad JSON; syncKeysFromJson rejects
    // it as not being an object, so both cases end in the same error.
    auto keys = syncKeysFromJson(Json::parse(text, nullptr, false));
    if (!keys) throw CipherFormatError("Invalid pairing keys");
    return *keys;
}

std::string sealPairingKeys(std::string_view secret, std::string_view userCode, const SyncKeys& keys) {
    const auto key = secretKey(secret);
    const std::string clear = syncKeysToJson(keys).dump();
    const std::string aad = associatedData(userCode);
    return sealAesGcm(key, asBytes(clear), asBytes(aad), sealedKeysVersion);
}

DevicePairing::DevicePairing(SyncServiceClient& client, std::string deviceName, ApprovalCallback onApproval,
                             StateCallback onState, Clock& clock, SecretGenerator newSecret)
    : client_(client), deviceName_(std::move(deviceName)), onApproval_(std::move(onApproval)),
      onState_(std::move(onState)), clock_(clock), newSecret_(std::move(newSecret)) {}

DevicePairing::~DevicePairing() {
    stopped_ = true;
    driver_.cancelAll();
}

// Does nothing while started, and that includes after the task has ended by itself: only stop()
// sets the flag that lets a new start through.
void DevicePairing::start() {
    if (!stopped_) return;
    stopped_ = false;
    // A task stopped inside a callback may still be unwinding when start() clears the stopped
    // flag; the new number is what makes it end.
    ++generation_;
    deviceCode_.clear();
    secret_.clear();
    interval_ = 5;
    driver_.spawn(run(std::nullopt, generation_), "device pairing");
}

void DevicePairing::stop() {
    if (stopped_) return;
    stopped_ = true;
    ++generation_;
    // Inside a callback the driving task is the caller: it notices the stop when the callback
    // returns and ends itself. Elsewhere it is destroyed here with its wait or request.
    if (callbackDepth_ == 0) driver_.cancelAll();
}

void DevicePairing::setState(DevicePairingState state) {
    // The state is kept even when nobody is told, so state() stays current. The callback may stop
    // the pairing, which is why the callers check live() before going on.
    state_ = std::move(state);
    if (stopped_ || !onState_) return;
    CallbackDepth inside(callbackDepth_);
    onState_(state_);
}

Task<void> DevicePairing::waitSeconds(long long seconds) { co_await clock_.delay(Milliseconds(seconds * 1000)); }

Task<void> DevicePairing::run(std::optional<PairingNotice> notice, std::uint64_t generation) {
    auto live = [this, generation] { return !stopped_ && generation_ == generation; };
    std::optional<PairingNotice> beginNotice = notice;
    for (;;) {
        std::optional<PairStart> started;
        bool failed = false;
        try {
            // An exception means the service was not reached and is retried; an empty result means
            // it offers no pairing, which ends the task.
            started = co_await client_.pairStart(std::string(platform), deviceName_);
        } catch (const std::exception&) {
            failed = true;
        }
        if (!live()) co_return;
        if (failed) {
            setState(state_.withNotice(PairingNotice::offline));
            if (!live()) co_return;
            co_await waitSeconds(startRetrySeconds);
            if (!live()) co_return;
            continue;
        }
        const auto unavailable = [] {
            return DevicePairingState{DevicePairingPhase::unavailable, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        };
        if (!started) {
            setState(unavailable());
            co_return;
        }
        if (started->status == "slowDown") {
            // A reply asking for 2 seconds waits 5, one asking for 60 waits 60, and one without a
            // time waits 30.
            co_await waitSeconds(std::max(slowDownMinimumSeconds, started->retryIn.value_or(slowDownDefaultSeconds)));
            if (!live()) co_return;
            continue;
        }
        // An address that is not https would send the secret in the clear: no pairing then.
        if (!PairingRules::acceptsVerificationUrl(started->verificationUrl)) {
            setState(unavailable());
            co_return;
        }

        deviceCode_ = started->deviceCode;
        // Each code gets its own secret, so keys sealed for an earlier link cannot be opened with
        // this one.
        secret_ = newSecret_();
        // At least one second, so that an interval of 0 cannot turn polling into a busy loop.
        interval_ = std::max<long long>(1, started->interval);
        const std::string userCode = started->userCode;
        // A restart shows its reason beside the new code, for example that the previous one was
        // denied.
        setState(DevicePairingState{DevicePairingPhase::waiting, userCode, started->verificationUrl,
                                    PairingRules::link(started->verificationUrl, userCode, secret_), beginNotice});
        if (!live()) co_return;

        std::optional<PairingNotice> restartWith;
        long long wait = interval_;
        while (!restartWith) {
            co_await waitSeconds(wait);
            if (!live()) co_return;
            std::optional<PairPoll> polled;
            try {
                polled = co_await client_.pairPoll(deviceCode_);
            } catch (const std::exception&) {
                polled.reset();
            }
            if (!live()) co_return;
            if (!polled) {
                setState(state_.withNotice(PairingNotice::offline));
                // The interval itself is unchanged: at 5 seconds the next poll comes after 10, and
                // a pending reply then returns the wait to 5. The code stays valid for further
                // polls.
                wait = 2 * interval_;
                continue;
            }
            const std::string& status = polled->status;
            // An approval lacking either token field does not match and falls to the last branch,
            // which keeps polling.
            if (status == "approved" && polled->tokenHash && polled->tokenType) {
                setState(state_.withPhase(DevicePairingPhase::signingIn).withoutNotice());
                if (!live()) co_return;
                std::optional<SyncKeys> keys;
                if (polled->sealedKeys) {
                    try {
                        keys = openPairingKeys(secret_, userCode, *polled->sealedKeys);
                    } catch (const std::exception&) {
                        keys.reset();  // signed in without keys; the engine then asks for the passphrase
                    }
                }
                bool signInFailed = false;
                // Named, not built inside the await: GCC 12 destroys such a temporary twice.
                PairingApproval approval{*polled->tokenType, *polled->tokenHash, std::move(keys)};
                {
                    // The depth stays raised across the whole await, so a stop() during sign-in
                    // lets the callback finish instead of destroying it midway.
                    CallbackDepth inside(callbackDepth_);
                    try {
                        co_await onApproval_(std::move(approval));
                    } catch (const std::exception&) {
                        signInFailed = true;
                    }
                }
                // Success ends the task with the phase still at signingIn; only a failed sign-in
                // asks for a new code.
                if (!live() || !signInFailed) co_return;
                restartWith = PairingNotice::failed;
            } else if (status == "expired" || status == "invalid") {
                restartWith = PairingNotice::expired;
            } else if (status == "denied") {
                restartWith = PairingNotice::denied;
            } else {
                // Only the offline notice is cleared, since a reply has just disproved it. A
                // notice such as denied explains why the code is new and stays.
                if (state_.notice == PairingNotice::offline) setState(state_.withoutNotice());
                if (!live()) co_return;
                // The increase lasts as long as this code: two slowDown replies take 5 to 10 and
                // then 15, and the next code starts from the interval the service sends with it.
                interval_ = PairingRules::nextDelay(interval_, status);
                wait = interval_;
            }
        }
        beginNotice = restartWith;
    }
}

}  // namespace zuno
