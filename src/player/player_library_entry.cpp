// The entry point of libzuno-player.so: the engine over libmpv with views that draw through the
// engine's render API.

#include <exception>
#include <memory>
#include <type_traits>

#include "player/mpv_engine.h"
#include "player/player_library.h"
#include "player/video_view.h"

namespace {

class ViewingEngine final : public zuno::MpvEngine {
public:
    std::unique_ptr<zuno::VideoSurface> makeView() override { return std::make_unique<zuno::VideoView>(); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) zuno::PlaybackEngine* zunoPlayerEngine(int interfaceVersion) {
    static_assert(std::is_same_v<decltype(zunoPlayerEngine), zuno::PlayerEntry>);
    if (interfaceVersion != zuno::playerInterfaceVersion) return nullptr;
    try {
        return new ViewingEngine();
    } catch (const std::exception&) {
        return nullptr;
    }
}
