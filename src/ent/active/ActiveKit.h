// Small helpers the interactive objects share: a sound played from an object when the resource
// packs hold it, a texture of the packs, and the unit step of a direction code.
#pragma once

#include <cstdint>

#include "rt/Object.h"

namespace ent {
class Entity;
}
namespace h3d::mat {
class Texture;
}

namespace ent::active::kit {

// Plays the sound resource at `path` on behalf of `on`; silent when the packs lack it.
void sound(Entity& on, const char* path);
// The picture at `path` as a texture (loaded once); null when the packs lack it.
rt::Ref<h3d::mat::Texture> texture(const char* path);
// The column and row step of a direction code (1 up, 4 left, 6 right, 9 down).
inline int32_t stepX(int32_t dir) { return dir % 4 - 1; }
inline int32_t stepY(int32_t dir) { return dir / 4 - 1; }

}  // namespace ent::active::kit
