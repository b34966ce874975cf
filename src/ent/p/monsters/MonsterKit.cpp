/*
 * Gives the monsters free helper functions and keeps no state of its own. The helpers that read
 * the game test the links from the entity to its game, level or hero first, so an entity outside a
 * game gets a plain fallback instead of a null access. Without a heroApi the hero counts as dead
 * and as not flying.
 */
#include "ent/p/monsters/MonsterKit.h"

#include <cmath>

#include "ent/HeroApi.h"
#include "ent/p/Hero.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace ent::p::monsters {

rt::Ref<rt::Anon> weaponRecord(double range, double arc, double reload, double pushback, double lateness,
                               double rootTime) {
    auto w = rt::create<rt::Anon>();
    w->set(rt::String("range"), rt::Value(range));
    w->set(rt::String("arc"), rt::Value(arc));
    w->set(rt::String("reload"), rt::Value(reload));
    w->set(rt::String("pushback"), rt::Value(pushback));
    w->set(rt::String("lateness"), rt::Value(lateness));
    w->set(rt::String("rootTime"), rt::Value(rootTime));
    return w;
}

void setWeapon(Mob& m, WeaponKind k, const rt::Ref<rt::Anon>& record) {
    // The check comes before both writes, so a refused kind leaves the old record and kind in
    // place.
    if (k != WeaponKind::WDefault) {
        auto& info = rt::EnumLink<WeaponKind>::info();
        rt::throwError(rt::Value(rt::String("TODO: set weapon ") + info.ctor(int(k)).name));
    }
    m.W = record;
    m.wkind = k;
}

Hero* heroOf(const Entity& e) { return e.game ? dynamic_cast<Hero*>(e.game->hero.get()) : nullptr; }

Entity* heroEntity(const Entity& e) {
    if (!e.game || !e.game->hero || e.game->hero->isRemoved()) return nullptr;
    return e.game->hero.get();
}

bool heroFlying(const Entity& e) { return e.game && e.game->heroApi && e.game->heroApi->flying; }

bool heroDead(const Entity& e) { return !e.game || !e.game->heroApi || e.game->heroApi->isDead(); }

bool solid(const Entity& e, double x, double y) { return e.game && e.game->level && e.game->level->collide(x, y); }

double cellOf(const Entity& e) {
    return e.game && e.game->level && e.game->level->cellSize > 0 ? e.game->level->cellSize : 12;
}

void sfx(Entity* on, const char* path, double volume) { Sfx::playIfPresent(rt::String(path), on, volume); }

double rnd() { return hxd::Math::random(); }
double srnd(double s) { return hxd::Math::srand(s); }

// Dividing by the step raises the odds with its length: p = 0.01 passes for numbers below 0.01 at
// dt 1 and below 0.02 at dt 2. A dt of zero or less counts as 1.
bool chance(const Entity& e, double p) {
    double dt = e.game && e.game->dt > 0 ? e.game->dt : 1;
    return rnd() / dt < p;
}

double wrapAngle(double a) {
    // fmod leaves the angle within one turn of zero, so a single correction is enough: 3 pi / 2
    // becomes -pi / 2, and -pi becomes pi.
    a = std::fmod(a, 2 * M_PI);
    if (a > M_PI) a -= 2 * M_PI;
    if (a <= -M_PI) a += 2 * M_PI;
    return a;
}

Sprite::PlayOptions once(double speed, rt::Callback<void()> then) {
    Sprite::PlayOptions o;
    o.speed = speed;
    o.loop = false;
    o.onEnd = std::move(then);
    return o;
}

}  // namespace ent::p::monsters
