// Moving CLUTs between the image layer's ClutTable and the tools' working arrays.
#pragma once

#include "pixmill/image/clut_table.h"
#include "pixmill/tools/clut/clut_tables.h"

namespace pixmill {

// The colours of a table; entries that are not present are black.
inline WorkingClut WorkingClutOf(const ClutTable& table) {
    WorkingClut clut;
    for (int i = 0; i < kClutEntries; ++i) {
        const ClutEntry& e = table[i];
        clut.red[i] = e.present ? e.r : 0;
        clut.green[i] = e.present ? e.g : 0;
        clut.blue[i] = e.present ? e.b : 0;
    }
    return clut;
}

// Entries first..last present with their working colours, the others absent.
inline ClutTable ClutTableOf(const WorkingClut& clut, int first, int last) {
    ClutTable table{};
    for (int i = first < 0 ? 0 : first; i <= last && i < kClutEntries; ++i)
        table[i] = {1, clut.red[i], clut.green[i], clut.blue[i]};
    return table;
}

}  // namespace pixmill
