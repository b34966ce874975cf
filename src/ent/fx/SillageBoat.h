// The wake behind a rider on a boat (`ent.fx.SillageBoat`): one-pixel parts in a sprite batch
// (2D periods) or particles bending like the level (futur). The rider asks for parts while it
// steers and updates the wake from its own queue; after `remove` the game's queue fades the last
// parts and then takes the batch or the particles away. Nothing else holds it.
#pragma once

#include <vector>

#include "ent/Entity.h"
#include "ent/fx/Part.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/parts/Particles.h"
#include "rt/ClassDecl.h"

class Game;

namespace ent::fx {

class SillageBoat : public rt::Object {
    QV_CLASS(SillageBoat, rt::Object)
public:
    Game* game = nullptr;
    rt::Ref<h2d::Tile> tile;             // 2D: the one-pixel tile of the wake's colour
    rt::Ref<h3d::parts::Particles> S3;   // futur: the particles
    rt::Ref<h2d::SpriteBatch> S;         // 2D: the batch
    std::vector<rt::Ref<Part>> P;        // 2D: the live parts
    rt::Ref<Entity> e;                   // the rider
    bool removed = false;

    void construct(Entity* rider);
    void addPart();
    void update(double dt);
    void remove();
    // Live parts (2D list or 3D particles).
    int32_t liveParts() const;
};

}  // namespace ent::fx
