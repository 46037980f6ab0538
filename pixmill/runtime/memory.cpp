/*
 * ToolAlloc widens size before adding the spare bytes, and calloc zero-fills the block. A failed
 * allocation leaves size_ at 0.
 */
#include "pixmill/runtime/memory.h"

namespace pixmill {

ToolBlock ToolAlloc(std::uint32_t size) {
    ToolBlock block;
    const std::size_t total = std::size_t(size) + kToolAllocSpare;  // no 32-bit wrap here
    block.data_.reset(static_cast<std::uint8_t*>(std::calloc(total, 1)));
    if (block.data_) block.size_ = total;
    return block;
}

void ToolFree(ToolBlock& block) {
    block.data_.reset();
    block.size_ = 0;
}

}  // namespace pixmill
