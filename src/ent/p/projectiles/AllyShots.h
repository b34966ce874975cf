// The projectiles of the allies' powers in platform mode. Rariza's ice bolt
// (`ent.p.projectiles.RarizaBolt`) flies straight, wounds and freezes each fighter it touches once
// (never the hero, a character or a fighter already frozen), leaves a frost trail and fades after
// 60 steps; a spent bolt is removed once its trail is gone, and takes its trail with it. Deza's
// sword slash (`ent.p.projectiles.DezaSlash`) sweeps forwards, wounds each fighter once and calls
// the power hook of the level objects it reaches (again on a later step when one refused); it
// fades after 20 steps and hurts nothing once faded below 0.9. Both stop at a fighter that blocks
// the ally's power.
#pragma once

#include <vector>

#include "ent/p/Projectile.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/parts/Particles.h"

namespace ent::p::projectiles {

class RarizaBolt : public Projectile {
    QV_CLASS(RarizaBolt, Projectile)
public:
    struct Part {
        rt::Ref<h2d::BatchElement> bmp;
        double speed = 0, dz = 0, t = 0;
    };
    double cpt = 0.01;
    double ang = 0;
    int32_t level = 0;
    std::vector<rt::Ref<Entity>> hitted;
    bool kill = false;
    rt::Ref<h2d::SpriteBatch> s;
    rt::Ref<h2d::Tile> t;
    std::vector<Part> parts;
    rt::Ref<h3d::parts::Particles> P;
    double rx = 0;
    double pmax = 0.99;

    void construct(int32_t level, Entity* owner, double x, double y, double angle);
    void update(double dt) override;
    void updateParts(double dt);
    // Also takes the trail away.
    void remove() override;

protected:
    void releaseCallbacks() override;
};

class DezaSlash : public Projectile {
    QV_CLASS(DezaSlash, Projectile)
public:
    double cpt = 0;
    std::vector<rt::Ref<Entity>> hitted;
    int32_t level = 0;

    // The big slash at level 1 in the 2D eras, else the plain one.
    static ProjectileKind::Tag kindFor(int32_t level, RestrictTime era);
    void construct(int32_t level, Entity* owner, double x, double y);
    void update(double dt) override;
    // Also ends the slash's glow, which lasts while the sprite shows.
    void remove() override;

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::p::projectiles
