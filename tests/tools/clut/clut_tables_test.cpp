// The standard CLUT and the inverse CLUT flood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <random>
#include <vector>

#include "pixmill/tools/clut/clut_tables.h"

namespace pixmill {
namespace {

// The flood as two explicit waves, the way the construction is described: an independent
// statement of the wave order to hold the single-queue builder against.
std::vector<std::uint8_t> TwoWaveFlood(const WorkingClut& reduced, const EntryState* states, int count, int bits,
                                       std::size_t* widestWave = nullptr) {
    // A cube cell together with the entry index that floods it.
    struct Item {
        int r, g, b;
        std::uint8_t index;
    };
    const int side = 1 << bits;
    // Red occupies the highest bits. With bits 2, (0,0,1) is cell 1 and (0,0,2) is cell 2.
    auto cellOf = [&](int r, int g, int b) { return (r << (2 * bits)) | (g << bits) | b; };
    std::vector<std::uint8_t> cube(std::size_t(1) << (3 * bits), 0);
    std::vector<bool> marked(cube.size(), false);
    std::vector<Item> wave, next;
    // Each usable entry below count seeds its reduced cell. A later entry on an already marked
    // cell is skipped, so the lower index owns a shared colour.
    for (int i = 0; i < count; ++i) {
        if (states && states[i] != EntryState::Usable) continue;
        const int cell = cellOf(reduced.red[i], reduced.green[i], reduced.blue[i]);
        if (marked[cell]) continue;
        marked[cell] = true;
        wave.push_back({reduced.red[i], reduced.green[i], reduced.blue[i], std::uint8_t(i)});
    }
    // Each wave writes its own cells, then queues unmarked 6-neighbours for the next wave. Cells
    // are marked when they are queued, not when they are written, so on an equal distance the item
    // earlier in wave order claims the cell.
    while (!wave.empty()) {
        // Tracks the largest wave, which the capacity test checks.
        if (widestWave) *widestWave = std::max(*widestWave, wave.size());
        next.clear();
        for (const Item& item : wave) {
            cube[cellOf(item.r, item.g, item.b)] = item.index;
            // Each item tries its neighbours in a fixed order: the lower side of red, green and
            // blue first, then the upper side. Within one wave, this order decides which item
            // reaches a shared neighbour first.
            const int d[6][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            for (const auto& step : d) {
                const int r = item.r + step[0], g = item.g + step[1], b = item.b + step[2];
                if (r < 0 || g < 0 || b < 0 || r >= side || g >= side || b >= side) continue;
                if (marked[cellOf(r, g, b)]) continue;
                marked[cellOf(r, g, b)] = true;
                next.push_back({r, g, b, item.index});
            }
        }
        wave.swap(next);
    }
    // Every cell reachable from a seed is written. With no seed, every cell stays 0.
    return cube;
}

TEST(StandardClut, LatticeGreysAndTheTwoOddEntries) {
    const WorkingClut& c = StandardClut();
    struct Case {
        int index;
        int r, g, b;
    };
    const Case cases[] = {
        {0, 1, 1, 1},         {1, 63, 0, 0},       {4, 255, 0, 0},   {5, 0, 0, 63},
        {19, 255, 0, 190},    {18, 191, 0, 191},   {24, 255, 0, 255}, {25, 0, 31, 0},
        {224, 255, 255, 255}, {123, 191, 127, 255}, {225, 7, 7, 7},   {232, 70, 70, 70},
        {253, 233, 233, 233}, {254, 255, 255, 255}, {255, 0, 0, 0},
    };
    for (const Case& e : cases) {
        EXPECT_EQ(c.red[e.index], e.r) << e.index;
        EXPECT_EQ(c.green[e.index], e.g) << e.index;
        EXPECT_EQ(c.blue[e.index], e.b) << e.index;
    }
}

TEST(InverseClut, SingleUsableEntryOwnsEveryCell) {
    WorkingClut reduced;
    EntryStates states;
    states.fill(EntryState::Absent);
    states[77] = EntryState::Usable;
    reduced.red[77] = 10;
    reduced.green[77] = 50;
    reduced.blue[77] = 63;
    InverseClut cube;
    ASSERT_EQ(BuildInverseClut(cube, reduced, states.data(), 256, 6), InverseClutStatus::Built);
    // At 6 bits the cube holds 64^3 = 262144 cells.
    ASSERT_EQ(cube.cells().size(), 262144u);
    for (std::uint8_t v : cube.cells()) ASSERT_EQ(v, 77);
}

TEST(InverseClut, EqualReducedColoursLeaveOnlyTheLowerIndex) {
    WorkingClut clut;
    clut.red[3] = 100;  // both reduce to (25, 0, 0) at 6 bits
    clut.red[9] = 103;
    clut.blue[5] = 255;
    InverseClut cube;
    EntryStates states;
    states.fill(EntryState::Absent);
    states[3] = states[5] = states[9] = EntryState::Usable;
    ASSERT_EQ(BuildInverseClut(cube, ReduceClut(clut, 6), states.data(), 256, 6), InverseClutStatus::Built);
    int seen[256] = {};
    for (std::uint8_t v : cube.cells()) ++seen[v];
    EXPECT_GT(seen[3], 0);
    EXPECT_GT(seen[5], 0);
    EXPECT_EQ(seen[9], 0);
    // Colour 103 reduces to red 25, the cell seeded by entry 3.
    EXPECT_EQ(cube.lookup(103, 0, 0), 3);
}

// With bits 2, cells 0, 1 and 2 are blue 0, 1 and 2 at red and green 0.
TEST(InverseClut, EquidistantCellGoesToTheEarlierItemOfTheFirstWave) {
    // Entries at reduced (0,0,0) and (0,0,2): cell (0,0,1) is one step from both; the lower
    // index is earlier in the first wave and takes it, whichever colour it has.
    for (const bool lowFirst : {true, false}) {
        WorkingClut reduced;
        const int low = 3, high = 5;
        reduced.blue[lowFirst ? low : high] = 0;
        reduced.blue[lowFirst ? high : low] = 2;
        EntryStates states;
        states.fill(EntryState::Absent);
        states[low] = states[high] = EntryState::Usable;
        InverseClut cube;
        ASSERT_EQ(BuildInverseClut(cube, reduced, states.data(), 256, 2), InverseClutStatus::Built);
        EXPECT_EQ(cube.cells()[1], low);
        EXPECT_EQ(cube.cells()[0], lowFirst ? low : high);
        EXPECT_EQ(cube.cells()[2], lowFirst ? high : low);
    }
}

TEST(InverseClut, StandardClutBlackAndWhite) {
    InverseClut cube;
    ASSERT_EQ(BuildInverseClut(cube, ReduceClut(StandardClut(), 6), nullptr, 256, 6), InverseClutStatus::Built);
    EXPECT_EQ(cube.lookup(0, 0, 0), 0);
    EXPECT_EQ(cube.lookup(255, 255, 255), 224);
    // (4,4,4) and grey 7 both reduce to (1,1,1) at 6 bits, while entry 0 (1,1,1) reduces to
    // (0,0,0).
    EXPECT_EQ(cube.lookup(4, 4, 4), 225);  // grey 7
    int seen[256] = {};
    for (std::uint8_t v : cube.cells()) ++seen[v];
    // Entry 254 reduces to the same cell as 224, and entry 255 to the same cell as entry 0, so the
    // lower indices take both cells.
    EXPECT_EQ(seen[254], 0);
    EXPECT_EQ(seen[255], 0);
}

TEST(InverseClut, EntriesNotUsableNeverAppear) {
    EntryStates states;
    states.fill(EntryState::Usable);
    states[0] = EntryState::Absent;
    states[100] = EntryState::Eliminated;
    states[224] = EntryState::Excluded;
    InverseClut cube;
    ASSERT_EQ(BuildInverseClut(cube, ReduceClut(StandardClut(), 6), states.data(), 256, 6),
              InverseClutStatus::Built);
    for (std::uint8_t v : cube.cells()) {
        ASSERT_NE(v, 0);
        ASSERT_NE(v, 100);
        ASSERT_NE(v, 224);
    }
    // With entries 0 and 224 absent, the duplicates 255 and 254 seed those cells instead.
    EXPECT_EQ(cube.lookup(0, 0, 0), 255);       // black is still there, as entry 255
    EXPECT_EQ(cube.lookup(255, 255, 255), 254);  // and white as 254
}

TEST(InverseClut, CountLimitsTheEntriesConsidered) {
    InverseClut cube;
    ASSERT_EQ(BuildInverseClut(cube, ReduceClut(StandardClut(), 6), nullptr, 16, 6), InverseClutStatus::Built);
    for (std::uint8_t v : cube.cells()) ASSERT_LT(v, 16);
}

TEST(InverseClut, NoUsableEntryIsRefused) {
    EntryStates states;
    states.fill(EntryState::Eliminated);
    InverseClut cube;
    EXPECT_EQ(BuildInverseClut(cube, ReduceClut(StandardClut(), 6), states.data(), 256, 6),
              InverseClutStatus::NoUsableEntry);
    // A refused build leaves the cube empty.
    EXPECT_TRUE(cube.empty());
}

TEST(InverseClut, MatchesTheTwoWaveFloodAndIsNearestInCityBlocks) {
    std::mt19937 random(1234);
    for (int trial = 0; trial < 6; ++trial) {
        // The first three trials use 4 bits and the last three use 6. The counts cycle through
        // 256, 250 and 7, so at count 7 most entries are ignored.
        const int bits = trial < 3 ? 4 : 6;
        const int count = trial % 3 == 0 ? 256 : (trial % 3 == 1 ? 250 : 7);
        WorkingClut clut;
        EntryStates states;
        for (int i = 0; i < 256; ++i) {
            clut.red[i] = std::uint8_t(random());
            clut.green[i] = std::uint8_t(random());
            clut.blue[i] = std::uint8_t(random());
            states[i] = random() % 5 == 0 ? EntryState::Eliminated : EntryState::Usable;
        }
        const WorkingClut reduced = ReduceClut(clut, bits);
        InverseClut cube;
        ASSERT_EQ(BuildInverseClut(cube, reduced, states.data(), count, bits), InverseClutStatus::Built);
        const std::vector<std::uint8_t> expected = TwoWaveFlood(reduced, states.data(), count, bits);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), cube.cells().begin())) << trial;
        // The brute-force check runs only at 4 bits, where 4096 cells times 256 entries stays
        // cheap.
        if (bits != 4) continue;
        const int side = 1 << bits;
        // A flood in unit 6-neighbour steps reaches each cell at its city-block distance, so the
        // owning entry must be at the minimum distance over the usable entries.
        for (int cell = 0; cell < side * side * side; ++cell) {
            const int r = cell >> (2 * bits), g = (cell >> bits) & (side - 1), b = cell & (side - 1);
            auto distance = [&](int i) {
                return std::abs(r - reduced.red[i]) + std::abs(g - reduced.green[i]) + std::abs(b - reduced.blue[i]);
            };
            int best = 1 << 30;
            for (int i = 0; i < count; ++i)
                if (states[i] == EntryState::Usable) best = std::min(best, distance(i));
            ASSERT_EQ(distance(cube.cells()[cell]), best) << cell;
        }
    }
}

TEST(InverseClut, WavesWiderThanAnyFixedCapacityStillBuild) {
    // A 250-colour palette whose flood has a wave of 51440 cells: more than a fixed capacity of
    // 40960 would hold.
    std::ifstream in(std::string(PIXMILL_TEST_DATA) + "/clut/wide_waves.txt");
    ASSERT_TRUE(in) << "tests/data/clut/wide_waves.txt";
    WorkingClut reduced;
    int count = 0;
    std::string line;
    // Blank lines and lines starting with # are skipped, and at most 256 colours are read as
    // reduced 6-bit values.
    while (std::getline(in, line) && count < 256) {
        if (line.empty() || line[0] == '#') continue;
        int r, g, b;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%d", &r, &g, &b), 3);
        reduced.red[count] = std::uint8_t(r);
        reduced.green[count] = std::uint8_t(g);
        reduced.blue[count] = std::uint8_t(b);
        ++count;
    }
    ASSERT_EQ(count, 250);
    std::size_t widest = 0;
    const std::vector<std::uint8_t> expected = TwoWaveFlood(reduced, nullptr, count, 6, &widest);
    // Confirms that the data really produces a wave wider than 40960 before the builder is checked
    // against it.
    EXPECT_GT(widest, 40960u);
    InverseClut cube;
    ASSERT_EQ(BuildInverseClut(cube, reduced, nullptr, count, 6), InverseClutStatus::Built);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), cube.cells().begin()));
}

}  // namespace
}  // namespace pixmill
