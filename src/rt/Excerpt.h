// A short excerpt of outside input for messages: a long token or text is quoted by its start only.
#pragma once

#include <cstddef>
#include <iosfwd>  // declares std::string

#include "rt/String.h"

namespace rt {

// The text itself when it has at most max code units; else its first max code units and "...".
String excerpt(const String& text, int max = 40);
// The same for UTF-8 text, counted in bytes and never cut inside a character.
std::string excerpt(const std::string& text, size_t max = 40);

}  // namespace rt
