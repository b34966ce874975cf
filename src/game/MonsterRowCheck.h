// The check a monster row passes before a monster of any style is made of it.
#pragma once

#include <cstdint>

#include "rt/Value.h"

namespace monster_row {

// The largest life, attack, defense or experience a row may give, and the fastest speed.
constexpr int32_t MAX_FIGURE = 1000000;
constexpr double MAX_SPEED = 100;

// Checks the row against the monster sheet's column types (a text in a number column of a damaged
// database) and that its figures lie from 0 to the limits above, failing with a message naming
// the sheet, row and column. A null row (a missing kind) is left to the caller.
void check(const rt::Value& row);

}  // namespace monster_row
