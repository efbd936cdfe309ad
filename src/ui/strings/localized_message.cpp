/*
 * Finds the text for a message key by trying three sources in turn: the failed-libraries message,
 * the messages built from numbers, then the plain texts of the table in use. A key that none of
 * them matches falls back to the text the message carries. The table is looked up on each call, so
 * a language switch takes effect the next time a message is localized.
 */
#include "ui/strings/localized_message.h"

#include <functional>
#include <optional>
#include <vector>

#include "data/records/error_text.h"
#include "ui/strings/strings.h"

namespace zuno {

namespace {

// A parameterised error message: its key, how many numbers it takes, and how to render it from
// them in a table.
struct NumberedMessage {
    std::string_view key;
    std::size_t numbers;
    std::function<std::string(const Strings&, const std::vector<long long>&)> render;
};

// Built once, on the first call. The table is passed to each renderer instead of being captured,
// so the list stays valid after a language switch. A numbered message without a row here shows its
// fallback text, since forEachEntry does not visit function members.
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
    if (const std::optional<LibrariesFailed> parts = librariesFailedParts(message)) {
        std::vector<std::string> names;
        for (const Library library : parts->libraries) {
            const auto found = current.libraryNames.find(name(library));
            names.push_back(found != current.libraryNames.end() ? found->second : std::string(name(library)));
        }
        // The inner failure is a message with its own key, so it takes the same path and ends up
        // in the same language as the sentence around it.
        return current.errLibrariesFailed(names, localizeUserMessage(parts->failure));
    }
    for (const NumberedMessage& numbered : numberedMessages()) {
        if (numbered.key != message.key) continue;
        // The renderers read fixed positions with at(), which would throw on a short list. A
        // request-limit message with one number instead of two therefore keeps its own text.
        if (message.numbers.size() != numbered.numbers) return message.text;
        return numbered.render(current, message.numbers);
    }
    std::optional<std::string> found;
    forEachEntry(current, [&](std::string_view name, const auto& value) {
        // The visitor is also instantiated for lists and maps, which cannot be assigned to
        // `found`; the compile-time test drops the assignment for them.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Strings::Text>) {
            if (!found && name == message.key) found = value;
        }
    });
    return found.value_or(message.text);
}

}  // namespace zuno
