#pragma once

// The pure rules of the sync screen's forms: what the code field keeps, when each button is
// enabled, when the leave guard is armed, the key that rebuilds a step, and the texts of the
// pairing view that are built from the pairing state. No widgets.

#include <optional>
#include <string>
#include <string_view>

#include "data/sync/sync_status.h"

namespace zuno {

class SyncFormRules {
public:
    static constexpr std::size_t codeMaxDigits = 10;
    static constexpr std::size_t codeMinDigits = 6;
    static constexpr std::size_t passphraseMinLength = 8;

    // The digits of a typed code, at most 10: ASCII digits as they are, Arabic-Indic
    // (U+0660 … U+0669) and Eastern Arabic-Indic (U+06F0 … U+06F9) digits as ASCII; everything
    // else (spaces, dashes, letters) dropped.
    static std::string codeDigits(std::string_view typed);
    static bool canVerify(std::string_view code, bool busy);
    static bool canSendCode(std::string_view email, bool busy);
    // At least 8 characters (UTF-16 code units) and both fields equal.
    static bool canCreatePassphrase(std::string_view passphrase, std::string_view repeat, bool busy);
    // The repeat field says the passphrases differ: it is not empty and not equal.
    static bool passphraseMismatch(std::string_view passphrase, std::string_view repeat);
    // Any of the step's texts holds something (the email after trimming).
    static bool hasTypedText(std::string_view email, std::string_view code, std::string_view passphrase,
                             std::string_view repeat);
    // "{phase}:{passphraseExists}:{email in codeSent, else empty}": a new key starts the step
    // afresh with empty fields.
    static std::string stepKey(const SyncStatus& status);

    // The verification address as the visit text shows it: without "http://" or "https://".
    static std::string visitAddress(std::string_view verificationUrl);
    // What a screen reader says for a new code: heading, ". ", scan hint, " ", visit text, " ",
    // then the code's characters separated by spaces (its dash left out).
    static std::string codeAnnouncement(std::string_view heading, std::string_view scanHint,
                                        std::string_view visitText, std::string_view code);
};

}  // namespace zuno
