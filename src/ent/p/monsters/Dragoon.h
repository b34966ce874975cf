// The dragoon, a flying serpent of the platform levels: its head turns slowly toward a heading it
// changes now and then (toward the hero when far), wakes and sleeps by the camera, and drags a
// tail of 2n + 1 segments 0.7 tiles apart that cannot be hurt but hurt the hero as the dragoon.
#pragma once

#include <vector>

#include "ent/FighterBase.h"
#include "ent/p/Mob.h"

namespace ent::p::monsters {

class Tail : public FighterBase {
    QV_CLASS(Tail, FighterBase)
public:
    rt::Ref<FighterBase> owner;  // the dragoon

    void construct(const EntityKind& kind, FighterBase* owner, double x, double y);
    void update(double dt) override;
    void die() override;
    void hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value& = rt::Value()) override {}
    bool heroCollide();

protected:
    void releaseCallbacks() override;
};

class Dragoon : public Mob {
    QV_CLASS(Dragoon, Mob)
public:
    struct Segment {
        rt::Ref<Tail> b;
        double dr = 0;              // turn added to the segment's picture
        rt::Ref<Entity> follow;     // the dragoon, or the segment before
    };
    double ta = 0;  // the heading it turns toward
    std::vector<Segment> tails;

    void construct(const rt::String& kind, int32_t n, double x, double y);
    void update(double dt) override;
    void remove() override;
    bool canBeHit() override;
    void initC() override;
    void updatePos(double dt) override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    double cameraDist();

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::p::monsters
