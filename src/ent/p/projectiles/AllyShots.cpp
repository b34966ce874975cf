/*
 * Moves two ally power projectiles, an ice bolt and a sword slash, and applies their power to what
 * they touch. Each update advances the shot along its angle, then walks copies of the game's lists
 * and passes fighters to `strike`, which records them in `hitted` so that none is struck twice. A
 * fighter that loses no life may still stop the shot through `powerBlock`. The bolt has two ends:
 * `kill` stops its flight, and `updateParts` removes it once its trail is gone. The slash fades
 * and is removed when its alpha is nearly 0.
 */
#include "ent/p/projectiles/AllyShots.h"

#include <algorithm>
#include <cmath>

#include "ent/Actionable.h"
#include "ent/Damage.h"
#include "ent/FighterBase.h"
#include "ent/Npc.h"
#include "ent/fx/FxParticles.h"
#include "ent/fx/SwordLimit.h"
#include "ent/p/Hero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/ClassCast.h"
#include "rt/Reflect.h"

namespace ent::p::projectiles {

QV_REFLECT(ent::p::projectiles::RarizaBolt, "ent.p.projectiles.RarizaBolt") {
    b.field("cpt", &RarizaBolt::cpt);
    b.field("ang", &RarizaBolt::ang);
    b.field("level", &RarizaBolt::level);
    b.field("kill", &RarizaBolt::kill);
}
QV_REFLECT(ent::p::projectiles::DezaSlash, "ent.p.projectiles.DezaSlash") {
    b.field("cpt", &DezaSlash::cpt);
    b.field("level", &DezaSlash::level);
}

using hxd::Math;

namespace {
bool in(const std::vector<rt::Ref<Entity>>& list, Entity* e) {
    return std::any_of(list.begin(), list.end(), [e](const rt::Ref<Entity>& r) { return r.get() == e; });
}

// The strike of a power projectile on one fighter: hurt when it accepts the power, recorded either
// way. Returns whether its life changed.
bool strike(Projectile& p, FighterBase& f, const char* power, int32_t level, double pushback,
            std::vector<rt::Ref<Entity>>& hitted) {
    // Life is compared across the blow because an accepted power can still take nothing; callers
    // treat that the same as a refusal.
    int32_t life = f.life;
    rt::String name(power);
    if (f.canPowerHit(name)) {
        auto dmg = rt::create<PowerDamage>(name, level, p.sprite->x, p.sprite->y);
        f.hurt(dmg.get(), Entity::defaultWeapon(pushback));
    }
    hitted.push_back(rt::Ref<Entity>(&f));
    return f.life != life;
}
}  // namespace

// ---- ice bolt

void RarizaBolt::construct(int32_t level_, Entity* o, double x, double y, double a) {
    pmax = 0.99;
    rx = Math::srand(M_PI);
    parts.clear();
    hitted.clear();
    kill = false;
    cpt = 0.01;
    Projectile::construct(ProjectileKind::PRarizaBolt, o, x, y);
    level = level_;
    ang = a;
    sprite->set_rotation2D(a);
    collideBounds->set(-0.25, -0.25, 0.25, 0.25);
    hitBounds->set(-0.25, -0.25, 0.25, 0.25);
    RestrictTime e = era();
    // Tiles per unit of `dt`: in the Present, 60 units carry the bolt 18 tiles.
    speed = e == RestrictTime::Past ? 0.32 : e == RestrictTime::Present ? 0.3 : 0.18;
    Sprite::PlayOptions opts;
    opts.speed = 2;
    play(rt::String("move"), opts);
    if (is3D) {
        auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
        if (s3 && s3->obj) s3->obj->setRotate(rx, 0, ang);
        sprite->set_blendMode(Sprite::BlendMode::Alpha);
        sprite->setScale(1.5);
        if (s3)
            for (auto* m : s3->getMeshes())
                if (m->material && m->material->mainPass()) m->material->mainPass()->set_culling(h3d::mat::Face::Back);
    }
    t = h2d::Tile::fromColor(0xDCF3FA, 1, 1, 1.0);
    s = rt::create<h2d::SpriteBatch>(t);
    // The batch hangs on the level's 2D root, not on the bolt, so flakes stay where they were
    // shed. `remove` therefore has to detach it.
    if (game && game->level && game->level->root2d) game->level->root2d->add(s, Const::LAYER_HERO);
}

void RarizaBolt::update(double dt) {
    Entity::update(dt);
    if (isRemoved()) return;
    // The trail runs before the `kill` test so that it goes on falling after the bolt is spent. It
    // may remove the bolt, hence the second `isRemoved` check.
    updateParts(dt);
    if (isRemoved()) return;
    if (is3D) {
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj) s3->obj->setRotate(rx, 0, ang);
        rx += 0.5 * dt;
    }
    // A spent bolt only waits for its trail to go.
    if (kill) return;
    // After 60 units the bolt loses 0.05 alpha per unit, so from 1 it lasts about 20 more. It
    // still flies and strikes while it fades.
    if (cpt > 60) {
        double a = sprite->get_alpha() - 0.05 * dt;
        sprite->set_alpha(std::max(0.0, a));
        if (a <= 0) {
            kill = true;
            return;
        }
    }
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
    cpt += dt;
    if (!game) return;
    // A copy, because a blow may change the game's list during the loop; its references also keep
    // the fighters alive.
    std::vector<rt::Ref<FighterBase>> fighters = game->fighters;
    for (auto& f : fighters) {
        Entity* fe = f.get();
        // A fighter whose freeze factor is not 1 is already under a freeze and is passed over,
        // without being recorded.
        if (rt::classCast<Hero>(fe) || rt::classCast<Npc>(fe) || f->get_freezeFactor() != 1 || in(hitted, fe)) continue;
        if (f->isRemoved() || !f->hit(this)) continue;
        if (!strike(*this, *f, "Rariza", level, 0.15, hitted)) {
            hitFx();
            // Without a block, the bolt flies on through a fighter it could not harm.
            if (f->powerBlock(rt::String("Rariza"))) {
                sprite->set_alpha(0);
                kill = true;
                return;
            }
        } else {
            // Only a fighter that lost life is frozen; bosses get 0.5 where others get 0.1.
            f->freeze(f->isBoss() ? 0.5 : 0.1, 5);
        }
    }
}

void RarizaBolt::updateParts(double dt) {
    if (!game || !game->level) return;
    double c = game->level->cellSize;
    double gdt = game->dt > 0 ? game->dt : 1;
    if (!is3D) {
        // Dividing by the frame's length keeps the rate of flakes steady: at `dt` 1 the chance is
        // 99%, at 0.5 it is 49.5%, and from 1 upwards it is close to or at certainty.
        if (!kill && s && Math::random() / gdt < 0.99) {
            double a = Math::random() * M_PI, b = Math::random() * 0.2;
            auto e = s->alloc(t);
            e->x = (sprite->x + b * std::cos(2 * a)) * c;
            e->y = (sprite->y - sprite->get_z() + b * std::sin(2 * a)) * c;
            e->r -= Math::random();
            // The smaller of two random numbers favours slow flakes. The result lies between
            // 0.0002 and 0.0014 and is added to the fall speed per unit of time.
            double dz = std::min(Math::random() * 0.0012, Math::random() * 0.0012) + 0.0002;
            if (era() == RestrictTime::Past) dz *= 2;
            parts.push_back({e, 0, dz, Math::random() * 30 + 10});
        }
        for (size_t i = 0; i < parts.size();) {
            auto& p = parts[i];
            p.bmp->y += p.speed * c * dt;
            p.speed += p.dz * dt;
            p.bmp->r += Math::srand(1);
            if (p.t < 0) {
                p.bmp->remove();
                // The last flake fills the gap, and `i` stays put so that the moved one is handled
                // next.
                parts[i] = std::move(parts.back());
                parts.pop_back();
                continue;
            }
            p.t -= dt;
            i++;
        }
        if (kill && parts.empty()) remove();
        return;
    }
    if (!P) P = ::ent::fx::fxParticles(*game, "futur/fx/rarizasp01/snow01[ALPHA].png");
    // With no particle system there is no trail to wait for, so a spent bolt goes at once.
    if (!P) {
        if (kill) remove();
        return;
    }
    if (!kill && Math::random() / gdt < pmax)
        for (int i = 0; i < 2; i++) {
            auto* p = P->alloc();
            p->x = sprite->x + Math::srand(1) * 0.1;
            p->y = sprite->y + Math::srand(1) * 0.1;
            p->z = sprite->get_z() + Math::srand(1) * 0.1;
            p->size = Math::random() * 0.15 + 0.05;
            p->dy = Math::srand(1);  // spin
            p->r -= Math::random() * 0.3;
            double e = Math::random() * 0.2 + 0.01, a = ang + Math::srand(0.25);
            p->fx = e * std::cos(a);
            p->fy = 0;
            p->fz = e * std::sin(a);
        }
    // The chance of new snow decays with time and halves in about 23 units, so the trail thins out
    // along the flight.
    pmax *= std::pow(0.97, dt);
    bool any = false;
    for (auto* p = P->head; p;) {
        // The successor is read first, because `p->remove()` may unlink the particle.
        auto* next = p->next;
        p->rotation += p->dy * dt;
        p->x += p->fx * dt;
        p->y += p->fy * dt;
        p->z -= p->fz * dt;
        p->fx *= std::pow(0.95, dt);
        p->fz *= std::pow(0.95, dt);
        p->fy += (Math::random() * 0.0012 + 0.0003) * dt;
        // `fy` keeps growing, so each particle shrinks faster and faster until its size reaches 0.
        p->size -= p->fy * 0.1 * dt;
        if (p->size <= 0) p->remove();
        else any = true;
        p = next;
    }
    if (kill && !any) remove();
}

// Clearing `parts`, `s` and `P` lets this run twice without releasing them again. `updateParts`
// must return right after calling it, since its particle data is gone.
void RarizaBolt::remove() {
    // The trail leaves the 2D root with the bolt.
    for (auto& p : parts) p.bmp->remove();
    parts.clear();
    if (s) s->h2d::Sprite::remove();
    s = nullptr;
    if (P) P->remove();
    P = nullptr;
    Projectile::remove();
}

void RarizaBolt::releaseCallbacks() {
    // `hitted` holds references to the struck entities, so it is emptied here to let them go.
    Projectile::releaseCallbacks();
    hitted.clear();
}

// ---- sword slash

ProjectileKind::Tag DezaSlash::kindFor(int32_t level, RestrictTime era) {
    // Level 1 has its own kind except in the Futur era, where `construct` enlarges the sprite
    // instead.
    return level == 1 && era != RestrictTime::Futur ? ProjectileKind::PSwordLimit2 : ProjectileKind::PSwordLimit;
}

void DezaSlash::construct(int32_t level_, Entity* o, double x, double y) {
    hitted.clear();
    cpt = 0;
    RestrictTime e = Entity::era();
    auto k = kindFor(level_, e);
    Projectile::construct(k, o, x, y);
    level = level_;
    speed = e == RestrictTime::Past ? 0.75 : e == RestrictTime::Present ? 0.97 : 0.55;
    double h = k == ProjectileKind::PSwordLimit2 ? 3.2 : 1.6;
    collideBounds->set(-h, -h, h, h);
    hitBounds->set(-h, -h, h, h);
    double turn = o ? o->targetRotation : 0;
    sprite->set_rotation2D(turn);
    Sprite::PlayOptions opts;
    opts.speed = is3D ? 2 : 4;
    opts.loop = !is3D;
    if (is3D) {
        Sprite* raw = sprite.get();
        // In 3D the animation plays once and its end sets alpha to 0, which `update` takes as the
        // sign to remove the slash.
        opts.onEnd = [raw] { raw->set_alpha(0); };
    }
    play(rt::String("move"), opts);
    if (e == RestrictTime::Futur) {
        if (o && o->sprite) sprite->set_z(o->sprite->get_z());
        if (game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 0.1, 0.4);
        targetRotation = turn;
        set_rotation(turn);
        double b = 0.8;
        if (level == 1) {
            sprite->setScale(2.5);
            b = 1.6;
            sprite->set_z(sprite->get_z() + 0.7);
        }
        // Replaces the boxes set above: in this era the half-width is 0.8, or 1.6 at level 1,
        // instead of 1.6 or 3.2.
        collideBounds->set(-b, -b, b, b);
        hitBounds->set(-b, -b, b, b);
    } else if (game && game->scroll) {
        game->scroll->shake(rt::Ref<Entity>(this), k == ProjectileKind::PSwordLimit2 ? 0.75 : 0.5, 1.0);
    }
    ProjectileKind pk;
    pk.tag = k;
    rt::create<ent::fx::SwordLimit>(sprite.get(), o && o->sprite ? o->sprite->dir : 6, pk, level);
}

void DezaSlash::update(double dt) {
    Entity::update(dt);
    if (isRemoved()) return;
    double r = sprite->rotation2D;
    sprite->set_x(sprite->x + speed * std::cos(r) * dt);
    sprite->set_y(sprite->y + speed * std::sin(r) * dt);
    cpt += dt;
    if (sprite->get_alpha() < 0.01) {
        remove();
        return;
    }
    if (cpt > 20) {
        speed *= std::pow(0.8, dt);
        // Alpha falls to 0.8 after one unit, already under the 0.9 needed to hurt, and below 0.01
        // after about 21. In 3D alpha stays, so the slowing slash hurts until its animation ends.
        if (!is3D) sprite->set_alpha(sprite->get_alpha() * std::pow(0.8, dt));
    }
    // A fading slash hurts nothing.
    if (sprite->get_alpha() < 0.9 || !game) return;
    std::vector<rt::Ref<Entity>> ents = game->entities;
    for (auto& e : ents) {
        auto* a = rt::classCast<Actionable>(e.get());
        if (!a || e->isRemoved() || in(hitted, a) || !a->hit(this)) continue;
        // A refused object may be struck again on a later step.
        if (a->powerAction(rt::String("Deza"), level, [] {})) hitted.push_back(e);
    }
    std::vector<rt::Ref<FighterBase>> fighters = game->fighters;
    for (auto& f : fighters) {
        Entity* fe = f.get();
        // Unlike the bolt, the slash does not skip an `Npc`. The list is shared with the loop
        // above, so an object that accepted the power there is not struck again here.
        if (rt::classCast<Hero>(fe) || in(hitted, fe) || f->isRemoved() || !f->hit(this)) continue;
        if (strike(*this, *f, "Deza", level, 0.3, hitted)) continue;
        hitFx();
        if (f->powerBlock(rt::String("Deza"))) {
            sprite->set_alpha(0);
            // With no trail to wait for, a blocked slash is removed at once, and the loop must end
            // with it.
            remove();
            return;
        }
    }
}

void DezaSlash::remove() {
    if (sprite) sprite->set_alpha(0);
    Projectile::remove();
}

void DezaSlash::releaseCallbacks() {
    Projectile::releaseCallbacks();
    hitted.clear();
}

}  // namespace ent::p::projectiles
