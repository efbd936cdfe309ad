#pragma once

// A rejected user input. Its message carries the key of its string-table entry; what() and
// message() are the English text.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "data/records/error_text.h"
#include "data/records/user_message.h"

namespace zuno {

class ValidationError : public std::runtime_error {
public:
    explicit ValidationError(UserMessage message)
        : std::runtime_error(message.text), userMessage_(std::move(message)) {}
    std::string message() const { return what(); }
    const UserMessage& userMessage() const noexcept { return userMessage_; }

private:
    UserMessage userMessage_;
};

// Raises ValidationError(message) when `condition` is false.
inline void check(bool condition, ErrorText message) {
    if (!condition) throw ValidationError(UserMessage(message));
}
inline void check(bool condition, std::string_view message) {
    if (!condition) throw ValidationError(UserMessage(message));
}

}  // namespace zuno
