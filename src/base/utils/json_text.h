#pragma once

#include <string>

#include "base/utils/json.h"

namespace quill {

// The text form of a JSON value: strings as they are, integers in decimal, other numbers in
// their shortest form ("2.5", "3.0"), "true"/"false"/"null", and JSON text for arrays and
// objects.
std::string jsonTextForm(const Json& value);

}  // namespace quill
