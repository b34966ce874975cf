// Scrolls animated tiles inside their strip of the tileset (TileAnim.hxsl).
#pragma once

#include "map/fx/TileAnim.shader.h"

namespace map::fx {

class TileAnim : public hxsl::Shader {
    QV_CLASS(TileAnim, hxsl::Shader)
    QV_SHADER_map__fx__TileAnim
};

}  // namespace map::fx
