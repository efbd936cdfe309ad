#include "ui/language_switch.h"

#include <clocale>
#include <cstdlib>

#include <gtk/gtk.h>
#include <libintl.h>

#include "ui/strings/languages.h"
#include "ui/strings/strings.h"

namespace zuno {

namespace {

// GTK's texts come from gettext, which takes the language from LANGUAGE unless the message
// locale is plain "C"; a C-locale process (a bare session, a test) moves to C.UTF-8 so that
// LANGUAGE counts. Naming the text domain again makes gettext drop the translations it found
// for the previous language.
void useGtkTranslations(std::string_view code) {
    setenv("LANGUAGE", std::string(code).c_str(), 1);
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    std::string locale = messages != nullptr ? messages : "C";
    if (locale == "C" || locale == "POSIX") locale = "C.UTF-8";
    if (std::setlocale(LC_MESSAGES, locale.c_str()) == nullptr) std::setlocale(LC_MESSAGES, "");
    textdomain(textdomain(nullptr));
}

void relayout(GtkWidget* widget) {
    gtk_widget_queue_resize(widget);
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer) { relayout(child); }, nullptr);
    }
}

}  // namespace

std::string applyLanguage(std::string_view code) {
    // The device's own preference is read before LANGUAGE changes below.
    deviceLocales();
    const std::string used = selectStrings(code);
    useGtkTranslations(used);
    // Widgets that never chose a direction follow the default; GTK tells each of them.
    gtk_widget_set_default_direction(languageInfo(used).rightToLeft ? GTK_TEXT_DIR_RTL : GTK_TEXT_DIR_LTR);
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) relayout(GTK_WIDGET(item->data));
    g_list_free(windows);
    return used;
}

}  // namespace zuno
