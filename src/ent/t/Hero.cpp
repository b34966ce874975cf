// The tactics hero: the saved statistics, the hero interface's answers and its death.
#include "ent/t/Hero.h"

#include "game/Game.h"
#include "game/GameProps.h"
#include "logic/Logic.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::t::Hero, "ent.t.Hero") {
    b.field("lock", &ent::t::Hero::lock);
    b.method("setLock", &ent::t::Hero::setLock);
    b.method("isLocked", &ent::t::Hero::isLocked);
}

namespace ent::t {

void Hero::construct(double x, double y) {
    lock = false;
    doCollide = true;
    onLift = false;
    flying = false;
    Super::construct(rt::String("Hero"), x, y);
}

// Without a game or a saved state the unit's own `ownStats` answers. Otherwise the saved level
// record is created on first use and returned by reference, so a change made through it lands in
// the saved state itself.
HeroLevel& Hero::stats() {
    if (!game || !game->state) return ownStats;
    if (!game->state->level) game->state->level = HeroLevel{};
    return *game->state->level;
}

bool Hero::canBeHit() {
    if (!FighterBase::canBeHit()) return false;
    return !(Game::Props && Game::Props->get(rt::String("godMode")).isTrue());
}

void Hero::unlockSpecial(const rt::String&, int32_t) { rt::throwError(rt::Value(rt::String("assert"))); }

// `self` keeps the hero alive until the death animation ends, and looping is off so that the end
// comes. The game's own death then waits in `k`: a set `onDieEvent` receives `k` and decides when
// to run it, otherwise it runs at once.
void Hero::die() {
    sfx("sfxBank/fight/hero_die.wav", this);
    rt::Ref<Hero> self(this);
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [self] {
        Game* g = self->game;
        rt::Callback<void()> k = [g] {
            if (g && g->logic) g->logic->die();
        };
        if (self->onDieEvent)
            self->onDieEvent(k);
        else
            k();
    };
    play(rt::String("death"), o);
}

}  // namespace ent::t
