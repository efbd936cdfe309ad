#pragma once

// UserMessage: a message for the user as the data layer raises it: the key of the string-table
// entry that says it in every language (empty for a text that has none), the numbers the text
// is made with, and the English text, which logs and tests read and which is shown when the
// key is unknown. The window layer looks the key up in the current table.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/records/catalog_kinds.h"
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

// The texts made with numbers, with their keys and numbers.
UserMessage providerHttpMessage(int status);
UserMessage downloadRefusedMessage(int status);

// "{libraries} refresh failed. {message}": the libraries an import could not store, by their
// English names joined with ", ", then the last one's failure. It carries both in every
// language: the key is librariesFailedKey, followed by "/" and the failure's own key when it has
// one; the numbers are how many libraries failed, each one's Library value in order, then the
// failure's numbers.
UserMessage librariesFailedMessage(const std::vector<Library>& libraries, const UserMessage& failure);
struct LibrariesFailed {
    std::vector<Library> libraries;
    UserMessage failure;
};
// The parts of a librariesFailedMessage; none for any other message, or one whose key, numbers
// or text do not read as such.
std::optional<LibrariesFailed> librariesFailedParts(const UserMessage& message);

// The key (when there is one) and the English text, for test failures and logs.
std::ostream& operator<<(std::ostream& out, const UserMessage& message);

// A message kept in a database column beside its English text: the key and its numbers as one
// text ("errProviderHttp 503"), none for a message without a key.
std::optional<std::string> storedKey(const UserMessage& message);
// The message stored as `english` with `key` as storedKey made it; a key that does not read
// back leaves a message without a key (its English text is still shown).
UserMessage storedMessage(std::string english, const std::optional<std::string>& key);

}  // namespace zuno
