// Outside web addresses: only absolute https addresses with a host reach the browser.

#include "ui/desktop/web_address.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

namespace zuno {
namespace {

// Runs a table of address strings through the check that decides what may open, where a returned
// value means yes and an empty optional means no. It then compares one returned text exactly, and
// last calls the opening function itself with a refused address.
TEST(WebAddress, OnlyHttpsAddressesWithAHostAreOpened) {
    const struct {
        const char* address;
        bool opens;
    } rows[] = {
        {"https://www.themoviedb.org/person/500", true},
        {"HTTPS://example.com/trailer?v=1#t=10", true},
        {"https://[2001:db8::1]:8443/page", true},
        {"http://example.com/page", false},
        {"file:///etc/passwd", false},
        {"smb://server/share/file", false},
        {"zuno://pair?code=1", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"mailto:someone@example.com", false},
        {"ftp://example.com/file", false},
        {"https://", false},
        {"https:///path-without-host", false},
        {"//example.com/scheme-relative", false},
        {"/relative/path", false},
        {"", false},
        {" https://example.com/leading-space", false},
        {"https://example.com/line\nbreak", false},
        {"https://exa mple.com/", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(openableWebAddress(row.address).has_value(), row.opens) << row.address;
    }
    // The result is not always the input: the scheme comes back in lower case, while the host and
    // path keep their capitals.
    EXPECT_EQ(openableWebAddress("HTTPS://Example.com/a"), "https://Example.com/a");

    // A refused address never reaches the desktop.
    Gtk::Window window;
    // The caller learns of the refusal from the false result.
    EXPECT_FALSE(openWebAddress(window, "file:///etc/passwd"));
}

}  // namespace
}  // namespace zuno
