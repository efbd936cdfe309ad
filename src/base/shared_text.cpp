/*
 * Allocates a text's counted block in one piece, header then characters, and frees it when the
 * last reference goes.
 */
#include "base/shared_text.h"

#include <cstring>
#include <new>
#include <ostream>

namespace zuno {

SharedText::SharedText(std::string_view text) {
    // The empty text needs no block: every empty text reads the same.
    if (text.empty()) return;
    void* memory = ::operator new(sizeof(Block) + text.size() + 1);
    block_ = new (memory) Block{{1}, text.size()};
    char* characters = reinterpret_cast<char*>(block_ + 1);
    std::memcpy(characters, text.data(), text.size());
    characters[text.size()] = '\0';
}

void SharedText::release() noexcept {
    if (!block_) return;
    // fetch_sub returns the count before the decrease, so 1 means the last reference;
    // acquire-release ordering makes other threads' earlier use finish before the block is freed.
    if (block_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->~Block();
        ::operator delete(block_);
    }
    block_ = nullptr;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) {
    return out << text.view();
}

}  // namespace zuno
