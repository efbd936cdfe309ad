#pragma once

// The gallery's own captions (its title, section headings and the names of control states) in
// the nine interface languages. Everything the controls themselves show comes from the
// interface's string tables; these few texts exist only in this tool.

#include <string_view>

namespace zuno {

struct GalleryTexts {
    std::string_view title;
    std::string_view subtitle;
    std::string_view buttons;
    std::string_view choices;
    std::string_view rows;
    std::string_view fields;
    std::string_view messages;
    std::string_view avatars;
    std::string_view icons;
    std::string_view tiles;
    std::string_view normal;
    std::string_view hovered;
    std::string_view focused;
    std::string_view pressed;
    std::string_view disabled;
    std::string_view busy;
    std::string_view empty;
    std::string_view error;
    // The screen kit page (--page kit).
    std::string_view kitTitle;
    std::string_view rails;
    std::string_view overlays;
    std::string_view layout;
};

// The captions of a language code; English for any code that is not one of the nine.
const GalleryTexts& galleryTexts(std::string_view code);

}  // namespace zuno
