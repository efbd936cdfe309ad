/*
 * Builds the pieces of counted messages for the string tables. A count's plural category picks the
 * word, and join puts number and word together. Arabic has its own function because its forms for
 * 1 and 2 replace the number instead of following it.
 */
#include "ui/strings/message_text.h"

#include "ui/strings/plural_rules.h"

namespace zuno::messageText {

std::string join(std::initializer_list<std::string_view> pieces) {
    // Summing the sizes first lets the text grow without reallocating.
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string text;
    text.reserve(size);
    for (std::string_view piece : pieces) text.append(piece);
    return text;
}

std::string joinList(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text.append(separator);
        text.append(item);
    }
    return text;
}

std::string number(long long n) { return std::to_string(n); }

// The result is a view of the characters behind `words`, which must outlive it. Russian 22 is
// `few`, as 22 % 10 is 2 and 22 is not in 12..14; if that form is empty, or the category has no
// field here, `other` is used.
std::string_view pluralWord(std::string_view language, long long n, const PluralWords& words) {
    std::string_view form;
    switch (PluralRules::category(language, n)) {
    case PluralCategory::one: form = words.one; break;
    case PluralCategory::few: form = words.few; break;
    case PluralCategory::many: form = words.many; break;
    default: break;
    }
    return form.empty() ? words.other : form;
}

std::string countPhrase(std::string_view language, long long n, const PluralWords& words) {
    return join({number(n), " ", pluralWord(language, n, words)});
}

// 103 takes the plural, since 103 % 100 is 3, and 111 the accusative. Zero has no case of its own
// and becomes "0" with the singular.
std::string arabicCount(long long n, std::string_view singular, std::string_view dual, std::string_view plural,
                        std::string_view accusative) {
    switch (PluralRules::category("ar", n)) {
    case PluralCategory::one: return std::string(singular);
    case PluralCategory::two: return std::string(dual);
    case PluralCategory::few: return join({number(n), " ", plural});
    case PluralCategory::many: return join({number(n), " ", accusative.empty() ? singular : accusative});
    default: return join({number(n), " ", singular});
    }
}

}  // namespace zuno::messageText
