// Input identification: what kind of picture a file holds, by its content, and how many
// colours its colour table has. The shell asks this module (function 2) about every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "pixmill/front/formats.h"

namespace pixmill {

// The record the shell reads: the word 2 at byte 4 and 0 at byte 6 mark a convertible file,
// and the pointer at byte 8 gives its InputInfo.
struct PeekRecord {
    std::uint8_t unused[4] = {};
    std::uint16_t kind = 2;
    std::uint16_t status = 0;
    const InputInfo* info = nullptr;
};
static_assert(offsetof(PeekRecord, kind) == 4 && offsetof(PeekRecord, status) == 6 &&
              offsetof(PeekRecord, info) == 8);

// Recognises CD-i IMAG files (by their IHDR type), GIF, PCX, ILBM/PBM, Targa
// (colour-mapped and true-colour), PNG and JPEG. Empty for anything else or a file that cannot be read.
std::optional<InputInfo> IdentifyFile(const char* path);

// The same over bytes already in memory (the start of the file, or all of it).
std::optional<InputInfo> IdentifyBytes(const std::uint8_t* data, std::size_t size);

}  // namespace pixmill

extern "C" {
// Function 2 of the module: the record for the file, valid until the next call, or null.
const pixmill::PeekRecord* PEEKHDR_IDENTIFY(const char* path);
}
