/*
 * Fills a centred column with a heading and three texts in the current language, the last ending
 * in the address the build supplies. All four share one width limit and differ in type style and
 * colour. The strings are read once, while the widget is built, so one that should show another
 * language has to be built again.
 */
#include "ui/screens/disclaimer_statement.h"

#include "ui/screens/screen_text.h"
#include "ui/strings/strings.h"

#ifndef ZUNO_TERMS_URL
#error "ZUNO_TERMS_URL must be defined by the build"
#endif

namespace zuno {

DisclaimerStatement::DisclaimerStatement() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14) {
    const Strings& s = currentStrings();
    set_halign(Gtk::ALIGN_CENTER);
    // About 680 pixels of body text.
    const TextOptions centred{.centred = true, .maxWidthChars = 64};
    TextOptions heading = centred;
    heading.heading = true;
    pack_start(screenText(s.disclaimerTitle, type::headlineSmall, heading), Gtk::PACK_SHRINK);
    TextOptions body = centred;
    body.colour = "zuno-secondary-text";
    pack_start(screenText(s.disclaimerBody, type::bodyLarge, body), Gtk::PACK_SHRINK);
    pack_start(screenText(s.disclaimerResponsibility, type::bodyLarge, body), Gtk::PACK_SHRINK);
    TextOptions terms = centred;
    terms.colour = "zuno-faint-text";
    // The address reads left to right inside any language.
    pack_start(screenText(s.disclaimerTerms + "\u2066" + termsUrl() + "\u2069", type::labelSmall, terms),
               Gtk::PACK_SHRINK);
}

std::string DisclaimerStatement::termsUrl() { return ZUNO_TERMS_URL; }

}  // namespace zuno
