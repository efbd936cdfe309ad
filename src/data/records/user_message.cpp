#include "data/records/user_message.h"

#include <charconv>
#include <ostream>
#include <sstream>

namespace zuno {

std::ostream& operator<<(std::ostream& out, const UserMessage& message) {
    if (!message.key.empty()) out << message.key << ": ";
    return out << message.text;
}

std::optional<std::string> storedKey(const UserMessage& message) {
    if (message.key.empty()) return std::nullopt;
    std::string stored = message.key;
    for (long long number : message.numbers) stored += " " + std::to_string(number);
    return stored;
}

UserMessage storedMessage(std::string english, const std::optional<std::string>& key) {
    UserMessage message(std::move(english));
    if (!key || key->empty()) return message;
    std::istringstream parts(*key);
    std::string entry;
    parts >> entry;
    std::vector<long long> numbers;
    for (std::string word; parts >> word;) {
        long long value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc() || end != word.data() + word.size()) return message;
        numbers.push_back(value);
    }
    message.key = std::move(entry);
    message.numbers = std::move(numbers);
    return message;
}

}  // namespace zuno
