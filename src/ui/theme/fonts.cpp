#include "ui/theme/fonts.h"

#include <filesystem>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace zuno::theme {

std::string appFontsDir() { return ZUNO_FONTS_DIR; }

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
