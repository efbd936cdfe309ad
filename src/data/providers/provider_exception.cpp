/*
 * Builds provider errors and reads back the text of a wrapped cause; the message is stored twice,
 * for `what()` and for `message()`.
 */
#include "data/providers/provider_exception.h"

#include <utility>

namespace zuno {

ProviderException::ProviderException(const std::string& message, ProviderExceptionDetails details)
    : std::runtime_error(message), message_(message), details_(std::move(details)) {}

ProviderException ProviderException::cancellation(const std::string& message) {
    return ProviderException(message, {.cancelled = true});
}

std::string ProviderException::causeText() const {
    if (!details_.cause) return {};
    try {
        // An exception_ptr offers no access to its object, so rethrowing is the way to reach
        // `what()`.
        std::rethrow_exception(details_.cause);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return {};
    }
}

}  // namespace zuno
