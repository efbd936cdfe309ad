#pragma once

// Switches the whole interface to a language on the main loop: the string table, the text
// direction of every window (right to left for Arabic) and the language of GTK's own texts,
// at once and without a restart.

#include <string>
#include <string_view>

namespace zuno {

// An unsupported code becomes "en". Makes that language's table current (currentStrings()),
// sets GTK's default direction from the language's right-to-left flag, makes GTK's own texts
// (text-entry menus, file chooser and the like) come from that language's translations, and
// re-lays out every existing window so it mirrors at once. Screens rebuild their own texts when
// the application model tells them the language changed. Returns the code now in use.
// Call after GTK is initialised (start-up calls it with deviceLanguage() before the first draw).
std::string applyLanguage(std::string_view code);

}  // namespace zuno
