// The mushroom boss's shots: the spore bomb lobbed in an arc that lands, flashes faster and faster
// and bursts into four small bombs flying out diagonally; the ground burst of its dive waves that
// hurts the hero once; and the energy of its death, a steered trail of sparks (no entity of its
// own) flowing to the level's "magilith" anchor.
#pragma once

#include "ent/z/Projectile.h"

class Game;

namespace ent::z::projectiles {

class MushBomb : public Projectile {
    QV_CLASS(MushBomb, Projectile)
public:
    double cpt = 0.01;  // arc phase and fuse
    double ang = 0;
    bool explode = false;

    void construct(const rt::Ref<Entity>& owner, double x, double y, double ang);
    void update(double dt) override;
};

class MushBombSmall : public Projectile {
    QV_CLASS(MushBombSmall, Projectile)
public:
    double cpt = 0.01;  // age in steps
    double ang = 0;

    void construct(const rt::Ref<Entity>& owner, double x, double y, double ang);
    void update(double dt) override;
};

class MushBurst : public Projectile {
    QV_CLASS(MushBurst, Projectile)
public:
    bool hitted = false;

    void construct(const rt::Ref<Entity>& owner, double x, double y);
    void update(double dt) override;
};

class MushEnergy : public rt::Object {
    QV_CLASS(MushEnergy, rt::Object)
public:
    Game* game = nullptr;
    double ang = 0;
    double acc = 0.3;     // tiles per step along `ang`, shrinking
    double atract = 0;    // tiles per step towards the target, growing
    double x = 0, y = 0;  // the current point
    double tx = 0, ty = 0;
    rt::Ref<Entity> owner;
    bool flying = false;  // false in a level without the anchor: no flight at all
    bool ended = false;
    int32_t sparks = 0;  // sparks left so far

    void construct(const rt::Ref<Entity>& owner, double x, double y, double ang);
    // Leaves one spark at (x, y).
    void addFx(double x, double y);
    // One update of the flight; true when it ends (after 60 steps, within 0.1 of the target or
    // no longer closing in).
    bool step(double dt);

private:
    double t_ = 0, prev_ = 0;
    rt::Ref<Projectile> spawn_;
};

}  // namespace ent::z::projectiles
