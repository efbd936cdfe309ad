// zuno-desktop: the executable the user starts. It finds the application code in
// lib/libzuno-app.so next to itself and runs it in one window.

#include "app/zuno_app.h"
#include "runner/my_application.h"

int main(int argc, char** argv) {
    MyApplication* application = my_application_new(zuno_app_create_view);
    const int status = g_application_run(G_APPLICATION(application), argc, argv);
    g_object_unref(application);
    return status;
}
