// Rooted and water-bound creatures: the eye plant (`ent.z.monsters.EyePlant`, "ZEyePlant",
// "ZEyePlantIce"), a turret firing four bolts at a time, a cross then an X; and the jumping fish
// (`JumpingFish`, "ZJumpingFish") of 3D ponds, gliding at the surface while the water is deep and
// flopping in bouncing jumps when it is not.
#pragma once

#include "ent/z/Mob.h"

namespace ent::z::monsters {

class EyePlant : public Mob {
    QV_CLASS(EyePlant, Mob)
public:
    double fire = 1;  // seconds of the hero's presence before the next volley
    int32_t firePattern = 0;
    int32_t fireDist = 6;

    void construct(const rt::String& kind, double x, double y);
    bool canBeHit() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    // Volley n: four bolts along the axes (n even) or the diagonals (n odd).
    void volley(int32_t n);
    static double volleyAngle(int32_t n, int32_t k);
};

class JumpingFish : public Mob {
    QV_CLASS(JumpingFish, Mob)
public:
    double time = 0;
    double angle = 0;
    double vz = 0;
    double delayFxJump = 0;

    // A fish that sinks below this height is gone: it dies.
    static constexpr double DEATH_HEIGHT = -2;

    void construct(const rt::String& kind, double x, double y);
    void setZ() override;
    void update(double dt) override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    double waterLevel() const;
};

}  // namespace ent::z::monsters
