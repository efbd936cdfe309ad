#include "base/shared_text.h"

#include <cstring>
#include <new>
#include <ostream>

namespace zuno {

namespace {

constexpr std::size_t chunkBytes = 32 * 1024;
// Longer texts would leave much of a chunk unused at its end.
constexpr std::size_t longestPooledText = 1024;

// Every header starts at a multiple of 8, the alignment of its size field.
constexpr std::size_t aligned(std::size_t bytes) { return (bytes + 7) / 8 * 8; }

}  // namespace

SharedText::SharedText(std::string_view text) {
    // The empty text needs no block: every empty text reads the same.
    if (text.empty()) return;
    void* memory = ::operator new(sizeof(Block) + text.size() + 1);
    block_ = new (memory) Block{{1}, 0, text.size()};
    char* characters = reinterpret_cast<char*>(block_ + 1);
    std::memcpy(characters, text.data(), text.size());
    characters[text.size()] = '\0';
}

void SharedText::release() noexcept {
    if (!block_) return;
    release(block_->counter());
    block_ = nullptr;
}

void SharedText::release(Block* counter) noexcept {
    if (counter->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The texts inside a chunk need no destruction of their own.
        counter->~Block();
        ::operator delete(counter);
    }
}

// A chunk's count starts with one reference for the pool and one for every text the chunk could
// hold, so that making a text touches no shared count (a locked increment per text waits for the
// chunk's fresh memory each time); the pool gives back those it did not use when it leaves it.
std::uint32_t TextPool::textsPerChunk() noexcept {
    // The shortest text takes its header, one character and the NUL.
    return static_cast<std::uint32_t>(chunkBytes / aligned(sizeof(SharedText::Block) + 2));
}

TextPool::~TextPool() { leaveChunk(); }

void TextPool::leaveChunk() noexcept {
    if (!chunk_) return;
    const std::uint32_t unused = 1 + textsPerChunk() - made_;
    if (chunk_->references.fetch_sub(unused, std::memory_order_acq_rel) == unused) {
        chunk_->~Block();
        ::operator delete(chunk_);
    }
    chunk_ = nullptr;
}

SharedText TextPool::make(std::string_view text) {
    if (text.empty()) return SharedText();
    if (text.size() > longestPooledText) return SharedText(text);
    using Block = SharedText::Block;
    const std::size_t needed = aligned(sizeof(Block) + text.size() + 1);
    if (!chunk_ || used_ + needed > chunkBytes) {
        leaveChunk();
        chunk_ = new (::operator new(chunkBytes)) Block{{1 + textsPerChunk()}, 0, chunkBytes};
        used_ = aligned(sizeof(Block));
        made_ = 0;
    }
    char* place = reinterpret_cast<char*>(chunk_) + used_;
    Block* block = new (place) Block{{0}, static_cast<std::uint32_t>(used_), text.size()};
    char* characters = place + sizeof(Block);
    std::memcpy(characters, text.data(), text.size());
    characters[text.size()] = '\0';
    used_ += needed;
    ++made_;
    return SharedText(block);
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) {
    return out << text.view();
}

}  // namespace zuno
