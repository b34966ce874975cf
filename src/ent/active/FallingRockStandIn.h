// Stand-in for the falling rock monster (`ent.z.monsters.FallingRock`), which the top-down
// monsters' later work builds: the rock generator calls this where it makes one. It only counts.
#pragma once

#include <cstddef>

namespace ent {
class Entity;
}

namespace ent::active {

void fallingRock(Entity* source, double x, double y);
// How many rocks were asked for, for tests.
size_t fallingRocksMade();

}  // namespace ent::active
