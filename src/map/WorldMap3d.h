// The world map of the future (`map.WorldMap3d`): the 3D world map with groups of cloud models
// drifting diagonally over it (`map.Cloud3d`) and a flock of bird models (`map.Bird3d`).
#pragma once

#include <vector>

#include "ent/Entity.h"
#include "map/Bird.h"
#include "map/ZLevel3d.h"

namespace map {

class Cloud3d : public ent::Entity {
    QV_CLASS(Cloud3d, ent::Entity)
public:
    double ang = 0;    // direction in radians
    double speed = 0;  // cells per sixtieth of a second

    // One of the eleven cloud models, numbered 01 to 11, at (x, y) in cells.
    void construct(double x, double y, double speed, double ang);
    void update(double dt) override;
    // The model of cloud k (0 to 10).
    static rt::String modelPath(int k);
};

class WorldMap3d : public ZLevel3d {
    QV_CLASS(WorldMap3d, ZLevel3d)
public:
    static constexpr int GROUPS = 20, BIRDS = 50;

    std::vector<std::vector<rt::Ref<Cloud3d>>> clouds;
    double cloudsRot = 0.5;
    std::vector<rt::Ref<Bird3d>> birds;

    void construct(rt::Value entry, rt::Value data);
    void init() override;
    void update(double dt) override;
    void dispose() override;
    std::vector<rt::Ref<Cloud3d>> addCloudGroup();
    rt::Ref<Bird3d> addBird();
};

}  // namespace map
