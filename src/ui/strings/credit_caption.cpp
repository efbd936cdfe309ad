#include "ui/strings/credit_caption.h"

#include <string_view>

#include "ui/strings/format.h"
#include "ui/strings/strings.h"

namespace zuno {

std::string creditCaption(const PersonCredit& credit) {
    const Strings& S = currentStrings();
    std::string roles;
    std::string_view rest = credit.role;
    while (!rest.empty()) {
        const auto cut = rest.find(", ");
        const std::string_view piece = rest.substr(0, cut);
        if (!roles.empty()) roles += ", ";
        roles += S.crewRole(piece);
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 2);
    }
    std::string caption = roles.empty() ? std::string() : format::isolate(roles);
    if (credit.year) caption += (caption.empty() ? "" : " · ") + std::to_string(*credit.year);
    return caption;
}

}  // namespace zuno
