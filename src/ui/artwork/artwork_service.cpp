#include "ui/artwork/artwork_service.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gdkmm/pixbufloader.h>
#include <glib.h>

#include "base/application_id.h"
#include "base/io_transport.h"

namespace zuno {

namespace {

// A picture from its bytes; null when they are not one or it has more than `maxPixels`. The
// size is checked when the header has been read: a loader asked for a size of 0 × 0 stops
// there, before it takes memory for the pixels.
Glib::RefPtr<Gdk::Pixbuf> decode(const std::string& bytes, std::size_t maxPixels) {
    if (bytes.empty()) return {};
    bool refused = false;
    try {
        auto loader = Gdk::PixbufLoader::create();
        loader->signal_size_prepared().connect([&](int width, int height) {
            if (width <= 0 || height <= 0 ||
                static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) > maxPixels) {
                refused = true;
                loader->set_size(0, 0);
            }
        });
        loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
        loader->close();
        return refused ? Glib::RefPtr<Gdk::Pixbuf>() : loader->get_pixbuf();
    } catch (const Glib::Error&) {
        return {};
    }
}

std::string readFile(const std::filesystem::path& path, std::size_t maxBytes) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > maxBytes) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string hostOf(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return {};
    const char* host = g_uri_get_host(uri);
    std::string text = host != nullptr ? host : "";
    const int port = g_uri_get_port(uri);
    if (port > 0) text += ":" + std::to_string(port);
    g_uri_unref(uri);
    return text;
}

// A body that grew past the byte cap.
struct TooLarge : std::runtime_error {
    TooLarge() : std::runtime_error("Picture too large") {}
};

}  // namespace

// One load's turn with its host: held at once when a connection is free, otherwise queued
// until an earlier load of that host hands its turn on. Leaving (done, failed or destroyed)
// hands the turn to the next one waiting, or frees it.
class ArtworkService::Turn {
public:
    Turn(ArtworkService& service, std::string host) : service_(service), host_(std::move(host)) {
        Host& entry = service_.hosts_[host_];
        if (entry.active < service_.limits_.connectionsPerHost) {
            ++entry.active;
            held_ = true;
        } else {
            waiting_ = std::make_shared<Event>();
            entry.waiting.push_back(waiting_);
        }
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() {
        // Handed a turn but gone before it resumed: the turn goes on to the next.
        if (held_ || (waiting_ && waiting_->isSet())) {
            service_.release(host_);
            return;
        }
        if (waiting_) {
            auto& queue = service_.hosts_[host_].waiting;
            queue.erase(std::remove(queue.begin(), queue.end(), waiting_), queue.end());
        }
    }
    Task<void> wait() {
        if (!held_) co_await waiting_->wait();
        held_ = true;
    }

private:
    ArtworkService& service_;
    std::string host_;
    bool held_ = false;
    std::shared_ptr<Event> waiting_;
};

ArtworkService::ArtworkService(IoTransport* transport, std::filesystem::path diskDir, Limits limits)
    : transport_(transport), diskDir_(std::move(diskDir)), limits_(limits) {}

ArtworkService::ArtworkService(IoTransport* transport, std::filesystem::path diskDir)
    : ArtworkService(transport, std::move(diskDir), Limits{}) {}

ArtworkService::~ArtworkService() = default;

std::filesystem::path ArtworkService::defaultDiskDir() {
    return std::filesystem::path(g_get_user_cache_dir()) / applicationId / "artwork";
}

bool ArtworkService::loadable(const std::string& address) {
    return address.rfind("file:", 0) == 0 || address.rfind("http://", 0) == 0 ||
           address.rfind("https://", 0) == 0;
}

std::filesystem::path ArtworkService::diskPath(const std::string& address) const {
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, address.c_str(), address.size());
    std::filesystem::path path = diskDir_ / digest;
    g_free(digest);
    return path;
}

Glib::RefPtr<Gdk::Pixbuf> ArtworkService::cached(const std::string& address) const {
    auto found = entries_.find(address);
    return found == entries_.end() ? Glib::RefPtr<Gdk::Pixbuf>() : found->second.picture;
}

void ArtworkService::clearMemory() {
    entries_.clear();
    order_.clear();
}

void ArtworkService::remember(const std::string& address, Glib::RefPtr<Gdk::Pixbuf> picture) {
    if (auto found = entries_.find(address); found != entries_.end()) {
        order_.erase(found->second.position);
        entries_.erase(found);
    }
    order_.push_front(address);
    entries_.emplace(address, Entry{std::move(picture), order_.begin()});
    while (entries_.size() > limits_.memoryPictures) {
        entries_.erase(order_.back());
        order_.pop_back();
    }
}

void ArtworkService::release(const std::string& host) {
    auto found = hosts_.find(host);
    if (found == hosts_.end()) return;
    Host& entry = found->second;
    if (!entry.waiting.empty()) {
        // The turn passes on; the count of connections stays.
        auto next = std::move(entry.waiting.front());
        entry.waiting.pop_front();
        next->set();
        return;
    }
    if (--entry.active <= 0) hosts_.erase(found);
}

Task<std::string> ArtworkService::fetch(std::string address) {
    Turn turn(*this, hostOf(address));
    co_await turn.wait();
    HttpRequest request;
    request.url = address;
    request.binaryBody = true;
    request.timeout = limits_.timeout;
    const std::size_t cap = limits_.maxBodyBytes;
    // Refused from its announced length when it has one, otherwise as soon as it grows past it.
    request.onHead = [cap](int status, const std::map<std::string, std::string>& headers) {
        if (status < 200 || status >= 300) return false;
        auto length = headers.find("content-length");
        if (length == headers.end()) return true;
        return std::strtoull(length->second.c_str(), nullptr, 10) <= cap;
    };
    std::string body;
    request.onBytes = [&body, cap](std::string_view bytes) {
        if (body.size() + bytes.size() > cap) throw TooLarge();
        body.append(bytes);
    };
    try {
        HttpResponse response = co_await transport_->call(std::move(request));
        if (response.statusCode < 200 || response.statusCode >= 300) body.clear();
    } catch (const std::exception&) {
        // A picture that cannot be fetched, or is too large, leaves the placeholder in place.
        body.clear();
    }
    co_return body;
}

Task<Glib::RefPtr<Gdk::Pixbuf>> ArtworkService::load(std::string address) {
    if (!loadable(address)) co_return Glib::RefPtr<Gdk::Pixbuf>();
    if (auto found = entries_.find(address); found != entries_.end()) {
        order_.splice(order_.begin(), order_, found->second.position);
        co_return found->second.picture;
    }

    Glib::RefPtr<Gdk::Pixbuf> picture;
    if (address.rfind("file:", 0) == 0) {
        gchar* filename = g_filename_from_uri(address.c_str(), nullptr, nullptr);
        if (filename != nullptr) {
            picture = decode(readFile(filename, limits_.maxBodyBytes), limits_.maxPixels);
            g_free(filename);
        }
    } else {
        const auto onDisk = diskPath(address);
        picture = decode(readFile(onDisk, limits_.maxBodyBytes), limits_.maxPixels);
        if (!picture && transport_ != nullptr) {
            const std::string body = co_await fetch(address);
            picture = decode(body, limits_.maxPixels);
            if (picture) {
                std::error_code ignored;
                std::filesystem::create_directories(diskDir_, ignored);
                // Written under a temporary name and renamed, so a reader never sees half a file.
                const auto partial = onDisk.string() + ".part";
                {
                    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
                    out.write(body.data(), static_cast<std::streamsize>(body.size()));
                }
                std::filesystem::rename(partial, onDisk, ignored);
            }
        }
    }
    if (picture) remember(address, picture);
    co_return picture;
}

}  // namespace zuno
