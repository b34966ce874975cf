/*
 * Rock-like mobs: a creature that sleeps, wanders and strikes, solid boulders that react to the
 * "Vadid" power, a rock that bounces down the screen and one that bobs in the air. Each runs
 * Mob::construct before adjusting boxes, collision and sprite, since these belong to the finished
 * mob. The creature works through its state: updateState chooses, set_state starts the attack, and
 * the attack's timed callbacks bring it back to Stand. The boulders decide in hurt, checkPowerHit
 * and powerBlock what gets through to Mob. The falling and floating rocks move their sprite
 * directly in update.
 */
#include "ent/z/monsters/Rocks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ent/HeroApi.h"
#include "ent/z/fx/Bomb.h"
#include "ent/z/monsters/Spirits.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "hxd/Rand.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Rock, "ent.z.monsters.Rock") {}
QV_REFLECT(ent::z::monsters::BigRock, "ent.z.monsters.BigRock") {}
QV_REFLECT(ent::z::monsters::BombRock, "ent.z.monsters.BombRock") {
    b.field("vz", &BombRock::vz);
    b.field("zacc", &BombRock::zacc);
}
QV_REFLECT(ent::z::monsters::DynamiteRock, "ent.z.monsters.DynamiteRock") {}
QV_REFLECT(ent::z::monsters::FallingRock, "ent.z.monsters.FallingRock") {
    b.field("dx", &FallingRock::dx);
    b.field("zAcc", &FallingRock::zAcc);
    b.field("zPow", &FallingRock::zPow);
}
QV_REFLECT(ent::z::monsters::FlyRock, "ent.z.monsters.FlyRock") {}

namespace rocks_impl {
namespace {

// A missing weapon reads as 0, so callers need no test of their own.
double rockNum(const rt::Ref<rt::Anon>& w, const char* f) { return w ? rt::getField(rt::Value(w), rt::String(f)).toFloat() : 0; }

// Index into the three-entry tables below: past 0, present 1, anything else 2.
int rockEra(RestrictTime e) { return e == RestrictTime::Past ? 0 : e == RestrictTime::Present ? 1 : 2; }

bool rockNamed(const rt::String& s, const char* t) { return s == rt::String(t); }

}  // namespace
}  // namespace rocks_impl

using namespace rocks_impl;

// ---- the rock creature

void Rock::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    mass = 1000;
    if (era() == RestrictTime::Past) {
        setBoxes(-0.3, -0.5, 0.3, 0, -0.3, -0.5, 0.3, 0);
    } else {
        // Outside the past the rock is taller, 0.8 instead of 0.5 at the top of the second box,
        // and both boxes end 0.1 above its base.
        setBoxes(-0.3, -0.6, 0.3, -0.1, -0.4, -0.8, 0.4, -0.1);
        sprite->removeShadow();
    }
    set_wkind(WeaponKind::WDefault);
}

// Reach and push grow with the era: a rock of the present gets 1.7 and 0.25. The attack reads its
// numbers from W, so this has to run before the first one.
void Rock::set_wkind(WeaponKind k) {
    if (k != WeaponKind::WDefault) unsupportedWeapon(k);
    int i = rockEra(era());
    static const double range[] = {1.3, 1.7, 2}, push[] = {0.2, 0.25, 0.3};
    W = weapon(range[i], 0, 100, push[i], 0.2, 0.1);
    wkind = k;
}

void Rock::initC() {
    Mob::initC();
    static const double speeds[] = {0.02, 0.026, 0.03};
    RestrictTime e = era();
    // Set after Mob::initC so that these values win. Walking and chasing share one speed, and a
    // rock of the future keeps the aggro distance Mob gave it.
    C.speed = C.aggroSpeed = speed = speeds[rockEra(e)];
    if (e != RestrictTime::Futur) C.aggroDist = 8;
}

void Rock::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    Mob::setAnimOptions(name, o);
    // Applies only where no speed has been chosen yet, so an explicit speed from the caller is
    // kept.
    if (!o.speed && name == rt::String("attack") && era() == RestrictTime::Past) o.speed = 1.5;
}

// Chooses between sleeping, wandering and striking. Attack has no case here because its course is
// run by the events that attack() sets up.
void Rock::updateState(double dt) {
    if (scriptLock) return;
    double range = rockNum(W, "range");
    switch (state.kind) {
        case MobState::Stand:
            // It strikes from 90% of its reach, 1.17 tiles for a rock of the past, so the hero is
            // well inside the fan when the blow starts. Otherwise it rarely wanders off, with a
            // chance of 0.0002 per update; when the hero is out of sight a second roll of 0.01
            // makes that far more likely.
            if (attackDelay < 0 && canSeeHero(0.9 * range))
                set_state(MobState::Attack);
            else if (chance(0.0002))
                set_state(MobState::Patrol);
            else if (!canSeeHero(C.aggroDist) && chance(0.01))
                set_state(MobState::Patrol);
            break;
        case MobState::Patrol:
            updatePos(dt);
            if (attackDelay < 0 && canSeeHero(0.9 * range))
                set_state(MobState::Attack);
            else if (patrolTime < 0)
                set_state(MobState::Stand);
            break;
        default: break;
    }
}

void Rock::set_state(const MobState& s) {
    switch (s.kind) {
        case MobState::Stand:
            // Entering Stand again is ignored, so the sleep animation does not start over.
            if (s.same(state)) return;
            play(rt::String("sleep"));
            state = s;
            return;
        case MobState::Attack:
            // The state is stored before attack() runs, because the callbacks set up there give up
            // when they do not find Attack.
            state = s;
            attack();
            return;
        default: return Mob::set_state(s);
    }
}

// Point i on ray v of the fan. Ray 3 is the middle one, neighbouring rays are 11.25 degrees apart,
// and i counts quarters of the reach. With range 1.7 and rot 0, ray 3 and i 4 give (x + 1.7, y -
// 0.3).
void Rock::fanPoint(double x, double y, double rot, double range, int v, int i, double& px, double& py) {
    double a = rot + (v - 3) * std::numbers::pi / 16;
    px = x + range * std::cos(a) * i * 0.25;
    py = y - 0.3 + range * std::sin(a) * i * 0.25;
}

// Waits for the weapon's lateness, turns to the hero once more, plays the blow while testing the
// fan for a hit, then rests for rootTime before going back to Stand.
void Rock::attack() {
    if (game && game->hero) orientTo(game->hero.get());
    attackDelay = rockNum(W, "reload");
    play(rt::String("stand"));
    rt::Ref<Rock> self(this);
    // The weapon is held for the whole blow, so replacing W in the meantime does not change its
    // numbers halfway.
    auto w = W;
    event->wait(rockNum(w, "lateness"), [self, w] {
        Rock& r = *self;
        if (r.state.kind != MobState::Attack) return;
        if (r.game && r.game->hero) r.orientTo(r.game->hero.get());
        sound(&r, "sfxBank/mobs/default_attack.wav");
        double rootTime = rockNum(w, "rootTime");
        Sprite::PlayOptions o;
        o.loop = false;
        o.onEnd = [self, rootTime] {
            self->play(rt::String("stand"));
            self->event->wait(rootTime, [self] {
                // A rock that was hurt or killed during the rest must not be pulled back to Stand.
                if (self->state.kind != MobState::Dead && self->state.kind != MobState::Hurt) self->set_state(MobState::Stand);
            });
        };
        r.play(rt::String("attack"), o);
        // The first hit ends this step, so one blow strikes the hero at most once. Outside the
        // active frames it keeps waiting, and it gives up when the state changes or the hero is
        // dead.
        r.event->waitUntil([self, w](double) {
            Rock& r = *self;
            Game* g = r.game;
            if (r.state.kind != MobState::Attack || !g || !g->heroApi || g->heroApi->isDead()) return true;
            if (!fanActive(r.sprite->get_currentFrame(), r.sprite->get_frameCount())) return false;
            double range = rockNum(w, "range");
            for (int v = 0; v < RAYS; v++)
                for (int i = 0; i < POINTS; i++) {
                    double px, py;
                    fanPoint(r.sprite->x, r.sprite->y, r.get_rotation(), range, v, i, px, py);
                    if (g->heroApi->checkHit(self.get(), w, px, py)) return true;
                }
            return false;
        });
    });
}

// ---- the boulders

bool BigRock::isVadid(Entity* a) { return a && a->kind.tag == EntityKind::EPowerDamage && rockNamed(a->kind.name, "Vadid"); }

void BigRock::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    mass = 1000;
    set_isCollide(true);
    // Both the rotation and its target are set to 0, so the boulder has nothing to turn towards.
    set_rotation(0);
    targetRotation = 0;
}

// The two answers are exact opposites: "Vadid" hits the boulder and passes, while any other power
// misses it and is stopped.
bool BigRock::checkPowerHit(const rt::String& power) { return rockNamed(power, "Vadid"); }
bool BigRock::powerBlock(const rt::String& power) { return !rockNamed(power, "Vadid"); }

// Damage reaches Mob only when it comes from a "Vadid" power entity. Everything else just makes
// the blocking sound.
void BigRock::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value& extra) {
    if (isVadid(attacker)) return Mob::hurt(attacker, w, extra);
    sound(this, "sfxBank/fight/hit_block.wav");
}

void BombRock::construct(const rt::String& k, double x, double y) {
    vz = 0.01;
    zacc = 0.02;
    Mob::construct(k, x, y);
    mass = 1000;
    auto& c = *collideBounds;
    // Trims 0.01 from the left and right and moves the box 0.1 down. Mob::construct has to run
    // first, because the bounds are used here without a test.
    c.set(c.xMin + 0.01, c.yMin + 0.1, c.xMax - 0.01, c.yMax + 0.1);
    set_isCollide(true);
    set_rotation(0);
    targetRotation = 0;
    int32_t w = game && game->level ? game->level->width : 0;
    int32_t n = std::max(1, sprite->get_frameCount());
    // The picture depends on the tile, so the same place shows the same rock each time. At x 3.5,
    // y 2.2 in a level 20 wide, the hash is taken of 3 + 2 * 20 = 43.
    int32_t h = hxd::Rand::hash(rt::clampToInt(std::floor(x)) + rt::clampToInt(std::floor(y)) * w);
    // The hash can be negative, and so can its remainder: -5 with 4 frames gives -1, which the
    // second step turns into 3. The speed of 0 below then holds that frame.
    sprite->set_currentFrame(((h % n) + n) % n);
    sprite->set_globalSpeed(0);
    sprite->set_shadowY(-2);
}

// Lets a rock that was placed in the air fall. The drops are 0.01, 0.03, 0.05 and so on, n²
// hundredths after n updates, so from a height of 0.5 it lands on the eighth. Once on the ground
// the early return keeps the landing sound from playing again.
void BombRock::update(double dt) {
    Mob::update(dt);
    if (isRemoved()) return;
    double z = sprite->get_z();
    if (z <= 0) return;
    z -= vz;
    vz += zacc;
    if (z <= 0) {
        sprite->set_z(0);
        sound(this, "sfxBank/mobs/plum_rocks_fall.wav");
    } else {
        sprite->set_z(z);
    }
}

bool BombRock::checkPowerHit(const rt::String& power) { return rockNamed(power, "Vadid"); }
// No power is stopped by this rock, not even those that do not hit it.
bool BombRock::powerBlock(const rt::String&) { return false; }

void BombRock::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value& extra) {
    if (BigRock::isVadid(attacker)) return Mob::hurt(attacker, w, extra);
    // A bomb's blast: no sound at all.
    if (attacker && attacker->kind.tag == EntityKind::EDamage && attacker->kind.value == 50) return;
    sound(this, "sfxBank/fight/hit_block.wav");
}

void DynamiteRock::construct(const rt::String& k, double x, double y) {
    blasted_ = false;
    Mob::construct(k, x, y);
    mass = 1000;
    setBoxes(-0.9, -1.2, 0.9, 0, -0.9, -1.2, 0.9, 0);
    set_isCollide(true);
    set_rotation(0);
    targetRotation = 0;
    // Look and starting frame are random, so neighbouring rocks do not move in step.
    play(rt::String(hxd::Math::random() < 0.5 ? "stand" : "stand2"));
    double n = sprite->get_frameCount();
    if (n > 0) sprite->set_currentFrame(hxd::Math::random() * n);
    sprite->set_shadowY(-2);
    sprite->removeShadow();
}

bool DynamiteRock::checkPowerHit(const rt::String& power) { return rockNamed(power, "Vadid"); }
bool DynamiteRock::powerBlock(const rt::String& power) { return !rockNamed(power, "Vadid"); }

// Ordinary damage, "Vadid" included, ends here with a sound. The rock goes through die() or the
// "vanish" command instead.
void DynamiteRock::hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value&) { sound(this, "sfxBank/fight/hit_block.wav"); }

void DynamiteRock::die() {
    if (blasted_ || diedPlayed) return;
    // Set before Mob::die, so a second call, even one made from inside it, does not set off
    // another blast. The position is read beforehand for the bomb, which goes one tile higher.
    blasted_ = true;
    double x = sprite->x, y = sprite->y;
    Mob::die();
    rt::create<fx::DynamiteBomb>(x, y - 1);
}

void DynamiteRock::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (!rockNamed(name, "vanish")) return Mob::scriptSpecial(name, args, std::move(onEnd));
    // Marks the blast as done and calls Mob::die directly, so the rock goes without a bomb and a
    // later die() does nothing.
    blasted_ = true;
    Mob::die();
    if (onEnd) onEnd();
}

// ---- the falling rock

void FallingRock::construct(Entity* o, double x, double y) {
    zAcc = 0.15;
    zPow = 0;
    Mob::construct(rt::String("ZFallingRock"), x, y);
    owner = o;
    // Gives a sideways speed between 0.01 and 0.05, so the rock first drifts to the right.
    dx = 0.03 + hxd::Math::srand(0.02);
    mass = 3;
    setBoxes(-0.35, -0.8, 0.35, -0.1, -0.5, -1, 0.5, 0);
    // Without an owner the rock is an obstacle that stays put: animation stopped, empty hit bounds
    // for the hero, solid and heavy. update() does not roll it either.
    if (!owner) {
        sprite->set_globalSpeed(0);
        heroHitBounds = rt::create<h2d::col::Bounds>();
        heroHitBounds->empty();
        set_isCollide(true);
        mass = 1000;
    }
    // Raises the rock tile by tile until it is off the screen, so that it does not pop up in view.
    // Ten tiles is the limit.
    for (int i = 0; i < 10 && intoScreen(); i++) sprite->set_y(sprite->y - 1);
    made++;
}

void FallingRock::update(double dt) {
    Mob::update(dt);
    if (isRemoved() || !owner) return;
    roll(dt);
}

// One step of the bouncing descent. zAcc is the upward speed, reduced by gravity, and zPow is a
// store of lift that halves with each unit of t and feeds into zAcc. At dt 1 the first step lowers
// zAcc from 0.15 to 0.142 and raises z by about 0.114.
void FallingRock::roll(double dt) {
    double t = 0.8 * dt, b = std::pow(0.5, t);
    zAcc += zPow * b - 0.01 * t;
    zPow -= zPow * b;
    double z = sprite->get_z() + t * zAcc;
    if (z < 0) {
        if (intoScreen()) sound(this, "sfxBank/mobs/fallingRock_bounce.wav");
        // The part below the ground is mirrored upwards. The new lift f, 0.1 to 0.15, is split
        // between zAcc and zPow: with zPow at 0 and f 0.12 both become 0.06, so the rock leaves
        // the ground softly and gains speed afterwards.
        z = -z;
        double f = 0.1 + hxd::Math::random() * 0.05;
        zPow += f * 0.5;
        zAcc = f - zPow;
        // Each bounce turns the rock around, which makes it zigzag. More than 2 tiles to either
        // side of the owner the direction is forced back towards it, so the rock cannot wander
        // off.
        dx = -dx;
        double ox = owner->sprite->x;
        if (sprite->x > ox + 2) dx = -std::abs(dx);
        else if (sprite->x < ox - 2) dx = std::abs(dx);
    }
    sprite->set_z(z);
    sprite->set_x(sprite->x + 0.8 * t * dx);
    sprite->set_y(sprite->y + 0.04 * t);
    if (game && game->hero) {
        double hy = game->hero->sprite->y;
        // Rocks far from the hero are dropped, over 40 tiles above or 10 below. The way down is
        // longer above, hence the wider limit there.
        if (sprite->y < hy - 40 || sprite->y > hy + 10) remove();
    }
}

// ---- the floating rock

void FlyRock::construct(const rt::String& k, const rt::Value& value, double x, double y) {
    Mob::construct(k, x, y);
    Mob::set_state(MobState::Sleep);
    sprite->removeShadow();
    bool small = !value.isNull();
    // A value picks one of the small pictures: 2 plays "small2". Without one the rock is a large
    // one.
    if (small) play(rt::String("small") + value.toString());
    int32_t cell = game && game->level && game->level->cellSize > 0 ? game->level->cellSize : 16;
    auto img = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("present/objects/flyrock.png"));
    // Cuts out a 32 by 32 picture with its origin at the middle of the lower edge, so the shadow
    // is placed by its foot.
    auto t = img->toTile()->sub(0, 80, 32, 32, -16, -32);
    shadow = rt::create<h2d::Bitmap>(t, nullptr);
    shadow->set_x(x * cell);
    shadow->set_y(y * cell + (small ? 5 : 0));
    shadow->alpha = 0.25;
    if (small) shadow->setScale(0.4);
    if (game && game->level && game->level->root2d) game->level->root2d->addChildAt(shadow, Const::LAYER_HERO);
    // A random start keeps several rocks from bobbing together.
    phase = hxd::Math::srand(std::numbers::pi);
    amp_ = small ? 0.0005 : 0.001;
    step_ = small ? 0.02 : 0.01;
}

void FlyRock::update(double dt) {
    Mob::update(dt);
    if (isRemoved()) return;
    // The sine is added to the position each update, so the swing comes from the sum. At dt 1 a
    // large rock travels about 0.2 tiles from top to bottom and a small one 0.05. The shadow is
    // not moved and stays on the ground.
    sprite->set_y(sprite->y + std::sin(phase) * amp_);
    phase += step_ * dt;
}

void FlyRock::remove() {
    // The shadow hangs in the level's layer, not under the sprite, so it has to be taken away here
    // or it would stay behind.
    if (shadow) shadow->remove();
    Mob::remove();
}

}  // namespace ent::z::monsters
