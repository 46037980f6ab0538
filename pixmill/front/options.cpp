/*
 * Keeps the library's single ConversionOptions and moves one output type's group of options
 * between it and the 277-byte OptionStructure record. ResetGroup returns a group to its reset
 * values. GetOptionStructure writes a group into the record, and PutOptionStructure reads it back.
 * The C entry points at the end apply these to Options(). Words are stored low byte first, byte by
 * byte, so the record does not depend on host byte order or alignment.
 */
#include "pixmill/front/options.h"

#include <algorithm>
#include <cstring>

namespace pixmill {
namespace {

// Output types whose options are one group (the codes the shell passes).
constexpr int kCut = 2;
constexpr int kRgb555 = 3;
constexpr int kDyuv = 4;
constexpr int kDyuvOverlay = 5;
constexpr int kTargaRgb = 6;
constexpr int kRunLength7 = 12;

// Types 7..10 and 13..16 share the CLUT group. 12 has its own RL7 group, and 11 belongs to no
// group, so ResetGroup and Get/Put leave every group alone for it.
bool isClutType(int type) { return (type >= 7 && type <= 10) || (type >= 13 && type <= 16); }

// CLUT size and largest size that each colour-mapped output allows.
std::int16_t clutSizeFor(int type) {
    // Example: type 9 gives 128, while 7, 8, 14, 15 and 16 fall to the default 256.
    switch (type) {
        case 9: return 128;  // CLUT 7
        case 10: return 16;  // CLUT 4
        case 13: return 8;   // Run Length 3
        default: return 256;
    }
}

}  // namespace

// Zero-filling first clears any longer previous name. Since n is at most 259, the last byte stays
// zero: a 300-character text keeps its first 259.
void OptionName::assign(std::string_view text) {
    bytes_.fill(0);
    const std::size_t n = std::min(text.size(), kBytes - 1);
    std::memcpy(bytes_.data(), text.data(), n);
    // A zero inside the text ends the name there, as it would in the record.
}

// view() stops at the first zero, so only the stored name is searched.
bool OptionName::isMaskOrEmpty() const {
    const std::string_view v = view();
    return v.empty() || v.find_first_of("*?") != std::string_view::npos;
}

// A function-local static, built on the first call and shared by every caller.
ConversionOptions& Options() {
    static ConversionOptions options;
    return options;
}

// Resets every group at once, file names back to their masks included, unlike ResetGroup.
void RestoreLoadValues() { Options() = ConversionOptions{}; }

// Reset values differ from the load values in places: cutHeight becomes 240 rather than 280, and
// ovlBackground becomes empty rather than "*.d". The scaling fields are never reset.
void ResetGroup(ConversionOptions& o, int type) {
    if (type == kCut) {
        o.cutX = 0;
        o.cutY = 0;
        o.cutWidth = 384;
        o.cutHeight = 240;
    } else if (type == kDyuv) {
        o.dyuvY = 16;
        o.dyuvU = 128;
        o.dyuvV = 128;
        o.dyuvEachLine = 0;
        o.dyuvOldCoef = 0;
        o.dyuvCcir = 0;
    } else if (type == kDyuvOverlay) {
        o.ovlX = 0;
        o.ovlY = 0;
        o.ovlImageOnly = 0;
        o.ovlCcir = 0;
        o.ovlBackground = "";
    } else if (type == kTargaRgb) {
        o.tgaDepth = 16;
    } else if (isClutType(type)) {
        // The CLUT-file choice and the elimination range survive a change of format.
        o.clutDither = 0;
        // Size and largest size get the same value: type 10 gives 16 and 16.
        o.clutSize = o.clutMaxSize = clutSizeFor(type);
        o.clutReserve = 0;
        o.clutDiscard = 3;
        o.clutResolution = 8;
        o.clutMethod = 1;
    } else if (type == kRunLength7) {
        o.rl7Dither = 0;
        o.rl7Size = 128;
        o.rl7Reserve = 0;
        o.rl7Discard = 3;
        o.rl7Resolution = 8;
        o.rl7Transparent = 0;
        o.rl7HOffset = 0;
        o.rl7VOffset = 0;
        o.rl7ShortRuns = 0;
        o.rl7Clip = 0;
        o.rl7Method = 1;
        o.rl7MaxSize = 128;
    }
}

// The index must be below kOptionWords so the read stays within the 24 word bytes. Bytes 0x34 0x12
// give 0x1234, and 0xFF 0xFF give -1.
std::int16_t RecordWord(const OptionStructure& record, std::size_t index) {
    const unsigned char* p = record.bytes + 2 * index;
    return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}

void SetRecordWord(OptionStructure& record, std::size_t index, std::int16_t value) {
    unsigned char* p = record.bytes + 2 * index;
    // Converting to unsigned first keeps the shift defined for negative values: -1 is stored as
    // 0xFF 0xFF.
    const auto u = static_cast<std::uint16_t>(value);
    p[0] = static_cast<unsigned char>(u & 0xFF);
    p[1] = static_cast<unsigned char>(u >> 8);
}

std::string_view RecordName(const OptionStructure& record) {
    const char* name = reinterpret_cast<const char*>(record.bytes + kOptionNameOffset);
    // memchr is bounded to the 248-byte field, so an unterminated name yields all 248 bytes and no
    // read beyond them.
    const void* end = std::memchr(name, 0, kOptionNameBytes);
    return std::string_view(name, end ? static_cast<const char*>(end) - name : kOptionNameBytes);
}

void SetRecordName(OptionStructure& record, std::string_view name) {
    unsigned char* field = record.bytes + kOptionNameOffset;
    std::memset(field, 0, kOptionNameBytes);
    // At most 247 bytes are copied, so the field always ends in zero; a 259-character OptionName
    // is cut here.
    std::memcpy(field, name.data(), std::min(name.size(), kOptionNameBytes - 1));
}

namespace {

// The scaling word sits at an odd offset; it is written byte by byte like the others.
void setWordAt(OptionStructure& record, std::size_t offset, std::int16_t value) {
    // Takes a byte offset, not a word index, as the scaling words start at 273 and 275.
    const auto u = static_cast<std::uint16_t>(value);
    record.bytes[offset] = static_cast<unsigned char>(u & 0xFF);
    record.bytes[offset + 1] = static_cast<unsigned char>(u >> 8);
}

std::int16_t wordAt(const OptionStructure& record, std::size_t offset) {
    return static_cast<std::int16_t>(record.bytes[offset] | (record.bytes[offset + 1] << 8));
}

}  // namespace

void GetOptionStructure(const ConversionOptions& o, OptionStructure& r, int type) {
    // Scaling is written for every type, but only the low byte of scaleOn: 256 is stored as 0.
    // Words outside the chosen group keep whatever the caller's record held.
    r.bytes[kOptionScaleOnOffset] = static_cast<unsigned char>(o.scaleOn & 0xFF);
    setWordAt(r, kOptionScaleWidthOffset, o.scaleWidth);
    setWordAt(r, kOptionScaleHeightOffset, o.scaleHeight);

    if (type == kCut) {
        SetRecordWord(r, 0, o.cutX);
        SetRecordWord(r, 1, o.cutY);
        SetRecordWord(r, 2, o.cutWidth);
        SetRecordWord(r, 3, o.cutHeight);
    } else if (type == kRgb555) {
        SetRecordWord(r, 11, o.r555Random);
    } else if (type == kDyuv) {
        SetRecordWord(r, 0, o.dyuvY);
        SetRecordWord(r, 1, o.dyuvU);
        SetRecordWord(r, 2, o.dyuvV);
        SetRecordWord(r, 3, o.dyuvEachLine);
        SetRecordWord(r, 4, o.dyuvOldCoef);
        SetRecordWord(r, 5, o.dyuvCcir);
    } else if (type == kDyuvOverlay) {
        SetRecordWord(r, 0, o.ovlX);
        SetRecordWord(r, 1, o.ovlY);
        SetRecordWord(r, 2, o.ovlCcir);
        // The overlay group uses words 0, 1, 2 and 10, with the background in the name field.
        SetRecordWord(r, 10, o.ovlImageOnly);
        SetRecordName(r, o.ovlBackground.view());
    } else if (type == kTargaRgb) {
        SetRecordWord(r, 0, o.tgaDepth);
    } else if (isClutType(type)) {
        SetRecordWord(r, 0, o.clutDither);
        // In file mode, words 1 to 3 carry force8 and the elimination range, and the name is the
        // file. Otherwise words 1 to 6 carry the computed-CLUT values and the name is cleared.
        if (o.clutUseFile) {
            SetRecordWord(r, 1, o.clutForce8);
            SetRecordWord(r, 2, o.clutElimFirst);
            SetRecordWord(r, 3, o.clutElimLast);
            SetRecordName(r, o.clutFile.view());
        } else {
            SetRecordWord(r, 1, o.clutSize);
            SetRecordWord(r, 2, o.clutReserve);
            SetRecordWord(r, 3, o.clutDiscard);
            SetRecordWord(r, 4, o.clutResolution);
            SetRecordWord(r, 5, o.clutMethod);
            SetRecordWord(r, 6, o.clutMaxSize);
            // The empty name is what PutOptionStructure uses to tell the two layouts apart.
            SetRecordName(r, "");
        }
    } else if (type == kRunLength7) {
        // Dither, transparency, the offsets, short runs and clip use the same words (0, 5, 6, 7,
        // 10 and 11) in both RL7 layouts.
        SetRecordWord(r, 0, o.rl7Dither);
        SetRecordWord(r, 5, o.rl7Transparent);
        SetRecordWord(r, 6, o.rl7HOffset);
        SetRecordWord(r, 7, o.rl7VOffset);
        SetRecordWord(r, 10, o.rl7ShortRuns);
        SetRecordWord(r, 11, o.rl7Clip);
        if (o.rl7UseFile) {
            SetRecordWord(r, 2, o.rl7ElimFirst);
            SetRecordWord(r, 3, o.rl7ElimLast);
            SetRecordName(r, o.rl7File.view());
        } else {
            SetRecordWord(r, 1, o.rl7Size);
            SetRecordWord(r, 2, o.rl7Reserve);
            SetRecordWord(r, 3, o.rl7Discard);
            SetRecordWord(r, 4, o.rl7Resolution);
            SetRecordWord(r, 8, o.rl7Method);
            SetRecordWord(r, 9, o.rl7MaxSize);
            SetRecordName(r, "");
        }
    }
}

void PutOptionStructure(ConversionOptions& o, const OptionStructure& r, int type) {
    // The byte goes through int8, so 0x80..0xFF come back negative: 0xFF gives -1.
    o.scaleOn = static_cast<std::int8_t>(r.bytes[kOptionScaleOnOffset]);
    o.scaleWidth = wordAt(r, kOptionScaleWidthOffset);
    o.scaleHeight = wordAt(r, kOptionScaleHeightOffset);

    if (type == kCut) {
        o.cutX = RecordWord(r, 0);
        o.cutY = RecordWord(r, 1);
        o.cutWidth = RecordWord(r, 2);
        o.cutHeight = RecordWord(r, 3);
    } else if (type == kRgb555) {
        o.r555Random = RecordWord(r, 11);
    } else if (type == kDyuv) {
        o.dyuvY = RecordWord(r, 0);
        o.dyuvU = RecordWord(r, 1);
        o.dyuvV = RecordWord(r, 2);
        o.dyuvEachLine = RecordWord(r, 3);
        o.dyuvOldCoef = RecordWord(r, 4);
        o.dyuvCcir = RecordWord(r, 5);
    } else if (type == kDyuvOverlay) {
        o.ovlX = RecordWord(r, 0);
        o.ovlY = RecordWord(r, 1);
        o.ovlCcir = RecordWord(r, 2);
        o.ovlImageOnly = RecordWord(r, 10);
        o.ovlBackground = RecordName(r);
    } else if (type == kTargaRgb) {
        o.tgaDepth = RecordWord(r, 0);
    } else if (isClutType(type)) {
        o.clutDither = RecordWord(r, 0);
        const std::string_view name = RecordName(r);
        // A non-empty name, even a mask such as "*.cl?", switches to file mode and sets
        // clutUseFile. An empty name clears it.
        if (!name.empty()) {
            o.clutUseFile = 1;
            o.clutForce8 = RecordWord(r, 1);
            o.clutElimFirst = RecordWord(r, 2);
            o.clutElimLast = RecordWord(r, 3);
            o.clutFile = name;
        } else {
            o.clutUseFile = 0;
            o.clutSize = RecordWord(r, 1);
            o.clutReserve = RecordWord(r, 2);
            o.clutDiscard = RecordWord(r, 3);
            o.clutResolution = RecordWord(r, 4);
            o.clutMethod = RecordWord(r, 5);
            o.clutMaxSize = RecordWord(r, 6);
        }
    } else if (type == kRunLength7) {
        o.rl7Dither = RecordWord(r, 0);
        o.rl7Transparent = RecordWord(r, 5);
        o.rl7HOffset = RecordWord(r, 6);
        o.rl7VOffset = RecordWord(r, 7);
        o.rl7ShortRuns = RecordWord(r, 10);
        o.rl7Clip = RecordWord(r, 11);
        const std::string_view name = RecordName(r);
        if (!name.empty()) {
            o.rl7UseFile = 1;
            o.rl7ElimFirst = RecordWord(r, 2);
            o.rl7ElimLast = RecordWord(r, 3);
            o.rl7File = name;
        } else {
            // Unlike the CLUT group, an empty name leaves the RL7 file choice as it was.
            o.rl7Size = RecordWord(r, 1);
            o.rl7Reserve = RecordWord(r, 2);
            o.rl7Discard = RecordWord(r, 3);
            o.rl7Resolution = RecordWord(r, 4);
            o.rl7Method = RecordWord(r, 8);
            o.rl7MaxSize = RecordWord(r, 9);
        }
    }
}

}  // namespace pixmill

extern "C" {

// The 16-bit type widens to int. Types without a group change nothing.
void SET_OPTION_STRUCTURE(int16_t outputType) { pixmill::ResetGroup(pixmill::Options(), outputType); }

void GET_OPTION_STRUCTURE(OptionStructure* record, int16_t outputType) {
    // A null record is ignored without any report.
    if (record) pixmill::GetOptionStructure(pixmill::Options(), *record, outputType);
}

void PUT_OPTION_STRUCTURE(const OptionStructure* record, int16_t outputType) {
    if (record) pixmill::PutOptionStructure(pixmill::Options(), *record, outputType);
}

}  // extern "C"
