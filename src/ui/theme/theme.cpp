/*
 * Builds the GTK style sheet as one string and installs it on a screen as a CSS provider. Small
 * helpers turn colours, sizes and text styles into CSS text, and css() strings their results
 * together rule by rule. The class-name functions are shared by both sides: css() names its
 * generated rules with them, and widgets call them to get a class that has such a rule. The order
 * of the rules carries meaning, since of two equally specific rules the later one wins.
 * installTheme() remembers one provider per screen, and the scale it applied last is what
 * textScale() reports.
 */
#include "ui/theme/theme.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "ui/theme/fonts.h"

namespace zuno::theme {

namespace {

double installedScale = 1.0;

std::string px(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2fpx", value);
    return buffer;
}

std::string c(std::uint32_t argb) { return cssColor(argb); }

// Returns bare declarations that end in a semicolon, so callers can append more or place it after
// their own. Only the size follows the scale: at scale 2 the eyebrow style goes from 12 to 24
// pixels while its letter spacing stays 1.4. The style's lineHeight is not emitted.
std::string fontRule(const type::TextStyle& style, double scale) {
    // GTK 3 has no line-height; the spacing between lines of a wrapped label comes from Pango.
    return std::string("font-family: ") + type::fontFamilyCss(style.family) +
           "; font-weight: " + std::to_string(style.weight) +
           "; font-size: " + px(style.size * scale) +
           "; letter-spacing: " + px(style.letterSpacing) + ";";
}

// Colours of a button kind: background, hover background, foreground.
struct KindColors {
    // Used as a second class beside zuno-button, so "primary" becomes the selector
    // .zuno-button.primary.
    const char* name;
    std::uint32_t background;
    std::uint32_t hover;
    std::uint32_t foreground;
};

// Ghost has alpha 0 at rest, so whatever lies behind it shows through. Glass and destructive are
// translucent, which lets the surface below tint them: opacity 0.12 becomes 0.12 × 255 + 0.5 =
// 31.1, cut to alpha 31.
constexpr KindColors kKinds[] = {
    {"primary", palette::accentStrong, 0xFFE8335A, palette::white},
    {"secondary", palette::raised, palette::line, palette::softText},
    {"ghost", 0x00000000, palette::line, palette::mutedText},
    {"glass", palette::withOpacity(palette::white, 0.12), palette::withOpacity(palette::white, 0.2),
     palette::softText},
    {"destructive", palette::withOpacity(palette::danger, 0.14),
     palette::withOpacity(palette::danger, 0.22), palette::danger},
};

}  // namespace

// Splits the word into its four bytes and picks the form by alpha: 0xFF0B0D13 is opaque and
// becomes "#0b0d13", while any lower alpha is divided by 255 for the rgba() form. Three decimals
// keep neighbouring alpha values apart, as one step is about 0.0039.
std::string cssColor(std::uint32_t argb) {
    const unsigned alpha = (argb >> 24) & 0xFF;
    const unsigned red = (argb >> 16) & 0xFF;
    const unsigned green = (argb >> 8) & 0xFF;
    const unsigned blue = argb & 0xFF;
    // The longest result, an rgba() with three-digit channels, takes 26 characters and the
    // terminator.
    char buffer[48];
    if (alpha == 0xFF) {
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", red, green, blue);
    } else {
        std::snprintf(buffer, sizeof buffer, "rgba(%u, %u, %u, %.3f)", red, green, blue,
                      alpha / 255.0);
    }
    return buffer;
}

// css() names the rules of the fixed styles through this function too, so changing the prefix here
// moves widgets and sheet together.
std::string styleClass(const type::TextStyle& style) { return std::string("zuno-") + style.name; }

namespace {

// Bounds both the clamp in radiusClass() and the loop in css(), so each class that radiusClass()
// can return has a rule.
constexpr int kMaxRadius = 48;

// The palette's colours, for the text-colour classes.
constexpr std::uint32_t kForegrounds[] = {
    palette::ink,           palette::panel,        palette::raised,     palette::line,
    palette::raisedStrong,  palette::border,       palette::text,       palette::softText,
    palette::mutedText,     palette::secondaryText, palette::faintText, palette::disabled,
    palette::accent,        palette::accentStrong, palette::accentLight, palette::danger,
    palette::dangerLight,   palette::success,      palette::warning,    palette::white};

// Rounding to whole pixels turns a continuous width into a short list of sizes, so the sheet can
// hold one rule for each. A width of 1320 gives 27.5 and rounds to 28.
int headlineSize(double windowWidth) { return static_cast<int>(std::lround(type::headline(windowWidth).size)); }

}  // namespace

// The alpha byte is part of the name: the accent gives "zuno-fg-ffff385c", but the accent at half
// opacity gives "zuno-fg-80ff385c", for which the sheet has no rule.
std::string foregroundClass(std::uint32_t argb) {
    char name[32];
    std::snprintf(name, sizeof name, "zuno-fg-%08x", argb);
    return name;
}

// Rounds first and clamps afterwards: 11.5 gives 12, 60 gives 48 and a negative radius gives 0.
std::string radiusClass(double radius) {
    // lround returns long and std::clamp needs one type for its three arguments, hence the cast
    // and the 0L.
    const long whole = std::clamp(std::lround(radius), 0L, static_cast<long>(kMaxRadius));
    return "zuno-radius-" + std::to_string(whole);
}

// Widths that round to the same size share a class: 1440 and 1450 both give 30.
std::string headlineClass(double windowWidth) { return "zuno-headline-" + std::to_string(headlineSize(windowWidth)); }

// The result depends on the scale alone. Font sizes are multiplied by it, while paddings, radii
// and minimum heights stay fixed; those heights are lower bounds, so larger text can still stretch
// a control. Later blocks lean on earlier ones being overridden, so moving a rule can change the
// look without any change to its text.
std::string css(double scale) {
    std::string s;
    // The body goes in unchanged, so separating the declarations with semicolons is up to the
    // caller.
    auto rule = [&s](const std::string& selector, const std::string& body) {
        s += selector + " { " + body + " }\n";
    };
    const std::string manrope = std::string("font-family: ") +
                                type::fontFamilyCss(type::Family::manrope) + ";";

    // Base: dark canvas, default font, no theme decorations we do not draw ourselves.
    rule("window, ." + std::string(kPage), "background-color: " + c(palette::ink) +
                                               "; color: " + c(palette::text) + "; " + manrope +
                                               " font-size: " + px(16 * scale) + ";");
    // The universal selector has the lowest specificity, so rules further down can override it,
    // yet it still beats the desktop theme because this provider has a higher priority.
    rule("*", "outline-style: none; -gtk-outline-radius: 0; text-shadow: none; "
              "-gtk-icon-shadow: none;");
    // Labels take the colour of the control around them, which is how a hover, selected or focus
    // colour set on a button reaches its text. Any class rule on the label itself outranks this
    // one.
    rule("label", "color: inherit;");
    rule("label selection", "background-color: " + c(palette::withOpacity(palette::accent, 0.4)) +
                                "; color: " + c(palette::text) + ";");
    rule("tooltip, tooltip.background",
         "background-color: " + c(palette::line) + "; border-radius: 8px; border: none; "
         "box-shadow: none;");
    rule("tooltip label", fontRule(type::labelSmall, scale) + " color: " + c(palette::text) + ";");
    rule("scrollbar", "background: transparent; border: none;");
    rule("scrollbar slider", "min-width: 6px; min-height: 6px; border-radius: 10px; border: none; "
                             "background-color: " + c(palette::line) + ";");
    rule("scrollbar trough", "background: transparent; border: none;");

    for (const auto& style : type::fixedStyles()) {
        rule("." + styleClass(style), fontRule(style, scale));
    }
    rule("." + std::string(kWordmark), fontRule(type::wordmark, scale) + " color: " +
                                           c(palette::text) + ";");
    rule(".zuno-secondary-text", "color: " + c(palette::secondaryText) + ";");
    rule(".zuno-muted-text", "color: " + c(palette::mutedText) + ";");
    rule(".zuno-faint-text", "color: " + c(palette::faintText) + ";");
    rule(".zuno-accent-text", "color: " + c(palette::accentLight) + ";");
    rule(".zuno-danger-light", "color: " + c(palette::dangerLight) + ";");

    // Surfaces: the focusable base of every control. Hover uses the line colour; the key-mode
    // highlight is a white fill, ink content and two shadows.
    const std::string surface = "." + std::string(kSurface);
    // Clears what the desktop theme gives its own controls. It has the weight of a single class,
    // the same as .zuno-button or .zuno-chip below, so those replace its padding, radius and
    // minimum sizes just by coming later.
    rule(surface, "background-image: none; background-color: transparent; border: none; "
                  "box-shadow: none; border-radius: 12px; padding: 0; min-height: 0; "
                  "min-width: 0; color: " + c(palette::text) +
                  "; transition: all 90ms ease-out;");
    // The mode class sits on an ancestor, so this two-class selector outranks the 90 ms transition
    // above.
    rule("." + std::string(kKeyMode) + " " + surface, "transition: all 150ms ease-out;");
    // A pseudo-class weighs as much as a class, so this beats one-class backgrounds but loses to
    // later two-class rules such as .zuno-tab.selected.
    rule(surface + ":hover", "background-color: " + c(palette::line) + ";");
    // Three parts in the selector, so the hover fill above is undone whatever the order.
    rule(surface + ".zuno-plain:hover, " + surface + ".zuno-selectable:hover",
         "background-color: transparent;");
    rule(surface + ":disabled", "opacity: 0.45;");
    rule(surface + ".busy:disabled", "opacity: 0.8;");
    // The press is drawn as a background image with two equal stops, a flat 22 % black layer, so
    // it darkens whichever background colour the control has at that moment.
    rule(surface + ":active", "background-image: linear-gradient(rgba(0, 0, 0, 0.22), "
                              "rgba(0, 0, 0, 0.22));");
    // Weighs the same as the :hover rule and follows it, so a focused surface stays white under
    // the pointer. The border only turns transparent and keeps its width, so the content does not
    // shift.
    rule(surface + "." + kKeyFocus,
         "background-color: #ffffff; color: " + c(palette::ink) +
             "; border-color: transparent; box-shadow: 0 0 0 4px rgba(255, 255, 255, 0.16), "
             "0 10px 24px rgba(0, 0, 0, 0.45);");
    // 17 is the default radius of 12 plus the 5 of padding, which keeps the outer corner
    // concentric with a 12-pixel corner inside.
    rule(surface + ".zuno-selectable", "padding: 5px; border-radius: 17px;");
    // Takes back the white fill and the shadows; the ink text colour of the general focus rule
    // still applies.
    rule(surface + ".zuno-selectable." + kKeyFocus,
         "background-color: transparent; box-shadow: none;");

    // Buttons.
    rule(".zuno-button", "padding: 0 18px; min-height: 44px;" + fontRule(type::label, scale));
    // Its size and weight override those that the base button rule took from the label style.
    rule(".zuno-button.large", "min-height: 50px; padding: 0 22px; font-size: " + px(16 * scale) +
                                   "; font-weight: 800;");
    rule(".zuno-button.small", "min-height: 36px; padding: 0 15px; font-size: " + px(14 * scale) + ";");
    // Ties with the padding of .large and .small and wins by coming after them. The minimum width
    // equals the button's minimum height; the next two rules repeat that match for the other
    // sizes.
    rule(".zuno-button.icon-only", "padding: 0; min-width: 44px;");
    rule(".zuno-button.icon-only.large", "min-width: 50px;");
    rule(".zuno-button.icon-only.small", "min-width: 36px;");
    for (const auto& kind : kKinds) {
        const std::string k = ".zuno-button." + std::string(kind.name);
        rule(k, "background-color: " + c(kind.background) + "; color: " + c(kind.foreground) + ";");
        rule(k + ":hover", "background-color: " + c(kind.hover) + ";");
    }
    // Follows the kinds because it weighs the same as their resting rules and has to replace their
    // colours.
    rule(".zuno-button.selected", "background-color: " +
                                      c(palette::withOpacity(palette::accent, 0.16)) +
                                      "; color: " + c(palette::accentLight) + ";");
    // Repeats the fill of the surface's focus rule, since the kind and selected rules above weigh
    // the same and would otherwise win by position.
    rule(".zuno-button." + std::string(kKeyFocus), "background-color: #ffffff; color: " +
                                                       c(palette::ink) + ";");
    rule(".zuno-button.primary." + std::string(kKeyFocus), "color: " + c(palette::accentStrong) + ";");
    // The count of pending downloads beside the top bar's downloads button.
    rule(".zuno-count-pill", "background-color: " + c(palette::accentStrong) + "; color: " + c(palette::white) +
                                 "; border-radius: 10px; padding: 0 7px;" + fontRule(type::labelSmall, scale));

    // Round buttons over video and artwork.
    rule(".zuno-round", "border-radius: 999px; padding: 0; background-color: " +
                            c(palette::withOpacity(palette::white, 0.14)) + "; color: " +
                            c(palette::white) + ";");
    rule(".zuno-round:hover", "background-color: " + c(palette::withOpacity(palette::white, 0.2)) + ";");
    // Equal in weight to the hover rule above and later, so a bare button stays transparent under
    // the pointer.
    rule(".zuno-round.bare", "background-color: transparent;");
    // Over a surface lit white by the key focus (a channel row's buttons).
    rule(".zuno-round.on-light", "background-color: " + c(palette::withOpacity(palette::ink, 0.08)) +
                                     "; color: " + c(palette::ink) + ";");
    rule(".zuno-round.active", "background-color: #ffffff; color: " + c(palette::ink) + ";");
    // The active rule also covers the plain hover rule, so an active button needs a hover colour
    // of its own.
    rule(".zuno-round.active:hover", "background-color: " + c(palette::softText) + ";");
    rule(".zuno-more-button", "background-color: rgba(11, 13, 19, 0.72);");

    // Chips, tabs, rail entries.
    rule(".zuno-chip", "border-radius: 999px; padding: 0 16px; min-height: 38px; border: 1px solid " +
                           c(palette::border) + "; color: " + c(palette::mutedText) + ";" +
                           fontRule(type::label, scale));
    // Changes colours but not the border width, so selecting a chip does not resize it.
    rule(".zuno-chip.selected", "border-color: " + c(palette::accent) + "; background-color: " +
                                    c(palette::withOpacity(palette::accent, 0.16)) + "; color: " +
                                    c(palette::text) + ";");
    // The radius of 14 is the tab's 10 plus the 4 of padding, which keeps both corners concentric.
    rule(".zuno-tab-track", "background-color: " + c(palette::panel) +
                                "; border-radius: 14px; padding: 4px;");
    rule(".zuno-tab", "border-radius: 10px; padding: 0 16px; min-height: 38px; color: " +
                          c(palette::secondaryText) + ";" + fontRule(type::label, scale));
    rule(".zuno-tab.selected", "background-color: " + c(palette::line) + "; color: " +
                                   c(palette::text) + ";");
    rule(".zuno-rail-entry", "padding: 10px 12px; color: " + c(palette::mutedText) + ";" +
                                 fontRule(type::label, scale));
    rule(".zuno-rail-entry.selected", "background-color: " +
                                          c(palette::withOpacity(palette::accent, 0.16)) +
                                          "; color: " + c(palette::text) + ";");
    rule(".zuno-row", "padding: 12px 16px; min-height: 52px;");
    rule(".zuno-row:disabled", "opacity: 0.45;");

    // Text fields.
    rule(".zuno-field-box", "background-color: " + c(palette::panel) +
                                "; border-radius: 12px; border: 1px solid " +
                                c(palette::raisedStrong) + "; min-height: 48px;");
    rule(".zuno-field-box.small", "min-height: 42px;");
    rule(".zuno-field-box.focused", "border: 2px solid #ffffff;");
    // Sets just the colour and follows the focused rule, so a field that is focused and in error
    // has a 2-pixel border in the danger colour.
    rule(".zuno-field-box.error", "border-color: " + c(palette::danger) + ";");
    // The entry is stripped bare because the box around it draws the frame.
    rule(".zuno-field-box entry", "background: transparent; border: none; box-shadow: none; "
                                  "padding: 0; min-height: 0; color: " + c(palette::text) +
                                  "; caret-color: " + c(palette::accent) + ";" +
                                  fontRule(type::body, scale));
    rule(".zuno-field-box entry placeholder", "color: " + c(palette::faintText) + ";");
    rule(".zuno-field-box:disabled", "opacity: 0.45;");

    // Panels, messages, menus, dialogs, badges, the undo bar.
    rule("." + std::string(kMessageTile), "background-color: " + c(palette::raised) +
                                              "; border-radius: 18px;");
    rule(".zuno-banner", "background-color: " + c(palette::raised) + "; border: 1px solid " +
                             c(palette::raisedStrong) + "; border-radius: 14px; padding: 14px 16px;");
    rule(".zuno-badge", "background-color: " + c(palette::line) + "; color: " +
                            c(palette::mutedText) + "; border-radius: 6px; padding: 2px 8px;" +
                            fontRule(type::labelSmall, scale));
    rule(".zuno-dialog", "background-color: " + c(palette::panel) + "; border-radius: 20px; "
                         "padding: 28px; border: 1px solid " + c(palette::line) + ";");
    rule(".zuno-scrim", "background-color: rgba(0, 0, 0, 0.6);");
    rule(".zuno-sheet", "background-color: " + c(palette::panel) + "; border-left: 1px solid " + c(palette::line) + ";");
    // In right-to-left layouts the dividing line moves to the other edge, so the left one has to
    // be cleared here.
    rule(".zuno-sheet:dir(rtl)", "border-left: none; border-right: 1px solid " + c(palette::line) + ";");
    rule(".zuno-menu", "background-color: " + c(palette::panel) + "; border-radius: 12px; border: 1px solid " +
                           c(palette::border) + "; padding: 6px;");
    rule(".zuno-menu-row", "min-height: 44px; padding: 0 12px; border-radius: 8px; color: " +
                               c(palette::text) + ";" + fontRule(type::label, scale));
    rule(".zuno-menu-row.destructive", "color: " + c(palette::danger) + ";");
    // Opacity 1 cancels the fade that disabled surfaces get, leaving the grey text as the sign.
    // Coming after the destructive rule, it also greys out a disabled destructive row.
    rule(".zuno-menu-row:disabled", "color: " + c(palette::disabled) + "; opacity: 1;");
    rule(".zuno-undo-bar", "background-color: " + c(palette::softText) + "; color: " +
                               c(palette::ink) + "; border-radius: 14px; padding: 6px 8px 6px 18px; "
                               "min-height: 52px; box-shadow: 0 10px 24px rgba(0, 0, 0, 0.45);");
    // The bar is light, so the ghost kind's pale text is replaced by a stronger colour.
    rule(".zuno-undo-bar .zuno-button.ghost", "color: " + c(palette::accentStrong) + ";");
    rule(".zuno-section-title", "color: " + c(palette::secondaryText) + ";");

    // Last, so that they win over the controls' own rules.
    for (std::uint32_t colour : kForegrounds) rule("label." + foregroundClass(colour), "color: " + c(colour) + ";");
    // Writes 49 rules, for 0 to 48. With two classes each they outrank the radius of one-class
    // rules such as .zuno-chip, and their late position settles ties such as the one with
    // .zuno-selectable.
    for (int radius = 0; radius <= kMaxRadius; ++radius) {
        rule("." + std::string(kSurface) + "." + radiusClass(radius), "border-radius: " + std::to_string(radius) + "px;");
    }
    // The ends come from widths 0 and one million, which hit the lower and upper clamp of the
    // headline size, so the range follows type::headline().
    for (int size = headlineSize(0); size <= headlineSize(1e6); ++size) {
        // Multiplying by 48 undoes the division in type::headline(): size 30 stands for width
        // 1440, which maps back to 30. If that divisor changes, this factor must change with it,
        // or the class names and sizes drift apart.
        type::TextStyle style = type::headline(size * 48.0);
        style.size = size;
        rule("." + headlineClass(size * 48.0), fontRule(style, scale));
    }
    return s;
}

void installTheme(const Glib::RefPtr<Gdk::Screen>& screen, double scale) {
    // Keyed by the screen's address. The stored provider is needed to remove that same sheet
    // later, and the stored scale to notice a repeated call.
    static std::map<GdkScreen*, std::pair<double, Glib::RefPtr<Gtk::CssProvider>>> installed;
    loadAppFonts();
    auto found = installed.find(screen->gobj());
    if (found != installed.end()) {
        // Compares with a tolerance so that rounding noise in the scale does not rebuild the sheet
        // and restyle the widgets.
        if (std::abs(found->second.first - scale) < 1e-9) return;
        // Without the removal the old sheet would stay active beside the new one at the same
        // priority.
        Gtk::StyleContext::remove_provider_for_screen(screen, found->second.second);
        installed.erase(found);
    }
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css(scale));
    // This priority lies above the desktop theme and below the user's own style sheet, which can
    // therefore still override these rules.
    Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    installed.emplace(screen->gobj(), std::make_pair(scale, provider));
    installedScale = scale;
}

double textScale() { return installedScale; }

}  // namespace zuno::theme
