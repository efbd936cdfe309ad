/*
 * Maps a tone to its icon and colour; neutral leaves each switch and takes the info icon and
 * secondary text colour after it.
 */
#include "ui/controls/tone.h"

#include "ui/theme/palette.h"

namespace zuno {

IconName toneIcon(Tone tone) {
    switch (tone) {
    case Tone::error: return IconName::alert;
    case Tone::warning: return IconName::warning;
    case Tone::neutral: break;
    }
    return IconName::info;
}

std::uint32_t toneColor(Tone tone) {
    switch (tone) {
    case Tone::error: return palette::danger;
    case Tone::warning: return palette::warning;
    case Tone::neutral: break;
    }
    return palette::secondaryText;
}

}  // namespace zuno
