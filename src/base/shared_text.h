#pragma once

// SharedText: an immutable UTF-8 text whose copies share one heap block. Catalog rows repeat a
// handful of long values on every row (the playlist id, a few dozen category ids); as shared
// texts, 100 000 rows hold one copy of each instead of 100 000. Reads as a std::string_view and
// compares by content, so code that only reads a row's text does not notice the difference.
// Copies may be handed to another thread: the count is atomic.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace zuno {

class TextPool;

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
    friend class TextPool;

    // The header of one text, followed by its characters and a terminating NUL. A text of its
    // own counts its copies itself (chunkOffset 0); a text made by a TextPool lies inside one
    // of the pool's chunks, whose own header, chunkOffset bytes before it, counts the copies of
    // every text in the chunk.
    struct Block {
        std::atomic<std::uint32_t> references;
        std::uint32_t chunkOffset;
        std::size_t size;
        const char* characters() const noexcept { return reinterpret_cast<const char*>(this + 1); }
        Block* counter() noexcept {
            return chunkOffset == 0 ? this : reinterpret_cast<Block*>(reinterpret_cast<char*>(this) - chunkOffset);
        }
    };

    // Takes over one reference to `block`.
    explicit SharedText(Block* block) noexcept : block_(block) {}

    void retain() const noexcept {
        if (block_) block_->counter()->references.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept;
    static void release(Block* counter) noexcept;

    Block* block_ = nullptr;
};

// TextPool: makes many small shared texts at once, carved out of large chunks, so that a read of
// 100 000 rows allocates a few hundred chunks instead of one block per text and frees them as
// fast. A chunk is freed when the pool and the last copy of every text in it are gone, so a
// text kept long keeps its chunk's room (32 KiB) with it. Long texts get a block of their own.
// A pool is used by one thread at a time; the texts it made go anywhere, as any shared text.
class TextPool {
public:
    TextPool() = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;
    ~TextPool();

    SharedText make(std::string_view text);

private:
    static std::uint32_t textsPerChunk() noexcept;
    void leaveChunk() noexcept;

    SharedText::Block* chunk_ = nullptr;
    std::size_t used_ = 0;
    std::uint32_t made_ = 0;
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
