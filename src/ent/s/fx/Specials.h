// The allies' specials in the shoot-em-up (`ent.s.fx.DezaPower`, `VadidPower`, `RarizaPower`): at
// level 2 the ally's summoning; at levels 0 and 1 the ally appears beside the hero as a white
// sliver that widens among light streaks, plays its power (Rariza's fan of ice shards, Deza's
// pairs of homing leaves, Vadid's blast and its ring), and stretches away. Each is held only by
// its callbacks on the game's queue.
#pragma once

#include <vector>

#include "ent/Npc.h"
#include "rt/ClassDecl.h"

class Game;
class Sprite3d;
namespace h3d::parts {
class Particles;
}

namespace ent::s::fx {

class AllySpecial : public rt::Object {
    QV_CLASS(AllySpecial, rt::Object)
public:
    struct Streak {
        rt::Ref<Sprite3d> p;
        double dx = 0, dy = 0;
    };
    Game* game = nullptr;
    rt::Ref<Entity> owner;
    int32_t level = 0;
    rt::Ref<Npc> npc;
    bool powered = false;   // powerPlay ran
    int32_t appearSteps = 0;  // updates of the appearance, for tests

    // The ally's name, start offset, animation, frozen fraction, power's sound.
    struct Look {
        const char* name;
        double dy;
        const char* anim;
        double frame;
        const char* sound;
        bool rising;  // Vadid's appearance: rising speed, power when it stalls
    };
    void start(Entity* owner, int32_t level, const Look& look);
    void fxAppear();
    void fxDisappear();
    virtual void powerPlay() {}

private:
    Look look_{};
    std::vector<Streak> streaks(bool appear);
    void runStreaks(std::shared_ptr<std::vector<Streak>> list, bool appear);
};

class RarizaPower : public AllySpecial {
    QV_CLASS(RarizaPower, AllySpecial)
public:
    int32_t shards = 0;  // shards fired, for tests
    void construct(Entity* owner, int32_t level);
    void powerPlay() override;
};

class DezaPower : public AllySpecial {
    QV_CLASS(DezaPower, AllySpecial)
public:
    int32_t leaves = 0;
    void construct(Entity* owner, int32_t level);
    void powerPlay() override;
};

class VadidPower : public AllySpecial {
    QV_CLASS(VadidPower, AllySpecial)
public:
    int32_t blasts = 0;
    void construct(Entity* owner, int32_t level);
    void powerPlay() override;
    void powerFx3D(double scale, double x, double y);
    // Whether a hit box (relative to (fx, fy)) has a corner strictly within r of (cx, cy).
    static bool cornerIn(double cx, double cy, double r, double fx, double fy, double x0, double y0, double x1, double y1);
};

}  // namespace ent::s::fx
