/*
 * Maps a button kind to its lower-case string, falling back to "secondary" for a value outside the
 * enumerators.
 */
#include "ui/controls/button_kind.h"

namespace zuno {

std::string_view name(ButtonKind kind) {
    switch (kind) {
    case ButtonKind::primary: return "primary";
    case ButtonKind::secondary: return "secondary";
    case ButtonKind::ghost: return "ghost";
    case ButtonKind::glass: return "glass";
    case ButtonKind::destructive: return "destructive";
    }
    return "secondary";
}

}  // namespace zuno
