#pragma once

// Headings, labels, messages and progress: ScreenHeader, Eyebrow, Badge, TmdbLogo, Wordmark,
// StateMessage and MBanner (announced as live regions), Spinner, ProgressRing, ProgressBarM,
// and ProfileAvatar.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include "ui/controls/buttons.h"
#include "ui/controls/icon_view.h"

namespace zuno {

enum class Tone { neutral, error, warning };

IconName toneIcon(Tone tone);
std::uint32_t toneColor(Tone tone);

class ScreenHeader : public Gtk::Box {
public:
    ScreenHeader(const std::string& title, const std::string& subtitle, double windowWidth);
    void setWindowWidth(double windowWidth);

private:
    Gtk::Label title_, subtitle_;
    Glib::RefPtr<Gtk::CssProvider> size_;
};

class Eyebrow : public Gtk::Box {
public:
    Eyebrow(const std::string& text, std::uint32_t color, bool dot);

private:
    Gtk::DrawingArea dot_;
    Gtk::Label label_;
    Glib::RefPtr<Gtk::CssProvider> color_;
};

class Badge : public Gtk::Label {
public:
    explicit Badge(const std::string& text);
};

// The metadata source's logo, labelled "TMDB" for assistive technology.
class TmdbLogo : public Gtk::DrawingArea {
public:
    explicit TmdbLogo(int height = 16);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    int height_;
};

// The product name in the wordmark style, hidden from assistive technology.
class Wordmark : public Gtk::Label {
public:
    Wordmark();
};

class StateMessage : public Gtk::Box {
public:
    StateMessage(Tone tone, const std::string& title, const std::string& body);
    // Buttons in a wrap 12 pixels apart; not owned.
    void addAction(Gtk::Widget& button);

private:
    Gtk::Box tile_{Gtk::ORIENTATION_HORIZONTAL};
    MIcon icon_;
    Gtk::Label title_, body_;
    Gtk::FlowBox actions_;
};

class MBanner : public Gtk::Box {
public:
    MBanner(Tone tone, const std::string& title, const std::string& body);
    // An optional button at the end; not owned.
    void setAction(Gtk::Widget& button);

private:
    MIcon icon_;
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_, body_;
};

class Spinner : public Gtk::DrawingArea {
public:
    explicit Spinner(int size = 36);
    ~Spinner() override;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    void on_unmap() override;

private:
    int size_;
    guint tick_ = 0;
    double phase_ = 0;
};

class ProgressRing : public Gtk::DrawingArea {
public:
    explicit ProgressRing(int size = 22);
    void setValue(double value);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    double value_ = 0;
};

class ProgressBarM : public Gtk::DrawingArea {
public:
    // An empty value draws the indeterminate bar.
    ProgressBarM(std::optional<double> value, int height, std::uint32_t color, std::uint32_t track);
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return value_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    void on_unmap() override;

private:
    std::optional<double> value_;
    std::uint32_t color_, track_;
    guint tick_ = 0;
    double phase_ = 0;
};

class ProfileAvatar : public Gtk::DrawingArea {
public:
    ProfileAvatar(int face, int color, int size, double radius);
    void setAvatar(int face, int color);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    int face_, color_;
    int size_;
    double radius_;
};

}  // namespace zuno
