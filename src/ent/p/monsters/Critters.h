// The small platform creatures that hurt only by touch: the rat that paces its ground, the beetle
// that crawls climbing grids in legs of one to five tiles, the fish that swims to and fro, and the
// sea urchin that bobs in its water.
#pragma once

#include "ent/p/Mob.h"

namespace ent::p::monsters {

class Rat : public Mob {
    QV_CLASS(Rat, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
};

class Beetle : public Mob {
    QV_CLASS(Beetle, Mob)
public:
    int32_t dmax = 0;  // tiles of the current leg
    double dist = 0;   // tiles travelled in it

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void updateZ(double) override {}
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    // Whether the beetle's box fits on grid cells at the point.
    bool gridAt(double x, double y);
};

class Fish : public Mob {
    QV_CLASS(Fish, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void updateZ(double) override {}
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
};

class SeaUrchin : public Mob {
    QV_CLASS(SeaUrchin, Mob)
public:
    double cpt = 0;  // bobbing phase

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    bool checkPowerHit(const rt::String&) override { return false; }
    void updateZ(double) override {}
    void initC() override;
    MobState set_state(MobState s) override;
};

}  // namespace ent::p::monsters
