// ConversionOptions fields by name, for callers that set options from text (the command line).
#pragma once

#include <string>
#include <string_view>

#include "pixmill/front/options.h"

namespace pixmill {

// Sets the field called `name` ("dyuvY", "clutFile", ...) from `value`: a decimal number for
// the numeric fields, the text itself for the names. False, with the reason, when there is no
// such field or the number does not read.
bool SetOptionByName(ConversionOptions& options, std::string_view name, std::string_view value, std::string& error);

// Every field name, in the order of the options record.
std::string OptionFieldNames();

}  // namespace pixmill
