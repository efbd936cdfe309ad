#pragma once

// The program's own fonts (Outfit and Noto Kufi Arabic, shipped with it under the SIL Open Font
// Licence) made known to fontconfig, so Pango finds them by family name like installed fonts.

#include <string>

namespace zuno::theme {

// Adds the font folder to fontconfig's application fonts once per process; true when the
// folder was found and added. Main loop, before the first text is laid out.
bool loadAppFonts();

// The folder the program's fonts are read from.
std::string appFontsDir();

}  // namespace zuno::theme
