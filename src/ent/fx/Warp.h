// A warp portal (`ent.fx.Warp`), made by level scripts (`new FxWarp(x, y, [handles])`):
// construct(x, y, ent) rises half a tile out of the ground in 250 steps with sparks, a pulsing
// glow and growing camera shakes; 8 seconds in it breaks the characters of `ent` into pixels,
// swirls them in, flashes the scene white and removes itself.
#pragma once

#include <vector>

#include "ent/Entity.h"

namespace ent::fx {

class Warp : public Entity {
    QV_CLASS(Warp, Entity)
public:
    std::vector<rt::Ref<Sprite>> effects;  // glow and core, following the portal's height
    double startY = 0;
    std::vector<rt::Ref<Entity>> ent;
    double toY = 0;

    void construct(double x, double y, std::vector<rt::Ref<Entity>> ent);
    void fxWarp();
    void fxNpc();
    void update(double dt) override;
    void remove() override;

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::fx
