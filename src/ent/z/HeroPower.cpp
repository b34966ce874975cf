// The top-down hero's side of a released power charge: the dispatch from an ally's key to its
// power, the level script's `onUsePower` hook, and the hero's own time-slowing power.
#include <cmath>
#include <memory>

#include "ent/p/fx/AllyPowers.h"
#include "ent/z/Hero.h"
#include "ent/z/fx/DezaPower.h"
#include "ent/z/fx/RarizaPower.h"
#include "ent/z/fx/VadidPower.h"
#include "ent/z/sylves/Fairy.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "logic/Script.h"
#include "map/fx/Env.h"
#include "rt/Trace.h"

namespace ent::z {

// Position and angle come in as arguments rather than being read from the sprite, so that a replay
// can repeat the power exactly where it was first released.
void Hero::dispatchPower(const rt::String& who, int32_t level, double x, double y, double angle) {
    rt::Ref<Hero> self(this);
    RestrictTime era = Entity::era();
    if (who == rt::String("Fairy")) {
        // The lock outlasts this call. In the branch for the other eras it is released by the
        // script's completion, or at once if the script is gone or the hero was removed during the
        // half second.
        setLock(true);
        targetRotation = M_PI / 2;
        set_rotation(M_PI / 2);
        if (era == RestrictTime::Present) {
            play(rt::String("hurt"));
            rt::create<sylves::Fairy>(false, x, y);
            targetRotation = M_PI / 2;
            set_rotation(M_PI / 2);
            if (game && game->script) game->script->call(rt::String("ambientFairy"), {rt::Value(true)}, [] {});
        } else {
            event->wait(0.5, [self] {
                Game* g = self->game;
                if (!g || !g->script || self->isRemoved()) return self->setLock(false);
                g->script->call(rt::String("on_fairyImpossible"), {}, [self] { self->setLock(false); });
            });
        }
    } else if (who == rt::String("Deza")) {
        rt::create<fx::DezaPower>(self, level, std::nullopt, nullptr, x, y, angle);
    } else if (who == rt::String("Hero")) {
        heroPower();
    } else if (who == rt::String("Vadid")) {
        // On a platform level the side-view power is used; it takes the hero as a plain entity and
        // needs no position or angle.
        if (game && game->forcePlatform)
            rt::create<ent::p::fx::VadidPower>(rt::Ref<Entity>(this), level);
        else
            rt::create<fx::VadidPower>(self, level, std::nullopt, nullptr, x, y, angle);
    } else if (who == rt::String("Rariza")) {
        rt::create<fx::RarizaPower>(self, level, std::nullopt, nullptr, x, y, angle);
    } else {
        // An unknown key is only logged, and the charge has no effect.
        rt::trace(rt::Value(rt::String("TODO ") + who + rt::String(" ") + rt::String(std::to_string(level))));
    }
}

void Hero::unlockSpecial(const rt::String& who, int32_t level) {
    // Read before the power starts, because a power may turn the hero: "Fairy" sets the rotation
    // to a quarter turn, and a replay must still use the aim from before.
    double x = sprite->x, y = sprite->y, angle = targetRotation;
    dispatchPower(who, level, x, y, angle);
    auto hook = onUsePower.as<rt::Function>();
    if (!hook) return;
    rt::Ref<Hero> self(this);
    // The hook runs after the power has already been released once. It receives two functions: the
    // first does nothing, the second releases the same power again and then calls its own argument
    // if that is a function.
    rt::Value done(rt::fn([](rt::Value) {}));
    rt::Value replay(rt::fn([self, who, level, x, y, angle](rt::Value k) {
        self->dispatchPower(who, level, x, y, angle);
        if (auto f = k.as<rt::Function>()) f->call({});
    }));
    rt::Value args[2] = {done, replay};
    hook->call(args);
}

void Hero::heroPower() {
    Sfx::playIfPresent(rt::String("sfxBank/powers/heroPower.wav"), this);
    auto remaining = std::make_shared<double>(150);
    if (game) {
        // While this flag is up, Hero::update divides its step by the game's speed, which lets the
        // hero keep its pace as the world slows.
        game->stopTime = true;
        if (game->env && game->env->targetName == rt::String("ZFinalBoss"))
            game->env->goto_(rt::String("heroPower"), 0.3);
    }
    rt::Ref<Hero> self(this);
    event->waitUntil([self, remaining](double dt) {
        Game* g = self->game;
        if (!g) return true;
        // Slows by a tenth per call down to a floor of 0.1: from 1 it goes 0.9, 0.81 and so on,
        // reaching the floor on the 22nd call. The floor keeps the speed above zero, as
        // Hero::update divides by it.
        g->speed = std::max(0.1, g->speed * 0.9);
        *remaining -= dt;
        if (*remaining >= 0) return false;
        self->event->waitUntil([self](double) {
            Game* g = self->game;
            if (!g) return true;
            // Speeds up by a tenth per call, from 0.1 to past 1 in 25 calls, then snaps to exactly
            // 1 before the time stop is lifted.
            g->speed *= 1.1;
            if (g->speed <= 1) return false;
            g->speed = 1;
            g->stopTime = false;
            // The environment is changed back only if it is still the one set by this power, so a
            // change made in the meantime survives.
            if (g->env && g->env->targetName == rt::String("heroPower")) g->env->goto_(rt::String(), 0.3);
            return true;
        });
        return true;
    });
}

}  // namespace ent::z
