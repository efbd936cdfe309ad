#include "ui/theme/fonts.h"

#include <filesystem>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace zuno::theme {

// An installed program reads its fonts from the data folder of its installation, found from
// where the program itself is (not the working directory); a program in the build tree reads them
// next to the sources.
std::string appFontsDir() {
#ifdef ZUNO_INSTALLED_FONTS_FROM_PROGRAM
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto installed = program.parent_path() / ZUNO_INSTALLED_FONTS_FROM_PROGRAM;
        if (std::filesystem::is_directory(installed, error)) return installed.lexically_normal().string();
    }
#endif
    return ZUNO_FONTS_DIR;
}

bool loadAppFonts() {
    static const bool loaded = [] {
        const std::string dir = appFontsDir();
        if (!std::filesystem::is_directory(dir)) return false;
        FcConfig* config = FcConfigGetCurrent();
        if (FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(dir.c_str())) != FcTrue)
            return false;
        // Pango caches the font list it read at start; tell it the configuration changed.
        PangoFontMap* map = pango_cairo_font_map_get_default();
        if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
        return true;
    }();
    return loaded;
}

}  // namespace zuno::theme
