// JSON text to dynamic values: objects become database records (members in document order, read
// and written by name like anonymous objects, built when first read), arrays arrays, whole
// numbers that fit 32 bits ints, other numbers floats.
#pragma once

#include <string_view>

#include "rt/Value.h"

namespace cdb {

// Fails with the JSON reader's message on a malformed text. Bytes that are not UTF-8 read as
// U+FFFD. One reader is kept for every document, so its buffers are made once.
rt::Value parseJson(const rt::String& text);
rt::Value parseJson(std::string_view utf8);

}  // namespace cdb
