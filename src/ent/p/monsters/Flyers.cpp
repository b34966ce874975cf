/*
 * Moves three platform fliers, largely by setting or nudging the sprite's position from phases
 * kept between steps. Bat sleeps in Stand until its timer runs out; in 2D, Patrol then queues a
 * swoop, an event with its own path record that ends under a roof and returns the bat to Stand.
 * EyeBat follows the hero's distance: updateState picks Aggro or Attack, set_state queues the
 * bolt, and update adds the bobbing, the approach and the fall after a freeze. FlyingMine rebuilds
 * its position from a fixed rest point on each step.
 */
#include "ent/p/monsters/Flyers.h"

#include <cmath>
#include <memory>

#include "ent/p/monsters/MonsterKit.h"
#include "ent/p/projectiles/MonsterShots.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "map/PlatformLevel.h"
#include "rt/Reflect.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::Bat, "ent.p.monsters.Bat") {
    b.field("ox", &Bat::ox);
    b.field("oy", &Bat::oy);
    b.field("ray", &Bat::ray);
}
QV_REFLECT(ent::p::monsters::EyeBat, "ent.p.monsters.EyeBat") { b.field("cpt", &EyeBat::cpt); }
QV_REFLECT(ent::p::monsters::FlyingMine, "ent.p.monsters.FlyingMine") { b.field("dx", &FlyingMine::dx); }

namespace flyers {
namespace {

constexpr int kMaxClimb = 100000;  // rises of 0.1 to a roof, without a level
constexpr int kMaxPush = 1000;     // pushes of 0.01 under a roof after a swoop

}  // namespace
}  // namespace flyers

// ---------------------------------------------------------------- bat

void Bat::construct(const rt::String& k, double x, double y) {
    ray = 3;
    ox = oy = 0;
    Mob::construct(k, x, y);
    initBounds(0.6, 0.6, 1, 1, true);
    mass = 0.5;
    // The reference point starts to the right of the bat, so the first swoop goes right. Nothing
    // here moves ox later, so the side of it on which the bat hangs decides each following
    // direction.
    ox = sprite->x + ray;
    sprite->set_y(std::trunc(sprite->y) + 0.5);
    oy = sprite->y - 1;
    targetRotation = M_PI * std::round(rnd());
    set_rotation(targetRotation);
    if (is3D) {
        hitBounds->yMin += 0.1;
        Bat* self = this;
        // The random wait keeps bats created together from setting off together; the roof search
        // below is for 2D.
        event->wait(rnd(), [self] { self->set_state(MobState::Patrol); });
        return;
    }
    // Rises in steps of 0.1 until the point one tile above is solid, which leaves the bat hanging
    // under the roof. The cap ends the search where there is no roof.
    for (int i = 0; i < flyers::kMaxClimb && !solid(*this, sprite->x, sprite->y - 1); i++) sprite->set_y(sprite->y - 0.1);
}

void Bat::initC() {
    Mob::initC();
    C.speed = speed = 0.1;
}

MobState Bat::set_state(MobState s) {
    if (s == MobState::Stand) {
        // Sleeps 30 to 90 steps; updateState starts the next patrol once the count falls below
        // zero.
        patrolSleep = (rnd() + 0.5) * 60;
        play(rt::String("stand"));
    } else if (s == MobState::Patrol) {
        play(rt::String("move"));
        if (!is3D) {
            Bat* self = this;
            event->wait(0.5, [self] { self->swoop(); });
        }
    } else {
        Mob::set_state(s);
    }
    state = s;
    return s;
}

void Bat::swoop() {
    struct Path {
        int phase = 0;  // 0 dive, 1 pass, 2 climb
        double s = 0, th = 0, w = 0, yPrev = 0, cx = 0, d = 0, k = 0;
    };
    // The path changes from step to step and must outlive this call, so the queued event shares
    // ownership of it.
    auto p = std::make_shared<Path>();
    auto& sp = *sprite;
    // s is 1 for a bat right of ox, which flies left, and -1 for the opposite. With ray 3, a bat
    // at x 10 and ox 13 dives to x 13, passes low to x 19 and climbs from there.
    p->s = sp.x > ox ? 1 : -1;
    // getAngTo points from the bat to the reference point; half a turn more gives the bat's own
    // angle as seen from that point.
    p->th = getAngTo(nullptr, ox, oy) + M_PI;
    p->w = 0.02;
    p->yPrev = sp.y;
    p->cx = sp.x - ray * p->s;
    sp.set_currentSpeed(2);
    Bat* self = this;
    event->waitUntil([self, p](double dt) {
        auto& sp = *self->sprite;
        double r = self->ray;
        switch (p->phase) {
            case 0: {
                // The sine term quickens the dive as it deepens, from 0.02 per step at hanging
                // height to 0.08 at the bottom.
                p->th += (p->w + 0.06 * std::sin(p->th)) * p->s * dt;
                sp.set_x(p->cx + r * std::cos(p->th));
                double y = self->oy + (r + 2) * std::sin(p->th);
                // The first step that would rise again marks the bottom. The height is set to the
                // exact low point, r + 2 below oy, so the pass does not depend on where the last
                // step fell.
                if (y < p->yPrev) {
                    sp.set_y(self->oy + r + 2);
                    p->phase = 1;
                } else {
                    sp.set_y(y);
                    p->yPrev = y;
                }
                return false;
            }
            case 1:
                // The pass covers twice the radius: 6 tiles at 0.2 a step, about 30 steps. Setting
                // x to the exact end removes any overshoot, and that end becomes the centre of the
                // climb.
                if (std::abs(p->d) > 2 * r) {
                    sp.set_z(0);
                    sp.set_x(p->cx - 2 * r * p->s);
                    p->cx = sp.x;
                    p->w = 0.08;
                    sp.set_currentSpeed(1.5);
                    p->phase = 2;
                } else {
                    double v = -p->s * 0.2 * dt;
                    sp.set_x(sp.x + v);
                    p->d += v;
                    sp.set_z(0.2 * std::sin(p->k));
                    p->k += 0.5 * dt;
                }
                return false;
            default:
                // The angle carries on from the dive, near straight down, so the climb starts at
                // the low point without a jump.
                p->th += p->w * p->s * dt;
                sp.set_x(p->cx + (r / 2) * std::cos(p->th));
                sp.set_y(self->oy + (r + 2) * std::sin(p->th));
                if (solid(*self, sp.x, sp.y - 1)) {
                    // Backs down by 0.01 at a time until the roof is clear, then keeps that height
                    // as oy, from which the next swoop is measured.
                    for (int i = 0; i < flyers::kMaxPush && solid(*self, sp.x, sp.y - 1); i++) sp.set_y(sp.y + 0.01);
                    self->oy = sp.y;
                    self->event->wait(0.2, [self] { self->set_state(MobState::Stand); });
                    return true;
                }
                // The climb slows by 5% a step but not below 0.01, which keeps the bat moving
                // until it meets a roof, the one way this phase ends.
                p->w = std::max(p->w * std::pow(0.95, dt), 0.01);
                return false;
        }
    });
}

void Bat::updateState(double dt) {
    if (state == MobState::Stand) {
        if (patrolSleep < 0) set_state(MobState::Patrol);
    } else if (state == MobState::Patrol && is3D && (sprite->dir == 6 || sprite->dir == 4)) {
        updatePos(dt);
        double f = sprite->dir == 6 ? 1 : -1;
        if (game && game->level &&
            (game->level->fcollide(sprite->x + f, sprite->y, this, true) ||
             game->level->fcollide(sprite->x + f, sprite->y + 1, this, true)))
            targetRotation = M_PI - targetRotation;
    }
}

void Bat::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (!isRemoved()) heroCollide();
}

// ---------------------------------------------------------------- eye bat

void EyeBat::construct(const rt::String& k, double x, double y) {
    cpt = 0;
    Mob::construct(k, x, y);
    collideBounds->set(-0.8, -1.6, 0.8, 0);
    hitBounds->set(-0.8, -1.6, 0.8, 0);
    set_wkind(WeaponKind::WDefault);
    // The bat hangs in the air without gravity until a freeze switches it on in update.
    hasGravity = false;
}

void EyeBat::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(3, 0.4 * M_PI, 30, 0.2, 0.3, 0.1)); }

void EyeBat::initC() {
    Mob::initC();
    C.speed = speed = 0.12;
    // Each bat draws a range between 12 and 14, so neighbours do not all react at the same
    // distance.
    C.aggroDist = 12 + 2 * rnd();
}

bool EyeBat::canBeHit() { return intoScreen() && Mob::canBeHit(); }

void EyeBat::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    // A blow wakes a bat that has not yet noticed the hero.
    if (state == MobState::Stand) set_state(MobState::Aggro);
    Mob::hurt(attacker, weapon, extra);
}

bool EyeBat::canAttack(double dist) {
    Entity* h = heroEntity(*this);
    if (!h || !intoScreen() || attackDelay > 0 || getDistTo(h) > dist) return false;
    // Refuses a hero more than 4 tiles above the bat.
    if (sprite->y - h->sprite->y > 4) return false;
    double sx = sprite->get_scaleX();
    // A negative scale means facing right, so these two tests refuse a hero behind the bat.
    if (sx < 0 && h->sprite->x < sprite->x) return false;
    if (sx > 0 && sprite->x < h->sprite->x) return false;
    return true;
}

MobState EyeBat::set_state(MobState s) {
    // Death is final: the end of an attack animation that is still pending cannot bring the bat
    // back to Aggro.
    if (state == MobState::Dead) return state;
    switch (s) {
        case MobState::Stand:
        case MobState::Patrol:
        case MobState::Aggro: {
            if (s == MobState::Stand) speed = C.speed;
            Sprite::PlayOptions o;
            o.speed = 1.8;
            play(rt::String("move"), o);
            break;
        }
        case MobState::Attack: {
            EyeBat* self = this;
            play(rt::String("attack"), once(1.2, [self] { self->set_state(MobState::Aggro); }));
            // The bolt leaves after 80% of the frames, past frame 8 of 10. The reload is set
            // together with it, so an attack broken off earlier costs none.
            event->waitUntil([self](double) {
                if (self->state != MobState::Attack) return true;
                if (self->sprite->get_currentFrame() <= 0.8 * self->sprite->get_frameCount()) return false;
                // Facing right is scale -1, so subtracting the scale starts the bolt one tile
                // ahead on the facing side.
                auto bolt = rt::create<projectiles::EyeBatBolt>(self, !heroFlying(*self),
                                                                self->sprite->x - self->sprite->get_scaleX(),
                                                                self->sprite->y - 0.9);
                self->weapons.push_back(bolt);
                self->attackDelay = self->W->get(rt::String("reload")).toFloat();
                return true;
            });
            break;
        }
        default: Mob::set_state(s); break;
    }
    state = s;
    return s;
}

void EyeBat::updateState(double) {
    // A hero who is not flying is noticed from 70% of the range: with aggroDist 12, the bat wakes
    // at 8.4 tiles and attacks from 10.5.
    double f = heroFlying(*this) ? 1 : 0.7;
    if (state == MobState::Stand) {
        if (canSeeHero(C.aggroDist * f)) set_state(MobState::Aggro);
    } else if (state == MobState::Aggro) {
        if (canAttack((C.aggroDist + 3) * f)) set_state(MobState::Attack);
    }
}

void EyeBat::update(double dt) {
    rt::Ref<Mob> keep(this);
    double ff = get_freezeFactor();
    // The base step keeps its pace while frozen; only the moves below slow down.
    Mob::update(ff > 0 ? dt / ff : realdt);
    if (isRemoved()) return;
    heroCollide();
    if (isRemoved()) return;
    Entity* h = heroEntity(*this);
    // The facing is held during an attack, so the bolt leaves on the side the animation shows.
    if (h && state != MobState::Attack) sprite->set_scaleX(sprite->x < h->sprite->x ? -1 : 1);
    move(0, std::sin(cpt) * 0.025 * dt);
    cpt += (state == MobState::Aggro ? 0.025 : 0.05) * dt;
    if (h && (state == MobState::Aggro || state == MobState::Attack)) {
        double d = std::abs(h->sprite->x - sprite->x);
        if (d > C.aggroDist + 6) {
            set_state(MobState::Stand);
            return;
        }
        // Beyond aggroDist the approach quickens with distance: at 16 tiles it is 0.056 a step.
        // Nearer than that the bat keeps its horizontal place.
        if (d > C.aggroDist) move(-sprite->get_scaleX() * (0.003 * d + 0.008) * dt, 0);
        if (!solid(*this, sprite->x, sprite->y + 1)) move(0, 0.01 * dt * (sprite->y < h->sprite->y ? 1 : -1));
    }
    // Any slowdown switches gravity on, and nothing here switches it off again, so a bat that
    // thaws in mid-air still falls and dies on landing.
    if (ff < 1 && !hasGravity) {
        zAcc = -0.1;
        hasGravity = true;
    }
    if (hasGravity && onGround()) set_state(MobState::Dead);
}

// ---------------------------------------------------------------- flying mine

void FlyingMine::construct(const rt::String& k, double x, double y) {
    dx = ox = oy = sx = sy = 0;
    Mob::construct(k, x, y);
    initBounds(0.6, 0.6, 0.6, 0.6, true);
    // The rest point is read back from the sprite once the base class has placed it; the later
    // positions are offsets from it.
    ox = sprite->x;
    oy = sprite->y;
    // Random phases keep neighbouring mines from bobbing in step.
    sx = srnd(M_PI);
    sy = srnd(M_PI);
}

void FlyingMine::initC() {
    Mob::initC();
    C.speed = speed = 0.1;
}

MobState FlyingMine::set_state(MobState s) {
    // Stand is recorded without going through the base class; other states are passed on to it.
    if (s != MobState::Stand) Mob::set_state(s);
    state = s;
    return s;
}

void FlyingMine::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved()) return;
    if (intoScreen()) heroCollide();
    auto* pl = game ? dynamic_cast<map::PlatformLevel*>(game->level.get()) : nullptr;
    double wind = pl ? pl->wind : 0;
    // The drift closes 1% of the gap to 1.5 times the wind per step: with wind 2 it heads for 3
    // and first gains 0.03. Without a platform level the wind counts as 0 and the mine eases back
    // to rest.
    dx += (1.5 * wind - dx) * 0.01 * dt;
    // Positions are rebuilt from the rest point, so the bobbing adds up no error. The drift is
    // subtracted, so a positive wind pushes the mine left.
    sprite->set_x(ox + 0.05 * std::sin(sx) - dx);
    sx += 0.05 * dt;
    sprite->set_y(oy + 0.05 * std::sin(sy));
    sy += 0.05 * dt;
}

}  // namespace ent::p::monsters
