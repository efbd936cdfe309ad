/*
 * Builds messages that pair an English text with a key and numbers, and takes them apart again. A
 * failed import's message wraps another message inside itself, and librariesFailedParts undoes
 * that by position, so builder and reader must change together. storedKey and storedMessage are a
 * second such pair, for a text column with spaces as separators.
 */
#include "data/records/user_message.h"

#include <charconv>
#include <ostream>
#include <sstream>

namespace zuno {

std::ostream& operator<<(std::ostream& out, const UserMessage& message) {
    if (!message.key.empty()) out << message.key << ": ";
    return out << message.text;
}

UserMessage providerHttpMessage(int status) {
    return {errorText::providerHttpKey, {status}, errorText::providerHttp(status)};
}

UserMessage downloadRefusedMessage(int status) {
    return {errorText::downloadRefusedKey, {status}, errorText::downloadRefused(status)};
}

namespace {

std::string_view englishName(Library library) {
    switch (library) {
        case Library::LIVE: return "Live TV";
        case Library::MOVIES: return "Movies";
        case Library::SERIES: return "Series";
    }
    return "";
}

}  // namespace

UserMessage librariesFailedMessage(const std::vector<Library>& libraries, const UserMessage& failure) {
    std::string names;
    // The count leads so that a reader knows where the libraries stop and the failure's numbers
    // start: MOVIES and SERIES failing with a provider's 503 give 2, MOVIES, SERIES, 503.
    std::vector<long long> numbers{static_cast<long long>(libraries.size())};
    for (const Library library : libraries) {
        if (!names.empty()) names += ", ";
        names += englishName(library);
        numbers.push_back(static_cast<long long>(library));
    }
    numbers.insert(numbers.end(), failure.numbers.begin(), failure.numbers.end());
    std::string key(errorText::librariesFailedKey);
    if (!failure.key.empty()) key += "/" + failure.key;
    return {key, std::move(numbers), errorText::librariesFailed(names, failure.text)};
}

std::optional<LibrariesFailed> librariesFailedParts(const UserMessage& message) {
    const std::string_view key = message.key;
    if (key.substr(0, errorText::librariesFailedKey.size()) != errorText::librariesFailedKey) return std::nullopt;
    std::string_view failureKey = key.substr(errorText::librariesFailedKey.size());
    // An empty rest means the failure had no key. Otherwise the slash is required, so a longer key
    // that merely begins the same way is turned away.
    if (!failureKey.empty()) {
        if (failureKey.front() != '/') return std::nullopt;
        failureKey.remove_prefix(1);
    }
    const std::size_t between = message.text.find(errorText::librariesFailedBetween);
    if (message.numbers.empty() || between == std::string::npos) return std::nullopt;
    const long long count = message.numbers.front();
    // This must precede the loop and the iterator arithmetic below, which both rely on the count
    // and that many values being present.
    if (count < 1 || count > 3 || message.numbers.size() < static_cast<std::size_t>(count) + 1) return std::nullopt;
    LibrariesFailed parts;
    for (long long i = 1; i <= count; ++i) {
        const long long value = message.numbers[static_cast<std::size_t>(i)];
        if (value < 0 || value > static_cast<long long>(Library::SERIES)) return std::nullopt;
        parts.libraries.push_back(static_cast<Library>(value));
    }
    parts.failure = UserMessage(failureKey, {message.numbers.begin() + count + 1, message.numbers.end()},
                                message.text.substr(between + errorText::librariesFailedBetween.size()));
    return parts;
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
    // Splitting is at whitespace, so a key comes back whole only if it contains none.
    std::istringstream parts(*key);
    std::string entry;
    parts >> entry;
    std::vector<long long> numbers;
    for (std::string word; parts >> word;) {
        long long value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // A word must be a number to its last character. For "12x" or a value too large for long
        // long, the message returns with its text alone, because key and numbers are assigned only
        // after the loop.
        if (error != std::errc() || end != word.data() + word.size()) return message;
        numbers.push_back(value);
    }
    message.key = std::move(entry);
    message.numbers = std::move(numbers);
    return message;
}

}  // namespace zuno
