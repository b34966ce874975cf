// JSON text to dynamic values: objects become anonymous objects (members in document order),
// arrays arrays, whole numbers that fit 32 bits ints, other numbers floats.
#pragma once

#include "rt/Value.h"

namespace cdb {

// Fails with the JSON reader's message on a malformed text.
rt::Value parseJson(const rt::String& text);
rt::Value parseJson(std::string_view utf8);

}  // namespace cdb
