// The boss Reno's two projectiles. `RenoBolt` snakes across the arena in one of the four
// directions; the hero's sword sends it back (`hurtBy`), and a returned bolt that meets a Reno hurts
// him with a multiplied damage. `RenoSphere` circles the centre of the boss's arena on an ellipse,
// burns and pushes the hero, and can be hidden, drawn in or faded out. Both carry an additive glow
// in the boss class's light layer, one tile above the projectile.
#pragma once

#include <optional>

#include "ent/fx/BoltTrail.h"
#include "ent/z/Projectile.h"
#include "h2d/Bitmap.h"
#include "map/Trigger.h"

namespace ent::z::projectiles {

class RenoBolt : public Projectile {
    QV_CLASS(RenoBolt, Projectile)
public:
    double vx = 0, vy = 0;  // snaking width: vx for vertical flights, vy for horizontal ones
    bool hurt = false;      // sent back by the sword: it now seeks the boss
    rt::Ref<ent::fx::RenoBolt> fx;
    double ang = 0;
    double cpt = 0;  // snaking phase
    double ox = 0, oy = 0;
    double dx = 0, dy = 0;  // distance travelled along `ang`
    double time = 0;        // age in steps
    double da = 0;          // 0 (one fast narrow bolt) or -1 / 1 (a wide mirrored pair)
    rt::Ref<h2d::Bitmap> light;
    int32_t yLight = 1;
    double phase = 0;  // the boss's phase at the shot

    void construct(const rt::Ref<Entity>& owner, std::optional<int32_t> phase, double x, double y, double da);
    void update(double dt) override;
    void remove() override;
    void addLight();
    void hurtBy(const rt::Ref<Entity>& attacker);
    void explode();
};

class RenoSphere : public Projectile {
    QV_CLASS(RenoSphere, Projectile)
public:
    double ang = 0;    // angle on the orbit
    bool chop = false;  // held by the boss: the orbit no longer places it
    double dist = 0;   // orbit size factor
    double ox = 0, oy = 0;
    double spRef = 0, sp = 0, spMax = 0;  // angular speeds, radians per step
    rt::Ref<map::Trigger> area;
    double time = 0;  // steps left while hidden
    bool canMove = false;
    double cx = 0, cy = 0;  // orbit radii factors in x and y
    double cpt = 0;         // phase of the speed wobble
    rt::Ref<h2d::Bitmap> light;
    int32_t yLight = 1;

    void construct(const rt::Ref<map::Trigger>& area, const rt::Ref<Entity>& owner, double dist, double ang);
    void update(double dt) override;
    void remove() override;
    void addLight();
    // The hero's knock-back direction when a sphere hurt him.
    double pushbackAng() { return ang + M_PI; }
    void hide();
    void fadeOut();
};

}  // namespace ent::z::projectiles
