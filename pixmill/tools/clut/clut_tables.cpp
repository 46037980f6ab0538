/*
 * Builds the fixed standard palette once, reduces palettes to fewer bits per component, and fills
 * an inverse lookup cube giving an entry index for every reduced colour cell. The cube grows by a
 * breadth-first flood from the cells of the usable entries, seeded in ascending index. Each cell
 * therefore goes to an entry whose cell is fewest axis steps away, and ties go to whichever
 * reached it first in queue order. Components are masked to the cube's bits, so ReduceClut's
 * output for the same bits fits the cube.
 */
#include "pixmill/tools/clut/clut_tables.h"

#include <cerrno>
#include <new>

namespace pixmill {

namespace {

// Entries 0..224 form a grid with red varying fastest over 5 levels, then blue over 5, then green
// over 9. Entry 37, for example, is red 127, blue 127, green 31. Entries 225..253 are greys, 254
// is white and 255 is black.
WorkingClut MakeStandardClut() {
    constexpr std::uint8_t kL5[] = {0, 63, 127, 191, 255};
    constexpr std::uint8_t kL9[] = {0, 31, 63, 95, 127, 159, 191, 223, 255};
    constexpr std::uint8_t kGreys[] = {7,   15,  23,  31,  39,  47,  55,  70,  77,  84,
                                       91,  98,  105, 112, 119, 134, 141, 148, 155, 162,
                                       169, 176, 183, 198, 205, 212, 219, 226, 233};
    static_assert(225 + sizeof kGreys == 254);
    WorkingClut clut;
    for (int i = 0; i < 225; ++i) {
        clut.red[i] = kL5[i % 5];
        clut.blue[i] = kL5[(i / 5) % 5];
        clut.green[i] = kL9[i / 25];
    }
    // Two grid entries are then overridden: entry 0 becomes (1, 1, 1), and entry 19's blue becomes
    // 190 instead of the grid's 191.
    clut.red[0] = clut.green[0] = clut.blue[0] = 1;
    clut.blue[19] = 190;
    for (std::size_t i = 0; i < sizeof kGreys; ++i)
        clut.red[225 + i] = clut.green[225 + i] = clut.blue[225 + i] = kGreys[i];
    clut.red[254] = clut.green[254] = clut.blue[254] = 255;
    clut.red[255] = clut.green[255] = clut.blue[255] = 0;
    return clut;
}

}  // namespace

const WorkingClut& StandardClut() {
    static const WorkingClut clut = MakeStandardClut();
    return clut;
}

WorkingClut ReduceClut(const WorkingClut& clut, int bits) {
    // With bits 5 the shift is 3, so a component of 200 becomes 25.
    const int shift = 8 - bits;
    WorkingClut reduced;
    for (int i = 0; i < 256; ++i) {
        reduced.red[i] = static_cast<std::uint8_t>(clut.red[i] >> shift);
        reduced.green[i] = static_cast<std::uint8_t>(clut.green[i] >> shift);
        reduced.blue[i] = static_cast<std::uint8_t>(clut.blue[i] >> shift);
    }
    return reduced;
}

InverseClutStatus BuildInverseClut(InverseClut& cube, const WorkingClut& reduced,
                                   const EntryState* states, int count, int bits) {
    // Bits outside 1..8 are reported as NoMemory, and the cube is left unchanged.
    if (bits < 1 || bits > 8) return InverseClutStatus::NoMemory;
    const std::uint32_t side = 1u << bits;
    const std::uint32_t mask = side - 1;
    // Bits 5 gives 32768 cells. Bits 8 gives 16777216, which still fits 32 bits.
    const std::uint32_t cells = 1u << (3 * bits);
    const std::uint32_t greenStep = side;
    const std::uint32_t redStep = side * side;

    std::vector<std::uint8_t> marks;
    std::vector<std::uint8_t> owner;
    try {
        marks.assign(cells, 0);
        owner.assign(cells, 0);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return InverseClutStatus::NoMemory;
    }
    std::vector<std::uint32_t> queue;
    try {
        // Each cell is marked before it is queued and enters the queue at most once, so a queue of
        // cells items is never overrun. Its allocation failure has its own status.
        queue.resize(cells);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return InverseClutStatus::QueueNoMemory;
    }

    // The first wave: every usable entry's own cell, in ascending index. The owner is written
    // when a cell is marked; the first item to mark a cell is the one that keeps it.
    std::uint32_t tail = 0;
    if (count > 256) count = 256;
    for (int i = 0; i < count; ++i) {
        // With no states array, every entry up to count is usable.
        if (states && states[i] != EntryState::Usable) continue;
        // Red takes the high bits, green the middle and blue the low. With bits 5, colour (3, 4,
        // 5) is cell 3<<10 | 4<<5 | 5 = 3205.
        const std::uint32_t cell = (std::uint32_t(reduced.red[i] & mask) << (2 * bits)) |
                                   (std::uint32_t(reduced.green[i] & mask) << bits) |
                                   (reduced.blue[i] & mask);
        // An entry whose reduced colour repeats an earlier one's cell is skipped, so the lower
        // index owns that cell.
        if (marks[cell]) continue;
        marks[cell] = 1;
        owner[cell] = static_cast<std::uint8_t>(i);
        queue[tail++] = cell;
    }
    if (tail == 0) return InverseClutStatus::NoUsableEntry;

    // One FIFO holds the waves one after the other, so taking items in queue order is taking
    // each wave in the order its items were appended. Neighbours: r-1, g-1, b-1, r+1, g+1, b+1.
    for (std::uint32_t head = 0; head < tail; ++head) {
        const std::uint32_t cell = queue[head];
        // Each neighbour reached from this cell inherits this cell's entry.
        const std::uint8_t index = owner[cell];
        const std::uint32_t r = cell >> (2 * bits);
        const std::uint32_t g = (cell >> bits) & mask;
        const std::uint32_t b = cell & mask;
        auto visit = [&](std::uint32_t next) {
            if (marks[next]) return;
            marks[next] = 1;
            owner[next] = index;
            queue[tail++] = next;
        };
        if (r > 0) visit(cell - redStep);
        if (g > 0) visit(cell - greenStep);
        if (b > 0) visit(cell - 1);
        if (r < mask) visit(cell + redStep);
        if (g < mask) visit(cell + greenStep);
        if (b < mask) visit(cell + 1);
    }

    // The cube is written only when building succeeds, taking over the owner array as its cells.
    cube.bits_ = bits;
    cube.cells_ = std::move(owner);
    return InverseClutStatus::Built;
}

}  // namespace pixmill
