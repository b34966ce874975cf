/*
 * Flies a bolt in a straight line through the robots, hurting and freezing those it meets, with a
 * trail of falling sparks. Its life has three stages: flight while cpt is at most 60, a fade in
 * which it neither moves nor hits, then a wait with kill set until the last spark is gone. The end
 * callback runs when the fade completes, before the bolt itself is removed.
 */
#include "ent/l/projectiles/RarizaBolt.h"

#include <algorithm>
#include <cmath>

#include "ent/l/Fighter.h"
#include "ent/l/Mob.h"
#include "game/Data.h"
#include "game/Game.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "h3d/Buffer.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "logic/LaboModeIA.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::l::projectiles {

QV_REFLECT(ent::l::projectiles::RarizaBolt, "ent.l.projectiles.RarizaBolt") {
    b.field("cpt", &RarizaBolt::cpt);
    b.field("ang", &RarizaBolt::ang);
    b.field("level", &RarizaBolt::level);
    b.field("kill", &RarizaBolt::kill);
}

void RarizaBolt::construct(int32_t lvl, const rt::Ref<Fighter>& o, rt::Callback<void()> end, double x, double y, double a) {
    parts.clear();
    kill = false;
    hitted.clear();
    cpt = 0.01;
    Projectile::construct(ProjectileKind{ProjectileKind::PRarizaBolt, nullptr}, o, x, y);
    onEnd = std::move(end);
    level = lvl;
    ang = a;
    ia = o->ia;
    initBounds(0.5, 0.5, 0.5, 0.5, true);
    speed = 0.3;
    play(rt::String("move"));
    t = h2d::Tile::fromColor(0xDCF3FA, 1, 1, 1.0);
    s = rt::create<h2d::SpriteBatch>(t);
    // The spark batch hangs on the level's root, not on the bolt's sprite, so remove has to take
    // it away separately.
    if (game && game->level && game->level->root2d) game->level->root2d->add(s, Const::LAYER_HERO);
    sprite->setShadow(8, 8);
}

void RarizaBolt::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    updateParts(dt);
    // The spark step removes the bolt once its last spark has died.
    if (isRemoved()) return;
    // At 0.3 cells per unit of dt the flight covers about 18 cells; fading from full opacity then
    // takes about 20 units.
    if (cpt > 60) {
        sprite->set_alpha(sprite->get_alpha() - 0.05 * dt);
        if (sprite->get_alpha() <= 0) {
            if (!kill) {
                kill = true;
                // The callback is moved out and kill set before the call, so it runs once even if
                // it comes back to this bolt.
                auto f = onEnd;
                onEnd = nullptr;
                if (f) f();
            }
            return;
        }
    }
    sprite->set_x(sprite->x + std::cos(ang) * speed * dt);
    sprite->set_y(sprite->y + std::sin(ang) * speed * dt);
    cpt += dt;
    if (!ia) return;
    auto* o = dynamic_cast<Fighter*>(owner.get());
    // A copy, since a hit can kill a robot and erase it from the live list.
    auto robots = ia->monsters;
    for (auto& m : robots) {
        // Robots whose freeze factor is not 1 are passed over and not recorded as hit.
        if (m->isAlly() || m->get_freezeFactor() != 1) continue;
        // The bolt overlaps a robot for several updates; this list limits it to one strike.
        if (std::find(hitted.begin(), hitted.end(), m.get()) != hitted.end()) continue;
        if (!m->hit(this) || !m->canPowerHit(rt::String("Rariza"))) continue;
        int32_t before = m->life;
        if (o) m->tHurt(o, 1.5);
        hitted.push_back(m.get());
        // Unchanged life means the hit did nothing, which shows a burst in place of the freeze.
        if (m->life == before)
            hitFx();
        else
            m->freeze(0.5, 10);
    }
}

void RarizaBolt::updateParts(double dt) {
    int c = game && game->level ? game->level->cellSize : 16;
    if (!kill) {
        double u = hxd::Math::random();
        double gdt = game && game->dt > 0 ? game->dt : 1;
        // Dividing by the frame's dt keeps the spark rate steady over time: at 1 about 99% of
        // frames emit a pair, at 0.5 about half.
        if (u / gdt < 0.99)
            for (int i = 0; i < 2; i++) {
                auto e = rt::create<h2d::BatchElement>(t);
                double a = 2 * M_PI * hxd::Math::random(), b = 0.2 * hxd::Math::random();
                e->x = (sprite->x + b * std::cos(a)) * c;
                e->y = (sprite->y - sprite->get_z() + b * std::sin(a)) * c;
                e->r -= hxd::Math::random();
                s->add(e);
                // Taking the smaller of two draws favours slow sparks; the acceleration lies
                // between 0.0002 and 0.0014.
                double dz = std::min(0.0012 * hxd::Math::random(), 0.0012 * hxd::Math::random()) + 0.0002;
                parts.push_back({e, dz, 0, 30 * hxd::Math::random() + 10});
            }
    }
    for (size_t i = 0; i < parts.size();) {
        Spark& p = parts[i];
        p.bmp->y += p.speed * c * dt;
        p.speed += p.dz * dt;
        p.bmp->r += hxd::Math::random() * 2 - 1;
        if (p.t < 0) {
            s->remove(p.bmp.get());
            // Erasing shifts the next spark into this index, so i is not advanced.
            parts.erase(parts.begin() + long(i));
            continue;
        }
        p.t -= dt;
        i++;
    }
    if (kill && parts.empty()) remove();
}

void RarizaBolt::remove() {
    Projectile::remove();
    if (s) s->h2d::Sprite::remove();
    parts.clear();
    // Dropped without being called: a bolt removed before its fade ends does not report its end.
    onEnd = nullptr;
}

}  // namespace ent::l::projectiles
