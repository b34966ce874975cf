/*
 * Flies an ice bolt in a straight line, strikes through `powerStrike` and sheds a trail made of
 * batch elements in a flat level or of particles in a 3D one. `update` runs the base step, the
 * trail, the fade, the motion and the strike, in that order. `kill` links them: the fade or a
 * block sets it, `updateParts` then sheds nothing new, and it calls `remove` once the trail has
 * emptied.
 */
#include "ent/z/projectiles/RarizaBolt.h"

#include <algorithm>
#include <cmath>

#include "ent/fx/FxParticles.h"
#include "ent/z/projectiles/PowerStrike.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::projectiles {

QV_REFLECT(ent::z::projectiles::RarizaBolt, "ent.z.projectiles.RarizaBolt") {
    b.field("cpt", &RarizaBolt::cpt);
    b.field("ang", &RarizaBolt::ang);
    b.field("level", &RarizaBolt::level);
    b.field("kill", &RarizaBolt::kill);
}

using hxd::Math;

void RarizaBolt::construct(int32_t level_, const rt::Ref<Entity>& o, double x, double y, double a) {
    pmax = 0.99;
    rx = Math::srand(M_PI);
    parts.clear();
    hitted.clear();
    kill = false;
    cpt = 0.01;
    ProjectileKind k;
    k.tag = ProjectileKind::PRarizaBolt;
    Projectile::construct(k, o, x, y);
    level = level_;
    ang = a;
    sprite->set_rotation2D(a);
    initBounds(0.6, 0.6, 0.6, 0.6, true);
    int32_t period = game && game->state ? game->state->currentTime.value_or(0) : 0;
    // Tiles per step. A missing game, state or time reads as period 0 and gives 0.14. In the 60
    // steps before the fade the bolt covers about 8.4 tiles at 0.14 and 18 at 0.3.
    speed = period == 1 ? 0.18 : period == 2 ? 0.3 : 0.14;
    Sprite::PlayOptions opts;
    opts.speed = 2;
    play(rt::String("move"), opts);
    if (is3D) {
        auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
        if (s3 && s3->obj) s3->obj->setRotate(rx, 0, ang);
        sprite->set_z((o && o->sprite ? o->sprite->get_z() : 0) + 1);
        sprite->set_blendMode(Sprite::BlendMode::Alpha);
        sprite->setScale(1.5);
        if (s3)
            for (auto* m : s3->getMeshes())
                if (m->material && m->material->mainPass()) m->material->mainPass()->set_culling(h3d::mat::Face::Back);
    } else if (game && game->level && game->level->root2d) {
        // One single-pixel tile serves every element of the batch.
        t = h2d::Tile::fromColor(0xDCF3FA, 1, 1, 1.0);
        s = rt::create<h2d::SpriteBatch>(t);
        // The batch hangs in the level, not under the sprite, so shed flakes stay behind as the
        // bolt flies on. `remove` therefore has to detach it.
        game->level->root2d->add(s, Const::LAYER_HERO);
        sprite->set_z(0.7);
        sprite->setShadow(8, 8);
    }
}

void RarizaBolt::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    updateParts(dt);
    // `updateParts` may have just removed the bolt, so the state is checked a second time before
    // the sprite is used.
    if (isRemoved()) return;
    if (is3D) {
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj) s3->obj->setRotate(rx, 0, ang);
        rx += 0.5 * dt;
    }
    // At 0.05 a step, full opacity lasts 20 more steps, about 80 in all. Until it reaches zero the
    // fading bolt still moves and strikes.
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
    PowerStrike st{rt::String("Rariza"), level, 0.15, true};
    // The strike comes after the move, so it tests the new position.
    if (powerStrike(*this, st, hitted)) {
        sprite->set_alpha(0);
        kill = true;
    }
}

void RarizaBolt::updateParts(double dt) {
    if (!game || !game->level) return;
    double c = game->level->cellSize;
    int32_t period = game->state ? game->state->currentTime.value_or(0) : 0;
    bool pastLike = period == 0 || period == 3;
    double gdt = game->dt > 0 ? game->dt : 1;
    if (!is3D) {
        if (!s) return;
        if (!kill && Math::random() < 0.99 * gdt) {
            // The angle is doubled below, so this half turn covers the full circle, at up to 0.2
            // tiles from the bolt.
            double a = Math::random() * M_PI, b = Math::random() * 0.2;
            auto e = s->alloc(t);
            e->x = (sprite->x + b * std::cos(2 * a)) * c;
            // The flat view shows height as a shift up the screen, hence the subtraction of z.
            e->y = (sprite->y - sprite->get_z() + b * std::sin(2 * a)) * c;
            e->r -= Math::random();
            // The smaller of two random numbers favours slow flakes. The fall's acceleration ends
            // up between 0.0002 and 0.0014, or twice that in periods 0 and 3.
            double dz = std::min(Math::random(), Math::random()) * 0.0012 + 0.0002;
            if (pastLike) dz *= 2;
            parts.push_back({e, 0, dz, 10 + Math::random() * 30});
        }
        for (size_t i = 0; i < parts.size();) {
            auto& p = parts[i];
            p.bmp->y += p.speed * c * dt;
            p.speed += p.dz * dt;
            p.bmp->r += Math::srand(1);
            if (p.t < 0) {
                p.bmp->remove();
                // The last flake takes the freed place and `i` stays put, so the moved one is
                // still handled in this pass.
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
    if (!P) P = ::ent::fx::fxParticles(*game, "futur/fx/rarizasp01/snow01[ALPHA].png", true);
    // Without particles there is no trail to wait for, so a spent bolt goes at once.
    if (!P) {
        if (kill) remove();
        return;
    }
    if (!kill && Math::random() < pmax * dt)
        for (int i = 0; i < 2; i++) {
            auto* p = P->alloc();
            p->x = sprite->x + Math::srand(0.1);
            p->y = sprite->y + Math::srand(0.1);
            p->z = sprite->get_z() + Math::srand(0.1);
            p->size = 0.05 + Math::random() * 0.15;
            double v = 0.01 + Math::random() * 0.2, a = Math::srand(0.25);
            p->dx = v * std::cos(ang + a);
            p->dy = v * std::sin(ang + a);
            p->dz = 0;
            p->fx = Math::srand(1);  // spin speed
            p->r -= Math::random() * 0.3;
        }
    // Shedding thins out with age: after 30 steps the chance has dropped from 0.99 to about 0.4.
    pmax *= std::pow(0.97, dt);
    bool any = false;
    for (auto* p = P->head; p;) {
        // Read before `p->remove()` can unlink the particle.
        auto* next = p->next;
        p->rotation += p->fx * dt;
        p->x += p->dx * dt;
        p->y += p->dy * dt;
        p->z -= p->dz * dt;
        p->dx *= std::pow(0.95, dt);
        p->dy *= std::pow(0.95, dt);
        p->dz += (0.0003 + Math::random() * 0.0012) * dt;
        // Particles carry no timer. The growing fall speed also shrinks them, and reaching size
        // zero ends them.
        p->size -= p->dz * 0.1 * dt;
        if (p->size <= 0) p->remove();
        else any = true;
        p = next;
    }
    if (kill && !any) remove();
}

// Empties the trail before the base removal. The references are cleared, so a second call finds
// nothing left to detach.
void RarizaBolt::remove() {
    for (auto& p : parts) p.bmp->remove();
    parts.clear();
    if (s) s->h2d::Sprite::remove();
    s = nullptr;
    if (P) P->remove();
    P = nullptr;
    Projectile::remove();
}

void RarizaBolt::releaseCallbacks() {
    Projectile::releaseCallbacks();
    // The list holds references to struck entities, and clearing it lets them go.
    hitted.clear();
}

}  // namespace ent::z::projectiles
