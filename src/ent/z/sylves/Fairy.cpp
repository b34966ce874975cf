/*
 * Lets the player steer a fairy with the camera on it, then hands control back to the hero. The
 * flight ends either by reaching a dragon, which goes to `charm`, or by a button press, which
 * starts a fade. Both set `hide` so that neither can start again, and both lead to `backToHero`.
 * Waits that must outlive the fairy run on the game's event queue and hold a reference to her.
 */
#include "ent/z/sylves/Fairy.h"

#include <cmath>
#include <vector>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/z/Mob.h"
#include "ent/z/sylves/SDragon.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "logic/Script.h"
#include "rt/Reflect.h"

namespace ent::z::sylves {

QV_REFLECT(ent::z::sylves::Fairy, "ent.z.sylves.Fairy") {
    b.field("xAcc", &Fairy::xAcc);
    b.field("yAcc", &Fairy::yAcc);
    b.field("time", &Fairy::time);
    b.field("hide", &Fairy::hide);
    b.field("immobile", &Fairy::immobile);
    b.field("fear", &Fairy::fear);
    b.method("backToHero", &Fairy::backToHero);
}

namespace fairy_impl {
namespace {

bool fairyNamed(Entity* e, const char* n) { return e->kind.tag == EntityKind::EMob && e->kind.name == rt::String(n); }

void fairySetColor(Entity* e, double v) {
    if (auto c = e->sprite->get_color()) {
        // Equal channels change only the brightness: 1 is neutral and higher values glow.
        c->x = c->y = c->z = v;
        c->w = 1;
    }
}

}  // namespace
}  // namespace fairy_impl

using namespace fairy_impl;

void Fairy::construct(bool flag, double x, double y) {
    xAcc = yAcc = 0;
    time = 0;
    hide = immobile = fear = false;
    Entity::construct(EntityKind::npc(rt::String("Fairy")), x, y);
    Mob::sound(this, "sfxBank/voices/fairy.ogg");
    sprite->setShadow(3, 3);
    int32_t d = game && game->hero ? game->hero->sprite->dir : 9;
    // The direction code packs a row and a column: 9 gives row 1, column 0, which is down, and 6
    // gives row 0, column 1, which is right. Code 0 is caught first and treated as down.
    double a = d ? std::atan2(double(d / 4 - 1), double(d % 4 - 1)) : M_PI / 2;
    xAcc = 0.3 * std::cos(a);
    yAcc = 0.3 * std::sin(a);
    if (game && game->scroll) game->scroll->follow = rt::Ref<Entity>(this);
    collideBounds->set(-0.4, -0.7, 0.4, 0.1);
    immobile = flag;
}

// Dragons and runners answer false, everything else true, null included. `update` needs the
// fairy's point to get inside a dragon's box.
bool Fairy::collideWith(Entity* other) { return !(other && (fairyNamed(other, "SDragon") || fairyNamed(other, "SRunner"))); }

bool Fairy::spiritDying(Game* g) {
    if (!g) return false;
    for (auto& e : g->entities)
        if (!e->isRemoved() && fairyNamed(e.get(), "SEvil") && e->sprite && e->sprite->get_currentAnim() == rt::String("die"))
            return true;
    return false;
}

void Fairy::update(double dt) {
    Entity::update(dt);
    time += dt;
    // `time` has already advanced, so it runs on even while the fairy is held still.
    if (fear || immobile || isRemoved() || !game) return;
    // The power makes the damping independent of step size: two half steps slow her as much as one
    // full step.
    double f = std::pow(0.9, dt);
    xAcc *= f;
    yAcc *= f;
    if (game->keys) {
        // Against the damping, an axis held at 1 settles near 0.33, which the factor 0.4 below
        // turns into about 0.13 tiles per step.
        xAcc += game->keys->down.xAxis * dt / 30;
        yAcc += game->keys->down.yAxis * dt / 30;
    }
    // The move is made at height 0; the hover, between 0.4 and 0.6, is put back afterwards.
    sprite->set_z(0);
    move(xAcc * dt * 0.4, yAcc * dt * 0.4);
    sprite->set_z(0.1 * std::sin(time * 0.1) + 0.5);
    // Comes after the motion, so a fading fairy still drifts and answers the direction keys.
    if (hide) return;
    // The dragon first: reaching one charms it even when a call-back button is down.
    std::vector<rt::Ref<Entity>> es(game->entities.begin(), game->entities.end());
    for (auto& e : es) {
        if (e->isRemoved() || !fairyNamed(e.get(), "SDragon")) continue;
        auto* dragon = dynamic_cast<SDragon*>(e.get());
        if (!dragon) continue;
        // Uses the point where she is seen, with her height taken off y: y 5, height 0.5 and a
        // dragon at 4.6 give -0.1, which is then compared with the box around the dragon.
        double px = sprite->x - e->sprite->x, py = sprite->y - sprite->get_z() - e->sprite->y;
        auto& b = *e->collideBounds;
        if (b.xMin <= px && px < b.xMax && b.yMin <= py && py < b.yMax) return charm(dragon);
    }
    if (!game->keys) return;
    auto& p = game->keys->pressed;
    if (!(p.attack || p.confirm || p.cancel)) return;
    hide = true;
    rt::Ref<Fairy> self(this);
    event->waitUntil([self](double step) {
        // The fade holds while a spirit is dying, and so does the return in `backToHero`.
        if (spiritDying(self->game)) return false;
        double a = self->sprite->get_alpha() - 0.1 * step;
        self->sprite->set_alpha(a);
        if (a >= 0) return false;
        // Its wait sits on the game's queue, so the removal on the next line does not cancel it.
        self->backToHero();
        self->remove();
        return true;
    });
}

void Fairy::charm(SDragon* d) {
    Mob::sound(this, "sfxBank/voices/fairy.ogg");
    Mob::sound(this, "sfxBank/mobs/dragon_charmed.wav");
    d->play(rt::String("hit"));
    hide = true;
    remove();
    Game* g = game;
    if (!g) return;
    rt::Ref<SDragon> dragon(d);
    rt::Ref<Fairy> self(this);
    if (g->scroll) g->scroll->follow = rt::Ref<Entity>(dragon);
    // The fairy is already removed here, so the game's queue carries the wait. The dragon pulses
    // between brightness 1 and 2 until attack is pressed; there is no time limit.
    g->event->waitUntil([g, dragon, self](double step) {
        // A dragon lost before the attack returns control at once instead of waiting for a press.
        if (dragon->isRemoved()) {
            self->backToHero();
            return true;
        }
        self->time += step;
        fairySetColor(dragon.get(), 1 + std::abs(std::sin(self->time * 0.3)));
        if (!g->keys || !g->keys->pressed.attack) return false;
        fairySetColor(dragon.get(), 1);
        // Fifteen shots at random delays below 1, each skipped if the dragon has gone. The closing
        // wait of 2 therefore comes after the last of them.
        for (int i = 0; i < 15; i++)
            g->event->wait(hxd::Math::random(), [dragon] {
                if (!dragon->isRemoved()) dragon->fire(false);
            });
        g->event->wait(2, [dragon, self] {
            dragon->play(rt::String("stand"));
            self->backToHero();
        });
        return true;
    });
}

void Fairy::backToHero() {
    Game* g = game;
    if (!g) return;
    rt::Ref<Fairy> self(this);
    g->event->waitUntil([g, self](double) {
        if (spiritDying(g)) return false;
        if (g->scroll) g->scroll->follow = rt::Ref<Entity>(g->hero);
        // The unlock waits 0.5 on the hero's own queue. With no hero, or a removed one, that queue
        // is no use and the lock is lifted directly.
        if (g->hero && !g->hero->isRemoved())
            g->hero->event->wait(0.5, [g] {
                if (g->heroApi) g->heroApi->setLock(false);
            });
        else if (g->heroApi)
            g->heroApi->setLock(false);
        self->fear = false;
        return true;
    });
}

void Fairy::remove() {
    Entity::remove();
    // `remove` can be called more than once, but the script hears of the fairy's end a single
    // time.
    if (hookCalled_) return;
    hookCalled_ = true;
    if (game && game->script) game->script->call(rt::String("ambientFairy"), {rt::Value(false)}, [] {});
}

}  // namespace ent::z::sylves
