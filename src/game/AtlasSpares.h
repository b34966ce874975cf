// The GPU textures of 3D level atlases kept between levels: a level that ends hands its atlases'
// textures here, and the next atlas of the same size and mip flag takes one instead of allocating
// a fresh texture (a mip-mapped 2048² texture costs hundreds of ms on a software driver). Beyond
// two of one size the oldest is disposed; one that lost its memory meanwhile (a wipe, a lost
// context, another engine) is dropped. A kept texture shows its old pixels until the new atlas's
// first upload, which writes every pixel of every level.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rt/Object.h"

namespace h3d::mat {
class Texture;
}

namespace atlas_spares {

void recycle(const rt::Ref<h3d::mat::Texture>& tex);
// A kept texture of this size and mip flag, taken out of the list, or null.
rt::Ref<h3d::mat::Texture> take(int32_t size, bool mipMap);
size_t count();

}  // namespace atlas_spares
