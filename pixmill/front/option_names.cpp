/*
 * Lets text such as command-line arguments set ConversionOptions fields by name. A table pairs
 * each field's identifier, produced by a stringizing macro, with a member pointer to either a
 * 16-bit number or an OptionName. SetOptionByName searches the table in order and converts the
 * value by the member's type. OptionFieldNames lists the table.
 */
#include "pixmill/front/option_names.h"

#include <charconv>
#include <variant>

namespace pixmill {
namespace {

using O = ConversionOptions;
using Member = std::variant<std::int16_t O::*, OptionName O::*>;

// The name is the member's identifier as spelled, so renaming a member also renames the option
// that the command line accepts.
struct Field {
    const char* name;
    Member member;
};

#define FIELD(name) Field{#name, &O::name}
// Only fields listed here can be set by name. The list's order is the order OptionFieldNames
// reports.
const Field kFields[] = {
    FIELD(cutX),          FIELD(cutY),           FIELD(cutWidth),       FIELD(cutHeight),     FIELD(ovlX),
    FIELD(ovlY),          FIELD(ovlImageOnly),   FIELD(ovlCcir),        FIELD(ovlBackground), FIELD(tgaDepth),
    FIELD(clutDither),    FIELD(clutSize),       FIELD(clutReserve),    FIELD(clutDiscard),   FIELD(clutResolution),
    FIELD(clutMethod),    FIELD(clutMaxSize),    FIELD(clutUseFile),    FIELD(clutFile),      FIELD(clutForce8),
    FIELD(clutElimFirst), FIELD(clutElimLast),   FIELD(rl7Dither),      FIELD(rl7Size),       FIELD(rl7Reserve),
    FIELD(rl7Discard),    FIELD(rl7Resolution),  FIELD(rl7Transparent), FIELD(rl7HOffset),    FIELD(rl7VOffset),
    FIELD(rl7ShortRuns),  FIELD(rl7Clip),        FIELD(rl7Method),      FIELD(rl7MaxSize),    FIELD(rl7UseFile),
    FIELD(rl7File),       FIELD(rl7ElimFirst),   FIELD(rl7ElimLast),    FIELD(dyuvY),         FIELD(dyuvU),
    FIELD(dyuvV),         FIELD(dyuvEachLine),   FIELD(dyuvOldCoef),    FIELD(dyuvCcir),      FIELD(scaleOn),
    FIELD(scaleWidth),    FIELD(scaleHeight),    FIELD(r555Random),
};
#undef FIELD

}  // namespace

bool SetOptionByName(ConversionOptions& options, std::string_view name, std::string_view value, std::string& error) {
    for (const Field& field : kFields) {
        if (name != field.name) continue;
        // Name fields take the text unchecked; OptionName keeps at most 259 characters and stops
        // at an embedded zero.
        if (const auto* text = std::get_if<OptionName O::*>(&field.member)) {
            options.*(*text) = value;
            return true;
        }
        int number = 0;
        // from_chars rejects a leading "+", blanks and an empty value. The end check rejects
        // "12x". "40000" reads as a number but fails the range check.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (ec != std::errc() || end != value.data() + value.size() || number < -32768 || number > 32767) {
            error = "option " + std::string(name) + " takes a number from -32768 to 32767, not \"" + std::string(value) + "\"";
            return false;
        }
        options.*std::get<std::int16_t O::*>(field.member) = static_cast<std::int16_t>(number);
        return true;
    }
    // Matching is case-sensitive, so "dyuvy" is not found.
    error = "no option called \"" + std::string(name) + "\"";
    return false;
}

std::string OptionFieldNames() {
    std::string names;
    for (const Field& field : kFields) {
        // Single spaces between names, none leading or trailing.
        if (!names.empty()) names += ' ';
        names += field.name;
    }
    return names;
}

}  // namespace pixmill
