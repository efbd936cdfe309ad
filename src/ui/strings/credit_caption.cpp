/*
 * Turns a person's credit into a caption, translating each role through the given table and
 * isolating the roles but not the year.
 */
#include "ui/strings/credit_caption.h"

#include <string_view>

#include "ui/strings/format.h"

namespace zuno {

std::string creditCaption(const PersonCredit& credit, const Strings& S) {
    std::string roles;
    std::string_view rest = credit.role;
    while (!rest.empty()) {
        const auto comma = rest.find(", ");
        const std::string_view piece = rest.substr(0, comma);
        if (!roles.empty()) roles += ", ";
        roles += S.crewRole(piece);
        // With npos, substr took the whole rest, so this was the last role; npos + 2 would wrap.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 2);
    }
    std::string caption = roles.empty() ? std::string() : format::isolate(roles);
    if (credit.year) {
        if (!caption.empty()) caption += " · ";
        caption += std::to_string(*credit.year);
    }
    return caption;
}

}  // namespace zuno
