// Pictures of the mounted packs that an effect may do without: as a tile or as a texture, null
// when no pack is mounted or the packs lack the file (the effect then skips that part).
#pragma once

#include "rt/Object.h"

namespace h2d {
class Tile;
}
namespace h3d::mat {
class Texture;
}

namespace ent {

// The picture at `path` as a tile (the image loaded once); null without it.
rt::Ref<h2d::Tile> packTile(const char* path);
// The picture at `path` as a texture (the image loaded once); null without it.
rt::Ref<h3d::mat::Texture> packTexture(const char* path);

}  // namespace ent
