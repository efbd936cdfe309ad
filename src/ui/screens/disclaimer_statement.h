#pragma once

// DisclaimerStatement: what the disclaimer and about screens both say: ZUNO is a player only,
// brings no content, and the user answers for what they load; with the address of the terms of
// use. A centred column at most 680 pixels wide. Main loop only.

#include <string>

#include <gtkmm/box.h>

namespace zuno {

class DisclaimerStatement : public Gtk::Box {
public:
    DisclaimerStatement();

    // The terms-of-use page fixed when the program was built.
    static std::string termsUrl();
};

}  // namespace zuno
