#include "ui/strings/localized_message.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <optional>
#include <vector>

#include "data/records/error_text.h"
#include "ui/strings/strings.h"

namespace zuno {

namespace {

// Entries besides the err... ones whose English text the data layer raises.
constexpr std::array<std::string_view, 3> raisedNotices{"syncUnavailable", "pairExpiredTitle", "pairPhoneUnavailable"};

// The texts of a table that the data layer may raise, in entry order.
std::vector<const std::string*> errorTexts(const Strings& table) {
    std::vector<const std::string*> texts;
    forEachEntry(table, [&](std::string_view name, const auto& value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Strings::Text>) {
            if (name.starts_with("err") || std::find(raisedNotices.begin(), raisedNotices.end(), name) != raisedNotices.end()) {
                texts.push_back(&value);
            }
        }
    });
    return texts;
}

// Sample numbers that no English error text contains, so the English message rendered with them
// splits into its fixed pieces around the numbers.
constexpr long long firstSample = 918273645;
constexpr long long secondSample = 546372819;

// The fixed pieces of `text` around the sample numbers, in order.
std::vector<std::string> piecesAround(const std::string& text) {
    std::vector<std::string> pieces;
    std::string rest = text;
    for (long long sample : {firstSample, secondSample}) {
        const std::string digits = std::to_string(sample);
        const std::size_t at = rest.find(digits);
        if (at == std::string::npos) break;
        pieces.push_back(rest.substr(0, at));
        rest = rest.substr(at + digits.size());
    }
    pieces.push_back(rest);
    return pieces;
}

// The numbers of `message` when it is `pieces` with a whole number between each two of them.
std::optional<std::vector<long long>> numbersBetween(std::string_view message, const std::vector<std::string>& pieces) {
    std::vector<long long> numbers;
    if (!message.starts_with(pieces.front())) return std::nullopt;
    message.remove_prefix(pieces.front().size());
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        long long value = 0;
        const auto [end, error] = std::from_chars(message.data(), message.data() + message.size(), value);
        if (error != std::errc() || end == message.data()) return std::nullopt;
        message.remove_prefix(static_cast<std::size_t>(end - message.data()));
        if (!message.starts_with(pieces[i])) return std::nullopt;
        message.remove_prefix(pieces[i].size());
        numbers.push_back(value);
    }
    if (!message.empty()) return std::nullopt;
    return numbers;
}

// A parameterised error message: its key, how many numbers it takes, and how to render it from
// them in a table.
struct NumberedMessage {
    std::string_view key;
    std::size_t numbers;
    std::function<std::string(const Strings&, const std::vector<long long>&)> render;
};

const std::vector<NumberedMessage>& numberedMessages() {
    static const std::vector<NumberedMessage> messages{
        {errorText::requestLimitKey, 2,
         [](const Strings& s, const std::vector<long long>& n) { return s.errRequestLimit(static_cast<int>(n.at(0)), n.at(1)); }},
        {errorText::requestsPausedKey, 1,
         [](const Strings& s, const std::vector<long long>& n) { return s.errRequestsPaused(n.at(0)); }},
        {errorText::providerHttpKey, 1,
         [](const Strings& s, const std::vector<long long>& n) { return s.errProviderHttp(static_cast<int>(n.at(0))); }},
        {errorText::downloadRefusedKey, 1,
         [](const Strings& s, const std::vector<long long>& n) { return s.errDownloadRefused(static_cast<int>(n.at(0))); }},
        {errorText::passphraseLengthKey, 1,
         [](const Strings& s, const std::vector<long long>& n) { return s.errPassphraseLength(static_cast<int>(n.at(0))); }},
    };
    return messages;
}

}  // namespace

std::string localizeUserMessage(const UserMessage& message) {
    if (message.key.empty()) return message.text;
    const Strings& current = currentStrings();
    for (const NumberedMessage& numbered : numberedMessages()) {
        if (numbered.key != message.key) continue;
        if (message.numbers.size() != numbered.numbers) return message.text;
        return numbered.render(current, message.numbers);
    }
    std::optional<std::string> found;
    forEachEntry(current, [&](std::string_view name, const auto& value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Strings::Text>) {
            if (!found && name == message.key) found = value;
        }
    });
    return found.value_or(message.text);
}

std::string localizeMessage(std::string_view message) {
    const Strings& english = stringTable("en");
    const Strings& current = currentStrings();
    if (&current == &english) return std::string(message);

    const std::vector<const std::string*> englishTexts = errorTexts(english);
    for (std::size_t i = 0; i < englishTexts.size(); ++i) {
        if (*englishTexts[i] == message) return *errorTexts(current)[i];
    }
    const std::vector<long long> samples{firstSample, secondSample};
    for (const NumberedMessage& numbered : numberedMessages()) {
        const std::vector<std::string> pieces = piecesAround(numbered.render(english, samples));
        if (auto numbers = numbersBetween(message, pieces); numbers && numbers->size() == pieces.size() - 1) {
            numbers->resize(2, 0);
            return numbered.render(current, *numbers);
        }
    }
    return std::string(message);
}

}  // namespace zuno
