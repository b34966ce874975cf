/*
 * Cuts the puff sheet into frames with the shared helper, keeps them in `tile`, then plays them
 * there.
 */
#include "ent/fx/JumpDust.h"

#include "ent/fx/SpriteFx.h"
#include "game/Sprite.h"
#include "h2d/Tile.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::JumpDust, "ent.fx.JumpDust") {}

void JumpDust::construct(double x, double y) {
    tile = squareFrames("platform/present/fx/jumpPuff.png");
    playFrames(tile, x, y, false, 2.0);
}

}  // namespace ent::fx
