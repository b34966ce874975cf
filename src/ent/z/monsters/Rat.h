// Small ground critters: the rat (`ent.z.monsters.Rat`, "ZRat"), which hurts only by contact; the
// bomb-kicking rat (`RatBomb`, "ZRatBomb"), which kicks the hero's bombs away; and the chicken
// (`Chicken`, "ZChicken"), which cannot be wounded and flies off cackling when the hero comes close.
#pragma once

#include "ent/z/Mob.h"

namespace ent::z::monsters {

class Rat : public Mob {
    QV_CLASS(Rat, Mob)
public:
    bool isRatBomb = false;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    // Called by a bomb this rat touches; the plain rat does nothing.
    virtual void pushBomb() {}
    void set_wkind(WeaponKind k);
};

class RatBomb : public Rat {
    QV_CLASS(RatBomb, Rat)
public:
    void construct(const rt::String& kind, double x, double y);
    void pushBomb() override;
};

class Chicken : public Mob {
    QV_CLASS(Chicken, Mob)
public:
    double timerCotCot = 0;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    void updatePos(double dt) override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
};

}  // namespace ent::z::monsters
