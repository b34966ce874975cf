// A burst of eight 3D smoke clouds at an object (`ent.fx.DeathShoot`): they start one after the
// other, fly out 45° apart, swell to scale 2.4 and shrink away. Nothing holds the object but its
// callbacks on `Game.event`; the last cloud's end ends it.
#pragma once

#include <vector>

#include "game/Sprite3d.h"
#include "rt/ClassDecl.h"

class Game;

namespace ent {
class Entity;
}

namespace ent::fx {

class DeathShoot : public rt::Object {
    QV_CLASS(DeathShoot, rt::Object)
public:
    struct Cloud {
        rt::Ref<Sprite3d> s;
        double a = 0, sc = 0, sp = 0, dsc = 0, dz = 0;
    };
    Game* game = nullptr;
    std::vector<Cloud> clouds;
    double dir = 0;    // the direction of the last cloud started
    int32_t started = 0;

    // The smoke's model as a kind of its own (what a level's preload draws ahead).
    static EntityKind smokeKind();
    void construct(Entity* at);
    // One update of every cloud; true once none is left.
    bool step(double dt);
};

}  // namespace ent::fx
