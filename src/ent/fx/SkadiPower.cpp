/*
 * Plays the guardian's fade and the ally's gain of power on top of the GuardianPower base.
 * construct cuts the bolt frames and passes the look, both handles and the end callback to start.
 * glowColour and fadeStep change the guardian's sprite, while getPower works on the ally and calls
 * onEnd after its last pulse. Its delayed steps hold this object by reference and share one
 * brightness and one count.
 */
#include "ent/fx/SkadiPower.h"

#include <cmath>
#include <memory>

#include "ent/Entity.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/ScriptEntity.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::fx {

namespace skadi_power {
namespace {

constexpr GuardianPower::Look LOOK{"glace", "past/fx/skadiBolt.png", "past/fx/SkadiLight.png", 20, 0, 1.2, 24, 1, 0, true};

// Splits a strip into n frames and shifts each pivot to the middle, or to the bottom centre with
// `bottom`: a 32 x 64 frame moves by -16 across and by -32 or -64 down.
std::vector<rt::Ref<h2d::Tile>> cut(const char* path, int n, bool bottom) {
    auto t = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String(path))->toTile();
    auto frames = t->split(n);
    for (auto& f : frames) {
        f->dx -= int(f->width) >> 1;
        f->dy -= bottom ? int(f->height) : int(f->height) >> 1;
    }
    return frames;
}

}  // namespace
}  // namespace skadi_power

QV_REFLECT(ent::fx::SkadiPower, "ent.fx.SkadiPower") {}

void SkadiPower::construct(rt::Ref<logic::ScriptEntity> a, rt::Ref<logic::ScriptEntity> g, rt::Callback<void()> end) {
    frames = skadi_power::cut("past/fx/skadiBolt.png", 4, true);
    start(skadi_power::LOOK, a, g, std::move(end));
}

void SkadiPower::glowColour(double s) {
    if (invoc && invoc->e) invoc->e->sprite->set_colorAdd(rt::create<h3d::Vector>(0, 0.4 * s, s));
}

void SkadiPower::fadeStep(double dt, bool first) {
    auto& sp = *invoc->e->sprite;
    // A full fade takes about 10 units of dt, when the width is near 0.74 and the height near 1.79
    // of the start.
    sp.set_alpha(sp.get_alpha() - 0.1 * dt);
    sp.set_scaleX(sp.get_scaleX() * std::pow(0.97, dt));
    sp.set_scaleY(sp.get_scaleY() * std::pow(1.06, dt));
    if (!first) return;
    auto burst = rt::create<h2d::Anim>(skadi_power::cut("past/fx/sigma_3.png", 4, false), 20.0);
    burst->loop = false;
    burst->setScale(0.8);
    burst->setPos(sp.x * size, (sp.y - 1) * size);
    // A raw pointer, as a reference inside the animation's own handler would be a cycle; the layer
    // keeps the animation while it plays.
    h2d::Anim* raw = burst.get();
    burst->onAnimEnd = [raw] {
        // The copy keeps this closure and its captured pointer alive after the member is cleared.
        auto running = raw->onAnimEnd;
        raw->onAnimEnd = nullptr;
        raw->remove();
    };
    game->level->root2d->addChildAt(burst, Const::LAYER_HERO);
}

void SkadiPower::getPower() {
    Entity& al = *ally->e;
    // Direction 9 points down the screen, the same heading as the rotation pi/2 below.
    al.sprite->set_dir(9);
    al.targetRotation = 3.14159265358979323846 / 2;
    al.play(rt::String("hurt"));
    Sfx::play(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String("sfxBank/powers/powerUp.ogg")), &al);
    // The charge: three frames looping five times above the ally.
    auto t = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("past/tactics/powerCharge.png"))->toTile();
    auto charge = rt::create<h2d::Anim>(t->split(3), 15.0);
    charge->loop = true;
    charge->setPos(al.sprite->x * 16 - 24, al.sprite->y * 16 - 32);
    h2d::Anim* raw = charge.get();
    auto loops = std::make_shared<int>(0);
    charge->onAnimEnd = [raw, loops] {
        // Three frames at 15 per second make a loop of 0.2 s, so the fifth end comes after about
        // one second.
        if (++*loops < 5) return;
        auto running = raw->onAnimEnd;
        raw->onAnimEnd = nullptr;
        raw->remove();
    };
    game->level->root2d->addChildAt(charge, Const::LAYER_HERO + 1);
    // Ten light pulses 0.2 s apart, then the end.
    rt::Ref<SkadiPower> self(this);
    // One brightness serves all the pulses: each start puts it back to 0, and the wait adds dt /
    // 5, so a lone pulse reaches full white after 5 units.
    auto v = std::make_shared<double>(0);
    auto pulses = std::make_shared<int>(0);
    for (int k = 0; k < 10; k++)
        game->event->wait(0.2 * k, [self, v, pulses] {
            Entity& a = *self->ally->e;
            Sfx::play(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String("sfxBank/powers/powers_light.wav")), &a);
            *v = 0;
            a.sprite->set_colorAdd(rt::create<h3d::Vector>(0, 0, 0));
            self->game->event->waitUntil([self, v, pulses](double dt) {
                Entity& a = *self->ally->e;
                *v += dt / 5;
                a.sprite->set_colorAdd(rt::create<h3d::Vector>(*v, *v, *v));
                if (*v < 1) return false;
                // Counting finished pulses lets whichever ends last clear the tint and close the
                // sequence.
                if (++*pulses == 10) {
                    a.sprite->set_colorAdd(rt::create<h3d::Vector>(0, 0, 0));
                    a.play(rt::String("stand"));
                    // Held in a local, the callback outlives any change to the member while it
                    // runs; an unset one is skipped.
                    if (auto end = std::move(self->onEnd)) end();
                }
                return true;
            });
        });
}

}  // namespace ent::fx
