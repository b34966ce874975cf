// Stand-in for the two texture and material rules of the 3D model sprite that the 3D level uses,
// until the 3D model sprites land: the compressed texture beside an image, and a material set up
// for a sprite blend mode.
#pragma once

#include "rt/Object.h"
#include "rt/String.h"

namespace h3d::mat {
class Material;
class Texture;
}  // namespace h3d::mat

namespace map::sprite3d_stand_in {

// The KTX file of folder + file with "ktx" in place of its three-letter extension, or null when
// the packs hold none (never for names holding "[" after their first character).
rt::Ref<h3d::mat::Texture> loadCompressedTexture(const rt::String& folder, const rt::String& file);
// A material of a sprite blend mode: alpha blending without depth writes, lights on, no shadows.
void initAlphaMaterial(h3d::mat::Material& m);

}  // namespace map::sprite3d_stand_in
