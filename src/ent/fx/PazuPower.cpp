/*
 * Supplies the wind guardian's own pieces to the GuardianPower sequence: its look and two frame
 * strips, a green glow, the fade step and the ally's victory pose. The end callback fires only
 * once that pose has finished.
 */
#include "ent/fx/PazuPower.h"

#include "ent/Entity.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/ScriptEntity.h"
#include "rt/Reflect.h"

namespace ent::fx {

namespace pazu_power {
namespace {

constexpr GuardianPower::Look LOOK{"vent", "present/fx/windsumFX.png", "present/fx/pazuLight.png", 15, -1.5, 2, 8, -1, 1, false};

// Shifts each frame's pivot to its bottom centre: a 16 by 16 frame moves by -8 and -16, so it
// stands on its point.
std::vector<rt::Ref<h2d::Tile>> strip(const rt::Ref<h2d::Tile>& t, int y, int w) {
    auto frames = t->sub(0, y, w, 16)->split();
    for (auto& f : frames) {
        f->dx -= int(f->width) >> 1;
        f->dy -= int(f->height);
    }
    return frames;
}

}  // namespace
}  // namespace pazu_power

QV_REFLECT(ent::fx::PazuPower, "ent.fx.PazuPower") {}

void PazuPower::construct(rt::Ref<logic::ScriptEntity> a, rt::Ref<logic::ScriptEntity> g, rt::Callback<void()> end) {
    auto t = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("present/fx/windsumFX.png"))->toTile();
    frames = pazu_power::strip(t, 0, 208);
    frames2 = pazu_power::strip(t, 16, 32);
    start(pazu_power::LOOK, a, g, std::move(end));
}

// Only the green channel is raised, by `s`; without a summoned entity nothing happens.
void PazuPower::glowColour(double s) {
    if (invoc && invoc->e) invoc->e->sprite->set_colorAdd(rt::create<h3d::Vector>(0, s, 0));
}

void PazuPower::fadeStep(double dt, bool) {
    if (figure) {
        rt::Ref<Entity> fig = figure;
        Sprite::PlayOptions o;
        o.onEnd = [fig] { fig->remove(); };
        figure->play(rt::String("disappear"), o);
    }
    auto& sp = *invoc->e->sprite;
    // From full alpha this takes ten steps of dt 1 to reach zero.
    sp.set_alpha(sp.get_alpha() - 0.1 * dt);
}

void PazuPower::getPower() {
    rt::Ref<PazuPower> self(this);
    Entity& al = *ally->e;
    Sfx::play(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String("sfxBank/powers/powerUp.ogg")), &al);
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [self] {
        self->ally->e->play(rt::String("stand"));
        // The callback is moved out of the member before it runs, so the object no longer holds it
        // during the call.
        if (auto end = std::move(self->onEnd)) end();
    };
    al.play(rt::String("victory"), o);
}

}  // namespace ent::fx
