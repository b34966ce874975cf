/*
 * Picks one of two strips at random, cuts it by the level's cell size (16 without a level) and
 * plays it.
 */
#include "ent/fx/LavaBoil.h"

#include "ent/fx/SpriteFx.h"
#include "game/Game.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::LavaBoil, "ent.fx.LavaBoil") {}

void LavaBoil::construct(double x, double y) {
    game = Game::inst.get();
    int c = game && game->level ? game->level->cellSize : 16;
    auto t = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("platform/past/fx/lavabubble.png"))->toTile();
    // The upper strip comes up about four times in five. With 16-pixel cells the other starts at
    // row 32, and frames are 16 by 32, shifted up 16.
    int sy = hxd::Math::random() < 0.8 ? 0 : 2 * c;
    std::vector<rt::Ref<h2d::Tile>> frames;
    for (int i = 0; i < int(t->width) / c; i++) frames.push_back(t->sub(i * c, sy, c, 2 * c, 0, -((2 * c) >> 1)));
    playFrames(frames, x, y, true, 0.8);
}

}  // namespace ent::fx
