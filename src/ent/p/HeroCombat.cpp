// The platform hero's combat: weapon records, animation options, attacks and the sword wave, hurt,
// blink, death, specials and its own power (time slowed behind a bloom), the flying machine's
// smoke and the screen clamp of the flying level.
#include <algorithm>
#include <cmath>

#include "ent/Drop.h"
#include "ent/fx/SwordRunner.h"
#include "ent/p/Hero.h"
#include "ent/p/fx/AllyPowers.h"
#include "ent/p/projectiles/SlashHero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "h2d/Anim.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h2d/filter/Bloom.h"
#include "h3d/pass/ScreenFx.h"
#include "h3d/shader/Bloom.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/MainLoop.h"
#include "ui/UI.h"

namespace ent::p {

namespace hero_combat {
namespace {

// Builds the string-keyed record that Hero keeps in W. attack() reads "reload" from it, and the
// Hurt entry reads "pushback" from the attacker's record, so a renamed key would silently fall
// back to 0 there.
rt::Ref<rt::Anon> record(double range, double reload, double pushback, double rootTime) {
    auto w = rt::create<rt::Anon>();
    w->set(rt::String("range"), range);
    w->set(rt::String("arc"), 0.0);
    w->set(rt::String("reload"), reload);
    w->set(rt::String("pushback"), pushback);
    w->set(rt::String("lateness"), 0.0);
    w->set(rt::String("rootTime"), rootTime);
    return w;
}

// Does nothing once the filter is gone, so the per-frame closures of heroPower() can keep calling
// it without checking. The cast relies on the filter's shader really being an h3d::shader::Bloom.
void setBloom(Hero& h, double amount) {
    if (!h.bloom || !h.bloom->bloom) return;
    static_cast<h3d::shader::Bloom&>(*h.bloom->bloom->shader).amount = amount;
}

}  // namespace
}  // namespace hero_combat

// Returns a fresh record on each call, so a caller may change its fields without touching another
// hero's weapon.
rt::Ref<rt::Anon> Hero::weaponRecord(WeaponKind k, RestrictTime e, const rt::String& levelId) {
    using hero_combat::record;
    switch (k) {
        // In SFinalBoss canAttack() accepts a held button, so the reload of 10 is what spaces the
        // slashes there. Elsewhere each slash needs a new press and the reload is 0.
        case WeaponKind::WSword: return record(0, levelId == rt::String("SFinalBoss") ? 10 : 0, 0, 0.1);
        case WeaponKind::WSwordRunner: return record(0, 0, 0, 0.1);
        case WeaponKind::WSwordLimit: {
            // The era picks the column of both tables, and whatever is neither Past nor Present
            // takes the last one. Present, for example, gives range 6 and pushback 0.4.
            int i = e == RestrictTime::Past ? 0 : e == RestrictTime::Present ? 1 : 2;
            static const double range[] = {5, 6, 8}, push[] = {0.3, 0.4, 0.5};
            auto w = record(range[i], 0, push[i], 0.05);
            w->set(rt::String("damageFactor"), 3.0);
            return w;
        }
        default:
            // No return follows the switch, so this call has to leave the function by throwing.
            rt::throwError(rt::Value(rt::String("TODO: set weapon ") + rt::Value(int(k)).toString()));
    }
}

// The record is built before wkind changes, so a kind that throws leaves the old weapon and kind
// in place. Era and level are read at this moment only; a later change of either needs another
// call to refresh W.
WeaponKind Hero::set_wkind(WeaponKind k) {
    W = weaponRecord(k, era(), levelId());
    wkind = k;
    return k;
}

// Fills in only the options the caller left unset, so an explicit value wins over the era's
// default. With just loop set, as attack() passes it, "attack" gets speed 0.8 in Futur and 3.0 in
// the other eras.
void Hero::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    RestrictTime e = era();
    bool past = e == RestrictTime::Past, present = e == RestrictTime::Present, futur = e == RestrictTime::Futur;
    std::string n = name.utf8();
    if (n == "attack") {
        if (!o.speed) o.speed = futur ? 0.8 : 3.0;
        if (!o.loop && futur) o.loop = false;
        if (!o.smooth && futur) o.smooth = false;
    } else if (n == "attackL") {
        if (!o.speed && (past || present)) o.speed = 3.0;
    } else if (n == "jumpB") {
        if (!o.speed && futur) o.speed = 1.6;
        if (!o.loop && present) o.loop = false;
    } else if (n == "jumpC") {
        if (!o.loop && present) o.loop = false;
    } else if (n == "move") {
        if (!o.speed && present) o.speed = 1.3;
    } else if (n == "sheathe" || n == "sheathe_run") {
        if (!o.loop && futur) o.loop = false;
        if (!o.smooth && futur) o.smooth = false;
    }
}

void Hero::play(const rt::String& name, std::optional<Sprite::PlayOptions> options) {
    // Callbacks and waiters started before death may still ask for "stand" or "jumpC"; this keeps
    // them from replacing the death animation.
    if (state.kind == HeroState::Dead && name != rt::String("death")) return;
    Fighter::play(name, std::move(options));
}

bool Hero::canBeHit() {
    return Fighter::canBeHit() && !isLocked() && collides() && !godMode();
}

// Tells whether an attack may start in this frame. updateState() asks it in the Stand, Fall, Jump,
// Climb and Fly states.
bool Hero::canAttack() {
    if (isLocked() || !K) return false;
    rt::String id = levelId();
    // The final boss level reads the held button and so repeats while it is down; other levels
    // need a new press for each slash.
    bool action = id == rt::String("SFinalBoss") ? K->down.attack : K->pressed.attack;
    // Outside the two boss levels a new slash is refused once three weapons are in the list: with
    // two present a third may still start.
    if (id != rt::String("SFinalBoss") && id != rt::String("PFinalBoss") && weapons.size() > 2) return false;
    if (!action || state.kind == HeroState::Dead) return false;
    // The test is strict, so even a reload of 0 blocks further attacks until attackDelay has
    // dropped below zero.
    return attackDelay < 0;
}

// Runs as the entry action of Attack and AttackLadder, after enterState() has already stored that
// state. A flying hero does not come through here; the Fly state launches its slash itself.
void Hero::attack(bool onLadder) {
    sound("sfxBank/fight/slash_hero.wav");
    rt::Value r = W ? W->get(rt::String("reload")) : rt::Value();
    attackDelay = r.isNull() ? 0 : r.toFloat();
    // Half of the box's top offset puts the slash at mid-body: with yMin at -2 it starts 1 cell
    // above the sprite's origin.
    double wy = sprite->y + collideBounds->yMin * 0.5;
    Hero* self = this;
    if (wkind == WeaponKind::WSwordRunner) {
        rt::create<ent::fx::SwordRunner>(this, sprite->x, wy);
        weapons.push_back(rt::create<projectiles::SlashHero>(this, sprite->x, wy));
        // The state change goes through the event queue because set_state() writes the attack
        // state once more after this call returns, which would undo a change made directly here.
        event->wait(0, [self] {
            if (self->state.kind != HeroState::Dead)
                self->set_state(self->get_onGround() ? HeroState::Stand : HeroState::Fall);
        });
        return;
    }
    if (wkind != WeaponKind::WSword) {
        set_state(HeroState::Stand);
        return;
    }
    weapons.push_back(rt::create<projectiles::SlashHero>(this, sprite->x, wy));
    // This cell is shared by the animation's end, the timer and the waiter below, and it outlives
    // this call because each closure holds it.
    auto done = makeCell(false);
    // The state to return to is chosen when the attack starts, not when it ends. A hero over a
    // platform that can be dropped through goes to Fall, and the Fall rules then decide whether he
    // lands.
    HeroState after = onLadder ? HeroState::Climb
                      : canJumpDown(sprite->x, sprite->y - 0.01) ? HeroState::Fall
                      : get_onGround()                             ? HeroState::Stand
                                                                   : HeroState::Fall;
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [done] { done->value = true; };
    play(rt::String(onLadder ? "attackL" : "attack"), o);
    // Here the attack is over after 0.15 on the timer even if the animation is still running;
    // whichever comes first sets the flag.
    if (is3D || levelId() == rt::String("BigThing")) event->wait(0.15, [done] { done->value = true; });
    // Ends the attack. If another state has taken over, such as Hurt or Jump, the waiter just
    // stops and leaves that state alone.
    event->waitUntil([self, done, after](double) {
        if (self->state.kind != HeroState::Attack && self->state.kind != HeroState::AttackLadder) return true;
        // A lock during the attack counts as its end, but the change of state is held back until
        // the first unlocked frame.
        if (self->isLocked()) {
            done->value = true;
            return false;
        }
        if (!done->value) return false;
        // Entering Stand sets this back to true, so the cleared flag lasts only when the hero goes
        // on to Fall or Climb.
        self->wasOnGround = false;
        self->set_state(after);
        return true;
    });
    // A sword attack also picks up drops near the hero: within distance 3, less than 2 apart in
    // height, and only once their spawnTime has passed.
    if (game) {
        double now = rt::stamp();
        auto list = game->entities;
        for (auto& e : list)
            if (auto* d = dynamic_cast<Drop*>(e.get()))
                if (getDistTo(d) <= 3 && std::abs(d->sprite->y - sprite->y) < 2 && now > d->spawnTime) d->loot();
    }
}

// Ignores the hit when the hero is dead, locked or without collision. Otherwise the base class
// handles the hit first, and only then does the state change.
void Hero::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    if (state.kind == HeroState::Dead || isLocked() || !doCollide || !collides()) return;
    Fighter::hurt(attacker, weapon, extra);
    if (game && game->ui) game->ui->cancelCharge();
    // A flying hero stays in Fly when hit, so he gets no knockback, and the Fly rules in
    // updateState() check his life instead. The Hurt state carries attacker and weapon because its
    // entry action works out the push from them.
    if (state.kind != HeroState::Fly) set_state(HeroState::hurt(attacker, weapon));
    sound("sfxBank/mobs/default_hurt.wav");
}

// Flickers the sprite for about 60 units of dt. The sprite toggles when t exceeds 2, so with dt 1
// it changes every third frame.
void Hero::blink() {
    auto left = makeCell(60.0), t = makeCell(0.0);
    Hero* self = this;
    event->waitUntil([self, left, t](double dt) {
        if (left->value < 0 || self->state.kind == HeroState::Dead) {
            // The last toggle may have left the sprite hidden, so it is shown again on every way
            // out, death included.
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

// Works in two passes. A living hero only gets set_state(Dead), which stores the state and calls
// die() again; that second pass runs the death sequence. Direct calls and state changes therefore
// end in the same place.
void Hero::die() {
    bool wasDead = state.kind == HeroState::Dead;
    life = 0;
    hasGravity = true;
    // Flight widens the box and extends it below the origin, so the walking box is restored before
    // the hero falls.
    collideBounds->set(-0.5, -2, 0.5, 0);
    if (!wasDead) {
        set_state(HeroState::Dead);
        return;
    }
    // One death sequence only: a second `die` while dead would replay it and end the game twice.
    if (deathStarted_) return;
    deathStarted_ = true;
    setLock(true);
    sound("sfxBank/fight/hero_die.wav");
    Hero* self = this;
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [self] {
        // The strong reference travels with the continuation, so the hero stays alive until
        // onDieEvent has finished with it, however late that is.
        rt::Ref<Hero> keep(self);
        auto cont = [keep](std::optional<bool> v) {
            if (v && !*v) return;
            if (keep->game && keep->game->logic) keep->game->logic->die();
        };
        // A registered onDieEvent receives the continuation and decides when the game's own death
        // logic runs; without one it runs as soon as the animation ends.
        if (self->onDieEvent)
            self->onDieEvent([cont] { cont(std::nullopt); });
        else
            cont(std::nullopt);
    };
    play(rt::String("death"), o);
    // In 3D the body slides along its facing direction, 0.007 per unit of dt, until the animation
    // reaches its last frame. Coordinates are written directly, so walls do not stop it.
    if (is3D) {
        double a = get_rotation();
        event->waitUntil([self, a](double dt) {
            if (self->sprite->get_currentFrame() >= self->sprite->get_frameCount()) return true;
            self->sprite->set_x(self->sprite->x + std::cos(a) * 0.007 * dt);
            self->sprite->set_y(self->sprite->y + std::sin(a) * 0.007 * dt);
            return false;
        });
    }
}

// Starts the special with the given name. The level is passed on to the three ally powers and has
// no effect on the hero's own; an unknown name throws.
void Hero::unlockSpecial(const rt::String& name, int32_t level) {
    std::string n = name.utf8();
    if (n == "Hero") {
        heroPower();
    } else if (n == "Deza") {
        rt::create<fx::DezaPower>(rt::Ref<Entity>(this), level);
    } else if (n == "Vadid") {
        rt::create<fx::VadidPower>(rt::Ref<Entity>(this), level);
    } else if (n == "Rariza") {
        rt::create<fx::RarizaPower>(rt::Ref<Entity>(this), level);
    } else {
        rt::throwError(rt::Value(rt::String("TODO ") + name + rt::String(" ") + rt::Value(level).toString()));
    }
}

// Runs in two stages on the event queue: the first waiter slows the game and counts stopCount
// down, then starts a second one that speeds it up again and calls endPower().
void Hero::heroPower() {
    sound("sfxBank/powers/heroPower.wav");
    if (!game) return;
    game->stopTime = true;
    powerRunning = true;
    stopCount = levelId() == rt::String("SFinalBoss") ? 100 : 150;
    // The environment is swapped only if it currently targets the default 2D one, so a special
    // environment set by the level is left alone.
    if (game->env && game->env->targetName == rt::String("def2d")) game->env->goto_(rt::String("heroPower"), 0.3);
    bloom = rt::create<h2d::filter::Bloom>();
    if (game->sfx) game->sfx->set_filter(bloom);
    Hero* self = this;
    event->waitUntil([self](double dt) {
        Game* g = self->game;
        if (!g) return true;
        // The factor applies per call, not per dt: from speed 1 the floor of 0.1 is reached on the
        // 22nd call, where the bloom amount is (1 - 0.1) * 10 = 9.
        g->speed = std::max(0.1, g->speed * 0.9);
        self->stopCount -= dt;
        hero_combat::setBloom(*self, (1 - g->speed) * 10);
        if (self->stopCount >= 0) return false;
        self->event->waitUntil([self](double) {
            Game* g = self->game;
            if (!g) return true;
            // Multiplying by 1.1 from 0.1 passes 1 on the 25th call. The overshoot does not last,
            // because endPower() sets the speed to exactly 1.
            g->speed *= 1.1;
            hero_combat::setBloom(*self, (1 - g->speed) * 10);
            if (g->speed <= 1) return false;
            self->endPower();
            return true;
        });
        return true;
    });
}

// Undoes what heroPower() changed. The flag is cleared even without a game, while the rest needs
// one.
void Hero::endPower() {
    powerRunning = false;
    if (!game) return;
    game->speed = 1;
    game->stopTime = false;
    // The filter is removed only if it is still this hero's bloom, so one installed by other code
    // in the meantime survives. The pointer comparison must come before bloom is cleared.
    if (game->sfx && bloom && game->sfx->filter.get() == bloom.get()) game->sfx->set_filter(nullptr);
    bloom = nullptr;
    if (game->env && game->env->targetName == rt::String("heroPower")) game->env->goto_(rt::String(), 0.3);
}

// Spawns one puff at the screw's position. Without a screw, level or image it quietly does
// nothing.
void Hero::addSmoke() {
    auto loader = hxd::Res::get_loader();
    rt::String path("present/fx/wing_smoke.png");
    if (!screw || !game || !game->level || !loader || !loader->exists(path)) return;
    auto t = loader->loadCache<hxd::res::Image>(path)->toTile();
    // Takes the 48 pixel high strip that starts at y 48 and cuts it into four frames. The dy shift
    // of -24 below centres them vertically on the puff's position.
    auto frames = t->sub(0, 48, t->width, 48)->split(4);
    for (auto& f : frames) f->dx -= 32, f->dy -= 24;
    auto puff = rt::create<h2d::Anim>(frames, 12);
    puff->set_x(screw->x);
    puff->set_y(screw->y);
    // The callback is stored in the puff itself, so it holds a raw pointer; a strong reference
    // would make the puff own itself and never be freed.
    h2d::Anim* raw = puff.get();
    puff->onAnimEnd = [raw] { raw->remove(); };
    game->level->root2d->add(puff, Const::LAYER_HERO);
    // The waiter's reference keeps the puff alive while it drifts left. When the animation ends,
    // remove() clears the parent, the waiter stops and the reference is dropped.
    game->event->waitUntil([puff](double dt) {
        if (!puff->parent) return true;
        puff->set_x(puff->x - 0.25 * dt);
        return false;
    });
}

// Keeps the hero inside the visible part of the level and kills him when he ends up too far
// outside it.
void Hero::specialCollide() {
    if (state.kind == HeroState::Dead || !game || !game->scroll || !game->sfx || !game->level) return;
    double cs = game->level->cellSize > 0 ? game->level->cellSize : 16;
    double cx = game->scroll->x, cy = game->scroll->y;
    // Half the view measured in cells: a view 320 pixels wide with cells of 16 gives hw = 10.
    double hw = game->sfx->width * 0.5 / cs, hh = game->sfx->height * 0.5 / cs;
    double left, right, top, bottom;
    // The margins depend on the mode. With cx 50 and hw 10, flight allows x from 40.6 to 59,
    // walking from 40.5 to 59.5.
    if (flying)
        left = cx - hw + 0.6, right = cx + hw - 1, top = cy - hh + 2, bottom = cy + hh;
    else
        left = cx - hw + 0.5, right = cx + hw - 0.5, top = cy - hh + 1, bottom = cy + hh + 1.5;
    double x0 = sprite->x, y0 = sprite->y;
    double x = std::max(left, std::min(right, x0)), y = y0;
    // Height is clamped only once the "wing" animation plays, so the take-off animation can still
    // begin outside the vertical limits.
    if (flying && sprite->get_currentAnim() == rt::String("wing")) y = std::max(top, std::min(bottom, y0));
    auto& b = *collideBounds;
    // If the clamped position would put a corner of the box inside a wall, the clamp is dropped.
    // The hero then stays where he was and may fall behind the screen edge, which the last test
    // turns into death.
    if (game->level->collide(x + b.xMin, y + b.yMin) || game->level->collide(x + b.xMin, y + b.yMax) ||
        game->level->collide(x + b.xMax, y + b.yMin) || game->level->collide(x + b.xMax, y + b.yMax))
        x = x0, y = y0;
    sprite->set_x(x);
    sprite->set_y(y);
    // The limits have some slack: one cell at the sides and top, 1.5 cells at the bottom. Leaving
    // through the top does not kill during a jump, since the hero will come down again.
    if (x < left - 1 || x > right + 1 || y > bottom + 1.5 || (y < top - 1 && state.kind != HeroState::Jump))
        set_state(HeroState::Dead);
}

}  // namespace ent::p
