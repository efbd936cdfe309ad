#pragma once

// The playlist form's rules: an edit of the address field that is a paste (the text grew by at
// least two characters at once) goes through M3uUrls::applyPasted, so a pasted playlist link with
// its account fills the user name and password (or turns an M3U-link form into an Xtream form);
// typing changes only the address. And the text the unsaved-changes guard watches. GTK-free.

#include <string>
#include <string_view>

#include "data/providers/playlist_input.h"

namespace zuno {

class PlaylistFormRules {
public:
    // The form after its address field changed from form.url to `text`.
    static PlaylistInput addressChanged(PlaylistInput form, std::string_view text);
    // Name, address, user name, password, allowHttp, type and file name joined by U+0000.
    static std::string guardedText(const PlaylistInput& form);
};

}  // namespace zuno
