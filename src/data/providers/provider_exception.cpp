/*
 * Keeps one text in two places, the stored message and the inherited what(), and recovers a
 * cause's own message by rethrowing and catching it.
 */
#include "data/providers/provider_exception.h"

#include <utility>

namespace zuno {

// The base is initialised first, so message.text is copied before the message is moved.
ProviderException::ProviderException(UserMessage message, ProviderExceptionDetails details)
    : std::runtime_error(message.text), message_(std::move(message)), details_(std::move(details)) {}

ProviderException ProviderException::cancellation(UserMessage message) {
    return ProviderException(std::move(message), {.cancelled = true});
}

std::string ProviderException::causeText() const {
    if (!details_.cause) return {};
    try {
        std::rethrow_exception(details_.cause);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return {};
    }
}

}  // namespace zuno
