// Small helpers the interactive objects share: a sound played from an object when the resource
// packs hold it, and the unit step of a direction code.
#pragma once

#include <cstdint>

namespace ent {
class Entity;
}

namespace ent::active::kit {

// Plays the sound resource at `path` on behalf of `on`; silent when the packs lack it.
void sound(Entity& on, const char* path);
// The column and row step of a direction code (1 up, 4 left, 6 right, 9 down).
inline int32_t stepX(int32_t dir) { return dir % 4 - 1; }
inline int32_t stepY(int32_t dir) { return dir / 4 - 1; }

}  // namespace ent::active::kit
