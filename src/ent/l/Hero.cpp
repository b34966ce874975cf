/*
 * Sets up the player's hero as a laboratory ally and runs its death. Life, attack and defense come
 * from the player's state, with fallbacks, while speed comes from the levelUp entry of the stats
 * row. Dying first empties the battle's menus and queues, then plays the death animation, whose
 * end leads through onDieEvent, when one is set, to the game logic's own death.
 */
#include "ent/l/Hero.h"

#include "game/Game.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "logic/LaboModeIA.h"
#include "logic/LaboUI.h"
#include "logic/Logic.h"
#include "rt/Reflect.h"
#include "ui/ATB.h"

namespace ent::l {

QV_REFLECT(ent::l::Hero, "ent.l.Hero") {
    b.constructor<double, double>();
    b.field("lock", &Hero::lock);
}

void Hero::construct(double x, double y) {
    lock = false;
    doCollide = true;
    flying = false;
    onLift = false;
    Ally::construct(rt::String("Hero"), x, y);
    rt::Value row = statsRow("npc", rt::String("Hero"));
    rt::Value lu = firstOf(row, "levelUp");
    // Speed below has no fallback, so a missing entry stops construction here.
    if (lu.isNull()) rt::throwError(rt::Value(rt::String("ent.l.Hero needs the stats row of the hero with a levelUp entry")));
    State* s = game ? game->state.get() : nullptr;
    stats.life = s ? s->get_maxLife() : 1;
    stats.attack = s && s->level ? s->level->attack : 0;
    stats.defense = s && s->level ? s->level->defense : 0;
    stats.speed = rt::getField(lu, rt::String("speed")).toFloat();
    stats.xp = 0;
    name = s ? s->getName(rt::String("Hero")) : rt::String("Hero");
}

void Hero::unlockSpecial(const rt::String&, int32_t) { rt::throwError(rt::Value(rt::String("assert"))); }

void Hero::die() {
    if (ia) {
        if (ia->laboUI) ia->laboUI->remove();
        if (ia->atb) ia->atb->hide();
        for (auto& a : ia->waitingAllies) a->notSeleted();
        ia->waitingAllies.clear();
        ia->waitingActions.clear();
    }
    Sfx::playIfPresent(rt::String("sfxBank/fight/hero_die.wav"), this);
    Sprite::PlayOptions o;
    o.loop = false;
    // The reference captured by the callback keeps the hero alive until the animation ends.
    rt::Ref<Hero> self(this);
    o.onEnd = [self] {
        Game* g = self->game;
        rt::Callback<void(rt::Value)> k = [g](rt::Value v) {
            // Only a boolean false holds the death back; the null passed below lets it go on.
            if (v.isBool() && !v.isTrue()) return;
            if (g && g->logic) g->logic->die();
        };
        if (self->onDieEvent)
            self->onDieEvent([k] { k(rt::Value()); });
        else
            k(rt::Value());
    };
    play(rt::String("death"), o);
}

}  // namespace ent::l
