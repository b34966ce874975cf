// The boss warp (`ent.fx.WarpBoss`), made by level scripts (`new FxWarpBoss(x, y, [handles])`):
// construct(x, y, ent) shows no portal and swirls the characters of `ent` in at once (pixels
// half white), then flashes the scene and removes itself.
#pragma once

#include <vector>

#include "ent/Entity.h"

namespace ent::fx {

class WarpBoss : public Entity {
    QV_CLASS(WarpBoss, Entity)
public:
    std::vector<rt::Value> effects;  // values with a `remove` method, called at removal
    double startY = 0;
    std::vector<rt::Ref<Entity>> ent;
    double toY = 0;

    void construct(double x, double y, std::vector<rt::Ref<Entity>> ent);
    void fxNpc();
    void remove() override;

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::fx
