#pragma once

// The display names of track languages in the current interface language, as the table
// languageName() reads. Main loop.

#include "player/track_language.h"

namespace zuno {

LanguageNameTable currentTrackLanguageNames();

}  // namespace zuno
