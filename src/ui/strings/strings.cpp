/*
 * Holds the table in use and its code as one shared pair, which selectStrings changes and the
 * current... functions read. The pair has no lock.
 */
#include "ui/strings/strings.h"

#include "ui/strings/languages.h"
#include "ui/strings/string_tables.h"

namespace zuno {

namespace {

struct CurrentTable {
    const Strings* table = nullptr;
    std::string code = "en";
};

// Built on first use, so the English table is ready however early a caller asks.
CurrentTable& current() {
    static CurrentTable state{&englishStrings(), "en"};
    return state;
}

}  // namespace

const Strings& stringTable(std::string_view code) {
    if (code == "ar") return arabicStrings();
    if (code == "de") return germanStrings();
    if (code == "fr") return frenchStrings();
    if (code == "es") return spanishStrings();
    if (code == "it") return italianStrings();
    if (code == "pt") return portugueseStrings();
    if (code == "ru") return russianStrings();
    if (code == "el") return greekStrings();
    return englishStrings();
}

const Strings& currentStrings() { return *current().table; }

const std::string& currentLanguage() { return current().code; }

const std::string& selectStrings(std::string_view code) {
    CurrentTable& state = current();
    // languageInfo turns an unsupported code into "en" before the table is chosen, so code and
    // table always agree: "xx" stores "en" and selects English.
    state.code = languageInfo(code).code;
    state.table = &stringTable(state.code);
    return state.code;
}

}  // namespace zuno
