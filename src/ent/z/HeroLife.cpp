// The top-down hero's hits, blinking, death and the level scripts' special commands.
#include <array>
#include <cmath>

#include "ent/EntityKind.h"
#include "ent/z/Hero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "mobile/Utils.h"
#include "rt/Error.h"
#include "ui/UI.h"

namespace ent::z {

namespace hero_life {
namespace {

// `absent` is the answer both without props and for a null entry, so the caller picks its own
// default: a missing "collide" counts as on, a missing "godMode" as off.
bool prop(const char* name, bool absent) {
    if (!Game::Props) return absent;
    rt::Value v = Game::Props->get(rt::String(name));
    return v.isNull() ? absent : v.isTrue();
}

}  // namespace
}  // namespace hero_life

// All four conditions must hold; a locked hero cannot be hit, which keeps blows from breaking into
// scripted moments.
bool Hero::canBeHit() {
    return Fighter::canBeHit() && !isLocked() && hero_life::prop("collide", true) && !hero_life::prop("godMode", false);
}

// Tests the boxes at the attacker's height; without an attacker the height stays empty. True means
// the blow reached the hero, even if hurt() then took no life.
bool Hero::checkHit(Entity* attacker, const rt::Ref<rt::Anon>& weapon, std::optional<double> x,
                    std::optional<double> y) {
    if (!canBeHit()) return false;
    std::optional<double> z;
    if (attacker) z = attacker->sprite->get_z();
    if (!FighterBase::hit(attacker, x, y, z)) return false;
    hurt(attacker, weapon);
    return true;
}

void Hero::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    if (isLocked()) return;
    pressTime = 0;
    // The base class decides how much life goes, so the value from before is kept and compared:
    // the sound and the vibration need a real loss, while the hurt state below is entered even
    // when no life was lost.
    int32_t before = life;
    FighterBase::hurt(attacker, weapon, extra);
    if (life < before) {
        sound("sfxBank/fight/hero_hurt.wav");
        // Only a heavy blow vibrates, one that takes at least three quarters of the maximum: with
        // a maximum of 4 a loss of 3 does, a loss of 2 does not.
        if (mobile::Utils::hasHaptic() && hero_life::prop("isHapticEnabled", false) && game && game->state &&
            before - life >= 0.75 * game->state->get_maxLife())
            mobile::Utils::startVibration({300, 300, 300, 300}, {255, 220, 175, 100}, -1);
    }
    if (game && game->ui) game->ui->cancelCharge();
    set_state(HeroState::hurt(attacker, weapon));
    if (attacker && life == 0 && game && game->state) {
        // The killer is recognised either by its mob kind or, for the bomb, which is an entity of
        // its own, by its class name.
        bool creeper = (attacker->kind.tag == EntityKind::EMob && attacker->kind.name == rt::String("ZCreeper")) ||
                       attacker->getClass()->name() == rt::String("ent.z.fx.CreeperBomb");
        if (creeper) game->state->unlockAch(rt::String("creeper"));
    }
}

// Enters the same hurt state as a blow, but skips hurt() and so costs no life and plays no hurt
// sound.
void Hero::thrownBack(Entity* from, const rt::Ref<rt::Anon>& weapon) {
    if (isLocked()) return;
    set_state(HeroState::hurt(from, weapon));
}

void Hero::blink() {
    auto left = makeCell(60.0), t = makeCell(0.0);
    Hero* self = this;
    // Visibility flips once more than 2 units of time have gathered. With steps of 1 that is every
    // third call. The end may fall in a hidden phase, so the hero is made visible explicitly, also
    // when death cuts the blinking short.
    event->waitUntil([self, left, t](double dt) {
        if (left->value < 0 || self->state.kind == HeroState::Dead) {
            self->sprite->set_visible(true);
            self->isBlinking = false;
            return true;
        }
        if (t->value > 2) {
            self->sprite->set_visible(!self->sprite->get_visible());
            t->value = 0;
        }
        left->value -= dt;
        t->value += dt;
        return false;
    });
}

void Hero::die() {
    moveLock = true;
    sound("sfxBank/fight/hero_die.wav");
    Hero* self = this;
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [self] {
        // The game over is reached only through this hook: without one, nothing more happens when
        // the animation ends.
        if (!self->onDieEvent) return;
        // A handler that never calls its continuation keeps the game-over away. The continuation
        // may run after a script has replaced the hero: it holds the game, not the hero.
        Game* g = self->game;
        self->onDieEvent([g] {
            if (g && g->logic) g->logic->die();
        });
    };
    play(rt::String("death"), o);
    if (is3D) {
        double r = get_rotation();
        // The 3D body slides on along the facing it had at death, 0.007 tiles per unit of time,
        // until the last frame is reached or the state is no longer Dead.
        event->waitUntil([self, r](double dt) {
            if (self->state.kind != HeroState::Dead ||
                self->sprite->get_currentFrame() == self->sprite->get_frameCount())
                return true;
            self->sprite->set_x(self->sprite->x + std::cos(r) * 0.007 * dt);
            self->sprite->set_y(self->sprite->y + std::sin(r) * 0.007 * dt);
            return false;
        });
    }
}

// Every branch has to see that `onEnd` is called, since the caller may be waiting for it. Commands
// that finish at once call `done`; the others hand `onEnd` on to the method that finishes later.
void Hero::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    auto done = [&] {
        if (onEnd) onEnd();
    };
    std::string n = name.isNull() ? std::string() : name.utf8();
    if (n == "addCatapult" || n == "addPoutros") {
        if (game && game->state) {
            // The troop record is made on first need. The entry is set to 1, not raised, so
            // repeating the command changes nothing.
            if (!game->state->tacticsTroups) game->state->tacticsTroups = Troops{};
            (n == "addCatapult" ? game->state->tacticsTroups->Catapult : game->state->tacticsTroups->Demon) = 1;
        }
        done();
    } else if (n == "exclamation") {
        exclamation(onEnd);
    } else if (n == "onUsePower") {
        onUsePower = args;
        done();
    } else if (n == "onWing") {
        // Silent: the flight starts without the travel music and the take-off sound.
        wingTakeoff(true);
        done();
    } else if (n == "stand") {
        // The permission is raised for this single state change and dropped right after, so that
        // no later change benefits from it.
        allowDeathState = true;
        set_state(HeroState{});
        allowDeathState = false;
        done();
    } else {
        Fighter::scriptSpecial(name, args, onEnd);
    }
}

void Hero::exclamation(rt::Callback<void()> onEnd) {
    stopMoving = true;
    rt::Ref<h2d::Anim> mark;
    if (game && game->level && game->level->root2d) {
        try {
            rt::Value tile = hxd::Res::load(rt::String("present/fx/exclamation.png"))->toTile();
            if (auto t = tile.as<h2d::Tile>()) {
                mark = rt::create<h2d::Anim>(t->split(3), 15.0);
                game->level->root2d->add(mark, Const::LAYER_HERO + 1);
                // Positions are in pixels, 16 to a tile: a hero at x = 10 puts the mark at 156.
                mark->set_x(sprite->x * 16 - 4);
                mark->set_y(sprite->y * 16 - 41);
            }
        } catch (const rt::Error&) {
            // Without the picture the hero still freezes for the second.
        }
    }
    sound("sfxBank/exclamation.wav");
    Hero* self = this;
    if (game && game->event && mark) {
        auto st = makeCell(std::array<double, 4>{8, -1, 7, 0});  // amplitude, velocity, offset, landings
        // The game's queue does not belong to the hero, so the callback holds a counted reference
        // to keep the hero alive while it reads the position.
        rt::Ref<Hero> keep(this);
        game->event->waitUntil([keep, mark, st](double) {
            auto& [a, v, o, n] = st->value;
            // The mark starts 7 pixels up and falls by 1 per call, whatever the time step. Each
            // landing turns it upward and is counted, and the fourth ends the bounce. Above the
            // amplitude it turns down again and the amplitude shrinks by a third.
            if (o <= 0) v = 1, n += 1;
            if (o > a) v = -1, a = a * 2 / 3;
            o += v;
            mark->set_y(keep->sprite->y * 16 - 41 - o);
            return n > 3;
        });
    }
    // The release hangs on this timer and not on the bounce, so the hero is freed and `onEnd`
    // called after the same second with or without a picture.
    event->wait(1, [self, mark, onEnd] {
        if (mark) mark->remove();
        self->stopMoving = false;
        if (onEnd) onEnd();
    });
}

}  // namespace ent::z
