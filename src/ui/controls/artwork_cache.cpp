/*
 * Loads pictures through three levels, each tried only when the one before has nothing: memory,
 * the disk folder, the transport. A picture found at a lower level is put into memory by
 * remember(), which also evicts the least recently used one. The map and the recency list hold the
 * same addresses and must change together. Failures come back as a null picture, not as an
 * exception from the decoder or the transport call.
 */
#include "ui/controls/artwork_cache.h"

#include <fstream>
#include <sstream>

#include <gdkmm/pixbufloader.h>
#include <glib.h>

#include "base/io_transport.h"

namespace zuno {

namespace {

// Empty, corrupt and truncated data all give null. readFile() returns an empty string for a file
// it cannot open, so callers handle a missing file and a bad one alike.
Glib::RefPtr<Gdk::Pixbuf> decode(const std::string& bytes) {
    if (bytes.empty()) return {};
    try {
        auto loader = Gdk::PixbufLoader::create();
        loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
        // Closing the loader marks the end of the data; a picture that is cut short raises here.
        loader->close();
        return loader->get_pixbuf();
    } catch (const Glib::Error&) {
        return {};
    }
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

ArtworkCache& ArtworkCache::instance() {
    static ArtworkCache cache;
    return cache;
}

ArtworkCache::ArtworkCache()
    : diskDir_(std::filesystem::path(g_get_user_cache_dir()) / "com.morvane.apps.zuno" / "artwork") {}

bool ArtworkCache::loadable(const std::string& address) {
    return address.rfind("file:", 0) == 0 || address.rfind("http://", 0) == 0 ||
           address.rfind("https://", 0) == 0;
}

// The SHA-256 digest in hex gives any address a file name of fixed length without slashes. GLib
// allocates the string, so it is freed once the path has copied it.
std::filesystem::path ArtworkCache::diskPath(const std::string& address) const {
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, address.c_str(), address.size());
    std::filesystem::path path = diskDir_ / digest;
    g_free(digest);
    return path;
}

Glib::RefPtr<Gdk::Pixbuf> ArtworkCache::cached(const std::string& address) const {
    auto found = entries_.find(address);
    return found == entries_.end() ? Glib::RefPtr<Gdk::Pixbuf>() : found->second.picture;
}

void ArtworkCache::clearMemory() {
    entries_.clear();
    order_.clear();
}

void ArtworkCache::remember(const std::string& address, Glib::RefPtr<Gdk::Pixbuf> picture) {
    // An address may already be present, for example when two loads of it were waiting on the
    // transport together. The old list node goes too, or the list would name the address twice.
    if (auto found = entries_.find(address); found != entries_.end()) {
        order_.erase(found->second.position);
        entries_.erase(found);
    }
    order_.push_front(address);
    entries_.emplace(address, Entry{std::move(picture), order_.begin()});
    while (entries_.size() > kMemoryLimit) {
        // The map entry goes first because its key is read from the list's last node. Adding a
        // 257th picture drops one.
        entries_.erase(order_.back());
        order_.pop_back();
    }
}

Task<Glib::RefPtr<Gdk::Pixbuf>> ArtworkCache::load(std::string address) {
    if (!loadable(address)) co_return Glib::RefPtr<Gdk::Pixbuf>();
    if (auto found = entries_.find(address); found != entries_.end()) {
        // Splicing moves the node to the front without invalidating the iterator stored in the
        // entry.
        order_.splice(order_.begin(), order_, found->second.position);
        co_return found->second.picture;
    }

    Glib::RefPtr<Gdk::Pixbuf> picture;
    if (address.rfind("file:", 0) == 0) {
        gchar* filename = g_filename_from_uri(address.c_str(), nullptr, nullptr);
        if (filename != nullptr) {
            picture = decode(readFile(filename));
            g_free(filename);
        }
    } else {
        const auto onDisk = diskPath(address);
        picture = decode(readFile(onDisk));
        // A disk file that does not decode counts as a miss, so it is fetched again and replaced.
        if (!picture && transport_ != nullptr) {
            HttpRequest request;
            request.url = address;
            request.binaryBody = true;
            request.timeout = std::chrono::seconds(20);
            std::string body;
            try {
                HttpResponse response = co_await transport_->call(std::move(request));
                if (response.statusCode >= 200 && response.statusCode < 300) body = std::move(response.body);
            } catch (const std::exception&) {
                // A picture that cannot be fetched leaves the placeholder in place.
            }
            picture = decode(body);
            // Only data that decoded reaches the disk, so an error page sent with status 200 is
            // not cached as a picture.
            if (picture) {
                std::error_code ignored;
                std::filesystem::create_directories(diskDir_, ignored);
                // Written under a temporary name and renamed, so a reader never sees half a file.
                const auto partial = onDisk.string() + ".part";
                {
                    // The inner scope closes the stream, flushing it before the rename.
                    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
                    out.write(body.data(), static_cast<std::streamsize>(body.size()));
                }
                std::filesystem::rename(partial, onDisk, ignored);
            }
        }
    }
    // Failures are not remembered, so the next load of the address tries again.
    if (picture) remember(address, picture);
    co_return picture;
}

}  // namespace zuno
