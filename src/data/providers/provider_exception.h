#pragma once

// ProviderException: the one error of provider access (request gate, Xtream, M3U, guide,
// metadata and the playlist repository). Its message is the text shown to the user (with its
// string-table key when it has one; what() is the English text); its flags
// tell callers whether to retry later, stop the whole operation, or treat it as a cancellation.
// Immutable; never carries a URL or a credential.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "data/records/user_message.h"

namespace zuno {

// Everything of a ProviderException besides its message; unset fields are false or none, so a
// raise site names only what applies:
//   throw ProviderException(text, {.retryable = true, .providerWide = true, .retryAt = until});
struct ProviderExceptionDetails {
    // The same operation may succeed later without user action.
    bool retryable = false;
    // The failure concerns the provider as a whole: further requests to it in the same
    // operation would fail too.
    bool providerWide = false;
    // Wall-clock ms since the epoch before which retrying is pointless.
    std::optional<long long> retryAt = std::nullopt;
    // The underlying failure, e.g. the transport error.
    std::exception_ptr cause = nullptr;
    // The HTTP status, when the failure was one.
    std::optional<int> statusCode = std::nullopt;
    // The user cancelled the operation.
    bool cancelled = false;
};

class ProviderException : public std::runtime_error {
public:
    explicit ProviderException(UserMessage message, ProviderExceptionDetails details = {});

    // A cancellation by the user, with its user-visible text.
    static ProviderException cancellation(UserMessage message);

    const std::string& message() const noexcept { return message_.text; }
    const UserMessage& userMessage() const noexcept { return message_; }
    bool retryable() const noexcept { return details_.retryable; }
    bool providerWide() const noexcept { return details_.providerWide; }
    std::optional<long long> retryAt() const noexcept { return details_.retryAt; }
    std::exception_ptr cause() const noexcept { return details_.cause; }
    std::optional<int> statusCode() const noexcept { return details_.statusCode; }
    bool cancelled() const noexcept { return details_.cancelled; }
    const ProviderExceptionDetails& details() const noexcept { return details_; }

    // The cause's own message ("Timed out", ...), or empty when there is none. For diagnostics;
    // causes raised below the gate never carry a URL.
    std::string causeText() const;

private:
    UserMessage message_;
    ProviderExceptionDetails details_;
};

}  // namespace zuno
