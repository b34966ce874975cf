// The GPU textures of 3D level atlases kept between levels: a level that ends hands its atlases'
// textures here, and the next atlas of the same size and mip flag takes one instead of allocating
// a fresh texture (a mip-mapped 2048² texture costs hundreds of ms on a software driver). Beyond
// two of one size the oldest is disposed; one that lost its memory meanwhile (a wipe, a lost
// context, another engine) is dropped. A kept texture shows its old pixels until the new atlas's
// first upload, which writes every pixel of every level. A kept texture remembers what it holds
// (the atlas's content key and its index in its level): an atlas of the same index is served it
// first, and one that ends up with the same content skips its upload (a level entered again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rt/Object.h"

namespace h3d::mat {
class Texture;
}

namespace atlas_spares {

// `key` is the content the texture holds (empty: unknown), `atlasId` the atlas's index in its level.
void recycle(const rt::Ref<h3d::mat::Texture>& tex, std::string key = {}, int32_t atlasId = -1);
// A kept texture of this size and mip flag, taken out of the list, or null: one kept from an atlas
// of index `atlasId` first. `key`, when given, receives the content it holds.
rt::Ref<h3d::mat::Texture> take(int32_t size, bool mipMap, int32_t atlasId = -1, std::string* key = nullptr);
size_t count();

}  // namespace atlas_spares
