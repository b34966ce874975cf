/*
 * Two of the three creatures here run as small state machines: set_state prepares the timers,
 * speed and animation of a state, and updateState decides on each step whether to leave it. The
 * ghost steers by a velocity that chases a target velocity, while the wind spirit patrols with
 * Mob's movement. The spirit's attack runs outside updateState, as a chain of event callbacks that
 * hold a reference to the creature and give up once its state is no longer Attack. Sprite alpha is
 * shared state: the spirit's attack lowers it, and canBeHit reads it. The flame has no states of
 * its own and only changes how a hit counts.
 */
#include "ent/z/monsters/Spirits.h"

#include <cmath>

#include "ent/HeroApi.h"
#include "ent/z/projectiles/MonsterShots.h"
#include "game/Data.h"
#include "game/Game.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Ghost, "ent.z.monsters.Ghost") {
    b.field("time", &Ghost::time);
    b.field("xTacc", &Ghost::xTacc);
    b.field("yTacc", &Ghost::yTacc);
    b.field("xAcc", &Ghost::xAcc);
    b.field("yAcc", &Ghost::yAcc);
    b.field("pwait", &Ghost::pwait);
    b.field("canKill", &Ghost::canKill);
    b.field("invincible", &Ghost::invincible);
    b.field("turnAround", &Ghost::turnAround);
}
QV_REFLECT(ent::z::monsters::Spirit, "ent.z.monsters.Spirit") { b.method("attack", &Spirit::attack); }
QV_REFLECT(ent::z::monsters::BlueFlame, "ent.z.monsters.BlueFlame") {}

void unsupportedWeapon(WeaponKind k) {
    auto& info = rt::EnumLink<WeaponKind>::info();
    rt::throwError(rt::Value(rt::String("TODO: set weapon ") + info.ctor(int(k)).name));
}

// Without a game or level the answer is false. Several zones may overlap; the first one that holds
// the point settles it.
bool inZone(Game* g, double x, double y) {
    if (!g || !g->level) return false;
    for (auto& t : g->level->triggers) {
        if (!t->is(Action::Anchor)) continue;
        rt::Value n = t->param(0);
        // rfind with position 0 is a prefix test: "zone" and "zone2" pass, "myzone" does not. An
        // anchor without a name is skipped before it is turned into text.
        if (n.isNull() || n.toString().utf8().rfind("zone", 0) != 0) continue;
        if (t->hit(x, y)) return true;
    }
    return false;
}

// The fourth component is 0, so the tint adds nothing to the alpha that Ghost and Spirit use to
// show they cannot be hit.
void tint(Entity* e, double r, double g, double b) { e->sprite->set_colorAdd(rt::create<h3d::Vector>(r, g, b, 0)); }

namespace spirits_impl {
namespace {

double num(const rt::Value& rec, const char* f) { return rt::getField(rec, rt::String(f)).toFloat(); }

}  // namespace
}  // namespace spirits_impl

// ---- the ghost

void Ghost::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    sprite->setShadow(7, 4);
    initBounds(0.5, 0.5, 0.5, 0.5);
    // Moves the hit box up by 0.2 without resizing it; the other bounds stay where initBounds put
    // them.
    hitBounds->yMin -= 0.2;
    hitBounds->yMax -= 0.2;
    sprite->set_isLevelOver(true);
    mass = 0.5;
    play(rt::String("move"));
}

// Applies the step with no collision test, which is what lets a ghost pass through walls. The
// result only says whether a step was asked for, so a caller never sees it as blocked.
bool Ghost::move(double dx, double dy) {
    sprite->set_x(sprite->x + dx);
    sprite->set_y(sprite->y + dy);
    return dx != 0 || dy != 0;
}

void Ghost::setAnimOptions(const rt::String&, Sprite::PlayOptions& o) { o.speed = 1.5; }

void Ghost::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("canKill")) {
        canKill = rt::Conv<bool>::from(args);
    } else if (name == rt::String("turnAround")) {
        turnAround = args;
    } else {
        // Mob receives onEnd along with the call, so this branch must return before the line
        // below, or the callback could run twice. The two ghost commands take effect at once and
        // therefore finish at once.
        return Mob::scriptSpecial(name, args, std::move(onEnd));
    }
    if (onEnd) onEnd();
}

bool Ghost::canBeHit() { return Mob::canBeHit() && !invincible; }

void Ghost::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value& extra) {
    // Once a script has set canKill, hits take the ordinary path and the invincible phase below is
    // no longer started.
    if (canKill) return Mob::hurt(attacker, w, extra);
    sound(this, "sfxBank/mobs/ghost.ogg");
    invincible = true;
    sprite->set_alpha(0.5);
    rt::Ref<Ghost> self(this);
    event->wait(2, [self] {
        // After the first wait the ghost stays invincible for as long as the hero is within 2, so
        // it cannot be struck again on the spot. With no hero the condition is met at the first
        // check.
        self->event->waitUntil([self](double) {
            Game* g = self->game;
            if (g && g->hero && self->getDistTo(g->hero.get()) <= 2) return false;
            self->invincible = false;
            self->sprite->set_alpha(1);
            return true;
        });
    });
    life -= 1;  // never a death
}

void Ghost::set_state(const MobState& s) {
    Mob::set_state(s);
    // Only Patrol needs an aim; other states are left entirely to Mob.
    if (s.kind != MobState::Patrol) return;
    pwait = 0.3;
    Entity* h = game && game->hero ? game->hero.get() : nullptr;
    double hx = h ? h->sprite->x : sprite->x, hy = h ? h->sprite->y : sprite->y;
    // The aim is the offset to the hero, blurred by up to 1 on each axis and pushed along the
    // current velocity, which makes turns wide. With no blur and the ghost at rest, a hero 3 right
    // and 4 down gives len 5 and a target velocity of (0.108, 0.144), whose length is 0.18.
    double a = hx - sprite->x + hxd::Math::srand(1) + 10 * xAcc;
    double b = hy - sprite->y + hxd::Math::srand(1) + 10 * yAcc;
    double len = std::hypot(a, b);
    if (len == 0) return;  // right on its aim: the target velocity stays
    xTacc = 0.18 * a / len;
    yTacc = 0.18 * b / len;
}

void Ghost::updateState(double dt) {
    switch (state.kind) {
        case MobState::Start:
        case MobState::Stand: set_state(MobState::Patrol); break;
        case MobState::Patrol:
            pwait -= dt / 60;
            // Re-aiming waits until pwait has run out and then happens by chance, so ghosts that
            // started together drift out of step. The new Patrol sets pwait back to 0.3.
            if (pwait < 0 && chance(0.1)) {
                state = MobState(MobState::Stand);  // a new Patrol: re-aim
                set_state(MobState::Patrol);
            }
            break;
        default: break;
    }
    // Old velocity decays by b squared while the target enters by 1 - b, so the speed settles at
    // target / (1 + b). At dt = 1 that is 0.18 / 1.97, about 0.091 per step, and not the full
    // 0.18.
    double b = std::pow(0.97, dt);
    xAcc = xAcc * b * b + xTacc * (1 - b);
    yAcc = yAcc * b * b + yTacc * (1 - b);
    sprite->set_x(sprite->x + xAcc * dt);
    sprite->set_y(sprite->y + yAcc * dt);
}

void Ghost::update(double dt) {
    Mob::update(dt);
    // Mob::update may have removed the ghost, and nothing below should touch it then.
    if (isRemoved()) return;
    time += 0.05 * dt;
    // Bobs between 0 and 0.5. This holds because setZ is overridden to do nothing.
    sprite->set_z((std::sin(time) + 1) * 0.25);
    if (turnAround.isNull()) return;
    using spirits_impl::num;
    double a = num(turnAround, "a") + num(turnAround, "s") * dt;
    // The angle is stored back into the script's own record, so that record carries the progress
    // from step to step. The position is set outright from centre, radius and angle, replacing
    // whatever the velocity did in this step.
    rt::setField(turnAround, rt::String("a"), rt::Value(a));
    double r = num(turnAround, "r");
    sprite->set_x(std::cos(a) * r + num(turnAround, "x"));
    sprite->set_y(std::sin(a) * r + num(turnAround, "y"));
}

// ---- the wind spirit

void Spirit::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    if (era() == RestrictTime::Past)
        setBoxes(-0.25, -0.5, 0.25, 0, -0.3, -0.8, 0.3, 0);
    else
        setBoxes(-0.3, -0.7, 0.3, -0.1, -0.5, -1.1, 0.5, -0.2);
    set_wkind(WeaponKind::WDefault);
    sprite->set_currentSpeed(0.5);
    mass = 0.3;
    auto loader = hxd::Res::get_loader();
    auto img = loader ? loader->loadCacheIfExists<hxd::res::Image>(rt::String("past/fx/windspirit_shadow.png")) : nullptr;
    // The shadow is optional: it stays null when the image or the level's 2D root is absent, so
    // every later use has to test it.
    if (img && game && game->level && game->level->root2d) {
        shadow = rt::create<h2d::Bitmap>(img->toTile());
        shadow->alpha = 0.2;
        game->level->root2d->add(shadow, Const::LAYER_HERO);
    }
}

void Spirit::initC() {
    Mob::initC();
    RestrictTime e = era();
    C.speed = (e == RestrictTime::Past ? 0.01 : e == RestrictTime::Present ? 0.013 : 0.015) * 2.5;
    // Patrol and aggro speed are equal, so noticing the hero does not make the spirit faster. The
    // past era gives 0.01 * 2.5 = 0.025.
    C.aggroSpeed = speed = C.speed;
    C.patrolSleep = 100;
}

void Spirit::set_wkind(WeaponKind k) {
    if (k != WeaponKind::WDefault) unsupportedWeapon(k);
    RestrictTime e = era();
    double range = e == RestrictTime::Past ? 3.5 : e == RestrictTime::Present ? 4 : 5;
    double push = e == RestrictTime::Past ? 0.2 : e == RestrictTime::Present ? 0.25 : 0.3;
    W = weapon(range, 0, 180, push, 0.2, 0.1);
    wkind = k;
}

void Spirit::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    // Slows the drift only if the caller asked for no speed; an explicit speed is kept.
    if (!o.speed && era() == RestrictTime::Past && name == rt::String("move")) o.speed = 0.5;
}

// Full alpha is the mark of being touchable. The comparison is exact, so any other effect that
// leaves alpha below 1 would also make the spirit immune.
bool Spirit::canBeHit() { return Mob::canBeHit() && sprite->get_alpha() == 1; }

void Spirit::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    rt::Ref<Spirit> self(this);
    hurtThen(attacker, w, [self] { self->set_state(MobState::Patrol); });
}

void Spirit::set_state(const MobState& s) {
    switch (s.kind) {
        case MobState::Stand:
            play(rt::String("move"));
            patrolSleep = 60 * (0.5 + 0.5 * hxd::Math::random());
            break;
        case MobState::Patrol:
            play(rt::String("move"));
            // Between one and four times C.patrolTime.
            patrolTime = C.patrolTime * (1 + 3 * hxd::Math::random());
            patrolSleep = C.patrolSleep;
            break;
        case MobState::Attack:
            state = s;  // the sway reads it
            attack();
            break;
        default: return Mob::set_state(s);
    }
    state = s;
}

void Spirit::attack() {
    double reload = rt::getField(rt::Value(W), rt::String("reload")).toFloat();
    double lateness = rt::getField(rt::Value(W), rt::String("lateness")).toFloat();
    double rootTime = rt::getField(rt::Value(W), rt::String("rootTime")).toFloat();
    attackDelay = reload;
    if (game && game->hero) orientTo(game->hero.get());
    play(rt::String("move"));
    // Each attack gets its own flag, shared by all its callbacks. The sway below raises it as soon
    // as the state leaves Attack, and the later stages check it before they act.
    auto interrupted = makeCell<bool>(false);
    sprite->set_alpha(0.5);
    rt::Ref<Spirit> self(this);
    auto phase = makeCell<double>(0);
    event->waitUntil([self, interrupted, phase](double dt) {
        if (self->state.kind == MobState::Attack) {
            self->targetRotation += std::sin(phase->value) * 0.7 * dt;
            phase->value += 0.03 * dt;
            return false;
        }
        interrupted->value = true;
        // This is the one place that restores alpha, for a finished attack as well as a broken
        // one; without it the spirit could not be hit again.
        self->sprite->set_alpha(1);
        return true;
    });
    event->wait(lateness, [self, interrupted, rootTime] {
        if (interrupted->value) return;
        sound(self.get(), "sfxBank/mobs/default_attack.wav");
        Sprite::PlayOptions o;
        o.onEnd = [self, interrupted, rootTime] {
            // The sway has turned the spirit away, so it faces the hero again before the recovery.
            if (self->game && self->game->hero) self->orientTo(self->game->hero.get());
            self->set_rotation(self->targetRotation);
            self->play(rt::String("move"));
            self->event->wait(rootTime, [self, interrupted] {
                if (!interrupted->value) self->set_state(MobState::Patrol);
            });
        };
        self->play(rt::String("attack"), o);
        // The tornado leaves during the animation, once 90 percent of its frames have passed: with
        // 20 frames, after frame 18. An interruption before that point cancels it.
        self->event->waitUntil([self, interrupted](double) {
            if (interrupted->value) return true;
            if (self->sprite->get_currentFrame() <= 0.9 * self->sprite->get_frameCount()) return false;
            rt::create<projectiles::Tornado>(rt::Ref<Entity>(self), self->kindKey() == rt::String("ZSpirit"),
                                             self->sprite->x, self->sprite->y);
            return true;
        });
    });
}

void Spirit::updateState(double dt) {
    double range = rt::getField(rt::Value(W), rt::String("range")).toFloat();
    switch (state.kind) {
        case MobState::Patrol:
            updatePos(dt);
            // The roll is part of the condition, so a failed roll still lets the patrol timer end
            // the state. Sight must reach to 95 percent of the range: 3.325 for the past era's
            // 3.5.
            if (attackDelay < 0 && canSeeHero(0.95 * range) && chance(0.02))
                set_state(MobState::Attack);
            else if (patrolTime < 0)
                set_state(MobState::Stand);
            break;
        case MobState::Stand:
            if (attackDelay < 0 && canSeeHero(0.95 * range) && chance(0.03))
                set_state(MobState::Attack);
            else if (patrolSleep < 0)
                set_state(MobState::Patrol);
            break;
        // Attack is absent on purpose of this switch: the callbacks started by attack() lead back
        // to Patrol.
        default: break;
    }
}

void Spirit::update(double dt) {
    Mob::update(dt);
    if (shadow) {
        // The shadow lies in the level's 2D layer and does not follow the sprite by itself. A
        // spirit at (10, 6) puts it at (152, 89.6).
        shadow->set_x((sprite->x - 0.5) * 16);
        shadow->set_y((sprite->y - 0.4) * 16);
    }
}

void Spirit::remove() {
    FighterBase::remove();
    // The level's layer holds the bitmap, so it would stay behind if it were not taken out here.
    // Clearing the reference keeps a later update from moving it.
    if (shadow) shadow->remove();
    shadow = nullptr;
}

// ---- the blue flame

void BlueFlame::construct(const rt::String& k, const rt::Value& show, double x, double y) {
    Mob::construct(k, x, y);
    initBounds(0.5, 0.5, 0.7, 0.7);
    collideBounds->yMin -= 0.1;
    collideBounds->yMax -= 0.1;
    set_isCollide(true);
    if (rt::Conv<bool>::from(show)) {
        sound(this, "sfxBank/mobs/fire.ogg");
        rt::Ref<BlueFlame> self(this);
        Sprite::PlayOptions o;
        o.loop = false;
        // "show" plays once and then hands over to the "move" animation; a flame made without show
        // skips the sound and this entrance.
        o.onEnd = [self] { self->play(rt::String("move")); };
        play(rt::String("show"), o);
    }
}

// The damage is ignored and life flips between 1 and 2, so hits never add up and life never
// reaches 0 here, yet its value changes with each hit.
void BlueFlame::hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value&) { life = life == 1 ? 2 : 1; }

}  // namespace ent::z::monsters
