#pragma once

// ArtworkService: the pictures of catalog items, for the screens it is given to. Looks in
// memory first (a bounded cache of decoded pictures), then in the disk cache, then asks the
// transport; local "file:" addresses are read from disk and kept in memory only. Addresses come
// from providers and metadata servers, so every load is bounded: at most a few connections to
// one host at a time (the others wait their turn), a cap on the bytes of a body (a larger one is
// refused as it arrives, or from its announced length), and a cap on the pixels of a decoded
// picture (a larger one is refused from its header, before any pixel memory is taken). Main loop.

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include <gdkmm/pixbuf.h>

#include "base/event_loop.h"
#include "base/task.h"

namespace zuno {

class IoTransport;

class ArtworkService {
public:
    struct Limits {
        int connectionsPerHost = 4;
        std::size_t maxBodyBytes = 16u << 20;    // a large poster is well under 2 MB
        std::size_t maxPixels = 25'000'000;      // 5000 × 5000; about 100 MB decoded
        std::chrono::milliseconds timeout{std::chrono::seconds(20)};
        std::size_t memoryPictures = 256;
    };

    // `transport` (not owned; none: only "file:" addresses load) must outlive the service.
    ArtworkService(IoTransport* transport, std::filesystem::path diskDir, Limits limits);
    ArtworkService(IoTransport* transport, std::filesystem::path diskDir);
    ~ArtworkService();
    ArtworkService(const ArtworkService&) = delete;
    ArtworkService& operator=(const ArtworkService&) = delete;

    // The disk cache of the program: $XDG_CACHE_HOME/com.morvane.apps.zuno/artwork.
    static std::filesystem::path defaultDiskDir();
    // True for the addresses that load: "file:" and "http(s)".
    static bool loadable(const std::string& address);

    // The picture, or null when the address is not loadable, the load or decode failed, or a
    // limit refused it. Destroying the task while it waits for its turn or its bytes gives the
    // turn to the next load at once.
    Task<Glib::RefPtr<Gdk::Pixbuf>> load(std::string address);
    // The picture if it is in memory.
    Glib::RefPtr<Gdk::Pixbuf> cached(const std::string& address) const;

    const Limits& limits() const { return limits_; }
    std::size_t memoryCount() const { return entries_.size(); }
    void clearMemory();
    // File of an address in the disk cache.
    std::filesystem::path diskPath(const std::string& address) const;

    class Turn;

private:
    friend class Turn;
    struct Host {
        int active = 0;
        std::deque<std::shared_ptr<Event>> waiting;
    };

    Task<std::string> fetch(std::string address);
    void remember(const std::string& address, Glib::RefPtr<Gdk::Pixbuf> picture);
    void release(const std::string& host);

    IoTransport* transport_;
    std::filesystem::path diskDir_;
    Limits limits_;
    std::map<std::string, Host> hosts_;
    std::list<std::string> order_;  // most recently used first
    struct Entry {
        Glib::RefPtr<Gdk::Pixbuf> picture;
        std::list<std::string>::iterator position;
    };
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace zuno
