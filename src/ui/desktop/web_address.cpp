/*
 * Checks an address byte by byte, then parses it with GLib, and gives the desktop the string
 * rebuilt from the parsed form instead of the caller's text.
 */
#include "ui/desktop/web_address.h"

#include <algorithm>

#include <glib.h>
#include <gtk/gtk.h>

namespace zuno {

std::optional<std::string> openableWebAddress(std::string_view address) {
    if (address.empty() || std::any_of(address.begin(), address.end(), [](char c) {
            // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as
            // control characters without this cast.
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7F;
        })) {
        return std::nullopt;
    }
    const std::string text(address);
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) return std::nullopt;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    std::optional<std::string> openable;
    // The scheme matches in either case; "https:/page" parses but has no host, so it gives none.
    if (scheme != nullptr && g_ascii_strcasecmp(scheme, "https") == 0 && host != nullptr && *host != '\0') {
        gchar* normal = g_uri_to_string(uri);
        openable = normal;
        g_free(normal);
    }
    g_uri_unref(uri);
    return openable;
}

bool openWebAddress(Gtk::Window& window, std::string_view address) {
    const auto openable = openableWebAddress(address);
    if (!openable) return false;
    GError* error = nullptr;
    const bool opened = gtk_show_uri_on_window(window.gobj(), openable->c_str(), GDK_CURRENT_TIME, &error) != 0;
    if (error != nullptr) g_error_free(error);
    return opened;
}

}  // namespace zuno
