// Rising streaks of air above a fan (`ent.fx.FanWind`): up to 20 one-pixel-wide streaks in a sprite
// batch under the level's heroes, each accelerating upwards, growing to 5 pixels, fading above 3
// tiles and gone above 5. Nothing holds the object but its callback on `Game.event`, which ends
// when the fan leaves the world (the batch goes with it).
#pragma once

#include <vector>

#include "ent/Entity.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "rt/ClassDecl.h"

class Game;

namespace ent::fx {

class FanWind : public rt::Object {
    QV_CLASS(FanWind, rt::Object)
public:
    struct Streak {
        rt::Ref<h2d::BatchElement> bmp;
        double speed = 0, dy = 0;
    };
    static constexpr size_t MAX_STREAKS = 20;
    Game* game = nullptr;
    rt::Ref<Entity> fan;
    rt::Ref<h2d::Tile> tile;
    rt::Ref<h2d::SpriteBatch> s;
    std::vector<Streak> streaks;

    void construct(Entity* fan);
    // One update; true once the wind has ended.
    bool step(double dt);
};

}  // namespace ent::fx
