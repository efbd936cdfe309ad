#include "data/catalog/xmltv_pipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "base/worker_thread.h"
#include "data/catalog/xmltv_body_reader.h"
#include "data/catalog/xmltv_parser.h"

namespace zuno {

namespace {

// Small network pieces are joined up to this size, so the thread wakes and the reader is called
// once per block rather than once per socket read.
constexpr std::size_t blockBytes = 256 * 1024;

}  // namespace

// What the loop and the thread share. The reader is the thread's alone until the thread ends.
struct XmlTvPipeline::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> blocks;  // guarded by mutex
    bool ended = false;              // guarded: finish() was called
    bool stopping = false;           // guarded: the pipeline is going away
    std::atomic<std::size_t> pending{0};  // bytes queued or being read
    std::atomic<bool> failed{false};      // set after `error`
    std::exception_ptr error;             // written by the thread before `failed`
    std::shared_ptr<detail::Handoff<std::vector<Programme>>> result =
        std::make_shared<detail::Handoff<std::vector<Programme>>>();

    std::unique_ptr<XmlTvBodyReader> bodyReader;
    std::unique_ptr<XmlTvParser> textReader;
    std::thread thread;

    void read(std::string_view bytes) {
        if (bodyReader) {
            bodyReader->feed(bytes);
        } else {
            textReader->write(bytes);
        }
    }

    std::vector<Programme> readerFinish() { return bodyReader ? bodyReader->finish() : textReader->finish(); }

    void run() {
        for (;;) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || ended || !blocks.empty(); });
            if (stopping) return;
            if (blocks.empty()) break;  // ended, and everything read
            const std::string block = std::move(blocks.front());
            blocks.pop_front();
            lock.unlock();
            // After an error the rest is only drained, so the loop is never held back by it.
            if (!failed.load(std::memory_order_relaxed)) {
                try {
                    read(block);
                } catch (...) {
                    error = std::current_exception();
                    failed.store(true, std::memory_order_release);
                }
            }
            pending.fetch_sub(block.size(), std::memory_order_relaxed);
        }
        if (failed.load(std::memory_order_acquire)) {
            result->error = error;
        } else {
            try {
                result->value.emplace(readerFinish());
            } catch (...) {
                result->error = std::current_exception();
            }
        }
        detail::deliverToLoop(result);
    }
};

XmlTvPipeline::XmlTvPipeline(std::string playlistId, long long nowMs, Input input)
    : shared_(std::make_shared<Shared>()) {
    if (input == Input::body) {
        shared_->bodyReader = std::make_unique<XmlTvBodyReader>(std::move(playlistId), nowMs);
    } else {
        shared_->textReader = std::make_unique<XmlTvParser>(std::move(playlistId), nowMs);
    }
    shared_->thread = std::thread([shared = shared_.get()] { shared->run(); });
}

XmlTvPipeline::~XmlTvPipeline() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_one();
    shared_->thread.join();
}

void XmlTvPipeline::push(std::string_view bytes) {
    Shared& s = *shared_;
    if (s.failed.load(std::memory_order_acquire)) std::rethrow_exception(s.error);
    if (bytes.empty()) return;
    {
        std::lock_guard lock(s.mutex);
        const bool joinable = !s.blocks.empty() && s.blocks.back().size() + bytes.size() <= blockBytes;
        if (joinable) {
            s.blocks.back().append(bytes);
        } else {
            std::string& block = s.blocks.emplace_back();
            block.reserve(std::max(blockBytes, bytes.size()));
            block.append(bytes);
        }
        s.pending.fetch_add(bytes.size(), std::memory_order_relaxed);
    }
    s.wake.notify_one();
}

bool XmlTvPipeline::hasRoom() const noexcept {
    return shared_->pending.load(std::memory_order_relaxed) < queueLimit;
}

Task<std::vector<Programme>> XmlTvPipeline::finish() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->ended = true;
    }
    shared_->wake.notify_one();
    auto result = shared_->result;
    detail::HandoffAwaiter delivered(result);
    co_await delivered;
    if (result->error) std::rethrow_exception(result->error);
    co_return std::move(*result->value);
}

}  // namespace zuno
