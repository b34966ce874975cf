// The small waterfall of the jail level (`ent.fx.JailWaterFlow`), made by level scripts
// (`new JailWater(x, y)`): construct(x, y) plays the stream of "present/fx/jailwaterFlow.png"
// with its splash 1.2 tiles lower; the stream shortens as the level's "water" layer rises and
// the splash follows its end and its alpha.
#pragma once

#include <vector>

#include "ent/Entity.h"

namespace h2d {
class Tile;
}

namespace ent::fx {

class JailWaterFlow : public Entity {
    QV_CLASS(JailWaterFlow, Entity)
public:
    rt::Ref<Sprite> bottom;
    std::vector<rt::Ref<h2d::Tile>> frames;

    void construct(double x, double y);
    void update(double dt) override;
    void remove() override;
    // The stream's height in pixels for the water layer at wy pixels (32 from 24 down).
    static int streamHeight(double wy);
};

}  // namespace ent::fx
