// The real runner class with the real application code, in this process under a virtual X
// server: what the window shows when storage opens and when it cannot.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/zuno_app.h"
#include "runner/my_application.h"

namespace fs = std::filesystem;

namespace {

// GLib reads the user data directory once per process, so main() fixes it below this root and
// each test decides what is at that path.
fs::path testRoot;
fs::path dataHome;

constexpr const char* kStorageFailed =
    "Could not open ZUNO's storage on this computer. Check that the disk is not full, then "
    "restart ZUNO.";

void collectLabels(GtkWidget* widget, std::vector<std::string>& labels) {
    if (GTK_IS_LABEL(widget)) labels.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                collectLabels(child, *static_cast<std::vector<std::string>*>(data));
            },
            &labels);
    }
}

// The texts shown by the application code's view (the window's content, not its title bar).
std::vector<std::string> viewTexts(GtkWindow* window) {
    std::vector<std::string> labels;
    if (GtkWidget* view = gtk_bin_get_child(GTK_BIN(window))) collectLabels(view, labels);
    return labels;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Runs zuno-desktop's application in this process and calls `step` with its window every 50 ms
// until it returns true or 20 seconds have passed; then the window is closed, which ends the
// run. Returns whether `step` was satisfied.
bool runApplicationUntil(std::function<bool(GtkWindow*)> step) {
    struct Poll {
        MyApplication* application;
        std::function<bool(GtkWindow*)> step;
        std::chrono::steady_clock::time_point deadline;
        bool satisfied = false;
    } poll{my_application_new(zuno_app_create_view), std::move(step),
           std::chrono::steady_clock::now() + std::chrono::seconds(20)};

    g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto& p = *static_cast<Poll*>(data);
            GList* windows = gtk_application_get_windows(GTK_APPLICATION(p.application));
            if (windows == nullptr) return G_SOURCE_CONTINUE;
            GtkWindow* window = GTK_WINDOW(windows->data);
            p.satisfied = p.step(window);
            if (!p.satisfied && std::chrono::steady_clock::now() < p.deadline) return G_SOURCE_CONTINUE;
            gtk_widget_destroy(GTK_WIDGET(window));
            return G_SOURCE_REMOVE;
        },
        &poll);

    char program[] = "zuno-desktop";
    char* argv[] = {program, nullptr};
    const int status = g_application_run(G_APPLICATION(poll.application), 1, argv);
    g_object_unref(poll.application);
    EXPECT_EQ(status, 0);
    return poll.satisfied;
}

std::vector<fs::path> filesNamed(const fs::path& root, const std::string& name) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename() == name) found.push_back(entry.path());
    }
    return found;
}

class AppWindow : public testing::Test {
protected:
    void SetUp() override { fs::remove_all(dataHome); }
};

TEST_F(AppWindow, StorageThatCannotBeOpenedLeavesOnlyTheFailureMessage) {
    // The data directory is a regular file, so the application-support directory below it can
    // never be created (a read-only directory would not stop root).
    std::ofstream(dataHome) << "not a directory";

    std::vector<std::string> texts;
    std::string title;
    const bool shown = runApplicationUntil([&](GtkWindow* window) {
        texts = viewTexts(window);
        title = gtk_window_get_title(window) != nullptr ? gtk_window_get_title(window) : "";
        return contains(texts, kStorageFailed);
    });

    EXPECT_TRUE(shown) << "the storage-failure message never appeared";
    EXPECT_EQ(texts, std::vector<std::string>{kStorageFailed}) << "nothing else is shown";
    EXPECT_EQ(title, "ZUNO");
    EXPECT_TRUE(filesNamed(testRoot, "zuno.db").empty());
}

TEST_F(AppWindow, FreshStartPreparesTheWindowAndCreatesTheDatabase) {
    enum class Stage { prepared, shrinking, done } stage = Stage::prepared;
    int width = 0;
    int height = 0;
    std::vector<std::string> texts;
    std::string title;
    GdkRGBA background{};
    GdkRectangle workArea{};
    int x = 0;
    int y = 0;

    const bool finished = runApplicationUntil([&](GtkWindow* window) {
        gtk_window_get_size(window, &width, &height);
        if (stage == Stage::prepared) {
            texts = viewTexts(window);
            if (!contains(texts, "I understand and accept") || width != 1440 || height != 900) return false;
            title = gtk_window_get_title(window);
            gtk_window_get_position(window, &x, &y);
            GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
            gdk_monitor_get_workarea(
                gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface), &workArea);
            GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window));
            GdkRGBA* colour = nullptr;
            gtk_style_context_get(style, GTK_STATE_FLAG_NORMAL, "background-color", &colour, nullptr);
            background = *colour;
            gdk_rgba_free(colour);
            // Asking for less than the minimum size gets the minimum size.
            gtk_window_resize(window, 200, 200);
            stage = Stage::shrinking;
            return false;
        }
        if (width == 800 && height == 560) stage = Stage::done;
        return stage == Stage::done;
    });

    EXPECT_TRUE(finished) << "window at " << width << "x" << height;
    EXPECT_EQ(stage, Stage::done);
    EXPECT_TRUE(contains(texts, "I understand and accept")) << "a fresh start asks for the disclaimer first";
    EXPECT_FALSE(contains(texts, kStorageFailed));
    EXPECT_EQ(title, "ZUNO");
    if (workArea.width >= 1440 && workArea.height >= 900) {
        EXPECT_NEAR(x + 1440 / 2, workArea.x + workArea.width / 2, 1) << "centred across";
        EXPECT_NEAR(y + 900 / 2, workArea.y + workArea.height / 2, 1) << "centred down";
    }
    EXPECT_EQ(static_cast<int>(background.red * 255 + 0.5), 0x0B);
    EXPECT_EQ(static_cast<int>(background.green * 255 + 0.5), 0x0D);
    EXPECT_EQ(static_cast<int>(background.blue * 255 + 0.5), 0x13);
    EXPECT_DOUBLE_EQ(background.alpha, 1.0);
    EXPECT_TRUE(fs::is_regular_file(dataHome / "com.morvane.apps.zuno" / "zuno.db"));
}

}  // namespace

int main(int argc, char** argv) {
    char rootTemplate[] = "/tmp/zuno-app-window-XXXXXX";
    if (g_mkdtemp(rootTemplate) == nullptr) return 2;
    testRoot = rootTemplate;
    dataHome = testRoot / "data";
    g_setenv("XDG_DATA_HOME", dataHome.c_str(), TRUE);
    // The texts checked here are the English ones, whatever this machine's language is.
    g_setenv("LANGUAGE", "en", TRUE);

    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    fs::remove_all(testRoot);
    return status;
}
