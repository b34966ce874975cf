// The final boss's horizontal laser (`ent.p.fx.HybridLaser`): two beams shot left and right of the
// boss one tile above its feet, in two overlaid layers (the first lit and burning, the second
// blinking), that grow to 30 pieces, follow the boss, burn a hero at their height outside the gap
// between their roots at most once every 60 steps, and when `end` is set run outwards until the
// left root passes the level's left edge. Every step runs on the game's queue.
#pragma once

#include "ent/p/Fighter.h"
#include "game/Sprite.h"
#include "hxd/snd/Channel.h"

namespace ent::p::fx {

class HybridLaser : public rt::Object {
    QV_CLASS(HybridLaser, rt::Object)
public:
    // The six pieces of one layer.
    struct Layer {
        rt::Ref<Sprite> beginR, beginL, headR, headL, beamR, beamL;
        double length = 0;
        bool gone = false;
    };

    Game* game = nullptr;
    double hitWait = 0;
    rt::Ref<Fighter> owner;
    rt::Ref<Sprite> beginL, beginR, beginL2, beginR2;
    double alpha = 0.8;
    bool end = false;
    Layer layers[2];

    void construct(Fighter* owner, rt::Ref<hxd::snd::Channel> channel, double x, double y);
    void laser1(double x, double y);
    void laser2(double x, double y);
    void hitTest(double dt);

private:
    void build(int index, double x, double y);
    bool grow(int index, double dt);
    bool close(int index, double dt);
    void place(Layer& l, int index);
};

}  // namespace ent::p::fx
