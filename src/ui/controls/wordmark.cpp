/*
 * Reads its text once, at construction, and gives the accessible object an empty name.
 */
#include "ui/controls/wordmark.h"

#include "ui/strings/strings.h"
#include "ui/theme/theme.h"

namespace zuno {

Wordmark::Wordmark() : Gtk::Label(currentStrings().appName) {
    get_style_context()->add_class(theme::kWordmark);
    get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);
    get_accessible()->set_name("");
}

}  // namespace zuno
