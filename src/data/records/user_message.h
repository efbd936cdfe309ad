#pragma once

// UserMessage: a message for the user as the data layer raises it: the key of the string-table
// entry that says it in every language (empty for a text that has none), the numbers the text
// is made with, and the English text, which logs and tests read and which is shown when the
// key is unknown. The window layer looks the key up in the current table.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/records/error_text.h"

namespace zuno {

struct UserMessage {
    std::string key;
    std::vector<long long> numbers;
    std::string text;

    UserMessage() = default;
    // A text without an entry of its own.
    UserMessage(std::string english) : text(std::move(english)) {}  // NOLINT: reads as its text
    UserMessage(std::string_view english) : text(english) {}        // NOLINT
    UserMessage(const char* english) : text(english) {}             // NOLINT
    UserMessage(ErrorText error) : key(error.key), text(error.text) {}  // NOLINT
    UserMessage(std::string_view entry, std::vector<long long> values, std::string english)
        : key(entry), numbers(std::move(values)), text(std::move(english)) {}

    bool operator==(const UserMessage&) const = default;
};

}  // namespace zuno
