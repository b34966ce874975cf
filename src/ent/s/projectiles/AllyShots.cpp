/*
 * Moves two ally projectiles through the scroller and settles what they hit. Each is built from
 * its owner's sprite; update() then moves it, tests a copy of the game's fighters and passes hits
 * to powerHurt, whose answer decides whether the shield effect shows. The leaf ends on the first
 * frame that hits something, while the shard flies on and remembers whom it met. Their trails run
 * as steps of the game's event queue and watch a flag that remove() sets.
 */
#include "ent/s/projectiles/AllyShots.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ent/Damage.h"
#include "ent/fx/FxParticles.h"
#include "ent/s/Hero.h"
#include "ent/s/Mob.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "h2d/col/Bounds.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Mesh.h"
#include "hxd/Math.h"
#include "map/fx/Scene.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::s::projectiles::WDeza, "ent.s.projectiles.WDeza") {
    b.field("sp", &ent::s::projectiles::WDeza::sp);
    b.field("a", &ent::s::projectiles::WDeza::a);
}
QV_REFLECT(ent::s::projectiles::WRariza, "ent.s.projectiles.WRariza") { b.field("kill", &ent::s::projectiles::WRariza::kill); }

namespace ent::s::projectiles {

namespace ally_shots {
namespace {

constexpr double PI = std::numbers::pi;

ProjectileKind kindOf(ProjectileKind::Tag t) {
    ProjectileKind k;
    k.tag = t;
    return k;
}

// Hurts f in the ally's name; whether its life changed.
bool powerHurt(FighterBase& f, const char* power, int32_t level, double x, double y) {
    int32_t life = f.life;
    // A fighter that refuses the power gives false, as does one whose life stays the same, so
    // callers show the shield in both cases. Life 10 falling to 7 gives true.
    if (f.canPowerHit(rt::String(power))) {
        auto by = rt::create<PowerDamage>(rt::String(power), level, x, y);
        f.hurt(by.get(), Entity::defaultWeapon(0));
    }
    return f.life != life;
}

}  // namespace
}  // namespace ally_shots

using ally_shots::PI;

// ---- the leaf

void WDeza::construct(Entity* o, int32_t lvl, double heading, double speed) {
    sp = speed;
    target = nullptr;
    time = 0, a = heading, ta = 0;
    level = lvl;
    killed = false;
    Projectile::construct(ally_shots::kindOf(ProjectileKind::PWDeza), o, o->sprite->x, o->sprite->y - 1);
    a = heading, sp = speed, level = lvl;
    play(rt::String("move"));
    sprite->set_z(o->sprite->get_z());
    acc = 0.025 + hxd::Math::srand(0.01);
    collideBounds->set(-0.5, -0.5, 0.5, 0.5);
    hitBounds->set(-0.5, -0.5, 0.5, 0.5);
    fx3D();
}

// The cone is fixed around straight up the screen (-PI/2), whatever the leaf's own heading. A
// fighter 10 up and 1 aside is about 5.7 degrees off and counts; 2 aside is about 11.3 off and
// does not.
bool WDeza::inCone(double ang, double dz, double dy) {
    return std::abs(dz) <= 1 && dy <= 0 && ang >= -0.55 * PI && ang <= -0.45 * PI;
}

rt::Ref<Entity> WDeza::nearestTarget() {
    if (!game) return nullptr;
    rt::Ref<Entity> best;
    double bestD = 0;
    for (auto& f : game->fighters) {
        if (!f || dynamic_cast<Hero*>(f.get()) || !f->canBeHit()) continue;
        if (!inCone(getAngTo(f.get()), f->sprite->get_z() - sprite->get_z(), f->sprite->y - sprite->y)) continue;
        double d = getDistTo(f.get());
        if (!best || d < bestD) best = f, bestD = d;
    }
    return best;
}

void WDeza::update(double dt) {
    Entity::update(dt);
    if (isRemoved()) return;
    sprite->set_x(sprite->x + std::cos(a) * sp * dt);
    sprite->set_y(sprite->y + std::sin(a) * sp * dt);
    // While drifting, the leaf keeps its heading and tests no hits. The power of dt makes two half
    // steps slow it as much as one whole step; 20 whole steps leave about 23% of the speed.
    if (time <= 20) {
        sp *= std::pow(0.93, dt);
    } else {
        auto* m = dynamic_cast<Mob*>(target.get());
        // A target is kept while it is up the screen from the leaf and is not a dead Mob.
        // Otherwise the leaf aims straight up for this frame, and a newly found target steers it
        // from the next.
        if (target && target->sprite->y < sprite->y && !(m && m->state == MobState::Dead)) {
            ta = getAngTo(target.get());
        } else {
            target = nullptr;
            ta = -PI / 2;
            target = nearestTarget();
        }
        // Closing a quarter of the gap per frame gives a curved turn: from 0 towards -PI/2 the
        // heading goes to about -0.39, then -0.69.
        a += (ta - a) * 0.25 * dt;
        sp = std::min(sp + acc * dt, 0.7);
        bool any = false;
        double ox = owner && owner->sprite ? owner->sprite->x : sprite->x, oy = owner && owner->sprite ? owner->sprite->y : sprite->y;
        // Hurting a fighter may change the game's list, so the loop walks a copy while keep holds
        // the leaf. It does not stop at the first hit: fighters overlapping in the same frame are
        // each struck.
        auto list = game->fighters;
        rt::Ref<WDeza> keep(this);
        for (auto& f : list) {
            if (!f || f->isRemoved() || dynamic_cast<Hero*>(f.get()) || !f->hit(this)) continue;
            any = true;
            if (!ally_shots::powerHurt(*f, "Deza", level, ox, oy)) shieldFx();
        }
        if (any) {
            if (game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 0.15, 0.2);
            killed = true;
            remove();
            return;
        }
    }
    time += dt;
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()))
        for (auto* mesh : s3->getMeshes()) mesh->setRotate(-PI / 2, 0, a);
    // A leaf that never hits leaves the world once out of view, trail and all.
    if (time > 20 && game->scroll && std::hypot(sprite->x - game->scroll->x, sprite->y - game->scroll->y) > 25) {
        killed = true;
        remove();
    }
}

// Setting the flag here covers removals from outside update() too; without it the emitter in
// fx3D() would go on and keep holding the leaf.
void WDeza::remove() {
    killed = true;
    Projectile::remove();
}

// Two queue steps share the particle set. The first holds the leaf and emits until killed; the
// second needs only the particles, so the trail falls to its end after the leaf is gone.
void WDeza::fx3D() {
    if (!game || !game->level || !is3D) return;
    auto P = ent::fx::fxParticles(*game, "futur/fx/finasp01/leaf01[ALPHA].png", false);
    rt::Ref<WDeza> self(this);
    auto counter = makeCell(1.0);
    game->event->waitUntil([self, P, counter](double dt) {
        if (self->killed) return true;
        // The counter starts at 1 and gains half of dt, so bursts come every second frame. It goes
        // on rising while the leaf is too slow, and the next burst then comes as soon as the speed
        // allows.
        if (counter->value >= 1 && self->sp > 0.1) {
            for (int k = 0; k < 3; k++) {
                auto* p = P->alloc();
                auto& s = *self->sprite;
                p->x = s.x + hxd::Math::srand(0.2);
                p->y = s.y + hxd::Math::srand(0.2);
                p->z = s.get_z();
                p->size = 0.25 + hxd::Math::random() * 0.1;
                double r = s.rotation;
                p->fx = std::cos(r) * 0.3 * hxd::Math::srand(1);
                p->fy = std::sin(r) * 0.3 * hxd::Math::srand(1);
                p->fz = 0.015 + hxd::Math::random() * 0.025;
                // dz and dx serve as spin and fade rates, not as movement: the second step adds dz
                // to the rotation and takes dx from the alpha.
                p->dz = hxd::Math::srand(0.25);
                p->dx = 0.02 + hxd::Math::random() * 0.05;
            }
            counter->value = 0;
        }
        counter->value += 0.5 * dt;
        return false;
    });
    game->event->waitUntil([P](double dt) {
        if (!P->head) {
            P->remove();
            return true;
        }
        for (auto* p = P->head; p;) {
            auto* next = p->next;
            p->x += p->fx * dt, p->y += p->fy * dt, p->z -= p->fz * dt;
            p->fx *= std::pow(0.8, dt), p->fy *= std::pow(0.8, dt);
            p->a -= p->dx * dt;
            p->rotation += p->dz * dt;
            if (p->a < 0.01) p->remove();
            p = next;
        }
        return false;
    });
}

// ---- the shard

WRariza::WRariza() = default;
WRariza::~WRariza() = default;

void WRariza::construct(Entity* o, double heading, double speed) {
    cpt = 0.01, ang = heading;
    hitted.clear();
    kill = false;
    rx = hxd::Math::srand(PI);
    pmax = 0.99;
    Projectile::construct(ally_shots::kindOf(ProjectileKind::PRarizaBolt), o, o->sprite->x, o->sprite->y);
    ang = heading;
    sprite->set_rotation2D(heading);
    collideBounds->set(-0.3, -0.3, 0.3, 0.3);
    hitBounds->set(-0.3, -0.3, 0.3, 0.3);
    this->speed = speed;
    Sprite::PlayOptions po;
    po.speed = 2;
    play(rt::String("move"), po);
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get())) {
        if (s3->obj) s3->obj->setRotate(rx, 0, heading);
        s3->set_z(o->sprite->get_z());
        s3->set_blendMode(Sprite::BlendMode::Alpha);
        s3->setScale(1.5);
        for (auto* m : s3->getMeshes())
            if (m->material) m->material->mainPass()->set_culling(h3d::mat::Face::Back);
    }
    setFxs();
}

void WRariza::update(double dt) {
    Entity::update(dt);
    if (isRemoved()) return;
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    if (s3 && s3->obj) s3->obj->setRotate(rx, 0, ang);
    rx += 0.5 * dt;
    if (cpt > 120) {
        sprite->set_alpha(sprite->get_alpha() - 0.05 * dt);
        if (sprite->get_alpha() <= 0) {
            // Faded: it leaves the world (a hidden shard would stay in the list for ever).
            kill = true;
            remove();
            return;
        }
    }
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
    cpt += dt;
    auto list = game->fighters;
    rt::Ref<WRariza> keep(this);
    for (auto& f : list) {
        // A fighter whose freeze factor is not 1 is already affected, so the shard passes through
        // it without noting it in hitted.
        if (!f || f->isRemoved() || dynamic_cast<Hero*>(f.get()) || f->get_freezeFactor() != 1) continue;
        if (std::find(hitted.begin(), hitted.end(), f) != hitted.end()) continue;
        if (!f->hit(this)) continue;
        bool hurt = ally_shots::powerHurt(*f, "Rariza", 0, sprite->x, sprite->y);
        // Noted whether hurt or shielded, so the following frames of overlap do not strike the
        // same fighter again.
        hitted.push_back(f);
        if (!hurt) {
            shieldFx();
            if (isRemoved()) return;
        } else {
            f->freeze(f->isBoss() ? 0.5 : 0.1, 5);
        }
    }
}

void WRariza::remove() {
    kill = true;
    Projectile::remove();
}

void WRariza::releaseCallbacks() {
    Projectile::releaseCallbacks();
    // These references would otherwise keep the fighters alive for as long as something holds the
    // shard.
    hitted.clear();
}

void WRariza::setFxs() {
    if (!game || !game->level || !is3D) return;
    P = ent::fx::fxParticles(*game, "futur/fx/rarizasp01/snow01[ALPHA].png", true);
    rt::Ref<WRariza> self(this);
    auto Pk = P;
    Game* g = game;
    game->event->waitUntil([self, Pk, g](double dt) {
        auto& s = *self->sprite;
        // Dividing by dt makes the chance per step pmax * dt, so the amount of snow does not hang
        // on the frame rate: with pmax 0.99 a half step emits about every second time. The dt > 0
        // test avoids a division by zero.
        if (!self->kill && g->dt > 0 && hxd::Math::random() / g->dt < self->pmax)
            for (int k = 0; k < 2; k++) {
                auto* p = Pk->alloc();
                p->x = s.x + hxd::Math::srand(0.1);
                p->y = s.y + hxd::Math::srand(0.1);
                p->z = s.get_z() + hxd::Math::srand(0.1);
                p->size = 0.05 + hxd::Math::random() * 0.15;
                double sp = 0.01 + hxd::Math::random() * 0.2, d = hxd::Math::srand(0.25);
                p->fx = sp * std::cos(self->ang + d);
                p->fy = sp * std::sin(self->ang + d);
                p->fz = 0;
                p->r -= hxd::Math::random() * 0.3;
            }
        self->pmax *= std::pow(0.97, dt);
        for (auto* p = Pk->head; p;) {
            auto* next = p->next;
            p->x += p->fx * dt, p->y += p->fy * dt, p->z -= p->fz * dt;
            p->fx *= std::pow(0.95, dt), p->fy *= std::pow(0.95, dt);
            p->fz += (0.0003 + hxd::Math::random() * 0.0012) * dt;
            p->size -= p->fz * 0.1 * dt;
            if (p->size <= 0) p->remove();
            p = next;
        }
        // The step outlives the shard's removal until the last flake is gone, and only then lets
        // go of the shard and the particle set.
        if (self->kill && !Pk->head) {
            Pk->remove();
            self->P = nullptr;
            return true;
        }
        return false;
    });
}

}  // namespace ent::s::projectiles
