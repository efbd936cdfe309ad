#pragma once

// The live library of the provider browser: the channel list (every channel in one virtual list,
// 20 000 is common, with its number, the programme on now and the favourite and guide buttons),
// the preview panel beside it in wide windows, the guide of one channel and the guide dialog of
// narrow windows. The programme on now is looked up in the channel's own guide entry, so a row
// costs a map look-up and a binary search. Main loop only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "state/app_model_state.h"
#include "ui/controls/m_button.h"
#include "ui/controls/media_art.h"
#include "ui/controls/virtual_grid.h"

namespace zuno {

class AppModel;
class LivePreview;
class ModalCard;
class ScreenContext;

// The guide of one channel: its header (unless the owner puts its own in `header()`), then the
// guide's status, now, next and up to eleven more programmes.
class ChannelGuide : public Gtk::Box {
public:
    ChannelGuide(ScreenContext& context, bool ownHeader);
    // Draws the guide of `channel` from `state`; nothing when there is no channel.
    void show(const AppState& state, const std::optional<CatalogItem>& channel);
    Gtk::Box& header() { return header_; }

private:
    ScreenContext& context_;
    bool ownHeader_;
    Gtk::Box header_{Gtk::ORIENTATION_VERTICAL, 8};
    MediaArt logo_{8};
    Gtk::Label title_, hint_;
    Gtk::Box panel_{Gtk::ORIENTATION_VERTICAL, 10};
    std::string shown_;  // what the panel was drawn from
};

class LiveChannels : public Gtk::Box {
public:
    // `preview`: a preview layout (the side panel, the first choice previews); `previewWidth` its
    // width; `rowHeight` the real height of a row (it depends on the layout and the text scale).
    LiveChannels(ScreenContext& context, bool preview, int previewWidth, double rowHeight);
    ~LiveChannels() override;

    // Brings the rows, the shown channel and the panel in line with the model.
    void update(const AppState& state);
    // Back stops a running preview first; true when it did.
    bool stopPreview();
    bool previewing() const { return previewed_.has_value(); }
    bool guideOpen() const { return dialog_ != nullptr; }

    VirtualGrid& list() { return list_; }
    Gtk::Widget* previewPanel() { return panel_.get(); }
    // The live picture at the top of the panel; none outside preview layouts or without a
    // playback engine (the shown channel's logo stands in its place then).
    LivePreview* livePreview() { return livePreview_.get(); }
    std::string shownChannelTitle() const;

private:
    void bindRow(Gtk::Widget& tile, std::size_t index);
    // Binds the rows on show again (the focus stays where it is).
    void refreshRows();
    void choose(std::size_t index);
    void openGuide(std::size_t index);
    // A channel chosen by the user: its id and where it was in the list.
    struct Choice {
        std::string id;
        std::size_t index = 0;
    };
    void showChannel(std::size_t index);
    // Finds `choice` again in the list now (its place may have moved); false when it left.
    bool locate(Choice& choice) const;
    void drawPanel();
    const CatalogItem* shownChannel() const;
    const CatalogItem* itemAt(std::size_t index) const;

    ScreenContext& context_;
    bool preview_;
    double rowHeight_;
    bool firstLayout_ = true;
    std::optional<Choice> previewed_;
    std::optional<Choice> pointed_;
    std::vector<Gtk::Widget*> rows_;  // every row made; the list owns them
    VirtualGrid list_;
    std::unique_ptr<Gtk::Box> panel_;
    std::unique_ptr<MButton> refresh_;
    std::unique_ptr<Gtk::ScrolledWindow> panelScroll_;
    std::unique_ptr<ChannelGuide> panelGuide_;
    std::unique_ptr<LivePreview> livePreview_;
    std::unique_ptr<MediaArt> previewArt_;
    std::unique_ptr<Gtk::Label> previewTitle_, previewHint_;
    ModalCard* dialog_ = nullptr;
    sigc::connection firstScroll_;
    sigc::connection panelMapped_, panelUnmapped_;
};

}  // namespace zuno
