// The splash of something falling into lava (`ent.fx.LavaSplash`): construct(source, x, y) plays
// a strip of "platform/past/fx/lavasplash.png" (wide for monsters and the big rock) once at
// (x, ⌈y⌉ + 0.02).
#pragma once

#include "rt/ClassDecl.h"

class Game;

namespace ent {
class Entity;
}

namespace ent::fx {

class LavaSplash : public rt::Object {
    QV_CLASS(LavaSplash, rt::Object)
public:
    Game* game = nullptr;
    void construct(Entity* source, double x, double y);
};

}  // namespace ent::fx
