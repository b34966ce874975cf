/*
 * Builds a stream sprite and a separate splash sprite from one sheet, then fits both to the
 * level's water layer on each update. The tiles kept in `frames` are the ones the entity's kind
 * was made from, so resizing them is how the stream gets shorter.
 */
#include "ent/fx/JailWaterFlow.h"

#include "h2d/Tile.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "game/Game.h"
#include "map/ZLevel2d.h"
#include "map/fx/TileGroupAnim.h"
#include "rt/Array.h"
#include "rt/Reflect.h"

namespace ent::fx {

namespace jail_water {
namespace {

EntityKind spriteOf(const std::vector<rt::Ref<h2d::Tile>>& frames) {
    std::vector<rt::Value> v;
    for (auto& f : frames) v.push_back(rt::Value(f));
    return EntityKind::withObject(EntityKind::ESprite, rt::Array::of(std::move(v)));
}

}  // namespace
}  // namespace jail_water

QV_REFLECT(ent::fx::JailWaterFlow, "ent.fx.JailWaterFlow") {}

// Linear below 24 and continuous there: a layer at 0 gives 24 * 32 / 48 = 16 pixels, and at -24
// nothing is left.
int JailWaterFlow::streamHeight(double wy) {
    if (wy >= 24) return 32;
    return int((wy + 24) * 32 / 48);
}

void JailWaterFlow::construct(double x, double y) {
    auto t = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("present/fx/jailwaterFlow.png"))->toTile();
    frames = t->sub(0, 0, 64, 32)->split(4);
    auto splash = t->sub(0, 32, 64, 16)->split(4);
    Entity::construct(jail_water::spriteOf(frames), x, y);
    bottom = rt::create<Sprite>(jail_water::spriteOf(splash));
    bottom->set_x(x);
    bottom->set_y(y + 1.2);
    bottom->play(rt::String("move"));
}

void JailWaterFlow::update(double dt) {
    Entity::update(dt);
    auto* z = game ? dynamic_cast<map::ZLevel2d*>(game->level.get()) : nullptr;
    if (!z) rt::throwError(rt::Value(rt::String("The jail water flow needs a 2D level")));
    auto it = z->layers.find(rt::String("water"));
    if (it == z->layers.end()) rt::throwError(rt::Value(rt::String("The jail water flow needs a layer named water")));
    double wy = it->second->y;
    if (wy < 24) {
        int h = streamHeight(wy);
        for (auto& f : frames) f->setSize(16, h);
        // The splash moves up 0.0625 for each pixel lost: at height 16 it sits 1.2 - 1 = 0.2 below
        // the stream's origin.
        bottom->set_y(sprite->y + 1.2 + (h - 32) * 0.0625);
    }
    bottom->set_alpha(sprite->get_alpha());
}

// The splash is a sprite of its own, so it has to be removed here too.
void JailWaterFlow::remove() {
    Entity::remove();
    if (bottom) bottom->remove();
}

}  // namespace ent::fx
