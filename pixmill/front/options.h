// The conversion front end's current option values and their exchange record.
//
// One ConversionOptions lives in the library for as long as it is loaded: the option dialogs
// edit it, CONVERT_IN / CONVERT_OUT read it for every command they build, and a calling program
// reaches it without the dialogs through SET_ / GET_ / PUT_OPTION_STRUCTURE (pixmill.h), which
// move one output type's group through the 277-byte OptionStructure record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pixmill/pixmill.h"

namespace pixmill {

// A zero-terminated name of at most 259 characters (a CLUT file, a DYUV background, or the mask
// last used to list them). Longer names are cut, never overrun.
class OptionName {
public:
    static constexpr std::size_t kBytes = 260;

    OptionName() { bytes_.fill(0); }
    OptionName(std::string_view text) { assign(text); }  // NOLINT: implicit on purpose
    OptionName& operator=(std::string_view text) {
        assign(text);
        return *this;
    }

    void assign(std::string_view text);
    std::string_view view() const { return std::string_view(bytes_.data()); }
    const char* c_str() const { return bytes_.data(); }
    bool empty() const { return bytes_[0] == 0; }
    // True for a mask rather than a file: empty, or holding "*" or "?".
    bool isMaskOrEmpty() const;

    friend bool operator==(const OptionName& a, const OptionName& b) { return a.view() == b.view(); }

private:
    std::array<char, kBytes> bytes_{};
};

// Load values are the member initialisers; SET_OPTION_STRUCTURE resets a group (ResetGroup).
struct ConversionOptions {
    // cut (output type 2)
    std::int16_t cutX = 0;
    std::int16_t cutY = 0;
    std::int16_t cutWidth = 384;
    std::int16_t cutHeight = 280;  // 240 after a reset

    // DYUV overlay (5)
    std::int16_t ovlX = 0;
    std::int16_t ovlY = 0;
    std::int16_t ovlImageOnly = 0;
    std::int16_t ovlCcir = 0;
    OptionName ovlBackground{"*.d"};

    // Targa (6)
    std::int16_t tgaDepth = 16;

    // common CLUT (7, 8, 9, 10, 13, 14, 15, 16)
    std::int16_t clutDither = 0;
    std::int16_t clutSize = 256;
    std::int16_t clutReserve = 0;
    std::int16_t clutDiscard = 3;
    std::int16_t clutResolution = 8;
    std::int16_t clutMethod = 1;  // 1 histogram, 2 fast, 3 variance
    std::int16_t clutMaxSize = 256;
    std::int16_t clutUseFile = 0;
    OptionName clutFile{"*.cl?"};
    std::int16_t clutForce8 = 0;
    std::int16_t clutElimFirst = 32767;  // 32767: no entry eliminated
    std::int16_t clutElimLast = 32767;

    // RL7 (12)
    std::int16_t rl7Dither = 0;
    std::int16_t rl7Size = 128;
    std::int16_t rl7Reserve = 0;
    std::int16_t rl7Discard = 3;
    std::int16_t rl7Resolution = 8;
    std::int16_t rl7Transparent = 0;
    std::int16_t rl7HOffset = 0;
    std::int16_t rl7VOffset = 0;
    std::int16_t rl7ShortRuns = 0;
    std::int16_t rl7Clip = 0;
    std::int16_t rl7Method = 1;
    std::int16_t rl7MaxSize = 128;
    std::int16_t rl7UseFile = 0;
    OptionName rl7File{"*.cl?"};
    std::int16_t rl7ElimFirst = 32767;
    std::int16_t rl7ElimLast = 32767;

    // DYUV (4)
    std::int16_t dyuvY = 16;
    std::int16_t dyuvU = 128;
    std::int16_t dyuvV = 128;
    std::int16_t dyuvEachLine = 0;
    std::int16_t dyuvOldCoef = 0;
    std::int16_t dyuvCcir = 0;

    // scaling (every output type)
    std::int16_t scaleOn = 0;
    std::int16_t scaleWidth = 384;
    std::int16_t scaleHeight = 280;

    // RGB555 (3)
    std::int16_t r555Random = 0;
};

// The library's one set of options.
ConversionOptions& Options();
// Back to the values the library starts with (tests; a fresh load).
void RestoreLoadValues();

// SET_OPTION_STRUCTURE: resets the group of that output type; types 1, 3, 11 and those outside
// 2..16 change nothing.
void ResetGroup(ConversionOptions& options, int outputType);

// Byte layout of OptionStructure: 12 little-endian words, a 248-byte name, the scaling fields.
inline constexpr std::size_t kOptionWords = 12;
inline constexpr std::size_t kOptionNameOffset = 24;
inline constexpr std::size_t kOptionNameBytes = 248;
inline constexpr std::size_t kOptionScaleOnOffset = 272;
inline constexpr std::size_t kOptionScaleWidthOffset = 273;
inline constexpr std::size_t kOptionScaleHeightOffset = 275;
static_assert(sizeof(OptionStructure) == 277, "the exchange record is packed");

std::int16_t RecordWord(const OptionStructure& record, std::size_t index);
void SetRecordWord(OptionStructure& record, std::size_t index, std::int16_t value);
// The name up to its terminating zero (or all 248 bytes when there is none).
std::string_view RecordName(const OptionStructure& record);
// Writes the name zero-terminated and zero-padded; names of more than 247 characters are cut.
void SetRecordName(OptionStructure& record, std::string_view name);

void GetOptionStructure(const ConversionOptions& options, OptionStructure& record, int outputType);
void PutOptionStructure(ConversionOptions& options, const OptionStructure& record, int outputType);

}  // namespace pixmill
