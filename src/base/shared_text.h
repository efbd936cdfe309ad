#pragma once

// SharedText: an immutable UTF-8 text whose copies share one heap block. Catalog rows repeat a
// handful of long values on every row (the playlist id, a few dozen category ids); as shared
// texts, 100 000 rows hold one copy of each instead of 100 000. Reads as a std::string_view and
// compares by content, so code that only reads a row's text does not notice the difference.
// Copies may be handed to another thread: the count is atomic.

#include <atomic>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace zuno {

class SharedText {
public:
    SharedText() noexcept = default;
    SharedText(std::string_view text);
    SharedText(const std::string& text) : SharedText(std::string_view(text)) {}
    SharedText(const char* text) : SharedText(std::string_view(text)) {}

    SharedText(const SharedText& other) noexcept : block_(other.block_) { retain(); }
    SharedText(SharedText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    SharedText& operator=(const SharedText& other) noexcept {
        SharedText copy(other);
        swap(copy);
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept {
        SharedText moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~SharedText() { release(); }

    void swap(SharedText& other) noexcept { std::swap(block_, other.block_); }

    std::string_view view() const noexcept {
        return block_ ? std::string_view(block_->characters(), block_->size) : std::string_view();
    }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    const char* data() const noexcept { return view().data(); }
    std::size_t size() const noexcept { return block_ ? block_->size : 0; }
    bool empty() const noexcept { return size() == 0; }

    // Content equality and order against anything that reads as text; two copies of one text
    // compare without reading it.
    friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
        return a.block_ == b.block_ || a.view() == b.view();
    }
    template <typename Text>
        requires std::is_convertible_v<const Text&, std::string_view>
    friend bool operator==(const SharedText& a, const Text& b) noexcept {
        return a.view() == std::string_view(b);
    }
    friend auto operator<=>(const SharedText& a, const SharedText& b) noexcept { return a.view() <=> b.view(); }
    template <typename Text>
        requires std::is_convertible_v<const Text&, std::string_view>
    friend auto operator<=>(const SharedText& a, const Text& b) noexcept {
        return a.view() <=> std::string_view(b);
    }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text);

private:
    // The count and size, followed by the characters and a terminating NUL.
    struct Block {
        std::atomic<std::size_t> references;
        std::size_t size;
        const char* characters() const noexcept { return reinterpret_cast<const char*>(this + 1); }
    };

    void retain() const noexcept {
        if (block_) block_->references.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept;

    Block* block_ = nullptr;
};

// Hash for containers keyed by text that are searched with any text form (std::string,
// std::string_view, SharedText) without building a key.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
};

}  // namespace zuno

template <>
struct std::hash<zuno::SharedText> {
    std::size_t operator()(const zuno::SharedText& text) const noexcept {
        return std::hash<std::string_view>()(text.view());
    }
};
