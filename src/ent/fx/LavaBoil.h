// A bubble of the platform levels' lava (`ent.fx.LavaBoil`): construct(x, y) plays one of two
// strips of "platform/past/fx/lavabubble.png" once at (x, y).
#pragma once

#include "rt/ClassDecl.h"

class Game;

namespace ent::fx {

class LavaBoil : public rt::Object {
    QV_CLASS(LavaBoil, rt::Object)
public:
    Game* game = nullptr;
    void construct(double x, double y);
};

}  // namespace ent::fx
