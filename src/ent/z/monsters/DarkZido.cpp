/*
 * Runs a dark double that patrols towards random points near the hero, strikes with a sword and,
 * when a countdown ends, heads for the level's Rotator and sets it off. The update keeps the
 * countdown and the fade after a hit, updateState walks and chooses when to attack, and set_state
 * chains the timed phases of a blow down to weaponAttack. Alpha doubles as the vulnerability flag:
 * below 1 the double can neither be hit nor start a blow at the hero. A container variant takes
 * its sprite away and carries the summed life of the doubles.
 */
#include "ent/z/monsters/DarkZido.h"

#include <algorithm>
#include <cmath>

#include "ent/HeroApi.h"
#include "ent/active/Rotator.h"
#include "ent/fx/Explode.h"
#include "ent/fx/Impact.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::DarkZido, "ent.z.monsters.DarkZido") {
    b.field("timerChangeMod", &DarkZido::timerChangeMod);
    b.field("rotator", &DarkZido::rotator);
    b.field("willOfChangeMode", &DarkZido::willOfChangeMode);
    b.method("backToZelda", &DarkZido::backToZelda);
    b.method("toPlateforme", &DarkZido::toPlateforme);
}
QV_REFLECT(ent::z::monsters::DarkZidoContainer, "ent.z.monsters.DarkZidoContainer") {}

namespace dark_zido_impl {
namespace {

double wnum(const rt::Ref<rt::Anon>& w, const char* f) { return w ? rt::getField(rt::Value(w), rt::String(f)).toFloat() : 0; }

Sprite::PlayOptions plain(bool loop = true, double speed = 1) {
    Sprite::PlayOptions o;
    o.smooth = false;
    o.speed = speed;
    if (!loop) o.loop = false;
    return o;
}

bool platform(Game* g) { return g && g->forcePlatform; }

}  // namespace
}  // namespace dark_zido_impl

namespace dzi = dark_zido_impl;

// ---- the double

void DarkZido::construct(const rt::String& k, const rt::Value&, double x, double y) {
    willOfChangeMode = false;
    rotator = nullptr;
    // Its look is a 3D model's: in a 2D level it is refused before joining the game.
    if (era() != RestrictTime::Futur) rt::throwError(rt::Value(rt::String("A dark double needs a 3D level: ") + k));
    Mob::construct(k, x, y);
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    // By now Mob::construct has run, so the double has to be removed again before the error is
    // thrown.
    if (!s3) {
        remove();
        rt::throwError(rt::Value(rt::String("A dark double needs a 3D level: ") + k));
    }
    s3->set_enableWeapon(true);
    if (s3->obj) {
        std::vector<rt::Ref<h3d::mat::Material>> mats;
        s3->obj->getMaterials(mats);
        for (auto& m : mats) {
            m->set_texture(h3d::mat::Texture::fromColor(0x202020));
            Sprite3d::initMaterial(*m, Sprite::BlendMode::Alpha);
        }
    }
    rotationSpeed *= 0.3;
    checkFullMove = true;
    initBounds(0.6, 0.6, 0.6, 0.6, true);
    set_wkind(WeaponKind::WSword);
    timerChangeMod = 1000;
    if (game)
        for (auto& e : game->entities)
            if (auto* r = dynamic_cast<ent::active::Rotator*>(e.get())) {
                rotator = rt::Ref<ent::active::Rotator>(r);
                break;
            }
    set_state(MobState::Patrol);
}

void DarkZido::releaseCallbacks() {
    Mob::releaseCallbacks();
    rotator = nullptr;
}

void DarkZido::set_wkind(WeaponKind k) {
    W = weapon(2, 0.8 * M_PI, 60, 0.3, 0, 0.05);
    wkind = k;
}

// Tells how much of the swing is open, up to 1. For a 3D sword the first 30% of the frames cover
// it all: frame 1.5 of 10 gives 0.5, frame 3 gives 1. A result of 0 turns into 1, so at frame 0
// the whole arc is open.
double DarkZido::progressLimit(double frame, double count, bool sword3d) {
    double u = sword3d ? 0.3 : 1;
    double l = count > 0 ? std::min(1.0, frame / (u * count)) : 1;
    return l == 0 ? 1 : l;
}

// A mass of 4 gives 0.15 × 2 = 0.3 with futur set and 0.25 without. From 100 up the mass counts as
// 1, which gives 0.15 or 0.125.
double DarkZido::parryPush(double heroMass, bool futur) {
    double m = heroMass >= 100 ? 1 : heroMass;
    return (futur ? 0.15 : 0.125) * std::sqrt(m);
}

bool DarkZido::canBeHit() { return sprite->get_alpha() == 1 && Mob::canBeHit(); }

bool DarkZido::canPowerHit(const rt::String& power) { return sprite->get_alpha() == 1 && Mob::canPowerHit(power); }

void DarkZido::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    // Starts the time in which canBeHit answers no. In platform mode the blow does nothing more;
    // elsewhere hurtThen deals with it and the callback returns the double to Patrol.
    sprite->set_alpha(0.25);
    if (dzi::platform(game)) return;
    rt::Ref<DarkZido> self(this);
    hurtThen(attacker, w, [self] { self->set_state(MobState::Patrol); });
}

void DarkZido::retarget() {
    Entity* r = willOfChangeMode && rotator ? static_cast<Entity*>(rotator.get())
                                            : (game && game->hero ? game->hero.get() : nullptr);
    double rx = r ? r->sprite->x : sprite->x, ry = r ? r->sprite->y : sprite->y;
    // The point lies up to 4 away on each axis, or near the double itself when there is nobody to
    // follow. The third number is the stuck time that updateState counts, so a new target starts
    // it at zero.
    target = {rx + hxd::Math::srand(4), ry + hxd::Math::srand(4), 0};
}

void DarkZido::update(double dt) {
    Mob::update(dt);
    if (isRemoved()) return;
    heroCollide();
    if (timerChangeMod > 0 && !dzi::platform(game)) {
        timerChangeMod -= dt;
        // The rotator may join the level after the double: looked for again when needed. Without
        // one in the level the double never sets off.
        if (timerChangeMod <= 0 && !rotator && game)
            for (auto& e : game->entities)
                if (auto* r = dynamic_cast<ent::active::Rotator*>(e.get()); r && !r->isRemoved()) {
                    rotator = rt::Ref<ent::active::Rotator>(r);
                    break;
                }
        if (timerChangeMod <= 0 && rotator) {
            willOfChangeMode = true;
            target = {rotator->sprite->x + hxd::Math::srand(4), rotator->sprite->y + hxd::Math::srand(4), 0};
        }
    }
    double a = sprite->get_alpha();
    // From 0.25 the alpha climbs to 0.75 and then jumps to exactly 1, which the equality tests
    // elsewhere rely on. That takes 125 units of dt, or 375 in platform mode.
    if (a < 1) {
        a += dt / (dzi::platform(game) ? 750 : 250);
        sprite->set_alpha(a > 0.75 ? 1 : a);
    }
}

void DarkZido::set_state(const MobState& s) {
    rt::Ref<DarkZido> self(this);
    switch (s.kind) {
        case MobState::Attack: {
            if (willOfChangeMode && rotator)
                orientTo(rotator.get());
            else if (game && game->hero)
                orientTo(game->hero.get());
            play(rt::String("stand"), dzi::plain());
            // A short stand precedes the swing, and the hit test starts after the weapon's
            // lateness. Once the animation ends the double stays rooted for rootTime; the state
            // test there keeps it from breaking off a state entered meanwhile.
            event->wait(0.2, [self] {
                DarkZido& d = *self;
                d.attackDelay = dzi::wnum(d.W, "reload");
                d.event->wait(dzi::wnum(d.W, "lateness"), [self] { self->weaponAttack(); });
                auto o = dzi::plain(false, 0.65);
                o.onEnd = [self] {
                    self->play(rt::String("stand"), dzi::plain());
                    self->event->wait(dzi::wnum(self->W, "rootTime"), [self] {
                        if (self->state.kind == MobState::Attack) self->set_state(MobState::Patrol);
                    });
                };
                d.play(rt::String("attack_sword"), o);
            });
            break;
        }
        case MobState::Patrol:
            play(rt::String("run"));
            retarget();
            break;
        case MobState::Stand: play(rt::String("stand")); break;
        default: break;
    }
    Mob::set_state(s);
}

void DarkZido::updateState(double dt) {
    if (scriptLock || state.kind != MobState::Patrol) return;
    if (sprite->get_currentAnim() != rt::String("run")) play(rt::String("run"));
    targetRotation = getAngTo(nullptr, target.x, target.y);
    if (!willOfChangeMode) {
        if (game && game->hero && getDistTo(game->hero.get()) < 2.5 && attackDelay < 0 && sprite->get_alpha() == 1) {
            set_state(MobState::Attack);
            return;
        }
    } else if (rotator && getDistTo(rotator.get()) < 2 && !dzi::platform(game)) {
        // The order matters: set_state turns to the rotator only while willOfChangeMode is still
        // true. The teleport waits 0.2, the same delay that set_state puts before the swing.
        set_state(MobState::Attack);
        willOfChangeMode = false;
        rt::Ref<DarkZido> self(this);
        event->wait(0.2, [self] {
            if (self->rotator) self->rotator->teleport();
        });
        return;
    }
    double a = get_rotation();
    bool moved = move(0.08 * dt * std::cos(a), 0.08 * dt * std::sin(a));
    if (moved && getDistTo(nullptr, target.x, target.y) >= 1) return;
    // Counts only updates in which the double was blocked or within 1 of the target. With dt = 1
    // the sixth such update makes a new Patrol pick another point.
    target.w += dt;
    if (target.w > 5) set_state(MobState::Patrol);
}

void DarkZido::weaponAttack() {
    Sfx::playIfPresent(rt::String("sfxBank/fight/hero_sword.wav"), this);
    set_wkind(WeaponKind::WSword);
    rt::Ref<DarkZido> self(this);
    auto w = W;
    int32_t dir = sprite->dir;
    double offset = dir == 9 ? 0.3 : dir == 1 ? -0.3 : 0;
    // Shared cells, because the closures hold copies: p is the part of the arc already tested, and
    // struck ends the testing after one hit per swing.
    auto p = makeCell(0.0);
    auto struck = makeCell(false);
    auto test = [self, w, offset, struck](double a) {
        DarkZido& d = *self;
        Game* g = d.game;
        if (struck->value || !g || !g->hero || !g->heroApi) return;
        double range = dzi::wnum(w, "range");
        double c = range * std::cos(a), s = range * std::sin(a);
        for (int i = 1; i <= 8 && !struck->value; i++) {
            double dx = c * i / 8, dy = s * i / 8;
            Entity& h = *g->hero;
            // Read before checkHit, so that an unchanged life after a hit marks it as parried.
            int32_t life = g->heroApi->get_life();
            if (!g->heroApi->checkHit(self.get(), w, d.sprite->x + dx, d.sprite->y + offset + dy)) continue;
            struck->value = true;
            if (g->heroApi->get_life() >= life) {
                // Parried: the double is pushed back, sparks fly where the blades met.
                if (d.pushingBack == 0) {
                    d.pushBack(&h, parryPush(h.mass, era() == RestrictTime::Futur));
                    ent::fx::Explode::sparksAt(d.sprite->x + dx, d.sprite->y + offset + dy, d.sprite->get_z() + 1.3,
                                               h.get_rotation());
                }
            } else {
                double dist = d.getDistTo(&h);
                // Puts the impact 0.3 of the hero's width short of the hero's position: width 0.6
                // at distance 2 gives 1 − 0.09 = 0.91. At distance 0 it falls on the double,
                // avoiding a division by zero.
                double f = dist > 0 ? 1 - 0.3 * (h.collideBounds->xMax - h.collideBounds->xMin) / dist : 0;
                double ix = d.sprite->x + (h.sprite->x - d.sprite->x) * f, iy = d.sprite->y + (h.sprite->y - d.sprite->y) * f;
                d.addFx(rt::create<ent::fx::Impact>(ix, iy, self.get()));
            }
        }
    };
    // Leaving Attack ends the swing. Otherwise each call catches up with the animation in steps of
    // 5% of the arc, so a long frame skips no part of it. The far edge is tested by itself, as the
    // sums of 0.05 may miss 1.
    event->waitUntil([self, w, p, test](double) {
        DarkZido& d = *self;
        if (d.state.kind != MobState::Attack) return true;
        double arc = dzi::wnum(w, "arc");
        double l = progressLimit(d.sprite->get_currentFrame(), d.sprite->get_frameCount(),
                                 d.is3D && d.wkind == WeaponKind::WSword);
        while (p->value <= l) {
            test(d.targetRotation + arc / 2 - p->value * arc);
            p->value += 0.05;
        }
        if (p->value < 1) return false;
        test(d.targetRotation - arc / 2);
        return true;
    });
}

void DarkZido::backToZelda() {
    willOfChangeMode = false;
    timerChangeMod = 400 + int(hxd::Math::random() * 400);
    sprite->set_alpha(1);
    set_state(MobState::Stand);
    rt::Ref<DarkZido> self(this);
    if (game) game->event->wait(1, [self] {
            if (!self->isRemoved()) self->set_state(MobState::Patrol);
        });
}

void DarkZido::toPlateforme() {
    willOfChangeMode = false;
    sprite->set_alpha(1);
    // Zero stops the countdown, since update counts only a positive timer; backToZelda starts it
    // again.
    timerChangeMod = 0;
    set_state(MobState::Stand);
    rt::Ref<DarkZido> self(this);
    if (game) game->event->wait(1, [self] {
            if (!self->isRemoved()) self->set_state(MobState::Patrol);
        });
}

// ---- the container

void DarkZidoContainer::construct(const rt::String& k, const rt::Value& value, double x, double y) {
    DarkZido::construct(k, value, x, y);
}

void DarkZidoContainer::init() {
    Entity::init();
    // The sprite is taken off but still used: update writes its position and the inherited code
    // reads its alpha.
    sprite->remove();
}

bool DarkZidoContainer::heroCollide() { return false; }

// The position is pinned and the life summed before the inherited update, so that it works with
// current values: doubles with 3 and 5 life give 8, none gives 0.
void DarkZidoContainer::update(double dt) {
    sprite->set_x(0);
    sprite->set_y(0);
    int32_t sum = 0;
    if (game)
        for (auto& f : game->fighters)
            if (f->kind.tag == EntityKind::EMob && f->kind.name == rt::String("ZDarkZido")) sum += f->life;
    life = sum;
    DarkZido::update(dt);
}

}  // namespace ent::z::monsters
