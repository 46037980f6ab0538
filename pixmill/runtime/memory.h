// Zero-filled memory blocks for the tools' images.
//
// A block is owned by its ToolBlock and given back when that goes out of scope, also when the
// tool ends through WINEXIT. Like the old global blocks it carries 255 spare bytes past the
// requested size; bytes() covers the whole block and at() checks every index against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>

namespace pixmill {

inline constexpr std::size_t kToolAllocSpare = 255;

class ToolBlock {
public:
    ToolBlock() = default;

    explicit operator bool() const { return data_ != nullptr; }
    std::uint8_t* data() { return data_.get(); }
    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::span<std::uint8_t> bytes() { return {data_.get(), size_}; }
    std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
    std::uint8_t& at(std::size_t index) {
        if (index >= size_) throw std::out_of_range("ToolBlock index");
        return data_[index];
    }

private:
    friend ToolBlock ToolAlloc(std::uint32_t size);
    friend void ToolFree(ToolBlock& block);

    struct FreeDeleter {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t[], FreeDeleter> data_;
    std::size_t size_ = 0;
};

// size + 255 zero bytes; an empty block (false) when the memory is not there.
ToolBlock ToolAlloc(std::uint32_t size);
void ToolFree(ToolBlock& block);

}  // namespace pixmill
