#pragma once

// Opening outside web addresses in the user's browser. The addresses come from servers (a
// title's or a person's page, a trailer), so only https addresses with a host are ever handed
// to the desktop: never file:, smb:, a custom scheme that some installed program would run, or
// text that is not an address at all. Main loop only.

#include <optional>
#include <string>
#include <string_view>

#include <gtkmm/window.h>

namespace zuno {

// The address as it will be opened (normalised by the URI parser), or none when it may not
// be: anything but an absolute https address with a host, and anything holding white space or
// control characters.
std::optional<std::string> openableWebAddress(std::string_view address);

// Opens `address` in the browser over `window`; false when it is refused or nothing opened it.
bool openWebAddress(Gtk::Window& window, std::string_view address);

}  // namespace zuno
