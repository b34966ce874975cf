// The trails that three monster bolts leave while they fly (`ent.fx.CherryBolt`, `PlumBolt`,
// `RenoBolt`): every few steps, while the bolt plays "move", a short animation at the bolt that
// removes itself at its end. Nothing holds a trail but its callback on `Game.event`, which stops
// on the step its list of pieces is empty. No piece is added once the bolt has left the world.
#pragma once

#include <vector>

#include "ent/Entity.h"
#include "h2d/Tile.h"
#include "rt/ClassDecl.h"

class Game;
class Sprite;

namespace ent::fx {

class BoltTrail : public rt::Object {
    QV_CLASS(BoltTrail, rt::Object)
public:
    Game* game = nullptr;
    rt::Ref<Entity> owner;
    std::vector<rt::Ref<Sprite>> parts;
    std::vector<rt::Ref<h2d::Tile>> tile;

    void addPart();

protected:
    // The frames' image, the steps between pieces and the reno details (added light, placed at
    // the top of the bolt's collision box).
    void start(Entity* owner, const char* image, double spacing, bool reno);
    bool reno_ = false;
};

class CherryBolt : public BoltTrail {
    QV_CLASS(CherryBolt, BoltTrail)
public:
    void construct(Entity* owner);
};

class PlumBolt : public BoltTrail {
    QV_CLASS(PlumBolt, BoltTrail)
public:
    void construct(Entity* owner);
};

class RenoBolt : public BoltTrail {
    QV_CLASS(RenoBolt, BoltTrail)
public:
    void construct(Entity* owner);
};

}  // namespace ent::fx
