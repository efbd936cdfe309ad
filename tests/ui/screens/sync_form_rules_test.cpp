// The sync screen's form rules: the code field, the passphrase fields, the leave guard, the
// step key and the pairing texts.

#include "ui/screens/sync_form_rules.h"

#include <string>

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(SyncFormRulesTest, TheCodeFieldKeepsDigitsOfEveryScriptAsAscii) {
    struct Case {
        std::string typed;
        std::string kept;
        bool enablesSignIn;
    };
    // Anything that is not an accepted digit is dropped before the limit of ten is applied, so
    // separators and letters use up no room. The kept code is text, which preserves the leading
    // zero of "012789". Five digits do not enable signing in; six and ten do.
    const Case cases[] = {
        {"123 456", "123456", true},
        {"12-34-5", "12345", false},
        {"abc123def456", "123456", true},
        {"\u0661\u0662\u0663\u0664\u0665\u0666", "123456", true},        // Arabic-Indic
        {"\u06F0\u06F1\u06F2-\u06F7\u06F8\u06F9", "012789", true},      // Eastern Arabic-Indic
        {"12\u0663\u06F4 56", "123456", true},                          // mixed on one keyboard
        {"123456789012", "1234567890", true},                           // at most ten
        {"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16", "", false},            // full-width: not a code digit
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncFormRules::codeDigits(c.typed), c.kept) << c.typed;
        // Takes the filtered digits, not the raw text: "12-34-5" has seven characters but only
        // five digits.
        EXPECT_EQ(SyncFormRules::canVerify(c.kept, false), c.enablesSignIn) << c.typed;
    }
    EXPECT_FALSE(SyncFormRules::canVerify("123456", true)) << "not while busy";
}

TEST(SyncFormRulesTest, PassphrasesNeedEightCharactersAndAMatchingRepeat) {
    struct Case {
        std::string passphrase, repeat;
        bool canCreate, mismatch;
    };
    // The two results are independent. "1234567" twice matches but is too short, so neither flag
    // is set. An empty repeat is no mismatch yet, although creating stays disabled; a repeat that
    // is merely begun already counts as one.
    const Case cases[] = {
        {"12345678", "12345678", true, false},
        {"1234567", "1234567", false, false},
        {"12345678", "1234567", false, true},
        {"12345678", "", false, false},
        {"ééééaaaa", "ééééaaaa", true, false},  // characters, not bytes
        {"ééé", "ééé", false, false},            // six bytes, three characters
        {"", "", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncFormRules::canCreatePassphrase(c.passphrase, c.repeat, false), c.canCreate) << c.passphrase;
        EXPECT_EQ(SyncFormRules::passphraseMismatch(c.passphrase, c.repeat), c.mismatch) << c.passphrase;
    }
    EXPECT_FALSE(SyncFormRules::canCreatePassphrase("12345678", "12345678", true));
}

TEST(SyncFormRulesTest, TheGuardTheSendButtonAndTheStepKey) {
    EXPECT_FALSE(SyncFormRules::hasTypedText("  ", "", "", ""));
    EXPECT_TRUE(SyncFormRules::hasTypedText("a@b", "", "", ""));
    EXPECT_TRUE(SyncFormRules::hasTypedText("", "1", "", ""));
    EXPECT_TRUE(SyncFormRules::hasTypedText("", "", " ", "")) << "a passphrase is not trimmed";
    // The address is judged without its surrounding blanks: blanks alone are nothing to send,
    // while " a@b " is accepted as it stands.
    EXPECT_FALSE(SyncFormRules::canSendCode(" \t", false));
    EXPECT_TRUE(SyncFormRules::canSendCode(" a@b ", false));
    EXPECT_FALSE(SyncFormRules::canSendCode("a@b", true));

    // The key joins phase, passphraseExists ("none" while unset) and the address. The address is
    // set throughout but appears only in codeSent, so the other steps' keys do not depend on it.
    SyncStatus status;
    status.email = "a@b";
    EXPECT_EQ(SyncFormRules::stepKey(status), "signedOut:none:");
    status.phase = SyncPhase::codeSent;
    EXPECT_EQ(SyncFormRules::stepKey(status), "codeSent:none:a@b");
    status.phase = SyncPhase::locked;
    status.passphraseExists = false;
    EXPECT_EQ(SyncFormRules::stepKey(status), "locked:false:");
    status.passphraseExists = true;
    EXPECT_EQ(SyncFormRules::stepKey(status), "locked:true:");
}

TEST(SyncFormRulesTest, PairingTexts) {
    EXPECT_EQ(SyncFormRules::visitAddress("https://sync.example/pair"), "sync.example/pair");
    EXPECT_EQ(SyncFormRules::visitAddress("http://127.0.0.1:9/pair"), "127.0.0.1:9/pair");
    // The dash is dropped and the letters are spaced so that a screen reader spells them out. A
    // full stop is added only after a part without end punctuation: the title gets one, "Scan it."
    // and "Or go to x:" do not.
    EXPECT_EQ(SyncFormRules::codeAnnouncement("Sign in with your phone", "Scan it.", "Or go to x:", "ABCD-EFGH"),
              "Sign in with your phone. Scan it. Or go to x: A B C D E F G H");
}

}  // namespace
}  // namespace zuno
