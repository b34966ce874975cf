/*
 * Registers TileAnim for reflection, with an argument-less constructor and `reflectShader`'s
 * additions.
 */
#include "map/fx/TileAnim.h"

#include "map/fx/TileAnim.shader.inc"

QV_REFLECT(map::fx::TileAnim, "map.fx.TileAnim") {
    b.constructor<>();
    map::fx::TileAnim::reflectShader(b);
}
