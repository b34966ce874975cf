/*
 * Chooses a strip from the kind of entity that fell in, cuts it by the level's cell size and plays
 * it at the surface. A null source gets the narrow splash.
 */
#include "ent/fx/LavaSplash.h"

#include <cmath>

#include "ent/Entity.h"
#include "ent/fx/SpriteFx.h"
#include "game/Game.h"
#include "h2d/Tile.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::LavaSplash, "ent.fx.LavaSplash") {}

void LavaSplash::construct(Entity* source, double x, double y) {
    game = Game::inst.get();
    int c = game && game->level ? game->level->cellSize : 16;
    auto t = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("platform/past/fx/lavasplash.png"))->toTile();
    // Monsters and the big rock make the wide splash; any other source the narrow one.
    bool wide = source && (source->kind.tag == EntityKind::EMob ||
                           (source->kind.tag == EntityKind::EProjectile &&
                            source->kind.projectile.tag == ProjectileKind::PBigRock));
    // With 16-pixel cells, narrow frames are 32 by 48 from row 0, wide ones 64 by 48 from row 48.
    int fw = wide ? 4 * c : 2 * c, sy = wide ? 3 * c : 0, fh = 3 * c;
    std::vector<rt::Ref<h2d::Tile>> frames;
    for (int i = 0; i < int(t->width) / fw; i++) frames.push_back(t->sub(i * fw, sy, fw, fh, -(fw >> 1), c - 3 * c));
    // Rounding up puts y = 5.3 at 6.02, so the splash starts from a whole tile edge.
    playFrames(frames, x, std::ceil(y) + 0.02, true, 1.0);
}

}  // namespace ent::fx
