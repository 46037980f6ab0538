// What the CLUT tools share: entry states, the working CLUT, the standard CLUT and the inverse
// CLUT (a cube of reduced colours giving every colour its nearest usable entry).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pixmill {

// Only usable entries take part in an inverse CLUT.
enum class EntryState : std::uint8_t {
    Usable = 0,
    Absent = 1,      // not in the CLUT file read
    Eliminated = 2,  // removed by the user (rgbtocl -e)
    Excluded = 3,    // black entries of the stamp palette
};
using EntryStates = std::array<EntryState, 256>;

// The colours a tool maps against, one array per component.
struct WorkingClut {
    std::array<std::uint8_t, 256> red{}, green{}, blue{};
};

// Entries 0..224 a 5 x 9 x 5 lattice, 225..253 greys, 254 white, 255 black. Entry 0 is
// (1, 1, 1) and entry 19 is (255, 0, 190): the table has always been that way and pictures made
// with it depend on it.
const WorkingClut& StandardClut();

// Every component shifted right by (8 - bits).
WorkingClut ReduceClut(const WorkingClut& clut, int bits);

enum class InverseClutStatus {
    Built,
    NoMemory,       // the cube or the visited marks
    QueueNoMemory,  // the wave queue: reported with the VMAX message
    NoUsableEntry,
};

class InverseClut;
// Fills the cube by a breadth-first flood from all usable entries at once (city-block distance
// in the reduced cube). `reduced` holds the colours already reduced to `bits` per component;
// `states` may be null (then every entry below `count` is usable). A cell at equal distance from
// two entries goes to the one whose chain of waves reaches it first: the earlier item in wave
// order, and in the first wave the lower index; of two entries with the same reduced colour
// only the lower one is ever produced.
//
// The waves are kept in one queue as long as the cube has cells: every cell enters a wave
// exactly once, so no picture can overflow it.
InverseClutStatus BuildInverseClut(InverseClut& cube, const WorkingClut& reduced,
                                   const EntryState* states, int count, int bits);

class InverseClut {
public:
    InverseClut() = default;

    int bits() const { return bits_; }
    bool empty() const { return cells_.empty(); }
    std::span<const std::uint8_t> cells() const { return cells_; }

    // The entry a colour maps to: one shift-and-add and one table read.
    std::uint8_t lookup(unsigned r, unsigned g, unsigned b) const {
        const int shift = 8 - bits_;
        return cells_[((r >> shift) << (2 * bits_)) | ((g >> shift) << bits_) | (b >> shift)];
    }

private:
    friend InverseClutStatus BuildInverseClut(InverseClut&, const WorkingClut&, const EntryState*,
                                              int, int);
    int bits_ = 0;
    std::vector<std::uint8_t> cells_;
};

// Printed by the tools when the wave queue cannot be had.
inline constexpr const char* kVmaxMessage = "failed: you should recompile with a larger VMAX\n";

}  // namespace pixmill
