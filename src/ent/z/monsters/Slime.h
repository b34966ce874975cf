// The jelly creatures: the slime (`ent.z.monsters.Slime`, "ZSlime"), which splits into three tiny
// slimes when it dies; the angry slime (`Slime2`, "ZSlime2"), which once wounded alerts its kind
// nearby, ignores blows while furious and chases the hero; and the tiny slime (`TinySlime`,
// "ZTinySlime"), unhittable while it slides out and pushing the hero rather than wounding him.
#pragma once

#include "ent/z/Mob.h"

namespace ent::z::monsters {

class Slime : public Mob {
    QV_CLASS(Slime, Mob)
public:
    double spawnRot = 0;
    double oldRot = 0;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void die() override;
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    // The split: three tiny slimes flung out at about a third of a turn from each other.
    virtual void spawn();
    void setStart(double angle);

    // The first speed of a slide: 6 × the walking speed, give or take 0.02.
    static double slideSpeed(double walk);
};

class Slime2 : public Slime {
    QV_CLASS(Slime2, Slime)
public:
    double sleep = 0;
    double aggroTime = 0;
    double furyColor = 0;

    void construct(const rt::String& kind, double x, double y);
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);

    // Alert radius, in tiles.
    static constexpr double ALERT_RADIUS = 12;
};

class TinySlime : public Mob {
    QV_CLASS(TinySlime, Mob)
public:
    double ang = 0;
    double oldRot = 0;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    bool canBeHit() override;
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void setStart(double angle);
};

}  // namespace ent::z::monsters
