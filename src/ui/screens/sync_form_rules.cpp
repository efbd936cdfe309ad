/*
 * Decides from plain values what the sync forms accept and say, holding no state between calls.
 * Code input passes through codeDigits both for display and for canVerify, so raw and cleaned text
 * give the same answer. The button rules take the busy flag and refuse while it is set.
 */
#include "ui/screens/sync_form_rules.h"

#include "base/text.h"

namespace zuno {
namespace {

// The ASCII digit of one code point, or 0 when it is no digit the field accepts.
char asciiDigit(char32_t c) {
    // The result is a character, so a typed zero gives '0', which is not the 0 that means no
    // digit; U+0665 gives '5'.
    if (c >= U'0' && c <= U'9') return static_cast<char>('0' + (c - U'0'));
    if (c >= 0x0660 && c <= 0x0669) return static_cast<char>('0' + (c - 0x0660));
    if (c >= 0x06F0 && c <= 0x06F9) return static_cast<char>('0' + (c - 0x06F0));
    return 0;
}

}  // namespace

std::string SyncFormRules::codeDigits(std::string_view typed) {
    std::string digits;
    const std::u16string units = text::toUtf16(typed);
    for (char16_t unit : units) {
        if (digits.size() == codeMaxDigits) break;
        // Every accepted digit lies in the basic plane, so code units suffice.
        if (const char digit = asciiDigit(unit)) digits.push_back(digit);
    }
    return digits;
}

// Counts digits, not characters: "123 456" passes with six, "123-45" fails with five.
bool SyncFormRules::canVerify(std::string_view code, bool busy) {
    return !busy && codeDigits(code).size() >= codeMinDigits;
}

bool SyncFormRules::canSendCode(std::string_view email, bool busy) { return !busy && !text::isBlank(email); }

// Length counts UTF-16 units, so four emoji outside the basic plane reach 8; equality compares
// bytes, without normalising.
bool SyncFormRules::canCreatePassphrase(std::string_view passphrase, std::string_view repeat, bool busy) {
    return !busy && text::utf16Length(passphrase) >= passphraseMinLength && passphrase == repeat;
}

// An empty repeat field shows no mismatch, though canCreatePassphrase still refuses it.
bool SyncFormRules::passphraseMismatch(std::string_view passphrase, std::string_view repeat) {
    return !repeat.empty() && repeat != passphrase;
}

// Only the email is trimmed; a passphrase made of spaces counts as typed.
bool SyncFormRules::hasTypedText(std::string_view email, std::string_view code, std::string_view passphrase,
                                 std::string_view repeat) {
    return !text::isBlank(email) || !code.empty() || !passphrase.empty() || !repeat.empty();
}

// The optional has three outcomes, so "not known yet" and "no passphrase" yield different keys.
std::string SyncFormRules::stepKey(const SyncStatus& status) {
    std::string exists = !status.passphraseExists ? "none" : (*status.passphraseExists ? "true" : "false");
    std::string email = status.phase == SyncPhase::codeSent ? status.email.value_or("") : "";
    return std::string(name(status.phase)) + ":" + exists + ":" + email;
}

// Removes one prefix at most, and matches lower case only.
std::string SyncFormRules::visitAddress(std::string_view verificationUrl) {
    for (std::string_view prefix : {std::string_view("https://"), std::string_view("http://")}) {
        if (verificationUrl.starts_with(prefix)) return std::string(verificationUrl.substr(prefix.size()));
    }
    return std::string(verificationUrl);
}

// "AB-12" is spoken as "A B 1 2".
std::string SyncFormRules::codeAnnouncement(std::string_view heading, std::string_view scanHint,
                                            std::string_view visitText, std::string_view code) {
    std::string spelled;
    for (char c : code) {
        if (c == '-') continue;
        if (!spelled.empty()) spelled.push_back(' ');
        spelled.push_back(c);
    }
    return std::string(heading) + ". " + std::string(scanHint) + " " + std::string(visitText) + " " + spelled;
}

}  // namespace zuno
