#pragma once

// ArtworkCache: pictures of catalog items fetched once. Looks in memory first (a bounded cache
// of decoded pictures), then in the disk cache under the user's cache directory, then asks the
// transport. Local "file:" addresses are read from disk and kept in memory only. Main loop.

#include <cstddef>
#include <filesystem>
#include <list>
#include <string>
#include <unordered_map>

#include <gdkmm/pixbuf.h>

#include "base/task.h"

namespace zuno {

class IoTransport;

class ArtworkCache {
public:
    static ArtworkCache& instance();

    // The transport used for "http" addresses; without one they fail to load. Not owned.
    void setTransport(IoTransport* transport) { transport_ = transport; }
    IoTransport* transport() const { return transport_; }
    // The disk cache folder (default: $XDG_CACHE_HOME/com.morvane.apps.zuno/artwork).
    void setDiskDir(std::filesystem::path dir) { diskDir_ = std::move(dir); }
    const std::filesystem::path& diskDir() const { return diskDir_; }

    // True for the addresses MediaArt loads: "file:" and "http(s)".
    static bool loadable(const std::string& address);

    // The picture, or null when the address is not loadable or the load or decode failed.
    Task<Glib::RefPtr<Gdk::Pixbuf>> load(std::string address);

    // The picture if it is in memory.
    Glib::RefPtr<Gdk::Pixbuf> cached(const std::string& address) const;

    std::size_t memoryCount() const { return entries_.size(); }
    void clearMemory();

    // File of an address in the disk cache.
    std::filesystem::path diskPath(const std::string& address) const;

private:
    ArtworkCache();
    void remember(const std::string& address, Glib::RefPtr<Gdk::Pixbuf> picture);

    static constexpr std::size_t kMemoryLimit = 256;
    IoTransport* transport_ = nullptr;
    std::filesystem::path diskDir_;
    std::list<std::string> order_;  // most recently used first
    struct Entry {
        Glib::RefPtr<Gdk::Pixbuf> picture;
        std::list<std::string>::iterator position;
    };
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace zuno
