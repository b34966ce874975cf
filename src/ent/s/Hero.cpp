/*
 * Runs the player's craft in the shooter: input becomes velocity, velocity becomes a move held
 * inside a band around the camera, and the attack state becomes bullets. Each update turns the
 * craft, runs down the timers, reads the controls, then moves and slows it. State changes go
 * through set_state, which starts a shot or the death. Shots, blinking and the fall of the wreck
 * run as waits on the entity's event queue, outside update's own sequence. The move lock stops the
 * controls and also makes the craft unhittable.
 */
#include "ent/s/Hero.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ent/Actionable.h"
#include "ent/fx/Death.h"
#include "ent/s/fx/Specials.h"
#include "ent/s/projectiles/Bullets.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Input.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h3d/scene/Object.h"
#include "hxd/Key.h"
#include "logic/Logic.h"
#include "map/ShootLevel3d.h"
#include "map/fx/Scene.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

QV_REFLECT(ent::s::Hero, "ent.s.Hero") {
    b.field("weaponLevel", &ent::s::Hero::weaponLevel);
    b.field("weaponTime", &ent::s::Hero::weaponTime);
    b.field("weaponTimeMax", &ent::s::Hero::weaponTimeMax);
    b.field("cx", &ent::s::Hero::cx);
    b.field("cymin", &ent::s::Hero::cymin);
    b.field("cymax", &ent::s::Hero::cymax);
    b.field("vx", &ent::s::Hero::vx);
    b.field("vy", &ent::s::Hero::vy);
    b.field("dv", &ent::s::Hero::dv);
}

namespace ent::s {

namespace shoot_hero {
namespace {

map::ShootLevel3d* levelOf(Game* g) { return g ? dynamic_cast<map::ShootLevel3d*>(g->level.get()) : nullptr; }

// Asked by every bullet near the craft on every frame: callers make the names once.
bool prop(const rt::String& name, bool absent) {
    // A missing table and a missing key both give `absent`, so each caller picks its own default.
    if (!GameProps::Props) return absent;
    rt::Value v = GameProps::Props->get(name);
    return v.isNull() ? absent : v.isTrue();
}

}  // namespace
}  // namespace shoot_hero

using shoot_hero::levelOf;

void Hero::construct(double x, double y) {
    state = HeroState::Stand;
    // Lets the first set_state(Stand) through although state already holds Stand; without it the
    // call would return at once.
    stateSet = false;
    weaponLevel = 0;
    weaponTime = weaponTimeMax = 0;
    speedRef = 0.16;
    wingsRx = wingsRy = 0;
    cymin = 5, cymax = 9;
    onLift = flying = false;
    doCollide = true;
    vx = vy = dv = 0;
    Fighter::construct(EntityKind::hero(), x, y);
    collideBounds->set(-0.3, -0.3, 0.3, 0.3);
    hitBounds->set(-0.2, -0.6, 0.2, 0.2);
    life = 30;
    // Set after the base construct, which resets speed to 0.05. speedRef is the value that Stand
    // restores.
    speedRef = speed = 0.16;
    cx = bandWidth();
    K = game ? game->keys : nullptr;
    set_wkind(WeaponKind::WHero);
    set_state(HeroState::Stand);
    if (is3D) {
        Sprite::PlayOptions o;
        o.speed = 1.5;
        play(rt::String(""), o);
        if (auto* l = levelOf(game)) sprite->set_z(l->getZ());
        sprite->setScale(0.8);
    }
}

double Hero::bandWidth() const {
    auto* l = levelOf(game);
    // In parts 3 to 5 the band is half the view's width in cells: 960 wide with cells of 48 gives
    // 10. Elsewhere it is fixed at 6.5.
    if (l && l->currentPart >= 3 && l->currentPart <= 5 && game->sfx && l->cellSize > 0)
        return double(game->sfx->width) / l->cellSize * 0.5;
    return 6.5;
}

bool Hero::touchSteering() const {
    if (!Game::TOUCH || !game || !game->input || !game->input->useTouch || !GameProps::Props) return false;
    rt::Value o = GameProps::Props->get(rt::String("gameplayOptions"));
    return !o.isNull() && rt::getField(o, rt::String("shooterIsTouch")).isTrue();
}

bool Hero::canCharge() const { return !(game && game->ui && game->ui->areEntitiesLocked()); }

void Hero::set_wkind(WeaponKind k) {
    // The record is made first, so a kind other than WHero throws before wkind changes.
    W = weaponRecord(k, WeaponKind::WHero);
    wkind = k;
}

void Hero::set_weaponLevel(int32_t level) {
    // Any call refills the timer, even one that leaves the level at 0. update calls this with one
    // level less when the time runs out, so level 2 takes two full periods to fall to 0.
    weaponTime = weaponTimeMax = 300;
    weaponLevel = std::clamp(level, 0, 2);
}

void Hero::clamp() {
    if (!game || !game->scroll) return;
    // The band is uneven: with the camera at y 20 the craft may go from 15 to 29.
    double camX = game->scroll->x, camY = game->scroll->y;
    sprite->set_x(std::clamp(sprite->x, camX - cx, camX + cx));
    sprite->set_y(std::clamp(sprite->y, camY - cymin, camY + cymax));
}

bool Hero::move(double dx, double dy) {
    bool r = Fighter::move(dx, dy);
    // The band is measured again on each move because the level's current part can change it.
    cx = bandWidth();
    clamp();
    return r;
}

void Hero::teleport(double x, double y) {
    if (moveLock) return;
    double dx = x - sprite->x, dy = y - sprite->y;
    move(dx, dy);
    updateDir(dx, dy);
    // Written after move, so the craft ends at the requested point whatever move did, as far as
    // the band allows.
    sprite->set_x(x);
    sprite->set_y(y);
    clamp();
}

void Hero::updateDir(double dx, double dy) {
    int32_t d = sprite->dir;
    // Directions are 1 up, 9 down, 4 left and 6 right. A diagonal keeps the present facing unless
    // it reverses it: facing 6 with dx > 0 and dy < 0 stays 6, while dx < 0 turns it to 4.
    if (dx == 0 && dy != 0) d = dy < 0 ? 1 : 9;
    else if (dx != 0 && dy == 0) d = dx < 0 ? 4 : 6;
    else if (d == 1 && dy > 0) d = 9;
    else if (d == 9 && dy < 0) d = 1;
    else if (d == 4 && dx > 0) d = 6;
    else if (d == 6 && dx < 0) d = 4;
    if (d != sprite->dir) sprite->dir = d;
    // Takes the exact angle, diagonals included; Fighter::update turns the craft towards it step
    // by step.
    if (dx != 0 || dy != 0) targetRotation = std::atan2(dy, dx);
}

void Hero::updatePos(double dt) {
    if (!K) return;
    double ax = K->down.xAxis, ay = K->down.yAxis;
    // The push grows by 0.025 a frame up to speed, so 0.16 is reached in 7 frames, and drops to 0
    // once the stick is released.
    if (ax != 0 || ay != 0) dv = std::min(speed, dv + 0.025 * dt);
    else dv = 0;
    // An axis that isn't held keeps its velocity, which update then wears down, so the craft
    // glides to a stop.
    if (ax != 0) vx = dv * ax;
    if (ay != 0) vy = dv * ay;
}

std::optional<ShootAction> Hero::getAction() {
    if (state != HeroState::Stand || !game) return std::nullopt;
    auto& b = *collideBounds;
    int32_t d = sprite->dir;
    // The probe lies 0.25 beyond the collision box on the facing side. With a half width of 0.3
    // and direction 6 that is x + 0.55; the dir terms give -1, 0 or 1 per axis.
    double px = sprite->x + (b.xMin + b.xMax) / 2 + ((b.xMax - b.xMin) / 2 + 0.25) * ((d % 4) - 1);
    double py = sprite->y + (b.yMin + b.yMax) / 2 + ((b.yMax - b.yMin) / 2 + 0.25) * ((d / 4) - 1);
    auto list = game->entities;
    for (auto& e : list) {
        // The first entity under the probe decides: if it isn't Actionable the search ends with no
        // action.
        if (!e || !e->hit(nullptr, px, py)) continue;
        if (auto* a = dynamic_cast<Actionable*>(e.get())) {
            // The returned closure outlives this loop, so it holds its own reference to the
            // object.
            rt::Ref<Actionable> keep(a);
            return ShootAction{a->getActionTip(), [keep](rt::Callback<void()> on, rt::Callback<void()> off) {
                                   return keep->heroAction(std::move(on), std::move(off));
                               }};
        }
        break;
    }
    return std::nullopt;
}

void Hero::updateState(double dt) {
    if (moveLock) return;
    updatePos(dt);
    if (state != HeroState::Stand || !K) return;
    if (K->pressed.confirm) {
        rt::Ref<Hero> self(this);
        if (auto a = getAction()) {
            // An accepted action clears the attack button, so the same press doesn't also fire.
            // With an action in reach a confirm never goes on to shoot in this step.
            if (a->action([self] { self->setLock(true); }, [self] { self->setLock(false); })) K->down.attack = false;
            return;
        }
    }
    // With touch in use the craft fires by itself whenever the delay has run out.
    bool fire = (game && game->input && game->input->useTouch) || K->down.attack;
    if (fire && attackDelay < 0) set_state(HeroState::Attack);
}

void Hero::set_state(HeroState s) {
    // Repeating the current state does nothing, so die() isn't started twice by a second Dead.
    if (stateSet && s == state) return;
    stateSet = true;
    if (s == HeroState::Dead) {
        state = s;
        die();
        return;
    }
    if (s == HeroState::Attack) {
        // The delay is set here and again in attack, so the reload counts from the moment the
        // bullets leave.
        attackDelay = W->get(rt::String("reload")).toFloat();
        Hero* self = this;
        event->wait(W->get(rt::String("lateness")).toFloat(), [self] { self->attack(); });
    } else if (s == HeroState::Stand) {
        speed = speedRef;
    }
    state = s;
}

std::vector<Hero::Shot> Hero::shotsOf(int32_t level, double h) {
    // Each entry is x offset, y offset, angle and strength. The strengths add up to 1.0, 1.5 and
    // 2.0 for levels 0, 1 and 2, so a higher level spreads weaker bullets but deals out more in
    // total.
    switch (level) {
        case 1: return {{-0.2, h, 0, 0.75}, {0.2, h, 0, 0.75}};
        case 2: return {{-0.2, h, 0, 0.5}, {0.2, h, 0, 0.5}, {-0.4, h + 0.2, 0.2, 0.5}, {0.4, h + 0.2, -0.2, 0.5}};
        default: return {{0, h, 0, 1.0}};
    }
}

void Hero::attack() {
    attackDelay = W->get(rt::String("reload")).toFloat();
    double h = collideBounds->yMin / 2;
    double x = sprite->x, y = sprite->y;
    for (auto& s : shotsOf(weaponLevel, h))
        weapons.push_back(rt::create<projectiles::HeroWeapon>(this, x + s.dx, y + s.dy, s.angle, s.coeff));
    // Back to Stand, since updateState starts a new shot only from there.
    set_state(HeroState::Stand);
}

void Hero::update(double dt) {
    Fighter::update(dt);
    if (isRemoved() || scriptLock) return;
    auto* l = levelOf(game);
    if (game && game->ui) game->ui->setShootBar(gauge());
    attackDelay -= dt;
    // The upgrade's time runs only while the level has monsters, so quiet stretches don't use it
    // up.
    if (l && l->hasMob()) {
        weaponTime -= dt;
        if (weaponTime <= 0) set_weaponLevel(weaponLevel - 1);
    }
    updateState(dt);
    if (game && game->ui) {
        auto a = getAction();
        game->ui->setActionTip(a ? a->text : rt::String());
    }
    if (is3D) {
        // The model leans a tenth of the way per frame towards -2 times the velocity: vx 0.16 aims
        // at -0.32 radians. The second angle is held at or below 0, so upward flight adds no tilt.
        wingsRx += (vx * -2 - wingsRx) * 0.1 * dt;
        wingsRy += (vy * -2 - wingsRy) * 0.1 * dt;
        wingsRy = std::min(0.0, wingsRy);
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj) s3->obj->setRotate(wingsRx, wingsRy, -std::numbers::pi / 2);
    }
    // A dead craft stops here, or move and clamp would pull the wreck back into the band.
    if (state == HeroState::Dead) return;
    if (!touchSteering()) updateDir(vx, vy);
    move(vx * dt, vy * dt);
    // The power makes the slowing follow elapsed time: dt 2 gives 0.49, the same as two steps of
    // 0.7.
    vx *= std::pow(0.7, dt);
    vy *= std::pow(0.7, dt);
    static const rt::String dev("dev");
    if (shoot_hero::prop(dev, false) && hxd::Key::isDown(17)) {
        static const char* const ALLIES[] = {"Deza", "Vadid", "Rariza"};
        for (int k = 0; k < 3; k++)
            if (hxd::Key::isPressed(49 + k)) {
                unlockSpecial(rt::String(ALLIES[k]), 2);
                break;
            }
    }
}

bool Hero::canBeHit() {
    static const rt::String collide("collide"), godMode("godMode");
    // Without settings, collisions count as on and god mode as off.
    return Fighter::canBeHit() && !moveLock && shoot_hero::prop(collide, true) && !shoot_hero::prop(godMode, false);
}

void Hero::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    if (isBlinking) return;
    Fighter::hurt(attacker, weapon, extra);
    Sfx::playIfPresent(rt::String("sfxBank/fight/hero_hurt.wav"), this);
    if (game && game->ui) game->ui->cancelCharge();
    set_state(life > 0 ? HeroState::Stand : HeroState::Dead);
}

void Hero::blink() {
    auto left = makeCell(60.0), t = makeCell(0.0);
    Hero* self = this;
    event->waitUntil([self, left, t](double dt) {
        // Ending the blink shows the sprite again, as the last toggle may have left it hidden, and
        // lets hurt work once more. Death ends it early.
        if (left->value < 0 || self->state == HeroState::Dead) {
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
    Sfx::playIfPresent(rt::String("sfxBank/fight/hero_die.wav"), this);
    Sprite::PlayOptions o;
    o.loop = false;
    Game* g = game;
    // The game logic hears of the death only when the animation ends, not when life reaches 0.
    o.onEnd = [g] {
        if (g && g->logic) g->logic->die();
    };
    play(rt::String("death"), o);
    auto* l = levelOf(game);
    double ground = l ? l->getHeight(sprite->x, sprite->y, sprite->get_z()) : 0;
    double ax = K ? K->down.xAxis : 0, ay = K ? K->down.yAxis : 0;
    double a = getAngTo(nullptr, sprite->x + ax, sprite->y + ay);
    // The stick held at the moment of death sets the drift of the fall; with none held the craft
    // drops straight down.
    double s = ax == 0 && ay == 0 ? 0 : 0.1;
    auto vz = makeCell(0.0);
    Hero* self = this;
    event->waitUntil([self, ground, a, s, vz](double dt) {
        auto& sp = *self->sprite;
        // First phase: the craft falls faster and faster until it meets the ground height taken at
        // death, then hands over to a second wait and ends itself.
        if (sp.get_z() <= ground) {
            // The wreck slides away with the scrolling, bursting now and then.
            auto v = makeCell(0.0), timer = makeCell(0.0);
            auto fxs = std::make_shared<std::vector<rt::Ref<Entity>>>();
            self->event->waitUntil([self, v, timer, fxs](double dt) {
                auto* l = levelOf(self->game);
                double S = l ? l->scrollSpeed : 0;
                // Bursts come more than 5 frames apart and stop once the wreck has 0.6 of the
                // scroll speed. With S = 0.05 and 0.0025 gained per frame, that is after about 12
                // frames.
                if (v->value < 0.6 * S && timer->value > 5) {
                    timer->value = 0;
                    auto d = rt::create<ent::fx::Death>(self);
                    if (d->sprite) {
                        d->sprite->set_currentSpeed(0.3);
                        d->sprite->setScale(1.5);
                    }
                    fxs->push_back(d);
                }
                for (auto& f : *fxs)
                    if (f->sprite) f->sprite->set_y(f->sprite->y + 1.2 * S);
                self->sprite->set_y(self->sprite->y + v->value * dt);
                timer->value += dt;
                v->value = std::min(S, v->value + 0.0025 * dt);
                return false;
            });
            return true;
        }
        sp.set_x(sp.x + std::cos(a) * s);
        sp.set_y(sp.y + std::sin(a) * s);
        sp.set_z(sp.get_z() - vz->value * dt);
        vz->value += 0.004 * dt;
        return false;
    });
}

void Hero::remove() {
    if (game && game->state) game->state->removeTeam(rt::String("Hero"));
    Fighter::remove();
}

void Hero::unlockSpecial(const rt::String& name, int32_t level) {
    if (name == rt::String("Deza")) rt::create<fx::DezaPower>(this, level);
    else if (name == rt::String("Vadid")) rt::create<fx::VadidPower>(this, level);
    else if (name == rt::String("Rariza")) rt::create<fx::RarizaPower>(this, level);
    else rt::throwError(rt::Value(rt::String("TODO ") + name + rt::String(" ") + rt::Value(level).toString()));
}

}  // namespace ent::s
