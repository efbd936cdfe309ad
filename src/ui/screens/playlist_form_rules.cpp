/*
 * Works out the form that follows from an edit of the address, and flattens a form into one string
 * so that two states can be compared. Both functions work on values and keep no state.
 */
#include "ui/screens/playlist_form_rules.h"

#include "base/text.h"
#include "data/providers/m3u/m3u_urls.h"

namespace zuno {

PlaylistInput PlaylistFormRules::addressChanged(PlaylistInput form, std::string_view text) {
    // Lengths as the text field counts them, in UTF-16 code units.
    if (text::utf16Length(text) < text::utf16Length(form.url) + 2) {
        form.url = std::string(text);
        return form;
    }
    // With 8 units in form.url, a text of 9 counts as typing and one of 10 gets here.
    const PastedForm pasted =
        M3uUrls::applyPasted(PastedForm{form.type, form.url, form.username, form.password}, text);
    form.type = pasted.type;
    form.url = pasted.url;
    form.username = pasted.username;
    form.password = pasted.password;
    return form;
}

std::string PlaylistFormRules::guardedText(const PlaylistInput& form) {
    std::string text;
    for (const std::string* part : {&form.name, &form.url, &form.username, &form.password}) {
        text += *part;
        // The separator keeps "ab" and "c" distinct from "a" and "bc".
        text += '\0';
    }
    text += form.allowHttp ? "true" : "false";
    text += '\0';
    text += std::to_string(static_cast<int>(form.type));
    text += '\0';
    if (form.file) text += form.file->name;
    return text;
}

}  // namespace zuno
